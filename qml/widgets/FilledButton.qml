import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// A filled button in the primary colour with an optional leading icon; its text is its accessible name.
Button {
    id: control
    property string glyph: ""

    leftPadding: glyph ? 16 : 24
    rightPadding: 24
    topPadding: 10
    bottomPadding: 10
    Accessible.name: text

    background: Rectangle {
        implicitHeight: 40
        radius: height / 2
        color: control.down ? Qt.darker(App.colors.primary, 1.15) : control.hovered ? Qt.lighter(App.colors.primary, 1.08)
                                                                                      : App.colors.primary
        border.width: control.visualFocus ? 2 : 0
        border.color: App.colors.onSurface
    }

    // Icon and text stand together in the middle of the button, however wide a layout stretches it; the
    // paddings differ on the two sides, so the centre is the button's, not the padded area's.
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        RowLayout {
            id: content
            objectName: "filledButtonContent"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: (control.rightPadding - control.leftPadding) / 2
            spacing: 8
            Icon {
                visible: control.glyph.length > 0
                name: control.glyph
                size: 18
                color: App.colors.onPrimary
            }
            Label {
                text: control.text
                color: App.colors.onPrimary
                font.weight: Font.Medium
                font.pixelSize: App.style.body
            }
        }
    }
}
