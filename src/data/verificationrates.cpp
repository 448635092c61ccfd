#include "data/verificationrates.h"

#include "data/engine/db.h"
#include "data/rules/numeric.h"

namespace kv::verification {

namespace {

// The forms handed out in the period (dates compared as dates: up to the last day's end), of
// the salesman or else the department.
QString formsOf(const RateFilter &f, QVariantMap *params, const Db &db)
{
    params->insert(QStringLiteral("d1"), db.toDb(f.from));
    params->insert(QStringLiteral("d2"), db.toDb(f.to.addDays(1)));
    QString where = QStringLiteral(" FROM hxdb WHERE ywldrq >= :d1 AND ywldrq < :d2");
    if (!f.salesman.trimmed().isEmpty()) {
        where += QStringLiteral(" AND salesman = :s");
        params->insert(QStringLiteral("s"), f.salesman.trimmed());
    } else if (!f.depart.trimmed().isEmpty()) {
        where += QStringLiteral(" AND depart = :dep");
        params->insert(QStringLiteral("dep"), f.depart.trimmed());
    }
    return where + QStringLiteral(" GROUP BY salesman ORDER BY salesman");
}

} // namespace

QString percentText(double part, double of)
{
    if (of == 0)
        return {};
    const num::Real pct = num::roundHalfEven(num::Real(part) * 100 / num::Real(of), 2);
    return QString::number(double(pct), 'f', 2);
}

std::optional<std::vector<HandInRate>> handInRates(const Db &db, const RateFilter &f, DbError *err)
{
    QVariantMap params;
    const QString sql = QStringLiteral("SELECT salesman, COUNT(*), SUM(CASE WHEN zt IN ('交单', '核销', '预审', '逾期') THEN 1 ELSE 0 END)")
                        + formsOf(f, &params, db);
    auto q = db.exec(sql, params, err);
    if (!q)
        return std::nullopt;
    std::vector<HandInRate> out;
    while (q->next()) {
        HandInRate r{q->value(0).toString().trimmed(), q->value(1).toInt(), q->value(2).toInt(), {}};
        r.rate = percentText(r.handedIn, r.handedOut);
        out.push_back(r);
    }
    return out;
}

std::optional<std::vector<VerificationRate>> verificationRates(const Db &db, const RateFilter &f, DbError *err)
{
    QVariantMap params;
    const QString sql = QStringLiteral("SELECT salesman, COALESCE(SUM(cjzj), 0), COALESCE(SUM(CASE WHEN zt = '核销' THEN jhe ELSE 0 END), 0)")
                        + formsOf(f, &params, db);
    auto q = db.exec(sql, params, err);
    if (!q)
        return std::nullopt;
    std::vector<VerificationRate> out;
    while (q->next()) {
        VerificationRate r{q->value(0).toString().trimmed(), q->value(1).toDouble(), q->value(2).toDouble(), {}};
        r.rate = percentText(r.verified, r.declared);
        out.push_back(r);
    }
    return out;
}

} // namespace kv::verification
