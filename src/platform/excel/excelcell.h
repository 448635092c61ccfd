#pragma once
// Cells of Excel workbooks as the program reads them: a typed value (text, number, date,
// Boolean, error or empty), column letters, the conversions that an import applies to a
// cell (a number written as its shortest text, a date as yyyy-MM-dd, text read as a number
// or a date) and the serial dates of both date systems.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv::excel {

enum class CellType { Empty, Text, Number, Date, Bool, Error };

struct Cell {
    CellType type = CellType::Empty;
    QString text;        // Text; the error text ("#DIV/0!") for Error
    double number = 0;   // Number and Bool (1/0); the serial number for Date
    QDateTime date;      // Date
    bool isEmpty() const { return type == CellType::Empty || (type == CellType::Text && text.isEmpty()); }
};

// "A" → 1, "Z" → 26, "AA" → 27; 0 for anything that is not 1 to 3 letters.
int columnNumber(const QString &letters);
// 1 → "A", 27 → "AA"; "" for n < 1.
QString columnLetters(int n);
// "C12" → row 12, column 3; false for anything else.
bool parseCellRef(const QString &ref, int *row, int *col);

// Serial day numbers (days since the epoch with the day's fraction as time).
// The 1900 system keeps the spreadsheet's leap day 1900-02-29 (serial 60): serials up to 59
// count from 1899-12-31, later ones from 1899-12-30. The 1904 system counts from 1904-01-01.
QDateTime serialToDateTime(double serial, bool date1904 = false);
double dateTimeToSerial(const QDateTime &dt, bool date1904 = false);

// Whether a number format shows a date or time: the built-in formats 14 to 22, the East
// Asian 27 to 36 and 50 to 58, and a custom code with date or time letters (y m d h s)
// outside quoted text, brackets and escaped characters.
bool isDateFormat(int numFmtId, const QString &formatCode = {});

// The shortest text of a number: up to 15 significant digits as the spreadsheet shows them,
// never an exponent, no ".0" (a 13-digit barcode stays whole).
QString numberText(double x);
// The cell as text: text as it is, a number by numberText, a date yyyy-MM-dd (with
// " HH:mm:ss" when it has a time), TRUE/FALSE, the error text; "" when empty.
QString cellText(const Cell &c);
// The cell as a number: a number (or Bool, or a date's serial) as it is, a text that reads
// as a number (blanks and thousands separators allowed); nullopt otherwise, also when empty.
std::optional<double> cellNumber(const Cell &c);
// The cell as a date: a date, a number taken as a serial of the 1900 system, a text that
// reads as a date (yyyy-MM-dd, yyyy/M/d, yyyy.M.d, yyyy年M月d日, optionally with a time);
// nullopt otherwise.
std::optional<QDateTime> cellDate(const Cell &c);

} // namespace kv::excel
