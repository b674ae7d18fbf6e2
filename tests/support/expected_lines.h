#pragma once

#include "utils/format_payload.h"

// The first lines of `full` as formatPayloadLines defines them: the oracle the payload tests and the fuzzer share.
inline BoundedText expectedLines(const QString &full, qsizetype maxLines, qsizetype maxChars)
{
    BoundedText expected{full, false};
    qsizetype lineFeeds = 0;
    for (qsizetype i = 0; i < full.size(); ++i) {
        if (full[i] == u'\n' && ++lineFeeds == maxLines && i + 1 < full.size()) {
            expected = {full.left(i), true};
            break;
        }
    }
    if (expected.text.size() > maxChars) {
        expected.text.truncate(maxChars);
        if (!expected.text.isEmpty() && expected.text.back().isHighSurrogate())
            expected.text.chop(1);
        expected.cut = true;
    }
    return expected;
}
