#pragma once

#include "l10n/user_text.h"

#include <QPromise>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;

namespace mqtt {
class token;
} // namespace mqtt

// The outcome of one awaited client operation.
struct TokenOutcome {
    bool ok = false;
    bool timedOut = false;
    bool cancelled = false;
    int code = 0;
    QString message;
    // Why a connect failed, for the user.
    UserText failure;
};

// The outcome of a wait that either the token's end or a cancel settles, whichever comes first.
struct PendingOutcome {
    std::atomic<bool> settled = false;
    QPromise<TokenOutcome> promise;

    PendingOutcome() { promise.start(); }

    void settle(const TokenOutcome &outcome)
    {
        bool expected = false;
        if (!settled.compare_exchange_strong(expected, true))
            return;
        promise.addResult(outcome);
        promise.finish();
    }
};

// Waiting on the client library's tokens blocks a thread; these threads do only that, and drop clients.
[[nodiscard]] QThreadPool &tokenWaitPool();

// Blocking follow-up work on a finished wait, which may amend its outcome.
using TokenFollowUp = std::function<void(const mqtt::token &, TokenOutcome &)>;

// Waits for the token on a pool thread at most `limit`; `then` runs there too unless the wait was settled
// (cancelled) meanwhile.
std::shared_ptr<PendingOutcome> waitForToken(std::shared_ptr<mqtt::token> token, std::chrono::milliseconds limit,
                                             TokenFollowUp then = {});
