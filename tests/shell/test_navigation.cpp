// The navigation tree of three persons, drawn from treeview and their permit rows, and the
// roles of node captions in the dispatch.
#include "shellfixture.h"
#include "shell/navigation.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv;

namespace {

// Each tree() row names a person and the exact text its navigation must give; the body seeds a
// database, has buildNavigation turn it into NavNodes and compares the output of navigationText
// with that text. In the text a node is indented two spaces per level below the root, and a group
// carries "+ " before its caption, so 商品资料 at six spaces is a page three levels down.
// enteredFlags() changes permit rows after seeding and looks for single lines instead. captions()
// needs no database: it checks the three functions that sort a caption into permit item, group or
// party page.
const char *const kDefaultTree = R"(+ Korvalis
  + 我的业务资料
    + 商品资料管理
      商品资料
      寄样商品列表
      样品跟踪汇总
      报价商品列表
      出运商品列表
      出口合同商品列表
      购货合同商品列表
      验货商品列表
    报价单
    询价单
    寄样管理
    传真
  + 我的合同
    出口合同
    形式发票
    购货合同
    进口合同
    销售合同
    委托加工合同
    代理协议
    我的订单
  + 单证处理
    已托运单证
    已结汇单证
  + 业务管理
    收付款登记
    成本测算
    进出仓单
    综合统计
    业务分析
    业务汇总
    用款单
%1  + 客户关系管理
    + 客户信息
      大客户
      重要客户
      潜在客户
      特殊客户
    + 供应商信息
      产品供应商
      材料供应商
    + 服务商信息
      货代船代
      运输公司
      快件公司
  + 出货管理
    订单汇总
    交货管理
    出运汇总
    索赔汇总
    验货汇总
    跟单汇总
    业务跟单
  + 应收应付管理
    应付货款
    应收外汇
    应付运保费
    出口退税金额
    进项申报明细
    出口申报明细
    退税申报明细总览
  备忘录
  业务进程
  + 今日提示
    待交货商品
    待装运商品
    待付货款
    待收外汇
    跟单提示
    提示设置
)";

// Fills the %1 of the default tree. The marker stands at the very start of a line, before the
// indent of 客户关系管理, and this text ends with a newline. So the block goes in as whole lines, and an
// empty argument leaves that line with its right indent.
const char *const kVerification = R"(  + 核销单管理
    空白核销单登记
    业务领单
    交单登记
    核销前处理
    核销登记
    逾期交单处理
    逾期核销处理
    已核销单据
    全部核销单
    查询统计
    核销报盘
)";

// A group stays only while something below it is listed: 客户关系管理 is kept for its one subgroup,
// while 供应商信息 and 服务商信息 are gone.
const char *const kCustomersOnly = R"(+ Korvalis
  + 客户关系管理
    + 客户信息
      大客户
      重要客户
      潜在客户
      特殊客户
)";

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void tree_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("expected");
        // The tag's first word is more than a label: tree() reads it to choose the database, so a
        // renamed kind must be changed there too.
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s full rights", kind) << QStringLiteral("001") << QString::fromUtf8(kDefaultTree).arg(QString::fromUtf8(kVerification));
            QTest::addRow("%s customers only", kind) << QStringLiteral("002") << QString::fromUtf8(kCustomersOnly);
            QTest::addRow("%s no verification item", kind) << QStringLiteral("003") << QString::fromUtf8(kDefaultTree).arg(QString());
            // The root is drawn even when nothing below it is permitted.
            QTest::addRow("%s nobody", kind) << QStringLiteral("999") << QStringLiteral("+ Korvalis\n");
        }
    }
    void tree()
    {
        QFETCH(QString, person);
        QFETCH(QString, expected);
        QString why;
        const bool pg = QString::fromLatin1(QTest::currentDataTag()).startsWith(QStringLiteral("postgres"));
        std::optional<Db> db = pg ? kvtest::serverDb() : std::optional<Db>(kvtest::sqliteDb());
        if (!db) {
            // On a CI machine a missing server is a failure, so the postgres rows can't drop out
            // unnoticed; elsewhere they are skipped.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("KORVALIS_TEST_PG is not set");
            QSKIP("KORVALIS_TEST_PG is not set");
        }
        QVERIFY(shelltest::seedPersons(*db));
        DbError err;
        const NavNode root = buildNavigation(*db, person, &err);
        // Checked before the text, so that a failed query is reported with its cause and not as a
        // tree that lacks nodes.
        QVERIFY2(!err.isSet(), qPrintable(err.cause));
        QCOMPARE(navigationText(root), expected);
    }

    // A stored enter flag of -1 (true as older files hold it) counts as entered; an item
    // switched off is not listed even when its family's pages are.
    void enteredFlags()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(shelltest::seedPersons(db));
        QVERIFY(shelltest::addPermits(db, QStringLiteral("002"), {{"备忘录", 330, 1, false, "全部"}, {"业务进程", 340, 1, true, "全部"}}));
        // Has to follow addPermits, which writes the row with a plain true; the update then puts
        // -1 in its place.
        QVERIFY(shelltest::exec(db, QStringLiteral("update permit set enter=-1 where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("业务进程")}}));
        const QString text = navigationText(buildNavigation(db, QStringLiteral("002")));
        // The newlines on both sides pin the whole line: a page directly under the root, with two
        // spaces and no "+ ".
        QVERIFY(text.contains(QStringLiteral("\n  业务进程\n")));
        QVERIFY(!text.contains(QStringLiteral("备忘录")));
    }

    void captions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("party");
        QTest::newRow("contract") << QStringLiteral("出口合同") << QStringLiteral("出口合同") << false << false;
        // Several captions can share one permit item: 形式发票 is checked under 出口合同.
        QTest::newRow("proforma invoices") << QStringLiteral("形式发票") << QStringLiteral("出口合同") << false << false;
        QTest::newRow("customer page") << QStringLiteral("大客户") << QStringLiteral("客户") << false << true;
        // 客户信息 is drawn with "+ " in the tree, yet it isn't a group caption here: it has a permit
        // item and counts as a party page, as its own pages do.
        QTest::newRow("customer subgroup") << QStringLiteral("客户信息") << QStringLiteral("客户") << false << true;
        QTest::newRow("supplier") << QStringLiteral("材料供应商") << QStringLiteral("供货商") << false << true;
        QTest::newRow("service") << QStringLiteral("快件公司") << QStringLiteral("服务商") << false << true;
        QTest::newRow("verification") << QStringLiteral("交单登记") << QStringLiteral("核销单管理") << false << false;
        // Group captions have no permit item, so the expected item is empty.
        QTest::newRow("group") << QStringLiteral("我的合同") << QString() << true << false;
        QTest::newRow("root") << QStringLiteral("Korvalis") << QString() << true << false;
        QTest::newRow("reminder") << QStringLiteral("待付货款") << QStringLiteral("待付货款") << false << false;
        QTest::newRow("reminder group") << QStringLiteral("今日提示") << QString() << true << false;
        QTest::newRow("statistics page") << QStringLiteral("综合统计") << QStringLiteral("综合统计") << false << false;
    }
    void captions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, item);
        QFETCH(bool, group);
        QFETCH(bool, party);
        QCOMPARE(permitItemFor(caption), item);
        QCOMPARE(isGroupCaption(caption), group);
        QCOMPARE(isPartyPage(caption), party);
    }
};

QTEST_GUILESS_MAIN(TestNavigation)
#include "test_navigation.moc"
