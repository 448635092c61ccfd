/*
 * Turns comma-separated text into document lines and finds commodities by barcode. File bytes are
 * decoded to text, the text is split into rows, and each row with an item becomes a TextLine that
 * carries its own problems. importTextLines replaces each item with the catalogue's spelling where
 * there is one and hands all the lines to the target in one call. A refusal or failure comes back
 * as the result's message, while doubts about single fields or items gather in its problems;
 * importSummary words both for the user.
 */
#include "linesources/textlines.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/engine/keyedread.h"
#include "platform/rtf/rtfcodepage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace kv::linesources {

namespace {

// The text is inserted last, so a "%1" that came from the file stays as it is.
QString lineText(int lineNo, const QString &what) { return QStringLiteral("第%1行：%2").arg(lineNo).arg(what); }

// A field read as a number; nullopt for an empty field, and a named problem for text.
std::optional<double> numberField(const QString &field, const char *caption, const TextLine &line, QStringList *problems)
{
    if (field.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (ok && std::isfinite(v))
        return v;
    problems->append(lineText(line.lineNo, QStringLiteral("%1“%2”不是数字，未导入").arg(QString::fromUtf8(caption), field)));
    return std::nullopt;
}

} // namespace

std::optional<TextLine> parseTextLine(const QString &text, int lineNo)
{
    QStringList fields = text.split(QLatin1Char(','));
    for (QString &f : fields)
        f = f.trimmed();
    // Once this loop is done the first field, if one is left, is a filled one and serves as the
    // item.
    while (!fields.isEmpty() && fields.constFirst().isEmpty())
        fields.removeFirst();
    if (fields.isEmpty())
        return std::nullopt;
    TextLine line;
    line.lineNo = lineNo;
    line.item = fields.at(0);
    QString quantity, price;
    // Tested before trailing empty fields are dropped: "A100,,12," has four fields here and gives
    // quantity 12 with no price. Cut to three fields first, it would be read by position and 12
    // would become the price.
    if (fields.size() == 4 && fields.at(1).isEmpty()) {
        // The collector's layout: item, an empty field, quantity, price.
        quantity = fields.at(2);
        price = fields.at(3);
    } else {
        while (!fields.isEmpty() && fields.constLast().isEmpty())
            fields.removeLast();
        // value() gives an empty string past the end, so "A100" alone yields an item with neither
        // quantity nor price.
        quantity = fields.value(1);
        price = fields.value(2);
        if (fields.size() > 3)
            line.problems << lineText(lineNo, QStringLiteral("多余的字段“%1”未导入").arg(fields.mid(3).join(QLatin1Char(','))));
    }
    line.quantity = numberField(quantity, "数量", line, &line.problems);
    line.price = numberField(price, "单价", line, &line.problems);
    return line;
}

QList<TextLine> parseTextLines(const QString &text)
{
    QList<TextLine> out;
    // "\r\n" stands first so that a Windows line end counts once; matched as two ends it would add
    // an empty row and shift the reported line numbers.
    static const QRegularExpression ends(QStringLiteral("\r\n|\r|\n"));
    const QStringList rows = text.split(ends);
    for (int i = 0; i < rows.size(); ++i)
        if (auto line = parseTextLine(rows.at(i), i + 1))
            out << *line;
    return out;
}

QString decodeText(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error, so such text goes to
    // GBK as well.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return rtf::fromGbk(bytes);
    // trimmed() does not strip this mark, so it would stay attached to the first item number.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

TextFile readTextFile(const QString &path)
{
    TextFile out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("不能读取文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString());
        return out;
    }
    out.text = decodeText(f.readAll());
    return out;
}

TextImport importTextLines(LineTarget &target, const QList<TextLine> &lines, const ExportProgress &progress)
{
    TextImport out;
    if (lines.isEmpty()) {
        out.message = QStringLiteral("文本中没有可以导入的资料。");
        return out;
    }
    if (const auto refusal = exportRefusal(target)) {
        out.message = *refusal;
        return out;
    }
    const Db db = target.lines()->db();
    const QString quantity = quantityField(target.kind());
    // The catalogue's own spelling of each item (the key compares without regard to case),
    // read for a group of lines at a time; an item it lacks still gives a line, which the
    // catalogue cannot fill.
    const KeyedRead spelling(db.isServer(), QStringLiteral("min(t.bianhao)"), QStringLiteral("commodity"),
                             QStringLiteral("bianhao"), 256);
    QStringList items;
    for (const TextLine &t : lines)
        items << t.item;
    // One slot per line, in the same order; a slot left empty by the read marks an item the
    // catalogue lacks.
    QStringList spelt(items.size());
    DbError err;
    // Grouping gives one row per key, and min() settles on one spelling when several differ only
    // in case. `at` is the position in `items`, so repeated items still land on their own lines.
    if (!spelling.read(db, items, [&spelt](int at, const QSqlQuery &q) { spelt[at] = q.value(1).toString(); }, &err,
                       QStringLiteral(" GROUP BY 1"))) {
        out.message = err.message + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause);
        return out;
    }
    QList<NewLine> added;
    added.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TextLine &t = lines.at(i);
        // Problems do not hold a line back: one with an unreadable quantity is still added,
        // without that value.
        out.problems << t.problems;
        QString item = spelt.at(i).trimmed();
        if (item.isEmpty()) {
            item = t.item;
            out.problems << lineText(t.lineNo, QStringLiteral("商品库里没有货号“%1”").arg(t.item));
        }
        NewLine n{{{QStringLiteral("bianhao"), item}}, {}};
        // An unset value is left out of the map, not passed as zero.
        if (t.quantity)
            n.values.insert(quantity, *t.quantity);
        if (t.price)
            n.values.insert(QStringLiteral("unitprice"), *t.price);
        added << n;
    }
    const ExportOutcome result = appendLines(target, added, progress, Together::Yes);
    out.lines = result.lines;
    out.cancelled = result.cancelled;
    out.message = result.message;
    return out;
}

QString importSummary(const TextImport &result)
{
    // A cancel is tested first, so it is reported as a cancel whatever the message holds. Problems
    // are listed just for an import that went through.
    if (result.cancelled)
        return QStringLiteral("导入已取消，没有导入任何资料。");
    if (!result.message.isEmpty())
        return QStringLiteral("资料没有导入：%1").arg(result.message);
    QString text = QStringLiteral("资料已导入.");
    if (!result.problems.isEmpty())
        text += QStringLiteral("\n\n以下内容未导入或需要检查：\n") + result.problems.join(QLatin1Char('\n'));
    return text;
}

std::optional<Commodity> commodityByBarcode(const Db &db, Barcode kind, const QString &code, DbError *err)
{
    // A blank code is answered without a query and leaves `err` untouched.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Both columns carry an index on their upper-case text (schema).
    const QString sql = kind == Barcode::Company
        ? QStringLiteral("select * from commodity where upper(codebar1)=upper(:c) order by id")
        : QStringLiteral("select * from commodity where upper(codebar2)=upper(:c) order by id");
    const auto row = db.firstRow(sql, {{QStringLiteral("c"), trimmed}}, err);
    if (!row)
        return std::nullopt;
    return commodityOf(*row);
}

QString barcodeNotFoundText(Barcode kind, const QString &code)
{
    return (kind == Barcode::Company ? QStringLiteral("商品库里没有公司条形玛为：") : QStringLiteral("商品库里没有客户条形玛为："))
           + code.trimmed() + QStringLiteral("的商品");
}

} // namespace kv::linesources
