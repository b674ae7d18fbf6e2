import QtQuick

// The reveal of a row that appears under the node just expanded: its height grows from the top over 140 ms
// (ease-out cubic); settled rows carry no clipping. `animate` is read once, when the row is made.
Item {
    id: unroll
    property bool animate: false
    property real progress: 1
    default property alias content: holder.data

    implicitHeight: holder.childrenRect.height * progress
    height: implicitHeight
    clip: progress < 1

    Item {
        id: holder
        width: unroll.width
        height: childrenRect.height
    }
    NumberAnimation {
        id: unrollAnimation
        target: unroll
        property: "progress"
        from: 0
        to: 1
        duration: 140
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]
    }
    Component.onCompleted: {
        if (animate) {
            progress = 0;
            unrollAnimation.start();
        }
    }
}
