// Copying a record under a new number, on SQLite and PostgreSQL: one table of the kinds (values
// set, columns left behind, lines and the rows that hang on them, the source untouched, the
// number upper-cased everywhere), then the refusals, a failing write, a stop midway, the rows
// of a contract's lines, the owner by scope and the numbering proposal.
#include "app/install.h"
#include "data/copyrecord.h"
#include "data/database.h"
#include "data/engine/db.h"
#include "data/engine/progresssink.h"
#include "data/engine/schema.h"
#include "data/rights.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QSqlRecord>
#include <QtTest>

using namespace kv;
using namespace kv::copying;
using kvtest::row;

namespace {

// One row to insert, as column values. The order of rows in a Fixture is the order of insertion,
// and copiedValue depends on it when it reads the first row of a copy.
struct FixtureRow {
    QString table;
    QVariantMap values;
};
using Fixture = QList<FixtureRow>;

// A fixed day handed to the copy through context(), so expected dates such as 2026-03-07 do not
// depend on the clock.
const QDate kToday(2026, 3, 7);
const QString kSource = QStringLiteral("SRC-1");
// Typed with blanks and small letters on purpose, so each copy made with it also shows that the
// number is trimmed and upper-cased to HT-9.
const QString kTyped = QStringLiteral(" ht-9 ");
const QString kNumber = QStringLiteral("HT-9");

// Dates as year-month-day, yes/no as 1/0, numbers without trailing zeros, null as "".
QString text(const QVariant &v)
{
    // Null and an empty text look the same from here on, so a test can ask for "left behind"
    // without knowing which of the two a column holds.
    if (!v.isValid() || v.isNull())
        return {};
    // The two databases may return one column as different types. Reducing each type to one
    // spelling lets a single table of expected texts serve both.
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        // QString::number keeps six significant digits, enough for fixture values such as 12.5 or
        // 7.25; a longer value would be rounded before it is compared.
        return QString::number(v.toDouble());
    default:
        break;
    }
    const QString s = v.toString();
    // SQLite keeps dates as "yyyy-MM-dd HH:mm:ss".
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d 00:00:00$"));
    // Only a time of midnight is cut off: "2026-03-07 00:00:00" becomes "2026-03-07". A text with
    // another time stays whole and would not match an expected date.
    return date.match(s).hasMatch() ? s.left(10) : s;
}

// The auto-number column grows with each insert, so ordering by it gives the order of insertion. A
// table unknown to the schema yields an empty name.
QString orderColumn(const QString &table)
{
    const schema::Table *t = schema::Schema::business().table(table);
    return t ? t->autoNumberColumn() : QString();
}

// Every row of a table, in insertion order, as texts.
QList<QStringList> rowsOf(const Db &db, const QString &table)
{
    QList<QStringList> out;
    // Table and column names cannot be bound as values, so they go into the text as quoted
    // identifiers.
    auto q = db.exec(QStringLiteral("select * from %1 order by %2").arg(sql::ident(table), sql::ident(orderColumn(table))));
    if (!q)
        return out;
    while (q->next()) {
        QStringList r;
        // Columns are taken by position. Snapshots of one table from before and after a copy have
        // the same layout, so two rows can be compared as whole lists.
        for (int c = 0; c < q->record().count(); ++c)
            r << text(q->value(c));
        out << r;
    }
    return out;
}

// Names each table once, in the order of its first row, so that a table with several fixture rows
// is not examined repeatedly.
QStringList fixtureTables(const Fixture &f)
{
    QStringList t;
    for (const FixtureRow &r : f)
        if (!t.contains(r.table))
            t << r.table;
    return t;
}

// Inserts in list order and stops at the first row the database refuses; the rows before it stay.
bool load(const Db &db, const Fixture &f)
{
    for (const FixtureRow &r : f)
        if (!kvtest::insert(db, r.table, r.values))
            return false;
    return true;
}

// The column of a table that carries the record's number.
QString numberColumn(const QString &table)
{
    // The column differs from table to table: assort uses invoice_id even for the rows of a
    // contract. A table that is not listed gives an empty name, so a new table in a fixture's
    // counts needs an entry here first.
    static const QHash<QString, QString> columns{
        {"commodity", "bianhao"},   {"goods", "bianhao"},         {"photo", "bianhao"},     {"goodscost", "bianhao"},
        {"price", "pricelist_id"},  {"pricelst", "pricelist_id"}, {"pricephoto", "pricelist_id"},
        {"contract", "cntr_id"},    {"cdetails", "cntr_id"},      {"size1", "cntr_id"},     {"astplan", "cntr_id"},
        {"assort", "invoice_id"},   {"orderdetails", "cntr_id"},  {"jiagong", "cntr_id"},
        {"warehouse", "bianhao"},   {"whdetails", "bianhao"},     {"document", "invoice_id"}, {"details", "invoice_id"},
        {"sample", "bianhao"},      {"sampledetails", "bianhao"}, {"dayang", "bianhao"}};
    return columns.value(table);
}

// The stored numbers of the rows that carry the copy's number (compared ignoring case).
QStringList numbersIn(const Db &db, const QString &table)
{
    QStringList out;
    const QString col = sql::ident(numberColumn(table));
    // The stored text is selected instead of a count, so that copiesEachKind can notice a row that
    // matches HT-9 but was stored as "ht-9".
    auto q = db.exec(QStringLiteral("select %1 from %2 where %1=:n").arg(col, sql::ident(table)), {{"n", kNumber}});
    while (q && q->next())
        out << q->value(0).toString();
    return out;
}

// "table.column" of the first row of the copy (in insertion order).
QString copiedValue(const Db &db, const QString &tableColumn)
{
    const QString table = tableColumn.section(QLatin1Char('.'), 0, 0), column = tableColumn.section(QLatin1Char('.'), 1);
    // scalar yields the first row, and the ordering makes that the first row copied. With two
    // document lines of quantity 3 and 4, "details.quantity" therefore reads 3.
    return text(db.scalar(QStringLiteral("select %1 from %2 where %3=:n order by %4")
                              .arg(sql::ident(column), sql::ident(table), sql::ident(numberColumn(table)), sql::ident(orderColumn(table))),
                          {{"n", kNumber}}));
}

// Rows of the copy whose line column names a line of the copy.
int linkedRows(const Db &db, const QString &tableColumn, const QString &lineTable)
{
    const QString table = tableColumn.section(QLatin1Char('.'), 0, 0), column = tableColumn.section(QLatin1Char('.'), 1);
    // The inner select holds only the ids of the copy's own lines. A row that still names 9001,
    // the source's line, is not counted, nor is one whose line column is empty.
    return db.scalar(QStringLiteral("select count(*) from %1 where %2=:n and %3 in (select id from %4 where %5=:n)")
                         .arg(sql::ident(table), sql::ident(numberColumn(table)), sql::ident(column), sql::ident(lineTable),
                              sql::ident(numberColumn(lineTable))),
                     {{"n", kNumber}})
        .toInt();
}

// The usual copier: 张三 of 业务一部, allowed to change everything. The fixtures' records belong to 王五,
// so a test can tell whose name a copy carries.
CopyContext context()
{
    CopyContext c;
    c.today = kToday;
    c.salesman = QStringLiteral("张三");
    c.depart = QStringLiteral("业务一部");
    c.modifyScope = QStringLiteral("全部");
    return c;
}

// Records what the copy reports and asks it to stop from a chosen row on. StopAt(2) lets row 1
// pass and answers false at row 2; StopAt(1000) lies beyond the lines of these fixtures and so
// only records.
class StopAt : public ProgressSink {
public:
    explicit StopAt(int row) : row_(row) {}
    void start(const QString &, int count) override { count_ = count; }
    bool step(int row) override
    {
        steps_ = row;
        return row < row_;
    }
    void finish() override { finished_ = true; }
    // The -1 tells a copy that never called start from one that announced 0 rows.
    int count_ = -1, steps_ = 0;
    bool finished_ = false;

private:
    int row_;
};

// An export contract with two lines of one item (ids 9001, 9002), their sizes, a plan, an
// order assortment and order details; a size row of the contract naming no line; a shipping
// document of the same number with an invoice assortment; another contract with its own line.
Fixture exportContract(const char *type = "出口合同")
{
    const QString s = kSource;
    // Both lines carry the item G1, so a size or plan row can be matched to its line only by the
    // line's id, which is why the ids are given here. Status, approver, cost and sequence are
    // filled in because a copy must reset them, and a column that was empty to begin with would
    // prove nothing.
    return {
        {"contract", row({{"cntr_id", s}, {"cntr_type", QString::fromUtf8(type)}, {"zt", "已审批"}, {"spr", "李四"}, {"yccost", 7.25},
                          {"sdate", QDate(2025, 1, 2)}, {"cust_id", "C1"}, {"salesman", "王五"}, {"depart", "业务二部"},
                          {"bianma", "0041"}, {"thisyear", "2025"}, {"zx", true}})},
        {"cdetails", row({{"id", 9001}, {"cntr_id", s}, {"item", 1}, {"gsitem", "G1"}, {"quantity", 10}, {"ps_id", "P-1"},
                          {"supplier_id", "F1"}, {"xvhao", 77}, {"color", "红"}})},
        {"cdetails", row({{"id", 9002}, {"cntr_id", s}, {"item", 2}, {"gsitem", "G1"}, {"quantity", 20}, {"ps_id", "P-1"}})},
        {"size1", row({{"cntr_id", s}, {"line_id", 9001}, {"gsitem", "G1"}, {"sizename1", "男"}, {"sizename2", "女"}, {"S1", "S"}, {"s13", "XL"}})},
        {"size1", row({{"cntr_id", s}, {"line_id", 9002}, {"gsitem", "G1"}, {"sizename1", "童"}, {"S1", "M"}})},
        {"size1", row({{"cntr_id", s}, {"gsitem", "G9"}, {"S1", "L"}})},
        {"astplan", row({{"cntr_id", s}, {"line_id", 9001}, {"gsitem", "G1"}, {"astname", "A"}, {"quantity", 10}, {"item", 1}})},
        {"assort", row({{"invoice_id", s}, {"id", 9002}, {"category", "订单"}, {"gsitem", "G1"}, {"astname", "A"}, {"S1", 3}})},
        {"assort", row({{"invoice_id", s}, {"id", 555}, {"category", "发票"}, {"gsitem", "G1"}, {"S1", 4}})},
        {"orderdetails", row({{"cntr_id", s}, {"id", 9001}, {"gsitem", "G1"}, {"material", "棉"}, {"category", "订单"}})},
        {"contract", row({{"cntr_id", "OTHER"}, {"cntr_type", "出口合同"}})},
        {"cdetails", row({{"id", 9100}, {"cntr_id", "OTHER"}, {"item", 1}, {"gsitem", "G1"}})},
        {"size1", row({{"cntr_id", "OTHER"}, {"line_id", 9100}, {"S1", "XS"}})},
    };
}

// The least a contract needs: a header and one line. The approval and ps_id are set so that the
// shared expectations of the contract kinds have something to clear.
Fixture simpleContract(const char *type)
{
    return {{"contract", row({{"cntr_id", kSource}, {"cntr_type", QString::fromUtf8(type)}, {"zt", "已审批"}, {"spr", "李四"},
                              {"sdate", QDate(2025, 1, 2)}, {"cust_id", "C1"}})},
            {"cdetails", row({{"id", 9001}, {"cntr_id", kSource}, {"item", 1}, {"gsitem", "G1"}, {"ps_id", "P-1"}})}};
}

// Takes the map by value, so the shared expectations stay as they are. Where both have a key, the
// entry of `more` wins.
QVariantMap with(QVariantMap m, const QVariantMap &more)
{
    m.insert(more);
    return m;
}

} // namespace

// Lets a Fixture be a column of test data. It has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Fixture)

// A new database of the row's kind with the schema and default rows, in `var`.
#define FRESH_DB(var)                                                            \
    QString why_;                                                                \
    auto opt_ = fresh(&why_);                                                    \
    if (!opt_) {                                                                 \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));            \
        QSKIP(qPrintable(why_));                                                 \
    }                                                                            \
    const Db var = *opt_

class TestCopyRecord : public QObject {
    Q_OBJECT

    std::optional<Db> fresh(QString *why)
    {
        // No kind is passed here; it is left to the "kind" column of the current data row, so a
        // test that uses FRESH_DB needs data rows with that column.
        auto db = kvtest::dbForRow(why);
        if (!db)
            return std::nullopt;
        DbError err;
        // A schema that cannot be created takes the same way out as a missing database: FRESH_DB
        // fails the test when CI is set and skips it otherwise, showing `why`.
        if (!schema::createDatabase(*db, &err, QStringLiteral("pw"))) {
            *why = err.message + err.cause;
            return std::nullopt;
        }
        return db;
    }

private slots:
    void initTestCase() { installKinds(); }

    // One row per kind: the values a copy sets, the columns it leaves behind, how many rows of
    // each table it makes, the rows of its lines that name the line's copy.
    void copiesEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QVariantMap>("values");   // "table.column" of the copy's first row → text
        QTest::addColumn<QStringList>("empty");    // "table.column" left behind (null, "" or no)
        QTest::addColumn<QVariantMap>("counts");   // table → rows under the new number
        QTest::addColumn<QVariantMap>("linked");   // "table.column" → rows naming a line of the copy

        const QString s = kSource;
        // The picture row has both a photo, which is copied, and a tech text, which is not. The
        // goods row of OTHER must stay out, so the copy has two goods rows although the table
        // starts with three.
        const Fixture commodity{
            {"commodity", row({{"bianhao", s}, {"description", "CUP"}, {"bianma", "0007"}, {"thisyear", "2025"}, {"zt", "已锁定"},
                               {"laiyuan", "导入"}, {"wdate", QDate(2024, 5, 1)}, {"salesman", "王五"}})},
            {"goods", row({{"bianhao", s}, {"item", "铁"}, {"quantity", 2}, {"unitprice", 1.5}, {"xh", 1}})},
            {"goods", row({{"bianhao", s}, {"item", "漆"}, {"quantity", 1}, {"unitprice", 3}, {"xh", 2}})},
            {"photo", row({{"bianhao", s}, {"photo", QByteArray("JPEG1")}, {"tech", QByteArray("RTF")}})},
            {"goodscost", row({{"bianhao", s}, {"price", 10}, {"salesfee", 12.5}, {"mngfee", 1}})},
            {"goods", row({{"bianhao", "OTHER"}, {"item", "铜"}})},
        };
        const Fixture quotation{
            {"price", row({{"pricelist_id", s}, {"category", "报价"}, {"zt", "已审批"}, {"spr", "李四"}, {"yccost", 1.5},
                           {"cust_id", "C1"}, {"wdate", QDate(2025, 1, 2)}, {"bianma", "0001"}, {"trace", "x"}})},
            {"pricelst", row({{"pricelist_id", s}, {"item", 1}, {"description", "CUP"}, {"update_new", true}})},
            // No description, commodity or Chinese names: left out of the copy, kept in the source.
            {"pricelst", row({{"pricelist_id", s}, {"item", 2}, {"gsitem", "G2"}, {"description", ""}})},
            {"pricelst", row({{"pricelist_id", s}, {"item", 3}, {"description_c", "杯"}})},
            {"pricephoto", row({{"pricelist_id", s}, {"gsitem", "G1"}, {"photo", QByteArray("JPEG")}})},
        };
        // Inquiries share the tables of quotations and differ by category. The only line has a
        // commodity but no description, and that one name is enough for it to be copied.
        const Fixture inquiry{
            {"price", row({{"pricelist_id", s}, {"category", "询价"}, {"zt", "已审批"}, {"cust_id", "F1"}})},
            {"pricelst", row({{"pricelist_id", s}, {"item", 1}, {"commodity", "杯"}})},
        };
        // The plain contract plus two material rows, which only this kind of contract brings along
        // here.
        const Fixture processing = simpleContract("委托加工")
            + Fixture{{"jiagong", row({{"cntr_id", s}, {"commodity", "布"}, {"quantity", 5}})},
                      {"jiagong", row({{"cntr_id", s}, {"commodity", "线"}, {"quantity", 2}})}};
        const Fixture warehouse{
            {"warehouse", row({{"bianhao", s}, {"wdate", QDate(2025, 1, 2)}, {"place", "一号库"}})},
            {"whdetails", row({{"bianhao", s}, {"description", "A"}, {"quantity", 1}})},
            {"whdetails", row({{"bianhao", s}, {"description", "B"}, {"quantity", 2}})},
        };
        // makecost starts as no and the first line points to an old order, so the expected yes and
        // the emptied order_id and ps_id can only come from the copy.
        const Fixture document{
            {"document", row({{"invoice_id", s}, {"zt", "已审核"}, {"shr", "李四"}, {"cntr_id", "HT-OLD"}, {"makecost", false},
                              {"invoicedate", QDate(2025, 1, 2)}, {"cust_id", "C1"}})},
            {"details", row({{"invoice_id", s}, {"item", 1}, {"order_id", "HT-OLD"}, {"ps_id", "P-1"}, {"quantity", 3}})},
            {"details", row({{"invoice_id", s}, {"item", 2}, {"quantity", 4}})},
        };
        // The owner is 王五 and not the copier, so that the change to 张三 can be seen.
        const Fixture sample{
            {"sample", row({{"bianhao", s}, {"salesman", "王五"}, {"depart", "业务二部"}, {"ems_id", "EMS1"}, {"cust_id", "C1"},
                            {"wdate", QDate(2025, 1, 2)}})},
            {"sampledetails", row({{"bianhao", s}, {"gsitem", "G1"}, {"quantity", 2}, {"update_new", true}})},
            {"dayang", row({{"bianhao", s}, {"gsitem", "G1"}, {"remark", "a"}, {"senddate", QDate(2025, 2, 1)}})},
            {"dayang", row({{"bianhao", s}, {"gsitem", "G2"}})},
            // A sheet without a number stays where it is.
            {"dayang", row({{"gsitem", "G3"}})},
        };
        // Shared by all the contract kinds: the approval falls back to 未审批, the date becomes the
        // day of the copy, and the customer stays.
        const QVariantMap contractValues{{"contract.zt", "未审批"}, {"contract.sdate", "2026-03-07"}, {"contract.cust_id", "C1"}};
        const QStringList contractEmpty{"contract.spr", "contract.bianma", "cdetails.ps_id"};

        // Each case is entered once per database, under names such as "sqlite/commodity" and
        // "postgres/commodity", so one of them can be run or found by name.
        for (const QString kind : {"sqlite", "postgres"}) {
            // Captures `kind` by reference, so it belongs inside the loop. `linked` may be left
            // out by kinds whose rows do not hang on lines.
            auto add = [&](const char *name, int code, const Fixture &f, const QVariantMap &values, const QStringList &empty,
                           const QVariantMap &counts, const QVariantMap &linked = {}) {
                QTest::newRow(qPrintable(kind + QLatin1Char('/') + QString::fromUtf8(name)))
                    << kind << code << f << values << empty << counts << linked;
            };
            // 王五 stays the owner, because the context lets the copier change everything; the date
            // still moves to the day of the copy.
            add("commodity", 1, commodity,
                {{"commodity.description", "CUP"}, {"commodity.wdate", "2026-03-07"}, {"commodity.salesman", "王五"},
                 {"goods.xh", "1"}, {"goodscost.salesfee", "12.5"}, {"photo.photo", "JPEG1"}},
                {"commodity.bianma", "commodity.thisyear", "commodity.zt", "commodity.laiyuan", "photo.tech"},
                {{"commodity", 1}, {"goods", 2}, {"photo", 1}, {"goodscost", 1}});
            // No picture row: the copy gets none either.
            add("commodity without pictures", 1, Fixture{{"commodity", row({{"bianhao", s}, {"description", "CUP"}})}},
                {{"commodity.description", "CUP"}}, {}, {{"commodity", 1}, {"photo", 0}, {"goods", 0}});
            // Two of the three lines arrive, since the one without any name is left out. The
            // description read is that of the first line copied.
            add("quotation", 2, quotation,
                {{"price.zt", "未审批"}, {"price.wdate", "2026-03-07"}, {"price.cust_id", "C1"}, {"price.category", "报价"},
                 {"pricelst.description", "CUP"}, {"pricephoto.photo", "JPEG"}},
                {"price.spr", "price.yccost", "price.bianma", "price.trace", "pricelst.update_new"},
                {{"price", 1}, {"pricelst", 2}, {"pricephoto", 1}});
            add("inquiry", 20, inquiry, {{"price.zt", "未审批"}, {"price.category", "询价"}}, {}, {{"price", 1}, {"pricelst", 1}});
            // Three size rows are copied but only two are linked, as the third names no line in
            // the source either. Of the two assortments only the 订单 one counts; the 发票 one belongs
            // to the shipping document of the same number.
            add("export contract", 4, exportContract(),
                with(contractValues, {{"size1.sizename2", "女"}, {"size1.s13", "XL"}}), contractEmpty + QStringList{"contract.zx", "contract.yccost"},
                {{"contract", 1}, {"cdetails", 2}, {"size1", 3}, {"astplan", 1}, {"assort", 1}, {"orderdetails", 1}},
                {{"size1.line_id", 2}, {"astplan.line_id", 1}, {"assort.id", 1}, {"orderdetails.id", 1}});
            // This kind and the next three differ only in code and contract type, so the same
            // small fixture and the same expectations serve them all.
            add("import contract", 6, simpleContract("进口合同"), contractValues, contractEmpty, {{"contract", 1}, {"cdetails", 1}});
            add("proforma", 11, simpleContract("形式发票"), contractValues, contractEmpty, {{"contract", 1}, {"cdetails", 1}});
            add("purchase contract", 5, simpleContract("购货合同"), contractValues, contractEmpty, {{"contract", 1}, {"cdetails", 1}});
            add("sales contract", 7, simpleContract("销售合同"), contractValues, contractEmpty, {{"contract", 1}, {"cdetails", 1}});
            // Both material rows are expected, and the first one copied has to be 布, as in the
            // source.
            add("processing contract", 13, processing, with(contractValues, {{"jiagong.commodity", "布"}}), contractEmpty,
                {{"contract", 1}, {"cdetails", 1}, {"jiagong", 2}});
            add("order", 10, simpleContract("我的订单"), contractValues, contractEmpty, {{"contract", 1}, {"cdetails", 1}});
            // Nothing is expected to be left behind here; the slip changes only in its number and
            // its date.
            add("warehouse slip", 16, warehouse, {{"warehouse.place", "一号库"}, {"warehouse.wdate", "2026-03-07"}, {"whdetails.description", "A"}},
                {}, {{"warehouse", 1}, {"whdetails", 2}});
            add("shipping document", 18, document,
                {{"document.makecost", "1"}, {"document.invoicedate", "2026-03-07"}, {"document.cust_id", "C1"}, {"document.zt", "未审核"},
                 {"details.quantity", "3"}},
                {"document.shr", "document.cntr_id", "details.order_id", "details.ps_id"}, {{"document", 1}, {"details", 2}});
            // A sample always belongs to the person who copies it.
            add("sample", 40, sample,
                {{"sample.salesman", "张三"}, {"sample.depart", "业务一部"}, {"sample.requestdate", "2026-03-07"}, {"sample.wdate", "2026-03-07"},
                 {"sample.cust_id", "C1"}, {"sampledetails.gsitem", "G1"}, {"dayang.remark", "a"}},
                {"sample.ems_id", "sampledetails.update_new", "dayang.senddate"}, {{"sample", 1}, {"sampledetails", 1}, {"dayang", 2}});
        }
    }

    // Takes a picture of the tables, copies once, then checks from two sides: the old rows must
    // still be there unchanged, and the rows under the new number must have the expected count,
    // values and links.
    void copiesEachKind()
    {
        QFETCH(int, code);
        QFETCH(Fixture, fixture);
        QFETCH(QVariantMap, values);
        QFETCH(QStringList, empty);
        QFETCH(QVariantMap, counts);
        QFETCH(QVariantMap, linked);
        FRESH_DB(db);
        QVERIFY(load(db, fixture));
        // Tables that appear only in the counts are added, so one that is expected to get 0 rows,
        // such as photo in the case without pictures, is watched too.
        QStringList tables = fixtureTables(fixture);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (!tables.contains(it.key()))
                tables << it.key();
        // Must be filled before copyRecord runs, since it is the only record of how the source
        // looked.
        QHash<QString, QList<QStringList>> before;
        for (const QString &t : tables)
            before.insert(t, rowsOf(db, t));

        const CopyResult r = copyRecord(db, code, kSource, kTyped, context());
        // The cause from the database goes into the output; a failed write could not be told from
        // a refusal otherwise.
        QVERIFY2(r.ok(), qPrintable(r.message + r.error.cause));
        QCOMPARE(r.number, kNumber);

        // The source rows as they were (the copy's rows beside them).
        for (const QString &t : tables) {
            const QList<QStringList> now = rowsOf(db, t);
            QVERIFY2(now.size() >= before[t].size(), qPrintable(t));
            // A row is looked up with all its columns, so changing a single value in the source
            // makes the old row unfindable and fails the test. Here `r` is the old row and hides
            // the copy's result of the same name.
            for (const QStringList &r : std::as_const(before[t]))
                QVERIFY2(now.contains(r), qPrintable(t + QStringLiteral(": ") + r.join(QLatin1Char('|'))));
        }
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const QStringList numbers = numbersIn(db, it.key());
            // The count must match exactly: too few means a lost row, too many means a row that
            // belongs to another record or should have been left out.
            QVERIFY2(numbers.size() == it.value().toInt(), qPrintable(it.key() + QStringLiteral(": %1").arg(numbers.size())));
            // Stored as the trimmed, upper-cased number in every row.
            for (const QString &n : numbers)
                QCOMPARE(n, kNumber);
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QVERIFY2(copiedValue(db, it.key()) == it.value().toString(),
                     qPrintable(it.key() + QStringLiteral(": ") + copiedValue(db, it.key())));
        for (const QString &e : empty) {
            const QString v = copiedValue(db, e);
            // "0" counts as empty as well, because a yes/no column that was reset reads as no and
            // not as null.
            QVERIFY2(v.isEmpty() || v == QStringLiteral("0"), qPrintable(e + QStringLiteral(": ") + v));
        }
        // Lines are looked up in cdetails, as only the export contract gives any expectations
        // here.
        for (auto it = linked.cbegin(); it != linked.cend(); ++it)
            QVERIFY2(linkedRows(db, it.key(), QStringLiteral("cdetails")) == it.value().toInt(), qPrintable(it.key()));
    }

    // Numbers that are refused, and numbers that only look dangerous.
    void refusesNumbers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("typed");
        // Kept as an int, so the enum needs no registration as a data type.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        for (const QString kind : {"sqlite", "postgres"}) {
            auto add = [&](const char *name, int code, const QString &typed, CopyResult::Status status, const QString &message) {
                QTest::newRow(qPrintable(kind + QLatin1Char('/') + QString::fromUtf8(name))) << kind << code << typed << int(status) << message;
            };
            add("taken in other letter case", 2, QStringLiteral("bj-1"), CopyResult::Taken, QStringLiteral("报价单号重复，请更换。"));
            // Both categories live in the price table, so an inquiry blocks a quotation of the
            // same number. The message follows the kind being copied, not the kind that holds the
            // number.
            add("held by an inquiry", 2, QStringLiteral("XJ-1"), CopyResult::Taken, QStringLiteral("报价单号重复，请更换。"));
            add("inquiry held by a quotation", 20, QStringLiteral("BJ-1"), CopyResult::Taken, QStringLiteral("询价单号重复，请更换。"));
            // Three blanks are trimmed to nothing, which has its own status and comes without a
            // message.
            add("empty", 2, QStringLiteral("   "), CopyResult::Empty, QString());
            // pricelist_id is a quotation number of 30 characters.
            add("too wide", 2, QString(31, QLatin1Char('A')), CopyResult::TooLong, QStringLiteral("编号不能超过30个字符。"));
            // Quotes are ordinary characters in a number. The copy has to be stored under exactly
            // BJ'1 OR '1'='1, which works only if the number is passed as a value and not as part
            // of the SQL.
            add("holding a quote", 2, QStringLiteral("bj'1 or '1'='1"), CopyResult::Copied, QString());
        }
    }

    void refusesNumbers()
    {
        QFETCH(int, code);
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, message);
        FRESH_DB(db);
        QVERIFY(load(db, {{"price", row({{"pricelist_id", "BJ-1"}, {"category", "报价"}})},
                          {"pricelst", row({{"pricelist_id", "BJ-1"}, {"item", 1}, {"description", "CUP"}})},
                          {"price", row({{"pricelist_id", "XJ-1"}, {"category", "询价"}})},
                          {"pricelst", row({{"pricelist_id", "XJ-1"}, {"item", 1}, {"description", "杯"}})}}));
        // Code 2 copies the quotation BJ-1, code 20 the inquiry XJ-1, so the source is of the kind
        // that the code stands for.
        const QString source = code == 2 ? QStringLiteral("BJ-1") : QStringLiteral("XJ-1");
        const CopyResult r = copyRecord(db, code, source, typed, context());
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.message, message);
        // Two headers and two lines are loaded. A copy adds one of each and makes three; a refusal
        // must leave both counts at two, so nothing may be written before the number is accepted.
        const int headers = db.scalar(QStringLiteral("select count(*) from price")).toInt();
        const int lines = db.scalar(QStringLiteral("select count(*) from pricelst")).toInt();
        QCOMPARE(headers, status == CopyResult::Copied ? 3 : 2);
        QCOMPARE(lines, status == CopyResult::Copied ? 3 : 2);
        if (status == CopyResult::Copied)
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from pricelst where pricelist_id=:n"), {{"n", typed.trimmed().toUpper()}}).toInt(), 1);
    }

    void refusesWithoutRights_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("message");
        // An empty message stands for no refusal at all.
        QTest::newRow("both") << true << true << QString();
        QTest::newRow("no modify right") << false << true << QStringLiteral("您没有转抄数据的权限。");
        QTest::newRow("no new right") << true << false << QStringLiteral("您没有新建资料的权限.");
    }

    void refusesWithoutRights()
    {
        QFETCH(bool, modify);
        QFETCH(bool, add);
        QFETCH(QString, message);
        // Only the two rights under test are set. The check works on this struct alone, so the
        // test needs neither a database nor a "kind" column.
        ItemRights r;
        r.modify = modify;
        r.newRight = add;
        QCOMPARE(copyRefusal(r).value_or(QString()), message);
    }

    // A refused satellite write and a stop midway leave nothing of the copy behind.
    void writesAllOrNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stop");
        for (const QString kind : {"sqlite", "postgres"}) {
            // stop = false makes the database refuse the plan row; stop = true makes the progress
            // sink end the copy at the second line.
            QTest::newRow(qPrintable(kind + QStringLiteral("/plan refused"))) << kind << false;
            QTest::newRow(qPrintable(kind + QStringLiteral("/stopped at line 2"))) << kind << true;
        }
    }

    void writesAllOrNothing()
    {
        QFETCH(bool, stop);
        FRESH_DB(db);
        QVERIFY(load(db, exportContract()));
        // Set up only after load, because the fixture has a plan row of its own that must be
        // inserted first.
        if (!stop)
            QVERIFY(kvtest::refuseWrites(db, QStringLiteral("astplan"), QStringLiteral("insert"), true));
        // The source has two lines, so 2 stops at the last of them, while 1000 is not reached and
        // leaves the refused write as the only cause of failure.
        StopAt progress(stop ? 2 : 1000);
        CopyContext ctx = context();
        ctx.progress = &progress;
        const CopyResult r = copyRecord(db, 4, kSource, kTyped, ctx);
        QCOMPARE(int(r.status), int(stop ? CopyResult::Cancelled : CopyResult::Failed));
        QVERIFY(!r.message.isEmpty());
        // finish must be called on these ways out as well; a progress display would stay open
        // without it.
        QVERIFY(progress.finished_);
        if (stop) {
            // The count is 2, the lines of the source contract; the line of OTHER and the size
            // rows do not add to it.
            QCOMPARE(progress.count_, 2);
            QCOMPARE(progress.steps_, 2);
        } else {
            QVERIFY2(r.error.cause.contains(QStringLiteral("refused")), qPrintable(r.error.cause));
        }
        // All six tables of an export contract are searched, so a header or a line written before
        // the failure has to be gone too.
        for (const char *t : {"contract", "cdetails", "size1", "astplan", "assort", "orderdetails"})
            QVERIFY2(numbersIn(db, QString::fromLatin1(t)).isEmpty(), t);
        // Two lines of the source and one of OTHER. Counting the whole table also finds a leftover
        // line stored under some other number.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdetails")).toInt(), 3);
    }

    // A processing contract without materials: nothing to copy there, the contract still copies.
    void copiesProcessingContractWithoutMaterials_data() { kvtest::addDbKinds(); }
    void copiesProcessingContractWithoutMaterials()
    {
        FRESH_DB(db);
        QVERIFY(load(db, simpleContract("委托加工")));
        // The limit lies far beyond the single line, so the sink only serves to show that finish
        // is called when there are no materials.
        StopAt progress(1000);
        CopyContext ctx = context();
        ctx.progress = &progress;
        const CopyResult r = copyRecord(db, 13, kSource, kTyped, ctx);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QVERIFY(progress.finished_);
        QCOMPARE(numbersIn(db, QStringLiteral("jiagong")).size(), 0);
        QCOMPARE(numbersIn(db, QStringLiteral("cdetails")).size(), 1);
    }

    // Who owns the copy: the source's owner for a person who may change everything, the
    // copier for one limited to his department or his own records.
    void ownerByScope_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("depart");
        for (const QString kind : {"sqlite", "postgres"}) {
            // The source belongs to 王五 of 业务二部 and the copier is 张三 of 业务一部, so the expected names
            // show which of the two was taken.
            QTest::newRow(qPrintable(kind + QStringLiteral("/全部"))) << kind << QStringLiteral("全部") << QStringLiteral("王五") << QStringLiteral("业务二部");
            QTest::newRow(qPrintable(kind + QStringLiteral("/本部门"))) << kind << QStringLiteral("本部门") << QStringLiteral("张三") << QStringLiteral("业务一部");
            QTest::newRow(qPrintable(kind + QStringLiteral("/本人"))) << kind << QStringLiteral("本人") << QStringLiteral("张三") << QStringLiteral("业务一部");
        }
    }

    void ownerByScope()
    {
        QFETCH(QString, scope);
        QFETCH(QString, salesman);
        QFETCH(QString, depart);
        FRESH_DB(db);
        QVERIFY(load(db, exportContract()));
        CopyContext ctx = context();
        // Replaces the 全部 of context(); nothing else differs between the rows.
        ctx.modifyScope = scope;
        QVERIFY(copyRecord(db, 4, kSource, kTyped, ctx).ok());
        QCOMPARE(copiedValue(db, QStringLiteral("contract.salesman")), salesman);
        QCOMPARE(copiedValue(db, QStringLiteral("contract.depart")), depart);
    }

    // Only a copy under the proposed number keeps the proposal's sequence and year.
    void sequenceOnlyUnderProposal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("year");
        for (const QString kind : {"sqlite", "postgres"}) {
            // Small letters and a trailing blank still count as the proposal, because the
            // comparison has to be made on the cleaned number HT20260042.
            QTest::newRow(qPrintable(kind + QStringLiteral("/proposal"))) << kind << QStringLiteral("ht20260042 ") << QStringLiteral("0042") << QStringLiteral("2026");
            QTest::newRow(qPrintable(kind + QStringLiteral("/typed"))) << kind << QStringLiteral("HT-9") << QString() << QString();
        }
    }

    void sequenceOnlyUnderProposal()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sequence);
        QFETCH(QString, year);
        FRESH_DB(db);
        QVERIFY(load(db, simpleContract("出口合同")));
        CopyContext ctx = context();
        // Both rows get the same proposal, so only the typed number decides whether 0042 and 2026
        // are stored.
        ctx.proposedNumber = QStringLiteral("HT20260042");
        ctx.proposedSequence = QStringLiteral("0042");
        ctx.proposedYear = 2026;
        const CopyResult r = copyRecord(db, 4, kSource, typed, ctx);
        QVERIFY(r.ok());
        // Looked up by the number the copy returned, since the typed text may differ from it in
        // case and blanks.
        const auto stored = db.firstRow(QStringLiteral("select bianma, thisyear from contract where cntr_id=:n"), {{"n", r.number}});
        QVERIFY(stored);
        // For the typed number both columns must be empty: a stored 0042 would claim a sequence
        // that HT-9 does not use.
        QCOMPARE(text(stored->value("bianma")), sequence);
        QCOMPARE(text(stored->value("thisyear")), year);
    }
};

QTEST_MAIN(TestCopyRecord)
#include "test_copyrecord.moc"
