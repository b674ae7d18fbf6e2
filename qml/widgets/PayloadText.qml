import QtQuick
import QtQuick.Controls
import Torvik

// A message's formatted payload on a card, as read-only text the user can select and copy; an empty payload
// shows its placeholder. A hex dump keeps its lines whole, so its columns stay lined up, and scrolls sideways
// when it is wider than the card; the other formats wrap anywhere.
Flickable {
    id: box
    property string payload
    // The payload was cut to its first lines.
    property bool cut: false
    // The objectName and the text size of the text itself.
    property alias textName: edit.objectName
    property alias pixelSize: edit.font.pixelSize
    readonly property bool wraps: App.displayFormat.value !== Settings.DisplayFormat.binary
    readonly property bool scrolls: !wraps && edit.implicitWidth > width

    implicitHeight: edit.implicitHeight + (scrolls ? bar.height : 0)
    contentWidth: wraps ? width : edit.implicitWidth
    contentHeight: edit.implicitHeight
    clip: !wraps
    // A drag selects text; the scroll bar moves the view.
    interactive: false
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.horizontal: ScrollBar {
        id: bar
        objectName: "payloadScrollBar"
        policy: box.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    TextEdit {
        id: edit
        width: box.wraps ? box.width : implicitWidth
        readOnly: true
        selectByMouse: true
        text: box.payload.length > 0 ? box.payload + (box.cut ? "\n…" : "") : App.texts.emptyPayload
        font.family: App.style.monoFamily
        wrapMode: box.wraps ? TextEdit.WrapAnywhere : TextEdit.NoWrap
        textFormat: TextEdit.PlainText
        color: box.payload.length > 0 ? App.colors.onSurface : App.colors.onSurfaceVariant
        selectionColor: App.colors.primary
        selectedTextColor: App.colors.onPrimary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
