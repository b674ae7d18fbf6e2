import QtQuick
import QtQuick.Controls
import Torvik

// A round button showing one icon; its tooltip is its accessible name.
ToolButton {
    id: control
    property string glyph: ""
    property string tip: ""
    property color iconColor: App.colors.onSurfaceVariant

    contentItem: Icon {
        name: control.glyph
        color: control.iconColor
    }
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
}
