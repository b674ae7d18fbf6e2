import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// A labelled drop-down of {text, value} choices; `chosen` reports the value the user picked.
ColumnLayout {
    id: choiceField
    property alias label: choiceCaption.text
    property var choices: []
    property var value
    signal chosen(var value)

    Layout.fillWidth: true
    spacing: 2
    Label {
        id: choiceCaption
        font.pixelSize: App.style.bodySmall
        color: App.colors.onSurfaceVariant
    }
    DropDown {
        objectName: choiceField.objectName + "Box"
        Layout.fillWidth: true
        model: choiceField.choices
        textRole: "text"
        valueRole: "value"
        currentIndex: choiceField.choices.findIndex(choice => choice.value === choiceField.value)
        Accessible.name: choiceCaption.text
        onActivated: choiceField.chosen(currentValue)
    }
}
