#pragma once
// What the purchase contract editor decides without windows: the command checks of its three
// kinds, captions and labels, the generated shipping marks (MakeSide), the cost per export
// dollar (CalculateCost), the link of purchase lines to the export lines they serve (the
// lookup, the rate box, the stamp, the unlinking) and the deletion of a contract.
//
//   const lists::DocumentKind &k = purchaseSpecFor(contract.str("cntr_type"));
//   if (auto r = purchaseCommandRefusal(k, PurchaseCommand::AddLine, context, RecordFacts::of(contract)))
//       → show *r and stop
#include "contracts/contractcommon.h"
#include "contracts/purchase/kind.h"
#include "data/rules/quotation.h"
#include "forms/changeguard.h"
#include "forms/fieldshow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
namespace rules {
class ContractLineSummary;
}
}

namespace kv::contracts {

// The refusal of a command on a purchase-side contract, or nullopt. A command outside the
// kind's table is refused ("该功能不适用于…"). The rate box refuses another person's contract
// with "您没有修改本单数据的权限。".
std::optional<QString> purchaseCommandRefusal(const lists::DocumentKind &kind, PurchaseCommand command,
                                              const forms::GuardContext &context, const forms::RecordFacts &record);

// ---- captions ---------------------------------------------------------------------------------

// The subject of a mail to the partner: "购货合同:" + the trimmed number, for every kind.
QString purchaseMailSubject(const QString &number);

// HidePrice as the needs of the line columns (forms/fieldshow.h): the export prices (出口单价,
// 汇率, 出口金额) need the price right, the sales flag and the setting `showckprice`; 单价 and
// 金额 the price right and, where they are what we pay (not on sales contracts), the purchase
// flag. The cost and profit per export dollar need the profit flag or the general manager's
// level (Sees::ProfitOrManager).
QHash<QString, forms::Sight> purchaseColumnSights(const lists::DocumentKind &kind);
// Whether export prices show on a contract of the kind (Sees::ExportPrice): the setting
// `showckprice`, where the contract's prices are what we pay for an export (never on a sales
// contract, which serves no export contract).
bool exportPricesShown(const lists::DocumentKind &kind, bool showckprice);

// ---- shipping marks ---------------------------------------------------------------------------

// One row of a contract's mark set (cntrmark), in `xh` order.
struct MarkRow {
    QString description;
    QString category; // "无", "客户订单", … "条形码"; empty counts as "无"
};
// The values of one line that marks can show.
struct MarkLine {
    QString orderId, gsitem, khitem, commodity, description, color, codebar2, unit, packunit;
    double grsctn = 0, netctn = 0, length = 0, width = 0, height = 0, qtyctn = 0, inner = 0, packnum = 0;
};
// MakeSide: one mark text of a line: per row its description, then for a known category but
// "无" a blank and the line's value (numbers in their plain form, units of the contract's
// `metric`: "KGS"/"LBS", "CM"/"IN"), then CR LF; a row of an unknown category adds only the
// line break.
QString MakeSide(const QList<MarkRow> &rows, const MarkLine &line, const QString &metric);
MarkLine markLineOf(const Dataset &lines);
QList<MarkRow> markRowsOf(const Dataset &marks);
// The four mark fields of a line, by leibie 1 to 4.
QStringList markFields();

// ---- the export contract ----------------------------------------------------------------------

// What a purchase contract takes from the export contract it serves; empty values (rate and
// commission 0) when it names none or one that does not exist.
struct ExportSide {
    QString buyer, currency;
    double rate = 0, commission = 0;
};
// The export contract `wxht` (bound; an empty number reads nothing).
std::optional<ExportSide> readExportSide(const Db &db, const QString &wxht, DbError *err);

// CalculateCost of a purchase-side contract on plain values: the sums of its lines to four
// decimals (amount, export amount, refund); with them and the export contract the estimate
// (rules::contractEstimate) and the cost per export dollar (rules::contractCosts), emptied
// when it cannot be computed. Sales and processing contracts take the sums, no cost.
struct PurchaseSums {
    double amount = 0, ckamt = 0, ghtax = 0;
};
// The sums of the lines held, as the lines' summary keeps them.
PurchaseSums purchaseSums(rules::ContractLineSummary &lines);
struct PurchaseCostFigures {
    rules::Opt amount; // empty without lines (or when they sum to 0)
    double ckamt = 0, ghtax = 0;
    ExportSide side;
    rules::FieldUpdate cost;
    rules::Opt profitExpected, profitActual;
};
PurchaseCostFigures purchaseCostFigures(const PurchaseSums &sums, const ExportSide &side, rules::ContractEstimateInput header);
// CalculateCost on the header's current row with the sums of its lines: reads the export
// contract, sets each stored figure where it differs. Nothing is written to the database.
// False (with `err`) when the export contract could not be read.
bool CalculateCost(Dataset &header, const PurchaseSums &sums, DbError *err);

// "获取对应出口合同关联行号": the export lines of `wxht` by their trimmed company and customer
// item numbers (ignoring case) and their customer order as stored; the first line (by id)
// of a key wins. One bound query.
class ExportLineIndex {
public:
    bool load(const Db &db, const QString &wxht, DbError *err);
    // The id of the export line for a purchase line's values, or nullopt.
    std::optional<qint64> find(const QString &gsitem, const QString &khitem, const QString &orderId) const;
    int size() const { return int(ids_.size()); }

private:
    QHash<QString, qint64> ids_;
};
// Sets `xvhao` of every line held that finds its export line (the export line's id, by which
// the data module shows its price); the others keep theirs. Returns how many changed.
int linkExportLines(Dataset &lines, const ExportLineIndex &index);

// The rate box: the number typed, or nullopt for text that is no number above 0.
std::optional<double> parseRate(const QString &text);
// The unit price of a line at rate r: round(r × ckprice, prcsize) half to even for prcsize 1
// to 4; nullopt for other prcsize (the rate rule of the lines then applies alone) or without
// an export price.
std::optional<double> ratePrice(double rate, double ckprice, int prcsize);
// Every line held takes the rate and its price (ratePrice).
void applyRate(Dataset &lines, double rate, int prcsize);

// The stamp of every line held before the save: marks (when `mkcategory`), wxht,
// supplier_id = cust_id, ps_id = cntr_id, update_new.
struct MarkSets {
    QList<MarkRow> rows[4];
};
void stampLines(Dataset &lines, const Dataset &header, const MarkSets *marks);

// ---- unlinking and deleting -------------------------------------------------------------------

// Frees the export lines that deleted lines of contract `number` (factory `factory`, export
// contract `wxht`) served: by the line's `xvhao`, or without one by its item among the
// export contract's lines, unless a remaining line of the contract still serves it. Inside
// the caller's transaction, after the lines are written.
bool unlinkDeletedLines(const Db &db, const QString &number, const QString &factory, const QString &wxht,
                        const QList<DeletedLine> &deleted, DbError *err);
// Deletes the contract and everything of it (deleteContractRows) and frees every export line
// that names it and its factory, inside the caller's transaction.
bool deletePurchaseContractRows(const Db &db, const QString &number, const QString &factory, DbError *err);

} // namespace kv::contracts
