/*
 * Turns an Excel file into sheets of cells and pictures and answers lookups on them.
 * Workbook::load picks the format from the first bytes of the file and passes the path on to the
 * xlsx or the xls route. The xlsx route follows relationships from the package to the workbook
 * part, fills the style and shared-string tables, and only then walks the sheets, because cells
 * point into both tables by index. A failure comes back as false with a fault text, and load then
 * drops the sheets and adds the file name to the message. Sheet stores only present cells, kept
 * sorted so that lookups can use binary search.
 */
#include "platform/excel/workbook.h"

#include "platform/excel/opcparts.h"
#include "platform/excel/xlsprocess.h"
#include "platform/outsidefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>

namespace kv::excel {

namespace {

// The size of an xlsx worksheet, whose last cell is XFD1048576. The sheet parser drops cells
// beyond it; Sheet::setCell itself checks only the lower bounds.
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

// Sheet::cell returns a reference, so a lookup that finds nothing needs an object that outlives
// the call. This one lives until the program ends and is shared by all such lookups.
const Cell &emptyCell()
{
    static const Cell c;
    return c;
}

// The attribute of a relationship id ("r:id", "r:embed"): the one of that local name in a namespace.
QString relAttr(const QXmlStreamReader &x, QLatin1StringView local)
{
    // The prefix is free for the writer of the file to choose, so the test is on the namespace. A
    // plain "id" attribute has no namespace and is passed over, even when it stands before "r:id".
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == local && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

using opc::Rel;

// Good for one run: the counters and tables are filled as parts are read and are not reset. The
// limits therefore hold for the workbook as a whole, except those that name one part or one sheet.
class XlsxReader {
public:
    XlsxReader(const QString &path, const ReadOptions &o) : path_(path), opt_(o), lim_(opt_.limits) {}
    bool run(std::vector<Sheet> *sheets, int *active, bool *date1904, QStringList *log, QString *fault);
    bool cancelled() const { return cancelled_; }
    qint64 accounted() const { return inflated_ + stringBytes_; }

private:
    // With required false, a missing part gives false and leaves *fault alone. Callers tell "not
    // there" from "failed" by fault->isEmpty(), so *fault has to be empty when they call.
    bool part(const QString &name, QByteArray *out, QString *fault, bool required = true);
    // A part that is read as XML: no document type definition.
    bool xmlPart(const QString &name, QByteArray *out, QString *fault, bool required = true);
    bool xmlError(const QXmlStreamReader &x, const QString &name, QString *fault);
    bool rels(const QString &part, QHash<QString, Rel> *out, QString *fault);
    bool styles(const QString &name, QString *fault);
    bool sharedStrings(const QString &name, QString *fault);
    bool sheet(const QString &name, Sheet *s, QString *fault);
    bool drawing(const QString &name, Sheet *s, QString *fault);
    // Counts text against the limit; false with *fault past it.
    bool countText(qsizetype chars, QString *fault);
    // Reports progress every so many steps; false when cancelled (with *fault).
    bool step(const QXmlStreamReader &x, QString *fault);

    QString path_;
    ReadOptions opt_;
    // Refers to the limits inside opt_, the reader's own copy, so opt_ must stay declared before
    // it and a copied reader would still point at the first one's limits.
    const ReadLimits &lim_;
    ZipReader zip_;
    // One entry for each cell format of cellXfs, in file order; the "s" attribute of a cell is the
    // index.
    std::vector<bool> dateStyle_;
    // In the order of the table, since cells of type "s" carry a position in it.
    QStringList strings_;
    bool date1904_ = false;
    QStringList *log_ = nullptr;
    qint64 inflated_ = 0;       // bytes of all parts read
    qint64 stringBytes_ = 0;    // memory of the shared-string table: list slots and texts
    int styleCount_ = 0;        // number formats and cell formats read
    qint64 cells_ = 0;          // cells of all sheets
    qint64 chars_ = 0;          // characters of all texts
    qint64 pictureBytes_ = 0;   // bytes of the distinct pictures read
    QHash<QString, QByteArray> pictureParts_; // each picture part read once, shared by its anchors
    qint64 progressDone_ = 0;   // bytes of the parsed parts before the current one
    qint64 progressTotal_ = 0;  // bytes of the parts to parse (as the package's directory says)
    // Counts on through all parts, so many small sheets still reach a progress report.
    int steps_ = 0;
    bool cancelled_ = false;
};

bool XlsxReader::part(const QString &name, QByteArray *out, QString *fault, bool required)
{
    switch (zip_.read(name, out, lim_.entryBytes)) {
    case ZipReader::Result::Ok:
        inflated_ += out->size();
        // The sum is checked after the part is inflated, so for a moment memory can hold up to one
        // entryBytes more than the total allows. The buffer is emptied at once when the file is
        // refused.
        if (inflated_ > lim_.totalBytes) {
            out->clear();
            *fault = QStringLiteral("工作簿解压后的内容超过 %1 的上限").arg(outside::sizeText(lim_.totalBytes));
            return false;
        }
        return true;
    case ZipReader::Result::Missing:
        if (required)
            *fault = QStringLiteral("缺少部件 %1").arg(name);
        return false;
    case ZipReader::Result::TooLarge:
        *fault = QStringLiteral("部件 %1 解压后超过 %2 字节的上限").arg(name).arg(lim_.entryBytes);
        return false;
    case ZipReader::Result::Broken:
        *fault = QStringLiteral("部件 %1 已损坏或加密，无法解压").arg(name);
        return false;
    }
    return false;
}

bool XlsxReader::xmlPart(const QString &name, QByteArray *out, QString *fault, bool required)
{
    if (!part(name, out, fault, required))
        return false;
    // The check runs on the raw bytes before a parser sees them, so entity declarations are
    // refused before they could be expanded.
    if (const QString dtd = outside::xmlFault(*out); !dtd.isEmpty()) {
        out->clear();
        *fault = QStringLiteral("部件 %1 %2").arg(name, dtd);
        return false;
    }
    return true;
}

bool XlsxReader::countText(qsizetype chars, QString *fault)
{
    // Adds first and compares afterwards: a workbook with exactly textChars characters passes, one
    // more is refused.
    chars_ += chars;
    if (chars_ <= lim_.textChars)
        return true;
    *fault = QStringLiteral("工作簿中的文字超过 %1 个字符的上限").arg(lim_.textChars);
    return false;
}

bool XlsxReader::step(const QXmlStreamReader &x, QString *fault)
{
    // Without a progress function nothing is counted and the read cannot be cancelled. With one,
    // it is called at steps 4096, 8192 and so on, which keeps its cost small beside the parsing.
    if (!opt_.progress || ++steps_ % 4096 != 0)
        return true;
    // The offset in the current part is added to the sizes of the parts already done, so the
    // figure keeps rising from one part to the next.
    if (opt_.progress(progressDone_ + x.characterOffset(), progressTotal_))
        return true;
    cancelled_ = true;
    *fault = cancelledText();
    return false;
}

bool XlsxReader::xmlError(const QXmlStreamReader &x, const QString &name, QString *fault)
{
    // True means that there is an error, so callers return the negation. The parse loops simply
    // end on malformed or cut-off XML, which makes this call after them the only place where such
    // a part is noticed.
    if (!x.hasError())
        return false;
    *fault = QStringLiteral("部件 %1 的XML有错：%2（第%3行）").arg(name, x.errorString()).arg(x.lineNumber());
    return true;
}

bool XlsxReader::rels(const QString &partName, QHash<QString, Rel> *out, QString *fault)
{
    QByteArray data;
    const QString name = opc::relsOf(partName);
    // An absent relationships part leaves *out empty and counts as success; any other failure has
    // set *fault.
    if (!xmlPart(name, &data, fault, false))
        return fault->isEmpty(); // no relationships is not an error
    QString error;
    if (opc::parseRels(data, partName, out, &error, lim_.relationships))
        return true;
    *fault = QStringLiteral("部件 %1 的XML有错：%2").arg(name, error);
    return false;
}

bool XlsxReader::styles(const QString &name, QString *fault)
{
    QByteArray data;
    if (!xmlPart(name, &data, fault, false))
        return fault->isEmpty();
    QHash<int, QString> formats;
    QXmlStreamReader x(data);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        // Counts each numFmt and xf element in the part, also the xf elements outside cellXfs that
        // are not stored, so the limit bounds the work and not just the table.
        if (x.isStartElement() && (x.name() == QLatin1String("numFmt") || x.name() == QLatin1String("xf"))
            && ++styleCount_ > lim_.styles) {
            *fault = QStringLiteral("部件 %1 的格式超过 %2 个的上限").arg(name).arg(lim_.styles);
            return false;
        }
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                formats.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                               x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                // The position is what matters: the third xf of cellXfs becomes dateStyle_[2] and
                // serves cells with s="2". Leaving one out would shift all later styles. A format
                // id without a numFmt read before it, as with the built-in ones, is judged with an
                // empty format code.
                dateStyle_.push_back(isDateFormat(id, formats.value(id)));
                // Moves to the end of this xf, so its children are not looked at by the outer
                // loop.
                x.skipCurrentElement();
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            // Other groups of the part also hold xf elements; without this reset they would be
            // appended and break the match between index and style.
            inCellXfs = false;
        }
    }
    return !xmlError(x, name, fault);
}

// Text of <t> elements inside the current element (a shared string <si> or an inline <is>):
// runs joined, phonetic runs (<rPh>) and phonetic settings left out.
QString richText(QXmlStreamReader &x)
{
    // Expects the reader on the start of the si or is element and leaves it on the matching end.
    // Each child has to be consumed whole, because readNextStartElement stops at the first end
    // element it meets. Two runs "ab" and "cd" followed by a phonetic run give "abcd".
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
    if (!xmlPart(name, &data, fault, false))
        return fault->isEmpty();
    QXmlStreamReader x(data);
    if (x.readNextStartElement()) {
        while (x.readNextStartElement()) {
            if (x.name() != QLatin1String("si")) {
                x.skipCurrentElement();
                continue;
            }
            // Tested before the entry is read, so the table never grows past the limit.
            if (strings_.size() >= lim_.sharedStrings) {
                *fault = QStringLiteral("共享字符串表超过 %1 项的上限").arg(lim_.sharedStrings);
                return false;
            }
            strings_ << richText(x);
            // A slot of the list, and a text's own block (header and UTF-16 units) when it has one.
            const qsizetype chars = strings_.constLast().size();
            // An estimate, not a measurement: a text of 10 characters adds 32 + 20 = 52 bytes to
            // its list slot, an empty one adds the slot alone. The slots are counted so that
            // millions of empty entries also run into the limit.
            stringBytes_ += qint64(sizeof(QString)) + (chars ? 32 + 2 * qint64(chars) : 0);
            if (stringBytes_ > lim_.sharedStringBytes) {
                *fault = QStringLiteral("共享字符串表超过 %1 的上限").arg(outside::sizeText(lim_.sharedStringBytes));
                return false;
            }
            if (!countText(chars, fault) || !step(x, fault))
                return false;
        }
    }
    // From here on the offsets of the next part are added to the full size of this one.
    progressDone_ += data.size();
    return !xmlError(x, name, fault);
}

bool XlsxReader::sheet(const QString &name, Sheet *s, QString *fault)
{
    QByteArray data;
    if (!xmlPart(name, &data, fault))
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
            // The row number is optional; a row without one follows the row before it. After row
            // 5, an unnumbered row is 6, and the first row of a sheet is 1.
            row = r > 0 ? r : row + 1;
            int col = 0;
            while (x.readNextStartElement()) {
                if (x.name() != QLatin1String("c")) {
                    x.skipCurrentElement();
                    continue;
                }
                if (!step(x, fault))
                    return false;
                const auto a = x.attributes();
                // A cell without a reference stands right of the previous one, so after C4 it is
                // D4. Its own reference, when it has one, decides the row too.
                int cr = row, cc = col + 1;
                const auto ref = a.value(QLatin1String("r"));
                if (!ref.isEmpty() && !parseCellRef(ref.toString(), &cr, &cc)) {
                    // A cell whose reference cannot be read is left out, and col stays as it was
                    // for the next cell.
                    x.skipCurrentElement();
                    continue;
                }
                // Set before the empty cells are sorted out below, as these too take up a column
                // for the cells after them.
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
                    // The index counts from 0: with three entries in the table, 0 to 2 give a text
                    // and 3 gives the error. When the workbook has no shared-string part the table
                    // is empty, and each cell of this type ends as #REF!.
                    if (ok && i >= 0 && i < strings_.size())
                        c.text = strings_.at(i); // shared, not copied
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
                    // Tried as a date with a time first, then as a date alone at midnight. The
                    // serial number is filled in as well, in the workbook's date system, so the
                    // cell has both forms like a date that was stored as a number.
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
                        // A serial number that gives no valid date stays a number, so its value is
                        // not lost.
                        c.type = c.date.isValid() ? CellType::Date : CellType::Number;
                        c.number = d;
                    } else {
                        c.type = CellType::Number;
                        c.number = d;
                    }
                }
                // Placed after the cell's children have been read, so that skipping it leaves the
                // reader at the end of the cell. Such a cell does not count against the limits of
                // cells and text.
                if (cr > kMaxRow || cc > kMaxCol)
                    continue;
                // Shared strings were counted once when their table was read, however many cells
                // show them; the other texts are counted here.
                if (t != QLatin1String("s") && !countText(c.text.size(), fault))
                    return false;
                if (++cells_ > lim_.cells) {
                    *fault = QStringLiteral("工作簿的单元格超过 %1 个的上限").arg(lim_.cells);
                    return false;
                }
                s->setCell(cr, cc, std::move(c));
            }
        } else if (n == QLatin1String("drawing")) {
            // Only the id is noted. The drawing is a part of its own and is read after the sheet's
            // XML is finished.
            drawingId = relAttr(x, QLatin1StringView("id"));
        }
    }
    if (xmlError(x, name, fault))
        return false;
    progressDone_ += data.size();
    // Frees the sheet's XML before the drawing and its pictures take memory.
    data.clear();
    if (!opt_.pictures || drawingId.isEmpty())
        return true;
    QHash<QString, Rel> sheetRels;
    if (!rels(name, &sheetRels, fault))
        return false;
    const Rel d = sheetRels.value(drawingId);
    // An id without a relationship, or a target that is not in the package, means a sheet without
    // pictures. A drawing that is present but cannot be read fails the workbook.
    if (d.target.isEmpty() || !zip_.contains(d.target))
        return true;
    return drawing(d.target, s, fault);
}

bool XlsxReader::drawing(const QString &name, Sheet *s, QString *fault)
{
    QByteArray data;
    if (!xmlPart(name, &data, fault))
        return false;
    QHash<QString, Rel> drawingRels;
    if (!rels(name, &drawingRels, fault))
        return false;
    QXmlStreamReader x(data);
    // Depth counts open elements and anchorDepth is that of the current anchor, or -1 outside one.
    // With the root at 1, an anchor is at 2, and an end element at depth 2 closes it whatever was
    // nested inside.
    int depth = 0, anchorDepth = -1;
    int row = -1, col = -1;
    bool inFrom = false;
    QString embed;
    // One anchored picture; false with *fault past a limit.
    auto finish = [&]() {
        const Rel r = drawingRels.value(embed);
        // Shapes and charts have anchors too, but no embedded picture; they are passed over, as is
        // an anchor without a start cell.
        if (embed.isEmpty() || r.target.isEmpty() || row < 0 || col < 0)
            return true;
        if (s->pictures.size() >= lim_.picturesPerSheet) {
            *fault = QStringLiteral("工作表“%1”的图片超过 %2 张的上限").arg(s->name).arg(lim_.picturesPerSheet);
            return false;
        }
        Picture p;
        // Drawings count rows and columns from 0, Sheet counts from 1: row 4 and column 1 in the
        // drawing become row 5 and column 2, the cell B5.
        p.row = row + 1;
        p.col = col + 1;
        p.name = r.target;
        // Anchors that show the same picture share one copy of it, read once.
        auto known = pictureParts_.constFind(r.target);
        if (known == pictureParts_.constEnd()) {
            QString f;
            QByteArray bytes;
            if (!part(r.target, &bytes, &f)) {
                // One unreadable picture is only logged, but passing the total limit refuses the
                // file. Since inflated_ does not shrink, comparing it again tells the two cases
                // apart.
                if (inflated_ > lim_.totalBytes) {
                    *fault = f;
                    return false;
                }
                *log_ << QStringLiteral("图片 %1 无法读取：%2").arg(r.target, f);
                // The empty entry remembers the failure, so further anchors of this part neither
                // read nor log it again.
                known = pictureParts_.insert(r.target, QByteArray());
            } else {
                pictureBytes_ += bytes.size();
                if (pictureBytes_ > lim_.pictureBytes) {
                    *fault = QStringLiteral("工作簿中的图片超过 %1 的上限").arg(outside::sizeText(lim_.pictureBytes));
                    return false;
                }
                known = pictureParts_.insert(r.target, bytes);
            }
        }
        if (known->isEmpty())
            return true; // unreadable, noted once
        // QByteArray shares its buffer between copies, so a picture shown by fifty anchors is held
        // in memory once.
        p.data = *known;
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
                // Clears what the anchor before left behind; otherwise an anchor without a picture
                // would show the previous one again.
                row = col = -1;
                embed.clear();
            } else if (anchorDepth > 0 && n == QLatin1String("from")) {
                // An anchor can also give the cell where it ends, with the same row and col
                // elements. This flag limits the reading to the start cell.
                inFrom = true;
            } else if (inFrom && n == QLatin1String("row")) {
                row = x.readElementText().trimmed().toInt();
                // readElementText has already consumed the end element, so the branch for end
                // elements will not lower the depth for it.
                --depth;
            } else if (inFrom && n == QLatin1String("col")) {
                col = x.readElementText().trimmed().toInt();
                --depth;
            } else if (anchorDepth > 0 && n == QLatin1String("blip")) {
                // If an anchor holds several pictures, the last one read wins.
                embed = relAttr(x, QLatin1StringView("embed"));
            }
        } else if (x.isEndElement()) {
            const auto n = x.name();
            if (n == QLatin1String("from"))
                inFrom = false;
            // Compared before depth is lowered, because an end element belongs to the same depth
            // as its start.
            if (depth == anchorDepth) {
                if (!finish() || !step(x, fault))
                    return false;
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
    if (!zip_.open(path_, lim_.zipEntries)) {
        *fault = zip_.tooManyEntries()
            ? QStringLiteral("压缩包中的部件超过 %1 个的上限").arg(lim_.zipEntries)
            : QStringLiteral("文件不是有效的xlsx工作簿（不是zip压缩包或压缩包已损坏）");
        return false;
    }
    // The workbook part from the package relationships, else its usual place.
    QString bookName = QStringLiteral("xl/workbook.xml");
    QHash<QString, Rel> pkg;
    if (!rels(QString(), &pkg, fault))
        return false;
    // Only the end of the type is compared, so the transitional and the strict form of the
    // relationship URI both match.
    for (const Rel &r : std::as_const(pkg))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            bookName = r.target;
    QByteArray book;
    if (!xmlPart(bookName, &book, fault))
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
    // Must be set before the sheets are read, as their dates are converted with it.
    date1904_ = info.date1904;
    const QList<opc::SheetRef> &refs = info.sheets;
    const int activeTab = info.activeTab;
    if (refs.isEmpty()) {
        *fault = QStringLiteral("工作簿中没有工作表");
        return false;
    }
    // What progress counts: the shared strings and the sheets, as the directory gives them.
    for (const Rel &r : std::as_const(bookRels))
        if (r.type.endsWith(QLatin1String("/sharedStrings")))
            progressTotal_ += zip_.entrySize(r.target);
    for (const opc::SheetRef &ref : refs)
        progressTotal_ += zip_.entrySize(bookRels.value(ref.rid).target);
    // Styles and shared strings come in no fixed order here, as they do not depend on each other,
    // but both must be complete before the first sheet is parsed.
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
        // A chart sheet or the like is added without cells. The active tab counts all sheets of
        // the workbook, so leaving one out would shift the index to a wrong sheet.
        sheets->push_back(std::move(s));
    }
    *active = (activeTab >= 0 && activeTab < int(sheets->size())) ? activeTab : 0;
    *date1904 = date1904_;
    return true;
}

} // namespace

QString cancelledText() { return QStringLiteral("读取已取消"); }

QString Picture::extension() const
{
    // Works on the text of the part name alone, without touching the disk: "xl/media/image1.PNG"
    // gives "png".
    return QFileInfo(name).suffix().toLower();
}

bool Picture::isMetafile() const
{
    const QString e = extension();
    return e == QLatin1String("emf") || e == QLatin1String("wmf");
}

const Cell &Sheet::cell(int row, int col) const
{
    // Two binary searches, first for the row and then for the column, which rely on the order that
    // setCell keeps. The result points into the row's storage, so a later setCell on this sheet
    // can invalidate it.
    const auto r = std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row &a, int n) { return a.number < n; });
    if (r == rows_.end() || r->number != row)
        return emptyCell();
    const auto c = std::lower_bound(r->cells.begin(), r->cells.end(), col,
                                    [](const std::pair<int, Cell> &a, int n) { return a.first < n; });
    if (c == r->cells.end() || c->first != col)
        return emptyCell();
    return c->second;
}

const Picture *Sheet::pictureAt(int row, int col) const
{
    // The index is built on the first call and again when the number of pictures has changed,
    // which is the only change it looks at. Although the method is const it writes the index, so
    // threads that share a sheet need a lock around it.
    if (indexedPictures_ != pictures.size()) {
        pictureIndex_.clear();
        // Runs backwards because insert replaces an existing key: the picture inserted last for a
        // cell is then the first one in the list.
        for (qsizetype i = pictures.size() - 1; i >= 0; --i)
            pictureIndex_.insert((qint64(pictures[i].row) << 32) | quint32(pictures[i].col), int(i));
        indexedPictures_ = pictures.size();
    }
    const auto it = pictureIndex_.constFind((qint64(row) << 32) | quint32(col));
    return it == pictureIndex_.constEnd() ? nullptr : &pictures[*it];
}

void Sheet::forEachCell(const std::function<void(int, int, const Cell &)> &f) const
{
    // The callback must not call setCell on the same sheet, since that can move the vectors being
    // walked.
    for (const Row &r : rows_)
        for (const auto &[col, c] : r.cells)
            f(r.number, col, c);
}

void Sheet::setCell(int row, int col, Cell c)
{
    if (row < 1 || col < 1)
        return;
    // Cells come in row and column order: each lands at the end.
    auto r = rows_.end();
    if (rows_.empty() || rows_.back().number < row) {
        // A new row is likely as full as the one before it (never more than that row holds).
        const size_t expected = rows_.empty() ? 0 : rows_.back().cells.size();
        rows_.push_back(Row{row, {}});
        r = rows_.end() - 1;
        r->cells.reserve(expected);
    } else {
        // The last row's number is at least row here, so the search cannot end at rows_.end() and
        // r can be read without a test. With rows 1 and 3 present, row 2 is inserted before 3.
        r = std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row &a, int n) { return a.number < n; });
        if (r->number != row)
            r = rows_.insert(r, Row{row, {}});
    }
    auto &cells = r->cells;
    if (cells.empty() || cells.back().first < col) {
        cells.emplace_back(col, std::move(c));
        ++cells_;
    } else {
        auto at = std::lower_bound(cells.begin(), cells.end(), col,
                                   [](const std::pair<int, Cell> &a, int n) { return a.first < n; });
        if (at != cells.end() && at->first == col) {
            // A cell that occurs twice keeps its later value and is not counted again.
            at->second = std::move(c);
        } else {
            cells.emplace(at, col, std::move(c));
            ++cells_;
        }
    }
    lastRow_ = std::max(lastRow_, row);
    columns_ = std::max(columns_, col);
}

bool Workbook::load(const QString &path, QString *error, const ReadOptions &options)
{
    *this = Workbook();
    path_ = path;
    // The checks of the file itself come first; once there is a fault, the file is not opened.
    QString fault = outside::fileFault(path, options.limits.fileBytes);
    QFile f(path);
    if (fault.isEmpty() && !f.open(QIODevice::ReadOnly))
        fault = QStringLiteral("文件无法打开：%1").arg(f.errorString());
    if (fault.isEmpty()) {
        const QByteArray head = f.read(8);
        f.close();
        bool ok = false;
        // "PK" starts a zip package, and the four bytes below start the compound file in which xls
        // workbooks are stored. The extension has no say, so a renamed file is still read.
        if (head.startsWith("PK")) {
            format_ = Format::Xlsx;
            ok = loadXlsx(&fault, options);
        } else if (head.startsWith("\xD0\xCF\x11\xE0")) {
            format_ = Format::Xls;
            ok = loadXls(&fault, options);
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
    // A failed read may have left some sheets behind. The workbook is reset as a whole and only
    // the path and these three values are put back, so callers can still see the log, the
    // cancellation and the bytes counted.
    const QStringList keep = log_;
    const bool cancelled = cancelled_;
    const qint64 accounted = accounted_;
    *this = Workbook();
    log_ = keep;
    cancelled_ = cancelled;
    accounted_ = accounted;
    path_ = path;
    if (error)
        *error = readErrorText(path, fault);
    return false;
}

bool Workbook::loadXlsx(QString *fault, const ReadOptions &o)
{
    XlsxReader r(path_, o);
    const bool ok = r.run(&sheets_, &active_, &date1904_, &log_, fault);
    // Taken over on failure as well, because load keeps both values for a refused or cancelled
    // file.
    accounted_ = r.accounted();
    cancelled_ = r.cancelled();
    return ok;
}

bool Workbook::loadXls(QString *fault, const ReadOptions &o)
{
    XlsRead read;
    const bool ok = o.isolateXls ? readXlsIsolated(path_, o, &read) : readXlsHere(path_, o.limits, &read);
    cancelled_ = read.cancelled;
    if (!ok) {
        *fault = read.fault;
        return false;
    }
    sheets_ = std::move(read.sheets);
    date1904_ = read.date1904;
    active_ = 0;
    // The sheet list can still be empty here, since load tests for that only afterwards; hence the
    // guard around front().
    log_ << QStringLiteral("xls工作簿的活动工作表无法确定，读取第一个工作表“%1”").arg(sheets_.empty() ? QString() : sheets_.front().name);
    return true;
}

QString readErrorText(const QString &path, const QString &fault)
{
    // Shows the file name without its folder.
    return QStringLiteral("读取Excel文件“%1”出错：%2").arg(QFileInfo(path).fileName(), fault);
}

QString checkImportInput(int firstRow, int lastRow, const QString &fileName)
{
    // Equal numbers pass and mean a single row.
    if (lastRow < firstRow)
        return QStringLiteral("起始行号不能大于末尾行号");
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("请先输入EXCEL文件名");
    // A folder of that name fails as well. A relative name is looked up from the current directory
    // of the program.
    if (!QFileInfo(name).isFile())
        return QStringLiteral("文件") + name + QStringLiteral("不存在.");
    return {};
}

} // namespace kv::excel
