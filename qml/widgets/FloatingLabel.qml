import QtQuick
import QtQuick.Controls
import Torvik

// The name of a text field once it holds text and its placeholder is gone: small, on the field's top edge, over
// `backdrop` (the colour around the field). It is drawn only; the field itself carries the name for assistive
// technology.
Label {
    id: caption
    // The field it names.
    property Item field
    property color backdrop: App.colors.surfaceContainerLow

    x: 8
    y: -height / 2
    z: 1
    visible: !!field && field.text.length > 0 && text.length > 0
    leftPadding: 4
    rightPadding: 4
    font.pixelSize: App.style.labelSmall
    color: field && field.activeFocus ? App.colors.primary : App.colors.onSurfaceVariant
    Accessible.ignored: true
    background: Rectangle {
        color: caption.backdrop
    }
}
