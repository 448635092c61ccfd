#pragma once
// The reminders' fixture: one small database of every reminder list, worked out by hand.
#include "data/database.h"
#include "support/testdb.h"

#include <QDateTime>
#include <QHash>
#include <functional>
#include <optional>
#include <tuple>

namespace tipfixture {

using namespace kv;
using kvtest::insert;
using M = QVariantMap;


inline const QDate kToday(2026, 3, 10);

inline QString u(const char *s) { return QString::fromUtf8(s); }

// Only the departments 业务一部 (D1) and 业务二部 (D2), 张三 (P1) and 李四 (P2) of the first and
// 王五 (P3) of the second, not the ones a new database is seeded with.
inline bool addStaff(const Db &db)
{
    bool ok = bool(db.exec(QStringLiteral("delete from depart"))) && bool(db.exec(QStringLiteral("delete from person")));
    for (const auto &[id, name] : {std::pair{"D1", "业务一部"}, std::pair{"D2", "业务二部"}})
        ok = ok && insert(db, QStringLiteral("depart"), M{{"depart_id", id}, {"depart", u(name)}});
    for (const auto &[id, name, depart] : {std::tuple{"P1", "张三", "D1"}, std::tuple{"P2", "李四", "D1"}, std::tuple{"P3", "王五", "D2"}})
        ok = ok && insert(db, QStringLiteral("person"), M{{"person_id", id}, {"name", u(name)}, {"depart_id", depart}});
    return ok;
}

inline bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, QStringLiteral("pw"))) {
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return true;
}

// The signed-in person is 张三 of 业务一部; 李四 works in the same department, 王五 in 业务二部.
// Today is 2026-03-10.
//
// Export contracts and their lines (id, item, quantity, delivery, shipped):
//   E1 张三: 1001 A 100 03-05 shipped 100 (60 + 40, F-A); 1002 B 50 03-10 shipped 20 (F-A);
//            1003 C 10 03-12 never shipped
//   E2 李四: 1004 D 30 03-01 never shipped; 1006 F 100 04-30 shipped 100 (F-C)
//   E3 王五: 1005 E 40 03-02 shipped 50 (F-B)
// Purchase contracts (supplier, export contract, term days, deduction; line: export line, item,
// price, unit, quantity):
//   GH1 S1 E1 30 0: 1001 A 2 一 120   → F-A ships 100: payable 200, paid 150 → 50 open,
//                                        due 01-01 + 30 = 01-31, 38 days overdue (28 of Feb)
//   GH2 S2 E1 10 20: 1002 B 5 一 20   → F-A ships 20: payable 100, paid 80 + deduction 20: settled
//   GH3 S3 E3 0 0:  1005 E 1 一 40    → F-B (03-01) ships 50: payable 50, unpaid, 9 days overdue
//   GH4 S1 E2 30 0: 1006 F 3 十 100   → F-C (02-20) ships 100: payable 30, unpaid, due 03-22
// Shipping documents due (shipment, salesman), one line each: D1 today 14:30 张三, D2 03-13 李四,
// D3 03-14 王五, D4 none 张三, D5 none 王五, D6 03-09 张三.
// Proceeds (method, total, commission, 扣减费用, received 结汇款, shrq):
//   R1 张三 按百分比 1000 8 0 900 03-01: net 920, open 20, 9 days late
//   R2 李四 直接输入 1000 8 0 980 03-15: net 992, open 12, not late yet
//   R3 王五 按百分比 1000 8 0 920 (+ a 货款 row of 500) 03-01: net 920, settled
//                   (as a fixed commission it would be 992 and 72 open)
//   R4 张三 直接输入 500 0 0 0 03-20: after the window of 5 days
//   R5 张三 按百分比 100 0 -100 0 03-01: net 0, nothing to receive
//   R6 王五 直接输入 300 0 0 0 03-05: open 300, 5 days late
// Follow-up notes (contract, remind date, on): N1 GH1 today 09:00 on; N2 GH2 03-01 on;
// N3 GH3 03-11 on; N4 GH3 02-01 off; N5 E1 (an export contract) 03-01 on; N6 XS1 (销售合同 王五)
// 03-05 on.
inline bool fixture(const Db &db)
{
    bool ok = true;
    const auto contract = [&](const char *id, const char *kind, const char *salesman, const char *depart,
                              const char *partner, const char *wxht = "", double term = 0, double deduction = 0) {
        ok = ok && insert(db, QStringLiteral("contract"), M{{QStringLiteral("cntr_id"), u(id)}, {QStringLiteral("cntr_type"), u(kind)},
                                                           {QStringLiteral("salesman"), u(salesman)}, {QStringLiteral("depart"), u(depart)},
                                                           {QStringLiteral("cust_id"), u(partner)}, {QStringLiteral("wxht"), u(wxht)},
                                                           {QStringLiteral("fkqx"), term}, {QStringLiteral("扣款"), deduction},
                                                           {QStringLiteral("sdate"), QDate(2026, 1, 2)}, {QStringLiteral("curency"), QStringLiteral("USD")}});
    };
    const auto exportLine = [&](int id, const char *cntr, const char *item, double qty, QDate delivery) {
        ok = ok && insert(db, QStringLiteral("cdetails"), M{{QStringLiteral("id"), id}, {QStringLiteral("cntr_id"), u(cntr)}, {QStringLiteral("gsitem"), u(item)},
                                                           {QStringLiteral("quantity"), qty}, {QStringLiteral("delivery"), delivery}, {QStringLiteral("unit"), u("PCS")}});
    };
    const auto purchaseLine = [&](const char *cntr, int xvhao, const char *item, double price, const char *punit, double qty) {
        ok = ok && insert(db, QStringLiteral("cdetails"), M{{QStringLiteral("cntr_id"), u(cntr)}, {QStringLiteral("xvhao"), xvhao}, {QStringLiteral("gsitem"), u(item)},
                                                           {QStringLiteral("unitprice"), price}, {QStringLiteral("punit"), u(punit)}, {QStringLiteral("quantity"), qty}});
    };
    const auto document = [&](const char *id, const char *salesman, const char *depart, const QVariant &shipment, M more = {}) {
        more.insert(QStringLiteral("invoice_id"), u(id));
        more.insert(QStringLiteral("salesman"), u(salesman));
        more.insert(QStringLiteral("depart"), u(depart));
        more.insert(QStringLiteral("shipment"), shipment);
        more.insert(QStringLiteral("cust_id"), QStringLiteral("C1"));
        ok = ok && insert(db, QStringLiteral("document"), more);
    };
    const auto shipped = [&](const char *inv, int xvhao, const char *order, const char *ps, const char *item, const char *supplier, double qty) {
        ok = ok && insert(db, QStringLiteral("details"), M{{QStringLiteral("invoice_id"), u(inv)}, {QStringLiteral("xvhao"), xvhao}, {QStringLiteral("order_id"), u(order)},
                                                          {QStringLiteral("ps_id"), u(ps)}, {QStringLiteral("gsitem"), u(item)}, {QStringLiteral("supplier_id"), u(supplier)},
                                                          {QStringLiteral("quantity"), qty}});
    };
    const auto paid = [&](const char *inv, const char *partner, const char *cntr, const char *kind, double amount) {
        ok = ok && insert(db, QStringLiteral("sfmx"), M{{QStringLiteral("invoice_id"), u(inv)}, {QStringLiteral("cust_id"), u(partner)}, {QStringLiteral("cntr_id"), u(cntr)},
                                                       {QStringLiteral("descriptio"), u(kind)}, {QStringLiteral("amount"), amount}});
    };
    const auto note = [&](const char *cntr, const char *subject, const QDateTime &when, bool on) {
        ok = ok && insert(db, QStringLiteral("priceatch"), M{{QStringLiteral("pricelist_id"), u(cntr)}, {QStringLiteral("subject"), u(subject)},
                                                            {QStringLiteral("txdate"), when}, {QStringLiteral("tx"), on}});
    };
    for (const auto &[id, brief, name] : {std::tuple{"C1", "客户甲", "Customer One"}, std::tuple{"S1", "一厂", "第一工厂"},
                                          std::tuple{"S2", "二厂", "第二工厂"}, std::tuple{"S3", "三厂", "第三工厂"}})
        ok = ok && insert(db, QStringLiteral("customer"), M{{QStringLiteral("cust_id"), u(id)}, {QStringLiteral("brief"), u(brief)}, {QStringLiteral("customer"), u(name)}});

    contract("E1", "出口合同", "张三", "业务一部", "C1");
    contract("E2", "出口合同", "李四", "业务一部", "C1");
    contract("E3", "出口合同", "王五", "业务二部", "C1");
    exportLine(1001, "E1", "A", 100, QDate(2026, 3, 5));
    exportLine(1002, "E1", "B", 50, QDate(2026, 3, 10));
    exportLine(1003, "E1", "C", 10, QDate(2026, 3, 12));
    exportLine(1004, "E2", "D", 30, QDate(2026, 3, 1));
    exportLine(1005, "E3", "E", 40, QDate(2026, 3, 2));
    exportLine(1006, "E2", "F", 100, QDate(2026, 4, 30));
    contract("GH1", "购货合同", "张三", "业务一部", "S1", "E1", 30, 0);
    contract("GH2", "购货合同", "李四", "业务一部", "S2", "E1", 10, 20);
    contract("GH3", "购货合同", "王五", "业务二部", "S3", "E3", 0, 0);
    contract("GH4", "购货合同", "李四", "业务一部", "S1", "E2", 30, 0);
    contract("XS1", "销售合同", "王五", "业务二部", "C1");
    purchaseLine("GH1", 1001, "A", 2, "一", 120);
    purchaseLine("GH2", 1002, "B", 5, "一", 20);
    purchaseLine("GH3", 1005, "E", 1, "一", 40);
    purchaseLine("GH4", 1006, "F", 3, "十", 100);

    document("F-A", "张三", "业务一部", QDate(2026, 1, 1));
    document("F-B", "王五", "业务二部", QDate(2026, 3, 1));
    document("F-C", "李四", "业务一部", QDate(2026, 2, 20));
    shipped("F-A", 1001, "E1", "GH1", "A", "S1", 60);
    shipped("F-A", 1001, "E1", "GH1", "A", "S1", 40);
    shipped("F-A", 1002, "E1", "GH2", "B", "S2", 20);
    shipped("F-B", 1005, "E3", "GH3", "E", "S3", 50);
    shipped("F-C", 1006, "E2", "GH4", "F", "S1", 100);
    paid("F-A", "S1", "GH1", "货款", 100);
    paid("F-A", "S1", "GH1", "货款", 50);
    paid("F-A", "S2", "GH2", "货款", 80);

    document("D1", "张三", "业务一部", QDateTime(kToday, QTime(14, 30)));
    document("D2", "李四", "业务一部", QDate(2026, 3, 13));
    document("D3", "王五", "业务二部", QDate(2026, 3, 14));
    document("D4", "张三", "业务一部", QVariant(QMetaType(QMetaType::QDate)));
    document("D5", "王五", "业务二部", QVariant(QMetaType(QMetaType::QDate)));
    document("D6", "张三", "业务一部", QDate(2026, 3, 9));
    for (const char *d : {"D1", "D2", "D3", "D4", "D5", "D6"})
        shipped(d, 0, "", "", "Z", "", 1);

    const auto proceeds = [&](const char *id, const char *salesman, const char *depart, const char *method, double total,
                              double commission, double adjust, QDate shrq) {
        document(id, salesman, depart, QVariant(QMetaType(QMetaType::QDate)),
                 M{{QStringLiteral("cmethod"), u(method)}, {QStringLiteral("totalamt"), total}, {QStringLiteral("commission"), commission},
                   {QStringLiteral("扣减费用"), adjust}, {QStringLiteral("shrq"), shrq}, {QStringLiteral("curency"), QStringLiteral("USD")}});
    };
    proceeds("R1", "张三", "业务一部", "按百分比", 1000, 8, 0, QDate(2026, 3, 1));
    proceeds("R2", "李四", "业务一部", "直接输入", 1000, 8, 0, QDate(2026, 3, 15));
    proceeds("R3", "王五", "业务二部", "按百分比", 1000, 8, 0, QDate(2026, 3, 1));
    proceeds("R4", "张三", "业务一部", "直接输入", 500, 0, 0, QDate(2026, 3, 20));
    proceeds("R5", "张三", "业务一部", "按百分比", 100, 0, -100, QDate(2026, 3, 1));
    proceeds("R6", "王五", "业务二部", "直接输入", 300, 0, 0, QDate(2026, 3, 5));
    paid("R1", "C1", "", "结汇款", 900);
    paid("R2", "C1", "", "结汇款", 980);
    paid("R3", "C1", "", "结汇款", 920);
    paid("R3", "C1", "", "货款", 500);

    note("GH1", "N1", QDateTime(kToday, QTime(9, 0)), true);
    note("GH2", "N2", QDateTime(QDate(2026, 3, 1), QTime()), true);
    note("GH3", "N3", QDateTime(QDate(2026, 3, 11), QTime()), true);
    note("GH3", "N4", QDateTime(QDate(2026, 2, 1), QTime()), false);
    note("E1", "N5", QDateTime(QDate(2026, 3, 1), QTime()), true);
    note("XS1", "N6", QDateTime(QDate(2026, 3, 5), QTime()), true);
    return ok;
}

// One fixture database per kind ("sqlite", "postgres"), made on first use; nullptr where the
// kind cannot be had here (no test server).
class FixtureDbs {
public:
    explicit FixtureDbs(std::function<bool(const Db &)> fill) : fill_(std::move(fill)) {}
    const Db *get(const QString &kind)
    {
        if (!dbs_.contains(kind)) {
            std::optional<Db> db = kind == QStringLiteral("sqlite") ? std::optional<Db>(kvtest::sqliteDb()) : kvtest::serverDb();
            if (db && !(createDb(*db) && fill_(*db)))
                qFatal("the fixture could not be written");
            dbs_.insert(kind, db);
        }
        const auto &db = dbs_[kind];
        return db ? &*db : nullptr;
    }

private:
    std::function<bool(const Db &)> fill_;
    QHash<QString, std::optional<Db>> dbs_;
};

} // namespace tipfixture
