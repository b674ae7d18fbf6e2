import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Torvik

// The workspace of the active profile: for now its name and the Disconnect button, which ends the session,
// clears the active profile and returns home.
Page {
    id: screen
    objectName: "workspaceScreen"

    background: Rectangle {
        color: App.colors.background
    }

    function disconnect() {
        const stack = StackView.view;
        App.connectionActions.disconnectFromQml().then(function () {
            App.activeProfileId.setIdFromQml(null);
            stack.pop();
        });
    }

    header: ToolBar {
        background: Rectangle {
            color: App.colors.primary
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                objectName: "workspaceTitle"
                Layout.fillWidth: true
                text: App.activeProfile.value ? App.activeProfile.value.name : ""
                color: App.colors.onPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Button {
                objectName: "disconnectButton"
                text: App.texts.disconnect
                flat: true
                Material.foreground: App.colors.onPrimary
                Accessible.name: text
                onClicked: screen.disconnect()
            }
        }
    }
}
