/*
 * Prepares the data printed on shipping documents: header texts and money figures, the lines in
 * their print order, and the template and archive file names. A document's sort setting goes
 * through lineOrder and its summary setting through lineGrouping or customsGrouping; groupLines
 * takes both results and builds a new table, leaving the input lines untouched. The functions keep
 * no state between calls apart from constant tables and values. Settings are matched as trimmed
 * Chinese texts, and an unknown sort or summary setting falls back to line-number order or no
 * grouping.
 */
#include "data/rules/shipprint.h"

#include "data/rules/commodity.h"
#include "data/rules/reportfields.h"
#include "data/rules/words.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <vector>

namespace kv::rules {

namespace {

const QString kDirect = QStringLiteral("直接输入");

// Decides which comparison applies: a number held as text counts as text here, so "10" sorts
// before "9" while the numbers 9 and 10 sort by value.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// A value of a row by reference (an invalid value past its end), not copied.
const QVariant &cell(const QVariantList &row, int f)
{
    // Static, so that the returned reference stays valid after the call; a temporary would be
    // gone.
    static const QVariant none;
    return f >= 0 && f < row.size() ? row.at(f) : none;
}

// The text of a value, shared with it when it holds one.
QString textOf(const QVariant &v)
{
    // The type test is what permits the cast: constData points to a QString only when the variant
    // holds one.
    return v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : v.toString();
}

// The text of a value, read in place when it holds one (else made in `made`).
QStringView textIn(const QVariant &v, QString &made)
{
    // The view points into `v` or into `made`, so both must stay alive and unchanged while it is
    // used.
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    made = v.toString();
    return made;
}

// The larger of two values for a group's text: numbers by value, texts by their characters.
int compareForMax(const QVariant &a, const QVariant &b)
{
    // Null ranks below anything else, and two nulls are equal; a search for the largest value can
    // therefore start from a null.
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b) ? 0 : (isNull(a) ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    QString madeA, madeB;
    return textIn(a, madeA).compare(textIn(b, madeB), Qt::CaseSensitive);
}

// Sort order of a list: empty first, numbers by value, texts without regard to case, then
// by their characters so that the order is total.
int compareForOrder(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b) ? 0 : (isNull(a) ? -1 : 1);
    if (isNumber(a) && isNumber(b))
        return compareForMax(a, b);
    const QString x = textOf(a), y = textOf(b);
    // "abc" and "ABC" tie in the first comparison and are separated by the second, so only
    // identical texts compare as 0.
    const int c = QString::compare(x, y, Qt::CaseInsensitive);
    return c != 0 ? c : QString::compare(x, y, Qt::CaseSensitive);
}

// A value of a list's order, typed once so that the sort compares without converting:
// compares as compareForOrder does. It points to the value (a cell of the lines or of the
// grouped rows, which outlive the sort).
struct SortValue {
    enum Kind : quint8 { Null, Number, Text } kind = Null;
    double number = 0;
    const QVariant *value = nullptr; // its text, made only for a number against a text
    SortValue() = default;
    explicit SortValue(const QVariant &v)
    {
        // A null leaves `value` unset, which is why compareSortValues settles nulls before it
        // reads any text through the pointer.
        if (isNull(v))
            return;
        kind = isNumber(v) ? Number : Text;
        if (kind == Number)
            number = v.toDouble();
        value = &v;
    }
};
int compareSortValues(const SortValue &a, const SortValue &b)
{
    if (a.kind == SortValue::Null || b.kind == SortValue::Null)
        return a.kind == b.kind ? 0 : (a.kind == SortValue::Null ? -1 : 1);
    if (a.kind == SortValue::Number && b.kind == SortValue::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    QString madeX, madeY;
    const QStringView x = textIn(*a.value, madeX), y = textIn(*b.value, madeY);
    if (x.data() == y.data() && x.size() == y.size())
        return 0; // one text, shared by the lines that hold it
    const int c = x.compare(y, Qt::CaseInsensitive);
    return c != 0 ? c : x.compare(y, Qt::CaseSensitive);
}

// True for a main line such as 3, false for a sub-line such as 3.1.
bool isWhole(double item) { return item == std::floor(item); }

// A key column of a grouping: "code:gsitem" compares without regard to case, "trim:x" by the
// trimmed text, a plain name as stored.
struct KeyColumn {
    int index = -1;
    bool code = false;
    bool trim = false;
};

// The key of a group: each key column's text as compared (shared with the row's value where
// trimming and case leave it alone), which of them are null, and the integral line number.
struct GroupKey {
    QVarLengthArray<QString, 4> parts;
    // One bit per key column, so that a null does not fall into the same group as an empty text;
    // the 32 bits limit a grouping to 32 key columns.
    quint32 nulls = 0;
    double whole = 0;
    bool operator==(const GroupKey &o) const { return nulls == o.nulls && whole == o.whole && parts == o.parts; }
};
// Covers the same members as operator==, as QHash needs: keys that compare equal must hash alike.
size_t qHash(const GroupKey &k, size_t seed = 0)
{
    seed = qHashMulti(seed, k.nulls, k.whole);
    for (const QString &p : k.parts)
        seed = qHashMulti(seed, p);
    return seed;
}

GroupKey groupKey(const LineTable &lines, int row, const QList<KeyColumn> &keys, bool byWholeLine, int itemCol)
{
    GroupKey key;
    for (int i = 0; i < keys.size(); ++i) {
        const KeyColumn &k = keys.at(i);
        const QVariant &v = lines.cell(row, k.index);
        if (isNull(v)) {
            key.nulls |= 1u << i;
            key.parts.append(QString());
            continue;
        }
        QString s = textOf(v);
        if (k.trim)
            s = s.trimmed();
        // "ab-1" and "AB-1" get one key; the group still prints the text of its first line.
        if (k.code)
            s = s.toUpper();
        key.parts.append(std::move(s));
    }
    if (byWholeLine)
        key.whole = std::floor(lines.cell(row, itemCol).toDouble()) + 0.0; // -0 as 0
    return key;
}

} // namespace

// ---- header texts and totals ----------------------------------------------------------------

QString englishDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return monthToEnglish(date.month()) + QLatin1Char(' ') + QString::number(date.day()) + QStringLiteral(", ")
        + QString::number(date.year());
}

bool isDirectCommission(const QString &cmethod) { return cmethod.trimmed() == kDirect; }

CommissionFigures commissionFigures(const QString &cmethod, Real commission, Real totalamt, Real customsTotal)
{
    // A directly entered commission is an amount, so it serves as both figures unrounded. As a
    // percentage, 3 on a total of 1234.56 gives 3703.68, rounded to 3704 and returned as 37.04.
    if (isDirectCommission(cmethod))
        return {commission, commission};
    // Round(commission / 100 × total × 100) / 100, and the customs total likewise.
    return {num::roundEven(commission / 100 * totalamt * 100) / 100,
            num::roundEven(customsTotal * 100 * commission / 100) / 100};
}

QString commissionLine(const QString &cchoice, const QString &cmethod, Real commission)
{
    const QString choice = cchoice.trimmed();
    const QString method = cmethod.trimmed();
    QString word;
    if (choice == QStringLiteral("佣金"))
        word = QStringLiteral("LESS COMMISSION");
    else if (choice == QStringLiteral("折扣"))
        word = QStringLiteral("LESS DISCOUNT");
    else
        return {};
    // Only the percentage is printed in the line itself; the direct method ends in a colon and
    // carries no amount.
    if (method == QStringLiteral("按百分比"))
        return word + QLatin1Char(' ') + decimalText(commission) + QLatin1Char('%');
    if (method == kDirect)
        return word + QLatin1Char(':');
    return {};
}

// The deduction is added, so a positive one raises the net: 1000 less 50 commission plus 20 gives
// 970.
Real totalNetAmount(Real totalamt, Real commissionAmount, Real deduction)
{
    return num::roundHalfEven(totalamt - commissionAmount + deduction, 2);
}

Opt usdAmount(Real totalamt, const QString &cmethod, Real commission, Real rate)
{
    // A rate of 0 cannot be divided by and yields no figure instead of a zero. With a total of
    // 1000 and a rate of 2, both a direct 50 and 5 percent give 475; the result is not rounded
    // here.
    if (rate == 0)
        return std::nullopt;
    if (isDirectCommission(cmethod))
        return (totalamt - commission) / rate;
    return totalamt * (1 - commission / 100) / rate;
}

ShippingUnits shippingUnits(const QString &metric)
{
    const QString m = metric.trimmed();
    if (m == QStringLiteral("公制"))
        return {QStringLiteral("KGS"), QStringLiteral("CM"), QStringLiteral("CBM")};
    if (m == QStringLiteral("英制"))
        return {QStringLiteral("LBS"), QStringLiteral("IN"), QStringLiteral("CUFT")};
    return {};
}

QString packWord(Real totalpackage, const QString &package)
{
    if (totalpackage == 0)
        return {};
    const QString words = netInEnglishWords(totalpackage);
    // netInEnglishWords may return an empty text; the sentence is then dropped whole rather than
    // printed with a gap.
    if (words.isEmpty())
        return {};
    return QStringLiteral("SAY TOTAL PACKED IN ") + words + QLatin1Char(' ') + package.trimmed() + QStringLiteral(" ONLY.");
}

QString moneyWord(const QString &currencyName, Real net)
{
    // Rounded to two decimals before wording, so that the words name the same amount as a net
    // printed with two decimals.
    const QString words = netInEnglishWords(num::roundHalfEven(net, 2));
    if (words.isEmpty())
        return {};
    return QStringLiteral("SAY ") + currencyName.trimmed() + QLatin1Char(' ') + words + QStringLiteral(" ONLY.");
}

QString cifWords(Real net, Real freight, Real premium)
{
    const Real cif = net + freight + premium;
    // The sum decides, not its parts: a net of -100 with freight 150 is still put into words,
    // while a sum of 0 gives an empty text.
    if (cif <= 0)
        return {};
    return netInEnglishWords(cif);
}

// ---- the lines ----------------------------------------------------------------------------------

int LineTable::field(const QString &name) const
{
    // Names are kept in lower case and mostly asked for so: an exact match first.
    if (const qsizetype exact = fields.indexOf(name); exact >= 0)
        return int(exact);
    // The slower search ignores case; aliases come last, so a real column wins over an alias of
    // the same name.
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    for (const auto &[alias, column] : aliases)
        if (alias.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

QVariant LineTable::value(int row, const QString &name) const
{
    const int f = field(name);
    // Unknown names and rows out of range give an invalid value here, whereas cell() leaves the
    // check of the row to its caller.
    return f < 0 || row < 0 || row >= rows.size() ? QVariant() : cell(row, f);
}

const QVariant &LineTable::cell(int row, int f) const
{
    const QVariantList &r = rows.at(row);
    // Without a layout a row holds its columns at their own index; with one, the layout finds the
    // place or supplies the value of a column left out of the rows.
    return layout.places.isEmpty() ? rules::cell(r, f) : layout.cell(r, f);
}

LineOrder lineOrder(const QString &paixv)
{
    using K = OrderKey;
    const QString p = paixv.trimmed();
    // Builds the three orders of one setting: for ungrouped lines, for grouped lines and for
    // customs summaries. Min and Max say which member's value stands for a group of several lines.
    auto o = [](QList<K> plain, QList<K> grouped, QList<K> summary) { return LineOrder{plain, grouped, summary}; };
    const QString split = QStringLiteral("分单号"), order = QStringLiteral("客户订单"), contract = QStringLiteral("order_id"),
                  supplier = QStringLiteral("supplier_id"), item = QStringLiteral("item"), gsitem = QStringLiteral("gsitem");
    if (p == QStringLiteral("公司货号"))
        return o({{gsitem}}, {{gsitem, K::Max}}, {{gsitem, K::Max}, {item, K::Min}});
    if (p == QStringLiteral("分单号"))
        return o({{split}}, {{split, K::Min}}, {{split, K::Min}, {item, K::Min}});
    if (p == QStringLiteral("客户订单"))
        return o({{order}}, {{order, K::Min}}, {{order, K::Min}, {item, K::Min}});
    if (p == QStringLiteral("分单号和客户订单"))
        return o({{split}, {order}}, {{split, K::Min}, {order, K::Min}}, {{split, K::Min}, {order, K::Min}, {item, K::Min}});
    if (p == QStringLiteral("出口合同"))
        return o({{contract}}, {{contract, K::Min}}, {{contract, K::Max}, {item, K::Min}});
    if (p == QStringLiteral("分单号和出口合同"))
        return o({{split}, {contract}}, {{split, K::Min}, {contract, K::Min}}, {{split, K::Min}, {contract, K::Max}, {item, K::Min}});
    if (p == QStringLiteral("供货厂商"))
        return o({{supplier}}, {{supplier, K::Min}}, {{supplier, K::Min}});
    if (p == QStringLiteral("分单号和供货厂商"))
        return o({{split}, {supplier}}, {{split, K::Min}, {supplier, K::Min}}, {{split, K::Min}, {supplier, K::Max}, {item, K::Min}});
    return o({{item}}, {{item, K::Min}}, {{item, K::Min}});
}

Grouping lineGrouping(const QString &mode)
{
    const QString m = mode.trimmed();
    // Stays ungrouped when no name below matches. The prefixes "code:" and "trim:" in a key are
    // read by groupLines, which compares such a column in upper case or trimmed.
    Grouping g;
    if (m == QStringLiteral("公司货号与英文品名描述与出口合同")) {
        g.grouped = true;
        g.keys = {QStringLiteral("code:gsitem"), QStringLiteral("trim:description"), QStringLiteral("code:order_id")};
    } else if (m == QStringLiteral("英文品名描述")) {
        g.grouped = true;
        g.keys = {QStringLiteral("trim:description")};
    } else if (m == QStringLiteral("英文商品名称")) {
        // Always by the commodity name, whatever the document's order.
        g.grouped = true;
        g.keys = {QStringLiteral("commodity")};
        g.fixedOrder = true;
        g.order = {{QStringLiteral("commodity")}};
    } else if (m == QStringLiteral("序号整数")) {
        g.grouped = true;
        // Without key columns the integral part of the line number alone forms the groups: 3, 3.1
        // and 3.2 become one row.
        g.byWholeLine = true;
    } else if (m == QStringLiteral("分单号与序号整数")) {
        g.grouped = true;
        g.byWholeLine = true;
        g.keys = {QStringLiteral("分单号")};
        g.fixedOrder = true;
        // The document's order is ignored here: by 分单号, then the smallest 客户订单 of the group, then
        // the integral line number.
        g.order = {{QStringLiteral("分单号")}, {QStringLiteral("客户订单"), OrderKey::Min}, {QStringLiteral("item1")}};
    }
    return g;
}

Grouping customsGrouping(const QString &hzfs)
{
    using Item = Grouping::Item;
    struct Mode {
        const char *name;
        QStringList keys;
        bool wholeLine, lineTexts;
        Item item;
    };
    // The two whole-line modes leave lineTexts false because groupLines applies that text rule to
    // them anyway.
    static const QList<Mode> modes{
        {"序号整数", {}, true, false, Item::WholePart},
        {"分单号", {QStringLiteral("分单号")}, false, true, Item::Largest},
        {"分单号与序号整数", {QStringLiteral("分单号")}, true, false, Item::WholePart},
        {"HS编码", {QStringLiteral("code:hscode")}, false, false, Item::Smallest},
        {"英文商品名称", {QStringLiteral("commodity")}, false, false, Item::Smallest},
        {"英文商品名称与HS编码", {QStringLiteral("commodity"), QStringLiteral("code:hscode")}, false, false, Item::Smallest},
        {"英文报关品名", {QStringLiteral("英文报关品名")}, false, false, Item::Smallest},
        {"中文报关品名", {QStringLiteral("description_c")}, false, false, Item::Smallest},
    };
    Grouping g;
    const QString m = hzfs.trimmed();
    for (const Mode &mode : modes)
        if (m == QString::fromUtf8(mode.name)) {
            g.grouped = true;
            g.keys = mode.keys;
            g.byWholeLine = mode.wholeLine;
            g.wholeLineTexts = mode.lineTexts;
            g.item = mode.item;
            // Makes groupLines sort by the document's summary order rather than its grouped one.
            g.summaryOrder = true;
        }
    return g;
}

bool isSummedColumn(const QString &column)
{
    static const QStringList sums{QStringLiteral("quantity"), QStringLiteral("packnum"), QStringLiteral("amount"),
                                  QStringLiteral("gross"),    QStringLiteral("net"),     QStringLiteral("meas"),
                                  QStringLiteral("报关金额"), QStringLiteral("报关数量"), QStringLiteral("pcs")};
    return sums.contains(column, Qt::CaseInsensitive);
}

bool isAveragedColumn(const QString &column)
{
    static const QStringList avgs{QStringLiteral("unitprice"), QStringLiteral("grsctn"), QStringLiteral("netctn"),
                                  QStringLiteral("length"),    QStringLiteral("width"),  QStringLiteral("height"),
                                  QStringLiteral("diameter"),  QStringLiteral("qtyctn")};
    // A plain mean over the group's lines, not weighted by quantity: prices 2 and 4 give 3
    // whatever the quantities.
    return avgs.contains(column, Qt::CaseInsensitive);
}

LineTable groupLines(const LineTable &lines, const Grouping &grouping, const LineOrder &order, int room)
{
    // Works in stages: number the groups, list the members of each, build one row per group, then
    // sort the rows by values computed beforehand. The result has the fields of the input plus
    // item1, which is a last column of its own or, where rows are shared, an alias of item. `room`
    // is the number of spare cells reserved in each built row.
    LineTable out;
    out.fields = lines.fields;
    out.aliases = lines.aliases;
    const int itemCol = lines.field(QStringLiteral("item"));
    const int idCol = lines.field(QStringLiteral("id"));
    const int width = int(lines.fields.size());
    // In these modes even a group of one line is put through groupCell, since its null texts must
    // become empty texts.
    const bool lineTexts = grouping.byWholeLine || grouping.wholeLineTexts;
    // One row per line and nothing to add: the rows of the lines themselves, item1 their item.
    const bool shareLines = !grouping.grouped && grouping.keys.isEmpty() && !lineTexts && room == 0 && itemCol >= 0;
    const int item1Col = shareLines ? itemCol : width;
    if (shareLines) {
        out.aliases << qMakePair(QStringLiteral("item1"), itemCol);
        out.layout = lines.layout;
    } else {
        out.fields << QStringLiteral("item1");
    }
    auto itemOf = [&lines, itemCol](int r) { return lines.cell(r, itemCol).toDouble(); };

    // The group of each line, numbered as the groups first come.
    const int lineCount = int(lines.rows.size());
    std::vector<int> groupOfLine(lines.rows.size());
    int groupCount = 0;
    if (!grouping.grouped) {
        // Ungrouped lines are groups of one, so the later stages can treat them like the others.
        std::iota(groupOfLine.begin(), groupOfLine.end(), 0);
        groupCount = lineCount;
    } else {
        QList<KeyColumn> keys;
        for (const QString &k : grouping.keys) {
            KeyColumn c;
            QString name = k;
            if (name.startsWith(QStringLiteral("code:"))) {
                c.code = true;
                name = name.mid(5);
            } else if (name.startsWith(QStringLiteral("trim:"))) {
                c.trim = true;
                name = name.mid(5);
            }
            c.index = lines.field(name);
            keys << c;
        }
        QHash<GroupKey, int> groupOf;
        groupOf.reserve(lines.rows.size());
        for (int r = 0; r < lineCount; ++r) {
            // The first line with a new key opens the next group number; the key is moved into the
            // hash only after the lookup has failed.
            GroupKey key = groupKey(lines, r, keys, grouping.byWholeLine, itemCol);
            if (const auto it = groupOf.constFind(key); it != groupOf.cend()) {
                groupOfLine[size_t(r)] = *it;
            } else {
                groupOf.insert(std::move(key), groupCount);
                groupOfLine[size_t(r)] = groupCount++;
            }
        }
    }
    // The lines of each group in the order they come: group g has memberLines[start[g] ..
    // start[g + 1]).
    std::vector<int> start(size_t(groupCount) + 1, 0), memberLines(groupOfLine.size());
    for (const int g : groupOfLine)
        ++start[size_t(g) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    {
        // A copy is advanced, since `start` itself is still needed to delimit the groups.
        std::vector<int> next(start.begin(), start.end() - 1);
        for (int r = 0; r < lineCount; ++r)
            memberLines[size_t(next[size_t(groupOfLine[size_t(r)])]++)] = r;
    }
    auto membersOf = [&](int g) {
        return std::span<const int>(memberLines.data() + start[size_t(g)], size_t(start[size_t(g) + 1] - start[size_t(g)]));
    };

    QList<bool> keyColumn(width, false), trimColumn(width, false);
    for (const QString &k : grouping.keys) {
        const bool trim = k.startsWith(QStringLiteral("trim:"));
        const int f = lines.field(k.contains(QLatin1Char(':')) ? k.section(QLatin1Char(':'), 1) : k);
        if (f >= 0) {
            keyColumn[f] = true;
            trimColumn[f] = trim;
        }
    }
    QList<int> kinds(width, 0); // 0 text, 1 summed, 2 averaged
    for (int f = 0; f < width; ++f)
        kinds[f] = isSummedColumn(lines.fields.at(f)) ? 1 : (isAveragedColumn(lines.fields.at(f)) ? 2 : 0);

    // The value of column `f` for a group of more than one line, or of one line whose texts
    // go by the integral line.
    static const QVariant emptyText = QString();
    struct Members {
        std::span<const int> lines;
        QVarLengthArray<bool, 16> wholeLine; // each member's line number is integral
        bool anyWhole = false;
        double minItem = 0, maxItem = 0;
    };
    auto membersWithItems = [&](int g) {
        Members m;
        m.lines = membersOf(g);
        bool first = true;
        for (int r : m.lines) {
            const double it = itemOf(r);
            m.wholeLine.append(isWhole(it));
            m.anyWhole = m.anyWhole || isWhole(it);
            m.minItem = first ? it : std::min(m.minItem, it);
            m.maxItem = first ? it : std::max(m.maxItem, it);
            first = false;
        }
        return m;
    };
    auto groupCell = [&](int f, const Members &m) -> QVariant {
        // The order of the tests matters: the line number first, then key columns, then sums and
        // means, then texts. A column that is both a key and numeric thus keeps its first line's
        // value instead of a sum.
        if (f == itemCol)
            return m.minItem;
        if (keyColumn.at(f)) {
            const QVariant &v = lines.cell(m.lines.front(), f);
            return trimColumn.at(f) && !isNull(v) ? QVariant(v.toString().trimmed()) : v;
        }
        if (kinds.at(f) != 0) {
            Real sum = 0;
            int count = 0;
            for (int r : m.lines) {
                const QVariant &v = lines.cell(r, f);
                // Nulls neither add nor count: 2, null and 4 average 3. With no value at all the
                // result is null rather than 0.
                if (isNull(v))
                    continue;
                sum += Real(v.toDouble());
                ++count;
            }
            return count == 0 ? QVariant() : QVariant(double(kinds.at(f) == 1 ? sum : sum / count));
        }
        if (lineTexts) {
            // The integral line's text wins; without one, the highest sub-line text. A null
            // text counts as empty.
            const QVariant *best = nullptr;
            for (size_t i = 0; i < m.lines.size(); ++i) {
                if (m.anyWhole && !m.wholeLine[qsizetype(i)])
                    continue;
                const QVariant &v = lines.cell(m.lines[i], f);
                const QVariant &text = isNull(v) ? emptyText : v;
                if (!best || compareForMax(text, *best) > 0)
                    best = &text;
            }
            return best ? *best : QVariant();
        }
        static const QVariant none;
        const QVariant *best = &none;
        for (int r : m.lines) {
            const QVariant &v = lines.cell(r, f);
            // Starting from a null, the first filled value wins at once; a group of nulls stays
            // null.
            if (compareForMax(v, *best) > 0)
                best = &v;
        }
        return *best;
    };
    // A group of one line takes the line as it is (its texts by the integral line aside).
    auto asItIs = [lineTexts](const Members &m) { return m.lines.size() == 1 && !lineTexts; };
    auto lineCell = [&](int line, int f) -> QVariant {
        const QVariant &v = lines.cell(line, f);
        return trimColumn.at(f) && !isNull(v) ? QVariant(v.toString().trimmed()) : v;
    };

    // Where the columns sit in a grouped row. Lines read compactly leave out the columns empty
    // in every line; the grouped rows leave out those too, where every group gives such a
    // column the same value (held once, as the layout's null): a grouping of many groups copies
    // only the columns the lines fill. Lines without a layout give rows of every column.
    const bool compact = !shareLines && !lines.layout.places.isEmpty() && lineCount > 0;
    // Place of each column in a built row, item1 at index `width`; -1 marks a column left out. It
    // starts as the identity, which is what rows without a layout need.
    QList<int> slotOf(width + 1);
    std::iota(slotOf.begin(), slotOf.end(), 0);
    int cellCount = width + 1;
    if (compact) {
        bool anyAsItIs = false, anyGrouped = false;
        int groupedExample = -1;
        for (int g = 0; g < groupCount && !(anyAsItIs && anyGrouped); ++g) {
            const bool one = membersOf(g).size() == 1 && !lineTexts;
            anyAsItIs = anyAsItIs || one;
            if (!one && !anyGrouped) {
                anyGrouped = true;
                groupedExample = g;
            }
        }
        // One group can stand for the others, because the columns asked about are null in each
        // line and so give each such group the same value.
        const Members example = groupedExample >= 0 ? membersWithItems(groupedExample) : Members{};
        out.layout.nulls.resize(width + 1);
        cellCount = 0;
        for (int f = 0; f < width; ++f) {
            // The line number is kept even if no line fills it, since groupCell still computes a
            // number for it.
            const bool empty = f != itemCol && f < lines.layout.places.size() && lines.layout.places.at(f) < 0;
            if (empty) {
                // Null in every line: the same value for every group, unless groups of one line
                // and grouped ones give it differently.
                const QVariant asLine = lineCell(0, f);
                const QVariant grouped = anyGrouped ? groupCell(f, example) : asLine;
                // Both may be null and yet differ: a line can hold a typed null while grouping
                // returns an untyped one. With both kinds of group present, the column is then
                // stored in the rows.
                const bool same = asLine.metaType() == grouped.metaType() && asLine.isNull() == grouped.isNull()
                                  && (asLine.isNull() || asLine == grouped);
                if (!anyAsItIs || !anyGrouped || same) {
                    slotOf[f] = -1;
                    out.layout.nulls[f] = anyGrouped ? grouped : asLine;
                    continue;
                }
            }
            slotOf[f] = cellCount++;
            out.layout.nulls[f] = lines.layout.nulls.value(f);
        }
        slotOf[width] = cellCount++; // item1
        // From here on the rows of `out` can only be read through its layout.
        out.layout.places = slotOf;
    }

    QList<QVariantList> rows;
    rows.reserve(groupCount);
    for (int g = 0; g < groupCount; ++g) {
        if (shareLines) {
            // The row list is implicitly shared by Qt, so this copies no cells.
            rows << lines.rows.at(membersOf(g).front());
            continue;
        }
        QVariantList row;
        // The reserve includes `room`, so that many cells can be appended later without moving the
        // row.
        row.reserve(cellCount + room);
        row.resize(cellCount);
        QVariant *cells = row.data();
        const Members m = membersWithItems(g);
        if (asItIs(m)) {
            // The line as it is, copied once.
            const int line = m.lines.front();
            for (int f = 0; f < width; ++f)
                if (const int s = slotOf.at(f); s >= 0)
                    cells[s] = lineCell(line, f);
            // item1 repeats the line's own number; whole-line groupings do not come this way, as
            // lineTexts is set for them.
            cells[slotOf.at(width)] = itemCol < 0 ? QVariant() : lineCell(line, itemCol);
            rows << std::move(row);
            continue;
        }
        for (int f = 0; f < width; ++f)
            if (const int s = slotOf.at(f); s >= 0)
                cells[s] = groupCell(f, m);
        // The members share their integral part, so the first one will do: 3.1 and 3.2 give item
        // 3.1 and item1 3.
        if (grouping.byWholeLine)
            cells[slotOf.at(width)] = std::floor(itemOf(m.lines.front()));
        else
            cells[slotOf.at(width)] = grouping.item == Grouping::Item::Largest ? m.maxItem : m.minItem;
        rows << std::move(row);
    }

    // The order: the grouping's own, else the document's, then line number and id.
    const QList<OrderKey> keys = grouping.fixedOrder     ? grouping.order
                                 : grouping.summaryOrder ? order.summary
                                 : grouping.grouped      ? order.grouped
                                                         : order.plain;
    struct Sort {
        int index;   // column in `lines`, or -1 for item1
        OrderKey::Pick pick;
    };
    // Keys that name no column are dropped without effect on the others. item1 may have no index
    // in `lines`, so it is marked -1 and read through groupValue.
    QList<Sort> sorts;
    for (const OrderKey &k : keys) {
        if (k.column.compare(QStringLiteral("item1"), Qt::CaseInsensitive) == 0)
            sorts << Sort{-1, OrderKey::Value};
        else if (const int f = lines.field(k.column); f >= 0)
            sorts << Sort{f, k.pick};
    }
    // A value of a group's row (a row of the lines where they are shared).
    auto groupValue = [&](int g, int f) -> const QVariant & {
        if (shareLines)
            return lines.cell(membersOf(g).front(), f);
        return compact ? out.layout.cell(rows.at(g), f) : cell(rows.at(g), f);
    };
    // The sort values of every group, computed once, `stride` to a group.
    static const QVariant none;
    // The two extra places hold the line number and the group's id, tie-breakers after the keys.
    const size_t stride = size_t(sorts.size()) + 2;
    // The entries point into `lines` and `rows`, so neither may change until the sort is done.
    std::vector<SortValue> sortValues(size_t(groupCount) * stride);
    for (int g = 0; g < groupCount; ++g) {
        const std::span<const int> members = membersOf(g);
        SortValue *values = sortValues.data() + size_t(g) * stride;
        for (const Sort &s : sorts) {
            if (s.index < 0) {
                *values++ = SortValue(groupValue(g, item1Col));
            } else if (s.pick == OrderKey::Value || members.size() == 1) {
                *values++ = SortValue(members.size() == 1 ? lines.cell(members.front(), s.index) : groupValue(g, s.index));
            } else {
                const QVariant *best = &none;
                for (int r : members) {
                    const QVariant &v = lines.cell(r, s.index);
                    // Nulls are passed over, so a single filled member is enough to give the group
                    // a value; a group with none sorts first on this key.
                    if (isNull(v))
                        continue;
                    if (isNull(*best) || (s.pick == OrderKey::Min ? compareForOrder(v, *best) < 0 : compareForOrder(v, *best) > 0))
                        best = &v;
                }
                *values++ = SortValue(*best);
            }
        }
        *values++ = SortValue(groupValue(g, itemCol < 0 ? width : itemCol));
        const QVariant *minId = &none;
        if (idCol >= 0 && members.size() == 1)
            minId = &lines.cell(members.front(), idCol);
        else if (idCol >= 0)
            for (int r : members)
                if (isNull(*minId) || compareForMax(lines.cell(r, idCol), *minId) < 0)
                    minId = &lines.cell(r, idCol);
        *values = SortValue(*minId);
    }
    QList<int> sequence(groupCount);
    std::iota(sequence.begin(), sequence.end(), 0);
    // Only indexes are moved, not rows. Groups equal in each sort value keep the order in which
    // they first appeared, since the sort is stable.
    std::stable_sort(sequence.begin(), sequence.end(), [&sortValues, stride](int a, int b) {
        const SortValue *x = sortValues.data() + size_t(a) * stride, *y = sortValues.data() + size_t(b) * stride;
        for (size_t i = 0; i < stride; ++i)
            if (const int c = compareSortValues(x[i], y[i]); c != 0)
                return c < 0;
        return false;
    });
    out.rows.reserve(rows.size());
    for (int g : sequence)
        out.rows << rows.at(g);
    return out;
}

// ---- template choice ---------------------------------------------------------------------------

bool isDetailedPackingList(const QString &reportname)
{
    const QString n = reportname.trimmed();
    return n == QStringLiteral("明细装箱单(横排)") || n == QStringLiteral("明细装箱单(竖排)");
}

namespace {
// The bare name of a template file without its extension, in lower case.
QString baseName(const QString &file)
{
    // "A/Invoice.RMF" gives "invoice". A dot in first place does not start an extension, so ".rmf"
    // stays whole.
    QString f = file.trimmed();
    f = f.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const int dot = f.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? f.left(dot) : f).toLower();
}
} // namespace

bool isCustomPackingList(const ReportRow &row)
{
    const QString n = row.reportname.trimmed();
    return baseName(row.quanda) == QStringLiteral("pkdetails") || n == QStringLiteral("自定义装箱单")
        || n == QStringLiteral("自定义箱单");
}

QString templateFileOf(const ReportRow &row, bool overlay, bool paged)
{
    QString file;
    // An overlay uses its own file when one is given and otherwise quanda, even for a detailed
    // packing list; only without an overlay do the fixed packing templates apply.
    if (overlay && !row.taoda.trimmed().isEmpty())
        file = row.taoda;
    else if (!isDetailedPackingList(row.reportname) || overlay)
        file = row.quanda;
    else if (row.reportname.trimmed() == QStringLiteral("明细装箱单(横排)"))
        file = paged ? QStringLiteral("packing2") : QStringLiteral("packing21");
    else
        file = paged ? QStringLiteral("packing2_zh") : QStringLiteral("packing2_zh1");
    file = file.trimmed().section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (file.isEmpty())
        return {};
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // "invoice.rmf" becomes "invoice.xml" and "form.v2" becomes "form.v2.xml", since other endings
    // are kept and only lengthened.
    if (dot > 0 && file.mid(dot).compare(QStringLiteral(".rmf"), Qt::CaseInsensitive) == 0)
        file = file.left(dot);
    if (!file.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        file += QStringLiteral(".xml");
    return file;
}

QStringList archiveFolders()
{
    // Must stay in step with archiveFileOf: these are the folders it can return.
    return {QStringLiteral("结汇发票"), QStringLiteral("报关发票"), QStringLiteral("结汇装箱单"), QStringLiteral("报关装箱单"),
            QStringLiteral("托运委托书"), QStringLiteral("报关单"), QStringLiteral("报关单套打")};
}

QString archiveFileOf(const ReportRow &row, bool overlay, const QString &invoiceId)
{
    static const QHash<QString, QString> byFile{{QStringLiteral("invoice"), QStringLiteral("结汇发票")},
                                                {QStringLiteral("invoice2"), QStringLiteral("报关发票")},
                                                {QStringLiteral("packing"), QStringLiteral("结汇装箱单")},
                                                {QStringLiteral("packing3"), QStringLiteral("报关装箱单")},
                                                {QStringLiteral("details"), QStringLiteral("托运委托书")}};
    QString folder = byFile.value(baseName(row.quanda));
    // The report name outranks the template, so a 报关单 goes to its own folder whatever file quanda
    // names.
    if (row.reportname.trimmed() == QStringLiteral("报关单"))
        folder = overlay ? QStringLiteral("报关单套打") : QStringLiteral("报关单");
    if (folder.isEmpty())
        return {};
    // The number names a file: characters that would leave the folder or that file systems
    // refuse become "_".
    QString name = invoiceId.trimmed();
    for (QChar &c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // A leading dot would give a hidden or a relative name; ".." becomes "_." and the loop ends,
    // as the first character is then no dot.
    while (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    // A blank number would leave a file name made of the extension alone, so an empty text is
    // returned.
    if (name.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name + QStringLiteral(".rmp");
}

} // namespace kv::rules
