import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The head of a card that opens and closes: its icon, its title and a chevron that turns over 180 ms with
// `expanded`. A click (or Space) toggles `expanded`. Assistive technology gets a toggle button, pressed while the
// card is open, whose description says whether it is open.
AbstractButton {
    id: header
    property string glyph
    property alias title: titleLabel.text
    // The objectName of the title label.
    property alias titleName: titleLabel.objectName
    property bool expanded: true
    // The name assistive technology reads; the title unless the title alone would not tell the card apart.
    property string accessibleName: title

    Layout.fillWidth: true
    padding: 4
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: expanded
    Accessible.description: expanded ? App.texts.expanded : App.texts.collapsed
    onClicked: expanded = !expanded
    background: Rectangle {
        radius: 6
        color: "transparent"
        border.width: header.visualFocus ? 2 : 0
        border.color: App.colors.primary
    }
    contentItem: RowLayout {
        spacing: 8
        Icon {
            name: header.glyph
            color: App.colors.primary
        }
        Label {
            id: titleLabel
            Layout.fillWidth: true
            font.pixelSize: App.style.titleMedium
            font.weight: Font.DemiBold
            color: App.colors.onSurface
        }
        Icon {
            name: "expandMore"
            color: App.colors.onSurfaceVariant
            rotation: header.expanded ? 180 : 0
            Behavior on rotation {
                NumberAnimation {
                    duration: 180
                }
            }
        }
    }
}
