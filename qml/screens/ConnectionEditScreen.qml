import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The form in which a broker profile is created or changed. It works on a private copy: nothing is stored
// until Save, which pops the screen once the profile is stored; going back discards every change.
Page {
    id: screen
    objectName: "connectionEditScreen"

    // The profile to edit as a map of its JSON members, or null for a new profile.
    property var profile: null
    // True once the stored password has been read (at once for a new profile).
    property bool loaded: false
    // Reading the stored password failed: a save whose password field was never edited keeps it.
    property bool passwordUnreadable: false
    property bool passwordEdited: false
    property int newQos: 0

    background: Rectangle {
        color: App.colors.background
    }

    ConnectionForm {
        id: form
    }

    Component.onCompleted: {
        form.start(profile);
        const p = form.profile;
        nameField.text = p.name;
        hostField.text = p.host;
        portField.text = String(p.port);
        clientIdField.text = p.clientId;
        usernameField.text = p.username;
        keepAliveField.text = String(p.keepAliveSeconds);
        reconnectDelayField.text = String(p.reconnectDelaySeconds);
        wsPathField.text = p.wsPath;
        willTopicField.text = p.willTopic;
        willPayloadField.text = p.willPayload;
        loadPassword();
    }

    function loadPassword() {
        if (form.isNew) {
            loaded = true;
            return;
        }
        const texts = App.texts;
        const notices = App.notices;
        App.connections.readPasswordFromQml(form.profile.id).then(function (result) {
            if (result.ok) {
                passwordField.text = result.password;
            } else {
                screen.passwordUnreadable = true;
                notices.showError(texts.couldNotReadPassword + ": " + result.error);
            }
            screen.loaded = true;
        });
    }

    function addSubscription() {
        const error = form.topicError(topicField.text);
        topicError.text = error ? App.texts[error] : "";
        if (!error && form.addSubscription(topicField.text, newQos))
            topicField.clear();
    }

    function save() {
        const errors = form.validate(nameField.text, hostField.text, portField.text, keepAliveField.text,
                                     reconnectDelayField.text);
        nameField.error = errors.name ? App.texts[errors.name] : "";
        hostField.error = errors.host ? App.texts[errors.host] : "";
        portField.error = errors.port ? App.texts[errors.port] : "";
        keepAliveField.error = errors.keepAlive ? App.texts[errors.keepAlive] : "";
        reconnectDelayField.error = errors.reconnectDelay ? App.texts[errors.reconnectDelay] : "";
        if (Object.keys(errors).length > 0)
            return;
        const saved = form.profileToSave({
            "name": nameField.text,
            "host": hostField.text,
            "port": portField.text,
            "clientId": clientIdField.text,
            "username": usernameField.text,
            "keepAliveSeconds": keepAliveField.text,
            "reconnectDelaySeconds": reconnectDelayField.text,
            "wsPath": wsPathField.text,
            "willTopic": willTopicField.text,
            "willPayload": willPayloadField.text
        });
        const keepStoredPassword = passwordUnreadable && !passwordEdited;
        const texts = App.texts;
        const notices = App.notices;
        const stack = StackView.view;
        App.connections.saveFromQml(saved, passwordField.text, keepStoredPassword).then(function (error) {
            if (error)
                notices.showError(texts.couldNotSave + ": " + error);
            else if (stack && stack.currentItem === screen)
                stack.pop();
        });
    }

    BusyIndicator {
        objectName: "editorLoading"
        anchors.centerIn: parent
        visible: !screen.loaded
        running: visible
    }

    header: ToolBar {
        visible: screen.loaded
        background: Rectangle {
            color: App.colors.primary
        }
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
                glyph: "arrowBack"
                tip: App.texts.back
                iconColor: App.colors.onPrimary
                onClicked: screen.StackView.view.pop()
            }
            Label {
                objectName: "editorTitle"
                Layout.fillWidth: true
                text: form.isNew ? App.texts.addConnection : App.texts.editConnection
                color: App.colors.onPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "saveAction"
                glyph: "save"
                tip: App.texts.save
                iconColor: App.colors.onPrimary
                onClicked: screen.save()
            }
        }
    }

    ScrollView {
        id: scroller
        objectName: "editorForm"
        anchors.fill: parent
        visible: screen.loaded
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth - 32
            x: 16
            spacing: 12

            Item {
                implicitHeight: 4
            }

            FormField {
                id: nameField
                fieldName: "nameField"
                label: App.texts.name
            }
            RowLayout {
                spacing: 12
                FormField {
                    id: hostField
                    fieldName: "hostField"
                    label: App.texts.host
                    Layout.preferredWidth: 3
                }
                FormField {
                    id: portField
                    fieldName: "portField"
                    label: App.texts.port
                    digitsOnly: true
                    Layout.preferredWidth: 1
                }
            }
            FormField {
                id: clientIdField
                fieldName: "clientIdField"
                label: App.texts.clientId
            }
            ChoiceField {
                objectName: "protocolChoice"
                label: App.texts.protocolVersion
                choices: [{
                        "text": App.texts.protocolMqtt311,
                        "value": "v311"
                    }, {
                        "text": App.texts.protocolMqtt50,
                        "value": "v50"
                    }]
                value: form.profile.protocol
                onChosen: value => form.setField("protocol", value)
            }
            FormField {
                id: usernameField
                fieldName: "usernameField"
                label: App.texts.username
            }
            FormField {
                id: passwordField
                fieldName: "passwordField"
                label: App.texts.password
                password: true
                onEdited: screen.passwordEdited = true
            }
            RowLayout {
                spacing: 12
                FormField {
                    id: keepAliveField
                    fieldName: "keepAliveField"
                    label: App.texts.keepAliveSeconds
                    digitsOnly: true
                    Layout.preferredWidth: 1
                }
                FormField {
                    id: reconnectDelayField
                    fieldName: "reconnectDelayField"
                    label: App.texts.reconnectDelaySeconds
                    digitsOnly: true
                    Layout.preferredWidth: 1
                }
            }
            SwitchRow {
                switchName: "cleanSessionSwitch"
                text: App.texts.cleanSession
                checked: form.profile.cleanSession
                onToggled: checked => form.setField("cleanSession", checked)
            }
            SwitchRow {
                switchName: "autoReconnectSwitch"
                text: App.texts.autoReconnect
                checked: form.profile.autoReconnect
                onToggled: checked => form.setField("autoReconnect", checked)
            }
            SwitchRow {
                switchName: "useTlsSwitch"
                text: App.texts.useTls
                checked: form.profile.useTls
                onToggled: checked => form.setField("useTls", checked)
            }
            SwitchRow {
                switchName: "useWebSocketSwitch"
                text: App.texts.useWebSocket
                checked: form.profile.useWebsocket
                onToggled: checked => form.setField("useWebsocket", checked)
            }
            FormField {
                id: wsPathField
                fieldName: "wsPathField"
                label: App.texts.webSocketPath
                visible: form.profile.useWebsocket
            }

            Divider {}
            Heading {
                text: App.texts.subscriptions
            }
            RowLayout {
                spacing: 12
                TextField {
                    id: topicField
                    objectName: "topicField"
                    Layout.fillWidth: true
                    placeholderText: App.texts.topicFilterHint
                    selectByMouse: true
                    Accessible.name: App.texts.topicFilterHint
                    Accessible.description: topicError.text
                    onAccepted: screen.addSubscription()
                }
                ComboBox {
                    objectName: "newQosChoice"
                    model: [App.texts.qos0, App.texts.qos1, App.texts.qos2]
                    currentIndex: screen.newQos
                    Accessible.name: currentText
                    onActivated: index => screen.newQos = index
                }
                FilledButton {
                    objectName: "subscribeButton"
                    text: App.texts.subscribe
                    glyph: "add"
                    onClicked: screen.addSubscription()
                }
            }
            Label {
                id: topicError
                objectName: "topicFieldError"
                Layout.fillWidth: true
                visible: text.length > 0
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: App.colors.error
            }
            Label {
                objectName: "noSubscriptions"
                visible: form.profile.subscriptions.length === 0
                text: App.texts.noSubscriptions
                font.pixelSize: 12
                color: App.colors.onSurfaceVariant
            }
            Flow {
                objectName: "subscriptionChips"
                Layout.fillWidth: true
                spacing: 4 // between lines; each chip adds 2 on its right for 6 between chips
                visible: form.profile.subscriptions.length > 0
                Accessible.role: Accessible.List
                Accessible.name: App.texts.subscriptions
                Repeater {
                    model: form.profile.subscriptions
                    Item {
                        required property var modelData
                        width: chip.implicitWidth + 2
                        height: chip.implicitHeight
                        Rectangle {
                            id: chip
                            objectName: "subscriptionChip"
                            readonly property string label: modelData.topic + "  ·  QoS " + modelData.qos
                            implicitWidth: chipRow.implicitWidth + 20
                            implicitHeight: 32
                            radius: 8
                            color: App.colors.surfaceContainerHigh
                            border.color: App.colors.outlineVariant
                            Accessible.role: Accessible.ListItem
                            Accessible.name: label
                            RowLayout {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 2
                                Label {
                                    text: chip.label
                                    color: App.colors.onSurface
                                }
                                IconButton {
                                    objectName: "removeSubscriptionButton"
                                    glyph: "close"
                                    tip: App.texts["delete"] + " " + modelData.topic
                                    implicitWidth: 28
                                    implicitHeight: 28
                                    padding: 2
                                    onClicked: form.removeSubscription(modelData.topic)
                                }
                            }
                        }
                    }
                }
            }

            Divider {}
            Heading {
                text: App.texts.lastWill
            }
            FormField {
                id: willTopicField
                fieldName: "willTopicField"
                label: App.texts.willTopic
            }
            ColumnLayout {
                spacing: 2
                Label {
                    text: App.texts.willPayload
                    font.pixelSize: 12
                    color: App.colors.onSurfaceVariant
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.maximumHeight: willPayloadField.font.pixelSize * 3 * 1.4 + willPayloadField.topPadding
                                          + willPayloadField.bottomPadding
                    TextArea {
                        id: willPayloadField
                        objectName: "willPayloadField"
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        Accessible.name: App.texts.willPayload
                        // Tab leaves the area instead of typing a tab, so the form keeps its keyboard order.
                        KeyNavigation.priority: KeyNavigation.BeforeItem
                        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    }
                }
            }
            ChoiceField {
                objectName: "willQosChoice"
                label: App.texts.willQos
                choices: [{
                        "text": App.texts.willQosAtMostOnce,
                        "value": 0
                    }, {
                        "text": App.texts.willQosAtLeastOnce,
                        "value": 1
                    }, {
                        "text": App.texts.willQosExactlyOnce,
                        "value": 2
                    }]
                value: form.profile.willQos
                onChosen: value => form.setField("willQos", value)
            }
            SwitchRow {
                switchName: "willRetainSwitch"
                text: App.texts.willRetain
                checked: form.profile.willRetain
                onToggled: checked => form.setField("willRetain", checked)
            }
            FilledButton {
                objectName: "saveButton"
                text: App.texts.save
                glyph: "save"
                onClicked: screen.save()
            }
            Item {
                implicitHeight: 16
            }
        }
    }

    // A labelled single-line text field with the error text of the last save attempt under it. Enter moves
    // on to the next field, so it never submits or loses what was typed.
    component FormField: ColumnLayout {
        id: formField
        property alias label: caption.text
        property alias text: input.text
        property string error: ""
        property bool digitsOnly: false
        property bool password: false
        property bool obscured: true
        // The objectName of the text field; its error label is this name + "Error".
        property string fieldName: ""
        signal edited

        Layout.fillWidth: true
        spacing: 2

        Label {
            id: caption
            font.pixelSize: 12
            color: formField.error ? App.colors.error : App.colors.onSurfaceVariant
        }
        RowLayout {
            spacing: 0
            TextField {
                id: input
                objectName: formField.fieldName
                Layout.fillWidth: true
                selectByMouse: true
                echoMode: formField.password && formField.obscured ? TextInput.Password : TextInput.Normal
                inputMethodHints: formField.digitsOnly ? Qt.ImhDigitsOnly : (formField.password ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone)
                validator: formField.digitsOnly ? digits : null
                Accessible.name: caption.text
                Accessible.passwordEdit: formField.password
                Accessible.description: formField.error
                onTextEdited: formField.edited()
                onAccepted: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                RegularExpressionValidator {
                    id: digits
                    regularExpression: /[0-9]*/
                }
            }
            // A password field tells assistive technology that it is one, and only bullets while hidden.
            PasswordFieldGuard {
                field: formField.password ? input : null
                name: caption.text
            }
            IconButton {
                objectName: formField.fieldName + "Visibility"
                visible: formField.password
                glyph: formField.obscured ? "visibility" : "visibilityOff"
                tip: formField.obscured ? App.texts.showPassword : App.texts.hidePassword
                onClicked: formField.obscured = !formField.obscured
            }
        }
        Label {
            objectName: formField.fieldName + "Error"
            Layout.fillWidth: true
            visible: formField.error.length > 0
            text: formField.error
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: App.colors.error
        }
    }

    // A labelled drop-down of {text, value} choices; `chosen` reports the value the user picked.
    component ChoiceField: ColumnLayout {
        id: choiceField
        property alias label: choiceCaption.text
        property var choices: []
        property var value
        signal chosen(var value)

        Layout.fillWidth: true
        spacing: 2
        Label {
            id: choiceCaption
            font.pixelSize: 12
            color: App.colors.onSurfaceVariant
        }
        ComboBox {
            objectName: choiceField.objectName + "Box"
            Layout.fillWidth: true
            model: choiceField.choices
            textRole: "text"
            valueRole: "value"
            currentIndex: choiceField.choices.findIndex(choice => choice.value === choiceField.value)
            Accessible.name: choiceCaption.text
            onActivated: choiceField.chosen(currentValue)
        }
    }


    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: 1
        color: App.colors.outlineVariant
    }

    component Heading: Label {
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: App.colors.onSurface
    }
}
