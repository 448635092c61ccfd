#pragma once
// What the shipping-document editor decides without windows: its read-only state and caption,
// the figures its save stores in the header, new, copied and deleted lines, the measurement
// switch, the line order, the contract line numbers and deleting a whole document.
#include "data/rules/numeric.h"
#include "forms/changeguard.h"
#include "forms/fieldshow.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::shipping {

using num::Real;

// ---- state ------------------------------------------------------------------------------

// What the editor shows for a document: read-only (no permit row, no modify right, outside
// or an unknown modify scope, or reviewed while the `dzsp` switch is on), its caption, and
// the review commands (shown with the switch; review while not reviewed, withdraw while
// reviewed).
struct DocumentState {
    bool readOnly = true;
    QString caption;
    bool reviewVisible = false;
    bool reviewEnabled = false;
    bool withdrawEnabled = false;
};
DocumentState documentState(const forms::GuardContext &context, const forms::RecordFacts &record, bool reviewSwitch,
                            const QString &number);
// The facts the command rules read: a reviewed document counts as locked ("已审批") while the
// review switch is on, so that ApprovalCheck::Switched is the review lock of this kind.
forms::RecordFacts guardFacts(const forms::RecordFacts &record, bool reviewSwitch);

// ---- the save ---------------------------------------------------------------------------

// The footer sums of the lines that the header stores: over every line the dataset holds
// (unsaved ones in, deleted ones out), each kept to four decimals.
struct DocumentSums {
    Real declared = 0; // Σ 报关金额
    Real amount = 0;   // Σ amount
    Real packnum = 0;  // Σ packnum
    Real gross = 0;
    Real net = 0;
    Real meas = 0;
    QString quantityText; // "1200PCS+30SETS"
};
DocumentSums documentSums(const Dataset &lines);
// Sets the header's totals (totalamt, 报关金额总计, totalvol, totalgrs, totalnet), the
// figures of the cost row (cost, profit, 预测盈亏, 实际盈亏, usdamt; usdamt1 = rmbrate ×
// totalamt ÷ rmbusdrate, left alone when the dollar rate is 0), `unit` and `totalpackage`
// (left alone when no carton is counted). A field is set only when its value changes.
void applySaveFigures(Dataset &header, const DocumentSums &sums, const Dataset *cost);

// The assortment rows of lines deleted in the batch (by line `id`, category "发票"), for the
// save's transaction.
bool deleteAssortmentsOf(const Db &db, const QVariantList &lineIds, DbError *err);

// ---- lines ------------------------------------------------------------------------------

// The positions (`item`) of the lines shown, in row order, kept as the lines change so that
// adding or copying a line does not read every line's position again: the dataset tells each
// line's change of `item` (a value set, an edit undone, the rows changed while its controls
// were off), the rows added and removed, and every other change of its rows (read again,
// filtered, sorted, closed), after which they are read again once the event loop is idle, or
// when asked for before. While the controls are off (changes not told yet) they are read every
// time.
class LinePositions : public QObject {
public:
    LinePositions(Dataset &lines, QObject *parent);
    // Posts a pending edit and gives the position of every line held, in row order.
    const std::vector<Real> &positions();

private:
    void forget() { known_ = false; }
    void readRows(int first, int last);
    void readAtRest();
    Dataset &lines_;
    std::vector<Real> positions_;
    bool known_ = false;
    bool rereading_ = false; // a read at rest is due
};

// Appends a line after (or inserts it before) the current line: the number, the current
// line's units and package, the header's contract number, "待验", and the position of
// rules::newLinePosition over every line held (`known` when given, else read from every
// line); lines of the group that must make room are renumbered in the dataset. The new line
// is current and unsaved. False without an open dataset.
bool addDocumentLine(Dataset &lines, const Dataset &header, bool after, LinePositions *known = nullptr);
// Deleting lines without losing the way back: a stored line that the user deletes is hidden
// (its id kept in `pending`) until the save, so that "撤消删除" brings it back with every other
// edit kept; a line not stored yet is dropped at once. The save removes the hidden lines from
// the batch (applyLineDeletes, which returns their ids for the assortment rows).
void deleteCurrentLine(Dataset &lines, QVariantList &pending);
// Shows the hidden lines again; returns how many.
int restoreDeletedLines(Dataset &lines, QVariantList &pending);
QVariantList applyLineDeletes(Dataset &lines, QVariantList &pending);

// Appends a copy of the current line (the copied fields, cartons as a whole number) right
// after it, with the lines importing (`ImportingRows`) so that the item number does not refill it from the
// catalogue; the line rules compute its amounts and weights from the copied values.
bool copyDocumentLine(Dataset &lines, const Dataset &header, LinePositions *known = nullptr);
// The volume of every line again by the measurement system (rules::lineVolume); the changed
// lines stay unsaved, the others as they were.
void remeasureLines(Dataset &lines, const QString &metric);
// The unit captions of the document's measure system: "KGS", "CM", "CBM" for "公制", "lbs",
// "IN", "CUFT" for "英制"; nullopt for any other (the titles stay).
std::optional<forms::MeasureCaptions> documentUnits(const QString &metric);
// What a person needs to see the price columns of the lines (HidePrice): customs price and
// amount by the price right and the sales flag, the settled price and amount also by the
// settled-amounts flag, the supplier by the purchase flag.
QHash<QString, forms::Sight> priceColumnSights();
// What a person needs to see the purchase records' columns: the tax-inclusive price and amount
// by the price right and the purchase flag, the unit, the refund and the forecast purchase
// figures by the purchase flag.
QHash<QString, forms::Sight> purchaseRecordSights();
// The cost page: payments (货款, 支出合计) need the purchase flag, the cost and profit per dollar
// the profit flag or the general manager's level, the income figures the settled-amounts flag;
// its button "查看成本测算详细情况" all three.
forms::Sight costDetailsSight();
// The order clause of the lines for the header's sort choice (`paixv`); `item` otherwise.
QString lineOrder(const QString &paixv);
// Reads the document's lines again in the order of `paixv`, by the bound number.
bool reorderLines(Dataset &lines, const QString &number, const QString &paixv, DbError *err);
// "获取出口合同关联行号": for every line, the export contract line with the same contract,
// item numbers and customer order (all bound) gives its `xvhao`. Returns the lines changed.
int fetchContractLineNumbers(Dataset &lines, const Db &db, DbError *err);

// ---- deleting a document ----------------------------------------------------------------

// Why the document cannot be deleted: payments name it, or verification forms past "领用"
// do (they are named). nullopt when it can.
std::optional<QString> documentDeleteRefusal(const Db &db, const QString &number, DbError *err);
// Deletes the document in the caller's transaction: the assortment rows of its lines, its
// lines, quota rows, cost row, inspection and claim rows and the header; forms in "领用" that
// name the invoice are released (`SYH` emptied).
bool deleteDocumentRows(const Db &db, const QString &number, DbError *err);

} // namespace kv::shipping
