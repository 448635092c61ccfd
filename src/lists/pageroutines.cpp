#include "lists/pageroutines.h"

#include "data/dataset.h"
#include "data/db.h"
#include "data/rules/cataloguerules.h"
#include "data/schema.h"
#include "shell/pagegrid.h"

namespace kv {

namespace {

QString t(const char *s) { return QString::fromUtf8(s); }

void setError(DbError *err, const QString &message, const QString &cause = {})
{
    if (err)
        *err = {message, cause};
}

} // namespace

// ---- price history ------------------------------------------------------------------------

bool CalculateAvgPrice(const Db &db, DbError *err)
{
    // The three sources; the kinds and categories are bound like every other value.
    static const QString insertInto = t("insert into avgprice(cust_id,gsitem,unitprice,wdate,quantity,amount,khitem,category,inv_id) ");
    const struct {
        QString select;
        QVariantMap params;
    } sources[] = {
        {t("select b.cust_id,a.gsitem,a.unitprice,b.wdate,a.mod,a.amount,a.khitem,:category,b.pricelist_id"
           " from pricelst a inner join price b on a.pricelist_id=b.pricelist_id where b.category=:kind"),
         {{t("category"), t("报价")}, {t("kind"), t("报价")}}},
        {t("select b.cust_id,a.gsitem,a.unitprice,b.sdate,a.quantity,a.amount,a.khitem,:category,b.cntr_id"
           " from cdetails a inner join contract b on a.cntr_id=b.cntr_id"
           " where b.cntr_type=:export or b.cntr_type=:proforma"),
         {{t("category"), t("合同")}, {t("export"), t("出口合同")}, {t("proforma"), t("形式发票")}}},
        {t("select b.cust_id,a.gsitem,a.unitprice,b.shipment,a.quantity,a.amount,a.客户货号,:category,b.invoice_id"
           " from details a inner join document b on a.invoice_id=b.invoice_id"),
         {{t("category"), t("出运")}}},
    };

    DbError local;
    DbError *e = err ? err : &local;
    Transaction tx(db);
    if (!tx.ok()) {
        setError(e, t("价格历史生成出错。"), db.lastError().cause);
        return false;
    }
    if (!schema::createScratchTable(db, t("avgprice"), e))
        return false;
    for (const auto &src : sources) {
        if (!db.exec(insertInto + src.select, src.params, e)) {
            e->message = t("价格历史生成出错。");
            return false; // rolls back: the previous history stays
        }
    }
    if (!tx.commit()) {
        setError(e, t("价格历史生成出错。"), db.lastError().cause);
        return false;
    }
    return true;
}

std::optional<double> LatestPrice(const Db &db, const QString &custId, const QString &gsitem, DbError *err)
{
    const QVariant v = db.scalar(t("select unitprice from avgprice where gsitem=:g and cust_id=:c"
                                   " order by case when wdate is null then 1 else 0 end, wdate desc, id desc") + sql::limit(1),
                                 {{t("g"), gsitem.trimmed()}, {t("c"), custId.trimmed()}}, err);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// ---- copy of a line -------------------------------------------------------------------------

namespace {

struct LineKind {
    rules::LineTable table;
    QString documentKey;
};

LineKind lineKindOf(const Dataset &lines, int moduleCode)
{
    const QString table = lines.updateTable().toLower();
    if (table == QLatin1String("pricelst") || (table.isEmpty() && (moduleCode == 2 || moduleCode == 20)))
        return {rules::LineTable::QuotationLines, t("pricelist_id")};
    if (table == QLatin1String("details"))
        return {rules::LineTable::ShippingLines, t("invoice_id")};
    return {rules::LineTable::ContractLines, t("cntr_id")};
}

// The copy's number: the one after the copied line when the document has no line with it,
// else the next free one.
std::optional<double> copyNumber(const Dataset &lines, const LineKind &kind, const QString &documentNo,
                                 double copied, DbError *err)
{
    const double wanted = copied + 1;
    bool taken = false;
    const int idx = lines.fieldIndex(t("item"));
    for (int r = 0; idx >= 0 && r < lines.recordCount() && !taken; ++r)
        taken = lines.valueAt(r, idx).toDouble() == wanted;
    if (!taken) {
        const QString table = kind.table == rules::LineTable::QuotationLines ? t("pricelst")
                            : kind.table == rules::LineTable::ShippingLines  ? t("details")
                                                                             : t("cdetails");
        auto q = lines.db().exec(t("select 1 from %1 where %2=:k and item=:n").arg(table, kind.documentKey),
                                 {{t("k"), documentNo}, {t("n"), wanted}}, err);
        if (!q)
            return std::nullopt;
        taken = q->next();
    }
    if (!taken)
        return wanted;
    DbError e;
    const double next = rules::nextLineNumber(lines.db(), kind.table, documentNo, &lines, &e);
    if (e.isSet()) {
        if (err)
            *err = e;
        return std::nullopt;
    }
    return next;
}

} // namespace

bool CopyALine(Dataset &lines, int moduleCode, DbError *err)
{
    if (!lines.isOpen() || lines.isEmpty() || lines.recNo() < 0) {
        setError(err, t("没有可复制的明细行。"));
        return false;
    }
    const bool quotation = moduleCode == 2 || moduleCode == 20;
    // The fields in the order they are written: the item number first, so that the catalogue
    // fill runs before the copied values replace what it filled.
    QStringList fields = {t("gsitem"), t("gcitem"), t("description"), t("hscode"), t("khitem"),
                          t("description_c"), t("commodity"), t("commodity_c"), t("package"),
                          t("packunit"), t("punit"), t("color"), t("codebar1"), t("codebar2")};
    if (moduleCode != 2)
        fields << t("shipment") << t("order_id");
    fields << t("unit") << t("commodity_c") << (quotation ? t("mod") : t("quantity")) << t("unitprice")
           << t("qtyctn") << t("inner") << t("outer") << t("packnum") << t("grsctn") << t("netctn")
           << t("length") << t("width") << t("height");
    QStringList after; // written after the number
    if (quotation)
        after << t("remark");
    if (moduleCode == 4)
        after << t("yjcgdj");
    after << t("taxrate");

    // Read everything before the new row becomes current.
    QVariantMap values;
    for (const QString &f : fields + after)
        if (lines.hasField(f))
            values.insert(f, lines.value(f));
    const LineKind kind = lineKindOf(lines, moduleCode);
    const QVariant documentNo = lines.value(kind.documentKey);
    const std::optional<double> number =
        copyNumber(lines, kind, documentNo.toString(), lines.num(t("item")), err);
    if (!number)
        return false;

    lines.append();
    if (lines.state() != DsState::Insert) {
        setError(err, t("不能添加明细行。"), lines.lastError().cause);
        return false;
    }
    if (lines.hasField(kind.documentKey) && lines.str(kind.documentKey).isEmpty())
        lines.setValue(kind.documentKey, documentNo);
    for (const QString &f : std::as_const(fields))
        if (values.contains(f))
            lines.setValue(f, values.value(f));
    if (lines.hasField(t("item")))
        lines.setValue(t("item"), *number);
    if (lines.hasField(t("update_new")))
        lines.setValue(t("update_new"), true);
    for (const QString &f : std::as_const(after))
        if (values.contains(f))
            lines.setValue(f, values.value(f));
    return true;
}

// ---- selection ------------------------------------------------------------------------------

void InvertSelection(PageGrid &grid) { grid.invertSelection(); }

void InvertSelection(QAbstractItemView *view) { invertRowSelection(view); }

} // namespace kv
