import QtQuick
import QtQuick.Controls
import Torvik

// The window's navigation stack: the connections home screen at the bottom, the editor, the settings and the
// workspace pushed above it; it also ends the workspace's session, since it outlives every page.
StackView {
    id: stack
    objectName: "navigationStack"

    // The workspace being left, while its disconnect runs; a second Disconnect click then changes nothing.
    property Item leavingWorkspace: null

    // Pushes the screen in `file` (a file of this module) with `properties`. Screens are pushed by file rather than
    // declared as components, so that each screen's types load when it is first opened, not before the first frame.
    function openScreen(file: string, properties: var) {
        push(Qt.resolvedUrl(file).toString(), properties);
    }

    // Leaves `workspace`: awaits the disconnect, clears the active profile and pops the workspace if it is still on
    // top. It runs in the stack, which outlives every page, so the continuation never evaluates a page's scope.
    function leaveWorkspace(workspace) {
        if (leavingWorkspace === workspace)
            return;
        leavingWorkspace = workspace;
        App.connectionActions.disconnectFromQml().then(function () {
            stack.leavingWorkspace = null;
            App.activeProfileId.setIdFromQml(null);
            if (stack.currentItem === workspace)
                stack.pop();
        });
    }
}
