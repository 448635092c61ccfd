/*
 * Attaches change and calculation rules to samples, cost components, attachments, assortment plans
 * and production requirements. A rule reads the changed row and the lookups in RuleContext and
 * writes its result back to that row. Changes to other tables are queued in ctx.pending as
 * functions that get the database at the save and return false on failure. Plain values captured
 * by such a function are fixed when it is queued, while values read through a RowRef are taken at
 * the save.
 */
#include "data/rules/samplerules.h"

#include "data/engine/db.h"
#include "data/session.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/sample.h"
#include "data/rules/utils.h"

#include <QPointer>
#include <QSqlRecord>

namespace kv::rules {

namespace {


void departOfSalesman(Dataset &d, const RuleContext &ctx)
{
    if (ctx.personDepart)
        if (const auto dep = ctx.personDepart(d.str("salesman")))
            d.setValue("depart", *dep);
}

// The sample's number: the header's, else the line's own.
QString sampleNumber(const Dataset &line)
{
    const Dataset *h = line.master();
    const QString own = line.str("bianhao");
    return !own.isEmpty() || !h ? own : h->str("bianhao");
}

} // namespace

void installSampleRules(Dataset &sample, const RuleContext &ctx)
{
    // ctx is captured by value because the rule runs after the installer has returned.
    sample.onChange("cust_id", [ctx](Dataset &d) {
        if (!ctx.partner)
            return;
        const auto p = ctx.partner(d.str("cust_id"));
        if (!p)
            return;
        // A header dataset may lack some of these fields; one that exists is overwritten even when
        // the partner's value is empty.
        for (const auto &[field, value] : {std::pair{"address", p->address}, {"tel", p->tel}, {"fax", p->fax},
                                           {"zip", p->zip}, {"contactor", p->contactor}, {"state", p->state}})
            if (d.hasField(field))
                d.setValue(field, value);
    });
    sample.onChange("salesman", [ctx](Dataset &d) { departOfSalesman(d, ctx); });
}

void installSampleLineRules(Dataset &lines, const RuleContext &ctx)
{
    rio::declare(lines, {"amount_c"});
    lines.setCalcRule([](Dataset &d) {
        d.setCalc("amount_c", num::toStored(sampleAmountRmb(d.num("rmbprice"), d.num("quantity"))));
    });
    rio::onChanges(lines, {"quantity", "unitprice"}, [](Dataset &d) {
        // With quantity 10 and unit price 0 the product is 0, so setIf writes nothing and a typed
        // amount survives.
        rio::setIf(d, "amount", sampleLineAmount(d.num("quantity"), d.num("unitprice")));
    });
    lines.onChange("gsitem", [ctx](Dataset &d) {
        if (d.importing())
            return;
        const QString g = d.str("gsitem");
        const Db &db = d.db();
        if (const auto commodity = db.firstRow("select * from commodity where bianhao=:g", {{"g", g}})) {
            std::optional<QString> supplierGcitem;
            const QString supplier = d.master() ? d.master()->str("supplier_id") : QString();
            if (!supplier.isEmpty())
                if (const auto own = db.firstRow("select gcitem from othersupplier where supplier_id=:s and gsitem=:g",
                                              {{"s", supplier}, {"g", g}}))
                    supplierGcitem = own->value("gcitem").toString();
            applyFieldCopies(d, sampleLineFill(*commodity, supplierGcitem));
        }
        // Reached also when the item is not in the catalogue: the fill needs the commodity row,
        // the picture copy only needs rows in photo.
        if (!ctx.pending)
            return;
        // The commodity's pictures become the pictures of this sample line when the sample
        // is saved, under the number the sample has then (a new sample gets it at the save);
        // an item without pictures leaves the sample's pictures alone.
        const RowRef line(d);
        const RowRef sample = d.master() ? RowRef(*d.master()) : RowRef();
        const QString queued = sampleNumber(d);
        ctx.pending->put("dayang:" + line.key(), [line, sample, queued, g](const Db &db, DbError *err) {
            if (!line.exists())
                return true; // the line was deleted before the save
            // The header's number at the save comes first, then the line's, and last the one known
            // when the copy was queued.
            QString b = sample.value("bianhao").toString().trimmed();
            if (b.isEmpty())
                b = line.value("bianhao").toString().trimmed();
            if (b.isEmpty())
                b = queued;
            const QVariantMap p{{"b", b}, {"g", g}};
            // A count of 0 means no pictures only when no error was set; the early return also
            // keeps the delete below from running.
            if (!db.scalar("select count(*) from photo where bianhao=:g", p, err).toInt())
                return !err || !err->isSet();
            // Deleting first keeps a repeated save from doubling the rows, and a failed delete
            // stops the insert. photo.bianhao holds the item number, so it lands in gsitem.
            return db.exec("delete from dayang where bianhao=:b and gsitem=:g", p, err).has_value()
                   && db.exec("insert into dayang (bianhao,gsitem,photo,smallphoto,图片二,图片三,图片四,图片五)"
                              " select :b,bianhao,photo,smallphoto,图片二,图片三,图片四,图片五 from photo where bianhao=:g",
                              p, err).has_value();
        });
    });
}

void installCostComponentRules(Dataset &goods)
{
    // Unlike on a sample line, a product of 0 is written: quantity 5 at price 0 sets amount to 0.
    rio::onChanges(goods, {"quantity", "unitprice"}, [](Dataset &d) {
        d.setValue("amount", num::toStored(plainAmount(d.num("quantity"), d.num("unitprice"))));
    });
}

void installPlainAmountRules(Dataset &ds, const QString &quantityField, const QString &priceField,
                             const QString &amountField)
{
    rio::declare(ds, {amountField});
    ds.setCalcRule([=](Dataset &d) {
        d.setCalc(amountField, num::toStored(plainAmount(d.num(quantityField), d.num(priceField))));
    });
}

void installAttachmentRules(Dataset &attachments, std::function<std::optional<AttachmentOwner>()> owner)
{
    rio::onChanges(attachments, {"subject", "wdate", "filename"}, [owner](Dataset &d) {
        if (d.importing() || !owner)
            return;
        // The owner is asked at each change, so the key follows the record open at that moment.
        const auto o = owner();
        if (!o)
            return;
        const auto key = attachmentKey(o->kind, o->recordNumber, o->custId);
        if (!key)
            return;
        d.setValue("pricelist_id", key->pricelistId);
        // Only the parts present in the key are written: a quotation sets the category and leaves
        // cust_id, a shipping document does the reverse.
        if (key->category)
            d.setValue("category", *key->category);
        if (key->custId)
            d.setValue("cust_id", *key->custId);
    });
}

void installAssortmentPlanRules(Dataset &plan, const Dataset *contract, const Dataset *contractLines,
                                const RuleContext &ctx)
{
    // QPointer turns null when its dataset is destroyed, which the rule tests before use.
    QPointer<const Dataset> head(contract), lines(contractLines);
    plan.onChange("quantity", [ctx, head, lines](Dataset &d) {
        if (!ctx.pending)
            return;
        // The plan's own contract line, else the line the editor stands on.
        const QVariant ownLine = d.value("line_id");
        const bool hasOwn = ownLine.isValid() && !ownLine.isNull();
        if (!hasOwn && (!lines || lines->isEmpty()))
            return;
        // Pins the contract line that is current now, so moving to another line before the save
        // does not redirect the update.
        const RowRef line = hasOwn ? RowRef() : RowRef(*lines);
        QString cntr = d.str("cntr_id");
        if (cntr.isEmpty() && head && !head->isEmpty())
            cntr = head->str("cntr_id");
        const RowRef row(d);
        ctx.pending->put("assort:" + row.key(), [=](const Db &db, DbError *err) {
            const QVariant id = hasOwn ? ownLine : line.value("id");
            if (!id.isValid() || id.isNull() || !row.exists())
                return true; // the line or the plan row was deleted before the save
            // Quantity and name are read here, at the save: typing 10 and then 12 writes 12.
            return db.exec("update assort set qty1=:d where invoice_id=:c and id=:l and astname=:a",
                           {{"d", row.value("quantity")}, {"c", cntr}, {"l", id},
                            {"a", row.value("astname").toString().trimmed()}}, err).has_value();
        });
    });
}

void installProductionRequirementRules(Dataset &orderDetails, const Dataset *contractLines,
                                       const RuleContext &ctx)
{
    QPointer<const Dataset> lines(contractLines);
    orderDetails.onChange("material", [ctx, lines](Dataset &d) {
        if (!ctx.pending || !lines || lines->isEmpty())
            return;
        // Contract, item and material are copied now, so the update needs no row at the save.
        const QString wxht = lines->str("wxht"), g = lines->str("gsitem");
        const QString material = d.value("material").toString();
        ctx.pending->put("yhremark:" + wxht + ':' + g, [=](const Db &db, DbError *err) {
            return db.exec("update details set yhremark=:m where order_id=:o and gsitem=:g",
                           {{"m", material}, {"o", wxht}, {"g", g}}, err).has_value();
        });
    });
}

} // namespace kv::rules
