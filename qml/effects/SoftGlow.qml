import QtQuick

// A soft glow of `color` around the rounded rectangle this item covers, reaching about `glowRadius` beyond its edges;
// `spread` (0 to 1) strengthens the colour near the edges and `cornerRadius` rounds the glow. It is drawn as
// `layers` nested rounded rectangles whose stacked opacity steps down a smooth fall-off: plain rectangles, which
// every scene graph draws without a shader and without work per pixel on the processor. The layers are made when
// the glow is first shown: a glow that stays hidden costs nothing.
Item {
    id: glow
    property real glowRadius: 0
    property real spread: 0
    property color color: "white"
    property real cornerRadius: glowRadius
    property int layers: 16
    // Set when the rectangle the glow surrounds is opaque, with corners of at most cornerRadius - glowRadius: each
    // layer is then drawn as a ring that stops well inside it, so that nothing is painted where nothing shows.
    property bool hollow: false
    // Whether the glow has been shown; from then on it keeps its layers.
    property bool built: false

    onVisibleChanged: if (visible) built = true
    Component.onCompleted: if (visible) built = true

    // From the outermost layer in: each layer's rectangle in this item's coordinates, its corner radius and the
    // opacity of its colour.
    readonly property var bands: built ? glow.bandsFor(width, height, glowRadius, spread, cornerRadius, layers, color.a)
                                       : []

    // The fall-off runs, on each axis, as a smooth step over `reach` pixels inward from the glow's outer edge; the
    // strength at a point is the product of both axes, stretched by the spread and squared.
    function smoothStep(distance: real, reach: real): real {
        const t = reach > 0 ? Math.min(Math.max(distance / reach, 0), 1) : 1;
        return t * t * (3 - 2 * t);
    }

    // The distance at which the smooth step over `reach` reaches `value`.
    function smoothStepDistance(value: real, reach: real): real {
        const v = Math.min(Math.max(value, 0), 1);
        return reach * (0.5 - Math.sin(Math.asin(1 - 2 * v) / 3));
    }

    // Each layer follows the line where the strength crosses the middle of its step, and adds the opacity that
    // makes the stack, inside that line, as strong as the step's upper end.
    function bandsFor(w: real, h: real, radius: real, spreading: real, rounding: real, count: int, alpha: real): var {
        const corner = Math.max(0, Math.min(rounding, Math.min(w, h) / 2 + radius));
        const extent = radius + corner;
        const outerWidth = w + 2 * extent;
        const outerHeight = h + 2 * extent;
        const reach = (1 - spreading) * (1 - spreading) * radius + 2 * corner;
        const edge = spreading / 2;
        const middleX = smoothStep(outerWidth / 2, reach);
        const middleY = smoothStep(outerHeight / 2, reach);
        const strongest = Math.pow(Math.min(Math.max((middleX * middleY - edge) / (1 - 2 * edge), 0), 1), 2);
        const result = [];
        let below = 0;
        for (let i = 0; i < count; ++i) {
            const product = edge + Math.sqrt((i + 0.5) * strongest / count) * (1 - 2 * edge);
            const insetX = smoothStepDistance(product / middleY, reach);
            const insetY = smoothStepDistance(product / middleX, reach);
            const insetDiagonal = smoothStepDistance(Math.sqrt(product), reach);
            const stacked = alpha * (i + 1) * strongest / count;
            result.push({
                "x": insetX - extent,
                "y": insetY - extent,
                "width": outerWidth - 2 * insetX,
                "height": outerHeight - 2 * insetY,
                "radius": Math.max(0, (insetDiagonal - (insetX + insetY) / 2) / (1 - Math.SQRT1_2)),
                "opacity": below < 1 ? 1 - (1 - stacked) / (1 - below) : 0
            });
            below = stacked;
        }
        return result;
    }

    Repeater {
        model: glow.bands.length
        Rectangle {
            required property int index
            readonly property var band: glow.bands[index]
            x: band.x
            y: band.y
            width: band.width
            height: band.height
            radius: band.radius
            antialiasing: true
            readonly property color shade: Qt.rgba(glow.color.r, glow.color.g, glow.color.b, band.opacity)
            // A ring reaches past the covered rectangle's edges by its corner radius, so it covers its corners.
            readonly property real ring: glow.hollow ? Math.max(0, glow.cornerRadius - glow.glowRadius)
                                                       - Math.min(band.x, band.y) : 0
            readonly property bool ringed: ring > 0 && ring < Math.min(width, height) / 2
            color: ringed ? "transparent" : shade
            border.width: ringed ? ring : 0
            border.color: shade
        }
    }
}
