import QtQuick
import QtQuick.Controls
import Torvik

// The application root: one window hosting the navigation stack.
ApplicationWindow {
    id: root
    objectName: "mainWindow"
    visible: false
    title: App.buildInfo.title

    StackView {
        id: navigation
        objectName: "navigationStack"
        anchors.fill: parent
        initialItem: Page {
            objectName: "emptyHome"
        }
    }
}
