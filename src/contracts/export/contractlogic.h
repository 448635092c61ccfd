#pragma once
// What the export contract editor decides without windows: the command checks of its kinds,
// captions, the cost or profit test of approval, review, the line commands (add, insert,
// order, the side rows of deleted lines), own line numbers and the deletion of a contract.
//
//   const lists::DocumentKind &k = contractSpecFor(contract.str("cntr_type"));
//   if (auto r = commandRefusal(k, ContractCommand::AddLine, context, RecordFacts::of(contract)))
//       → show *r and stop
#include "contracts/export/kind.h"
#include "forms/changeguard.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::contracts {

// The refusal of a command on a contract, or nullopt. A command outside the kind's table is
// refused ("该功能不适用于…").
std::optional<QString> commandRefusal(const lists::DocumentKind &kind, ContractCommand command,
                                      const forms::GuardContext &context, const forms::RecordFacts &record);

// The window caption: "出口合同--" / "进口合同--" + the trimmed number, "(只读)" before "--"
// when read-only; a proforma invoice "合同管理".
QString windowCaption(int moduleCode, bool readOnly, const QString &number);
// The partner's captions of the header: import contracts name the supplier.
QString partnerIdCaption(int moduleCode);
QString partnerNameCaption(int moduleCode);
// The subject of a mail to the contract's customer: "S/C:" + the trimmed number.
QString mailSubject(const QString &number);

// ---- approval -------------------------------------------------------------------------------

// The company's limits in `yuqi`.
struct ApprovalLimits {
    QString costMethod;     // "每美元成本": the cost test; anything else the profit test
    bool forecast = false;  // yc: the forecast figures instead of the actual ones
    double cost = 0;        // highest cost per dollar
    double profit = 0;      // lowest profit per dollar (yingli)
};
// The contract's figures; an empty one is nullopt.
struct ApprovalFigures {
    std::optional<double> cost, yccost;      // actual and forecast cost per dollar
    std::optional<double> profit, profitExpected; // 实际盈亏, 预计盈亏
};
ApprovalLimits approvalLimits(const Dataset &yuqi);
ApprovalFigures approvalFigures(const Dataset &contract);
// The cost or profit test of approving an export contract (module code 4) by a person of
// `level`: levels 0 and 1 (administrator, general manager) and the other kinds pass; any
// other level is tested. Equal passes; an empty figure fails with a message saying so.
std::optional<QString> costTestRefusal(int moduleCode, int level, const ApprovalLimits &limits,
                                       const ApprovalFigures &figures);

// ---- review ---------------------------------------------------------------------------------

// Which review button shows: for the person with the kind's review flag, "审核" while
// nobody reviewed and its withdrawal after; nothing on an approved contract or without the
// flag. A proforma invoice has no review.
struct ReviewButtons {
    bool review = false;
    bool withdraw = false;
};
ReviewButtons reviewButtons(int moduleCode, bool reviewFlag, bool approved, const QString &reviewer);
// The kind's review flag (cksh, jksh), or nullopt.
std::optional<Right> reviewFlag(int moduleCode);
// Another person than the reviewer may not withdraw the review.
std::optional<QString> withdrawReviewRefusal(const QString &reviewer, const QString &currentUser);

// ---- lines ----------------------------------------------------------------------------------

// The number of a line inserted before the line numbered `current`: current − 0.01.
double insertedItem(double current);
// Appends a line after the current one (held until the save): the contract's number and
// order, unit and price unit copied from the current line, ticked for the catalogue update,
// numbered by the next free number over stored and held lines (1 for the first line). The
// new line is current afterwards. False (with `err`) when the stored lines cannot be read.
bool addLine(Dataset &lines, const Dataset &header, DbError *err);
// Inserts a line before the current one (held until the save), numbered insertedItem() of
// it, with the same values as addLine takes. Without a current line it adds one.
bool insertLine(Dataset &lines, const Dataset &header, DbError *err);
// The lines' query and client order by the header's `paixv`: "公司货号" by the company
// item number, anything else by line number.
QString lineOrderSql(const QString &paixv);
// SetOrder: opens the lines in that order, or, when they hold unsaved changes, orders the
// rows held, so that sorting never writes nor drops an edit.
bool SetOrder(Dataset &lines, const QString &paixv, DbError *err);
// The side rows of one line by its id: delivery rows, assortment plans, size names, production
// requirements, packing materials and order assortments; inside the caller's transaction.
bool deleteLineSideRows(const Db &db, const QVariant &lineId, DbError *err);
// Lines of the contract whose `xvhao` is 0 or empty take their own `id` (purchase lines
// refer to export lines by it); inside the caller's transaction.
bool numberOwnLines(const Db &db, const QString &number, DbError *err);

// ---- columns ----------------------------------------------------------------------------------

// What decides which price columns and figures a person sees (HidePrice).
struct ColumnRights {
    bool priceRight = false;        // the editor's rights: see prices
    bool showPurchasePrice = false; // yuqi.showghprice
    bool xiaoshou = false, showjhamt = false, caigou = false, yingkui = false; // the person's flags
};
struct HiddenFields {
    QSet<QString> columns;      // line fields whose columns are hidden
    bool profitFields = false;  // the header's cost and profit figures
};
HiddenFields hiddenFields(const ColumnRights &r);
// ChangeMetric: the captions of the carton and total measure columns by the header's system.
QList<QPair<QString, QString>> measureCaptions(const QString &metric);

// ---- the contract as a whole ----------------------------------------------------------------

// Why the contract may not be deleted: purchase contracts or purchase lines that name it in
// `wxht`, listed by number; nullopt when none does (or with `err` when they cannot be read).
std::optional<QString> deleteRefusal(const Db &db, const QString &number, DbError *err);
// Deletes the contract with its lines, attachments, delivery rows, sizes, assortment plans,
// requirements, packing materials, marks and order assortments, inside the caller's
// transaction. A shipping document's assortments ("发票") of the same number stay.
bool deleteContractRows(const Db &db, const QString &number, DbError *err);

} // namespace kv::contracts
