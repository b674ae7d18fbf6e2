import QtQuick
import QtQuick.Controls

// The breathing state dot: a filled circle whose glow swells and fades once every 1 400 ms while `active`; an
// inactive dot has no glow and runs no animation. `tip` says in words what the dot shows: its tooltip and its
// accessible name.
//
// The pulse strength b runs 0.4 → 1 → 0.4 along a half sine wave (0.4 + 0.6 × sin πt). The glow is built once at
// its fullest (b = 1) and breathes by its opacity (b) and its scale (its outer size at b over its fullest): no
// geometry is rebuilt while it pulses.
Item {
    id: root
    property color color: "transparent"
    property bool active: false
    property real size: 10
    property string tip: ""
    // True while the glow pulses.
    readonly property alias pulsing: pulse.running

    Accessible.role: Accessible.StaticText
    Accessible.name: tip
    ToolTip.visible: hover.hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500

    HoverHandler {
        id: hover
    }

    implicitWidth: 24
    implicitHeight: 24

    // At strength b the glow has the dot's colour at opacity 0.7 × b, a spread of 1 + 2b and a blur radius of
    // 10 + 10b, so its outer size is size + 2 + 4b + 10 + 10b.
    function outerSize(b: real): real {
        return root.size + 12 + 14 * b;
    }

    SoftGlow {
        id: glow
        objectName: "pulseGlow"
        anchors.centerIn: parent
        width: root.size + 6
        height: width
        cornerRadius: width / 2
        glowRadius: 10
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.7)
        visible: root.active
    }

    // The pulse takes 20 steps a period (about 14 a second): the glow changes slowly enough that finer steps look no
    // different, and each step redraws only the glow's small square.
    Timer {
        id: pulse
        property real t: 0
        interval: 70
        repeat: true
        running: root.active
        onRunningChanged: show(0)
        onTriggered: show((t + interval / 1400) % 1)
        Component.onCompleted: show(0)

        function show(at: real) {
            t = at;
            const b = 0.4 + 0.6 * Math.sin(Math.PI * at);
            glow.opacity = b;
            glow.scale = root.outerSize(b) / root.outerSize(1);
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: root.color
    }
}
