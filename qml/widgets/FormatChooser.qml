import QtQuick
import Torvik

// The choice of a payload format: raw text, JSON or binary (Settings.DisplayFormat values).
SegmentedChoice {
    name: App.texts.formatRaw + ", " + App.texts.formatJson + ", " + App.texts.formatBinary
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
}
