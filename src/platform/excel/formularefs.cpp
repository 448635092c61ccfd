/*
 * Moves the cell references inside formula text in one scan from left to right, without parsing
 * the formula's grammar. Strings, brackets, function names and other text are copied as they
 * stand; a word that reads as a reference is split into parts, moved and written back. Two
 * movements can apply: a row shift for references to one given sheet, then an offset for the rows
 * and columns without a dollar sign. Read position and output advance together, so each step must
 * append what it consumes.
 */
#include "platform/excel/formularefs.h"

#include "platform/excel/excelcell.h"

namespace kv::excel {

namespace {

// The sheet size of .xlsx workbooks; the last column is XFD.
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

// The dollar sign counts as part of a word so that "$A$1" comes as one piece, and the point so
// that "1.5" is not split into two row numbers. Colon, exclamation mark and parenthesis end a
// word, as the callers look for them there.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$')
        || c == QLatin1Char('\\');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// One side of a reference: a cell (column and row), a whole column or a whole row.
struct Part {
    int col = 0, row = 0; // 0: not given
    bool colAbs = false, rowAbs = false;
    // A bit mask: 1 for a column, 2 for a row, 3 for a cell. The ends of a range must have the
    // same kind.
    int kind() const { return (col ? 1 : 0) | (row ? 2 : 0); }
};

// The whole of `s` has to match, and *p is set only on success. "$C$12" gives column 3 and row 12,
// both absolute; "C" gives a column alone, "$5" an absolute row alone; "C$", "A1B" and "A0" are
// refused.
bool parsePart(QStringView s, Part *p)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    const bool firstDollar = i < n && s[i] == QLatin1Char('$');
    if (firstDollar)
        ++i;
    qsizetype j = i;
    while (j < n && isAsciiLetter(s[j]))
        ++j;
    const qsizetype letters = j - i;
    if (letters > 3)
        return false;
    Part out;
    if (letters > 0) {
        out.col = columnNumber(s.mid(i, letters).toString());
        out.colAbs = firstDollar;
        i = j;
        // A dollar sign after the letters fixes the row; the one in front has been given to the
        // column.
        if (i < n && s[i] == QLatin1Char('$')) {
            out.rowAbs = true;
            ++i;
        }
    } else {
        out.rowAbs = firstDollar;
    }
    j = i;
    // isDigit also accepts the digits of other scripts, which no reference uses, hence the ASCII
    // bound.
    while (j < n && s[j].isDigit() && s[j].unicode() < 0x80)
        ++j;
    const qsizetype digits = j - i;
    if (j != n || (letters == 0 && digits == 0) || (digits == 0 && out.rowAbs && letters > 0))
        return false;
    if (digits > 0) {
        bool ok = false;
        // The conversion fails when the digits overflow an int, so a long number is refused here.
        const int row = s.mid(i, digits).toInt(&ok);
        if (!ok || row < 1 || row > kMaxRow)
            return false;
        out.row = row;
    }
    if (letters > 0 && (out.col < 1 || out.col > kMaxCol))
        return false;
    *p = out;
    return true;
}

QString partText(const Part &p)
{
    QString s;
    if (p.col) {
        if (p.colAbs)
            s += QLatin1Char('$');
        s += columnLetters(p.col);
    }
    if (p.row) {
        if (p.rowAbs)
            s += QLatin1Char('$');
        s += QString::number(p.row);
    }
    return s;
}

// Serves one run() only, as the position and the output are not reset. The formula is held by
// reference and must outlive the object.
class Rewriter {
public:
    Rewriter(const QString &f, const QString &sheet, const RowShift *shift, int dr, int dc, bool bareIsSheet)
        : f_(f), sheet_(sheet), shift_(shift), dr_(dr), dc_(dc), bare_(bareIsSheet)
    {
    }

    QString run()
    {
        const qsizetype n = f_.size();
        while (i_ < n) {
            const QChar c = f_[i_];
            if (c == QLatin1Char('"')) {
                copyQuoted(QLatin1Char('"'));
            } else if (c == QLatin1Char('[')) {
                copyBracket();
            } else if (c == QLatin1Char('\'')) {
                const qsizetype start = i_;
                const QString name = readQuoted();
                if (i_ < n && f_[i_] == QLatin1Char('!')) {
                    ++i_;
                    // After "]" the sheet belongs to another workbook, so the row shift leaves it
                    // alone even if the name is the same.
                    const bool onSheet = !afterBracket(start) && sameSheet(name);
                    // On success reference() has written the prefix itself. Otherwise only the
                    // prefix is copied, and the scan goes on with the text behind it.
                    if (!reference(f_.mid(start, i_ - start), onSheet))
                        out_ += f_.mid(start, i_ - start);
                } else {
                    out_ += f_.mid(start, i_ - start);
                }
            } else if (isWordChar(c)) {
                word();
            } else {
                out_ += c;
                ++i_;
            }
        }
        return out_;
    }

private:
    bool sameSheet(const QString &name) const { return name.compare(sheet_, Qt::CaseInsensitive) == 0; }
    bool afterBracket(qsizetype at) const { return at > 0 && f_[at - 1] == QLatin1Char(']'); }

    qsizetype wordEnd(qsizetype from) const
    {
        qsizetype j = from;
        while (j < f_.size() && isWordChar(f_[j]))
            ++j;
        return j;
    }

    void copyQuoted(QChar quote)
    {
        qsizetype j = i_ + 1;
        while (j < f_.size()) {
            if (f_[j] == quote) {
                // A doubled quote stands for one quote inside the text and does not end it. Text
                // without a closing quote is copied to the end.
                if (j + 1 < f_.size() && f_[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        out_ += f_.mid(i_, j - i_);
        i_ = j;
    }

    // A quoted sheet name (copied to a side string); the reader stands after its closing quote.
    QString readQuoted()
    {
        const qsizetype start = i_, outSize = out_.size();
        copyQuoted(QLatin1Char('\''));
        // The copy is taken back because the caller writes the name itself, once it knows whether
        // a reference follows.
        out_.truncate(outSize);
        QString name = f_.mid(start + 1, i_ - start - 2);
        return name.replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    // Brackets hold external workbook numbers and table columns, never references to move.
    void copyBracket()
    {
        // Brackets nest, as in Table1[[#All],[Price]], so only the one that brings the depth back
        // to 0 ends the copy.
        int depth = 0;
        qsizetype j = i_;
        while (j < f_.size()) {
            if (f_[j] == QLatin1Char('['))
                ++depth;
            else if (f_[j] == QLatin1Char(']') && --depth == 0) {
                ++j;
                break;
            }
            ++j;
        }
        out_ += f_.mid(i_, j - i_);
        i_ = j;
    }

    void word()
    {
        const qsizetype start = i_;
        const qsizetype end = wordEnd(start);
        // Without this the "REF!" of an error value would be taken for a sheet name.
        const bool error = start > 0 && f_[start - 1] == QLatin1Char('#'); // #REF!, #N/A …
        if (end < f_.size() && f_[end] == QLatin1Char('!') && !error) {
            i_ = end + 1;
            const bool onSheet = !afterBracket(start) && sameSheet(f_.mid(start, end - start));
            if (!reference(f_.mid(start, i_ - start), onSheet))
                out_ += f_.mid(start, i_ - start);
            return;
        }
        // Tested before references, since LOG10( would otherwise be read as column LOG, row 10.
        if (end < f_.size() && f_[end] == QLatin1Char('(')) { // a function
            out_ += f_.mid(start, end - start);
            i_ = end;
            return;
        }
        if (error || !reference({}, bare_)) {
            out_ += f_.mid(start, end - start);
            i_ = end;
        }
    }

    // A reference or range at the reader's place, written with `prefix` in front; false (and
    // nothing consumed) when there is none.
    bool reference(const QString &prefix, bool onSheet)
    {
        const qsizetype end = wordEnd(i_);
        Part a, b;
        if (end == i_ || !parsePart(QStringView(f_).mid(i_, end - i_), &a))
            return false;
        qsizetype stop = end;
        bool range = false;
        if (end < f_.size() && f_[end] == QLatin1Char(':')) {
            const qsizetype end2 = wordEnd(end + 1);
            // When the second part does not fit, as in A1:INDEX(…), the first is treated as a
            // single cell and the scan goes on from the colon.
            if (end2 > end + 1 && parsePart(QStringView(f_).mid(end + 1, end2 - end - 1), &b) && b.kind() == a.kind()) {
                range = true;
                stop = end2;
            }
        }
        // "A:C" and "3:7" are references, while "A" or "3" alone is left as it is.
        if (!range && a.kind() != 3) // a lone column or row is a name or a number
            return false;
        bool bad = false;
        // Done before the offset, because the shift is asked about the rows as the formula gives
        // them. It applies to rows with a dollar sign too, and whole columns have no row to shift.
        if (onSheet && shift_) {
            if (range && a.row && b.row) {
                // Both old ends are kept, since rangeEnd needs the start from before a.row is
                // overwritten.
                const int s = a.row, e = b.row;
                a.row = shift_->row(s);
                b.row = shift_->rangeEnd(s, e);
            } else if (a.row) {
                a.row = shift_->row(a.row);
            }
        }
        // With dr 2 and dc 1, C$5 becomes D$5 and $C5 becomes $C7.
        auto translate = [&](Part &p) {
            if (p.row && !p.rowAbs)
                p.row += dr_;
            if (p.col && !p.colAbs)
                p.col += dc_;
            if ((p.row && (p.row < 1 || p.row > kMaxRow)) || (p.col && (p.col < 1 || p.col > kMaxCol)))
                bad = true;
        };
        translate(a);
        if (range)
            translate(b);
        // The prefix stays in front of an error as well, and one bad end replaces the whole range:
        // Sheet1!#REF!.
        out_ += prefix;
        if (bad)
            out_ += QStringLiteral("#REF!");
        else
            out_ += range ? partText(a) + QLatin1Char(':') + partText(b) : partText(a);
        // The position moves only here, so every false return above leaves the reader where it
        // was.
        i_ = stop;
        return true;
    }

    const QString &f_;
    const QString sheet_;
    const RowShift *shift_;
    const int dr_, dc_;
    const bool bare_;
    qsizetype i_ = 0;
    QString out_;
};

} // namespace

QString rewriteFormula(const QString &formula, const QString &sheet, const RowShift *shift, int dr, int dc, bool bareIsSheet)
{
    // Without any movement the text comes back untouched, not even respelled; a rewrite would turn
    // A01 into A1. A null shift is allowed.
    if ((!shift || !shift->moves()) && dr == 0 && dc == 0)
        return formula;
    return Rewriter(formula, sheet, shift, dr, dc, bareIsSheet).run();
}

QString shiftRanges(const QString &ranges, const RowShift &shift)
{
    // The ranges name no sheet, so bare references take the shift. Separators are copied, which
    // lets a list such as "A1:B2 D4" pass in one call.
    return rewriteFormula(ranges, {}, &shift, 0, 0, true);
}

} // namespace kv::excel
