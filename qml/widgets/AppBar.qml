import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The top bar of every screen, in the primary colour: an optional back button, the title, and after it the
// items given as children. `leading` items stand between the back button and the title.
ToolBar {
    id: bar
    property alias title: titleLabel.text
    // The objectName of the title label.
    property alias titleName: titleLabel.objectName
    // The title takes the room left by the other items; otherwise it is at most `titleMaxWidth` wide.
    property bool titleFills: true
    property real titleMaxWidth: Infinity
    property bool backVisible: false
    // The room before the first item.
    property real startMargin: backVisible ? 0 : 16
    // The room between the items of the bar.
    property alias rowSpacing: row.spacing
    property alias leading: leadingRow.data
    default property alias trailing: row.data
    signal back

    background: Rectangle {
        color: App.colors.primary
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: bar.startMargin

        IconButton {
            objectName: "backButton"
            visible: bar.backVisible
            glyph: "arrowBack"
            tip: App.texts.back
            iconColor: App.colors.onPrimary
            onClicked: bar.back()
        }
        RowLayout {
            id: leadingRow
            visible: children.length > 0
            spacing: 0
        }
        Label {
            id: titleLabel
            Layout.fillWidth: bar.titleFills
            Layout.maximumWidth: bar.titleMaxWidth
            color: App.colors.onPrimary
            font.pixelSize: App.style.title
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }
}
