// The catalogue update's plan (UpdateCommodity) without windows or a database: which
// commodity column a line's value reaches for a document kind and a ticked box, when an empty
// or 0 value is passed over, the crossed Chinese columns of samples, the boxes each kind shows
// and what a commodity created by the update starts with.
#include "data/rules/commodityupdate.h"

#include <QtTest>

using namespace kv::rules;

namespace {

// The plan of one box for one line value, as "column=value" ("" when nothing is written).
QString planOf(int kind, int box, const QString &source, const QVariant &value, bool sameCurrency = true)
{
    QVariantMap line;
    if (value.isValid())
        line.insert(source, value);
    const QList<CommodityWrite> writes = commodityUpdatePlan({.kind = kind, .ticked = {box}, .priceCurrencyMatches = sameCurrency}, line);
    QStringList out;
    for (const CommodityWrite &w : writes)
        out << w.column + QLatin1Char('=') + w.value.toString();
    return out.join(QLatin1Char(';'));
}

const QVariant kAbsent; // the lines have no such column

} // namespace

class TestCommodityUpdate : public QObject {
    Q_OBJECT
private slots:
    // kind × box × source (value, empty, 0, absent) → the column written, or nothing.
    void plan_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("written");
        // Texts: only when not empty; a missing column skips the group.
        QTest::newRow("2 English name") << 2 << 3 << "commodity" << QVariant("BEAR") << "commodity=BEAR";
        QTest::newRow("2 English name empty") << 2 << 3 << "commodity" << QVariant("  ") << "";
        QTest::newRow("2 English name null") << 2 << 3 << "commodity" << QVariant(QMetaType(QMetaType::QString)) << "";
        QTest::newRow("2 English name absent") << 2 << 3 << "commodity" << kAbsent << "";
        QTest::newRow("4 factory item") << 4 << 1 << "gcitem" << QVariant("F-9") << "gcitem=F-9";
        QTest::newRow("4 HS code") << 4 << 28 << "hscode" << QVariant("9503") << "hscode=9503";
        // Numbers: only when not 0.
        QTest::newRow("2 length") << 2 << 8 << "length" << QVariant(50.5) << "length=50.5";
        QTest::newRow("2 length 0") << 2 << 8 << "length" << QVariant(0) << "";
        QTest::newRow("5 pieces per carton") << 5 << 15 << "qtyctn" << QVariant(24) << "qtyctn=24";
        // The unit price: usdprice, rmbprice for 5, 7, 13, 20; not in another currency.
        QTest::newRow("2 price") << 2 << 7 << "unitprice" << QVariant(1.5) << "usdprice=1.5";
        QTest::newRow("4 price") << 4 << 7 << "unitprice" << QVariant(2.25) << "usdprice=2.25";
        QTest::newRow("18 price") << 18 << 7 << "unitprice" << QVariant(3) << "usdprice=3";
        QTest::newRow("20 price") << 20 << 7 << "unitprice" << QVariant(8.5) << "rmbprice=8.5";
        QTest::newRow("5 price") << 5 << 7 << "unitprice" << QVariant(8.5) << "rmbprice=8.5";
        QTest::newRow("13 price") << 13 << 7 << "unitprice" << QVariant(6) << "rmbprice=6";
        QTest::newRow("2 price 0") << 2 << 7 << "unitprice" << QVariant(0) << "";
        // Even when empty or 0: barcodes, purchase price, minimum order, remark.
        QTest::newRow("2 company barcode empty") << 2 << 27 << "codebar1" << QVariant("") << "codebar1=";
        QTest::newRow("18 customer barcode") << 18 << 29 << "codebar2" << QVariant("690") << "codebar2=690";
        QTest::newRow("2 purchase price 0") << 2 << 23 << "gcprice" << QVariant(0) << "rmbprice=0";
        QTest::newRow("4 purchase price") << 4 << 23 << "gcprice" << QVariant(8) << "rmbprice=8";
        QTest::newRow("5 purchase price: not") << 5 << 23 << "gcprice" << QVariant(8) << "";
        QTest::newRow("2 minimum order 0, column MOD") << 2 << 22 << "MOD" << QVariant(0) << "mod=0";
        QTest::newRow("20 minimum order") << 20 << 22 << "MOD" << QVariant(500) << "mod=500";
        QTest::newRow("4 minimum order: not") << 4 << 22 << "mod" << QVariant(500) << "";
        QTest::newRow("2 remark empty") << 2 << 26 << "remark" << QVariant("") << "remark=";
        QTest::newRow("6 remark: not") << 6 << 26 << "remark" << QVariant("R") << "";
        // Model, material, weight: 2, 4, 5 only.
        QTest::newRow("4 model") << 4 << 30 << "型号" << QVariant("X1") << "型号=X1";
        QTest::newRow("5 weight") << 5 << 32 << "weight" << QVariant("2KG") << "weight=2KG";
        QTest::newRow("18 model: not") << 18 << 30 << "型号" << QVariant("X1") << "";
        QTest::newRow("13 material: not") << 13 << 31 << "material" << QVariant("PP") << "";
        // Shipping documents: customer item from 客户货号, Chinese description from 中文品名描述
        // (18), no factory item, inner or outer, package.
        QTest::newRow("18 customer item") << 18 << 2 << "客户货号" << QVariant("K-1") << "khitem=K-1";
        QTest::newRow("18 customer item, khitem: not") << 18 << 2 << "khitem" << QVariant("K-1") << "";
        QTest::newRow("2 customer item") << 2 << 2 << "khitem" << QVariant("K-1") << "khitem=K-1";
        QTest::newRow("18 Chinese description") << 18 << 6 << "中文品名描述" << QVariant("毛绒熊") << "commodity_c=毛绒熊";
        QTest::newRow("19 Chinese description") << 19 << 6 << "commodity_c" << QVariant("毛绒熊") << "commodity_c=毛绒熊";
        QTest::newRow("18 factory item: not") << 18 << 1 << "gcitem" << QVariant("F-9") << "";
        QTest::newRow("19 inner: not") << 19 << 13 << "inner" << QVariant(4) << "";
        QTest::newRow("18 package: not") << 18 << 25 << "package" << QVariant("BOX") << "";
        QTest::newRow("4 package") << 4 << 25 << "package" << QVariant("BOX") << "package=BOX";
        // Samples: 工厂货号 and the Chinese columns crossed; nothing of the figures.
        QTest::newRow("40 factory item") << 40 << 1 << "工厂货号" << QVariant("F-1") << "gcitem=F-1";
        QTest::newRow("40 factory item, gcitem: not") << 40 << 1 << "gcitem" << QVariant("F-1") << "";
        QTest::newRow("40 Chinese name crossed") << 40 << 5 << "commodity_c" << QVariant("熊") << "description_c=熊";
        QTest::newRow("40 Chinese description crossed") << 40 << 6 << "description_c" << QVariant("毛绒熊") << "commodity_c=毛绒熊";
        QTest::newRow("40 Chinese name empty") << 40 << 5 << "commodity_c" << QVariant("") << "";
        QTest::newRow("40 English description") << 40 << 4 << "description" << QVariant("TEDDY") << "description=TEDDY";
        QTest::newRow("40 length: not") << 40 << 8 << "length" << QVariant(50) << "";
        QTest::newRow("40 price: not") << 40 << 7 << "unitprice" << QVariant(5) << "";
    }
    void plan()
    {
        QFETCH(int, kind);
        QFETCH(int, box);
        QFETCH(QString, source);
        QFETCH(QVariant, value);
        QFETCH(QString, written);
        QCOMPARE(planOf(kind, box, source, value), written);
        // An unticked box writes nothing.
        QVariantMap line{{source, value}};
        QVERIFY(commodityUpdatePlan({.kind = kind, .ticked = {}}, line).isEmpty());
    }

    // A price in another currency than the commodity's stays out; a commodity without a
    // currency takes the document's.
    void currency()
    {
        QCOMPARE(planOf(2, 7, QStringLiteral("unitprice"), 1.5, false), QString());
        QCOMPARE(planOf(2, 23, QStringLiteral("gcprice"), 8, false), QStringLiteral("rmbprice=8"));
        QVERIFY(priceCurrencyMatches(QStringLiteral("USD"), QStringLiteral("usd")));
        QVERIFY(!priceCurrencyMatches(QStringLiteral("EUR"), QStringLiteral("USD")));
        QVERIFY(priceCurrencyMatches(QStringLiteral("EUR"), QString()));
    }

    // The unit price goes before the purchase price, so that the catalogue's rule (a new
    // factory price recomputes the export price) has the last word, as in the catalogue editor.
    void priceOrder()
    {
        const QVariantMap line{{"unitprice", 1.5}, {"gcprice", 8.0}, {"commodity", "BEAR"}};
        const QList<CommodityWrite> writes = commodityUpdatePlan({.kind = 2, .ticked = {3, 7, 23}}, line);
        QCOMPARE(writes, (QList<CommodityWrite>{{"commodity", "BEAR"}, {"usdprice", 1.5}, {"rmbprice", 8.0}}));
    }

    // A shipping line into the contract lines it came from: the export line takes the price
    // and its Chinese name as commodity_c, the purchase line neither.
    void contractLines()
    {
        const QVariantMap line{{"description", "BEAR"}, {"description_c", "熊"}, {"unitprice", 2.5}, {"quantity", 120},
                               {"packnum", 0}, {"客户货号", "K-1"}, {"length", 0}};
        const QSet<int> ticked{2, 5, 7, 8, 22};
        QCOMPARE(contractLinePlan(true, ticked, line),
                 (QList<CommodityWrite>{{"khitem", "K-1"}, {"commodity_c", "熊"}, {"quantity", 120.0}, {"unitprice", 2.5}}));
        QCOMPARE(contractLinePlan(false, ticked, line),
                 (QList<CommodityWrite>{{"khitem", "K-1"}, {"description_c", "熊"}, {"quantity", 120.0}}));
        QVERIFY(contractLinePlan(true, {}, line).isEmpty());
    }

    // The boxes a kind shows: 27 in all; pictures for 2, 20, 40; 18 without package and
    // remark; 4 and 5 without remark; samples without the figures.
    void shown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("hidden");
        QTest::newRow("quotation") << 2 << QList<int>{};
        QTest::newRow("inquiry") << 20 << QList<int>{};
        QTest::newRow("export contract") << 4 << QList<int>{19, 26};
        QTest::newRow("purchase contract") << 5 << QList<int>{19, 26};
        QTest::newRow("sales contract") << 7 << QList<int>{19};
        QTest::newRow("shipping") << 18 << QList<int>{19, 25, 26};
        QTest::newRow("shipping settled") << 19 << QList<int>{19};
        QTest::newRow("sample") << 40 << QList<int>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 22, 23, 25, 26};
    }
    void shown()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, hidden);
        QCOMPARE(updateBoxes().size(), 27);
        QList<int> notShown;
        for (const UpdateBox &b : updateBoxes())
            if (!updateBoxShown(kind, b.number))
                notShown << b.number;
        QCOMPARE(notShown, hidden);
        QCOMPARE(updateHasContractTargets(kind), kind == 18);
    }

    // A new commodity: the document's people and price decimals, the line's units, the
    // containers of the catalogue, the settings' tax rates and the document's currency.
    void newCommodity_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("line");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap common{{"bianhao", "G9"}, {"depart", "业务一部"}, {"salesman", "张三"}, {"metric", "公制"},
                                 {"c20", 26}, {"c40", 55}, {"c40hq", 65}, {"c20wt", 17}, {"c40wt", 20}, {"c40hqwt", 26},
                                 {"taxrate", 13.0}, {"addtaxrate", 9.0}};
        auto with = [&common](const QVariantMap &more) {
            QVariantMap m = common;
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        const QVariantMap line{{"gsitem", " G9 "}, {"unit", "PCS"}, {"punit", "一"}, {"packunit", "CTNS"}};
        QTest::newRow("quotation in EUR") << 2 << line << "EUR"
                                          << with({{"unit", "PCS"}, {"punit", "一"}, {"packunit", "CTNS"}, {"prcsize", 3}, {"curency", "EUR"}});
        QTest::newRow("contract, no currency") << 4 << line << ""
                                               << with({{"unit", "PCS"}, {"punit", "一"}, {"packunit", "CTNS"}, {"prcsize", 3}, {"curency", "USD"}});
        QVariantMap shipped = line;
        shipped.insert(QStringLiteral("unit_e"), QStringLiteral("PIECES"));
        QTest::newRow("shipping: English unit") << 18 << shipped << "USD"
                                                << with({{"unit", "PIECES"}, {"punit", "一"}, {"packunit", "CTNS"}, {"prcsize", 3}, {"curency", "USD"}});
        QTest::newRow("sample") << 40 << QVariantMap{{"gsitem", "G9"}, {"unit", "SET"}, {"punit", "双"}} << ""
                                << with({{"unit", "SET"}, {"punit", "一"}, {"packunit", "CTNS"}, {"prcsize", 2}, {"curency", "USD"}});
    }
    void newCommodity()
    {
        QFETCH(int, kind);
        QFETCH(QVariantMap, line);
        QFETCH(QString, currency);
        QFETCH(QVariantMap, expected);
        const QDate today(2026, 12, 17);
        NewCommodityFacts f{.kind = kind,
                            .header = {{"depart", "业务一部"}, {"salesman", "张三"}, {"prcsize", 3}},
                            .line = line,
                            .currency = currency,
                            .taxrate = 13,
                            .addtax = 9,
                            .today = today};
        QVariantMap got;
        for (const CommodityWrite &w : newCommodityValues(f))
            got.insert(w.column, w.value);
        QCOMPARE(got.value("wdate").toDate(), today);
        QCOMPARE(got.value("updatedate").toDate(), today);
        got.remove("wdate");
        got.remove("updatedate");
        QVERIFY(!got.contains("company_id")); // the document has none: the table's default
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(got.value(it.key()).toString() == it.value().toString(),
                     qPrintable(it.key() + ": " + got.value(it.key()).toString() + " != " + it.value().toString()));
        QCOMPARE(got.size(), expected.size());
    }
};

QTEST_GUILESS_MAIN(TestCommodityUpdate)
#include "test_commodityupdate.moc"
