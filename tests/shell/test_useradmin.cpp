// User and rights administration: the default rights, the ticks of the permission tree, the
// last system administrator, handing records to another person, copying rights, backup and
// compaction, the first sign-in with an initial password, and the windows and system
// commands that carry them.
#include "shellfixture.h"
#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/documentdata.h"
#include "data/password.h"
#include "forms/linegrid.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpages.h"
#include "shell/backup.h"
#include "forms/commands.h"
#include "shell/copypermit.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "shell/login.h"
#include "forms/messages.h"
#include "shell/navigation.h"
#include "shell/ownrights.h"
#include "data/rights.h"
#include "shell/rightstree.h"
#include "shell/systemcommands.h"
#include "shell/userlogic.h"
#include "shell/userwindow.h"
#include "support/faults.h"
#include "support/modules.h"
#include "support/savequestion.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace kv;
using users::PermitFlag;
using users::PermitNode;
using users::PersonState;

namespace {

// Departments 02 业务一部 and 03 业务二部; 002 张三 (业务员, 02), 003 李四 (总经理, 03), besides
// the administrator 001 that every new database holds (password "test-password").
bool fillPeople(const Db &db)
{
    // The first element spells out std::pair so that the loop can deduce the list's type, and the
    // second takes that type over in plain braces. The departments go in before the persons that
    // refer to them, and the first failed insert ends the filling with false.
    for (const auto &[id, name] : {std::pair{"02", "业务一部"}, {"03", "业务二部"}})
        if (!kvtest::insert(db, QStringLiteral("depart"), {{QStringLiteral("depart_id"), QString::fromUtf8(id)}, {QStringLiteral("depart"), QString::fromUtf8(name)}}))
            return false;
    // The && stops at the first person that cannot be added, and the false result reaches
    // createModules, which was given this function as its filler.
    return shelltest::addPerson(db, QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("02"), QStringLiteral("业务员"), QStringLiteral("pw2"))
        && shelltest::addPerson(db, QStringLiteral("003"), QStringLiteral("李四"), QStringLiteral("03"), QStringLiteral("总经理"), QStringLiteral("pw3"));
}

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    return db.scalar(sql, p);
}

// A person's rights as text, one row per line (ids of rows and the person left out).
QString rightsDump(const Db &db, const QString &person)
{
    QStringList out;
    // SQL promises no row order without ORDER BY, and the dumps are compared as whole strings, so
    // the order by k_id is what makes two equal sets of rights give equal text.
    auto q = db.exec(QStringLiteral("SELECT k_id, p_id, item, category, enter, new, modify, export, price, scope, scope1 FROM permit"
                       " WHERE person_id = :p ORDER BY k_id"),
                     {{QStringLiteral("p"), person}});
    // A query that failed leaves q empty and adds no lines, so the loop condition tests q before
    // it asks for a row.
    while (q && q->next()) {
        QStringList row;
        // Columns 4 to 8 are the five yes/no rights from enter to price. They go through toBool
        // because SQLite hands back numbers and PostgreSQL booleans. A row with all rights but
        // modify reads 1|1|0|1|1 in the middle on both.
        for (int i = 0; i < 11; ++i)
            row << (i >= 4 && i <= 8 ? QString::number(q->value(i).toBool()) : q->value(i).toString());
        out << row.join(QStringLiteral("|"));
    }
    // The reference rows are sorted by their own id, so the order in which they were written is
    // part of the comparison. The ref: prefix keeps them apart from the permit lines in the joined
    // text.
    auto r = db.exec(QStringLiteral("SELECT k_id, p_id, item, category, scope FROM reference WHERE person_id = :p ORDER BY id"), {{QStringLiteral("p"), person}});
    while (r && r->next())
        out << QStringLiteral("ref:%1|%2|%3|%4|%5").arg(r->value(0).toString(), r->value(1).toString(), r->value(2).toString(),
                                           r->value(3).toString(), r->value(4).toString());
    return out.join(QStringLiteral("\n"));
}

// A small permission tree, in this order:
//   0 Korvalis(1)  1 我的业务资料(2)  2 商品资料管理(3)  3 商品资料(6)  4 报价单(4)  5 询价单(5)
//   6 我的合同(12)  7 出口合同(13)  8 购货合同(14)  9 备忘录(330)
std::vector<PermitNode> smallTree(const QString &states)
{
    struct R {
        int k, p;
        const char *item, *category;
    };
    // A parent stands before its children and -1 marks the root. The position in this table, not
    // k, is what a character of the states string refers to: position 6 is the row with k 12.
    static const R rows[] = {{1, -1, "Korvalis", "全部"}, {2, 1, "我的业务资料", "资料"}, {3, 2, "商品资料管理", "资料"},
                             {6, 3, "商品资料", "资料"},  {4, 2, "报价单", "资料"},       {5, 2, "询价单", "资料"},
                             {12, 1, "我的合同", "合同"}, {13, 12, "出口合同", "合同"},   {14, 12, "购货合同", "合同"},
                             {330, 1, "备忘录", "备忘"}};
    std::vector<PermitNode> nodes;
    // The states string must have ten characters, one for each row, because states.at(i) is read
    // for all ten positions.
    for (int i = 0; i < 10; ++i) {
        PermitNode n{rows[i].k, rows[i].p, QString::fromUtf8(rows[i].item), QString::fromUtf8(rows[i].category), {}};
        // A question mark leaves Enter without a value, 1 sets it and another character clears it.
        // "?10" at the start gives a root without a value, a ticked second row and a cleared
        // third. The other flags are left without a value, which propagation() relies on when it
        // checks Modify.
        const QChar c = states.at(i);
        if (c != QLatin1Char('?'))
            n.flags[size_t(PermitFlag::Enter)] = c == QLatin1Char('1');
        nodes.push_back(n);
    }
    return nodes;
}

// The reverse of smallTree for one flag: it turns the tree back into a string of ?, 1 and 0 so
// that a whole state can be compared at once.
QString statesOf(const std::vector<PermitNode> &nodes, PermitFlag f)
{
    QString s;
    // The test for a missing value has to come first, because reading an empty optional through *
    // is undefined.
    for (const PermitNode &n : nodes)
        s += !n.flags[size_t(f)] ? QStringLiteral("?") : *n.flags[size_t(f)] ? QStringLiteral("1") : QStringLiteral("0");
    return s;
}

// Builds the tree straight from the seed table, without a database. All flags start as true, so
// the first click on a node clears it.
std::vector<PermitNode> defaultTree()
{
    std::vector<PermitNode> nodes;
    for (const seed::PermitRow &r : seed::defaultPermits()) {
        PermitNode n{r.kId, r.pId, QString::fromUtf8(r.item), QString::fromUtf8(r.category), {}};
        n.flags.fill(true);
        nodes.push_back(n);
    }
    return nodes;
}

// A file that cannot be opened gives an empty array, not the hash of empty content. The whole file
// is read into memory, which suits the small databases used here.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Tests user administration at three levels: plain functions on permission trees and person lists,
// functions that read and write a database, and the windows and system commands on top of them.
// Tests that need the data modules call openModules, which keeps them in modules_ and points the
// two global module pointers at them. Message boxes and questions are routed into lists, so a test
// queues its answers first, acts, and then reads what the user would have seen. Slots whose data
// comes from addDbKinds run once for each row it supplies.
class TestUserAdmin : public QObject {
    Q_OBJECT
private slots:
    // Runs once, so all tests share this home folder and files written by one are still there for
    // the next. On Linux QSettings keeps its files under XDG_CONFIG_HOME, so that is redirected as
    // well and the settings of whoever runs the tests are left alone.
    void initTestCase()
    {
        home_ = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home_.toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.toUtf8());
    }

    // Runs before each test and each data row. The lists are emptied before the hooks are
    // installed, so messages_.size() and messages_.value(0) count from the start of the current
    // row.
    void init()
    {
        messages_.clear();
        questions_.clear();
        answers_.clear();
        saveAnswers_.clear();
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) {
                            questions_ << text;
                            // A question with no queued answer counts as yes. A test therefore
                            // queues an answer mainly to decline: with answers_ = {false} the
                            // first question is refused and the next one accepted.
                            return answers_.isEmpty() ? true : answers_.takeFirst();
                        });
        // The three-way save question goes into the same questions_ list as the yes/no ones, in
        // the order asked. Its answer comes from a separate queue, and an empty queue means
        // Cancel, the choice that keeps the edits and writes nothing.
        setSaveQuestionHook([this](const QString &, const QString &text) {
            questions_ << text;
            return saveAnswers_.isEmpty() ? SaveChoice::Cancel : saveAnswers_.takeFirst();
        });
    }

    // Undoes what init and the test left in process-wide state. The message and save hooks capture
    // this object, and the command hooks of some tests capture local variables that are gone once
    // the test returns.
    void cleanup()
    {
        setMessageHooks({}, {});
        setSaveQuestionHook({});
        setSystemCommandHooks({});
        clearSignIn();
        // The global pointers refer to modules owned by modules_, so they are cleared before
        // reset() destroys those modules.
        dtmdlBusiness = nullptr;
        dtmdlDocument = nullptr;
        modules_.reset();
    }

    // ---- the default rights ------------------------------------------------------------------

    void defaultSet_data() { kvtest::addDbKinds(); }
    void defaultSet()
    {
        KVTEST_DB(db);
        QVERIFY(openModules(db));
        DbError err;
        // Granted, and not AlreadyHad, shows that person 002 came out of fillPeople without
        // rights, so the rows counted below stem from this one call.
        QCOMPARE(users::grantDefaultRights(db, QStringLiteral("002"), &err), users::GrantResult::Granted);
        const QVariantMap p{{QStringLiteral("p"), QStringLiteral("002")}, {QStringLiteral("t"), true}};
        // The 57 rows of the standing set plus 已结汇单证, 核销单管理, 业务跟单, the four tax
        // pages and 我的订单; every right granted.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :p"), p).toInt(), 65);
        // The same 65 as the plain count, so not one row lacks one of the five rights. The flag is
        // bound as a parameter because PostgreSQL does not compare a boolean column with the
        // number 1, while SQLite stores its flags as numbers.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :p AND enter = :t AND new = :t AND modify = :t"
                           " AND export = :t AND price = :t"), p).toInt(), 65);
        // Rows per group tag: 全部 1, 资料 14, 合同 8, 单证 3, 业务 8, 客户 4, 备忘 1, 进程 1,
        // 出运 8, 应收应付 8, 退税 1, 提示 7, 核销 1.
        const QList<QPair<const char *, int>> categories{{"全部", 1}, {"资料", 14}, {"合同", 8}, {"单证", 3}, {"业务", 8},
                                                         {"客户", 4}, {"备忘", 1}, {"进程", 1}, {"出运", 8}, {"应收应付", 8},
                                                         {"退税", 1}, {"提示", 7}, {"核销", 1}};
        // The thirteen counts add up to 65, the total above, so no row can carry a tag outside
        // this list. QVERIFY2 prints the tag whose count is off.
        for (const auto &[c, n] : categories)
            QVERIFY2(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :p AND category = :c"), {{QStringLiteral("p"), QStringLiteral("002")}, {QStringLiteral("c"), QString::fromUtf8(c)}}).toInt() == n, c);
        // No view scope on the root and the five groups; no change scope on those and on
        // 综合统计, 业务分析, 业务进程, 出货管理, 出运汇总, 索赔汇总, 验货汇总, 跟单汇总,
        // 应收应付管理 and 业务跟单.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :p AND scope IS NULL"), p).toInt(), 6);
        // The 6 rows without a view scope plus the 10 pages named above make 16.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :p AND scope1 IS NULL"), p).toInt(), 16);
        // These 59 and the 6 rows without a view scope make 65, so no other view scope occurs in
        // the default set.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :p AND scope = '全部'"), p).toInt(), 59);
        // The forgotten pages sit where the tree shows them.
        for (const auto &[item, parent] : {std::pair{"已结汇单证", 18}, {"业务跟单", 35}, {"出口退税金额", 42}, {"进项申报明细", 42},
                                           {"出口申报明细", 42}, {"退税申报明细总览", 42}, {"核销单管理", 1}})
            QVERIFY2(one(db, QStringLiteral("SELECT p_id FROM permit WHERE person_id = :p AND item = :i"), {{QStringLiteral("p"), QStringLiteral("002")}, {QStringLiteral("i"), QString::fromUtf8(item)}}).toInt() == parent, item);
        // 42 reference rows: 12 group rows without a picking module, 13 without a scope.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM reference WHERE person_id = :p"), p).toInt(), 42);
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM reference WHERE person_id = :p AND category IS NULL"), p).toInt(), 12);
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM reference WHERE person_id = :p AND scope IS NULL"), p).toInt(), 13);
        QCOMPARE(one(db, QStringLiteral("SELECT category FROM reference WHERE person_id = :p AND k_id = 57"), p).toString(), QStringLiteral("加工合同"));

        // Built twice: the second build changes nothing and says so; another person and a
        // rebuild after deleting get the same rows.
        const QString first = rightsDump(db, QStringLiteral("002"));
        // Granting again must not add a second set beside the first. The dump taken before is
        // compared afterwards, because the result value alone would not show that the rows stayed
        // as they were.
        QCOMPARE(users::grantDefaultRights(db, QStringLiteral("002"), &err), users::GrantResult::AlreadyHad);
        QCOMPARE(rightsDump(db, QStringLiteral("002")), first);
        QCOMPARE(users::grantDefaultRights(db, QStringLiteral("003"), &err), users::GrantResult::Granted);
        QCOMPARE(rightsDump(db, QStringLiteral("003")), first);
        // Both tables have to be emptied. Whether a person already has rights is decided from what
        // is stored, so after this the next grant answers Granted again.
        QVERIFY(users::deleteRights(db, QStringLiteral("002"), &err));
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = '002'")).toInt(), 0);
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM reference WHERE person_id = '002'")).toInt(), 0);
        QCOMPARE(users::grantDefaultRights(db, QStringLiteral("002"), &err), users::GrantResult::Granted);
        // The new rows may have other row ids than the deleted ones, but rightsDump leaves ids
        // out, so the text has to match exactly.
        QCOMPARE(rightsDump(db, QStringLiteral("002")), first);
    }

    // A person with the default set finds every page of the dispatch in his tree and may
    // open each of them.
    void defaultSetReachesEveryPage_data() { kvtest::addDbKinds(); }
    void defaultSetReachesEveryPage()
    {
        KVTEST_DB(db);
        QVERIFY(openModules(db));
        DbError err;
        QCOMPARE(users::grantDefaultRights(db, QStringLiteral("002"), &err), users::GrantResult::Granted);
        const NavNode root = buildNavigation(db, QStringLiteral("002"), &err);
        // An error here would mean that a query behind the tree failed, and pages missing from the
        // tree would then say nothing about the default rights.
        QVERIFY(!err.isSet());
        QStringList leaves;
        // The lambda calls itself, which it can do through a std::function variable captured by
        // reference. It walks the tree depth first, takes the captions of nodes that are not
        // groups, and still descends into the groups.
        std::function<void(const NavNode &)> walk = [&](const NavNode &n) {
            if (!n.group)
                leaves << n.caption;
            for (const NavNode &c : n.children)
                walk(c);
        };
        walk(root);
        // The pages that the navigation opens (its dispatch tables).
        const QStringList pages = QStringLiteral("商品资料 寄样商品列表 样品跟踪汇总 报价商品列表 出运商品列表 出口合同商品列表 购货合同商品列表 "
                                    "验货商品列表 报价单 询价单 寄样管理 传真 出口合同 形式发票 购货合同 进口合同 销售合同 委托加工合同 代理协议 "
                                    "已托运单证 已结汇单证 收付款登记 成本测算 进出仓单 综合统计 业务分析 业务汇总 用款单 大客户 重要客户 "
                                    "潜在客户 特殊客户 产品供应商 材料供应商 货代船代 运输公司 快件公司 备忘录 业务进程 订单汇总 交货管理 "
                                    "出运汇总 索赔汇总 验货汇总 跟单汇总 业务跟单 应付货款 应收外汇 应付运保费 出口退税金额 进项申报明细 "
                                    "出口申报明细 退税申报明细总览 空白核销单登记 业务领单 交单登记 核销前处理 核销登记 逾期交单处理 "
                                    "逾期核销处理 已核销单据 全部核销单 查询统计 核销报盘")
                                      .split(QLatin1Char(' '));
        // permitFor takes no person and answers for whoever is signed in, so person 002 has to be
        // signed in before the loop.
        shelltest::PersonList people(db);
        people.signIn(QStringLiteral("002"));
        for (const QString &page : pages) {
            QVERIFY2(leaves.contains(page), qPrintable(QStringLiteral("not in the tree: ") + page));
            // The rights are looked up under the item that permitItemFor returns for the caption,
            // so this also covers the step from page name to rights row.
            const ItemRights r = permitFor(db, permitItemFor(page));
            // Being granted is not enough: with a narrower view scope the page would open but
            // leave out records of other people.
            QVERIFY2(r.granted && r.viewScope == ScopeAll, qPrintable(page));
        }
    }

    // ---- ticks of the permission tree ----------------------------------------------------------

    void propagation_data()
    {
        // The strings start and expected hold one character for each row of smallTree, by
        // position, while clicked is an id. Id 12, for example, stands at position 6.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("clicked"); // k_id
        QTest::addColumn<QString>("expected");
        //                                    order: root 资料 商品资料管理 商品资料 报价单 询价单 合同 出口 购货 备忘录
        QTest::newRow("root cleared") << QStringLiteral("1111111111") << 1 << QStringLiteral("0000000000");
        // A node without a value counts as cleared, so the click ticks it. A click on the root
        // reaches all ten rows, whatever they held before.
        QTest::newRow("root ticked from no value") << QStringLiteral("?101100100") << 1 << QStringLiteral("1111111111");
        // Id 12 is at position 6. Clearing it also clears the other 合同 rows at positions 7 and 8.
        // The root then stands over a mixture, so it loses its value and shows ? instead of 1.
        QTest::newRow("group cleared") << QStringLiteral("1111111111") << 12 << QStringLiteral("?111110001");
        QTest::newRow("group ticked from no value") << QStringLiteral("?11111?101") << 12 << QStringLiteral("?111111111");
        QTest::newRow("group ticked from cleared") << QStringLiteral("?111110001") << 12 << QStringLiteral("?111111111");
        // Id 3 is not the topmost 资料 node, yet the click goes by category: positions 1 to 5 are
        // cleared, which includes its own parent at position 1 and the two siblings at 4 and 5.
        QTest::newRow("商品资料管理 clears its category") << QStringLiteral("1111111111") << 3 << QStringLiteral("?000001111");
        QTest::newRow("child cleared: its group stays") << QStringLiteral("1111111111") << 13 << QStringLiteral("1111111011");
        // Position 7 is already cleared and the click clears position 8. Although no child is
        // ticked any more, the group at position 6 keeps its 1, since a click on a child does not
        // work upwards.
        QTest::newRow("last child cleared: its group stays") << QStringLiteral("?111111011") << 14 << QStringLiteral("?111111001");
        QTest::newRow("child ticked: its group stays cleared") << QStringLiteral("?111110001") << 13 << QStringLiteral("?111110101");
        QTest::newRow("child without value counts as cleared") << QStringLiteral("?11111??11") << 13 << QStringLiteral("?11111?111");
        // Id 6 sits at position 3, two groups below the root. Only that position changes: the root
        // keeps its 1 and does not become ?, unlike after a click on a group.
        QTest::newRow("nested child: neither group moves") << QStringLiteral("1111111111") << 6 << QStringLiteral("1110111111");
        // Id 330 has no children but hangs directly under the root, so it acts as a group: it is
        // cleared and the root loses its value.
        QTest::newRow("leaf under the root is a group") << QStringLiteral("1111111111") << 330 << QStringLiteral("?111111110");
        QTest::newRow("everything without value") << QStringLiteral("??????????") << 4 << QStringLiteral("????1?????");
    }
    void propagation()
    {
        QFETCH(QString, start);
        QFETCH(int, clicked);
        QFETCH(QString, expected);
        // A fresh tree is built for each row, because toggleFlag changes the nodes in place.
        std::vector<PermitNode> nodes = smallTree(start);
        // toggleFlag takes a position in the vector, so the id from the data row is looked up
        // first. The ids used in the rows all occur in smallTree.
        const auto at = std::find_if(nodes.begin(), nodes.end(), [&](const PermitNode &n) { return n.kId == clicked; });
        const std::vector<int> changed = users::toggleFlag(nodes, int(at - nodes.begin()), PermitFlag::Enter);
        QCOMPARE(statesOf(nodes, PermitFlag::Enter), expected);
        // Exactly the rows whose state moved are reported; other flags stay.
        int moved = 0;
        // Counts the positions where the two strings differ, a step to or from ? included. Going
        // from "1111111111" to "?111110001" moves positions 0, 6, 7 and 8, so four rows have to be
        // reported.
        for (int i = 0; i < 10; ++i)
            moved += start.at(i) != expected.at(i);
        QCOMPARE(int(changed.size()), moved);
        // smallTree gave Modify no value anywhere, and a click in the Enter column must leave it
        // that way.
        QCOMPARE(statesOf(nodes, PermitFlag::Modify), QStringLiteral("??????????"));
    }

    // The examples of the standing default set: the root, 我的合同 (eight 合同 rows) and
    // 商品资料管理 (fourteen 资料 rows).
    void propagationOnDefaultSet()
    {
        std::vector<PermitNode> nodes = defaultTree();
        // Finds a row by its item text. The item has to exist: for an unknown text the result is
        // the size of the vector, one past the last row.
        auto index = [&](const char *item) {
            return int(std::find_if(nodes.begin(), nodes.end(), [&](const PermitNode &n) { return n.item == QString::fromUtf8(item); }) - nodes.begin());
        };
        // Compares whole optionals, so asking for false counts only rows that were explicitly
        // cleared. A root without a value is counted neither as true nor as false.
        auto count = [&](PermitFlag f, std::optional<bool> v) {
            return int(std::count_if(nodes.begin(), nodes.end(), [&](const PermitNode &n) { return n.flags[size_t(f)] == v; }));
        };
        // All flags start as true, so this first click clears. The eight rows counted next are the
        // 合同 rows, the clicked node among them.
        users::toggleFlag(nodes, index("我的合同"), PermitFlag::Modify);
        QCOMPARE(count(PermitFlag::Modify, false), 8);
        // The ! here asks whether the optional is empty, not whether it holds false: the root has
        // lost its value because its rows now differ.
        QVERIFY(!nodes[size_t(index("Korvalis"))].flags[size_t(PermitFlag::Modify)]);
        QVERIFY(*nodes[size_t(index("交货管理"))].flags[size_t(PermitFlag::Modify)]);
        // Another flag is used for each step, so the state left behind by the step before cannot
        // affect the count.
        users::toggleFlag(nodes, index("商品资料管理"), PermitFlag::Export);
        QCOMPARE(count(PermitFlag::Export, false), 14);
        // Enter is still true everywhere, so the first click on the root clears all rows and the
        // second one ticks them all again.
        users::toggleFlag(nodes, index("Korvalis"), PermitFlag::Enter);
        QCOMPARE(count(PermitFlag::Enter, false), int(nodes.size()));
        users::toggleFlag(nodes, index("Korvalis"), PermitFlag::Enter);
        QCOMPARE(count(PermitFlag::Enter, true), int(nodes.size()));
        // A leaf changes itself only; its group and the root keep what they hold.
        const std::vector<int> changed = users::toggleFlag(nodes, index("交货管理"), PermitFlag::Price);
        QCOMPARE(int(changed.size()), 1);
        // Here the value is read through *, so the leaf must hold an explicit false, whereas the
        // root check after the 我的合同 click looked for a missing value.
        QVERIFY(!*nodes[size_t(index("交货管理"))].flags[size_t(PermitFlag::Price)]);
        QVERIFY(*nodes[size_t(index("出货管理"))].flags[size_t(PermitFlag::Price)]);
        QVERIFY(*nodes[size_t(index("Korvalis"))].flags[size_t(PermitFlag::Price)]);
    }

    // ---- the last system administrator --------------------------------------------------------

    void lastAdministrator_data()
    {
        QTest::addColumn<QString>("position"); // the administrator's new position ("" deleted)
        QTest::addColumn<bool>("secondAdministrator");
        QTest::addColumn<QString>("refusal");
        // The refusal texts name the person, and deleting has a different text from changing the
        // position. An empty refusal in the later rows means that the change is allowed.
        QTest::newRow("deleted") << QString() << false << QStringLiteral("不能删除最后一位系统管理员（admin）。");
        QTest::newRow("demoted") << QStringLiteral("总经理") << false << QStringLiteral("admin 是最后一位系统管理员，不能改为其他职务。");
        // The position is matched as a whole: 管理员 is not 系统管理员, so renaming the position counts as
        // losing the last administrator.
        QTest::newRow("position renamed") << QStringLiteral("管理员") << false << QStringLiteral("admin 是最后一位系统管理员，不能改为其他职务。");
        QTest::newRow("loses user management") << QStringLiteral("业务员") << false << QStringLiteral("admin 是最后一位系统管理员，不能改为其他职务。");
        QTest::newRow("deleted, another stays") << QString() << true << QString();
        QTest::newRow("demoted, another stays") << QStringLiteral("业务员") << true << QString();
    }
    void lastAdministrator()
    {
        QFETCH(QString, position);
        QFETCH(bool, secondAdministrator);
        QFETCH(QString, refusal);
        // The name "ADMIN" plays no part: the administrator is found by position.
        std::vector<PersonState> persons{{QStringLiteral("001"), QStringLiteral("admin"), QStringLiteral("系统管理员"), position, false, position.isEmpty()},
                                         {QStringLiteral("002"), QStringLiteral("ADMIN"), QStringLiteral("业务员"), QStringLiteral("业务员"), false, false},
                                         {QStringLiteral("003"), QStringLiteral("李四"), QStringLiteral("总经理"), QStringLiteral("总经理"), false, false}};
        // The second administrator is a person added in the same round of edits: no old position,
        // and the new-person flag set. Such a person counts even though nothing has been stored
        // yet, so the first one may be deleted or demoted.
        if (secondAdministrator)
            persons.push_back({QStringLiteral("009"), QStringLiteral("新管理员"), QString(), QStringLiteral("系统管理员"), true, false});
        QCOMPARE(users::administratorRefusal(persons), refusal);
    }

    // In the window: deleting or demoting the last administrator is refused and nothing is
    // written; a person who is deleted takes his rights rows with him.
    void lastAdministratorWindow_data() { kvtest::addDbKinds(); }
    void lastAdministratorWindow()
    {
        KVTEST_DB(db);
        QVERIFY(openModules(db));
        DbError err;
        // Person 002 gets rights first, so that the deletion further down has permit and reference
        // rows to take along.
        QCOMPARE(users::grantDefaultRights(db, QStringLiteral("002"), &err), users::GrantResult::Granted);
        TfrmUser w(db);
        QVERIFY(w.persons->locate(QStringLiteral("person_id"), QStringLiteral("001")));
        // The refusal comes before the usual question, which is why questions_ has to be empty
        // afterwards.
        QVERIFY(!w.deleteCurrentPerson());
        // value() gives an empty string when no message arrived, so a missing message fails the
        // comparison instead of stopping the program.
        QCOMPARE(messages_.value(0), QStringLiteral("不能删除最后一位系统管理员（admin）。"));
        QVERIFY(questions_.isEmpty());
        // Changing the position is accepted as an edit in the window. It is weighed when save()
        // looks at all persons together, and the stored row then still has the old position.
        w.persons->setValue(QStringLiteral("zhiwu"), QStringLiteral("总经理"));
        QVERIFY(!w.save());
        QCOMPARE(messages_.value(1), QStringLiteral("admin 是最后一位系统管理员，不能改为其他职务。"));
        QCOMPARE(one(db, QStringLiteral("SELECT zhiwu FROM person WHERE person_id = '001'")).toString(), QStringLiteral("系统管理员"));
        // Puts the old position back. Left in place, the refused demotion would make the later
        // save() fail too, and the deletion of 002 would not be written.
        w.persons->setValue(QStringLiteral("zhiwu"), QStringLiteral("系统管理员"));

        QVERIFY(w.persons->locate(QStringLiteral("person_id"), QStringLiteral("002")));
        // The question finds no queued answer and is therefore accepted. The person is gone from
        // the window now and from the database after save().
        QVERIFY(w.deleteCurrentPerson());
        QCOMPARE(questions_.value(0), QStringLiteral("删除吗？"));
        QVERIFY(w.save());
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM person WHERE person_id = '002'")).toInt(), 0);
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = '002'")).toInt(), 0);
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM reference WHERE person_id = '002'")).toInt(), 0);
        // The administrator's own 65 rows are still there, so the deletion was limited to the
        // rights of the deleted person.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = '001'")).toInt(), 65);
    }

    // ---- handing records to another person ------------------------------------------------------

    void reassign_data() { kvtest::addDbKinds(); }
    void reassign()
    {
        KVTEST_DB(db);
        QVERIFY(openModules(db));
        // A name with an apostrophe would end a string literal early if it were pasted into SQL,
        // so it has to travel as a bound value through each of the calls below.
        const QString quoted = QStringLiteral("O'Neil");
        QVERIFY(shelltest::addPerson(db, QStringLiteral("004"), quoted, QStringLiteral("02"), QStringLiteral("业务员"), QStringLiteral("pw4")));
        // Export contracts of O'Neil (two), of 张三, and 李四's own older one with another
        // department; a purchase contract of O'Neil; a customer and a supplier of O'Neil.
        for (const auto &[id, type, salesman, depart, spr] :
             {std::tuple{"EX1", "出口合同", "O'Neil", "业务一部", "O'Neil"}, {"EX2", "出口合同", "O'Neil", "业务一部", "张三"},
              {"EX3", "出口合同", "张三", "业务一部", "O'Neil"}, {"EX4", "出口合同", "李四", "旧部门", ""},
              {"PC1", "购货合同", "O'Neil", "业务一部", "O'Neil"}})
            QVERIFY(kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QString::fromUtf8(id)}, {QStringLiteral("cntr_type"), QString::fromUtf8(type)}, {QStringLiteral("salesman"), QString::fromUtf8(salesman)},
                                                       {QStringLiteral("depart"), QString::fromUtf8(depart)}, {QStringLiteral("spr"), QString::fromUtf8(spr)}}));
        for (const auto &[id, fenlei] : {std::pair{"C1", "客户"}, {"S1", "供应商"}})
            QVERIFY(kvtest::insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("fenlei"), QString::fromUtf8(fenlei)}, {QStringLiteral("salesman"), quoted},
                                                       {QStringLiteral("depart"), QStringLiteral("业务一部")}}));

        // Four export contracts carry three different salesmen, so each name is listed once. The
        // purchase contract shares the table but is left out of this kind.
        QCOMPARE(users::storedNames(db, users::RecordKind::ExportContract, users::NameColumn::Salesman).size(), 3);
        QVERIFY(users::storedNames(db, users::RecordKind::ExportContract, users::NameColumn::Approver).contains(quoted));
        // Customers and suppliers live in one table and are told apart by fenlei, so the supplier
        // list must come from S1 alone.
        QCOMPARE(users::storedNames(db, users::RecordKind::Supplier, users::NameColumn::Salesman), QStringList{quoted});
        // Customers have no approver, and asking for one gives an empty list.
        QVERIFY(users::storedNames(db, users::RecordKind::Customer, users::NameColumn::Approver).isEmpty());
        QCOMPARE(users::salesmanQuestion(users::RecordKind::Quotation, quoted, QStringLiteral("李四")), QStringLiteral("将业务员O'Neil的报价单调整为李四?"));
        QCOMPARE(users::approverQuestion(users::RecordKind::Document, quoted, QStringLiteral("李四")), QStringLiteral("将O'Neil审批的单证审批人调整为李四?"));

        users::Reassignment r;
        r.kind = users::RecordKind::ExportContract;
        // The salesman part and the approver part are switched on separately and have their own
        // old and new names. Here both start from the same old name but lead to different persons.
        r.moveSalesman = true;
        r.oldSalesman = quoted;
        r.newSalesman = QStringLiteral("李四");
        r.moveApprover = true;
        r.oldApprover = quoted;
        r.newApprover = QStringLiteral("张三");
        users::ReassignCounts counts;
        DbError err;
        QVERIFY2(users::reassign(db, r, &counts, &err), qPrintable(err.message + err.cause));
        // The salesman part takes EX1 and EX2. The approver part takes EX1 and EX3, whose spr
        // holds the old name. EX1 is moved by both parts and counts once in each.
        QCOMPARE(counts.salesman, 2);
        QCOMPARE(counts.approver, 2);
        QCOMPARE(users::reassignMessage(r, counts),
                 QStringLiteral("调整完毕：业务员O'Neil的出口合同 2 条调整为李四；O'Neil审批的出口合同 2 条调整为张三。"));
        // A column name cannot be a bound parameter, so it is put into the text. It comes from
        // literals in this test, while the contract id is bound.
        auto cell = [&](const char *id, const char *col) {
            return one(db, QStringLiteral("SELECT %1 FROM contract WHERE cntr_id = :id").arg(QLatin1String(col)), {{QStringLiteral("id"), QLatin1String(id)}}).toString();
        };
        QCOMPARE(cell("EX1", "salesman"), QStringLiteral("李四"));
        // A moved record takes on the new salesman's department, which for person 003 is 03, 业务二部.
        QCOMPARE(cell("EX1", "depart"), QStringLiteral("业务二部"));
        QCOMPARE(cell("EX2", "depart"), QStringLiteral("业务二部"));
        // EX3 belongs to another salesman, so only its approver moves. The two parts select their
        // rows independently of each other.
        QCOMPARE(cell("EX3", "spr"), QStringLiteral("张三"));
        QCOMPARE(cell("EX4", "depart"), QStringLiteral("旧部门")); // his own older contract keeps its department
        QCOMPARE(cell("PC1", "salesman"), quoted);   // another kind
        QCOMPARE(cell("PC1", "spr"), quoted);

        // Starts from an empty request. Without this the approver part of the previous call would
        // still be switched on, for a kind that has no approver.
        r = {};
        r.kind = users::RecordKind::Customer;
        r.moveSalesman = true;
        r.oldSalesman = quoted;
        r.newSalesman = QStringLiteral("张三");
        QVERIFY(users::reassign(db, r, &counts, &err));
        QCOMPARE(counts.salesman, 1);
        // S1 has the same salesman and sits in the same table as C1, but it is a supplier, so a
        // change of customers passes it by.
        QCOMPARE(one(db, QStringLiteral("SELECT salesman FROM customer WHERE cust_id = 'S1'")).toString(), quoted);

        // Nothing matched: still "调整完毕", with no record counted.
        r.oldSalesman = QStringLiteral("无此人");
        // counts still holds the 1 of the previous call, so the 0 checked next shows that it is
        // written even when no record matches.
        QVERIFY(users::reassign(db, r, &counts, &err));
        QCOMPARE(counts.salesman, 0);
        QCOMPARE(users::reassignMessage(r, counts), QStringLiteral("调整完毕：业务员无此人的%1 0 条调整为张三。").arg(users::kindInfo(r.kind).noun));

        // A part that fails undoes the whole change.
        r = {};
        r.kind = users::RecordKind::PurchaseContract;
        r.moveSalesman = true;
        r.oldSalesman = quoted;
        r.newSalesman = QStringLiteral("李四");
        r.moveApprover = true;
        r.oldApprover = quoted;
        // The salesman part could succeed by itself, since only the new approver does not exist.
        // PC1 keeping its old salesman therefore shows that both parts stand or fall together.
        r.newApprover = QStringLiteral("不存在");
        QVERIFY(!users::reassign(db, r, &counts, &err));
        QVERIFY(err.message.contains(QStringLiteral("不存在")));
        QCOMPARE(cell("PC1", "salesman"), quoted);
    }

    // The page: refusals, the questions, and "调整完毕" at the end whatever the answers; a kind
    // without approval with only its hidden approver box ticked changes nothing.
    void reassignPage()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        // The quotation has no department. After the accepted change it has one, which shows that
        // the page passes the department on along with the name.
        QVERIFY(kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("Q1")}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("salesman"), QStringLiteral("张三")}}));
        TfrmUser w(db);
        w.chooseKind(users::RecordKind::Quotation);
        w.adjust();
        // takeFirst removes the message it reads, so each later check finds the next message at
        // the front.
        QCOMPARE(messages_.takeFirst(), QStringLiteral("请选择调整的内容。"));
        w.moveSalesmanBox->setChecked(true);
        // With a part ticked but no name chosen, the refusal is a different one: what to change is
        // checked before who is affected.
        w.adjust();
        QCOMPARE(messages_.takeFirst(), QStringLiteral("请先选择业务员"));
        QCOMPARE(w.oldSalesmanBox->count(), 1);
        w.oldSalesmanBox->setCurrentIndex(0);
        w.newSalesmanBox->setCurrentIndex(w.newSalesmanBox->findText(QStringLiteral("李四")));
        // The label follows the chosen new salesman, so the user sees the department that the
        // moved records will get.
        QCOMPARE(w.newDepartLabel->text(), QStringLiteral("业务二部"));
        // A declined question skips that part without counting as a failure. The closing message
        // then comes without numbers, and the row stays with its old salesman.
        answers_ = {false};
        w.adjust();
        QCOMPARE(questions_.takeFirst(), QStringLiteral("将业务员张三的报价单调整为李四?"));
        QCOMPARE(messages_.takeFirst(), QStringLiteral("调整完毕。"));
        QCOMPARE(one(db, QStringLiteral("SELECT salesman FROM price")).toString(), QStringLiteral("张三"));
        // No answer is queued now, so the same question is accepted and the closing message
        // reports one moved record.
        w.adjust();
        QCOMPARE(questions_.takeFirst(), QStringLiteral("将业务员张三的报价单调整为李四?"));
        QCOMPARE(messages_.takeFirst(), QStringLiteral("调整完毕：业务员张三的报价单 1 条调整为李四。"));
        QCOMPARE(one(db, QStringLiteral("SELECT depart FROM price")).toString(), QStringLiteral("业务二部"));
        // A kind without approval hides the approver row and leaves it out.
        w.chooseKind(users::RecordKind::Fax);
        // isHidden is used because the window is not shown in this test, and isVisible would then
        // be false for all of its widgets.
        QVERIFY(w.moveApproverBox->isHidden());
        w.moveSalesmanBox->setChecked(false);
        // A hidden box can still be ticked from code. The command has to leave it out: it asks
        // nothing and changes nothing.
        w.moveApproverBox->setChecked(true);
        w.adjust();
        QCOMPARE(messages_.takeFirst(), QStringLiteral("调整完毕。"));
        QVERIFY(questions_.isEmpty());
    }

    // ---- copying rights -------------------------------------------------------------------------

    void copyRights_data() { kvtest::addDbKinds(); }
    void copyRights()
    {
        KVTEST_DB(db);
        QVERIFY(openModules(db));
        DbError err;
        QVERIFY(users::grantDefaultRights(db, QStringLiteral("002"), &err) == users::GrantResult::Granted);
        // Makes the source differ from the default set. Otherwise a copy that just granted the
        // default rights to the target would pass the comparison at the end.
        QVERIFY(shelltest::exec(db, QStringLiteral("UPDATE permit SET modify = :f, scope = '本人' WHERE person_id = '002' AND k_id = 13"), {{QStringLiteral("f"), false}}));
        // The target already has a row of its own, so the test can tell replacing from adding, and
        // can see whether a failed copy brings the old row back.
        QVERIFY(shelltest::addPermits(db, QStringLiteral("003"), {{"报价单", 8, 2, true, "本部门"}}));
        const QString source = rightsDump(db, QStringLiteral("002")), target = rightsDump(db, QStringLiteral("003"));

        QCOMPARE(users::copyRefusal(db, QStringLiteral("002"), QStringLiteral("002")), QStringLiteral("复制权限的两位人员不能相同。"));
        QVERIFY(!users::copyRights(db, QStringLiteral("002"), QStringLiteral("002"), nullptr, &err));
        QCOMPARE(users::copyRefusal(db, QString(), QStringLiteral("003")), QStringLiteral("请选择复制哪一位人员的权限。"));
        QCOMPARE(users::copyRefusal(db, QStringLiteral("002"), QString()), QStringLiteral("请选择把权限复制给哪一位人员。"));
        // Source and target are the same person here, so clearing the target before copying would
        // have wiped the rights to be copied.
        QCOMPARE(rightsDump(db, QStringLiteral("002")), source);

        // A failure half-way leaves the target's rows as they were.
        const bool sqlite = db.isSqlite();
        // The trigger lets the copying begin and refuses it at the reference row with k_id 45,
        // when other rows may already have been replaced. SQLite holds the action in the trigger
        // itself, while PostgreSQL needs a function first and then the trigger that calls it.
        QVERIFY(shelltest::exec(db, sqlite ? QStringLiteral("CREATE TRIGGER refuse_ref BEFORE INSERT ON reference WHEN NEW.k_id = 45"
                                               " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                           : QStringLiteral("CREATE FUNCTION refuse_ref() RETURNS trigger AS $$ BEGIN IF NEW.k_id = 45 THEN"
                                               " RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"), {}));
        if (!sqlite)
            QVERIFY(shelltest::exec(db, QStringLiteral("CREATE TRIGGER refuse_ref BEFORE INSERT ON reference FOR EACH ROW EXECUTE FUNCTION refuse_ref()"), {}));
        users::CopyCounts counts;
        // With the trigger in place the copy has to fail as a whole, and the target has to read
        // exactly as in the dump taken before.
        QVERIFY(!users::copyRights(db, QStringLiteral("002"), QStringLiteral("003"), &counts, &err));
        QVERIFY(err.message.startsWith(QStringLiteral("复制权限未完成")));
        QCOMPARE(rightsDump(db, QStringLiteral("003")), target);
        // PostgreSQL wants the table named when a trigger is dropped, and SQLite does not accept
        // that part, so it is appended for the server only.
        QVERIFY(shelltest::exec(db, QStringLiteral("DROP TRIGGER refuse_ref") + (sqlite ? QString() : QStringLiteral(" ON reference")), {}));

        QVERIFY(users::copyRights(db, QStringLiteral("002"), QStringLiteral("003"), &counts, &err));
        // The changed row was updated in place, so the source still has the 65 permit and 42
        // reference rows of the default set. The target's earlier row does not add to the count.
        QCOMPARE(counts.permits, 65);
        QCOMPARE(counts.references, 42);
        QCOMPARE(rightsDump(db, QStringLiteral("003")), source);
        QCOMPARE(rightsDump(db, QStringLiteral("002")), source);
    }

    // The dialog takes no person by default and asks before it replaces.
    void copyDialog()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        TfrmCopyPermit dlg(db);
        // An index of -1 means that no person is selected, so a hasty click cannot replace
        // anyone's rights.
        QCOMPARE(dlg.sourceBox->currentIndex(), -1);
        QVERIFY(!dlg.Button1Click());
        QCOMPARE(messages_.takeFirst(), QStringLiteral("请选择复制哪一位人员的权限。"));
        // The selection is made by person id, while the question further down shows the persons'
        // names.
        QVERIFY(TfrmCopyPermit::choose(dlg.sourceBox, QStringLiteral("001")));
        QVERIFY(TfrmCopyPermit::choose(dlg.targetBox, QStringLiteral("002")));
        // Declining leaves 002 without rights, as the count of 0 shows. The dialog keeps both
        // selections, so the second click needs no new choice.
        answers_ = {false};
        QVERIFY(!dlg.Button1Click());
        QCOMPARE(questions_.takeFirst(), QStringLiteral("把 admin 的权限复制给 张三 吗？张三 原有的权限将被替换。"));
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = '002'")).toInt(), 0);
        QVERIFY(dlg.Button1Click());
        QCOMPARE(messages_.takeFirst(), QStringLiteral("复制完成."));
        QCOMPARE(rightsDump(db, QStringLiteral("002")), rightsDump(db, QStringLiteral("001")));
    }

    // ---- backup and compaction ------------------------------------------------------------------

    // Another connection writes while the copy is made: the copy is a whole database that
    // holds a moment's rows.
    void backupWhileWriting()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::exec(db, QStringLiteral("CREATE TABLE busy (id INTEGER PRIMARY KEY, payload TEXT)"), {}));
        // A Qt database connection may be used only in the thread that created it. The writer is
        // therefore given the file name and opens a connection of its own.
        const QString file = db.location();
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::atomic<bool> failed{false};
        std::thread writer([&] {
            {
                QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("busy.writer"));
                w.setDatabaseName(file);
                // The backup and the writer can meet at a lock. With this timeout the writer waits
                // up to ten seconds instead of failing at once with a busy error.
                w.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
                if (!w.open()) {
                    failed = true;
                    return;
                }
                QSqlQuery q(w);
                // Each insert runs in its own transaction, so rows become visible one by one and a
                // copy can fall between any two of them.
                while (!stop) {
                    if (!q.exec(QStringLiteral("INSERT INTO busy (payload) VALUES ('%1')").arg(QString(200, QLatin1Char('x'))))) {
                        failed = true;
                        break;
                    }
                    // Counted after the insert is stored, so for a moment the table can hold one
                    // row more than written says. The comparison below allows for that.
                    ++written;
                }
            }
            // The connection and the query are declared in the inner block and are gone by now. Qt
            // complains about removing a connection that is still in use.
            QSqlDatabase::removeDatabase(QStringLiteral("busy.writer"));
        });
        // Waits, with the event loop running, until the writer is well under way. A writer that
        // failed ends the waiting too, and the failure itself is checked after the join.
        QTRY_VERIFY(written > 50 || failed);
        const QString target = home_ + QStringLiteral("/backup/busy.db");
        DbError err;
        // Three rounds write to the same target, so the second and third also replace an existing
        // backup while the writer is busy.
        for (int i = 0; i < 3; ++i) {
            const int before = written;
            QVERIFY2(backupDatabase(db, target, &err), qPrintable(err.message + err.cause));
            const int after = written;
            // Qt tells connections apart by name, so each round opens its copy under a name of its
            // own.
            auto copy = Db::openSqlite(QStringLiteral("busy.copy%1").arg(i), target, &err);
            QVERIFY(copy);
            QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const int rows = copy->scalar(QStringLiteral("SELECT count(*) FROM busy")).toInt();
            // The copy must hold the rows of one moment between the two readings, give or take one
            // for an insert stored but not yet counted. With 120 before and 135 after, 119 to 136
            // rows are accepted.
            QVERIFY2(rows >= before - 1 && rows <= after + 1, qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(rows).arg(after)));
            copy->close();
        }
        // The writer is told to stop and then joined. Only after the join is its failed flag
        // final, and a std::thread destroyed while still joinable would end the program.
        stop = true;
        writer.join();
        QVERIFY(!failed);
        // The copy is built under a .part name beside the target, and no such file may be left
        // once a backup has succeeded.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));
    }

    // A copy that cannot be written to the end leaves the previous backup as it was.
    void backupFailsHalfWay()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::exec(db, QStringLiteral("CREATE TABLE bulk (payload TEXT)"), {}));
        QVERIFY(shelltest::exec(db, QStringLiteral("INSERT INTO bulk VALUES (:p)"), {{QStringLiteral("p"), QString(1000, QLatin1Char('a'))}}));
        const QString target = home_ + QStringLiteral("/backup/halfway.db");
        DbError err;
        QVERIFY(backupDatabase(db, target, &err));
        // The hash of the first good backup is kept, to show later that not a single byte of it
        // changed.
        const QByteArray previous = fileHash(target);
        for (int i = 0; i < 400; ++i)
            QVERIFY(shelltest::exec(db, QStringLiteral("INSERT INTO bulk VALUES (:p)"), {{QStringLiteral("p"), QString(1000, QLatin1Char('b'))}}));
        // The limit leaves the first backup's size plus 64 KiB. The 400 rows of 1000 characters
        // added above need about 400 KB, so the second copy is cut off on its way.
        const qint64 limit = QFileInfo(target).size() + 64 * 1024; // far less than the database now
        // Makes sure the scene is right before the limit is applied. Recent rows may still sit in
        // the -wal file, so its size is added to that of the database.
        QVERIFY(QFileInfo(db.location()).size() + QFileInfo(db.location() + QStringLiteral("-wal")).size() > limit * 2);

        // Writing past the file size limit raises SIGXFSZ, which by default ends the process.
        // Ignored, the write just fails with an error, as on a full disk.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        small.rlim_cur = rlim_t(limit);
        setrlimit(RLIMIT_FSIZE, &small);
        // The result is kept and checked after the limit and the signal handler are restored. A
        // failing QVERIFY returns at once and would otherwise leave the limit in force for the
        // rest of the run.
        const bool ok = backupDatabase(db, target, &err);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QVERIFY(err.message.contains(QStringLiteral("原有的备份未作改动")));
        QCOMPARE(fileHash(target), previous);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));
        // With room again the same call succeeds and the content changes, so the failed attempt
        // left nothing behind that blocks the next one.
        QVERIFY(backupDatabase(db, target, &err));
        QVERIFY(fileHash(target) != previous);
    }

    // Backup and compaction work on the database file, which a server database does not offer.
    // Both must refuse with the same text that points to the server's own tools, and the backup
    // must not leave a target file behind.
    void serverDatabaseUsesItsOwnTools()
    {
        auto db = kvtest::serverDb();
        // Without a configured server the test counts as skipped and not as passed.
        if (!db)
            QSKIP("KORVALIS_TEST_PG is not set");
        DbError err;
        QVERIFY(!backupDatabase(*db, home_ + QStringLiteral("/backup/server.db"), &err));
        QCOMPARE(err.message, serverToolsText());
        QVERIFY(!QFileInfo::exists(home_ + QStringLiteral("/backup/server.db")));
        QVERIFY(!compactDatabase(*db, &err));
        QCOMPARE(err.message, serverToolsText());
    }

    void compaction()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::exec(db, QStringLiteral("CREATE TABLE bulk (payload TEXT)"), {}));
        // 300 rows of 2000 characters make roughly 600 KB, of which the deletion below leaves the
        // ten rows with rowid 1 to 10.
        for (int i = 0; i < 300; ++i)
            QVERIFY(shelltest::exec(db, QStringLiteral("INSERT INTO bulk VALUES (:p)"), {{QStringLiteral("p"), QString(2000, QLatin1Char('c'))}}));
        QVERIFY(shelltest::exec(db, QStringLiteral("DELETE FROM bulk WHERE rowid > 10"), {}));
        // Moves the pages waiting in the write-ahead log into the main file and empties the log,
        // so the size read next is the whole database. SQLite keeps the pages freed by DELETE in
        // the file, which is why it is still large.
        QVERIFY(shelltest::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}));
        const qint64 before = QFileInfo(db.location()).size();
        DbError err;
        QVERIFY2(compactDatabase(db, &err), qPrintable(err.cause));
        // A thirtieth of the rows is left, so a quarter of the old size gives ample room for the
        // empty pages and the other tables that remain.
        QVERIFY(QFileInfo(db.location()).size() < before / 4);
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM bulk")).toInt(), 10);
        QCOMPARE(one(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // The import reads a fresh copy or none: the old copy goes before the new one is made.
    void importCopy()
    {
        const QString source = home_ + QStringLiteral("/exchange.db");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new data");
        // Closed before the copy is made, so the written bytes are in the file and no longer in a
        // buffer.
        f.close();
        const QString old = home_ + QStringLiteral("/dat/qxdatain.db");
        QDir().mkpath(home_ + QStringLiteral("/dat"));
        QFile o(old);
        QVERIFY(o.open(QIODevice::WriteOnly));
        o.write("old data");
        o.close();
        QString copied;
        DbError err;
        // A missing source is reported with its file name, so the user can tell which file was
        // looked for.
        QVERIFY(!prepareImportCopy(home_ + QStringLiteral("/missing.db"), &copied, &err));
        QVERIFY(err.message.contains(QStringLiteral("missing.db")));
        QVERIFY(prepareImportCopy(source, &copied, &err));
        // The copy has a fixed place in the dat folder, and the call hands that path back. The
        // earlier content there is replaced, which the equal hashes confirm.
        QCOMPARE(copied, old);
        QCOMPARE(fileHash(old), fileHash(source));
    }

    // The commands: the position decides; the right comes before any dialog.
    void commandRights()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        // Fills the command table. The four exchange commands checked after the first list have no
        // entry in it.
        installSystemCommands();
        for (const QString &id : {cmd::UserAdmin, cmd::MyRights, cmd::Approval, cmd::Backup, cmd::Compact, cmd::NewTemplate,
                                  cmd::OpenReport, cmd::Help})
            QVERIFY2(hasCommand(id), qPrintable(id));
        for (const QString &id : {cmd::ExportData, cmd::ImportData, cmd::ClearData, cmd::ExportPrices})
            QVERIFY2(!hasCommand(id), qPrintable(id));

        // Counts how often a file is asked for. A refused command must leave it at 0, because the
        // right is checked before the dialog opens.
        int chooser = 0;
        QString chosen = home_ + QStringLiteral("/backup/manual.db");
        SystemCommandHooks h;
        h.chooseFile = [&](QWidget *, const QString &, const QString &, const QString &, bool) {
            ++chooser;
            return chosen;
        };
        int quits = 0;
        // Quitting is only counted, since really leaving the application would end the test run.
        h.quit = [&] { ++quits; };
        setSystemCommandHooks(h);
        signIn(QStringLiteral("002")); // 业务员
        // runCommand answers true even for a refused command: it says that the command was found
        // and dealt with, not that it was carried out.
        for (const QString &id : {cmd::Backup, cmd::Compact, cmd::UserAdmin, cmd::Approval})
            QVERIFY(runCommand(id, {}));
        // Four commands, four times the same refusal and no other message.
        QCOMPARE(messages_, QStringList(4, users::maintenanceRefusedText()));
        QCOMPARE(chooser, 0);
        QCOMPARE(quits, 0);
        QVERIFY(!QFileInfo::exists(chosen));

        messages_.clear();
        signIn(QStringLiteral("003")); // 总经理
        // Position 总经理 may back up. The hook names the target, and the finished file shows that
        // the command went all the way.
        QVERIFY(runCommand(cmd::Backup, {}));
        QCOMPARE(messages_, QStringList{QStringLiteral("数据备份完成.")});
        QVERIFY(QFileInfo::exists(chosen));
        answers_ = {true};
        QVERIFY(runCommand(cmd::Compact, {}));
        QCOMPARE(messages_.last(), compactDoneText());
        // Compaction ends with a request to quit, while the backup before it did not ask for one.
        QCOMPARE(quits, 1);
    }

    // ---- first sign-in and waiting after wrong passwords -----------------------------------------

    void firstSignIn()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        {
            // The window lives in its own block, so it is gone before the login part begins and
            // its person list cannot stand in for a stored row.
            TfrmUser w(db);
            // An empty password is refused even when both entries agree.
            QVERIFY(!w.addPerson(QStringLiteral("005"), QStringLiteral("新人"), QStringLiteral(""), QStringLiteral("")));
            QCOMPARE(messages_.takeLast(), QStringLiteral("密码不能为空。"));
            // The number is compared with the persons already in the window, and the refusal names
            // it.
            QVERIFY(!w.addPerson(QStringLiteral("002"), QStringLiteral("新人"), QStringLiteral("a"), QStringLiteral("a")));
            QCOMPARE(messages_.takeLast(), QStringLiteral("人员编号 002 已经存在。"));
            QVERIFY(w.addPerson(QStringLiteral("005"), QStringLiteral("新人"), QStringLiteral("init-1"), QStringLiteral("init-1")));
            // Nothing of the password shows.
            const int col = w.personGrid->columnIndex(QStringLiteral("pwstate"));
            // recNo serves as the row of the grid model. Before the save the cell says that a
            // password is set but not yet stored, and after it that this is an initial password.
            QCOMPARE(w.personGrid->model()->index(w.persons->recNo(), col).data().toString(), QStringLiteral("已设置（待保存）"));
            QVERIFY(w.save());
            QVERIFY(w.persons->locate(QStringLiteral("person_id"), QStringLiteral("005")));
            QCOMPARE(w.personGrid->model()->index(w.persons->recNo(), col).data().toString(), QStringLiteral("初始密码"));
        }
        // The defaults of a new person.
        auto row = db.firstRow(QStringLiteral("SELECT * FROM person WHERE person_id = '005'"));
        QVERIFY(row);
        // These flags must be off for a new person. toBool also reads an empty value as false, so
        // the check asks for the effect and not for a stored 0.
        for (const char *f : {"sp", "bjsp", "xjsp", "ghsp", "jksp", "xssp", "wtsp", "fksp", "dzsp", "cksh", "ghsh", "jksh", "xssh",
                              "wtsh", "dztj", "yxtj", "cptj", "ywtj", "custtj", "suptj", "mrtj", "cpcjtj"})
            QVERIFY2(!row->value(QString::fromUtf8(f)).toBool(), f);
        for (const char *f : {"xiaoshou", "caigou", "yingkui", "bcode", "showjhamt", "mustchange"})
            QVERIFY2(row->value(QString::fromUtf8(f)).toBool(), f);
        // Left unset: a yes/no column holds no empty value, so they read as not granted.
        for (const char *f : {"ypsp", "updt", "updateprice"})
            QVERIFY2(!row->value(QString::fromUtf8(f)).toBool(), f);
        // The password column stays empty and the hash column holds the proof. verify is used
        // because a salted hash cannot be compared as text.
        QVERIFY(row->value(QStringLiteral("password")).isNull());
        QVERIFY(password::verify(row->value(QStringLiteral("pwhash")).toString(), QStringLiteral("init-1")));

        // Signing in with the initial password: the change comes first; without it no sign-in.
        TfrmLogin login;
        login.loadPersons(dtmdlBusiness->adodtstPerson);
        // The person list was read before 005 was saved, so it is queried again. The combo box is
        // filled once more afterwards, because it holds what the list contained when it was
        // loaded.
        QVERIFY(dtmdlBusiness->adodtstPerson->requery());
        login.loadPersons(dtmdlBusiness->adodtstPerson);
        login.personCombo->setCurrentIndex(login.personCombo->findData(QStringLiteral("005")));
        login.passwordEdit->setText(QStringLiteral("init-1"));
        // signIn opens a modal dialog and does not return until it closes. The timer is set
        // beforehand and fires inside the dialog's own event loop, where it can find the dialog
        // and act on it.
        QTimer::singleShot(0, this, [] {
            auto *dlg = qobject_cast<TfrmChangePassword *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->reject();
        });
        QVERIFY(!login.signIn());
        QCOMPARE(messages_.takeLast(), QStringLiteral("修改初始密码后才能登录。"));
        // The password was right, but leaving the change dialog without a new one must not start a
        // session.
        QVERIFY(session().CurrentPersonId.isEmpty());

        login.passwordEdit->setText(QStringLiteral("init-1"));
        QTimer::singleShot(0, this, [] {
            auto *dlg = qobject_cast<TfrmChangePassword *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // The dialog takes over the password just typed, so the user has to enter only the new
            // one, twice.
            QCOMPARE(dlg->oldPasswordEdit->text(), QStringLiteral("init-1"));
            dlg->newPasswordEdit->setText(QStringLiteral("mine-2"));
            dlg->confirmPasswordEdit->setText(QStringLiteral("mine-2"));
            dlg->saveButton->click();
        });
        QVERIFY(login.signIn());
        QCOMPARE(session().CurrentPersonId, QStringLiteral("005"));
        // Saving the new password also clears the obligation to change it, so the next sign-in
        // goes straight through.
        QVERIFY(!users::mustChangePassword(db, QStringLiteral("005")));
        const QString stored = one(db, QStringLiteral("SELECT pwhash FROM person WHERE person_id = '005'")).toString();
        QVERIFY(password::verify(stored, QStringLiteral("mine-2")));
        // The initial password must stop working once it has been replaced.
        QVERIFY(!password::verify(stored, QStringLiteral("init-1")));
    }

    void loginWaits_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        // Two mistakes are free. From the third the wait doubles, 1, 2, 4, 8 and 16 seconds, and
        // then stops at 30: the eighth would give 32 and is cut to 30, as is the fiftieth.
        for (const auto &[f, s] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 4}, {6, 8}, {7, 16}, {8, 30}, {50, 30}})
            QTest::addRow("%d", f) << f << s;
    }
    void loginWaits()
    {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        QCOMPARE(loginDelaySeconds(failures), seconds);
    }

    void loginWindowWaits()
    {
        const Db db = kvtest::sqliteDb();
        // The login window needs only a person list, so the persons are put in directly and no
        // data modules are opened.
        QVERIFY(shelltest::seedPersons(db));
        shelltest::PersonList people(db);
        TfrmLogin login;
        login.loadPersons(people.persons.get());
        login.personCombo->setCurrentIndex(1);
        // Three is the smallest number of mistakes that brings a wait, one second, which keeps the
        // test short.
        for (int i = 1; i <= 3; ++i) {
            login.passwordEdit->setText(QStringLiteral("wrong"));
            QVERIFY(!login.signIn());
        }
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(login.failedAttempts(), 3);
        // The count is stored in the person's row as well as kept by the window, so it outlasts
        // the window.
        QCOMPARE(one(db, QStringLiteral("SELECT pwfails FROM person WHERE person_id = '002'")).toInt(), 3);
        QVERIFY(!login.signInButton->isEnabled());
        // The password field is locked together with the button, so pressing Return in it cannot
        // get round the wait.
        QVERIFY(!login.passwordEdit->isEnabled());
        // While it waits, even the right password is not taken.
        login.passwordEdit->setText(QStringLiteral("秘密 Pw"));
        // The call is refused without a further message, so three messages remain for the three
        // wrong passwords.
        QVERIFY(!login.signIn());
        QCOMPARE(messages_.size(), 3);
        // The wait is one second and up to three are allowed for a slow machine. The password set
        // during the wait is still in the field for the next call.
        QTRY_VERIFY_WITH_TIMEOUT(login.signInButton->isEnabled(), 3000);
        QVERIFY(login.signIn());
        QCOMPARE(session().CurrentPersonId, QStringLiteral("002"));
        // The right password set the person's count back to none.
        QCOMPARE(one(db, QStringLiteral("SELECT pwfails FROM person WHERE person_id = '002'")).toInt(), 0);
    }

    // Seconds still to wait: loginDelaySeconds(failures) less the seconds since the last
    // wrong password, never below 0.
    void loginWaitLeft_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<int>("left");
        QTest::newRow("two: no wait") << 2 << 0 << 0;
        QTest::newRow("three, just now") << 3 << 0 << 1;
        QTest::newRow("three, a second ago") << 3 << 1 << 0;
        QTest::newRow("five, a second ago") << 5 << 1 << 3;        // 4 − 1
        // secondsAgo and left add up to the full delay as long as some wait remains: 10 and 20
        // give the 30 seconds due after eight mistakes.
        QTest::newRow("eight, ten seconds ago") << 8 << 10 << 20;  // 30 − 10
        QTest::newRow("eight, long ago") << 8 << 40 << 0;
        QTest::newRow("last one in the future") << 8 << -5 << 30;  // a clock set back counts as now
    }
    void loginWaitLeft()
    {
        QFETCH(int, failures);
        QFETCH(int, secondsAgo);
        QFETCH(int, left);
        // A fixed moment is passed in as the present, so the result does not depend on the clock
        // or on how long the test takes.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        QCOMPARE(waitLeft(failures, now.addSecs(-secondsAgo), now), left);
    }

    // The wait is the person's own in the database: the program started again (a new login
    // window over a new person list) waits as long and takes no password meanwhile; two
    // computers count both wrong passwords.
    void loginWaitSurvivesRestart()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        // Wrong passwords typed on two computers count on the person's one row: five, four
        // seconds to wait.
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(countWrongPassword(db, QStringLiteral("002"), QDateTime::currentDateTime()).failures, i);
        // Five mistakes give four seconds. Asking for more than two leaves the machine time
        // between the last count and this line.
        QVERIFY(signInWait(db, QStringLiteral("002"), QDateTime::currentDateTime()).secondsLeft > 2);
        messages_.clear();
        {
            shelltest::PersonList people(db);
            TfrmLogin again;
            again.loadPersons(people.persons.get());
            again.personCombo->setCurrentIndex(1);
            again.passwordEdit->setText(QStringLiteral("秘密 Pw"));
            // This window has not seen a wrong password yet, and the password is right. The
            // refusal can come only from the count stored with the person.
            QVERIFY(!again.signIn());
            QCOMPARE(messages_.size(), 1);
            // Only the start of the message is compared, because the number of seconds after it
            // depends on the time already passed.
            QVERIFY2(messages_.first().startsWith(QStringLiteral("密码错误次数过多，请 ")), qPrintable(messages_.first()));
            QVERIFY(!again.signInButton->isEnabled());
            QVERIFY(session().CurrentPersonId.isEmpty());
            // An attempt during the wait is not counted as another mistake, so it does not
            // lengthen the wait.
            QCOMPARE(one(db, QStringLiteral("SELECT pwfails FROM person WHERE person_id = '002'")).toInt(), 5);
        }
        // The administrator clears it; the next start takes the password at once.
        QVERIFY(clearWrongPasswords(db, QStringLiteral("002")));
        shelltest::PersonList people(db);
        TfrmLogin third;
        third.loadPersons(people.persons.get());
        third.personCombo->setCurrentIndex(1);
        third.passwordEdit->setText(QStringLiteral("秘密 Pw"));
        // Less than the four seconds may have passed, so the immediate sign-in is due to the
        // cleared count.
        QVERIFY(third.signIn());
        QCOMPARE(session().CurrentPersonId, QStringLiteral("002"));
    }

    // The administrator sees each person's count in the user window and clears it there; the
    // save writes it.
    void administratorClearsWrongPasswords()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        // Six mistakes with the last one just now would mean eight seconds of waiting, which gives
        // the later check for 0 seconds its meaning.
        QVERIFY(db.exec(QStringLiteral("UPDATE person SET pwfails = 6, pwfailed = :t WHERE person_id = '002'"),
                        {{QStringLiteral("t"), QDateTime::currentDateTime()}}));
        TfrmUser w(db);
        w.show();
        // Mouse clicks are sent to the window by position, so it has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The persons' page, through its tab.
        QTabBar *tabs = w.pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w.pages->tabText(w.pages->currentIndex()), QStringLiteral("人员"));
        // The clear button acts on the current person, so the list is moved to 002 before it is
        // clicked.
        QVERIFY(w.persons->locate(QStringLiteral("person_id"), QStringLiteral("002")));
        const int column = w.personGrid->columnIndex(QStringLiteral("pwfails"));
        QVERIFY(column >= 0);
        QCOMPARE(w.personGrid->columnCaption(QStringLiteral("pwfails")), QStringLiteral("密码错误次数"));
        QCOMPARE(w.personGrid->model()->index(w.persons->recNo(), column).data().toInt(), 6);
        // The count can be read in the grid but not typed over. The button is the way to change
        // it.
        QVERIFY(!(w.personGrid->model()->flags(w.personGrid->model()->index(w.persons->recNo(), column)) & Qt::ItemIsEditable));
        QCOMPARE(w.clearFailuresButton->text(), QStringLiteral("清除密码错误次数"));
        // A picture is taken only when the variable names a folder, so ordinary runs write none.
        if (qEnvironmentVariableIsSet("KV_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + "/user-pwfails.png");
        QTest::mouseClick(w.clearFailuresButton, Qt::LeftButton);
        QCOMPARE(w.personGrid->model()->index(w.persons->recNo(), column).data().toInt(), 0);
        QCOMPARE(one(db, QStringLiteral("SELECT pwfails FROM person WHERE person_id = '002'")).toInt(), 6); // not saved yet
        QVERIFY(w.save());
        QCOMPARE(one(db, QStringLiteral("SELECT pwfails FROM person WHERE person_id = '002'")).toInt(), 0);
        // The time of the last mistake is emptied together with the count, so no half of the
        // record remains.
        QVERIFY(one(db, QStringLiteral("SELECT pwfailed FROM person WHERE person_id = '002'")).isNull());
        // The eight seconds can hardly have passed by now, so 0 shows that the wait was lifted and
        // did not simply run out.
        QCOMPARE(signInWait(db, QStringLiteral("002"), QDateTime::currentDateTime()).secondsLeft, 0);
        // A person without wrong passwords: the command says so and changes nothing.
        QVERIFY(w.persons->locate(QStringLiteral("person_id"), QStringLiteral("001")));
        // The result false says that there was nothing to clear, and no edit may be left pending,
        // or closing the window would write a row for nothing.
        QVERIFY(!w.clearPasswordFailures());
        QVERIFY(messages_.takeLast().contains(QStringLiteral("没有输错密码的记录")));
        QVERIFY(!w.hasPendingChanges());
    }

    // ---- the windows ------------------------------------------------------------------------------

    // Edits stay in the window until saved; closing asks; the trees tick as the logic says.
    void userWindow()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        DbError err;
        QVERIFY(users::grantDefaultRights(db, QStringLiteral("002"), &err) == users::GrantResult::Granted);
        // Created with new so that it can be closed and deleted in the middle of the test, before
        // a second window reads what was stored.
        auto *w = new TfrmUser(db);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The person grid: number and name frozen, flags under their bands, three dashboards hidden.
        QCOMPARE(w->personGrid->frozenColumns(), 2);
        // The text before the bar is the band shared by neighbouring columns, and the text after
        // it is the column's own caption.
        QCOMPARE(w->personGrid->columnCaption(QStringLiteral("bjsp")), QStringLiteral("审批权|报价"));
        QCOMPARE(w->personGrid->columnCaption(QStringLiteral("cksh")), QStringLiteral("审核权|出口合同"));
        QVERIFY(!w->personGrid->isColumnVisible(QStringLiteral("cptj")));
        QVERIFY(w->personGrid->isColumnVisible(QStringLiteral("mrtj")));
        QVERIFY(!(w->personGrid->model()->flags(w->personGrid->model()->index(0, 0)) & Qt::ItemIsEditable));
        for (int r = 0; r < w->persons->recordCount(); ++r)
            QVERIFY(!w->personGrid->model()->index(r, w->personGrid->columnIndex(QStringLiteral("pwstate"))).data().toString().contains(QStringLiteral("$")));

        // Moving the person list also changes the owner label and the permission tree, so this has
        // to come before the ticks below.
        QVERIFY(w->persons->locate(QStringLiteral("person_id"), QStringLiteral("002")));
        QCOMPARE(w->rightsOwnerLabel->text(), QStringLiteral("张三的权限"));
        QVERIFY(w->permitTree->topLevelItemCount() == 1);
        QTreeWidgetItem *contracts = w->permitTree->itemForKey(12);
        QVERIFY(contracts);
        // Column 4 of the tree is the modify right. One call on key 12 clears the group and its
        // children and leaves the root half ticked, the on-screen form of a flag without a value.
        w->permitTree->toggle(12, 4); // 我的合同 修改 cleared
        QCOMPARE(contracts->checkState(4), Qt::Unchecked);
        QCOMPARE(w->permitTree->itemForKey(13)->checkState(4), Qt::Unchecked);
        QCOMPARE(w->permitTree->itemForKey(1)->checkState(4), Qt::PartiallyChecked);
        w->permitTree->setScope(13, 3, QStringLiteral("本部门"));
        w->settings->setValue(QStringLiteral("sp"), true);
        w->departs->append();
        w->departs->setValue(QStringLiteral("depart_id"), QStringLiteral("09"));
        w->departs->setValue(QStringLiteral("depart"), QStringLiteral("新部门"));
        // post() completes the new row inside the dataset. It is not in the database yet and
        // counts as a pending change.
        w->departs->post();
        // By now four kinds of edit are waiting: ticks, a scope, a setting and a new department.
        // They are checked separately after the window closes.
        QVERIFY(w->hasPendingChanges());
        w->pages->setCurrentIndex(1);
        shot(w, "user_persons");
        w->pages->setCurrentIndex(0);
        shot(w, "user_departments");
        w->pages->setCurrentIndex(2);
        shot(w, "user_adjust");

        // The rights commands ask first what to do with the pending edits; Cancel keeps them.
        saveAnswers_ = {SaveChoice::Cancel};
        // Granting rights works on the stored rows, so the window first asks about the edits it
        // still holds. The queued Cancel ends the command before anything is written.
        w->grantRights();
        QVERIFY(questions_.takeLast().startsWith(QStringLiteral("设置操作权限之前")));
        QCOMPARE(one(db, QStringLiteral("SELECT modify FROM permit WHERE person_id = '002' AND k_id = 13")).toBool(), true);

        // Closing writes: one transaction for all of it, without a question.
        const int asked = questions_.size();
        QVERIFY(w->close());
        QCOMPARE(questions_.size(), asked);
        // The eight 合同 rows, and the root, whose half state is stored as cleared.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = '002' AND modify = :f AND category = :c"),
                     {{QStringLiteral("f"), false}, {QStringLiteral("c"), QStringLiteral("合同")}}).toInt(), 8);
        // One more than the eight 合同 rows: the ninth is the root.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = '002' AND modify = :f"), {{QStringLiteral("f"), false}}).toInt(), 9);
        QCOMPARE(one(db, QStringLiteral("SELECT scope FROM permit WHERE person_id = '002' AND k_id = 13")).toString(), QStringLiteral("本部门"));
        QVERIFY(one(db, QStringLiteral("SELECT sp FROM yuqi")).toBool());
        QCOMPARE(one(db, QStringLiteral("SELECT depart FROM depart WHERE depart_id = '09'")).toString(), QStringLiteral("新部门"));
        // The document module keeps its own copy of the settings. It has to show the new value
        // too, otherwise the program would go on with the old one.
        QVERIFY(dtmdlDocument->adodtstYuqi->flag(QStringLiteral("sp")));
        delete w;

        // The tree shows the rows as stored. A write that fails on closing says why and asks:
        // Cancel stays with the edits, Discard closes writing nothing.
        TfrmUser again(db);
        QVERIFY(again.persons->locate(QStringLiteral("person_id"), QStringLiteral("002")));
        // The half state was stored as a plain no, so after reloading the root is unticked and not
        // half ticked as before.
        QCOMPARE(again.permitTree->itemForKey(1)->checkState(4), Qt::Unchecked);
        QCOMPARE(again.permitTree->itemForKey(12)->checkState(4), Qt::Unchecked);
        QCOMPARE(again.permitTree->itemForKey(19)->checkState(4), Qt::Checked);
        // This change is valid by itself. Together with the refused department deletion below it
        // shows that one bad part keeps the whole save from being written.
        again.settings->setValue(QStringLiteral("sp"), false);
        QVERIFY(again.departs->locate(QStringLiteral("depart_id"), QStringLiteral("02")));
        again.deleteDepartment(); // 张三 still belongs to it
        again.show();
        saveAnswers_ = {SaveChoice::Cancel};
        QVERIFY(!again.close());
        QCOMPARE(messages_.takeLast(), QStringLiteral("部门 02 仍有人员（张三），不能删除。"));
        QCOMPARE(questions_.takeLast(), QStringLiteral("用户管理中的修改未能保存。是否再次保存？"));
        QVERIFY(again.hasPendingChanges());
        // Discard gives up the pending edits, so the setting remains true and department 02
        // remains in the table.
        saveAnswers_ = {SaveChoice::Discard};
        QVERIFY(again.close());
        QVERIFY(one(db, QStringLiteral("SELECT sp FROM yuqi")).toBool());
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM depart WHERE depart_id = '02'")).toInt(), 1);
    }

    // A department that a person still belongs to stays.
    void departmentInUse()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        TfrmUser w(db);
        QVERIFY(w.departs->locate(QStringLiteral("depart_id"), QStringLiteral("02")));
        // The deletion is accepted in the window at first. Whether a person still belongs to the
        // department is checked in save(), which names that person.
        w.deleteDepartment();
        QVERIFY(!w.save());
        QCOMPARE(messages_.takeLast(), QStringLiteral("部门 02 仍有人员（张三），不能删除。"));
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM depart WHERE depart_id = '02'")).toInt(), 1);
    }

    void ownRights()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        DbError err;
        QVERIFY(users::grantDefaultRights(db, QStringLiteral("002"), &err) == users::GrantResult::Granted);
        // The window is given the person's id and works without anyone being signed in.
        TfrmMyPermission w(db, QStringLiteral("002"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("我的操作权限--只读"));
        QCOMPARE(w.person->recordCount(), 1);
        QVERIFY(w.personGrid->isReadOnly());
        // An index of -1 means that the grid has no such column.
        QCOMPARE(w.personGrid->columnIndex(QStringLiteral("ypsp")), -1);
        QCOMPARE(w.permits->recordCount(), 65);
        QCOMPARE(w.references->recordCount(), 42);
        QTreeWidgetItem *root = w.permitTree->itemForKey(1);
        // Without the checkable flag the user cannot click the tick. The toggle call that follows
        // tries the same from code, and it must neither move the tick nor leave an edit behind.
        QVERIFY(root && !(root->flags() & Qt::ItemIsUserCheckable));
        w.permitTree->toggle(1, 1);
        QCOMPARE(root->checkState(1), Qt::Checked);
        QVERIFY(!w.permits->hasPendingChanges());
        shot(&w, "own_rights");
    }

    // Closing writes what is pending; when that write fails the window says why and asks
    // once: 保存 writes again (the fault gone: written and closed), 不保存 drops the change
    // and closes, 取消 stays with it.
    void userWindowCloseAfterFailedWrite_data() { kvtest::addSaveAnswers(); }
    void userWindowCloseAfterFailedWrite()
    {
        KVTEST_DB(db);
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        QVERIFY(openModules(db));
        // The hook set by init would answer the question from the queue, so it is removed here.
        // Messages still go to messages_.
        setSaveQuestionHook({}); // the real question, answered through its buttons
        TfrmUser w(db);
        w.pages->setCurrentIndex(0); // 部门及选项
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The check box is found by its object name, which matches the settings column read at the
        // end.
        auto *pictures = w.findChild<QCheckBox *>(QStringLiteral("showpicture"));
        QVERIFY(pictures && pictures->isVisible());
        // The test works from the state it finds, so it does not depend on the default value of
        // the setting.
        const bool before = pictures->isChecked();
        pictures->setFocus();
        QTest::keyClick(pictures, Qt::Key_Space);
        QCOMPARE(pictures->isChecked(), !before);
        QVERIFY(w.hasPendingChanges());

        // The click on the close button runs inside the helper, while the settings row cannot be
        // written. The helper then gives the answer of the current data row.
        closeWhileSettingsRefused(db, answer, [&] { QTest::mouseClick(w.closeButton, Qt::LeftButton); },
                                  QStringLiteral("用户管理中的修改未能保存。是否再次保存？"));
        // The window stays open exactly when the change is still pending, so one expected value
        // serves for both checks.
        QCOMPARE(w.isVisible(), open);
        QCOMPARE(w.hasPendingChanges(), open);
        // After a successful second try the stored value is the flipped one. In the other cases
        // the old value is still stored, even while the window shows the new one.
        QCOMPARE(one(db, QStringLiteral("SELECT showpicture FROM yuqi")).toBool(), saved ? !before : before);
    }

    // The approval switches close the same way.
    void approvalSwitchesCloseAfterFailedWrite_data() { kvtest::addSaveAnswers(); }
    void approvalSwitchesCloseAfterFailedWrite()
    {
        KVTEST_DB(db);
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        QVERIFY(openModules(db));
        setSaveQuestionHook({});
        TfrmSpSet dlg(db);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCheckBox *exportContracts = dlg.switches[2]; // 出口合同: sp
        const bool before = exportContracts->isChecked();
        // A real click and not setChecked, so that the change takes the same way as a user's.
        QTest::mouseClick(exportContracts, Qt::LeftButton);
        QVERIFY(dlg.hasPendingChanges());

        // Escape reaches the dialog's reject(). The approval switches must not be lost by that way
        // out, although in a plain QDialog it just closes.
        closeWhileSettingsRefused(db, answer, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }, // as the close box
                                  QStringLiteral("审批设置未能保存。是否再次保存？"));
        QCOMPARE(dlg.isVisible(), open);
        QCOMPARE(dlg.hasPendingChanges(), open);
        QCOMPARE(one(db, QStringLiteral("SELECT sp FROM yuqi")).toBool(), saved ? !before : before);
    }

    void approvalSwitches()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        TfrmSpSet dlg(db);
        dlg.show();
        QCOMPARE(dlg.switches[2]->text(), QStringLiteral("出口合同"));
        dlg.switches[2]->setChecked(true);
        saveAnswers_ = {SaveChoice::Save};
        // Calls reject() directly, and the ticked switch must be in the database afterwards and in
        // the document module's copy of the settings.
        dlg.reject(); // the close box
        QVERIFY(one(db, QStringLiteral("SELECT sp FROM yuqi")).toBool());
        QVERIFY(dtmdlDocument->adodtstYuqi->flag(QStringLiteral("sp")));
    }

    // ---- new template, prepared reports, help --------------------------------------------------

    void templateChoice_data()
    {
        // A row gives the page code, whether a node is chosen and whether that node is a group. In
        // each row exactly one of refusal and kind is filled: the choice either names a template
        // kind or says why there is none.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("kind");
        const QString pick = QStringLiteral("请先选择要操作的具体内容。"), cannot = QStringLiteral("该模块不能新建模版。");
        QTest::newRow("nothing chosen") << 0 << false << false << pick << QString();
        // Code 2 is a page that can have templates, as a later row shows. The choice is still
        // refused, because the chosen node is a group and the code only tells which page was
        // loaded last.
        QTest::newRow("root, quotation page loaded") << 2 << true << true << pick << QString();
        QTest::newRow("customers") << 3 << true << false << cannot << QString();
        QTest::newRow("proforma") << 11 << true << false << QString() << QStringLiteral("proforma");
        // Codes 11 and 12 lead to the same kind, as do 2 and 20 further down, so several pages
        // share one family of templates.
        QTest::newRow("proforma invoices' page") << 12 << true << false << QString() << QStringLiteral("proforma");
        QTest::newRow("agreement") << 8 << true << false << cannot << QString();
        QTest::newRow("cost sheet") << 15 << true << false << cannot << QString();
        QTest::newRow("quotation") << 2 << true << false << QString() << QStringLiteral("price");
        QTest::newRow("inquiry") << 20 << true << false << QString() << QStringLiteral("price");
        QTest::newRow("export contract") << 4 << true << false << QString() << QStringLiteral("salescfm");
        QTest::newRow("processing") << 13 << true << false << QString() << QStringLiteral("jiagong");
        QTest::newRow("settled documents") << 19 << true << false << QString() << QStringLiteral("document");
    }
    void templateChoice()
    {
        QFETCH(int, code);
        QFETCH(bool, chosen);
        QFETCH(bool, group);
        QFETCH(QString, refusal);
        QFETCH(QString, kind);
        const TemplateChoice c = newTemplateChoice(code, chosen, group);
        QCOMPARE(c.refusal, refusal);
        QCOMPARE(c.kind, kind);
    }

    // The command reads the tree's node itself, checks the page's export right, asks, and
    // opens the editor on a new template that the report engine reads.
    void newTemplateCommand()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(openModules(db));
        installSystemCommands();
        QString opened;
        SystemCommandHooks h;
        // Stands in for the editor and notes the path. An empty path therefore means that the
        // command stopped before opening it.
        h.openTemplateEditor = [&](QWidget *, const QString &path, int) { opened = path; };
        setSystemCommandHooks(h);
        QMainWindow main;
        auto *tree = new QTreeWidget(&main);
        // The command looks for the tree under this object name in the window it is given, so the
        // name has to match.
        tree->setObjectName(QStringLiteral("TreeView1"));
        auto *root = new QTreeWidgetItem(tree, {QStringLiteral("Korvalis")});
        auto *group = new QTreeWidgetItem(root, {QStringLiteral("我的业务资料")});
        auto *quotes = new QTreeWidgetItem(group, {QStringLiteral("报价单")});
        // The page code stays 2 throughout, the quotations' page. The different outcomes come from
        // the selected node, the rights and the answer.
        CommandContext c{&main, 2, {}};
        tree->setCurrentItem(group);
        runCommand(cmd::NewTemplate, c);
        QCOMPARE(messages_.takeLast(), QStringLiteral("请先选择要操作的具体内容。"));

        tree->setCurrentItem(quotes);
        // The person may enter the page, and the next line takes only the export right away, so
        // the refusal can be traced to that right alone.
        QVERIFY(shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}}));
        QVERIFY(shelltest::exec(db, QStringLiteral("UPDATE permit SET export = :f WHERE person_id = '002'"), {{QStringLiteral("f"), false}}));
        signIn(QStringLiteral("002"));
        runCommand(cmd::NewTemplate, c);
        QCOMPARE(messages_.takeLast(), QStringLiteral("您没有该模块的打印权限，不能新建模版。"));
        QVERIFY(opened.isEmpty());

        signIn(QStringLiteral("001"));
        // A declined question leaves the editor closed. The next run finds no queued answer and is
        // accepted.
        answers_ = {false};
        runCommand(cmd::NewTemplate, c);
        QCOMPARE(questions_.takeLast(), QStringLiteral("新建报价单模版?"));
        QVERIFY(opened.isEmpty());
        runCommand(cmd::NewTemplate, c);
        QCOMPARE(opened, home_ + QStringLiteral("/report/price_new.xml"));
        // The new file is loaded by the real report engine, so a template that merely exists but
        // cannot be read would fail.
        report::ReportEngine engine;
        QString error;
        QVERIFY2(engine.loadTemplate(opened, &error), qPrintable(error));
        // price_new.xml exists by now, so the next free name is price_new2.xml and the first
        // template is not overwritten.
        QCOMPARE(newTemplatePath(QStringLiteral("price")), home_ + QStringLiteral("/report/price_new2.xml"));
    }

    void openReport()
    {
        installSystemCommands();
        QString chosen, shown;
        SystemCommandHooks h;
        // Hands out the path only when a file is to be opened and the filter offers *.rmp.
        // Otherwise the answer is empty, as from a cancelled dialog, and the checks below would
        // fail.
        h.chooseFile = [&](QWidget *, const QString &, const QString &, const QString &filter, bool save) {
            return !save && filter.contains(QStringLiteral("*.rmp")) ? chosen : QString();
        };
        // Stands in for the viewer but loads the file for real, so the error text is a true one.
        // The path is noted only after loading has succeeded.
        h.showReport = [&](QWidget *, const QString &path, QString *error) {
            report::PreparedReport r;
            if (!r.load(path, error))
                return false;
            shown = path;
            return true;
        };
        setSystemCommandHooks(h);
        chosen = home_ + QStringLiteral("/broken.rmp");
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a report");
        f.close();
        runCommand(cmd::OpenReport, {});
        QVERIFY(messages_.takeLast().contains(QDir::toNativeSeparators(chosen)));
        // No such file is created. The message has to name *.rmp, so what counts is the wrong kind
        // of file.
        chosen = home_ + QStringLiteral("/report.xml");
        runCommand(cmd::OpenReport, {});
        QVERIFY(messages_.takeLast().contains(QStringLiteral("*.rmp")));
        report::PreparedReport good;
        good.title = QStringLiteral("测试");
        QString error;
        chosen = home_ + QStringLiteral("/good.rmp");
        QVERIFY(good.save(chosen, &error));
        runCommand(cmd::OpenReport, {});
        // The earlier messages were taken out one by one, so an empty list means that the good
        // report caused none.
        QVERIFY(messages_.isEmpty());
        QCOMPARE(shown, chosen);
    }

    // The help is a document installed with the program, opened by the desktop's viewer.
    void help()
    {
        installSystemCommands();
        QList<QUrl> opened;
        SystemCommandHooks h;
        // Returns true as if the desktop had opened the page, so the command has no failure to
        // report.
        h.openUrl = [&](const QUrl &url) {
            opened << url;
            return true;
        };
        setSystemCommandHooks(h);
        // The home folder is shared by all tests, so an earlier copy is removed. The first run
        // needs the file to be missing, and QFile::copy further down would not overwrite an
        // existing one.
        QFile::remove(home_ + QStringLiteral("/help/index.html"));
        runCommand(cmd::Help, {});
        // The message names the path where the document was expected, and no address may have been
        // handed to the desktop.
        QVERIFY(messages_.takeLast().contains(QDir::toNativeSeparators(helpFileExpected())));
        QVERIFY(opened.isEmpty());
        // The document of the source tree is what the installation carries.
        const QString source = qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/help/index.html");
        QVERIFY(QFileInfo::exists(source));
        QDir().mkpath(home_ + QStringLiteral("/help"));
        QVERIFY(QFile::copy(source, home_ + QStringLiteral("/help/index.html")));
        runCommand(cmd::Help, {});
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(home_ + QStringLiteral("/help/index.html"))});
        QFile doc(source);
        QVERIFY(doc.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(doc.readAll());
        // The page has to be readable without a network, so it may neither refer to an outside
        // address nor run a script.
        QVERIFY(!text.contains(QStringLiteral("http://")) && !text.contains(QStringLiteral("https://")) && !text.contains(QStringLiteral("<script")));
    }

private:
    // Runs `close` while the settings row may not be written: the window says why (one
    // message) and asks `question`, answered with `answer` once the refusal is gone.
    void closeWhileSettingsRefused(const Db &db, const QString &answer, const std::function<void()> &close, const QString &question)
    {
        // The refusal has to be in force before close() runs, otherwise the first write would
        // succeed and no question would come.
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("yuqi"), QStringLiteral("update"), true));
        QString asked;
        // Arranged before close() because the question is modal and holds the call until it is
        // answered. The refusal is lifted when the question appears, so the answer to save again
        // finds a row that can be written.
        kvtest::answerSaveQuestion(answer, &asked, [&] { QVERIFY(kvtest::refuseWrites(db, QStringLiteral("yuqi"), QStringLiteral("update"), false)); });
        close();
        QCOMPARE(asked, question);
        // One reason for one failed write. The callers must not have caused a message before,
        // since the list is counted from the start of the test.
        QCOMPARE(messages_.size(), 1);
    }

    // Creates both data modules over db with the test persons. On failure it prints the reason and
    // returns false, so the caller's QVERIFY stops the test and the cause can be read in the log.
    bool openModules(const Db &db)
    {
        QString why;
        auto m = kvtest::createModules(db, fillPeople, &why);
        if (!m) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        // Ownership moves into modules_ first, and the global pointers are taken from there. They
        // do not own the modules, and cleanup clears them before the modules go.
        modules_ = std::make_unique<kvtest::Modules>(std::move(*m));
        dtmdlBusiness = modules_->business.get();
        dtmdlDocument = modules_->document.get();
        return true;
    }
    // Signs a person in without a password, for tests that are about rights. The list is queried
    // again first, because the test may have changed persons since, and applySignIn reads the row
    // that locate has made current.
    void signIn(const QString &id)
    {
        QVERIFY(dtmdlBusiness->adodtstPerson->requery());
        QVERIFY(dtmdlBusiness->adodtstPerson->locate(QStringLiteral("person_id"), id));
        applySignIn(*dtmdlBusiness->adodtstPerson);
    }
    static void shot(QWidget *w, const char *name)
    {
        // Pictures are written only when KV_SHOT_DIR is set. Otherwise the calls in the tests have
        // no effect.
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    // Set once in initTestCase and not changed afterwards. Paths of backups, templates and reports
    // in the tests are built on it.
    QString home_;
    std::unique_ptr<kvtest::Modules> modules_;
    // Texts in the order they were shown. Many checks take their entry out, so that a later
    // isEmpty() means nothing new has come.
    QStringList messages_, questions_;
    // Used up from the front, one entry for each question. Entries left over at the end of a test
    // are dropped by the next init.
    QList<bool> answers_;
    QList<SaveChoice> saveAnswers_;
};

// Creates the QApplication that the windows and modal dialogs need and runs the slots in the order
// they are declared.
QTEST_MAIN(TestUserAdmin)
#include "test_useradmin.moc"
