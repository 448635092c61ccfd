/*
 * Gathers the data one shipping document prints from and hands it to the report engine as named
 * sources. PrintCalculate reads the document, its lines, assortments and purchase records, works
 * out header figures in memory, then builds the packing list, invoice and customs summary by
 * grouping the same lines in different ways. The sources share the rows read where they can, and
 * figures the print adds are held in columns beside them. Order matters: totals precede the words
 * made from them, names are aliased before derived columns look them up, and prices are blanked
 * last. ShipPrintData::bind then links the finished sources to the names templates use. Apart from
 * that, the code reads the enabled templates, supplies a starter template and stores a document's
 * print settings.
 */
#include "printing/shipprint.h"

#include "data/engine/progresssink.h"
#include "data/engine/cellstore.h"
#include "data/engine/rowcells.h"
#include "data/rules/assort.h"
#include "data/rules/commodity.h"
#include "data/rules/reportfields.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"

#include <QHash>
#include <QVarLengthArray>
#include <QSqlError>
#include <QSqlRecord>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace kv::printing {

using report::MemoryDataSource;
using rules::LineTable;

namespace {

// Serves both as the key of the parameter map and as the placeholder `:key` written out in the SQL
// texts, so the two must change together.
const QString kKey = QStringLiteral("key");

// The message comes first and the underlying cause, when there is one, on a line of its own;
// PrintCalculate shows this text for its database failures.
QString causeOf(const DbError &err)
{
    return err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause;
}

// Every row of a bound query, column names in lower case, read compactly (a column empty in
// every row keeps no cell: LineTable::layout); a text that repeats in a column (codes, units,
// names) is shared by its rows.
bool readTable(const Db &db, const QString &sql, const QVariantMap &params, LineTable *out, DbError *err)
{
    auto q = db.exec(sql, params, err);
    if (!q)
        return false;
    const QSqlRecord rec = q->record();
    // Cleared only once the query has run: a query that fails leaves *out as it was, while a
    // failure during reading comes after the old rows are gone.
    out->fields.clear();
    out->rows.clear();
    out->layout = {};
    // Lower case here is what lets the rest of the code look fields up by lower-case literals,
    // however the server or driver spells them.
    for (int i = 0; i < rec.count(); ++i)
        out->fields << rec.fieldName(i).toLower();
    // A false result means the fetch broke off midway, so the error has to come from the query
    // itself rather than from db.exec, which had already succeeded.
    if (!readRows(*q, &out->rows, &out->layout)) {
        if (err)
            *err = db.failure(QStringLiteral("读取数据失败。"), q->lastError());
        return false;
    }
    return true;
}

// The assortment rows of a document's lines (by the line's id, category "发票"), with their
// colours.
bool readAssortments(const Db &db, const QString &key, LineTable *out, DbError *err)
{
    // The inner join drops lines without assortment rows, while the outer join to color keeps rows
    // whose colour code is not listed, with both colour names null. The invoice is matched on both
    // tables as well as the line id, so rows of another invoice stay out. The final order by item,
    // line id, assortment item and xh is the order in which sizeTotals meets the rows.
    return readTable(db, QStringLiteral(
                             "select a.item as item1, a.客户货号 as 客户货号, b.*, c.color_e as colorname_e, c.color_c as 中文颜色"
                             " from details a inner join assort b on b.id=a.id"
                             " left outer join color c on c.colorno=b.colorno"
                             " where a.invoice_id=:key and b.invoice_id=:key and b.category=:category"
                             " order by a.item, a.id, b.item, b.xh"),
                     {{kKey, key}, {QStringLiteral("category"), rules::kAssortOfInvoice}}, out, err);
}

// The purchase records of a document's lines: the purchase-contract line of each export line,
// in the lines' order (a line on two contract lines twice). A record's own columns are its
// line's: the rows of `lines`, shared, nothing copied (the line's id says which); the
// contract's quantity, price and factory item number and the supplier's name are held apart.
std::shared_ptr<MemoryDataSource> readPurchaseRecords(const Db &db, const QString &key, const LineTable &lines, DbError *err)
{
    // Both joins are outer, so a line without a contract line still gives a record, with null
    // quantity, price and factory item number, and one without a known supplier has a null name.
    // The contract line must agree in contract, xvhao and gsitem together.
    auto q = db.exec(QStringLiteral(
                         "select b.item, b.gsitem, b.description, b.quantity, b.unit, b.supplier_id, b.ps_id, b.order_id,"
                         " b.客户货号, b.packnum, c.quantity as 合同数量, c.unitprice, c.gcitem as 工厂货号, s.customer as supplier,"
                         " b.id as line_id"
                         " from details b left outer join cdetails c on c.cntr_id=b.ps_id and c.xvhao=b.xvhao and c.gsitem=b.gsitem"
                         " left outer join customer s on s.cust_id=b.supplier_id"
                         " where b.invoice_id=:key order by b.item, b.id"),
                     {{kKey, key}}, err);
    if (!q)
        return nullptr;
    // These counts mirror the column order of the select above: ten columns taken from the line,
    // four held apart, then the line's id at index 14. A column added to the select must be put in
    // the right block and its count raised, or values land under the wrong name.
    constexpr int kOwn = 10, kContract = 4, kLineId = kOwn + kContract;
    const QSqlRecord rec = q->record();
    QStringList names;
    for (int i = 0; i < kLineId; ++i)
        names << rec.fieldName(i).toLower();
    // Tells the new source where each of the ten columns lies in a stored line row. Without a
    // compact layout the cell index equals the field index; with one it comes from layout.places,
    // so field 7 may lie in cell 5 when two earlier columns are empty throughout. A column the
    // lines lack, or that holds no cell, gets -1 and reads as the null kept beside it.
    QList<int> places;
    QVariantList nulls;
    for (int i = 0; i < kOwn; ++i) {
        const int f = lines.field(names.at(i));
        places << (f < 0 ? -1 : lines.layout.places.isEmpty() ? f : lines.layout.places.value(f, -1));
        nulls << (f < 0 ? QVariant() : lines.layout.nulls.value(f));
    }
    // Maps a line's id to its row index, so each purchase record finds its line in one lookup
    // instead of a search through the lines.
    QHash<qint64, int> lineOfId;
    const int id = lines.field(QStringLiteral("id"));
    for (int r = 0; r < lines.rows.size(); ++r)
        lineOfId.insert(lines.cell(r, id).toLongLong(), r);

    QList<QVariantList> rows;
    std::array<QVariantList, kContract> apart;
    std::array<cells::ColumnTexts, kContract> texts;
    // The callback adds one entry to `rows` and one to each of the four lists in `apart` for a
    // record it keeps, and none to either for a record it skips. That keeps them equal in length,
    // which the columns added below rely on.
    const bool read = forEachRow(*q, [&](const RowCells &r) {
        const auto line = lineOfId.constFind(r.value(kLineId).toLongLong());
        if (line == lineOfId.cend())
            return; // a line written since the lines were read
        // The list is implicitly shared, so this stores a reference to the line's cells. A line
        // found on two contract lines is appended twice and still holds its cells once.
        rows << lines.rows.at(*line);
        for (int c = 0; c < kContract; ++c) {
            const Cell cell = r.cell(kOwn + c);
            QVariantList &values = apart[size_t(c)];
            // Null keeps the column's type instead of turning into an untyped value. Text passes
            // through the column's own ColumnTexts so that repeated names and numbers can share
            // one string, and kinds the compact cell cannot carry are fetched as a full QVariant.
            switch (cell.kind) {
            case Cell::Null:
                values << QVariant(QMetaType(cell.type), nullptr);
                break;
            case Cell::Text:
                values << QVariant(texts[size_t(c)].text(cell.text));
                break;
            case Cell::Other:
                values << r.value(kOwn + c);
                break;
            default:
                values << cellVariant(cell);
            }
        }
    });
    if (!read) {
        if (err)
            *err = db.failure(QStringLiteral("读取数据失败。"), q->lastError());
        return nullptr;
    }
    // The source is created with the ten line columns, which must match `places` and `nulls` entry
    // for entry; the four contract columns follow with values of their own, moved out of `apart`.
    auto out = std::make_shared<MemoryDataSource>(names.mid(0, kOwn));
    out->setRows(rows, places, nulls);
    for (int c = 0; c < kContract; ++c)
        out->addColumn(names.at(kOwn + c), std::move(apart[size_t(c)]));
    return out;
}

// The rows of `t` as a report source, shared with it (nothing is copied): the columns the
// print adds to a list are held apart (addColumn), so that a list of the lines as they are
// keeps their rows.
std::shared_ptr<MemoryDataSource> toSource(const LineTable &t)
{
    // Aliases are carried over by column index, so the source has to be created with the same
    // field order as the table before they are added.
    auto s = std::make_shared<MemoryDataSource>(t.fields);
    for (const auto &[name, column] : t.aliases)
        s->addAlias(name, column);
    s->setRows(t.rows, t.layout.places, t.layout.nulls);
    return s;
}

num::Real real(const QVariant &v) { return v.isNull() ? 0 : num::Real(v.toDouble()); }

// A whole number of a cell: integers as they are, an empty cell 0, anything else as
// QVariant::toInt gives it.
int whole(const QVariant &v)
{
    if (v.isNull())
        return 0;
    // The value is read straight from the variant's storage, which is valid only because the type
    // was checked first; it spares a conversion for each size cell of the assortments.
    if (v.typeId() == QMetaType::Int)
        return *static_cast<const int *>(v.constData());
    if (v.typeId() == QMetaType::LongLong) {
        const qlonglong n = *static_cast<const qlonglong *>(v.constData());
        // A 64-bit value is narrowed here only when it fits an int; 3000000000 does not, and falls
        // through to QVariant::toInt below.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
    }
    return v.toInt();
}

// The value of column `f` (from LineTable::field, -1 when absent) in a row.
const QVariant &at(const LineTable &t, int row, int f) { return t.cell(row, f); }

// A stored date: a date or timestamp on the server, "yyyy-MM-dd HH:mm:ss" text in the file.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // The first ten characters are the date: "2024-03-05 00:00:00" becomes 2024-03-05. Empty or
    // differently written text gives an invalid QDate, not an error.
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The value of `name` in the first row (a document, a customer), invalid when absent.
QVariant first(const MemoryDataSource &s, const QString &name) { return s.at(0, s.fieldIndex(name)); }

// Column `name` of `s` made row by row; a name `s` has already takes the new values for
// every name that reads its column.
void addColumn(MemoryDataSource &s, const QString &name, const std::function<QVariant(int row)> &value)
{
    // The new values are complete before the column is touched, so `value` may read the old column
    // of the same name while it computes the replacement.
    QVariantList values;
    values.reserve(s.rowCount());
    for (int r = 0; r < s.rowCount(); ++r)
        values << value(r);
    if (const int f = s.fieldIndex(name); f >= 0)
        s.replaceColumn(f, std::move(values));
    else
        s.addColumn(name, std::move(values));
}

// The columns of `s` under further names: `aliases` (new name ← column, "trim:" for a trimmed
// text), each column as `s` came. A name of a column as it is reads that column (nothing is
// copied); a trimmed text is a column of its own. A name that `s` has already reads the
// aliased value from then on; other names of its column keep theirs.
void alias(MemoryDataSource &s, const QList<QPair<QString, QString>> &aliases)
{
    // The source columns are looked up before any name is added. Otherwise an alias set early in
    // the list would redirect a later entry that reads a column of that same name.
    QList<int> from;
    for (const auto &[name, column] : aliases)
        from << s.fieldIndex(column.startsWith(QStringLiteral("trim:")) ? column.mid(5) : column);
    for (int i = 0; i < aliases.size(); ++i) {
        const QString &name = aliases.at(i).first;
        const int f = from.at(i);
        // A plain name whose column exists becomes a second name for it. A trimmed text needs
        // values of its own, and a column that `s` lacks also goes on to the loop below, so the
        // new name still exists, empty in each row, for a template that asks for it.
        if (!aliases.at(i).second.startsWith(QStringLiteral("trim:")) && f >= 0) {
            s.addAlias(name, f);
            continue;
        }
        QVariantList values;
        values.reserve(s.rowCount());
        for (int r = 0; r < s.rowCount(); ++r) {
            const QVariant &v = s.at(r, f);
            // A null stays null instead of becoming an empty text.
            values << (v.isNull() ? v : QVariant(v.toString().trimmed()));
        }
        s.addColumn(name, std::move(values));
    }
}

// Empties the columns named, passing over names that `s` does not have, so one list of names can
// serve sources with different columns. Other names that read the same column go empty with it:
// blanking `amount` empties `amount1` too where that is an alias.
void blank(MemoryDataSource &s, const QStringList &columns)
{
    for (const QString &c : columns)
        if (const int f = s.fieldIndex(c); f >= 0)
            s.replaceColumn(f, {}); // null in every row, without a value held
}

// Line prices and amounts leave the data without the sales flag; purchase figures without
// the purchase flag.
void hidePrices(MemoryDataSource &s, const lists::PrintRequest &request)
{
    // The flags are compared as text, and anything other than "1", an empty flag included, hides
    // the figures. Aliases follow the column they read, but derived columns such as price1 hold
    // values of their own, so this has to run after they are added.
    if (request.xs != QStringLiteral("1"))
        blank(s, {QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("bg_price"), QStringLiteral("报关金额"),
                  QStringLiteral("usdfobamt"), QStringLiteral("unitprice1"), QStringLiteral("amount1"), QStringLiteral("结汇金额"),
                  QStringLiteral("price1"), QStringLiteral("报关单价")});
    if (request.cg != QStringLiteral("1"))
        blank(s, {QStringLiteral("yjcgdj"), QStringLiteral("kgprice"), QStringLiteral("kgamt"), QStringLiteral("kgrmb")});
}

// The size totals of the assortment rows grouped by `keys` (lower-case column names; codes
// compared without regard to case), in the order of their smallest `xh`: s1 … s12 summed
// times `xishu`, and xh1.
LineTable sizeTotals(const LineTable &rows, const QStringList &keys)
{
    // The cells of a result row follow this field order: the keys, xh1, invoice_id, then s1 to
    // s12. The code below relies on it when it addresses xh1 by the number of keys and appends the
    // sums at the end.
    LineTable out;
    out.fields = keys;
    out.fields << QStringLiteral("xh1") << QStringLiteral("invoice_id");
    for (int s = 1; s <= 12; ++s)
        out.fields << QStringLiteral("s%1").arg(s);
    using Key = QVarLengthArray<QString, 4>;
    // Finds a group's row from its normalised key. The inline room for four texts covers the two
    // or three keys PrintCalculate passes, without an allocation for the array itself.
    QHash<Key, int> groupOf;
    QList<double> firstXh;
    QList<std::array<int, 12>> sums;
    const int xh = rows.field(QStringLiteral("xh")), xishu = rows.field(QStringLiteral("xishu"));
    const int invoice = rows.field(QStringLiteral("invoice_id"));
    QList<int> keyAt;
    std::array<int, 12> sizeAt{};
    for (const QString &k : keys)
        keyAt << rows.field(k);
    for (int s = 0; s < 12; ++s)
        sizeAt[s] = rows.field(QStringLiteral("s%1").arg(s + 1));
    for (int r = 0; r < rows.rows.size(); ++r) {
        // The key is trimmed and upper-cased for comparison only: " a01" and "A01" fall into one
        // group, while the row shows the code as its first member spells it.
        Key key;
        for (const int k : std::as_const(keyAt))
            key.append(at(rows, r, k).toString().trimmed().toUpper());
        int g = groupOf.value(key, -1);
        const double rowXh = at(rows, r, xh).toDouble();
        // The first row of a group supplies its key cells and invoice number, and the three lists
        // grow together, so index g means the same group in out.rows, firstXh and sums.
        if (g < 0) {
            g = int(out.rows.size());
            groupOf.insert(key, g);
            QVariantList row;
            row.reserve(out.fields.size());
            for (const int k : std::as_const(keyAt))
                row << at(rows, r, k);
            row << at(rows, r, xh) << at(rows, r, invoice);
            out.rows << row;
            firstXh << rowXh;
            sums.append(std::array<int, 12>{});
        } else if (rowXh < firstXh.at(g)) {
            // A smaller xh met later replaces both the number used for sorting and the cell shown
            // as xh1, which sits directly after the keys; the group's other cells stay those of
            // its first row.
            firstXh[g] = rowXh;
            out.rows[g][keys.size()] = at(rows, r, xh);
        }
        // Each size count is multiplied by the row's xishu before it is added: s1 of 10 with xishu
        // 3 and s1 of 5 with xishu 2 give 40. An empty xishu is 0, so such a row adds nothing.
        const int factor = whole(at(rows, r, xishu));
        // The reference is taken after a possible append above; taken earlier, it could point into
        // storage the list has since moved.
        std::array<int, 12> &sum = sums[g];
        for (int s = 0; s < 12; ++s)
            sum[s] += whole(at(rows, r, sizeAt[s])) * factor;
    }
    // The sums are appended once grouping is finished, so each row ends with the twelve size cells
    // its fields name: with two keys, 2 + 2 + 12 = 16 cells.
    for (int g = 0; g < out.rows.size(); ++g)
        for (const int sum : sums.at(g))
            out.rows[g] << sum;
    // Row numbers are sorted instead of the rows, because the smallest xh lies in a separate list.
    // The sort is stable, so groups with equal xh keep the order in which they were first met.
    QList<int> order(out.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&firstXh](int a, int b) { return firstXh.at(a) < firstXh.at(b); });
    // No compact layout is set: these rows hold a cell for each field, so a field's index is also
    // its cell's index.
    LineTable sorted;
    sorted.fields = out.fields;
    for (int g : order)
        sorted.rows << out.rows.at(g);
    return sorted;
}

// A carton line of the customs summary: the count, the package and the description.
struct PackwordKey {
    double count;
    QString package, description;
    bool operator==(const PackwordKey &o) const = default;
};
// Hashes the same three members that operator== compares. QHash needs equal keys to hash alike, so
// a member added to the key belongs here too.
size_t qHash(const PackwordKey &k, size_t seed = 0) { return qHashMulti(seed, k.count, k.package, k.description); }

// Ties the progress display to the scope of PrintCalculate: the destructor calls finish on each
// way out, whether success, failure or cancelling. Without a sink there is nothing to show and
// step says to go on; with one, a false from step means the work is to stop.
struct Steps {
    ProgressSink *sink;
    Steps(ProgressSink *s, int count) : sink(s)
    {
        if (sink)
            sink->start(QStringLiteral("正在准备单证数据…"), count);
    }
    bool step(int n) { return !sink || sink->step(n); }
    ~Steps()
    {
        if (sink)
            sink->finish();
    }
};

} // namespace

// A field name outside these four gives a null string.
QString ShipPrintSettings::value(const QString &field) const
{
    if (field == QStringLiteral("paixv")) return paixv;
    if (field == QStringLiteral("hzfs")) return hzfs;
    if (field == QStringLiteral("fphz")) return fphz;
    if (field == QStringLiteral("zxdhz")) return zxdhz;
    return {};
}

// An unknown name is ignored. PrintCalculate fills the settings through this method by looping
// over fields(), so a setting added there needs a branch here and in value(), or its value is
// dropped without notice.
void ShipPrintSettings::set(const QString &field, const QString &value)
{
    if (field == QStringLiteral("paixv")) paixv = value;
    else if (field == QStringLiteral("hzfs")) hzfs = value;
    else if (field == QStringLiteral("fphz")) fphz = value;
    else if (field == QStringLiteral("zxdhz")) zxdhz = value;
}

// Gives each source the names templates refer to it by. Some share one source: DataSource1 and
// DataSource2 are both the header row, frDBDocument and RMDBDataSet1 both the invoice lines, so
// frDBDocument is not the header despite its name. A source that was never filled is skipped, and
// the engine gets a shared pointer, not a copy.
void ShipPrintData::bind(report::ReportEngine &engine) const
{
    const QList<QPair<const char *, std::shared_ptr<MemoryDataSource>>> links{
        {"frDBCompany", company},     {"DataSource1", document},     {"DataSource2", document},
        {"frDBDetails", details},     {"frDBDocument", invoice},     {"RMDBDataSet1", invoice},
        {"frDBAssort", assort},       {"RMDBAstSum", astSum},        {"RMDBAstSumAll", astSumAll},
        {"frDBMidName", midname},     {"RMDBCustomer", customer},    {"frDBTotal", total},
        {"RMDBPurchaseQty", purchaseQty}};
    for (const auto &[name, source] : links)
        if (source)
            engine.bind(QString::fromLatin1(name), source);
}

// Its fields depend on names made in this code: the bound names from ShipPrintData::bind, the "…1"
// aliases of the invoice list, and cmonth and MoneyWord, which PrintCalculate puts into the
// header. Renaming one of those there means changing it here and in stored templates that use it.
QString newShippingTemplateText()
{
    return QStringLiteral(R"(<report name="document" font="Noto Sans CJK SC" fontSize="9">
  <page size="A4" orientation="portrait" margins="15,12,15,12"/>
  <reportTitle height="30">
    <text x="0" y="0" width="180" height="8" fontSize="14" bold="true" align="center">[frDBCompany.name_e]</text>
    <text x="0" y="9" width="180" height="6" align="center">[frDBCompany.addr_e]</text>
    <text x="0" y="17" width="90" height="6">INVOICE NO.: [DataSource1.invoice_id]</text>
    <text x="90" y="17" width="90" height="6">DATE: [DataSource1.cmonth]</text>
  </reportTitle>
  <masterData link="frDBDocument" height="6">
    <columnHeader height="7">
      <text x="0" y="0" width="30" height="6" bold="true">ITEM NO.</text>
      <text x="30" y="0" width="80" height="6" bold="true">DESCRIPTION</text>
      <text x="110" y="0" width="25" height="6" bold="true" align="right">QUANTITY</text>
      <text x="135" y="0" width="20" height="6" bold="true" align="right">PRICE</text>
      <text x="155" y="0" width="25" height="6" bold="true" align="right">AMOUNT</text>
    </columnHeader>
    <text x="0" y="0" width="30" height="6">[frDBDocument.gsitem1]</text>
    <text x="30" y="0" width="80" height="6" stretch="true">[frDBDocument.description1]</text>
    <text x="110" y="0" width="25" height="6" align="right">[frDBDocument.quantity1|#,0] [frDBDocument.unit1]</text>
    <text x="135" y="0" width="20" height="6" align="right">[frDBDocument.unitprice1|#,0.00]</text>
    <text x="155" y="0" width="25" height="6" align="right">[frDBDocument.amount1|#,0.00]</text>
  </masterData>
  <summary height="10">
    <text x="0" y="2" width="180" height="6">[DataSource1.MoneyWord]</text>
  </summary>
</report>
)");
}

bool readEnabledTemplates(const Db &db, QList<rules::ReportRow> *rows, DbError *err)
{
    // The columns are read by position into ReportRow below, so their order here must stay item,
    // reportname, quanda, taoda, fujian.
    auto q = db.exec(QStringLiteral("select item, reportname, quanda, taoda, fujian from report where qiyong=:on order by item"),
                     {{QStringLiteral("on"), true}}, err);
    if (!q)
        return false;
    // Rows are appended; *rows is not emptied first, so entries a caller already has in it stay
    // ahead of the new ones.
    while (q->next())
        *rows << rules::ReportRow{q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                                  q->value(4).toString()};
    return true;
}

bool readDocumentLines(const Db &db, const QString &invoiceId, LineTable *out, DbError *err)
{
    // The order by item and then id fixes which line counts as the first of a commodity when
    // PrintCalculate picks the customer's item number.
    return readTable(db, QStringLiteral("select * from details where invoice_id=:key order by item, id"),
                     {{kKey, invoiceId.trimmed()}}, out, err);
}

bool writePrintSettings(const Db &db, const QString &invoiceId, const ShipPrintSettings &settings, DbError *err)
{
    // The settings take effect only with the commit below. Opening the transaction and committing
    // report their errors through t, the update itself through err.
    Transaction t(db);
    if (!t.ok()) {
        if (err)
            *err = t.error();
        return false;
    }
    if (!db.exec(QStringLiteral("update document set paixv=:paixv, hzfs=:hzfs, fphz=:fphz, zxdhz=:zxdhz where invoice_id=:key"),
                 {{QStringLiteral("paixv"), settings.paixv}, {QStringLiteral("hzfs"), settings.hzfs},
                  {QStringLiteral("fphz"), settings.fphz}, {QStringLiteral("zxdhz"), settings.zxdhz},
                  {kKey, invoiceId.trimmed()}},
                 err))
        return false;
    if (!t.commit()) {
        if (err)
            *err = t.error();
        return false;
    }
    return true;
}

// Works in six steps, asking the progress sink after each whether to go on. False with a text in
// *error is a failure; false with an empty *error means the user cancelled, so a caller should
// show a message only when there is one. The data is built in the local `d` and moved to *out at
// the very end, so neither outcome leaves *out half filled.
bool PrintCalculate(const Db &db, const lists::PrintRequest &request, ShipPrintData *out, QString *error,
                    ProgressSink *progress)
{
    auto fail = [error](const DbError &err) {
        if (error)
            *error = causeOf(err);
        return false;
    };
    // Clearing the text is what tells cancelling from failing; a message left from an earlier call
    // would otherwise be taken for this one's.
    auto cancelled = [error] {
        if (error)
            error->clear();
        return false;
    };
    // The count must match the highest number passed to steps.step below.
    Steps steps(progress, 6);
    const QString key = request.key.trimmed();
    const QVariantMap byKey{{kKey, key}};
    DbError err;
    ShipPrintData d;

    // The document row with its lookups.
    LineTable doc;
    if (!readTable(db, QStringLiteral("select * from document where invoice_id=:key"), byKey, &doc, &err))
        return fail(err);
    // A query that finds no row is not a database error, so this case needs a message of its own.
    if (doc.rows.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有找到单证%1。").arg(key);
        return false;
    }
    d.invoiceId = doc.value(0, QStringLiteral("invoice_id")).toString();
    d.custId = doc.value(0, QStringLiteral("cust_id")).toString().trimmed();
    // A setting the request contains wins even when it is empty, since presence is tested and not
    // content; only a setting the request leaves out falls back to the one stored with the
    // document.
    for (const QString &f : ShipPrintSettings::fields())
        d.settings.set(f, request.settings.contains(f) ? request.settings.value(f) : doc.value(0, f).toString().trimmed());
    // Looks up one row by a code from the document. An empty code skips the query, and a code
    // without a match gives an empty map, so its values read as null: an unknown currency has rate
    // 0 and no name. Errors gather in `err`, which is checked once after the four lookups.
    auto one = [&db, &err](const QString &sql, const QString &value) -> QVariantMap {
        if (value.trimmed().isEmpty())
            return {};
        return db.firstRow(sql, {{kKey, value.trimmed()}}, &err).value_or(QVariantMap());
    };
    const QVariantMap currency = one(QStringLiteral("select usdrate, name_e from curency where curency=:key"),
                                     doc.value(0, QStringLiteral("curency")).toString());
    const QVariantMap person = one(QStringLiteral("select idno, tel from person where name=:key"),
                                   doc.value(0, QStringLiteral("salesman")).toString());
    const QVariantMap agent = one(QStringLiteral("select brief from customer where cust_id=:key"),
                                  doc.value(0, QStringLiteral("shipagent_id")).toString());
    const QVariantMap port = one(QStringLiteral("select portname_c from portname where upper(portname_e)=upper(:key)"),
                                 doc.value(0, QStringLiteral("loadport")).toString());
    if (err.isSet())
        return fail(err);
    if (!steps.step(1))
        return cancelled();

    // The lines, read once; every list below is made from them. Their assortments and
    // purchase records are read with them, before any list is made: rows read one after
    // another sit together in memory, not in the gaps of what the lists free.
    LineTable lines, assort;
    if (!readDocumentLines(db, key, &lines, &err) || !readAssortments(db, key, &assort, &err))
        return fail(err);
    // Needs `lines` to be read already, because its records point at those rows. The unitprice in
    // this source is the contract's price, so it is blanked by the purchase flag near the end and
    // not by hidePrices.
    d.purchaseQty = readPurchaseRecords(db, key, lines, &err);
    if (!d.purchaseQty)
        return fail(err);
    if (!steps.step(2))
        return cancelled();

    // Totals of the lines into the header row of this print (the document is not written).
    num::Real amount = 0, quantity = 0, customs = 0, packages = 0, gross = 0, net = 0, meas = 0;
    {
        // The columns are resolved once before the loop, so a cell is reached by index and not by
        // a name search for each line.
        const int fAmount = lines.field(QStringLiteral("amount")), fQuantity = lines.field(QStringLiteral("quantity")),
                  fCustoms = lines.field(QStringLiteral("报关金额")), fPackages = lines.field(QStringLiteral("packnum")),
                  fGross = lines.field(QStringLiteral("gross")), fNet = lines.field(QStringLiteral("net")),
                  fMeas = lines.field(QStringLiteral("meas"));
        for (int r = 0; r < lines.rows.size(); ++r) {
            amount += real(at(lines, r, fAmount));
            quantity += real(at(lines, r, fQuantity));
            customs += real(at(lines, r, fCustoms));
            packages += real(at(lines, r, fPackages));
            gross += real(at(lines, r, fGross));
            net += real(at(lines, r, fNet));
            meas += real(at(lines, r, fMeas));
        }
    }
    d.document = toSource(doc);
    MemoryDataSource &header = *d.document;
    // Sets one header column in memory, replacing a stored column of that name. Later reads
    // through first() see the new value, which makes the order of the calls below significant.
    auto put = [&header](const QString &f, const QVariant &v) { addColumn(header, f, [v](int) { return v; }); };
    // A zero sum leaves the figure stored with the document: lines of 100 and 250 print a totalqty
    // of 350, while a document without lines keeps its own. The customs total below is the
    // exception and is set even when it is 0.
    if (amount != 0)
        put(QStringLiteral("totalamt"), double(amount));
    put(QStringLiteral("报关金额总计"), double(customs));
    if (quantity != 0)
        put(QStringLiteral("totalqty"), double(quantity));
    if (packages != 0)
        put(QStringLiteral("totalpackage"), double(packages));
    if (gross != 0)
        put(QStringLiteral("totalgrs"), double(gross));
    if (net != 0)
        put(QStringLiteral("totalnet"), double(net));
    // The volume is the one sum rounded before it goes into the header.
    if (meas != 0)
        put(QStringLiteral("totalvol"), double(num::roundHalfEven(meas, 3)));
    // Read back from the header and not taken from `amount`, so that the commission and net
    // figures rest on the stored total when the lines add up to 0.
    const num::Real totalamt = real(first(header, QStringLiteral("totalamt")));
    const num::Real commission = real(first(header, QStringLiteral("commission")));
    const QString cmethod = first(header, QStringLiteral("cmethod")).toString();
    const num::Real rate = real(currency.value(QStringLiteral("usdrate")));
    // When no dollar amount can be worked out the result is empty and the stored usdamt stays.
    if (const num::Opt usd = rules::usdAmount(totalamt, cmethod, commission, rate))
        put(QStringLiteral("usdamt"), double(*usd));
    const rules::CommissionFigures cf = rules::commissionFigures(cmethod, commission, totalamt, customs);
    const num::Real netAmt = rules::totalNetAmount(totalamt, cf.amount, real(first(header, QStringLiteral("扣减费用"))));
    const num::Real freight = real(first(header, QStringLiteral("freight"))), premium = real(first(header, QStringLiteral("premium")));
    // The invoice's words are English: the currency's English name ("US DOLLAR", not "美元").
    const QString currencyName = currency.value(QStringLiteral("name_e")).toString().trimmed();
    // With a net amount of 0 no words are made, and MoneyWord is not set.
    if (netAmt != 0)
        put(QStringLiteral("MoneyWord"), rules::moneyWord(currencyName, netAmt));
    const QDate invoiceDate = dateOf(first(header, QStringLiteral("invoicedate")));
    const QString issuePlace = first(header, QStringLiteral("issueplace")).toString();
    const rules::ShippingUnits units = rules::shippingUnits(first(header, QStringLiteral("metric")).toString());
    put(QStringLiteral("rate"), double(rate));
    put(QStringLiteral("货币全称"), currencyName);
    put(QStringLiteral("idno"), person.value(QStringLiteral("idno")));
    put(QStringLiteral("tel"), person.value(QStringLiteral("tel")));
    put(QStringLiteral("货运代理"), agent.value(QStringLiteral("brief")));
    put(QStringLiteral("出口海关"), port.value(QStringLiteral("portname_c")));
    put(QStringLiteral("cmonth"), rules::englishDate(invoiceDate));
    put(QStringLiteral("cMonth1"), issuePlace + QLatin1Char(' ') + rules::englishDate(invoiceDate));
    put(QStringLiteral("cMonth2"), issuePlace + QLatin1Char(' ') + rules::englishDate(dateOf(first(header, QStringLiteral("issuedate")))));
    put(QStringLiteral("cAmount"), double(cf.amount));
    put(QStringLiteral("报关佣金"), double(cf.customs));
    put(QStringLiteral("totalNetAmt"), double(netAmt));
    // The customs total less its own commission, which commissionFigures works out separately from
    // the commission on the invoice total.
    put(QStringLiteral("报关金额净价"), double(customs - cf.customs));
    // Freight and premium are taken off the net amount: 10000 with freight 800 and premium 50
    // gives 9150. An empty charge counts as 0.
    put(QStringLiteral("fob"), double(netAmt - freight - premium));
    put(QStringLiteral("cif"), rules::cifWords(netAmt, freight, premium));
    put(QStringLiteral("佣金或折扣"), rules::commissionLine(first(header, QStringLiteral("cchoice")).toString(), cmethod, commission));
    put(QStringLiteral("wtunit"), units.weight);
    put(QStringLiteral("lthunit"), units.length);
    put(QStringLiteral("volUnit"), units.volume);
    // Reads totalpackage back from the header, so it has to come after the totals: it then
    // describes the summed packages, or the stored number when the sum is 0.
    put(QStringLiteral("packword"), rules::packWord(real(first(header, QStringLiteral("totalpackage"))),
                                                    first(header, QStringLiteral("package")).toString()));

    // Letterhead and customer.
    LineTable company, customer, midname;
    // The company is found through the header's company_id, the customer through the id taken from
    // the document. Unlike the document itself, a missing row here is no failure; the source is
    // then simply without rows.
    if (!readTable(db, QStringLiteral("select * from company where company_id=:key"),
                   {{kKey, first(header, QStringLiteral("company_id")).toString().trimmed()}}, &company, &err)
        || !readTable(db, QStringLiteral("select * from customer where cust_id=:key"), {{kKey, d.custId}}, &customer, &err)
        || !readTable(db, QStringLiteral("select * from midname where invoice_id=:key"), byKey, &midname, &err))
        return fail(err);
    d.company = toSource(company);
    d.customer = toSource(customer);
    d.midname = toSource(midname);
    d.customerEmail = customer.value(0, QStringLiteral("email")).toString().trimmed();
    if (!steps.step(3))
        return cancelled();

    // The packing list, the invoice and the one-row-per-line list.
    const rules::LineOrder order = rules::lineOrder(d.settings.paixv);
    // A row made up of just the template names, because isCustomPackingList takes a ReportRow to
    // decide which kind of packing list is wanted.
    const rules::ReportRow chosen{0, request.templateName, request.customTemplate, {}, {}};
    LineTable packing;
    // A custom packing list takes the lines whose pkdetails is filled and passes no grouping, so
    // the zxdhz setting has no effect on it. Without a pkdetails column the list is empty.
    if (rules::isCustomPackingList(chosen)) {
        LineTable custom;
        custom.fields = lines.fields;
        const int pk = lines.field(QStringLiteral("pkdetails"));
        // The rows added below are the lines' own compact rows, so they can be read correctly only
        // with the lines' layout.
        custom.layout = lines.layout;
        for (int r = 0; r < lines.rows.size(); ++r)
            if (pk >= 0 && !lines.cell(r, pk).toString().isEmpty())
                custom.rows << lines.rows.at(r);
        packing = rules::groupLines(custom, {}, order, 0);
    } else {
        packing = rules::groupLines(lines, rules::lineGrouping(d.settings.zxdhz), order, 0);
    }
    d.details = toSource(packing);
    hidePrices(*d.details, request);

    // The invoice and the customs summary name most of their columns anew (aliases, nothing
    // copied) and add a few of their own, held apart from the rows: a list of one row per line
    // keeps the lines' rows.
    d.invoice = toSource(rules::groupLines(lines, rules::lineGrouping(d.settings.fphz), order, 0));
    MemoryDataSource &invoice = *d.invoice;
    // item1 aliased to itself looks idle but guarantees the name: if the lines lack that column,
    // alias() adds an empty one. description1 is a trimmed copy, so `description` keeps its text
    // as stored.
    alias(invoice, {{QStringLiteral("item1"), QStringLiteral("item1")},
                    {QStringLiteral("gsitem1"), QStringLiteral("gsitem")},
                    {QStringLiteral("description1"), QStringLiteral("trim:description")},
                    {QStringLiteral("出口合同号"), QStringLiteral("order_id")},
                    {QStringLiteral("quantity1"), QStringLiteral("quantity")},
                    {QStringLiteral("unit1"), QStringLiteral("unit")},
                    {QStringLiteral("commodity1"), QStringLiteral("commodity")},
                    {QStringLiteral("unitprice1"), QStringLiteral("unitprice")},
                    {QStringLiteral("amount1"), QStringLiteral("amount")},
                    {QStringLiteral("毛重小计"), QStringLiteral("gross")},
                    {QStringLiteral("净重小计"), QStringLiteral("net")},
                    {QStringLiteral("体积小计"), QStringLiteral("meas")},
                    {QStringLiteral("中文品名"), QStringLiteral("description_c")},
                    {QStringLiteral("hscode1"), QStringLiteral("hscode")}});
    {
        LineTable punits;
        if (!readTable(db, QStringLiteral("select punit_c, punit_e from price_unit"), {}, &punits, &err))
            return fail(err);
        // English unit names by trimmed Chinese name. If a name occurs twice in price_unit, the
        // row read later wins; a unit that is not listed gives an empty text.
        QHash<QString, QString> english;
        for (int r = 0; r < punits.rows.size(); ++r)
            english.insert(punits.cell(r, 0).toString().trimmed(), punits.cell(r, 1).toString());
        const int punit = invoice.fieldIndex(QStringLiteral("punit"));
        // Has to be added before the captions below, which look up punit_e by index and read it
        // row by row.
        addColumn(invoice, QStringLiteral("punit_e"),
                  [&](int r) { return english.value(invoice.at(r, punit).toString().trimmed()); });
        // The caption of each unit and English price unit, made once (lines share a few).
        const int unit1 = invoice.fieldIndex(QStringLiteral("unit1")), punitE = invoice.fieldIndex(QStringLiteral("punit_e"));
        QHash<std::pair<QString, QString>, QString> captions;
        // The key is the pair of texts, so two lines with the same unit but different English
        // price units get captions of their own.
        addColumn(invoice, QStringLiteral("报价单位"), [&](int r) {
            const std::pair<QString, QString> units(invoice.at(r, unit1).toString(), invoice.at(r, punitE).toString());
            auto caption = captions.find(units);
            if (caption == captions.end())
                caption = captions.insert(units, rules::priceUnitCaption(units.first, units.second));
            return *caption;
        });
    }
    hidePrices(invoice, request);

    // The customs summary of this document by its `hzfs` (one row per line for none).
    d.total = toSource(rules::groupLines(lines, rules::customsGrouping(d.settings.hzfs), order, 0));
    MemoryDataSource &total = *d.total;
    // Several names may read one column: amount1 and 结汇金额 both read `amount`. 中文单位 reads the unit1
    // column the lines came with, although unit1 itself is renamed here to read `unit`; this works
    // because alias() looks up its sources first.
    alias(total, {{QStringLiteral("item1"), QStringLiteral("item1")},
                  {QStringLiteral("description1"), QStringLiteral("description")},
                  {QStringLiteral("quantity1"), QStringLiteral("quantity")},
                  {QStringLiteral("unit1"), QStringLiteral("unit")},
                  {QStringLiteral("packnum1"), QStringLiteral("packnum")},
                  {QStringLiteral("package1"), QStringLiteral("package")},
                  {QStringLiteral("amount1"), QStringLiteral("amount")},
                  {QStringLiteral("curency1"), QStringLiteral("curency")},
                  {QStringLiteral("gross1"), QStringLiteral("gross")},
                  {QStringLiteral("net1"), QStringLiteral("net")},
                  {QStringLiteral("meas1"), QStringLiteral("meas")},
                  {QStringLiteral("hscode1"), QStringLiteral("hscode")},
                  {QStringLiteral("description2"), QStringLiteral("description_c")},
                  {QStringLiteral("commodity1"), QStringLiteral("commodity")},
                  {QStringLiteral("开票中文品名"), QStringLiteral("commodity_c")},
                  {QStringLiteral("公司货号"), QStringLiteral("gsitem")},
                  {QStringLiteral("折pcs"), QStringLiteral("pcs")},
                  {QStringLiteral("中文单位"), QStringLiteral("unit1")},
                  {QStringLiteral("color1"), QStringLiteral("color")},
                  {QStringLiteral("出口合同"), QStringLiteral("order_id")},
                  {QStringLiteral("结汇金额"), QStringLiteral("amount")},
                  {QStringLiteral("出货数量"), QStringLiteral("quantity")}});
    {
        // Taken after alias(), because names such as packnum1 and quantity1 are added or
        // redirected there.
        const int packnum1 = total.fieldIndex(QStringLiteral("packnum1")), package1 = total.fieldIndex(QStringLiteral("package1")),
                  description1 = total.fieldIndex(QStringLiteral("description1")),
                  quantity1 = total.fieldIndex(QStringLiteral("quantity1")), amount1 = total.fieldIndex(QStringLiteral("amount1")),
                  customsQty = total.fieldIndex(QStringLiteral("报关数量")),
                  customsAmount = total.fieldIndex(QStringLiteral("报关金额"));
        // The words of a carton count, and the line of each count, package and description,
        // made once (lines mostly share a few).
        QHash<double, QString> countWords;
        QHash<PackwordKey, QString> packwords;
        // Made up of the count in words, the figure in brackets, the package, " OF " and the
        // description. A row whose carton count is empty or 0 gets null, so nothing is printed for
        // it.
        addColumn(total, QStringLiteral("packword1"), [&](int r) -> QVariant {
            const double count = total.at(r, packnum1).isNull() ? 0 : total.at(r, packnum1).toDouble();
            if (count == 0)
                return QVariant();
            const PackwordKey key{count, total.at(r, package1).toString(), total.at(r, description1).toString()};
            auto line = packwords.find(key);
            if (line == packwords.end()) {
                auto words = countWords.find(count);
                if (words == countWords.end()) {
                    const num::Real n(count);
                    words = countWords.insert(count, rules::netInEnglishWords(n) + QStringLiteral(" (") + rules::decimalText(n)
                                                         + QStringLiteral(") "));
                }
                line = packwords.insert(key, *words + key.package + QStringLiteral(" OF ") + key.description);
            }
            return *line;
        });
        // The price is worked back from the sums of the row: an amount of 1250 over a quantity of
        // 500 gives 2.5. For a row grouped from lines with different prices this is their average
        // by quantity. A quantity of 0 gives null instead of a division by zero.
        addColumn(total, QStringLiteral("price1"), [&](int r) -> QVariant {
            const num::Real q = real(total.at(r, quantity1));
            return q == 0 ? QVariant() : QVariant(double(real(total.at(r, amount1)) / q));
        });
        // The same calculation on the customs quantity and amount, which may differ from the
        // invoice's.
        addColumn(total, QStringLiteral("报关单价"), [&](int r) -> QVariant {
            const num::Real q = real(total.at(r, customsQty));
            return q == 0 ? QVariant() : QVariant(double(real(total.at(r, customsAmount)) / q));
        });
    }
    // Null in every row, without a value held.
    total.addColumn(QStringLiteral("95price"), {});
    total.addColumn(QStringLiteral("95amount"), {});
    // Comes after price1 and 报关单价 because both are computed from amounts that this call may blank.
    // They hold values of their own, so they are blanked by name as well.
    hidePrices(total, request);
    if (!steps.step(4))
        return cancelled();

    // Assortments: their figures and size totals.
    std::array<int, 12> sizeColumn{};
    // Resolved once for the size columns s1 to s12; entry 0 stands for s1.
    for (int s = 0; s < 12; ++s)
        sizeColumn[s] = assort.field(QStringLiteral("s%1").arg(s + 1));
    const int xishu = assort.field(QStringLiteral("xishu")), packnum = assort.field(QStringLiteral("packnum")),
              qtyctn = assort.field(QStringLiteral("qtyctn")), grsctn = assort.field(QStringLiteral("grsctn")),
              netctn = assort.field(QStringLiteral("netctn")), length = assort.field(QStringLiteral("length")),
              width = assort.field(QStringLiteral("width")), height = assort.field(QStringLiteral("height"));
    d.assort = toSource(assort);
    MemoryDataSource &assorts = *d.assort;
    // The callbacks from here on read the table `assort`, not the source being changed. Replacing
    // quantity, gross, net or meas in the source therefore cannot disturb a figure computed after
    // it.
    addColumn(assorts, QStringLiteral("subttl"), [&](int r) {
        std::array<int, 12> sizes{};
        for (int s = 0; s < 12; ++s)
            sizes[s] = whole(at(assort, r, sizeColumn[s]));
        return rules::assortSubtotal(sizes, whole(at(assort, r, xishu)), rules::kAssortOfInvoice);
    });
    // Multiplied out from the cartons: packnum 20 and qtyctn 24 give 480. It takes the place of a
    // quantity stored with the assortment; gross and net below follow the same pattern.
    addColumn(assorts, QStringLiteral("quantity"),
              [&](int r) { return double(real(at(assort, r, packnum)) * real(at(assort, r, qtyctn))); });
    addColumn(assorts, QStringLiteral("gross"),
              [&](int r) { return double(real(at(assort, r, packnum)) * real(at(assort, r, grsctn))); });
    addColumn(assorts, QStringLiteral("net"), [&](int r) { return double(real(at(assort, r, packnum)) * real(at(assort, r, netctn))); });
    addColumn(assorts, QStringLiteral("meas"), [&](int r) {
        return double(rules::assortVolume(real(at(assort, r, length)), real(at(assort, r, width)), real(at(assort, r, height)),
                                          real(at(assort, r, packnum))));
    });
    // Two levels of totals over the same rows: an item and colour ordered under two 客户订单 is one
    // row in astSum and two in astSumAll.
    d.astSum = toSource(sizeTotals(assort, {QStringLiteral("gsitem"), QStringLiteral("colorno")}));
    d.astSumAll = toSource(sizeTotals(assort, {QStringLiteral("gsitem"), QStringLiteral("colorno"), QStringLiteral("客户订单")}));
    {
        // The customer's item number of the commodity: its first line's.
        QHash<QString, QVariant> customerItem;
        const int gsitem = lines.field(QStringLiteral("gsitem")), item = lines.field(QStringLiteral("客户货号"));
        for (int r = lines.rows.size() - 1; r >= 0; --r)
            customerItem.insert(at(lines, r, gsitem).toString().trimmed().toUpper(), at(lines, r, item));
        MemoryDataSource &all = *d.astSumAll;
        const int allItem = all.fieldIndex(QStringLiteral("gsitem"));
        // The lookup trims and upper-cases the code just as the map was filled; a change to one
        // side alone would lose matches. An item found on no line gets an empty value.
        addColumn(all, QStringLiteral("客户货号"),
                  [&](int r) { return customerItem.value(all.at(r, allItem).toString().trimmed().toUpper()); });
    }
    if (!steps.step(5))
        return cancelled();

    // The purchase records of the lines.
    if (request.cg != QStringLiteral("1"))
        blank(*d.purchaseQty, {QStringLiteral("unitprice")});
    // Cancelling still works at this last step, since *out is assigned only after it.
    if (!steps.step(6))
        return cancelled();
    *out = std::move(d);
    return true;
}

} // namespace kv::printing
