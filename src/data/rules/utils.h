#pragma once
// Shared routines of the editors and pages: database compaction, a whole form switched to
// read-only, the contract total from its lines, and the text routines of the line import.
#include "data/rules/numeric.h"

#include <QChar>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kv {
class Db;
class Dataset;
struct DbError;
}

namespace kv::rules {

// Compacts the embedded database (SQLite VACUUM). The server database keeps itself tidy:
// nothing to do, and true. False with *err set when the compaction failed.
bool compactDatabase(const Db &db, DbError *err = nullptr);

// Locks (true) or unlocks (false) every input control under `root`: controls with a
// read-only property take it; item views stop editing; check boxes, radio buttons, combo
// boxes and sliders are disabled. Unlocking restores what locking changed, so a control
// that was disabled for another reason stays disabled.
void setFormReadOnly(QWidget *root, bool readOnly);

// Contract total: the sum of the line amounts; 0 when there are no lines.
num::Real contractTotal(const QList<double> &lineAmounts);
// Puts the total of the lines held by `lines` (saved or not, deleted ones left out) into
// `amount` of the current contract row. Called before printing and when the editor closes.
void updateContractAmount(Dataset &contract, const Dataset &lines);
// While held, the line rules that keep the header's total (the amount rule, a deleted line)
// do not sum every line at each change but note that the total is due; the last hold to end
// puts the total of the lines into the header once (updateContractAmount). For work that
// changes many lines at once (a quotation taken over: every line replaced), which would sum
// all lines at every line. Marks the lines dataset only; nests.
class ContractTotalHeld {
public:
    explicit ContractTotalHeld(Dataset &lines);
    ~ContractTotalHeld();
    ContractTotalHeld(const ContractTotalHeld &) = delete;
    ContractTotalHeld &operator=(const ContractTotalHeld &) = delete;

private:
    QPointer<Dataset> lines_;
};
// The header total of the lines' master after a change of `lines`: now (updateContractAmount
// when the master holds a row), or noted for the end of a ContractTotalHeld.
void contractAmountChanged(Dataset &lines);

// Text import: runs of the separator become one, leading separators go, and the text ends
// with exactly one separator ("" stays "").
QString collapseSeparators(const QString &text, QChar separator);
// The text before the first separator; `text` loses it and the separator. Without a
// separator the result is empty and the text stays.
QString cutField(QString &text, QChar separator);
int countChar(const QString &text, QChar c);

// Rows that the user added to a grid and left empty: every new row (never written) whose
// `fields` are all empty or blank is dropped before a write, so that no row with empty keys
// is written. The edit in progress is posted first. Returns how many went.
int dropEmptyNewRows(Dataset &ds, const QStringList &fields);
// The first new or changed row with an empty required field (field, caption), as the message
// "第2行的“货币”不能为空。"; nullopt when every such row has them all.
std::optional<QString> emptyRequiredField(Dataset &ds, const QList<QPair<QString, QString>> &required);

// The data fields of the current row that differ from what was read (the user's edits), with
// their values, in field order.
QList<QPair<QString, QVariant>> editedFields(const Dataset &ds);
// The data fields of the current row whose stored value, read now from `table` by `keyField`,
// differs from what the row read (another write meanwhile); nullopt when the stored row is
// gone or cannot be read. Pictures and other blobs are not compared.
std::optional<QStringList> storedChanges(const Dataset &ds, const QString &table, const QString &keyField);

} // namespace kv::rules

namespace kv::rules {

// Writes to other records that field rules ask for (delivery rows, factory-order
// quantities, export-line links, sample pictures …). They are kept here, keyed so that a
// later request for the same target replaces an earlier one, until the save of the record
// that caused them applies them, inside its own transaction and after its rights checks:
//
//   Transaction t(db);
//   … write the record's own batch …
//   if (!ctx.pending->apply(db, &err)) → the save fails with err.message, t rolls back
//   t.commit();
//
// Cancelling the edit calls clear(): other records stay untouched.
class PendingWrites {
public:
    using Write = std::function<bool(const Db &db, DbError *err)>;
    void put(const QString &key, Write write);
    bool apply(const Db &db, DbError *err);
    void clear();
    bool isEmpty() const { return order_.isEmpty(); }
    int size() const { return int(order_.size()); }
    bool contains(const QString &key) const { return writes_.contains(key); }

private:
    QStringList order_;
    QHash<QString, Write> writes_;
};

} // namespace kv::rules

namespace kv::rules {

// A row of a dataset, named across moves, sorts and saves (Dataset::rowToken): a write
// queued for the save reads the row as it is when the save applies it, with the autonumber
// that the save gave a new row. A row deleted or dropped unsaved reads as invalid.
class RowRef {
public:
    RowRef() = default;
    explicit RowRef(const Dataset &ds);
    QVariant value(const QString &field) const;
    bool exists() const;
    // Names the row in the keys of queued writes.
    QString key() const;

private:
    QPointer<const Dataset> ds_;
    std::shared_ptr<const void> token_;
};

} // namespace kv::rules

namespace kv::rules::rio {
// Reading figures from a dataset row and writing results back, empty kept apart from 0.
num::Opt opt(const Dataset &ds, const QString &field);
// A calculated field: the value, or empty.
void calc(Dataset &ds, const QString &field, const num::Opt &x);
void calc(Dataset &ds, int field, const num::Opt &x); // by index (FieldIndexes)
// A data field set with its rules when a value was computed (else it keeps its own).
void setIf(Dataset &ds, const QString &field, const num::Opt &x);
// Declares calculated fields the dataset does not have yet.
void declare(Dataset &ds, const QStringList &names, bool text = false);
// One rule for several fields.
void onChanges(Dataset &ds, const QStringList &fields, const std::function<void(Dataset &)> &rule);
} // namespace kv::rules::rio
