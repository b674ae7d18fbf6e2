#include "support/secret_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>

namespace secret_scan {

QList<QByteArray> formsOf(const QString &secret)
{
    const QByteArray utf8 = secret.toUtf8();
    QList<QByteArray> forms{utf8,
                            QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2),
                            utf8.toHex(),
                            utf8.toHex().toUpper(),
                            QUrl::toPercentEncoding(secret)};
    // Inside a longer text the secret may start at any of three byte positions of a base64 group: the groups
    // that hold its bytes alone are the same whatever comes before or after it.
    for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        for (int shift = 0; shift < 3; ++shift) {
            const QByteArray encoded = (QByteArray(shift, 'x') + utf8).toBase64(alphabet | QByteArray::OmitTrailingEquals);
            const int from = shift == 0 ? 0 : 4;
            forms.append(encoded.mid(from, (encoded.size() - 4 - from) / 4 * 4));
        }
    }
    forms.removeAll(QByteArray());
    return forms;
}

QString formIn(const QByteArray &bytes, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        for (const QByteArray &form : formsOf(secret)) {
            if (bytes.contains(form))
                return QString::fromLatin1(form);
        }
    }
    return {};
}

QStringList filesHolding(const QString &root, const QStringList &secrets, int *scanned)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            found << file.fileName() + QStringLiteral(": unreadable");
            continue;
        }
        if (scanned)
            ++*scanned;
        const QString form = formIn(file.readAll(), secrets);
        if (!form.isEmpty())
            found << file.fileName() + QStringLiteral(": ") + form;
    }
    return found;
}

} // namespace secret_scan
