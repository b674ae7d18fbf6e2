import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// One saved profile on the home screen: avatar, name, address and tags, with edit, delete and connect buttons;
// a click on the card connects too, and so do Enter and Space while the card has the keyboard focus, which a ring
// shows.
ItemDelegate {
    id: card
    property string profileName
    property string host
    property int port
    // The tags under the address: [{text, accent}].
    property var tags: []
    signal connect
    signal edit
    signal remove

    objectName: "connectionCard"
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 12
    Accessible.name: profileName
    onClicked: connect()
    Keys.onReturnPressed: event => connectByKey(event)
    Keys.onEnterPressed: event => connectByKey(event)

    // Enter connects while the card itself has the focus, not while one of its buttons has it.
    function connectByKey(event) {
        event.accepted = activeFocus;
        if (activeFocus)
            connect();
    }

    background: Rectangle {
        radius: 12
        color: App.colors.surfaceContainerHigh
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Qt.rgba(App.colors.primary.r, App.colors.primary.g, App.colors.primary.b, 0.18)
            visible: card.hovered
        }
        Rectangle {
            objectName: "cardFocusRing"
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: 2
            border.color: App.colors.primary
            visible: card.visualFocus
        }
    }

    contentItem: RowLayout {
        spacing: 14
        Item {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 48
            implicitHeight: 48
            SoftGlow {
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
                font.pixelSize: App.style.titleMedium
                font.bold: true
                color: App.colors.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            // The address: a long host is cut short, the port always shows.
            RowLayout {
                objectName: "cardAddress"
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "cardHost"
                    // Whole pixels: a layout that rounds a fractional width down would cut a host that fits.
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: card.host
                    color: App.colors.onSurfaceVariant
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: "cardPort"
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.ceil(implicitWidth)
                    text: ":" + card.port
                    color: App.colors.onSurfaceVariant
                }
            }
            Flow {
                objectName: "cardTags"
                Layout.fillWidth: true
                Layout.topMargin: 2
                spacing: 4 // between lines; each tag adds 2 on its right for 6 between tags
                Repeater {
                    model: card.tags
                    Item {
                        id: tagEntry
                        required property var modelData
                        width: tag.implicitWidth + 2
                        height: tag.implicitHeight
                        Tag {
                            id: tag
                            objectName: "cardTag"
                            text: tagEntry.modelData.text
                            color: tagEntry.modelData.accent ? App.colors.secondaryContainer
                                                             : App.colors.surfaceContainerHighest
                            textColor: tagEntry.modelData.accent ? App.colors.onSecondaryContainer
                                                                 : App.colors.onSurfaceVariant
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

    // A small rounded label; the theme's highest surface container unless given a colour.
    component Tag: Rectangle {
        id: tagChip
        property alias text: tagLabel.text
        property color textColor: App.colors.onSurfaceVariant
        implicitWidth: tagLabel.implicitWidth + 16
        implicitHeight: tagLabel.implicitHeight + 6
        radius: 10
        color: App.colors.surfaceContainerHighest
        Label {
            id: tagLabel
            anchors.centerIn: parent
            font.pixelSize: App.style.labelSmall
            font.weight: Font.Medium
            color: tagChip.textColor
        }
    }
}
