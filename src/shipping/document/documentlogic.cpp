/*
 * Holds the editor's rules for a shipping document: whether it is read-only, the totals its save
 * writes into the header, and the adding, copying, deleting, ordering and measuring of its lines.
 * Line functions work on the current row of a Dataset and post open edits before they read rows.
 * New lines get their place from the positions of the lines held, which LinePositions can keep up
 * to date through the dataset's signals so they need not be read again each time. Deleting happens
 * in two steps: lines are first hidden by a filter and listed as pending, then either restored or
 * removed for good. The database functions at the end run their statements on the connection they
 * are given and leave transactions to the caller.
 */
#include "shipping/document/documentlogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/rules/documentlines.h"
#include "data/rules/shippingline.h"
#include "shipping/document/kind.h"

#include <QHash>
#include <QStringList>
#include <QTimer>
#include <cmath>

namespace kv::shipping {

namespace {

// Null reads as 0 here, so callers that must tell a missing value from a real 0 test for null
// themselves, as setIfChanged does.
double sameStored(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Sets a field only when its value changes (a save after a mere load writes nothing new).
void setIfChanged(Dataset &ds, const QString &field, const QVariant &value)
{
    if (!ds.hasField(field))
        return;
    const QVariant now = ds.value(field);
    // Texts are compared by content alone, so a null text and an empty one count as the same and
    // nothing is written. For numbers null differs from 0, and a computed 0 does fill a null
    // field.
    const bool same = value.typeId() == QMetaType::QString ? now.toString() == value.toString()
                                                            : !now.isNull() && sameStored(now) == value.toDouble();
    if (!same)
        ds.setValue(field, value);
}

Real realAt(const Dataset &ds, int row, int field)
{
    // A negative field index means the dataset lacks the column, and it then reads as 0. Callers
    // can look their columns up once and skip further checks.
    return field < 0 ? 0 : Real(sameStored(ds.valueAt(row, field)));
}

} // namespace

// ---- state ------------------------------------------------------------------------------------

forms::RecordFacts guardFacts(const forms::RecordFacts &record, bool reviewSwitch)
{
    // Translates the document's own review state into the one the common record guard knows. With
    // the review switch off the state is blanked, so a document reviewed earlier is not passed to
    // the guard as approved.
    forms::RecordFacts f = record;
    f.zt = reviewSwitch && record.zt.trimmed() == kReviewedState ? forms::kApproved : QString();
    return f;
}

DocumentState documentState(const forms::GuardContext &context, const forms::RecordFacts &record, bool reviewSwitch,
                            const QString &number)
{
    DocumentState s;
    // Taken from the record itself, not from guardFacts, which replaces the state with the guard's
    // own value.
    const bool reviewed = record.zt.trimmed() == kReviewedState;
    // No permit row, no modify right, a scope outside or unknown: read-only (fail closed).
    s.readOnly = !context.rights.found || forms::recordReadOnly(context, guardFacts(record, reviewSwitch));
    s.caption = (s.readOnly ? QStringLiteral("单证处理(只读)--") : QStringLiteral("单证处理--")) + number.trimmed();
    s.reviewVisible = reviewSwitch;
    // With the switch on, exactly one of the two actions is enabled. These follow the switch and
    // state tests of reviewRefusal and withdrawReviewRefusal; the permission and the reviewer's
    // name are checked only there.
    s.reviewEnabled = reviewSwitch && !reviewed;
    s.withdrawEnabled = reviewSwitch && reviewed;
    return s;
}

// ---- the save ------------------------------------------------------------------------------------

DocumentSums documentSums(const Dataset &lines)
{
    // Adds up the lines held in memory, unsaved changes included. A dataset that is not open gives
    // zeros and an empty quantity text.
    DocumentSums s;
    if (!lines.isOpen())
        return s;
    const int declared = lines.fieldIndex(QStringLiteral("报关金额")), amount = lines.fieldIndex(QStringLiteral("amount")),
              packnum = lines.fieldIndex(QStringLiteral("packnum")), gross = lines.fieldIndex(QStringLiteral("gross")),
              net = lines.fieldIndex(QStringLiteral("net")), meas = lines.fieldIndex(QStringLiteral("meas")),
              unit = lines.fieldIndex(QStringLiteral("unit")), quantity = lines.fieldIndex(QStringLiteral("quantity"));
    // Quantities are gathered with their units because different units cannot be added into one
    // number; rules::quantityText makes the header's text from the pairs.
    std::vector<std::pair<QString, Real>> units;
    const int n = lines.recordCount();
    for (int r = 0; r < n; ++r) {
        s.declared += realAt(lines, r, declared);
        s.amount += realAt(lines, r, amount);
        s.packnum += realAt(lines, r, packnum);
        s.gross += realAt(lines, r, gross);
        s.net += realAt(lines, r, net);
        s.meas += realAt(lines, r, meas);
        if (unit >= 0)
            units.emplace_back(lines.valueAt(r, unit).toString(), realAt(lines, r, quantity));
    }
    // Applied once to each finished sum, not to the single lines, so rounding differences of the
    // lines do not add up.
    for (Real *v : {&s.declared, &s.amount, &s.packnum, &s.gross, &s.net, &s.meas})
        *v = rules::lineTotal(*v);
    s.quantityText = rules::quantityText(units);
    return s;
}

// Run this after the cost row has been brought up to date, because the profit figures are copied
// from it as they stand. Without a cost row those header fields keep their values and only the
// totals from the lines are set.
void applySaveFigures(Dataset &header, const DocumentSums &sums, const Dataset *cost)
{
    if (!header.isOpen() || header.recNo() < 0)
        return;
    setIfChanged(header, QStringLiteral("totalamt"), num::toStored(sums.amount));
    setIfChanged(header, QStringLiteral("报关金额总计"), num::toStored(sums.declared));
    setIfChanged(header, QStringLiteral("totalvol"), num::toStored(sums.meas));
    setIfChanged(header, QStringLiteral("totalgrs"), num::toStored(sums.gross));
    setIfChanged(header, QStringLiteral("totalnet"), num::toStored(sums.net));
    if (cost && cost->isOpen() && cost->recNo() >= 0) {
        // Each pair is the header field, then the cost column it comes from. Mind `profit`: the
        // header's field of that name takes `usdprofit`, while the cost row's `profit` goes to
        // 实际盈亏.
        const QList<QPair<const char *, const char *>> figures{
            {"cost", "usdcost"}, {"profit", "usdprofit"}, {"预测盈亏", "ycprofit"}, {"实际盈亏", "profit"}, {"usdamt", "netamount"}};
        for (const auto &[field, from] : figures)
            if (cost->hasField(QString::fromUtf8(from)))
                setIfChanged(header, QString::fromUtf8(field), cost->num(QString::fromUtf8(from)));
        // Converts the invoice total to dollars through RMB: 800 at rmbrate 9 and rmbusdrate 7.2
        // gives 7200 / 7.2 = 1000. A dollar rate of 0 leaves `usdamt1` alone and avoids the
        // division.
        const double usdRate = cost->num(QStringLiteral("rmbusdrate"));
        if (usdRate != 0)
            setIfChanged(header, QStringLiteral("usdamt1"),
                         num::toStored(Real(cost->num(QStringLiteral("rmbrate"))) * sums.amount / Real(usdRate)));
    }
    setIfChanged(header, QStringLiteral("unit"), sums.quantityText);
    // When the rule gives no package count, the header keeps the one it has instead of being set
    // to 0.
    if (const auto packages = rules::totalPackages(sums.packnum))
        setIfChanged(header, QStringLiteral("totalpackage"), num::toStored(*packages));
}

bool deleteAssortmentsOf(const Db &db, const QVariantList &lineIds, DbError *err)
{
    // Null ids belong to lines never stored, which have no rows to delete. The first failure ends
    // the loop with earlier deletes already carried out, so the caller's transaction must undo
    // them. The category keeps rows of other kinds that share the id.
    for (const QVariant &id : lineIds)
        if (!id.isNull() && !db.exec(QStringLiteral("delete from assort where id=:id and category='发票'"), {{QStringLiteral("id"), id}}, err))
            return false;
    return true;
}

// ---- lines ------------------------------------------------------------------------------------------

namespace {

// Posts a pending edit and gives the positions of every line held, in row order.
std::vector<Real> positionsOf(Dataset &lines)
{
    // Posting first makes a position the user has just typed count.
    if (lines.state() != DsState::Browse)
        lines.post();
    std::vector<Real> out;
    const int item = lines.fieldIndex(QStringLiteral("item"));
    const int n = lines.recordCount();
    out.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        out.push_back(realAt(lines, r, item));
    return out;
}

const std::vector<Real> &positionsOf(Dataset &lines, LinePositions *known, std::vector<Real> &read)
{
    // The result refers either to the tracker's own list or to the caller's `read`, so `read` must
    // outlive it. Work out the new position before changing the lines: the tracker's list changes
    // along with them.
    if (known)
        return known->positions();
    read = positionsOf(lines);
    return read;
}

// Moves lines to their new positions and appends a row at `position`; the new row is current.
void appendAt(Dataset &lines, const rules::LinePosition &p)
{
    // The row numbers in p.moves were worked out for the rows as they stand, so the moves are made
    // before the new row is appended.
    for (const auto &[row, to] : p.moves) {
        lines.moveTo(int(row));
        lines.setValue(QStringLiteral("item"), num::toStored(to));
    }
    // Closes the edit of the line moved last before a row is appended. The appended row itself
    // stays pending for the caller to fill and post.
    if (!p.moves.empty())
        lines.post();
    lines.append();
    lines.setValue(QStringLiteral("item"), num::toStored(p.position));
}

} // namespace

LinePositions::LinePositions(Dataset &lines, QObject *parent) : QObject(parent), lines_(lines)
{
    // A change of many lines that may have changed their positions (a column set on every
    // line, while the rows' calculated fields are not learned yet) is not read at once: the
    // positions are read when next asked for.
    const auto changed = [this](int first, int last) {
        // While the positions are not known there is nothing to keep in step, and a change that
        // leaves `item` alone cannot make them stale.
        if (!known_ || !lines_.toldChangeOf(lines_.fieldIndex(QStringLiteral("item"))))
            return;
        // Up to 64 rows are read again on the spot, for example rows 0 to 63; from 65 rows on the
        // list is dropped.
        if (last - first < 64)
            readRows(first, last);
        else
            forget();
    };
    connect(&lines, &Dataset::rowChanged, this, [changed](int row) { changed(row, row); });
    connect(&lines, &Dataset::rowsChanged, this, changed);
    connect(&lines, &Dataset::rowInserted, this, [this](int row) {
        // A row number equal to the size is allowed, since that is an append. Beyond it the list
        // and the dataset no longer agree, so the list is dropped.
        if (!known_ || row < 0 || size_t(row) > positions_.size()) {
            forget();
            return;
        }
        // The 0 only opens a slot so that later rows keep matching their indexes; readRows fills
        // in the real position right after.
        positions_.insert(positions_.begin() + row, 0);
        readRows(row, row);
    });
    connect(&lines, &Dataset::rowRemoved, this, [this](int row) {
        // Unlike an insert, a removal must name a row the list has, hence the stricter bound.
        if (!known_ || row < 0 || size_t(row) >= positions_.size()) {
            forget();
            return;
        }
        positions_.erase(positions_.begin() + row);
    });
    for (auto sig : {&Dataset::rowsReset, &Dataset::opened, &Dataset::closed})
        connect(&lines, sig, this, [this] { forget(); });
    // Further rows have arrived that the list does not cover.
    connect(&lines, &Dataset::rowsFetched, this, [this] { forget(); });
    // The lines read again, sorted or filtered: their positions are read once the event loop
    // is idle, not when the user adds a line.
    connect(&lines, &Dataset::rowsReset, this, [this] {
        // The flag folds several resets before the event loop runs into a single read. The slot
        // that forgets the list was connected earlier, so it has already run by now.
        if (!rereading_) {
            rereading_ = true;
            QTimer::singleShot(0, this, [this] { readAtRest(); });
        }
    });
}

void LinePositions::readAtRest()
{
    // Cleared before the checks below, so a read that is called off does not stop a later reset
    // from scheduling another.
    rereading_ = false;
    // Only rows held (nothing read on for it), no edit posted for it, no change untold.
    if (known_ || !lines_.isOpen() || lines_.state() != DsState::Browse || lines_.controlsDisabled() || lines_.canFetchMore())
        return;
    positions_ = positionsOf(lines_);
    known_ = true;
}

// Refreshes a stretch of the list from the dataset. A range outside the list, or a missing `item`
// column, means the two are out of step, and the list is dropped for positions() to rebuild.
void LinePositions::readRows(int first, int last)
{
    const int item = lines_.fieldIndex(QStringLiteral("item"));
    if (first < 0 || size_t(last) >= positions_.size() || item < 0) {
        forget();
        return;
    }
    for (int r = first; r <= last; ++r)
        positions_[size_t(r)] = realAt(lines_, r, item);
}

const std::vector<Real> &LinePositions::positions()
{
    // Posting may itself raise change signals that update or drop the list, so it comes before the
    // test of whether the list can be used.
    if (lines_.state() != DsState::Browse)
        lines_.post();
    // Changes made while the controls are off are told only when they come back on.
    if (!known_ || lines_.controlsDisabled() || positions_.size() != size_t(lines_.recordCount())) {
        // Comparing the count with the dataset's rows catches a list that missed a change. While
        // the controls are off the list is read afresh on every call and not marked as known,
        // because later changes would go unnoticed.
        positions_ = positionsOf(lines_);
        known_ = !lines_.controlsDisabled();
    }
    return positions_;
}

bool addDocumentLine(Dataset &lines, const Dataset &header, bool after, LinePositions *known)
{
    if (!lines.isOpen())
        return false;
    std::vector<Real> read;
    const std::vector<Real> &positions = positionsOf(lines, known, read);
    // Read after positionsOf, which may have posted an edit, so that the row number and the
    // positions describe the same state.
    const int current = lines.recNo();
    // Units and package are taken over from the current line and must be read before the append,
    // which makes the new row current. With no current line the values are null and get skipped
    // below.
    QVariantMap carried;
    for (const char *f : {"unit", "punit", "package"})
        carried.insert(QString::fromLatin1(f), current >= 0 ? lines.value(QString::fromLatin1(f)) : QVariant());
    // Without a current line the index passed is the number of lines, one past the last.
    appendAt(lines, rules::newLinePosition(positions, current < 0 ? positions.size() : size_t(current), after));
    lines.setValue(QStringLiteral("invoice_id"), header.value(QStringLiteral("invoice_id")));
    for (auto it = carried.cbegin(); it != carried.cend(); ++it)
        if (!it.value().isNull())
            lines.setValue(it.key(), it.value());
    // The line's `order_id` is the export contract, which the header keeps under `cntr_id`.
    lines.setValue(QStringLiteral("order_id"), header.value(QStringLiteral("cntr_id")));
    lines.setValue(QStringLiteral("update_new"), true);
    lines.setValue(QStringLiteral("yhzt"), QStringLiteral("待验"));
    return lines.post();
}

namespace {

// Shows every line except those whose id is listed. The filter holds its own copy of the ids, so a
// change to the pending list takes effect only when this is called again.
void hideLines(Dataset &lines, const QVariantList &ids)
{
    if (ids.isEmpty()) {
        lines.clearFilter();
        return;
    }
    const int id = lines.fieldIndex(QStringLiteral("id"));
    lines.setFilter([ids, id](const Dataset &ds, int row) { return !ids.contains(ds.valueAt(row, id)); });
}

} // namespace

void deleteCurrentLine(Dataset &lines, QVariantList &pending)
{
    if (!lines.isOpen() || lines.recNo() < 0)
        return;
    // A row still being inserted has never been posted, so cancelling it is enough and nothing
    // goes on the pending list.
    if (lines.state() == DsState::Insert) {
        lines.cancel();
        return;
    }
    // Posted so that the edit is kept with the line, should the user restore it later.
    if (lines.state() == DsState::Edit)
        lines.post();
    const QVariant id = lines.value(QStringLiteral("id"));
    if (id.isNull()) { // not stored yet: nothing to come back to
        lines.remove();
        return;
    }
    // The row stays in the dataset and is merely hidden; applyLineDeletes removes it,
    // restoreDeletedLines brings it back.
    pending << id;
    hideLines(lines, pending);
}

int restoreDeletedLines(Dataset &lines, QVariantList &pending)
{
    const int n = int(pending.size());
    // Cleared before hideLines is called, which takes an empty list as the order to drop the
    // filter.
    pending.clear();
    if (n > 0)
        hideLines(lines, pending);
    return n;
}

QVariantList applyLineDeletes(Dataset &lines, QVariantList &pending)
{
    if (pending.isEmpty())
        return {};
    // The ids are copied because `pending` is emptied next. The filter must come off before the
    // loop, so that the marked lines are among the rows again when they are looked up.
    const QVariantList ids = pending;
    pending.clear();
    hideLines(lines, pending);
    for (const QVariant &id : ids)
        if (lines.locate(QStringLiteral("id"), id))
            lines.remove();
    // Hands back the ids as they were marked, so the caller can clear what hangs on those lines,
    // as deleteAssortmentsOf does.
    return ids;
}

bool copyDocumentLine(Dataset &lines, const Dataset &header, LinePositions *known)
{
    if (!lines.isOpen() || lines.recNo() < 0)
        return false;
    std::vector<Real> read;
    const std::vector<Real> &positions = positionsOf(lines, known, read);
    // Only these fields go to the copy. The export line number `xvhao` and the tax invoice fields
    // are not among them, so the new line starts without those links.
    static const char *const copied[] = {"gsitem", "description", "hscode", "description_c", "package", "punit", "unit",
                                         "quantity", "pcrate", "pcs", "报关数量", "unitprice", "qtyctn", "packnum",
                                         "grsctn", "netctn", "length", "width", "height", "order_id", "commodity",
                                         "客户货号", "color", "英文报关品名", "中文品名描述", "commodity_c", "bg_price"};
    // Read in full before the append, since lines.value() answers for the new row afterwards.
    QList<QPair<QString, QVariant>> values;
    for (const char *f : copied) {
        const QString field = QString::fromUtf8(f);
        QVariant v = lines.value(field);
        // A line with 12.6 cartons is copied with 12; a null count stays null and is not set on
        // the copy.
        if (field == QLatin1String("packnum") && !v.isNull())
            v = std::trunc(v.toDouble()); // cartons copy as a whole number
        values.append({field, v});
    }
    // In force until the function returns, so it covers the append, the copied values and the
    // final post.
    ImportingRows importing(lines);
    // The copy goes right after its source. The current row is always valid here, as the function
    // has returned early without one.
    appendAt(lines, rules::newLinePosition(positions, size_t(lines.recNo()), true));
    lines.setValue(QStringLiteral("invoice_id"), header.value(QStringLiteral("invoice_id")));
    for (const auto &[field, v] : values)
        if (!v.isNull())
            lines.setValue(field, v);
    // Set outright instead of copied, so the new line awaits its own inspection whatever state the
    // source has.
    lines.setValue(QStringLiteral("yhzt"), QStringLiteral("待验"));
    return lines.post();
}

namespace {

// Sets the figure `field` of the lines at `rows` (places among the lines shown) to `values` in
// one pass (Dataset::setColumn, which leaves a line that holds its value already as it is).
// Should the field refuse one of the values (no figure, out of range), every line whose value
// changes is set alone instead, so that only that line keeps its value, as setting each line
// would leave it.
void setLineColumn(Dataset &lines, const QString &field, const std::vector<int> &rows, const QVariantList &values)
{
    // `rows` and `values` run in parallel. A setColumn that succeeds ends the work here; what
    // follows is the slower way, line by line.
    if (rows.empty() || lines.setColumn(field, rows, values))
        return;
    const int current = lines.recNo();
    const Dataset::ControlsDisabled quiet(lines);
    for (size_t k = 0; k < rows.size(); ++k) {
        lines.moveTo(rows[k]);
        const QVariant now = lines.value(field), value = values.at(qsizetype(k));
        // A null counts as changed, so a volume of 0 is still stored in a line that had none.
        if (now.isNull() || now.toDouble() != value.toDouble())
            lines.setValue(field, value);
    }
    if (lines.state() != DsState::Browse)
        lines.post();
    if (current >= 0)
        lines.moveTo(current);
}

} // namespace

void remeasureLines(Dataset &lines, const QString &metric)
{
    if (!lines.isOpen())
        return;
    if (lines.state() != DsState::Browse)
        lines.post();
    const auto fi = [&lines](const char *f) { return lines.fieldIndex(QString::fromLatin1(f)); };
    const int packnum = fi("packnum"), length = fi("length"), width = fi("width"), height = fi("height"),
              diameter = fi("diameter");
    // Every line's volume, set in one pass: a line that holds it already is left as it is
    // (no line moved to, none unpacked that storing the volume does not need).
    std::vector<int> rows;
    QVariantList volumes;
    const int n = lines.recordCount();
    for (int r = 0; r < n; ++r) {
        rules::CartonData c;
        c.packnum = realAt(lines, r, packnum);
        c.length = realAt(lines, r, length);
        c.width = realAt(lines, r, width);
        c.height = realAt(lines, r, height);
        c.diameter = realAt(lines, r, diameter);
        const auto v = rules::lineVolume(c, metric);
        // A line for which the rule gives no volume is left out of both lists, so it keeps the
        // `meas` it has instead of being set to 0.
        if (!v)
            continue;
        rows.push_back(r);
        volumes.append(num::toStored(*v));
    }
    setLineColumn(lines, QStringLiteral("meas"), rows, volumes);
}

// Gives the captions for weight, length and volume. An unknown system yields nullopt and not a
// guess, so the caller decides what to show then.
std::optional<forms::MeasureCaptions> documentUnits(const QString &metric)
{
    if (metric.trimmed() == rules::kMetric)
        return forms::MeasureCaptions{QStringLiteral("KGS"), QStringLiteral("CM"), QStringLiteral("CBM")};
    if (metric.trimmed() == rules::kImperial)
        return forms::MeasureCaptions{QStringLiteral("lbs"), QStringLiteral("IN"), QStringLiteral("CUFT")};
    return std::nullopt;
}

QHash<QString, forms::Sight> priceColumnSights()
{
    using forms::Sees;
    // Settled prices and amounts ask for one sight more than the customs figures, namely Amounts;
    // the supplier column depends on the purchase sight alone.
    const forms::Sight customs = Sees::Prices | Sees::Sales, settled = Sees::Prices | Sees::Sales | Sees::Amounts;
    return {{QStringLiteral("bg_price"), customs}, {QStringLiteral("报关金额"), customs}, {QStringLiteral("unitprice"), settled},
            {QStringLiteral("amount"), settled}, {QStringLiteral("供货厂商"), Sees::Purchase}};
}

QHash<QString, forms::Sight> purchaseRecordSights()
{
    using forms::Sees;
    const forms::Sight priced = Sees::Prices | Sees::Purchase;
    return {{QStringLiteral("unitprice"), priced}, {QStringLiteral("amount"), priced}, {QStringLiteral("unit"), Sees::Purchase},
            {QStringLiteral("tax"), Sees::Purchase}, {QStringLiteral("预测购货金额"), Sees::Purchase}, {QStringLiteral("yjtax"), Sees::Purchase}};
}

forms::Sight costDetailsSight() { return forms::Sees::Purchase | forms::Sees::ProfitOrManager | forms::Sees::Amounts; }

// Turns the header's sort choice into column names: "出口合同" gives "order_id, item", and an unknown
// or empty choice gives "item". Callers depend on plain names separated by commas, since
// purchaseRecordsSql splits the result and prefixes each part. Only text from this table reaches
// the SQL, never the choice itself.
QString lineOrder(const QString &paixv)
{
    static const QHash<QString, QString> orders{
        {QStringLiteral("公司货号"), QStringLiteral("gsitem")},
        {QStringLiteral("客户订单"), QStringLiteral("客户订单")},
        {QStringLiteral("分单号"), QStringLiteral("分单号")},
        {QStringLiteral("分单号和客户订单"), QStringLiteral("分单号, 客户订单")},
        {QStringLiteral("出口合同"), QStringLiteral("order_id")},
        {QStringLiteral("分单号和出口合同"), QStringLiteral("分单号, order_id")},
        {QStringLiteral("分单号和供货厂商"), QStringLiteral("分单号, supplier_id")},
        {QStringLiteral("供货厂商"), QStringLiteral("supplier_id")}};
    const QString order = orders.value(paixv.trimmed(), QStringLiteral("item"));
    // Lines with equal keys keep their positions' order.
    return order == QLatin1String("item") ? order : order + QStringLiteral(", item");
}

// Changes the arrangement of the rows and not their `item` values. The customs numbers therefore
// stay the same, because applyLineFigures sorts by `item` on its own.
bool reorderLines(Dataset &lines, const QString &number, const QString &paixv, DbError *err)
{
    Q_UNUSED(number)
    Q_UNUSED(err)
    if (!lines.isOpen())
        return false;
    // Sorted where the rows are held, so unsaved lines keep their edits and find their place.
    lines.setSort(lineOrder(paixv));
    return true;
}

int fetchContractLineNumbers(Dataset &lines, const Db &db, DbError *err)
{
    if (!lines.isOpen())
        return 0;
    // The lookups below read the rows by number, so an open edit is posted first to have its codes
    // take part.
    if (lines.state() != DsState::Browse)
        lines.post();
    const int current = lines.recNo();
    int changed = 0;
    const int n = lines.recordCount();
    const auto fi = [&lines](const char *f) { return lines.fieldIndex(QString::fromUtf8(f)); };
    const int order = fi("order_id"), item = fi("gsitem"), customerItem = fi("客户货号"), customerOrder = fi("客户订单"),
              xvhao = fi("xvhao");
    for (int r = 0; r < n; ++r) {
        // Mind the names: the line's `order_id` is matched with the contract's `cntr_id`, and its
        // 客户订单 with the contract line's `order_id`. Should several contract lines fit, the first
        // one returned is used.
        const auto row = db.firstRow(QStringLiteral("select xvhao from cdetails where cntr_id=:c and gsitem=:g and khitem=:k and order_id=:o"),
                                     {{QStringLiteral("c"), lines.valueAt(r, order).toString()},
                                      {QStringLiteral("g"), lines.valueAt(r, item).toString()},
                                      {QStringLiteral("k"), lines.valueAt(r, customerItem).toString()},
                                      {QStringLiteral("o"), lines.valueAt(r, customerOrder).toString()}},
                                     err);
        // A line without a matching contract line keeps the number it has.
        if (!row || row->isEmpty())
            continue;
        const QVariant found = row->value(QStringLiteral("xvhao"));
        // Skipping equal values keeps unchanged lines out of the edit state and out of the
        // returned count.
        if (lines.valueAt(r, xvhao) == found)
            continue;
        lines.moveTo(r);
        lines.setValue(QStringLiteral("xvhao"), found);
        ++changed;
    }
    if (lines.state() != DsState::Browse)
        lines.post();
    // The loop has moved the cursor to the lines it changed, so the user's row is made current
    // again.
    if (current >= 0)
        lines.moveTo(current);
    return changed;
}

// ---- deleting a document ----------------------------------------------------------------------------

std::optional<QString> documentDeleteRefusal(const Db &db, const QString &number, DbError *err)
{
    const QVariantMap p{{QStringLiteral("n"), number}};
    const auto payments = db.firstRow(QStringLiteral("select count(*) as n from sfmx where invoice_id=:n"), p, err);
    // Being unable to read the payments refuses the deletion as well, with the database's message
    // when there is one. nullopt therefore means that both checks were really made.
    if (!payments)
        return err && !err->message.isEmpty() ? err->message : QStringLiteral("不能读取收付款记录。");
    if (payments->value(QStringLiteral("n")).toInt() > 0)
        return QStringLiteral("该单证已有实际收付登记，不能删除。");
    // The separate null test is needed because in SQL a comparison of NULL with <> is not true,
    // and forms without a state would slip through. Forms in state 领用 do not block, since
    // deleteDocumentRows releases them.
    auto q = db.exec(QStringLiteral("select HXDBH from hxdb where SYH=:n and (ZT is null or ZT<>'领用') order by HXDBH"), p, err);
    if (!q)
        return err && !err->message.isEmpty() ? err->message : QStringLiteral("不能读取核销单。");
    QStringList forms;
    while (q->next())
        forms << q->value(0).toString().trimmed();
    if (!forms.isEmpty())
        return QStringLiteral("核销单%1已使用该发票号，不能删除该单证。").arg(forms.join(QStringLiteral("、")));
    return std::nullopt;
}

bool deleteDocumentRows(const Db &db, const QString &number, DbError *err)
{
    const QVariantMap p{{QStringLiteral("n"), number}};
    // The order matters: the assortments are found through the ids in `details`, so they go before
    // the lines do, and the document itself goes last. Forms in state 领用 are not deleted but freed
    // by emptying their invoice number. After a failure the earlier statements have already run,
    // so the caller needs a transaction to roll back.
    for (const char *sql : {"delete from assort where category='发票' and id in (select id from details where invoice_id=:n)",
                            "delete from details where invoice_id=:n",
                            "delete from midname where invoice_id=:n",
                            "delete from cost where invoice_id=:n",
                            "delete from priceatch where pricelist_id=:n and category in ('单证','索赔')",
                            "update hxdb set SYH='' where SYH=:n and ZT='领用'",
                            "delete from document where invoice_id=:n"})
        if (!db.exec(QString::fromUtf8(sql), p, err))
            return false;
    return true;
}

} // namespace kv::shipping
