// Amounts in words as the printed documents show them.
#include "data/rules/words.h"

#include <QtTest>

using namespace kv::rules;

// Checks how amounts are spelled out in English and in Chinese capitals, and how month numbers
// become English names. English amounts come in as text and give an optional, which is empty with
// a message when the amount is refused; Chinese amounts come in as a double and give a plain text.
// Both are rounded to cents before the words are chosen, so a fraction can carry into the whole
// part.
class TestWords : public QObject {
    Q_OBJECT
private slots:
    void english_data();
    void english();
    void englishOutOfRange_data();
    void englishOutOfRange();
    void groupWords();
    void chinese_data();
    void chinese();
    void months();
};

void TestWords::english_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("yuan");
    QTest::addColumn<QString>("words");
    QTest::newRow("thousand") << "1000" << false << "ONE THOUSAND";
    QTest::newRow("thousand yuan") << "1000" << true << "ONE THOUSAND YUANS ONLY";
    QTest::newRow("with cents") << "1234.56" << false
                                << "ONE THOUSAND TWO HUNDRED AND THIRTY-FOUR AND CENTS FIFTY-SIX";
    // The thousands group 101 is spelled without AND, unlike the last group 234 above; 020 loses
    // its leading zero, and .5 counts as 50 cents.
    QTest::newRow("style 2 thousands") << "101020.5" << false
                                       << "ONE HUNDRED ONE THOUSAND TWENTY AND CENTS FIFTY";
    QTest::newRow("yuan with cents") << "12.3" << true << "TWELVE YUANS AND THIRTY CENTS ONLY";
    // The result begins with a blank when there is no whole part, and the yuan flag makes no
    // difference then.
    QTest::newRow("cents only, leading blank") << "0.05" << false << " CENTS FIVE";
    QTest::newRow("cents only, yuan style") << "0.05" << true << " CENTS FIVE";
    QTest::newRow("largest") << "99999999.99" << false
                             << "NINETY-NINE MILLION NINE HUNDRED NINETY-NINE THOUSAND NINE "
                                "HUNDRED AND NINETY-NINE AND CENTS NINETY-NINE";
    QTest::newRow("million") << "1000000" << false << "ONE MILLION";
    // Groups 1, 000 and 005: the empty thousands group drops its THOUSAND too, and 005 has no
    // hundreds, so no AND.
    QTest::newRow("zero thousands group") << "1000005" << false << "ONE MILLION FIVE";
    QTest::newRow("trailing zero cents") << "20.00" << false << "TWENTY";
    QTest::newRow("trailing zero cents yuan") << "20.00" << true << "TWENTY YUANS ONLY";
    QTest::newRow("hundred and five") << "105" << false << "ONE HUNDRED AND FIVE";
    // Long fractions are rounded to cents, half to even: 0.125 -> 0.12, 0.375 -> 0.38.
    QTest::newRow("tie to even down") << "0.125" << false << " CENTS TWELVE";
    QTest::newRow("tie to even up") << "3.375" << false << "THREE AND CENTS THIRTY-EIGHT";
    // 12.999 rounds to 13.00: whole words, no "CENTS 999".
    QTest::newRow("rounds to whole") << "12.999" << true << "THIRTEEN YUANS ONLY";
    // 99.6 cents round to 100, which becomes one whole unit with no cents left to spell.
    QTest::newRow("0.995 rounds up to one") << "0.996" << false << "ONE";
}

void TestWords::english()
{
    QFETCH(QString, amount);
    QFETCH(bool, yuan);
    QFETCH(QString, words);
    const auto got = amountToEnglishWords(amount, yuan);
    QVERIFY(got.has_value());
    QCOMPARE(*got, words);
}

void TestWords::englishOutOfRange_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("too big") << "100000000";
    // The range applies to the rounded amount: this one becomes 100000000.00, one cent past the
    // top.
    QTest::newRow("rounds past the top") << "99999999.996";
    // Rounds to 0.00 and so falls under the lower limit of 0.01.
    QTest::newRow("too small") << "0.004";
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    // Text that is no number gets the same message as an amount out of range.
    QTest::newRow("not a number") << "abc";
}

void TestWords::englishOutOfRange()
{
    QFETCH(QString, amount);
    QString err;
    QVERIFY(!amountToEnglishWords(amount, false, &err).has_value());
    QCOMPARE(err, QStringLiteral("Out of range, must between 0.01 - 99999999.99"));
}

void TestWords::groupWords()
{
    QCOMPARE(smallNumberToEnglish("0"), QString());
    QCOMPARE(smallNumberToEnglish("19"), QStringLiteral("NINETEEN"));
    QCOMPARE(tensToEnglish("21"), QStringLiteral("TWENTY-ONE"));
    QCOMPARE(tensToEnglish("90"), QStringLiteral("NINETY"));
    // The second argument picks the style: 1 puts AND between the hundreds and the rest, 2 leaves
    // it out.
    QCOMPARE(hundredsToEnglish("105", 1), QStringLiteral("ONE HUNDRED AND FIVE"));
    QCOMPARE(hundredsToEnglish("105", 2), QStringLiteral("ONE HUNDRED FIVE"));
    // Leading zeros of a three-digit group produce no words and no AND.
    QCOMPARE(hundredsToEnglish("007", 1), QStringLiteral("SEVEN"));
    QCOMPARE(hundredsToEnglish("000", 1), QString());
}

void TestWords::chinese_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("zero") << 0.0 << "零元整";
    QTest::newRow("cents") << 12.34 << "壹拾贰元叁角肆分整";
    QTest::newRow("inner zero") << 105.0 << "壹佰零伍元整";
    // The zeros in the thousands, hundreds and tens are read as a single 零.
    QTest::newRow("zero run over a group") << 10001.0 << "壹万零壹元整";
    QTest::newRow("million") << 1000000.0 << "壹佰万元整";
    QTest::newRow("jiao only") << 2.5 << "贰元伍角整";
    // With fen but no jiao, 零角 is written out; in 2.5 above the missing fen is simply left off.
    QTest::newRow("fen only") << 0.05 << "零元零角伍分整";
    QTest::newRow("hundred million") << 100000000.0 << "壹亿元整";
    // The 万 group is 0100, and its leading zero is read as 零 between 壹亿 and 壹佰万.
    QTest::newRow("zero at the top of a group") << 101000000.0 << "壹亿零壹佰万元整";
    QTest::newRow("tens of thousands") << 100010.0 << "壹拾万零壹拾元整";
    // Fractions of 0.995 and more round up into the whole part instead of past the digits.
    QTest::newRow("0.996") << 0.996 << "壹元整";
    QTest::newRow("1.995 (stored just above the tie)") << 1.995 << "贰元整";
    QTest::newRow("2.999") << 2.999 << "叁元整";
    QTest::newRow("tie to even") << 0.125 << "零元壹角贰分整";
    QTest::newRow("negative") << -3.5 << "负叁元伍角整";
    // An amount beyond the supported size gives an empty text.
    QTest::newRow("too large") << 1e12 << "";
}

void TestWords::chinese()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(amountToChineseCapitals(amount), words);
}

void TestWords::months()
{
    QCOMPARE(monthToEnglish(1), QStringLiteral("JANUARY"));
    QCOMPARE(monthToEnglish(9), QStringLiteral("SEPTEMBER"));
    QCOMPARE(monthToEnglish(12), QStringLiteral("DECEMBER"));
    // Numbers just outside 1 to 12, on either side, give an empty text.
    QCOMPARE(monthToEnglish(0), QString());
    QCOMPARE(monthToEnglish(13), QString());
}

QTEST_APPLESS_MAIN(TestWords)
#include "test_words.moc"
