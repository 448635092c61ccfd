#include "platform/excel/xlsprocess.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <freexl.h>

#include <cstdlib>
#include <cstring>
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

namespace kv::excel {

namespace {

constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;
constexpr const char *kReaderFlag = "--kv-xls-reader";
constexpr quint32 kMagic = 0x4B56584C; // "KVXL"
constexpr quint32 kEnd = 0x454E4421;   // "END!"
constexpr quint16 kVersion = 1;

struct ReaderCommand {
    QString program;
    QStringList arguments;
};

ReaderCommand &readerCommand()
{
    static ReaderCommand c;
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

// ---- the reader process: writes what it read to its standard output -----------------------

void writeRead(QDataStream &out, bool ok, const XlsRead &r)
{
    out << kMagic << kVersion << ok;
    if (!ok) {
        out << r.fault;
    } else {
        out << r.date1904 << quint32(r.sheets.size());
        for (const Sheet &s : r.sheets) {
            out << s.name << qint64(s.cellCount());
            s.forEachCell([&out](int row, int col, const Cell &c) {
                out << qint32(row) << qint32(col) << quint8(c.type) << c.text << c.number << c.date;
            });
        }
    }
    out << kEnd;
}

int readerMain(const char *path, qint64 cells, qint64 chars)
{
    ReadLimits limits;
    limits.cells = cells > 0 ? cells : limits.cells;
    limits.textChars = chars > 0 ? chars : limits.textChars;
    XlsRead r;
    const bool ok = readXlsHere(QFile::decodeName(path), limits, &r);
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly))
        return 2;
    QDataStream s(&out);
    s.setVersion(QDataStream::Qt_6_4);
    writeRead(s, ok, r);
    out.flush();
    return s.status() == QDataStream::Ok ? 0 : 3;
}

// Runs before main in every program that links this library: started as the reader, the
// program reads the file and ends here, before anything else of it starts.
__attribute__((constructor)) void readerEntry(int argc, char **argv, char **)
{
    if (argc == 5 && argv && argv[1] && std::strcmp(argv[1], kReaderFlag) == 0)
        std::_Exit(readerMain(argv[4], std::atoll(argv[2]), std::atoll(argv[3])));
}

// ---- the program's side ------------------------------------------------------------------

// What the reader handed back; false with *fault when it is not a whole answer.
bool parseAnswer(const QByteArray &data, const ReadLimits &limits, XlsRead *out)
{
    const QString damaged = QStringLiteral("读取程序的结果不完整或已损坏");
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    bool ok = false;
    in >> magic >> version >> ok;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion) {
        out->fault = damaged;
        return false;
    }
    if (!ok) {
        in >> out->fault;
        if (in.status() != QDataStream::Ok || out->fault.isEmpty())
            out->fault = damaged;
        return false;
    }
    quint32 sheets = 0;
    in >> out->date1904 >> sheets;
    qint64 cells = 0, chars = 0;
    for (quint32 i = 0; i < sheets && in.status() == QDataStream::Ok; ++i) {
        Sheet s;
        qint64 n = 0;
        in >> s.name >> n;
        if (n < 0 || cells + n > limits.cells) {
            out->fault = n < 0 ? damaged : cellLimitText(limits.cells);
            return false;
        }
        cells += n;
        for (qint64 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
            qint32 row = 0, col = 0;
            quint8 type = 0;
            Cell c;
            in >> row >> col >> type >> c.text >> c.number >> c.date;
            if (row < 1 || row > kMaxRow || col < 1 || col > kMaxCol || type > quint8(CellType::Error)) {
                out->fault = damaged;
                return false;
            }
            chars += c.text.size();
            if (chars > limits.textChars) {
                out->fault = textLimitText(limits.textChars);
                return false;
            }
            c.type = CellType(type);
            s.setCell(row, col, std::move(c));
        }
        out->sheets.push_back(std::move(s));
    }
    quint32 end = 0;
    in >> end;
    if (in.status() != QDataStream::Ok || end != kEnd) {
        out->sheets.clear();
        out->fault = damaged;
        return false;
    }
    return true;
}

// Resident memory of a process in bytes (0 when it cannot be read).
qint64 residentBytes(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

bool readXlsHere(const QString &path, const ReadLimits &limits, XlsRead *out)
{
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &h);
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
                if (++cells > limits.cells) {
                    out->fault = cellLimitText(limits.cells);
                    return false;
                }
                chars += cell.text.size();
                if (chars > limits.textChars) {
                    out->fault = textLimitText(limits.textChars);
                    return false;
                }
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
    const ReaderCommand &command = readerCommand();
    QProcess p;
    if (command.program.isEmpty()) {
        p.setProgram(QStringLiteral("/proc/self/exe"));
        p.setArguments({QString::fromLatin1(kReaderFlag)});
    } else {
        p.setProgram(command.program);
        p.setArguments(command.arguments);
    }
    p.setArguments(p.arguments() << QString::number(lim.cells) << QString::number(lim.textChars) << path);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 memory = lim.readerMemoryBytes;
    p.setChildProcessModifier([memory] {
        // Ends with the program; leaves no core file behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
#ifndef KV_ADDRESS_SANITIZER
        // A hard stop for address space well above the watched memory (the address sanitizer
        // reserves its shadow memory as address space, so its builds rely on the watch).
        const rlim_t space = rlim_t(memory) + (rlim_t(1) << 30);
        const rlimit as{space, space};
        ::setrlimit(RLIMIT_AS, &as);
#else
        (void)memory;
#endif
    });
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(10000)) {
        out->fault = QStringLiteral("无法启动xls读取程序：%1").arg(p.errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QString stop;
    while (!p.waitForFinished(25)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (options.progress && !options.progress(0, 0)) {
            out->cancelled = true;
            stop = cancelledText();
        } else if (clock.elapsed() > qint64(lim.readerSeconds) * 1000) {
            stop = QStringLiteral("读取超过 %1 秒的时间上限，已停止（文件可能已损坏）").arg(lim.readerSeconds);
        } else if (residentBytes(p.processId()) > lim.readerMemoryBytes) {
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
    if (answer.size() > lim.readerOutputBytes) {
        out->fault = QStringLiteral("读取结果超过 %1 MB 的上限，已停止").arg(lim.readerOutputBytes / (1024 * 1024));
        return false;
    }
    return parseAnswer(answer, lim, out);
}

} // namespace kv::excel
