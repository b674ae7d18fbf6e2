import QtQuick
import QtQuick.Controls

// The breathing state dot: a filled circle whose glow swells and fades once every 1 400 ms while
// `active`; an inactive dot has no glow, though its clock keeps running. `tip` says in words what the dot
// shows: its tooltip and its accessible name.
Item {
    id: root
    property color color: "transparent"
    property bool active: false
    property real size: 10
    property string tip: ""

    Accessible.role: Accessible.StaticText
    Accessible.name: tip
    ToolTip.visible: hover.hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500

    HoverHandler {
        id: hover
    }
    // The clock t runs 0 → 1 once per period; b is the pulse strength it gives.
    property real t: 0
    readonly property real strength: active ? 0.4 + 0.6 * Math.sin(Math.PI * t) : 0

    implicitWidth: 24
    implicitHeight: 24

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 1400
        loops: Animation.Infinite
    }

    SoftGlow {
        anchors.centerIn: parent
        // How far the glowing disc reaches beyond the dot.
        readonly property real swell: 1 + 2 * root.strength
        width: root.size + 2 * swell
        height: width
        cornerRadius: width / 2
        // Small and always moving: fewer steps do.
        layers: 12
        glowRadius: (10 + 10 * root.strength) / 2
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.7 * root.strength)
        visible: root.strength > 0
    }

    Rectangle {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: root.color
    }
}
