pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The tree view's right-hand panel: the messages of `path` (the selected path) in a card that opens and closes,
// and the publish card, whose topic follows the path. `pathDeleted` reports that the path was deleted.
Flickable {
    id: panel
    property string path: ""
    signal pathDeleted

    TopicMessagesModel {
        id: topicMessages
        messages: App.messages
        topic: panel.path
        latest: App.messageDisplayMode.value === Settings.MessageDisplayMode.latest
        format: App.displayFormat.value
        // The compact cards show the payload without a line limit; the text is still bounded so that a huge
        // payload cannot stall the window (copying takes the whole text).
        maxLines: 60
    }

    objectName: "rightPanel"
    clip: true
    contentWidth: width
    contentHeight: panelColumn.implicitHeight + 24
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: panelColumn
        x: 12
        y: 12
        width: panel.width - 24
        spacing: 12

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: messagesColumn.implicitHeight + 24
            radius: 12
            color: App.colors.surfaceContainerLow
            border.width: 1
            border.color: App.colors.outlineVariant

            ColumnLayout {
                id: messagesColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 8

                CollapsibleCardHeader {
                    id: messagesHeader
                    objectName: "messagesSectionHeader"
                    titleName: "messagesTitle"
                    glyph: "history"
                    title: App.texts.messages + " (" + topicMessages.totalCount + ")"
                }

                // New messages inside it change its height at once.
                CollapsibleBody {
                    id: section
                    open: messagesHeader.expanded

                    PathHeader {
                        Layout.fillWidth: true
                        path: panel.path
                        onDeleted: panel.pathDeleted()
                    }
                    MessagesToolbar {
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "topicMessagesEmptyText"
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        Layout.bottomMargin: 12
                        visible: topicMessages.count === 0
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: panel.path.length > 0 ? App.texts.noMessages
                            : App.connState.connected ? App.texts.selectTopicToSee : App.texts.connectToStart
                        color: App.colors.onSurfaceVariant
                    }
                    Column {
                        objectName: "topicMessages"
                        Layout.fillWidth: true
                        spacing: 8
                        Accessible.role: Accessible.List
                        Accessible.name: messagesHeader.title
                        Repeater {
                            model: topicMessages
                            delegate: SlideDownIn {
                                id: message
                                required property int index
                                required property int payloadSize
                                required property int qos
                                required property bool retain
                                required property string timeText
                                required property bool outgoing
                                required property string text
                                required property bool textCut
                                required property bool entering

                                width: section.width
                                animate: entering

                                MessageRow {
                                    width: message.width
                                    model: topicMessages
                                    row: message.index
                                    payloadSize: message.payloadSize
                                    qos: message.qos
                                    retain: message.retain
                                    timeText: message.timeText
                                    outgoing: message.outgoing
                                    text: message.text
                                    textCut: message.textCut
                                }
                            }
                        }
                    }
                }
            }
        }

        PublishCard {
            Layout.fillWidth: true
            topicHint: panel.path
        }
    }
}
