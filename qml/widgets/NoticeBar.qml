import QtQuick
import QtQuick.Controls
import Torvik

// The window's notice along the bottom, showing the latest text of `App.notices`; a newer notice replaces
// the one showing. A plain notice is one line for a few seconds. An error notice shows its whole text,
// wrapped to up to four lines, for at least ten seconds, and can be dismissed before.
Rectangle {
    id: bar
    property int showMs: 4000
    property int errorShowMs: 10000
    readonly property alias text: label.text
    // Whether the notice showing is an error.
    property bool error: false
    property bool shown: false
    // How long the notice showing stays.
    readonly property alias hideAfterMs: hideTimer.interval

    objectName: "noticeBar"
    implicitHeight: Math.max(48, label.implicitHeight + 24)
    radius: 4
    color: App.colors.inverseSurface
    opacity: shown ? 1 : 0
    visible: opacity > 0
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
        anchors.left: parent.left
        anchors.right: dismiss.visible ? dismiss.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: dismiss.visible ? 4 : 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: bar.error ? Text.Wrap : Text.NoWrap
        elide: Text.ElideRight
        maximumLineCount: bar.error ? 4 : 1
        color: App.colors.inverseOnSurface
    }

    IconButton {
        id: dismiss
        objectName: "noticeDismissButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.error
        glyph: "close"
        tip: App.texts.dismiss
        iconColor: App.colors.inverseOnSurface
        onClicked: {
            hideTimer.stop();
            bar.shown = false;
        }
    }

    Timer {
        id: hideTimer
        interval: bar.error ? bar.errorShowMs : bar.showMs
        onTriggered: bar.shown = false
    }

    Connections {
        target: App.notices
        function onShown(text, error) {
            bar.error = error;
            label.text = text;
            bar.shown = true;
            hideTimer.restart();
        }
    }
}
