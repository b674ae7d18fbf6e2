import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// One topic row: indent, chevron, name with counts, preview, markers; flashes when its newest time changes to
// something fresh.
ItemDelegate {
    id: treeRow
    // The row's delegate, with the row model's roles as its properties.
    required property var row
    // The name's font size; counts and preview are 2 smaller.
    property real nameSize: 14
    // The flash style (Settings.FlashStyle), its border and glow strengths (0-1), and whether it fills a background.
    property int flashStyle: Settings.FlashStyle.off
    property real borderStrength: 0
    property real glowStrength: 0
    property bool hasFlashBackground: false
    // The flash: 1 at its start, running down linearly to 0 over 320 ms.
    property real flash: 0
    property real lastFlashStart: -1

    function considerFlash() {
        const time = row.latestTime;
        if (!time || flashStyle === Settings.FlashStyle.off)
            return;
        const now = Date.now();
        if (now - time.getTime() >= 800 || (lastFlashStart >= 0 && now - lastFlashStart < 100))
            return;
        lastFlashStart = now;
        flashAnimation.restart();
    }

    objectName: "treeRow"
    padding: 0
    topPadding: 3
    bottomPadding: 3
    leftPadding: 6 + 14 * row.depth
    rightPadding: 8
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.TreeItem
    Accessible.name: nameLabel.text + countsLabel.text + (row.preview.length > 0 ? ", " + row.preview : "")
    Accessible.selected: row.selected

    Connections {
        target: treeRow.row
        function onLatestTimeChanged() {
            treeRow.considerFlash();
        }
    }
    Component.onCompleted: considerFlash()

    NumberAnimation {
        id: flashAnimation
        target: treeRow
        property: "flash"
        from: 1
        to: 0
        duration: 320
        easing.type: Easing.Linear
    }

    background: Rectangle {
        radius: 8
        color: treeRow.row.selected ? App.colors.primaryContainer : treeRow.hovered ? App.colors.surfaceContainerHigh
                                                                                   : "transparent"
    }

    contentItem: RowLayout {
        spacing: 0
        Item {
            implicitWidth: 22
            implicitHeight: 22
            Layout.alignment: Qt.AlignVCenter
            Icon {
                anchors.centerIn: parent
                visible: treeRow.row.hasChildren
                name: "chevronRight"
                size: 18
                color: App.colors.onSurfaceVariant
                rotation: treeRow.row.expanded ? 90 : 0
                Behavior on rotation {
                    NumberAnimation {
                        duration: 180
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            // The name line, wrapped by the flash decoration.
            Item {
                Layout.fillWidth: true
                implicitHeight: nameLine.implicitHeight + 4
                readonly property real v: treeRow.flash > 0.02 ? treeRow.flash : 0

                SoftGlow {
                    anchors.fill: decoration
                    // Seen only while a flash fades, on many rows at once: coarser steps do.
                    layers: 8
                    visible: parent.v > 0 && treeRow.glowStrength > 0
                    glowRadius: 10 * treeRow.glowStrength * parent.v / 2
                    spread: treeRow.glowStrength * 0.5 * parent.v
                    cornerRadius: 5 + glowRadius
                    color: Qt.rgba(App.flashColor.color.r, App.flashColor.color.g, App.flashColor.color.b,
                                   treeRow.glowStrength * 0.55 * parent.v)
                }
                Rectangle {
                    id: decoration
                    objectName: "flashDecoration"
                    anchors.fill: parent
                    radius: 5
                    color: treeRow.hasFlashBackground && parent.v > 0 ? Qt.rgba(App.flashBg.color.r, App.flashBg.color.g,
                                                                             App.flashBg.color.b, 0.55 * parent.v)
                                                                   : "transparent"
                    border.width: parent.v > 0 && treeRow.borderStrength > 0 ? 1.4 : 0
                    border.color: Qt.rgba(App.flashColor.color.r, App.flashColor.color.g, App.flashColor.color.b,
                                          treeRow.borderStrength * parent.v)
                }
                RowLayout {
                    id: nameLine
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    spacing: 0
                    Label {
                        id: nameLabel
                        objectName: "treeRowName"
                        Layout.fillWidth: !countsLabel.visible
                        Layout.maximumWidth: nameLine.width - (countsLabel.visible ? countsLabel.implicitWidth : 0)
                        text: treeRow.row.name
                        font.pixelSize: treeRow.nameSize
                        font.weight: treeRow.row.hasOwnRecord ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: App.colors.onSurface
                    }
                    Label {
                        id: countsLabel
                        objectName: "treeRowCounts"
                        visible: treeRow.row.hasChildren
                        text: visible ? "  (" + treeRow.row.topicCount + " · " + treeRow.row.messageCount + ")" : ""
                        font.pixelSize: treeRow.nameSize - 2
                        color: App.colors.onSurfaceVariant
                        maximumLineCount: 1
                    }
                    Item {
                        Layout.fillWidth: countsLabel.visible
                    }
                }
            }
            Label {
                objectName: "treeRowPreview"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                visible: treeRow.row.preview.length > 0
                text: treeRow.row.preview
                font.family: App.style.monoFamily
                font.pixelSize: treeRow.nameSize - 2
                color: App.colors.onSurfaceVariant
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
        Chip {
            objectName: "retainChip"
            Layout.leftMargin: 6
            mini: true
            visible: treeRow.row.hasOwnRecord && treeRow.row.retain
            text: "R"
        }
        Chip {
            objectName: "qosChip"
            Layout.leftMargin: 4
            mini: true
            visible: treeRow.row.hasOwnRecord
            text: "Q" + treeRow.row.qos
        }
    }
}
