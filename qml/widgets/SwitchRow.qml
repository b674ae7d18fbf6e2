import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
        // The style raises the handle with a shader effect, which the software scene graph leaves out, and the
        // handle with it: the handle lies flat on its own shadow instead.
        indicator.Material.elevation: 0
        onToggled: row.toggled(checked)

        ElevationShadow {
            parent: toggle.indicator.handle
            surfaceRadius: parent.radius
        }
    }
}
