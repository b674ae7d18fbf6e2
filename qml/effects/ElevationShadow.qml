import QtQuick

// The shadow of a raised surface, for the style's controls whose own shadow is a shader effect (which the software
// scene graph does not draw, leaving out the surface with it): made a child of the surface, it lies beneath it,
// shifted down and blurred by `elevation` (the style's steps, 1 to 24), as nested rounded rectangles that every
// scene graph draws alike.
SoftGlow {
    property int elevation: 1
    property real surfaceRadius: 0

    z: -1
    anchors.fill: parent
    anchors.topMargin: elevation / 2
    anchors.bottomMargin: -elevation / 2
    glowRadius: 1 + 1.5 * elevation
    cornerRadius: surfaceRadius + glowRadius
    layers: elevation < 4 ? 6 : 12
    color: Qt.rgba(0, 0, 0, 0.28)
}
