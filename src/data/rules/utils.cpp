/*
 * Gathers helpers for forms and datasets: locking widgets, keeping a contract's amount equal to
 * the sum of its lines, cutting separated text, checking rows before saving and queueing writes.
 * Widget locks and total holds keep their state in dynamic properties of the object concerned.
 * Line changes go through contractAmountChanged, which sums at once or, while a ContractTotalHeld
 * lives, leaves a mark that the last hold's destructor works off. The two routines that look for
 * empty rows or fields post the dataset first and move its current row.
 */
#include "data/rules/utils.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QMetaProperty>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kv::rules {

// Reports success on other databases without running anything. SQLite refuses VACUUM inside an
// open transaction, so call this outside one.
bool compactDatabase(const Db &db, DbError *err)
{
    if (!db.isSqlite())
        return true;
    return db.exec(QStringLiteral("VACUUM"), {}, err).has_value();
}

namespace {

// Each property holds the state from before the lock, and its mere presence marks the widget as
// locked.
const char *const kLockedTriggers = "kvLockedEditTriggers";
const char *const kLockedEnabled = "kvLockedEnabled";

void lockWidget(QWidget *w, bool readOnly)
{
    const QMetaObject *mo = w->metaObject();
    const int ro = mo->indexOfProperty("readOnly");
    // Widgets with a writable readOnly property take the flag directly and stay enabled, so their
    // text can still be selected and copied.
    if (ro >= 0 && mo->property(ro).isWritable()) {
        w->setProperty("readOnly", readOnly);
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        // The triggers are saved on the first lock only; a second lock would otherwise save
        // NoEditTriggers as the state to restore.
        if (readOnly && !view->property(kLockedTriggers).isValid()) {
            view->setProperty(kLockedTriggers, int(view->editTriggers()));
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else if (!readOnly && view->property(kLockedTriggers).isValid()) {
            view->setEditTriggers(QAbstractItemView::EditTriggers(view->property(kLockedTriggers).toInt()));
            view->setProperty(kLockedTriggers, QVariant());
        }
        return;
    }
    const auto *button = qobject_cast<QAbstractButton *>(w);
    // These inputs have no read-only mode and are disabled instead. Plain push buttons are left
    // alone, so a locked form's commands still work.
    const bool input = (button && button->isCheckable()) || qobject_cast<QComboBox *>(w)
                       || qobject_cast<QAbstractSlider *>(w);
    if (!input)
        return;
    if (readOnly && !w->property(kLockedEnabled).isValid()) {
        w->setProperty(kLockedEnabled, w->isEnabled());
        w->setEnabled(false);
    } else if (!readOnly && w->property(kLockedEnabled).isValid()) {
        // Restores the saved state rather than enabling outright, so a widget that was disabled
        // before the lock stays disabled.
        w->setEnabled(w->property(kLockedEnabled).toBool());
        w->setProperty(kLockedEnabled, QVariant());
    }
}

} // namespace

// Covers the root and its descendants at every depth. Repeated calls with the same flag change
// nothing further.
void setFormReadOnly(QWidget *root, bool readOnly)
{
    if (!root)
        return;
    lockWidget(root, readOnly);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *w : children) {
        // The line edit inside a combo box or spin box follows its owner.
        if (qobject_cast<QComboBox *>(w->parentWidget()) || w->parentWidget()->inherits("QAbstractSpinBox"))
            continue;
        lockWidget(w, readOnly);
    }
}

num::Real contractTotal(const QList<double> &lineAmounts)
{
    num::Real total = 0;
    for (double a : lineAmounts)
        total += a;
    return total;
}

// Lines without rows or without an amount column give a total of 0, which is written like any
// other.
void updateContractAmount(Dataset &contract, const Dataset &lines)
{
    QList<double> amounts;
    const int idx = lines.fieldIndex(QStringLiteral("amount"));
    if (idx >= 0)
        for (int row = 0; row < lines.recordCount(); ++row)
            amounts.append(lines.valueAt(row, idx).toDouble());
    const double total = num::toStored(contractTotal(amounts));
    // An equal total is not written again, but a null amount is replaced even when the total is 0.
    if (contract.isEmpty() || (!contract.isNull(QStringLiteral("amount"))
                               && contract.num(QStringLiteral("amount")) == total))
        return;
    contract.setValue(QStringLiteral("amount"), total);
}

namespace {

// The holds on a lines dataset and whether a change came meanwhile (dynamic properties, so
// that the mark goes with the dataset).
constexpr const char *kTotalHolds = "kvContractTotalHolds";
constexpr const char *kTotalDue = "kvContractTotalDue";

// Does nothing when the lines have no master, or when the master is closed or has no row to
// receive the total.
void sumIntoMaster(Dataset &lines)
{
    if (Dataset *h = lines.master(); h && h->isOpen() && !h->isEmpty())
        updateContractAmount(*h, lines);
}

} // namespace

// Holds are counted rather than flagged, so they can be nested over the same lines.
ContractTotalHeld::ContractTotalHeld(Dataset &lines) : lines_(&lines)
{
    lines.setProperty(kTotalHolds, lines.property(kTotalHolds).toInt() + 1);
}

// Only the last hold to go sums, and only if a change was marked: two nested holds with three
// changes between them cause one sum, when the count falls from 1 to 0.
ContractTotalHeld::~ContractTotalHeld()
{
    if (!lines_)
        return;
    const int holds = lines_->property(kTotalHolds).toInt() - 1;
    lines_->setProperty(kTotalHolds, holds > 0 ? QVariant(holds) : QVariant());
    if (holds > 0 || !lines_->property(kTotalDue).toBool())
        return;
    // The mark goes before the sum, so that the next hold starts without an old one.
    lines_->setProperty(kTotalDue, QVariant());
    sumIntoMaster(*lines_);
}

void contractAmountChanged(Dataset &lines)
{
    if (lines.property(kTotalHolds).toInt() > 0) {
        lines.setProperty(kTotalDue, true);
        return;
    }
    sumIntoMaster(lines);
}

// Runs of separators become one, leading ones vanish and a non-empty result ends with one: with a
// comma, ",,a,,b" becomes "a,b,". Text made only of separators gives an empty result.
QString collapseSeparators(const QString &text, QChar separator)
{
    QString out;
    bool lastWasSeparator = true; // leading separators disappear
    for (const QChar c : text) {
        if (c == separator) {
            if (!lastWasSeparator)
                out += c;
            lastWasSeparator = true;
        } else {
            out += c;
            lastWasSeparator = false;
        }
    }
    if (!out.isEmpty() && !out.endsWith(separator))
        out += separator;
    return out;
}

// Takes the first field off the text: "a;b;c" returns "a" and leaves "b;c". Without a separator
// the result is empty and the text stays untouched, so the last field needs a closing separator,
// as collapseSeparators leaves it.
QString cutField(QString &text, QChar separator)
{
    const qsizetype p = text.indexOf(separator);
    if (p < 0)
        return {};
    const QString head = text.left(p);
    text.remove(0, p + 1);
    return head;
}

int countChar(const QString &text, QChar c)
{
    return int(text.count(c));
}

int dropEmptyNewRows(Dataset &ds, const QStringList &fields)
{
    if (fields.isEmpty() || !ds.isOpen())
        return 0;
    // A row being added and still empty is dropped without being posted (an immediate
    // dataset would write it).
    int dropped = 0;
    // Fields the dataset lacks count as empty here and in the loop below.
    if (ds.state() == DsState::Insert && std::all_of(fields.cbegin(), fields.cend(), [&](const QString &f) {
            return !ds.hasField(f) || ds.str(f).isEmpty();
        })) {
        ds.cancel();
        ++dropped;
    }
    if (!ds.post())
        return dropped;
    // Runs from the last row up, so that removing a row does not shift those still to be visited.
    for (int row = ds.recordCount() - 1; row >= 0; --row) {
        const bool empty = std::all_of(fields.cbegin(), fields.cend(), [&](const QString &f) {
            const int fi = ds.fieldIndex(f);
            return fi < 0 || ds.valueAt(row, fi).toString().trimmed().isEmpty();
        });
        if (!empty)
            continue;
        ds.moveTo(row);
        // The status is that of the current row, hence the move before it. Rows already stored are
        // kept even when all the fields are empty.
        if (ds.rowStatus() == RowStatus::Inserted && ds.remove())
            ++dropped;
    }
    return dropped;
}

// Two values of one field as the user sees them: empty and null alike, numbers to a small
// tolerance.
static bool sameFieldValue(const QVariant &a, const QVariant &b, FieldType type)
{
    // Text of blanks only counts as empty too, so null and "  " are the same value, while null and
    // 0 differ.
    const bool emptyA = !a.isValid() || a.isNull() || a.toString().trimmed().isEmpty();
    const bool emptyB = !b.isValid() || b.isNull() || b.toString().trimmed().isEmpty();
    if (emptyA || emptyB)
        return emptyA == emptyB;
    switch (type) {
    case FieldType::Integer:
    case FieldType::Double:
        // The tolerance is absolute: 0.1 + 0.2 matches 0.3 although the two doubles differ.
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    case FieldType::Bool:
        return a.toBool() == b.toBool();
    case FieldType::Date:
    case FieldType::DateTime:
        return a.toDateTime() == b.toDateTime();
    default:
        return a.toString() == b.toString();
    }
}

// Compares the current row with its old values and returns the new value of each differing field.
// Calculated fields and blobs are left out.
QList<QPair<QString, QVariant>> editedFields(const Dataset &ds)
{
    QList<QPair<QString, QVariant>> out;
    if (!ds.isOpen() || ds.recNo() < 0)
        return out;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const FieldDef &f = ds.fieldDef(i);
        if (f.kind != FieldKind::Data || f.type == FieldType::Blob)
            continue;
        const QVariant now = ds.value(f.name);
        if (!sameFieldValue(now, ds.oldValue(f.name), f.type))
            out.append({f.name, now});
    }
    return out;
}

// Reads the row again from the table and names the fields whose stored value no longer matches the
// old value held by the dataset. An empty list means no difference; nullopt means that no
// comparison was possible, for instance because the row is gone.
std::optional<QStringList> storedChanges(const Dataset &ds, const QString &table, const QString &keyField)
{
    if (!ds.isOpen() || ds.recNo() < 0)
        return std::nullopt;
    Dataset stored(ds.db());
    stored.setSql(QStringLiteral("select * from %1 where %2 = :key").arg(sql::ident(table), sql::ident(keyField)));
    // The old key finds the stored row even when the key itself has been edited.
    stored.setParam(QStringLiteral("key"), ds.oldValue(keyField));
    if (!stored.open() || stored.isEmpty())
        return std::nullopt;
    QStringList changed;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const FieldDef &f = ds.fieldDef(i);
        if (f.kind != FieldKind::Data || f.type == FieldType::Blob || !stored.hasField(f.name))
            continue;
        if (!sameFieldValue(stored.value(f.name), ds.oldValue(f.name), f.type))
            changed << f.name;
    }
    return changed;
}

// Checks only rows that are new or changed. The result is nullopt as well when the dataset is
// closed or its pending row cannot be posted.
std::optional<QString> emptyRequiredField(Dataset &ds, const QList<QPair<QString, QString>> &required)
{
    if (!ds.isOpen() || !ds.post())
        return std::nullopt;
    const int cur = ds.recNo();
    std::optional<QString> problem;
    for (int row = 0; row < ds.recordCount() && !problem; ++row) {
        ds.moveTo(row);
        if (ds.rowStatus() == RowStatus::Unchanged)
            continue;
        for (const auto &[field, caption] : required)
            if (ds.hasField(field) && ds.str(field).isEmpty()) {
                problem = QStringLiteral("第%1行的“%2”不能为空。").arg(row + 1).arg(caption);
                break;
            }
    }
    if (problem)
        return problem; // stays on the row, so that the grid shows it
    if (cur >= 0)
        ds.moveTo(cur);
    return std::nullopt;
}

} // namespace kv::rules

namespace kv::rules {

// A second write under a key replaces the first but keeps its place: putting A, B and A again runs
// the newer A, then B.
void PendingWrites::put(const QString &key, Write write)
{
    if (!writes_.contains(key))
        order_.append(key);
    writes_.insert(key, std::move(write));
}

// Stops at the first failure and keeps the whole queue, so another call runs the earlier writes
// again. It opens no transaction itself; undoing the writes already made is up to the caller.
bool PendingWrites::apply(const Db &db, DbError *err)
{
    for (const QString &key : std::as_const(order_))
        if (!writes_.value(key)(db, err))
            return false;
    clear();
    return true;
}

void PendingWrites::clear()
{
    order_.clear();
    writes_.clear();
}

} // namespace kv::rules

namespace kv::rules {

// Remembers the current row by its token, so that later reads do not depend on which row is
// current by then.
RowRef::RowRef(const Dataset &ds) : ds_(&ds), token_(ds.rowToken()) {}

QVariant RowRef::value(const QString &field) const
{
    return ds_ ? ds_->valueOf(token_, field) : QVariant();
}

bool RowRef::exists() const
{
    return ds_ && ds_->hasRow(token_);
}

// The token's address in hexadecimal: it identifies the row only while the token lives and means
// nothing in another run.
QString RowRef::key() const
{
    return QString::number(quintptr(token_.get()), 16);
}

} // namespace kv::rules

namespace kv::rules::rio {

num::Opt opt(const Dataset &ds, const QString &field)
{
    const auto v = ds.optNum(field);
    return v ? num::Opt(*v) : std::nullopt;
}

// An empty figure becomes an invalid value, which leaves the field blank instead of showing 0.
void calc(Dataset &ds, const QString &field, const num::Opt &x)
{
    ds.setCalc(field, x ? QVariant(num::toStored(*x)) : QVariant());
}

void calc(Dataset &ds, int field, const num::Opt &x)
{
    ds.setCalc(field, x ? QVariant(num::toStored(*x)) : QVariant());
}

// Unlike calc, an empty figure leaves the field's present value alone.
void setIf(Dataset &ds, const QString &field, const num::Opt &x)
{
    if (x)
        ds.setValue(field, num::toStored(*x));
}

// Fields already present are skipped, so a column delivered by the query keeps its kind and type.
void declare(Dataset &ds, const QStringList &names, bool text)
{
    for (const QString &n : names)
        if (!ds.hasField(n))
            ds.addCalculatedField(n, text ? FieldType::String : FieldType::Double);
}

void onChanges(Dataset &ds, const QStringList &fields, const std::function<void(Dataset &)> &rule)
{
    for (const QString &f : fields)
        ds.onChange(f, rule);
}

} // namespace kv::rules::rio
