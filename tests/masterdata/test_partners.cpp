// The customer editor and what the partner editors decide without windows: state, close
// checks, history within the reference scope, delete, quick inquiry.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/globals.h"
#include "forms/form.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/partnerdialogs.h"
#include "masterdata/partners/partnerlogic.h"
#include "shell/messages.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/testdb.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>

using namespace kv;
using namespace kv::partners;
using shelltest::u;

namespace {

ItemRights rightsWith(bool modify, const QString &scope)
{
    ItemRights r;
    r.item = u("客户");
    r.found = r.enter = r.granted = true;
    r.modify = r.newRight = r.exportRight = modify;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

using Boxes = kvtest::MessageBoxes;

int count(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0).toInt() : -1;
}

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0) : QVariant();
}

// Customers C1 (张三, 业务一部) and C9 (deletable), with documents and satellites:
//   CK1 (C1, 张三, 业务一部): G1 line 1 amount 100, G2 line 2 amount 50; two purchase contracts
//   supply G1 line 1 at 2.00 and 3.00. CK2 (C1, 赵六, 业务二部): G3 amount 30.
//   FP1 (C1, 张三): 500 receivable, nothing received; FP2 (C1, 张三): 400, received 200 + 100.
//   BJ1 (C1, 张三): two quotation lines.
bool fill(const Db &db)
{
    if (!shelltest::seedPersons(db))
        return false;
    using kvtest::insert;
    const auto cust = [&](const char *id, const char *salesman, const char *depart) {
        return insert(db, u("customer"), {{u("cust_id"), u(id)}, {u("customer"), u(id) + u(" Ltd")}, {u("fenlei"), u("客户")},
                                          {u("catrgory"), u("国外客户")}, {u("xifeng"), u("重要客户")},
                                          {u("salesman"), u(salesman)}, {u("depart"), u(depart)}});
    };
    if (!cust("C1", "张三", "业务一部") || !cust("C'9", "张三", "业务一部") || !cust("S1", "张三", "业务一部"))
        return false;
    const auto contract = [&](const char *id, const char *type, const char *custId, const char *salesman,
                              const char *depart, const char *wxht) {
        return insert(db, u("contract"), {{u("cntr_id"), u(id)}, {u("cntr_type"), u(type)}, {u("cust_id"), u(custId)},
                                          {u("salesman"), u(salesman)}, {u("depart"), u(depart)}, {u("wxht"), u(wxht)}});
    };
    const auto line = [&](const char *cntr, const char *gsitem, int xvhao, double price, double amount) {
        return insert(db, u("cdetails"), {{u("cntr_id"), u(cntr)}, {u("gsitem"), u(gsitem)}, {u("xvhao"), xvhao},
                                          {u("unitprice"), price}, {u("quantity"), 10.0}, {u("amount"), amount}});
    };
    if (!contract("CK1", "出口合同", "C1", "张三", "业务一部", "") || !line("CK1", "G1", 1, 10, 100)
        || !line("CK1", "G2", 2, 5, 50) || !contract("CK2", "出口合同", "C1", "赵六", "业务二部", "")
        || !line("CK2", "G3", 3, 3, 30) || !contract("GH1", "购货合同", "S1", "张三", "业务一部", "CK1")
        || !line("GH1", "G1", 1, 2, 20) || !contract("GH2", "购货合同", "S1", "张三", "业务一部", "CK1")
        || !line("GH2", "G1", 1, 3, 30))
        return false;
    if (!insert(db, u("document"), {{u("invoice_id"), u("FP1")}, {u("cust_id"), u("C1")}, {u("salesman"), u("张三")},
                                    {u("depart"), u("业务一部")}, {u("totalamt"), 500.0}})
        || !insert(db, u("document"), {{u("invoice_id"), u("FP2")}, {u("cust_id"), u("C1")}, {u("salesman"), u("张三")},
                                       {u("depart"), u("业务一部")}, {u("totalamt"), 400.0}})
        || !insert(db, u("sfmx"), {{u("invoice_id"), u("FP2")}, {u("descriptio"), u("结汇款")}, {u("amount"), 200.0}})
        || !insert(db, u("sfmx"), {{u("invoice_id"), u("FP2")}, {u("descriptio"), u("结汇款")}, {u("amount"), 100.0}}))
        return false;
    if (!insert(db, u("price"), {{u("pricelist_id"), u("BJ1")}, {u("cust_id"), u("C1")}, {u("salesman"), u("张三")},
                                 {u("depart"), u("业务一部")}, {u("category"), u("报价")}})
        || !insert(db, u("pricelst"), {{u("pricelist_id"), u("BJ1")}, {u("gsitem"), u("G1")}, {u("item"), 1}})
        || !insert(db, u("pricelst"), {{u("pricelist_id"), u("BJ1")}, {u("gsitem"), u("G2")}, {u("item"), 2}}))
        return false;
    // Satellites of C'9 in every table, and a forwarder link naming it from another partner.
    const QVariantMap k{{u("cust_id"), u("C'9")}};
    for (const char *t : {"activity", "opportunity", "contactor", "custbank", "complaint", "custmark", "custpicture",
                          "equipment", "freight", "custagent"})
        if (!insert(db, u(t), k))
            return false;
    return insert(db, u("custagent"), {{u("cust_id"), u("C1")}, {u("shipagent_id"), u("C'9")}});
}

struct Env {
    Db db;
    std::unique_ptr<TdtmdlBusiness> business;
    std::unique_ptr<TdtmdlDocument> document;
};

Env *envFor(const QString &kind, QString *why)
{
    static QHash<QString, Env *> envs;
    if (Env *e = envs.value(kind)) {
        dtmdlBusiness = e->business.get();
        dtmdlDocument = e->document.get();
        return e;
    }
    auto db = kvtest::dbForRow(why);
    if (!db)
        return nullptr;
    if (!fill(*db)) {
        *why = u("the fixture could not be written");
        return nullptr;
    }
    auto *e = new Env{*db, std::make_unique<TdtmdlBusiness>(), std::make_unique<TdtmdlDocument>()};
    DbError err;
    if (!e->business->DataModuleCreate(*db, &err) || !e->document->DataModuleCreate(*db, &err)) {
        *why = err.message + err.cause;
        return nullptr;
    }
    dtmdlBusiness = e->business.get();
    dtmdlDocument = e->document.get();
    shelltest::PersonList persons(*db);
    persons.signIn(u("002"));
    envs.insert(kind, e);
    return e;
}

} // namespace

#define PARTNER_ENV(var)                                                           \
    QString why_;                                                                  \
    Env *var = envFor(QTest::currentDataTag(), &why_);                             \
    if (!var) {                                                                    \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));              \
        QSKIP(qPrintable(why_));                                                   \
    }

class TestPartners : public QObject {
    Q_OBJECT
private slots:
    // ---- decisions without windows -------------------------------------------------------

    void state_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("view");
        QTest::addColumn<QString>("expected"); // read-only, lock, unlock as "rlu" with '-'
        QTest::newRow("no right") << false << u("全部") << u("业务一部") << u("张三") << false << false << u("r--");
        QTest::newRow("all") << true << u("全部") << u("业务二部") << u("赵六") << false << false << u("-l-");
        QTest::newRow("all, locked") << true << u("全部") << u("业务二部") << u("赵六") << true << false << u("r-u");
        QTest::newRow("dept, in") << true << u("本部门") << u("业务一部") << u("赵六") << false << false << u("-l-");
        QTest::newRow("dept, out") << true << u("本部门") << u("业务二部") << u("张三") << false << false << u("r--");
        QTest::newRow("dept, out, locked") << true << u("本部门") << u("业务二部") << u("张三") << true << false << u("r--");
        QTest::newRow("own, in, locked") << true << u("本人") << u("业务二部") << u("张三") << true << false << u("r-u");
        QTest::newRow("own, out") << true << u("本人") << u("业务一部") << u("李四") << false << false << u("r--");
        QTest::newRow("unknown scope") << true << u("部分") << u("业务一部") << u("张三") << false << false << u("r--");
        QTest::newRow("view") << true << u("全部") << u("业务一部") << u("张三") << false << true << u("r--");
    }
    void state()
    {
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, locked);
        QFETCH(bool, view);
        QFETCH(QString, expected);
        forms::GuardContext ctx{rightsWith(modify, scope), u("业务一部"), u("张三"), false};
        const EditorState s = editorState(ctx, {QString(), depart, salesman}, locked, view, u("客户管理"));
        const QString got = QString(s.readOnly ? u("r") : u("-")) + (s.lockEnabled ? u("l") : u("-"))
                            + (s.unlockEnabled ? u("u") : u("-"));
        QCOMPARE(got, expected);
        QCOMPARE(s.caption, s.readOnly ? u("客户管理(只读)") : u("客户管理"));
    }

    void unlockByLevel()
    {
        QVERIFY(mayUnlock(0));
        QVERIFY(mayUnlock(1));
        QVERIFY(!mayUnlock(2));
        QVERIFY(!mayUnlock(3));
    }

    void closeChecks()
    {
        QCOMPARE(customerCloseChecks(u("国外客户"), u("客户"), u("大客户")), QStringList());
        QCOMPARE(customerCloseChecks(u(" "), u("客户"), QString()), (QStringList{u("请输入性质"), u("请输入细分类")}));
        QCOMPARE(customerCloseChecks({}, {}, {}).size(), 3);
    }

    // ---- history within the reference scope ---------------------------------------------------

    void history_data() { kvtest::addDbKinds(); }
    void history()
    {
        PARTNER_ENV(env);
        struct Case { QString scope; int contractRows; double amount; };
        for (const Case &c : {Case{u("全部"), 3, 180}, Case{u("本部门"), 2, 150}, Case{u("本人"), 2, 150}, Case{QString(), 2, 150}}) {
            const BoundSql q = customerContractHistory(u("c1"), c.scope);
            Dataset d(env->db);
            d.setSql(q.sql);
            for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
                d.setParam(it.key(), it.value());
            QVERIFY2(d.open(), qPrintable(d.lastError().cause));
            QCOMPARE(d.recordCount(), c.contractRows);
            double sum = 0;
            for (int r = 0; r < d.recordCount(); ++r)
                sum += d.valueAt(r, d.fieldIndex(u("金额"))).toDouble();
            QCOMPARE(sum, c.amount);
            QVERIFY(d.locate(u("gsitem"), u("G1")));
            QCOMPARE(d.num(u("ghprice")), 3.0);  // the supplying purchase line's price, once
            QVERIFY(d.locate(u("gsitem"), u("G2")));
            QVERIFY(d.isNull(u("ghprice")));     // no purchase line supplies it
        }

        const BoundSql s = customerShipmentHistory(u("C1"), u("全部"));
        Dataset ship(env->db);
        ship.setSql(s.sql);
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            ship.setParam(it.key(), it.value());
        QVERIFY(ship.open());
        QVERIFY(ship.locate(u("外销发票"), u("FP1")));
        QCOMPARE(ship.num(u("已收金额")), 0.0);
        QVERIFY(!ship.isNull(u("已收金额")));
        QVERIFY(ship.locate(u("外销发票"), u("FP2")));
        QCOMPARE(ship.num(u("已收金额")), 300.0);

        const BoundSql p = customerQuotationHistory(u("C1"), u("本人"));
        Dataset quotes(env->db);
        quotes.setSql(p.sql);
        for (auto it = p.params.cbegin(); it != p.params.cend(); ++it)
            quotes.setParam(it.key(), it.value());
        QVERIFY(quotes.open());
        QCOMPARE(quotes.recordCount(), 2);
    }

    // ---- delete -------------------------------------------------------------------------------

    void deletePartner_data() { kvtest::addDbKinds(); }
    void deletePartner()
    {
        PARTNER_ENV(env);
        DbError err;
        const auto named = documentsNaming(env->db, u("c1"), &err);
        QVERIFY(named);
        QCOMPARE(*named, (QStringList{u("报价单"), u("合同"), u("出运单证")}));
        QCOMPARE(stillNamedText(*named), u("该客户还有报价单、合同、出运单证使用，不能删除。"));
        QCOMPARE(documentsNaming(env->db, u("C'9"), &err)->size(), 0);

        {
            Transaction tx(env->db);
            QVERIFY(deletePartnerRows(env->db, u("C'9"), &err));
            QVERIFY(tx.commit());
        }
        for (const char *t : {"activity", "opportunity", "contactor", "custbank", "complaint", "custmark", "custpicture",
                              "equipment", "freight", "custagent", "customer"})
            QCOMPARE(count(env->db, u("select count(*) from %1 where cust_id=:k").arg(u(t)), {{u("k"), u("C'9")}}), 0);
        QCOMPARE(count(env->db, u("select count(*) from custagent where shipagent_id=:k"), {{u("k"), u("C'9")}}), 0);
        QCOMPARE(count(env->db, u("select count(*) from customer where cust_id='C1'")), 1);
    }

    // ---- quick inquiry ------------------------------------------------------------------------

    void quickInquiry_data() { kvtest::addDbKinds(); }
    void quickInquiry()
    {
        PARTNER_ENV(env);
        const ItemRights may = rightsWith(true, u("全部"));
        const QDate today(2026, 5, 6);
        const int before = count(env->db, u("select count(*) from price"));
        auto run = [&](const QString &number, const QString &price, const ItemRights &r) {
            return createQuickInquiry(env->db, {number, u("G1"), u("杯子"), price, u("个"), u("S1")}, r, today);
        };
        QCOMPARE(run(u("XJ1"), u("1"), rightsWith(false, u("全部"))).status, QuickInquiryResult::NoRight);
        QuickInquiryResult r = run(u("bj1"), u("1"), may);
        QCOMPARE(r.status, QuickInquiryResult::Duplicate);
        QCOMPARE(r.message, u("该询价单号已存在，请更换号码"));
        r = run(u("XJ1"), u("12.5a"), may);
        QCOMPARE(r.status, QuickInquiryResult::BadPrice);
        QCOMPARE(r.message, u("单价错误。"));
        QCOMPARE(count(env->db, u("select count(*) from price")), before);

        r = run(u(" xj1 "), u("12.5"), may);
        QCOMPARE(r.status, QuickInquiryResult::Created);
        QCOMPARE(r.key, u("XJ1"));
        QCOMPARE(one(env->db, u("select category from price where pricelist_id='XJ1'")).toString(), u("询价"));
        QCOMPARE(one(env->db, u("select cust_id from price where pricelist_id='XJ1'")).toString(), u("S1"));
        QCOMPARE(one(env->db, u("select zt from price where pricelist_id='XJ1'")).toString(), u("未审批"));
        QCOMPARE(count(env->db, u("select count(*) from pricelst where pricelist_id='XJ1'")), 1);
        QCOMPARE(one(env->db, u("select unitprice from pricelst where pricelist_id='XJ1'")).toDouble(), 12.5);
        QCOMPARE(one(env->db, u("select gsitem from pricelst where pricelist_id='XJ1'")).toString(), u("G1"));
        QCOMPARE(one(env->db, u("select unit from pricelst where pricelist_id='XJ1'")).toString(), u("个"));
    }

    // ---- the editor ---------------------------------------------------------------------------

    void editor_data() { kvtest::addDbKinds(); }
    void editor()
    {
        PARTNER_ENV(env);
        Boxes boxes;
        auto *ed = TfrmCustomerEdit::open(nullptr, u("c1"), TfrmCustomerEdit::Mode::Edit);
        QVERIFY(ed);
        QPointer<TfrmCustomerEdit> alive(ed);
        QVERIFY(!ed->isReadOnly()); // 张三 may change every customer
        QCOMPARE(ed->windowTitle(), u("客户管理"));
        QCOMPARE(ed->historyDataset(4)->recordCount(), 2); // no reference row: his own contracts only
        QCOMPARE(ed->pages()->count(), 11);
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            QTest::qWait(50);
            ed->grab().save(u("/tmp/customer-%1.png").arg(QTest::currentDataTag()));
            ed->showPage(4);
            ed->grab().save(u("/tmp/customer-contracts.png"));
            ed->showPage(9);
            ed->grab().save(u("/tmp/customer-marks.png"));
            ed->showPage(0);
        }
        Dataset *customer = dtmdlBusiness->dataset(u("adodtstCustomer"));

        // Main panel, two satellites and a shipping mark, saved together.
        auto *name = ed->form()->controlAs<QLineEdit>(u("customer"));
        name->setText(u("C1 Trading"));
        emit name->editingFinished();
        ed->showPage(0);
        ed->addRow();
        Dataset *activity = dtmdlBusiness->dataset(u("adodtstActivity"));
        activity->setValue(u("subject"), u("寄样"));
        activity->post();
        ed->showPage(8);
        ed->addRow();
        dtmdlBusiness->dataset(u("adodtstComplaint"))->setValue(u("description"), u("破损"));
        auto *addMark = ed->findChild<QToolButton *>(u("btnAddMark2"));
        QVERIFY(addMark);
        addMark->click();
        dtmdlBusiness->dataset(u("adoMark2"))->setValue(u("description"), u("MADE IN CHINA"));
        QVERIFY(ed->isDirty());
        QVERIFY(ed->save());
        QCOMPARE(one(env->db, u("select customer from customer where cust_id='C1'")).toString(), u("C1 Trading"));
        QCOMPARE(count(env->db, u("select count(*) from activity where cust_id='C1' and subject=:s"), {{u("s"), u("寄样")}}), 1);
        QCOMPARE(count(env->db, u("select count(*) from complaint where cust_id='C1'")), 1);
        QCOMPARE(one(env->db, u("select leibie from custmark where cust_id='C1' and description='MADE IN CHINA'")).toInt(), 2);

        // A row changed by another user: nothing is written, the edits stay, the window too.
        name->setText(u("C1 Trading Co"));
        emit name->editingFinished();
        activity->first();
        activity->setValue(u("subject"), u("再次寄样"));
        activity->post();
        Db other = kvtest::secondConnection(env->db, u("other-") + QTest::currentDataTag());
        QVERIFY(other.exec(u("update activity set chance='x' where cust_id='C1'"), {}).has_value());
        QVERIFY(!ed->save());
        QVERIFY(boxes.shown.last().contains(u("联系活动")));
        QCOMPARE(one(env->db, u("select customer from customer where cust_id='C1'")).toString(), u("C1 Trading"));
        QCOMPARE(customer->str(u("customer")), u("C1 Trading Co"));
        QVERIFY(ed->isDirty());
        ed->discard();

        // Lock: read-only with unlock only; 张三 (业务员) may not unlock.
        ed->lockRecord();
        QVERIFY(ed->isReadOnly());
        QVERIFY(!ed->action(u("tlbtSP"))->isEnabled());
        QVERIFY(ed->action(u("tlbtUnSP"))->isEnabled());
        const int before = boxes.shown.size();
        ed->unlockRecord();
        QCOMPARE(boxes.shown.value(before), u("您不能解除锁定，请与总经理联系"));
        QVERIFY(ed->isReadOnly());
        CurrentUserLevel = 1;
        ed->unlockRecord();
        CurrentUserLevel = 3;
        QVERIFY(!ed->isReadOnly());

        // Closing with an empty 细分类 stays open with the Part's message.
        customer->setValue(u("xifeng"), QString());
        QVERIFY(!ed->close());
        QCOMPARE(boxes.shown.last(), u("请输入细分类"));
        customer->setValue(u("xifeng"), u("大客户"));
        QVERIFY(ed->close()); // saves on close
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(one(env->db, u("select xifeng from customer where cust_id='C1'")).toString(), u("大客户"));

        // View mode: read-only, no save, closing writes nothing and checks nothing.
        auto *view = TfrmCustomerEdit::open(nullptr, u("C1"), TfrmCustomerEdit::Mode::View);
        QVERIFY(view);
        QVERIFY(view->isReadOnly());
        QVERIFY(!view->action(u("btnSave"))->isEnabled());
        QCOMPARE(view->windowTitle(), u("客户管理(只读)"));
        customer->setValue(u("xifeng"), QString());
        QVERIFY(view->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(one(env->db, u("select xifeng from customer where cust_id='C1'")).toString(), u("大客户"));
    }
};

QTEST_MAIN(TestPartners)
#include "test_partners.moc"
