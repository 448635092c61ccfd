#pragma once
// .xls workbooks are read by FreeXL, a library that reads crafted files out of bounds. So the
// program reads them in a separate process of its own, with limits of memory, time and
// output: the executable is started again with a reader argument (a hook that runs before
// main in every program that links this library answers it), reads the file with FreeXL and
// hands the cells back through a pipe. A crash, a hang or a limit there becomes a message for
// the user; the program goes on.
//
// Only the .xls reader is isolated: the .xlsx reader is our own over minizip and
// QXmlStreamReader, reading within declared limits; the picture libraries are hardened and
// read within pixel and memory limits (platform/picture).
#include "platform/excel/workbook.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kv::excel {

struct XlsRead {
    std::vector<Sheet> sheets;
    bool date1904 = false;
    QString fault;          // why it failed, for readErrorText
    bool cancelled = false; // the progress asked to stop
};

// Reads an .xls file with FreeXL in this process, within the cell and text limits.
bool readXlsHere(const QString &path, const ReadLimits &limits, XlsRead *out);
// Reads an .xls file in the reader process, within the reader's limits of memory, time and
// output; `options.progress` is asked while it runs (0 of 0: the share is not known) and may
// cancel it.
bool readXlsIsolated(const QString &path, const ReadOptions &options, XlsRead *out);

// The reader process: by default this executable (/proc/self/exe) with the reader argument.
// Tests put a stand-in here (a crashing, hanging or over-allocating program); its arguments
// come first, then the cell limit, the text limit and the file. An empty program restores
// the default.
void setXlsReaderCommand(const QString &program, const QStringList &arguments = {});

} // namespace kv::excel
