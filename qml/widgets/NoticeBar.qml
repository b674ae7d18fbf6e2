import QtQuick
import QtQuick.Controls
import Torvik

// The window's transient notice: one line along the bottom that shows the latest text of `App.notices`
// for a few seconds; a newer notice replaces the one showing.
Rectangle {
    id: bar
    property int showMs: 4000
    readonly property alias text: label.text

    objectName: "noticeBar"
    height: 48
    radius: 4
    color: App.colors.inverseSurface
    opacity: shown ? 1 : 0
    visible: opacity > 0
    property bool shown: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Behavior on opacity {
        NumberAnimation {
            duration: 150
        }
    }

    Label {
        id: label
        objectName: "noticeText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        color: App.colors.inverseOnSurface
    }

    Timer {
        id: hideTimer
        interval: bar.showMs
        onTriggered: bar.shown = false
    }

    Connections {
        target: App.notices
        function onShown(text) {
            label.text = text;
            bar.shown = true;
            hideTimer.restart();
        }
    }
}
