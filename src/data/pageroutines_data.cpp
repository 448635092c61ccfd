#include "data/pageroutines_data.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"

#include <QSqlQuery>

namespace kv {

namespace {


// The price units with their factors, in the order the documents offer them.
const QList<QPair<QString, int>> &priceUnits()
{
    static const QList<QPair<QString, int>> units{{QStringLiteral("一"), 1},     {QStringLiteral("十"), 10},       {QStringLiteral("百"), 100},
                                                  {QStringLiteral("千"), 1000},  {QStringLiteral("万"), 10000},    {QStringLiteral("十万"), 100000},
                                                  {QStringLiteral("百万"), 1000000}};
    return units;
}

// The factor of a price-unit column as SQL: CASE over the units, 1 for any other text.
QString factorSql(const QString &column)
{
    QString s = QStringLiteral("CASE ") + column;
    for (const auto &u : priceUnits())
        s += QStringLiteral(" WHEN '%1' THEN %2").arg(u.first).arg(u.second);
    return s + QStringLiteral(" ELSE 1 END");
}

} // namespace

double priceUnitFactor(const QString &punit)
{
    for (const auto &u : priceUnits())
        if (u.first == punit.trimmed())
            return u.second;
    return 1;
}

// ---- payable goods ------------------------------------------------------------------------------

BoundQuery MakeGH(const PayableGoodsFilter &filter)
{
    BoundQuery q;
    QString shipped, purchased;
    if (!filter.supplierId.trimmed().isEmpty()) {
        // Both sides, so that each reads only this supplier's rows through its index.
        shipped += QStringLiteral(" AND b.supplier_id = :gh_supplier");
        purchased += QStringLiteral(" AND a.cust_id = :gh_supplier");
        q.params.insert(QStringLiteral("gh_supplier"), filter.supplierId.trimmed());
    }
    if (!filter.invoiceId.trimmed().isEmpty()) {
        shipped += QStringLiteral(" AND a.invoice_id = :gh_invoice");
        q.params.insert(QStringLiteral("gh_invoice"), filter.invoiceId.trimmed());
    }
    q.params.insert(QStringLiteral("gh_kind"), QStringLiteral("购货合同"));

    // Shipping lines: a quantity that is empty or 0 counts with the customs quantity.
    const QString lines = QStringLiteral("SELECT a.invoice_id, a.cust_id AS kh_id, a.shipment, a.salesman, a.depart, a.etd, "
        "CASE WHEN b.quantity IS NULL OR b.quantity = 0 THEN b.报关数量 ELSE b.quantity END AS quantity, "
        "b.kprq, b.tzkprq, b.unit1 AS 中文单位, b.ps_id, b.xvhao, b.taxinvoice, b.gsitem, b.description, "
        "b.order_id, b.unit, b.supplier_id "
        "FROM document a INNER JOIN details b ON a.invoice_id = b.invoice_id WHERE 1 = 1") + shipped;
    // Purchase-contract lines with their contract's supplier, term, export contract and deduction.
    const QString purchases = QStringLiteral("SELECT a.cntr_id, a.cust_id, a.fkqx, a.wxht, b.id, b.xvhao AS xvhao1, a.curency, "
        "b.quantity AS 合同数量, b.unitprice, b.punit, b.gsitem AS gsitem1, a.扣款 "
        "FROM contract a INNER JOIN cdetails b ON a.cntr_id = b.cntr_id WHERE a.cntr_type = :gh_kind") + purchased;
    // One row per shipping line and the purchase line it came from (all five keys), with its
    // value before and after the line's own price unit. The line number finds the purchase
    // line; the other four keys are compared as one condition. They name the same purchase
    // contract over and over, so a server that took them for independent conditions would
    // expect almost no matches and plan for a handful of rows where there are hundreds of
    // thousands. A key that is empty matches nothing either way.
    const QString matched = QStringLiteral("SELECT s.*, p.cntr_id, p.cust_id, p.fkqx, p.wxht, p.id, p.curency, p.合同数量, p.unitprice, "
        "p.punit, p.gsitem1, p.扣款, p.unitprice * s.quantity AS amt, "
        "p.unitprice * s.quantity / %1 AS line_amount "
        "FROM (%2) s INNER JOIN (%3) p ON s.xvhao = p.xvhao1 AND COALESCE(s.order_id = p.wxht AND s.ps_id = p.cntr_id "
        "AND s.gsitem = p.gsitem1 AND s.supplier_id = p.cust_id, FALSE)")
                                .arg(factorSql(QStringLiteral("p.punit")), lines, purchases);
    q.sql = QStringLiteral("SELECT l.invoice_id, l.cust_id, MAX(l.kh_id) AS kh_id, MAX(l.shipment) AS shipment, "
              "MAX(l.salesman) AS salesman, MAX(l.depart) AS depart, MAX(l.etd) AS etd, SUM(l.quantity) AS quantity, "
              "MAX(l.kprq) AS kprq, MAX(l.curency) AS curency, MAX(l.tzkprq) AS tzkprq, MAX(l.中文单位) AS 中文单位, "
              "l.ps_id, MAX(l.gsitem) AS gsitem, MAX(l.description) AS description, MAX(l.order_id) AS order_id, "
              "MAX(l.unit) AS unit, MAX(l.supplier_id) AS supplier_id, MAX(l.cntr_id) AS cntr_id, "
              "MAX(l.fkqx) AS fkqx, MAX(l.wxht) AS wxht, MAX(l.id) AS id, SUM(l.合同数量) AS 合同数量, "
              "AVG(l.unitprice) AS unitprice, MAX(l.punit) AS punit, MAX(l.gsitem1) AS gsitem1, "
              "SUM(l.amt) AS amt, MAX(l.扣款) AS 扣款, MAX(l.taxinvoice) AS taxinvoice, "
              "SUM(l.line_amount) AS amount "
              "FROM (%1) l GROUP BY l.invoice_id, l.cust_id, l.ps_id")
                .arg(matched);
    return q;
}

BoundQuery PayableGoodsRows(const PayableGoodsFilter &filter)
{
    BoundQuery q = MakeGH(filter);
    const QString paidFilter = filter.supplierId.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE cust_id = :gh_supplier");
    q.sql = QStringLiteral("SELECT a.*, b.amount1, b.remark FROM ("
              "SELECT invoice_id, cust_id, SUM(amount) AS amount, cntr_id AS 购货合同, "
              "MAX(invoice_id) || MAX(cntr_id) AS key_id, MAX(curency) AS curency, MAX(etd) AS etd, "
              "MAX(salesman) AS salesman, MAX(kprq) AS kprq, MAX(tzkprq) AS tzkprq, MAX(depart) AS depart, "
              "MAX(wxht) AS wxht, MAX(fkqx) AS fkqx, MAX(shipment) AS shipment, MAX(扣款) AS 扣款, "
              "MAX(taxinvoice) AS taxinvoice FROM (%1) gh GROUP BY invoice_id, cust_id, cntr_id) a "
              "LEFT OUTER JOIN (SELECT cust_id, invoice_id, cntr_id AS cntr_id1, SUM(amount) AS amount1, "
              "MAX(remark) AS remark FROM sfmx%2 GROUP BY cust_id, invoice_id, cntr_id) b "
              "ON a.invoice_id = b.invoice_id AND a.cust_id = b.cust_id AND a.购货合同 = b.cntr_id1")
                .arg(q.sql, paidFilter);
    return q;
}

// ---- overdue passes ------------------------------------------------------------------------------

namespace {

// One pass: the forms in one of two states whose date column lies more than `allowance` days
// before today get the new state and the days beyond the allowance. The forms are changed in
// key ranges, so that the progress window moves and can stop the pass; everything happens in
// one transaction.
struct PassSpec {
    QString dateColumn;   // YWLDRQ or YJSHRQ
    QString fromState;
    QString lateState;
    int allowance = 0;
};

bool runPass(const Db &db, const QDate &today, const PassSpec &spec, const QString &caption, OverduePass *result,
             DbError *err, ProgressSink *progress)
{
    DbError local;
    DbError *e = err ? err : &local;
    OverduePass done;
    // A form is late when the date part of its column is before this cutoff; a stored text or
    // timestamp of the cutoff day or later compares as not before it on both databases.
    const QDate cutoff = today.addDays(-spec.allowance);
    const QString todayExpr = db.isServer() ? QStringLiteral("CAST(:today AS TIMESTAMP)") : QStringLiteral(":today");
    const QString which = QStringLiteral("(ZT = :from_state OR ZT = :late_state) AND %1 IS NOT NULL AND %1 < :cutoff").arg(spec.dateColumn);
    QVariantMap params{{QStringLiteral("from_state"), spec.fromState}, {QStringLiteral("late_state"), spec.lateState}, {QStringLiteral("cutoff"), cutoff}};

    Transaction tx(db);
    if (!tx.ok()) {
        *e = {QStringLiteral("无法开始数据库事务。"), db.lastError().cause};
        return false;
    }
    QStringList keys;
    {
        auto q = db.exec(QStringLiteral("SELECT HXDBH FROM hxdb WHERE ") + which + QStringLiteral(" ORDER BY HXDBH"), params, e);
        if (!q)
            return false;
        while (q->next())
            keys << q->value(0).toString();
    }
    if (keys.isEmpty()) {
        if (result)
            *result = done;
        return tx.commit();
    }
    if (progress)
        progress->start(caption, keys.size());
    const QString update = QStringLiteral("UPDATE hxdb SET ZT = :late_state, YQTS = %1 - :allowance WHERE HXDBH >= :lo AND HXDBH <= :hi AND ")
                               .arg(sql::daysBetween(db.kind(), spec.dateColumn, todayExpr))
                           + which;
    params.insert(QStringLiteral("today"), today);
    params.insert(QStringLiteral("allowance"), spec.allowance);
    constexpr int kChunk = 2000;
    for (int first = 0; first < keys.size(); first += kChunk) {
        const int last = std::min<int>(first + kChunk, int(keys.size())) - 1;
        params.insert(QStringLiteral("lo"), keys[first]);
        params.insert(QStringLiteral("hi"), keys[last]);
        auto q = db.exec(update, params, e);
        if (!q) {
            if (progress)
                progress->finish();
            return false;
        }
        done.changed += q->numRowsAffected();
        if (progress && !progress->step(last + 1)) {
            progress->finish();
            done.changed = 0;
            done.cancelled = true;
            if (result)
                *result = done;
            *e = {QStringLiteral("计算已取消，核销单没有改动。"), {}};
            return false; // rolls back
        }
    }
    if (progress)
        progress->finish();
    if (!tx.commit()) {
        *e = {Dataset::updateErrorText(), db.lastError().cause};
        return false;
    }
    if (result)
        *result = done;
    return true;
}

int allowanceDays(const Db &db, DbError *err)
{
    return db.scalar(QStringLiteral("SELECT jdyq FROM yuqi") + sql::limit(1), {}, err).toInt();
}

} // namespace

bool DoDelayReturn(const Db &db, const QDate &today, OverduePass *result, DbError *err, ProgressSink *progress)
{
    DbError local;
    DbError *e = err ? err : &local;
    const int allowance = allowanceDays(db, e);
    if (e->isSet())
        return false;
    return runPass(db, today, {QStringLiteral("YWLDRQ"), QStringLiteral("领用"), QStringLiteral("迟交"), allowance}, QStringLiteral("计算迟交天数"), result, e, progress);
}

bool DoDelayZedidu(const Db &db, const QDate &today, OverduePass *result, DbError *err, ProgressSink *progress)
{
    return runPass(db, today, {QStringLiteral("YJSHRQ"), QStringLiteral("交单"), QStringLiteral("逾期"), 0}, QStringLiteral("计算逾期天数"), result, err, progress);
}

// ---- confirmations ---------------------------------------------------------------------------------

std::optional<OverduePage> overduePassBefore(const QString &caption)
{
    if (caption == QStringLiteral("逾期交单处理"))
        return OverduePage{QStringLiteral("是否计算迟交天数？"), &DoDelayReturn};
    if (caption == QStringLiteral("逾期核销处理"))
        return OverduePage{QStringLiteral("是否计算逾期天数？"), &DoDelayZedidu};
    return std::nullopt;
}

bool isConfirmationColumn(const QString &column)
{
    const QString c = column.trimmed().toLower();
    return c == QStringLiteral("ypcfm") || c == QStringLiteral("ypggcfm") || c == QStringLiteral("fycfm");
}

bool SetYpCfm(const Db &db, qint64 lineId, const QString &column, const QString &text, DbError *err)
{
    DbError local;
    DbError *e = err ? err : &local;
    if (!isConfirmationColumn(column)) {
        *e = {QStringLiteral("“%1”不是确认栏，不能写入。").arg(column), {}};
        return false;
    }
    // The column is one of the three names above, never the caller's text.
    const QString name = column.trimmed().toLower();
    auto q = db.exec(QStringLiteral("UPDATE cdetails SET %1 = :text WHERE id = :id").arg(name),
                     {{QStringLiteral("text"), text}, {QStringLiteral("id"), lineId}}, e);
    if (!q)
        return false;
    if (q->numRowsAffected() < 1) {
        *e = {QStringLiteral("找不到该购货合同商品（id %1），确认没有写入。").arg(lineId), {}};
        return false;
    }
    return true;
}

bool SetYpCfm(Dataset &purchaseList, const QString &column, const QString &text, DbError *err)
{
    DbError local;
    DbError *e = err ? err : &local;
    if (!purchaseList.isOpen() || purchaseList.isEmpty() || purchaseList.isNull(QStringLiteral("id"))) {
        *e = {QStringLiteral("请先选择一行购货合同商品。"), {}};
        return false;
    }
    const qint64 id = purchaseList.value(QStringLiteral("id")).toLongLong();
    if (!SetYpCfm(purchaseList.db(), id, column, text, e))
        return false;
    if (!purchaseList.requery(e))
        return false;
    purchaseList.locate(QStringLiteral("id"), id);
    return true;
}

} // namespace kv
