#pragma once
// Field rules of receipts and payments (adodtstPayment, adodtstPayment1) and of the goods
// payables (adodtstFukuanMX) and receivables (adoYingShouhui).
#include "data/rules/rulecontext.h"

namespace kv { class Dataset; }

namespace kv::rules {

struct PaymentRuleOptions {
    // The goods-payment window: an amount change also computes the refund of a goods payment.
    bool goodsPayment = false;
    // The register (adodtstPayment) also shows usdamt and fusd; the list only rmb, rmb2, amount2.
    bool dollarFigures = true;
    // The register's currency and amount rules; the list (adodtstPayment1) only shows figures.
    bool changeRules = true;
};

// Calculated: rmb, rmb2, amount2 (and usdamt, fusd). Change rules: curency (rate and dollar
// rate from the currency table), amount (rmb1 and, in the goods-payment window, the refund),
// rate (rmb1).
void installPaymentRules(Dataset &ds, const PaymentRuleOptions &options, const RuleContext &ctx);

// Calculated: payamount, yfkrq (due date), yqts (days overdue by ctx's today).
void installGoodsPayableRules(Dataset &ds, const RuleContext &ctx);

// Calculated: totalnetamt, amtbalance, delaydays (days past shrq by ctx's today).
void installReceivableRules(Dataset &ds, const RuleContext &ctx);

} // namespace kv::rules
