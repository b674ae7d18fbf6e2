#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Looks for a password wherever it might have been written down: as it is, as UTF-16, base64 (both alphabets,
// at each alignment inside a longer text), hex in either case, or percent-encoded.
namespace secret_scan {

[[nodiscard]] QList<QByteArray> formsOf(const QString &secret);
// The first form of one of `secrets` found in `bytes`, or an empty text.
[[nodiscard]] QString formIn(const QByteArray &bytes, const QStringList &secrets);
// "<file>: <form>" for every regular file under `root` (hidden ones included) that holds a form of one of
// `secrets`; `scanned` counts the files read.
[[nodiscard]] QStringList filesHolding(const QString &root, const QStringList &secrets, int *scanned = nullptr);

} // namespace secret_scan
