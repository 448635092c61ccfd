#include "platform/excel/templatefiller.h"

#include "platform/excel/excelcell.h"
#include "platform/excel/excelzip.h"
#include "platform/excel/opcparts.h"
#include "platform/excel/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

namespace kv::excel {

namespace {

// Parts are copied token by token without namespace processing, so prefixes and namespace
// declarations come out exactly as the template has them.
QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

void copyToken(const QXmlStreamReader &r, QXmlStreamWriter &w)
{
    switch (r.tokenType()) {
    case QXmlStreamReader::StartDocument:
        w.writeStartDocument(r.documentVersion().isEmpty() ? QStringLiteral("1.0") : r.documentVersion().toString(),
                             r.isStandaloneDocument());
        break;
    case QXmlStreamReader::StartElement:
        w.writeStartElement(r.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : r.attributes())
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        w.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (r.isCDATA())
            w.writeCDATA(r.text().toString());
        else
            w.writeCharacters(r.text().toString());
        break;
    case QXmlStreamReader::Comment:
        w.writeComment(r.text().toString());
        break;
    case QXmlStreamReader::ProcessingInstruction:
        w.writeProcessingInstruction(r.processingInstructionTarget().toString(), r.processingInstructionData().toString());
        break;
    case QXmlStreamReader::EndDocument:
        w.writeEndDocument();
        break;
    default:
        break;
    }
}

// The current element with everything inside it, as XML text (the reader ends on its end).
QString captureElement(QXmlStreamReader &r)
{
    QString out;
    QXmlStreamWriter w(&out);
    int depth = 0;
    do {
        copyToken(r, w);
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

// Writes captured XML into a writer.
void replay(const QString &fragment, QXmlStreamWriter &w)
{
    QXmlStreamReader r(QStringLiteral("<kv-fragment>") + fragment + QStringLiteral("</kv-fragment>"));
    r.setNamespaceProcessing(false);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartDocument() || r.isEndDocument())
            continue;
        if ((r.isStartElement() || r.isEndElement()) && r.qualifiedName() == QLatin1String("kv-fragment"))
            continue;
        copyToken(r, w);
    }
}

QString shortestNumber(double v)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

struct TemplateCell {
    QXmlStreamAttributes attrs;
    QString xml; // the whole <c> element
    QString style() const { return attrs.value(QLatin1String("s")).toString(); }
};
struct TemplateRow {
    QXmlStreamAttributes attrs;
    std::map<int, TemplateCell> cells;
};

} // namespace

struct TemplateFiller::Impl {
    QString templatePath;
    QStringList entryOrder;
    QHash<QString, QByteArray> entries;
    QList<QString> sheetParts;
    int sheet = 0;
    QString stylesPart;
    // Cell styles (cellXfs): whether each shows a date, and the date twin added for it.
    std::vector<bool> dateXf;
    std::vector<QString> xfXml;
    std::map<int, int> dateTwin;
    std::vector<QString> addedXfs;
    bool date1904 = false;

    std::map<int, std::map<int, QVariant>> cells;
    int feedFirst = 0;
    RowFeed feed;
    bool cancelled = false;

    bool readStyles(QString *fault);
    int dateStyleFor(int style);
    bool writeSheet(QIODevice *out, QString *fault);
    bool writeStyles(QByteArray *out, QString *fault);
    void writeCell(QXmlStreamWriter &w, int row, int col, const QVariant &v, const QString &style);
};

bool TemplateFiller::Impl::readStyles(QString *fault)
{
    if (stylesPart.isEmpty())
        return true;
    QXmlStreamReader x(entries.value(stylesPart));
    x.setNamespaceProcessing(false);
    QHash<int, QString> formats;
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = localName(x.qualifiedName());
            if (n == QLatin1String("numFmt"))
                formats.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                               x.attributes().value(QLatin1String("formatCode")).toString());
            else if (n == QLatin1String("cellXfs"))
                inXfs = true;
            else if (inXfs && n == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                dateXf.push_back(isDateFormat(id, formats.value(id)));
                xfXml.push_back(captureElement(x));
            }
        } else if (x.isEndElement() && localName(x.qualifiedName()) == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    if (x.hasError()) {
        *fault = QStringLiteral("部件 %1 的XML有错：%2（第%3行）").arg(stylesPart, x.errorString()).arg(x.lineNumber());
        return false;
    }
    return true;
}

int TemplateFiller::Impl::dateStyleFor(int style)
{
    if (xfXml.empty())
        return -1;
    if (style < 0 || size_t(style) >= xfXml.size())
        style = 0;
    if (dateXf[size_t(style)])
        return style;
    if (auto it = dateTwin.find(style); it != dateTwin.end())
        return it->second;
    // The same cell style with the built-in date format 14.
    QXmlStreamReader r(xfXml[size_t(style)]);
    r.setNamespaceProcessing(false);
    QString twin;
    QXmlStreamWriter w(&twin);
    bool root = true;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && root) {
            root = false;
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : r.attributes())
                if (a.qualifiedName() != QLatin1String("numFmtId") && a.qualifiedName() != QLatin1String("applyNumberFormat"))
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            w.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("14"));
            w.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
        } else if (!r.isStartDocument() && !r.isEndDocument()) {
            copyToken(r, w);
        }
    }
    const int index = int(xfXml.size() + addedXfs.size());
    addedXfs.push_back(twin);
    dateTwin[style] = index;
    return index;
}

void TemplateFiller::Impl::writeCell(QXmlStreamWriter &w, int row, int col, const QVariant &v, const QString &style)
{
    const QString ref = columnLetters(col) + QString::number(row);
    QString s = style;
    const int type = v.isNull() ? QMetaType::UnknownType : v.typeId();
    const bool isDate = type == QMetaType::QDate || type == QMetaType::QDateTime;
    double serial = 0;
    if (isDate) {
        const QDateTime dt = type == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        const int ds = dateStyleFor(style.isEmpty() ? 0 : style.toInt());
        if (!dt.isValid()) {
            w.writeEmptyElement(QStringLiteral("c"));
            w.writeAttribute(QStringLiteral("r"), ref);
            if (!s.isEmpty())
                w.writeAttribute(QStringLiteral("s"), s);
            return;
        }
        if (ds < 0) { // no cell styles to carry a date format: the date as text
            writeCell(w, row, col, dt.date().toString(QStringLiteral("yyyy-MM-dd")), style);
            return;
        }
        s = QString::number(ds);
        serial = dateTimeToSerial(dt, date1904);
    }
    w.writeStartElement(QStringLiteral("c"));
    w.writeAttribute(QStringLiteral("r"), ref);
    if (!s.isEmpty())
        w.writeAttribute(QStringLiteral("s"), s);
    switch (type) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Bool:
        w.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
        w.writeTextElement(QStringLiteral("v"), v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        w.writeTextElement(QStringLiteral("v"), shortestNumber(v.toDouble()));
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        w.writeTextElement(QStringLiteral("v"), shortestNumber(serial));
        break;
    default: {
        const QString text = v.toString();
        if (text.isEmpty())
            break;
        w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        w.writeStartElement(QStringLiteral("is"));
        w.writeStartElement(QStringLiteral("t"));
        if (text.front().isSpace() || text.back().isSpace())
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w.writeCharacters(text);
        w.writeEndElement();
        w.writeEndElement();
    }
    }
    w.writeEndElement();
}

bool TemplateFiller::Impl::writeSheet(QIODevice *out, QString *fault)
{
    const QString part = sheetParts.value(sheet);
    QXmlStreamReader r(entries.value(part));
    r.setNamespaceProcessing(false);
    QXmlStreamWriter w(out);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("dimension")) {
            r.skipCurrentElement(); // optional; the range changes
            continue;
        }
        if (!(r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("sheetData"))) {
            copyToken(r, w);
            continue;
        }
        // The template's rows.
        const QString prefixOf = r.qualifiedName().toString();
        const QString prefix = prefixOf.left(prefixOf.size() - int(QStringLiteral("sheetData").size()));
        copyToken(r, w);
        std::map<int, TemplateRow> rows;
        int lastRow = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isEndElement())
                break; // </sheetData>
            if (!r.isStartElement())
                continue;
            if (localName(r.qualifiedName()) != QLatin1String("row")) {
                r.skipCurrentElement();
                continue;
            }
            TemplateRow row;
            row.attrs = r.attributes();
            const int rn = row.attrs.value(QLatin1String("r")).toInt();
            lastRow = rn > 0 ? rn : lastRow + 1;
            int lastCol = 0;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement())
                    break; // </row>
                if (!r.isStartElement())
                    continue;
                TemplateCell c;
                c.attrs = r.attributes();
                int cr = lastRow, cc = lastCol + 1;
                const QString ref = c.attrs.value(QLatin1String("r")).toString();
                if (!ref.isEmpty())
                    parseCellRef(ref, &cr, &cc);
                lastCol = cc;
                c.xml = captureElement(r);
                row.cells[cc] = std::move(c);
            }
            rows[lastRow] = std::move(row);
        }
        const TemplateRow *row2 = rows.count(2) ? &rows.at(2) : nullptr;

        auto emitRow = [&](int rn, const std::map<int, QVariant> *values) {
            const TemplateRow *t = rows.count(rn) ? &rows.at(rn) : nullptr;
            const TemplateRow *styleRow = t ? t : (values && !values->empty() ? row2 : nullptr);
            w.writeStartElement(prefix + QStringLiteral("row"));
            w.writeAttribute(QStringLiteral("r"), QString::number(rn));
            if (styleRow)
                for (const QXmlStreamAttribute &a : styleRow->attrs)
                    if (a.qualifiedName() != QLatin1String("r") && a.qualifiedName() != QLatin1String("spans"))
                        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            std::map<int, int> cols; // column → 1 template cell, 2 value, 3 both
            if (t)
                for (const auto &c : t->cells)
                    cols[c.first] |= 1;
            if (values)
                for (const auto &v : *values)
                    cols[v.first] |= 2;
            for (const auto &[col, what] : cols) {
                if (!(what & 2)) {
                    replay(t->cells.at(col).xml, w);
                    continue;
                }
                QString style;
                if (what & 1)
                    style = t->cells.at(col).style();
                else if (!t && row2 && row2->cells.count(col))
                    style = row2->cells.at(col).style();
                else if (styleRow && styleRow->attrs.value(QLatin1String("customFormat")) == QLatin1String("1"))
                    style = styleRow->attrs.value(QLatin1String("s")).toString();
                writeCell(w, rn, col, values->at(col), style);
            }
            w.writeEndElement();
        };

        // Template rows and set cells in row order, the fed rows among them.
        std::map<int, int> order;
        for (const auto &rw : rows)
            order[rw.first] |= 1;
        for (const auto &c : cells)
            order[c.first] |= 2;
        int feedRow = feed ? feedFirst : 0;
        QVariantList fed;
        auto staticIt = order.begin();
        for (;;) {
            const int nextStatic = staticIt == order.end() ? INT_MAX : staticIt->first;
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
                std::map<int, QVariant> values;
                if (cells.count(feedRow))
                    values = cells.at(feedRow);
                for (int i = 0; i < fed.size(); ++i)
                    if (!values.count(i + 1))
                        values[i + 1] = fed.at(i);
                emitRow(feedRow, &values);
                if (staticIt != order.end() && staticIt->first == feedRow)
                    ++staticIt;
                if (feedRow >= 1048576) {
                    *fault = QStringLiteral("超过工作表的最大行数");
                    return false;
                }
                ++feedRow;
                continue;
            }
            if (staticIt == order.end())
                break;
            const int rn = staticIt->first;
            emitRow(rn, cells.count(rn) ? &cells.at(rn) : nullptr);
            ++staticIt;
        }
        w.writeEndElement(); // sheetData
    }
    if (r.hasError()) {
        *fault = QStringLiteral("部件 %1 的XML有错：%2（第%3行）").arg(part, r.errorString()).arg(r.lineNumber());
        return false;
    }
    return !w.hasError();
}

bool TemplateFiller::Impl::writeStyles(QByteArray *out, QString *fault)
{
    QXmlStreamReader r(entries.value(stylesPart));
    r.setNamespaceProcessing(false);
    QXmlStreamWriter w(out);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && localName(r.qualifiedName()) == QLatin1String("cellXfs")) {
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : r.attributes())
                w.writeAttribute(a.qualifiedName().toString(),
                                 a.qualifiedName() == QLatin1String("count") ? QString::number(xfXml.size() + addedXfs.size())
                                                                             : a.value().toString());
            continue;
        }
        if (r.isEndElement() && localName(r.qualifiedName()) == QLatin1String("cellXfs"))
            for (const QString &xf : addedXfs)
                replay(xf, w);
        copyToken(r, w);
    }
    if (r.hasError()) {
        *fault = QStringLiteral("部件 %1 的XML有错：%2").arg(stylesPart, r.errorString());
        return false;
    }
    return true;
}

TemplateFiller::TemplateFiller() : d(std::make_unique<Impl>()) {}
TemplateFiller::~TemplateFiller() = default;

bool TemplateFiller::open(const QString &templatePath, QString *error)
{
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
    }
    auto stored = [&](const QString &n) { return zip.storedName(n); };
    QHash<QString, opc::Rel> pkg, bookRels;
    QString bookName = QStringLiteral("xl/workbook.xml");
    if (!opc::parseRels(d->entries.value(stored(opc::relsOf({}))), {}, &pkg, &fault))
        return fail(fault);
    for (const opc::Rel &r : std::as_const(pkg))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            bookName = r.target;
    bookName = stored(bookName);
    if (bookName.isEmpty())
        return fail(QStringLiteral("缺少部件 xl/workbook.xml"));
    opc::BookInfo info;
    if (!opc::parseWorkbook(d->entries.value(bookName), &info, &fault)
        || !opc::parseRels(d->entries.value(stored(opc::relsOf(bookName))), bookName, &bookRels, &fault))
        return fail(QStringLiteral("部件 %1 的XML有错：%2").arg(bookName, fault));
    for (const opc::SheetRef &s : info.sheets)
        d->sheetParts << stored(bookRels.value(s.rid).target);
    for (const opc::Rel &r : std::as_const(bookRels))
        if (r.type.endsWith(QLatin1String("/styles")))
            d->stylesPart = stored(r.target);
    if (d->sheetParts.isEmpty() || d->sheetParts.contains(QString()))
        return fail(QStringLiteral("工作簿中的工作表部件缺失"));
    d->sheet = (info.activeTab >= 0 && info.activeTab < d->sheetParts.size()) ? info.activeTab : 0;
    d->date1904 = info.date1904;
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
    if (row >= 1 && col >= 1)
        d->cells[row][col] = value;
}

void TemplateFiller::setRowFeed(int firstRow, RowFeed feed)
{
    d->feedFirst = qMax(1, firstRow);
    d->feed = std::move(feed);
}

bool TemplateFiller::cancelled() const { return d->cancelled; }

bool TemplateFiller::save(const QString &path, QString *error)
{
    d->cancelled = false;
    d->dateTwin.clear();
    d->addedXfs.clear();
    const QFileInfo target(path);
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
    ZipWriter zip;
    if (!zip.open(temp))
        return fail(QStringLiteral("无法创建文件（目录不存在或没有写权限）"));
    const QString sheetPart = d->sheetParts.value(d->sheet);
    for (const QString &name : std::as_const(d->entryOrder))
        if (name != sheetPart && name != d->stylesPart && !zip.add(name, d->entries.value(name)))
            return fail(QStringLiteral("写入部件 %1 失败").arg(name));
    QIODevice *dev = zip.beginEntry(sheetPart);
    if (!dev)
        return fail(QStringLiteral("写入部件 %1 失败").arg(sheetPart));
    const bool sheetOk = d->writeSheet(dev, &fault);
    if (!zip.endEntry() || !sheetOk) {
        zip.close();
        return fail(fault.isEmpty() ? QStringLiteral("写入部件 %1 失败").arg(sheetPart) : fault);
    }
    if (!d->stylesPart.isEmpty()) {
        QByteArray styles;
        if (!d->writeStyles(&styles, &fault) || !zip.add(d->stylesPart, styles)) {
            zip.close();
            return fail(fault.isEmpty() ? QStringLiteral("写入部件 %1 失败").arg(d->stylesPart) : fault);
        }
    }
    if (!zip.close())
        return fail(QStringLiteral("写入文件失败（磁盘已满？）"));
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(QStringLiteral("无法替换目标文件（文件可能正被其他程序打开）"));
    return true;
}

} // namespace kv::excel
