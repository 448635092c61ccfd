/*
 * Converts between the spreadsheet's notation and Qt values: column letters and cell references,
 * date serials, number formats, and the content of a cell as text, number or date. The functions
 * keep no state and report bad input through their result: 0, false, an empty string, an invalid
 * date or nullopt. cellText relies on numberText for numbers, and cellDate on serialToDateTime for
 * cells that hold a plain number.
 */
#include "platform/excel/excelcell.h"


#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv::excel {

int columnNumber(const QString &letters)
{
    const QString s = letters.trimmed().toUpper();
    if (s.isEmpty() || s.size() > 3)
        return 0;
    // Base 26 with digits 1 to 26 and no zero: "AB" is 1 * 26 + 2 = 28. That leaves 0 free to mean
    // "not a column".
    int n = 0;
    for (QChar ch : s) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            return 0;
        n = n * 26 + (ch.unicode() - 'A' + 1);
    }
    return n;
}

QString columnLetters(int n)
{
    QString s;
    while (n > 0) {
        // The 1 is subtracted because there is no zero digit: 28 gives B (27 % 26 = 1), then 27 /
        // 26 = 1 gives A, so "AB". Zero or a negative number gives an empty string.
        const int r = (n - 1) % 26;
        s.prepend(QLatin1Char(char('A' + r)));
        n = (n - 1) / 26;
    }
    return s;
}

bool parseCellRef(const QString &ref, int *row, int *col)
{
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    // Both parts are required, so "A" and "12" fail, and so does "$A$1", which does not begin with
    // a letter. The outputs are set only on success.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    const int c = columnNumber(ref.left(i));
    if (!ok || r < 1 || c < 1)
        return false;
    *row = r;
    *col = c;
    return true;
}

QDateTime serialToDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // up to 9999-12-31
        return {};
    double days = std::floor(serial);
    qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    // A fraction just below 1 can round up to a full day, which has to carry into the date because
    // a time of day ends before 24:00.
    if (ms >= 86400000) {
        days += 1;
        ms -= 86400000;
    }
    // Two bases are needed because the spreadsheet counts a 29 February 1900 that never existed:
    // serial 59 from 1899-12-31 is 1900-02-28, and serial 61 from 1899-12-30 is 1900-03-01.
    QDate base;
    if (date1904)
        base = QDate(1904, 1, 1);
    else if (days < 60)
        base = QDate(1899, 12, 31);
    else
        base = QDate(1899, 12, 30);
    if (!date1904 && days == 60) // the spreadsheet's 1900-02-29
        days = 59;
    // Times are read to the second, as they are shown.
    const qint64 secs = (ms + 500) / 1000;
    return QDateTime(base.addDays(qint64(days)), QTime(0, 0).addSecs(int(secs)));
}

double dateTimeToSerial(const QDateTime &dt, bool date1904)
{
    const QDate d = dt.date();
    double days;
    if (date1904)
        days = double(QDate(1904, 1, 1).daysTo(d));
    else {
        // 1900-03-01 is 61 days after this base and stays 61; 1900-01-01 is 2 days after it and
        // becomes 1.
        days = double(QDate(1899, 12, 30).daysTo(d));
        if (days < 61)
            days -= 1; // before the spreadsheet's leap day
    }
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

bool isDateFormat(int id, const QString &code)
{
    // Built-in ids in these ranges count as dates without a look at the code.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (id < 164 && code.isEmpty())
        return false;
    // Scans for a date or time letter outside quotes and brackets. The "d" in "[Red]0.00" is
    // therefore ignored, while "[h]:mm" is recognised by its "mm".
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (quoted) {
            quoted = ch != QLatin1Char('"');
            continue;
        }
        if (ch == QLatin1Char('"'))
            quoted = true;
        else if (ch == QLatin1Char('['))
            ++bracket;
        else if (ch == QLatin1Char(']'))
            bracket = qMax(0, bracket - 1);
        else if (bracket > 0)
            continue;
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*'))
            ++i; // the next character is shown as it is
        else if (ch == QLatin1Char(';'))
            break; // the first section decides
        else {
            const char c = char(ch.toLower().unicode());
            if (ch.unicode() < 128 && (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's'))
                return true;
        }
    }
    return false;
}

QString numberText(double x)
{
    if (!std::isfinite(x))
        return {};
    // Fifteen significant digits, as the spreadsheet keeps and shows them.
    char buf[64];
    // Rounding through text removes binary noise: 0.1 + 0.2 prints as 0.3. Reading it back and
    // printing in fixed form then avoids an exponent, so 1e20 comes out as 1 and twenty zeros.
    std::snprintf(buf, sizeof buf, "%.15g", x);
    const double shown = std::strtod(buf, nullptr);
    char out[400];
    const auto r = std::to_chars(out, out + sizeof out, shown, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString::fromLatin1(buf);
    QString s = QString::fromLatin1(out, int(r.ptr - out));
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString cellText(const Cell &c)
{
    switch (c.type) {
    case CellType::Empty:
        return {};
    case CellType::Text:
    case CellType::Error:
        return c.text;
    case CellType::Number:
        return numberText(c.number);
    case CellType::Bool:
        return c.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Date:
        if (!c.date.isValid())
            return {};
        // A time of exactly midnight is taken as a date without a time.
        return c.date.time() == QTime(0, 0) ? c.date.date().toString(QStringLiteral("yyyy-MM-dd"))
                                            : c.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return {};
}

std::optional<double> cellNumber(const Cell &c)
{
    switch (c.type) {
    case CellType::Number:
    case CellType::Bool:
    case CellType::Date:
        return c.number;
    case CellType::Text: {
        QString s = c.text.trimmed();
        // Blanks may separate groups, so "12 345" reads as 12345.
        s.remove(QLatin1Char(' '));
        if (s.isEmpty())
            return std::nullopt;
        bool ok = false;
        double v = s.toDouble(&ok);
        if (!ok) {
            static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
            if (grouped.match(s).hasMatch())
                v = QString(s).remove(QLatin1Char(',')).toDouble(&ok);
        }
        if (ok && std::isfinite(v))
            return v;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> cellDate(const Cell &c)
{
    if (c.type == CellType::Date && c.date.isValid())
        return c.date;
    if (c.type == CellType::Number) {
        const QDateTime d = serialToDateTime(c.number);
        if (d.isValid())
            return d;
        return std::nullopt;
    }
    if (c.type != CellType::Text)
        return std::nullopt;
    // The year comes first with four digits, and the time is optional: "2024-3-5", "2024年3月5日" and
    // "2024/3/5 8:05" all match.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?"
        "(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = re.match(c.text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks only the digits; a date such as 2024-02-30 is refused here.
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0);
    if (!m.captured(4).isEmpty()) {
        // Without seconds the last capture is empty and toInt() gives 0.
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    return QDateTime(d, t);
}

} // namespace kv::excel
