// Routines the editors call when they open: the price history from quotations, contracts
// and shipping documents (per session), the copy of a document line by kind, and the
// inversion of a grid's selection.
#include "data/dataset.h"
#include "data/schema.h"
#include "lists/pageroutines.h"
#include "shell/pagegrid.h"
#include "support/testdb.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using namespace kv;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

using kvtest::insert;

bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, u("pw"))) {
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return true;
}

using M = QVariantMap;

// Prices of two customers for two items: a quotation, an inquiry (not a price), an export
// contract, a purchase contract (not a price), a proforma invoice and two shipments.
bool priceFixture(const Db &db)
{
    const QList<std::pair<QString, M>> rows = {
        {u("price"), M{{u("pricelist_id"), u("P1")}, {u("cust_id"), u("C1")}, {u("category"), u("报价")}, {u("wdate"), QDate(2024, 1, 10)}}},
        {u("pricelst"), M{{u("pricelist_id"), u("P1")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.10}, {u("mod"), 500.0}, {u("quantity"), 7.0}, {u("amount"), 550.0}, {u("khitem"), u("KA1")}}},
        {u("price"), M{{u("pricelist_id"), u("P2")}, {u("cust_id"), u("C1")}, {u("category"), u("询价")}, {u("wdate"), QDate(2024, 6, 1)}}},
        {u("pricelst"), M{{u("pricelist_id"), u("P2")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 9.99}}},
        {u("contract"), M{{u("cntr_id"), u("K1")}, {u("cust_id"), u("C1")}, {u("cntr_type"), u("出口合同")}, {u("sdate"), QDate(2024, 2, 1)}}},
        {u("cdetails"), M{{u("cntr_id"), u("K1")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.20}, {u("quantity"), 100.0}, {u("amount"), 120.0}, {u("khitem"), u("KA2")}}},
        {u("contract"), M{{u("cntr_id"), u("K2")}, {u("cust_id"), u("C1")}, {u("cntr_type"), u("购货合同")}, {u("sdate"), QDate(2024, 7, 1)}}},
        {u("cdetails"), M{{u("cntr_id"), u("K2")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 8.88}}},
        {u("contract"), M{{u("cntr_id"), u("K3")}, {u("cust_id"), u("C2")}, {u("cntr_type"), u("形式发票")}, {u("sdate"), QDate(2024, 2, 15)}}},
        {u("cdetails"), M{{u("cntr_id"), u("K3")}, {u("item"), 1}, {u("gsitem"), u("B")}, {u("unitprice"), 3.30}, {u("quantity"), 10.0}}},
        {u("document"), M{{u("invoice_id"), u("F1")}, {u("cust_id"), u("C1")}, {u("shipment"), QDate(2024, 3, 5)}}},
        {u("details"), M{{u("invoice_id"), u("F1")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.25}, {u("quantity"), 80.0}, {u("amount"), 100.0}, {u("客户货号"), u("KA3")}}},
        {u("document"), M{{u("invoice_id"), u("F2")}, {u("cust_id"), u("C2")}, {u("shipment"), QDate(2024, 1, 1)}}},
        {u("details"), M{{u("invoice_id"), u("F2")}, {u("item"), 1}, {u("gsitem"), u("B")}, {u("unitprice"), 3.00}, {u("quantity"), 5.0}}},
    };
    for (const auto &[table, values] : rows)
        if (!insert(db, table, values))
            return false;
    return true;
}

QStringList history(const Db &db)
{
    QStringList out;
    auto q = db.exec(u("select inv_id, category, cust_id, gsitem, unitprice, quantity, khitem, wdate from avgprice order by inv_id"));
    while (q && q->next())
        out << QStringList{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                           QString::number(q->value(4).toDouble()), QString::number(q->value(5).toDouble()),
                           q->value(6).toString(), q->value(7).toDateTime().toString(u("yyyy-MM-dd"))}
                   .join(u("|"));
    return out;
}

int count(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    return db.scalar(sql, p).toInt();
}

} // namespace

class TestPageRoutines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

    // Quotations of category 报价 (with the quoted quantity), export contracts and proforma
    // invoices, and shipments; the latest price per customer and item.
    void priceHistory_data() { kvtest::addDbKinds(); }
    void priceHistory()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(priceFixture(db));
        DbError err;
        QVERIFY2(CalculateAvgPrice(db, &err), qPrintable(err.message + u(" ") + err.cause));
        const QStringList expected = {
            u("F1|出运|C1|A|1.25|80|KA3|2024-03-05"),
            u("F2|出运|C2|B|3|5||2024-01-01"),
            u("K1|合同|C1|A|1.2|100|KA2|2024-02-01"),
            u("K3|合同|C2|B|3.3|10||2024-02-15"),
            u("P1|报价|C1|A|1.1|500|KA1|2024-01-10"),
        };
        QCOMPARE(history(db), expected);

        const struct { const char *cust, *item; std::optional<double> price; } latest[] = {
            {"C1", "A", 1.25}, {"c1", "a ", 1.25}, {"C2", "B", 3.30}, {"C1", "B", std::nullopt}, {"C9", "A", std::nullopt},
        };
        for (const auto &l : latest)
            QCOMPARE(LatestPrice(db, u(l.cust), u(l.item), QString()), l.price); // no document has a currency

        // A rebuild starts afresh; a newer quotation becomes the latest price.
        QVERIFY(insert(db, u("price"), M{{u("pricelist_id"), u("P3")}, {u("cust_id"), u("C1")}, {u("category"), u("报价")}, {u("wdate"), QDate(2024, 4, 1)}}));
        QVERIFY(insert(db, u("pricelst"), M{{u("pricelist_id"), u("P3")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.30}}));
        QVERIFY(CalculateAvgPrice(db, &err));
        QCOMPARE(history(db).size(), expected.size() + 1);
        QCOMPARE(LatestPrice(db, u("C1"), u("A"), QString()), std::optional<double>(1.30));

        // A source that cannot be read fails the rebuild with a message; the last history stays.
        QVERIFY(db.exec(u("alter table details rename to details_away")));
        QVERIFY(!CalculateAvgPrice(db, &err));
        QCOMPARE(err.message, u("价格历史生成出错。"));
        QCOMPARE(history(db).size(), expected.size() + 1);
    }

    // Each session has its own table: a rebuild in one leaves the other's as it was.
    void priceHistoryPerSession_data() { kvtest::addDbKinds(); }
    void priceHistoryPerSession()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(priceFixture(db));
        const Db other = kvtest::secondConnection(db, u("avgprice_other_%1").arg(db.kind()));
        QVERIFY(CalculateAvgPrice(db));
        QVERIFY(!other.scalar(u("select count(*) from avgprice")).isValid()); // the other session has built nothing
        QVERIFY(insert(db, u("document"), M{{u("invoice_id"), u("F3")}, {u("cust_id"), u("C1")}, {u("shipment"), QDate(2024, 5, 1)}}));
        QVERIFY(insert(db, u("details"), M{{u("invoice_id"), u("F3")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.40}}));
        QVERIFY(CalculateAvgPrice(other));
        QCOMPARE(history(other).size(), 6);
        QVERIFY(history(other).join(u("\n")).contains(u("F3|")));
        QCOMPARE(history(db).size(), 5);
        QVERIFY(!history(db).join(u("\n")).contains(u("F3|")));
    }

    // A copy per kind: which fields it takes, its number, what it leaves to the field rules.
    void copyALine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<double>>("items");   // line numbers of the document
        QTest::addColumn<double>("copied");          // the line copied
        QTest::addColumn<bool>("savedMeanwhile");    // another user saved the next number meanwhile
        QTest::addColumn<double>("number");          // the copy's number
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QVariant>("yjcgdj");
        const QVariant none;
        for (const char *kind : {"sqlite", "postgres"}) {
            auto row = [&](const char *name) { return &(QTest::newRow((std::string(kind) + ": " + name).c_str()) << u(kind)); };
            // Copying line 3 of five: line 4 exists, so the copy takes the next free number.
            *row("quotation") << 2 << u("pricelst") << QList<double>{1, 2, 3, 4, 5} << 3.0 << false << 6.0 << u("易碎") << none;
            *row("inquiry, last line") << 20 << u("pricelst") << QList<double>{1, 2, 3} << 3.0 << false << 4.0 << u("易碎") << none;
            *row("export contract") << 4 << u("cdetails") << QList<double>{1, 2, 3, 4, 5} << 3.0 << false << 6.0 << u("目录备注") << QVariant(1.8);
            *row("purchase contract, numbers with gaps") << 5 << u("cdetails") << QList<double>{10, 20, 30} << 10.0 << false << 11.0 << u("目录备注") << QVariant(7.7);
            *row("export contract, number saved meanwhile") << 4 << u("cdetails") << QList<double>{1, 2} << 2.0 << true << 4.0 << u("目录备注") << QVariant(1.8);
        }
    }
    void copyALine()
    {
        QFETCH(int, module);
        QFETCH(QString, table);
        QFETCH(QList<double>, items);
        QFETCH(double, copied);
        QFETCH(bool, savedMeanwhile);
        QFETCH(double, number);
        QFETCH(QString, remark);
        QFETCH(QVariant, yjcgdj);
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        const bool quotation = table == u("pricelst");
        const QString key = quotation ? u("pricelist_id") : u("cntr_id");
        const M base{{key, u("D1")}, {u("gcitem"), u("F-1")}, {u("khitem"), u("K-1")}, {u("description"), u("Cup")},
                     {u("description_c"), u("杯子")}, {u("commodity"), u("Mug")}, {u("commodity_c"), u("马克杯")},
                     {u("package"), u("box")}, {u("packunit"), u("CTNS")}, {u("punit"), u("千")}, {u("color"), u("red")},
                     {u("codebar1"), u("690")}, {u("codebar2"), u("691")}, {u("unit"), u("PCS")}, {u("hscode"), u("9505")},
                     {u("quantity"), 7.0}, {u("unitprice"), 2.5}, {u("amount"), 17.5}, {u("qtyctn"), 24.0},
                     {u("inner"), 2.0}, {u("outer"), 12.0}, {u("packnum"), 4.5}, {u("grsctn"), 10.0},
                     {u("netctn"), 9.0}, {u("length"), 50.0}, {u("width"), 40.0}, {u("height"), 30.0},
                     {u("remark"), u("易碎")}, {u("taxrate"), 13.0}};
        for (double item : items) {
            M line = base;
            line.insert(u("item"), item);
            line.insert(u("gsitem"), u("G%1").arg(item));
            if (quotation) {
                line.insert(u("mod"), 500.0);
            } else {
                line.insert(u("yjcgdj"), 1.8);
                line.insert(u("shipment"), u("2024-05"));
                line.insert(u("order_id"), u("PO-7"));
                line.insert(u("xvhao"), 11);
                line.insert(u("ypcfm"), u("已确认:张三."));
            }
            QVERIFY(insert(db, table, line));
        }
        QVERIFY(insert(db, table, M{{key, u("D2")}, {u("item"), 99.0}})); // another document

        Dataset lines(db, u("lines"));
        lines.setSql(u("select * from %1 where %2=:k order by item").arg(table, key));
        lines.setParam(u("k"), u("D1"));
        lines.setBatch(true);
        // The catalogue fill of the item number: the copy's own values must replace it.
        lines.onChange(u("gsitem"), [](Dataset &d) {
            d.setValue(u("description"), u("目录描述"));
            d.setValue(u("unitprice"), 0.0);
            d.setValue(u("remark"), u("目录备注"));
            if (d.hasField(u("yjcgdj")))
                d.setValue(u("yjcgdj"), 7.7);
        });
        QVERIFY(lines.open());
        if (savedMeanwhile)
            QVERIFY(insert(db, table, M{{key, u("D1")}, {u("item"), copied + 1}}));
        QVERIFY(lines.locate(u("item"), copied));

        DbError err;
        QVERIFY2(CopyALine(lines, module, &err), qPrintable(err.message));
        QCOMPARE(lines.state(), DsState::Insert);
        QCOMPARE(lines.recNo(), lines.recordCount() - 1);
        QCOMPARE(lines.num(u("item")), number);
        QCOMPARE(lines.str(key), u("D1"));
        QVERIFY(lines.isNull(u("id")));
        QCOMPARE(lines.str(u("gsitem")), u("G%1").arg(copied));
        for (const char *f : {"gcitem", "khitem", "description", "description_c", "commodity", "commodity_c",
                              "package", "packunit", "punit", "color", "codebar1", "codebar2", "unit", "hscode"})
            QCOMPARE(lines.str(u(f)), base.value(u(f)).toString());
        for (const auto &[f, v] : {std::pair{"unitprice", 2.5}, {"qtyctn", 24.0}, {"inner", 2.0}, {"outer", 12.0},
                                    {"packnum", 4.5}, {"grsctn", 10.0}, {"netctn", 9.0}, {"length", 50.0},
                                    {"width", 40.0}, {"height", 30.0}, {"taxrate", 13.0}})
            QCOMPARE(lines.num(u(f)), v);
        QVERIFY(lines.flag(u("update_new")));
        QCOMPARE(lines.str(u("remark")), remark);
        QVERIFY(lines.isNull(u("amount"))); // left to the line's rules
        if (quotation) {
            QCOMPARE(lines.num(u("mod")), 500.0);
            QVERIFY(lines.isNull(u("quantity")));
        } else {
            QCOMPARE(lines.num(u("quantity")), 7.0);
            QCOMPARE(lines.str(u("shipment")), u("2024-05"));
            QCOMPARE(lines.str(u("order_id")), u("PO-7"));
            QCOMPARE(lines.num(u("yjcgdj")), yjcgdj.toDouble());
            QVERIFY(lines.isNull(u("xvhao")));   // serves no export line yet
            QVERIFY(lines.isNull(u("ypcfm")));   // nobody has confirmed the copy
        }

        // The editor saves it like any new line; no number is taken twice.
        QVERIFY(lines.post());
        QVERIFY2(lines.updateBatch(&err), qPrintable(err.cause));
        QCOMPARE(count(db, u("select count(*) from %1 where %2='D1'").arg(table, key)), int(items.size()) + 1 + (savedMeanwhile ? 1 : 0));
        QCOMPARE(count(db, u("select count(distinct item) from %1 where %2='D1'").arg(table, key)),
                 count(db, u("select count(*) from %1 where %2='D1'").arg(table, key)));
    }

    void copyALineWithoutLine()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(createDb(db));
        Dataset lines(db);
        lines.setSql(u("select * from cdetails where cntr_id=:k"));
        lines.setParam(u("k"), u("none"));
        QVERIFY(lines.open());
        DbError err;
        QVERIFY(!CopyALine(lines, 4, &err));
        QCOMPARE(err.message, u("没有可复制的明细行。"));
        QCOMPARE(lines.recordCount(), 0);
    }

    // Inverting a grid's selection: plain, under collapsed groups, and on an empty view.
    void invertSelection()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(u("create table t (id integer primary key, kind text, amount double)")));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(db.exec(u("insert into t values (:i, :k, :a)"), {{u("i"), i}, {u("k"), i % 2 ? u("奇") : u("偶")}, {u("a"), i * 1.0}}));
        Dataset ds(db);
        ds.setSql(u("select id, kind, amount from t order by id"));
        QVERIFY(ds.open());
        PageGrid grid(u("invertGrid"), &ds);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        auto *sel = grid.view()->selectionModel();
        sel->select(model(grid, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid.view()->selectionModel()->setCurrentIndex(model(grid, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 2}));
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), (QList<int>{1, 3}));
        QCOMPARE(grid.view()->currentIndex().row(), 2);
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 2}));

        grid.setStatisticsMode(true);
        grid.groupBy(u("kind"));
        grid.groupView()->collapseAll();
        InvertSelection(grid.groupView());
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 1, 2, 3}));
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), QList<int>{});

        QStandardItemModel empty;
        QTableView plain;
        plain.setModel(&empty);
        InvertSelection(&plain); // nothing to invert, nothing happens
        QVERIFY(!plain.selectionModel()->hasSelection());
    }

private:
    static QModelIndex model(const PageGrid &g, int row) { return g.view()->model()->index(row, 0); }
};

QTEST_MAIN(TestPageRoutines)
#include "test_pageroutines.moc"
