import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The head of the tree view's right panel: the selected path with its copy action and the deletion of the
// path and everything stored under it (after a confirmation), which `deleted` reports.
Rectangle {
    id: header
    property string path: ""
    signal deleted

    objectName: "pathHeader"
    implicitHeight: 44
    radius: 10
    color: App.colors.surfaceContainerHigh

    SubtreeDeletion {
        id: deletion
        messages: App.messages
        service: App.mqttService
        onStarted: count => App.notices.show(App.texts.plural(App.texts.deletingTopics, count))
        onFinished: count => {
            header.deleted();
            App.notices.show(App.texts.plural(App.texts.deletedTopics, count));
        }
        onFailed: error => App.notices.showError(App.texts.publishFailed + ": " + error)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 4
        spacing: 6
        Icon {
            name: "tag"
            size: 18
            color: App.colors.onSurfaceVariant
        }
        Label {
            objectName: "pathText"
            Layout.fillWidth: true
            text: header.path.length > 0 ? header.path : App.texts.path
            font.family: header.path.length > 0 ? App.style.monoFamily : App.style.uiFamily
            font.pixelSize: App.style.code
            elide: Text.ElideRight
            maximumLineCount: 1
            color: header.path.length > 0 ? App.colors.onSurface : App.colors.onSurfaceVariant
        }
        IconButton {
            objectName: "copyPathButton"
            enabled: header.path.length > 0
            glyph: "copy"
            tip: App.texts.copyPath
            onClicked: {
                Clipboard.setText(header.path);
                App.notices.show(App.texts.copied);
            }
        }
        IconButton {
            objectName: "deleteTopicButton"
            enabled: header.path.length > 0
            glyph: "delete"
            tip: App.texts.deleteTopic
            onClicked: {
                confirm.path = header.path;
                confirm.text = App.texts.deleteTopicQuestionPrefix + header.path + App.texts.deleteTopicQuestionSuffix;
                confirm.ask();
            }
        }
    }

    ConfirmDialog {
        id: confirm
        property string path
        title: App.texts.confirm
        confirmText: App.texts.deleteAction
        destructive: true
        cancelText: App.texts.cancel
        onAnswered: confirmed => {
            if (confirmed)
                deletion.run(path);
        }
    }
}
