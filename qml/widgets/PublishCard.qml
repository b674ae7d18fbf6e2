import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The collapsible publish card of the tree view's right panel. Its topic follows `topicHint` (the selected
// path) whenever that changes to another path, so an edit survives while the same path stays selected.
Rectangle {
    id: card
    objectName: "publishCard"
    property string topicHint: ""
    property int qos: 0
    property bool retain: false
    property int format: Settings.DisplayFormat.raw
    property bool expanded: true
    property string lastTopicHint: ""

    function syncTopicHint() {
        if (topicHint.length === 0 || topicHint === lastTopicHint)
            return;
        lastTopicHint = topicHint;
        topicField.text = topicHint;
    }

    onTopicHintChanged: syncTopicHint()
    Component.onCompleted: syncTopicHint()

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: App.colors.surfaceContainerHigh

    PublishAction {
        id: action
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        ItemDelegate {
            id: headerButton
            objectName: "publishCardHeader"
            Layout.fillWidth: true
            padding: 4
            Accessible.name: App.texts.publish
            Accessible.role: Accessible.Button
            onClicked: card.expanded = !card.expanded
            background: Item {}
            contentItem: RowLayout {
                spacing: 8
                Icon {
                    name: "publish"
                    color: App.colors.primary
                }
                Label {
                    Layout.fillWidth: true
                    text: App.texts.publish
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: App.colors.onSurface
                }
                Icon {
                    name: "expandMore"
                    color: App.colors.onSurfaceVariant
                    rotation: card.expanded ? 180 : 0
                    Behavior on rotation {
                        NumberAnimation {
                            duration: 180
                        }
                    }
                }
            }
        }

        Item {
            id: bodyClip
            Layout.fillWidth: true
            property real openness: card.expanded ? 1 : 0
            implicitHeight: body.implicitHeight * openness
            clip: openness < 1
            visible: openness > 0
            Behavior on openness {
                NumberAnimation {
                    duration: 200
                    easing.type: Easing.OutCubic
                }
            }

            ColumnLayout {
                id: body
                width: parent.width
                spacing: 8

                Label {
                    text: App.texts.topic
                    font.pixelSize: 12
                    color: App.colors.onSurfaceVariant
                }
                TextField {
                    id: topicField
                    objectName: "publishCardTopicField"
                    Layout.fillWidth: true
                    placeholderText: App.texts.exampleTopic
                    Accessible.name: App.texts.topic
                }
                RowLayout {
                    spacing: 8
                    SegmentedChoice {
                        objectName: "publishFormatChoice"
                        name: App.texts.formatRaw + ", " + App.texts.formatJson + ", " + App.texts.formatBinary
                        current: card.format
                        options: [
                            {
                                "text": App.texts.formatRaw,
                                "value": Settings.DisplayFormat.raw
                            },
                            {
                                "text": App.texts.formatJson,
                                "value": Settings.DisplayFormat.json
                            },
                            {
                                "text": App.texts.formatBinary,
                                "value": Settings.DisplayFormat.binary
                            }
                        ]
                        onChosen: value => card.format = value
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    IconButton {
                        objectName: "publishCardBeautifyButton"
                        glyph: "wand"
                        tip: App.texts.formatJson
                        onClicked: payloadField.text = action.beautify(payloadField.text)
                    }
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(Math.max(payloadField.implicitHeight, 8 * lineHeight.height + 16),
                                                     20 * lineHeight.height + 16)
                    TextArea {
                        id: payloadField
                        objectName: "publishCardPayloadField"
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 13
                        wrapMode: TextEdit.WrapAnywhere
                        Accessible.name: App.texts.payload
                        background: Rectangle {
                            radius: 8
                            color: "transparent"
                            border.width: payloadField.activeFocus ? 2 : 1
                            border.color: payloadField.activeFocus ? App.colors.primary : App.colors.outlineVariant
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Label {
                        text: App.texts.qosPrefix
                        color: App.colors.onSurface
                    }
                    ComboBox {
                        objectName: "publishCardQosCombo"
                        model: ["0", "1", "2"]
                        currentIndex: card.qos
                        Accessible.name: App.texts.qosPrefix.trim()
                        onActivated: index => card.qos = Math.max(0, index)
                    }
                    CheckBox {
                        objectName: "publishCardRetain"
                        text: App.texts.retain
                        checked: card.retain
                        Accessible.name: text
                        onToggled: card.retain = checked
                    }
                }
                FilledButton {
                    objectName: "publishCardButton"
                    Layout.fillWidth: true
                    text: App.texts.publish.toUpperCase()
                    Accessible.name: App.texts.publish
                    glyph: "publish"
                    enabled: App.connState.connected
                    opacity: enabled ? 1 : 0.45
                    onClicked: action.publish(topicField.text, payloadField.text, card.qos, card.retain)
                }
            }
        }
    }

    TextMetrics {
        id: lineHeight
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 13
        text: "M"
    }
}
