import QtQuick
import QtQuick.Layouts

// The body of a card that opens and closes: its children in a column 8 apart, shown by a height that follows
// `open` over 200 ms (ease-out cubic). What changes inside it changes the height at once.
Item {
    id: body
    property bool open: true
    default property alias content: column.data
    property real openness: open ? 1 : 0

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight * openness
    visible: openness > 0
    clip: openness < 1
    Behavior on openness {
        NumberAnimation {
            duration: 200
            easing.type: Easing.OutCubic
        }
    }

    ColumnLayout {
        id: column
        width: body.width
        spacing: 8
    }
}
