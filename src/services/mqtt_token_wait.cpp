/*
 * Runs blocking waits on the client library's tokens on a dedicated thread pool, so the caller
 * only receives a PendingOutcome to await. The pool is created once on first use and never
 * deleted. Each wait settles its PendingOutcome once, unless a cancel settled it first; then the
 * follow-up and result are dropped.
 */
#include "services/mqtt_token_wait.h"

#include <MQTTAsync.h>
#include <QThreadPool>
#include <mqtt/exception.h>
#include <mqtt/token.h>

QThreadPool &tokenWaitPool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        // At most 16 waits run at once and further ones queue; idle threads end after ten seconds.
        created->setMaxThreadCount(16);
        created->setExpiryTimeout(10000);
        return created;
    }();
    return *pool;
}

std::shared_ptr<PendingOutcome> waitForToken(std::shared_ptr<mqtt::token> token, std::chrono::milliseconds limit,
                                             TokenFollowUp then)
{
    auto pending = std::make_shared<PendingOutcome>();
    tokenWaitPool().start([pending, token = std::move(token), limit, then = std::move(then)] {
        TokenOutcome outcome;
        try {
            outcome.ok = token->wait_for(limit);
            outcome.timedOut = !outcome.ok;
        } catch (const mqtt::exception &error) {
            outcome.code = error.get_return_code();
            outcome.message = QString::fromStdString(error.get_message());
            // A failure whose message mentions "timeout" counts as timed out, like a false return
            // from wait_for.
            outcome.timedOut = outcome.code == MQTTASYNC_FAILURE && outcome.message.contains(QLatin1String("timeout"));
        }
        // settle() checks the flag again, since a cancel may still land between here and there.
        if (pending->settled)
            return;
        if (then)
            then(*token, outcome);
        pending->settle(outcome);
    });
    return pending;
}
