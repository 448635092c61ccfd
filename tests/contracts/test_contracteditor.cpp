// The export contract editor: the command table of its three kinds, the cost or profit test
// of approval, and on both databases the save in one transaction (default delivery, own line
// numbers, costs), line deletion with its side rows and its undo, insertion, deleting a
// contract, approval and review.
#include "app/install.h"
#include "contracts/export/cntrcost.h"
#include "contracts/export/contractedit.h"
#include "contracts/export/contractlogic.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/form.h"
#include "data/engine/datasetmodel.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::contracts;
using forms::GuardContext;
using forms::RecordFacts;
using C = ContractCommand;

namespace {

ItemRights rightsWith(bool modify, const QString &scope)
{
    return kvtest::itemRights(QStringLiteral("出口合同"), modify, scope);
}

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// 张三 may change every export contract. Customer C1.
bool fill(const Db &db)
{
    using kvtest::insert;
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"进口合同", 14, 12, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("C1 Trading Ltd")},
                                                   {QStringLiteral("brief"), QStringLiteral("C1")}, {QStringLiteral("fenlei"), QStringLiteral("客户")},
                                                   {QStringLiteral("catrgory"), QStringLiteral("国外客户")}, {QStringLiteral("email"), QStringLiteral("buyer@example.com")}});
}

// Contract `no` of 张三 (USD, rates 7 and 7, no commission, fees or freight, delivery
// 2026-03-01) with three lines: 1 and 2 of item G1, 3 of item G2; each line 1,000 USD,
// expected purchase 5,000, 4,000 and 4,000 RMB. Lines 1 and 2 have a delivery row, plan,
// requirement, packing material and order assortment each; the number also has a shipping
// document's assortment ("发票").
struct Fixture {
    QVariant line1, line2, line3;
};
std::optional<Fixture> addContract(const Db &db, const QString &no, const QString &kind = QStringLiteral("出口合同"))
{
    using kvtest::insert;
    if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), kind}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                 {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                 {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("yjrate"), 7.0}, {QStringLiteral("yjusdrate"), 7.0},
                                                 {QStringLiteral("commission"), 0.0}, {QStringLiteral("feerate"), 0.0}, {QStringLiteral("freight"), 0.0},
                                                 {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                                 {QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}}))
        return std::nullopt;
    struct L {
        double item;
        const char *gsitem;
        double quantity, price, yjcgdj;
    };
    Fixture f;
    QVariant *ids[] = {&f.line1, &f.line2, &f.line3};
    const L lines[] = {{1, "G1", 100, 10, 50}, {2, "G1", 200, 5, 20}, {3, "G2", 10, 100, 400}};
    for (int i = 0; i < 3; ++i) {
        const L &l = lines[i];
        if (!insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                                                     {QStringLiteral("quantity"), l.quantity}, {QStringLiteral("unitprice"), l.price},
                                                     {QStringLiteral("amount"), l.quantity * l.price}, {QStringLiteral("yjcgdj"), l.yjcgdj},
                                                     {QStringLiteral("taxrate"), 0.0}, {QStringLiteral("punit"), QStringLiteral("一")}, {QStringLiteral("xvhao"), 0}}))
            return std::nullopt;
        *ids[i] = one(db, QStringLiteral("select id from cdetails where cntr_id=:c and item=:i"), {{QStringLiteral("c"), no}, {QStringLiteral("i"), l.item}});
    }
    for (const QVariant &id : {f.line1, f.line2}) {
        const QVariantMap side{{QStringLiteral("cntr_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")}};
        QVariantMap delivery = side, plan = side;
        delivery.insert(QStringLiteral("line_id"), id);
        plan.insert(QStringLiteral("line_id"), id);
        if (!insert(db, QStringLiteral("cntrdelivery"), delivery) || !insert(db, QStringLiteral("astplan"), plan)
            || !insert(db, QStringLiteral("orderdetails"), {{QStringLiteral("id"), id}, {QStringLiteral("cntr_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")}})
            || !insert(db, QStringLiteral("pkdetails"), {{QStringLiteral("id"), id}, {QStringLiteral("cntr_id"), no}})
            || !insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), id}, {QStringLiteral("invoice_id"), no}, {QStringLiteral("category"), QStringLiteral("订单")}}))
            return std::nullopt;
    }
    if (!insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), 1}, {QStringLiteral("invoice_id"), no}, {QStringLiteral("category"), QStringLiteral("发票")}})
        || !insert(db, QStringLiteral("cntrmark"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("leibie"), 1}})
        || !insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("category"), QStringLiteral("合同")}, {QStringLiteral("subject"), QStringLiteral("a")}}))
        return std::nullopt;
    return f;
}

// Side rows of one line, all five tables.
int sideRows(const Db &db, const QVariant &id)
{
    const QVariantMap p{{QStringLiteral("id"), id}};
    return kvtest::countOf(db, QStringLiteral("select count(*) from cntrdelivery where line_id=:id"), p)
         + kvtest::countOf(db, QStringLiteral("select count(*) from astplan where line_id=:id"), p)
         + kvtest::countOf(db, QStringLiteral("select count(*) from orderdetails where id=:id"), p)
         + kvtest::countOf(db, QStringLiteral("select count(*) from pkdetails where id=:id"), p)
         + kvtest::countOf(db, QStringLiteral("select count(*) from assort where id=:id and category='订单'"), p);
}

TfrmContractEdit *openContract(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 4;
    r.key = no;
    return TfrmContractEdit::open(r);
}

using kvtest::closeQuietly;

bool goToItem(Dataset *lines, double item) { return lines->locate(QStringLiteral("item"), item); }

} // namespace

#define CONTRACT_ENV(var) KV_WINDOW_ENV(var, fill)

class TestContractEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init()
    {
        session().PersonRights.fill(false);
        session().CurrentUserLevel = 2;
    }
    void cleanup() { closeQuietly(TfrmContractEdit::instance()); }

    // ---- the command table ------------------------------------------------------------------

    void commandTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman"); // the record's; its department is always 业务一部
        QTest::addColumn<QString>("expected"); // "" = allowed
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        const QString modify = QStringLiteral("该合同已审批过，不能修改"), remove = QStringLiteral("该合同已审批过，不能删除");
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), notOwn = QStringLiteral("您没有修改本单证数据的权限。");
        const QString output = QStringLiteral("该合同未审批过，请先审批后再打印。");
        auto row = [](const char *name, int kind, C c, const QString &zt, bool sw, bool mod, const char *scope, const char *salesman,
                      const QString &expected) {
            QTest::newRow(name) << kind << int(c) << zt << sw << mod << QString::fromUtf8(scope) << QString::fromUtf8(salesman) << expected;
        };
        row("add, approved, on", 4, C::AddLine, A, true, true, "全部", "张三", modify);
        row("add, approved, off", 4, C::AddLine, A, false, true, "全部", "张三", QString());
        row("insert, approved, on", 4, C::InsertLine, A, true, true, "全部", "张三", modify);
        row("delete line, approved, on", 4, C::DeleteLine, A, true, true, "全部", "张三", remove);
        row("delete contract, approved, on", 4, C::DeleteContract, A, true, true, "全部", "张三", remove);
        row("undo, approved, on", 4, C::UndoDelete, A, true, true, "全部", "张三", modify);
        row("customer picker, approved, on", 4, C::PickCustomer, A, true, true, "全部", "张三", modify);
        row("port picker, new, on", 4, C::PickPort, N, true, true, "全部", "张三", QString());
        row("hs code, approved, on", 4, C::HsCode, A, true, true, "全部", "张三", modify);
        // The commodity search and the phrases skip the approval lock, not the rights.
        row("catalogue, approved, on", 4, C::ImportFromCatalogue, A, true, true, "全部", "张三", QString());
        row("catalogue, no right", 4, C::ImportFromCatalogue, A, true, false, "全部", "张三", noRight);
        row("phrases, other's", 4, C::ExecutionPhrase, N, true, true, "本人", "李四", notOwn);
        // The rights after the approval check.
        row("add, no right", 4, C::AddLine, N, true, false, "全部", "张三", noRight);
        row("approval before right", 4, C::AddLine, A, true, false, "全部", "张三", modify);
        row("add, own, other's", 4, C::AddLine, N, false, true, "本人", "李四", notOwn);
        row("add, dept, mine", 4, C::AddLine, N, false, true, "本部门", "李四", QString());
        row("add, unknown scope", 4, C::AddLine, N, false, true, "部分", "张三", noRight);
        row("sort, no right", 4, C::SortLines, A, true, false, "全部", "李四", QString());
        // Output needs the approval while the switch is on.
        row("print, new, on", 4, C::Print, N, true, false, "全部", "李四", output);
        row("print, approved, on", 4, C::Print, A, true, false, "全部", "李四", QString());
        // Import contracts take the same wording, with their own switch.
        row("import add, approved, on", 6, C::AddLine, A, true, true, "全部", "张三", modify);
        row("import delete line, own, other's", 6, C::DeleteLine, N, false, true, "本人", "李四", notOwn);
        // A proforma invoice has no approval: never locked.
        row("proforma add, approved", 11, C::AddLine, A, false, true, "全部", "张三", QString());
        row("proforma delete, approved", 11, C::DeleteContract, A, false, true, "全部", "张三", QString());
        row("proforma print, new", 11, C::Print, N, false, true, "全部", "张三", QString());
    }
    void commandTable()
    {
        QFETCH(int, kind);
        QFETCH(int, command);
        QFETCH(QString, zt);
        QFETCH(bool, switchOn);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, salesman);
        QFETCH(QString, expected);
        const lists::DocumentKind &k = contractSpecFor(kind);
        // The switch of the kind: a kind without one is never switched on.
        const GuardContext ctx{rightsWith(modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), switchOn && !k.approvalSwitch.isEmpty()};
        const auto r = commandRefusal(k, C(command), ctx, {zt, QStringLiteral("业务一部"), salesman});
        QCOMPARE(r.value_or(QString()), expected);
    }

    void kinds()
    {
        QCOMPARE(contractSpecFor(QStringLiteral("进口合同 ")).moduleCode, 6);
        QCOMPARE(contractSpecFor(QStringLiteral("形式发票")).rightsItem, QStringLiteral("出口合同"));
        QVERIFY(contractSpecFor(11).approvalSwitch.isEmpty());
        QCOMPARE(contractSpecFor(6).approvalSwitch, QStringLiteral("jksp"));
        QCOMPARE(contractSpecFor(4).windowCaption(true, QStringLiteral(" K1 ")), QStringLiteral("出口合同(只读)--K1"));
        QCOMPARE(contractSpecFor(6).windowCaption(false, QStringLiteral("K1")), QStringLiteral("进口合同--K1"));
        QCOMPARE(contractSpecFor(11).windowCaption(true, QStringLiteral("K1")), QStringLiteral("合同管理"));
        // The section of config.ini that says which line columns show, by `cntr_type`.
        QCOMPARE(contractSpecFor(6).columnSection, QStringLiteral("进口合同"));
        QCOMPARE(contractSpecFor(11).columnSection, QStringLiteral("形式发票"));
        QCOMPARE(mailSubject(QStringLiteral(" K'1 ")), QStringLiteral("S/C:K'1"));
        QCOMPARE(insertedItem(3), 2.99);
        QCOMPARE(insertedItem(1), 0.99);
        // Every kind loads its lines and its attachments by the key.
        for (int code : {4, 6, 11})
            QCOMPARE(contractSpecFor(code).loads(QStringLiteral("K1")).size(), 3);
    }

    // ---- the cost or profit test -----------------------------------------------------------------

    void costTest_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("yc");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("figure"); // the one compared; invalid = empty
        QTest::addColumn<QString>("expected");
        const QString cost = QStringLiteral("每美元成本"), profit = QStringLiteral("每美元盈亏");
        // Limits: cost 6.5, profit 0.3.
        QTest::newRow("cost above") << cost << false << 2 << 4 << QVariant(6.6) << QStringLiteral("该合同的换汇成本超过6.5,请总经理审批");
        QTest::newRow("cost equal") << cost << false << 2 << 4 << QVariant(6.5) << QString();
        QTest::newRow("cost below") << cost << false << 3 << 4 << QVariant(6.4) << QString();
        QTest::newRow("cost empty") << cost << false << 2 << 4 << QVariant() << QStringLiteral("该合同的换汇成本为空,请总经理审批");
        QTest::newRow("forecast above") << cost << true << 3 << 4 << QVariant(7.0) << QStringLiteral("该合同的预测成本超过6.5,请总经理审批");
        QTest::newRow("forecast empty") << cost << true << 3 << 4 << QVariant() << QStringLiteral("该合同的预测成本为空,请总经理审批");
        QTest::newRow("profit below") << profit << false << 2 << 4 << QVariant(0.2) << QStringLiteral("该合同的每美元赢利小于0.3,请总经理审批");
        QTest::newRow("profit equal") << profit << false << 2 << 4 << QVariant(0.3) << QString();
        QTest::newRow("profit above") << profit << false << 2 << 4 << QVariant(0.5) << QString();
        QTest::newRow("profit empty") << profit << false << 2 << 4 << QVariant() << QStringLiteral("该合同的每美元赢利为空,请总经理审批");
        QTest::newRow("expected profit below") << profit << true << 3 << 4 << QVariant(-1.0) << QStringLiteral("该合同的每美元预计赢利小于0.3,请总经理审批");
        // An unknown position is tested like the least privileged.
        QTest::newRow("unknown level") << cost << false << 9 << 4 << QVariant(6.6) << QStringLiteral("该合同的换汇成本超过6.5,请总经理审批");
        QTest::newRow("general manager") << cost << false << 1 << 4 << QVariant(9.0) << QString();
        QTest::newRow("administrator") << cost << false << 0 << 4 << QVariant() << QString();
        QTest::newRow("import contract") << cost << false << 2 << 6 << QVariant(9.0) << QString();
        QTest::newRow("proforma") << cost << false << 2 << 11 << QVariant() << QString();
    }
    void costTest()
    {
        QFETCH(QString, method);
        QFETCH(bool, yc);
        QFETCH(int, level);
        QFETCH(int, kind);
        QFETCH(QVariant, figure);
        QFETCH(QString, expected);
        const ApprovalLimits limits{method, yc, 6.5, 0.3};
        const std::optional<double> v = figure.isValid() ? std::optional<double>(figure.toDouble()) : std::nullopt;
        // The other figures hold values that would pass, so only the one compared decides.
        ApprovalFigures f{1.0, 1.0, 5.0, 5.0};
        if (method == QStringLiteral("每美元成本"))
            (yc ? f.yccost : f.cost) = v;
        else
            (yc ? f.profitExpected : f.profit) = v;
        QCOMPARE(costTestRefusal(contractSpecFor(kind), level, limits, f).value_or(QString()), expected);
    }

    // ---- on both databases ----------------------------------------------------------------------

    void save_data() { kvtest::addDbKinds(); }
    void save()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        const auto f = addContract(db, QStringLiteral("SAVE-1"));
        QVERIFY(f);
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("SAVE-1"));
        QVERIFY(ed);
        QVERIFY(!ed->isReadOnly());
        kvtest::shoot(ed, QStringLiteral("contract"));
        // Every command shows on a 1280 × 1024 screen, none behind an overflow arrow; on a
        // narrower window the bars go on in rows of their own.
        QCOMPARE(kvtest::hiddenCommands(ed), QStringList());
        QCOMPARE(kvtest::hiddenCommands(ed, QSize(800, 700)), QStringList());
        Dataset *lines = ed->lineGrid()->dataset();
        QCOMPARE(lines->recordCount(), 3);
        QVERIFY(goToItem(lines, 3));
        ed->addLine();
        QCOMPARE(lines->num(QStringLiteral("item")), 4.0);
        lines->edit();
        lines->setValue(QStringLiteral("quantity"), 10);
        lines->setValue(QStringLiteral("unitprice"), 100);
        lines->setValue(QStringLiteral("yjcgdj"), 300);
        QVERIFY(lines->post());
        // Line 1 has a delivery date of its own.
        QVERIFY(goToItem(lines, 1));
        lines->edit();
        lines->setValue(QStringLiteral("delivery"), QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
        QVERIFY(lines->post());
        // Nothing is written before the save.
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id='SAVE-1'")), 3);
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id='SAVE-1'")), 4);
        // The lines without a delivery date take the default one, line 1 keeps its own, and
        // the editor shows them so; every line its own id as line number.
        QCOMPARE(one(db, QStringLiteral("select delivery from cdetails where cntr_id='SAVE-1' and item=4")).toDate(), QDate(2026, 3, 1));
        QCOMPARE(one(db, QStringLiteral("select delivery from cdetails where cntr_id='SAVE-1' and item=1")).toDate(), QDate(2026, 4, 1));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id='SAVE-1' and delivery is not null")), 4);
        QVERIFY(goToItem(lines, 4));
        QCOMPARE(lines->date(QStringLiteral("delivery")), QDate(2026, 3, 1));
        QVERIFY(goToItem(lines, 1));
        QCOMPARE(lines->date(QStringLiteral("delivery")), QDate(2026, 4, 1));
        QVERIFY(!lines->hasPendingChanges());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id='SAVE-1' and xvhao=id")), 4);
        // Four lines of 1,000 USD at 7: 28,000 RMB, 4,000 net dollars; expected purchase
        // 5,000 + 4,000 + 4,000 + 3,000 = 16,000: forecast cost 16,000 / 4,000 = 4; no
        // purchase contracts, so no actual cost.
        QCOMPARE(one(db, QStringLiteral("select amount from contract where cntr_id='SAVE-1'")).toDouble(), 4000.0);
        QCOMPARE(one(db, QStringLiteral("select yjamt from contract where cntr_id='SAVE-1'")).toDouble(), 16000.0);
        QCOMPARE(one(db, QStringLiteral("select yccost from contract where cntr_id='SAVE-1'")).toDouble(), 4.0);
        QVERIFY(one(db, QStringLiteral("select cost from contract where cntr_id='SAVE-1'")).isNull());
    }

    // The open reads the lines once, in the order the contract asks ("公司货号": by item
    // number; otherwise by line number), in a new window and when the window shows another
    // contract.
    void linesReadOnceInOrder_data() { kvtest::addDbKinds(); }
    void linesReadOnceInOrder()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("ORD-1")));
        QVERIFY(addContract(db, QStringLiteral("ORD-2")));
        QVERIFY(exec(db, QStringLiteral("update contract set paixv='公司货号' where cntr_id='ORD-2'")));
        // ORD-2's item numbers run against its line numbers.
        QVERIFY(exec(db, QStringLiteral("update cdetails set gsitem='Z3' where cntr_id='ORD-2' and item=1")));
        QVERIFY(exec(db, QStringLiteral("update cdetails set gsitem='M2' where cntr_id='ORD-2' and item=2")));
        QVERIFY(exec(db, QStringLiteral("update cdetails set gsitem='A1' where cntr_id='ORD-2' and item=3")));
        kvtest::MessageBoxes boxes;
        boxes.saveChoice = SaveChoice::Discard; // the costs computed at the open are not kept
        Dataset *module = dtmdlBusiness->dataset(QStringLiteral("adodtstCdetails"));
        QVERIFY(module);
        const Db lineDb = module->db();

        struct Step {
            const char *contract;
            QStringList shown; // 公司货号 down the grid
        };
        const Step steps[] = {{"ORD-2", {QStringLiteral("A1"), QStringLiteral("M2"), QStringLiteral("Z3")}},
                              {"ORD-1", {QStringLiteral("G1"), QStringLiteral("G1"), QStringLiteral("G2")}},
                              {"ORD-2", {QStringLiteral("A1"), QStringLiteral("M2"), QStringLiteral("Z3")}}};
        TfrmContractEdit *ed = nullptr;
        for (const Step &step : steps) {
            lineDb.recordStatements();
            TfrmContractEdit *now = openContract(QString::fromLatin1(step.contract));
            const std::vector<Db::Statement> ran = lineDb.recordedStatements();
            QVERIFY(now);
            QVERIFY(!ed || now == ed); // the window shows the other contract
            ed = now;
            QCOMPARE(ed->number(), QString::fromLatin1(step.contract));
            QStringList reads;
            for (const Db::Statement &st : ran)
                if (st.text.contains(QStringLiteral("from cdetails"), Qt::CaseInsensitive))
                    reads << st.text;
            QVERIFY2(reads.size() == 1, qPrintable(reads.join(QLatin1Char('\n'))));
            QAbstractItemModel *grid = ed->lineGrid()->model();
            const int column = ed->lineGrid()->columnIndex(QStringLiteral("gsitem"));
            QStringList shown;
            for (int r = 0; r < grid->rowCount(); ++r)
                shown << grid->index(r, column).data().toString();
            QCOMPARE(shown, step.shown);
        }
        QVERIFY(boxes.shown.isEmpty());
    }

    void failedSaveWritesNothing_data() { kvtest::addDbKinds(); }
    void failedSaveWritesNothing()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("FAIL-1")));
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("FAIL-1"));
        QVERIFY(ed);
        Dataset *contract = ed->form()->dataset();
        contract->setValue(QStringLiteral("splace"), QStringLiteral("宁波"));
        // An attachment whose type is wider than its column fails its part.
        Dataset *attachments = dtmdlBusiness->dataset(QStringLiteral("adodtstPriceattch"));
        attachments->edit();
        attachments->setValue(QStringLiteral("filetype"), QString(300, QLatin1Char('x')));
        QVERIFY(attachments->post());
        QVERIFY(!ed->save());
        QVERIFY(boxes.shown.join(QLatin1Char('|')).contains(QStringLiteral("附加信息")));
        QVERIFY(one(db, QStringLiteral("select splace from contract where cntr_id='FAIL-1'")).toString().isEmpty());
        // The edits are kept in the open window.
        QVERIFY(ed->isVisible());
        QCOMPARE(contract->str(QStringLiteral("splace")), QStringLiteral("宁波"));
    }

    void deleteLineAndUndo_data() { kvtest::addDbKinds(); }
    void deleteLineAndUndo()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        const auto f = addContract(db, QStringLiteral("LINE-1"));
        QVERIFY(f);
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("LINE-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        // An edit of line 3, then line 2 deleted and the deletion undone: both lines and the
        // edit are there.
        QVERIFY(goToItem(lines, 3));
        lines->edit();
        lines->setValue(QStringLiteral("color"), QStringLiteral("RED"));
        QVERIFY(lines->post());
        QVERIFY(goToItem(lines, 2));
        ed->deleteLine();
        QCOMPARE(lines->recordCount(), 2);
        ed->undoDelete();
        QCOMPARE(lines->recordCount(), 3);
        QVERIFY(ed->deletedLineIds().isEmpty());
        QVERIFY(goToItem(lines, 3));
        QCOMPARE(lines->str(QStringLiteral("color")), QStringLiteral("RED"));

        // Line 1 deleted: its side rows stay until the save, then go; line 2 (same item) keeps its own.
        QVERIFY(goToItem(lines, 1));
        ed->deleteLine();
        QCOMPARE(sideRows(db, f->line1), 5);
        QVERIFY(ed->save());
        QCOMPARE(sideRows(db, f->line1), 0);
        QCOMPARE(sideRows(db, f->line2), 5);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id='LINE-1'")), 2);
        QCOMPARE(one(db, QStringLiteral("select color from cdetails where id=:id"), {{QStringLiteral("id"), f->line3}}).toString(), QStringLiteral("RED"));
    }

    // The lines' page is built when its tab is first clicked: it shows the rows as the window
    // holds them then (a line changed and a line deleted before), a cell typed there goes with
    // the save beside those changes.
    void linesPageBuiltWhenShown_data() { kvtest::addDbKinds(); }
    void linesPageBuiltWhenShown()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("LATE-1")));
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("LATE-1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QCOMPARE(ed->pages()->tabText(1), QStringLiteral("商品名细"));
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("DBGrid1")));

        // Line 2 changed and line 3 deleted while the page is not built.
        Dataset *lines = dtmdlBusiness->dataset(QStringLiteral("adodtstCdetails"));
        QVERIFY(goToItem(lines, 2));
        lines->edit();
        lines->setValue(QStringLiteral("color"), QStringLiteral("RED"));
        QVERIFY(lines->post());
        QVERIFY(goToItem(lines, 3));
        ed->deleteLine();
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("DBGrid1")));

        QTabBar *tabs = ed->pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(ed->pages()->currentIndex(), 1);
        auto *grid = ed->findChild<forms::LineGrid *>(QStringLiteral("DBGrid1"));
        QVERIFY(grid && grid->isVisible());
        QCOMPARE(ed->lineGrid(), grid);
        QAbstractItemModel *shown = grid->view()->model();
        const auto cell = [&](int row, const char *field) { return shown->index(row, grid->columnIndex(QString::fromLatin1(field))).data().toString(); };
        QCOMPARE(shown->rowCount(), 2);
        QCOMPARE(cell(0, "color"), QString());
        QCOMPARE(cell(1, "color"), QStringLiteral("RED"));
        QCOMPARE(grid->footerValue(QStringLiteral("quantity")), 300.0); // 100 + 200: line 3 is gone

        kvtest::clickAndType(grid, 1, QStringLiteral("khitem"), QStringLiteral("K-2"));
        QCOMPARE(cell(1, "khitem"), QStringLiteral("K-2"));
        // A cell still being typed in when a line command comes: the command takes it in first.
        kvtest::clickAndType(grid, 0, QStringLiteral("khitem"), QStringLiteral("K-1"), true);
        ed->runCommand(int(C::AddLine));
        QCOMPARE(shown->rowCount(), 3);
        QCOMPARE(cell(0, "khitem"), QStringLiteral("K-1"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const auto stored = [&](double item, const char *field) {
            return one(db, QStringLiteral("select %1 from cdetails where cntr_id='LATE-1' and item=:i").arg(QLatin1String(field)), {{QStringLiteral("i"), item}}).toString();
        };
        QCOMPARE(stored(1, "khitem"), QStringLiteral("K-1"));
        QCOMPARE(stored(2, "khitem"), QStringLiteral("K-2"));
        QCOMPARE(stored(2, "color"), QStringLiteral("RED"));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id='LATE-1' and gsitem='G2'")), 0); // deleted
    }

    // Two people: an export line that the other person's purchase lines are bought for asks
    // before "删除一行明细", naming the purchase contracts; "否" keeps everything, "是" deletes the
    // line and the save unlinks those purchase lines in its transaction. A line no purchase
    // line names gets the plain question.
    void deleteLinkedLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("yes");
        for (const char *kind : {"sqlite", "postgres"})
            for (bool linked : {false, true})
                for (bool yes : {false, true})
                    QTest::addRow("%s %s %s", kind, linked ? "linked" : "free", yes ? "yes" : "no") << QString::fromUtf8(kind) << linked << yes;
    }
    void deleteLinkedLine()
    {
        CONTRACT_ENV(env);
        QFETCH(bool, linked);
        QFETCH(bool, yes);
        const Db &db = env->db;
        const QString no = QStringLiteral("LNK-") + QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 1).replace(QLatin1Char(' '), QLatin1Char('-'));
        const auto f = addContract(db, no);
        QVERIFY(f);
        QVERIFY(exec(db, QStringLiteral("update cdetails set xvhao=id where cntr_id=:c"), {{QStringLiteral("c"), no}}));
        // The other person's purchase lines for line 1, and one for line 3.
        const Db other = kvtest::secondConnection(db, QStringLiteral("lnk-other") + QTest::currentDataTag());
        const QString pc7 = no + QStringLiteral("-P7"), pc8 = no + QStringLiteral("-P8");
        if (linked)
            for (const QString &pc : {pc7, pc8})
                QVERIFY(kvtest::insert(other, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), pc}, {QStringLiteral("wxht"), no}, {QStringLiteral("xvhao"), f->line1},
                                                                           {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("item"), 1}}));
        QVERIFY(kvtest::insert(other, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), pc8}, {QStringLiteral("wxht"), no}, {QStringLiteral("xvhao"), f->line3},
                                                                   {QStringLiteral("gsitem"), QStringLiteral("G2")}, {QStringLiteral("item"), 2}}));
        kvtest::MessageBoxes boxes;
        boxes.answerYes = yes;
        TfrmContractEdit *ed = openContract(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 1));
        ed->commandAction(int(C::DeleteLine))->trigger();
        const QString question = linked ? QStringLiteral("该明细已下购货合同%1、%2，是否删除？").arg(pc7, pc8) : QStringLiteral("删除一行？");
        QCOMPARE(boxes.shown, QStringList{question});
        QCOMPARE(lines->recordCount(), yes ? 2 : 3);
        QVERIFY(ed->save());
        const QVariantMap p{{QStringLiteral("c"), no}, {QStringLiteral("x"), f->line1}};
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c"), p), yes ? 2 : 3);
        // The purchase lines of line 1 point to it while it exists, to nothing after it went;
        // the purchase line of line 3 keeps its link.
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where wxht=:c and xvhao=:x"), p), linked && !yes ? 2 : 0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where wxht=:c and xvhao is null"), p), linked && yes ? 2 : 0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where wxht=:c and xvhao=:x"), {{QStringLiteral("c"), no}, {QStringLiteral("x"), f->line3}}), 1);
    }

    // Two people on one contract: the refused save says what the other did and by whom
    // (approved, reviewed, deleted, or changed other fields and kept them).
    void conflictSaysWhatHappened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QString>("said");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromUtf8(kind);
            QTest::addRow("%s approved", kind) << k << QStringLiteral("update contract set zt='已审批', spr='admin', splace='X' where cntr_id=:c")
                                               << QStringLiteral("该合同已被admin审批。");
            QTest::addRow("%s reviewed", kind) << k << QStringLiteral("update contract set shr='admin', splace='X' where cntr_id=:c")
                                               << QStringLiteral("该合同已被admin审核。");
            QTest::addRow("%s deleted", kind) << k << QStringLiteral("delete from contract where cntr_id=:c") << QStringLiteral("该合同已被其他用户删除。");
            QTest::addRow("%s changed", kind) << k << QStringLiteral("update contract set splace='X' where cntr_id=:c")
                                              << QStringLiteral("该合同已被其他用户修改，对方的修改已保存。");
        }
    }
    void conflictSaysWhatHappened()
    {
        CONTRACT_ENV(env);
        QFETCH(QString, otherSql);
        QFETCH(QString, said);
        const Db &db = env->db;
        const QString no = QStringLiteral("CF-") + QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 1);
        QVERIFY(addContract(db, no));
        kvtest::MessageBoxes boxes;
        boxes.answerYes = false; // "放弃修改并关闭"
        TfrmContractEdit *ed = openContract(no);
        QVERIFY(ed);
        const Db other = kvtest::secondConnection(db, QStringLiteral("cf-other") + QTest::currentDataTag());
        QVERIFY(exec(other, otherSql, {{QStringLiteral("c"), no}}));
        Dataset *contract = ed->form()->dataset();
        contract->edit();
        contract->setValue(QStringLiteral("remark"), QStringLiteral("mine"));
        QVERIFY(!ed->save());
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.last().startsWith(said + QStringLiteral("你所做的修改未被保存。")), qPrintable(boxes.shown.join('|')));
        // Nothing of the refused edit reached the database.
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from contract where cntr_id=:c and remark='mine'"), {{QStringLiteral("c"), no}}), 0);
    }

    // A window that goes away without a save or a discard while a deleted line is hidden does
    // not leave the line hidden for the next window on the contract.
    void hiddenLineNotLeftHidden_data() { kvtest::addDbKinds(); }
    void hiddenLineNotLeftHidden()
    {
        CONTRACT_ENV(env);
        QVERIFY(addContract(env->db, QStringLiteral("GONE-1")));
        kvtest::MessageBoxes boxes;
        boxes.saveChoice = SaveChoice::Discard;
        TfrmContractEdit *ed = openContract(QStringLiteral("GONE-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 2));
        ed->deleteLine();
        QCOMPARE(lines->recordCount(), 2);
        delete ed; // not closed: neither saved nor discarded
        ed = openContract(QStringLiteral("GONE-1"));
        QVERIFY(ed);
        QCOMPARE(ed->lineGrid()->dataset()->recordCount(), 3);
        QCOMPARE(ed->lineGrid()->model()->rowCount(), 3);
        QVERIFY(ed->deletedLineIds().isEmpty());
    }

    void insertLine_data() { kvtest::addDbKinds(); }
    void insertLine()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("INS-1")));
        TfrmContractEdit *ed = openContract(QStringLiteral("INS-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 3));
        ed->insertLine();
        QCOMPARE(lines->num(QStringLiteral("item")), 2.99);
        QCOMPARE(lines->str(QStringLiteral("cntr_id")), QStringLiteral("INS-1"));
        // Shown before line 3, written with the save only.
        QCOMPARE(lines->valueAt(lines->recNo() + 1, lines->fieldIndex(QStringLiteral("item"))).toDouble(), 3.0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id='INS-1'")), 3);
    }

    void deleteContract_data() { kvtest::addDbKinds(); }
    void deleteContract()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        const auto f = addContract(db, QStringLiteral("DEL'1"));
        QVERIFY(f);
        // A purchase line that serves it: refused, naming its contract.
        QVERIFY(kvtest::insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("P-9")}, {QStringLiteral("wxht"), QStringLiteral("DEL'1")},
                                                                {QStringLiteral("item"), 1}}));
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("DEL'1"));
        QVERIFY(ed);
        ed->deleteContract();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("购货合同P-9指向该合同，不能删除。"));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from contract where cntr_id=:c"), {{QStringLiteral("c"), QStringLiteral("DEL'1")}}), 1);
        QVERIFY(exec(db, QStringLiteral("delete from cdetails where cntr_id='P-9'")));

        QPointer<TfrmContractEdit> alive(ed);
        ed->deleteContract();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive || !alive->isVisible());
        const QVariantMap p{{QStringLiteral("c"), QStringLiteral("DEL'1")}};
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from contract where cntr_id=:c"), p), 0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c"), p), 0);
        QCOMPARE(sideRows(db, f->line1) + sideRows(db, f->line2), 0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cntrmark where cntr_id=:c"), p), 0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:c"), p), 0);
        // The shipping document's assortment of the same number stays.
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from assort where invoice_id=:c and category='发票'"), p), 1);
        // Nothing asked about the delivery date after the delete.
        QVERIFY(!boxes.shown.contains(QStringLiteral("默认交货日期没有输入，是否输入？")));
    }

    void approval_data() { kvtest::addDbKinds(); }
    void approval()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("APP-1")));
        QVERIFY(exec(db, QStringLiteral("update yuqi set sp=:on, costmethod='每美元成本', yc=:on, cost=4.0"), {{QStringLiteral("on"), true}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        kvtest::grant(Right::sp);
        kvtest::grant(Right::cksh);
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("APP-1"));
        QVERIFY(ed);
        QAction *approve = ed->commandAction(int(C::Approve));
        QVERIFY(approve->isVisible() && approve->isEnabled());
        QVERIFY(ed->reviewButton()->isVisibleTo(ed) && !ed->withdrawReviewButton()->isVisibleTo(ed));
        // Forecast cost 13,000 / 3,000 = 4.3333 is above 4: a salesman is refused.
        approve->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("该合同的预测成本超过4,请总经理审批"));
        QCOMPARE(one(db, QStringLiteral("select zt from contract where cntr_id='APP-1'")).toString(), QStringLiteral("未审批"));
        // The general manager approves; it is written at once and stays when the window closes
        // without saving.
        session().CurrentUserLevel = 1;
        approve->trigger();
        QCOMPARE(one(db, QStringLiteral("select zt from contract where cntr_id='APP-1'")).toString(), QStringLiteral("已审批"));
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("出口合同(只读)--APP-1"));
        QVERIFY(!ed->reviewButton()->isVisibleTo(ed) && !ed->withdrawReviewButton()->isVisibleTo(ed));
        QVERIFY(!ed->commandAction(int(C::AddLine))->isEnabled());
        // Another person than the approver cannot withdraw.
        QVERIFY(exec(db, QStringLiteral("update contract set spr='李四' where cntr_id='APP-1'")));
        closeQuietly(ed);
        ed = openContract(QStringLiteral("APP-1"));
        QVERIFY(ed);
        boxes.shown.clear();
        ed->commandAction(int(C::Withdraw))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请原审批人李四进行撤消操作。"));
        QCOMPARE(one(db, QStringLiteral("select zt from contract where cntr_id='APP-1'")).toString(), QStringLiteral("已审批"));
        QVERIFY(exec(db, QStringLiteral("update yuqi set sp=:off, yc=:off"), {{QStringLiteral("off"), false}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
    }

    // A reviewer without the modify right sees the contract read-only and still signs it off:
    // the review and its withdrawal are written at once, and closing keeps them. Without the
    // review flag the button stays hidden and a review is refused.
    void reviewReadOnly_data() { kvtest::addDbKinds(); }
    void reviewReadOnly()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("REV-1")));
        // The fixture's person and rights are shared by the tests that follow: put them back.
        const auto rightsBefore = session().PersonRights;
        const auto restore = qScopeGuard([&] {
            session().PersonRights = rightsBefore;
            exec(db, QStringLiteral("update permit set modify=:on where person_id='002' and item='出口合同'"), {{QStringLiteral("on"), true}});
        });
        QVERIFY(exec(db, QStringLiteral("update permit set modify=:off where person_id='002' and item='出口合同'"), {{QStringLiteral("off"), false}}));
        kvtest::grant(Right::cksh);
        kvtest::MessageBoxes boxes;
        const auto reviewer = [&] { return one(db, QStringLiteral("select shr from contract where cntr_id='REV-1'")).toString().trimmed(); };
        TfrmContractEdit *ed = openContract(QStringLiteral("REV-1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(ed->isReadOnly());
        QVERIFY(ed->reviewButton()->isVisibleTo(ed));
        QTest::mouseClick(ed->reviewButton(), Qt::LeftButton);
        QCOMPARE(reviewer(), session().CurrentUserName);
        QVERIFY(ed->withdrawReviewButton()->isVisibleTo(ed) && !ed->reviewButton()->isVisibleTo(ed));
        QVERIFY(boxes.shown.isEmpty());
        QTest::keyClick(ed, Qt::Key_Escape);
        ed->close();
        QCOMPARE(reviewer(), session().CurrentUserName);
        // Withdrawn by the reviewer, at once as well.
        ed = openContract(QStringLiteral("REV-1"));
        QVERIFY(ed);
        QTest::mouseClick(ed->withdrawReviewButton(), Qt::LeftButton);
        QCOMPARE(reviewer(), QString());
        QVERIFY(ed->reviewButton()->isVisibleTo(ed));
        closeQuietly(ed);
        // Without the review flag: refused, nothing written.
        session().PersonRights.fill(false);
        ed = openContract(QStringLiteral("REV-1"));
        QVERIFY(ed);
        QVERIFY(!ed->reviewButton()->isVisibleTo(ed));
        ed->reviewButton()->click(); // the command reached another way than the hidden button
        QCOMPARE(boxes.shown.value(0), QStringLiteral("您没有审核的权限。"));
        QCOMPARE(reviewer(), QString());
    }

    void proformaHasNoApproval_data() { kvtest::addDbKinds(); }
    void proformaHasNoApproval()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("PI-1"), QStringLiteral("形式发票")));
        QVERIFY(exec(db, QStringLiteral("update yuqi set sp=:on"), {{QStringLiteral("on"), true}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        kvtest::grant(Right::sp);
        TfrmContractEdit *ed = openContract(QStringLiteral("PI-1"));
        QVERIFY(ed);
        QCOMPARE(ed->kind().moduleCode, 11);
        QVERIFY(!ed->commandAction(int(C::Approve))->isVisible());
        QVERIFY(!ed->commandAction(int(C::Withdraw))->isVisible());
        QCOMPARE(ed->windowTitle(), QStringLiteral("合同管理"));
        QVERIFY(exec(db, QStringLiteral("update yuqi set sp=:off"), {{QStringLiteral("off"), false}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
    }

    // The cost forecast from the "…" of the header's cost fields: the purchase-side and profit
    // figures only with caigou, the totals with yingkui; the close check on freight without
    // its RMB value; the print shows what the window shows.
    void costWindow_data() { kvtest::addDbKinds(); }
    void costWindow()
    {
        CONTRACT_ENV(env);
        QVERIFY(addContract(env->db, QStringLiteral("COST-1")));
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("COST-1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        Dataset *c = ed->form()->dataset();
        const int level = session().CurrentUserLevel;
        session().CurrentUserLevel = 2; // not the general manager
        auto restoreLevel = qScopeGuard([level] { session().CurrentUserLevel = level; });
        kvtest::grant(Right::caigou, session().PersonRights[size_t(Right::yingkui)] = false);
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            auto *w = qobject_cast<TfrmCntrCost *>(QApplication::activeModalWidget());
            if (!w)
                return;
            auto closeAfter = qScopeGuard([w] {
                if (w->isVisible())
                    w->reject();
            });
            opened = true;
            // Without caigou: no purchase figures, no profit; without yingkui: no totals.
            for (const char *f : {"ghamt", "yccost", "cost", "实际盈亏", "预计盈亏合计"})
                QVERIFY2(!w->form()->control(QString::fromUtf8(f))->isVisibleTo(w), f);
            for (const char *f : {"amount", "折人民币", "freight", "佣金人民币"})
                QVERIFY2(w->form()->control(QString::fromUtf8(f))->isVisibleTo(w), f);
            kvtest::shoot(w, QStringLiteral("cntrcost"));
            w->reject();
        });
        QAbstractButton *costButton = ed->form()->button(QStringLiteral("yccost"));
        QVERIFY(costButton && costButton->isEnabled());
        QTest::mouseClick(costButton, Qt::LeftButton);
        QVERIFY(opened);

        // With both flags every figure shows; freight without its RMB value keeps it open.
        kvtest::grant(Right::caigou, session().PersonRights[size_t(Right::yingkui)] = true);
        c->setValue(QStringLiteral("freight"), 500);
        c->setValue(QStringLiteral("frtcurency"), QStringLiteral("USD"));
        {
            TfrmCntrCost w(ed, c, [ed] { ed->CalculateCost(); }, false);
            for (const char *f : {"ghamt", "yccost", "预计盈亏合计", "实际盈亏合计"})
                QVERIFY2(w.form()->control(QString::fromUtf8(f))->isVisibleTo(&w), f);
            w.reject();
            QCOMPARE(boxes.shown.value(0), QStringLiteral("请输入折人民币运费."));
            QVERIFY(w.result() != QDialog::Rejected || !boxes.shown.isEmpty());
            c->setValue(QStringLiteral("frtrmb"), 3500);
            boxes.shown.clear();
            w.reject();
            QVERIFY(boxes.shown.isEmpty());
        }
        // The print with and without the purchase side.
        auto printed = [c](bool caigou, bool totals) {
            report::PreparedReport pages;
            QString error;
            const QString layout = qEnvironmentVariable("KORVALIS_SOURCE_DIR", QStringLiteral(".")) + QStringLiteral("/templates/report/cntrcost.xml");
            if (!prepareContractCost(layout, c, {{QStringLiteral("cg"), caigou ? QStringLiteral("1") : QStringLiteral("0")},
                                                 {QStringLiteral("yk"), totals ? QStringLiteral("1") : QStringLiteral("0")}},
                                     &pages, &error))
                return QStringLiteral("error: ") + error;
            QStringList texts;
            for (const report::Page &page : pages.pages)
                for (const report::PageItem &item : page.items)
                    texts << item.text;
            return texts.join(QLatin1Char('|'));
        };
        const QString all = printed(true, true);
        QVERIFY2(all.contains(QStringLiteral("出口合同成本测算")) && all.contains(QStringLiteral("购货合同金额"))
                     && all.contains(QStringLiteral("实际盈亏合计：")),
                 qPrintable(all));
        const QString sales = printed(false, false);
        QVERIFY(sales.contains(QStringLiteral("合同金额美元净价")));
        QVERIFY(!sales.contains(QStringLiteral("购货合同金额")));
        QVERIFY(!sales.contains(QStringLiteral("实际盈亏合计：")));
        QCOMPARE(exportCostHiddenFields(true, true), QStringList());
        closeQuietly(ed);
    }

    // "制作要求" on a line without requirements: the window makes them with the record, the
    // save writes them under the line's id, a discard leaves nothing.
    void requirements_data() { kvtest::addDbKinds(); }
    void requirements()
    {
        CONTRACT_ENV(env);
        const Db &db = env->db;
        const auto f = addContract(db, QStringLiteral("REQ-1"));
        QVERIFY(f);
        kvtest::MessageBoxes boxes;
        const auto requirementsOfLine3 = [&] {
            return kvtest::countOf(db, QStringLiteral("select count(*) from orderdetails where id=:id"), {{QStringLiteral("id"), f->line3}});
        };
        for (bool save : {false, true}) {
            TfrmContractEdit *ed = openContract(QStringLiteral("REQ-1"));
            QVERIFY(ed);
            ed->show();
            QVERIFY(QTest::qWaitForWindowExposed(ed));
            QVERIFY(goToItem(ed->lineGrid()->dataset(), 3));
            bool opened = false;
            QTimer::singleShot(0, this, [&] {
                auto *w = QApplication::activeModalWidget();
                if (!w || w->objectName().isEmpty())
                    return;
                opened = w->windowTitle().contains(QStringLiteral("订单要求"));
                kvtest::shoot(w, QStringLiteral("contract-requirements"));
                w->close();
            });
            QVERIFY(ed->runCommand(int(C::Requirements)));
            QVERIFY2(opened, qPrintable(boxes.shown.join(QLatin1Char('|'))));
            QVERIFY(ed->isDirty());
            QCOMPARE(requirementsOfLine3(), 0); // held with the record
            if (save) {
                QVERIFY(ed->save());
                QCOMPARE(requirementsOfLine3(), 1);
            }
            closeQuietly(ed);
            QCOMPARE(requirementsOfLine3(), save ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestContractEditor)
#include "test_contracteditor.moc"
