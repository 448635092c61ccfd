#pragma once
// Field rules of quotation and contract datasets. Header values come from the line
// dataset's master (the header dataset); the record's own kind (`price.category`,
// `contract.cntr_type`) decides the branches, never the current page.
#include "data/engine/dataset.h"
#include "data/engine/datasetchanges.h"
#include "data/rules/contract.h"
#include "data/rules/quotation.h"
#include "data/rules/rulecontext.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

namespace kv::rules {

// Pricing parameters of a header row; `commissionField` is "crate" on quotations and
// "commission" on contracts.
PriceParams priceParams(const Dataset &header, const QString &commissionField);

// The forecast rates of a quotation or contract header: its currency's rates for the month
// of its delivery date into yjrate and yjusdrate (a rate without a value keeps the field).
void setForecastRates(Dataset &header, const RuleContext &ctx);

// Quotation and inquiry lines (adodtstPricelst).
void installQuotationLineRules(Dataset &lines, const RuleContext &ctx);
// Contract lines of every kind (adodtstCdetails).
void installContractLineRules(Dataset &lines, const RuleContext &ctx);
// Contract header (adodtstContract): one estimate.
void installContractHeaderRules(Dataset &header, Dataset *lines, const RuleContext &ctx);
// The contract list page's dataset (adodtstContract1): the editor's estimate as calculated
// fields, and the salesman's department. Its partner and currency are not edited there, so
// they have no rules.
void installContractListPageRules(Dataset &list, const RuleContext &ctx);
// Satellites of a contract line (delivery rows, assortment plans): a new row belongs to the
// current line: its contract, item and line id (a line not saved yet gives its id to the
// row when the contract is saved).
void installContractLineSatelliteRules(Dataset &satellite, const Dataset *contract, const Dataset *lines,
                                       const RuleContext &ctx);
// The estimate's inputs from a contract header row (the currency's dollar rate through ctx).
ContractEstimateInput contractEstimateInput(const Dataset &header, const RuleContext &ctx = {});
// The sums of the contract lines that the dataset holds, unsaved ones included. With the
// rule context of the lines' rules (`ctx`), the calculated figures are computed from each
// row's values in place, as the line rule computes them; without it they are read from the
// rows' calculated fields (which computes and keeps every field of every row).
ContractLineSums contractLineSums(const Dataset &lines, const RuleContext *ctx = nullptr);
// The sum of the lines' export amounts (the calculated field ckamt: each line's quantity at
// the price of the export line it serves, per that line's price unit), the same two ways: with
// the lines' rule context computed from each row's values in place, without it read from the
// rows' calculated field.
Real contractExportAmountSum(const Dataset &lines, const RuleContext *ctx = nullptr);
// The sums of a contract's lines with the lines' rule context (contractLineSums,
// contractExportAmountSum), kept between calls while nothing they are computed from changed:
// the lines and the export lines they look up told no change (DatasetChanges), the contract's
// kind and the VAT rate are the same and the lines' rules are on. An editor's activation that
// finds nothing changed sums nothing again.
class ContractLineSummary {
public:
    ContractLineSummary(const Dataset &lines, const RuleContext &ctx);
    ContractLineSums lineSums();
    Real exportAmount();

private:
    struct Key {
        quint64 mark = 0;
        ContractKind kind = ContractKind::Other;
        Real vat = 0;
        bool operator==(const Key &) const = default;
    };
    template <class T>
    struct Kept {
        Key key;
        T value;
    };
    // Whether `kept` still holds; the key of now in `now`.
    template <class T>
    bool holds(const std::optional<Kept<T>> &kept, Key *now) const;

    QPointer<const Dataset> lines_;
    RuleContext ctx_;
    DatasetChanges changes_;
    std::optional<Kept<ContractLineSums>> sums_;
    std::optional<Kept<Real>> exportAmount_;
};
// The sums of a quotation's lines (amount, expected purchase amount, expected refund), the
// figures computed in place as the line rule computes them; `ctx` gives the VAT rate.
struct QuotationLineSums {
    Real amount = 0, yjghamt = 0, tax = 0;
};
QuotationLineSums quotationLineSums(const Dataset &lines, const RuleContext &ctx);
// The same sums kept line by line between calls: a line is computed again only when the lines
// told a change of its row that may have changed what its figures are computed from (a value
// of one of those fields, any value of an added row or an edit undone: not a remark); rows
// read again, lines added or removed out of order, edits seen while the controls are still
// off, another VAT rate or the rules turned on or off compute every line again. The lines'
// figures are added in order, so the sums are those of quotationLineSums to the last digit;
// while the lines told nothing since the last sums, those are given again.
class QuotationLineSummary : public QObject {
public:
    QuotationLineSummary(const Dataset &lines, const RuleContext &ctx);
    QuotationLineSums sums();
    // How many lines the last sums() computed; the others' figures were kept.
    int linesComputed() const { return computed_; }

private:
    void mark(int first, int last);
    // Whether the change that the lines are telling may have changed a line's figures.
    bool figuresTold() const;
    QPointer<const Dataset> lines_;
    RuleContext ctx_;
    std::vector<QuotationLineSums> figures_; // each line's figures, in the lines' order
    std::vector<bool> changed_;
    bool everyLine_ = true;
    // The last sums, while the lines told no change since (a save that changed none of them).
    QuotationLineSums total_;
    bool totalHolds_ = false;
    Real vat_ = 0;
    bool rules_ = false;
    int computed_ = 0;
};
// CalculateCost on the header's current row (contractCostFigures): sets each stored figure
// where it differs from what the row holds, so an unchanged contract stays unchanged.
// Nothing is written to the database.
void calculateContractCost(Dataset &header, const ContractLineSums &sums);
// Gives the contract's delivery date (`delivery`, nothing when null) to the lines of contract
// `number` without one, in the database: one statement after the save has written the lines
// (the editor reads its lines again after the save).
bool stampLineDelivery(const Db &db, const QString &number, const QVariant &delivery, DbError *err);

} // namespace kv::rules
