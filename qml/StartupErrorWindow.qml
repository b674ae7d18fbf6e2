import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvik

// Why the program could not start, in the program's own look. Shown before the state container exists, so
// the theme and style objects come in as properties instead of through App.
ApplicationWindow {
    id: window
    objectName: "startupErrorWindow"

    required property ThemeColors colors
    required property AppStyle style
    required property string title_
    required property string message
    required property string okText

    width: 480
    height: Math.max(200, content.implicitHeight + 48)
    visible: true
    title: title_
    font.family: window.style.uiFamily
    color: colors.surfaceContainerLow
    flags: Qt.Dialog

    Material.theme: colors.dark ? Material.Dark : Material.Light
    Material.primary: colors.primary
    Material.accent: colors.primary
    Material.background: colors.surfaceContainerLow
    Material.foreground: colors.onSurface

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Label {
            objectName: "startupErrorTitle"
            text: window.title_
            font.pixelSize: window.style.title
            font.weight: Font.Medium
            color: window.colors.error
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Label {
            objectName: "startupErrorMessage"
            text: window.message
            font.pixelSize: window.style.body
            color: window.colors.onSurfaceVariant
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Button {
            id: ok
            objectName: "startupErrorOk"
            text: window.okText
            Accessible.name: text
            Layout.alignment: Qt.AlignRight
            focus: true
            onClicked: window.close()
            Keys.onReturnPressed: window.close()
            Keys.onEscapePressed: window.close()
            background: Rectangle {
                implicitWidth: 88
                implicitHeight: 40
                radius: height / 2
                color: ok.down ? Qt.darker(window.colors.primary, 1.15) : window.colors.primary
                border.width: ok.visualFocus ? 2 : 0
                border.color: window.colors.onSurface
            }
            contentItem: Label {
                text: ok.text
                horizontalAlignment: Text.AlignHCenter
                color: window.colors.onPrimary
                font.weight: Font.Medium
                font.pixelSize: window.style.body
            }
        }
    }
}
