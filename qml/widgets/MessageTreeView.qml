import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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
                font.pixelSize: App.style.titleMedium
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
                    hostPort: view.hostPort
                    topicCount: rows.rootTopicCount
                    messageCount: rows.rootMessageCount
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
                        nameSize: view.fontSize
                        flashStyle: view.flashStyle
                        borderStrength: view.borderStrength
                        glowStrength: view.glowStrength
                        hasFlashBackground: view.hasFlashBackground
                        onClicked: {
                            list.currentIndex = entry.index;
                            list.forceActiveFocus();
                            rows.tap(entry.path);
                        }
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
            path: rows.selectedPath
            onPathDeleted: rows.selectedPath = ""
            Layout.preferredWidth: 480
            Layout.fillHeight: true
        }
    }
}
