#include "l10n/app_localizations.h"

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_ru.h"
#include "utils/language_code.h"

AppLocalizations::AppLocalizations(QString languageCode,
                                   std::initializer_list<std::pair<const char *, const char *>> texts)
    : m_languageCode(std::move(languageCode))
{
    for (const auto &[key, text] : texts)
        m_texts.insert(QString::fromUtf8(key), QString::fromUtf8(text));
}

const QStringList &AppLocalizations::keys()
{
    static const QStringList keys = {
        // Shared by several screens
        QStringLiteral("appTitle"), QStringLiteral("settings"), QStringLiteral("cancel"), QStringLiteral("delete"),
        QStringLiteral("confirm"), QStringLiteral("save"), QStringLiteral("subscriptions"),
        QStringLiteral("noSubscriptions"), QStringLiteral("noMessages"), QStringLiteral("connectToStart"),
        QStringLiteral("addConnection"), QStringLiteral("viewMode"), QStringLiteral("protocolMqtt311"),
        QStringLiteral("qos0"), QStringLiteral("qos1"), QStringLiteral("qos2"),
        // Tree view
        QStringLiteral("nothingFound"), QStringLiteral("messages"), QStringLiteral("search"),
        // Message panels
        QStringLiteral("emptyPayload"), QStringLiteral("bytesSuffix"), QStringLiteral("copyPath"),
        QStringLiteral("copyValue"), QStringLiteral("copied"), QStringLiteral("copyPayload"), QStringLiteral("path"),
        QStringLiteral("deleteTopic"), QStringLiteral("deleteTopicQuestionPrefix"),
        QStringLiteral("deleteTopicQuestionSuffix"), QStringLiteral("deletingTopicsPrefix"),
        QStringLiteral("deletingTopicsSuffix"), QStringLiteral("deletedTopicsPrefix"),
        QStringLiteral("deletedTopicsSuffix"),
        // Messages toolbar
        QStringLiteral("formatRaw"), QStringLiteral("formatJson"), QStringLiteral("formatBinary"),
        QStringLiteral("modeStream"), QStringLiteral("modeLatest"),
        // Connections home screen
        QStringLiteral("connections"), QStringLiteral("noConnectionsYet"), QStringLiteral("protocolMqtt5"),
        QStringLiteral("tagTls"), QStringLiteral("tagWebSocket"), QStringLiteral("deleteProfileQuestionPrefix"),
        QStringLiteral("deleteProfileQuestionSuffix"), QStringLiteral("connectionError"), QStringLiteral("built"),
        QStringLiteral("edit"), QStringLiteral("continueAction"), QStringLiteral("repairedBoxPrefix"),
        QStringLiteral("repairedBoxUnreadable"), QStringLiteral("repairedBoxKept"), QStringLiteral("repairedBoxCopy"),
        // Connection editor
        QStringLiteral("editConnection"), QStringLiteral("name"), QStringLiteral("host"), QStringLiteral("port"),
        QStringLiteral("clientId"), QStringLiteral("protocolVersion"), QStringLiteral("protocolMqtt50"),
        QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("keepAliveSeconds"),
        QStringLiteral("reconnectDelaySeconds"), QStringLiteral("cleanSession"), QStringLiteral("autoReconnect"),
        QStringLiteral("useTls"), QStringLiteral("useWebSocket"), QStringLiteral("webSocketPath"),
        QStringLiteral("topicFilterHint"), QStringLiteral("subscribe"), QStringLiteral("lastWill"),
        QStringLiteral("willTopic"), QStringLiteral("willPayload"), QStringLiteral("willQos"),
        QStringLiteral("willQosAtMostOnce"), QStringLiteral("willQosAtLeastOnce"),
        QStringLiteral("willQosExactlyOnce"), QStringLiteral("willRetain"), QStringLiteral("nameRequired"),
        QStringLiteral("hostRequired"), QStringLiteral("portInvalid"), QStringLiteral("keepAliveInvalid"),
        QStringLiteral("reconnectDelayInvalid"), QStringLiteral("topicFilterInvalid"), QStringLiteral("couldNotSave"),
        QStringLiteral("couldNotReadPassword"), QStringLiteral("showPassword"), QStringLiteral("hidePassword"),
        QStringLiteral("back"),
        // Workspace
        QStringLiteral("disconnect"), QStringLiteral("clearMessages"),
        // Settings screen
        QStringLiteral("theme"), QStringLiteral("system"), QStringLiteral("themeLight"), QStringLiteral("themeDark"),
        QStringLiteral("language"), QStringLiteral("languageEnglish"), QStringLiteral("languageRussian"),
        QStringLiteral("viewModeTree"), QStringLiteral("viewModePanels"), QStringLiteral("flashOnNewMessage"),
        QStringLiteral("off"), QStringLiteral("flashSubtle"), QStringLiteral("flashNormal"),
        QStringLiteral("flashStrong"), QStringLiteral("flashColor"), QStringLiteral("flashBackground"),
        QStringLiteral("colorCyan"), QStringLiteral("colorGreen"), QStringLiteral("colorYellow"),
        QStringLiteral("colorOrange"), QStringLiteral("colorRed"), QStringLiteral("colorPurple"),
        QStringLiteral("colorPink"), QStringLiteral("colorWhite"), QStringLiteral("rememberWindowPosition"),
        QStringLiteral("rememberWindowSize"), QStringLiteral("treeFontSize"), QStringLiteral("about"),
        // Publish controls
        QStringLiteral("topic"), QStringLiteral("payload"), QStringLiteral("publish"), QStringLiteral("retain"),
        QStringLiteral("qosPrefix"), QStringLiteral("exampleTopic"), QStringLiteral("publishFailed"),
        // Connection state in words, and the dismiss control of error notices
        QStringLiteral("stateConnected"), QStringLiteral("stateConnecting"),
        QStringLiteral("stateReconnecting"), QStringLiteral("stateDisconnected"),
        QStringLiteral("stateConnectFailed"), QStringLiteral("dismiss"),
        // Start-up failure window
        QStringLiteral("startupFailed"), QStringLiteral("errorMainWindow"), QStringLiteral("ok"),
        // Error texts of the broker session, the keyring and the boxes
        QStringLiteral("errorReasonNormalDisconnection"), QStringLiteral("errorReasonDisconnectWithWill"),
        QStringLiteral("errorReasonUnspecified"), QStringLiteral("errorReasonMalformedPacket"),
        QStringLiteral("errorReasonProtocolError"), QStringLiteral("errorReasonImplementationSpecific"),
        QStringLiteral("errorReasonUnsupportedProtocolVersion"),
        QStringLiteral("errorReasonClientIdNotValid"), QStringLiteral("errorReasonBadCredentials"),
        QStringLiteral("errorReasonNotAuthorized"), QStringLiteral("errorReasonServerUnavailable"),
        QStringLiteral("errorReasonServerBusy"), QStringLiteral("errorReasonBanned"),
        QStringLiteral("errorReasonServerShuttingDown"), QStringLiteral("errorReasonBadAuthenticationMethod"),
        QStringLiteral("errorReasonKeepAliveTimeout"), QStringLiteral("errorReasonSessionTakenOver"),
        QStringLiteral("errorReasonTopicFilterInvalid"), QStringLiteral("errorReasonTopicNameInvalid"),
        QStringLiteral("errorReasonReceiveMaximumExceeded"), QStringLiteral("errorReasonTopicAliasInvalid"),
        QStringLiteral("errorReasonPacketTooLarge"), QStringLiteral("errorReasonMessageRateTooHigh"),
        QStringLiteral("errorReasonQuotaExceeded"), QStringLiteral("errorReasonAdministrativeAction"),
        QStringLiteral("errorReasonPayloadFormatInvalid"), QStringLiteral("errorReasonRetainNotSupported"),
        QStringLiteral("errorReasonQosNotSupported"), QStringLiteral("errorReasonUseAnotherServer"),
        QStringLiteral("errorReasonServerMoved"),
        QStringLiteral("errorReasonSharedSubscriptionsNotSupported"),
        QStringLiteral("errorReasonConnectionRateExceeded"), QStringLiteral("errorReasonMaximumConnectTime"),
        QStringLiteral("errorReasonSubscriptionIdentifiersNotSupported"),
        QStringLiteral("errorReasonWildcardSubscriptionsNotSupported"),
        QStringLiteral("errorReasonUnacceptableProtocolVersion"),
        QStringLiteral("errorReasonClientIdRejected"), QStringLiteral("errorReasonCode"),
        QStringLiteral("errorNotConnected"), QStringLiteral("errorDnsFailure"),
        QStringLiteral("errorCannotConnect"), QStringLiteral("errorCertificateExpired"),
        QStringLiteral("errorCertificateNotYetValid"), QStringLiteral("errorCertificateHostMismatch"),
        QStringLiteral("errorCertificateAddressMismatch"), QStringLiteral("errorCertificateSelfSigned"),
        QStringLiteral("errorCertificateUntrustedIssuer"), QStringLiteral("errorTlsHandshakeFailed"),
        QStringLiteral("errorTlsConnectionClosed"), QStringLiteral("errorTlsVerificationFailed"),
        QStringLiteral("errorInvalidWebSocketAddress"), QStringLiteral("errorUnusableAddress"),
        QStringLiteral("errorBrokerRefused"), QStringLiteral("errorConnectTimeout"),
        QStringLiteral("errorInvalidPublishTopic"), QStringLiteral("errorKeyringLocked"),
        QStringLiteral("errorKeyringLockedBecause"), QStringLiteral("errorKeyringUnavailable"),
        QStringLiteral("errorStoringPassword"), QStringLiteral("errorReadingPassword"),
        QStringLiteral("errorDeletingPassword"), QStringLiteral("errorBoxCreateFolder"),
        QStringLiteral("errorBoxOpenLockFile"), QStringLiteral("errorBoxLock"),
        QStringLiteral("errorBoxRestore"), QStringLiteral("errorBoxOpenForWriting"),
        QStringLiteral("errorBoxOpenForReading"), QStringLiteral("errorBoxReadSize"),
        QStringLiteral("errorBoxRead"), QStringLiteral("errorBoxCutTail"), QStringLiteral("errorBoxKeepCopy"),
        QStringLiteral("errorBoxWriteCopy"), QStringLiteral("errorBoxWriteTo"),
        QStringLiteral("errorBoxCreate"), QStringLiteral("errorBoxWrite"), QStringLiteral("errorBoxFlush"),
        QStringLiteral("errorBoxReplace"), QStringLiteral("errorBoxInUse"), QStringLiteral("errorBoxClosed"),
        QStringLiteral("errorBoxCompactEof"), QStringLiteral("errorBoxDamagedFrame"),
        QStringLiteral("errorBoxUnsupportedValueType"), QStringLiteral("errorBoxUnknownType"),
        QStringLiteral("errorBoxUnsupportedKeyType"), QStringLiteral("errorBoxKeyTooLong"),
    };
    return keys;
}

const QStringList &AppLocalizations::supportedLanguages()
{
    static const QStringList languages = {QStringLiteral("en"), QStringLiteral("ru")};
    return languages;
}

bool AppLocalizations::isSupported(const QString &locale)
{
    return supportedLanguages().contains(canonicalLanguageCode(locale));
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale)
{
    const QString language = canonicalLanguageCode(locale);
    if (language == QLatin1String("en"))
        return std::make_unique<AppLocalizationsEn>();
    if (language == QLatin1String("ru"))
        return std::make_unique<AppLocalizationsRu>();
    throw UnsupportedLocaleError("AppLocalizations.delegate failed to load unsupported locale \"" +
                                 locale.toStdString() +
                                 "\". This is most likely a fault in how the localized texts were generated; "
                                 "please report it together with the steps that led to it.");
}
