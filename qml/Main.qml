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
    font.family: App.style.uiFamily
    color: App.colors.background

    Material.theme: App.colors.dark ? Material.Dark : Material.Light
    Material.primary: App.colors.primary
    Material.accent: App.colors.primary
    Material.background: App.colors.background
    Material.foreground: App.colors.onSurface

    // Screens below the top one, closed cards and gone notices stay out of the accessibility tree.
    HiddenItemFilter {}

    NavigationStack {
        id: navigation
        anchors.fill: parent
    }

    // An error notice takes the whole width the window allows, so that its cause is read whole.
    NoticeBar {
        id: notice
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: notice.error ? parent.width - 32 : Math.min(parent.width - 32, 640)
        z: 10
    }

    // Pushed once the window is complete, so the first page already sees the theme colours above instead
    // of starting from the style defaults.
    Component {
        id: homePage
        ConnectionsHomeScreen {}
    }

    Component.onCompleted: navigation.push(homePage, {}, StackView.Immediate)
}
