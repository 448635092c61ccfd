#include "platform/excel/workbook.h"

#include "platform/excel/opcparts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>

namespace kv::excel {

namespace {

constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

const Cell &emptyCell()
{
    static const Cell c;
    return c;
}

// The attribute of a relationship id ("r:id", "r:embed"): the one of that local name in a namespace.
QString relAttr(const QXmlStreamReader &x, QLatin1StringView local)
{
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == local && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

using opc::Rel;

class XlsxReader {
public:
    XlsxReader(const QString &path, const ReadOptions &o) : path_(path), opt_(o) {}
    bool run(std::vector<Sheet> *sheets, int *active, bool *date1904, QStringList *log, QString *fault);

private:
    bool part(const QString &name, QByteArray *out, QString *fault, bool required = true);
    bool xmlError(const QXmlStreamReader &x, const QString &name, QString *fault);
    bool rels(const QString &part, QHash<QString, Rel> *out, QString *fault);
    bool styles(const QString &name, QString *fault);
    bool sharedStrings(const QString &name, QString *fault);
    bool sheet(const QString &name, Sheet *s, QString *fault);
    bool drawing(const QString &name, Sheet *s, QString *fault);

    QString path_;
    ReadOptions opt_;
    ZipReader zip_;
    std::vector<bool> dateStyle_;
    QStringList strings_;
    bool date1904_ = false;
    QStringList *log_ = nullptr;
};

bool XlsxReader::part(const QString &name, QByteArray *out, QString *fault, bool required)
{
    switch (zip_.read(name, out, opt_.entryLimit)) {
    case ZipReader::Result::Ok:
        return true;
    case ZipReader::Result::Missing:
        if (required)
            *fault = QStringLiteral("缺少部件 %1").arg(name);
        return false;
    case ZipReader::Result::TooLarge:
        *fault = QStringLiteral("部件 %1 解压后超过 %2 字节的上限").arg(name).arg(opt_.entryLimit);
        return false;
    case ZipReader::Result::Broken:
        *fault = QStringLiteral("部件 %1 已损坏或加密，无法解压").arg(name);
        return false;
    }
    return false;
}

bool XlsxReader::xmlError(const QXmlStreamReader &x, const QString &name, QString *fault)
{
    if (!x.hasError())
        return false;
    *fault = QStringLiteral("部件 %1 的XML有错：%2（第%3行）").arg(name, x.errorString()).arg(x.lineNumber());
    return true;
}

bool XlsxReader::rels(const QString &partName, QHash<QString, Rel> *out, QString *fault)
{
    QByteArray data;
    const QString name = opc::relsOf(partName);
    if (!part(name, &data, fault, false))
        return fault->isEmpty(); // no relationships is not an error
    QString error;
    if (opc::parseRels(data, partName, out, &error))
        return true;
    *fault = QStringLiteral("部件 %1 的XML有错：%2").arg(name, error);
    return false;
}

bool XlsxReader::styles(const QString &name, QString *fault)
{
    QByteArray data;
    if (!part(name, &data, fault, false))
        return fault->isEmpty();
    QHash<int, QString> formats;
    QXmlStreamReader x(data);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                formats.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                               x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                dateStyle_.push_back(isDateFormat(id, formats.value(id)));
                x.skipCurrentElement();
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return !xmlError(x, name, fault);
}

// Text of <t> elements inside the current element (a shared string <si> or an inline <is>):
// runs joined, phonetic runs (<rPh>) and phonetic settings left out.
QString richText(QXmlStreamReader &x)
{
    QString text;
    while (x.readNextStartElement()) {
        if (x.name() == QLatin1String("t"))
            text += x.readElementText();
        else if (x.name() == QLatin1String("r")) {
            while (x.readNextStartElement()) {
                if (x.name() == QLatin1String("t"))
                    text += x.readElementText();
                else
                    x.skipCurrentElement();
            }
        } else
            x.skipCurrentElement(); // rPh, phoneticPr
    }
    return text;
}

bool XlsxReader::sharedStrings(const QString &name, QString *fault)
{
    QByteArray data;
    if (!part(name, &data, fault, false))
        return fault->isEmpty();
    QXmlStreamReader x(data);
    if (x.readNextStartElement()) {
        while (x.readNextStartElement()) {
            if (x.name() == QLatin1String("si"))
                strings_ << richText(x);
            else
                x.skipCurrentElement();
        }
    }
    return !xmlError(x, name, fault);
}

bool XlsxReader::sheet(const QString &name, Sheet *s, QString *fault)
{
    QByteArray data;
    if (!part(name, &data, fault))
        return false;
    QXmlStreamReader x(data);
    int row = 0;
    QString drawingId;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto n = x.name();
        if (n == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            row = r > 0 ? r : row + 1;
            int col = 0;
            while (x.readNextStartElement()) {
                if (x.name() != QLatin1String("c")) {
                    x.skipCurrentElement();
                    continue;
                }
                const auto a = x.attributes();
                int cr = row, cc = col + 1;
                const auto ref = a.value(QLatin1String("r"));
                if (!ref.isEmpty() && !parseCellRef(ref.toString(), &cr, &cc)) {
                    x.skipCurrentElement();
                    continue;
                }
                col = cc;
                const QString t = a.value(QLatin1String("t")).toString();
                const int style = a.value(QLatin1String("s")).toInt();
                QString v, inlineText;
                bool hasV = false, hasInline = false;
                while (x.readNextStartElement()) {
                    if (x.name() == QLatin1String("v")) {
                        v = x.readElementText();
                        hasV = true;
                    } else if (x.name() == QLatin1String("is")) {
                        inlineText = richText(x);
                        hasInline = true;
                    } else
                        x.skipCurrentElement(); // f, extLst
                }
                Cell c;
                if (t == QLatin1String("inlineStr")) {
                    c.type = CellType::Text;
                    c.text = inlineText;
                } else if (!hasV && !hasInline) {
                    continue; // a styled empty cell
                } else if (t == QLatin1String("s")) {
                    bool ok = false;
                    const int i = v.toInt(&ok);
                    c.type = CellType::Text;
                    if (ok && i >= 0 && i < strings_.size())
                        c.text = strings_.at(i);
                    else {
                        c.type = CellType::Error;
                        c.text = QStringLiteral("#REF!");
                    }
                } else if (t == QLatin1String("str")) {
                    c.type = CellType::Text;
                    c.text = v;
                } else if (t == QLatin1String("b")) {
                    c.type = CellType::Bool;
                    c.number = v.trimmed() == QLatin1String("1") ? 1 : 0;
                } else if (t == QLatin1String("e")) {
                    c.type = CellType::Error;
                    c.text = v;
                } else if (t == QLatin1String("d")) {
                    QDateTime d = QDateTime::fromString(v.trimmed(), Qt::ISODate);
                    if (!d.isValid())
                        d = QDateTime(QDate::fromString(v.trimmed(), Qt::ISODate), QTime(0, 0));
                    c.type = d.isValid() ? CellType::Date : CellType::Error;
                    c.date = d;
                    c.number = d.isValid() ? dateTimeToSerial(d, date1904_) : 0;
                    if (!d.isValid())
                        c.text = QStringLiteral("#VALUE!");
                } else {
                    bool ok = false;
                    const double d = v.trimmed().toDouble(&ok);
                    if (!ok) {
                        c.type = CellType::Error;
                        c.text = QStringLiteral("#VALUE!");
                    } else if (style >= 0 && size_t(style) < dateStyle_.size() && dateStyle_[size_t(style)]) {
                        c.date = serialToDateTime(d, date1904_);
                        c.type = c.date.isValid() ? CellType::Date : CellType::Number;
                        c.number = d;
                    } else {
                        c.type = CellType::Number;
                        c.number = d;
                    }
                }
                if (cr <= kMaxRow && cc <= kMaxCol)
                    s->setCell(cr, cc, std::move(c));
            }
        } else if (n == QLatin1String("drawing")) {
            drawingId = relAttr(x, QLatin1StringView("id"));
        }
    }
    if (xmlError(x, name, fault))
        return false;
    if (!opt_.pictures || drawingId.isEmpty())
        return true;
    QHash<QString, Rel> sheetRels;
    if (!rels(name, &sheetRels, fault))
        return false;
    const Rel d = sheetRels.value(drawingId);
    if (d.target.isEmpty() || !zip_.contains(d.target))
        return true;
    return drawing(d.target, s, fault);
}

bool XlsxReader::drawing(const QString &name, Sheet *s, QString *fault)
{
    QByteArray data;
    if (!part(name, &data, fault))
        return false;
    QHash<QString, Rel> drawingRels;
    if (!rels(name, &drawingRels, fault))
        return false;
    QXmlStreamReader x(data);
    int depth = 0, anchorDepth = -1;
    int row = -1, col = -1;
    bool inFrom = false;
    QString embed;
    auto finish = [&]() {
        const Rel r = drawingRels.value(embed);
        if (embed.isEmpty() || r.target.isEmpty() || row < 0 || col < 0)
            return true;
        Picture p;
        p.row = row + 1;
        p.col = col + 1;
        p.name = r.target;
        QString f;
        if (!part(r.target, &p.data, &f)) {
            *log_ << QStringLiteral("图片 %1 无法读取：%2").arg(r.target, f);
            return true;
        }
        s->pictures << p;
        return true;
    };
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            const auto n = x.name();
            if (n == QLatin1String("twoCellAnchor") || n == QLatin1String("oneCellAnchor")) {
                anchorDepth = depth;
                row = col = -1;
                embed.clear();
            } else if (anchorDepth > 0 && n == QLatin1String("from")) {
                inFrom = true;
            } else if (inFrom && n == QLatin1String("row")) {
                row = x.readElementText().trimmed().toInt();
                --depth;
            } else if (inFrom && n == QLatin1String("col")) {
                col = x.readElementText().trimmed().toInt();
                --depth;
            } else if (anchorDepth > 0 && n == QLatin1String("blip")) {
                embed = relAttr(x, QLatin1StringView("embed"));
            }
        } else if (x.isEndElement()) {
            const auto n = x.name();
            if (n == QLatin1String("from"))
                inFrom = false;
            if (depth == anchorDepth) {
                finish();
                anchorDepth = -1;
            }
            --depth;
        }
    }
    return !xmlError(x, name, fault);
}

bool XlsxReader::run(std::vector<Sheet> *sheets, int *active, bool *date1904, QStringList *log, QString *fault)
{
    log_ = log;
    if (!zip_.open(path_)) {
        *fault = QStringLiteral("文件不是有效的xlsx工作簿（不是zip压缩包或压缩包已损坏）");
        return false;
    }
    // The workbook part from the package relationships, else its usual place.
    QString bookName = QStringLiteral("xl/workbook.xml");
    QHash<QString, Rel> pkg;
    if (!rels(QString(), &pkg, fault))
        return false;
    for (const Rel &r : std::as_const(pkg))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            bookName = r.target;
    QByteArray book;
    if (!part(bookName, &book, fault))
        return false;
    QHash<QString, Rel> bookRels;
    if (!rels(bookName, &bookRels, fault))
        return false;

    opc::BookInfo info;
    QString error;
    if (!opc::parseWorkbook(book, &info, &error)) {
        *fault = QStringLiteral("部件 %1 的XML有错：%2").arg(bookName, error);
        return false;
    }
    date1904_ = info.date1904;
    const QList<opc::SheetRef> &refs = info.sheets;
    const int activeTab = info.activeTab;
    if (refs.isEmpty()) {
        *fault = QStringLiteral("工作簿中没有工作表");
        return false;
    }
    for (const Rel &r : std::as_const(bookRels)) {
        if (r.type.endsWith(QLatin1String("/styles")) && !styles(r.target, fault))
            return false;
        if (r.type.endsWith(QLatin1String("/sharedStrings")) && !sharedStrings(r.target, fault))
            return false;
    }
    for (const opc::SheetRef &ref : refs) {
        const Rel r = bookRels.value(ref.rid);
        Sheet s;
        s.name = ref.name;
        if (r.type.endsWith(QLatin1String("/worksheet"))) {
            if (!sheet(r.target, &s, fault))
                return false;
        } else {
            *log << QStringLiteral("工作表“%1”不是普通工作表，未读取").arg(ref.name);
        }
        sheets->push_back(std::move(s));
    }
    *active = (activeTab >= 0 && activeTab < int(sheets->size())) ? activeTab : 0;
    *date1904 = date1904_;
    return true;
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

} // namespace

QString Picture::extension() const
{
    return QFileInfo(name).suffix().toLower();
}

bool Picture::isMetafile() const
{
    const QString e = extension();
    return e == QLatin1String("emf") || e == QLatin1String("wmf");
}

const Cell &Sheet::cell(int row, int col) const
{
    if (row < 1 || col < 1 || size_t(row) > rows_.size())
        return emptyCell();
    const auto &r = rows_[size_t(row - 1)];
    if (size_t(col) > r.size())
        return emptyCell();
    return r[size_t(col - 1)];
}

const Picture *Sheet::pictureAt(int row, int col) const
{
    for (const Picture &p : pictures)
        if (p.row == row && p.col == col)
            return &p;
    return nullptr;
}

void Sheet::setCell(int row, int col, Cell c)
{
    if (row < 1 || col < 1)
        return;
    if (size_t(row) > rows_.size())
        rows_.resize(size_t(row));
    auto &r = rows_[size_t(row - 1)];
    if (size_t(col) > r.size())
        r.resize(size_t(col));
    r[size_t(col - 1)] = std::move(c);
    columns_ = qMax(columns_, col);
}

bool Workbook::load(const QString &path, QString *error, const ReadOptions &options)
{
    *this = Workbook();
    path_ = path;
    QString fault;
    QFile f(path);
    if (!f.exists())
        fault = QStringLiteral("文件不存在");
    else if (!f.open(QIODevice::ReadOnly))
        fault = QStringLiteral("文件无法打开：%1").arg(f.errorString());
    if (fault.isEmpty()) {
        const QByteArray head = f.read(8);
        f.close();
        bool ok = false;
        if (head.startsWith("PK")) {
            format_ = Format::Xlsx;
            ok = loadXlsx(&fault, options);
        } else if (head.startsWith("\xD0\xCF\x11\xE0")) {
            format_ = Format::Xls;
            ok = loadXls(&fault);
        } else {
            fault = QStringLiteral("文件不是Excel工作簿（既不是xlsx也不是xls格式）");
        }
        if (ok && sheets_.empty()) {
            fault = QStringLiteral("工作簿中没有工作表");
            ok = false;
        }
        if (ok)
            return true;
    }
    const QStringList keep = log_;
    *this = Workbook();
    log_ = keep;
    path_ = path;
    if (error)
        *error = readErrorText(path, fault);
    return false;
}

bool Workbook::loadXlsx(QString *fault, const ReadOptions &o)
{
    XlsxReader r(path_, o);
    return r.run(&sheets_, &active_, &date1904_, &log_, fault);
}

bool Workbook::loadXls(QString *fault)
{
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path_).constData(), &h);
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
        *fault = rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? QStringLiteral("文件已加密（有密码保护）或不是xls工作簿，不能读取")
                                                       : freexlFault(rc);
        return false;
    }
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *fault = QStringLiteral("文件已加密（有密码保护），不能读取");
        return false;
    }
    if (freexl_get_info(h, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        date1904_ = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned short i = 0; i < count; ++i) {
        Sheet s;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(h, i, &name) == FREEXL_OK && name)
            s.name = QString::fromUtf8(name);
        if (freexl_select_active_worksheet(h, i) != FREEXL_OK) {
            *fault = QStringLiteral("工作表 %1 无法读取").arg(i + 1);
            return false;
        }
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
            *fault = QStringLiteral("工作表“%1”无法读取").arg(s.name);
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
                    cell.number = d.isValid() ? dateTimeToSerial(d, date1904_) : 0;
                    break;
                }
                case FREEXL_CELL_TIME:
                    cell.type = CellType::Text;
                    cell.text = QString::fromUtf8(v.value.text_value);
                    break;
                default:
                    continue;
                }
                s.setCell(int(r) + 1, int(c) + 1, std::move(cell));
            }
        }
        sheets_.push_back(std::move(s));
    }
    active_ = 0;
    log_ << QStringLiteral("xls工作簿的活动工作表无法确定，读取第一个工作表“%1”").arg(sheets_.empty() ? QString() : sheets_.front().name);
    return true;
}

QString readErrorText(const QString &path, const QString &fault)
{
    return QStringLiteral("读取Excel文件“%1”出错：%2").arg(QFileInfo(path).fileName(), fault);
}

} // namespace kv::excel
