import QtQuick
import QtQuick.Controls

// The breathing state dot: a filled circle whose glow swells and fades once every 1 400 ms while `active`; an
// inactive dot has no glow and runs no animation. `tip` says in words what the dot shows: its tooltip and its
// accessible name.
//
// The pulse strength b runs 0.4 → 1 → 0.4 along a half sine wave (0.4 + 0.6 × sin πt). The glow is built once at
// its fullest (b = 1) and breathes by its opacity (b) and its scale (its outer size at b over its fullest), which
// animators change on the render thread: no binding runs and no geometry is rebuilt while it pulses.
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
        opacity: 0.4
        scale: root.outerSize(0.4) / root.outerSize(1)
    }

    SequentialAnimation {
        id: pulse
        running: root.active
        loops: Animation.Infinite
        ParallelAnimation {
            OpacityAnimator {
                target: glow
                from: 0.4
                to: 1
                duration: 700
                easing.type: Easing.OutSine
            }
            ScaleAnimator {
                target: glow
                from: root.outerSize(0.4) / root.outerSize(1)
                to: 1
                duration: 700
                easing.type: Easing.OutSine
            }
        }
        ParallelAnimation {
            OpacityAnimator {
                target: glow
                from: 1
                to: 0.4
                duration: 700
                easing.type: Easing.InSine
            }
            ScaleAnimator {
                target: glow
                from: 1
                to: root.outerSize(0.4) / root.outerSize(1)
                duration: 700
                easing.type: Easing.InSine
            }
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
