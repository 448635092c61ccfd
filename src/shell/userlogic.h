#pragma once
// The rules of user and rights administration, without windows: who may run the system
// commands, the default rights of a person, the tri-state ticks of the permission tree, the
// guard that keeps one system administrator, handing one person's records to another,
// copying rights, and saving the user window's edits in one transaction.
//
// Every change that writes runs in one transaction with every value bound; a refusal comes
// back as a message text (empty: allowed).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace kv {

class Dataset;
class Db;
struct DbError;

namespace users {

// ---- positions ---------------------------------------------------------------------------

// The positions that user management offers, in its order.
const QStringList &positions();
// "系统管理员" (blanks around the text ignored).
bool isAdministrator(const QString &position);
// The positions that open user management, approvals and the data exchange: 系统管理员, 总经理.
bool isExecutive(const QString &position);
// Whether the signed-in person may run backup, compaction and the exchange of partner data.
bool mayMaintainData();
QString maintenanceRefusedText(); // "只有系统管理员或总经理可以使用该功能。"

// ---- default rights -----------------------------------------------------------------------

enum class GrantResult { Granted, AlreadyHad, Failed };
// Gives the person the complete default permit and reference rows in one transaction; a
// person who already has permit rows keeps them (AlreadyHad).
GrantResult grantDefaultRights(const Db &db, const QString &personId, DbError *err);
QString alreadyHasRightsText(); // what the user is told for AlreadyHad
// Deletes all permit and reference rows of the person in one transaction.
bool deleteRights(const Db &db, const QString &personId, DbError *err);

// ---- ticks of the permission tree ----------------------------------------------------------

// The five check columns of a permit row, in the order of the tree's columns.
enum class PermitFlag { Enter, New, Modify, Export, Price };
inline constexpr int PermitFlagCount = 5;
const QStringList &permitFlagFields(); // "enter", "new", "modify", "export", "price"

// One row of a person's permission tree. A flag without a value is shown half-ticked.
struct PermitNode {
    int kId = 0;
    int pId = 0;
    QString item;
    QString category;
    std::array<std::optional<bool>, PermitFlagCount> flags{};
};

// The user ticks or clears `flag` of node `index`; the new state is the opposite of the
// current one, where a box without a value counts as cleared. The root sets every row; a
// group (a row under the root, or "商品资料管理") sets every row of its category and leaves
// the root without a value (shown half-ticked); any other row changes itself only: a group's
// own row changes only when the group is ticked. Returns the indexes of the nodes whose flag
// changed.
std::vector<int> toggleFlag(std::vector<PermitNode> &nodes, int index, PermitFlag flag);

// ---- the last system administrator ------------------------------------------------------

// A person of the user window as stored and as edited.
struct PersonState {
    QString id;
    QString name;
    QString storedPosition; // as read from the database (empty for a new person)
    QString position;       // as edited
    bool isNew = false;
    bool deleted = false;
};
// The refusal when the edits would leave no system administrator (deleted, or moved to
// another position); "" when they keep at least one. The check is by position, not by name.
QString administratorRefusal(const std::vector<PersonState> &persons);
// Numbers and names must be filled and unique; "" when they are.
QString personRefusal(const std::vector<PersonState> &persons);

// ---- handing records to another person ------------------------------------------------------

enum class RecordKind {
    ExportContract, PurchaseContract, ImportContract, SalesContract, Quotation, Inquiry,
    Commodity, Customer, Supplier, Document, Fax, CostSheet,
};
struct KindInfo {
    RecordKind kind;
    QString caption;        // the choice on the page ("出口合同", "客户资料", …)
    QString table;
    QString kindColumn;     // the column that tells the kind apart in a shared table ("" none)
    QString kindValue;
    QString approverColumn; // "spr", "shr" for documents, "" for kinds without approval
    QString noun;           // how the questions name the records ("报价单", "成本核算单")
};
const std::vector<KindInfo> &recordKinds(); // the twelve kinds, in the page's order
const KindInfo &kindInfo(RecordKind kind);

enum class NameColumn { Salesman, Approver };
// The distinct names stored on that kind's records (no empty names), sorted.
QStringList storedNames(const Db &db, RecordKind kind, NameColumn column, DbError *err = nullptr);
QString salesmanQuestion(RecordKind kind, const QString &oldName, const QString &newName);
QString approverQuestion(RecordKind kind, const QString &oldName, const QString &newName);

struct Reassignment {
    RecordKind kind = RecordKind::ExportContract;
    bool moveSalesman = false;
    QString oldSalesman, newSalesman; // the new person's department goes with the records
    bool moveApprover = false;
    QString oldApprover, newApprover;
};
struct ReassignCounts {
    int salesman = 0;
    int approver = 0;
};
// Rewrites the chosen parts in one transaction: salesman and department of the records of
// the old salesman, and the approver (reviewer of documents) of the old approver's records.
// The new persons must exist. False with `err` set when anything fails (nothing changed).
bool reassign(const Db &db, const Reassignment &r, ReassignCounts *counts, DbError *err);
// "调整完毕：…" with the count of each part that ran (0 when no record matched), or
// "调整完毕。" when no part ran.
QString reassignMessage(const Reassignment &r, const ReassignCounts &counts);

// ---- copying rights -----------------------------------------------------------------------

struct CopyCounts {
    int permits = 0;
    int references = 0;
};
// "" when the copy may run: both persons chosen, different, and stored.
QString copyRefusal(const Db &db, const QString &sourceId, const QString &targetId);
// Replaces the target's permit and reference rows by copies of the source's in one
// transaction; on failure the target keeps its rows.
bool copyRights(const Db &db, const QString &sourceId, const QString &targetId, CopyCounts *counts,
                DbError *err);

// ---- passwords given by the administrator ------------------------------------------------

// True when the person signs in with a password that an administrator set.
bool mustChangePassword(const Db &db, const QString &personId);
// The refusal of an initial password ("" when it may be used): not empty, typed twice alike.
QString initialPasswordRefusal(const QString &password, const QString &confirm);

// ---- saving the user window -------------------------------------------------------------------

// A batch dataset of the one settings row `yuqi` (not opened). The row has no key of its
// own: a write names it by all the values it was read with.
Dataset *settingsRow(const Db &db, QObject *parent);

// The user window's own datasets (any may be null).
struct AdminData {
    Dataset *departs = nullptr;
    Dataset *persons = nullptr;
    Dataset *settings = nullptr;
    Dataset *numbering = nullptr;
    Dataset *permits = nullptr;
    Dataset *references = nullptr;
    QStringList deletedPersonIds; // stored persons deleted in the window (their rights go too)
};
// The persons as stored (read now) and as the person dataset holds them (for the checks
// above); the persons in `deletedPersonIds` count as deleted.
std::vector<PersonState> personStates(const Db &db, const Dataset &persons, const QStringList &deletedPersonIds);
// A department that is deleted while a person still belongs to it; "" when there is none.
QString departmentRefusal(const Db &db, const Dataset &departs, const Dataset &persons);
// Checks the edits and writes them all in one transaction: numbering rules, departments,
// persons (a deleted person's rights rows go with him), the settings row, the rights rows,
// then the initial passwords (person id → salted hash; the person must change it). False
// with `err` set when refused or failed; the edits stay pending.
bool saveAdministration(const Db &db, const AdminData &data, const std::map<QString, QString> &initialHashes,
                        DbError *err);
bool hasPendingEdits(const AdminData &data);
void cancelEdits(const AdminData &data);

} // namespace users
} // namespace kv
