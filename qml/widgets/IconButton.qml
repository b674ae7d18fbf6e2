import QtQuick
import QtQuick.Controls
import Torvik

// A round button showing one icon; its tooltip is its accessible name. Disabled, the icon is dimmed to the theme's
// disabled emphasis.
ToolButton {
    id: control
    property string glyph: ""
    property string tip: ""
    property color iconColor: App.colors.onSurfaceVariant

    contentItem: Icon {
        name: control.glyph
        color: control.enabled ? control.iconColor
                               : Qt.rgba(control.iconColor.r, control.iconColor.g, control.iconColor.b,
                                         App.style.disabledOpacity)
    }
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
}
