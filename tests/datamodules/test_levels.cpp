// The levels that the calculated field `permit` shows: the person level of a position in the
// person dataset, the scope level of a right in both permit datasets. The login and the
// rights check use the same two functions.
#include "data/databusiness.h"
#include "data/levels.h"
#include "data/database.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv;

namespace {


struct Case {
    const char *text; // nullptr: the column is left empty (NULL)
    int level;
};

// Positions: only the four that have a level of their own get it; everything else, the
// positions that user management offers among them, gets the least-privileged level.
const std::vector<Case> kPositions = {
    {"系统管理员", 0}, {"总经理", 1}, {"部门经理", 2}, {"业务员", 3},
    {"财务", 3}, {"采购员", 3}, {"跟单员", 3}, {"", 3}, {nullptr, 3},
    {"总经理  ", 1},  // padded as a fixed-width column returns it
    {"系统管理", 3},  // near miss
    {"总经理助理", 3},
};

// Scopes of a permit row: 9 (refused) when empty, 0 (no records) for an unknown text.
const std::vector<Case> kScopes = {
    {"全部", 1}, {"本部门", 2}, {"本人", 3}, {"全部 ", 1}, {"", 9}, {nullptr, 9}, {"全体", 0},
};

QVariant textOrNull(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType(QMetaType::QString)); }

bool run(const Db &db, const QString &sql, const QVariantMap &p)
{
    DbError err;
    if (!db.exec(sql, p, &err)) {
        qWarning("%s: %s", qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return true;
}

} // namespace

class TestLevels : public QObject {
    Q_OBJECT
private slots:
    void personLevels_data()
    {
        QTest::addColumn<QVariant>("position");
        QTest::addColumn<int>("level");
        for (const Case &c : kPositions)
            QTest::newRow(c.text ? (std::string("'") + c.text + "'").c_str() : "null") << textOrNull(c.text) << c.level;
    }
    void personLevels()
    {
        QFETCH(QVariant, position);
        QFETCH(int, level);
        QCOMPARE(personLevel(position.toString()), level);
    }

    void scopeLevels_data()
    {
        QTest::addColumn<QVariant>("scope");
        QTest::addColumn<int>("level");
        for (const Case &c : kScopes)
            QTest::newRow(c.text ? (std::string("'") + c.text + "'").c_str() : "null") << textOrNull(c.text) << c.level;
    }
    void scopeLevels()
    {
        QFETCH(QVariant, scope);
        QFETCH(int, level);
        QCOMPARE(scopeLevel(scope), level);
    }

    // The calculated fields of the data module show the same levels, row by row.
    void calculatedFields_data() { kvtest::addDbKinds(); }
    void calculatedFields()
    {
        KVTEST_DB(db);
        DbError err;
        QVERIFY2(schema::createDatabase(db, &err, QStringLiteral("pw")), qPrintable(err.cause));
        QVERIFY(run(db, QStringLiteral("delete from permit"), {}));
        QHash<QString, int> personLevels, scopeLevels;
        int n = 100;
        for (const Case &c : kPositions) {
            const QString id = QString::number(++n);
            QVERIFY(run(db, QStringLiteral("insert into person (person_id, name, zhiwu) values (:id, :name, :pos)"),
                        {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("员工") + id}, {QStringLiteral("pos"), textOrNull(c.text)}}));
            personLevels.insert(id, c.level);
        }
        for (const Case &c : kScopes) {
            const QString item = QStringLiteral("项目%1").arg(++n);
            QVERIFY(run(db, QStringLiteral("insert into permit (person_id, item, k_id, p_id, enter, scope) values ('101', :item, :k, 0, :on, :scope)"),
                        {{QStringLiteral("item"), item}, {QStringLiteral("k"), n}, {QStringLiteral("on"), true}, {QStringLiteral("scope"), textOrNull(c.text)}}));
            scopeLevels.insert(item, c.level);
        }

        TdtmdlBusiness module;
        QVERIFY2(module.DataModuleCreate(db, &err), qPrintable(err.cause));
        Dataset *persons = module.adodtstPerson;
        int checked = 0;
        for (bool more = persons->first(); more; more = persons->next()) {
            const QString id = persons->str(QStringLiteral("person_id"));
            if (!personLevels.contains(id))
                continue; // the seeded administrator
            QCOMPARE(persons->value(QStringLiteral("permit")).toInt(), personLevels.value(id));
            QVERIFY(!persons->isNull(QStringLiteral("permit")));
            ++checked;
        }
        QCOMPARE(checked, int(personLevels.size()));

        // adodtstPermit follows the person list; adoQryCheckPermit reads every row.
        QVERIFY(persons->locate(QStringLiteral("person_id"), QStringLiteral("101")));
        for (Dataset *permits : {module.dataset(QStringLiteral("adodtstPermit")), module.dataset(QStringLiteral("adoQryCheckPermit"))}) {
            QVERIFY2(permits->isOpen() || permits->open(), qPrintable(permits->name()));
            QCOMPARE(permits->recordCount(), int(scopeLevels.size()));
            for (bool more = permits->first(); more; more = permits->next())
                QCOMPARE(permits->value(QStringLiteral("permit")).toInt(), scopeLevels.value(permits->str(QStringLiteral("item"))));
        }
    }
};

QTEST_MAIN(TestLevels)
#include "test_levels.moc"
