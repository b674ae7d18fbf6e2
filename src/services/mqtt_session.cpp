#include "services/mqtt_session.h"

#include "services/mqtt_connect_probe.h"
#include "services/mqtt_error.h"
#include "services/mqtt_reason_text.h"
#include "services/mqtt_token_wait.h"
#include "services/mqtt_topic_rules.h"

#include <MQTTAsync.h>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mqtt/async_client.h>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr auto kConnackWait = 5s;
constexpr std::chrono::nanoseconds kHandOverSpacing = 1ms;
constexpr int kMaxAttempts = 3;

} // namespace

namespace detail {

// What the client library's threads share with the session: the session to notify, none once it is going
// away. It lives as long as the client, whose handlers hold its address.
struct SessionLink {
    std::mutex mutex;
    MqttSession *receiver = nullptr;

    template <typename F>
    void post(F call)
    {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, [session = receiver, call] { call(*session); }, Qt::QueuedConnection);
    }

    void detach()
    {
        std::lock_guard lock(mutex);
        receiver = nullptr;
    }
};

} // namespace detail

QString MqttSession::shownAddress(const QString &address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = address.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    const qsizetype userInfoEnd = address.lastIndexOf(QLatin1Char('@'), end - 1);
    if (userInfoEnd < start)
        return address;
    return address.left(start) + address.mid(userInfoEnd + 1);
}

QString MqttSession::serverUri(const ConnectionProfile &profile)
{
    const QString host = profile.host.trimmed();
    const QString port = QString::number(profile.port);
    const auto invalid = [&] {
        return MqttError(UserText("errorInvalidWebSocketAddress", {UserText::verbatim(shownAddress(host))}));
    };
    if (!profile.useWebsocket) {
        const QString bracketed = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
        return (profile.useTls ? QStringLiteral("ssl://") : QStringLiteral("tcp://")) + bracketed + QLatin1Char(':') + port;
    }
    // The profile's path, as a URL path after a host: empty or beginning with '/'.
    QString path = profile.wsPath.trimmed();
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (!host.contains(QLatin1String("://"))) {
        QUrl url;
        url.setScheme(profile.useTls ? QStringLiteral("wss") : QStringLiteral("ws"));
        url.setHost(host);
        url.setPort(profile.port);
        url.setPath(path);
        if (!url.isValid() || host.isEmpty())
            throw invalid();
        return url.toString(QUrl::FullyEncoded);
    }
    QUrl url(host, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
        throw invalid();
    url.setScheme(scheme);
    url.setPort(profile.port);
    if (url.path().isEmpty())
        url.setPath(path);
    return url.toString(QUrl::FullyEncoded);
}

MqttSession::MqttSession(const ConnectionProfile &profile, const std::optional<QString> &password,
                         MqttProtocol protocol, MqttInboxLimits limits)
    : m_protocol(protocol)
    , m_autoReconnect(profile.autoReconnect)
    , m_limits(limits)
    // Values out of range are clamped, never wrapped (the CONNECT's keep-alive has 16 bits).
    , m_keepAlive(std::chrono::seconds(std::clamp(profile.keepAliveSeconds, 0, ConnectionProfile::kMaxKeepAliveSeconds)))
    , m_reconnectDelay(std::chrono::seconds(std::clamp(profile.reconnectDelaySeconds,
                                                       ConnectionProfile::kMinReconnectDelaySeconds,
                                                       ConnectionProfile::kMaxReconnectDelaySeconds)))
    , m_options(std::make_unique<mqtt::connect_options>())
    , m_probeFilter(QStringLiteral("torvik/keep-alive/") + QUuid::createUuid().toString(QUuid::Id128))
{
    const QString uri = serverUri(profile);
    m_uri = uri.toStdString();
    m_clientId = profile.clientId.toStdString();
    const QUrl parsed(uri);
    m_host = parsed.host();
    m_port = profile.port;
    m_tls = parsed.scheme() == QLatin1String("ssl") || parsed.scheme() == QLatin1String("wss");
    const bool v5 = protocol == MqttProtocol::v50;

    // The client library's own diagnostic output stays off.
    MQTTAsync_setTraceCallback(nullptr);

    auto &options = *m_options;
    options.set_mqtt_version(v5 ? MQTTVERSION_5 : MQTTVERSION_3_1_1);
    if (v5) {
        options.set_clean_start(profile.cleanSession);
    } else {
        options.set_clean_session(profile.cleanSession);
    }
    options.set_keep_alive_interval(int(std::chrono::duration_cast<std::chrono::seconds>(m_keepAlive).count()));
    // The wait for each attempt is timed here, to the millisecond; the client library checks its own limit
    // only about once a second, and only as a backstop.
    options.set_connect_timeout(kConnackWait + 2s);
    // The session reconnects by itself, at the profile's pace: the client library's own retries look at
    // their timer only about once a second, and a failed first connect must never be retried.
    options.set_automatic_reconnect(false);
    if (!profile.willTopic.isEmpty()) {
        const QByteArray payload = profile.willPayload.toUtf8();
        options.set_will(mqtt::will_options(profile.willTopic.toStdString(), payload.constData(),
                                            size_t(payload.size()), clampQos(profile.willQos), profile.willRetain));
    }
    const QString user = profile.username.trimmed();
    // The password goes exactly as stored: spaces at its ends are part of it.
    const QString secret = password.value_or(QString());
    if (!user.isEmpty())
        options.set_user_name(user.toStdString());
    if (!secret.isEmpty() && (v5 || !user.isEmpty()))
        options.set_password(secret.toStdString());
    if (m_tls) {
        mqtt::ssl_options ssl;
        ssl.set_enable_server_cert_auth(true);
        ssl.set_verify(true);
        options.set_ssl(ssl);
    }

    m_handOverTimer.setSingleShot(true);
    m_handOverTimer.setTimerType(Qt::PreciseTimer);
    m_handOverTimer.setInterval(kHandOverSpacing / 1ms);
    connect(&m_handOverTimer, &QTimer::timeout, this, &MqttSession::handOver);
    // The client library looks at the keep-alive only about once a second and declares a link dead a whole
    // period after its unanswered ping, which can take three periods; the link is watched here as well.
    m_keepAliveTimer.setInterval(std::max<std::chrono::milliseconds>(m_keepAlive / 16, 50ms));
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &MqttSession::superviseLink);
    makeClient();
}

namespace {

// The client library's C++ client does not hand out the handle of the C client under it, which its message callback
// needs. An explicit instantiation may name a private member: this one defines the one function that reads it.
MQTTAsync &libraryHandle(mqtt::async_client &client);

template <MQTTAsync mqtt::async_client::*Handle>
struct LibraryHandleReader {
    friend MQTTAsync &libraryHandle(mqtt::async_client &client) { return client.*Handle; }
};

template struct LibraryHandleReader<&mqtt::async_client::cli_>;

} // namespace

void MqttSession::makeClient()
{
    const bool v5 = m_protocol == MqttProtocol::v50;
    try {
        m_client = std::make_unique<mqtt::async_client>(m_uri, m_clientId,
                                                        mqtt::create_options(v5 ? MQTTVERSION_5 : MQTTVERSION_3_1_1),
                                                        nullptr);
    } catch (const mqtt::exception &error) {
        throw MqttError(UserText("errorUnusableAddress",
                                 {UserText::verbatim(shownAddress(QString::fromStdString(m_uri))), mqttCallErrorText(error)}));
    }
    m_inbox = std::make_shared<MqttInbox>(m_limits);
    m_link = std::make_shared<detail::SessionLink>();
    m_link->receiver = this;
    // The handlers hold the link and the inbox by address: the client that calls them is dropped first.
    detail::SessionLink *link = m_link.get();
    MqttInbox *inbox = m_inbox.get();
    inbox->setWake([link] { link->post([](MqttSession &session) { session.drainInbox(); }); });
    m_client->set_connection_lost_handler(
        [link](const std::string &) { link->post([](MqttSession &session) { session.onConnectionLost(); }); });
    m_client->set_disconnected_handler([link](const mqtt::properties &properties, mqtt::ReasonCode code) {
        QString why = mqttReasonText(int(code)).english();
        if (properties.contains(mqtt::property::REASON_STRING))
            why += QStringLiteral(" (%1)").arg(
                QString::fromStdString(mqtt::get<std::string>(properties, mqtt::property::REASON_STRING)));
        link->post([why](MqttSession &session) { session.onBrokerDisconnect(why); });
    });
    // The receiving thread only takes the message out of the library into the inbox; the record is made on the GUI
    // thread. The library's own C++ message would be one more copy of every payload.
    const int registered = MQTTAsync_setMessageArrivedCallback(libraryHandle(*m_client), inbox, &MqttInbox::deliver);
    if (registered != MQTTASYNC_SUCCESS)
        throw mqtt::exception(registered);
}

MqttSession::~MqttSession()
{
    cancel();
}

void MqttSession::detach()
{
    m_keepAliveTimer.stop();
    if (m_link)
        m_link->detach();
    if (m_inbox)
        m_inbox->close();
    m_handOverTimer.stop();
}

// Dropping a client blocks on the client library's lock, and dropping the process's last one stops the
// library's threads: it happens on a pool thread, and the returned wait ends once the client is gone. A
// client that is still connected first sends DISCONNECT. The link and the inbox go with the client, whose
// handlers hold their addresses.
std::shared_ptr<PendingOutcome> MqttSession::releaseClient()
{
    detach();
    auto gone = std::make_shared<PendingOutcome>();
    if (!m_client) {
        gone->settle({.ok = true});
        return gone;
    }
    tokenWaitPool().start([client = std::shared_ptr<mqtt::async_client>(std::move(m_client)), link = m_link,
                      inbox = m_inbox, gone]() mutable {
        if (client->is_connected()) {
            try {
                client->disconnect()->wait_for(1s);
            } catch (const mqtt::exception &) {
            }
        }
        client.reset();
        gone->settle({.ok = true});
    });
    return gone;
}

void MqttSession::cancel()
{
    m_cancelled = true;
    if (m_pending)
        m_pending->settle({.cancelled = true});
    releaseClient();
}

void MqttSession::closeNow(std::chrono::milliseconds limit)
{
    m_cancelled = true;
    if (m_pending)
        m_pending->settle({.cancelled = true});
    detach();
    if (!m_client)
        return;
    if (m_client->is_connected()) {
        try {
            m_client->disconnect()->wait_for(limit);
        } catch (const mqtt::exception &) {
        }
    }
    m_client.reset();
}

mqtt::token_ptr MqttSession::startConnect()
{
    mqtt::connect_options options = *m_options;
    // Without an expiry a 5.0 broker ends the session with the network connection, so a kept session asks for
    // the longest one. The property list lives in the client library's own heap, which starts afresh when the
    // process's first client is made: it is made while this session's client exists and dropped before it, else
    // it is never freed.
    if (m_protocol == MqttProtocol::v50 && !options.is_clean_start())
        options.set_properties({mqtt::property(mqtt::property::SESSION_EXPIRY_INTERVAL, int32_t(0xFFFFFFFFu))});
    // Copied, not moved: this version of the client library's moved options lose their properties.
    return m_client->connect(options);
}

QCoro::Task<void> MqttSession::open()
{
    QPointer<MqttSession> self(this);
    const QString host = m_host;
    const int port = m_port;
    const bool tls = m_tls;
    const MqttProtocol protocol = m_protocol;
    for (int attempt = 1;; ++attempt) {
        if (m_cancelled || !m_client)
            throw MqttCancelled();
        mqtt::token_ptr token;
        try {
            const MqttInbox::CallGuard guard(*m_inbox);
            token = startConnect();
        } catch (const mqtt::exception &error) {
            throw MqttError(mqttCallErrorText(error));
        }
        // A failure before the broker answered says little by itself: the address is probed for the cause.
        m_pending = waitForToken(token, kConnackWait, [=](const mqtt::token &, TokenOutcome &result) {
            if (result.ok || result.timedOut)
                return;
            if (result.code > 0) {
                result.failure = UserText("errorBrokerRefused", {mqttConnackText(protocol, result.code)});
                return;
            }
            result.failure = probeConnectFailure(host, port, tls, result.message);
        });
        const TokenOutcome outcome = co_await m_pending->promise.future();
        if (!self || outcome.cancelled || m_cancelled)
            throw MqttCancelled();
        m_pending.reset();
        if (outcome.ok) {
            watchLink();
            emit connected();
            co_return;
        }
        if (!outcome.timedOut || attempt == kMaxAttempts) {
            if (outcome.timedOut)
                throw MqttError(UserText("errorConnectTimeout",
                                         {UserText::verbatim(host), UserText::number(port),
                                          UserText::number(kConnackWait.count()), UserText::number(kMaxAttempts)}));
            throw MqttError(outcome.failure);
        }
        // The attempt under way is abandoned with its client: the next one starts afresh once it is gone
        // (the client library keeps one set of sockets for all clients, so the two must not overlap).
        const auto gone = releaseClient();
        co_await gone->promise.future();
        if (!self || m_cancelled)
            throw MqttCancelled();
        makeClient();
    }
}

// The client is gone when this completes: a reconnect right afterwards then finds the client library's
// threads freshly started rather than asleep in their one-second poll. A connect under way is abandoned.
QCoro::Task<void> MqttSession::close()
{
    m_cancelled = true;
    if (m_pending)
        m_pending->settle({.cancelled = true});
    const auto gone = releaseClient();
    // Nothing of the session is touched after this wait: it may be gone by then.
    co_await gone->promise.future();
}

void MqttSession::subscribe(const QString &filter, int qos)
{
    if (!isNewTopicFilter(m_filters, filter))
        return;
    if (!m_client)
        throw MqttError(UserText("errorNotConnected"));
    const int clamped = clampQos(qos);
    try {
        const MqttInbox::CallGuard guard(*m_inbox);
        m_client->subscribe(filter.toStdString(), clamped);
    } catch (const mqtt::exception &error) {
        throw MqttError(mqttCallErrorText(error));
    }
    m_filters.append(Subscription{filter, clamped});
}

int MqttSession::publish(const QString &topic, const QByteArray &payload, int qos, bool retain)
{
    if (!isPublishableTopic(topic))
        throw MqttError(UserText("errorInvalidPublishTopic", {UserText::verbatim(topic)}));
    if (!m_client)
        throw MqttError(UserText("errorNotConnected"));
    const int clamped = clampQos(qos);
    // The own record goes in before the message leaves, so that the broker's echo of it can never come
    // first; the inbox is only taken on this thread, so a failed publish still finds it there.
    const auto record = std::make_shared<const MqttMessageRecord>(
        MqttMessageRecord{topic, payload, clamped, retain, QDateTime::currentDateTime(), true});
    m_inbox->addOwn(record);
    try {
        const MqttInbox::CallGuard guard(*m_inbox);
        return m_client->publish(topic.toStdString(), payload.constData(), size_t(payload.size()), clamped, retain)
            ->get_message_id();
    } catch (const mqtt::exception &error) {
        m_inbox->withdrawOwn(record);
        throw MqttError(mqttCallErrorText(error));
    }
}

// Connected is reported only while the link that came back is still up; a failed re-subscribe is reported
// as a problem beside it.
QCoro::Task<void> MqttSession::subscribeAgainThenReport()
{
    QPointer<MqttSession> self(this);
    const int losses = m_losses;
    QString failure;
    std::shared_ptr<PendingOutcome> pending;
    if (!m_filters.isEmpty() && m_client) {
        std::vector<std::string> topics;
        std::vector<int> qos;
        for (const Subscription &held : std::as_const(m_filters)) {
            topics.push_back(held.topic.toStdString());
            qos.push_back(held.qos);
        }
        try {
            const MqttInbox::CallGuard guard(*m_inbox);
            auto token = m_client->subscribe(mqtt::string_collection::create(topics), mqtt::iasync_client::qos_collection(qos));
            pending = waitForToken(token, kConnackWait, [topics](const mqtt::token &done, TokenOutcome &result) {
                const auto refused = [&](const std::string &topic) {
                    result.ok = false;
                    result.message = QStringLiteral("the broker refused %1").arg(QString::fromStdString(topic));
                };
                if (result.timedOut)
                    return;
                // A single refused filter fails the whole request; several come back with a code each.
                if (!result.ok)
                    return refused(topics.front());
                const std::vector<mqtt::ReasonCode> codes = done.get_subscribe_response().get_reason_codes();
                for (size_t i = 0; i < codes.size() && i < topics.size(); ++i)
                    if (isRefusedSubscription(int(codes[i])))
                        return refused(topics[i]);
            });
        } catch (const mqtt::exception &error) {
            failure = mqttCallErrorText(error).english();
        }
    }
    if (pending) {
        const TokenOutcome outcome = co_await pending->promise.future();
        if (!outcome.ok)
            failure = outcome.timedOut ? QStringLiteral("no answer from the broker") : outcome.message;
    }
    if (!self || m_cancelled || m_losses != losses)
        co_return;
    if (!failure.isEmpty())
        emit problem(QStringLiteral("subscribe again failed: ") + failure);
    watchLink();
    emit connected();
    emit reconnectFinished();
}

void MqttSession::onConnectionLost()
{
    // A link that is being replaced is lost already.
    if (m_reconnecting)
        return;
    m_keepAliveTimer.stop();
    ++m_losses;
    if (!m_autoReconnect) {
        emit disconnected();
        return;
    }
    m_reconnecting = true;
    emit reconnectStarted();
    reconnect();
}

void MqttSession::onBrokerDisconnect(const QString &reason)
{
    emit problem(QStringLiteral("the broker ended the connection: ") + reason);
    m_keepAliveTimer.stop();
    ++m_losses;
    // The state that `disconnected` leads to already says that a reconnect follows when it is on.
    emit disconnected();
    if (m_autoReconnect) {
        m_reconnecting = true;
        reconnect();
    }
}

void MqttSession::watchLink()
{
    if (m_keepAlive.count() == 0)
        return;
    m_probeAnswered.reset();
    m_sinceHeard.start();
    m_keepAliveTimer.start();
}

// Whatever the broker sends shows that the link carries: arrivals, and the answer to a probe, an
// UNSUBSCRIBE of a filter nobody holds, sent after half a period of silence. A probe unanswered for another
// half period ends the link. The answer is noted on the waiting thread, so that a busy GUI thread never
// mistakes a late look for silence.
void MqttSession::superviseLink()
{
    if (!m_handOverTimer.isActive())
        handOver();
    if (m_probeAnswered && *m_probeAnswered) {
        m_probeAnswered.reset();
        m_sinceHeard.start();
    }
    if (m_probeAnswered) {
        if (std::chrono::milliseconds(m_sinceProbe.elapsed()) >= m_keepAlive / 2)
            onLinkStalled();
        return;
    }
    if (std::chrono::milliseconds(m_sinceHeard.elapsed()) < m_keepAlive / 2)
        return;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    try {
        const MqttInbox::CallGuard guard(*m_inbox);
        waitForToken(m_client->unsubscribe(m_probeFilter.toStdString()), m_keepAlive,
                     [answered](const mqtt::token &, TokenOutcome &outcome) { *answered = !outcome.timedOut; });
    } catch (const mqtt::exception &) {
        return;
    }
    m_probeAnswered = std::move(answered);
    m_sinceProbe.start();
}

void MqttSession::onLinkStalled()
{
    m_keepAliveTimer.stop();
    ++m_losses;
    emit problem(QStringLiteral("no answer from the broker within the keep-alive period of %1 s").arg(m_keepAlive.count() / 1000));
    // What arrived before the silence still goes out.
    handOver();
    if (!m_autoReconnect) {
        releaseClient();
        emit disconnected();
        return;
    }
    m_reconnecting = true;
    emit reconnectStarted();
    reconnect();
}

// Every attempt takes a new client with the same settings (the client library cannot be told to give up a
// link that its keep-alive has not yet found dead, nor an attempt under way). The first attempt comes one
// reconnect delay after the loss was seen, each further one a delay after the one before it began (at once
// when that one took longer), until the broker accepts.
QCoro::Task<void> MqttSession::reconnect()
{
    QPointer<MqttSession> self(this);
    const int losses = m_losses;
    QDeadlineTimer nextAttempt(m_reconnectDelay, Qt::PreciseTimer);
    // What arrived before the loss still goes out.
    handOver();
    for (bool first = true;; first = false) {
        const auto gone = releaseClient();
        co_await gone->promise.future();
        if (!self || m_cancelled || m_losses != losses)
            co_return;
        if (const auto left = nextAttempt.remainingTimeAsDuration(); left.count() > 0) {
            QTimer pause;
            pause.setSingleShot(true);
            pause.setTimerType(Qt::PreciseTimer);
            pause.start(std::chrono::ceil<std::chrono::milliseconds>(left));
            co_await pause;
            if (!self || m_cancelled || m_losses != losses)
                co_return;
        }
        if (!first)
            emit reconnectStarted();
        nextAttempt.setRemainingTime(m_reconnectDelay, Qt::PreciseTimer);
        makeClient();
        TokenOutcome outcome;
        try {
            const MqttInbox::CallGuard guard(*m_inbox);
            m_pending = waitForToken(startConnect(), kConnackWait);
        } catch (const mqtt::exception &) {
            m_pending.reset();
        }
        if (m_pending)
            outcome = co_await m_pending->promise.future();
        if (!self || outcome.cancelled || m_cancelled || m_losses != losses)
            co_return;
        m_pending.reset();
        // A link that dropped again before the outcome came here counts as one more failed attempt.
        if (outcome.ok && m_client->is_connected()) {
            m_reconnecting = false;
            subscribeAgainThenReport();
            co_return;
        }
    }
}

void MqttSession::drainInbox()
{
    if (m_handOverTimer.isActive())
        return;
    // Under a flood every message would wake this thread on its own: hand-overs are spaced a millisecond
    // apart instead, so that each carries what arrived meanwhile.
    if (m_sinceHandOver.isValid() && m_sinceHandOver.nsecsElapsed() < kHandOverSpacing.count()) {
        m_handOverTimer.start();
        return;
    }
    handOver();
}

void MqttSession::handOver()
{
    m_sinceHandOver.start();
    std::vector<MqttInbox::Entry> entries = m_inbox->take();
    if (entries.empty())
        return;
    if (m_keepAliveTimer.isActive()) {
        m_probeAnswered.reset();
        m_sinceHeard.start();
    }
    MqttMessageBatch batch;
    batch.reserve(qsizetype(entries.size()));
    for (MqttInbox::Entry &entry : entries)
        batch.append(entry.own ? std::move(entry.own) : m_records.make(entry.arrival, entry.arrivedMsecs));
    m_inbox->giveBack(std::move(entries));
    emit messagesArrived(batch);
}
