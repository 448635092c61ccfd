/*
 * Saves edited HS codes and carries their refund rates over to the commodities. saveHsCodes posts
 * the current edit, checks the right to change rates, collects the spreads from the pending rows
 * and runs them with the row update as one group of writes. The row walks share eachRow, which
 * restores the current row. ChangeTaxrate is a separate path that updates one commodity from a
 * document line.
 */
#include "data/rules/hscode.h"

#include "data/engine/dataset.h"
#include "data/engine/writegroup.h"

#include <cmath>

namespace kv::rules {

namespace {


// Two empty rates are equal, but an empty rate differs from 0. The tolerance grows with the value,
// about 1.4e-8 at a rate of 13, so floating-point noise does not count as a change.
bool sameRate(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return std::abs(a.toDouble() - b.toDouble()) <= 1e-9 * (1 + std::abs(a.toDouble()));
}

// Visits every visible row of `ds` and comes back to the row that was current.
template <typename Visit>
void eachRow(Dataset &ds, Visit visit)
{
    if (!ds.isOpen())
        return;
    // Posts an edit in progress first, so that its values and row status are seen by the visit.
    ds.post();
    const int current = ds.recNo();
    const int n = ds.recordCount();
    for (int r = 0; r < n; ++r)
        if (ds.moveTo(r))
            visit(ds);
    if (current >= 0)
        ds.moveTo(current);
}

} // namespace

double defaultHsRate(const Db &db)
{
    const QVariant v = db.scalar(QStringLiteral("select taxrate from yuqi"));
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

QList<RateSpread> pendingRateSpreads(Dataset &hs)
{
    QList<RateSpread> out;
    eachRow(hs, [&out](Dataset &d) {
        const QString code = d.str(QStringLiteral("hscode"));
        const QVariant rate = d.value(QStringLiteral("taxrate"));
        if (code.isEmpty() || rate.isNull() || !rate.isValid())
            return;
        // A modified row whose rate is unchanged, for example after a new description, spreads
        // nothing.
        const RowStatus status = d.rowStatus();
        if (status == RowStatus::Inserted
            || (status == RowStatus::Modified && !sameRate(rate, d.oldValue(QStringLiteral("taxrate")))))
            out.append({code, rate.toDouble()});
    });
    return out;
}

QString hsRateRightText() { return QStringLiteral("您没有修改已有HS编码退税率的权限，请与管理员联系。"); }

// Clearing a rate counts as a change here, although pendingRateSpreads skips rows with an empty
// rate. Inserted rows do not count.
bool changesExistingRates(Dataset &hs)
{
    bool changed = false;
    eachRow(hs, [&changed](Dataset &d) {
        if (d.rowStatus() == RowStatus::Modified
            && !sameRate(d.value(QStringLiteral("taxrate")), d.oldValue(QStringLiteral("taxrate"))))
            changed = true;
    });
    return changed;
}

bool spreadHsRate(const Db &db, const QString &hscode, double rate, DbError *err)
{
    // An update that matches no commodity still succeeds.
    return db
        .exec(QStringLiteral("update commodity set taxrate=:rate where upper(hscode)=upper(:code)"),
              {{QStringLiteral("rate"), rate}, {QStringLiteral("code"), hscode.trimmed()}}, err)
        .has_value();
}

bool saveHsCodes(Dataset &hs, bool mayChangeRates, DbError *err)
{
    if (!hs.isOpen())
        return true;
    // Comes before the test for pending changes, so that the row still being edited is included.
    if (!hs.post(err))
        return false;
    if (!hs.hasPendingChanges())
        return true;
    if (!mayChangeRates && changesExistingRates(hs)) {
        if (err)
            *err = {hsRateRightText(), {}};
        return false;
    }
    // The catalogue takes the rates first; the rows follow in the same transaction.
    QList<GroupWrite> writes;
    const Db &db = hs.db();
    // s is copied into the closure because the list it comes from is gone when writeTogether runs.
    for (const RateSpread &s : pendingRateSpreads(hs))
        writes.append({s.hscode, [&db, s](DbError *e) { return spreadHsRate(db, s.hscode, s.taxrate, e); }});
    writes.append({QStringLiteral("hscode"), [&hs](DbError *e) { return hs.updateBatch(e); }});
    return writeTogether(db, writes, nullptr, err);
}

bool ChangeTaxrate(const Db &db, const Dataset &line, DbError *err)
{
    const QString item = line.str(QStringLiteral("gsitem"));
    if (item.isEmpty())
        return true;
    // bianhao is the catalogue's key and compares without regard to letter case.
    return db
        .exec(QStringLiteral("update commodity set hscode=:code, taxrate=:rate where bianhao=:item"),
              {{QStringLiteral("code"), line.str(QStringLiteral("hscode"))},
               {QStringLiteral("rate"), line.value(QStringLiteral("taxrate"))},
               {QStringLiteral("item"), item}},
              err)
        .has_value();
}

} // namespace kv::rules
