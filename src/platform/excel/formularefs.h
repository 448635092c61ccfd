#pragma once
// Cell references inside formulas and range lists, as a template filler moves them (internal
// to the Excel layer). When the rows of a block are repeated, the rows below the block move
// down: every reference to them moves with them, a range that covers the block's first row
// and ends in or below the block grows over the copies, and a formula copied into a later
// copy of the block has its relative rows moved by the copy's distance, as a copied formula
// does in a spreadsheet program.
//
//   RowShift s{.first = 10, .last = 11, .delta = 4};           // rows 10–11 three times
//   rewriteFormula("SUM(K10:K11)+K13", "报价", &s, 0, 0);      // "SUM(K10:K15)+K17"
//   rewriteFormula("F10*G10", "报价", nullptr, 2, 0);          // "F12*G12" (the second copy)
#include <QString>

namespace kv::excel {

// Where the rows of a sheet go when the rows first…last are repeated.
struct RowShift {
    int first = 0, last = -1; // the repeated rows; none when last < first
    int delta = 0;            // rows added below them: (copies − 1) × their height
    bool moves() const { return last >= first && delta != 0; }
    // A row's new number: rows below the block move by delta; the block's rows stay (the
    // first copy).
    int row(int r) const { return last >= first && r > last ? r + delta : r; }
    // The new end row of a range start…end: moved with its row, or grown over the copies
    // when the range covers the block's first row and ends inside the block.
    int rangeEnd(int start, int end) const
    {
        if (last < first)
            return end;
        if (end > last || (end >= first && start <= first))
            return end + delta;
        return end;
    }
};

// The formula (without "=") with its references rewritten: references to `sheet` — named
// with the sheet's name, or without a sheet when `bareIsSheet` — move by `shift` (may be
// null); then the relative rows and columns of every reference move by dr and dc. A
// reference moved off the sheet becomes #REF!. Text in quotes, names and functions are kept.
QString rewriteFormula(const QString &formula, const QString &sheet, const RowShift *shift, int dr, int dc,
                       bool bareIsSheet = true);

// A list of ranges as in sqref and ref attributes ("A1:B2 D5"), moved by `shift`.
QString shiftRanges(const QString &ranges, const RowShift &shift);

} // namespace kv::excel
