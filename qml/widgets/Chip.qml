import QtQuick
import QtQuick.Controls
import Torvik

// A small label chip (QoS, retain) on the secondary container colour; `mini` is the smaller size.
Rectangle {
    id: chip
    property alias text: label.text
    property bool mini: false

    implicitWidth: label.implicitWidth + (mini ? 8 : 12)
    implicitHeight: label.implicitHeight + (mini ? 2 : 4)
    radius: mini ? 3 : 4
    color: App.colors.secondaryContainer
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        anchors.centerIn: parent
        font.pixelSize: chip.mini ? App.style.labelTiny : App.style.labelSmall
        font.weight: Font.Medium
        color: App.colors.onSecondaryContainer
    }
}
