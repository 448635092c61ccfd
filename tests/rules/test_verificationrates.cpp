// The hand-in and verification rates per salesman: every salesman with forms handed out, 迟交
// not handed in, a zero declared amount, the salesman before the department, percent ties to
// even. SQLite and, when named, PostgreSQL.
#include "data/database.h"
#include "data/engine/db.h"
#include "data/verificationrates.h"
#include "support/testdb.h"

#include <QTest>

using namespace kv;
using namespace kv::verification;

namespace {

struct Form {
    const char *number, *salesman, *depart, *state;
    QDate out;
    double cjzj, jhe;
};

QString handInText(const std::vector<HandInRate> &rows)
{
    QStringList out;
    for (const HandInRate &r : rows)
        out << QStringLiteral("%1 %2/%3 %4").arg(r.salesman).arg(r.handedIn).arg(r.handedOut).arg(r.rate);
    return out.join(QStringLiteral("; "));
}

QString verifiedText(const std::vector<VerificationRate> &rows)
{
    QStringList out;
    for (const VerificationRate &r : rows)
        out << QStringLiteral("%1 %2/%3 %4").arg(r.salesman).arg(r.verified).arg(r.declared).arg(r.rate);
    return out.join(QStringLiteral("; "));
}

} // namespace

class TestVerificationRates : public QObject {
    Q_OBJECT
private slots:
    void percent_data()
    {
        QTest::addColumn<double>("part");
        QTest::addColumn<double>("of");
        QTest::addColumn<QString>("text");
        QTest::newRow("one in eight") << 1.0 << 8.0 << "12.50";
        QTest::newRow("one in three") << 1.0 << 3.0 << "33.33";
        QTest::newRow("none handed in") << 0.0 << 5.0 << "0.00";
        QTest::newRow("nothing declared") << 1.0 << 0.0 << "";
        // 1/800 = 0.125 % and 3/800 = 0.375 %, exact in binary: ties go to the even digit.
        QTest::newRow("tie down") << 1.0 << 800.0 << "0.12";
        QTest::newRow("tie up") << 3.0 << 800.0 << "0.38";
    }
    void percent()
    {
        QFETCH(double, part);
        QFETCH(double, of);
        QFETCH(QString, text);
        QCOMPARE(percentText(part, of), text);
    }

    void rates_data() { kvtest::addDbKinds(); }
    void rates()
    {
        KVTEST_DB(db);
        DbError err;
        QVERIFY(schema::createDatabase(db, &err, QStringLiteral("test-password")));
        const QDate d(2026, 6, 30);
        const Form forms[] = {
            {"A1", "甲", "业务一部", "交单", d, 200, 0},  {"A2", "甲", "业务一部", "核销", d, 100, 90},
            {"A3", "甲", "业务一部", "迟交", d, 100, 0},  {"A4", "甲", "业务一部", "领用", d.addDays(-29), 0, 0},
            {"B1", "乙", "业务一部", "领用", d, 50, 0},   {"C1", "丙", "业务二部", "核销", d, 0, 10},
            {"D1", "丁", "业务一部", "核销", d.addDays(1), 70, 70}, // after the period
        };
        for (const Form &f : forms)
            QVERIFY(kvtest::insert(db, QStringLiteral("hxdb"),
                                   {{QStringLiteral("HXDBH"), QString::fromUtf8(f.number)}, {QStringLiteral("SALESMAN"), QString::fromUtf8(f.salesman)},
                                    {QStringLiteral("DEPART"), QString::fromUtf8(f.depart)}, {QStringLiteral("ZT"), QString::fromUtf8(f.state)},
                                    {QStringLiteral("YWLDRQ"), QDateTime(f.out, QTime(18, 0))}, {QStringLiteral("CJZJ"), f.cjzj},
                                    {QStringLiteral("JHE"), f.jhe}}));
        RateFilter all{QDate(2026, 6, 1), d, {}, {}};
        // 甲: 交单 and 核销 of four (迟交 is not handed in) = 50 %; 乙 none of one; 丙 one of one.
        auto h = handInRates(db, all, &err);
        QVERIFY(h);
        QStringList got = handInText(*h).split(QStringLiteral("; "));
        got.sort();
        QCOMPARE(got, QStringList({QStringLiteral("丙 1/1 100.00"), QStringLiteral("乙 0/1 0.00"), QStringLiteral("甲 2/4 50.00")}));
        // 甲: 90 verified of 400 declared = 22.5 %; 乙: 0 of 50; 丙 declared nothing: no rate.
        auto v = verificationRates(db, all, &err);
        QVERIFY(v);
        got = verifiedText(*v).split(QStringLiteral("; "));
        got.sort();
        QCOMPARE(got, QStringList({QStringLiteral("丙 10/0 "), QStringLiteral("乙 0/50 0.00"), QStringLiteral("甲 90/400 22.50")}));
        // A department, and a salesman who wins over it.
        QCOMPARE(handInText(*handInRates(db, {all.from, all.to, QStringLiteral("业务二部"), {}}, &err)), QStringLiteral("丙 1/1 100.00"));
        QCOMPARE(handInText(*handInRates(db, {all.from, all.to, QStringLiteral("业务二部"), QStringLiteral("乙")}, &err)), QStringLiteral("乙 0/1 0.00"));
        // No form in the period: no rows (the window says noRateDataText()).
        QVERIFY(handInRates(db, {QDate(2020, 1, 1), QDate(2020, 1, 31), {}, {}}, &err)->empty());
    }

    // The forms of one state that the query dialog lists: verified forms by verification and
    // declaration date, every other state by the date taken; both last days whole; the
    // salesman before the department.
    void formList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("numbers");
        for (const char *k : {"sqlite", "postgres"}) {
            // L1 taken 06-30 18:00 (inside), L2 07-01 (after), L3 of 乙 in 业务二部.
            QTest::addRow("%s 领用", k) << k << "领用" << "" << "" << "L1 L3";
            QTest::addRow("%s 领用 depart", k) << k << "领用" << "业务二部" << "" << "L3";
            QTest::addRow("%s 领用 salesman wins", k) << k << "领用" << "业务二部" << "甲" << "L1";
            // V1 verified and declared inside; V2 declared before the declaration range;
            // V3 verified outside; H1 a 领用 form of the same dates is not 核销.
            QTest::addRow("%s 核销", k) << k << "核销" << "" << "" << "V1";
            QTest::addRow("%s 迟交 none", k) << k << "迟交" << "" << "" << "";
        }
    }
    void formList()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(QString, numbers);
        KVTEST_DB(db);
        DbError err;
        QVERIFY(schema::createDatabase(db, &err, QStringLiteral("test-password")));
        const auto at = [](int m, int d, int h = 0) { return QDateTime(QDate(2026, m, d), QTime(h, 0)); };
        struct Row {
            const char *number, *state, *salesman, *depart;
            QDateTime taken, verified, declared;
        } rows[] = {
            {"L1", "领用", "甲", "业务一部", at(6, 30, 18), {}, {}},
            {"L2", "领用", "甲", "业务一部", at(7, 1), {}, {}},
            {"L3", "领用", "乙", "业务二部", at(6, 1), {}, {}},
            {"V1", "核销", "甲", "业务一部", at(1, 5), at(6, 30, 23), at(5, 31, 12)},
            {"V2", "核销", "甲", "业务一部", at(1, 5), at(6, 10), at(4, 30)},
            {"V3", "核销", "甲", "业务一部", at(1, 5), at(7, 1), at(5, 10)},
            {"H1", "领用", "甲", "业务一部", at(2, 5), at(6, 10), at(5, 10)},
        };
        for (const Row &r : rows)
            QVERIFY(kvtest::insert(db, QStringLiteral("hxdb"),
                                   {{QStringLiteral("HXDBH"), QString::fromUtf8(r.number)}, {QStringLiteral("ZT"), QString::fromUtf8(r.state)},
                                    {QStringLiteral("SALESMAN"), QString::fromUtf8(r.salesman)}, {QStringLiteral("DEPART"), QString::fromUtf8(r.depart)},
                                    {QStringLiteral("YWLDRQ"), r.taken}, {QStringLiteral("HXRQ"), r.verified}, {QStringLiteral("HGFXRQ"), r.declared}}));
        const ListFilter f{state, {QDate(2026, 6, 1), QDate(2026, 6, 30), depart, salesman}, QDate(2026, 5, 1), QDate(2026, 5, 31)};
        const BoundQuery q = formListQuery(db, f);
        auto result = db.exec(q.sql, q.params, &err);
        QVERIFY2(result, qPrintable(err.message));
        QStringList got;
        while (result->next())
            got << result->value(QStringLiteral("hxdbh")).toString().trimmed();
        QCOMPARE(got.join(QLatin1Char(' ')), numbers);
        QCOMPARE(searchItems(), QStringList({QStringLiteral("领用"), QStringLiteral("交单"), QStringLiteral("核销"), QStringLiteral("逾期"),
                                             QStringLiteral("迟交"), QStringLiteral("交单率"), QStringLiteral("核销率")}));
    }
};

QTEST_GUILESS_MAIN(TestVerificationRates)
#include "test_verificationrates.moc"
