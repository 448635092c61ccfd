/*
 * Prepares a confined child process and reads its memory use; prepareReader() only configures the
 * QProcess, and the limits are set by the modifier, which runs in the child before the new program
 * is loaded and so leaves this process unlimited.
 */
#include "platform/readerprocess.h"

#include <QFile>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ADDRESS_SANITIZER 1
#endif
#endif

namespace kv::outside {

void prepareReader(QProcess &p, const ReaderCommand &command, const char *flag, qint64 addressSpace, int cpuSeconds)
{
    if (command.program.isEmpty()) {
        p.setProgram(QStringLiteral("/proc/self/exe"));
        p.setArguments({QString::fromLatin1(flag)});
    } else {
        p.setProgram(command.program);
        p.setArguments(command.arguments);
    }
    p.setChildProcessModifier([addressSpace, cpuSeconds] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (cpuSeconds > 0) {
            // Processor time only: a child that merely waits uses none, so callers need a clock of
            // their own.
            const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
            ::setrlimit(RLIMIT_CPU, &cpu);
        }
#ifndef KV_ADDRESS_SANITIZER
        const rlimit as{rlim_t(addressSpace), rlim_t(addressSpace)};
        ::setrlimit(RLIMIT_AS, &as);
#else
        (void)addressSpace;
#endif
    });
}

qint64 residentBytes(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    // statm counts in pages, resident ones second: 300 pages of 4096 bytes give 1228800.
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace kv::outside
