#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Flips one bit inside the second frame of a box file, as a bad disk sector would: that frame's checksum no
// longer matches, the frames around it stay whole. False when the file cannot be read or written.
inline bool damageSecondFrame(const QString &boxPath)
{
    QFile file(boxPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.size() < 4)
        return false;
    const qint64 second = qint64(quint8(bytes[0])) | qint64(quint8(bytes[1])) << 8 | qint64(quint8(bytes[2])) << 16;
    if (second + 20 >= bytes.size())
        return false;
    bytes[second + 20] = char(bytes[second + 20] ^ 0x01);
    return file.seek(0) && file.write(bytes) == bytes.size();
}
