import QtQuick
import QtQuick.Controls

// A drop-down list: the toolkit's combo box, whose inner text field (read-only unless the box is editable) stays
// out of the accessibility tree, where it would be an unnamed edit: the box itself carries the name and the choice.
ComboBox {
    Component.onCompleted: {
        if (!editable && contentItem)
            contentItem.Accessible.ignored = true;
    }
}
