pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The first screen: the saved broker profiles as cards in a centred panel, with add, edit, delete and
// connect, and a footer with the version, the build time and the product web site.
Page {
    id: screen
    objectName: "connectionsHomeScreen"
    // The screen's name for assistive technology, as its bar shows it.
    title: App.texts.appTitle
    Accessible.name: title

    background: Rectangle {
        color: App.colors.background
    }

    // The screen takes the keyboard whenever it comes back on top, so Tab starts from it again.
    StackView.onActivated: forceActiveFocus()

    // Boxes repaired during this start are reported once, when the home screen first appears.
    Component.onCompleted: {
        const repaired = App.recoveryNotices();
        if (repaired.length > 0)
            App.notices.show(repaired.join("\n"));
    }

    // Opens the editor on a stored profile.
    function openEditor(profile: connectionProfile) {
        (StackView.view as NavigationStack).openScreen("ConnectionEditScreen.qml", {
            "profile": profile,
            "editing": true
        });
    }

    function openNewEditor() {
        (StackView.view as NavigationStack).openScreen("ConnectionEditScreen.qml", {});
    }

    function confirmDelete(profile: connectionProfile) {
        deleteDialog.profileId = profile.id;
        deleteDialog.text = App.texts.deleteProfileQuestionPrefix + profile.name + App.texts.deleteProfileQuestionSuffix;
        deleteDialog.ask();
    }

    // Opens the workspace at once and then connects; a failure shows its notice over the workspace,
    // which stays open.
    function connectAndOpen(profileId) {
        const texts = App.texts;
        const notices = App.notices;
        (StackView.view as NavigationStack).openScreen("WorkspaceScreen.qml", {});
        App.connectionActions.connectToFromQml(profileId).then(function (error) {
            if (error)
                notices.showError(texts.connectionError + ": " + error);
        });
    }

    ProfileListModel {
        id: profiles
        source: App.connections
        texts: App.texts
    }

    header: AppBar {
        objectName: "homeAppBar"
        title: App.texts.appTitle
        IconButton {
            objectName: "settingsButton"
            glyph: "settings"
            tip: App.texts.settings
            iconColor: App.colors.onPrimary
            onClicked: (screen.StackView.view as NavigationStack).openScreen("SettingsScreen.qml", {})
        }
    }

    // The centred panel with its header row, a divider and either the empty state or the list.
    Item {
        anchors.fill: parent
        anchors.margins: 16

        SoftGlow {
            anchors.fill: panel
            glowRadius: 12
            spread: 0.05
            cornerRadius: panel.radius + glowRadius
            hollow: true
            color: Qt.rgba(App.colors.primary.r, App.colors.primary.g, App.colors.primary.b, 0.12)
        }

        Rectangle {
            id: panel
            objectName: "homePanel"
            anchors.centerIn: parent
            width: Math.min(parent.width, 760)
            height: Math.min(parent.height, 720)
            radius: 16
            color: App.colors.surface
            border.color: App.colors.outlineVariant
            border.width: 1

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                RowLayout {
                    spacing: 12
                    Icon {
                        name: "hub"
                        color: App.colors.primary
                    }
                    Label {
                        Layout.fillWidth: true
                        text: App.texts.connections
                        font.pixelSize: App.style.headline
                        font.bold: true
                        color: App.colors.onSurface
                        elide: Text.ElideRight
                    }
                    AddButton {
                        objectName: "addConnectionButton"
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: App.colors.outlineVariant
                }

                EmptyState {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: profiles.count === 0
                }

                ListView {
                    id: list
                    objectName: "profileList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: profiles.count > 0
                    clip: true
                    spacing: 10
                    model: profiles
                    Accessible.role: Accessible.List
                    Accessible.name: App.texts.connections
                    ScrollBar.vertical: ScrollBar {}
                    // The list shows no highlight: its bare stand-in need not glide after the current card, which
                    // would keep frames coming for a second or two whenever the list is resized.
                    highlightFollowsCurrentItem: false

                    delegate: AnimatedIn {
                        id: entry
                        required property int index
                        required property string profileId
                        required property string name
                        required property var tags
                        required property connectionProfile profile
                        required property bool entering

                        width: ListView.view.width
                        height: card.implicitHeight
                        duration: 260
                        offset: Qt.point(0, -0.08)
                        animate: entering
                        viewport: ListView.view
                        Component.onCompleted: profiles.markEntered(profileId)

                        ConnectionCard {
                            id: card
                            width: parent.width
                            profileName: entry.name
                            host: entry.profile.host
                            port: entry.profile.port
                            tags: entry.tags
                            onConnect: screen.connectAndOpen(entry.profileId)
                            onEdit: screen.openEditor(entry.profile)
                            onRemove: screen.confirmDelete(entry.profile)
                            // A card reached by the keyboard is scrolled into view whole.
                            onActiveFocusChanged: {
                                if (activeFocus)
                                    list.positionViewAtIndex(entry.index, ListView.Contain);
                            }
                        }
                    }
                }
            }
        }
    }

    footer: HomeFooter {}

    ConfirmDialog {
        id: deleteDialog
        property string profileId
        title: App.texts.confirm
        confirmText: App.texts.deleteAction
        destructive: true
        cancelText: App.texts.cancel
        onAnswered: function (confirmed) {
            if (!confirmed)
                return;
            const notices = App.notices;
            App.connections.removeFromQml(profileId).then(function (error) {
                if (error)
                    notices.showError(error);
            });
        }
    }

    // The filled "Add connection" button of the panel header and the empty state.
    component AddButton: FilledButton {
        text: App.texts.addConnection
        glyph: "add"
        onClicked: screen.openNewEditor()
    }

    component EmptyState: Item {
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 16
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "hub"
                size: 72
                color: App.colors.primary
                opacity: 0.6
            }
            Label {
                objectName: "emptyStateText"
                Layout.alignment: Qt.AlignHCenter
                text: App.texts.noConnectionsYet
                color: App.colors.onSurfaceVariant
                font.pixelSize: App.style.titleMedium
            }
            AddButton {
                objectName: "emptyStateAddButton"
                Layout.alignment: Qt.AlignHCenter
            }
        }
    }

    component HomeFooter: Item {
        objectName: "homeFooter"
        implicitHeight: footerRow.implicitHeight + 16
        RowLayout {
            id: footerRow
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 8
            ColumnLayout {
                spacing: 2
                Layout.alignment: Qt.AlignBottom
                Label {
                    objectName: "versionLine"
                    text: App.buildInfo.versionLine
                    font.pixelSize: App.style.bodySmall
                    color: App.colors.onSurfaceVariant
                }
                Label {
                    objectName: "buildLine"
                    visible: App.buildInfo.buildTimeLine.length > 0
                    text: App.texts.built + ": " + App.buildInfo.buildTimeLine
                    font.pixelSize: App.style.bodySmall
                    color: App.colors.onSurfaceVariant
                }
            }
            Item {
                Layout.fillWidth: true
            }
            RowLayout {
                Layout.alignment: Qt.AlignBottom
                spacing: 4
                Icon {
                    name: "globe"
                    size: 14
                    color: App.colors.primary
                }
                // The site's address as a link: reached by Tab, opened by a click, Enter or Space.
                AbstractButton {
                    id: link
                    objectName: "webSiteLink"
                    text: WebSite.address
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: WebSite.open()
                    onClicked: WebSite.open()
                    Keys.onReturnPressed: WebSite.open()
                    Keys.onEnterPressed: WebSite.open()
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                    contentItem: Label {
                        text: link.text
                        font.pixelSize: App.style.bodySmall
                        font.underline: true
                        color: App.colors.primary
                    }
                    background: Rectangle {
                        color: "transparent"
                        radius: 2
                        border.width: link.visualFocus ? 1 : 0
                        border.color: App.colors.primary
                    }
                }
            }
        }
    }
}
