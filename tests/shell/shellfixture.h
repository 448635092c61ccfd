#pragma once
// A business database with a few persons and their rights, for the shell's tests.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/database.h"
#include "data/seed.h"
#include "data/logincontext.h"

#include <QTest>
#include <memory>

namespace shelltest {

// One permit row of a fixture person.
struct Permit {
    const char *item;
    int kId;
    int pId;
    bool enter;
    const char *scope;  // nullptr: left empty
    bool modify = true;
    bool price = true;
};


inline bool exec(const kv::Db &db, const QString &sql, const QVariantMap &p)
{
    kv::DbError err;
    if (!db.exec(sql, p, &err)) {
        qWarning("%s: %s %s", qPrintable(sql), qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return true;
}

inline bool addPerson(const kv::Db &db, const QString &id, const QString &name, const QString &departId,
                      const QString &position, const QString &password, const QStringList &flags = {})
{
    QVariantMap p{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("dep"), departId}, {QStringLiteral("pos"), position}};
    if (!exec(db, QStringLiteral("insert into person (person_id, name, depart_id, zhiwu) values (:id, :name, :dep, :pos)"), p))
        return false;
    for (const QString &f : flags)
        if (!exec(db, QStringLiteral("update person set %1=:on where person_id=:id").arg(f), {{QStringLiteral("on"), true}, {QStringLiteral("id"), id}}))
            return false;
    kv::DbError err;
    return kv::seed::setPassword(db, id, password, &err);
}

inline bool addPermits(const kv::Db &db, const QString &personId, const std::vector<Permit> &rows)
{
    for (const Permit &r : rows) {
        const QVariantMap p{{QStringLiteral("pid"), personId}, {QStringLiteral("item"), QString::fromUtf8(r.item)}, {QStringLiteral("k"), r.kId}, {QStringLiteral("p"), r.pId},
                            {QStringLiteral("enter"), r.enter}, {QStringLiteral("modify"), r.modify}, {QStringLiteral("price"), r.price},
                            {QStringLiteral("scope"), r.scope ? QVariant(QString::fromUtf8(r.scope)) : QVariant(QMetaType(QMetaType::QString))}};
        if (!exec(db, QStringLiteral("insert into permit (person_id, item, k_id, p_id, enter, modify, export, price, new, scope, scope1)"
                        " values (:pid, :item, :k, :p, :enter, :modify, :enter, :price, :enter, :scope, :scope)"), p))
            return false;
    }
    return true;
}

// The seeded database ("001" admin, password "password", with the default rights) plus:
//   "002" 张三, 业务员 of 业务一部 ("02"), password " 秘密 Pw": only "客户" (all records);
//   "003" 李四, 部门经理 of 业务一部: the default rights less the verification item;
//   "004" 王五, 财务 of 业务一部: 报价单 (own records, no change), 出口合同 (no scope),
//         传真 (all), the reminder item 待付货款 (all, may change).
inline bool seedPersons(const kv::Db &db)
{
    kv::DbError err;
    if (!kv::schema::createDatabase(db, &err, QStringLiteral("password"))) {
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    if (!exec(db, QStringLiteral("insert into depart (depart_id, depart) values (:id, :name)"), {{QStringLiteral("id"), QStringLiteral("02")}, {QStringLiteral("name"), QStringLiteral("业务一部")}}))
        return false;
    if (!addPerson(db, QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("02"), QStringLiteral("业务员"), QStringLiteral("秘密 Pw"), {QStringLiteral("caigou")})
        || !addPermits(db, QStringLiteral("002"), {{"客户", 29, 28, true, "全部"}}))
        return false;
    if (!addPerson(db, QStringLiteral("003"), QStringLiteral("李四"), QStringLiteral("02"), QStringLiteral("部门经理"), QStringLiteral("pw3"), {QStringLiteral("showjhamt")})
        || !kv::seed::grantDefaultRights(db, QStringLiteral("003"), &err)
        || !exec(db, QStringLiteral("delete from permit where person_id='003' and item=:i"), {{QStringLiteral("i"), QStringLiteral("核销单管理")}}))
        return false;
    return addPerson(db, QStringLiteral("004"), QStringLiteral("王五"), QStringLiteral("02"), QStringLiteral("财务"), QStringLiteral("pw4"), {QStringLiteral("mrtj")})
        && addPermits(db, QStringLiteral("004"), {{"报价单", 8, 2, true, "本人", false},
                                     {"出口合同", 13, 12, true, nullptr},
                                     {"传真", 11, 2, true, "全部"},
                                     {"待付货款", 50, 47, true, "全部"}});
}

// The person list with the department name looked up, as the main data module has it.
struct PersonList {
    std::unique_ptr<kv::Dataset> departs;
    std::unique_ptr<kv::Dataset> persons;
    explicit PersonList(const kv::Db &db)
        : departs(std::make_unique<kv::Dataset>(db)), persons(std::make_unique<kv::Dataset>(db))
    {
        departs->setSql(QStringLiteral("select * from depart order by depart_id"));
        departs->open();
        persons->setSql(QStringLiteral("select * from person order by person_id"));
        persons->addLookupField(QStringLiteral("depart"), QStringLiteral("depart_id"), departs.get(), QStringLiteral("depart_id"), QStringLiteral("depart"));
        persons->open();
    }
    // Signs `id` in without a password (for tests of what follows the sign-in).
    void signIn(const QString &id)
    {
        QVERIFY(persons->locate(QStringLiteral("person_id"), id));
        kv::applySignIn(*persons);
    }
};

} // namespace shelltest
