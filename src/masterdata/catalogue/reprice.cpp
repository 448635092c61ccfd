#include "masterdata/catalogue/reprice.h"

#include "data/engine/progresssink.h"
#include "data/engine/datasetutil.h"
#include "data/engine/keyedread.h"
#include "data/session.h"
#include "forms/changeguard.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <vector>

namespace kv::catalogue {

std::optional<QStringList> catalogueKeys(const Db &db, const QString &category, DbError *err)
{
    const bool all = category.isEmpty();
    auto q = db.exec(all ? QStringLiteral("select bianhao from commodity order by bianhao")
                         : QStringLiteral("select bianhao from commodity where category=:category order by bianhao"),
                     all ? QVariantMap() : QVariantMap{{QStringLiteral("category"), category}}, err);
    if (!q)
        return std::nullopt;
    QStringList keys;
    while (q->next())
        keys << q->value(0).toString();
    return keys;
}

QStringList topCategories(const Db &db)
{
    QStringList names;
    if (auto q = db.exec(QStringLiteral("select item from commoditycategory where category=:top order by item"),
                         {{QStringLiteral("top"), QStringLiteral("大类")}}))
        while (q->next())
            names << q->value(0).toString();
    return names;
}

namespace {

// Commodities read and written by one statement each way: on SQLite a VALUES list, whose
// preparation grows with its rows; on the server arrays, one text for any number of rows.
constexpr int kGroup = 64;
constexpr int kServerGroup = 512;

// One commodity of a group as read.
struct Read {
    QVariant id;
    rules::CommodityPrices before;
    forms::RecordFacts facts;
};

// The statements of a run: a group's rows read by their keys, and the new prices of many rows
// written at once, each row only while it still holds the prices read (coalesce: an empty price
// was read as 0). On SQLite a VALUES list joined by the key (a group of fewer keys is padded
// with nulls, so that one text serves every group); on the server arrays unnested.
class Statements {
public:
    explicit Statements(const Db &db)
        : db_(db), server_(db.isServer()),
          read_(server_, QStringLiteral("t.id, t.rmbprice, t.usdprice, t.rate, t.prcsize, t.zt, t.depart, t.salesman"),
                QStringLiteral("commodity"), QStringLiteral("bianhao"), server_ ? kServerGroup : kGroup)
    {
    }

    int groupSize() const { return read_.groupRows(); }

    // The rows of `keys` found, by their place in `keys`.
    std::optional<std::vector<std::optional<Read>>> read(const QStringList &keys, DbError *err) const
    {
        std::vector<std::optional<Read>> rows(size_t(keys.size()));
        const bool read = read_.read(db_, keys, [&rows](int at, const QSqlQuery &q) {
            if (rows[size_t(at)])
                return;
            Read r;
            r.id = q.value(1);
            r.before.rmbprice = q.value(2).toDouble();
            r.before.usdprice = q.value(3).toDouble();
            r.before.rate = q.value(4).toDouble();
            r.before.prcsize = q.value(5).isNull() ? 2 : q.value(5).toInt();
            r.facts = {q.value(6).toString(), q.value(7).toString(), q.value(8).toString()};
            rows[size_t(at)] = std::move(r);
        }, err);
        if (!read)
            return std::nullopt;
        return rows;
    }

    struct Write {
        QVariant id;
        rules::CommodityPrices before, after;
    };
    // Writes the rows; the ids of those written go to `written`.
    bool write(const std::vector<Write> &rows, const QDateTime &date, QSet<qint64> *written, DbError *err) const
    {
        for (size_t from = 0, to = 0; from < rows.size(); from = to) {
            // SQLite: lists of a power of two rows, so that a few texts serve every group.
            const size_t left = rows.size() - from;
            to = from + (server_ ? left : valuesListRows(left, size_t(kGroup)));
            QVariantMap params{{QStringLiteral("a"), date}};
            QString text;
            if (server_) {
                QVariantList ids, rmb, usd, rate, rmb0, usd0, rate0;
                for (size_t n = from; n < to; ++n) {
                    const Write &w = rows[n];
                    ids << w.id;
                    rmb << num::toStored(w.after.rmbprice);
                    usd << num::toStored(w.after.usdprice);
                    rate << num::toStored(w.after.rate);
                    rmb0 << num::toStored(w.before.rmbprice);
                    usd0 << num::toStored(w.before.usdprice);
                    rate0 << num::toStored(w.before.rate);
                }
                params.insert(QStringLiteral("ids"), ids);
                params.insert(QStringLiteral("rmb"), rmb);
                params.insert(QStringLiteral("usd"), usd);
                params.insert(QStringLiteral("rate"), rate);
                params.insert(QStringLiteral("rmb0"), rmb0);
                params.insert(QStringLiteral("usd0"), usd0);
                params.insert(QStringLiteral("rate0"), rate0);
                text = QStringLiteral(
                    "UPDATE commodity SET rmbprice = v.rmb, usdprice = v.usd, rate = v.rate, updatedate = :a"
                    " FROM unnest(CAST(:ids AS integer[]), CAST(:rmb AS double precision[]), CAST(:usd AS double precision[]),"
                    " CAST(:rate AS double precision[]), CAST(:rmb0 AS double precision[]), CAST(:usd0 AS double precision[]),"
                    " CAST(:rate0 AS double precision[])) AS v(id, rmb, usd, rate, rmb0, usd0, rate0)"
                    " WHERE commodity.id = v.id AND coalesce(commodity.rmbprice, 0) = v.rmb0 AND coalesce(commodity.usdprice, 0) = v.usd0"
                    " AND coalesce(commodity.rate, 0) = v.rate0 RETURNING commodity.id");
            } else {
                const size_t count = to - from;
                for (size_t n = from; n < to; ++n) {
                    const Write &w = rows[n];
                    const Names &k = names()[n - from];
                    // Names in the text's order, so each goes in at the end of the map and the
                    // statement finds its values in one pass.
                    params.insert(params.cend(), k.id, w.id);
                    params.insert(params.cend(), k.rmb, num::toStored(w.after.rmbprice));
                    params.insert(params.cend(), k.usd, num::toStored(w.after.usdprice));
                    params.insert(params.cend(), k.rate, num::toStored(w.after.rate));
                    params.insert(params.cend(), k.rmb0, num::toStored(w.before.rmbprice));
                    params.insert(params.cend(), k.usd0, num::toStored(w.before.usdprice));
                    params.insert(params.cend(), k.rate0, num::toStored(w.before.rate));
                }
                QString &made = writes_[count];
                if (made.isEmpty()) {
                    QStringList tuples;
                    for (size_t n = 0; n < count; ++n) {
                        const Names &k = names()[n];
                        tuples << QStringLiteral("(:%1, :%2, :%3, :%4, :%5, :%6, :%7)").arg(k.id, k.rmb, k.usd, k.rate, k.rmb0, k.usd0, k.rate0);
                    }
                    made = QStringLiteral(
                               "UPDATE commodity SET rmbprice = v.column2, usdprice = v.column3, rate = v.column4, updatedate = :a"
                               " FROM (VALUES %1) AS v WHERE commodity.id = v.column1 AND coalesce(commodity.rmbprice, 0) = v.column5"
                               " AND coalesce(commodity.usdprice, 0) = v.column6 AND coalesce(commodity.rate, 0) = v.column7 RETURNING commodity.id")
                               .arg(tuples.join(QLatin1Char(',')));
                }
                text = made;
            }
            auto q = db_.exec(text, params, err);
            if (!q)
                return false;
            while (q->next())
                written->insert(q->value(0).toLongLong());
        }
        return true;
    }

private:
    // The placeholders of a row of the SQLite VALUES list written, by its place in the list.
    // They sort in the order they stand in the text (":a", the date, stands before the list),
    // which keeps building the parameters linear.
    struct Names {
        QString id, rmb, usd, rate, rmb0, usd0, rate0;
    };
    static const std::vector<Names> &names()
    {
        static_assert(kGroup <= 100, "two digits name a row");
        static const std::vector<Names> all = [] {
            std::vector<Names> v;
            for (int k = 0; k < kGroup; ++k) {
                const QString n = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
                v.push_back({QStringLiteral("v") + n + QLatin1Char('a'), QStringLiteral("v") + n + QLatin1Char('b'),
                             QStringLiteral("v") + n + QLatin1Char('c'), QStringLiteral("v") + n + QLatin1Char('d'),
                             QStringLiteral("v") + n + QLatin1Char('e'), QStringLiteral("v") + n + QLatin1Char('f'),
                             QStringLiteral("v") + n + QLatin1Char('g')});
            }
            return v;
        }();
        return all;
    }

    const Db &db_;
    const bool server_;
    KeyedRead read_;
    mutable QHash<size_t, QString> writes_; // SQLite: the text for a list of so many rows
};

} // namespace

RepriceOutcome repriceCommodities(const Db &db, const QStringList &keys, const rules::RepriceSettings &settings,
                                  const QDate &date, const ItemRights &rights, ProgressSink *progress)
{
    RepriceOutcome o;
    if (progress)
        progress->start(QStringLiteral("正在调整商品出口价格..."), int(keys.size()));
    auto fail = [&](const QString &why) {
        o = RepriceOutcome{};
        o.error = why;
        if (progress)
            progress->finish();
        return o;
    };
    Transaction tx(db);
    if (!tx.ok())
        return fail(tx.error().message);
    const Statements statements(db);
    const int groupSize = statements.groupSize();
    const QDateTime stamp(date, QTime(0, 0));
    // The commodities go in groups: each key is told to the progress, the group is read by one
    // statement and its new prices written by another. A key that comes again starts a new
    // group, so that it is read as the group before it left it.
    for (int i = 0; i < keys.size();) {
        QStringList group;
        QSet<QString> inGroup;
        for (; i < keys.size() && group.size() < groupSize; ++i) {
            const QString folded = keys.at(i).toCaseFolded();
            if (inGroup.contains(folded))
                break;
            if (progress && !progress->step(i)) {
                o = RepriceOutcome{};
                o.cancelled = true;
                progress->finish();
                return o; // the transaction rolls back
            }
            inGroup.insert(folded);
            group << keys.at(i);
        }
        DbError err;
        const auto rows = statements.read(group, &err);
        if (!rows)
            return fail(err.message + QLatin1Char(' ') + err.cause);
        std::vector<Statements::Write> writes;
        std::vector<int> placeOf; // each write's place in the group
        for (int g = 0; g < group.size(); ++g) {
            const std::optional<Read> &r = (*rows)[size_t(g)];
            if (!r) {
                ++o.missing;
                continue;
            }
            if (!rights.modify || !forms::withinModifyScope(rights.modifyScope, r->facts, session().CurrentDepart, session().CurrentUserName)) {
                ++o.outOfScope;
                continue;
            }
            if (r->facts.zt.trimmed() == forms::kLocked) {
                ++o.locked;
                continue;
            }
            writes.push_back({r->id, r->before, rules::repricedCommodity(r->before, settings)});
            placeOf.push_back(g);
        }
        QSet<qint64> written;
        if (!statements.write(writes, stamp, &written, &err))
            return fail(err.message + QLatin1Char(' ') + err.cause);
        for (size_t n = 0; n < writes.size(); ++n)
            if (!written.contains(writes[n].id.toLongLong()))
                return fail(QStringLiteral("商品“%1”已被其他用户修改，价格没有调整，请重新调整。").arg(group.at(placeOf[n])));
        o.changed += int(writes.size());
    }
    if (progress)
        progress->step(int(keys.size()));
    if (!tx.commit())
        return fail(tx.error().message);
    if (progress)
        progress->finish();
    return o;
}

QString repriceMessage(const RepriceOutcome &o)
{
    if (o.cancelled)
        return QStringLiteral("已取消，商品价格没有改变。");
    if (!o.error.isEmpty())
        return QStringLiteral("商品价格没有调整：") + o.error;
    QString text = QStringLiteral("商品价格调整完毕");
    QStringList notes;
    if (o.locked)
        notes << QStringLiteral("%1 个已锁定的商品没有调整").arg(o.locked);
    if (o.outOfScope)
        notes << QStringLiteral("%1 个商品不在您的修改权限内，没有调整").arg(o.outOfScope);
    if (o.missing)
        notes << QStringLiteral("%1 个商品已不存在").arg(o.missing);
    if (!notes.isEmpty())
        text += QStringLiteral("。\n") + notes.join(QStringLiteral("；")) + QStringLiteral("。");
    return text;
}

} // namespace kv::catalogue
