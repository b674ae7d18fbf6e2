#include "services/mqtt_reason_text.h"

#include <MQTTAsync.h>
#include <map>
#include <mqtt/exception.h>

UserText mqttReasonText(int code)
{
    static const std::map<int, const char *> keys = {
        {0, "errorReasonNormalDisconnection"},
        {4, "errorReasonDisconnectWithWill"},
        {128, "errorReasonUnspecified"},
        {129, "errorReasonMalformedPacket"},
        {130, "errorReasonProtocolError"},
        {131, "errorReasonImplementationSpecific"},
        {132, "errorReasonUnsupportedProtocolVersion"},
        {133, "errorReasonClientIdNotValid"},
        {134, "errorReasonBadCredentials"},
        {135, "errorReasonNotAuthorized"},
        {136, "errorReasonServerUnavailable"},
        {137, "errorReasonServerBusy"},
        {138, "errorReasonBanned"},
        {139, "errorReasonServerShuttingDown"},
        {140, "errorReasonBadAuthenticationMethod"},
        {141, "errorReasonKeepAliveTimeout"},
        {142, "errorReasonSessionTakenOver"},
        {143, "errorReasonTopicFilterInvalid"},
        {144, "errorReasonTopicNameInvalid"},
        {147, "errorReasonReceiveMaximumExceeded"},
        {148, "errorReasonTopicAliasInvalid"},
        {149, "errorReasonPacketTooLarge"},
        {150, "errorReasonMessageRateTooHigh"},
        {151, "errorReasonQuotaExceeded"},
        {152, "errorReasonAdministrativeAction"},
        {153, "errorReasonPayloadFormatInvalid"},
        {154, "errorReasonRetainNotSupported"},
        {155, "errorReasonQosNotSupported"},
        {156, "errorReasonUseAnotherServer"},
        {157, "errorReasonServerMoved"},
        {158, "errorReasonSharedSubscriptionsNotSupported"},
        {159, "errorReasonConnectionRateExceeded"},
        {160, "errorReasonMaximumConnectTime"},
        {161, "errorReasonSubscriptionIdentifiersNotSupported"},
        {162, "errorReasonWildcardSubscriptionsNotSupported"},
    };
    const auto found = keys.find(code);
    return found != keys.end() ? UserText(found->second) : UserText("errorReasonCode", {UserText::number(code)});
}

UserText mqttConnackText(MqttProtocol protocol, int code)
{
    if (protocol == MqttProtocol::v50)
        return mqttReasonText(code);
    switch (code) {
    case 1: return UserText("errorReasonUnacceptableProtocolVersion");
    case 2: return UserText("errorReasonClientIdRejected");
    case 3: return UserText("errorReasonServerUnavailable");
    case 4: return UserText("errorReasonBadCredentials");
    case 5: return UserText("errorReasonNotAuthorized");
    }
    return UserText("errorReasonCode", {UserText::number(code)});
}

UserText mqttCallErrorText(const mqtt::exception &error)
{
    if (error.get_return_code() == MQTTASYNC_DISCONNECTED)
        return UserText("errorNotConnected");
    return UserText::verbatim(QString::fromStdString(error.what()));
}
