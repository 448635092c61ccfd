#pragma once
// The production side of a contract's lines, held for the editor whose record they belong to:
// each line's requirements (`orderdetails`, by `id`), assortment plans (`astplan`, by
// `line_id`), size names (`size1`, by `line_id`) and order assortments (`assort` of category
// "订单", by `id`). The rows of every line of the contract are read once, when the first
// line's requirements open, and stay in memory with their edits until the opener's save
// writes them with the rest of the record (writes()) or its discard drops them (cancel()).
// The windows show one line (showLine) or one plan (showPlan) of them by a filter.
//
//   LineSideRows sides(contract, lines, db, this);
//   if (!sides.load(&err)) → message
//   sides.showLine(lineId);   // requirements, plans and sizes of the line
#include "data/engine/dataset.h"
#include "data/engine/writegroup.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace kv::contracts {

// The facts of one contract line that its side rows take.
struct LineRef {
    QVariant id;
    QString number;        // the contract's
    QString gsitem;
    QString descriptionC;  // description_c
    QString khitem;
    QString unit;
    double quantity = 0;
    // The carton facts that new assortment rows take: grsctn, netctn, qtyctn, length, width, height.
    QList<QPair<QString, QVariant>> carton;
    static LineRef of(const Dataset &lines, const QString &number);
};

// Shows the rows of `ds` whose `field` holds the id `id` and, with a name, whose `nameField`
// holds that name (blanks around it ignored): the rows of one line, or of one plan of it.
void showRows(Dataset &ds, const QString &field, const QVariant &id, const QString &nameField = {}, const QString &name = {});

// The five picture columns of a requirements row, in their order.
const QStringList &requirementPictureFields();

class LineSideRows : public QObject {
    Q_OBJECT
public:
    // `requirements`, `plans`, `sizes` are the main data module's datasets (their field rules
    // follow the contract and its current line); the assortments are read on `db`, the
    // contract's connection.
    LineSideRows(Dataset *requirements, Dataset *plans, Dataset *sizes, const Db &db, QObject *parent = nullptr);

    Dataset *requirements() const { return requirements_; }
    Dataset *plans() const { return plans_; }
    Dataset *sizes() const { return sizes_; }
    Dataset *assortments() const { return assorts_; }

    // Reads the side rows of every line of contract `number` unless they are held already.
    bool load(const QString &number, DbError *err);
    bool isLoaded() const { return !loadedNumber_.isEmpty(); }
    // Forgets what is held (another record shown; held edits are dropped).
    void reset();

    // Shows the rows of one line in requirements, plans and sizes, and its assortments.
    void showLine(const QVariant &lineId);
    // Shows the order assortments of one plan of the line.
    void showPlan(const QVariant &lineId, const QString &planName);

    // ---- what the requirements make and change (in memory, written by the opener's save) ----
    // Makes what a line lacks: the first plan when it has none, and the requirements row with
    // the catalogue's pictures when it has none. True when the line has its requirements row
    // afterwards; `made` tells whether it was made now.
    bool ensureRequirements(const LineRef &line, bool *made, DbError *err);
    // Makes the line's size row ("公制", "英制") when it has none.
    bool ensureSizes(const LineRef &line, DbError *err);
    bool hasSizes(const QVariant &lineId) const;
    // Adds a plan after the current one, numbered by the next free number of the line.
    bool addPlan(const LineRef &line, DbError *err);
    // Deletes the current plan and its assortments.
    bool removeCurrentPlan(const QVariant &lineId, DbError *err);
    // A plan renamed: its assortments move to the new name (an unchanged name moves nothing).
    void renamePlan(const QVariant &lineId, const QString &oldName, const QString &newName);
    // Deletes the line's requirements, plans, sizes and order assortments.
    bool removeLine(const QVariant &lineId, DbError *err);

    bool hasChanges() const;
    // The writes of the held changes, for the opener's save (one transaction).
    QList<GroupWrite> writes();
    // Puts writes() into a record's writes, before what the data module's rules queued (those
    // update side rows in place: a plan's quantity into its assortments).
    void insertWrites(QList<GroupWrite> &recordWrites);
    // Drops the held changes.
    void cancel();
    // Reads the held rows again after a save (figures that the save's rules wrote).
    void refresh();

private:
    bool removeShown(Dataset &ds, DbError *err);
    QPointer<Dataset> requirements_, plans_, sizes_;
    Dataset *assorts_ = nullptr;
    QString loadedNumber_;
};

} // namespace kv::contracts
