#pragma once
// The cost and profit sheet of a shipment: proceeds and dollar charges converted to RMB,
// RMB expenses and interest, net proceeds, the principal's share in agency export, profit
// before and after the export tax refund, and the exchange cost per US dollar.
#include "data/rules/numeric.h"
#include "data/rules/rulecontext.h"

#include <QString>

namespace kv::rules {

using num::Opt;
using num::Real;

inline const QString kAgencyExport = QStringLiteral("代理出口");
inline const QString kOwnExport = QStringLiteral("自营出口");
inline const QString kSettleByRate = QStringLiteral("按净收汇每美元结汇率为：");
inline const QString kSettleByFee = QStringLiteral("按净收汇每美元代理费为：");
inline const QString kSettleByPercent = QStringLiteral("按净收汇每美元百分比为：");

// Stored inputs of the sheet; an empty stored value counts as 0 everywhere.
struct CostSheetInput {
    QString ckfs;
    QString jsfs;
    Real jurate = 0;
    Real rmbrate = 0;
    Real rmbusdrate = 0;
    Real amount = 0;
    Real commission = 0;
    Real usdfreight = 0;
    Real usdinsur = 0;
    Real usdbankfee = 0;
    Real quote = 0;
    Real negoinst = 0;
    Real cost = 0;
    Real yccost = 0;
    Real tax = 0;
    Real yjtax = 0;
    Real rmbday = 0;
    Real taxday = 0;
    Real inrate = 0;
    Real rmbfreight = 0;
    Real baoganfee = 0;
    Real customfee = 0;
    Real inspectfee = 0;
    Real xunzhengfee = 0;
    Real rmbbankfee = 0;
    Real jjfee = 0;
    Real portfee = 0;
    Real managefeerate = 0;
};

// Calculated figures; a figure that the calculation does not reach stays empty.
struct CostSheetFigures {
    Opt yunbaofee, rmbinterest, taxinterest;
    Opt rmb_cjzj, rmb_yj, rmb_hyf, rmb_bxf, rmb_pef, rmb_lx, rmb_yhfy, rmb_jsh;
    Opt usdamount, netamount, net_shouhui, managefee;
    Opt totalcost, yctotalcost, wtf_profit;
    Opt totalincome, yctotalincome, totalincome0;
    Opt profit, ycprofit, profit0;
    Opt usdcost, usdcost0, usdprofit, usdprofit0;
    Opt ttlusdqt, ttlqt;
};

// Own export: the company keeps the result. Agency export: the principal's share by the
// settlement method is charged as a cost first; an unknown method, a settlement rate of 0
// or a sheet without a dollar rate cannot give the share, and only the conversions, net
// proceeds and expenses are filled.
CostSheetFigures costSheet(const CostSheetInput &in);

// Rates after the sheet's currency changes: the picked currency's RMB rate, and the dollar
// rate from the same row for USD or from the USD row otherwise (nullopt when that row is
// missing: the dollar rate stays).
struct SheetCurrencyRates {
    Opt rmbrate;
    Opt rmbusdrate;
};
SheetCurrencyRates sheetCurrencyRates(const QString &currency,
                                      const std::optional<CurrencyRates> &picked,
                                      const std::optional<CurrencyRates> &usdRow);

// Ocean freight and insurance in RMB (not rounded).
struct ChargesRmb {
    Real frmb = 0;
    Real inrmb = 0;
};
ChargesRmb chargesInRmb(Real usdfreight, Real usdinsur, Real rmbusdrate);

} // namespace kv::rules
