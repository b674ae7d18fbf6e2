#include "models/topic_filter.h"

#include <QStringList>

bool isValidTopicFilter(const QString &filter)
{
    if (filter.isEmpty() || filter.contains(QChar(0)))
        return false;
    const QStringList levels = filter.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString &level = levels[i];
        if (level.contains(QLatin1Char('#')) && (level != QLatin1String("#") || i != levels.size() - 1))
            return false;
        if (level.contains(QLatin1Char('+')) && level != QLatin1String("+"))
            return false;
    }
    return true;
}
