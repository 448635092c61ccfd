/*
 * Hooks change rules onto the customer and opportunity datasets, with lookups supplied by the
 * context.
 */
#include "data/rules/partnerrules.h"

#include "data/rules/samplerules.h"

namespace kv::rules {

void installCustomerRules(Dataset &customer, const RuleContext &ctx)
{
    // The context is captured by value, since the rule runs after this function has returned; an
    // unset lookup makes the rule do nothing.
    customer.onChange("salesman", [ctx](Dataset &d) {
        if (ctx.personDepart)
            if (const auto dep = ctx.personDepart(d.str("salesman")))
                d.setValue("depart", *dep);
    });
    customer.onChange("state", [ctx](Dataset &d) {
        if (ctx.countryChinese)
            if (const auto name = ctx.countryChinese(d.str("state")))
                d.setValue("state_c", *name);
    });
}

void installOpportunityRules(Dataset &opportunities)
{
    installPlainAmountRules(opportunities, QStringLiteral("quantity"), QStringLiteral("price"));
}

} // namespace kv::rules
