/*
 * Builds the payable rows of an invoice from its cost sheet and sets payments against them.
 * feeRows gives each kind its amount, paidInCurrency and paidRmb add up the payments, and
 * feeRowFigures and feePayables subtract what was paid. Row order ties the parts together: the
 * same index picks the kind, its figures and its payee.
 */
#include "data/rules/feepayable.h"

#include "data/rules/shippingdoc.h"

namespace kv::rules {

const std::array<QString, 9> &feeKinds()
{
    static const std::array<QString, 9> kinds = {
        QStringLiteral("海运费"), QStringLiteral("国内运杂费"), QStringLiteral("保险费"),
        QStringLiteral("报关费"), QStringLiteral("包干费"), QStringLiteral("检验检疫费"),
        QStringLiteral("港口费"), QStringLiteral("熏蒸费"), QStringLiteral("其它费用")};
    return kinds;
}

std::array<FeeRow, 9> feeRows(const std::optional<CostSheetFees> &sheet)
{
    std::array<FeeRow, 9> rows;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].descriptio = feeKinds()[i];
    if (!sheet)
        return rows;
    const CostSheetFees &s = *sheet;
    const QString usd = QStringLiteral("USD");
    const QString rmb = QStringLiteral("RMB");
    // The index must match the order of feeKinds, because the payee is taken from the same
    // position. RMB rows use rate 1 and pass one amount twice.
    auto fill = [&](size_t i, Real rate, const QString &cur, Real amount, Real amountRmb) {
        rows[i].rate = rate;
        rows[i].curency = cur;
        rows[i].amount = amount;
        rows[i].rmb = amountRmb;
        rows[i].custId = s.payees[i];
    };
    fill(0, s.rmbusdrate, usd, s.usdfreight, s.frmb);
    fill(1, 1, rmb, s.rmbfreight, s.rmbfreight);
    fill(2, s.rmbusdrate, usd, s.usdinsur, s.inrmb);
    fill(3, 1, rmb, s.customfee, s.customfee);
    fill(4, 1, rmb, s.baoganfee, s.baoganfee);
    fill(5, 1, rmb, s.inspectfee, s.inspectfee);
    fill(6, 1, rmb, s.portfee, s.portfee);
    fill(7, 1, rmb, s.xunzhengfee, s.xunzhengfee);
    fill(8, 1, rmb, s.jjfee, s.jjfee);
    return rows;
}

// Two values that isRmb accepts count as equal even when they are spelled differently.
static bool sameCurrency(const QString &a, const QString &b)
{
    if (isRmb(a) && isRmb(b))
        return true;
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

PaidSum paidInCurrency(const QString &feeCurrency, Real feeRate,
                       const std::vector<PaidEntry> &entries)
{
    PaidSum s;
    Real sum = 0;
    bool convertible = true;
    for (const PaidEntry &e : entries) {
        // The date is taken before any conversion, so lastDate also covers entries that cannot be
        // converted.
        if (e.wdate.isValid() && (!s.lastDate.isValid() || e.wdate > s.lastDate))
            s.lastDate = e.wdate;
        if (sameCurrency(e.curency, feeCurrency))
            sum += e.amount;
        else if (feeRate != 0)
            sum += e.amount * e.rate / feeRate;
        else
            convertible = false;
    }
    // One entry that cannot be converted leaves the whole amount empty, since a partial sum would
    // pass for the full one. Otherwise 720 RMB at rate 1 against a dollar fee at 7.2 counts as
    // 100.
    if (convertible)
        s.amount = sum;
    return s;
}

Real paidRmb(const std::vector<PaidEntry> &entries)
{
    Real sum = 0;
    for (const PaidEntry &e : entries)
        sum += e.amount * e.rate;
    return sum;
}

FeeRowFigures feeRowFigures(Opt amount, Opt amount1, Opt rate)
{
    FeeRowFigures f;
    const Real a = amount.value_or(0);
    const Real paid = amount1.value_or(0);
    // One known side is enough, the other counting as 0: a payment of 50 without an amount gives
    // -50. With both empty the figure stays empty.
    if (amount || amount1)
        f.amount2 = a - paid;
    if (rate) {
        if (amount1)
            f.yifurmb = paid * *rate;
        if (f.amount2)
            f.yingfurmb = *f.amount2 * *rate;
    }
    return f;
}

FeePayables feePayables(const FeePayablesInput &in)
{
    FeePayables p;
    p.otherFees = in.portfee + in.customfee + in.inspectfee + in.baoganfee + in.xunzhengfee
        + in.jjfee;
    p.seaFreightOpen = in.seaFreight - in.seaFreightPaid;
    p.inlandOpen = in.inlandFreight - in.inlandFreightPaid;
    p.insuranceOpen = in.insurance - in.insurancePaid;
    // Needs otherFees from above, as the other fees are paid off as one sum.
    p.otherOpen = p.otherFees - in.otherPaid;
    return p;
}

} // namespace kv::rules
