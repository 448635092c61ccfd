#pragma once
// `TfrmCalculatePrice` ("计算价格"): the export-price calculator of the open quotation (set up as
// `TfrmCalculatePrice1`) or export contract (`TfrmCalculatePrice`). It edits the inputs of the
// lines' price rule (the header's rates, freight, fee, profit, insurance and commission; the
// current line's packing and purchase price), shows the rule's figures, lists the lines with
// their tick "选定", shows the item's earlier quoted, contracted and shipped prices, and on "计算"
// puts the calculated price into the export price of the ticked lines (calculateprice.h).
//
// It works on the lines the editor holds. Nothing is written when it opens: the ticks and the
// trimmed item numbers are pending edits. Contract lines stay pending for the editor's save;
// quotation lines, written when posted elsewhere, are held while the window is open and
// written in one transaction by "计算" and when the window closes. The lines' catalogue
// look-ups wait while it is open (ImportingRows, these lines only).
//
//   CalculatorRequest r{.spec = &contractCalculator(), .header = contract, .lines = lines,
//                       .viewScope = rights().viewScope, .purchase = caigou, .sales = xiaoshou};
//   TfrmCalculatePrice::run(this, r);   // modal; true when prices were replaced
#include "quotations/pricecalc/calculateprice.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QPushButton;
class QTabWidget;
class QTreeView;

namespace kv {
class Dataset;
class DatasetModel;
class GroupModel;
class HeldLines;
namespace forms {
class Form;
class LineGrid;
}
}

namespace kv::quotations {

struct CalculatorRequest {
    const CalculatorSpec *spec = nullptr;
    Dataset *header = nullptr;
    Dataset *lines = nullptr;
    int viewScope = 9;      // the editor's own view scope (ItemRights::viewScope)
    bool purchase = false;  // `caigou`: the purchase price and the rate
    bool sales = false;     // `xiaoshou`: the cost, the rate, the export price and the estimate
};

class TfrmCalculatePrice : public QDialog {
    Q_OBJECT
public:
    TfrmCalculatePrice(QWidget *parent, const CalculatorRequest &request);
    ~TfrmCalculatePrice() override;
    static bool run(QWidget *parent, const CalculatorRequest &request);

    // "计算": the checks, the question, the prices of the ticked lines; true when they changed.
    bool calculate();
    void previousLine();
    void nextLine();
    // Reads the history of the current line's item on the history tab shown (none while the
    // history page is hidden).
    void showHistory();

    forms::Form *headerForm() const { return headerForm_; }
    forms::Form *lineForm() const { return lineForm_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    // The history page is made when it is first shown (or asked for here).
    QTabWidget *historyTabs();
    QTreeView *historyView(int tab);
    Dataset *historyRows(int tab);
    QPushButton *previousButton() const { return previous_; }
    QPushButton *nextButton() const { return next_; }
    QPushButton *calculateButton() const { return calculate_; }

    void done(int result) override;

private:
    struct HistoryTab;
    QWidget *buildFields();
    QWidget *buildLinesPage();
    void buildHistoryPage();
    void lineMoved();
    // What is typed into the fields and the list reaches the lines and the header.
    void commitEdits();
    // Writes the held quotation lines in one transaction; false after a message.
    bool writeHeld();
    void saveLayouts();

    CalculatorRequest request_;
    const CalculatorSpec &spec_;
    QPointer<Dataset> header_, lines_;
    bool updated_ = false;
    std::unique_ptr<HeldLines> held_;
    std::shared_ptr<const void> lineShown_; // the line whose history the window shows (Dataset::RowToken)
    forms::Form *headerForm_ = nullptr;
    forms::Form *lineForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QWidget *historyPage_ = nullptr;    // holds historyTabs_ once made
    QTabWidget *historyTabs_ = nullptr;
    std::vector<std::unique_ptr<HistoryTab>> histories_;
    QPushButton *previous_ = nullptr;
    QPushButton *next_ = nullptr;
    QPushButton *calculate_ = nullptr;
};

} // namespace kv::quotations
