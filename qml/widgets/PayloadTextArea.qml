import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The payload a user writes to publish: monospace, wrapping anywhere, in a bordered box that grows with its text
// from `minLines` to `maxLines` lines and scrolls beyond. The frame is in the secondary text colour, which stands
// out against every surface the box sits on in both themes. Its placeholder stays as a small label on the border
// once text is typed; Ctrl+Enter asks to publish (`submitted`), and Tab moves on instead of typing a tab.
ScrollView {
    id: box
    property alias text: field.text
    // The objectName of the text area.
    property alias fieldName: field.objectName
    property alias placeholderText: field.placeholderText
    property int minLines: 6
    property int maxLines: 14
    property real radius: 4
    // The colour around the box, behind its floating label.
    property alias labelBackdrop: caption.backdrop
    signal submitted

    Layout.fillWidth: true
    Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, minLines * lineHeight.height + 16),
                                     maxLines * lineHeight.height + 16)

    TextArea {
        id: field
        font.family: App.style.monoFamily
        font.pixelSize: App.style.code
        wrapMode: TextEdit.WrapAnywhere
        Accessible.name: App.texts.payload
        KeyNavigation.priority: KeyNavigation.BeforeItem
        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        Keys.onPressed: event => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                event.accepted = true;
                box.submitted();
            }
        }
        background: Rectangle {
            radius: box.radius
            color: "transparent"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? App.colors.primary : App.colors.onSurfaceVariant
        }

        FloatingLabel {
            id: caption
            objectName: field.objectName + "Label"
            parent: box
            field: field
            text: field.placeholderText
        }

        TextMetrics {
            id: lineHeight
            font: field.font
            text: "M"
        }
    }
}
