#pragma once
// Field rules of a shipping document's header (dataset adodtstDocument) and of the
// document list (adodtstDocument1).
#include "data/rules/rulecontext.h"

namespace kv { class Dataset; }

namespace kv::rules {

class VerificationFormQueue;

struct DocumentRuleLinks {
    Dataset *lines = nullptr;              // the document's lines: unit-price display decimals
    Dataset *cost = nullptr;               // the document's cost sheet: currency and rates
    VerificationFormQueue *forms = nullptr; // forms that the document's save registers
};

// Change rules: companyName, salesman, curency, cust_id, consigneer, prcsize, the route
// fields, shrq, totalamt, checkout, process, freight and premium (into the cost sheet's
// usdfreight and usdinsur); calculated: totalnetamt and 报关金额净价.
// Rules that need a cost row act only on an existing one (see createCostRow); a currency
// change reaches the cost sheet whenever the sheet is loaded, new documents included. Form
// numbers go to `forms`; the save applies them (applyVerificationForms) and a cancelled
// edit clears the queue. A declaration number without a form number registers nothing.
void installDocumentRules(Dataset &doc, const DocumentRuleLinks &links, const RuleContext &ctx);

// Calculated fields of the document list: TotalNetamt, 报关金额净价 and totalcost.
void installDocumentListRules(Dataset &list);

// ChangeRate: the cost sheet's rmbrate and rmbusdrate for the month of the document's
// expected settlement date. Does nothing when the sheet has no current row.
void changeRate(Dataset &doc, Dataset &cost, const RuleContext &ctx);

// Appends the document's cost row (自营出口, the document's invoice number, currency and the
// given sheet number) and fills its rates. The editor calls it once for a new document.
void createCostRow(Dataset &doc, Dataset &cost, const QString &bianhao, const RuleContext &ctx);

} // namespace kv::rules
