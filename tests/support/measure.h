#pragma once
// What a test measures of its own process: the memory it holds now, for bounds on what a
// read keeps, and the processor time it has used, for bounds on the work a read does.
#include <QFile>
#include <ctime>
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

// Processor time this process has used, in milliseconds. A bound on it holds however busy
// the machine is, where a bound on the time passed would fail under load.
inline qint64 cpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Processor time used since it was made.
struct CpuTimer {
    qint64 started = cpuMs();
    qint64 elapsed() const { return cpuMs() - started; }
};

} // namespace kvtest
