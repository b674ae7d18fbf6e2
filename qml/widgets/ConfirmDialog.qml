import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Torvik

// A modal yes/no question over the theme's scrim. `ask()` opens it; `answered` comes once per question: true only
// from the confirm button, false from the cancel button, Escape or a click outside. A destructive question's
// confirm button is in the error colours.
Dialog {
    id: dialog
    property string text: ""
    property string confirmText: ""
    property string cancelText: ""
    property bool confirmed: false
    property bool destructive: false

    signal answered(bool confirmed)

    function ask() {
        confirmed = false;
        open();
    }

    objectName: "confirmDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // The dialog takes the keyboard while it is open, so Escape closes it and Tab stays among its buttons.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(400, parent ? parent.width - 48 : 400)
    // The style raises the dialog and its confirm button with shader effects, which the software scene graph leaves
    // out together with the surfaces they raise: both lie flat on shadows of their own instead.
    Material.elevation: 0

    ElevationShadow {
        parent: dialog.background
        elevation: 24
        surfaceRadius: 2
    }

    Overlay.modal: Rectangle {
        objectName: "dialogScrim"
        color: Qt.rgba(App.colors.scrim.r, App.colors.scrim.g, App.colors.scrim.b, App.style.scrimOpacity)
    }

    Label {
        objectName: "confirmText"
        width: parent.width
        text: dialog.text
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "confirmNo"
            text: dialog.cancelText
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            id: confirm
            objectName: "confirmYes"
            text: dialog.confirmText
            highlighted: !dialog.destructive
            Material.background: dialog.destructive ? App.colors.error : undefined
            Material.foreground: dialog.destructive ? App.colors.onError : undefined
            background.layer.enabled: false
            Accessible.name: text
            onClicked: {
                dialog.confirmed = true;
                dialog.close();
            }

            ElevationShadow {
                parent: confirm.background
                elevation: confirm.Material.elevation
                surfaceRadius: 2
            }
        }
    }

    onClosed: answered(confirmed)
    // Assistive technology names the dialog by its title.
    Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(() => dialog.title)
}
