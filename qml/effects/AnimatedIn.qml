import QtQuick

// The entrance of a newly shown item: its content fades in while it settles from `offset` × 40 px onto its
// place, once, along an ease-out curve. With `animate` false the content is shown plainly from the start.
Item {
    id: root
    property int duration: 260
    property point offset: Qt.point(0, -0.08)
    property bool animate: true
    property real progress: animate ? 0 : 1

    opacity: progress
    transform: Translate {
        x: root.offset.x * (1 - root.progress) * 40
        y: root.offset.y * (1 - root.progress) * 40
    }

    NumberAnimation on progress {
        running: root.animate
        from: 0
        to: 1
        duration: root.duration
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
    }
}
