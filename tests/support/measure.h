#pragma once
// What a test measures of its own process: the memory it holds now, for bounds on what a
// read keeps.
#include <QFile>
#include <unistd.h>

namespace kvtest {

// Resident memory of this process in bytes (0 when it cannot be read).
inline qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

} // namespace kvtest
