import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The floor's window: the program's window size, the Material style, a list of 20 labelled rows. The rows are
// labels: 20 Material ItemDelegates cost about 450 ms of CPU and 130 MiB more per start offscreen (software scene
// graph), which would lift the floor far above what a plain window costs.
ApplicationWindow {
    width: 1280
    height: 800
    visible: true
    title: "Start-up floor"

    ListView {
        anchors.fill: parent
        model: 20
        delegate: Label {
            required property int index
            width: ListView.view.width
            height: 48
            leftPadding: 16
            verticalAlignment: Text.AlignVCenter
            text: "Row " + (index + 1)
        }
    }
}
