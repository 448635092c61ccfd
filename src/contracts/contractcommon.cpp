/*
 * Holds the rules contracts share: when an approval or a review is refused, how lines are added,
 * inserted, copied, ordered and deleted, and how a whole contract is removed. Refusals come back
 * as the text to show, with no value meaning that the step may go on. The line routines work on
 * the caller's dataset and post a pending edit before they move to another row. Two marks kept as
 * properties on that dataset, one for an order made in memory and one for a filter hiding deleted
 * lines, let later calls know what state the rows are in. Deletions of stored rows run as chains
 * that stop at the first failure.
 */
#include "contracts/contractcommon.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "lists/pageroutines.h"
#include "quotations/quotation/quotationlogic.h"

#include <cmath>

namespace kv::contracts {

namespace {

// Keeps "no figure" apart from zero: a closed or empty dataset, an absent field, a null and a
// blank text all give no value, while a stored 0 gives 0. costTestRefusal() relies on this, since
// a missing figure is refused outright and 0 is compared.
std::optional<double> figure(const Dataset &d, const QString &field)
{
    if (!d.isOpen() || d.isEmpty() || !d.hasField(field))
        return std::nullopt;
    const QVariant v = d.value(field);
    if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    return v.toDouble();
}

// The values a new line takes from the header and the current line.
void fillNewLine(Dataset &lines, const Dataset &header, double item, const QVariant &unit, const QVariant &punit)
{
    lines.setValue(QStringLiteral("cntr_id"), header.str(QStringLiteral("cntr_id")));
    lines.setValue(QStringLiteral("item"), item);
    lines.setValue(QStringLiteral("unit"), unit);
    lines.setValue(QStringLiteral("punit"), punit);
    lines.setValue(QStringLiteral("order_id"), header.value(QStringLiteral("order_id")));
    lines.setValue(QStringLiteral("update_new"), true);
}

// True when nothing was being edited or when the pending row posted. The short circuit means
// post() is called only in the Edit and Insert states.
bool postedFirst(Dataset &lines, DbError *err)
{
    return !(lines.state() == DsState::Edit || lines.state() == DsState::Insert) || lines.post(err);
}

} // namespace

// ---- approval ---------------------------------------------------------------------------------

ApprovalLimits approvalLimits(const Dataset &yuqi)
{
    // Without an open, filled settings row the struct's own defaults are returned.
    ApprovalLimits l;
    if (!yuqi.isOpen() || yuqi.isEmpty())
        return l;
    l.costMethod = yuqi.str(QStringLiteral("costmethod"));
    l.forecast = yuqi.flag(QStringLiteral("yc"));
    l.cost = yuqi.num(QStringLiteral("cost"));
    l.profit = yuqi.num(QStringLiteral("yingli"));
    return l;
}

// The four values are positional, so their order must follow the members of ApprovalFigures.
ApprovalFigures approvalFigures(const Dataset &contract)
{
    return {figure(contract, QStringLiteral("cost")), figure(contract, QStringLiteral("yccost")),
            figure(contract, QStringLiteral("实际盈亏")), figure(contract, QStringLiteral("预计盈亏"))};
}

// Levels 0 and 1 are never refused here. For the others a value equal to the limit passes: with
// the cost method and a limit of 8.2, a cost of 8.2 goes through and 8.25 is refused; with the
// profit method and a limit of 0.5, 0.5 goes through and 0.4 is refused.
std::optional<QString> costTestRefusal(const lists::DocumentKind &kind, int level, const ApprovalLimits &limits,
                                       const ApprovalFigures &figures)
{
    using CostTest = lists::DocumentKind::CostTest;
    if (kind.costTest == CostTest::None || level == 0 || level == 1)
        return std::nullopt;
    // The forecast setting counts only for kinds whose test is Forecast; for other kinds it is
    // masked out and the actual figures are compared.
    const ApprovalLimits l{limits.costMethod, kind.costTest == CostTest::Forecast && limits.forecast, limits.cost, limits.profit};
    // Any other method text, an empty one included, selects the profit test.
    const bool costTest = l.costMethod.trimmed() == QStringLiteral("每美元成本");
    // What is compared and how its refusal reads.
    const char *name = costTest ? (l.forecast ? "预测成本" : "换汇成本") : (l.forecast ? "每美元预计赢利" : "每美元赢利");
    const std::optional<double> value = costTest ? (l.forecast ? figures.yccost : figures.cost)
                                                 : (l.forecast ? figures.profitExpected : figures.profit);
    const QString what = QStringLiteral("该合同的") + QString::fromUtf8(name);
    // A missing figure cannot prove that the limit is kept, so it is refused before the
    // comparisons, which need a value.
    if (!value)
        return what + QStringLiteral("为空,请总经理审批");
    if (costTest && *value > l.cost)
        return what + QStringLiteral("超过") + QString::number(l.cost) + QStringLiteral(",请总经理审批");
    if (!costTest && *value < l.profit)
        return what + QStringLiteral("小于") + QString::number(l.profit) + QStringLiteral(",请总经理审批");
    return std::nullopt;
}

// ---- review -----------------------------------------------------------------------------------

ReviewButtons reviewButtons(const lists::DocumentKind &kind, bool flag, bool approved, const QString &reviewer)
{
    if (!kind.reviewerFlag || !flag || approved)
        return {};
    // The reviewer's name alone tells whether the review is done, so exactly one of the two
    // buttons is on from here: the first for a blank name, the second otherwise.
    const bool reviewed = !reviewer.trimmed().isEmpty();
    return {!reviewed, reviewed};
}

std::optional<QString> reviewRefusal(const lists::DocumentKind &kind, bool reviewFlag, bool approved)
{
    // The right is tested before the approval, so a user without it gets this message even on an
    // approved contract.
    if (!kind.reviewerFlag || !reviewFlag)
        return QStringLiteral("您没有审核的权限。");
    if (approved)
        return QStringLiteral("该合同已审批，不能审核。");
    return std::nullopt;
}

std::optional<QString> withdrawReviewRefusal(const QString &reviewer, const QString &currentUser)
{
    if (reviewer.trimmed() != currentUser.trimmed())
        return QStringLiteral("请原审核人撤消审核.");
    return std::nullopt;
}

// ---- lines ------------------------------------------------------------------------------------

double insertedItem(double current) { return std::round((current - 0.01) * 100) / 100; }

bool addLine(Dataset &lines, const Dataset &header, DbError *err)
{
    if (!lines.isOpen() || !postedFirst(lines, err))
        return false;
    // The unit values are read before append(), which makes the new blank row the current one.
    // With no current line they stay null and the numbering starts from 0.
    const bool hasCurrent = !lines.isEmpty() && lines.recNo() >= 0;
    const QVariant unit = hasCurrent ? lines.value(QStringLiteral("unit")) : QVariant();
    const QVariant punit = hasCurrent ? lines.value(QStringLiteral("punit")) : QVariant();
    const auto item = NextLineNumberAfter(lines, rules::LineKind::Contract, hasCurrent ? lines.num(QStringLiteral("item")) : 0, err);
    if (!item)
        return false;
    lines.append();
    fillNewLine(lines, header, *item, unit, punit);
    if (!lines.post(err)) {
        // A row that did not post is dropped, so a failed add leaves no half-filled line in the
        // grid.
        lines.cancel();
        return false;
    }
    return true;
}

bool insertLine(Dataset &lines, const Dataset &header, DbError *err)
{
    if (!lines.isOpen() || !postedFirst(lines, err))
        return false;
    // With no line to insert before, this becomes an ordinary add.
    if (lines.isEmpty() || lines.recNo() < 0)
        return addLine(lines, header, err);
    // The new line sorts just before the current one: above item 3 it gets 2.99, and above 2.99 it
    // gets 2.98. Rounding to two decimals removes the binary remainder of the subtraction.
    const double item = insertedItem(lines.num(QStringLiteral("item")));
    const QVariant unit = lines.value(QStringLiteral("unit"));
    const QVariant punit = lines.value(QStringLiteral("punit"));
    const QVariant packing = lines.value(QStringLiteral("packunit"));
    lines.insert();
    fillNewLine(lines, header, item, unit, punit);
    lines.setValue(QStringLiteral("packunit"), packing);
    if (!lines.post(err)) {
        lines.cancel();
        return false;
    }
    return true;
}

QString lineOrderSql(const QString &paixv)
{
    return paixv.trimmed() == QStringLiteral("公司货号") ? QStringLiteral("select * from cdetails where cntr_id=:cntr_id order by gsitem")
                                                         : QStringLiteral("select * from cdetails where cntr_id=:cntr_id order by item");
}

namespace {

// Set on the lines while SetOrder orders the rows held in memory: an open keeps that order
// until SetOrder reads them again.
const char *const kOrderedHeld = "kvOrderedHeld";

// The order of the lines held in memory: that of lineOrderSql.
QString heldLineOrder(const QString &paixv)
{
    // Lines with the same gsitem are ordered among themselves by item.
    return paixv.trimmed() == QStringLiteral("公司货号") ? QStringLiteral("gsitem, item") : QStringLiteral("item");
}

} // namespace

// Orders the lines in one of two ways. With unsaved changes the rows are sorted where they are,
// because reading them again would lose the changes; otherwise the server returns them in the
// wanted order.
bool SetOrder(Dataset &lines, const QString &paixv, DbError *err)
{
    if (!postedFirst(lines, err))
        return false;
    const QString sql = lineOrderSql(paixv);
    const QString order = heldLineOrder(paixv);
    if (lines.isOpen() && lines.hasPendingChanges()) {
        lines.setSort(order);
        lines.setProperty(kOrderedHeld, true);
        return true;
    }
    // The sort in memory and its mark are cleared first, so that the order of the query shows.
    lines.setSort(QString());
    lines.setProperty(kOrderedHeld, false);
    if (lines.isOpen() && lines.sql() == sql)
        return lines.requery(err);
    lines.setSql(sql);
    return lines.open(err);
}

// Sorts the rows already held without asking the server. The mark makes the next
// orderLoadedLines() go through SetOrder() instead of taking the present order for the query's.
void orderSavedLines(Dataset &lines, const QString &paixv)
{
    if (!lines.isOpen())
        return;
    lines.setSort(heldLineOrder(paixv));
    lines.setProperty(kOrderedHeld, true);
}

// Skips a second read when the rows already stand in the wanted server order: open, nothing
// unsaved, not sorted in memory, and read with the same statement. If one of these fails,
// SetOrder() decides.
bool orderLoadedLines(Dataset &lines, const QString &paixv, DbError *err)
{
    if (lines.isOpen() && !lines.hasPendingChanges() && !lines.property(kOrderedHeld).toBool() && lines.sql() == lineOrderSql(paixv))
        return true;
    return SetOrder(lines, paixv, err);
}

// Three of the tables refer to the line by line_id, the other three by an id equal to the line's.
// The chain stops at the first error and opens no transaction, so a caller that needs all or
// nothing must hold one.
bool deleteLineSideRows(const Db &db, const QVariant &lineId, DbError *err)
{
    const QVariantMap p{{QStringLiteral("id"), lineId}};
    return db.exec(QStringLiteral("delete from cntrdelivery where line_id=:id"), p, err)
        && db.exec(QStringLiteral("delete from astplan where line_id=:id"), p, err)
        && db.exec(QStringLiteral("delete from size1 where line_id=:id"), p, err)
        && db.exec(QStringLiteral("delete from orderdetails where id=:id"), p, err)
        && db.exec(QStringLiteral("delete from pkdetails where id=:id"), p, err)
        && db.exec(QStringLiteral("delete from assort where id=:id and category='订单'"), p, err);
}

bool copyCurrentLine(Dataset &lines, const QStringList &extraFields, DbError *err)
{
    bool ok = false;
    {
        // The inner block ends the guard's life before the cancel below, so it covers just the
        // copy and its post.
        ImportingRows importing(lines);
        ok = CopyALine(lines, rules::LineKind::Contract, err, extraFields) && lines.post(err);
    }
    // Only a row still being inserted is cancelled; if the copy failed before adding one, there is
    // nothing to take back.
    if (!ok && lines.state() == DsState::Insert)
        lines.cancel();
    return ok;
}

namespace {
// Marks the lines dataset while a filter hides deleted lines. The mark lives with the dataset,
// so a window that went away without a save or a discard leaves it for the next one to clear.
constexpr char kLinesHidden[] = "kvLinesHidden";
} // namespace

// Hides a saved line instead of removing it, so that undo() can bring it back and take() can
// remove it later. A line still being inserted is simply cancelled.
void LineDeletions::deleteCurrent(Dataset &lines)
{
    if (lines.state() == DsState::Insert) {
        lines.cancel();
        return;
    }
    // An edit that cannot be posted is given up, since the row is going away and must leave the
    // Edit state first.
    if (lines.state() == DsState::Edit && !lines.post())
        lines.cancel();
    // A line never saved has no side rows and serves nothing yet: it goes at once.
    const QVariant id = lines.value(QStringLiteral("id"));
    if (!id.isValid() || id.isNull()) {
        lines.remove();
        return;
    }
    hidden_.append(id);
    filter(lines);
}

// Brings back every hidden line at once. Lines that deleteCurrent() cancelled or removed directly
// were never in the list and do not return.
void LineDeletions::undo(Dataset &lines)
{
    hidden_.clear();
    filter(lines);
}

// Carries out the hidden deletions and returns the lines that were really removed, so the caller
// can deal with what hangs on them. An id no longer found is passed over.
QList<DeletedLine> LineDeletions::take(Dataset &lines)
{
    QList<DeletedLine> removed;
    if (hidden_.isEmpty())
        return removed;
    lines.setProperty(kLinesHidden, false);
    // The filter goes first, so that the hidden rows are in view again for locate().
    lines.clearFilter();
    for (const QVariant &id : std::as_const(hidden_)) {
        if (!lines.locate(QStringLiteral("id"), id))
            continue;
        // Number and gsitem are copied before remove(), after which the current row is another
        // one.
        const DeletedLine line{id, lines.value(QStringLiteral("xvhao")), lines.str(QStringLiteral("gsitem"))};
        if (lines.remove())
            removed.append(line);
    }
    hidden_.clear();
    return removed;
}

void LineDeletions::forget(Dataset &lines)
{
    // The list and the mark can disagree: a new object starts with an empty list while the dataset
    // still carries the filter of an earlier window. That is why the mark decides below.
    hidden_.clear();
    // Without a filter hiding lines the view stays as it is (clearing reads every row).
    if (!lines.property(kLinesHidden).toBool())
        return;
    lines.setProperty(kLinesHidden, false);
    lines.clearFilter();
}

void LineDeletions::filter(Dataset &lines) const
{
    lines.setProperty(kLinesHidden, !hidden_.isEmpty());
    if (hidden_.isEmpty()) {
        lines.clearFilter();
        return;
    }
    // The filter gets its own copy, so it stays valid after this object is gone. Later changes to
    // the list take effect only when filter() runs again.
    const QList<QVariant> hidden = hidden_;
    lines.setFilter([hidden](const Dataset &d, int row) {
        const QVariant id = d.valueAt(row, d.fieldIndex(QStringLiteral("id")));
        // Rows without an id are unsaved and stay visible. With 7 and 9 hidden, rows 7, 8 and one
        // without an id show as 8 and the one without an id.
        return id.isNull() || !hidden.contains(id);
    });
}

// The band is put before the captions of the carton's own measures; the subtotals go without it.
// The unit captions are fixed texts whose %1 takes the unit, so a change of band does not reach
// them.
QList<forms::LineColumn> cartonColumns(const QString &band)
{
    using forms::Footer;
    using enum forms::Measure;
    // Volume totals show three decimals and weight totals two: 1234.5 reads 1,234.500 or 1,234.50.
    const QString money = QStringLiteral("#,0.00"), measure = QStringLiteral("#,0.000");
    return {
        {.field = QStringLiteral("length"), .caption = band + QStringLiteral("长"), .unit = Length, .unitCaption = QStringLiteral("外箱|长(%1)")},
        {.field = QStringLiteral("width"), .caption = band + QStringLiteral("宽"), .unit = Length, .unitCaption = QStringLiteral("外箱|宽(%1)")},
        {.field = QStringLiteral("height"), .caption = band + QStringLiteral("高"), .unit = Length, .unitCaption = QStringLiteral("外箱|高(%1)")},
        {.field = QStringLiteral("measctn"), .caption = band + QStringLiteral("体积"), .readOnly = true, .unit = Volume,
         .unitCaption = QStringLiteral("外箱|体积(%1)")},
        {.field = QStringLiteral("grsctn"), .caption = band + QStringLiteral("毛重"), .unit = Weight, .unitCaption = QStringLiteral("外箱|毛重(%1)")},
        {.field = QStringLiteral("netctn"), .caption = band + QStringLiteral("净重"), .unit = Weight, .unitCaption = QStringLiteral("外箱|净重(%1)")},
        {.field = QStringLiteral("meas"), .caption = QStringLiteral("体积小计"), .footer = Footer::Sum, .footerFormat = measure, .unit = Volume,
         .unitCaption = QStringLiteral("体积小计(%1)")},
        {.field = QStringLiteral("gross"), .caption = QStringLiteral("毛重小计"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .unit = Weight, .unitCaption = QStringLiteral("毛重小计(%1)")},
        {.field = QStringLiteral("net"), .caption = QStringLiteral("净重小计"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .unit = Weight, .unitCaption = QStringLiteral("净重小计(%1)")},
    };
}

// ---- the contract as a whole --------------------------------------------------------------------

bool deleteContractRows(const Db &db, const QString &number, DbError *err)
{
    const QVariantMap p{{QStringLiteral("c"), number}};
    // Each step reports only success, so the chain below ends at the first failure with err filled
    // by that statement. Deletes already done are not taken back here; that needs a transaction of
    // the caller. The lines go next to last because the subselects read their ids from cdetails,
    // and the contract row goes after everything that carries its number.
    auto run = [&](const char *sql) { return db.exec(QString::fromUtf8(sql), p, err).has_value(); };
    // Order assortments of the lines first, while the lines still say which ids they had. The
    // rows of the contract's number and those of its lines' ids go in two statements: joined
    // by "or", the server cannot use the index of the line id and reads the whole table.
    return run("delete from assort where category='订单' and invoice_id=:c")
        && run("delete from assort where category='订单' and id in (select id from cdetails where cntr_id=:c)")
        && run("delete from cntrdelivery where cntr_id=:c")
        && run("delete from cntrdelivery where line_id in (select id from cdetails where cntr_id=:c)")
        && run("delete from astplan where cntr_id=:c")
        && run("delete from astplan where line_id in (select id from cdetails where cntr_id=:c)")
        && run("delete from orderdetails where cntr_id=:c")
        && run("delete from orderdetails where id in (select id from cdetails where cntr_id=:c)")
        && run("delete from pkdetails where cntr_id=:c")
        && run("delete from pkdetails where id in (select id from cdetails where cntr_id=:c)")
        && run("delete from size1 where cntr_id=:c")
        && run("delete from size1 where line_id in (select id from cdetails where cntr_id=:c)")
        && run("delete from cntrmark where cntr_id=:c")
        && run("delete from jiagong where cntr_id=:c")
        && run("delete from priceatch where pricelist_id=:c and category='合同'")
        && run("delete from cdetails where cntr_id=:c")
        && run("delete from contract where cntr_id=:c");
}

} // namespace kv::contracts
