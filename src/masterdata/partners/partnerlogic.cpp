/*
 * Decides the partner editors' states and messages, builds their history queries, and does the
 * database work of deleting a partner and creating a quick inquiry. The histories return SQL with
 * bound values for the caller to run; most of them join in the person's reference scope through
 * scoped(). Deletion is split: documentsNaming finds what stands in its way, stillNamedText words
 * the refusal and deletePartnerRows removes the rows without asking again, so the caller must ask
 * first.
 */
#include "masterdata/partners/partnerlogic.h"

#include "data/engine/db.h"
#include "data/session.h"
#include "data/numbering.h"

#include <QSqlQuery>

namespace kv::partners {

EditorState editorState(const forms::GuardContext &context, const forms::RecordFacts &record, bool locked,
                        bool viewMode, const QString &title)
{
    const QString readOnlyTitle = title + QStringLiteral("(只读)");
    // Tested before the lock, so that a person who may not modify the record gets neither lock
    // command, even when it is locked.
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
    // Spaces alone count as empty: 性质 "  ", 分类 "A" and 细分类 "" give the first and third messages.
    // An empty list lets the window close.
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

// `head` must end within a WHERE clause and use the alias a, because the filter's text follows it
// directly and prefixes its columns with "a."; `tail` then closes or orders the query.
BoundQuery scoped(const QString &head, const QString &custId, const QString &scope, const QString &tail)
{
    const BoundQuery f = referenceFilter(scope, QStringLiteral("a."));
    QVariantMap params = f.params;
    params.insert(QStringLiteral("cust_id"), custId);
    return {head + f.sql + tail, params};
}

} // namespace

BoundQuery customerQuotationHistory(const QString &custId, const QString &scope)
{
    // pricelist_id after the date keeps the lines of each quotation together when several have the
    // same date.
    return scoped(QStringLiteral(
                      "SELECT a.pricelist_id, a.terms, a.cust_id, a.wdate, a.salesman, b.gsitem, b.khitem, "
                      "b.commodity, b.description, b.unitprice, b.unit, b.punit "
                      "FROM price a INNER JOIN pricelst b ON a.pricelist_id = b.pricelist_id "
                      "WHERE a.cust_id = :cust_id"),
                  custId, scope, QStringLiteral(" ORDER BY a.wdate DESC, a.pricelist_id, b.item"));
}

// The tail starts with the bracket that closes h, so the scope filter narrows the customer's
// contracts and not the purchase lines in p. Purchase lines at 5.00 and 5.20 for the same
// contract, item and line number give one row with 5.20 (MAX). The left join keeps lines without a
// purchase, with a null ghprice.
BoundQuery customerContractHistory(const QString &custId, const QString &scope)
{
    // The purchase side is reduced to one price per export contract, item and line number
    // first, so that two purchase lines of one export line do not repeat it; only the purchase
    // contracts that supply this customer's contracts are read.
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
                      "WHERE a.cntr_type = '购货合同' "
                      "AND a.wxht IN (SELECT cntr_id FROM contract WHERE cust_id = :cust_id) "
                      "GROUP BY a.wxht, b.gsitem, b.xvhao) p "
                      "ON h.合同编号 = p.wxht AND h.gsitem = p.gsitem AND h.xvhao = p.xvhao "
                      "ORDER BY h.合同编号, h.id"));
}

// Receipts are summed per invoice before the join: receipts of 300 and 200 give one row with 500,
// where a plain join would repeat the invoice and its amount due. Only sfmx rows marked 结汇款 count.
BoundQuery customerShipmentHistory(const QString &custId, const QString &scope)
{
    return scoped(QStringLiteral(
                      "SELECT a.term, a.invoice_id AS 外销发票, a.cntr_id AS 出口合同, a.shipment AS 装运日期, "
                      "a.salesman AS 业务员, a.cust_id, a.curency AS 货币, a.totalamt AS 应收金额, "
                      "COALESCE(b.已收金额, 0) AS 已收金额 "
                      "FROM document a LEFT OUTER JOIN (SELECT invoice_id, SUM(amount) AS 已收金额 FROM sfmx "
                      "WHERE descriptio = '结汇款' "
                      "AND invoice_id IN (SELECT invoice_id FROM document WHERE cust_id = :cust_id) "
                      "GROUP BY invoice_id) b ON a.invoice_id = b.invoice_id "
                      "WHERE a.cust_id = :cust_id"),
                  custId, scope, QStringLiteral(" ORDER BY a.invoice_id"));
}

BoundQuery supplierInquiryHistory(const QString &custId, const QString &scope)
{
    return scoped(QStringLiteral(
                      "SELECT a.terms, a.pricelist_id, a.cust_id, a.wdate, a.salesman, b.gsitem, b.punit, "
                      "b.description, b.commodity, b.commodity_c, b.khitem, b.unitprice, b.unit, b.id, b.gcitem "
                      "FROM price a INNER JOIN pricelst b ON a.pricelist_id = b.pricelist_id "
                      "WHERE a.cust_id = :cust_id"),
                  custId, scope, QStringLiteral(" ORDER BY a.wdate DESC, a.pricelist_id, b.item"));
}

// unitprice is selected twice because the supplier's price is itself the purchase price, and
// ghprice is the name customerContractHistory also gives that column. The contract type is shown
// but not filtered.
BoundQuery supplierContractHistory(const QString &custId, const QString &scope)
{
    return scoped(QStringLiteral(
                      "SELECT a.cntr_id AS 合同编号, a.salesman AS 业务员, a.terms, b.description AS 商品名称, "
                      "b.quantity AS 数量, b.khitem, b.commodity, b.gsitem, b.gcitem, b.unit AS 单位, "
                      "b.unitprice AS 单价, b.unitprice AS ghprice, b.punit, a.curency AS 货币, b.amount AS 金额, "
                      "a.cust_id AS 客户编号, a.sdate AS 成交日期, a.cntr_type AS 合同类型, "
                      "b.description_c AS 中文品名, b.id AS id "
                      "FROM contract a INNER JOIN cdetails b ON a.cntr_id = b.cntr_id WHERE a.cust_id = :cust_id"),
                  custId, scope, QStringLiteral(" ORDER BY a.cntr_id, b.item"));
}

BoundQuery supplierPayableGoods(const QString &custId, const QString &scope)
{
    BoundQuery rows = PayableGoodsRows({custId, {}});
    const BoundQuery f = referenceFilter(scope, QStringLiteral("p."));
    // The inner query needs its own bound values too, so the filter's are added to them.
    for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
        rows.params.insert(it.key(), it.value());
    // WHERE 1 = 1 gives the filter's text a condition to follow and keeps the statement valid when
    // that text is empty. Both texts go through one arg() call, so a place marker inside the first
    // is not replaced by the second.
    rows.sql = QStringLiteral("SELECT * FROM (%1) p WHERE 1 = 1%2 ORDER BY p.invoice_id, p.购货合同").arg(rows.sql, f.sql);
    return rows;
}

BoundQuery servedCustomers(const QString &providerId)
{
    // The left join keeps an appointment whose customer row is gone; its brief and customer are
    // then null.
    return {QStringLiteral("SELECT a.id, a.cust_id, a.shipagent_id, a.account, b.brief, b.customer "
                           "FROM custagent a LEFT OUTER JOIN customer b ON a.cust_id = b.cust_id "
                           "WHERE a.shipagent_id = :provider ORDER BY a.id"),
            {{QStringLiteral("provider"), providerId}}};
}

PartnerNames partnerNames(const Db &db, const QString &custId)
{
    // A blank number gives the same empty names as an unknown one, without a query.
    if (custId.trimmed().isEmpty())
        return {};
    const auto row = db.firstRow(QStringLiteral("SELECT brief, customer FROM customer WHERE cust_id = :k"),
                                 {{QStringLiteral("k"), custId.trimmed()}});
    if (!row)
        return {};
    return {row->value(QStringLiteral("brief")).toString(), row->value(QStringLiteral("customer")).toString()};
}

// ---- deleting ---------------------------------------------------------------------------------

QString partnerWord(PartnerKind kind)
{
    switch (kind) {
    case PartnerKind::Supplier: return QStringLiteral("供货商");
    case PartnerKind::Provider: return QStringLiteral("服务商");
    case PartnerKind::Customer: break;
    }
    return QStringLiteral("客户");
}

std::optional<QStringList> documentsNaming(const Db &db, const QString &custId, DbError *err, PartnerKind kind)
{
    struct Use {
        const char *table;
        const char *column;
        const char *what;
    };
    // The order of the entries is the order of the words in the refusal, and several tables may
    // share a word.
    static const QList<Use> customer{{"price", "cust_id", "报价单"}, {"contract", "cust_id", "合同"},
                                     {"document", "cust_id", "出运单证"}, {"sfmx", "cust_id", "收付款"}};
    static const QList<Use> supplier{{"price", "cust_id", "询价单"},         {"contract", "cust_id", "购货合同"},
                                     {"cdetails", "supplier_id", "购货合同"}, {"details", "supplier_id", "出运单证"},
                                     {"sfmx", "cust_id", "付款"},            {"commodity", "cust_id", "商品资料"},
                                     {"othersupplier", "supplier_id", "商品资料"}, {"goods", "supplier_id", "商品资料"}};
    static const QList<Use> provider{{"document", "shipagent_id", "出运单证"}, {"sample", "post_id", "样品"}};
    const QList<Use> &uses = kind == PartnerKind::Supplier ? supplier : kind == PartnerKind::Provider ? provider : customer;
    QStringList out;
    for (const Use &use : uses) {
        const QString what = QString::fromUtf8(use.what);
        // A supplier found in contract already has 购货合同, so cdetails is not read; one named only
        // in cdetails still gets the word.
        if (out.contains(what))
            continue;
        // Table and column names cannot be bound, so they come from the fixed lists above; the
        // partner's number is bound. One row is enough to prove a use.
        auto q = db.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :k%3")
                             .arg(QString::fromLatin1(use.table), QString::fromLatin1(use.column), sql::limit(1)),
                         {{QStringLiteral("k"), custId}}, err);
        // A failed read must not pass for "no use", or a partner still named could be deleted; the
        // words found so far are dropped.
        if (!q)
            return std::nullopt;
        if (q->next())
            out << what;
    }
    return out;
}

QString stillNamedText(const QStringList &kinds, PartnerKind kind)
{
    return QStringLiteral("该%1还有%2使用，不能删除。").arg(partnerWord(kind), kinds.join(QStringLiteral("、")));
}

bool deletePartnerRows(const Db &db, const QString &custId, DbError *err)
{
    const QVariantMap k{{QStringLiteral("k"), custId}};
    // The partner's own row goes last, after its satellites. A failure leaves the earlier
    // deletions done, so the caller must roll back on false.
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
    // The status starts as Failed, so returns that set only a message report a failure.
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
    ctx.salesman = session().CurrentUserName;
    ctx.depart = session().CurrentDepart;
    ctx.today = today;
    DbError err;
    // Opened before the record is numbered, so that its creation and both updates depend on one
    // commit.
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
    // From here on the key is the one the creation returned, not the number as typed.
    const QVariantMap key{{QStringLiteral("k"), c.key}};
    QVariantMap line = key;
    line.insert(QStringLiteral("gsitem"), in.item.trimmed());
    line.insert(QStringLiteral("commodity_c"), in.description);
    // A missing price is stored as null, so that it is not read as a price of 0.
    line.insert(QStringLiteral("unitprice"), in.price.trimmed().isEmpty() ? QVariant() : QVariant(price));
    line.insert(QStringLiteral("unit"), in.unit);
    QVariantMap head = key;
    head.insert(QStringLiteral("cust"), in.supplierId);
    // Both statements are updates, so they count on createNumberedRecord having put in the header
    // and the line. The second writes to every line under the key, which suits an inquiry with a
    // single line. The commit is reached only when both succeed.
    if (!db.exec(QStringLiteral("UPDATE price SET cust_id = :cust WHERE pricelist_id = :k"), head, &err)
        || !db.exec(QStringLiteral("UPDATE pricelst SET gsitem = :gsitem, commodity_c = :commodity_c, "
                                   "unitprice = :unitprice, unit = :unit WHERE pricelist_id = :k"), line, &err)
        || !tx.commit()) {
        // A failed commit is not given err, so the message can be empty and the fixed text is
        // used.
        r.message = err.message.isEmpty() ? QStringLiteral("新建询价单时出错。") : err.message;
        return r;
    }
    r.status = QuickInquiryResult::Created;
    r.key = c.key;
    return r;
}

} // namespace kv::partners
