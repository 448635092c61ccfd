/*
 * Works out what the contract line windows show and write, using datasets and the database but no
 * widgets. Hidden fields come from the contract kind and the person's rights; a delivery batch is
 * read from the contract and its line and then appended; a partner's default marks are read from
 * custmark and then put in place of the contract's. The writing functions post into datasets the
 * caller passes in, and values are taken from the current rows, so the caller must have placed
 * those first.
 */
#include "contracts/lines/linewindowlogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "lists/documentkind.h"

#include <QSqlQuery>

#include <list>

namespace kv::contracts {

// The rules add up and nothing hidden is shown again. With every right but showjhamt, the export
// side hides unit_c, package_c, gcitem, unitprice and amount. The purchase side with the same
// rights hides only unit_e, package_e, yjcgdj and 报关单价, as showjhamt is not looked at there.
QStringList contractLineHiddenFields(const lists::DocumentKind &kind, const LinePriceRights &r)
{
    QStringList hidden;
    // The rules overlap, for example a missing price right and a missing caigou both name yjcgdj;
    // the check keeps each name in the list once.
    auto hide = [&hidden](std::initializer_list<const char *> fields) {
        for (const char *f : fields)
            if (!hidden.contains(QString::fromUtf8(f)))
                hidden << QString::fromUtf8(f);
    };
    const bool exportSide = kind.exportSide;
    if (exportSide)
        hide({"unit_c", "package_c", "gcitem"});
    else
        hide({"unit_e", "package_e", "yjcgdj", "报关单价"});
    if (!r.price)
        hide({"unitprice", "amount", "yjcgdj", "报关单价"});
    if (exportSide) {
        if (!r.xiaoshou || !r.showjhamt)
            hide({"unitprice", "amount"});
        if (!r.caigou)
            hide({"yjcgdj"});
    } else if (!r.caigou) {
        hide({"unitprice", "amount", "yjcgdj"});
    }
    return hidden;
}

DeliveryBatch deliveryBatchOf(const Dataset &contract, const Dataset &lines)
{
    DeliveryBatch b;
    b.number = contract.str(QStringLiteral("cntr_id"));
    b.gsitem = lines.str(QStringLiteral("gsitem"));
    b.unit = lines.str(QStringLiteral("unit"));
    b.lineId = lines.value(QStringLiteral("id"));
    b.delivery = contract.value(QStringLiteral("delivery"));
    b.quantity = lines.num(QStringLiteral("quantity"));
    return b;
}

bool appendDeliveryBatch(Dataset &deliveries, const DeliveryBatch &batch, DbError *err)
{
    deliveries.append();
    deliveries.setValue(QStringLiteral("cntr_id"), batch.number);
    deliveries.setValue(QStringLiteral("gsitem"), batch.gsitem);
    deliveries.setValue(QStringLiteral("line_id"), batch.lineId);
    deliveries.setValue(QStringLiteral("delivery"), batch.delivery);
    deliveries.setValue(QStringLiteral("quantity"), batch.quantity);
    deliveries.setValue(QStringLiteral("unit"), batch.unit);
    if (deliveries.post(err))
        return true;
    // Without this the refused row would stay behind as an unfinished insert.
    deliveries.cancel();
    return false;
}

// The order is a rule: the caption at index k belongs to leibie k + 1, and TfrmCntrMark picks its
// tab titles that way.
QStringList contractMarkCaptions()
{
    return {QStringLiteral("外箱正唛"), QStringLiteral("外箱侧唛"), QStringLiteral("内盒正唛"), QStringLiteral("内盒侧唛")};
}

QString markPartnerOf(const lists::DocumentKind &kind, const Dataset &contract)
{
    return contract.str(kind.exportSide ? QStringLiteral("cust_id") : QStringLiteral("buyer_id"));
}

// An empty list can mean a blank id, a partner without marks or a failed query. Only err tells the
// failure apart, so the caller has to look at it before using the rows.
QList<PartnerMark> partnerMarks(const Db &db, const QString &custId, DbError *err)
{
    QList<PartnerMark> rows;
    const QString key = custId.trimmed();
    if (key.isEmpty())
        return rows;
    auto q = db.exec(QStringLiteral("select leibie, xh, description, category from custmark"
                                     " where cust_id=:c order by leibie, xh"),
                      {{QStringLiteral("c"), key}}, err);
    if (!q)
        return rows;
    while (q->next())
        rows.append({q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString()});
    return rows;
}

bool replaceContractMarks(const QList<Dataset *> &markSets, const QString &number, const QList<PartnerMark> &rows, DbError *err)
{
    // The grids and bound controls follow once at the end, not at every row removed or added
    // (a grid lays its rows out again whenever its current row moves).
    std::list<Dataset::ControlsDisabled> quiet;
    for (Dataset *set : markSets) {
        if (!set)
            continue;
        // Each guard is built in place in the list and lasts until the function returns, on the
        // error paths too.
        quiet.emplace_back(*set);
        if (set->state() == DsState::Insert)
            set->cancel();
        else if (set->state() == DsState::Edit)
            set->post();
        // Rows hidden by a filter would be missed by the loop below, so the filter goes first.
        set->clearFilter();
        // Each pass takes one row off the end. A failed removal has to return at once, since the
        // set would not get any emptier and the loop would not end.
        while (!set->isEmpty()) {
            set->last();
            if (!set->remove(err))
                return false;
        }
    }
    for (const PartnerMark &m : rows) {
        // leibie counts from 1 and the sets from 0, so leibie 3 goes to markSets[2]. With four
        // sets, 0 and 5 are skipped here before at() could be called out of range; a null set is
        // skipped too.
        if (m.leibie < 1 || m.leibie > markSets.size() || !markSets.at(m.leibie - 1))
            continue;
        Dataset &set = *markSets.at(m.leibie - 1);
        set.append();
        set.setValue(QStringLiteral("cntr_id"), number);
        set.setValue(QStringLiteral("leibie"), m.leibie);
        set.setValue(QStringLiteral("xh"), m.xh);
        set.setValue(QStringLiteral("description"), m.description);
        set.setValue(QStringLiteral("category"), m.category);
        if (!set.post(err)) {
            set.cancel();
            return false;
        }
    }
    for (Dataset *set : markSets)
        if (set)
            set->first();
    return true;
}

} // namespace kv::contracts
