/*
 * Lists shipping documents, reads the lines of one with the matching purchase price and unit, and
 * turns the ticked lines into pending rows of a contract or a warehouse slip. invoiceListQuery
 * only builds SQL and its parameters; readInvoiceLines runs its query and returns the
 * ContractLines that either export takes. Both exports pass mayExportInto before they touch the
 * target's header and rows. Only the contract export also changes the invoice: it queues
 * linkInvoiceLines, which runs with the contract's save and compares the values read at listing
 * with those stored by then.
 */
#include "linesources/invoicesource.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/rights.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/utils.h"
#include "lists/listfilter.h"


namespace kv::linesources {

namespace {

// An invoice line as the export read it: written only while it still is.
struct LinkedLine {
    QVariant id;
    // The values as listed, trimmed, with null turned into ""; the update compares them with the
    // stored ones.
    QString psId, supplierId;
};

// The trimmed text of a value; an empty value reads as "" (bound as text, never as null).
QString trimmed(const QVariant &v)
{
    const QString t = v.toString().trimmed();
    // A null bound as :oldp or :olds would make the comparison in linkInvoiceLines unknown in SQL,
    // and a line without a purchase contract would then match no row.
    return t.isNull() ? QString(QLatin1String("")) : t;
}

// The invoice lines' link to the purchase contract, written in the contract's save; a line
// another user changed since it was listed refuses the save.
rules::PendingWrites::Write linkInvoiceLines(const QList<LinkedLine> &lines, const QString &contract, const QString &supplier)
{
    // Captured by value, because the write runs after the export has returned and its locals are
    // gone.
    return [lines, contract, supplier](const Db &db, DbError *err) {
        for (const LinkedLine &l : lines) {
            // The old values in the where clause detect a concurrent change without a lock. A line
            // listed with an empty ps_id that another user has since linked to a contract no
            // longer matches, so its link is not overwritten.
            auto q = db.exec(QStringLiteral("update details set ps_id=:p, supplier_id=:s where id=:id"
                                            " and coalesce(ps_id,'')=:oldp and coalesce(supplier_id,'')=:olds"),
                             {{QStringLiteral("p"), contract}, {QStringLiteral("s"), supplier}, {QStringLiteral("id"), l.id},
                              {QStringLiteral("oldp"), l.psId}, {QStringLiteral("olds"), l.supplierId}},
                             err);
            if (!q)
                return false;
            // The id alone would find the line, so zero rows means that its link changed or the
            // line was deleted. Returning false stops at the first such line.
            if (q->numRowsAffected() != 1) {
                err->message = QStringLiteral("外销发票的明细已被其他用户修改，请重新导入。");
                err->explained = true;
                return false;
            }
        }
        return true;
    };
}

} // namespace

BoundQuery invoiceListQuery(int dbKind, const InvoiceListRequest &r)
{
    lists::WhereBuilder w;
    // Added before the search is looked at, so searching for a number does not widen what the
    // person may see.
    w.add(viewScopeFilter(r.viewScope, QStringLiteral("d.")));
    const QString search = r.search.trimmed();
    if (!search.isEmpty()) {
        w.add(sql::likeNoCase(dbKind, QStringLiteral("d.invoice_id"), QStringLiteral("number")),
              {{QStringLiteral("number"), QLatin1Char('%') + sql::likeLiteral(search) + QLatin1Char('%')}});
    } else if (r.period != ListPeriod::All) {
        const ListPeriodBounds b = listPeriodBounds(r.period, r.today);
        // Half-open range: an invoice dated b.from is listed, one dated b.until is not. Adjoining
        // periods therefore share no invoice, and a time of day on the last day does not drop it.
        w.add(QStringLiteral("d.invoicedate>=:d1 and d.invoicedate<:d2"), {{QStringLiteral("d1"), b.from}, {QStringLiteral("d2"), b.until}});
    }
    const BoundQuery where = w.result();
    return {QStringLiteral("select d.invoice_id, d.invoicedate, d.cust_id, d.cntr_id, d.shipment, d.depart, d.salesman from document d")
                + where.sql + QStringLiteral(" order by d.invoice_id"),
            where.params};
}

std::optional<ContractLines> readInvoiceLines(const Db &db, const QString &invoice, DbError *err)
{
    // The purchase line of the same export contract, item, supplier and purchase contract.
    const QString purchase = QStringLiteral(" from contract c inner join cdetails b on b.cntr_id=c.cntr_id"
                                            " where c.wxht=a.order_id and upper(b.gsitem)=upper(a.gsitem)"
                                            " and c.cust_id=a.supplier_id and c.cntr_id=a.ps_id");
    ContractLines out;
    // min() keeps each subquery to one value when several purchase lines match: prices 12.5 and 13
    // give ghdj 12.5, and no match gives null. For unit2 the gunit join is inserted by replacing "
    // where " in the shared text, which must therefore contain that word only once. The join is a
    // left one, so a unit missing from gunit falls back to b.unit.
    const QString sql = QStringLiteral("select a.*, (select min(b.unitprice)%1) as ghdj,"
                                       " (select min(coalesce(g.unit_c, b.unit))%2) as unit2"
                                       " from details a where a.invoice_id=:i order by a.item, a.id")
                            .arg(purchase, QString(purchase).replace(QStringLiteral(" where "),
                                                                     QStringLiteral(" left outer join gunit g on g.unit_e=b.unit where ")));
    if (!readInto(db, sql, {{QStringLiteral("i"), invoice.trimmed()}}, out, err))
        return std::nullopt;
    // Listing ticks every line, in memory only.
    out.ticked = QList<bool>(out.rows.size(), true);
    // One flag per row, in the same order as out.rows.
    return out;
}

ContractExportOutcome exportInvoiceLines(const Db &db, LineTarget &target, const QString &invoiceNumber, const ContractLines &lines)
{
    ContractExportOutcome out;
    const QString invoice = invoiceNumber.trimmed();
    if (!mayExportInto(target, lines, ExportMode::Add, {}, out))
        return out;
    Dataset &header = *target.header();
    Dataset &rows = *target.lines();
    DbError err;
    QVariant exportContract;
    if (auto q = db.exec(QStringLiteral("select cntr_id from document where invoice_id=:i"), {{QStringLiteral("i"), invoice}}, &err); q && q->next())
        exportContract = q->value(0);
    else if (err.isSet()) {
        out.message = err.message;
        return out;
    }
    const QString contract = header.str(QStringLiteral("cntr_id"));
    const QString supplier = header.str(QStringLiteral("cust_id"));
    // Taken once, before any row is appended; the lambda below then counts up itself. If it
    // returns 4, three ticked lines get items 4, 5 and 6.
    double next = rules::nextLineNumber(db, rules::LineKind::Contract, contract, &rows, &err);
    if (err.isSet()) {
        out.message = err.message;
        return out;
    }
    // First change to the target: the reads that can fail come before it, so an error there leaves
    // the contract as it was.
    header.setValue(QStringLiteral("wxht"), exportContract);
    QList<LinkedLine> linked;
    ImportingRows importing(rows);
    const bool appended = appendLineValues(rows, lines, out, [&](int r) {
        auto val = [&](const char *f) { return lines.value(r, QString::fromUtf8(f)); };
        // Collected while the rows are built, so exactly the lines that became contract rows are
        // linked. The old values come from the listing and are not read again, which lets the save
        // notice changes made in between.
        linked << LinkedLine{val("id"), trimmed(val("ps_id")), trimmed(val("supplier_id"))};
        return LineValues{
            {"cntr_id", contract},           {"item", next++},
            {"khitem", trimmed(val("客户货号"))}, {"wxht", trimmed(val("order_id"))},
            {"gsitem", trimmed(val("gsitem"))}, {"description_c", trimmed(val("description_c"))},
            {"description", trimmed(val("description"))}, {"commodity_c", trimmed(val("commodity_c"))},
            {"commodity", trimmed(val("commodity"))}, {"quantity", val("quantity")},
            {"unit", val("unit")},           {"punit", val("punit")},
            {"packunit", val("package")},    {"qtyctn", val("qtyctn")},
            {"length", val("length")},       {"width", val("width")},
            {"height", val("height")},       {"grsctn", val("grsctn")},
            {"netctn", val("netctn")}};
    }, QStringLiteral("外销发票:") + invoice + QStringLiteral("的数据已导入."));
    // Queued only after the rows were appended, so a failed append leaves no link to write. The
    // key carries the invoice number, which keeps the links of different invoices apart in one
    // contract's save.
    if (appended && dtmdlBusiness)
        dtmdlBusiness->pendingWrites(TdtmdlBusiness::Record::Contract)
            ->put(QStringLiteral("invoice:") + invoice, linkInvoiceLines(linked, contract, supplier));
    return out;
}

// Unlike the contract export, this one numbers no lines and queues no write to the invoice's
// details.
ContractExportOutcome exportInvoiceToSlip(const Db &db, LineTarget &target, const QString &invoiceNumber, const ContractLines &lines)
{
    ContractExportOutcome out;
    const QString invoice = invoiceNumber.trimmed();
    if (!mayExportInto(target, lines, ExportMode::Add, {}, out))
        return out;
    Dataset &header = *target.header();
    Dataset &rows = *target.lines();
    header.setValue(QStringLiteral("invoice_id"), invoice);
    const QString bianhao = header.str(QStringLiteral("bianhao"));
    // Read once, so every line of this export carries the same two rates.
    const QVariantMap rates = slipLineRates(db);
    appendLineValues(rows, lines, out, [&](int r) {
        auto val = [&](const char *f) { return lines.value(r, QString::fromUtf8(f)); };
        // The slip's description takes the Chinese text, description_c; price and unit come from
        // the purchase line through ghdj and unit2, not from the invoice line's own columns.
        return LineValues{{"bianhao", bianhao},
                          {"gsitem", trimmed(val("gsitem"))},
                          {"description", trimmed(val("description_c"))},
                          {"quantity", val("quantity")},
                          {"unitprice", val("ghdj")},
                          {"unit", val("unit2")},
                          {"addtaxrate", rates.value(QStringLiteral("addtaxrate"))},
                          {"taxrate", rates.value(QStringLiteral("taxrate"))}};
    }, QStringLiteral("外销发票:") + invoice + QStringLiteral("的数据已导入."));
    return out;
}

} // namespace kv::linesources
