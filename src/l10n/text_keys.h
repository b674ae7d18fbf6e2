#pragma once

// Every message key of the program's texts, in a fixed order, written once: `TORVIK_TEXT_KEYS(X)` calls
// `X(key)` for each key. The key list of the text tables and the texts object QML reads (one property per
// key) are both made from it. A key is a C++ identifier, so the key of the delete action is `deleteAction`.
#define TORVIK_TEXT_KEYS(X) \
    /* Shared by several screens */ \
    X(appTitle) X(settings) X(cancel) X(deleteAction) X(confirm) X(save) X(subscriptions) X(noSubscriptions) \
    X(noMessages) X(connectToStart) X(selectTopicToSee) X(addConnection) X(viewMode) X(protocolMqtt311) X(qos0) \
    X(qos1) X(qos2) \
    /* Tree view */ \
    X(nothingFound) X(messages) X(search) \
    /* Message panels */ \
    X(emptyPayload) X(copyPath) X(copyValue) X(copied) X(copyPayload) X(path) X(deleteTopic) \
    X(deleteTopicQuestionPrefix) X(deleteTopicQuestionSuffix) \
    /* Messages toolbar */ \
    X(formatRaw) X(formatJson) X(formatBinary) X(modeStream) X(modeLatest) \
    /* Connections home screen */ \
    X(connections) X(noConnectionsYet) X(protocolMqtt5) X(tagTls) X(tagWebSocket) X(deleteProfileQuestionPrefix) \
    X(deleteProfileQuestionSuffix) X(connectionError) X(built) X(edit) X(continueAction) X(repairedBoxPrefix) \
    X(repairedBoxUnreadable) X(repairedBoxKept) X(repairedBoxCopy) \
    /* Connection editor */ \
    X(editConnection) X(name) X(host) X(port) X(clientId) X(protocolVersion) X(protocolMqtt50) X(username) \
    X(password) X(keepAliveSeconds) X(reconnectDelaySeconds) X(cleanSession) X(autoReconnect) X(useTls) \
    X(useWebSocket) X(webSocketPath) X(topicFilterHint) X(subscribe) X(lastWill) X(willTopic) X(willPayload) \
    X(willQos) X(willQosAtMostOnce) X(willQosAtLeastOnce) X(willQosExactlyOnce) X(willRetain) X(nameRequired) \
    X(hostRequired) X(portInvalid) X(keepAliveInvalid) X(reconnectDelayInvalid) X(topicFilterInvalid) \
    X(couldNotSave) X(couldNotReadPassword) X(showPassword) X(hidePassword) X(back) \
    X(discardChangesQuestion) X(discardChanges) X(keepEditing) \
    /* Workspace */ \
    X(disconnect) X(clearMessages) \
    /* Settings screen */ \
    X(theme) X(system) X(themeLight) X(themeDark) X(language) X(languageEnglish) X(languageRussian) X(viewModeTree) \
    X(viewModePanels) X(flashOnNewMessage) X(off) X(flashSubtle) X(flashNormal) X(flashStrong) X(flashColor) \
    X(flashBackground) X(colorCyan) X(colorGreen) X(colorYellow) X(colorOrange) X(colorRed) X(colorPurple) \
    X(colorPink) X(colorWhite) X(rememberWindowPosition) X(rememberWindowSize) X(treeFontSize) X(about) \
    /* Publish controls */ \
    X(topic) X(payload) X(publish) X(retain) X(qosPrefix) X(exampleTopic) X(publishFailed) X(publishCard) X(expanded) X(collapsed) \
    /* Connection state in words, and the dismiss control of error notices */ \
    X(stateConnected) X(stateConnecting) X(stateReconnecting) X(stateDisconnected) X(stateConnectFailed) X(dismiss) \
    /* Start-up failure window */ \
    X(startupFailed) X(errorMainWindow) X(ok) \
    /* Error texts of the broker session, the keyring and the boxes */ \
    X(errorReasonNormalDisconnection) X(errorReasonDisconnectWithWill) X(errorReasonUnspecified) \
    X(errorReasonMalformedPacket) X(errorReasonProtocolError) X(errorReasonImplementationSpecific) \
    X(errorReasonUnsupportedProtocolVersion) X(errorReasonClientIdNotValid) X(errorReasonBadCredentials) \
    X(errorReasonNotAuthorized) X(errorReasonServerUnavailable) X(errorReasonServerBusy) X(errorReasonBanned) \
    X(errorReasonServerShuttingDown) X(errorReasonBadAuthenticationMethod) X(errorReasonKeepAliveTimeout) \
    X(errorReasonSessionTakenOver) X(errorReasonTopicFilterInvalid) X(errorReasonTopicNameInvalid) \
    X(errorReasonReceiveMaximumExceeded) X(errorReasonTopicAliasInvalid) X(errorReasonPacketTooLarge) \
    X(errorReasonMessageRateTooHigh) X(errorReasonQuotaExceeded) X(errorReasonAdministrativeAction) \
    X(errorReasonPayloadFormatInvalid) X(errorReasonRetainNotSupported) X(errorReasonQosNotSupported) \
    X(errorReasonUseAnotherServer) X(errorReasonServerMoved) X(errorReasonSharedSubscriptionsNotSupported) \
    X(errorReasonConnectionRateExceeded) X(errorReasonMaximumConnectTime) \
    X(errorReasonSubscriptionIdentifiersNotSupported) X(errorReasonWildcardSubscriptionsNotSupported) \
    X(errorReasonUnacceptableProtocolVersion) X(errorReasonClientIdRejected) X(errorReasonCode) X(errorNotConnected) \
    X(errorDnsFailure) X(errorCannotConnect) X(errorCertificateExpired) X(errorCertificateNotYetValid) \
    X(errorCertificateHostMismatch) X(errorCertificateAddressMismatch) X(errorCertificateSelfSigned) \
    X(errorCertificateUntrustedIssuer) X(errorTlsHandshakeFailed) X(errorTlsConnectionClosed) \
    X(errorTlsVerificationFailed) X(errorInvalidWebSocketAddress) X(errorUnusableAddress) X(errorBrokerRefused) \
    X(errorConnectTimeout) X(errorInvalidPublishTopic) X(errorKeyringLocked) X(errorKeyringLockedBecause) \
    X(errorKeyringUnavailable) X(errorStoringPassword) X(errorReadingPassword) X(errorDeletingPassword) \
    X(errorBoxCreateFolder) X(errorBoxOpenLockFile) X(errorBoxLock) X(errorBoxRestore) X(errorBoxOpenForWriting) \
    X(errorBoxOpenForReading) X(errorBoxReadSize) X(errorBoxRead) X(errorBoxCutTail) X(errorBoxKeepCopy) \
    X(errorBoxWriteCopy) X(errorBoxWriteTo) X(errorBoxCreate) X(errorBoxWrite) X(errorBoxFlush) X(errorBoxReplace) \
    X(errorBoxInUse) X(errorBoxClosed) X(errorBoxCompactEof) X(errorBoxDamagedFrame) X(errorBoxUnsupportedValueType) \
    X(errorBoxUnknownType) X(errorBoxUnsupportedKeyType) X(errorBoxKeyTooLong)

// The counted texts, a count and its noun: `TORVIK_COUNTED_TEXT_KEYS(X)` calls `X(key)` for each. Each has one
// text per plural form (`deletedTopicsOne`, `…Few`, `…Many`) with the count as %1.
#define TORVIK_COUNTED_TEXT_KEYS(X) X(bytes) X(deletingTopics) X(deletedTopics) X(newMessages)
