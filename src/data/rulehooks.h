/*
 * Declares one installer per dataset, all with the same shape: the dataset is changed in place,
 * the rule context is only read, and nothing is returned, so a caller gets no failure to test. The
 * functions fall into two namespaces, one per data module, and a module is expected to call those
 * of its own. The rules run later, when fields change or are calculated, so a rule that captures
 * the context by reference needs it to outlive the dataset's use of that rule.
 */
#pragma once
// Where the field rules of the data modules are installed: one function per dataset that
// has change rules or calculated fields. A module calls them from installRules(); each one
// binds the rule set of src/data/rules/ to its dataset (Dataset::onChange for the fields
// named at the declaration, Dataset::setCalcRule for the calculated fields).
#include "data/engine/dataset.h"
#include "data/levels.h"
#include "data/rules/rulecontext.h"

namespace kv::hooks {

namespace business { // TdtmdlBusiness
// Every hook accepts any Dataset, so the compiler does not notice a hook called with the wrong
// dataset; the pairing rests on the caller.
void adodtstPerson(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPermit(Dataset &ds, const rules::RuleContext &ctx);
void adoQryCheckPermit(Dataset &ds, const rules::RuleContext &ctx);
void adodtstCommodity(Dataset &ds, const rules::RuleContext &ctx);
void adodtstGoods(Dataset &ds, const rules::RuleContext &ctx);
// A separate hook from adodtstCommodity and adodtstCommodity2 with identical parameters, so a
// mixed-up suffix still compiles.
void adodtstCommodity1(Dataset &ds, const rules::RuleContext &ctx);
void adodtstCommodity2(Dataset &ds, const rules::RuleContext &ctx);
void adoComReport(Dataset &ds, const rules::RuleContext &ctx);
void adodtstCustomer(Dataset &ds, const rules::RuleContext &ctx);
void adodtstOpportunity(Dataset &ds, const rules::RuleContext &ctx);
// The document namespace declares a hook of this name too. Code that opens both namespaces with
// using directives must qualify the call, or it is ambiguous.
void adodtstShipment(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPurchase(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPrice(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPricelst(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPrice1(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPriceattch(Dataset &ds, const rules::RuleContext &ctx);
void adodtstSample(Dataset &ds, const rules::RuleContext &ctx);
void adodtstSampleDetails(Dataset &ds, const rules::RuleContext &ctx);
void adodtstContract(Dataset &ds, const rules::RuleContext &ctx);
// Separate from adodtstContract: calling one does not by itself call the other, so each dataset
// needs its own call.
void adodtstContract1(Dataset &ds, const rules::RuleContext &ctx);
void adodtstCdetails(Dataset &ds, const rules::RuleContext &ctx);
void adodtstMycdetails(Dataset &ds, const rules::RuleContext &ctx);
void adodtstOrderDetails(Dataset &ds, const rules::RuleContext &ctx);
void adodtstJiagong(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPkdetails(Dataset &ds, const rules::RuleContext &ctx);
void adodtstAstPlan(Dataset &ds, const rules::RuleContext &ctx);
void adodtstCntrdelivery(Dataset &ds, const rules::RuleContext &ctx);
void adodtstContractList(Dataset &ds, const rules::RuleContext &ctx);
void adoOrderSumary(Dataset &ds, const rules::RuleContext &ctx);
void adoVw_ywtrace(Dataset &ds, const rules::RuleContext &ctx);
void adodtstKucun(Dataset &ds, const rules::RuleContext &ctx);
} // namespace business

namespace document { // TdtmdlDocument
// Only declared here, so a hook that is called but defined nowhere shows up when linking, not when
// compiling.
void adodtstDocument(Dataset &ds, const rules::RuleContext &ctx);
void adodtstDocument1(Dataset &ds, const rules::RuleContext &ctx);
void adodtstDetails(Dataset &ds, const rules::RuleContext &ctx);
void adodtstAssort(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPurchaseQty(Dataset &ds, const rules::RuleContext &ctx);
void adodtstCost(Dataset &ds, const rules::RuleContext &ctx);
void adoYWCost(Dataset &ds, const rules::RuleContext &ctx);
void adodtstJincheng(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPayment(Dataset &ds, const rules::RuleContext &ctx);
void adodtstPayment1(Dataset &ds, const rules::RuleContext &ctx);
// Distinct from business::adodtstShipment despite the equal name and parameters; a change to one
// does not carry over to the other.
void adodtstShipment(Dataset &ds, const rules::RuleContext &ctx);
void adodtstFukuanMX(Dataset &ds, const rules::RuleContext &ctx);
void adoYingShouhui(Dataset &ds, const rules::RuleContext &ctx);
void adoYingfuyunbaofei(Dataset &ds, const rules::RuleContext &ctx);
void adodtstFee(Dataset &ds, const rules::RuleContext &ctx);
void adodtstHxdb(Dataset &ds, const rules::RuleContext &ctx);
void adodtstTaxSB(Dataset &ds, const rules::RuleContext &ctx);
void adodtstWhdetails(Dataset &ds, const rules::RuleContext &ctx);
void adodtstTask(Dataset &ds, const rules::RuleContext &ctx);
} // namespace document

} // namespace kv::hooks
