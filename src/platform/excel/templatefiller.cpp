/*
 * Fills an xlsx template and writes the result as a new package. open() unpacks every part into
 * memory; save() then cuts the chosen sheet into the tokens before its rows, the rows with their
 * cells, and the tokens after them, and writes these out again with values put in, either by
 * position or by markers with a repeated block of rows. Writing the sheet also collects the added
 * cell styles, the pictures and the number of copies, so the styles, drawing, relationship,
 * workbook and content type parts can be made after it and no sooner. All of this state sits in
 * one Impl, and prepare() clears what an earlier save collected.
 */
#include "platform/excel/templatefiller.h"

#include "platform/excel/excelcell.h"
#include "platform/excel/excelpictures.h"
#include "platform/excel/excelzip.h"
#include "platform/excel/formularefs.h"
#include "platform/excel/opcparts.h"
#include "platform/excel/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

namespace kv::excel {

namespace {

// Serves twice: as the namespace bound to the prefix r in the sheet, and as the stem of
// relationship types, to which save() adds /image or /drawing.
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kContentTypes = QStringLiteral("[Content_Types].xml");
// The row limit of an xlsx sheet, 2 to the power of 20. Rows are counted from 1, so this number is
// itself still a valid row.
constexpr int kMaxRow = 1048576;

// Parts are copied token by token without namespace processing, so prefixes and namespace
// declarations come out exactly as the template has them.
QStringView localName(QStringView qualified)
{
    // "x:row" gives "row", and a name without a colon comes back whole. The result is a view into
    // the argument, so the string behind it has to outlive it.
    const qsizetype colon = qualified.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

QString prefixOf(const QString &qualified)
{
    // The colon stays in the result, so a new element is named by plain joining: "x:" and "row"
    // make "x:row", while an empty prefix leaves "row".
    const qsizetype colon = qualified.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : qualified.left(colon + 1);
}

// One token of a part, kept to be written again (possibly changed).
struct Tok {
    // A token left at NoToken falls into the default branch of put() and writes nothing.
    QXmlStreamReader::TokenType type = QXmlStreamReader::NoToken;
    QString name; // qualified element name; processing-instruction target; document version
    QXmlStreamAttributes attrs;
    QString text; // characters, comment, processing-instruction data
    bool flag = false; // CDATA; a standalone document
};
using Toks = std::vector<Tok>;

Tok take(const QXmlStreamReader &r)
{
    Tok t;
    t.type = r.tokenType();
    switch (t.type) {
    case QXmlStreamReader::StartDocument:
        // A part without an XML declaration reports an empty version; the writer needs one, so 1.0
        // is put in its place.
        t.name = r.documentVersion().isEmpty() ? QStringLiteral("1.0") : r.documentVersion().toString();
        t.flag = r.isStandaloneDocument();
        break;
    case QXmlStreamReader::StartElement:
        t.name = r.qualifiedName().toString();
        // Taken as a copy, since the reader's own attributes are gone as soon as it moves on. With
        // namespace processing off, the xmlns declarations are in this list like other attributes,
        // which is how put() can write them back.
        t.attrs = r.attributes();
        break;
    case QXmlStreamReader::EndElement:
        t.name = r.qualifiedName().toString();
        break;
    case QXmlStreamReader::Characters:
        t.text = r.text().toString();
        t.flag = r.isCDATA();
        break;
    case QXmlStreamReader::Comment:
        t.text = r.text().toString();
        break;
    case QXmlStreamReader::ProcessingInstruction:
        t.name = r.processingInstructionTarget().toString();
        t.text = r.processingInstructionData().toString();
        break;
    default:
        break;
    }
    return t;
}

void put(const Tok &t, QXmlStreamWriter &w)
{
    switch (t.type) {
    case QXmlStreamReader::StartDocument:
        w.writeStartDocument(t.name, t.flag);
        break;
    case QXmlStreamReader::StartElement:
        w.writeStartElement(t.name);
        for (const QXmlStreamAttribute &a : t.attrs)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        // The writer closes the innermost element still open, whatever name the token holds. A
        // token list therefore has to be balanced: an end without its start would close an element
        // of the surrounding text.
        w.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        // CDATA text must not be escaped, and plain text must be, so the kind noted by take()
        // decides which call writes it.
        if (t.flag)
            w.writeCDATA(t.text);
        else
            w.writeCharacters(t.text);
        break;
    case QXmlStreamReader::Comment:
        w.writeComment(t.text);
        break;
    case QXmlStreamReader::ProcessingInstruction:
        w.writeProcessingInstruction(t.name, t.text);
        break;
    case QXmlStreamReader::EndDocument:
        w.writeEndDocument();
        break;
    default:
        break;
    }
}

void put(const Toks &ts, QXmlStreamWriter &w)
{
    for (const Tok &t : ts)
        put(t, w);
}

// The current element with everything inside it (the reader ends on its end).
Toks capture(QXmlStreamReader &r)
{
    Toks out;
    // The reader has to stand on a start element. For a cell c that holds a v with the text 5, the
    // five tokens bring depth to 1, 2, 2, 1 and 0, and the loop stops on the closing c without
    // reading past it; the caller's next readNext() gives what follows. Broken XML ends the loop
    // early with an unbalanced list, so the caller has to look at hasError() before it uses the
    // result.
    int depth = 0;
    do {
        out.push_back(take(r));
        if (r.isStartElement())
            ++depth;
        else if (r.isEndElement())
            --depth;
        if (depth == 0)
            break;
        r.readNext();
    } while (!r.atEnd());
    return out;
}

QString xmlFault(const QString &part, const QXmlStreamReader &r)
{
    return QStringLiteral("部件 %1 的XML有错：%2（第%3行）").arg(part, r.errorString()).arg(r.lineNumber());
}

QString attr(const QXmlStreamAttributes &a, const char *name) { return a.value(QLatin1String(name)).toString(); }

// Attributes with one of them given a new value (appended when missing).
QXmlStreamAttributes withAttr(const QXmlStreamAttributes &in, const QString &name, const QString &value)
{
    // The list is built anew so that a replaced attribute keeps its place among the others. Names
    // are compared whole, prefix included: asking for "id" leaves "r:id" alone.
    QXmlStreamAttributes out;
    bool set = false;
    for (const QXmlStreamAttribute &a : in) {
        if (a.qualifiedName() == name) {
            out.append(name, value);
            set = true;
        } else {
            out.append(a);
        }
    }
    if (!set)
        out.append(name, value);
    return out;
}

// A relationship id attribute ("r:id", whatever the prefix).
QString relationId(const QXmlStreamAttributes &attrs)
{
    // The part is read without namespace processing, so the colon is what tells a relationship id
    // from a plain id attribute; the namespace itself can't be asked for here.
    for (const QXmlStreamAttribute &a : attrs)
        if (a.qualifiedName().contains(QLatin1Char(':')) && localName(a.qualifiedName()) == QLatin1String("id"))
            return a.value().toString();
    return {};
}

// `text` escaped as XML character data, appended as UTF-8; false (nothing appended) when it
// holds a character that XML cannot carry, left to the XML writer to report.
bool appendEscaped(QByteArray &out, const QString &text)
{
    // The check runs over the whole text before anything is appended, because the caller falls
    // back to another way of writing and must not find half a text in the buffer. Tab, line feed
    // and carriage return are the three control characters that XML 1.0 permits.
    for (const QChar c : text)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    // toHtmlEscaped() also turns quotation marks into entities, which character data does not
    // need, so they are turned back. A text that itself spells the entity "&quot;" is not harmed:
    // its ampersand has become "&amp;" by then, and "&amp;quot;" holds no match for the
    // replacement.
    if (text.contains(u'&') || text.contains(u'<') || text.contains(u'>'))
        out += text.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\"")).toUtf8();
    else
        out += text.toUtf8();
    return true;
}

// A value as the text it gives among other text.
QString valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // All number types go through double, so a whole number and an equal fractional type give
        // the same text.
        return numberText(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight counts as no time, and the day alone is written.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return v.toString();
    }
}

// Where a marker takes its value: literal text, a field of a one-row source, or a field of
// the range source's current row.
constexpr int kLiteral = -1;
// Both marks are negative, so they can't collide with an index into Impl::sources, which is what a
// Piece::source of 0 or more is.
constexpr int kRangeSource = -2;
// One stretch of a cell's text. For a literal piece the text is in literal and field stays -1;
// otherwise field is the position in the values of the source that source names. piecesOf() makes
// these and evaluate() joins them.
struct Piece {
    QString literal;
    int source = kLiteral;
    int field = -1;
};

// A cell in two forms at once: its tokens, for writing it back as it was, and what was read out of
// them, for writing it anew. writeTemplateCell() picks the form. The address of a cell has to stay
// fixed after prepare(), since Impl::lateCells points at it.
struct TemplateCell {
    int col = 0;
    Toks xml;            // the whole <c> element
    QString style;
    QString text;        // the text of a string cell
    std::vector<Piece> pieces; // its markers; empty without any
    bool formula = false;
    QString formulaText; // a shared formula's text for this cell
    QXmlStreamAttributes formulaAttrs; // without the shared-formula attributes
    // The index of this cell in Impl::lateCells, or -1 for a formula that can be written at once.
    // writeFormula() puts the index into its placeholder.
    int late = -1;       // a formula of the repeated rows that names rows below them
};
// The cells are keyed by column number, counted from 1, in a sorted map: emitRow() relies on that
// order to walk them beside the values.
struct TemplateRow {
    QXmlStreamAttributes attrs;
    std::map<int, TemplateCell> cells;
};

// The filled sheet as the template has it.
struct SheetTemplate {
    // The sheetData start and end tags are in neither list; writeSheet() writes its own pair
    // around the rows.
    Toks prolog; // up to the sheet data (the dimension left out: the range changes)
    Toks epilog; // after the sheet data
    // The prefix of the sheetData element with its colon, or empty. Every row and cell written
    // anew takes it, so that it lands in the same namespace as the template's own elements.
    QString prefix;
    std::map<int, TemplateRow> rows;
    // A copy of the references for reckoning with. The mergeCells element also stays in epilog,
    // where writeEpilog() replaces it when references change.
    QStringList merges;
    QString drawingRelId;
};

// A row to write.
struct RowJob {
    // A job owns none of what it points at: the template, the set cells and the record have to
    // live until emitRow() returns.
    int out = 0;                                      // its number in the filled sheet
    const TemplateRow *tpl = nullptr;                 // its template row
    const TemplateRow *styleRow = nullptr;            // attributes of a row the template lacks
    const std::map<int, QVariant> *values = nullptr;  // cells set or fed by position
    const QVariantList *record = nullptr;             // the range source's row
    int copyOffset = 0;                               // rows below the template row (a copy)
    bool inBlock = false;
};

struct Source {
    QString alias;
    QHash<QString, int> fields; // case-folded name → position
    QVariantList values;
    // Names are trimmed and case-folded here, and piecesOf() treats the field in a marker the same
    // way; both sides have to agree or lookups fail. When two names fold to the same text, the
    // later position wins, since insert() replaces the entry.
    void setFields(const QStringList &names)
    {
        fields.clear();
        for (int i = 0; i < names.size(); ++i)
            fields.insert(names.at(i).trimmed().toCaseFolded(), i);
    }
};

// The marker of a field: {Alias.字段}.
const QRegularExpression &markerPattern()
{
    // The alias starts with a letter and goes on with letters, digits or underscores; the field is
    // anything without braces. Spaces around both are allowed, and the field is matched as shortly
    // as possible so that trailing spaces stay out of it: "{ Q . 单价 }" gives "Q" and "单价". The
    // pattern is compiled once and shared.
    static const QRegularExpression re(QStringLiteral("\\{\\s*([A-Za-z][A-Za-z0-9_]*)\\s*\\.\\s*([^{}]+?)\\s*\\}"));
    return re;
}

// Relationships with some dropped (by type ending) and some added.
struct NewRel {
    QString id, type, target;
};
QByteArray editRels(const QByteArray &rels, const QList<NewRel> &add, const QStringList &dropTypes)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The entries take the prefix of the root element, so they belong to the same namespace as
    // those already in the part.
    auto writeAdded = [&](const QString &prefix) {
        for (const NewRel &r : add) {
            w.writeEmptyElement(prefix + QStringLiteral("Relationship"));
            w.writeAttribute(QStringLiteral("Id"), r.id);
            w.writeAttribute(QStringLiteral("Type"), r.type);
            w.writeAttribute(QStringLiteral("Target"), r.target);
        }
    };
    // No relationship part yet: a whole new one is made, with the namespace as default and
    // therefore no prefixes. dropTypes has no meaning in this case.
    if (rels.isEmpty()) {
        w.writeStartDocument(QStringLiteral("1.0"), true);
        w.writeStartElement(QStringLiteral("Relationships"));
        w.writeAttribute(QStringLiteral("xmlns"), kPackageRelNs);
        writeAdded({});
        w.writeEndElement();
        w.writeEndDocument();
        return out;
    }
    QXmlStreamReader r(rels);
    r.setNamespaceProcessing(false);
    int depth = 0;
    QString prefix;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (depth == 0)
                prefix = prefixOf(r.qualifiedName().toString());
            const QString type = attr(r.attributes(), "Type");
            // Depth 1 means a direct child of the root. skipCurrentElement() leaves the reader on
            // the end tag of the dropped element, and continue passes over both depth and output,
            // so neither of its tags is counted or written.
            if (depth == 1 && std::any_of(dropTypes.cbegin(), dropTypes.cend(), [&](const QString &t) { return type.endsWith(t); })) {
                r.skipCurrentElement();
                continue;
            }
            ++depth;
        } else if (r.isEndElement() && --depth == 0) {
            // The root is about to close. The additions are written before its end tag goes out
            // below, which places them last inside it.
            writeAdded(prefix);
        }
        put(take(r), w);
    }
    return out;
}

// Content types with defaults and overrides added and overrides of dropped parts removed.
QByteArray editContentTypes(const QByteArray &types, const QHash<QString, QString> &defaults,
                            const QList<QPair<QString, QString>> &overrides, const QStringList &dropParts)
{
    // The extensions that already have a default. A package may declare each extension once, so a
    // second entry for png, say, would make the part invalid; the part is read through once for
    // this before it is copied. The keys of defaults are expected in lower case, as save() makes
    // them.
    QSet<QString> present;
    QSet<QString> dropped;
    for (const QString &p : dropParts)
        dropped.insert(p.toLower());
    {
        QXmlStreamReader r(types);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Default"))
                present.insert(attr(r.attributes(), "Extension").toLower());
    }
    QByteArray out;
    QXmlStreamWriter w(&out);
    QXmlStreamReader r(types);
    r.setNamespaceProcessing(false);
    int depth = 0;
    QString prefix;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (depth == 0)
                prefix = prefixOf(r.qualifiedName().toString());
            // Part names in an Office package are compared without regard to case, hence the lower
            // case on both sides. The names carry a leading slash here, unlike the names of zip
            // entries.
            if (depth == 1 && localName(r.qualifiedName()) == QLatin1String("Override")
                && dropped.contains(attr(r.attributes(), "PartName").toLower())) {
                r.skipCurrentElement();
                continue;
            }
            ++depth;
        } else if (r.isEndElement() && --depth == 0) {
            // New entries go in just before the root's end tag. Defaults that are present already
            // are left out; overrides are written without such a test, so the caller has to pass
            // parts that have none yet.
            for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
                if (present.contains(it.key()))
                    continue;
                w.writeEmptyElement(prefix + QStringLiteral("Default"));
                w.writeAttribute(QStringLiteral("Extension"), it.key());
                w.writeAttribute(QStringLiteral("ContentType"), it.value());
            }
            for (const auto &o : overrides) {
                w.writeEmptyElement(prefix + QStringLiteral("Override"));
                w.writeAttribute(QStringLiteral("PartName"), o.first);
                w.writeAttribute(QStringLiteral("ContentType"), o.second);
            }
        }
        put(take(r), w);
    }
    return out;
}

// A free part name: pattern with %1 for a number, the first free one from *from on (names
// given out are taken, so a run of them goes on where the last one stopped).
QString freeName(const QSet<QString> &taken, const QString &pattern, int *from = nullptr)
{
    // The result is not added to taken: the caller does that, or the next call without a counter
    // gives the same name again. With *from at 1 and number 1 taken, the call returns number 2 and
    // leaves *from at 3, which spares a long run of pictures from testing all earlier numbers each
    // time. The set has to hold lower-case names.
    for (int n = from ? *from : 1;; ++n) {
        const QString name = pattern.arg(n);
        if (!taken.contains(name.toLower())) {
            if (from)
                *from = n + 1;
            return name;
        }
    }
}

// A relationship target seen from `source`'s folder ("../media/image1.png").
QString relativeTarget(const QString &source, const QString &part)
{
    // A path has as many folders as slashes, so this keeps the folders of source and drops its
    // file name. From xl/drawings/drawing1.xml to xl/media/image1.png, the folder xl is common,
    // one folder is left to climb out of, and the result is ../media/image1.png. The loop stops
    // before the last piece of part, so the file name itself is never counted as a common folder.
    const QStringList from = source.split(QLatin1Char('/')).mid(0, source.count(QLatin1Char('/')));
    const QStringList to = part.split(QLatin1Char('/'));
    int common = 0;
    while (common < from.size() && common + 1 < to.size() && from.at(common) == to.at(common))
        ++common;
    QStringList out;
    for (int i = common; i < from.size(); ++i)
        out << QStringLiteral("..");
    out += to.mid(common);
    return out.join(QLatin1Char('/'));
}

} // namespace

QString templateErrorText(const QString &templatePath, const QString &fault)
{
    return QStringLiteral("Excel模板“%1”有错：%2").arg(QFileInfo(templatePath).fileName(), fault);
}

// Three kinds of state live here: what open() read from the package, what the setters asked for,
// and what one save gathers. The last kind also includes dateTwin, addedXfs, lookTwin and boxAdded
// further up. Anything new that is gathered while saving has to be reset in prepare(), or a second
// save() on the same filler starts with leftovers of the first.
struct TemplateFiller::Impl {
    QString templatePath;
    // The names as the zip lists them. save() writes the unchanged parts in this order, which the
    // hash of contents can't give.
    QStringList entryOrder;
    // Keyed by the name exactly as stored. A name taken from a relationship may differ in case, so
    // it goes through stored() before it is looked up here.
    QHash<QString, QByteArray> entries;
    QHash<QString, QString> storedNames; // lower case → as stored
    // Runs parallel to book.sheets: the same index, held in sheet, gives the part here and the
    // name and relationship id there.
    QList<QString> sheetParts;
    opc::BookInfo book;
    QString bookPart;
    int sheet = 0;
    QString stylesPart;
    // Cell styles (cellXfs): whether each shows a date, and the date twin added for it.
    std::vector<bool> dateXf;
    // The position of an entry is the number that a cell's s attribute refers to. Entries may
    // therefore be added at the end but not removed or reordered.
    std::vector<Toks> xfs;
    // From a template style to the number of its date twin, so that a column of ten thousand dates
    // adds one style and not ten thousand.
    std::map<int, int> dateTwin;
    // Styles added in this save. The entry at i has the style number xfs.size() + i, and
    // writeStyles() appends them in that order; the two have to stay in step.
    std::vector<Toks> addedXfs;
    // Looks added to blocks of cells (a thin frame, wrapped text): twins of the cells' styles.
    struct LookBlock {
        // Bounds are inclusive and counted from 1. They mean rows of the filled sheet, because
        // writeCell() asks with the row it is writing and not with the row of the template.
        int firstRow, lastRow, firstCol, lastCol;
        CellLook look;
    };
    std::vector<LookBlock> looks;
    // Keyed by base style, frame and wrapping, so cells that share all three share one added
    // style.
    std::map<std::tuple<int, bool, bool>, int> lookTwin;
    // Since borders are numbered from 0, this count is also the number that the appended frame
    // will have.
    int borderCount = 0;   // borders of the template's styles
    bool boxAdded = false; // the thin frame appended to them
    QStringList extraMerges;
    bool date1904 = false;

    // Filling by position.
    std::map<int, std::map<int, QVariant>> cells;
    int feedFirst = 0;
    RowFeed feed;
    // Filling by markers.
    std::vector<Source> sources;
    // Its values stay empty: alias and fields are enough to find the markers, and the record for
    // each copy comes from rangeFeed.
    Source range;
    QString rangeName;
    RowFeed rangeFeed;
    // The picture pass.
    bool picturesOn = false;
    Pictures pics;

    // ---- one save --------------------------------------------------------------------------
    bool cancelled = false;
    // row2, lateCells and the row jobs point into this template. Once prepare() has set them, rows
    // and cells must not be added or removed until the save is over.
    SheetTemplate tpl;
    QByteArray prefixBytes; // tpl.prefix as written
    // Kept between cells so that its memory is reused.
    QByteArray cellBytes;   // the cell being written (writeCell)
    std::vector<QByteArray> columnBytes; // column letters by number, as written
    // QXmlStreamWriter holds back the closing bracket of a start tag until it knows what comes
    // next. writeCell() sends bytes straight to the device, and without ending the tag first they
    // would land among the row's attributes. True when in doubt does no harm: it costs one empty
    // write.
    bool startTagOpen = false; // a row's start tag that the XML writer has not closed yet
    const TemplateRow *row2 = nullptr;
    bool rangeMode = false;
    // first and last are set by findRange(), delta not before the copies have been counted. Until
    // then delta is 0 and shifting changes nothing, which is why some formulas have to wait.
    RowShift shift;
    int copies = 1;
    std::vector<const TemplateCell *> lateCells;
    // The row is that of the filled sheet, and media is an index into the list below. A picture
    // shown in many cells has one media entry and many of these.
    struct Placed {
        int row, col, media;
    };
    std::vector<pictures::Media> media;
    std::vector<Placed> placed;
    QHash<QString, int> productMedia; // case-folded code → media, -1 for none
    // -2 means not looked at yet, -1 looked at without a usable picture, and 0 or more is an index
    // into media.
    int logoMedia = -2, sealMedia = -2;

    // Gives an empty string for a part that the package does not have, which callers use as the
    // test for its presence.
    QString stored(const QString &name) const { return storedNames.value(name.toLower()); }
    QString sheetName() const { return book.sheets.value(sheet).name; }

    bool prepare(QString *fault);
    bool parseSheet(QString *fault);
    bool findRange(QString *fault);
    std::vector<Piece> piecesOf(const QString &text) const;
    QVariant evaluate(const std::vector<Piece> &pieces, const QVariantList *record) const;

    bool readStyles(QString *fault);
    int dateStyleFor(int style);
    const Toks &xfAt(int style) const;
    QString lookedStyle(int row, int col, const QString &style);
    void writeMerges(QXmlStreamWriter &w, const QString &prefix, const QStringList &refs);
    bool writeStyles(QByteArray *out, QString *fault);

    bool writeSheet(QIODevice *out, QString *fault);
    bool writeFedRows(QXmlStreamWriter &w, QString *fault);
    bool writeRangeRows(QXmlStreamWriter &w, QIODevice *out, QString *fault);
    void writeEpilog(QXmlStreamWriter &w);
    void emitRow(QXmlStreamWriter &w, const RowJob &job);
    void writeTemplateCell(QXmlStreamWriter &w, const TemplateCell &c, const RowJob &job);
    void writeFormula(QXmlStreamWriter &w, const TemplateCell &c, const RowJob &job);
    void replayCell(QXmlStreamWriter &w, const TemplateCell &c, int row);
    void writeValue(QXmlStreamWriter &w, int row, int col, QVariant v, const QString &style);
    void writeCell(QXmlStreamWriter &w, int row, int col, const QVariant &v, const QString &style);
    QString formulaOf(const TemplateCell &c, int copyOffset) const;

    bool pictureCell(int row, int col, const QString &text);
    int ownSizeMedia(const QByteArray &data, int *cache);

    QByteArray rewriteWorkbook(QString *fault) const;
    QByteArray rewriteDrawing(const QByteArray &drawing, const QList<pictures::Anchor> &anchors) const;
    int maxShapeId(const QByteArray &drawing) const;
};

// ---- the template ------------------------------------------------------------------------------

bool TemplateFiller::Impl::prepare(QString *fault)
{
    // Everything a former save left behind goes first. The order after that matters: parseSheet()
    // fills the rows, findRange() sets the block, the markers are found with rangeMode known, and
    // the search for waiting formulas needs both rows and block.
    cancelled = false;
    dateTwin.clear();
    addedXfs.clear();
    lookTwin.clear();
    boxAdded = false;
    media.clear();
    placed.clear();
    productMedia.clear();
    logoMedia = sealMedia = -2;
    lateCells.clear();
    rangeMode = bool(rangeFeed);
    shift = RowShift{};
    copies = 1;
    if (!parseSheet(fault))
        return false;
    // Row 2 lends its look to rows that the template does not have: emitRow() takes cell styles
    // from it column by column, and fed rows also take its row attributes.
    row2 = tpl.rows.count(2) ? &tpl.rows.at(2) : nullptr;
    if (rangeMode && !findRange(fault))
        return false;
    // The texts of the template's string cells, where markers and picture cells are found.
    if (!sources.empty() || rangeMode || picturesOn) {
        // The sheet's XML commonly holds just the index of a string in a table shared by the
        // workbook, so the tokens alone do not show the text. The template is loaded a second time
        // through Workbook to get the texts; pictures are switched off as nothing here looks at
        // them.
        Workbook texts;
        ReadOptions o;
        o.pictures = false;
        QString error;
        if (!texts.load(templatePath, &error, o)) {
            *fault = error;
            return false;
        }
        if (sheet >= texts.sheetCount()) {
            *fault = QStringLiteral("工作表缺失");
            return false;
        }
        const Sheet &s = texts.sheet(sheet);
        for (auto &[rn, row] : tpl.rows)
            for (auto &[cn, c] : row.cells) {
                // Formula cells keep an empty text and no pieces, so neither marker nor picture
                // handling touches them, whatever text their last result was.
                if (c.formula)
                    continue;
                const Cell &cell = s.cell(rn, cn);
                if (cell.type == CellType::Text)
                    c.text = cell.text;
                c.pieces = piecesOf(c.text);
            }
    }
    // Formulas of the repeated rows that name rows below them wait for the number of copies.
    if (rangeMode) {
        // A trial with one added row shows which formulas depend on the number of copies: if the
        // text changes, it does. With the block 10 to 11, "K13*2" would become "K14*2" and has to
        // wait, as does "SUM(F10:F11)", a range that grows with the copies; "F10*G10" stays the
        // same and can be written while the number is still unknown.
        RowShift probe = shift;
        probe.delta = 1;
        for (int r = shift.first; r <= shift.last; ++r) {
            auto it = tpl.rows.find(r);
            if (it == tpl.rows.end())
                continue;
            for (auto &[cn, c] : it->second.cells)
                if (c.formula && rewriteFormula(c.formulaText, sheetName(), &probe, 0, 0) != c.formulaText) {
                    // The index is taken before the push, so it is the place that the cell gets.
                    // The pointer stays good because map nodes do not move.
                    c.late = int(lateCells.size());
                    lateCells.push_back(&c);
                }
        }
    }
    return true;
}

bool TemplateFiller::Impl::parseSheet(QString *fault)
{
    const QString part = sheetParts.value(sheet);
    tpl = SheetTemplate{};
    QXmlStreamReader r(entries.value(part));
    r.setNamespaceProcessing(false);
    // Three stretches of the part follow one another: neither flag set before the cells, inData
    // inside sheetData, after for the rest. Tokens of the first and last stretch are kept as they
    // are; the middle one is taken apart into rows.
    bool inData = false, after = false;
    // A shared formula is spelled out in one cell, and the others name it by its si number. Kept
    // here are the text and the cell it was written for, since the others are reckoned from that
    // place.
    struct Shared {
        QString text;
        int row, col;
    };
    std::map<QString, Shared> shared;
    int lastRow = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError())
            break;
        const bool start = r.isStartElement();
        const QStringView ln = start || r.isEndElement() ? localName(r.qualifiedName()) : QStringView();
        if (!after && !inData) {
            if (start && ln == QLatin1String("dimension")) {
                r.skipCurrentElement();
                continue;
            }
            if (start && ln == QLatin1String("sheetData")) {
                // The tag itself is not stored, just its prefix; writeSheet() writes the element
                // again.
                tpl.prefix = prefixOf(r.qualifiedName().toString());
                inData = true;
                continue;
            }
            tpl.prolog.push_back(take(r));
            continue;
        }
        if (inData) {
            // Rows and foreign elements are read up to their own end tags below, so an end tag
            // that shows up here belongs to sheetData. An empty sheetData element also comes as a
            // start and an end and takes the same way.
            if (r.isEndElement()) { // </sheetData>
                inData = false;
                after = true;
                continue;
            }
            if (!start)
                continue;
            if (ln != QLatin1String("row")) {
                r.skipCurrentElement();
                continue;
            }
            TemplateRow row;
            row.attrs = r.attributes();
            const int rn = attr(row.attrs, "r").toInt();
            // The row number is optional in the format. A row without one follows the row before
            // it: after row 7 it is row 8.
            lastRow = rn > 0 ? rn : lastRow + 1;
            int lastCol = 0;
            while (!r.atEnd()) {
                r.readNext();
                // capture() consumes each cell with its end tag, so the end tag met here is the
                // row's.
                if (r.isEndElement())
                    break; // </row>
                if (!r.isStartElement())
                    continue;
                TemplateCell c;
                // A cell without a reference stands one column to the right of the cell before it,
                // the first one in column 1. parseCellRef() replaces this guess when the cell
                // names its place.
                int cr = lastRow, cc = lastCol + 1;
                const QXmlStreamAttributes ca = r.attributes();
                const QString ref = attr(ca, "r");
                if (!ref.isEmpty())
                    parseCellRef(ref, &cr, &cc);
                lastCol = c.col = cc;
                c.style = attr(ca, "s");
                // From here on the reader stands on the cell's end tag, so what is still needed
                // from its attributes has been read before this line.
                c.xml = capture(r);
                // The formula, if any: <f> directly inside <c>.
                int depth = 0;
                bool inF = false;
                for (const Tok &t : c.xml) {
                    if (t.type == QXmlStreamReader::StartElement) {
                        // The cell is depth 1 and its direct children depth 2. Testing the depth
                        // keeps an element named f further down, in an extension for instance,
                        // from being taken for the formula. The text may come in several pieces,
                        // so it is added up.
                        if (++depth == 2 && localName(t.name) == QLatin1String("f")) {
                            c.formula = inF = true;
                            c.formulaAttrs = t.attrs;
                        }
                    } else if (t.type == QXmlStreamReader::EndElement) {
                        if (depth-- == 2)
                            inF = false;
                    } else if (inF && t.type == QXmlStreamReader::Characters) {
                        c.formulaText += t.text;
                    }
                }
                // The cell that spells the formula out is remembered; a later one gets the text
                // moved by its distance. "B2*C2" written for D2 becomes "B5*C5" in D5, three rows
                // down. This relies on the spelled-out formula coming first in the part. The text
                // made here is for range mode, where formulas are written anew; otherwise the
                // cell's tokens go out as they were, shared or not.
                if (c.formula && attr(c.formulaAttrs, "t") == QLatin1String("shared")) {
                    const QString si = attr(c.formulaAttrs, "si");
                    if (!c.formulaText.isEmpty())
                        shared[si] = {c.formulaText, lastRow, cc};
                    else if (auto it = shared.find(si); it != shared.end())
                        c.formulaText = rewriteFormula(it->second.text, sheetName(), nullptr, lastRow - it->second.row,
                                                       cc - it->second.col);
                    // Each cell now has a text of its own, so the attributes that tie it to the
                    // group have to go: with them left in, a program would read it as shared
                    // again.
                    QXmlStreamAttributes plain;
                    for (const QXmlStreamAttribute &a : c.formulaAttrs)
                        if (a.qualifiedName() != QLatin1String("t") && a.qualifiedName() != QLatin1String("ref")
                            && a.qualifiedName() != QLatin1String("si"))
                            plain.append(a);
                    c.formulaAttrs = plain;
                }
                row.cells[cc] = std::move(c);
            }
            // If a row number occurs twice, the later row replaces the earlier one; the same holds
            // for a column within a row.
            tpl.rows[lastRow] = std::move(row);
            continue;
        }
        // After the sheet data.
        if (start && ln == QLatin1String("mergeCell"))
            tpl.merges << attr(r.attributes(), "ref");
        if (start && ln == QLatin1String("drawing"))
            tpl.drawingRelId = relationId(r.attributes());
        // mergeCell and drawing elements are noted above and still kept here, because
        // writeEpilog() needs to know where they stood.
        tpl.epilog.push_back(take(r));
    }
    if (r.hasError()) {
        *fault = xmlFault(part, r);
        return false;
    }
    // The flag is set at the end of sheetData, so a part without that element is refused here and
    // writeSheet() can rely on the split.
    if (!after) {
        *fault = QStringLiteral("工作表部件 %1 中没有单元格数据（sheetData）").arg(part);
        return false;
    }
    return true;
}

bool TemplateFiller::Impl::findRange(QString *fault)
{
    QXmlStreamReader r(entries.value(bookPart));
    // The same name may be defined for the whole workbook and again for one sheet. Both are
    // collected, and the sheet's own definition wins below, as in a spreadsheet program. One that
    // is local to another sheet is passed over.
    QString global, local;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("definedName"))
            continue;
        const QXmlStreamAttributes a = r.attributes();
        const bool isLocal = a.hasAttribute(QLatin1String("localSheetId"));
        const bool named = attr(a, "name").compare(rangeName, Qt::CaseInsensitive) == 0;
        const bool here = !isLocal || attr(a, "localSheetId").toInt() == sheet;
        const QString text = r.readElementText().trimmed();
        if (named && here)
            (isLocal ? local : global) = text;
    }
    const QString text = local.isEmpty() ? global : local;
    if (text.isEmpty()) {
        *fault = QStringLiteral("模板中没有名称“%1”（要逐行重复的区域）").arg(rangeName);
        return false;
    }
    // 'Sheet name'!$A$10:$K$11, or a single row.
    static const QRegularExpression area(
        QStringLiteral("^(?:'((?:[^']|'')+)'|([^'!]+))!\\$?[A-Za-z]{0,3}\\$?(\\d+)(?::\\$?[A-Za-z]{0,3}\\$?(\\d+))?$"));
    // Group 1 is a quoted sheet name, group 2 an unquoted one, and groups 3 and 4 are the rows.
    // 'My sheet'!$A$10:$K$11 gives "My sheet", 10 and 11. Column letters may be there or not and
    // are not captured: the block is made of whole rows. A list of several areas or a formula does
    // not match and is refused.
    const auto m = area.match(text);
    if (!m.hasMatch()) {
        *fault = QStringLiteral("名称“%1”不是一个单元格区域（%2）").arg(rangeName, text);
        return false;
    }
    // Inside a quoted sheet name an apostrophe is written twice, so 'Q''1' stands for the sheet
    // Q'1.
    const QString sheetOf = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (sheetOf.compare(sheetName(), Qt::CaseInsensitive) != 0) {
        *fault = QStringLiteral("名称“%1”的区域不在所填的工作表“%2”上").arg(rangeName, sheetName());
        return false;
    }
    // A single cell or row has no second number and makes a block one row high. The smaller number
    // becomes first, so an area written from bottom to top works as well, and the code that
    // follows can count on first being no greater than last.
    const int a = m.captured(3).toInt();
    const int b = m.captured(4).isEmpty() ? a : m.captured(4).toInt();
    shift.first = std::min(a, b);
    shift.last = std::max(a, b);
    return true;
}

std::vector<Piece> TemplateFiller::Impl::piecesOf(const QString &text) const
{
    std::vector<Piece> out;
    // Most of a template's texts hold no brace, and this test spares them the regular expression.
    if (!text.contains(QLatin1Char('{')))
        return out;
    qsizetype at = 0;
    bool any = false;
    auto it = markerPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString alias = m.captured(1);
        const QString field = m.captured(2).trimmed().toCaseFolded();
        Piece p;
        // The range source is asked before the one-row sources. If both carry the same alias, a
        // field that the range knows comes from the current record, and one that it lacks may
        // still be found among the others.
        if (rangeMode && alias.compare(range.alias, Qt::CaseInsensitive) == 0 && range.fields.contains(field)) {
            p.source = kRangeSource;
            p.field = range.fields.value(field);
        } else {
            for (size_t s = 0; s < sources.size(); ++s)
                if (alias.compare(sources[s].alias, Qt::CaseInsensitive) == 0 && sources[s].fields.contains(field)) {
                    p.source = int(s);
                    p.field = sources[s].fields.value(field);
                    break;
                }
        }
        // The position in at is left where it was, so the unknown marker joins the next literal
        // piece. In "{X.a}{Q.b}" with X unknown, the literal "{X.a}" is cut off when the second
        // marker is reached.
        if (p.source == kLiteral)
            continue; // unknown: the marker stays as it is
        if (m.capturedStart() > at)
            out.push_back({text.mid(at, m.capturedStart() - at)});
        out.push_back(p);
        at = m.capturedEnd();
        any = true;
    }
    // An empty result tells writeTemplateCell() that this is an ordinary cell, to be written back
    // from its tokens. Returning the text as a single literal would rewrite the cell and lose what
    // its tokens hold beyond plain text, such as rich formatting.
    if (!any)
        return {};
    if (at < text.size())
        out.push_back({text.mid(at)});
    return out;
}

QVariant TemplateFiller::Impl::evaluate(const std::vector<Piece> &pieces, const QVariantList *record) const
{
    // A range field without a record, as in a block whose feed gave no rows, has an invalid value
    // and so leaves the cell empty. A record shorter than the list of fields does the same for the
    // fields it lacks.
    auto valueOf = [&](const Piece &p) -> QVariant {
        if (p.source == kRangeSource)
            return record && p.field < record->size() ? record->at(p.field) : QVariant();
        return sources[size_t(p.source)].values.value(p.field);
    };
    // A cell that consists of one marker and nothing else takes the value with its type, so a
    // number stays a number that formulas can add up, and a date stays a date. As soon as there is
    // other text around it, "共{Q.数量}件" for example, the result is text.
    if (pieces.size() == 1 && pieces.front().source != kLiteral)
        return valueOf(pieces.front());
    QString text;
    for (const Piece &p : pieces)
        text += p.source == kLiteral ? p.literal : valueText(valueOf(p));
    return text;
}

// ---- styles ------------------------------------------------------------------------------------

bool TemplateFiller::Impl::readStyles(QString *fault)
{
    // Without a styles part xfs stays empty, and dateStyleFor() and lookedStyle() take that as a
    // sign that no style can be added.
    if (stylesPart.isEmpty())
        return true;
    QXmlStreamReader x(entries.value(stylesPart));
    x.setNamespaceProcessing(false);
    QHash<int, QString> formats;
    // The elements xf and border also occur outside the lists wanted here: xf among the named cell
    // styles, border among the styles of conditional formats. Counting those would shift the
    // numbers of everything after them, so both flags limit the count to cellXfs and borders.
    bool inXfs = false;
    bool inBorders = false;
    borderCount = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = localName(x.qualifiedName());
            if (n == QLatin1String("numFmt"))
                formats.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                               x.attributes().value(QLatin1String("formatCode")).toString());
            else if (n == QLatin1String("cellXfs"))
                inXfs = true;
            else if (n == QLatin1String("borders"))
                inBorders = true;
            else if (n == QLatin1String("border") && inBorders)
                ++borderCount;
            else if (inXfs && n == QLatin1String("xf")) {
                // The number format has to be read before capture() moves the reader off the start
                // tag. Built-in formats have no numFmt entry, so their code is empty here and
                // isDateFormat() has just the id to go by. The numFmt entries stand ahead of
                // cellXfs in a styles part, which is why one pass is enough.
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                dateXf.push_back(isDateFormat(id, formats.value(id)));
                xfs.push_back(capture(x));
            }
        } else if (x.isEndElement() && localName(x.qualifiedName()) == QLatin1String("cellXfs")) {
            inXfs = false;
        } else if (x.isEndElement() && localName(x.qualifiedName()) == QLatin1String("borders")) {
            inBorders = false;
        }
    }
    if (x.hasError()) {
        *fault = xmlFault(stylesPart, x);
        return false;
    }
    return true;
}

int TemplateFiller::Impl::dateStyleFor(int style)
{
    // -1 means that there are no cell styles at all; writeCell() then writes the date as text.
    if (xfs.empty())
        return -1;
    // A number outside the template's own styles counts as style 0, the default. That includes the
    // styles added in this save, so this has to be called with the template's style and not with
    // one that lookedStyle() returned.
    if (style < 0 || size_t(style) >= xfs.size())
        style = 0;
    // A format that already shows a date is kept, so the template decides how its dates look; the
    // twin is for cells with a different number format.
    if (dateXf[size_t(style)])
        return style;
    if (auto it = dateTwin.find(style); it != dateTwin.end())
        return it->second;
    // The same cell style with the built-in date format 14.
    Toks twin = xfs[size_t(style)];
    // Both attributes are taken out and put back at the end rather than changed in place. Font,
    // fill, border and alignment stay as in the original style.
    QXmlStreamAttributes a;
    for (const QXmlStreamAttribute &x : twin.front().attrs)
        if (x.qualifiedName() != QLatin1String("numFmtId") && x.qualifiedName() != QLatin1String("applyNumberFormat"))
            a.append(x);
    a.append(QStringLiteral("numFmtId"), QStringLiteral("14"));
    a.append(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
    twin.front().attrs = a;
    // Added styles are numbered after those of the template: with 12 of the template, numbered 0
    // to 11, and one added before, the new one is number 13.
    const int index = int(xfs.size() + addedXfs.size());
    addedXfs.push_back(std::move(twin));
    dateTwin[style] = index;
    return index;
}

const Toks &TemplateFiller::Impl::xfAt(int style) const
{
    // The number has to belong to a known style, as there is no range check here. The reference
    // may point into addedXfs and goes stale when a style is added, so lookedStyle() copies the
    // entry before it appends.
    return size_t(style) < xfs.size() ? xfs[size_t(style)] : addedXfs[size_t(style) - xfs.size()];
}

// The style of a cell written at (row, col): its own, or the twin with the looks of the blocks
// that hold the cell (the thin frame through a border appended to the template's, wrapped text
// through the style's alignment).
QString TemplateFiller::Impl::lookedStyle(int row, int col, const QString &style)
{
    if (looks.empty() || xfs.empty())
        return style;
    CellLook look;
    // Blocks may overlap. Their looks add up, so a cell in a framed block and in a wrapped one
    // gets both, in whatever order the blocks were set.
    for (const LookBlock &b : looks)
        if (row >= b.firstRow && row <= b.lastRow && col >= b.firstCol && col <= b.lastCol) {
            look.box = look.box || b.look.box;
            look.wrap = look.wrap || b.look.wrap;
        }
    if (!look.box && !look.wrap)
        return style;
    // A cell without a style uses style 0, and the twin has to be made from the same one. An
    // unknown number is treated alike.
    int base = style.isEmpty() ? 0 : style.toInt();
    if (base < 0 || size_t(base) >= xfs.size() + addedXfs.size())
        base = 0;
    const auto key = std::make_tuple(base, look.box, look.wrap);
    if (auto it = lookTwin.find(key); it != lookTwin.end())
        return QString::number(it->second);
    Toks twin = xfAt(base);
    if (look.box) {
        // The twin refers to a border that does not exist yet. The flag makes writeStyles() append
        // it, at the number borderCount: with three borders, 0 to 2, the frame becomes number 3.
        // One frame serves all twins.
        boxAdded = true;
        twin.front().attrs = withAttr(withAttr(twin.front().attrs, QStringLiteral("borderId"), QString::number(borderCount)),
                                      QStringLiteral("applyBorder"), QStringLiteral("1"));
    }
    if (look.wrap) {
        twin.front().attrs = withAttr(twin.front().attrs, QStringLiteral("applyAlignment"), QStringLiteral("1"));
        // An alignment that is there already keeps its other settings, such as centering, and gets
        // just the wrapping. Otherwise one is inserted right behind the start tag, since the
        // format wants it ahead of the other child elements.
        auto align = std::find_if(twin.begin(), twin.end(), [](const Tok &t) {
            return t.type == QXmlStreamReader::StartElement && localName(t.name) == QLatin1String("alignment");
        });
        if (align != twin.end()) {
            align->attrs = withAttr(align->attrs, QStringLiteral("wrapText"), QStringLiteral("1"));
        } else if (twin.size() >= 2) {
            const QString name = prefixOf(twin.front().name) + QStringLiteral("alignment");
            Tok start{QXmlStreamReader::StartElement, name, {}, {}, false};
            start.attrs.append(QStringLiteral("wrapText"), QStringLiteral("1"));
            twin.insert(twin.begin() + 1, {start, Tok{QXmlStreamReader::EndElement, name, {}, {}, false}});
        }
    }
    const int index = int(xfs.size() + addedXfs.size());
    addedXfs.push_back(std::move(twin));
    lookTwin[key] = index;
    return QString::number(index);
}

bool TemplateFiller::Impl::writeStyles(QByteArray *out, QString *fault)
{
    QXmlStreamReader r(entries.value(stylesPart));
    r.setNamespaceProcessing(false);
    QXmlStreamWriter w(out);
    while (!r.atEnd()) {
        r.readNext();
        // The template's styles are copied as they stand and new ones go behind them, so the style
        // numbers in all other sheets keep their meaning. The optional count is corrected where
        // the template has one.
        if (r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("cellXfs")) {
            Tok t = take(r);
            if (t.attrs.hasAttribute(QLatin1String("count")))
                t.attrs = withAttr(t.attrs, QStringLiteral("count"), QString::number(xfs.size() + addedXfs.size()));
            put(t, w);
            continue;
        }
        if (boxAdded && r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("borders")) {
            Tok t = take(r);
            if (t.attrs.hasAttribute(QLatin1String("count")))
                t.attrs = withAttr(t.attrs, QStringLiteral("count"), QString::number(borderCount + 1));
            put(t, w);
            continue;
        }
        // The new border is written ahead of the closing tag, which is then copied further down.
        // The format prescribes the order of the sides, and diagonal has to follow them.
        if (boxAdded && r.isEndElement() && localName(r.qualifiedName()) == QLatin1String("borders")) {
            // A continuous thin line on the four sides.
            const QString p = prefixOf(r.qualifiedName().toString());
            w.writeStartElement(p + QStringLiteral("border"));
            for (const char *side : {"left", "right", "top", "bottom"}) {
                w.writeStartElement(p + QString::fromLatin1(side));
                w.writeAttribute(QStringLiteral("style"), QStringLiteral("thin"));
                w.writeEmptyElement(p + QStringLiteral("color"));
                w.writeAttribute(QStringLiteral("indexed"), QStringLiteral("64"));
                w.writeEndElement();
            }
            w.writeEmptyElement(p + QStringLiteral("diagonal"));
            w.writeEndElement();
        }
        // The closing tag is still to come, so these become the last entries, in the order in
        // which their numbers were handed out.
        if (r.isEndElement() && localName(r.qualifiedName()) == QLatin1String("cellXfs"))
            for (const Toks &xf : addedXfs)
                put(xf, w);
        put(take(r), w);
    }
    if (r.hasError()) {
        *fault = xmlFault(stylesPart, r);
        return false;
    }
    return true;
}

// ---- cells ------------------------------------------------------------------------------------

// Appends the digits of a whole number.
void appendNumber(QByteArray &x, qint64 n)
{
    // The longest 64-bit number has 20 characters with its sign, so to_chars() can't run out of
    // room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    x.append(buf, qsizetype(res.ptr - buf));
}

// Appends the Latin-1 characters of a short text (a cell reference, a style number).
void appendLatin1(QByteArray &x, const QString &s)
{
    // Cuts each character to one byte, so the text has to be plain ASCII for the output to remain
    // valid UTF-8.
    for (const QChar c : s)
        x.append(char(c.unicode()));
}

void TemplateFiller::Impl::writeCell(QXmlStreamWriter &w, int row, int col, const QVariant &v, const QString &style)
{
    QString s = lookedStyle(row, col, style);
    // An empty value becomes UnknownType and ends up as a cell with nothing but its place and
    // style, which keeps frames and fills unbroken.
    const int type = v.isNull() ? QMetaType::UnknownType : v.typeId();
    const bool isDate = type == QMetaType::QDate || type == QMetaType::QDateTime;
    double serial = 0;
    if (isDate) {
        // A day as the wall-clock midnight it stands for (UTC: no time zone is asked).
        const QDateTime dt = type == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0), Qt::UTC) : v.toDateTime();
        // The date style is found from the template's style first, and the look is put on top of
        // it further down. The other way round dateStyleFor() would not know the added style and
        // would fall back to style 0.
        const int ds = dateStyleFor(style.isEmpty() ? 0 : style.toInt());
        // An invalid date leaves an empty cell that keeps its style. The writer still holds the
        // element open after this, so the flag is set for the next cell.
        if (!dt.isValid()) {
            w.writeEmptyElement(tpl.prefix + QStringLiteral("c"));
            w.writeAttribute(QStringLiteral("r"), columnLetters(col) + QString::number(row));
            if (!s.isEmpty())
                w.writeAttribute(QStringLiteral("s"), s);
            startTagOpen = true;
            return;
        }
        if (ds < 0) { // no cell styles to carry a date format: the date as text
            // Calls itself once with a text, which takes the branch for strings and can't come
            // back here.
            writeCell(w, row, col, dt.date().toString(QStringLiteral("yyyy-MM-dd")), style);
            return;
        }
        s = lookedStyle(row, col, QString::number(ds));
        serial = dateTimeToSerial(dt, date1904);
    }
    // The cell as its bytes, past the XML writer (which sends each piece on its own: most of
    // a large export's time otherwise). Every writer here writes to a device.
    {
        QByteArray &x = cellBytes;
        // resize(0) keeps the memory that the buffer has, where clear() would give it back and
        // every cell would have to ask for it again.
        x.resize(0);
        const QByteArray &p = prefixBytes;
        // The letters of a column are worked out once and then reused for all rows. The table
        // grows to the highest column met; entries between stay empty until they are needed.
        if (size_t(col) >= columnBytes.size())
            columnBytes.resize(size_t(col) + 1);
        QByteArray &letters = columnBytes[size_t(col)];
        if (letters.isEmpty())
            letters = columnLetters(col).toLatin1();
        x.append('<').append(p).append("c r=\"").append(letters);
        appendNumber(x, row);
        x.append('"');
        if (!s.isEmpty()) {
            x.append(" s=\"");
            appendLatin1(x, s);
            x.append('"');
        }
        // Turns false when the text holds a character that appendEscaped() refuses. The half-built
        // buffer is then dropped and the slower way below writes the cell.
        bool plain = true;
        switch (type) {
        case QMetaType::UnknownType:
            x.append("/>");
            break;
        case QMetaType::Bool:
            x.append(" t=\"b\"><").append(p).append("v>").append(v.toBool() ? "1" : "0").append("</").append(p).append("v></").append(p).append("c>");
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            char n[64];
            // Gives the shortest digits that read back as the same double, with a point as decimal
            // sign whatever the locale. Dates are written the same way, as their serial number,
            // and their style makes them show as dates.
            const auto res = std::to_chars(n, n + sizeof n, isDate ? serial : v.toDouble());
            x.append("><").append(p).append("v>").append(n, qsizetype(res.ptr - n)).append("</").append(p).append("v></").append(p).append("c>");
            break;
        }
        default: {
            const QString text = v.toString();
            if (text.isEmpty()) {
                x.append("/>");
                break;
            }
            // The text is stored in the cell itself. The workbook's table of shared strings can
            // then stay as it is, and it need not be held in memory while rows stream by.
            x.append(" t=\"inlineStr\"><").append(p).append("is><").append(p).append('t');
            // Without this mark a reading program may strip blanks at either end of the text.
            if (text.front().isSpace() || text.back().isSpace())
                x.append(" xml:space=\"preserve\"");
            x.append('>');
            plain = appendEscaped(x, text);
            x.append("</").append(p).append("t></").append(p).append("is></").append(p).append("c>");
        }
        }
        if (plain) {
            // The writer has to finish the start tag it holds back before bytes go past it to the
            // same device; an empty text makes it do so. Once that is done, the following cells of
            // the row need no such call.
            if (startTagOpen) {
                w.writeCharacters(QString()); // closes the row's start tag
                startTagOpen = false;
            }
            w.device()->write(x);
            return;
        }
    }
    // A text with a character that XML cannot carry: the XML writer writes it as it does
    // (and notes the fault).
    const QString text = v.toString();
    // Only a text that is not empty can get here, so looking at its first and last character below
    // is allowed.
    w.writeStartElement(tpl.prefix + QStringLiteral("c"));
    w.writeAttribute(QStringLiteral("r"), columnLetters(col) + QString::number(row));
    if (!s.isEmpty())
        w.writeAttribute(QStringLiteral("s"), s);
    w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
    w.writeStartElement(tpl.prefix + QStringLiteral("is"));
    w.writeStartElement(tpl.prefix + QStringLiteral("t"));
    if (text.front().isSpace() || text.back().isSpace())
        w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    w.writeCharacters(text);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    startTagOpen = true;
}

void TemplateFiller::Impl::writeValue(QXmlStreamWriter &w, int row, int col, QVariant v, const QString &style)
{
    // A text that names a picture is taken out of the cell and the picture is noted for later. The
    // cell is still written, without content, so that its style remains under the picture.
    if (picturesOn && v.typeId() == QMetaType::QString && pictureCell(row, col, v.toString()))
        v = QVariant();
    writeCell(w, row, col, v, style);
}

void TemplateFiller::Impl::replayCell(QXmlStreamWriter &w, const TemplateCell &c, int row)
{
    Tok first = c.xml.front();
    // Copies and moved rows need the new row number in the reference. A cell that came without one
    // goes on without it, as its place follows from its neighbours. All other tokens, cached
    // results included, are written as they were.
    if (first.attrs.hasAttribute(QLatin1String("r")))
        first.attrs = withAttr(first.attrs, QStringLiteral("r"), columnLetters(c.col) + QString::number(row));
    put(first, w);
    for (size_t i = 1; i < c.xml.size(); ++i)
        put(c.xml[i], w);
}

QString TemplateFiller::Impl::formulaOf(const TemplateCell &c, int copyOffset) const
{
    // shift is read at the moment of the call. While the block is being written its delta is still
    // 0, so references to rows below would keep their old numbers; formulas with such references
    // have to be passed here after the copies have been counted.
    return rewriteFormula(c.formulaText, sheetName(), &shift, copyOffset, 0);
}

// A formula cell of a filled range: its references moved, its cached value dropped (the
// workbook recalculates when opened). A formula of the repeated rows that names rows below
// them gets a placeholder, put right when the block is copied into the sheet.
void TemplateFiller::Impl::writeFormula(QXmlStreamWriter &w, const TemplateCell &c, const RowJob &job)
{
    w.writeStartElement(tpl.prefix + QStringLiteral("c"));
    w.writeAttribute(QStringLiteral("r"), columnLetters(c.col) + QString::number(job.out));
    // The old reference is replaced above. The t attribute goes because it describes the type of
    // the cached result, and that result is not written.
    for (const QXmlStreamAttribute &a : c.xml.front().attrs)
        if (a.qualifiedName() != QLatin1String("r") && a.qualifiedName() != QLatin1String("t"))
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    w.writeStartElement(tpl.prefix + QStringLiteral("f"));
    // An array formula names the cells it fills in its ref attribute, so that range has to move
    // along with the formula.
    for (const QXmlStreamAttribute &a : c.formulaAttrs)
        w.writeAttribute(a.qualifiedName().toString(),
                         a.qualifiedName() == QLatin1String("ref")
                             ? rewriteFormula(a.value().toString(), sheetName(), &shift, job.copyOffset, 0)
                             : a.value().toString());
    // The placeholder is the cell's index in lateCells and the distance of this copy, between two
    // characters from the private use area: "3:4" stands for late cell 3 in the copy four rows
    // down. writeRangeRows() looks for these two characters and puts the finished formula in their
    // place.
    if (job.inBlock && c.late >= 0)
        w.writeCharacters(QChar(0xE000) + QString::number(c.late) + QLatin1Char(':') + QString::number(job.copyOffset)
                          + QChar(0xE001));
    else
        w.writeCharacters(formulaOf(c, job.copyOffset));
    w.writeEndElement();
    w.writeEndElement();
}

void TemplateFiller::Impl::writeTemplateCell(QXmlStreamWriter &w, const TemplateCell &c, const RowJob &job)
{
    // The order of the tests matters. Markers come first, and writeValue() then also handles a
    // marker whose value names a picture. Formulas need rewriting just in range mode, since
    // otherwise no row moves and the cell can be replayed with its cached result. What none of the
    // tests claims goes out unchanged.
    if (!c.pieces.empty()) {
        writeValue(w, job.out, c.col, evaluate(c.pieces, job.record), c.style);
        return;
    }
    if (c.formula && rangeMode) {
        writeFormula(w, c, job);
        return;
    }
    if (picturesOn && !c.text.isEmpty() && pictureCell(job.out, c.col, c.text)) {
        writeCell(w, job.out, c.col, QVariant(), c.style);
        return;
    }
    replayCell(w, c, job.out);
}

void TemplateFiller::Impl::emitRow(QXmlStreamWriter &w, const RowJob &job)
{
    const TemplateRow *t = job.tpl;
    const TemplateRow *styleRow = t ? t : job.styleRow;
    w.writeStartElement(tpl.prefix + QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("r"), QString::number(job.out));
    // The row's height, style and similar attributes are kept. The number is written above, and
    // spans is left out because values may reach beyond the columns it states; it is optional.
    if (styleRow)
        for (const QXmlStreamAttribute &a : styleRow->attrs)
            if (a.qualifiedName() != QLatin1String("r") && a.qualifiedName() != QLatin1String("spans"))
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    startTagOpen = true;
    // The template's cells and the values, both in column order, walked side by side.
    static const std::map<int, TemplateCell> noCells;
    static const std::map<int, QVariant> noValues;
    const std::map<int, TemplateCell> &tcells = t ? t->cells : noCells;
    const std::map<int, QVariant> &values = job.values ? *job.values : noValues;
    auto ti = tcells.begin();
    auto vi = values.begin();
    while (ti != tcells.end() || vi != values.end()) {
        // The template's cell is next when no values are left or when its column is smaller than
        // that of the next value. On equal columns the value wins further down. Cells have to come
        // out in ascending columns, as the format demands.
        if (vi == values.end() || (ti != tcells.end() && ti->first < vi->first)) {
            writeTemplateCell(w, ti->second, job);
            startTagOpen = true; // the XML writer may hold an empty element open
            ++ti;
            continue;
        }
        const int col = vi->first;
        QString style;
        // The value replaces the template's cell, content and formula alike, but takes over its
        // style. Moving ti on here is what keeps the old cell from being written as well.
        if (ti != tcells.end() && ti->first == col) {
            style = ti->second.style;
            ++ti;
        } else if (!t && row2) {
            // The row does not exist in the template, so the cell borrows the style that row 2 has
            // in this column. Where row 2 has no cell, the style of the row itself is the next
            // choice, and it counts just when customFormat says so.
            const auto r2 = row2->cells.find(col);
            if (r2 != row2->cells.end())
                style = r2->second.style;
            else if (styleRow && styleRow->attrs.value(QLatin1String("customFormat")) == QLatin1String("1"))
                style = styleRow->attrs.value(QLatin1String("s")).toString();
        } else if (styleRow && styleRow->attrs.value(QLatin1String("customFormat")) == QLatin1String("1")) {
            style = styleRow->attrs.value(QLatin1String("s")).toString();
        }
        writeValue(w, job.out, col, vi->second, style);
        ++vi;
    }
    w.writeEndElement();
}

// ---- the sheet -------------------------------------------------------------------------------

bool TemplateFiller::Impl::writeSheet(QIODevice *out, QString *fault)
{
    prefixBytes = tpl.prefix.toUtf8();
    QXmlStreamWriter w(out);
    bool root = false;
    for (const Tok &t : tpl.prolog) {
        // The first start element is the worksheet itself. The prefix r is declared there when
        // pictures are on, before it is known whether one will be placed, because this tag is long
        // gone by the time the cells have been written. A template that declares the prefix keeps
        // its own declaration.
        if (!root && t.type == QXmlStreamReader::StartElement) {
            root = true;
            Tok r = t;
            // The drawing element of placed pictures names its part with r:id.
            if (picturesOn && !r.attrs.hasAttribute(QLatin1String("xmlns:r")))
                r.attrs.append(QStringLiteral("xmlns:r"), kRelNs);
            put(r, w);
            continue;
        }
        put(t, w);
    }
    w.writeStartElement(tpl.prefix + QStringLiteral("sheetData"));
    // The two ways exclude each other: in range mode the row feed is not asked. Both set *fault
    // when they fail.
    if (!(rangeMode ? writeRangeRows(w, out, fault) : writeFedRows(w, fault)))
        return false;
    w.writeEndElement();
    writeEpilog(w);
    // Among other things this catches a text with a character that XML can't carry. *fault stays
    // empty in that case, and save() puts a general message in its place.
    return !w.hasError();
}

// Template rows and set cells in row order, the fed rows among them.
bool TemplateFiller::Impl::writeFedRows(QXmlStreamWriter &w, QString *fault)
{
    // A sorted union of the template's rows and the rows with set cells, so that a row found in
    // both is written once.
    std::map<int, int> order;
    for (const auto &rw : tpl.rows)
        order[rw.first] |= 1;
    for (const auto &c : cells)
        order[c.first] |= 2;
    auto job = [&](int rn, const std::map<int, QVariant> *values) {
        RowJob j;
        j.out = rn;
        j.tpl = tpl.rows.count(rn) ? &tpl.rows.at(rn) : nullptr;
        // A row that the template lacks takes the attributes of row 2, such as its height, but
        // just when it has values to show.
        j.styleRow = j.tpl ? j.tpl : (values && !values->empty() ? row2 : nullptr);
        j.values = values;
        return j;
    };
    // 0 stands for no feed, or for one that has ended; real rows start at 1.
    int feedRow = feed ? feedFirst : 0;
    QVariantList fed;
    // The cells of a fed row; a row without cells set keeps the previous row's entries and
    // replaces their values (no entry made per cell).
    std::map<int, QVariant> values;
    bool plainRow = false; // values holds columns 1 … n of the last fed row, nothing else
    auto staticIt = order.begin();
    for (;;) {
        // INT_MAX lets the feed run on after the last row of the template.
        const int nextStatic = staticIt == order.end() ? INT_MAX : staticIt->first;
        // The feed has precedence on equal numbers, and the two are then merged into one row. With
        // template rows 1, 2 and 5 and two records fed from row 2, row 1 is written as it is, row
        // 2 gets the first record in the template's formatting, row 3 the second, and after the
        // end of the feed row 5 follows unchanged. Rows are not pushed down: a longer feed would
        // fill row 5 too.
        if (feedRow > 0 && feedRow <= nextStatic) {
            fed.clear();
            const Feed f = feed(&fed);
            if (f == Feed::Cancel) {
                cancelled = true;
                *fault = QStringLiteral("已取消");
                return false;
            }
            if (f == Feed::End) {
                feedRow = 0;
                continue;
            }
            const auto set = cells.find(feedRow);
            // Starts afresh when this row has cells set by position or when the last row left such
            // cells behind. Otherwise the map of the previous row is kept, with its nodes, and
            // just gets new values.
            if (set != cells.end() || !plainRow) {
                values = set != cells.end() ? set->second : std::map<int, QVariant>();
                plainRow = set == cells.end();
            }
            // A record may be shorter than the one before it. After five values, three leave
            // columns 4 and 5 to be removed, or they would show the previous record's data.
            if (plainRow)
                values.erase(values.upper_bound(int(fed.size())), values.end());
            // In a plain row the old values are overwritten. In a row with set cells try_emplace()
            // leaves an existing entry alone, so a value set by position wins over the fed one.
            for (int i = 0; i < fed.size(); ++i)
                if (plainRow)
                    values[i + 1] = fed.at(i);
                else
                    values.try_emplace(i + 1, fed.at(i));
            emitRow(w, job(feedRow, &values));
            // The template's row of this number has just been written together with the record and
            // must not follow a second time.
            if (staticIt != order.end() && staticIt->first == feedRow)
                ++staticIt;
            if (feedRow >= kMaxRow) {
                *fault = QStringLiteral("超过工作表的最大行数");
                return false;
            }
            ++feedRow;
            continue;
        }
        if (staticIt == order.end())
            break;
        const int rn = staticIt->first;
        emitRow(w, job(rn, cells.count(rn) ? &cells.at(rn) : nullptr));
        ++staticIt;
    }
    return true;
}

// The repeated rows are written first, to a file of their own, since the rows above them
// may name rows below them, which move by the number of copies; then the rows above, the
// copies and the rows below go into the sheet in their order.
bool TemplateFiller::Impl::writeRangeRows(QXmlStreamWriter &w, QIODevice *out, QString *fault)
{
    const int first = shift.first, last = shift.last, height = last - first + 1;
    QTemporaryFile block;
    if (!block.open()) {
        *fault = QStringLiteral("无法创建临时文件");
        return false;
    }
    {
        QXmlStreamWriter bw(&block);
        // Writes one copy of the block. Copy k starts k heights further down: with a block two
        // rows high, row 11 of copy 2 is row 15.
        auto emitCopy = [&](int k, const QVariantList *record) {
            for (int r = first; r <= last; ++r) {
                auto it = tpl.rows.find(r);
                // Cells set by position belong to one place in the sheet, so they go into the
                // first copy alone.
                const std::map<int, QVariant> *values = k == 0 && cells.count(r) ? &cells.at(r) : nullptr;
                // A row that is neither in the template nor set is left out, and its number is
                // simply missing in each copy.
                if (it == tpl.rows.end() && !values)
                    continue;
                RowJob j;
                j.out = r + k * height;
                j.tpl = it == tpl.rows.end() ? nullptr : &it->second;
                j.values = values;
                j.record = record;
                j.copyOffset = k * height;
                j.inBlock = true;
                emitRow(bw, j);
            }
        };
        int n = 0;
        QVariantList record;
        for (;;) {
            record.clear();
            const Feed f = rangeFeed(&record);
            if (f == Feed::Cancel) {
                cancelled = true;
                *fault = QStringLiteral("已取消");
                return false;
            }
            if (f == Feed::End)
                break;
            // The last row of the next copy is worked out in 64 bits before it is written: for a
            // block from row 10, two rows high, with two copies done, it is 10 + 3 × 2 − 1 = 15.
            // Testing first keeps an impossible row number out of the file.
            if (qint64(first) + qint64(n + 1) * height - 1 > kMaxRow) {
                *fault = QStringLiteral("超过工作表的最大行数");
                return false;
            }
            emitCopy(n++, &record);
        }
        // Without any record the block is written once with its range markers empty, so the table
        // keeps its frame and formulas. That is also why copies is at least 1 below.
        if (n == 0)
            emitCopy(0, nullptr);
        copies = std::max(n, 1);
        if (bw.hasError()) {
            *fault = QStringLiteral("无法写入临时文件");
            return false;
        }
    }
    // From here on references can be moved for good: three copies of two rows give (3 − 1) × 2 =
    // 4. The block had to be written before this line, the rows around it and the waiting formulas
    // after it.
    shift.delta = (copies - 1) * height;
    // The rows below the block move down too, so the last row of the template has to be tested as
    // well as the copies.
    if (!tpl.rows.empty() && qint64(tpl.rows.rbegin()->first) + shift.delta > kMaxRow) {
        *fault = QStringLiteral("超过工作表的最大行数");
        return false;
    }

    // A sorted union again. It holds the rows of the block too, and the two loops below pick what
    // lies above it and what lies under it.
    std::map<int, bool> order; // template rows and set cells outside the block
    for (const auto &rw : tpl.rows)
        order[rw.first] = true;
    for (const auto &c : cells)
        order[c.first] = true;
    auto emitStatic = [&](int rn) {
        RowJob j;
        // Cells set by position are addressed by the template's row numbers, like the template's
        // own rows, and move down with them.
        j.out = shift.row(rn);
        j.tpl = tpl.rows.count(rn) ? &tpl.rows.at(rn) : nullptr;
        j.styleRow = j.tpl;
        j.values = cells.count(rn) ? &cells.at(rn) : nullptr;
        emitRow(w, j);
    };
    for (const auto &o : order)
        if (o.first < first)
            emitStatic(o.first);

    // The copies, byte for byte, with the waiting formulas written now.
    w.writeCharacters(QString()); // ends a start tag still open
    block.seek(0);
    // With nothing waiting the file is passed on in pieces and memory stays small however many
    // copies there are. Otherwise it is read whole, since a placeholder could straddle the border
    // between two pieces.
    if (lateCells.empty()) {
        char buf[1 << 16];
        qint64 got;
        while ((got = block.read(buf, sizeof buf)) > 0)
            if (out->write(buf, got) != got) {
                *fault = QStringLiteral("写入失败");
                return false;
            }
    } else {
        const QByteArray all = block.readAll();
        const QByteArray open = QString(QChar(0xE000)).toUtf8(), close = QString(QChar(0xE001)).toUtf8();
        qsizetype at = 0;
        while (at < all.size()) {
            // Searching the raw bytes works because in UTF-8 the sequence of one character can't
            // start in the middle of another.
            const qsizetype mark = all.indexOf(open, at);
            if (mark < 0) {
                out->write(all.constData() + at, all.size() - at);
                break;
            }
            out->write(all.constData() + at, mark - at);
            const qsizetype end = all.indexOf(close, mark);
            // The stretch between the two marks splits into the index of the late cell and the
            // distance of its copy.
            const QList<QByteArray> parts = all.mid(mark + open.size(), end - mark - open.size()).split(':');
            const TemplateCell *c = lateCells.at(size_t(parts.value(0).toInt()));
            // These bytes bypass the XML writer, so the formula has to be escaped here; a
            // comparison such as "A1<B1" would break the sheet otherwise.
            out->write(formulaOf(*c, parts.value(1).toInt()).toHtmlEscaped().toUtf8());
            at = end + close.size();
        }
    }
    for (const auto &o : order)
        if (o.first > last)
            emitStatic(o.first);
    return true;
}

// What follows the cells: merged cells (repeated with the block), ranges of conditional
// formats, validations, hyperlinks and filters, page breaks, and the drawing of placed
// pictures.
void TemplateFiller::Impl::writeEpilog(QXmlStreamWriter &w)
{
    static const QStringList afterDrawing{QStringLiteral("legacyDrawing"), QStringLiteral("legacyDrawingHF"),
                                          QStringLiteral("drawingHF"), QStringLiteral("picture"),
                                          QStringLiteral("oleObjects"), QStringLiteral("controls"),
                                          QStringLiteral("webPublishItems"), QStringLiteral("tableParts"),
                                          QStringLiteral("extLst")};
    // A template with a drawing of its own keeps that element, and save() puts the new anchors
    // into the existing drawing part. A sheet refers to one drawing, so a second element is not an
    // option.
    const bool addDrawing = !placed.empty() && tpl.drawingRelId.isEmpty();
    bool drawingWritten = false;
    auto writeDrawing = [&] {
        w.writeEmptyElement(tpl.prefix + QStringLiteral("drawing"));
        // save() creates the relationship with this same id; the two have to be changed together.
        w.writeAttribute(QStringLiteral("r:id"), QStringLiteral("rIdKvDrawing"));
        drawingWritten = true;
    };
    // The elements that follow the merged cells in a worksheet: added merges go before the first.
    static const QStringList afterMerges{QStringLiteral("phoneticPr"), QStringLiteral("conditionalFormatting"),
                                         QStringLiteral("dataValidations"), QStringLiteral("hyperlinks"),
                                         QStringLiteral("printOptions"), QStringLiteral("pageMargins"),
                                         QStringLiteral("pageSetup"), QStringLiteral("headerFooter"),
                                         QStringLiteral("rowBreaks"), QStringLiteral("colBreaks"),
                                         QStringLiteral("customProperties"), QStringLiteral("cellWatches"),
                                         QStringLiteral("ignoredErrors"), QStringLiteral("smartTags"),
                                         QStringLiteral("drawing")};
    bool mergesWritten = false;
    const bool moves = shift.moves();
    // Counted from the children of the worksheet, as the list starts behind sheetData: 0 is a
    // direct child, and the end tag met at 0 is that of the worksheet. The format fixes the order
    // of these children, which is why new ones are placed by the names of their followers.
    int depth = 0;
    bool inRowBreaks = false;
    for (size_t i = 0; i < tpl.epilog.size(); ++i) {
        const Tok &t = tpl.epilog[i];
        if (t.type == QXmlStreamReader::StartElement) {
            const QStringView ln = localName(t.name);
            if (depth == 0 && addDrawing && !drawingWritten && afterDrawing.contains(ln))
                writeDrawing();
            if (depth == 0 && !mergesWritten && !extraMerges.isEmpty() && afterMerges.contains(ln)) {
                writeMerges(w, prefixOf(t.name), extraMerges);
                mergesWritten = true;
            }
            if ((moves || !extraMerges.isEmpty()) && ln == QLatin1String("mergeCells")) {
                QStringList refs;
                const int height = shift.last - shift.first + 1;
                for (const QString &ref : std::as_const(tpl.merges)) {
                    const QStringList ends = ref.split(QLatin1Char(':'));
                    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
                    // A merge that lies wholly inside the block is repeated in each copy: A10:B11
                    // in a block two rows high with three copies gives A10:B11, A12:B13 and
                    // A14:B15. Without a block last is -1, so no merge passes this test and each
                    // goes through the other branch.
                    if (ends.size() == 2 && parseCellRef(ends[0], &r1, &c1) && parseCellRef(ends[1], &r2, &c2)
                        && r1 >= shift.first && r2 <= shift.last) {
                        for (int k = 0; k < copies; ++k)
                            refs << columnLetters(c1) + QString::number(r1 + k * height) + QLatin1Char(':') + columnLetters(c2)
                                        + QString::number(r2 + k * height);
                    } else {
                        refs << (moves ? shiftRanges(ref, shift) : ref);
                    }
                }
                // Added merges already name rows of the filled sheet and are not shifted.
                refs += extraMerges;
                mergesWritten = true;
                Tok s = t;
                if (s.attrs.hasAttribute(QLatin1String("count")))
                    s.attrs = withAttr(s.attrs, QStringLiteral("count"), QString::number(refs.size()));
                put(s, w);
                for (const QString &ref : std::as_const(refs)) {
                    w.writeEmptyElement(prefixOf(t.name) + QStringLiteral("mergeCell"));
                    w.writeAttribute(QStringLiteral("ref"), ref);
                }
                w.writeEndElement();
                // The old element is skipped to its end tag, with d counting nested elements.
                // Neither of its tags changes depth, and the loop's own step moves past the end
                // tag.
                int d = 0;
                for (; i < tpl.epilog.size(); ++i) { // past the template's merges
                    if (tpl.epilog[i].type == QXmlStreamReader::StartElement)
                        ++d;
                    else if (tpl.epilog[i].type == QXmlStreamReader::EndElement && --d == 0)
                        break;
                }
                continue;
            }
            Tok s = t;
            if (moves) {
                // Conditional formats and validations list their cells in sqref, whatever the
                // element is called. The ref attribute is handled by name instead, because other
                // elements may use it for something else.
                if (s.attrs.hasAttribute(QLatin1String("sqref")))
                    s.attrs = withAttr(s.attrs, QStringLiteral("sqref"), shiftRanges(attr(s.attrs, "sqref"), shift));
                if ((ln == QLatin1String("hyperlink") || ln == QLatin1String("autoFilter"))
                    && s.attrs.hasAttribute(QLatin1String("ref")))
                    s.attrs = withAttr(s.attrs, QStringLiteral("ref"), shiftRanges(attr(s.attrs, "ref"), shift));
                if (inRowBreaks && ln == QLatin1String("brk")) {
                    // A break after row `id`: after the last copy when it follows the block.
                    const int id = attr(s.attrs, "id").toInt();
                    // With a block ending in row 11 and four rows added, a break after row 11
                    // moves to 15 and one after row 9 stays. The flag is needed because column
                    // breaks use the same element name with column numbers.
                    s.attrs = withAttr(s.attrs, QStringLiteral("id"), QString::number(id >= shift.last ? id + shift.delta : id));
                }
            }
            if (ln == QLatin1String("rowBreaks"))
                inRowBreaks = true;
            put(s, w);
            ++depth;
            continue;
        }
        if (t.type == QXmlStreamReader::EndElement) {
            // The worksheet closes and no follower turned up, so what is still missing goes in
            // now, merges before the drawing as the format orders them.
            if (depth == 0 && !mergesWritten && !extraMerges.isEmpty()) {
                writeMerges(w, tpl.prefix, extraMerges);
                mergesWritten = true;
            }
            if (depth == 0 && addDrawing && !drawingWritten)
                writeDrawing(); // before the end of the worksheet
            if (localName(t.name) == QLatin1String("rowBreaks"))
                inRowBreaks = false;
            --depth;
        }
        put(t, w);
    }
}

void TemplateFiller::Impl::writeMerges(QXmlStreamWriter &w, const QString &prefix, const QStringList &refs)
{
    w.writeStartElement(prefix + QStringLiteral("mergeCells"));
    w.writeAttribute(QStringLiteral("count"), QString::number(refs.size()));
    for (const QString &ref : refs) {
        w.writeEmptyElement(prefix + QStringLiteral("mergeCell"));
        w.writeAttribute(QStringLiteral("ref"), ref);
    }
    w.writeEndElement();
}

// ---- pictures -----------------------------------------------------------------------------------

int TemplateFiller::Impl::ownSizeMedia(const QByteArray &data, int *cache)
{
    // The result is stored as -1 before the attempt, so a picture that can't be used is tried once
    // and not again for each cell that names it.
    if (*cache == -2) {
        *cache = -1;
        if (auto m = pictures::atOwnSize(data)) {
            media.push_back(*m);
            *cache = int(media.size()) - 1;
        }
    }
    return *cache;
}

bool TemplateFiller::Impl::pictureCell(int row, int col, const QString &text)
{
    // The result says whether the text names a picture, not whether one was found. A name without
    // a picture still returns true and leaves m at -1: the caller empties the cell, so the name
    // does not show in the filled sheet.
    int m = -1;
    if (text == QStringLiteral("公司标志")) {
        m = ownSizeMedia(pics.logo, &logoMedia);
    } else if (text == QStringLiteral("法人签章")) {
        m = ownSizeMedia(pics.seal, &sealMedia);
    } else if (text.startsWith(QStringLiteral("产品图片"))) {
        // The keyword is four characters long and what follows is the code: "产品图片 A-01" gives
        // "A-01". The picture is asked for with the code as written, but remembered under its
        // case-folded form, so another spelling in capitals shares the same entry.
        const QString code = text.mid(4).trimmed();
        const QString key = code.toCaseFolded();
        auto it = productMedia.find(key);
        if (it == productMedia.end()) {
            int index = -1;
            if (!code.isEmpty() && pics.product)
                if (auto md = pictures::fittedInto(pics.product(code), pics.box)) {
                    media.push_back(*md);
                    index = int(media.size()) - 1;
                }
            // A failure is stored too, as -1, so a product without a picture is asked for once per
            // save.
            it = productMedia.insert(key, index);
        }
        m = *it;
    } else {
        return false;
    }
    if (m >= 0)
        placed.push_back({row, col, m});
    return true;
}

int TemplateFiller::Impl::maxShapeId(const QByteArray &drawing) const
{
    // New shapes are numbered from the highest id in use, which keeps ids distinct within the
    // drawing. An empty drawing gives 0, and the first new shape becomes 1.
    int maxId = 0;
    QXmlStreamReader r(drawing);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("cNvPr"))
            maxId = std::max(maxId, r.attributes().value(QLatin1String("id")).toInt());
    return maxId;
}

// The template's drawing with its anchors moved with their rows and the new ones added.
QByteArray TemplateFiller::Impl::rewriteDrawing(const QByteArray &drawing, const QList<pictures::Anchor> &anchors) const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    QXmlStreamReader r(drawing);
    r.setNamespaceProcessing(false);
    int depth = 0;
    bool inPosition = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView ln = localName(r.qualifiedName());
            // An anchor gives its place as a row inside from and to. The flag keeps an element
            // called row elsewhere in a shape from being changed.
            if (ln == QLatin1String("from") || ln == QLatin1String("to"))
                inPosition = true;
            if (inPosition && ln == QLatin1String("row")) {
                put(take(r), w);
                // readElementText() runs up to and over the end tag, so that tag is written by
                // hand and depth is left alone.
                const int row = r.readElementText().trimmed().toInt();
                // Drawings count rows from 0 and shift.row() from 1. With the block ending in row
                // 11 and four rows added, the stored row 12 is sheet row 13, which moves to 17 and
                // is stored as 16.
                w.writeCharacters(QString::number(shift.row(row + 1) - 1));
                w.writeEndElement();
                continue;
            }
            ++depth;
        } else if (r.isEndElement()) {
            const QStringView ln = localName(r.qualifiedName());
            if (ln == QLatin1String("from") || ln == QLatin1String("to"))
                inPosition = false;
            // New anchors go in ahead of the root's end tag. Coming last, they lie on top of the
            // shapes that the template has.
            if (--depth == 0)
                for (const pictures::Anchor &a : anchors)
                    pictures::writeAnchor(w, a);
        }
        put(take(r), w);
    }
    return out;
}

QByteArray TemplateFiller::Impl::rewriteWorkbook(QString *fault) const
{
    static const QStringList afterCalc{QStringLiteral("oleSize"), QStringLiteral("customWorkbookViews"),
                                       QStringLiteral("pivotCaches"), QStringLiteral("smartTagPr"),
                                       QStringLiteral("smartTagTypes"), QStringLiteral("webPublishing"),
                                       QStringLiteral("fileRecoveryPr"), QStringLiteral("webPublishObjects"),
                                       QStringLiteral("extLst")};
    QByteArray out;
    QXmlStreamWriter w(&out);
    QXmlStreamReader r(entries.value(bookPart));
    r.setNamespaceProcessing(false);
    int depth = 0;
    QString prefix;
    bool calc = false;
    // Asks the program that opens the workbook to calculate everything anew. This is needed
    // because writeFormula() writes no results.
    auto writeCalc = [&] {
        w.writeEmptyElement(prefix + QStringLiteral("calcPr"));
        w.writeAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
        calc = true;
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView ln = localName(r.qualifiedName());
            if (depth == 0)
                prefix = prefixOf(r.qualifiedName().toString());
            // An existing calcPr stands ahead of these elements, so reaching one of them without
            // having seen it means that there is none.
            if (depth == 1 && !calc && afterCalc.contains(ln))
                writeCalc();
            if (ln == QLatin1String("definedName")) {
                put(take(r), w);
                // The last argument says that a reference without a sheet name does not mean the
                // filled sheet: a defined name belongs to the workbook, so just references that
                // name the sheet are moved.
                w.writeCharacters(rewriteFormula(r.readElementText(), sheetName(), &shift, 0, 0, false));
                w.writeEndElement();
                continue;
            }
            if (ln == QLatin1String("calcPr")) {
                Tok t = take(r);
                t.attrs = withAttr(t.attrs, QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
                put(t, w);
                calc = true;
                // The start tag has been written here and its end tag is still to come, so it has
                // to be counted, unlike the definedName above, which was read to its end.
                ++depth;
                continue;
            }
            ++depth;
        } else if (r.isEndElement()) {
            if (--depth == 0 && !calc)
                writeCalc();
        }
        put(take(r), w);
    }
    if (r.hasError()) {
        *fault = xmlFault(bookPart, r);
        // An empty result is the sign of failure that save() tests for.
        return {};
    }
    return out;
}

// ---- the filler ----------------------------------------------------------------------------------

TemplateFiller::TemplateFiller() : d(std::make_unique<Impl>()) {}
TemplateFiller::~TemplateFiller() = default;

bool TemplateFiller::open(const QString &templatePath, QString *error)
{
    // A fresh Impl drops the former template along with all cells, sources, feeds and looks, so
    // the setters have to be called after open().
    d = std::make_unique<Impl>();
    d->templatePath = templatePath;
    QString fault;
    auto fail = [&](const QString &f) {
        if (error)
            *error = readErrorText(templatePath, f);
        return false;
    };
    if (!QFileInfo::exists(templatePath))
        return fail(QStringLiteral("文件不存在"));
    ZipReader zip;
    if (!zip.open(templatePath))
        return fail(QStringLiteral("文件不是有效的xlsx工作簿（不是zip压缩包或压缩包已损坏）"));
    // Every part is unpacked at once, and save() works from these copies. One unreadable part is
    // enough to refuse the template.
    for (const QString &name : zip.entries()) {
        QByteArray data;
        switch (zip.read(name, &data)) {
        case ZipReader::Result::Ok:
            break;
        case ZipReader::Result::TooLarge:
            return fail(QStringLiteral("部件 %1 解压后超过上限").arg(name));
        default:
            return fail(QStringLiteral("部件 %1 已损坏或加密，无法解压").arg(name));
        }
        d->entryOrder << name;
        d->entries.insert(name, data);
        d->storedNames.insert(name.toLower(), name);
    }
    auto stored = [&](const QString &n) { return d->stored(n); };
    QHash<QString, opc::Rel> pkg, bookRels;
    // The usual place of the workbook, used when the package's relationships do not name one.
    QString bookName = QStringLiteral("xl/workbook.xml");
    if (!opc::parseRels(d->entries.value(stored(opc::relsOf({}))), {}, &pkg, &fault))
        return fail(fault);
    for (const opc::Rel &r : std::as_const(pkg))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            bookName = r.target;
    bookName = stored(bookName);
    if (bookName.isEmpty())
        return fail(QStringLiteral("缺少部件 xl/workbook.xml"));
    d->bookPart = bookName;
    if (!opc::parseWorkbook(d->entries.value(bookName), &d->book, &fault)
        || !opc::parseRels(d->entries.value(stored(opc::relsOf(bookName))), bookName, &bookRels, &fault))
        return fail(QStringLiteral("部件 %1 的XML有错：%2").arg(bookName, fault));
    // Goes from the sheet to its relationship id and on to the part. A sheet whose part is missing
    // adds an empty name, which keeps the indexes in step with book.sheets and is caught below.
    for (const opc::SheetRef &s : std::as_const(d->book.sheets))
        d->sheetParts << stored(bookRels.value(s.rid).target);
    for (const opc::Rel &r : std::as_const(bookRels))
        if (r.type.endsWith(QLatin1String("/styles")))
            d->stylesPart = stored(r.target);
    if (d->sheetParts.isEmpty() || d->sheetParts.contains(QString()))
        return fail(QStringLiteral("工作簿中的工作表部件缺失"));
    // The sheet that was in front when the template was saved is filled unless setSheet() picks
    // another. A number out of range falls back to the first sheet.
    d->sheet = (d->book.activeTab >= 0 && d->book.activeTab < d->sheetParts.size()) ? d->book.activeTab : 0;
    d->date1904 = d->book.date1904;
    if (!d->readStyles(&fault))
        return fail(fault);
    return true;
}

void TemplateFiller::setSheet(int index)
{
    if (index >= 0 && index < d->sheetParts.size())
        d->sheet = index;
}

int TemplateFiller::sheetIndex() const { return d->sheet; }

void TemplateFiller::setCell(int row, int col, const QVariant &value)
{
    // Rows and columns count from 1; others are ignored. A second call for the same cell replaces
    // the value, and an invalid value empties a cell of the template while keeping its style.
    if (row >= 1 && col >= 1)
        d->cells[row][col] = value;
}

void TemplateFiller::setRowFeed(int firstRow, RowFeed feed)
{
    d->feedFirst = qMax(1, firstRow);
    d->feed = std::move(feed);
}

void TemplateFiller::setSource(const QString &alias, const QStringList &fields, const QVariantList &values)
{
    // A source with the same alias is replaced in its place. The order of the list matters, as
    // piecesOf() takes the first source that has the field.
    for (Source &s : d->sources)
        if (s.alias.compare(alias, Qt::CaseInsensitive) == 0) {
            s.setFields(fields);
            s.values = values;
            return;
        }
    Source s;
    s.alias = alias;
    s.setFields(fields);
    s.values = values;
    d->sources.push_back(std::move(s));
}

void TemplateFiller::setRangeSource(const QString &alias, const QString &rangeName, const QStringList &fields, RowFeed feed)
{
    d->range.alias = alias;
    d->range.setFields(fields);
    d->rangeName = rangeName;
    d->rangeFeed = std::move(feed);
}

void TemplateFiller::setPictures(Pictures pictures)
{
    d->pics = std::move(pictures);
    // Calling this is what switches the search for picture names on; without it such texts stay in
    // their cells.
    d->picturesOn = true;
}

void TemplateFiller::setLook(int firstRow, int lastRow, int firstCol, int lastCol, CellLook look)
{
    if (firstRow >= 1 && lastRow >= firstRow && firstCol >= 1 && lastCol >= firstCol)
        d->looks.push_back({firstRow, lastRow, firstCol, lastCol, look});
}

void TemplateFiller::addMerge(int row, int firstCol, int lastCol)
{
    // A merge needs at least two columns, so a single one is ignored: a merged area of one cell is
    // not valid. The row is the one in the filled sheet.
    if (row >= 1 && firstCol >= 1 && lastCol > firstCol)
        d->extraMerges << columnLetters(firstCol) + QString::number(row) + QLatin1Char(':') + columnLetters(lastCol) + QString::number(row);
}

int TemplateFiller::picturesPlaced() const { return int(d->placed.size()); }

bool TemplateFiller::cancelled() const { return d->cancelled; }

bool TemplateFiller::save(const QString &path, QString *error)
{
    const QFileInfo target(path);
    // The temporary file lies in the target's folder, so the final rename stays within one file
    // system. The process number keeps two programs that write the same target apart.
    const QString temp = target.absoluteDir().filePath(QStringLiteral(".~%1.%2.tmp").arg(target.fileName()).arg(qint64(QCoreApplication::applicationPid())));
    QString fault;
    auto fail = [&](const QString &f) {
        QFile::remove(temp);
        if (error)
            *error = d->cancelled ? f : QStringLiteral("写入Excel文件“%1”出错：%2").arg(target.fileName(), f);
        return false;
    };
    if (d->sheetParts.isEmpty())
        return fail(QStringLiteral("没有打开模板"));
    // A fault found here is one of the template, and the message names the template instead of the
    // target. No file has been created so far, so there is nothing to remove.
    if (!d->prepare(&fault)) {
        if (error)
            *error = templateErrorText(d->templatePath, fault);
        return false;
    }

    // The sheet first (it decides the styles, pictures and moved rows), compressed into the
    // package as it is written; the other parts follow it.
    ZipWriter zip;
    if (!zip.open(temp))
        return fail(QStringLiteral("无法创建文件（目录不存在或没有写权限）"));
    const QString sheetPart = d->sheetParts.value(d->sheet);
    QIODevice *sheetEntry = zip.beginEntry(sheetPart);
    // This call runs the feeds and decides styles, media, copies and shift. Everything further
    // down reads its results.
    const bool sheetWritten = sheetEntry && d->writeSheet(sheetEntry, &fault);
    // endEntry() comes before the test of sheetWritten, so a started entry is also closed when
    // writing it failed.
    if (!(sheetEntry && zip.endEntry() && sheetWritten)) {
        zip.close();
        if (d->cancelled)
            return fail(fault);
        return fail(fault.isEmpty() ? QStringLiteral("写入部件 %1 失败").arg(sheetPart) : fault);
    }

    // The parts that change with it.
    QHash<QString, QByteArray> changed; // stored name → new content
    QList<QPair<QString, QByteArray>> added;
    QStringList dropped;
    // The styles are written again even when none was added; the result then has the same styles.
    if (!d->stylesPart.isEmpty()) {
        QByteArray styles;
        if (!d->writeStyles(&styles, &fault)) {
            zip.close();
            return fail(fault);
        }
        changed.insert(d->stylesPart, styles);
    }
    // The names in use, in lower case as freeName() expects them. New names are added as they are
    // given out.
    QSet<QString> taken;
    for (const QString &n : std::as_const(d->entryOrder))
        taken.insert(n.toLower());
    QHash<QString, QString> defaults;
    QList<QPair<QString, QString>> overrides;
    QStringList droppedOverrides;
    if (d->rangeMode) {
        // Formulas moved: the workbook recalculates when opened, and the calculation chain of
        // the old places goes.
        const QByteArray book = d->rewriteWorkbook(&fault);
        if (book.isEmpty()) {
            zip.close();
            return fail(fault);
        }
        changed.insert(d->bookPart, book);
        QHash<QString, opc::Rel> bookRels;
        const QString bookRelsPart = d->stored(opc::relsOf(d->bookPart));
        opc::parseRels(d->entries.value(bookRelsPart), d->bookPart, &bookRels, &fault);
        for (const opc::Rel &r : std::as_const(bookRels))
            if (r.type.endsWith(QLatin1String("/calcChain")) && !d->stored(r.target).isEmpty()) {
                dropped << d->stored(r.target);
                droppedOverrides << QStringLiteral("/") + d->stored(r.target);
                changed.insert(bookRelsPart, editRels(d->entries.value(bookRelsPart), {}, {QStringLiteral("/calcChain")}));
            }
    }
    QString drawingPart;
    const QString sheetRelsPart = opc::relsOf(sheetPart);
    if (!d->tpl.drawingRelId.isEmpty()) {
        QHash<QString, opc::Rel> sheetRels;
        opc::parseRels(d->entries.value(d->stored(sheetRelsPart)), sheetPart, &sheetRels, &fault);
        drawingPart = d->stored(sheetRels.value(d->tpl.drawingRelId).target);
    }
    // The drawing has work to do when pictures were placed, or when the template has one whose
    // anchors move with the rows. Otherwise it is copied unchanged.
    if (!d->placed.empty() || (!drawingPart.isEmpty() && d->shift.moves())) {
        const bool newDrawing = drawingPart.isEmpty();
        if (newDrawing)
            drawingPart = freeName(taken, QStringLiteral("xl/drawings/drawing%1.xml"));
        taken.insert(drawingPart.toLower());
        const QString drawingRelsPart = opc::relsOf(drawingPart);
        const QByteArray oldDrawingRels = d->entries.value(d->stored(drawingRelsPart));
        QHash<QString, opc::Rel> oldIds;
        opc::parseRels(oldDrawingRels, drawingPart, &oldIds, &fault);
        // One media part per picture, one relationship each.
        QList<NewRel> mediaRels;
        // Runs parallel to d->media, so that a placed picture finds its relationship id by its
        // media index.
        QStringList relOfMedia;
        std::map<QString, int> nextMedia; // per extension
        for (size_t m = 0; m < d->media.size(); ++m) {
            const pictures::Media &md = d->media[m];
            // Each extension has its own counter, kept across the loop, so freeName() goes on from
            // the last number it gave.
            auto next = nextMedia.try_emplace(md.extension, 1).first;
            const QString part = freeName(taken, QStringLiteral("xl/media/kvpicture%1.") + md.extension, &next->second);
            taken.insert(part.toLower());
            added.append({part, md.data});
            defaults.insert(md.extension.toLower(), pictures::contentType(md.extension));
            QString id;
            for (int n = int(m) + 1;; ++n) {
                id = QStringLiteral("rIdKvPicture%1").arg(n);
                if (!oldIds.contains(id))
                    break;
            }
            relOfMedia << id;
            mediaRels.append({id, kRelNs + QStringLiteral("/image"), relativeTarget(drawingPart, part)});
        }
        const QByteArray oldDrawing = newDrawing ? QByteArray() : d->entries.value(drawingPart);
        // Raised before each use below, so the first new shape gets the number after the highest
        // one in the template.
        int shapeId = d->maxShapeId(oldDrawing);
        QList<pictures::Anchor> anchors;
        for (const Impl::Placed &p : d->placed)
            anchors.append({p.row, p.col, d->media[size_t(p.media)].size, relOfMedia.at(p.media), ++shapeId});
        if (newDrawing) {
            added.append({drawingPart, pictures::newDrawing(anchors)});
            overrides.append({QStringLiteral("/") + drawingPart, QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml")});
            const QString storedSheetRels = d->stored(sheetRelsPart);
            const QByteArray sheetRels = editRels(d->entries.value(storedSheetRels),
                                                  {{QStringLiteral("rIdKvDrawing"), kRelNs + QStringLiteral("/drawing"),
                                                    relativeTarget(sheetPart, drawingPart)}},
                                                  {});
            // An empty stored name means that the sheet had no relationship part; editRels() has
            // then built one from nothing, and it is added as new.
            if (storedSheetRels.isEmpty())
                added.append({sheetRelsPart, sheetRels});
            else
                changed.insert(storedSheetRels, sheetRels);
        } else {
            changed.insert(drawingPart, d->rewriteDrawing(oldDrawing, anchors));
        }
        if (!mediaRels.isEmpty()) {
            const QString storedDrawingRels = d->stored(drawingRelsPart);
            const QByteArray rels = editRels(oldDrawingRels, mediaRels, {});
            if (storedDrawingRels.isEmpty())
                added.append({drawingRelsPart, rels});
            else
                changed.insert(storedDrawingRels, rels);
        }
    }
    const QString types = d->stored(kContentTypes);
    if (!defaults.isEmpty() || !overrides.isEmpty() || !droppedOverrides.isEmpty())
        changed.insert(types, editContentTypes(d->entries.value(types), defaults, overrides, droppedOverrides));

    // The rest of the package: the template's other parts in their order, then the new ones.
    for (const QString &name : std::as_const(d->entryOrder)) {
        // The filled sheet is already in the package, written ahead of all the others; adding it
        // here would make a second entry of the same name.
        if (dropped.contains(name) || name == sheetPart)
            continue;
        if (!zip.add(name, changed.contains(name) ? changed.value(name) : d->entries.value(name))) {
            zip.close();
            return fail(QStringLiteral("写入部件 %1 失败").arg(name));
        }
    }
    for (const auto &part : std::as_const(added))
        if (!zip.add(part.first, part.second)) {
            zip.close();
            return fail(QStringLiteral("写入部件 %1 失败").arg(part.first));
        }
    if (!zip.close())
        return fail(QStringLiteral("写入文件失败（磁盘已满？）"));
    // The last step gives the finished file its name. A failure anywhere before it leaves an
    // existing target as it was, because all writing went to the temporary file.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(QStringLiteral("无法替换目标文件（文件可能正被其他程序打开）"));
    return true;
}

} // namespace kv::excel
