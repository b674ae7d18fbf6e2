import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Torvik

// The tree view: the live topic tree on the left, rows flashing when their subtree receives a message, and
// on the right the selected path's messages and the publish card. Selection and expansion live in the row
// model, keyed by path; only rows in view are made, and a flush updates them in place.
Item {
    id: view
    objectName: "messageTreeView"

    readonly property var profile: App.activeProfile.value
    readonly property string hostPort: profile ? profile.host + ":" + profile.port : ""
    readonly property int flashStyle: App.flashStyle.value
    // Border and glow strengths of the flash, per style: off, subtle, normal, strong.
    readonly property real borderStrength: [0, 0.7, 0.95, 1.0][flashStyle]
    readonly property real glowStrength: [0, 0, 0.45, 0.9][flashStyle]
    readonly property bool hasFlashBackground: App.flashBg.value !== undefined && App.flashBg.value !== null
    readonly property real fontSize: App.treeFontSize.value

    TopicTreeModel {
        id: rows
        messages: App.messages
        topicFilter: App.topicFilter
        previewFormat: App.displayFormat.value
    }

    TopicMessagesModel {
        id: topicMessages
        messages: App.messages
        topic: rows.selectedPath
        latest: App.messageDisplayMode.value === Settings.MessageDisplayMode.latest
        format: App.displayFormat.value
        // The compact cards show the payload without a line limit; the text is still bounded so that a huge
        // payload cannot stall the window (copying takes the whole text).
        maxLines: 60
    }

    // Selects the row at `index` (clamped), bringing it into view.
    function selectRow(index) {
        if (rows.count === 0)
            return;
        const i = Math.max(0, Math.min(rows.count - 1, index));
        list.currentIndex = i;
        list.positionViewAtIndex(i, ListView.Contain);
        rows.selectedPath = rows.pathAt(i);
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "treeEmptyText"
                anchors.centerIn: parent
                visible: rows.count === 0
                text: !App.subscriptions.hasSubscriptions ? App.texts.noSubscriptions : rows.filter.length > 0
                                                             ? App.texts.nothingFound : App.texts.noMessages
                color: App.colors.onSurfaceVariant
                font.pixelSize: 16
            }

            ListView {
                id: list
                objectName: "topicTree"
                anchors.fill: parent
                anchors.margins: 8
                visible: rows.count > 0
                clip: true
                model: rows
                focus: true
                activeFocusOnTab: true
                highlightFollowsCurrentItem: false
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.Tree
                Accessible.name: view.hostPort.length > 0 ? view.hostPort : App.texts.messages
                ScrollBar.vertical: ScrollBar {}

                TreeRowsKeeper {
                    listView: list
                    rowModel: rows
                }

                header: RootRow {
                    width: ListView.view.width
                    visible: view.hostPort.length > 0
                    height: visible ? implicitHeight : 0
                }

                Keys.onPressed: event => {
                    const selected = rows.selectedPath.length > 0 ? list.currentIndex : -1;
                    switch (event.key) {
                    case Qt.Key_Down:
                        view.selectRow(selected + 1);
                        break;
                    case Qt.Key_Up:
                        view.selectRow(selected < 0 ? 0 : selected - 1);
                        break;
                    case Qt.Key_Home:
                        view.selectRow(0);
                        break;
                    case Qt.Key_End:
                        view.selectRow(rows.count - 1);
                        break;
                    case Qt.Key_Right:
                        if (rows.hasChildrenAt(selected))
                            rows.setExpanded(rows.pathAt(selected), true);
                        break;
                    case Qt.Key_Left:
                        if (rows.isExpandedAt(selected))
                            rows.setExpanded(rows.pathAt(selected), false);
                        else if (rows.parentRow(selected) >= 0)
                            view.selectRow(rows.parentRow(selected));
                        break;
                    case Qt.Key_Space:
                    case Qt.Key_Return:
                    case Qt.Key_Enter:
                        if (selected >= 0)
                            rows.tap(rows.pathAt(selected));
                        break;
                    default:
                        return;
                    }
                    event.accepted = true;
                }

                delegate: UnrollIn {
                    id: entry
                    required property int index
                    required property string name
                    required property string path
                    required property int depth
                    required property bool hasChildren
                    required property bool expanded
                    required property bool selected
                    required property bool hasOwnRecord
                    required property int topicCount
                    required property int messageCount
                    required property var latestTime
                    required property bool retain
                    required property var qos
                    required property string preview
                    required property bool unroll

                    width: ListView.view.width
                    animate: unroll

                    TreeRow {
                        width: entry.width
                        row: entry
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: App.colors.outlineVariant
        }

        RightPanel {
            Layout.preferredWidth: 480
            Layout.fillHeight: true
        }
    }

    // The first row: the broker's host and port with the counts of the whole tree.
    component RootRow: Item {
        objectName: "rootRow"
        implicitHeight: 40
        Accessible.role: Accessible.StaticText
        Accessible.name: rootText.text + ", " + rootCounts.text
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 8
            spacing: 4
            Icon {
                name: "expandMore"
                size: 18
                color: App.colors.primary
            }
            Icon {
                name: "server"
                size: 18
                color: App.colors.primary
            }
            Label {
                id: rootText
                objectName: "rootRowText"
                Layout.fillWidth: true
                text: view.hostPort
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                color: App.colors.onSurface
            }
            Label {
                id: rootCounts
                objectName: "rootRowCounts"
                text: rows.rootTopicCount + " · " + rows.rootMessageCount
                color: App.colors.onSurfaceVariant
            }
        }
    }

    // The reveal of a row that appears under the node just expanded: its height grows from the top over 140 ms
    // (ease-out cubic); settled rows carry no clipping. `animate` is read once, when the row is made.
    component UnrollIn: Item {
        id: unroll
        property bool animate: false
        property real progress: 1
        default property alias content: holder.data

        implicitHeight: holder.childrenRect.height * progress
        height: implicitHeight
        clip: progress < 1

        Item {
            id: holder
            width: unroll.width
            height: childrenRect.height
        }
        NumberAnimation {
            id: unrollAnimation
            target: unroll
            property: "progress"
            from: 0
            to: 1
            duration: 140
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]
        }
        Component.onCompleted: {
            if (animate) {
                progress = 0;
                unrollAnimation.start();
            }
        }
    }

    // One topic row: indent, chevron, name with counts, preview, markers; flashes when its newest time changes to
    // something fresh.
    component TreeRow: ItemDelegate {
        id: treeRow
        required property var row
        // The flash: 1 at its start, running down linearly to 0 over 320 ms.
        property real flash: 0
        property real lastFlashStart: -1
        readonly property real nameSize: view.fontSize

        function considerFlash() {
            const time = row.latestTime;
            if (!time || view.flashStyle === Settings.FlashStyle.off)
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

        onClicked: {
            list.currentIndex = row.index;
            list.forceActiveFocus();
            rows.tap(row.path);
        }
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

                    RectangularGlow {
                        anchors.fill: decoration
                        visible: parent.v > 0 && view.glowStrength > 0
                        glowRadius: 10 * view.glowStrength * parent.v / 2
                        spread: view.glowStrength * 0.5 * parent.v
                        cornerRadius: 5 + glowRadius
                        color: Qt.rgba(App.flashColor.color.r, App.flashColor.color.g, App.flashColor.color.b,
                                       view.glowStrength * 0.55 * parent.v)
                    }
                    Rectangle {
                        id: decoration
                        objectName: "flashDecoration"
                        anchors.fill: parent
                        radius: 5
                        color: view.hasFlashBackground && parent.v > 0 ? Qt.rgba(App.flashBg.color.r, App.flashBg.color.g,
                                                                                 App.flashBg.color.b, 0.55 * parent.v)
                                                                       : "transparent"
                        border.width: parent.v > 0 && view.borderStrength > 0 ? 1.4 : 0
                        border.color: Qt.rgba(App.flashColor.color.r, App.flashColor.color.g, App.flashColor.color.b,
                                              view.borderStrength * parent.v)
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
                    font.family: "DejaVu Sans Mono"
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

    // The right-hand panel: the selected path's messages in a card that opens and closes, and the publish card.
    component RightPanel: Flickable {
        id: panel
        property bool sectionExpanded: true

        objectName: "rightPanel"
        clip: true
        contentWidth: width
        contentHeight: panelColumn.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: panelColumn
            x: 12
            y: 12
            width: panel.width - 24
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: messagesColumn.implicitHeight + 24
                radius: 12
                color: App.colors.surfaceContainerLow
                border.width: 1
                border.color: App.colors.outlineVariant

                ColumnLayout {
                    id: messagesColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 8

                    ItemDelegate {
                        objectName: "messagesSectionHeader"
                        Layout.fillWidth: true
                        padding: 4
                        Accessible.role: Accessible.Button
                        Accessible.name: messagesTitle.text
                        onClicked: panel.sectionExpanded = !panel.sectionExpanded
                        background: Item {}
                        contentItem: RowLayout {
                            spacing: 8
                            Icon {
                                name: "history"
                                color: App.colors.primary
                            }
                            Label {
                                id: messagesTitle
                                objectName: "messagesTitle"
                                Layout.fillWidth: true
                                text: App.texts.messages + " (" + topicMessages.totalCount + ")"
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: App.colors.onSurface
                            }
                            Icon {
                                name: "expandMore"
                                color: App.colors.onSurfaceVariant
                                rotation: panel.sectionExpanded ? 180 : 0
                                Behavior on rotation {
                                    NumberAnimation {
                                        duration: 180
                                    }
                                }
                            }
                        }
                    }

                    // Opens and closes by its height; new messages inside it change the height at once.
                    Item {
                        id: sectionClip
                        property real openness: panel.sectionExpanded ? 1 : 0
                        Layout.fillWidth: true
                        implicitHeight: section.implicitHeight * openness
                        visible: openness > 0
                        clip: openness < 1
                        Behavior on openness {
                            NumberAnimation {
                                duration: 200
                                easing.type: Easing.OutCubic
                            }
                        }

                        ColumnLayout {
                            id: section
                            width: parent.width
                            spacing: 8

                            PathHeader {
                                Layout.fillWidth: true
                                path: rows.selectedPath
                                onDeleted: rows.selectedPath = ""
                            }
                            MessagesToolbar {
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "topicMessagesEmptyText"
                                Layout.fillWidth: true
                                Layout.topMargin: 12
                                Layout.bottomMargin: 12
                                visible: topicMessages.count === 0
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: rows.selectedPath.length === 0 ? App.texts.connectToStart : App.texts.noMessages
                                color: App.colors.onSurfaceVariant
                            }
                            Column {
                                objectName: "topicMessages"
                                Layout.fillWidth: true
                                spacing: 8
                                Accessible.role: Accessible.List
                                Accessible.name: messagesTitle.text
                                Repeater {
                                    model: topicMessages
                                    delegate: SlideDownIn {
                                        id: message
                                        required property int index
                                        required property int payloadSize
                                        required property int qos
                                        required property bool retain
                                        required property string timeText
                                        required property bool outgoing
                                        required property string text
                                        required property bool textCut
                                        required property bool entering

                                        width: section.width
                                        animate: entering

                                        MessageRow {
                                            width: message.width
                                            model: topicMessages
                                            row: message.index
                                            payloadSize: message.payloadSize
                                            qos: message.qos
                                            retain: message.retain
                                            timeText: message.timeText
                                            outgoing: message.outgoing
                                            text: message.text
                                            textCut: message.textCut
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            PublishCard {
                Layout.fillWidth: true
                topicHint: rows.selectedPath
            }
        }
    }
}
