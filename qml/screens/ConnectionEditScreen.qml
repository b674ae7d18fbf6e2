pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvik

// The form in which a broker profile is created or changed. It works on a private copy: nothing is stored
// until Save (or Ctrl+S), which pops the screen once the profile is stored; going back (or Escape) discards every
// change, after asking when there is one.
Page {
    id: screen
    objectName: "connectionEditScreen"
    // The screen's name for assistive technology, as its bar shows it.
    title: form.isNew ? App.texts.addConnection : App.texts.editConnection
    Accessible.name: title

    // The stored profile to edit, when `editing`; otherwise the screen starts a new profile.
    property connectionProfile profile
    property bool editing: false
    readonly property bool loaded: form.loaded

    background: Rectangle {
        color: App.colors.background
    }

    ConnectionForm {
        id: form
        connections: App.connections
        texts: App.texts
    }

    Component.onCompleted: {
        if (!editing) {
            form.startNew();
            return;
        }
        const texts = App.texts;
        const notices = App.notices;
        form.edit(profile).then(function (error) {
            if (error)
                notices.showError(texts.couldNotReadPassword + ": " + error);
        });
    }

    // Pops the screen at once when nothing was changed; otherwise asks first.
    function leave() {
        if (form.hasUnsavedChanges())
            discardDialog.ask();
        else
            StackView.view.pop();
    }

    function save() {
        const texts = App.texts;
        const notices = App.notices;
        const stack = StackView.view;
        form.save().then(function (result) {
            if (result.error)
                notices.showError(texts.couldNotSave + ": " + result.error);
            else if (result.saved && stack && stack.currentItem === screen)
                stack.pop();
        });
    }

    // Keys that no field takes reach the screen, which holds the focus while it is on top.
    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: leave()
    Shortcut {
        sequences: [StandardKey.Save]
        enabled: screen.StackView.status === StackView.Active && screen.loaded
        onActivated: screen.save()
    }

    ConfirmDialog {
        id: discardDialog
        title: App.texts.confirm
        text: App.texts.discardChangesQuestion
        confirmText: App.texts.discardChanges
        cancelText: App.texts.keepEditing
        destructive: true
        onAnswered: function (confirmed) {
            const stack = screen.StackView.view;
            if (confirmed && stack && stack.currentItem === screen)
                stack.pop();
        }
    }

    BusyIndicator {
        objectName: "editorLoading"
        anchors.centerIn: parent
        visible: !screen.loaded
        running: visible
    }

    header: AppBar {
        visible: screen.loaded
        backVisible: true
        titleName: "editorTitle"
        title: screen.title
        onBack: screen.leave()
        IconButton {
            objectName: "saveAction"
            glyph: "save"
            tip: App.texts.save
            iconColor: App.colors.onPrimary
            onClicked: screen.save()
        }
    }

    ScrollView {
        id: scroller
        objectName: "editorForm"
        anchors.fill: parent
        visible: screen.loaded
        contentWidth: availableWidth

        // At most 720 wide and centred, 16 from the edges in a narrower window.
        ColumnLayout {
            width: Math.min(scroller.availableWidth - 32, 720)
            x: (scroller.availableWidth - width) / 2
            spacing: 12

            Item {
                implicitHeight: 4
            }

            FormField {
                fieldName: "nameField"
                label: App.texts.name
                text: form.name
                error: form.nameError
                onEdited: form.name = text
            }
            RowLayout {
                spacing: 12
                FormField {
                    fieldName: "hostField"
                    label: App.texts.host
                    text: form.host
                    error: form.hostError
                    onEdited: form.host = text
                    Layout.preferredWidth: 3
                }
                FormField {
                    fieldName: "portField"
                    label: App.texts.port
                    text: form.port
                    error: form.portError
                    onEdited: form.port = text
                    digitsOnly: true
                    Layout.preferredWidth: 1
                }
            }
            FormField {
                fieldName: "clientIdField"
                label: App.texts.clientId
                text: form.clientId
                onEdited: form.clientId = text
            }
            ChoiceField {
                objectName: "protocolChoice"
                label: App.texts.protocolVersion
                choices: [{
                        "text": App.texts.protocolMqtt311,
                        "value": Protocol.MqttProtocol.v311
                    }, {
                        "text": App.texts.protocolMqtt50,
                        "value": Protocol.MqttProtocol.v50
                    }]
                value: form.protocol
                onChosen: value => form.protocol = value
            }
            FormField {
                fieldName: "usernameField"
                label: App.texts.username
                text: form.username
                onEdited: form.username = text
            }
            FormField {
                fieldName: "passwordField"
                label: App.texts.password
                password: true
                text: form.password
                onEdited: form.password = text
            }
            RowLayout {
                spacing: 12
                FormField {
                    fieldName: "keepAliveField"
                    label: App.texts.keepAliveSeconds
                    text: form.keepAlive
                    error: form.keepAliveError
                    onEdited: form.keepAlive = text
                    digitsOnly: true
                    Layout.preferredWidth: 1
                }
                FormField {
                    fieldName: "reconnectDelayField"
                    label: App.texts.reconnectDelaySeconds
                    text: form.reconnectDelay
                    error: form.reconnectDelayError
                    onEdited: form.reconnectDelay = text
                    digitsOnly: true
                    Layout.preferredWidth: 1
                }
            }
            SwitchRow {
                switchName: "cleanSessionSwitch"
                text: App.texts.cleanSession
                checked: form.cleanSession
                onToggled: checked => form.cleanSession = checked
            }
            SwitchRow {
                switchName: "autoReconnectSwitch"
                text: App.texts.autoReconnect
                checked: form.autoReconnect
                onToggled: checked => form.autoReconnect = checked
            }
            SwitchRow {
                switchName: "useTlsSwitch"
                text: App.texts.useTls
                checked: form.useTls
                onToggled: checked => form.useTls = checked
            }
            SwitchRow {
                switchName: "useWebSocketSwitch"
                text: App.texts.useWebSocket
                checked: form.useWebsocket
                onToggled: checked => form.useWebsocket = checked
            }
            FormField {
                fieldName: "wsPathField"
                label: App.texts.webSocketPath
                text: form.wsPath
                onEdited: form.wsPath = text
                visible: form.useWebsocket
            }

            Divider {}
            Heading {
                text: App.texts.subscriptions
            }
            RowLayout {
                spacing: 12
                TextField {
                    objectName: "topicField"
                    Layout.fillWidth: true
                    placeholderText: App.texts.topicFilterHint
                    selectByMouse: true
                    text: form.newTopic
                    Accessible.name: App.texts.topicFilterHint
                    Accessible.description: form.topicError
                    onTextEdited: form.newTopic = text
                    onAccepted: form.addSubscription()
                }
                DropDown {
                    objectName: "newQosChoice"
                    model: [App.texts.qos0, App.texts.qos1, App.texts.qos2]
                    currentIndex: form.newQos
                    Accessible.name: currentText
                    onActivated: index => form.newQos = index
                }
                FilledButton {
                    objectName: "subscribeButton"
                    text: App.texts.subscribe
                    glyph: "add"
                    onClicked: form.addSubscription()
                }
            }
            // An alert, as the fields' errors are.
            Text {
                objectName: "topicFieldError"
                Layout.fillWidth: true
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                font.family: App.style.uiFamily
                text: form.topicError
                visible: text.length > 0
                wrapMode: Text.Wrap
                font.pixelSize: App.style.bodySmall
                color: App.colors.error
            }
            Label {
                objectName: "noSubscriptions"
                visible: form.subscriptions.length === 0
                text: App.texts.noSubscriptions
                font.pixelSize: App.style.bodySmall
                color: App.colors.onSurfaceVariant
            }
            Flow {
                id: chips
                objectName: "subscriptionChips"
                Layout.fillWidth: true
                spacing: 4 // between lines; each chip adds 2 on its right for 6 between chips
                visible: form.subscriptions.length > 0
                Accessible.role: Accessible.List
                Accessible.name: App.texts.subscriptions
                Repeater {
                    model: form.subscriptions
                    Item {
                        id: entry
                        required property subscription modelData
                        // A chip never runs past the row: a long filter is cut short, the remove mark stays.
                        width: Math.min(chip.implicitWidth, chips.width - 2) + 2
                        height: chip.implicitHeight
                        Rectangle {
                            id: chip
                            objectName: "subscriptionChip"
                            // The whole text: the topic (cut short in the middle when long) and its QoS.
                            readonly property string label: entry.modelData.topic + qosLabel.text
                            width: parent.width - 2
                            implicitWidth: chipRow.implicitWidth + 20
                            implicitHeight: 32
                            radius: 8
                            color: App.colors.surfaceContainerHigh
                            border.color: App.colors.outlineVariant
                            Accessible.role: Accessible.ListItem
                            Accessible.name: label
                            RowLayout {
                                id: chipRow
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                spacing: 2
                                Label {
                                    objectName: "subscriptionChipTopic"
                                    Layout.fillWidth: true
                                    text: entry.modelData.topic
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    color: App.colors.onSurface
                                }
                                Label {
                                    id: qosLabel
                                    text: "  ·  QoS " + entry.modelData.qos
                                    color: App.colors.onSurface
                                }
                                IconButton {
                                    objectName: "removeSubscriptionButton"
                                    glyph: "close"
                                    tip: App.texts.deleteAction + " " + entry.modelData.topic
                                    implicitWidth: 28
                                    implicitHeight: 28
                                    padding: 2
                                    onClicked: form.removeSubscription(entry.modelData.topic)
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
                fieldName: "willTopicField"
                label: App.texts.willTopic
                text: form.willTopic
                onEdited: form.willTopic = text
            }
            ColumnLayout {
                spacing: 2
                Label {
                    text: App.texts.willPayload
                    font.pixelSize: App.style.bodySmall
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
                        text: form.willPayload
                        Accessible.name: App.texts.willPayload
                        onTextChanged: form.willPayload = text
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
                value: form.willQos
                onChosen: value => form.willQos = value
            }
            SwitchRow {
                switchName: "willRetainSwitch"
                text: App.texts.willRetain
                checked: form.willRetain
                onToggled: checked => form.willRetain = checked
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

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: 1
        color: App.colors.outlineVariant
    }

    component Heading: Label {
        font.pixelSize: App.style.titleMedium
        font.weight: Font.DemiBold
        color: App.colors.onSurface
    }
}
