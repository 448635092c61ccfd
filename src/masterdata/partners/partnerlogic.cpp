#include "masterdata/partners/partnerlogic.h"

#include "data/db.h"
#include "data/globals.h"
#include "data/numbering.h"

#include <QSqlQuery>

namespace kv::partners {

EditorState editorState(const forms::GuardContext &context, const forms::RecordFacts &record, bool locked,
                        bool viewMode, const QString &title)
{
    const QString readOnlyTitle = title + QStringLiteral("(只读)");
    if (viewMode || !context.rights.granted || !context.rights.modify
        || !forms::withinModifyScope(context.rights.modifyScope, record, context.currentDepart, context.currentUser))
        return {true, false, false, readOnlyTitle};
    if (locked)
        return {true, false, true, readOnlyTitle};
    return {false, true, false, title};
}

bool mayUnlock(int userLevel) { return userLevel == 0 || userLevel == 1; }

QString unlockRefusedText() { return QStringLiteral("您不能解除锁定，请与总经理联系"); }

QStringList customerCloseChecks(const QString &catrgory, const QString &fenlei, const QString &xifeng)
{
    QStringList out;
    if (catrgory.trimmed().isEmpty())
        out << QStringLiteral("请输入性质");
    if (fenlei.trimmed().isEmpty())
        out << QStringLiteral("请输入分类");
    if (xifeng.trimmed().isEmpty())
        out << QStringLiteral("请输入细分类");
    return out;
}

// ---- history ---------------------------------------------------------------------------------

namespace {

BoundSql scoped(const QString &head, const QString &custId, const QString &scope, const QString &tail)
{
    const SqlFilter f = referenceFilter(scope, QStringLiteral("a."));
    QVariantMap params = f.params;
    params.insert(QStringLiteral("cust_id"), custId);
    return {head + f.sql + tail, params};
}

} // namespace

BoundSql customerQuotationHistory(const QString &custId, const QString &scope)
{
    return scoped(QStringLiteral(
                      "SELECT a.pricelist_id, a.terms, a.cust_id, a.wdate, a.salesman, b.gsitem, b.khitem, "
                      "b.commodity, b.description, b.unitprice, b.unit, b.punit "
                      "FROM price a INNER JOIN pricelst b ON a.pricelist_id = b.pricelist_id "
                      "WHERE a.cust_id = :cust_id"),
                  custId, scope, QStringLiteral(" ORDER BY a.wdate DESC, a.pricelist_id, b.item"));
}

BoundSql customerContractHistory(const QString &custId, const QString &scope)
{
    // The purchase side is reduced to one price per export contract, item and line number
    // first, so that two purchase lines of one export line do not repeat it.
    return scoped(QStringLiteral(
                      "SELECT h.*, p.ghprice FROM ("
                      "SELECT a.cntr_id AS 合同编号, a.salesman AS 业务员, b.description AS 商品名称, "
                      "b.quantity AS 数量, b.gsitem, b.commodity, b.khitem, b.id, b.xvhao, b.punit, b.unit AS 单位, "
                      "b.unitprice AS 单价, a.terms, a.curency AS 货币, b.amount AS 金额, a.cust_id AS 客户编号, "
                      "a.sdate AS 成交日期, a.cntr_type AS 合同类型, b.gcitem, b.description_c AS 中文品名 "
                      "FROM contract a INNER JOIN cdetails b ON a.cntr_id = b.cntr_id "
                      "WHERE a.cust_id = :cust_id"),
                  custId, scope, QStringLiteral(
                      ") h LEFT OUTER JOIN ("
                      "SELECT a.wxht, b.gsitem, b.xvhao, MAX(b.unitprice) AS ghprice "
                      "FROM contract a INNER JOIN cdetails b ON a.cntr_id = b.cntr_id "
                      "WHERE a.cntr_type = '购货合同' GROUP BY a.wxht, b.gsitem, b.xvhao) p "
                      "ON h.合同编号 = p.wxht AND h.gsitem = p.gsitem AND h.xvhao = p.xvhao "
                      "ORDER BY h.合同编号, h.id"));
}

BoundSql customerShipmentHistory(const QString &custId, const QString &scope)
{
    return scoped(QStringLiteral(
                      "SELECT a.term, a.invoice_id AS 外销发票, a.cntr_id AS 出口合同, a.shipment AS 装运日期, "
                      "a.salesman AS 业务员, a.cust_id, a.curency AS 货币, a.totalamt AS 应收金额, "
                      "COALESCE(b.已收金额, 0) AS 已收金额 "
                      "FROM document a LEFT OUTER JOIN (SELECT invoice_id, SUM(amount) AS 已收金额 FROM sfmx "
                      "WHERE descriptio = '结汇款' GROUP BY invoice_id) b ON a.invoice_id = b.invoice_id "
                      "WHERE a.cust_id = :cust_id"),
                  custId, scope, QStringLiteral(" ORDER BY a.invoice_id"));
}

// ---- deleting ---------------------------------------------------------------------------------

std::optional<QStringList> documentsNaming(const Db &db, const QString &custId, DbError *err)
{
    static const QList<QPair<const char *, const char *>> kinds{
        {"price", "报价单"}, {"contract", "合同"}, {"document", "出运单证"}, {"sfmx", "收付款"}};
    QStringList out;
    for (const auto &k : kinds) {
        auto q = db.exec(QStringLiteral("SELECT 1 FROM %1 WHERE cust_id = :k%2").arg(QString::fromLatin1(k.first), sql::limit(1)),
                         {{QStringLiteral("k"), custId}}, err);
        if (!q)
            return std::nullopt;
        if (q->next())
            out << QString::fromUtf8(k.second);
    }
    return out;
}

QString stillNamedText(const QStringList &kinds)
{
    return QStringLiteral("该客户还有%1使用，不能删除。").arg(kinds.join(QStringLiteral("、")));
}

bool deletePartnerRows(const Db &db, const QString &custId, DbError *err)
{
    const QVariantMap k{{QStringLiteral("k"), custId}};
    for (const char *table : {"activity", "opportunity", "contactor", "custbank", "complaint", "custmark",
                              "custpicture", "equipment", "freight", "custagent", "customer"}) {
        if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE cust_id = :k").arg(QString::fromLatin1(table)), k, err))
            return false;
    }
    // The customers a forwarder serves name it too.
    return db.exec(QStringLiteral("DELETE FROM custagent WHERE shipagent_id = :k"), k, err).has_value();
}

// ---- quick inquiry -----------------------------------------------------------------------------

QuickInquiryResult createQuickInquiry(const Db &db, const QuickInquiry &in, const ItemRights &rights,
                                      const QDate &today)
{
    QuickInquiryResult r;
    if (!rights.granted || !rights.newRight) {
        r.status = QuickInquiryResult::NoRight;
        r.message = QStringLiteral("您没有新建资料的权限.");
        return r;
    }
    bool ok = false;
    const double price = in.price.trimmed().toDouble(&ok);
    if (!in.price.trimmed().isEmpty() && !ok) {
        r.status = QuickInquiryResult::BadPrice;
        r.message = QStringLiteral("单价错误。");
        return r;
    }
    numbering::NewRecordContext ctx;
    ctx.salesman = CurrentUserName;
    ctx.depart = CurrentDepart;
    ctx.today = today;
    DbError err;
    Transaction tx(db);
    if (!tx.ok()) {
        r.message = QStringLiteral("无法开始数据库事务。");
        return r;
    }
    const numbering::Creation c = numbering::createNumberedRecord(db, 20, in.number, ctx);
    switch (c.status) {
    case numbering::Creation::Created:
        break;
    case numbering::Creation::Empty:
        r.status = QuickInquiryResult::Empty;
        r.message = c.message;
        return r;
    case numbering::Creation::Duplicate:
        r.status = QuickInquiryResult::Duplicate;
        r.message = QStringLiteral("该询价单号已存在，请更换号码");
        return r;
    default:
        r.message = c.message;
        return r;
    }
    const QVariantMap key{{QStringLiteral("k"), c.key}};
    QVariantMap line = key;
    line.insert(QStringLiteral("gsitem"), in.item.trimmed());
    line.insert(QStringLiteral("commodity_c"), in.description);
    line.insert(QStringLiteral("unitprice"), in.price.trimmed().isEmpty() ? QVariant() : QVariant(price));
    line.insert(QStringLiteral("unit"), in.unit);
    QVariantMap head = key;
    head.insert(QStringLiteral("cust"), in.supplierId);
    if (!db.exec(QStringLiteral("UPDATE price SET cust_id = :cust WHERE pricelist_id = :k"), head, &err)
        || !db.exec(QStringLiteral("UPDATE pricelst SET gsitem = :gsitem, commodity_c = :commodity_c, "
                                   "unitprice = :unitprice, unit = :unit WHERE pricelist_id = :k"), line, &err)
        || !tx.commit()) {
        r.message = err.message.isEmpty() ? QStringLiteral("新建询价单时出错。") : err.message;
        return r;
    }
    r.status = QuickInquiryResult::Created;
    r.key = c.key;
    return r;
}

} // namespace kv::partners
