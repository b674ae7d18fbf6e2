import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The head of a card that opens and closes: its icon, its title and a chevron that turns over 180 ms with
// `expanded`. A click toggles `expanded`.
ItemDelegate {
    id: header
    property string glyph
    property alias title: titleLabel.text
    // The objectName of the title label.
    property alias titleName: titleLabel.objectName
    property bool expanded: true

    Layout.fillWidth: true
    padding: 4
    Accessible.role: Accessible.Button
    Accessible.name: title
    onClicked: expanded = !expanded
    background: Item {}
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
