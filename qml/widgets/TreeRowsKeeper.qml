import QtQuick
import Torvik

// Keeps the tree rows in view where they are on screen while the row model rearranges its rows. The list follows
// insertions and removals around the rows in view by itself, but when the rows in view are moved (a rebuild sorts what
// updates appended) it keeps its content position and shows other rows. So before each rearrangement every row in view
// is noted with its distance from the top of the view, and after it the first of them that is still shown is put back
// there, with its neighbours around it.
Connections {
    required property ListView listView
    required property TopicTreeModel rowModel
    // Each row in view when the rearrangement began: its path and its distance from the top of the view.
    property var held: []

    target: rowModel

    function onRearranging() {
        listView.forceLayout();
        const rowsInView = [];
        // Above the first row there is only the root row.
        for (let i = Math.max(0, listView.indexAt(0, listView.contentY)); i < listView.count; ++i) {
            const item = listView.itemAtIndex(i);
            if (!item || item.y >= listView.contentY + listView.height)
                break;
            rowsInView.push({ path: item.path, offset: item.y - listView.contentY });
        }
        held = rowsInView;
    }

    function onRearranged() {
        const rowsInView = held;
        held = [];
        listView.forceLayout();
        for (const row of rowsInView) {
            const index = rowModel.rowOf(row.path);
            if (index < 0)
                continue;
            let item = listView.itemAtIndex(index);
            if (item && item.y - listView.contentY === row.offset)
                return;
            if (!item) {
                listView.positionViewAtIndex(index, ListView.Beginning);
                item = listView.itemAtIndex(index);
            }
            if (item)
                listView.contentY = item.y - row.offset;
            return;
        }
    }
}
