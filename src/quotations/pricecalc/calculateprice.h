#pragma once
// The export-price calculator of a quotation or an export contract: what the window sets up
// per document (captions, the volume field, the commission field, the history tabs), the six
// checks that a line and its header must pass before its calculated price may replace the
// export price, the commit over the ticked lines and the contract's freight total, and the
// item's earlier prices by the person's view scope. The price itself is the lines' rule
// (rules::priceBuildUp through the calculated field `price`); nothing here computes it.
//
//   const CalculatorSpec &spec = contractCalculator();
//   prepareCalculatorLines(lines);                  // ticks every line, trims the item numbers
//   if (auto p = firstProblem(lineChecks(header, lines, spec))) … say p->message, focus p->field
//   CalculatorResult r = applyCalculatedPrices(header, lines, spec);
#include "data/engine/boundquery.h"
#include "data/pricehistory.h"

#include <QList>
#include <QString>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::quotations {

// One history tab of the calculator: which history, the grouping fields (outermost first) and
// the section that keeps its grid's layout in main.ini.
struct CalculatorHistoryTab {
    History history;
    QStringList groupFields;
    QString layoutSection;
};

struct CalculatorSpec {
    QString formName;        // "TfrmCalculatePrice1" (quotation), "TfrmCalculatePrice" (contract)
    QString linesPage;       // "商品明细" / "商品明细列表"
    QString exportPriceCaption; // "当前报价单出口价" / "当前合同出口单价"
    QString question;        // asked before the prices are replaced
    QString volumeField;     // the carton volume: "meas" (quotation lines), "measctn" (contract lines)
    QString commissionField; // the header's commission rate: "crate" / "commission"
    bool takesFreight = false; // the contract's `freight` takes the total freight and insurance
    QList<CalculatorHistoryTab> tabs;
};
const CalculatorSpec &quotationCalculator();
const CalculatorSpec &contractCalculator();

// What the six checks read: the line's packing and purchase price, the header's rates and
// freight basis.
struct CalculatorInputs {
    double qtyctn = 0, gcprice = 0, rate = 0, usdrate1 = 0, volume = 0, grsctn = 0;
    QString frtway;
};
CalculatorInputs calculatorInputs(const Dataset &header, const Dataset &lines, const CalculatorSpec &spec);

struct CalculatorProblem {
    QString message; // "每箱数量不能为零." …
    QString field;   // the field the focus goes to
    bool onHeader = false;
};
// The first failing check, in the order the window checks them; nullopt when the line passes.
std::optional<CalculatorProblem> firstProblem(const CalculatorInputs &in);

// Opening: every line ticked (`update_new`) and its item numbers without surrounding blanks,
// as pending edits of the lines; the current line stays current.
void prepareCalculatorLines(Dataset &lines);

// A ticked line that kept its price, with the reason.
struct SkippedLine {
    double item = 0;
    QString gsitem;
    QString reason;
};
struct CalculatorResult {
    int updated = 0;                 // ticked lines that took their calculated price
    QList<SkippedLine> skipped;      // ticked lines that failed a check
    std::optional<double> freight;   // the contract's new `freight` (takesFreight only)
};
// The number of ticked lines.
int tickedLines(Dataset &lines);
// Every ticked line that passes the checks takes its calculated `price` as `unitprice`; a
// contract's `freight` becomes the total freight and insurance of every line. Edits only:
// the caller writes or keeps them.
CalculatorResult applyCalculatedPrices(Dataset &header, Dataset &lines, const CalculatorSpec &spec);
// The lines named after an update ("以下选定的商品未更新出口单价：" and each line's reason).
QString skippedText(const QList<SkippedLine> &skipped);

// Σ quantity × freight + Σ quantity × premium, rounded to 0.01 half to even.
struct FreightShare {
    double quantity = 0, freight = 0, premium = 0;
};
double contractFreightTotal(const QList<FreightShare> &lines);

// The scope of the histories by the person's view scope: 0, 1 and 4 none; 2 the department;
// 3 and any other value the person's own records (header alias `a`).
BoundQuery calculatorHistoryScope(int viewScope);

} // namespace kv::quotations
