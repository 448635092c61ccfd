// Item rights over the permit and reference tables: the check, its scope filters with bound
// values, and that the rights of the current page stay when other items are checked.
#include "shellfixture.h"
#include "shell/messages.h"
#include "shell/rights.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv;
using shelltest::u;

Q_DECLARE_METATYPE(kv::SqlFilter)

class TestRights : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        setMessageHooks({}, {});
        ShowPermitMessage = false;
    }

    void scopes_data()
    {
        QTest::addColumn<QString>("scope"); // "<null>" for an empty column
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("value");
        QTest::newRow("all") << u("全部") << true << 1 << QString() << QString() << QString();
        QTest::newRow("all padded") << u("全部 ") << true << 1 << QString() << QString() << QString();
        QTest::newRow("department") << u("本部门") << true << 2 << u(" where depart=:scope_depart") << u("scope_depart") << u("业务一部");
        QTest::newRow("own") << u("本人") << true << 3 << u(" where salesman=:scope_salesman") << u("scope_salesman") << u("张三");
        QTest::newRow("empty") << u("<null>") << false << 9 << u(" where 1=0") << QString() << QString();
        QTest::newRow("blank") << u("  ") << false << 9 << u(" where 1=0") << QString() << QString();
        QTest::newRow("unknown") << u("其他") << false << 0 << u(" where 1=0") << QString() << QString();
    }
    void scopes()
    {
        QFETCH(QString, scope);
        QFETCH(bool, granted);
        QFETCH(int, level);
        QFETCH(QString, sql);
        QFETCH(QString, param);
        QFETCH(QString, value);
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        QVERIFY(shelltest::addPermits(db, u("002"), {{"报价单", 8, 2, true, scope == u("<null>") ? nullptr : scope.toUtf8().constData()}}));
        shelltest::PersonList people(db);
        people.signIn(u("002"));

        const ItemRights r = permitFor(db, u("报价单"));
        QVERIFY(r.found);
        QCOMPARE(r.granted, granted);
        QCOMPARE(r.viewScope, level);
        QCOMPARE(r.scopeFilter.sql, sql);
        const QVariantMap expectedParams = param.isEmpty() ? QVariantMap() : QVariantMap{{param, value}};
        QCOMPARE(r.scopeFilter.params, expectedParams);
        // The filter runs as written, with its value bound.
        QVERIFY(db.exec(u("select count(*) from price") + r.scopeFilter.sql, r.scopeFilter.params));
    }

    void refusals_data() { kvtest::addDbKinds(); }
    void refusals()
    {
        KVTEST_DB(db);
        QVERIFY(shelltest::seedPersons(db));
        QVERIFY(shelltest::addPermits(db, u("002"), {{"报价单", 8, 2, false, "全部"}}));
        shelltest::PersonList people(db);
        people.signIn(u("002"));

        const ItemRights none = permitFor(db, u("出口合同"));
        QVERIFY(!none.found);
        QVERIFY(!none.granted);
        const ItemRights off = permitFor(db, u("报价单"));
        QVERIFY(off.found);
        QVERIFY(!off.enter);
        QVERIFY(!off.granted);
        QVERIFY(!off.modify);
        // An item caption with a quote is a value like any other.
        QVERIFY(!permitFor(db, u("报价'单")).found);
        // Nobody signed in: nothing is granted.
        clearSignIn();
        QVERIFY(!permitFor(db, u("客户")).granted);
    }

    void reportPrice_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without showjhamt") << u("002") << u("0");
        QTest::newRow("with showjhamt") << u("003") << u("1");
    }
    void reportPrice()
    {
        QFETCH(QString, person);
        QFETCH(QString, expected);
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        people.signIn(person);
        const ItemRights r = permitFor(db, u("客户"));
        QVERIFY(r.granted);
        QVERIFY(r.price);
        QCOMPARE(r.reportAPrice, expected);
    }

    // The page's check sets the globals; a refused check (and the check of another item)
    // leaves them to the page that holds them.
    void checkKeepsCurrentPage()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        people.signIn(u("004"));
        QStringList shown;
        setMessageHooks([&](const QString &, const QString &text) { shown << text; }, {});

        ShowPermitMessage = true;
        ItemRights page;
        QVERIFY(CheckPermit(db, u("报价单"), &page));
        QCOMPARE(ViewScope, 3);
        QVERIFY(!ModifyRight);
        QCOMPARE(ScopeFilter, u(" where salesman=:scope_salesman"));
        QCOMPARE(scopeParams().value(u("scope_salesman")).toString(), u("王五"));

        QVERIFY(!CheckPermit(db, u("出口合同"))); // enter on, no scope
        QCOMPARE(shown, QStringList{permitRefusedText()});
        QVERIFY(!CheckPermit(db, u("购货合同"))); // no row
        QCOMPARE(shown.size(), 2);
        QVERIFY(permitFor(db, u("待付货款")).granted); // another item's rights: a value only
        QCOMPARE(ViewScope, 3);
        QVERIFY(!ModifyRight);
        QCOMPARE(ScopeFilter, page.scopeFilter.sql);

        ShowPermitMessage = false;
        QVERIFY(!CheckPermit(db, u("出口合同")));
        QCOMPARE(shown.size(), 2);
    }

    void reference_data() { kvtest::addDbKinds(); }
    void reference()
    {
        KVTEST_DB(db);
        QVERIFY(shelltest::seedPersons(db));
        QVERIFY(shelltest::exec(db, u("insert into reference (person_id, item, k_id, p_id, category, scope) values "
                                      "(:p, :i, 12, 11, :c, :s)"),
                                {{u("p"), u("002")}, {u("i"), u("客户")}, {u("c"), u("出口合同")}, {u("s"), u("本部门")}}));
        shelltest::PersonList people(db);
        people.signIn(u("002"));
        QCOMPARE(CheckRefrence(db, u("客户"), u("出口合同")), u("本部门"));
        QCOMPARE(CheckRefrence(db, u("客户"), u("报价单")), QString());
        QCOMPARE(CheckRefrence(db, u("客户"), u("报价单"), u("本人")), u("本人"));
        people.signIn(u("001"));
        QCOMPARE(CheckRefrence(db, u("客户"), u("出口合同")), u("全部"));
    }

    void referenceFilters_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("value");
        QTest::newRow("all") << u("全部") << QString() << QString() << QString();
        QTest::newRow("department") << u("本部门") << QString() << u(" and depart=:scope_depart") << u("业务一部");
        QTest::newRow("own") << u("本人") << u("a.") << u(" and a.salesman=:scope_salesman") << u("张三");
        QTest::newRow("no row") << QString() << QString() << u(" and salesman=:scope_salesman") << u("张三");
        QTest::newRow("other text") << u("其他") << QString() << u(" and salesman=:scope_salesman") << u("张三");
    }
    void referenceFilters()
    {
        QFETCH(QString, scope);
        QFETCH(QString, column);
        QFETCH(QString, sql);
        QFETCH(QString, value);
        CurrentDepart = u("业务一部");
        CurrentUserName = u("张三");
        const SqlFilter f = referenceFilter(scope, column);
        QCOMPARE(f.sql, sql);
        QCOMPARE(f.params.isEmpty() ? QString() : f.params.first().toString(), value);
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
