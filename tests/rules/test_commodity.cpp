// Catalogue figures: export price, packing, carton volume, container loading, captions and
// the coded price.
#include "data/rules/commodity.h"

#include <QtTest>

using namespace kv::rules;

// Qt Test runs a slot once for each row of the slot with the same name plus _data; slots without
// such a partner run once.
class TestCommodity : public QObject {
    Q_OBJECT
private slots:
    void exportPrice_data();
    void exportPrice();
    void packing();
    void cartonVolume_data();
    void cartonVolume();
    void containers_data();
    void containers();
    void containersRefused_data();
    void containersRefused();
    void captions();
    void cartonSpec_data();
    void cartonSpec();
    void codedPrice();
};

void TestCommodity::exportPrice_data()
{
    QTest::addColumn<double>("rmb");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("prcsize");
    QTest::addColumn<QVariant>("expected"); // invalid = price left unchanged
    // 10 / 6.5 = 1.53846..., which gives 1.54 at two decimals and 1.53846 at five.
    QTest::newRow("two decimals") << 10.0 << 6.5 << 2 << QVariant(1.54);
    QTest::newRow("five decimals") << 10.0 << 6.5 << 5 << QVariant(1.53846);
    QTest::newRow("none") << 10.0 << 4.0 << 0 << QVariant(2.0); // 2.5 to even
    // A rate of 0 cannot be divided by, so there is no result instead of an infinite price.
    QTest::newRow("rate 0") << 10.0 << 0.0 << 2 << QVariant();
    QTest::newRow("decimals out of range") << 10.0 << 6.5 << 7 << QVariant();
}

void TestCommodity::exportPrice()
{
    QFETCH(double, rmb);
    QFETCH(double, rate);
    QFETCH(int, prcsize);
    QFETCH(QVariant, expected);
    // The qualified name is needed: inside the class, plain exportPrice would find the test slot.
    const Opt got = kv::rules::exportPrice(rmb, rate, prcsize);
    // Presence is compared first, so the value is read only when both sides have one.
    QCOMPARE(got.has_value(), expected.isValid());
    if (got)
        QCOMPARE(double(*got), expected.toDouble());
}

void TestCommodity::packing()
{
    // 12 × 4 = 48 pieces; a factor of 0, as in the next check, gives an empty result and not 0.
    QCOMPARE(double(*piecesPerCarton(12, 4)), 48.0);
    QVERIFY(!piecesPerCarton(6, 0));
    QVERIFY(exportPriceFollowsFactoryPrice(4));
    QVERIFY(!exportPriceFollowsFactoryPrice(5));
}

void TestCommodity::cartonVolume_data()
{
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<QString>("metric");
    // The catalogue figure can be missing and so needs a QVariant, while the contract figure is a
    // number in each row.
    QTest::addColumn<QVariant>("catalogue");
    QTest::addColumn<double>("contract");
    // 50 × 40 × 30 = 60000 cm³ = 0.06 m³, which needs no rounding in either function.
    QTest::newRow("metric") << 50.0 << 40.0 << 30.0 << "公制" << QVariant(0.06) << 0.06;
    // 20 × 15 × 10 in = 3000 in³ = 1.7361 ft³: 1.736 in either rounding.
    QTest::newRow("imperial") << 20.0 << 15.0 << 10.0 << "英制" << QVariant(1.736) << 1.736;
    // 33 × 33 × 33 cm = 0.035937 m³: catalogue three decimals, contract four.
    QTest::newRow("metric precision") << 33.0 << 33.0 << 33.0 << "公制" << QVariant(0.036) << 0.0359;
    // Without a known system the catalogue volume stays empty, but the contract volume is worked
    // out as metric.
    QTest::newRow("unknown system") << 50.0 << 40.0 << 30.0 << "" << QVariant() << 0.06;
}

void TestCommodity::cartonVolume()
{
    QFETCH(double, l);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(QString, metric);
    QFETCH(QVariant, catalogue);
    QFETCH(double, contract);
    const Opt cat = catalogueCartonVolume(l, w, h, metric);
    QCOMPARE(cat.has_value(), catalogue.isValid());
    if (cat)
        QCOMPARE(double(*cat), catalogue.toDouble());
    QCOMPARE(double(contractCartonVolume(l, w, h, metric)), contract);
    // The line multiplies the carton volume after rounding: for the 33 cm carton 10 × 0.0359 =
    // 0.359, not 0.35937.
    QCOMPARE(double(contractLineVolume(10, l, w, h, metric)), double(10 * contractCartonVolume(l, w, h, metric)));
}

// Cartons are first counted by volume. If their weight exceeds the container's limit in tonnes,
// the count by weight replaces it; the pieces follow from the final count.
void TestCommodity::containers_data()
{
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("qtyctn");
    QTest::addColumn<double>("grsctn");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<double>("c20");
    QTest::addColumn<double>("c20wt");
    QTest::addColumn<QString>("text20");
    // 28 / 0.06 = 466.7 -> 467 cartons; 467 × 8 kg under 21 t: 467 × 12 = 5604 pieces.
    QTest::newRow("metric by volume") << 50.0 << 40.0 << 30.0 << 12.0 << 8.0 << false << 28.0
                                      << 21.0 << "20' 5604PCS OR 467CTNS";
    // 467 × 50 kg = 23350 kg over 21 t: 21000 / 50 = 420 cartons, 5040 pieces.
    QTest::newRow("metric by weight") << 50.0 << 40.0 << 30.0 << 12.0 << 50.0 << false << 28.0
                                      << 21.0 << "20' 5040PCS OR 420CTNS";
    // 24 × 20 × 18 in = 5.00 ft³; 3500 ft³ holds 700 cartons; 700 × 40 lb × 0.454 =
    // 12712 kg over 10 t: 10000 / 18.16 = 550.66 -> 551 cartons of 6 pieces.
    QTest::newRow("imperial by weight") << 24.0 << 20.0 << 18.0 << 6.0 << 40.0 << true << 3500.0
                                        << 10.0 << "20' 3306PCS OR 551CTNS";
    // 700 cartons × 20 lb × 0.454 = 6356 kg, under 10 t, so the count by volume stands: 700 × 6 =
    // 4200 pieces.
    QTest::newRow("imperial by volume") << 24.0 << 20.0 << 18.0 << 6.0 << 20.0 << true << 3500.0
                                        << 10.0 << "20' 4200PCS OR 700CTNS";
}

void TestCommodity::containers()
{
    QFETCH(double, l);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(double, qtyctn);
    QFETCH(double, grsctn);
    QFETCH(bool, imperial);
    QFETCH(double, c20);
    QFETCH(double, c20wt);
    QFETCH(QString, text20);
    ContainerInput in;
    in.length = l; in.width = w; in.height = h; in.qtyctn = qtyctn; in.grsctn = grsctn;
    in.imperial = imperial; in.c20 = c20; in.c20wt = c20wt;
    // The two larger containers have the same figures in each row, because the test looks just at
    // how their lines begin.
    in.c40 = 58; in.c40wt = 26; in.c40hq = 68; in.c40hqwt = 28;
    // The blank after CTNS is deliberate: the expected texts end without it, so the unit must be
    // trimmed.
    in.unit = "PCS"; in.packunit = "CTNS ";
    const auto load = containerLoad(in);
    QVERIFY(load.has_value());
    const QStringList lines = load->text.split("\r\n");
    // Exactly three parts also means that no line break follows the last line, as that would add
    // an empty part.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), text20);
    QVERIFY(lines.at(1).startsWith("40' "));
    QVERIFY(lines.at(2).startsWith("40'HQ "));
    // The text is cut before " OR", which leaves for example "20' 5604PCS".
    QCOMPARE(twentyFootPart(load->text), text20.section(" OR", 0, 0));
}

void TestCommodity::containersRefused_data()
{
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("qtyctn");
    QTest::addColumn<bool>("imperial");
    QTest::newRow("no pieces") << 50.0 << 0.0 << false;
    QTest::newRow("no length") << 0.0 << 12.0 << false;
    // 1 × 1 × 1 in rounds to 0.00 ft³: no loading instead of a division by zero.
    QTest::newRow("imperial carton rounds to 0") << 1.0 << 12.0 << true;
    // 0.4 pieces per carton is above 0 but rounds to 0, so a check for 0 before rounding would let
    // it through.
    QTest::newRow("pieces round to 0") << 50.0 << 0.4 << false;
}

void TestCommodity::containersRefused()
{
    QFETCH(double, l);
    QFETCH(double, qtyctn);
    QFETCH(bool, imperial);
    ContainerInput in;
    // The imperial row needs a carton of 1 × 1 × 1 in: 1 / 1728 = 0.0006 ft³, or 0.00 at two
    // decimals.
    in.length = l; in.width = imperial ? 1 : 40; in.height = imperial ? 1 : 30;
    in.qtyctn = qtyctn; in.grsctn = 8; in.imperial = imperial; in.c20 = 28; in.c20wt = 21;
    QVERIFY(!containerLoad(in).has_value());
}

void TestCommodity::captions()
{
    // A plural ending is cut: PCS loses its S, and boxes loses ES and comes out in capitals. A
    // unit without a plural ending, such as set, keeps its own case.
    QCOMPARE(priceUnitCaption("PCS", "PER "), QStringLiteral("PER PC"));
    QCOMPARE(priceUnitCaption("boxes", "PER "), QStringLiteral("PER BOX"));
    QCOMPARE(priceUnitCaption("PIECES", "PER "), QStringLiteral("PER PIECE")); // listed plural, not a cut "ES"
    QCOMPARE(priceUnitCaption("set", "PER "), QStringLiteral("PER set"));
    const MeasureTexts m = measureTexts(50, 40, 30.5, 0.061, "公制");
    QCOMPARE(m.length, QStringLiteral("50CM"));
    QCOMPARE(m.height, QStringLiteral("30.5CM"));
    QCOMPARE(m.volume, QStringLiteral("0.061CBM"));
    QCOMPARE(measureTexts(20, 15, 10, 1.736, "英制").volume, QStringLiteral("1.736CBFT"));
    // A text without container figures gives an empty string, not the text itself.
    QCOMPARE(twentyFootPart("no quantities"), QString());
}

void TestCommodity::cartonSpec_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("metric");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("weightUnit");
    QTest::newRow("metric") << 60.0 << 40.0 << 50.0 << "公制" << "60X40X50CM" << "KGS";
    QTest::newRow("imperial") << 24.0 << 16.0 << 20.0 << "英制" << "24X16X20IN" << "LBS";
    // Sizes are written with the decimals they have and no padding zeros: 20.25 stays whole and
    // 10.0 becomes 10.
    QTest::newRow("decimals") << 30.5 << 20.25 << 10.0 << "公制" << "30.5X20.25X10CM" << "KGS";
    // Blanks around the system's name must not turn an imperial carton into a metric one.
    QTest::newRow("imperial with blanks") << 12.0 << 8.5 << 6.0 << " 英制 " << "12X8.5X6IN" << "LBS";
    // A system that is neither counts as metric, as the header's unit fields do.
    QTest::newRow("no system") << 1.0 << 2.0 << 3.0 << "" << "1X2X3CM" << "KGS";
}

void TestCommodity::cartonSpec()
{
    QFETCH(double, length);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, metric);
    QFETCH(QString, spec);
    QFETCH(QString, weightUnit);
    QCOMPARE(kv::rules::cartonSpec(length, width, height, metric), spec);
    QCOMPARE(cartonWeightUnit(metric), weightUnit);
}

void TestCommodity::codedPrice()
{
    PriceCode code;
    const QString letters = "ABCDEFGHIJ";
    // The digits 0 to 9 become A to J and the point becomes X, so 12.5 reads B, C, X, F. A price
    // of 0 gives no text at all.
    for (int d = 0; d < 10; ++d)
        code.codes.insert(QChar('0' + d), QString(letters.at(d)));
    code.codes.insert('.', "X");
    QCOMPARE(kv::rules::codedPrice(0, code), QString());
    QCOMPARE(kv::rules::codedPrice(12.5, code), QStringLiteral("BCXF"));

    // With both switches on, a coded four-digit number is put before the price and another after
    // it.
    code.ck1 = code.ck2 = true;
    int calls = 0;
    // Stands in for the random numbers: 1234 on the first call, 5678 after that. The result BCDE
    // BCXF FGHI therefore also fixes which draw goes in front.
    auto fixed = [&] { return ++calls == 1 ? 1234 : 5678; };
    QCOMPARE(kv::rules::codedPrice(12.5, code, fixed), QStringLiteral("BCDEBCXFFGHI"));
    // Every coded text, whatever numbers were drawn, reads back to the price.
    for (int i = 0; i < 50; ++i) {
        const QString coded = kv::rules::codedPrice(3.07, code);
        // 3.07 has four characters, and with four letters on either side that makes 12. A drawn
        // number of fewer digits would break this length.
        QCOMPARE(coded.size(), 12);
        // The fallback "?" makes a failed decoding show up as a mismatch, where reading an empty
        // optional would be undefined.
        QCOMPARE(decodePrice(coded, code).value_or("?"), QStringLiteral("3.07"));
    }
    // No character is coded as Z, so the result is empty and not a partly decoded price.
    QVERIFY(!decodePrice("BCZ", code));
}

// These rules need no application object, so the test runs without one.
QTEST_APPLESS_MAIN(TestCommodity)
#include "test_commodity.moc"
