import QtQuick
import Torvik

// The bar above the messages of both views: the display format and the display mode, both settings.
Flow {
    id: bar
    objectName: "messagesToolbar"
    spacing: 8

    FormatChooser {
        objectName: "formatChoice"
        current: App.displayFormat.value
        onChosen: value => App.displayFormat.set(value)
    }

    SegmentedChoice {
        objectName: "modeChoice"
        name: App.texts.modeStream + ", " + App.texts.modeLatest
        current: App.messageDisplayMode.value
        options: [
            {
                "text": App.texts.modeStream,
                "glyph": "stack",
                "value": Settings.MessageDisplayMode.stream
            },
            {
                "text": App.texts.modeLatest,
                "glyph": "square",
                "value": Settings.MessageDisplayMode.latest
            }
        ]
        onChosen: value => App.messageDisplayMode.set(value)
    }
}
