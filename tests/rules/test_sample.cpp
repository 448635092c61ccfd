// Sample lines, plain amounts and attachment keys.
#include "data/rules/sample.h"

#include <QtTest>

using namespace kv::rules;

// Calls the sample functions directly with plain values, so no dataset or database takes part. Two
// of the tests run once per row of the matching _data slot, while the line fill works on one
// catalogue item. Results that may be absent are checked for presence first and for content
// second.
class TestSample : public QObject {
    Q_OBJECT
private slots:
    void fill();
    void amounts_data();
    void amounts();
    void attachments_data();
    void attachments();
};

void TestSample::fill()
{
    // The trailing blanks in "白色 " and "G-1 " are deliberate: the results below are expected
    // without them, so the fill has to trim.
    const QVariantMap c{{"description", "Teapot"}, {"commodity_c", "瓷茶壶"}, {"commodity", "TEAPOT"},
                        {"description_c", "白色 "}, {"khitem", "K1"}, {"usdprice", 2.5},
                        {"rmbprice", 15.0}, {"unit", "PCS"}, {"gcitem", "G-1 "}};
    // Returns the first copy made for a field. A field that was not filled gives an invalid
    // QVariant, which reads as empty text or 0 and so fails the comparisons below.
    auto value = [](const QList<FieldCopy> &l, const QString &f) {
        for (const FieldCopy &c : l)
            if (c.field == f)
                return c.value;
        return QVariant();
    };
    // Without a supplier's own number the factory number comes from gcitem.
    const QList<FieldCopy> own = sampleLineFill(c, std::nullopt);
    // The Chinese texts cross over: commodity_c lands in description_c, and description_c in
    // commodity_c.
    QCOMPARE(value(own, "description_c").toString(), QStringLiteral("瓷茶壶"));
    QCOMPARE(value(own, "commodity_c").toString(), QStringLiteral("白色"));
    QCOMPARE(value(own, "unitprice").toDouble(), 2.5);
    QCOMPARE(value(own, "工厂货号").toString(), QStringLiteral("G-1"));
    QCOMPARE(value(sampleLineFill(c, QStringLiteral("S-77")), "工厂货号").toString(), QStringLiteral("S-77"));
}

void TestSample::amounts_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    // A QVariant column, so that an invalid value can stand for "no amount returned".
    QTest::addColumn<QVariant>("amount");
    QTest::newRow("product") << 3.0 << 1.25 << QVariant(3.75);
    QTest::newRow("zero price keeps the amount") << 3.0 << 0.0 << QVariant();
    QTest::newRow("zero quantity keeps the amount") << 0.0 << 2.0 << QVariant();
}

void TestSample::amounts()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(QVariant, amount);
    const Opt got = sampleLineAmount(qty, price);
    // A zero factor must give no value at all rather than 0; the caller can then leave the stored
    // amount as it is.
    QCOMPARE(got.has_value(), amount.isValid());
    if (got)
        QCOMPARE(double(*got), amount.toDouble());
    QCOMPARE(double(sampleAmountRmb(2.345, 2)), 4.69);
    QCOMPARE(double(sampleAmountRmb(0.125, 1)), 0.12); // 12.5 cents to even
    QCOMPARE(double(plainAmount(4, 2.5)), 10.0);
}

void TestSample::attachments_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("cust");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("quotation") << 2 << "报价" << "" << true;
    QTest::newRow("inquiry") << 20 << "报价" << "" << true;
    QTest::newRow("export contract") << 4 << "合同" << "" << true;
    QTest::newRow("processing contract") << 13 << "合同" << "" << true;
    QTest::newRow("shipping document") << 19 << "" << "C1" << true;
    QTest::newRow("sample") << 40 << "样品" << "" << true;
    QTest::newRow("factory order: editor keys it") << 10 << "" << "" << false;
}

void TestSample::attachments()
{
    QFETCH(int, kind);
    QFETCH(QString, category);
    QFETCH(QString, cust);
    QFETCH(bool, keyed);
    const auto key = attachmentKey(kind, "NO-1", "C1");
    QCOMPARE(key.has_value(), keyed);
    // An empty key must not be dereferenced, so the unkeyed row ends here.
    if (!key)
        return;
    QCOMPARE(key->pricelistId, QStringLiteral("NO-1"));
    // The rows write an absent category as empty text, hence the value_or.
    QCOMPARE(key->category.value_or(QString()), category);
    QCOMPARE(key->custId.value_or(QString()), cust);
}

QTEST_APPLESS_MAIN(TestSample)
#include "test_sample.moc"
