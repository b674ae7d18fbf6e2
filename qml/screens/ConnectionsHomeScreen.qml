import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Torvik

// The first screen: the saved broker profiles as cards in a centred panel, with add, edit, delete and
// connect, and a footer with the version, the build time and the product web site.
Page {
    id: screen
    objectName: "connectionsHomeScreen"

    background: Rectangle {
        color: App.colors.background
    }

    // Boxes repaired during this start are reported once, when the home screen first appears.
    Component.onCompleted: {
        const repaired = App.recoveryNotices();
        if (repaired.length > 0)
            App.notices.show(repaired.join("\n"));
    }

    // Opens the editor on a stored profile.
    function openEditor(profile: connectionProfile) {
        StackView.view.push(editorPage, {
            "profile": profile,
            "editing": true
        });
    }

    function openNewEditor() {
        StackView.view.push(editorPage);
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
        StackView.view.push(workspacePage);
        App.connectionActions.connectToFromQml(profileId).then(function (error) {
            if (error)
                notices.showError(texts.connectionError + ": " + error);
        });
    }

    Component {
        id: editorPage
        ConnectionEditScreen {}
    }
    Component {
        id: settingsPage
        SettingsScreen {}
    }
    Component {
        id: workspacePage
        WorkspaceScreen {}
    }

    ProfileListModel {
        id: profiles
        source: App.connections
        texts: App.texts
    }

    header: ToolBar {
        objectName: "homeAppBar"
        background: Rectangle {
            color: App.colors.primary
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                Layout.fillWidth: true
                text: App.texts.appTitle
                color: App.colors.onPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "settingsButton"
                glyph: "settings"
                tip: App.texts.settings
                iconColor: App.colors.onPrimary
                onClicked: screen.StackView.view.push(settingsPage)
            }
        }
    }

    // The centred panel with its header row, a divider and either the empty state or the list.
    Item {
        anchors.fill: parent
        anchors.margins: 16

        RectangularGlow {
            anchors.fill: panel
            glowRadius: 12
            spread: 0.05
            cornerRadius: panel.radius + glowRadius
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
                        font.pixelSize: 22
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

                    delegate: AnimatedIn {
                        id: entry
                        required property string profileId
                        required property string name
                        required property string address
                        required property var tags
                        required property connectionProfile profile
                        required property bool entering

                        width: ListView.view.width
                        height: card.implicitHeight
                        duration: 260
                        offset: Qt.point(0, -0.08)
                        animate: entering
                        Component.onCompleted: profiles.markEntered(profileId)

                        ConnectionCard {
                            id: card
                            width: parent.width
                            profileName: entry.name
                            address: entry.address
                            tags: entry.tags
                            onConnect: screen.connectAndOpen(entry.profileId)
                            onEdit: screen.openEditor(entry.profile)
                            onRemove: screen.confirmDelete(entry.profile)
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
                font.pixelSize: 16
            }
            AddButton {
                objectName: "emptyStateAddButton"
                Layout.alignment: Qt.AlignHCenter
            }
        }
    }

    // A small rounded label; the theme's highest surface container unless given a colour.
    component Tag: Rectangle {
        property alias text: tagLabel.text
        property color textColor: App.colors.onSurfaceVariant
        implicitWidth: tagLabel.implicitWidth + 16
        implicitHeight: tagLabel.implicitHeight + 6
        radius: 10
        color: App.colors.surfaceContainerHighest
        Label {
            id: tagLabel
            anchors.centerIn: parent
            font.pixelSize: 11
            font.weight: Font.Medium
            color: parent.textColor
        }
    }

    component ConnectionCard: ItemDelegate {
        id: card
        property string profileName
        property string address
        property var tags: []
        signal connect
        signal edit
        signal remove

        objectName: "connectionCard"
        hoverEnabled: true
        padding: 12
        Accessible.name: profileName
        onClicked: connect()

        background: Rectangle {
            radius: 12
            color: App.colors.surfaceContainerHigh
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Qt.rgba(App.colors.primary.r, App.colors.primary.g, App.colors.primary.b, 0.18)
                visible: card.hovered
            }
        }

        contentItem: RowLayout {
            spacing: 14
            Item {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 48
                implicitHeight: 48
                RectangularGlow {
                    anchors.fill: avatar
                    glowRadius: 6
                    cornerRadius: 24 + glowRadius
                    color: Qt.rgba(App.colors.primary.r, App.colors.primary.g, App.colors.primary.b, 0.25)
                }
                Rectangle {
                    id: avatar
                    anchors.fill: parent
                    radius: 24
                    color: App.colors.primaryContainer
                    Icon {
                        anchors.centerIn: parent
                        name: "hub"
                        color: App.colors.primary
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "cardName"
                    Layout.fillWidth: true
                    text: card.profileName
                    font.pixelSize: 16
                    font.bold: true
                    color: App.colors.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: "cardAddress"
                    Layout.fillWidth: true
                    text: card.address
                    color: App.colors.onSurfaceVariant
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Flow {
                    objectName: "cardTags"
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    spacing: 4 // between lines; each tag adds 2 on its right for 6 between tags
                    Repeater {
                        model: card.tags
                        Item {
                            required property var modelData
                            width: tag.implicitWidth + 2
                            height: tag.implicitHeight
                            Tag {
                                id: tag
                                objectName: "cardTag"
                                text: modelData.text
                                color: modelData.accent ? App.colors.secondaryContainer : App.colors.surfaceContainerHighest
                                textColor: modelData.accent ? App.colors.onSecondaryContainer : App.colors.onSurfaceVariant
                            }
                        }
                    }
                }
            }
            IconButton {
                objectName: "editButton"
                glyph: "edit"
                tip: App.texts.edit
                onClicked: card.edit()
            }
            IconButton {
                objectName: "deleteButton"
                glyph: "delete"
                tip: App.texts.deleteAction
                onClicked: card.remove()
            }
            IconButton {
                objectName: "connectButton"
                glyph: "arrowForward"
                tip: App.texts.continueAction
                iconColor: App.colors.primary
                onClicked: card.connect()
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
                    font.pixelSize: 12
                    color: App.colors.onSurfaceVariant
                }
                Label {
                    objectName: "buildLine"
                    visible: App.buildInfo.buildTimeLine.length > 0
                    text: App.texts.built + ": " + App.buildInfo.buildTimeLine
                    font.pixelSize: 12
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
                Label {
                    id: link
                    objectName: "webSiteLink"
                    text: WebSite.address
                    font.pixelSize: 12
                    font.underline: true
                    color: App.colors.primary
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: WebSite.open()
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: WebSite.open()
                    }
                }
            }
        }
    }
}
