/*
 * Works out percentages per salesman over the rows of hxdb and builds the query that lists the
 * rows of one state. Both rate statements end in the text of formsOf, which joins dateRange and
 * personFilter; these return SQL text and put the matching values into the caller's parameter map
 * as they go. Text and map therefore belong together: the two rate functions run them at once,
 * while formListQuery returns them as a pair. The percentage is computed here by percentText after
 * a row is read, not in SQL.
 */
#include "data/verificationrates.h"

#include "data/engine/db.h"
#include "data/rules/numeric.h"

namespace kv::verification {

namespace {

// `column` within [from, to], dates compared as dates: from the first day's start up to the
// last day's end.
QString dateRange(const QString &column, const QDate &from, const QDate &to, const QString &name, QVariantMap *params,
                  const Db &db)
{
    params->insert(name + QLatin1Char('1'), db.toDb(from));
    // The upper bound is the start of the next day, itself excluded: with `to` on 31 March the
    // test is < 1 April, so a row stamped 31 March 17:30 still counts.
    params->insert(name + QLatin1Char('2'), db.toDb(to.addDays(1)));
    return column + QStringLiteral(" >= :") + name + QStringLiteral("1 AND ") + column + QStringLiteral(" < :") + name + QStringLiteral("2");
}

// The salesman, else the department, when given.
QString personFilter(const RateFilter &f, QVariantMap *params)
{
    if (!f.salesman.trimmed().isEmpty()) {
        params->insert(QStringLiteral("s"), f.salesman.trimmed());
        return QStringLiteral(" AND salesman = :s");
    }
    if (!f.depart.trimmed().isEmpty()) {
        params->insert(QStringLiteral("dep"), f.depart.trimmed());
        return QStringLiteral(" AND depart = :dep");
    }
    return {};
}

// The forms handed out in the period, of the salesman or else the department, per salesman.
QString formsOf(const RateFilter &f, QVariantMap *params, const Db &db)
{
    return QStringLiteral(" FROM hxdb WHERE ") + dateRange(QStringLiteral("ywldrq"), f.from, f.to, QStringLiteral("d"), params, db)
           + personFilter(f, params) + QStringLiteral(" GROUP BY salesman ORDER BY salesman");
}

} // namespace

QStringList searchItems()
{
    return {QStringLiteral("领用"), QStringLiteral("交单"), QStringLiteral("核销"), QStringLiteral("逾期"),
            QStringLiteral("迟交"), handInRateItem(), verificationRateItem()};
}

BoundQuery formListQuery(const Db &db, const ListFilter &f)
{
    BoundQuery q;
    QString where;
    // Verified forms take two ranges in one statement; the prefixes `d` and `b` keep their
    // placeholders apart (d1, d2, b1, b2).
    if (f.state == QStringLiteral("核销"))
        where = dateRange(QStringLiteral("hxrq"), f.period.from, f.period.to, QStringLiteral("d"), &q.params, db) + QStringLiteral(" AND ")
                + dateRange(QStringLiteral("hgfxrq"), f.declFrom, f.declTo, QStringLiteral("b"), &q.params, db);
    else
        where = dateRange(QStringLiteral("ywldrq"), f.period.from, f.period.to, QStringLiteral("d"), &q.params, db);
    q.params.insert(QStringLiteral("zt"), f.state);
    q.sql = QStringLiteral("SELECT * FROM hxdb WHERE ") + where + QStringLiteral(" AND zt = :zt") + personFilter(f.period, &q.params)
            + QStringLiteral(" ORDER BY hxdbh");
    return q;
}

QString percentText(double part, double of)
{
    if (of == 0)
        return {};
    // 1 of 800 is 0.125 and gives "0.12", the even neighbour; 2 of 3 gives "66.67".
    const num::Real pct = num::roundHalfEven(num::Real(part) * 100 / num::Real(of), 2);
    return QString::number(double(pct), 'f', 2);
}

std::optional<std::vector<HandInRate>> handInRates(const Db &db, const RateFilter &f, DbError *err)
{
    QVariantMap params;
    const QString sql = QStringLiteral("SELECT salesman, COUNT(*), SUM(CASE WHEN zt IN ('交单', '核销', '预审', '逾期') THEN 1 ELSE 0 END)")
                        + formsOf(f, &params, db);
    auto q = db.exec(sql, params, err);
    // nullopt means the statement failed; a period without forms gives an empty list instead.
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
    // Forms of 1000 and 500, the first verified with 900, give 900 of 1500, "60.00". COALESCE
    // turns a sum over nothing but nulls into 0.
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
