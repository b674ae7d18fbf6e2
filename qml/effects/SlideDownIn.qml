import QtQuick

// The top-down reveal of a newly shown message card: the content keeps its full size and is shown from its top edge
// down to a growing fraction of its height, over `duration` along an ease-in-out cubic curve, so that what lies below
// is pushed down smoothly. With `animate` false (a card shown before) the content is shown plainly.
Item {
    id: root
    property int duration: 220
    property bool animate: true
    property real progress: 1
    default property alias content: holder.data

    implicitWidth: holder.implicitWidth
    implicitHeight: holder.height * Math.max(0, Math.min(1, progress))
    clip: progress < 1

    Item {
        id: holder
        width: root.width
        height: childrenRect.height
    }

    NumberAnimation {
        id: reveal
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: root.duration
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.645, 0.045, 0.355, 1.0, 1.0, 1.0]
    }

    // The flag is read once: a card that was already shown does not enter again.
    Component.onCompleted: {
        if (animate) {
            progress = 0;
            reveal.start();
        }
    }
}
