import QtQuick
import Torvik

// One glyph of the Material Icons font, chosen by name; decorative, so hidden from assistive technology
// (the control around it carries the name).
Text {
    property string name: ""
    property real size: 24

    readonly property var codepoints: ({
            "add": 0xe145,
            "arrowBack": 0xe5c4,
            "arrowForward": 0xe5c8,
            "arrowUpward": 0xe5d8,
            "close": 0xe5cd,
            "delete": 0xe872,
            "edit": 0xe3c9,
            "hub": 0xe9f4,
            "globe": 0xe80b,
            "save": 0xe161,
            "settings": 0xe8b8,
            "visibility": 0xe8f4,
            "visibilityOff": 0xe8f5,
            // The workspace
            "tree": 0xe97a,
            "panels": 0xe8e9,
            "sweep": 0xf0ff,
            "linkOff": 0xe16f,
            "search": 0xe8b6,
            "chevronRight": 0xe5cc,
            "expandMore": 0xe5cf,
            "server": 0xe875,
            "history": 0xe889,
            "tag": 0xe892,
            "copy": 0xe14d,
            "link": 0xe157,
            "upload": 0xf09b,
            "download": 0xf090,
            "publish": 0xe255,
            "send": 0xe163,
            "wand": 0xe663,
            "stack": 0xe8f2,
            "square": 0xe3c6
        })

    text: name in codepoints ? String.fromCodePoint(codepoints[name]) : ""
    font.family: App.style.iconFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
