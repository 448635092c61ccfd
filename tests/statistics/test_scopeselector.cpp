// The scope controls of a chart quadrant driven through their radio buttons and box: the items
// by the rights of the quadrant's own item, the filter they make, bound, and a refused item
// that never inherits the scope of an earlier one.
#include "data/levels.h"
#include "statistics/scopeselector.h"
#include "support/session.h"
#include "support/testdb.h"
#include "tipfixture.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace kv;
using tipfixture::createDb;
using tipfixture::u;
using M = QVariantMap;

namespace {

// Departments 业务一部 (D1) and 业务'二部 (D2); persons 张三 (P1) and 李四 (P2) in D1, 王五
// (P3) in D2. The signed-in person is 张三 of 业务一部. Contracts: one each of 张三, 李四 and
// 王五, in their departments.
bool fixture(const Db &db)
{
    bool ok = true;
    const auto add = [&](const char *table, const M &values) { ok = ok && kvtest::insert(db, QString::fromLatin1(table), values); };
    // Only these departments and persons, not the ones a new database is seeded with.
    ok = db.exec(QStringLiteral("delete from depart")) && db.exec(QStringLiteral("delete from person"));
    add("depart", M{{"depart_id", "D1"}, {"depart", u("业务一部")}});
    add("depart", M{{"depart_id", "D2"}, {"depart", u("业务'二部")}});
    add("person", M{{"person_id", "P1"}, {"name", u("张三")}, {"depart_id", "D1"}});
    add("person", M{{"person_id", "P2"}, {"name", u("李四")}, {"depart_id", "D1"}});
    add("person", M{{"person_id", "P3"}, {"name", u("王五")}, {"depart_id", "D2"}});
    int k = 0;
    for (const auto &[id, who, dep] : {std::tuple{"K1", "张三", "业务一部"}, std::tuple{"K2", "李四", "业务一部"}, std::tuple{"K3", "王五", "业务'二部"}})
        add("contract", M{{"cntr_id", id}, {"cntr_type", u("出口合同")}, {"salesman", u(who)}, {"depart", u(dep)}, {"id", ++k}});
    return ok;
}

void setPermit(const Db &db, const QString &item, const QVariant &scope, bool enter = true)
{
    QVERIFY(db.exec(QStringLiteral("delete from permit where item=:item"), {{QStringLiteral("item"), item}}));
    static int k = 0;
    if (scope.isValid())
        QVERIFY(kvtest::insert(db, QStringLiteral("permit"), M{{"person_id", "P1"}, {"item", item}, {"k_id", ++k}, {"enter", enter}, {"scope", scope}}));
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The contracts the quadrant's filter lets through, by salesman.
QStringList filtered(const Db &db, const dash::ScopeSelector &sel)
{
    const BoundQuery f = sel.filter();
    QStringList out;
    if (auto q = db.exec(QStringLiteral("select salesman from contract where 1=1") + f.sql + QStringLiteral(" order by id"), f.params))
        while (q->next())
            out << q->value(0).toString();
    return out;
}

void click(QRadioButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2)); }

} // namespace

class TestScopeSelector : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        kvtest::startSession({.personId = QStringLiteral("P1")});
        db_ = kvtest::sqliteDb(QStringLiteral("scopeselector"));
        QVERIFY(createDb(db_));
        QVERIFY(fixture(db_));
    }

    // The box and radio buttons for each scope of the item, before the user touches them.
    void bindByScope_data()
    {
        QTest::addColumn<QVariant>("scope");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("comparison");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("personChecked");
        QTest::addColumn<bool>("personEnabled");
        QTest::addColumn<bool>("departEnabled");
        QTest::addColumn<QStringList>("contracts");
        const QStringList all{u("张三"), u("李四"), u("王五")};
        QTest::newRow("all") << QVariant(u("全部")) << true << false << QStringList{u("全公司"), u("业务一部"), u("业务'二部")} << false
                             << true << true << all;
        QTest::newRow("department") << QVariant(u("本部门")) << true << false << QStringList{u("本部门"), u("张三"), u("李四")} << true
                                    << true << false << QStringList{u("张三"), u("李四")};
        QTest::newRow("own") << QVariant(u("本人")) << true << false << QStringList{u("张三")} << true << false << false
                             << QStringList{u("张三")};
        QTest::newRow("own, comparison box") << QVariant(u("本人")) << true << true << QStringList{u("个人对比"), u("张三")} << true
                                             << false << false << QStringList{};
        QTest::newRow("no enter right") << QVariant(u("全部")) << false << false << QStringList{} << false << false << false
                                        << QStringList{};
        QTest::newRow("no permit row") << QVariant() << true << false << QStringList{} << false << false << false << QStringList{};
        QTest::newRow("unknown scope") << QVariant(u("其他")) << true << false << QStringList{} << false << false << false
                                       << QStringList{};
    }
    void bindByScope()
    {
        QFETCH(QVariant, scope);
        QFETCH(bool, enter);
        QFETCH(bool, comparison);
        setPermit(db_, u("报价单"), scope, enter);
        dash::ScopeSelector sel(u("报价单"), comparison);
        // A person view chosen before: a refused item must not keep the box of the last check.
        sel.personButton->setChecked(true);
        sel.bind(db_);
        setPermit(db_, u("报价单"), u("全部"));
        sel.personButton->setChecked(false);
        sel.departButton->setChecked(true);
        sel.bind(db_);
        setPermit(db_, u("报价单"), scope, enter);
        QSignalSpy changed(&sel, &dash::ScopeSelector::scopeChanged);
        sel.bind(db_);
        QTEST(items(sel.box), "expected");
        QTEST(sel.personButton->isChecked(), "personChecked");
        QTEST(sel.personButton->isEnabled(), "personEnabled");
        QTEST(sel.departButton->isEnabled(), "departEnabled");
        QVERIFY(!sel.box->isEditable());
        QCOMPARE(sel.box->currentIndex(), sel.box->count() ? 0 : -1);
        QTEST(filtered(db_, sel), "contracts");
        QCOMPARE(changed.count(), 0); // the loader reads the quadrant itself
    }

    // Whole-company scope: the user switches to the person view and picks a person, then back
    // to the department view and picks the department whose name holds a quote.
    void userChoices()
    {
        setPermit(db_, u("出口合同"), u("全部"));
        dash::ScopeSelector sel(u("出口合同"));
        sel.show();
        sel.bind(db_);
        QSignalSpy changed(&sel, &dash::ScopeSelector::scopeChanged);
        click(sel.personButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(items(sel.box), (QStringList{u("张三"), u("李四"), u("王五")}));
        QCOMPARE(filtered(db_, sel), QStringList{u("张三")});
        sel.box->setFocus();
        QTest::keyClick(sel.box, Qt::Key_Down);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(sel.box->currentText(), u("李四"));
        QCOMPARE(filtered(db_, sel), QStringList{u("李四")});
        click(sel.departButton);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(sel.box->currentText(), u("全公司"));
        QTest::keyClick(sel.box, Qt::Key_End);
        QCOMPARE(sel.box->currentText(), u("业务'二部"));
        QCOMPARE(filtered(db_, sel), QStringList{u("王五")});
        QCOMPARE(changed.count(), 4);
    }

    // Department scope: "本部门" is the signed-in person's department, a name that salesman.
    void departmentScope()
    {
        setPermit(db_, u("已托运单证"), u("本部门"));
        dash::ScopeSelector sel(u("已托运单证"));
        sel.show();
        sel.bind(db_);
        QVERIFY(!sel.departButton->isEnabled());
        QCOMPARE(filtered(db_, sel), (QStringList{u("张三"), u("李四")}));
        sel.box->setFocus();
        QTest::keyClick(sel.box, Qt::Key_End);
        QCOMPARE(filtered(db_, sel), QStringList{u("李四")});
        const BoundQuery f = sel.filter(QStringLiteral("a."));
        QVERIFY(f.sql.contains(QStringLiteral("a.salesman=")));
        QVERIFY(!f.sql.contains(u("李四"))); // the name is a bound value
    }

private:
    Db db_;
};

QTEST_MAIN(TestScopeSelector)
#include "test_scopeselector.moc"
