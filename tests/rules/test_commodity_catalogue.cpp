// Lines filled from the catalogue, lines written back into it, and line numbers.
#include "data/rules/catalogue.h"

#include <QtTest>

using namespace kv::rules;

namespace {
// A catalogue row whose values differ wherever columns could be mixed up: two prices, three
// Chinese names, a carton unit and a package. The blanks around some texts are there to show
// trimming.
QVariantMap commodityRow()
{
    return {{"bianhao", "A1  "}, {"description", " Teapot "}, {"description_c", "茶壶 "},
            {"commodity", "TEAPOT"}, {"commodity_c", "瓷茶壶"}, {"中文报关品名", "陶瓷茶壶"},
            {"usdprice", 2.5}, {"rmbprice", 15.0}, {"packunit", "CTNS"}, {"package", "彩盒"},
            {"length", 50}, {"width", 40}, {"height", 30}, {"unit", "PCS"}, {"grsctn", 8},
            {"netctn", 7}, {"khitem", " K-9 "}, {"mod", 1000}, {"qtyctn", 12}};
}
// Returns an invalid QVariant when the field is not among the copies, which lets a test check that
// something was not copied.
QVariant valueOf(const QList<FieldCopy> &copies, const QString &field)
{
    QVariant v; // the last copy of a field wins
    for (const FieldCopy &c : copies)
        if (c.field == field)
            v = c.value;
    return v;
}
} // namespace

class TestCommodityCatalogue : public QObject {
    Q_OBJECT
private slots:
    void fillUnitPrice_data();
    void fillUnitPrice();
    void fillByKind();
    void update_data();
    void update();
    void lineNumbers();
};

void TestCommodityCatalogue::fillUnitPrice_data()
{
    QTest::addColumn<int>("kind");
    // An invalid value means that no supplier price was found; 0.0 means that one was found but
    // holds no price. The two rows for kind 5 show that 0 falls back to the factory price.
    QTest::addColumn<QVariant>("supplierPrice");
    QTest::addColumn<double>("unitprice");
    QTest::addColumn<double>("gcprice");
    QTest::newRow("quotation: export price") << 2 << QVariant() << 2.5 << 15.0;
    QTest::newRow("shipping: export price") << 18 << QVariant() << 2.5 << 15.0;
    QTest::newRow("purchase: supplier price") << 5 << QVariant(12.0) << 12.0 << 12.0;
    QTest::newRow("purchase: factory price") << 5 << QVariant(0.0) << 15.0 << 15.0;
    // An inquiry takes the supplier's price as unit price alone and keeps 15 as gcprice, while a
    // purchase contract puts it into both fields.
    QTest::newRow("inquiry: supplier price") << 20 << QVariant(13.0) << 13.0 << 15.0;
    QTest::newRow("factory order") << 10 << QVariant() << 15.0 << 15.0;
}

void TestCommodityCatalogue::fillUnitPrice()
{
    QFETCH(int, kind);
    QFETCH(QVariant, supplierPrice);
    QFETCH(double, unitprice);
    QFETCH(double, gcprice);
    CatalogueSource src;
    src.commodity = commodityRow();
    // Without a valid value the source keeps its default, so the case of no supplier price is
    // tested as well.
    if (supplierPrice.isValid())
        src.supplierPrice = supplierPrice.toDouble();
    const QList<FieldCopy> copies = catalogueFill(kind, src);
    QCOMPARE(valueOf(copies, "unitprice").toDouble(), unitprice);
    QCOMPARE(valueOf(copies, "gcprice").toDouble(), gcprice);
}

void TestCommodityCatalogue::fillByKind()
{
    CatalogueSource src;
    src.commodity = commodityRow();
    // The order number is set for all the fills below, yet the quotation must leave it out and the
    // export contract must copy it.
    src.headerOrderId = "PO-7";
    const QList<FieldCopy> quote = catalogueFill(DocKind::Quotation, src);
    QCOMPARE(valueOf(quote, "description").toString(), QStringLiteral("Teapot")); // trimmed
    QCOMPARE(valueOf(quote, "package").toString(), QStringLiteral("彩盒"));
    QCOMPARE(valueOf(quote, "commodity_c").toString(), QStringLiteral("瓷茶壶"));
    QCOMPARE(valueOf(quote, "khitem").toString(), QStringLiteral("K-9"));
    // The quantity starts from the catalogue's mod value, 1000 in this row.
    QCOMPARE(valueOf(quote, "quantity").toInt(), 1000);
    QVERIFY(!valueOf(quote, "order_id").isValid());
    // Required copies are marked so: a line without them cannot take the commodity.
    for (const FieldCopy &c : quote)
        if (c.field == "unitprice" || c.field == "length" || c.field == "unit")
            QVERIFY(!c.optional);

    // Shipping lines: Chinese names move columns, the package is the carton unit.
    const QList<FieldCopy> ship = catalogueFill(DocKind::ShippingA, src);
    // Each name comes from another column: commodity_c from description_c, 中文品名描述 from
    // commodity_c, and description_c from 中文报关品名. A copy by equal names would fail all three
    // checks.
    QCOMPARE(valueOf(ship, "commodity_c").toString(), QStringLiteral("茶壶"));
    QCOMPARE(valueOf(ship, "中文品名描述").toString(), QStringLiteral("瓷茶壶"));
    QCOMPARE(valueOf(ship, "description_c").toString(), QStringLiteral("陶瓷茶壶"));
    QCOMPARE(valueOf(ship, "package").toString(), QStringLiteral("CTNS"));

    QCOMPARE(valueOf(catalogueFill(DocKind::ExportContract, src), "order_id").toString(),
             QStringLiteral("PO-7"));
    // Quotation lines write CUFT, whereas the catalogue captions of measureTexts() write CBFT; the
    // two spellings are separate.
    QCOMPARE(quotationLineUnits("英制").volume, QStringLiteral("CUFT"));
    // A system that is not named counts as metric.
    QCOMPARE(quotationLineUnits("").length, QStringLiteral("CM"));
}

void TestCommodityCatalogue::update_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantMap>("line");
    QTest::addColumn<QStringList>("boxes");
    // The keys are catalogue columns, not line fields: a unitprice on the line, for instance, is
    // expected as usdprice or rmbprice.
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("zero purchase price keeps the stored one")
        << 2 << QVariantMap{{"gcprice", 0.0}, {"unitprice", 2.6}} << QStringList{"采购单价", "单价"}
        << QVariantMap{{"usdprice", 2.6}};
    QTest::newRow("purchase price written")
        << 4 << QVariantMap{{"gcprice", 14.5}} << QStringList{"采购单价"}
        << QVariantMap{{"rmbprice", 14.5}};
    // Both ticked boxes aim at rmbprice here, and the unit price wins: 14.0 is written and 14.5 is
    // not.
    QTest::newRow("purchase contract: unit price is the factory price")
        << 5 << QVariantMap{{"gcprice", 14.5}, {"unitprice", 14.0}} << QStringList{"采购单价", "单价"}
        << QVariantMap{{"rmbprice", 14.0}};
    QTest::newRow("unticked boxes write nothing")
        << 2 << QVariantMap{{"unitprice", 2.6}, {"khitem", "K1"}} << QStringList{}
        << QVariantMap{};
    // All three boxes are ticked, but the blank khitem and the length of 0 are passed over, so
    // they cannot wipe stored values. The barcode is the exception and is written empty.
    QTest::newRow("empty texts kept, barcodes copied even when empty")
        << 4 << QVariantMap{{"khitem", " "}, {"codebar2", ""}, {"length", 0}}
        << QStringList{"客户货号", "客户条形码", "外箱长"} << QVariantMap{{"codebar2", ""}};
    QTest::newRow("samples swap the Chinese columns")
        << 40 << QVariantMap{{"commodity_c", "瓷茶壶"}, {"description_c", "白色"}, {"工厂货号", "F1"}}
        << QStringList{"中文商品名称", "中文商品描述", "工厂货号"}
        << QVariantMap{{"description_c", "瓷茶壶"}, {"commodity_c", "白色"}, {"gcitem", "F1"}};
    // Unlike a length or a purchase price, a minimum order of 0 counts as a value and is written.
    QTest::newRow("quotation order quantity even when 0")
        << 2 << QVariantMap{{"mod", 0}} << QStringList{"最小订单数"} << QVariantMap{{"mod", 0.0}};
    // The box for inner packing is ticked and the line has 6, but for this kind just the pieces
    // per carton go back.
    QTest::newRow("shipping lines keep inner packing")
        << 18 << QVariantMap{{"inner", 6}, {"qtyctn", 24}} << QStringList{"内盒数量", "每箱数量"}
        << QVariantMap{{"qtyctn", 24.0}};
}

void TestCommodityCatalogue::update()
{
    QFETCH(int, kind);
    QFETCH(QVariantMap, line);
    QFETCH(QStringList, boxes);
    QFETCH(QVariantMap, expected);
    const QVariantMap got = catalogueUpdate(kind, line, QSet<QString>(boxes.cbegin(), boxes.cend()));
    // QVariantMap keeps its keys sorted, so this comparison does not depend on the order of
    // writing and fails on any extra column.
    QCOMPARE(got.keys(), expected.keys());
    // Values are compared as text, so that an int 24 and a double 24.0 count as equal.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(got.value(it.key()).toString(), it.value().toString());
}

// New numbers go above the highest one in use and do not fill gaps. With 1, 2, 3 saved and 3, 4, 4
// new, the highest is 4: the new 3 becomes 5, the first 4 stays and the second becomes 6.
void TestCommodityCatalogue::lineNumbers()
{
    QCOMPARE(nextLineNumber(7.0, {}), 8.0);       // saved lines 1, 2 and 7
    QCOMPARE(nextLineNumber(7.0, {8, 9}), 10.0);  // two lines not yet saved
    // No saved line at all is a missing maximum, not 0, and numbering then starts at 1.
    QCOMPARE(nextLineNumber(std::nullopt, {}), 1.0);
    // Another user saved 3 meanwhile: the new 3 and the second new 4 move up.
    QCOMPARE(uniqueLineNumbers({1, 2, 3}, {3, 4, 4}), (QList<double>{5, 4, 6}));
    // A 0 counts as not yet numbered. The 1 beside it is kept, so the 0 becomes 2 although it
    // comes first in the list.
    QCOMPARE(uniqueLineNumbers({}, {0, 1}), (QList<double>{2, 1}));
}

QTEST_APPLESS_MAIN(TestCommodityCatalogue)
#include "test_commodity_catalogue.moc"
