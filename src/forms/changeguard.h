#pragma once
// The change guard of the editors: one routine that a command which changes a record runs
// before it touches anything, and the read-only decision that follows from the same facts.
//
// The guard stops at the first refusal, in this order:
//   1. the approval lock: only while the approval switch of the record's kind is on and the
//      record's `zt` is "已审批" ("该报价已审批过，不能修改", or the delete wording);
//   2. the modify right of the editor's own item ("您没有修改数据的权限。");
//   3. the modify scope: "本部门" against the record's `depart` (the same message), "本人"
//      against its `salesman` (the own-records message of the kind). A scope that is none of
//      "全部", "本部门", "本人" refuses: an unknown scope changes nothing.
// Further checks of a kind (a reviewed shipping document, a locked customer) come before or
// after through GuardTexts::extra.
//
// The facts are values: the rights snapshot the editor took when it opened (never the
// globals that the last page left), the login context and the record's own fields.
#include "shell/rights.h"

#include <QString>
#include <functional>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::forms {

inline const QString kApproved = QStringLiteral("已审批");
// The lock of master records (a partner's `lock`, a commodity's `zt`).
inline const QString kLocked = QStringLiteral("已锁定");

// How an editor with a record lock stands: read-only or not, which of lock and unlock may be
// pressed, and its caption. Each kind decides it by its own table (partnerlogic.h,
// commoditylogic.h).
struct EditorState {
    bool readOnly = true;
    bool lockEnabled = false;
    bool unlockEnabled = false;
    QString caption;
};

// What the guard reads of the record.
struct RecordFacts {
    QString zt;        // approval state ("已审批", "未审批", …)
    QString depart;    // the record's department
    QString salesman;  // the record's salesman (a person's name)
    // Reads the three fields of a dataset's current row (missing fields read empty).
    static RecordFacts of(const Dataset &ds, const QString &ztField = QStringLiteral("zt"),
                          const QString &departField = QStringLiteral("depart"),
                          const QString &salesmanField = QStringLiteral("salesman"));
};

// Who asks and with which rights.
struct GuardContext {
    ItemRights rights;             // the editor's snapshot of its own item
    QString currentDepart;         // the person's department
    QString currentUser;           // the person's name
    bool approvalSwitch = false;   // the approval switch of the record's kind in `yuqi`
    // The login context's department and name with a rights snapshot.
    static GuardContext current(const ItemRights &rights, bool approvalSwitch = false);
};

enum class GuardAction { Modify, Delete };

// The texts of one kind of record.
struct GuardTexts {
    QString approvedModify = QStringLiteral("该资料已审批过，不能修改");
    QString approvedDelete = QStringLiteral("该资料已审批过，不能删除");
    QString noRight = QStringLiteral("您没有修改数据的权限。");
    QString otherDepart = QStringLiteral("您没有修改数据的权限。");
    QString notOwn = QStringLiteral("您没有修改本单数据的权限。");
};

// Whether the modify scope lets the person change a record of that department and salesman.
// "全部" always; "本部门" for the person's department; "本人" for the person's own records;
// any other scope text never. Blanks around the texts are ignored.
bool withinModifyScope(const QString &modifyScope, const RecordFacts &record,
                       const QString &currentDepart, const QString &currentUser);

// The refusal of a command, or nullopt when it may go on.
std::optional<QString> changeRefusal(const GuardContext &context, const RecordFacts &record,
                                     GuardAction action = GuardAction::Modify,
                                     const GuardTexts &texts = {});

// Whether an editor shows the record read-only: approved (by `zt` alone, whatever the
// switch), no modify right, or outside the modify scope.
bool recordReadOnly(const GuardContext &context, const RecordFacts &record);

} // namespace kv::forms
