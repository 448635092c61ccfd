#pragma once
// Field rules of samples and of the small records edited beside the main documents: sample
// headers and lines, the cost components of a commodity, processing items and packing
// details of a contract, attachments of any record, the assortment plan and the production
// requirements of a contract line.
//
// Partner data, departments and countries are looked up by the key just set (RuleContext),
// never from the current row of a shared list. Writes to other tables go to
// RuleContext::pending and are applied by the save of the record being edited.
#include "data/engine/dataset.h"
#include "data/rules/rulecontext.h"

#include <functional>
#include <optional>

namespace kv::rules {

// Sample header (adodtstSample): a chosen customer brings its contact data, a chosen
// salesman his department.
void installSampleRules(Dataset &sample, const RuleContext &ctx);

// Sample lines (adodtstSampleDetails, detail of the sample header): a chosen item number
// fills the line from the catalogue (the factory item number from the sample's supplier
// when it has one) and queues the copy of the commodity's pictures into the sample's
// pictures; amount from quantity and unit price (kept when the product is 0); calculated
// RMB amount `amount_c`. The fill and the picture copy are skipped while the
// lines are importing.
void installSampleLineRules(Dataset &lines, const RuleContext &ctx);

// Cost components of a commodity (adodtstGoods): amount = quantity × unit price.
void installCostComponentRules(Dataset &goods);

// Calculated plain amount: processing items and packing details (quantity × unitprice),
// opportunities (price × quantity, see installOpportunityRules).
void installPlainAmountRules(Dataset &ds, const QString &quantityField = QStringLiteral("quantity"),
                             const QString &priceField = QStringLiteral("unitprice"),
                             const QString &amountField = QStringLiteral("amount"));

// The record an attachment belongs to: its kind (catalogue.h DocKind), its number and, for
// shipping documents, its customer.
struct AttachmentOwner {
    int kind = 0;
    QString recordNumber;
    QString custId;
};
// Attachments (adodtstPriceattch): a change of subject, date or file name keys the current
// attachment to the record the editor has open (`owner`; nullopt or unset: no key). Skipped
// while the attachments are importing.
void installAttachmentRules(Dataset &attachments, std::function<std::optional<AttachmentOwner>()> owner);

// Assortment plan (adodtstAstPlan): a changed planned quantity becomes qty1 of the order
// assortment rows (assort.id = the line id) of the plan's contract line (its line_id, else
// the current contract line) with the same assortment name, when the contract is saved.
void installAssortmentPlanRules(Dataset &plan, const Dataset *contract, const Dataset *contractLines,
                                const RuleContext &ctx);

// Production requirements (adodtstOrderDetails): a changed material becomes the remark
// (yhremark) of the shipping lines of the contract line's export contract and item.
void installProductionRequirementRules(Dataset &orderDetails, const Dataset *contractLines,
                                       const RuleContext &ctx);

} // namespace kv::rules
