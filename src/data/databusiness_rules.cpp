// Rule hooks of TdtmdlBusiness. Each function installs the rules of one dataset: the
// installers of src/data/rules/ with the module's rule context, the related datasets of the
// module (a header's lines, a line's header) and the queue of writes to other records that
// the owning record's save applies.
#include "data/rulehooks.h"

#include "data/databusiness.h"
#include "data/session.h"
#include "data/rules/catalogue.h"
#include "data/rules/commodityrules.h"
#include "data/rules/contract.h"
#include "data/rules/contractrules.h"
#include "data/rules/listrules.h"
#include "data/rules/partnerrules.h"
#include "data/rules/quotationrules.h"
#include "data/rules/samplerules.h"
#include "data/rules/utils.h"

#include <QPointer>

namespace kv::hooks::business {

namespace {

TdtmdlBusiness *moduleOf(const Dataset &ds)
{
    return qobject_cast<TdtmdlBusiness *>(ds.parent());
}

// Another dataset of the same module.
Dataset *sibling(const Dataset &ds, const char *name)
{
    auto *m = qobject_cast<DataModule *>(ds.parent());
    return m ? m->dataset(QString::fromLatin1(name)) : nullptr;
}

// The context with the queue of writes that the record's save applies.
rules::RuleContext forRecord(const Dataset &ds, const rules::RuleContext &ctx, TdtmdlBusiness::Record record)
{
    rules::RuleContext c = ctx;
    if (TdtmdlBusiness *m = moduleOf(ds))
        c.pending = m->pendingWrites(record);
    return c;
}

// The record that the attachment editor is keyed to: the quotation, contract or shipping
// document whose editor is active; its own kind (price.category, contract.cntr_type) names it.
std::optional<rules::AttachmentOwner> attachmentOwner(QPointer<Dataset> price, QPointer<Dataset> contract)
{
    using namespace rules;
    auto current = [](Dataset *d) { return d && d->isOpen() && !d->isEmpty(); };
    switch (session().ModuleCode) {
    case DocKind::Quotation:
    case DocKind::Inquiry:
        if (!current(price))
            return std::nullopt;
        return AttachmentOwner{price->str(QStringLiteral("category")) == QStringLiteral("询价") ? DocKind::Inquiry
                                                                                              : DocKind::Quotation,
                               price->str(QStringLiteral("pricelist_id")), {}};
    case DocKind::ExportContract:
    case DocKind::PurchaseContract:
    case DocKind::ImportContract:
    case DocKind::SalesContract:
    case DocKind::Proforma:
    case DocKind::ProcessingContract: {
        if (!current(contract))
            return std::nullopt;
        const int kind = contractKindCode(contractKind(contract->str(QStringLiteral("cntr_type"))));
        return AttachmentOwner{kind ? kind : session().ModuleCode, contract->str(QStringLiteral("cntr_id")), {}};
    }
    case DocKind::ShippingA:
    case DocKind::ShippingB: {
        Dataset *doc = DataModule::find(QStringLiteral("TdtmdlDocument.adodtstDocument"));
        if (!current(doc))
            return std::nullopt;
        return AttachmentOwner{session().ModuleCode, doc->str(QStringLiteral("invoice_id")), doc->str(QStringLiteral("cust_id"))};
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// adodtstPerson: the person level of the login.
// Calculated: permit.
void adodtstPerson(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    installPersonLevel(ds);
}

// adodtstPermit: the scope level of the item rights.
// Calculated: permit.
void adodtstPermit(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    installScopeLevel(ds);
}

// adoQryCheckPermit: the scope level of the item rights.
// Calculated: permit.
void adoQryCheckPermit(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    installScopeLevel(ds);
}

// adodtstCommodity: export price from the factory price, pieces per carton, container
// loading, the salesman's department, customs names; volume, unit texts, 20-foot quantity
// and coded price.
void adodtstCommodity(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installCommodityRules(ds, ctx);
}

// adodtstGoods: a cost component's amount from quantity and unit price.
void adodtstGoods(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installCostComponentRules(ds);
}

// adodtstCommodity1: volume and unit texts of the commodity page.
void adodtstCommodity1(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installCommodityListRules(ds, QStringLiteral("meas"));
}

// adodtstCommodity2: the same, its volume named Meas.
void adodtstCommodity2(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installCommodityListRules(ds, QStringLiteral("Meas"));
}

// adoComReport: the coded export price of the catalogue report.
void adoComReport(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installCodedPriceRules(ds, ctx);
}

// adodtstCustomer: the salesman's department and the country's Chinese name.
void adodtstCustomer(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installCustomerRules(ds, ctx);
}

// adodtstOpportunity: amount = price × quantity.
void adodtstOpportunity(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installOpportunityRules(ds);
}

// adodtstShipment: what is still to receive of each shipment.
void adodtstShipment(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installReceivableRules(ds);
}

// adodtstPurchase: what is still to pay of each stock-in slip.
void adodtstPurchase(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installPayableRules(ds);
}

// adodtstPrice: unit captions and cost estimate; a pricing parameter reprices the current
// line, the system and price decimals reach the lines, delivery and currency set the
// forecast rates and cost, the salesman his department.
void adodtstPrice(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installQuotationHeaderRules(ds, sibling(ds, "adodtstPricelst"), ctx);
}

// adodtstPricelst: line figures and price build-up; amount and cartons; pieces per carton;
// the catalogue fill with the pictures copied when the quotation is saved; customs names.
void adodtstPricelst(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installQuotationLineRules(ds, forRecord(ds, ctx, TdtmdlBusiness::Record::Quotation));
}

// adodtstPrice1: forecast profit per US dollar of the quotation list.
void adodtstPrice1(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installQuotationHeaderRules(ds, nullptr, ctx);
}

// adodtstPriceattch: an attachment is keyed to the record whose editor is open.
void adodtstPriceattch(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    QPointer<Dataset> price(sibling(ds, "adodtstPrice")), contract(sibling(ds, "adodtstContract"));
    rules::installAttachmentRules(ds, [price, contract] { return attachmentOwner(price, contract); });
}

// adodtstSample: the chosen customer's contact data and the salesman's department.
void adodtstSample(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installSampleRules(ds, ctx);
}

// adodtstSampleDetails: the catalogue fill with the pictures copied when the sample is saved,
// the line amount and its RMB amount.
void adodtstSampleDetails(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installSampleLineRules(ds, forRecord(ds, ctx, TdtmdlBusiness::Record::Sample));
}

// adodtstContract: unit captions and cost estimate; pricing parameters, price decimals,
// system, currency, delivery date, partner, salesman and discount.
void adodtstContract(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installContractHeaderRules(ds, sibling(ds, "adodtstCdetails"),
                                      forRecord(ds, ctx, TdtmdlBusiness::Record::Contract));
}

// adodtstContract1: the contract list's estimate (the editor's figures) and the
// salesman's department.
void adodtstContract1(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installContractListPageRules(ds, ctx);
}

// adodtstCdetails: line figures and price build-up; amount, cartons, volume, pieces per
// carton; the catalogue fill; the header total; the delivery row, factory-order quantity,
// export-line prices and declared prices written when the contract is saved; customs names.
void adodtstCdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installContractLineRules(ds, forRecord(ds, ctx, TdtmdlBusiness::Record::Contract));
}

// adodtstMycdetails: open quantity and discounted price of the contract-line picker.
void adodtstMycdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installContractBalanceRules(ds);
}

// adodtstOrderDetails: the material becomes the remark of the export contract's shipping
// lines of the item, when the contract is saved.
void adodtstOrderDetails(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installProductionRequirementRules(ds, sibling(ds, "adodtstCdetails"),
                                             forRecord(ds, ctx, TdtmdlBusiness::Record::Contract));
}

// adodtstJiagong: amount = quantity × unit price.
void adodtstJiagong(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installPlainAmountRules(ds);
}

// adodtstPkdetails: amount = quantity × unit price.
void adodtstPkdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installPlainAmountRules(ds);
}

// adodtstAstPlan: a new plan row belongs to the current contract line; a planned quantity
// becomes the quantity of that line's assortment of the same name when the contract is saved.
void adodtstAstPlan(Dataset &ds, const rules::RuleContext &ctx)
{
    const rules::RuleContext c = forRecord(ds, ctx, TdtmdlBusiness::Record::Contract);
    rules::installAssortmentPlanRules(ds, sibling(ds, "adodtstContract"), sibling(ds, "adodtstCdetails"), c);
    rules::installContractLineSatelliteRules(ds, sibling(ds, "adodtstContract"), sibling(ds, "adodtstCdetails"), c);
}

// adodtstCntrdelivery: a new delivery row belongs to the current contract line.
void adodtstCntrdelivery(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installContractLineSatelliteRules(ds, sibling(ds, "adodtstContract"), sibling(ds, "adodtstCdetails"),
                                             forRecord(ds, ctx, TdtmdlBusiness::Record::Contract));
}

// adodtstContractList: the quantity of each contract line still to ship.
void adodtstContractList(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installContractListRules(ds);
}

// adoOrderSumary: shipping state, unshipped quantity and volume, stock days, export amount.
void adoOrderSumary(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installOrderSummaryRules(ds, ctx);
}

// adoVw_ywtrace: receivable and payable balances, margin and profit of the follow-up.
void adoVw_ywtrace(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installFollowUpRules(ds, ctx);
}

// adodtstKucun: stock per export contract and item.
void adodtstKucun(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installStockRules(ds);
}

} // namespace kv::hooks::business
