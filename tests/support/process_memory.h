#pragma once

#include <QByteArray>
#include <QFile>
#include <malloc.h>

// The test process's resident memory from /proc, in KiB: now, and the peak since the last reset.
namespace process_memory {

inline qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Returns freed heap to the system first, so that what was released shows.
inline qint64 residentKiB()
{
    malloc_trim(0);
    return statusKiB("VmRSS");
}

inline qint64 peakKiB()
{
    return statusKiB("VmHWM");
}

// Starts the peak over from the present resident size.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace process_memory
