/*
 * Keeps the production side of an order's lines (requirements, plans, sizes and assortments) in
 * four datasets and narrows them to one line or plan by filters. Load reads the rows of the whole
 * order once; after that showLine and showPlan only change what is visible, and the ensure, add
 * and remove methods work on the visible rows. That makes the filter shared state: a method that
 * tests isEmpty or removes rows relies on the filter set just before. Changes wait in the datasets
 * until the writes handed to the record's save are run, or until cancel drops them.
 */
#include "contracts/order/linesides.h"

#include "contracts/order/orderlogic.h"
#include "data/engine/db.h"
#include "data/rules/warehouserules.h"

#include <QSqlQuery>

namespace kv::contracts {

namespace {

// The same text is spelled out in the SQL of load; a requirements row stored with another category
// would not be read back.
const QString kCategory = QStringLiteral("订单");

} // namespace

// Moves to the first match after filtering. The filter outlives this call, so it captures its
// values by copy. A null or invalid id shows no rows at all, and a row whose own id is null is not
// shown either. Names are compared trimmed, and an empty nameField leaves the name out of the
// test.
void showRows(Dataset &ds, const QString &field, const QVariant &id, const QString &nameField, const QString &name)
{
    if (!ds.isOpen())
        return;
    const int f = ds.fieldIndex(field);
    const int n = nameField.isEmpty() ? -1 : ds.fieldIndex(nameField);
    const qlonglong want = id.toLongLong();
    const bool none = !id.isValid() || id.isNull();
    const QString wantName = name.trimmed();
    ds.setFilter([f, n, want, none, wantName](const Dataset &d, int row) {
        const QVariant v = d.valueAt(row, f);
        if (none || v.isNull() || v.toLongLong() != want)
            return false;
        return n < 0 || d.valueAt(row, n).toString().trimmed() == wantName;
    });
    ds.first();
}

namespace {

// True when nothing is being edited, so callers can use it as a step that must succeed before they
// go on.
bool postEdit(Dataset &ds, DbError *err)
{
    return !(ds.state() == DsState::Edit || ds.state() == DsState::Insert) || ds.post(err);
}

} // namespace

// Copies the values of the current line, so moving or editing the lines afterwards does not change
// the reference. The carton facts include only those fields the dataset has.
LineRef LineRef::of(const Dataset &lines, const QString &number)
{
    LineRef l;
    l.id = lines.value(QStringLiteral("id"));
    l.number = number.trimmed();
    l.gsitem = lines.str(QStringLiteral("gsitem"));
    l.descriptionC = lines.value(QStringLiteral("description_c")).toString();
    l.khitem = lines.str(QStringLiteral("khitem"));
    l.unit = lines.str(QStringLiteral("unit"));
    l.quantity = lines.num(QStringLiteral("quantity"));
    for (const char *f : {"grsctn", "netctn", "qtyctn", "length", "width", "height"})
        if (lines.hasField(QString::fromLatin1(f)))
            l.carton.append({QString::fromLatin1(f), lines.value(QString::fromLatin1(f))});
    return l;
}

// The order must match the select list in ensureRequirements, which pairs pictures and fields by
// position.
const QStringList &requirementPictureFields()
{
    static const QStringList fields{QStringLiteral("photo"), QStringLiteral("图片二"), QStringLiteral("图片三"), QStringLiteral("图片四"),
                                    QStringLiteral("图片五")};
    return fields;
}

// The first three datasets belong to the caller; the assortment set is made here with this object
// as its parent and is deleted with it.
LineSideRows::LineSideRows(Dataset *requirements, Dataset *plans, Dataset *sizes, const Db &db, QObject *parent)
    : QObject(parent), requirements_(requirements), plans_(plans), sizes_(sizes)
{
    assorts_ = new Dataset(db, QStringLiteral("adodtstOrderAssort"), this);
    // Batch mode holds posted rows back until updateBatch, so the assortments are stored with the
    // order and can still be dropped by cancelBatch.
    assorts_->setBatch(true);
    rules::installAssortRules(*assorts_);
}

bool LineSideRows::load(const QString &number, DbError *err)
{
    const QString key = number.trimmed();
    // An order already loaded is not read again, which keeps its unsaved changes: " ab-1" after
    // "AB-1" returns here.
    if (!loadedNumber_.isEmpty() && loadedNumber_.compare(key, Qt::CaseInsensitive) == 0 && requirements_ && requirements_->isOpen())
        return true;
    reset();
    const QString lines = QStringLiteral("(select id from cdetails where cntr_id=:c)");
    struct Read {
        Dataset *ds;
        QString sql;
    };
    const Read reads[] = {
        {requirements_, QStringLiteral("select * from orderdetails where category='订单' and id in ") + lines},
        {plans_, QStringLiteral("select * from astplan where line_id in ") + lines + QStringLiteral(" order by line_id, item")},
        {sizes_, QStringLiteral("select * from size1 where line_id in ") + lines},
        {assorts_, QStringLiteral("select * from assort where category='订单' and id in ") + lines + QStringLiteral(" order by id, item")},
    };
    for (const Read &r : reads) {
        if (!r.ds)
            return false;
        r.ds->clearFilter();
        r.ds->setSql(r.sql);
        r.ds->setParam(QStringLiteral("c"), key);
        if (!r.ds->open(err))
            return false;
        // The later isEmpty tests and number searches look at rows in memory; an unfetched row
        // could be taken for missing and be created twice.
        r.ds->fetchAll();
    }
    // Set only after all four reads succeeded. After a failure the number stays cleared by reset,
    // so the next call reads everything again.
    loadedNumber_ = key;
    return true;
}

// Open edits and unsaved batches are dropped before the sets are closed, so call it only when the
// changes are saved or unwanted.
void LineSideRows::reset()
{
    cancel();
    for (Dataset *ds : {requirements_.data(), plans_.data(), sizes_.data(), assorts_})
        if (ds) {
            ds->clearFilter();
            ds->close();
        }
    loadedNumber_.clear();
}

void LineSideRows::showLine(const QVariant &lineId)
{
    showRows(*requirements_, QStringLiteral("id"), lineId);
    showRows(*plans_, QStringLiteral("line_id"), lineId);
    showRows(*sizes_, QStringLiteral("line_id"), lineId);
    showRows(*assorts_, QStringLiteral("id"), lineId);
}

void LineSideRows::showPlan(const QVariant &lineId, const QString &planName)
{
    showRows(*assorts_, QStringLiteral("id"), lineId, QStringLiteral("astname"), planName);
}

// Makes the line's first plan if it has none, then its requirements row. The flag made reports the
// requirements row only. A failed post cancels just the row it concerns, so a plan posted before
// it stays.
bool LineSideRows::ensureRequirements(const LineRef &line, bool *made, DbError *err)
{
    *made = false;
    showLine(line.id);
    if (plans_->isEmpty()) {
        plans_->append();
        plans_->setValue(QStringLiteral("line_id"), line.id);
        plans_->setValue(QStringLiteral("cntr_id"), line.number);
        plans_->setValue(QStringLiteral("gsitem"), line.gsitem);
        plans_->setValue(QStringLiteral("item"), 1);
        plans_->setValue(QStringLiteral("astname"), kFirstPlanName);
        plans_->setValue(QStringLiteral("quantity"), planQuantity(line.quantity));
        if (!plans_->post(err)) {
            plans_->cancel();
            return false;
        }
    }
    if (!requirements_->isEmpty())
        return true;
    // The catalogue's pictures of the item fill the new row's pictures.
    QList<QVariant> pictures;
    // Read before the append, so a failing query leaves no half-filled row open. An item without a
    // catalogue entry gives an empty list, and no picture is set.
    auto q = requirements_->db().exec(QStringLiteral("select photo, 图片二, 图片三, 图片四, 图片五 from photo where upper(bianhao)=upper(:g)"),
                                      {{QStringLiteral("g"), line.gsitem}}, err);
    if (!q)
        return false;
    if (q->next())
        for (int i = 0; i < 5; ++i)
            pictures << q->value(i);
    requirements_->append();
    requirements_->setValue(QStringLiteral("id"), line.id);
    requirements_->setValue(QStringLiteral("cntr_id"), line.number);
    requirements_->setValue(QStringLiteral("gsitem"), line.gsitem);
    requirements_->setValue(QStringLiteral("category"), kCategory);
    requirements_->setValue(QStringLiteral("quantity"), line.quantity);
    requirements_->setValue(QStringLiteral("description"), line.descriptionC);
    // Null or empty pictures are skipped, leaving those fields untouched in the new row.
    for (int i = 0; i < pictures.size(); ++i)
        if (!pictures.at(i).isNull() && !pictures.at(i).toByteArray().isEmpty())
            requirements_->setValue(requirementPictureFields().at(i), pictures.at(i));
    if (!requirements_->post(err)) {
        requirements_->cancel();
        return false;
    }
    *made = true;
    return true;
}

// Leaves the sizes filtered to the line, with the existing or the new row showing.
bool LineSideRows::ensureSizes(const LineRef &line, DbError *err)
{
    showRows(*sizes_, QStringLiteral("line_id"), line.id);
    if (!sizes_->isEmpty())
        return true;
    sizes_->append();
    sizes_->setValue(QStringLiteral("line_id"), line.id);
    sizes_->setValue(QStringLiteral("cntr_id"), line.number);
    sizes_->setValue(QStringLiteral("gsitem"), line.gsitem);
    sizes_->setValue(QStringLiteral("sizename1"), QStringLiteral("公制"));
    sizes_->setValue(QStringLiteral("sizename2"), QStringLiteral("英制"));
    if (!sizes_->post(err)) {
        sizes_->cancel();
        return false;
    }
    return true;
}

// Const for the object, yet it changes which sizes rows are visible.
bool LineSideRows::hasSizes(const QVariant &lineId) const
{
    showRows(*sizes_, QStringLiteral("line_id"), lineId);
    return !sizes_->isEmpty();
}

bool LineSideRows::addPlan(const LineRef &line, DbError *err)
{
    // The open plan has to be posted before the filter changes and a new row is appended; a
    // refusal stops here with nothing added.
    if (!postEdit(*plans_, err))
        return false;
    showRows(*plans_, QStringLiteral("line_id"), line.id);
    int last = 0;
    const int f = plans_->fieldIndex(QStringLiteral("item"));
    // The new plan gets the highest item plus one: after 1 and 3 comes 4. On a line without plans
    // it is 1.
    for (int r = 0; r < plans_->recordCount(); ++r)
        last = std::max(last, plans_->valueAt(r, f).toInt());
    plans_->append();
    plans_->setValue(QStringLiteral("line_id"), line.id);
    plans_->setValue(QStringLiteral("cntr_id"), line.number);
    plans_->setValue(QStringLiteral("gsitem"), line.gsitem);
    plans_->setValue(QStringLiteral("item"), last + 1);
    if (!plans_->post(err)) {
        plans_->cancel();
        return false;
    }
    return true;
}

// Removes just the rows the filter lets through, so the caller must set the filter first. Each
// pass takes the first row, because the rest move up after a removal. A refusal ends the loop,
// with the earlier rows already removed.
bool LineSideRows::removeShown(Dataset &ds, DbError *err)
{
    if (ds.state() == DsState::Insert)
        ds.cancel();
    while (!ds.isEmpty()) {
        ds.first();
        if (!ds.remove(err))
            return false;
    }
    return true;
}

bool LineSideRows::removeCurrentPlan(const QVariant &lineId, DbError *err)
{
    if (plans_->isEmpty())
        return true;
    // A plan still being inserted is only cancelled, and no assortment rows are touched.
    if (plans_->state() == DsState::Insert) {
        plans_->cancel();
        return true;
    }
    // The name is the link to the plan's assortment rows, so it is read while the plan still
    // exists.
    const QString name = plans_->value(QStringLiteral("astname")).toString();
    showPlan(lineId, name);
    // Assortments go first; if one cannot be removed, the plan stays and its rows keep their
    // owner.
    if (!removeShown(*assorts_, err) || !plans_->remove(err))
        return false;
    showRows(*assorts_, QStringLiteral("id"), lineId);
    return true;
}

void LineSideRows::renamePlan(const QVariant &lineId, const QString &oldName, const QString &newName)
{
    // showRows compares trimmed names, so a change in outer spaces alone needs no work.
    if (oldName.trimmed() == newName.trimmed())
        return;
    showPlan(lineId, oldName);
    for (int r = 0; r < assorts_->recordCount(); ++r) {
        assorts_->moveTo(r);
        assorts_->setValue(QStringLiteral("astname"), newName.trimmed());
        assorts_->post();
    }
    showRows(*assorts_, QStringLiteral("id"), lineId);
}

bool LineSideRows::removeLine(const QVariant &lineId, DbError *err)
{
    showLine(lineId);
    // The chain stops at the first failure, so the sets after it keep their rows.
    return removeShown(*assorts_, err) && removeShown(*plans_, err) && removeShown(*sizes_, err) && removeShown(*requirements_, err);
}

// Counts a row still being edited as well as posted changes waiting in the batch.
bool LineSideRows::hasChanges() const
{
    const Dataset *sets[] = {requirements_.data(), plans_.data(), sizes_.data(), assorts_};
    for (const Dataset *ds : sets)
        if (ds && ds->isOpen()
            && (ds->hasPendingChanges() || ds->state() == DsState::Edit || ds->state() == DsState::Insert))
            return true;
    return false;
}

QList<GroupWrite> LineSideRows::writes()
{
    QList<GroupWrite> out;
    const QPair<Dataset *, QString> parts[] = {{requirements_, QStringLiteral("制作要求")},
                                               {plans_, QStringLiteral("配色配码方案")},
                                               {sizes_, QStringLiteral("尺码设置")},
                                               {assorts_, QStringLiteral("配色配码")}};
    for (const auto &p : parts) {
        QPointer<Dataset> ds = p.first;
        if (!ds || !ds->isOpen())
            continue;
        // Runs later, during the save, so it holds a guarded pointer and fails if the dataset has
        // gone by then. The open row is posted first, because updateBatch should include it.
        out.append({p.second, [ds](DbError *e) { return ds && postEdit(*ds, e) && ds->updateBatch(e); }});
    }
    return out;
}

void LineSideRows::insertWrites(QList<GroupWrite> &recordWrites)
{
    // The queued writes are the record's last, unnamed write.
    const int at = !recordWrites.isEmpty() && recordWrites.last().name.isEmpty() ? int(recordWrites.size()) - 1 : int(recordWrites.size());
    const QList<GroupWrite> own = writes();
    // With three record writes whose last is unnamed, at is 2: four own writes take places 2 to 5
    // and the unnamed one moves to 6, still last. Adding i keeps their own order.
    for (int i = 0; i < own.size(); ++i)
        recordWrites.insert(at + i, own.at(i));
}

// The open row is cancelled before the batch, and sets that are missing or closed are skipped.
void LineSideRows::cancel()
{
    for (Dataset *ds : {requirements_.data(), plans_.data(), sizes_.data(), assorts_}) {
        if (!ds || !ds->isOpen())
            continue;
        if (ds->state() == DsState::Edit || ds->state() == DsState::Insert)
            ds->cancel();
        ds->cancelBatch();
    }
}

void LineSideRows::refresh()
{
    if (assorts_->isOpen())
        assorts_->requery();
}

} // namespace kv::contracts

#include "moc_linesides.cpp"
