import QtQuick

// The entrance of a newly shown item: its content fades in while it settles from `offset` × 40 px onto its
// place, once, along an ease-out curve. With `animate` false the content is shown plainly from the start.
// Animators run the entrance, so no binding runs and no geometry is rebuilt while it plays. An item made outside
// `viewport` (a list's delegate made ahead of scrolling) is shown settled at once: nobody sees its entrance.
Item {
    id: root
    property int duration: 260
    property point offset: Qt.point(0, -0.08)
    property bool animate: true
    // The area the entrance is seen through; null for the whole window.
    property Item viewport: null
    default property alias content: holder.data

    Item {
        id: holder
        width: root.width
        height: root.height
    }

    // Whether any part of the item lies inside its viewport.
    function inView(): bool {
        if (!viewport)
            return true;
        const place = root.mapToItem(viewport, 0, 0);
        return place.x < viewport.width && place.x + width > 0 && place.y < viewport.height && place.y + height > 0;
    }

    function enter() {
        if (inView()) {
            entrance.start();
        } else {
            root.opacity = 1;
            holder.x = 0;
            holder.y = 0;
        }
    }

    ParallelAnimation {
        id: entrance
        OpacityAnimator {
            target: root
            from: 0
            to: 1
            duration: root.duration
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
        XAnimator {
            target: holder
            from: root.offset.x * 40
            to: 0
            duration: root.duration
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
        YAnimator {
            target: holder
            from: root.offset.y * 40
            to: 0
            duration: root.duration
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
    }

    // The flag is read once. The item starts where its entrance starts; its view places it after making it, so
    // whether it is seen is known just after.
    Component.onCompleted: {
        if (animate) {
            opacity = 0;
            holder.x = offset.x * 40;
            holder.y = offset.y * 40;
            Qt.callLater(enter);
        }
    }
}
