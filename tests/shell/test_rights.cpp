// Item rights over the permit and reference tables: the check, its scope filters with bound
// values, and that the rights of the current page stay when other items are checked.
#include "shell/checkpermit.h"
#include "shellfixture.h"
#include "forms/messages.h"
#include "data/rights.h"
#include "support/session.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv;

// The tests seed the persons, add permit or reference rows where needed, sign somebody in and
// compare what the rights functions answer for that person. permitFor hands back an ItemRights
// value, whereas CheckPermit also sets the current page's scope values, read here through
// scopeParams(), and can report a refusal through the message hook. CheckRefrence yields a scope
// word, and referenceFilter turns such a word into a condition to append. The sign-in, the hooks
// and the session flag are shared by the whole process, so a check must come after signIn, and
// cleanup() resets the hooks and the flag.
Q_DECLARE_METATYPE(BoundQuery)

class TestRights : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // QtTest calls this after each data row too. The hook set in checkKeepsCurrentPage() holds
        // a reference to a local list, so it must not outlive that test.
        setMessageHooks({}, {});
        session().ShowPermitMessage = false;
    }

    void scopes_data()
    {
        QTest::addColumn<QString>("scope"); // "<null>" for an empty column
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("value");
        QTest::newRow("all") << QStringLiteral("全部") << true << 1 << QString() << QString() << QString();
        // Trailing blanks don't count: the padded word gives the same rights as 全部.
        QTest::newRow("all padded") << QStringLiteral("全部 ") << true << 1 << QString() << QString() << QString();
        // The filter carries its own leading space and "where", so it can be appended as it stands
        // to a select that has no condition yet. The value is the signed-in person's department;
        // for 本人 it is the person's name.
        QTest::newRow("department") << QStringLiteral("本部门") << true << 2 << QStringLiteral(" where depart=:scope_depart") << QStringLiteral("scope_depart") << QStringLiteral("业务一部");
        QTest::newRow("own") << QStringLiteral("本人") << true << 3 << QStringLiteral(" where salesman=:scope_salesman") << QStringLiteral("scope_salesman") << QStringLiteral("张三");
        // Refused scopes still get a filter, " where 1=0", so a query that uses it finds no rows.
        // An empty or blank scope gives level 9 and an unknown word level 0.
        QTest::newRow("empty") << QStringLiteral("<null>") << false << 9 << QStringLiteral(" where 1=0") << QString() << QString();
        QTest::newRow("blank") << QStringLiteral("  ") << false << 9 << QStringLiteral(" where 1=0") << QString() << QString();
        QTest::newRow("unknown") << QStringLiteral("其他") << false << 0 << QStringLiteral(" where 1=0") << QString() << QString();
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
        // The marker "<null>" becomes a null pointer here, as a QString column can't tell an empty
        // database value apart from other text. The bytes of toUtf8() live only until the end of
        // this statement, so the pointer must not be moved into a variable of its own.
        QVERIFY(shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, scope == QStringLiteral("<null>") ? nullptr : scope.toUtf8().constData()}}));
        shelltest::PersonList people(db);
        people.signIn(QStringLiteral("002"));

        const ItemRights r = permitFor(db, QStringLiteral("报价单"));
        QVERIFY(r.found);
        QCOMPARE(r.granted, granted);
        QCOMPARE(r.viewScope, level);
        QCOMPARE(r.scopeFilter.sql, sql);
        // Rows without a parameter name expect an empty map, which also proves that nothing
        // superfluous is bound.
        const QVariantMap expectedParams = param.isEmpty() ? QVariantMap() : QVariantMap{{param, value}};
        QCOMPARE(r.scopeFilter.params, expectedParams);
        // The filter runs as written, with its value bound.
        QVERIFY(db.exec(QStringLiteral("select count(*) from price") + r.scopeFilter.sql, r.scopeFilter.params));
    }

    void refusals_data() { kvtest::addDbKinds(); }
    void refusals()
    {
        KVTEST_DB(db);
        QVERIFY(shelltest::seedPersons(db));
        // The scope is the full 全部 and only the enter flag is off, so the refusal further down can
        // come from that flag alone.
        QVERIFY(shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, false, "全部"}}));
        shelltest::PersonList people(db);
        people.signIn(QStringLiteral("002"));

        const ItemRights none = permitFor(db, QStringLiteral("出口合同"));
        QVERIFY(!none.found);
        QVERIFY(!none.granted);
        // found tells the two refusals apart: the row exists here, whereas 出口合同 above has none.
        // With enter off, modify is off as well.
        const ItemRights off = permitFor(db, QStringLiteral("报价单"));
        QVERIFY(off.found);
        QVERIFY(!off.enter);
        QVERIFY(!off.granted);
        QVERIFY(!off.modify);
        // An item caption with a quote is a value like any other.
        QVERIFY(!permitFor(db, QStringLiteral("报价'单")).found);
        // Nobody signed in: nothing is granted.
        clearSignIn();
        // reportPrice() shows that 002 is granted 客户 from the same seed, so here the refusal is
        // due to the missing sign-in.
        QVERIFY(!permitFor(db, QStringLiteral("客户")).granted);
    }

    void reportPrice_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without showjhamt") << QStringLiteral("002") << QStringLiteral("0");
        QTest::newRow("with showjhamt") << QStringLiteral("003") << QStringLiteral("1");
    }
    void reportPrice()
    {
        QFETCH(QString, person);
        QFETCH(QString, expected);
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        people.signIn(person);
        const ItemRights r = permitFor(db, QStringLiteral("客户"));
        QVERIFY(r.granted);
        // price is on for both persons, so reportAPrice, a text "0" or "1", doesn't simply follow
        // it.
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
        people.signIn(QStringLiteral("004"));
        QStringList shown;
        // Records the text of each message in place of showing it, so the refusals can be counted.
        setMessageHooks([&](const QString &, const QString &text) { shown << text; }, {});

        session().ShowPermitMessage = true;
        ItemRights page;
        QVERIFY(CheckPermit(db, QStringLiteral("报价单"), &page));
        QCOMPARE(page.viewScope, 3);
        QVERIFY(!page.modify);
        QCOMPARE(page.scopeFilter.sql, QStringLiteral(" where salesman=:scope_salesman"));
        // Read from the shared state and not from page: a passed check has stored the bound name
        // of the signed-in person there.
        QCOMPARE(scopeParams().value(QStringLiteral("scope_salesman")).toString(), QStringLiteral("王五"));

        QVERIFY(!CheckPermit(db, QStringLiteral("出口合同"))); // enter on, no scope
        QCOMPARE(shown, QStringList{permitRefusedText()});
        QVERIFY(!CheckPermit(db, QStringLiteral("购货合同"))); // no row
        QCOMPARE(shown.size(), 2);
        QVERIFY(permitFor(db, QStringLiteral("待付货款")).granted); // another item's rights: a value only

        // The flag silences only the message: the check still refuses, and the count stays at 2.
        session().ShowPermitMessage = false;
        QVERIFY(!CheckPermit(db, QStringLiteral("出口合同")));
        QCOMPARE(shown.size(), 2);
    }

    void reference_data() { kvtest::addDbKinds(); }
    void reference()
    {
        KVTEST_DB(db);
        QVERIFY(shelltest::seedPersons(db));
        QVERIFY(shelltest::exec(db, QStringLiteral("insert into reference (person_id, item, k_id, p_id, category, scope) values "
                                      "(:p, :i, 12, 11, :c, :s)"),
                                {{QStringLiteral("p"), QStringLiteral("002")}, {QStringLiteral("i"), QStringLiteral("客户")}, {QStringLiteral("c"), QStringLiteral("出口合同")}, {QStringLiteral("s"), QStringLiteral("本部门")}}));
        shelltest::PersonList people(db);
        people.signIn(QStringLiteral("002"));
        // The three calls cover a row that exists, whose scope is returned; no row, which gives an
        // empty text; and no row with a fourth argument, which is returned as the default.
        QCOMPARE(CheckRefrence(db, QStringLiteral("客户"), QStringLiteral("出口合同")), QStringLiteral("本部门"));
        QCOMPARE(CheckRefrence(db, QStringLiteral("客户"), QStringLiteral("报价单")), QString());
        QCOMPARE(CheckRefrence(db, QStringLiteral("客户"), QStringLiteral("报价单"), QStringLiteral("本人")), QStringLiteral("本人"));
        people.signIn(QStringLiteral("001"));
        // The row inserted above belongs to 002, so the 全部 that 001 gets doesn't come from it.
        QCOMPARE(CheckRefrence(db, QStringLiteral("客户"), QStringLiteral("出口合同")), QStringLiteral("全部"));
    }

    void referenceFilters_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("value");
        QTest::newRow("all") << QStringLiteral("全部") << QString() << QString() << QString();
        // These filters begin with " and ", unlike those of permitFor, so the query they are
        // appended to must already have a where clause.
        QTest::newRow("department") << QStringLiteral("本部门") << QString() << QStringLiteral(" and depart=:scope_depart") << QStringLiteral("业务一部");
        // The column text is a prefix set before the field name: "a." gives a.salesman, for
        // queries that use a table alias.
        QTest::newRow("own") << QStringLiteral("本人") << QStringLiteral("a.") << QStringLiteral(" and a.salesman=:scope_salesman") << QStringLiteral("张三");
        // A missing or unknown scope narrows the list to the person's own rows, where permitFor
        // would give a filter that matches nothing.
        QTest::newRow("no row") << QString() << QString() << QStringLiteral(" and salesman=:scope_salesman") << QStringLiteral("张三");
        QTest::newRow("other text") << QStringLiteral("其他") << QString() << QStringLiteral(" and salesman=:scope_salesman") << QStringLiteral("张三");
    }
    void referenceFilters()
    {
        QFETCH(QString, scope);
        QFETCH(QString, column);
        QFETCH(QString, sql);
        QFETCH(QString, value);
        kvtest::startSession();
        const BoundQuery f = referenceFilter(scope, column);
        QCOMPARE(f.sql, sql);
        // 全部 binds nothing, so first() may only be called once the map is known not to be empty.
        QCOMPARE(f.params.isEmpty() ? QString() : f.params.first().toString(), value);
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
