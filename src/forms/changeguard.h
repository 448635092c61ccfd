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
#include "data/rights.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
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

// The refusal of a command, or nullopt when it may go on: the approval lock of the switch,
// then the record rights (commandRefusal with ApprovalCheck::Switched and RightsCheck::Scope).
std::optional<QString> changeRefusal(const GuardContext &context, const RecordFacts &record,
                                     GuardAction action = GuardAction::Modify,
                                     const GuardTexts &texts = {});

// ---- the checks of a document editor's commands ----------------------------------------------
//
// A document editor assigns each command an approval check and a rights check; its table of
// CommandRules is data, and commandRefusal() is the one routine that runs a rule:
//
//   const CommandRule addLine{ApprovalCheck::Switched, "该报价已审批过，不能修改"};
//   const CommandRule pickPort{ApprovalCheck::Always, "该资料已审批，不能修改"};
//   const CommandRule print{ApprovalCheck::Required, "该报价单未审批过，请先审批。", RightsCheck::None};
//   if (auto r = commandRefusal(context, facts, addLine, texts)) → show *r and stop
enum class ApprovalCheck {
    None,     // approval does not matter
    Switched, // an approved record refuses while the kind's approval switch is on
    Always,   // an approved record refuses whatever the switch
    Required, // a record that is not approved refuses while the switch is on (output)
};
enum class RightsCheck {
    None,  // no rights check
    Right, // the modify right only
    Scope, // the modify right, then the modify scope (the record rights)
};
struct CommandRule {
    ApprovalCheck approval = ApprovalCheck::None;
    QString approvalMessage;            // the refusal of the approval check
    RightsCheck rights = RightsCheck::Scope;
};
// The refusal of a command by its rule: the approval check first, then the rights check
// (texts give the rights messages); nullopt when the command may go on.
std::optional<QString> commandRefusal(const GuardContext &context, const RecordFacts &record,
                                      const CommandRule &rule, const GuardTexts &texts = {});
// Whether a record's `zt` says it is approved (blanks around it ignored).
bool isApproved(const RecordFacts &record);

// ---- approval state of a document editor -------------------------------------------------------

// What the approval commands and the read-only state of an editor show for a record.
struct ApprovalState {
    bool readOnly = true;         // approved (by `zt` alone), no modify right, outside the scope
    bool approveEnabled = false;  // not approved and the person may approve
    bool withdrawEnabled = false; // approved and the person may approve
    bool visible = false;         // the approval buttons and the state show (the switch)
};
// The state from the editor's rights snapshot, the record and the person's approval flag
// of the kind. A modify scope that is none of "全部", "本部门", "本人" reads only.
ApprovalState approvalState(const GuardContext &context, const RecordFacts &record, bool mayApprove);
// The refusal of a withdrawal by another person than the approver (names compared without
// surrounding blanks): "请原审批人" + approver + "进行撤消操作。".
std::optional<QString> withdrawRefusal(const QString &currentUser, const QString &approver);

// Why the approve command may not run now (inside the command: the switch, the person's
// flag, the state); `title` names the kind ("报价单"). nullopt when it may.
std::optional<QString> approveRefusal(const QString &title, bool switchOn, bool mayApprove, const RecordFacts &record);
// Why the withdraw command may not run now (the switch, the flag, the state, the approver).
std::optional<QString> withdrawRefusal(const QString &title, bool switchOn, bool mayApprove, const RecordFacts &record,
                                       const QString &approver, const QString &currentUser);
// The header fields that approval (`zt`, `spr`, `sprq`) and withdrawal set.
QList<QPair<QString, QVariant>> approvalValues(const QString &approver, const QDate &today);
QList<QPair<QString, QVariant>> withdrawalValues();

// Whether an editor shows the record read-only: approved (by `zt` alone, whatever the
// switch), no modify right, or outside the modify scope.
bool recordReadOnly(const GuardContext &context, const RecordFacts &record);

} // namespace kv::forms
