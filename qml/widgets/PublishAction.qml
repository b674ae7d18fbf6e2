import QtQml
import Torvik

// The publish and re-format actions that the publish bar and the publish card share. A publish that fails
// (the connection dropped, a topic with a wildcard) shows "Publish failed" with the cause; the fields stay.
QtObject {
    // Publishes `payload` as typed to `topic` without its surrounding blanks; a blank topic, or no connection (the
    // publish buttons are disabled then, and Ctrl+Enter in a payload does nothing either), does nothing.
    function publish(topic, payload, qos, retain) {
        const trimmed = topic.trim();
        if (trimmed.length === 0 || !App.connState.connected)
            return;
        const error = App.mqttService.publishFromQml(trimmed, payload, qos, retain);
        if (error)
            App.notices.showError(App.texts.publishFailed + ": " + error);
    }

    // The payload re-written as indented JSON; unchanged when blank or not JSON.
    function beautify(payload) {
        return JsonText.beautify(payload);
    }
}
