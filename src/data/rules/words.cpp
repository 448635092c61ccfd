/*
 * Writes amounts as English words or Chinese capital numerals, and names the months. Both amount
 * routines first turn the amount into whole cents with toCents, then split off the part below 100
 * and spell the integer part in groups: three digits for English, four for Chinese. The English
 * side is layered, with hundredsToEnglish handing smaller numbers to the tens and small-number
 * routines. Out-of-range input gives an empty text or nullopt, which callers have to check.
 */
#include "data/rules/words.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <cstdint>

namespace kv::rules {

namespace {

QString dropLeadingZeros(const QString &n)
{
    const QString t = n.trimmed();
    // Stops before the last character, so "000" becomes "0" and not an empty text.
    int i = 0;
    while (i < t.size() - 1 && t.at(i) == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

int toSmallInt(const QString &n, bool *ok)
{
    return dropLeadingZeros(n).toInt(ok);
}

// Cents of a rounded amount: the amount times 100, rounded half to even.
std::optional<std::int64_t> toCents(num::Real x)
{
    if (!std::isfinite(static_cast<double>(x)))
        return std::nullopt;
    const num::Real c = num::roundEven(x * 100);
    // Keeps the cast below inside the 64-bit range; converting a larger floating value would be
    // undefined.
    if (std::fabs(static_cast<double>(c)) > 9.0e17)
        return std::nullopt;
    return static_cast<std::int64_t>(c);
}

} // namespace

QString amountRangeError()
{
    return QStringLiteral("Out of range, must between 0.01 - 99999999.99");
}

QString smallNumberToEnglish(const QString &n)
{
    static const char *const words[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN",
                                        "EIGHT", "NINE", "TEN", "ELEVEN", "TWELVE", "THIRTEEN",
                                        "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN",
                                        "EIGHTEEN", "NINETEEN"};
    bool ok = false;
    const int v = toSmallInt(n, &ok);
    if (!ok || v < 1 || v > 19)
        return {};
    return QString::fromLatin1(words[v - 1]);
}

QString tensToEnglish(const QString &n)
{
    static const char *const tens[] = {"TWENTY", "THIRTY", "FORTY", "FIFTY",
                                       "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    bool ok = false;
    const int v = toSmallInt(n, &ok);
    if (!ok || v < 20 || v > 99)
        return {};
    QString s = QString::fromLatin1(tens[v / 10 - 2]);
    // 42 picks tens[2], "FORTY", and adds "-TWO"; 40 gets no hyphen, since the small-number
    // routine has no word for 0.
    if (v % 10 != 0)
        s += QLatin1Char('-') + smallNumberToEnglish(QString::number(v % 10));
    return s;
}

QString hundredsToEnglish(const QString &n, int style)
{
    bool ok = false;
    const int v = toSmallInt(n, &ok);
    if (!ok || v < 1 || v > 999)
        return {};
    if (v < 20)
        return smallNumberToEnglish(QString::number(v));
    if (v < 100)
        return tensToEnglish(QString::number(v));
    QString s = smallNumberToEnglish(QString::number(v / 100)) + QStringLiteral(" HUNDRED");
    const int rest = v % 100;
    // The rest is below 100, so the call goes only one level deep and the style passed on has no
    // effect. 105 gives "ONE HUNDRED AND FIVE" in style 1 and "ONE HUNDRED FIVE" in style 2.
    if (rest != 0)
        s += (style == 1 ? QStringLiteral(" AND ") : QStringLiteral(" "))
             + hundredsToEnglish(QString::number(rest), 1);
    return s;
}

std::optional<QString> amountToEnglishWords(const QString &amount, bool yuanStyle, QString *error)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(amount.trimmed(), &ok);
    const auto cents = ok ? toCents(v) : std::nullopt;
    // The range is tested on the rounded cents, not on the text: 0.004 rounds to 0 cents and is
    // refused. Text that is no number ends here as well, through the empty optional.
    if (!cents || *cents < 1 || *cents > 9999999999LL) {
        if (error)
            *error = amountRangeError();
        return std::nullopt;
    }
    // Left empty below 1.00, so that the integer part adds no words.
    const QString whole = *cents >= 100 ? QString::number(*cents / 100) : QString();
    const int c = int(*cents % 100);

    QStringList parts;
    if (!whole.isEmpty()) {
        const int len = int(whole.size());
        if (len > 6)
            parts << hundredsToEnglish(whole.left(len - 6), 2) + QStringLiteral(" MILLION");
        if (len > 3) {
            // Takes the one to three digits before the last three: 12345678 splits into "12",
            // "345" and "678", and 1234 into "1" and "234".
            const QString thousands = whole.mid(std::max(0, len - 6), std::min(3, len - 3));
            if (thousands.toInt() != 0)
                parts << hundredsToEnglish(thousands, 2) + QStringLiteral(" THOUSAND");
        }
        // A last group of "000" gives an empty text, which removeAll takes out; otherwise 2000
        // would end in a stray blank after "TWO THOUSAND".
        parts << hundredsToEnglish(whole.right(3), 1);
        parts.removeAll(QString());
    }
    const QString intWords = parts.join(QLatin1Char(' '));
    const QString centWords = c ? hundredsToEnglish(QString::number(c), 1) : QString();

    if (!intWords.isEmpty() && !centWords.isEmpty())
        return yuanStyle ? intWords + QStringLiteral(" YUANS AND ") + centWords + QStringLiteral(" CENTS ONLY")
                         : intWords + QStringLiteral(" AND CENTS ") + centWords;
    if (!intWords.isEmpty())
        return yuanStyle ? intWords + QStringLiteral(" YUANS ONLY") : intWords;
    if (!centWords.isEmpty())
        return QStringLiteral(" CENTS ") + centWords;
    return QStringLiteral("ZERO");
}

QString monthToEnglish(int month)
{
    static const char *const names[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
                                        "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER",
                                        "DECEMBER"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(names[month - 1]);
}

QString amountToChineseCapitals(num::Real amount)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString places[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"),
                                     QStringLiteral("仟")};
    const auto centsOpt = toCents(amount);
    if (!centsOpt)
        return {};
    // The sign is taken after rounding, so -0.004 becomes 0 cents and gets no "负".
    std::int64_t cents = *centsOpt;
    QString sign;
    if (cents < 0) {
        sign = QStringLiteral("负");
        cents = -cents;
    }
    const std::int64_t whole = cents / 100;
    const int c = int(cents % 100);
    // The three groups of four digits below hold at most 12 digits; a longer number would lose its
    // leading ones.
    if (whole >= 1000000000000LL)
        return {};

    QString fraction;
    if (c != 0) {
        // The first decimal is written even when it is 0, so 5 cents read "零角伍分", while 30 cents
        // stop at "叁角".
        fraction = digits.at(c / 10) + QStringLiteral("角");
        if (c % 10 != 0)
            fraction += digits.at(c % 10) + QStringLiteral("分");
    }

    QString text;
    if (whole == 0) {
        text = QStringLiteral("零元");
    } else {
        // Groups of four digits from the right; within a group a run of zeros after a
        // written digit gives one "零", trailing zeros none.
        const QString s = QString::number(whole);
        QString groups[3];
        for (int g = 0; g < 3; ++g) {
            const int end = int(s.size()) - 4 * g;
            if (end <= 0)
                break;
            const QString grp = s.mid(std::max(0, end - 4), std::min(4, end));
            bool lastWritten = false;
            for (int p = 0; p < grp.size(); ++p) {
                // Digits are read from the right and put in front, with p selecting the place
                // name. For 120034 the low group "0034" grows from "肆" to "叁拾肆" to "零叁拾肆"; its
                // second zero adds nothing because lastWritten is already false. With the next
                // group the result is "壹拾贰万零叁拾肆元整".
                const int d = grp.at(grp.size() - 1 - p).digitValue();
                if (d != 0) {
                    groups[g] = digits.at(d) + places[p] + groups[g];
                    lastWritten = true;
                } else if (lastWritten) {
                    groups[g] = QStringLiteral("零") + groups[g];
                    lastWritten = false;
                }
            }
        }
        text = groups[0];
        // An all-zero group stays empty and must not leave its unit behind: 100000000 gives
        // "壹亿元整", without "万".
        if (!groups[1].isEmpty())
            text = groups[1] + QStringLiteral("万") + text;
        if (!groups[2].isEmpty())
            text = groups[2] + QStringLiteral("亿") + text;
        text += QStringLiteral("元");
    }
    return sign + text + fraction + QStringLiteral("整");
}

} // namespace kv::rules
