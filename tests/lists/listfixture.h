#pragma once
// A business database with records of three people in two departments for the list pages,
// the two data modules on it, and 张三 (业务一部) signed in.
//
// Each page table holds five records keyed <prefix><n>:
//   1' 张三 业务一部 2026-02-01        2 李四 业务一部 2026-03-31 00:00
//   3  赵六 业务二部 2026-01-01        4 张三 业务一部 2025-12-31
//   5  张三 业务一部 2026-03-31 10:00 (after midnight on the last day of the period)
// The period of the tests is 2026-01-01 to 2026-03-31.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "lists/listpage.h"
#include "forms/messages.h"
#include "shell/shellfixture.h"
#include "support/testdb.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>
#include <memory>

namespace liststest {


inline const QDate PeriodFrom(2026, 1, 1), PeriodTo(2026, 3, 31);

struct Record {
    QString suffix, salesman, depart;
    QDateTime when;
};
inline const QList<Record> &records()
{
    static const QList<Record> r = {
        {QStringLiteral("1'"), QStringLiteral("张三"), QStringLiteral("业务一部"), QDateTime(QDate(2026, 2, 1), QTime(0, 0))},
        {QStringLiteral("2"), QStringLiteral("李四"), QStringLiteral("业务一部"), QDateTime(QDate(2026, 3, 31), QTime(0, 0))},
        {QStringLiteral("3"), QStringLiteral("赵六"), QStringLiteral("业务二部"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
        {QStringLiteral("4"), QStringLiteral("张三"), QStringLiteral("业务一部"), QDateTime(QDate(2025, 12, 31), QTime(0, 0))},
        {QStringLiteral("5"), QStringLiteral("张三"), QStringLiteral("业务一部"), QDateTime(QDate(2026, 3, 31), QTime(10, 0))},
    };
    return r;
}

using kvtest::insert;

// One keyed table of a page: prefix, key column, date column and fixed values.
struct PageTable {
    QString table, prefix, keyColumn, dateColumn;
    QVariantMap fixed;
};
inline QList<PageTable> pageTables()
{
    return {
        {QStringLiteral("price"), QStringLiteral("BJ"), QStringLiteral("pricelist_id"), QStringLiteral("wdate"), {{QStringLiteral("category"), QStringLiteral("报价")}}},
        {QStringLiteral("price"), QStringLiteral("XJ"), QStringLiteral("pricelist_id"), QStringLiteral("wdate"), {{QStringLiteral("category"), QStringLiteral("询价")}}},
        {QStringLiteral("sample"), QStringLiteral("YP"), QStringLiteral("bianhao"), QStringLiteral("requestdate"), {}},
        {QStringLiteral("contract"), QStringLiteral("CK"), QStringLiteral("cntr_id"), QStringLiteral("sdate"), {{QStringLiteral("cntr_type"), QStringLiteral("出口合同")}}},
        {QStringLiteral("contract"), QStringLiteral("GH"), QStringLiteral("cntr_id"), QStringLiteral("sdate"), {{QStringLiteral("cntr_type"), QStringLiteral("购货合同")}}},
        {QStringLiteral("contract"), QStringLiteral("JK"), QStringLiteral("cntr_id"), QStringLiteral("sdate"), {{QStringLiteral("cntr_type"), QStringLiteral("进口合同")}}},
        {QStringLiteral("contract"), QStringLiteral("XS"), QStringLiteral("cntr_id"), QStringLiteral("sdate"), {{QStringLiteral("cntr_type"), QStringLiteral("销售合同")}}},
        {QStringLiteral("contract"), QStringLiteral("WT"), QStringLiteral("cntr_id"), QStringLiteral("sdate"), {{QStringLiteral("cntr_type"), QStringLiteral("委托加工")}}},
        {QStringLiteral("agreement"), QStringLiteral("XY"), QStringLiteral("cntr_id"), QStringLiteral("sdate"), {}},
        {QStringLiteral("document"), QStringLiteral("FP"), QStringLiteral("invoice_id"), QStringLiteral("invoicedate"), {{QStringLiteral("shje"), 100.0}}},
        {QStringLiteral("warehouse"), QStringLiteral("JC"), QStringLiteral("bianhao"), QStringLiteral("wdate"), {}},
        {QStringLiteral("sfmx"), QStringLiteral("SF"), QStringLiteral("invoice_id"), QStringLiteral("wdate"), {}},
        {QStringLiteral("cost"), QStringLiteral("CB"), QStringLiteral("bianhao"), QStringLiteral("wdate"), {}},
        {QStringLiteral("fax"), QStringLiteral("CZ"), QStringLiteral("ref"), QStringLiteral("wdate"), {}},
        {QStringLiteral("paymentapply"), QStringLiteral("YK"), QStringLiteral("bianhao"), QStringLiteral("wdate"), {}},
        {QStringLiteral("commodity"), QStringLiteral("SP"), QStringLiteral("bianhao"), QStringLiteral("wdate"), {}},
    };
}

inline bool seedRecords(const kv::Db &db)
{
    for (const PageTable &t : pageTables())
        for (const Record &r : records()) {
            QVariantMap v = t.fixed;
            v.insert(t.keyColumn, t.prefix + r.suffix);
            v.insert(QStringLiteral("salesman"), r.salesman);
            v.insert(QStringLiteral("depart"), r.depart);
            v.insert(t.dateColumn, r.when);
            if (!insert(db, t.table, v))
                return false;
            if (t.prefix == QStringLiteral("CK")
                && !insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), t.prefix + r.suffix}, {QStringLiteral("quantity"), 10.0}, {QStringLiteral("amount"), 25.0}}))
                return false;
        }
    // A shipped document that is not settled yet: listed as shipped only.
    if (!insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("FP9")}, {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                    {QStringLiteral("invoicedate"), QDateTime(QDate(2026, 2, 1), QTime(0, 0))}, {QStringLiteral("shje"), 0.0}}))
        return false;
    // Partners of every kind, and one without a number.
    struct P { const char *id, *fenlei, *xifeng, *salesman, *depart; };
    const P partners[] = {
        {"C1'", "客户", "重要客户", "张三", "业务一部"}, {"C2", "客户", "大客户", "李四", "业务一部"},
        {"C3", "客户", "重要客户", "赵六", "业务二部"},  {"S1", "供应商", "材料供应商", "张三", "业务一部"},
        {"F1", "服务商", "货代船代", "赵六", "业务二部"}, {"", "客户", "", "张三", "业务一部"},
        {"E1", "服务商", "快件公司", "张三", "业务一部"}, {"E2", "服务商", "快件公司", "李四", "业务一部"},
    };
    for (const P &p : partners)
        if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(p.id)}, {QStringLiteral("fenlei"), QString::fromUtf8(p.fenlei)}, {QStringLiteral("xifeng"), QString::fromUtf8(p.xifeng)},
                                        {QStringLiteral("salesman"), QString::fromUtf8(p.salesman)}, {QStringLiteral("depart"), QString::fromUtf8(p.depart)},
                                        {QStringLiteral("brief"), QString::fromUtf8(p.id) + QStringLiteral("简称")}, {QStringLiteral("catrgory"), QStringLiteral("国外客户")}}))
            return false;
    // Memos: today's of three people and one of yesterday.
    const QDate today = QDate::currentDate();
    const struct { const char *topic, *salesman, *depart; QDate day; } memos[] = {
        {"M1", "张三", "业务一部", today}, {"M2", "李四", "业务一部", today},
        {"M3", "赵六", "业务二部", today}, {"M4", "张三", "业务一部", today.addDays(-1)}};
    for (const auto &m : memos)
        if (!insert(db, QStringLiteral("task"), {{QStringLiteral("topic"), QString::fromUtf8(m.topic)}, {QStringLiteral("salesman"), QString::fromUtf8(m.salesman)}, {QStringLiteral("depart"), QString::fromUtf8(m.depart)},
                                    {QStringLiteral("wdate"), m.day}}))
            return false;
    return true;
}

using Seed = bool (*)(const kv::Db &);

struct Fixture {
    QString kind;
    Seed seed = nullptr;
    kv::Db db;
    std::unique_ptr<kv::TdtmdlBusiness> business;
    std::unique_ptr<kv::TdtmdlDocument> document;
    std::unique_ptr<shelltest::PersonList> persons;
    std::unique_ptr<QWidget> host;
    QHash<QString, kv::lists::GenericListPage *> pages;

    ~Fixture()
    {
        host.reset();
        kv::dtmdlBusiness = nullptr;
        kv::dtmdlDocument = nullptr;
    }

    kv::lists::GenericListPage *page(const QString &caption)
    {
        if (!pages.contains(caption))
            pages.insert(caption, new kv::lists::GenericListPage(caption, host.get()));
        return pages.value(caption);
    }
};

inline std::unique_ptr<Fixture> &current()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

// The fixture of the row's database kind with the records of `seed`; nullptr (with why) when
// the kind cannot be had here. Each database is written once (persons with hashed passwords
// take a while); the data modules are made again when the kind or the seed changes, since a
// dataset is found by its module's name among the live modules.
inline Fixture *fixtureFor(const QString &kind, QString *why, Seed seed = seedRecords)
{
    auto &f = current();
    if (f && f->kind == kind && f->seed == seed)
        return f.get();
    f.reset();
    static QHash<QPair<QString, quintptr>, kv::Db> seeded;
    const QPair<QString, quintptr> key{kind, quintptr(seed)};
    if (!seeded.contains(key)) {
        auto db = kvtest::dbForRow(why);
        if (!db)
            return nullptr;
        if (!shelltest::seedPersons(*db) || !seed(*db)) {
            *why = QStringLiteral("the fixture could not be written");
            return nullptr;
        }
        seeded.insert(key, *db);
    }
    auto nf = std::make_unique<Fixture>();
    nf->kind = kind;
    nf->seed = seed;
    nf->db = seeded.value(key);
    nf->business = std::make_unique<kv::TdtmdlBusiness>();
    nf->document = std::make_unique<kv::TdtmdlDocument>();
    kv::DbError err;
    if (!nf->business->DataModuleCreate(nf->db, &err) || !nf->document->DataModuleCreate(nf->db, &err)) {
        *why = err.message + err.cause;
        return nullptr;
    }
    kv::dtmdlBusiness = nf->business.get();
    kv::dtmdlDocument = nf->document.get();
    nf->persons = std::make_unique<shelltest::PersonList>(nf->db);
    nf->persons->signIn(QStringLiteral("002"));
    nf->host = std::make_unique<QWidget>();
    nf->host->resize(1000, 600);
    f = std::move(nf);
    return f.get();
}

// The rights of a page with every right on, the view scope given.
inline kv::ItemRights rightsFor(int scope, bool price = true)
{
    kv::ItemRights r;
    r.found = r.enter = r.granted = true;
    r.viewScope = scope;
    r.price = price;
    r.newRight = r.modify = r.exportRight = true;
    r.scopeFilter = kv::viewScopeFilter(scope);
    return r;
}

// A page's load in the tests' period.
inline kv::PageContext context(const QString &caption, int scope, bool period, bool price = true)
{
    kv::PageContext c;
    c.caption = caption;
    c.rights = rightsFor(scope, price);
    c.periodOn = period;
    c.periodStart = PeriodFrom;
    c.periodEnd = PeriodTo;
    return c;
}

// The shell's message boxes answered for a test: the texts shown are collected in `shown`,
// questions are answered No.
inline void collectMessages(QStringList *shown)
{
    kv::setMessageHooks([shown](const QString &, const QString &text) { *shown << text; },
                        [](const QString &, const QString &) { return false; });
}

} // namespace liststest

#define KVLISTS_FIXTURE_OF(var, seed)                                             \
    QFETCH(QString, kind);                                                       \
    QString kvlists_why_;                                                        \
    liststest::Fixture *var = liststest::fixtureFor(kind, &kvlists_why_, seed);  \
    if (!var) {                                                                  \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(kvlists_why_));    \
        QSKIP(qPrintable(kvlists_why_));                                         \
    }
#define KVLISTS_FIXTURE(var) KVLISTS_FIXTURE_OF(var, liststest::seedRecords)
