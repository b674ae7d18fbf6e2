#pragma once

#include "utils/format_payload.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// formatPayload for the views (the singleton `PayloadFormatter`): the whole text for copying or "show all", and the
// first lines of it for a card. Formats are member indices of DisplayFormat.
class PayloadFormatter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PayloadFormatter(QObject *parent = nullptr);

    // The whole formatted text (bounded as formatPayload bounds it).
    [[nodiscard]] Q_INVOKABLE QString format(const QByteArray &payload, int format) const;
    // {text, cut}: the first `maxLines` lines of the formatted text, at most `maxChars` characters (256 per line when
    // left out), and whether the text goes on.
    [[nodiscard]] Q_INVOKABLE QVariantMap formatLines(const QByteArray &payload, int format, int maxLines,
                                                      int maxChars = -1) const;
};
