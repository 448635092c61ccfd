#pragma once
// The rules of the day-to-day follow-up records, without windows:
// - the memo page's delete rule: only a general manager ("总经理") or the system administrator
//   ("系统管理员") deletes memos; a deletion is written at once in one transaction;
// - the follow-up note of a quotation (`price.trace`): written only when it changed, under the
//   modify right and scope of the page that opened it, for the quotation's department and
//   salesman;
// - the follow-up record of an export contract (`ywtrace`): made only when something was typed.
#include "data/engine/db.h"
#include "data/rights.h"

#include <QString>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::statistics {

// "您没有删除备忘录的权限，请和管理员或总经理联系." unless `position` may delete memos.
std::optional<QString> memoDeleteRefusal(const QString &position);
// Deletes the current memo of `task` and writes that deletion (with nothing else pending of
// the dataset) in one transaction; false with the message, the memo kept, when it failed.
bool deleteMemo(Dataset &task, QString *message);

// A quotation's follow-up note with the facts its rights are decided on.
struct TraceNote {
    QString pricelistId;
    QString note;
    QString depart;
    QString salesman;
};
// Reads the note of quotation `pricelistId`; nullopt with the message when it is not there.
std::optional<TraceNote> readTraceNote(const Db &db, const QString &pricelistId, QString *message);
// Why `rights` may not change the note (modify right, then scope), or nullopt.
std::optional<QString> traceNoteRefusal(const TraceNote &note, const ItemRights &rights);
// Writes `text` as the note when it differs from the stored one (blanks at the ends ignored
// in the comparison), in one transaction; `written` tells whether a write happened. False
// with the message (nothing changed) when refused or failed.
bool writeTraceNote(const Db &db, const TraceNote &stored, const QString &text, const ItemRights &rights,
                    QString *message, bool *written = nullptr);

// Whether the current row of a follow-up record holds anything but its contract number.
bool followUpRecordTyped(const Dataset &record);

} // namespace kv::statistics
