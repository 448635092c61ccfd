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
#include "shell/messages.h"
#include "shell/shellfixture.h"
#include "support/testdb.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>
#include <memory>

namespace liststest {

using shelltest::u;

inline const QDate PeriodFrom(2026, 1, 1), PeriodTo(2026, 3, 31);

struct Record {
    QString suffix, salesman, depart;
    QDateTime when;
};
inline const QList<Record> &records()
{
    static const QList<Record> r = {
        {u("1'"), u("张三"), u("业务一部"), QDateTime(QDate(2026, 2, 1), QTime(0, 0))},
        {u("2"), u("李四"), u("业务一部"), QDateTime(QDate(2026, 3, 31), QTime(0, 0))},
        {u("3"), u("赵六"), u("业务二部"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
        {u("4"), u("张三"), u("业务一部"), QDateTime(QDate(2025, 12, 31), QTime(0, 0))},
        {u("5"), u("张三"), u("业务一部"), QDateTime(QDate(2026, 3, 31), QTime(10, 0))},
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
        {u("price"), u("BJ"), u("pricelist_id"), u("wdate"), {{u("category"), u("报价")}}},
        {u("price"), u("XJ"), u("pricelist_id"), u("wdate"), {{u("category"), u("询价")}}},
        {u("sample"), u("YP"), u("bianhao"), u("requestdate"), {}},
        {u("contract"), u("CK"), u("cntr_id"), u("sdate"), {{u("cntr_type"), u("出口合同")}}},
        {u("contract"), u("GH"), u("cntr_id"), u("sdate"), {{u("cntr_type"), u("购货合同")}}},
        {u("contract"), u("JK"), u("cntr_id"), u("sdate"), {{u("cntr_type"), u("进口合同")}}},
        {u("contract"), u("XS"), u("cntr_id"), u("sdate"), {{u("cntr_type"), u("销售合同")}}},
        {u("contract"), u("WT"), u("cntr_id"), u("sdate"), {{u("cntr_type"), u("委托加工")}}},
        {u("agreement"), u("XY"), u("cntr_id"), u("sdate"), {}},
        {u("document"), u("FP"), u("invoice_id"), u("invoicedate"), {{u("shje"), 100.0}}},
        {u("warehouse"), u("JC"), u("bianhao"), u("wdate"), {}},
        {u("sfmx"), u("SF"), u("invoice_id"), u("wdate"), {}},
        {u("cost"), u("CB"), u("bianhao"), u("wdate"), {}},
        {u("fax"), u("CZ"), u("ref"), u("wdate"), {}},
        {u("paymentapply"), u("YK"), u("bianhao"), u("wdate"), {}},
        {u("commodity"), u("SP"), u("bianhao"), u("wdate"), {}},
    };
}

inline bool seedRecords(const kv::Db &db)
{
    for (const PageTable &t : pageTables())
        for (const Record &r : records()) {
            QVariantMap v = t.fixed;
            v.insert(t.keyColumn, t.prefix + r.suffix);
            v.insert(u("salesman"), r.salesman);
            v.insert(u("depart"), r.depart);
            v.insert(t.dateColumn, r.when);
            if (!insert(db, t.table, v))
                return false;
            if (t.prefix == u("CK")
                && !insert(db, u("cdetails"), {{u("cntr_id"), t.prefix + r.suffix}, {u("quantity"), 10.0}, {u("amount"), 25.0}}))
                return false;
        }
    // A shipped document that is not settled yet: listed as shipped only.
    if (!insert(db, u("document"), {{u("invoice_id"), u("FP9")}, {u("salesman"), u("张三")}, {u("depart"), u("业务一部")},
                                    {u("invoicedate"), QDateTime(QDate(2026, 2, 1), QTime(0, 0))}, {u("shje"), 0.0}}))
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
        if (!insert(db, u("customer"), {{u("cust_id"), u(p.id)}, {u("fenlei"), u(p.fenlei)}, {u("xifeng"), u(p.xifeng)},
                                        {u("salesman"), u(p.salesman)}, {u("depart"), u(p.depart)},
                                        {u("brief"), u(p.id) + u("简称")}, {u("catrgory"), u("国外客户")}}))
            return false;
    // Memos: today's of three people and one of yesterday.
    const QDate today = QDate::currentDate();
    const struct { const char *topic, *salesman, *depart; QDate day; } memos[] = {
        {"M1", "张三", "业务一部", today}, {"M2", "李四", "业务一部", today},
        {"M3", "赵六", "业务二部", today}, {"M4", "张三", "业务一部", today.addDays(-1)}};
    for (const auto &m : memos)
        if (!insert(db, u("task"), {{u("topic"), u(m.topic)}, {u("salesman"), u(m.salesman)}, {u("depart"), u(m.depart)},
                                    {u("wdate"), m.day}}))
            return false;
    return true;
}

struct Fixture {
    QString kind;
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

// The fixture of the row's database kind; nullptr (with why) when the kind cannot be had
// here. Each kind's database is written once (persons with hashed passwords take a while);
// the data modules are made again when the kind changes, since a dataset is found by its
// module's name among the live modules.
inline Fixture *fixtureFor(const QString &kind, QString *why)
{
    auto &f = current();
    if (f && f->kind == kind)
        return f.get();
    f.reset();
    static QHash<QString, kv::Db> seeded;
    if (!seeded.contains(kind)) {
        auto db = kvtest::dbForRow(why);
        if (!db)
            return nullptr;
        if (!shelltest::seedPersons(*db) || !seedRecords(*db)) {
            *why = u("the fixture could not be written");
            return nullptr;
        }
        seeded.insert(kind, *db);
    }
    auto nf = std::make_unique<Fixture>();
    nf->kind = kind;
    nf->db = seeded.value(kind);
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
    nf->persons->signIn(u("002"));
    nf->host = std::make_unique<QWidget>();
    nf->host->resize(1000, 600);
    f = std::move(nf);
    return f.get();
}

// The shell's message boxes answered for a test: the texts shown are collected in `shown`,
// questions are answered No.
inline void collectMessages(QStringList *shown)
{
    kv::setMessageHooks([shown](const QString &, const QString &text) { *shown << text; },
                        [](const QString &, const QString &) { return false; });
}

} // namespace liststest

#define KVLISTS_FIXTURE(var)                                                     \
    QFETCH(QString, kind);                                                       \
    QString kvlists_why_;                                                        \
    liststest::Fixture *var = liststest::fixtureFor(kind, &kvlists_why_);        \
    if (!var) {                                                                  \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(kvlists_why_));    \
        QSKIP(qPrintable(kvlists_why_));                                         \
    }
