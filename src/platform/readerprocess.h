#pragma once
// A reader process: the program started again to read an outside file with a library that
// crafted files can crash (FreeXL for .xls, OpenJPEG for JPEG 2000), so that a crash, a hang
// or a runaway allocation there ends only that process. What the readers share: the command
// (this executable, or a stand-in that tests put there), the confinement of the child, and
// the watch of its memory.
#include <QString>
#include <QStringList>

class QProcess;

namespace kv::outside {

struct ReaderCommand {
    QString program;       // empty: /proc/self/exe with the reader's own flag
    QStringList arguments; // a stand-in's arguments
};

// Sets `p` to run the command (this executable with `flag` when the command is empty) and
// confines the child: it ends with the program, leaves no core file, gets `cpuSeconds` of
// processor time (0: no limit) and `addressSpace` bytes of address space (not in address
// sanitizer builds, which reserve their shadow memory as address space).
void prepareReader(QProcess &p, const ReaderCommand &command, const char *flag, qint64 addressSpace, int cpuSeconds);

// Resident memory of a process in bytes (0 when it cannot be read).
qint64 residentBytes(qint64 pid);

} // namespace kv::outside
