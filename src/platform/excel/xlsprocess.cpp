/*
 * Reads an .xls workbook in a child process and gets its cells back as one packed byte array.
 * readXlsIsolated starts the child with the flag, the limits and the path, and watches it. In the
 * child, readerEntry sees the flag before main and goes through readerMain to readXlsHere, which
 * walks the sheets with FreeXL. answerOf packs the result and parseAnswer unpacks and checks it on
 * the other side, so the two must change together. Faults that the read itself finds travel inside
 * the answer; the exit code tells whether the answer was written out.
 */
#include "platform/excel/xlsprocess.h"

#include "platform/readerprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <freexl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kv::excel {

namespace {

// Highest 1-based row and column that parseAnswer accepts. readXlsHere stops after as many rows,
// so it gives none that would be turned down later.
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;
constexpr const char *kReaderFlag = "--kv-xls-reader";
constexpr quint32 kMagic = 0x4B56584C; // "KVXL"
constexpr quint32 kEnd = 0x454E4421;   // "END!"
constexpr quint16 kVersion = 2;

// Built on first use, so it does not depend on the order in which static objects are set up.
outside::ReaderCommand &readerCommand()
{
    static outside::ReaderCommand c;
    return c;
}

QString freexlFault(int rc)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("文件不是有效的xls工作簿");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有工作簿数据（可能已加密）");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("文件的字符集无法识别");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("文件结构严重损坏（疑似伪造）");
    default:
        return QStringLiteral("xls文件已损坏（错误代码 %1）").arg(rc);
    }
}

QString cellLimitText(qint64 cells) { return QStringLiteral("工作簿的单元格超过 %1 个的上限").arg(cells); }
QString textLimitText(qint64 chars) { return QStringLiteral("工作簿中的文字超过 %1 个字符的上限").arg(chars); }

// ---- the answer: what the reader read, in the layout of this machine ----------------------
//
// The reader is this same program on this same machine, so numbers go in their own layout:
// the header (magic, version, ok), then the fault text, or the date system and the sheets:
// name, cell count and per cell its row, column and type with the text (Text, Error), the
// number (Number, Bool, Date) and the day and time (Date). A text is its length in UTF-16
// units and the units. The program's side checks every length against what is left.

class AnswerWriter {
public:
    // Appends the raw bytes of v, so the size of T is part of the layout. Callers cast to a fixed
    // width for this reason: a size put as quint32 must be taken back as quint32.
    template <typename T> void put(T v) { out_.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void text(const QString &t)
    {
        // The length counts units, not bytes: a text of 3 units takes 4 + 3 * 2 = 10 bytes.
        put(quint32(t.size()));
        out_.append(reinterpret_cast<const char *>(t.utf16()), t.size() * qsizetype(sizeof(char16_t)));
    }
    const QByteArray &bytes() const { return out_; }

private:
    QByteArray out_;
};

// These two decide which fields follow a cell's type, for answerOf and parseAnswer alike. A test
// written out on one side alone could shift everything after that cell.
bool hasText(CellType t) { return t == CellType::Text || t == CellType::Error; }
bool hasNumber(CellType t) { return t == CellType::Number || t == CellType::Bool || t == CellType::Date; }

QByteArray answerOf(bool ok, const XlsRead &r)
{
    AnswerWriter w;
    w.put(kMagic);
    w.put(kVersion);
    w.put(quint8(ok));
    if (!ok) {
        w.text(r.fault);
    } else {
        w.put(quint8(r.date1904));
        w.put(quint32(r.sheets.size()));
        for (const Sheet &s : r.sheets) {
            w.text(s.name);
            // parseAnswer reads exactly this many cells before it looks for the next sheet, so the
            // count must match what forEachCell visits.
            w.put(qint64(s.cellCount()));
            s.forEachCell([&w](int row, int col, const Cell &c) {
                w.put(qint32(row));
                w.put(qint32(col));
                w.put(quint8(c.type));
                if (hasText(c.type))
                    w.text(c.text);
                if (hasNumber(c.type))
                    w.put(c.number);
                if (c.type == CellType::Date) {
                    w.put(qint64(c.date.date().toJulianDay()));
                    w.put(qint32(c.date.time().msecsSinceStartOfDay()));
                }
            });
        }
    }
    w.put(kEnd);
    return w.bytes();
}

// Reads the answer from its start; every read is checked against what is left.
class AnswerReader {
public:
    // Keeps pointers into data and no copy, so the array must outlive the reader.
    explicit AnswerReader(const QByteArray &data) : at_(data.constData()), end_(data.constData() + data.size()) {}
    template <typename T> bool take(T *v)
    {
        if (end_ - at_ < qsizetype(sizeof(T)))
            return false;
        std::memcpy(v, at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool text(QString *t)
    {
        quint32 units = 0;
        // Divides what is left instead of multiplying the length. With 7 bytes left, 7 / 2 = 3
        // units fit, and a length of 4 is refused before a text is built.
        if (!take(&units) || quint64(end_ - at_) / sizeof(char16_t) < units)
            return false;
        *t = QString(reinterpret_cast<const QChar *>(at_), qsizetype(units));
        at_ += qsizetype(units) * qsizetype(sizeof(char16_t));
        return true;
    }
    bool atEnd() const { return at_ == end_; }

private:
    const char *at_;
    const char *end_;
};

// ---- the reader process: writes what it read to its standard output -----------------------

int readerMain(const char *path, qint64 cells, qint64 chars)
{
    ReadLimits limits;
    // A limit of zero or less keeps the default of ReadLimits. An argument that is not a number
    // ends up here too, as atoll makes it 0.
    limits.cells = cells > 0 ? cells : limits.cells;
    limits.textChars = chars > 0 ? chars : limits.textChars;
    XlsRead r;
    // A failed read is not a failed process: the fault goes into the answer and the exit code
    // stays 0, so the user gets the precise reason.
    const bool ok = readXlsHere(QFile::decodeName(path), limits, &r);
    const QByteArray answer = answerOf(ok, r);
    // write may take less than it is offered. If it takes 65536 of 100000 bytes, the next turn
    // sends the remaining 34464.
    for (qsizetype at = 0; at < answer.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, answer.constData() + at, size_t(answer.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 3;
        at += n;
    }
    return 0;
}

// Runs before main in every program that links this library: started as the reader, the
// program reads the file and ends here, before anything else of it starts.
__attribute__((constructor)) void readerEntry(int argc, char **argv, char **)
{
    // The five are the program name, flag, cell limit, text limit and path, in the order
    // readXlsIsolated passes them. No QCoreApplication exists yet, so what readerMain calls must
    // work without one. _Exit skips static destructors and atexit handlers.
    if (argc == 5 && argv && argv[1] && std::strcmp(argv[1], kReaderFlag) == 0)
        std::_Exit(readerMain(argv[4], std::atoll(argv[2]), std::atoll(argv[3])));
}

// ---- the program's side ------------------------------------------------------------------

// What the reader handed back; false with *fault when it is not a whole answer.
bool parseAnswer(const QByteArray &data, const ReadLimits &limits, XlsRead *out)
{
    const QString damaged = QStringLiteral("读取程序的结果不完整或已损坏");
    AnswerReader in(data);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 ok = 0;
    if (!in.take(&magic) || !in.take(&version) || !in.take(&ok) || magic != kMagic || version != kVersion) {
        out->fault = damaged;
        return false;
    }
    if (!ok) {
        if (!in.text(&out->fault) || out->fault.isEmpty())
            out->fault = damaged;
        return false;
    }
    quint8 date1904 = 0;
    quint32 sheets = 0;
    // From here on, whole turns false at the first value that is missing or out of range. The
    // loops then end, and the check at the bottom drops the sheets already taken.
    bool whole = in.take(&date1904) && in.take(&sheets);
    out->date1904 = date1904 != 0;
    qint64 cells = 0, chars = 0;
    for (quint32 i = 0; whole && i < sheets; ++i) {
        Sheet s;
        qint64 n = 0;
        if (!in.text(&s.name) || !in.take(&n) || n < 0) {
            whole = false;
            break;
        }
        if (cells + n > limits.cells) {
            out->sheets.clear();
            out->fault = cellLimitText(limits.cells);
            return false;
        }
        cells += n;
        for (qint64 k = 0; whole && k < n; ++k) {
            qint32 row = 0, col = 0;
            quint8 type = 0;
            Cell c;
            whole = in.take(&row) && in.take(&col) && in.take(&type) && row >= 1 && row <= kMaxRow && col >= 1
                    && col <= kMaxCol && type <= quint8(CellType::Error);
            if (!whole)
                break;
            c.type = CellType(type);
            if (hasText(c.type))
                whole = in.text(&c.text);
            if (whole && hasNumber(c.type))
                whole = in.take(&c.number);
            if (whole && c.type == CellType::Date) {
                qint64 day = 0;
                qint32 msecs = 0;
                // A day has 24 * 60 * 60 * 1000 = 86400000 milliseconds, so 86399999 is the last
                // value taken.
                whole = in.take(&day) && in.take(&msecs) && msecs >= 0 && msecs < 86'400'000;
                if (whole)
                    c.date = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs));
            }
            // Counted before setCell, because the text is moved away there. Sheet names do not
            // count towards this limit, here or in readXlsHere.
            chars += c.text.size();
            if (whole && chars > limits.textChars) {
                out->sheets.clear();
                out->fault = textLimitText(limits.textChars);
                return false;
            }
            if (whole)
                s.setCell(row, col, std::move(c));
        }
        if (whole)
            out->sheets.push_back(std::move(s));
    }
    quint32 end = 0;
    // The end mark must be there and nothing may follow it: surplus bytes mean that the two sides
    // disagree about the layout.
    if (!whole || !in.take(&end) || end != kEnd || !in.atEnd()) {
        out->sheets.clear();
        out->fault = damaged;
        return false;
    }
    return true;
}

} // namespace

// After a fault, out may still hold the sheets read before it, so callers must go by the return
// value. answerOf does, and leaves them out.
bool readXlsHere(const QString &path, const ReadLimits &limits, XlsRead *out)
{
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &h);
    // Closes the handle on every return below. It has its own copy of h, so it must be made after
    // freexl_open has filled h in.
    struct Closer {
        const void *h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer{h};
    if (rc != FREEXL_OK) {
        // A protected workbook (or an encrypted .xlsx, which is a compound file too) has no
        // readable workbook stream.
        out->fault = rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? QStringLiteral("文件已加密（有密码保护）或不是xls工作簿，不能读取")
                                                           : freexlFault(rc);
        return false;
    }
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        out->fault = QStringLiteral("文件已加密（有密码保护），不能读取");
        return false;
    }
    // Must come before the cells, since dateTimeToSerial below needs the date system.
    if (freexl_get_info(h, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        out->date1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    qint64 cells = 0, chars = 0;
    for (unsigned short i = 0; i < count; ++i) {
        Sheet s;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(h, i, &name) == FREEXL_OK && name)
            s.name = QString::fromUtf8(name);
        if (freexl_select_active_worksheet(h, i) != FREEXL_OK) {
            out->fault = QStringLiteral("工作表 %1 无法读取").arg(i + 1);
            return false;
        }
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
            out->fault = QStringLiteral("工作表“%1”无法读取").arg(s.name);
            return false;
        }
        for (unsigned int r = 0; r < rows && r < unsigned(kMaxRow); ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                // A cell that cannot be read is left out and does not end the read. Neither it nor
                // a cell of a type not listed below counts towards the limit.
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                Cell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.type = CellType::Number;
                    cell.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.type = CellType::Number;
                    cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.type = CellType::Text;
                    cell.text = QString::fromUtf8(v.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                // These values come as text. Date with time is tried first, then a bare date,
                // which gets 00:00. Text that fits neither pattern is kept as a Text cell.
                case FREEXL_CELL_DATETIME: {
                    const QString t = QString::fromUtf8(v.value.text_value);
                    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    if (!d.isValid())
                        d = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                    cell.type = d.isValid() ? CellType::Date : CellType::Text;
                    cell.date = d;
                    cell.text = d.isValid() ? QString() : t;
                    cell.number = d.isValid() ? dateTimeToSerial(d, out->date1904) : 0;
                    break;
                }
                case FREEXL_CELL_TIME:
                    cell.type = CellType::Text;
                    cell.text = QString::fromUtf8(v.value.text_value);
                    break;
                default:
                    continue;
                }
                // Raised before the test, so a workbook with exactly the limit passes: with a
                // limit of 100, the 101st cell fails.
                if (++cells > limits.cells) {
                    out->fault = cellLimitText(limits.cells);
                    return false;
                }
                chars += cell.text.size();
                if (chars > limits.textChars) {
                    out->fault = textLimitText(limits.textChars);
                    return false;
                }
                // FreeXL counts from 0 and the sheet from 1: r = 0, c = 2 goes to row 1, column 3.
                s.setCell(int(r) + 1, int(c) + 1, std::move(cell));
            }
        }
        out->sheets.push_back(std::move(s));
    }
    return true;
}

void setXlsReaderCommand(const QString &program, const QStringList &arguments)
{
    readerCommand() = {program, arguments};
}

bool readXlsIsolated(const QString &path, const ReadOptions &options, XlsRead *out)
{
    const ReadLimits &lim = options.limits;
    QProcess p;
    // A hard stop for address space well above the watched memory.
    outside::prepareReader(p, readerCommand(), kReaderFlag, lim.readerMemoryBytes + (1ll << 30), 0);
    // Adds to the arguments prepareReader has set, so it must come after that call. readerEntry
    // expects this order.
    p.setArguments(p.arguments() << QString::number(lim.cells) << QString::number(lim.textChars) << path);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(10000)) {
        out->fault = QStringLiteral("无法启动xls读取程序：%1").arg(p.errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QString stop;
    // Each turn waits up to 25 ms, and meanwhile QProcess empties the pipe into its buffer.
    // Otherwise the reader would block on a full pipe and not end.
    while (!p.waitForFinished(25)) {
        if (p.state() == QProcess::NotRunning)
            break;
        // The first reason that applies wins: cancel, time, memory, output. Only the first sets
        // cancelled, which lets the caller tell it from a fault.
        if (options.progress && !options.progress(0, 0)) {
            out->cancelled = true;
            stop = cancelledText();
        } else if (clock.elapsed() > qint64(lim.readerSeconds) * 1000) {
            stop = QStringLiteral("读取超过 %1 秒的时间上限，已停止（文件可能已损坏）").arg(lim.readerSeconds);
        } else if (outside::residentBytes(p.processId()) > lim.readerMemoryBytes) {
            stop = QStringLiteral("读取所需内存超过 %1 MB 的上限，已停止（文件可能已损坏或是伪造的）")
                       .arg(lim.readerMemoryBytes / (1024 * 1024));
        } else if (p.bytesAvailable() > lim.readerOutputBytes) {
            stop = QStringLiteral("读取结果超过 %1 MB 的上限，已停止").arg(lim.readerOutputBytes / (1024 * 1024));
        }
        if (!stop.isEmpty()) {
            p.kill();
            p.waitForFinished(5000);
            out->fault = stop;
            return false;
        }
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out->fault = QStringLiteral("读取程序异常终止（文件可能已损坏或是伪造的）");
        return false;
    }
    const QByteArray answer = p.readAllStandardOutput();
    // Checked again, since the reader may have written its last bytes and ended after the loop
    // last looked.
    if (answer.size() > lim.readerOutputBytes) {
        out->fault = QStringLiteral("读取结果超过 %1 MB 的上限，已停止").arg(lim.readerOutputBytes / (1024 * 1024));
        return false;
    }
    return parseAnswer(answer, lim, out);
}

} // namespace kv::excel
