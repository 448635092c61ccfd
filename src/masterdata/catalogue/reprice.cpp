#include "masterdata/catalogue/reprice.h"

#include "data/engine/progresssink.h"
#include "data/session.h"
#include "forms/changeguard.h"

#include <QSqlQuery>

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
    const QString read = QStringLiteral("select id, rmbprice, usdprice, rate, prcsize, zt, depart, salesman from commodity where bianhao=:code");
    // The row is written only while it still holds the prices read (coalesce: an empty price
    // was read as 0).
    const QString write = QStringLiteral(
        "update commodity set rmbprice=:rmb, usdprice=:usd, rate=:rate, updatedate=:date"
        " where id=:id and coalesce(rmbprice,0)=:rmb0 and coalesce(usdprice,0)=:usd0 and coalesce(rate,0)=:rate0");
    for (int i = 0; i < keys.size(); ++i) {
        if (progress && !progress->step(i)) {
            o = RepriceOutcome{};
            o.cancelled = true;
            progress->finish();
            return o; // the transaction rolls back
        }
        DbError err;
        auto q = db.exec(read, {{QStringLiteral("code"), keys.at(i)}}, &err);
        if (!q)
            return fail(err.message + QLatin1Char(' ') + err.cause);
        if (!q->next()) {
            ++o.missing;
            continue;
        }
        const forms::RecordFacts facts{q->value(5).toString(), q->value(6).toString(), q->value(7).toString()};
        if (!rights.modify || !forms::withinModifyScope(rights.modifyScope, facts, session().CurrentDepart, session().CurrentUserName)) {
            ++o.outOfScope;
            continue;
        }
        if (facts.zt.trimmed() == forms::kLocked) {
            ++o.locked;
            continue;
        }
        const QVariant id = q->value(0);
        rules::CommodityPrices before;
        before.rmbprice = q->value(1).toDouble();
        before.usdprice = q->value(2).toDouble();
        before.rate = q->value(3).toDouble();
        before.prcsize = q->value(4).isNull() ? 2 : q->value(4).toInt();
        q.reset();
        const rules::CommodityPrices after = rules::repricedCommodity(before, settings);
        auto w = db.exec(write,
                         {{QStringLiteral("rmb"), num::toStored(after.rmbprice)}, {QStringLiteral("usd"), num::toStored(after.usdprice)},
                          {QStringLiteral("rate"), num::toStored(after.rate)}, {QStringLiteral("date"), QDateTime(date, QTime(0, 0))},
                          {QStringLiteral("id"), id}, {QStringLiteral("rmb0"), num::toStored(before.rmbprice)},
                          {QStringLiteral("usd0"), num::toStored(before.usdprice)}, {QStringLiteral("rate0"), num::toStored(before.rate)}},
                         &err);
        if (!w)
            return fail(err.message + QLatin1Char(' ') + err.cause);
        if (w->numRowsAffected() != 1)
            return fail(QStringLiteral("商品“%1”已被其他用户修改，价格没有调整，请重新调整。").arg(keys.at(i)));
        ++o.changed;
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
