import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The compact card of one message in the tree view's right panel: direction icon, time, "Q" and "R" chips,
// the formatted payload, its size and a copy button. `model` and `row` give the whole text for copying.
Rectangle {
    id: card
    property var model
    property int row: -1
    property bool outgoing: false
    property string timeText: ""
    property int qos: 0
    property bool retain: false
    property string text: ""
    property bool textCut: false
    property int payloadSize: 0

    objectName: "messageRow"
    implicitHeight: column.implicitHeight + 16
    radius: 10
    color: outgoing ? App.colors.primaryContainer : App.colors.surfaceContainerHighest
    Accessible.role: Accessible.ListItem
    Accessible.name: timeText + ", " + App.texts.plural(App.texts.bytes, payloadSize) + (text.length > 0 ? ", " + text : "")

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 4

        RowLayout {
            spacing: 6
            Icon {
                objectName: card.outgoing ? "outgoingIcon" : "incomingIcon"
                name: card.outgoing ? "upload" : "download"
                size: 14
                color: card.outgoing ? App.colors.primary : App.colors.onSurfaceVariant
            }
            Label {
                objectName: "messageRowTime"
                Layout.fillWidth: true
                text: card.timeText
                font.pixelSize: App.style.bodySmall
                color: App.colors.onSurfaceVariant
            }
            Chip {
                mini: true
                text: "Q" + card.qos
            }
            Chip {
                mini: true
                visible: card.retain
                text: "R"
            }
        }
        PayloadText {
            Layout.fillWidth: true
            textName: "messageRowText"
            payload: card.text
            cut: card.textCut
            pixelSize: App.style.bodySmall
        }
        RowLayout {
            Label {
                Layout.fillWidth: true
                text: App.texts.plural(App.texts.bytes, card.payloadSize)
                font.pixelSize: App.style.labelSmall
                color: App.colors.onSurfaceVariant
            }
            IconButton {
                objectName: "copyPayloadButton"
                implicitWidth: 32
                implicitHeight: 32
                glyph: "copy"
                tip: App.texts.copyPayload
                onClicked: Clipboard.setText(card.model.fullText(card.row))
            }
        }
    }
}
