#pragma once
// What the contract editors share without windows: the cost or profit test of approval,
// review, the line commands (add, insert, order, the side rows of deleted lines), the
// captions of the measure columns and the deletion of a contract with its side rows. The
// export side (export/contractlogic.h) and the purchase side (purchase/purchaselogic.h) add
// what is their own.
#include "forms/linegrid.h"
#include "data/logincontext.h"
#include "lists/documentkind.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::contracts {

// The carton and total measure columns of a contract's lines, under the carton's band
// ("外箱|"): their captions follow the header's measure system ("外箱|长(CM)").
QList<forms::LineColumn> cartonColumns(const QString &band);

// ---- approval -------------------------------------------------------------------------------

// The company's limits in `yuqi`.
struct ApprovalLimits {
    QString costMethod;     // "每美元成本": the cost test; anything else the profit test
    bool forecast = false;  // yc: the forecast figures instead of the actual ones (export contracts)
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
// The cost or profit test of approving a contract of a kind with a cost test (export and
// purchase contracts) by a person of `level`: levels 0 and 1 (administrator, general
// manager) and the other kinds pass; any other level is tested. A kind of CostTest::Actual
// (purchase contracts) is tested on its actual figures, one of CostTest::Forecast (export
// contracts) on the forecast ones while `forecast` is set. Equal passes; an empty figure
// fails with a message saying so.
std::optional<QString> costTestRefusal(const lists::DocumentKind &kind, int level, const ApprovalLimits &limits,
                                       const ApprovalFigures &figures);

// ---- review ---------------------------------------------------------------------------------

// Which review button shows: for the person with the kind's review flag, "审核" while
// nobody reviewed and its withdrawal after; nothing on an approved contract or without the
// flag. A proforma invoice has no review.
struct ReviewButtons {
    bool review = false;
    bool withdraw = false;
};
ReviewButtons reviewButtons(const lists::DocumentKind &kind, bool reviewFlag, bool approved, const QString &reviewer);
// A person without the kind's review flag may not review; an approved contract takes no review.
std::optional<QString> reviewRefusal(const lists::DocumentKind &kind, bool reviewFlag, bool approved);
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
// The lines of a contract just loaded in the order `paixv` asks: read again only when the load
// read them in another order (or SetOrder left rows held in an order of their own).
bool orderLoadedLines(Dataset &lines, const QString &paixv, DbError *err);
// After a save that wrote every change of the lines and changed none of their stored rows
// otherwise: the lines held, as written, put in the order SetOrder reads them, without reading
// them again (the next load that finds them so reads them in that order).
void orderSavedLines(Dataset &lines, const QString &paixv);
// The side rows of one line by its id: delivery rows, assortment plans, size names, production
// requirements, packing materials and order assortments; inside the caller's transaction.
bool deleteLineSideRows(const Db &db, const QVariant &lineId, DbError *err);
// Copies the current line as a new line held until the save (CopyALine with the kind's
// extra fields, the rules quiet while copying); false (with `err`) when it failed, leaving
// nothing half-made.
bool copyCurrentLine(Dataset &lines, const QStringList &extraFields, DbError *err);

// A stored line deleted in an editor, as its save needs it (side rows by id, the export line
// it served by `xvhao` or by item).
struct DeletedLine {
    QVariant id, xvhao;
    QString gsitem;
};
// The deleted lines of an editor until the save: a stored line is hidden (so that "撤消删除"
// shows exactly the deleted lines again, every other edit kept) until take() removes it
// from the lines' batch; a line never saved goes at once.
class LineDeletions {
public:
    // Deletes the current line (an unposted new one is cancelled).
    void deleteCurrent(Dataset &lines);
    // Shows every hidden line again.
    void undo(Dataset &lines);
    // Removes the hidden lines from the batch (their deletes are written with the save) and
    // returns them.
    QList<DeletedLine> take(Dataset &lines);
    // Forgets the hidden lines (the record is read again or discarded).
    void forget(Dataset &lines);
    bool isEmpty() const { return hidden_.isEmpty(); }
    QList<QVariant> hiddenIds() const { return hidden_; }

private:
    void filter(Dataset &lines) const;
    QList<QVariant> hidden_;
};


// ---- the contract as a whole ----------------------------------------------------------------

// Deletes the contract with its lines, processing materials, attachments, delivery rows,
// sizes, assortment plans, requirements, packing materials, marks and order assortments,
// inside the caller's transaction. A shipping document's assortments ("发票") of the same
// number stay.
bool deleteContractRows(const Db &db, const QString &number, DbError *err);

} // namespace kv::contracts
