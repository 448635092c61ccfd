/*
 * Computes an order line's shipping figures and a follow-up row's balances and profit from plain
 * inputs, without touching a dataset.
 */
#include "data/rules/lists.h"

namespace kv::rules {

OrderSummary orderSummary(const OrderSummaryInput &in, const QDate &today)
{
    OrderSummary s;
    const Real d = in.quantity - in.chqty;
    s.state = d == 0 ? QStringLiteral("出货完成") : d > 0 ? QStringLiteral("部分出货") : QStringLiteral("出货超出");
    // Tested last so that an order of 0 with nothing shipped reads 尚未出货, not 出货完成.
    if (in.chqty == 0)
        s.state = QStringLiteral("尚未出货");
    s.unshipped = d;
    const Real meas0 = in.length * 0.01L * in.height * 0.01L * in.width * 0.01L * in.packnum;
    // Ten cartons of 50 × 40 × 30 cm give 0.6 m³.
    s.meas0 = num::roundEven(1000 * meas0) / 1000;
    s.meas1 = s.meas0 - in.submeas;
    if (s.unshipped > 0 && in.sdate1.isValid())
        s.stockDays = int(in.sdate1.daysTo(today));
    s.htamt = in.quantity * in.exportPrice / num::priceUnitFactor(in.exportPunit).value_or(1);
    return s;
}

FollowUp followUp(const FollowUpInput &in)
{
    FollowUp f;
    f.yssbalance = (in.byShipment ? in.shippedAmount : in.contractAmount) - in.ssdj;
    f.yffbalance = (in.byShipment ? in.purchasedAmount : in.purchaseContractAmount) - in.sfamt;
    const Real margin = (in.ysbalance + in.ssdj - in.lossamt) * in.rate - in.sfamt - in.yfbalance
                        - in.bgfee - in.gzfee + in.zcamt;
    // Profit is taken from this rounded margin, so the displayed figures agree.
    f.margin = num::roundEven(margin * 100) / 100;
    f.profit = f.margin - in.ccAmt - in.managefee;
    return f;
}

} // namespace kv::rules
