import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Torvik

// A drop-down list: the toolkit's combo box, whose inner text field (read-only unless the box is editable) stays
// out of the accessibility tree, where it would be an unnamed edit: the box itself carries the name and the choice.
// The style raises the box and its list with shader effects, which the software scene graph leaves out together
// with the surfaces they raise: both lie flat on shadows of their own instead.
ComboBox {
    id: box

    background.layer.enabled: false
    popup.background.layer.enabled: false

    ElevationShadow {
        parent: box.background
        visible: !box.editable && !box.flat
        elevation: box.Material.elevation
        surfaceRadius: 2
    }
    ElevationShadow {
        parent: box.popup.background
        elevation: 8
        surfaceRadius: 2
    }

    Component.onCompleted: {
        if (!editable && contentItem)
            contentItem.Accessible.ignored = true;
    }
}
