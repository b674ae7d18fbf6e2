pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The panel view: the display toolbar and the stored messages of the topics the search lets through as cards, newest
// first, or only the newest one. Cards are made only while in view; only records not shown before slide in. While the
// pointer is over the stream or a card has focus, the stream holds still and a chip counts what arrived meanwhile.
Item {
    id: view
    objectName: "messageListView"

    MessageListModel {
        id: records
        messages: App.messages
        latest: App.messageDisplayMode.value === Settings.MessageDisplayMode.latest
        format: App.displayFormat.value
        topicFilter: App.topicFilter
        held: stream.pointerOver || list.activeFocus || newChip.activeFocus
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        MessagesToolbar {
            Layout.fillWidth: true
        }

        Item {
            id: stream
            readonly property alias pointerOver: pointer.hovered

            Layout.fillWidth: true
            Layout.fillHeight: true

            HoverHandler {
                id: pointer
            }

            Label {
                objectName: "messageListEmptyText"
                anchors.centerIn: parent
                visible: records.count === 0
                text: !App.subscriptions.hasSubscriptions ? App.texts.noSubscriptions
                                                          : records.filter.length > 0 ? App.texts.nothingFound
                                                                                      : App.texts.noMessages
                color: App.colors.onSurfaceVariant
                font.pixelSize: App.style.titleMedium
            }

            ListView {
                id: list
                objectName: "messageList"
                anchors.fill: parent
                visible: records.count > 0
                clip: true
                spacing: 10
                model: records
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: App.texts.messages
                ScrollBar.vertical: ScrollBar {
                    objectName: "messageListScrollBar"
                    onPressedChanged: if (!pressed) list.followsTop = list.atYBeginning
                }

                // New cards come in at the top. While the list shows its top it stays there, so that they push the
                // older cards down; once the user has scrolled away, the cards being read stay where they are.
                property bool followsTop: true
                onMovementEnded: followsTop = atYBeginning
                onCountChanged: if (followsTop) positionViewAtBeginning()

                delegate: SlideDownIn {
                    id: entry
                    required property int index
                    required property string topic
                    required property int payloadSize
                    required property int qos
                    required property bool retain
                    required property string timeText
                    required property bool outgoing
                    required property string text
                    required property bool textCut
                    required property bool entering

                    width: ListView.view.width
                    animate: entering

                    MessagePanel {
                        width: entry.width
                        row: entry.index
                        topic: entry.topic
                        payloadSize: entry.payloadSize
                        qos: entry.qos
                        retain: entry.retain
                        timeText: entry.timeText
                        outgoing: entry.outgoing
                        text: entry.text
                        textCut: entry.textCut
                    }
                }
            }

            // Back to the newest cards. A click leaves the focus where it was, so that the stream resumes once the
            // pointer leaves; from the keyboard the focus moves on to the stream, so that it stays where the user is.
            FilledButton {
                id: newChip
                objectName: "newMessagesChip"
                focusPolicy: Qt.TabFocus
                anchors.top: parent.top
                anchors.topMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter
                visible: records.newCount > 0
                glyph: "arrowUpward"
                text: App.texts.plural(App.texts.newMessages, records.newCount)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    if (activeFocus)
                        list.forceActiveFocus();
                    records.showNewest();
                    list.followsTop = true;
                    list.positionViewAtBeginning();
                }
            }
        }
    }

    // One message as a card: direction colour, topic with its chips and time, up to 12 lines of payload, the size
    // and the two copy buttons.
    component MessagePanel: Item {
        id: panel
        property int row: -1
        property string topic
        property int payloadSize
        property int qos
        property bool retain
        property string timeText
        property bool outgoing
        property string text
        property bool textCut

        objectName: "messagePanel"
        implicitHeight: card.implicitHeight
        Accessible.role: Accessible.ListItem
        Accessible.name: topic + ", " + timeText + ", " + App.texts.plural(App.texts.bytes, payloadSize)

        SoftGlow {
            objectName: "cardGlow"
            anchors.fill: card
            visible: panel.outgoing
            glowRadius: 6
            spread: 0.5
            cornerRadius: card.radius + glowRadius
            color: Qt.rgba(App.colors.primary.r, App.colors.primary.g, App.colors.primary.b, 0.18)
        }

        Rectangle {
            id: card
            width: parent.width
            implicitHeight: content.implicitHeight + 24
            radius: 12
            color: panel.outgoing ? App.colors.primaryContainer : App.colors.surfaceContainerHighest

            ColumnLayout {
                id: content
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 8

                RowLayout {
                    spacing: 8
                    Icon {
                        objectName: panel.outgoing ? "outgoingIcon" : "incomingIcon"
                        name: panel.outgoing ? "upload" : "download"
                        size: 16
                        color: panel.outgoing ? App.colors.primary : App.colors.onSurfaceVariant
                    }
                    Label {
                        objectName: "panelTopic"
                        Layout.fillWidth: true
                        text: panel.topic
                        font.pixelSize: App.style.titleMedium
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: App.colors.onSurface
                    }
                    Chip {
                        text: App.texts.qosPrefix + panel.qos
                    }
                    Chip {
                        visible: panel.retain
                        text: "R"
                    }
                    Label {
                        objectName: "panelTime"
                        text: panel.timeText
                        font.pixelSize: App.style.bodySmall
                        color: App.colors.onSurfaceVariant
                    }
                }
                PayloadText {
                    Layout.fillWidth: true
                    textName: "panelText"
                    payload: panel.text
                    cut: panel.textCut
                    pixelSize: App.style.code
                }
                RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: App.texts.plural(App.texts.bytes, panel.payloadSize)
                        font.pixelSize: App.style.bodySmall
                        color: App.colors.onSurfaceVariant
                    }
                    CopyButton {
                        objectName: "copyPathButton"
                        text: App.texts.copyPath
                        glyph: "link"
                        onClicked: {
                            Clipboard.setText(panel.topic);
                            App.notices.show(App.texts.copied);
                        }
                    }
                    CopyButton {
                        objectName: "copyValueButton"
                        text: App.texts.copyValue
                        glyph: "copy"
                        onClicked: {
                            Clipboard.setText(records.fullText(panel.row));
                            App.notices.show(App.texts.copied);
                        }
                    }
                }
            }
        }
    }

    component CopyButton: ToolButton {
        id: button
        property string glyph
        Accessible.name: text
        contentItem: Row {
            spacing: 4
            Icon {
                name: button.glyph
                size: 16
                color: App.colors.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: button.text
                font.pixelSize: App.style.code
                font.weight: Font.Medium
                color: App.colors.primary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
