import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Torvik

// The application root: one window that carries the theme and hosts the navigation stack.
ApplicationWindow {
    id: root
    objectName: "mainWindow"
    visible: false
    title: App.buildInfo.title
    locale: Qt.locale(App.texts.languageCode)
    font.family: "Roboto"
    color: App.colors.background

    Material.theme: App.colors.dark ? Material.Dark : Material.Light
    Material.primary: App.colors.primary
    Material.accent: App.colors.primary
    Material.background: App.colors.background
    Material.foreground: App.colors.onSurface

    StackView {
        id: navigation
        objectName: "navigationStack"
        anchors.fill: parent
    }

    // Pushed once the window is complete, so the first page already sees the theme colours above instead
    // of starting from the style defaults.
    Component {
        id: homePage
        Page {
            objectName: "emptyHome"
        }
    }

    Component.onCompleted: navigation.push(homePage, {}, StackView.Immediate)
}
