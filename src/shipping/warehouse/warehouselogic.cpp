/*
 * Totals a slip from its lines, deletes it together with them and adapts the refusal texts; both
 * totals go through one summing loop.
 */
#include "shipping/warehouse/warehouselogic.h"

#include "data/engine/dataset.h"

namespace kv::shipping {

num::Opt slipAmount(const QList<num::Opt> &lineAmounts)
{
    // Starts empty, not at 0, so that "no amount" stays apart from zero: no values give empty,
    // while empty, 2 and 3 give 5.
    num::Opt sum;
    for (const num::Opt &a : lineAmounts)
        if (a)
            sum = sum.value_or(0) + *a;
    return sum;
}

num::Opt slipAmount(const Dataset &lines)
{
    QList<num::Opt> amounts;
    if (lines.isOpen()) {
        const int column = lines.fieldIndex(QStringLiteral("amount"));
        for (int row = 0; row < lines.recordCount(); ++row) {
            const QVariant v = lines.valueAt(row, column);
            amounts << (v.isNull() || !v.isValid() ? num::Opt() : num::Opt(v.toDouble()));
        }
    }
    return slipAmount(amounts);
}

bool deleteSlipRows(const Db &db, const QString &number, DbError *err)
{
    const QVariantMap p{{QStringLiteral("k"), number.trimmed()}};
    // The lines go first, and if that fails && skips the slip's delete. If the second delete fails
    // the lines are already gone, and the caller's rollback has to bring them back.
    return db.exec(QStringLiteral("delete from whdetails where upper(bianhao)=upper(:k)"), p, err).has_value()
        && db.exec(QStringLiteral("delete from warehouse where upper(bianhao)=upper(:k)"), p, err).has_value();
}

forms::GuardTexts slipDeleteTexts(const forms::GuardTexts &kindTexts)
{
    forms::GuardTexts t = kindTexts;
    t.notOwn = t.otherDepart;
    return t;
}

} // namespace kv::shipping
