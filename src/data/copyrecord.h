#pragma once
// Copying a record under a new number: its header, its lines and the rows that hang on them,
// in one transaction, as its kind declares. No windows here; the copy dialog `TfrmDoc_copy`
// (lists/doccopy.h) binds its controls to these routines.
//
// A kind declares its copy as data (`CopyRule`, in its registered record kind, numbering.h):
//
//   copy.table = "contract"; copy.keyColumn = "cntr_id";
//   copy.omit = {"zx", "spr", …};                    // columns not carried over
//   copy.set = {{"zt", "未审批"}};  copy.today = {"sdate"};
//   copy.lines = {.table = "cdetails", .omit = {"ps_id", …}};
//   copy.satellites = {{.table = "astplan", .recordColumn = "cntr_id", .lineColumn = "line_id"}, …};
//
// Every column of the declared schema is carried over except the table's autonumber and the
// rule's `omit` list, so a column added to a table is copied without touching the rule. The
// source rows are read by their bound key and never written. A satellite that belongs to a
// line (`lineColumn` holds the line's id) is copied with its line and carries the id of the
// line's copy; one that names no line of the source is copied without a line.
//
// The new number is the typed text with letters a to z upper-cased and blanks trimmed, the
// same in the header and every row; an empty number does nothing, one too wide for the key
// or already taken (ignoring letter case, checked again inside the transaction) is refused
// with the kind's message. The copy of a person whose modify scope is not "全部" belongs to
// that person (`salesman`, `depart`), so that he can edit what he made; a kind may give the
// copier the record always (samples). Only a copy under the number the numbering rule
// proposed keeps that proposal's sequence (`bianma`, `thisyear`).
#include "data/engine/db.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace kv {

class ProgressSink;
struct ItemRights;

namespace copying {

// Rows that hang on the record or on one of its lines.
struct CopySatellite {
    QString table;
    QString recordColumn;    // carries the record's number (empty: none)
    QString lineColumn;      // carries the id of its line (empty: the row belongs to the record only)
    QString condition;       // a fixed SQL condition of the rows that belong ("category='订单'"), no values
    QStringList omit;        // columns not carried over besides the autonumber
};

struct CopyLines {
    QString table;
    QString keyColumn;       // empty: the header's key column
    QStringList omit;
    // A line whose fields here are all empty (null or "") is left out of the copy.
    QStringList emptyWhenBlank;
};

struct CopyRule {
    QString table;           // empty: the kind is not copied
    QString keyColumn;
    QStringList omit;        // header columns not carried over
    QList<QPair<QString, QVariant>> set; // header values set ("zt" = "未审批", "makecost" = true)
    QStringList today;       // header columns set to today's date
    bool ownerAlways = false;// the copy always belongs to the copier (else only for a scope other than "全部")
    std::optional<CopyLines> lines;
    QList<CopySatellite> satellites;
    // The dialog's captions and the message for a number that is taken.
    QString sourceCaption = QStringLiteral("原合同号");
    QString targetCaption = QStringLiteral("新合同号");
    QString takenText;

    bool copies() const { return !table.isEmpty(); }
};

// Who copies, when, and under which proposal.
struct CopyContext {
    QDate today;
    QString salesman;        // CurrentUserName
    QString depart;          // CurrentDepart
    QString modifyScope;     // the copier's modify scope of the kind ("全部", "本部门", "本人")
    // The number that the numbering rule proposed for this copy, with its sequence and year;
    // a copy under another number stores no sequence.
    QString proposedNumber;
    QString proposedSequence;
    int proposedYear = 0;
    ProgressSink *progress = nullptr; // one step per line; a stop rolls the copy back
};

struct CopyResult {
    enum Status {
        Copied,     // `number` is the copy's key
        Empty,      // nothing typed: nothing done
        Taken,      // the kind's message
        TooLong,    // `message` names the width
        NoSource,   // the source record is not stored
        NotCopied,  // the kind has no copy rule
        Cancelled,  // stopped by the user: nothing written
        Failed      // `message`, `error`: nothing written
    };
    Status status = NotCopied;
    QString number;
    int lines = 0;            // lines copied
    QString message;
    DbError error;
    bool ok() const { return status == Copied; }
};

// Copies record `source` of the kind of `moduleCode` under the typed number, in one transaction.
CopyResult copyRecord(const Db &db, int moduleCode, const QString &source, const QString &typed, const CopyContext &ctx);
// The same with the rule given (the kind's registered rule is what the program uses).
CopyResult copyRecord(const Db &db, const CopyRule &rule, const QString &source, const QString &typed, const CopyContext &ctx);

// The copy rule of a kind, or nullptr when it is not copied.
const CopyRule *copyRule(int moduleCode);

// Why the person may not copy a record of the kind: no modify right ("您没有转抄数据的权限。"),
// or no right to make a new one ("您没有新建资料的权限."); nullopt when he may.
std::optional<QString> copyRefusal(const ItemRights &rights);
QString copiedText();  // "转抄成功"

// Column names written with blanks between them ("spr sprq zx"), for the rules' lists.
QStringList columnNames(const char *spaced);

// The columns of `table` that a copy carries over: every declared column but the autonumber
// and `omit` (compared ignoring case).
QStringList copiedColumns(const QString &table, const QStringList &omit);

} // namespace copying
} // namespace kv
