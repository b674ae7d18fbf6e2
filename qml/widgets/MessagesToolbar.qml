import QtQuick
import QtQuick.Controls
import Torvik

// The bar above the messages of both views: the display format and the display mode, both settings.
Flow {
    id: bar
    objectName: "messagesToolbar"
    spacing: 8

    SegmentedChoice {
        objectName: "formatChoice"
        name: App.texts.formatRaw + ", " + App.texts.formatJson + ", " + App.texts.formatBinary
        current: App.displayFormat.value
        options: [
            {
                "text": App.texts.formatRaw,
                "value": Settings.DisplayFormat.raw
            },
            {
                "text": App.texts.formatJson,
                "value": Settings.DisplayFormat.json
            },
            {
                "text": App.texts.formatBinary,
                "value": Settings.DisplayFormat.binary
            }
        ]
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
