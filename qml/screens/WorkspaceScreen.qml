import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Torvik

// The screen of a broker session: the live state dot, the active profile's name, the topic search, the
// disconnect button and the view actions in the app bar; below, the topic tree or the message panels with
// the publish bar. It is left only through Disconnect, which ends the session and returns home.
Page {
    id: screen
    objectName: "workspaceScreen"
    // The screen's name for assistive technology, as its bar shows it.
    title: profile ? profile.name : App.texts.appTitle
    Accessible.name: title

    readonly property var profile: App.activeProfile.value
    readonly property var connState: App.connState.value

    // The dot's colour for a connection state (undefined before the first one).
    function stateColor(state) {
        switch (state) {
        case ConnState.MqttConnState.connected:
            return App.colors.stateConnected;
        case ConnState.MqttConnState.connecting:
        case ConnState.MqttConnState.reconnecting:
            return App.colors.stateConnecting;
        case ConnState.MqttConnState.faulted:
            return App.colors.stateFaulted;
        default:
            return App.colors.stateIdle;
        }
    }

    function statePulses(state) {
        return state === ConnState.MqttConnState.connected || state === ConnState.MqttConnState.connecting
            || state === ConnState.MqttConnState.reconnecting;
    }

    // The navigation stack ends the session and pops this page: what runs once the disconnect completes must not
    // belong to a page that a second click may already have taken down.
    function disconnect() {
        (screen.StackView.view as NavigationStack).leaveWorkspace(screen);
    }

    background: Rectangle {
        color: App.colors.background
    }

    Shortcut {
        sequences: [StandardKey.Find]
        onActivated: search.focusField()
    }

    header: AppBar {
        objectName: "workspaceAppBar"
        startMargin: 8
        rowSpacing: 0
        titleName: "workspaceTitle"
        title: screen.title
        titleFills: false
        titleMaxWidth: 280
        leading: [
            PulseDot {
                objectName: "stateDot"
                color: screen.stateColor(screen.connState)
                active: screen.statePulses(screen.connState)
                size: 10
                tip: App.connState.description
            },
            Item {
                implicitWidth: 8
            },
            // While the link is being restored the state is also said in words, as an alert (a Text: a Label would
            // turn back into static text for assistive technology).
            Text {
                objectName: "connStateLabel"
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                font.family: App.style.uiFamily
                visible: screen.connState === ConnState.MqttConnState.reconnecting
                text: App.connState.description
                color: App.colors.onPrimary
                font.pixelSize: App.style.body
                Layout.rightMargin: 8
            }
        ]

        Item {
            implicitWidth: 12
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: search.implicitHeight
            SearchField {
                id: search
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, 480)
            }
        }
        Item {
            implicitWidth: 12
        }
        DisconnectButton {
            objectName: "disconnectButton"
            onClicked: screen.disconnect()
        }
        Item {
            implicitWidth: 4
        }
        IconButton {
            objectName: "viewModeButton"
            glyph: App.viewMode.value === Settings.ViewMode.tree ? "tree" : "panels"
            tip: App.texts.viewMode
            iconColor: App.colors.onPrimary
            onClicked: App.viewMode.set(App.viewMode.value === Settings.ViewMode.tree ? Settings.ViewMode.list
                                                                                       : Settings.ViewMode.tree)
        }
        IconButton {
            objectName: "clearMessagesButton"
            glyph: "sweep"
            tip: App.texts.clearMessages
            iconColor: App.colors.onPrimary
            onClicked: App.messages.clear()
        }
        IconButton {
            objectName: "workspaceSettingsButton"
            glyph: "settings"
            tip: App.texts.settings
            iconColor: App.colors.onPrimary
            onClicked: (screen.StackView.view as NavigationStack).openScreen("SettingsScreen.qml", {})
        }
    }

    // The body by priority: no profile, the panels with the publish bar, or the tree.
    Loader {
        id: body
        objectName: "workspaceBody"
        anchors.fill: parent
        sourceComponent: !screen.profile ? noProfile : App.viewMode.value === Settings.ViewMode.list ? panels : tree
    }

    Component {
        id: noProfile
        Item {
            Label {
                objectName: "workspaceEmptyText"
                anchors.centerIn: parent
                text: App.texts.connectToStart
                color: App.colors.onSurfaceVariant
                font.pixelSize: App.style.titleMedium
            }
        }
    }

    Component {
        id: panels
        ColumnLayout {
            spacing: 0
            MessageListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: App.colors.outlineVariant
            }
            PublishBar {
                Layout.fillWidth: true
            }
        }
    }

    Component {
        id: tree
        MessageTreeView {}
    }

    // The search box of the title bar: its text, as typed, is the tree's search text. It starts empty.
    component SearchField: TextField {
        id: field
        objectName: "searchField"

        function focusField() {
            forceActiveFocus();
            selectAll();
        }

        implicitHeight: 40
        leftPadding: 40
        rightPadding: clearButton.visible ? 40 : 12
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        placeholderText: App.texts.search
        placeholderTextColor: Qt.rgba(App.colors.onPrimary.r, App.colors.onPrimary.g, App.colors.onPrimary.b, 0.7)
        color: App.colors.onPrimary
        selectionColor: App.colors.primaryContainer
        selectedTextColor: App.colors.onPrimaryContainer
        Material.accent: App.colors.onPrimary
        Accessible.name: App.texts.search
        Accessible.role: Accessible.EditableText
        onTextChanged: App.topicFilter.set(text)
        Keys.onEscapePressed: clear()
        // A filter left from an earlier visit stays visible, so the tree never hides rows for a reason not shown.
        Component.onCompleted: text = App.topicFilter.value

        background: Rectangle {
            radius: 20
            color: Qt.rgba(App.colors.onPrimary.r, App.colors.onPrimary.g, App.colors.onPrimary.b, 0.15)
        }

        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 20
            color: App.colors.onPrimary
        }
        IconButton {
            id: clearButton
            objectName: "searchClearButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            visible: field.text.length > 0
            glyph: "close"
            tip: App.texts.cancel
            iconColor: App.colors.onPrimary
            onClicked: field.clear()
        }
    }

    // Ends the session: always shown and enabled, in upper case on the app bar's colour.
    component DisconnectButton: ToolButton {
        id: button
        text: App.texts.disconnect.toUpperCase()
        Accessible.name: App.texts.disconnect
        contentItem: RowLayout {
            spacing: 6
            Icon {
                name: "linkOff"
                size: 18
                color: App.colors.onPrimary
            }
            Label {
                text: button.text
                color: App.colors.onPrimary
                font.weight: Font.DemiBold
                font.letterSpacing: 1.1
                font.pixelSize: App.style.body
            }
        }
    }
}
