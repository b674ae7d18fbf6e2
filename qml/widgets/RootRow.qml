import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The first row of the tree: the broker's host and port with the counts of the whole tree.
Item {
    id: rootRow
    property string hostPort
    property int topicCount
    property int messageCount

    objectName: "rootRow"
    implicitHeight: 40
    Accessible.role: Accessible.StaticText
    Accessible.name: rootText.text + ", " + rootCounts.text
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 8
        spacing: 4
        Icon {
            name: "expandMore"
            size: 18
            color: App.colors.primary
        }
        Icon {
            name: "server"
            size: 18
            color: App.colors.primary
        }
        Label {
            id: rootText
            objectName: "rootRowText"
            Layout.fillWidth: true
            text: rootRow.hostPort
            font.pixelSize: App.style.titleMedium
            font.bold: true
            elide: Text.ElideRight
            color: App.colors.onSurface
        }
        Label {
            id: rootCounts
            objectName: "rootRowCounts"
            text: rootRow.topicCount + " · " + rootRow.messageCount
            color: App.colors.onSurfaceVariant
        }
    }
}
