import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The publish strip under the message panels: topic, QoS, retain and JSON re-format on the first row, the
// payload and the Publish button (enabled only while connected) on the second. Ctrl+Enter in the payload publishes
// as the button does.
Pane {
    id: bar
    objectName: "publishBar"
    property int qos: 0
    property bool retain: false

    padding: 12
    background: Rectangle {
        color: App.colors.surfaceContainerLow
    }

    PublishAction {
        id: action
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            spacing: 8
            TextField {
                id: topicField
                objectName: "publishTopicField"
                Layout.fillWidth: true
                placeholderText: App.texts.topic
                Accessible.name: App.texts.topic
                FloatingLabel {
                    objectName: "publishTopicLabel"
                    field: topicField
                    text: App.texts.topic
                }
            }
            DropDown {
                objectName: "publishQosCombo"
                model: [App.texts.qos0, App.texts.qos1, App.texts.qos2]
                currentIndex: bar.qos
                Accessible.name: App.texts.qosPrefix.trim()
                onActivated: index => bar.qos = index
            }
            Button {
                id: retainChip
                objectName: "publishRetainChip"
                text: App.texts.retain
                checkable: true
                checked: bar.retain
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onToggled: bar.retain = checked
                background: Rectangle {
                    implicitHeight: 32
                    radius: 8
                    color: retainChip.checked ? App.colors.secondaryContainer : "transparent"
                    border.width: retainChip.checked ? 0 : 1
                    border.color: App.colors.outline
                }
            }
            IconButton {
                objectName: "publishBeautifyButton"
                glyph: "wand"
                tip: App.texts.formatJson
                onClicked: payloadField.text = action.beautify(payloadField.text)
            }
        }

        RowLayout {
            spacing: 8
            PayloadTextArea {
                id: payloadField
                fieldName: "publishPayloadField"
                placeholderText: App.texts.payload
                onSubmitted: action.publish(topicField.text, payloadField.text, bar.qos, bar.retain)
            }
            FilledButton {
                objectName: "publishButton"
                Layout.alignment: Qt.AlignTop
                text: App.texts.publish
                glyph: "send"
                enabled: App.connState.connected
                opacity: enabled ? 1 : 0.45
                onClicked: action.publish(topicField.text, payloadField.text, bar.qos, bar.retain)
            }
        }
    }
}
