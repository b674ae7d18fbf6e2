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

        CollapsibleCardHeader {
            id: header
            objectName: "publishCardHeader"
            glyph: "publish"
            title: App.texts.publish
            // Apart from the Publish button's name.
            accessibleName: App.texts.publishCard
        }

        CollapsibleBody {
            open: header.expanded

            Label {
                text: App.texts.topic
                font.pixelSize: App.style.bodySmall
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
                FormatChooser {
                    objectName: "publishFormatChoice"
                    current: card.format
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
            PayloadTextArea {
                id: payloadField
                fieldName: "publishCardPayloadField"
                minLines: 8
                maxLines: 20
                radius: 8
                onSubmitted: action.publish(topicField.text, payloadField.text, card.qos, card.retain)
            }
            RowLayout {
                spacing: 8
                Label {
                    text: App.texts.qosPrefix
                    color: App.colors.onSurface
                }
                DropDown {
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
