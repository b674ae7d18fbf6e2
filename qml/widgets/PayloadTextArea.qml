import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The payload a user writes to publish: monospace, wrapping anywhere, in a bordered box that grows with its text
// from `minLines` to `maxLines` lines and scrolls beyond. The frame is in the secondary text colour, which stands
// out against every surface the box sits on in both themes.
ScrollView {
    id: box
    property alias text: field.text
    // The objectName of the text area.
    property alias fieldName: field.objectName
    property alias placeholderText: field.placeholderText
    property int minLines: 6
    property int maxLines: 14
    property real radius: 4

    Layout.fillWidth: true
    Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, minLines * lineHeight.height + 16),
                                     maxLines * lineHeight.height + 16)

    TextArea {
        id: field
        font.family: App.style.monoFamily
        font.pixelSize: App.style.code
        wrapMode: TextEdit.WrapAnywhere
        Accessible.name: App.texts.payload
        background: Rectangle {
            radius: box.radius
            color: "transparent"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? App.colors.primary : App.colors.onSurfaceVariant
        }

        TextMetrics {
            id: lineHeight
            font: field.font
            text: "M"
        }
    }
}
