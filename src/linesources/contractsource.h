#pragma once
// An earlier contract as a line source ("我的合同", TfrmMyContract): the contracts a document
// kind may draw lines from, the lines of one contract with what is already drawn from each
// (`qty3`) and what is still open (`qtybalance`), the initial ticks, and the export of the
// ticked lines into an open contract through its line target. No windows.
//
// One row per document kind (contractSourceKind): which contracts it lists, the reference
// scope, which balance it reads and the titles of the balance columns. A kind that gains the
// picker (warehouse slips, samples) adds its row here.
//
//   BoundQuery q = contractListQuery(DatabaseKind, {.documentKind = 5, .period = All});
//   ContractLines lines = readContractLines(db, 5, "E1", supplier, &err);
//   ContractExportOutcome o = exportToContract(db, target, chosen, lines, ExportMode::Overwrite);
#include "data/engine/db.h"
#include "linesources/linetarget.h"
#include "linesources/quotationsource.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kv::linesources {

// What a kind's picker lists and how.
struct ContractSourceKind {
    int documentKind = 0;
    QStringList types;             // cntr_type of the contracts listed
    QString refItem, refCategory;  // CheckRefrence's reference; empty: every contract of the types
    enum class Balance { Placed, Shipped, AllLinked, None } balance = Balance::Placed;
    QString placedType;            // Placed: the cntr_type of the contracts that draw lines
    bool linkedPage = false;       // page "关联的购货合同"
    bool chooseMode = true;        // "添加"/"覆盖" offered (else always "覆盖")
    QString quantityTitle, drawnTitle, balanceTitle; // columns 5, 6, 7
    QString usedUpText;            // the click on a used-up line's tick: "…,该商品已备好货."
};
// The row of a kind; nullopt for a kind the picker does not serve.
std::optional<ContractSourceKind> contractSourceKind(int documentKind);

struct ContractListRequest {
    int documentKind = 0;
    QuotePeriod period = QuotePeriod::RecentDays;
    QDate today;
    int recentDays = 0;   // yuqi.mrts
    QString search;       // a part of the number (% and _ literal); no period then
    QString scope;        // CheckRefrence's answer ("全部", "本部门", else own contracts)
};
// The contract list: every column of `contract` and the partner's name `customer`, by
// number, values bound.
BoundQuery contractListQuery(int dbKind, const ContractListRequest &request);

// The lines of the chosen contract with their balances.
struct ContractLines {
    bool purchaseLines = false;  // PurchaseLinesListed: the purchase lines placed for it (18, 19)
    QStringList columns;         // lower-case column names
    QList<QVariantList> rows;
    QList<bool> ticked;          // update_new, one per row
    int column(const QString &name) const { return int(columns.indexOf(name.toLower())); }
    QVariant value(int row, const QString &name) const;
    double balance(int row) const { return value(row, QStringLiteral("qtybalance")).toDouble(); }
};
// The lines of contract `number` for the kind: its cdetails columns, `qty3`, `qtybalance`
// (quantity − qty3), `gcprice1` (the catalogue's factory price), `rmbprice` and `ghs_id`
// (the price of `supplier` in othersupplier). Kinds 18 and 19 read the purchase lines placed
// for the export contract first and its own lines when there are none.
std::optional<ContractLines> readContractLines(const Db &db, int documentKind, const QString &number, const QString &supplier,
                                               DbError *err);
// The tick a line starts with: kind 5 a line with a balance not yet on a purchase contract,
// samples every line, the others a line with a balance; a used-up line when `allowZero`.
bool initialTick(int documentKind, double balance, const QString &psId, bool allowZero);
void setInitialTicks(ContractLines &lines, int documentKind, bool allowZero);
// Why a click may not tick a used-up line (nullopt: it may): "出口合同：" + number + the
// kind's text.
std::optional<QString> tickRefusal(int documentKind, const ContractLines &lines, int row);

enum class ExportMode { Add, Overwrite };

struct ContractExportOutcome {
    bool done = false;
    int lines = 0;
    QString message;   // the refusal or the success text ("合同:…的数据已导入.")
    bool asked = false; // a question was asked and answered no
};
// The purchase price of a line for a purchase contract: the export contract's expected
// purchase price when `yuqi.yjcgdj` is on, else the first price not 0 of the line's factory
// price, the supplier's price and the catalogue's.
double purchasePrice(bool expectedFirst, double yjcgdj, double gcprice, double supplierPrice, double cataloguePrice);

// Reads the rows of a bound query into `out` (lower-case columns), none ticked.
bool readInto(const Db &db, const QString &sql, const QVariantMap &params, ContractLines &out, DbError *err);
// Appends one line per ticked listed line, `fill` setting its values, counted in `out`; a row
// its rules refuse is dropped and the export stops with the reason.
bool appendTicked(Dataset &rows, const ContractLines &lines, ContractExportOutcome &out, const std::function<void(int)> &fill);
// The values of one new line, by field name (a field the lines lack is skipped).
using LineValues = QList<std::pair<const char *, QVariant>>;
// appendTicked with the values `valuesOf(listed row)`; when every line went in, the lines go
// to their first row and `out` is done with `doneMessage`.
bool appendLineValues(Dataset &rows, const ContractLines &lines, ContractExportOutcome &out,
                      const std::function<LineValues(int)> &valuesOf, const QString &doneMessage);
// The checks before lines go into a document: the document open, something ticked, the
// target's guard, and "覆盖" over existing lines confirmed.
bool mayExportInto(LineTarget &target, const ContractLines &lines, ExportMode mode,
                   const std::function<bool(const QString &)> &confirmOverwrite, ContractExportOutcome &out);

// Exports the ticked lines of contract `chosen` into the target's contract (kinds 5, 7, 13):
// refusals first (nothing ticked "没有选定任何商品", no supplier "请先输入供货厂商.", adding
// from another export contract, the target's guard); "覆盖" over existing lines asks
// `confirmOverwrite` first. Header fields through the header's rules, lines appended with
// their rules held, satellites queued into the editor's save with the new line ids. Nothing
// is written: the editor's save writes it all, its discard drops it.
ContractExportOutcome exportToContract(const Db &db, LineTarget &target, const QString &chosen, const ContractLines &lines,
                                       ExportMode mode, const std::function<bool(const QString &)> &confirmOverwrite = {});

// Exports the ticked lines of export contract `chosen` into the target's shipping document
// (kinds 18, 19): nothing ticked "没有选定任何商品", the target's guard; "覆盖" over existing
// lines asks `confirmOverwrite` first. The document takes the contract's partner, company,
// ports, terms and marks (its `cntr_id` the chosen number, or "A\B" when lines of B are
// added to a document of A), the cost row its freight, and one line per ticked line at the
// line's open balance. The contract's shipped mark is queued into the editor's save; the
// document is then saved by the target's saver when it has one ("出口合同:…的数据已导入."),
// else it waits for the editor's save, and its discard drops lines and mark alike.
ContractExportOutcome exportToShipping(const Db &db, LineTarget &target, const QString &chosen, const ContractLines &lines,
                                       ExportMode mode, const std::function<bool(const QString &)> &confirmOverwrite = {});

// Exports the ticked lines of purchase contract `chosen` into the target's warehouse slip
// (kind 16): nothing ticked "没有选定任何商品", the target's guard; "覆盖" replaces the slip's
// lines without asking (they come back on discard). The slip takes the contract's number,
// supplier and export contract; each ticked line its items, its names (the Chinese description
// as the slip's name and the Chinese name as its model), the contract quantity, unit, price
// and amount, and the settings' VAT and refund rates. Nothing is written: the editor's save
// writes it, its discard drops it ("合同:…的数据已导入.").
ContractExportOutcome exportToWarehouse(const Db &db, LineTarget &target, const QString &chosen, const ContractLines &lines,
                                        ExportMode mode);
// The settings' VAT and refund rates (yuqi.addtax, yuqi.taxrate) as a new warehouse-slip
// line takes them: {"addtaxrate", …}, {"taxrate", …}; empty values when there are no settings.
QVariantMap slipLineRates(const Db &db);

// The shipping document's header from export contract `number` read by key (partner, company
// with its English name and address as issuer and shipper, marks, ports, terms, the partner's
// country), its `cntr_id` := `numbers` ("A\B"), and the cost row's freight: what the contract
// picker and the commodity lists both put into a shipping document. False with the message
// when the contract cannot be read; nothing to do without an open header.
bool takeShippingHeader(const Db &db, LineTarget &target, const QString &number, const QString &numbers, QString *message);

// Exports the ticked lines of export contract `chosen` into the target's sample (kind 40):
// nothing ticked "没有选定任何商品", the target's guard, "覆盖" over existing lines asked
// first; the sample takes the contract's number and partner, each ticked line its item,
// names (the Chinese two crossed), factory item, unit, order and price. Nothing is written:
// the editor's save writes it, its discard drops it ("合同:…的数据已导入.").
ContractExportOutcome exportToSample(const Db &db, LineTarget &target, const QString &chosen, const ContractLines &lines,
                                     ExportMode mode, const std::function<bool(const QString &)> &confirmOverwrite = {});

} // namespace kv::linesources
