import QtQuick
import QtQuick.Controls
import Torvik
import QtQuick.Layouts

// A titled row with a switch at its end; `toggled` reports the user's change.
RowLayout {
    id: row
    property alias text: title.text
    property alias checked: toggle.checked
    // The objectName of the switch.
    property alias switchName: toggle.objectName
    signal toggled(bool checked)

    Layout.fillWidth: true
    spacing: 8

    Label {
        id: title
        Layout.fillWidth: true
        font.pixelSize: App.style.titleMedium
        color: App.colors.onSurface
        elide: Text.ElideRight
    }
    Switch {
        id: toggle
        Accessible.name: title.text
        onToggled: row.toggled(checked)
    }
}
