#pragma once
// Letters with a formatted body (fax letters, agency agreements): the header row of its own
// table and one body row in `faximage` under the letter's number and a category ("传真",
// "协议"). No windows: the letter window (letteredit.h) and the tests use these.
#include "data/engine/db.h"

#include <QByteArray>
#include <QString>

namespace kv::printing {

// The stored body of letter `number` in `category` (numbers ignore case); empty when there is
// none. False with *err when the read failed.
bool readLetterBody(const Db &db, const QString &number, const QString &category, QByteArray *rtf, DbError *err);

// Stores `rtf` as the one body row of (number, category): rows of that key (old data may hold
// several) and, for a renamed letter, those of `oldNumber` are replaced by one. Runs inside the
// caller's transaction.
bool writeLetterBody(const Db &db, const QString &oldNumber, const QString &number, const QString &category,
                     const QByteArray &rtf, DbError *err);

// Removes the header row (`table` by `keyColumn`) and every body row of the letter; inside the
// caller's transaction.
bool deleteLetterRows(const Db &db, const QString &table, const QString &keyColumn, const QString &number,
                      const QString &category, DbError *err);

// A file for the letter's text (dropped on the window, or the program's first argument):
// `.rtf` read by the RTF reader, `.txt` as UTF-8 or else GBK. Empty on success; else the
// message (another type, unreadable, too large, damaged) and `rtf`/`text` untouched.
struct LetterFile {
    bool isRtf = false;
    QByteArray rtf;   // isRtf
    QString text;     // otherwise
};
QString readLetterFile(const QString &path, LetterFile *out);

// The ruler of the letter window: paragraph indents in points, marker positions in pixels at
// 4/3 pixel per point, every conversion truncated toward zero. The left marker stands at the
// left indent plus the first-line indent; the right one is measured from the ruler's width.
struct RulerIndents {
    int first = 0;
    int left = 0;
    int right = 0;
    bool operator==(const RulerIndents &) const = default;
};
struct RulerMarkers {
    int first = 0;
    int left = 0;
    int right = 0;
    bool operator==(const RulerMarkers &) const = default;
};
inline constexpr int kRulerMarkerWidth = 10;   // pixels; the markers' "half width" is 5
inline constexpr int kLetterTextInset = 6;     // the text area's margin on both sides

RulerMarkers rulerMarkers(const RulerIndents &indents, int rulerWidth);
// The indents after markers were dragged to `markers` (their left edges).
RulerIndents rulerIndents(const RulerMarkers &markers, int rulerWidth);

} // namespace kv::printing
