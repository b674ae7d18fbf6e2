import QtQuick
import QtQuick.Controls
import Torvik

// A modal yes/no question. `ask()` opens it; `answered` comes once per question: true only from the
// confirm button, false from the cancel button, Escape or a click outside.
Dialog {
    id: dialog
    property string text: ""
    property string confirmText: ""
    property string cancelText: ""
    property bool confirmed: false

    signal answered(bool confirmed)

    function ask() {
        confirmed = false;
        open();
    }

    objectName: "confirmDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(400, parent ? parent.width - 48 : 400)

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
            objectName: "confirmYes"
            text: dialog.confirmText
            highlighted: true
            Accessible.name: text
            onClicked: {
                dialog.confirmed = true;
                dialog.close();
            }
        }
    }

    onClosed: answered(confirmed)
}
