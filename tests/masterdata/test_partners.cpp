// The partner editors (customers, suppliers, service providers) and what they decide without
// windows: state, close checks, history within the reference scope, delete, quick inquiry.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/picktarget.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/partnerdialogs.h"
#include "masterdata/partners/kinds.h"
#include "masterdata/partners/partnerlogic.h"
#include "masterdata/partners/shipagentedit.h"
#include "masterdata/partners/supplieredit.h"
#include "masterdata/pictures/picturebrowser.h"
#include "forms/messages.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTest>

using namespace kv;
using namespace kv::partners;

namespace {

// Builds the rights record for the item 客户 that the editor-state, quick inquiry and provider tests
// pass in. Entering is granted in each case and the view scope stays at ScopeAll, so a result can
// differ through the modify flag and the modify scope alone. The new and export rights follow
// modify: rightsWith(false, 全部) is a user who may look at everything and create nothing.
ItemRights rightsWith(bool modify, const QString &scope)
{
    ItemRights r;
    r.item = QStringLiteral("客户");
    r.found = r.enter = r.granted = true;
    r.modify = r.newRight = r.exportRight = modify;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

using Boxes = kvtest::MessageBoxes;

// Reads the first column of the first row as a number. A statement that fails or gives no row
// yields -1, so a check against 0 also proves that the query itself ran, which matters for the
// checks that nothing is left after a delete.
int count(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0).toInt() : -1;
}

// Reads a single value, or an invalid QVariant when the statement fails or finds no row. Such a
// variant turns into an empty string or 0, so a comparison with a non-empty value proves at the
// same time that the row exists.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0) : QVariant();
}

// Suppliers and service providers (张三 may change suppliers and providers, all records):
//   S2 (供应商, 张三): inquiries XJ0 (张三), XJ8 (李四, 业务一部), XJ9 (赵六, 业务二部), one line
//   each; purchase contracts GH5 (张三, G5 at 4.00 per 一) and GH6 (赵六, 业务二部, G6 at 1.00 per
//   一), shipped on FP3 (张三: 100 of G5, payable 400) and FP4 (赵六: 50 of G6, payable 50); a
//   commodity and a payment name it too.
//   S'8 (供应商, 张三): a bank row and an activity, named by nothing.
//   P1 (服务商, 张三): named by nothing. P2 (服务商): forwarder of FP3, courier of a sample.
bool fillSuppliers(const Db &db)
{
    using kvtest::insert;
    // The permits go to person 002, whom envFor() signs in. With modify scope 全部 on suppliers and
    // providers the editors under test open writable, and the read-only cases then have to take
    // the right away on purpose.
    if (!shelltest::addPermits(db, QStringLiteral("002"), {{"供货商", 30, 28, true, "全部"}, {"服务商", 31, 28, true, "全部"},
                                              {"询价单", 10, 8, true, "全部"}}))
        return false;
    // The name is built from the key, so S2 is called "S2 工厂"; complaintParty() looks for exactly
    // that text in the complaint grid, and providerEditor() looks for the telephone 0574-1. The
    // key S'8 holds a quote, which would break any statement that pasted the key into its SQL text
    // instead of binding it.
    const auto partner = [&](const char *id, const char *fenlei, const char *xifeng) {
        return insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("customer"), QString::fromUtf8(id) + QStringLiteral(" 工厂")}, {QStringLiteral("brief"), QString::fromUtf8(id)},
                                          {QStringLiteral("fenlei"), QString::fromUtf8(fenlei)}, {QStringLiteral("catrgory"), QStringLiteral("国内客户")}, {QStringLiteral("xifeng"), QString::fromUtf8(xifeng)},
                                          {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("tel"), QStringLiteral("0574-1")}});
    };
    if (!partner("S2", "供应商", "产品供应商") || !partner("S'8", "供应商", "材料供应商") || !partner("P1", "服务商", "货代船代")
        || !partner("P2", "服务商", "快件公司"))
        return false;
    // Writes an inquiry of S2 as a header in price and one line in pricelst. Category 询价 tells it
    // from a quotation, which lives in the same two tables. Salesman and department are the parts
    // that vary, because the reference scope filters on them.
    const auto inquiry = [&](const char *id, const char *salesman, const char *depart) {
        return insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(id)}, {QStringLiteral("cust_id"), QStringLiteral("S2")}, {QStringLiteral("category"), QStringLiteral("询价")},
                                       {QStringLiteral("salesman"), QString::fromUtf8(salesman)}, {QStringLiteral("depart"), QString::fromUtf8(depart)}})
            && insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(id)}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G5")}, {QStringLiteral("unitprice"), 4.0}});
    };
    const auto purchase = [&](const char *id, const char *salesman, const char *depart, const char *item, double price) {
        return insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QString::fromUtf8(id)}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")}, {QStringLiteral("cust_id"), QStringLiteral("S2")},
                                          {QStringLiteral("salesman"), QString::fromUtf8(salesman)}, {QStringLiteral("depart"), QString::fromUtf8(depart)}, {QStringLiteral("wxht"), QStringLiteral("CK1")},
                                          {QStringLiteral("fkqx"), 10.0}})
            && insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QString::fromUtf8(id)}, {QStringLiteral("xvhao"), 5}, {QStringLiteral("gsitem"), QString::fromUtf8(item)}, {QStringLiteral("unitprice"), price},
                                          {QStringLiteral("punit"), QStringLiteral("一")}, {QStringLiteral("quantity"), 100.0}, {QStringLiteral("amount"), price * 100}});
    };
    // Writes a shipment with one line that leads back to its purchase contract through ps_id, the
    // item and line number 5. The payable is the shipped quantity at the contract's price: 100 ×
    // 4.00 = 400 for FP3 and 50 × 1.00 = 50 for FP4. The buyer is C7, so neither shipment enters
    // the histories of C1.
    const auto shipped = [&](const char *inv, const char *salesman, const char *depart, const char *ps, const char *item, double qty) {
        return insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QString::fromUtf8(inv)}, {QStringLiteral("cust_id"), QStringLiteral("C7")}, {QStringLiteral("salesman"), QString::fromUtf8(salesman)},
                                          {QStringLiteral("depart"), QString::fromUtf8(depart)}, {QStringLiteral("shipment"), QDate(2024, 3, 1)}})
            && insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QString::fromUtf8(inv)}, {QStringLiteral("xvhao"), 5}, {QStringLiteral("order_id"), QStringLiteral("CK1")}, {QStringLiteral("ps_id"), QString::fromUtf8(ps)},
                                         {QStringLiteral("gsitem"), QString::fromUtf8(item)}, {QStringLiteral("supplier_id"), QStringLiteral("S2")}, {QStringLiteral("quantity"), qty}});
    };
    // Each step runs only when the one before it succeeded, so the first failed write makes the
    // whole fixture fail. The payment row of 100 on FP3 and GH5 is what later turns the payable of
    // 400 into 100 paid and 300 open in the supplier editor.
    return inquiry("XJ0", "张三", "业务一部") && inquiry("XJ8", "李四", "业务一部") && inquiry("XJ9", "赵六", "业务二部")
        && purchase("GH5", "张三", "业务一部", "G5", 4.0) && purchase("GH6", "赵六", "业务二部", "G6", 1.0)
        && shipped("FP3", "张三", "业务一部", "GH5", "G5", 100) && shipped("FP4", "赵六", "业务二部", "GH6", "G6", 50)
        && insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("G5")}, {QStringLiteral("cust_id"), QStringLiteral("S2")}})
        && insert(db, QStringLiteral("sfmx"), {{QStringLiteral("cust_id"), QStringLiteral("S2")}, {QStringLiteral("invoice_id"), QStringLiteral("FP3")}, {QStringLiteral("cntr_id"), QStringLiteral("GH5")}, {QStringLiteral("amount"), 100.0}})
        && db.exec(QStringLiteral("update document set shipagent_id = 'P2' where invoice_id = 'FP3'")).has_value()
        && insert(db, QStringLiteral("sample"), {{QStringLiteral("bianhao"), QStringLiteral("YP1")}, {QStringLiteral("post_id"), QStringLiteral("P2")}})
        && insert(db, QStringLiteral("custbank"), {{QStringLiteral("cust_id"), QStringLiteral("S'8")}, {QStringLiteral("bank"), QStringLiteral("工商银行")}})
        && insert(db, QStringLiteral("activity"), {{QStringLiteral("cust_id"), QStringLiteral("S'8")}, {QStringLiteral("subject"), QStringLiteral("验厂")}, {QStringLiteral("finish"), false}, {QStringLiteral("tixin"), false}});
}

// Answers the next modal dialog (a contact, a served customer, a quick inquiry) when it shows.
template <class Dialog>
void whenShown(std::function<void(Dialog *)> answer)
{
    // Must be called before the statement that opens the dialog. That statement blocks in the
    // dialog's own event loop, and the zero timer fires inside this loop, when the dialog is
    // already the active modal widget. If a widget of another class is active then, the answer is
    // not run and nothing closes that widget.
    QTimer::singleShot(0, [answer] {
        if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
            answer(d);
    });
}

// Enters text as a user who then leaves the field. The check on the control returns from this
// helper alone, so a field name that does not exist marks the test as failed while the calling
// test function goes on.
void typeInto(forms::Form *form, const QString &field, const QString &text)
{
    auto *edit = form->controlAs<QLineEdit>(field);
    QVERIFY2(edit, qPrintable(field));
    // setText() does not emit editingFinished, so the signal is sent by hand on the next line.
    // Without it a handler that waits for the end of editing would not see the new text.
    edit->setText(text);
    emit edit->editingFinished();
}

// Customers C1 (张三, 业务一部) and C9 (deletable), with documents and satellites:
//   CK1 (C1, 张三, 业务一部): G1 line 1 amount 100, G2 line 2 amount 50; two purchase contracts
//   supply G1 line 1 at 2.00 and 3.00. CK2 (C1, 赵六, 业务二部): G3 amount 30.
//   FP1 (C1, 张三): 500 receivable, nothing received; FP2 (C1, 张三): 400, received 200 + 100.
//   BJ1 (C1, 张三): two quotation lines.
bool fill(const Db &db)
{
    // Persons come first: the signed-in user 002 is one of the persons the rest of the fixture
    // relies on, and a failure here stops the fill before any business row is written.
    if (!shelltest::seedPersons(db))
        return false;
    using kvtest::insert;
    // Gives each partner a 性质, a 分类 and a 细分类, the three values customerCloseChecks() asks for, so
    // an editor opened on this record can close until a test empties one of them. S1 is written
    // the same way, with 分类 客户, although the tests use it as a supplier.
    const auto cust = [&](const char *id, const char *salesman, const char *depart) {
        return insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("customer"), QString::fromUtf8(id) + QStringLiteral(" Ltd")}, {QStringLiteral("fenlei"), QStringLiteral("客户")},
                                          {QStringLiteral("catrgory"), QStringLiteral("国外客户")}, {QStringLiteral("xifeng"), QStringLiteral("重要客户")},
                                          {QStringLiteral("salesman"), QString::fromUtf8(salesman)}, {QStringLiteral("depart"), QString::fromUtf8(depart)}});
    };
    if (!cust("C1", "张三", "业务一部") || !cust("C'9", "张三", "业务一部") || !cust("S1", "张三", "业务一部"))
        return false;
    // The last argument, wxht, names the export contract that a purchase contract supplies. It
    // stays empty on the export contracts themselves and is CK1 on GH1 and GH2.
    const auto contract = [&](const char *id, const char *type, const char *custId, const char *salesman,
                              const char *depart, const char *wxht) {
        return insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QString::fromUtf8(id)}, {QStringLiteral("cntr_type"), QString::fromUtf8(type)}, {QStringLiteral("cust_id"), QString::fromUtf8(custId)},
                                          {QStringLiteral("salesman"), QString::fromUtf8(salesman)}, {QStringLiteral("depart"), QString::fromUtf8(depart)}, {QStringLiteral("wxht"), QString::fromUtf8(wxht)}});
    };
    // The quantity is 10 on every line, and the amounts passed in agree with it: G1 at 10 gives
    // 100, G2 at 5 gives 50, G3 at 3 gives 30. A changed price needs its amount changed too, as
    // the amount is stored as passed.
    const auto line = [&](const char *cntr, const char *gsitem, int xvhao, double price, double amount) {
        return insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QString::fromUtf8(cntr)}, {QStringLiteral("gsitem"), QString::fromUtf8(gsitem)}, {QStringLiteral("xvhao"), xvhao},
                                          {QStringLiteral("unitprice"), price}, {QStringLiteral("quantity"), 10.0}, {QStringLiteral("amount"), amount}});
    };
    if (!contract("CK1", "出口合同", "C1", "张三", "业务一部", "") || !line("CK1", "G1", 1, 10, 100)
        || !line("CK1", "G2", 2, 5, 50) || !contract("CK2", "出口合同", "C1", "赵六", "业务二部", "")
        || !line("CK2", "G3", 3, 3, 30) || !contract("GH1", "购货合同", "S1", "张三", "业务一部", "CK1")
        || !line("GH1", "G1", 1, 2, 20) || !contract("GH2", "购货合同", "S1", "张三", "业务一部", "CK1")
        || !line("GH2", "G1", 1, 3, 30))
        return false;
    // FP1 has no receipt row at all and FP2 has two. The shipment history therefore has to turn
    // "no rows" into 0 for the first and add 200 + 100 = 300 for the second without listing it
    // twice.
    if (!insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("FP1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                    {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("totalamt"), 500.0}})
        || !insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("FP2")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                       {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("totalamt"), 400.0}})
        || !insert(db, QStringLiteral("sfmx"), {{QStringLiteral("invoice_id"), QStringLiteral("FP2")}, {QStringLiteral("descriptio"), QStringLiteral("结汇款")}, {QStringLiteral("amount"), 200.0}})
        || !insert(db, QStringLiteral("sfmx"), {{QStringLiteral("invoice_id"), QStringLiteral("FP2")}, {QStringLiteral("descriptio"), QStringLiteral("结汇款")}, {QStringLiteral("amount"), 100.0}}))
        return false;
    // The quotation BJ1 shares the table price with the inquiries. The quick inquiry test uses
    // this: the number bj1 is refused although no inquiry bears it.
    if (!insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                 {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("category"), QStringLiteral("报价")}})
        || !insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("item"), 1}})
        || !insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("gsitem"), QStringLiteral("G2")}, {QStringLiteral("item"), 2}}))
        return false;
    // Satellites of C'9 in every table, and a forwarder link naming it from another partner.
    const QVariantMap k{{QStringLiteral("cust_id"), QStringLiteral("C'9")}};
    // One row with nothing but the key is enough in each table, since deletePartner() counts the
    // rows by cust_id. A new satellite table of a partner belongs in this list, in the delete
    // itself and in the list that deletePartner() checks.
    for (const char *t : {"activity", "opportunity", "contactor", "custbank", "complaint", "custmark", "custpicture",
                          "equipment", "freight", "custagent"})
        if (!insert(db, QString::fromUtf8(t), k))
            return false;
    // Here C'9 stands on the other side of the link, as the forwarder of C1. A delete that went by
    // cust_id alone would leave this row behind.
    return insert(db, QStringLiteral("custagent"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("shipagent_id"), QStringLiteral("C'9")}}) && fillSuppliers(db);
}

// What one database needs for the whole run: the connection and the two data modules opened on it.
// The global module pointers refer to the objects held here without owning them, so an Env has to
// outlive every editor and dataset used with it.
struct Env {
    Db db;
    std::unique_ptr<TdtmdlBusiness> business;
    std::unique_ptr<TdtmdlDocument> document;
};

// Returns the filled database with its data modules for a data tag, building it at the first
// request. Tests whose rows carry the same tag share one database and see what earlier tests
// wrote, so their order counts. On failure it returns null with the reason in why; nothing is kept
// then, and the next test tries again.
Env *envFor(const QString &kind, QString *why)
{
    // The key is the full data tag, not just the database kind. A row tagged "sqlite customer" or
    // "sqlite: provider named by nothing" therefore gets an environment of its own, filled afresh
    // and untouched by the other tests.
    static QHash<QString, Env *> envs;
    // A known environment still has to be made current: the test before may have run on the other
    // database, and the editors reach their datasets through these two globals.
    if (Env *e = envs.value(kind)) {
        dtmdlBusiness = e->business.get();
        dtmdlDocument = e->document.get();
        return e;
    }
    auto db = kvtest::dbForRow(why);
    if (!db)
        return nullptr;
    if (!fill(*db)) {
        *why = QStringLiteral("the fixture could not be written");
        return nullptr;
    }
    auto *e = new Env{*db, std::make_unique<TdtmdlBusiness>(), std::make_unique<TdtmdlDocument>()};
    DbError err;
    // Both modules must open on the database before the globals point at them, so a failed
    // creation leaves the globals of the environment used before in place.
    if (!e->business->DataModuleCreate(*db, &err) || !e->document->DataModuleCreate(*db, &err)) {
        *why = err.message + err.cause;
        return nullptr;
    }
    dtmdlBusiness = e->business.get();
    dtmdlDocument = e->document.get();
    // Signs in person 002, the one the supplier and provider permits were written for. The sign-in
    // is done once, when the environment is built, and a cached environment relies on it: a test
    // that changes the session has to put it back.
    shelltest::PersonList persons(*db);
    persons.signIn(QStringLiteral("002"));
    // Entered last, so the map holds only environments that were filled, opened and signed in
    // completely.
    envs.insert(kind, e);
    return e;
}

} // namespace

// A macro and not a function, because QFAIL and QSKIP work by returning from the function they
// stand in, here the test itself. Where no database can be had, a developer's run skips the row,
// while a run with CI set fails it, so that a build server cannot pass without having tested. It
// takes the data tag as key and so needs a data-driven test.
#define PARTNER_ENV(var)                                                           \
    QString why_;                                                                  \
    Env *var = envFor(QTest::currentDataTag(), &why_);                             \
    if (!var) {                                                                    \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));              \
        QSKIP(qPrintable(why_));                                                   \
    }

// Qt Test runs the private slots in the order they are declared, each once for every row of its
// _data slot. Tests on the same data tag work on one shared database, so a slot that is moved or
// inserted can change the counts that a later one finds.
class TestPartners : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); } // what New, Edit and the line sources know of each kind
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
        // Without the modify right neither the scope nor being the record's own salesman helps,
        // and locking is not offered either.
        QTest::newRow("no right") << false << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << false << QStringLiteral("r--");
        QTest::newRow("all") << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("赵六") << false << false << QStringLiteral("-l-");
        QTest::newRow("all, locked") << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("赵六") << true << false << QStringLiteral("r-u");
        // The scope 本部门 compares departments alone: 赵六's record in the user's department is open,
        // while in the next row the user's own record filed under 业务二部 is read-only.
        QTest::newRow("dept, in") << true << QStringLiteral("本部门") << QStringLiteral("业务一部") << QStringLiteral("赵六") << false << false << QStringLiteral("-l-");
        QTest::newRow("dept, out") << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("张三") << false << false << QStringLiteral("r--");
        // Outside the scope a locked record offers no unlock. The lock commands belong to users
        // who could change the record if it were not locked, as the row after this one shows with
        // the user's own record.
        QTest::newRow("dept, out, locked") << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("张三") << true << false << QStringLiteral("r--");
        QTest::newRow("own, in, locked") << true << QStringLiteral("本人") << QStringLiteral("业务二部") << QStringLiteral("张三") << true << false << QStringLiteral("r-u");
        QTest::newRow("own, out") << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("李四") << false << false << QStringLiteral("r--");
        // A scope word that is not known counts as no right, even for the user's own record in his
        // own department.
        QTest::newRow("unknown scope") << true << QStringLiteral("部分") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << false << QStringLiteral("r--");
        // View mode wins over full rights: the record is read-only and neither lock nor unlock is
        // offered.
        QTest::newRow("view") << true << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << true << QStringLiteral("r--");
    }
    // Feeds each row to editorState() without window or database. The user is held at 张三 of 业务一部,
    // so a row varies the rights and the record, not the person.
    void state()
    {
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, locked);
        QFETCH(bool, view);
        QFETCH(QString, expected);
        forms::GuardContext ctx{rightsWith(modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), false};
        const EditorState s = editorState(ctx, {QString(), depart, salesman}, locked, view, QStringLiteral("客户管理"));
        // Packs the three flags into one word, so a failure shows the whole state at once. An
        // unlocked record within the scope gives "-l-", a locked one "r-u", and a record the user
        // may not change "r--".
        const QString got = QString(s.readOnly ? QStringLiteral("r") : QStringLiteral("-")) + (s.lockEnabled ? QStringLiteral("l") : QStringLiteral("-"))
                            + (s.unlockEnabled ? QStringLiteral("u") : QStringLiteral("-"));
        QCOMPARE(got, expected);
        // The caption has to follow the read-only flag in every row, whichever of the reasons made
        // the record read-only.
        QCOMPARE(s.caption, s.readOnly ? QStringLiteral("客户管理(只读)") : QStringLiteral("客户管理"));
    }

    // Levels 0 and 1 may lift a lock, 2 and above may not. The window tests rely on this border
    // when they switch the session between level 3 and level 1.
    void unlockByLevel()
    {
        QVERIFY(mayUnlock(0));
        QVERIFY(mayUnlock(1));
        QVERIFY(!mayUnlock(2));
        QVERIFY(!mayUnlock(3));
    }

    // The arguments are 性质, 分类 and 细分类 in this order, and the messages come back in the same
    // order. An empty list means the editor may close.
    void closeChecks()
    {
        QCOMPARE(customerCloseChecks(QStringLiteral("国外客户"), QStringLiteral("客户"), QStringLiteral("大客户")), QStringList());
        // A value of blanks counts as not filled in: the single space asks for 性质 just as the
        // empty third value asks for 细分类.
        QCOMPARE(customerCloseChecks(QStringLiteral(" "), QStringLiteral("客户"), QString()), (QStringList{QStringLiteral("请输入性质"), QStringLiteral("请输入细分类")}));
        QCOMPARE(customerCloseChecks({}, {}, {}).size(), 3);
    }

    // ---- history within the reference scope ---------------------------------------------------

    void history_data() { kvtest::addDbKinds(); }
    // Runs the customer's contract, shipment and quotation histories against the fixture. It needs
    // the rows as fill() wrote them, so it has to come before tests that add contracts or
    // quotations to C1.
    void history()
    {
        PARTNER_ENV(env);
        struct Case { QString scope; int contractRows; double amount; };
        // With 全部 both contracts show: 2 lines of CK1 and 1 of CK2, 100 + 50 + 30 = 180. CK2
        // belongs to 赵六 in 业务二部, so 本部门 and 本人 both leave CK1 alone with 150. A scope that is
        // empty reads as 本人, the narrowest one.
        for (const Case &c : {Case{QStringLiteral("全部"), 3, 180}, Case{QStringLiteral("本部门"), 2, 150}, Case{QStringLiteral("本人"), 2, 150}, Case{QString(), 2, 150}}) {
            // The key is given in lower case although C1 is stored in upper case; the query has to
            // find the partner either way. The same holds for the other tests that ask for c1, s2
            // or p1.
            const BoundQuery q = customerContractHistory(QStringLiteral("c1"), c.scope);
            Dataset d(env->db);
            d.setSql(q.sql);
            // The query comes as text with named values beside it. They must be set after the SQL
            // and before open().
            for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
                d.setParam(it.key(), it.value());
            QVERIFY2(d.open(), qPrintable(d.lastError().cause));
            QCOMPARE(d.recordCount(), c.contractRows);
            double sum = 0;
            // Adding up the amounts catches what the row count cannot: a line listed twice in
            // place of another would keep the count and change the sum.
            for (int r = 0; r < d.recordCount(); ++r)
                sum += d.valueAt(r, d.fieldIndex(QStringLiteral("金额"))).toDouble();
            QCOMPARE(sum, c.amount);
            QVERIFY(d.locate(QStringLiteral("gsitem"), QStringLiteral("G1")));
            QCOMPARE(d.num(QStringLiteral("ghprice")), 3.0);  // the supplying purchase line's price, once
            QVERIFY(d.locate(QStringLiteral("gsitem"), QStringLiteral("G2")));
            QVERIFY(d.isNull(QStringLiteral("ghprice")));     // no purchase line supplies it
        }

        const BoundQuery s = customerShipmentHistory(QStringLiteral("C1"), QStringLiteral("全部"));
        Dataset ship(env->db);
        ship.setSql(s.sql);
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            ship.setParam(it.key(), it.value());
        QVERIFY(ship.open());
        QVERIFY(ship.locate(QStringLiteral("外销发票"), QStringLiteral("FP1")));
        // FP1 has no receipts, and the history has to say 0 rather than leave the value null. The
        // null check on the next line is what tells these two apart.
        QCOMPARE(ship.num(QStringLiteral("已收金额")), 0.0);
        QVERIFY(!ship.isNull(QStringLiteral("已收金额")));
        QVERIFY(ship.locate(QStringLiteral("外销发票"), QStringLiteral("FP2")));
        // The two receipts of FP2, 200 and 100, added up on a single shipment row.
        QCOMPARE(ship.num(QStringLiteral("已收金额")), 300.0);

        const BoundQuery p = customerQuotationHistory(QStringLiteral("C1"), QStringLiteral("本人"));
        Dataset quotes(env->db);
        quotes.setSql(p.sql);
        for (auto it = p.params.cbegin(); it != p.params.cend(); ++it)
            quotes.setParam(it.key(), it.value());
        QVERIFY(quotes.open());
        // The quotation history has a row for each quotation line, so the one quotation BJ1 gives
        // two.
        QCOMPARE(quotes.recordCount(), 2);
    }

    // ---- delete -------------------------------------------------------------------------------

    void deletePartner_data() { kvtest::addDbKinds(); }
    // Covers both halves of a delete: first the question whether documents still name the partner,
    // then the removal of the rows. The functions are called directly, so the check and the delete
    // are separate steps here and the caller has to make them in this order.
    void deletePartner()
    {
        PARTNER_ENV(env);
        DbError err;
        const auto named = documentsNaming(env->db, QStringLiteral("c1"), &err);
        QVERIFY(named);
        // The kinds come back once each and in a set order, which the message then follows. C1 has
        // two contracts and two shipments, and still 合同 and 出运单证 are named once.
        QCOMPARE(*named, (QStringList{QStringLiteral("报价单"), QStringLiteral("合同"), QStringLiteral("出运单证")}));
        QCOMPARE(stillNamedText(*named), QStringLiteral("该客户还有报价单、合同、出运单证使用，不能删除。"));
        // C'9 has a row in every satellite table and a forwarder link, yet none of these count as
        // documents. They go with the partner instead of holding it back.
        QCOMPARE(documentsNaming(env->db, QStringLiteral("C'9"), &err)->size(), 0);

        {
            // The transaction belongs to the caller: deletePartnerRows() works inside it over many
            // tables, and the rows are gone for good only with this commit. A failed delete leaves
            // the block before the commit is reached.
            Transaction tx(env->db);
            QVERIFY(deletePartnerRows(env->db, QStringLiteral("C'9"), &err));
            QVERIFY(tx.commit());
        }
        // The satellite tables of the fixture and the partner's own row. The quoted key is bound
        // as a value; only the table name is put into the text, and it comes from this list.
        for (const char *t : {"activity", "opportunity", "contactor", "custbank", "complaint", "custmark", "custpicture",
                              "equipment", "freight", "custagent", "customer"})
            QCOMPARE(count(env->db, QStringLiteral("select count(*) from %1 where cust_id=:k").arg(QString::fromUtf8(t)), {{QStringLiteral("k"), QStringLiteral("C'9")}}), 0);
        // The link from C1 to its forwarder C'9 has to be gone as well, while C1 itself, on the
        // next line, must stay.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from custagent where shipagent_id=:k"), {{QStringLiteral("k"), QStringLiteral("C'9")}}), 0);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from customer where cust_id='C1'")), 1);
    }

    // ---- quick inquiry ------------------------------------------------------------------------

    void quickInquiry_data() { kvtest::addDbKinds(); }
    // Checks the refusals first, then one inquiry that succeeds. XJ1 is tried twice in vain before
    // it is created, so a refusal that wrote something would show up as a duplicate at the end.
    void quickInquiry()
    {
        PARTNER_ENV(env);
        const ItemRights may = rightsWith(true, QStringLiteral("全部"));
        // The day is handed in rather than read from the clock, so the result does not depend on
        // when the test runs.
        const QDate today(2026, 5, 6);
        const int before = count(env->db, QStringLiteral("select count(*) from price"));
        // Keeps item, name, unit and supplier the same and varies number, price and rights, the
        // three things a quick inquiry can be refused for here.
        auto run = [&](const QString &number, const QString &price, const ItemRights &r) {
            return createQuickInquiry(env->db, {number, QStringLiteral("G1"), QStringLiteral("杯子"), price, QStringLiteral("个"), QStringLiteral("S1")}, r, today);
        };
        // Number and price are both acceptable, so the right to create is the one thing that can
        // refuse this call.
        QCOMPARE(run(QStringLiteral("XJ1"), QStringLiteral("1"), rightsWith(false, QStringLiteral("全部"))).status, QuickInquiryResult::NoRight);
        // Quotation BJ1 already holds this number. Quotations and inquiries draw on the same
        // numbers, and upper and lower case do not make a number different.
        QuickInquiryResult r = run(QStringLiteral("bj1"), QStringLiteral("1"), may);
        QCOMPARE(r.status, QuickInquiryResult::Duplicate);
        QCOMPARE(r.message, QStringLiteral("该询价单号已存在，请更换号码"));
        // The price has to be a number as a whole. Reading the leading 12.5 and dropping the
        // letter would store a price nobody typed.
        r = run(QStringLiteral("XJ1"), QStringLiteral("12.5a"), may);
        QCOMPARE(r.status, QuickInquiryResult::BadPrice);
        QCOMPARE(r.message, QStringLiteral("单价错误。"));
        // None of the three refusals may leave a header behind.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from price")), before);

        // The number is trimmed and put in upper case before it is stored: " xj1 " becomes XJ1,
        // and the key handed back is the stored form, which the queries below use.
        r = run(QStringLiteral(" xj1 "), QStringLiteral("12.5"), may);
        QCOMPARE(r.status, QuickInquiryResult::Created);
        QCOMPARE(r.key, QStringLiteral("XJ1"));
        QCOMPARE(one(env->db, QStringLiteral("select category from price where pricelist_id='XJ1'")).toString(), QStringLiteral("询价"));
        QCOMPARE(one(env->db, QStringLiteral("select cust_id from price where pricelist_id='XJ1'")).toString(), QStringLiteral("S1"));
        // A new inquiry starts as not yet approved, whoever creates it.
        QCOMPARE(one(env->db, QStringLiteral("select zt from price where pricelist_id='XJ1'")).toString(), QStringLiteral("未审批"));
        // Exactly one line belongs to the header; price, item and unit on it are the values handed
        // in.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from pricelst where pricelist_id='XJ1'")), 1);
        QCOMPARE(one(env->db, QStringLiteral("select unitprice from pricelst where pricelist_id='XJ1'")).toDouble(), 12.5);
        QCOMPARE(one(env->db, QStringLiteral("select gsitem from pricelst where pricelist_id='XJ1'")).toString(), QStringLiteral("G1"));
        QCOMPARE(one(env->db, QStringLiteral("select unit from pricelst where pricelist_id='XJ1'")).toString(), QStringLiteral("个"));
    }

    // ---- the editor ---------------------------------------------------------------------------

    void editor_data() { kvtest::addDbKinds(); }
    // Takes the customer editor through a working life: saving several tables at once, a conflict
    // with another user, lock and unlock, the close check, view mode, and giving way to a supplier
    // window. Each part builds on the state the one before left, so the parts cannot be reordered.
    void editor()
    {
        PARTNER_ENV(env);
        // Stands in for the message boxes for as long as it lives: it answers them and keeps their
        // texts in shown. It has to exist before the editor opens, or a box would wait for a user.
        Boxes boxes;
        auto *ed = TfrmCustomerEdit::open(nullptr, QStringLiteral("c1"), TfrmCustomerEdit::Mode::Edit);
        QVERIFY(ed);
        // Turns null when the window is destroyed, which lets the test tell a closed and deleted
        // window from one that refused to close.
        QPointer<TfrmCustomerEdit> alive(ed);
        QVERIFY(!ed->isReadOnly()); // 张三 may change every customer
        QCOMPARE(ed->windowTitle(), QStringLiteral("客户管理"));
        QCOMPARE(ed->historyDataset(4)->recordCount(), 2); // no reference row: his own contracts only
        QCOMPARE(ed->pages()->count(), 11);
        // Pictures for looking at by hand; without the variable the test skips them.
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            QTest::qWait(50);
            ed->grab().save(QStringLiteral("/tmp/customer-%1.png").arg(QTest::currentDataTag()));
            ed->showPage(4);
            ed->grab().save(QStringLiteral("/tmp/customer-contracts.png"));
            ed->showPage(9);
            ed->grab().save(QStringLiteral("/tmp/customer-marks.png"));
            ed->showPage(0);
        }
        // The dataset belongs to the data module and not to the window. It stays valid after the
        // editor is deleted, and the next editor loads its partner into the same object.
        Dataset *customer = dtmdlBusiness->dataset(QStringLiteral("adodtstCustomer"));

        // Main panel, two satellites and a shipping mark, saved together.
        auto *name = ed->form()->controlAs<QLineEdit>(QStringLiteral("customer"));
        name->setText(QStringLiteral("C1 Trading"));
        emit name->editingFinished();
        // addRow() acts on the page that is showing, so each new row needs its page chosen first.
        ed->showPage(0);
        ed->addRow();
        Dataset *activity = dtmdlBusiness->dataset(QStringLiteral("adodtstActivity"));
        activity->setValue(QStringLiteral("subject"), QStringLiteral("寄样"));
        activity->post();
        ed->showPage(8);
        ed->addRow();
        // This row is left in edit and not posted. save() has to finish open edits itself,
        // otherwise the complaint would be lost without a word.
        dtmdlBusiness->dataset(QStringLiteral("adodtstComplaint"))->setValue(QStringLiteral("description"), QStringLiteral("破损"));
        ed->showPage(9); // the default marks
        // The button exists only after its page has been shown, as the page is built then. Hence
        // showPage() above and the null check below.
        auto *addMark = ed->findChild<QToolButton *>(QStringLiteral("btnAddMark2"));
        QVERIFY(addMark);
        addMark->click();
        dtmdlBusiness->dataset(QStringLiteral("adoMark2"))->setValue(QStringLiteral("description"), QStringLiteral("MADE IN CHINA"));
        QVERIFY(ed->isDirty());
        QVERIFY(ed->save());
        QCOMPARE(one(env->db, QStringLiteral("select customer from customer where cust_id='C1'")).toString(), QStringLiteral("C1 Trading"));
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from activity where cust_id='C1' and subject=:s"), {{QStringLiteral("s"), QStringLiteral("寄样")}}), 1);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from complaint where cust_id='C1'")), 1);
        // The mark added through btnAddMark2 is stored with leibie 2. This number keeps the marks
        // of the two lists apart, as both lie in one table.
        QCOMPARE(one(env->db, QStringLiteral("select leibie from custmark where cust_id='C1' and description='MADE IN CHINA'")).toInt(), 2);

        // A row changed by another user: nothing is written; the engine's message, and the
        // record read again (the answer "重新读取") with the other user's change.
        name->setText(QStringLiteral("C1 Trading Co"));
        emit name->editingFinished();
        activity->first();
        activity->setValue(QStringLiteral("subject"), QStringLiteral("再次寄样"));
        activity->post();
        // A second connection plays the other user. Its update is committed while the editor still
        // holds the older version of the same row, which is the conflict that save() has to
        // notice.
        Db other = kvtest::secondConnection(env->db, QStringLiteral("other-") + QTest::currentDataTag());
        QVERIFY(other.exec(QStringLiteral("update activity set chance='x' where cust_id='C1'"), {}).has_value());
        QVERIFY(!ed->save());
        QVERIFY(boxes.shown.last().contains(QStringLiteral("已被其他用户修改，对方的修改已保存。")));
        // The conflict lay in an activity, but the changed name must not be stored either: the
        // record and its satellites are saved together or not at all.
        QCOMPARE(one(env->db, QStringLiteral("select customer from customer where cust_id='C1'")).toString(), QStringLiteral("C1 Trading"));
        QCOMPARE(customer->str(QStringLiteral("customer")), QStringLiteral("C1 Trading"));
        QCOMPARE(name->text(), QStringLiteral("C1 Trading"));
        QVERIFY(activity->first());
        QCOMPARE(activity->str(QStringLiteral("chance")), QStringLiteral("x"));
        // After reading again nothing is left to save, so the user's own edits of both the name
        // and the activity are given up, and the window stays open on the stored state.
        QVERIFY(!ed->isDirty());
        QVERIFY(alive && ed->isVisible());

        // Lock: read-only with unlock only; 张三 (业务员) may not unlock.
        ed->lockRecord();
        QVERIFY(ed->isReadOnly());
        QVERIFY(!ed->commandAction(int(PartnerCommand::Lock))->isEnabled());
        QVERIFY(ed->commandAction(int(PartnerCommand::Unlock))->isEnabled());
        // Remembers how many boxes were shown so far, so that the check below looks at the first
        // one the refused unlock brings up. value() gives an empty text when no box came, and the
        // comparison then fails cleanly instead of reading past the end.
        const int before = boxes.shown.size();
        ed->unlockRecord();
        QCOMPARE(boxes.shown.value(before), QStringLiteral("您不能解除锁定，请与总经理联系"));
        QVERIFY(ed->isReadOnly());
        // Level 1 may unlock. The level goes back to 3 before the result is checked, because a
        // failed check leaves the function and the tests after it would otherwise run as a user
        // with more rights.
        session().CurrentUserLevel = 1;
        ed->unlockRecord();
        session().CurrentUserLevel = 3;
        QVERIFY(!ed->isReadOnly());

        // Closing with an empty 细分类 stays open with the Part's message.
        customer->setValue(QStringLiteral("xifeng"), QString());
        QVERIFY(!ed->close());
        QCOMPARE(boxes.shown.last(), QStringLiteral("请输入细分类"));
        customer->setValue(QStringLiteral("xifeng"), QStringLiteral("大客户"));
        QVERIFY(ed->close()); // saves on close
        // A closed window is deleted through a posted event, which is handled only when an event
        // loop gets to it. Sending it here makes the deletion happen at once, so that alive can be
        // checked and the next window starts without the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(one(env->db, QStringLiteral("select xifeng from customer where cust_id='C1'")).toString(), QStringLiteral("大客户"));

        // View mode: read-only, no save, closing writes nothing and checks nothing.
        auto *view = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::View);
        QVERIFY(view);
        QVERIFY(view->isReadOnly());
        QVERIFY(!view->commandAction(int(PartnerCommand::Save))->isEnabled());
        QCOMPARE(view->windowTitle(), QStringLiteral("客户管理(只读)"));
        // The same emptied 细分类 that kept the editing window open above. In view mode it brings no
        // question, and the stored 大客户 stays.
        customer->setValue(QStringLiteral("xifeng"), QString());
        QVERIFY(view->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(one(env->db, QStringLiteral("select xifeng from customer where cust_id='C1'")).toString(), QStringLiteral("大客户"));

        // The editors of every kind share the partner dataset: an open customer editor with an
        // unsaved change settles it (mode "1" saves on close) before a supplier takes the
        // dataset, instead of losing it.
        auto *again = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::Edit);
        QPointer<TfrmCustomerEdit> aliveAgain(again);
        // An edit nobody has saved, left in the shared dataset when the supplier window opens.
        customer->setValue(QStringLiteral("tel"), QStringLiteral("+49 40 999"));
        auto *supplier = TfrmSupplier::open(nullptr, QStringLiteral("S1"));
        QVERIFY(supplier);
        // The customer window may be deleted already or merely hidden. Both count as closed, so
        // the test does not depend on when the deletion is carried out.
        QVERIFY(!aliveAgain || !aliveAgain->isVisible());
        QCOMPARE(one(env->db, QStringLiteral("select tel from customer where cust_id='C1'")).toString(), QStringLiteral("+49 40 999"));
        // The same dataset object now holds S1. A pointer to it kept across the opening of another
        // editor shows the new partner's values.
        QCOMPARE(customer->str(QStringLiteral("cust_id")), QStringLiteral("S1"));
        supplier->closeWithoutSaving();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- suppliers and service providers --------------------------------------------------------

    // The activation of the supplier and provider editors: modify right × scope × the record's
    // department or salesman.
    void activation_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<bool>("readOnly");
        // Both titles go through the same seven cases, since the rule does not depend on the kind
        // of partner. An empty scope makes the record read-only even for its own salesman, whereas
        // the histories take an empty scope as 本人: it still lets the user see his own records, but
        // not change any.
        for (const char *title : {"供货商管理", "服务商管理"}) {
            // Starts a row with its title filled in and hands back a pointer, so that the
            // remaining columns can be streamed onto it. The title is part of the tag to keep the
            // tags of the two editors distinct.
            auto row = [&](const char *name) { return &(QTest::newRow((std::string(title) + ", " + name).c_str()) << QString::fromUtf8(title)); };
            *row("no right") << false << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << true;
            *row("all, other dept") << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("赵六") << false;
            *row("dept, same dept") << true << QStringLiteral("本部门") << QStringLiteral("业务一部") << QStringLiteral("赵六") << false;
            *row("dept, other dept") << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("张三") << true;
            *row("own, own") << true << QStringLiteral("本人") << QStringLiteral("业务二部") << QStringLiteral("张三") << false;
            *row("own, other") << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("李四") << true;
            *row("no scope") << true << QString() << QStringLiteral("业务一部") << QStringLiteral("张三") << true;
        }
    }
    void activation()
    {
        QFETCH(QString, title);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, readOnly);
        forms::GuardContext ctx{rightsWith(modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), false};
        // The two flags handed in as false are the lock and the view mode, so the rights alone
        // decide the result.
        const EditorState s = editorState(ctx, {QString(), depart, salesman}, false, false, title);
        QCOMPARE(s.readOnly, readOnly);
        QCOMPARE(s.caption, readOnly ? title + QStringLiteral("(只读)") : title);
        QVERIFY(!s.unlockEnabled); // suppliers and providers have no lock
    }

    // Inquiry, contract and payable history of a supplier within each reference scope.
    void supplierHistory_data() { kvtest::addDbKinds(); }
    // Needs S2 as the fixture wrote it and so has to run before supplierEditor(), which adds
    // inquiry XJ20. The inquiry XJ1 from the quick inquiry test belongs to S1 and does not disturb
    // the counts.
    void supplierHistory()
    {
        PARTNER_ENV(env);
        // Three inquiries tell the scopes apart: 全部 gives XJ0, XJ8 and XJ9, 本部门 drops XJ9 of 业务二部,
        // and 本人 leaves XJ0. The contracts and payables lie with 张三 and 赵六 alone, so there the
        // department and the user's own records come to the same single row.
        struct Case { QString scope; int inquiries; int contracts; QList<double> payable; };
        for (const Case &c : {Case{QStringLiteral("全部"), 3, 2, {400, 50}}, Case{QStringLiteral("本部门"), 2, 1, {400}},
                              Case{QStringLiteral("本人"), 1, 1, {400}}, Case{QString(), 1, 1, {400}}}) {
            auto open = [&env](Dataset &d, const BoundQuery &q) {
                d.setSql(q.sql);
                for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
                    d.setParam(it.key(), it.value());
                return d.open();
            };
            Dataset inq(env->db), con(env->db), pay(env->db);
            QVERIFY(open(inq, supplierInquiryHistory(QStringLiteral("s2"), c.scope)));
            QCOMPARE(inq.recordCount(), c.inquiries);
            QVERIFY(open(con, supplierContractHistory(QStringLiteral("S2"), c.scope)));
            QCOMPARE(con.recordCount(), c.contracts);
            QVERIFY2(open(pay, supplierPayableGoods(QStringLiteral("S2"), c.scope)), qPrintable(pay.lastError().cause));
            // Compared as a list, so the order counts too: the 400 of FP3 has to come before the
            // 50 of FP4.
            QList<double> amounts;
            for (int r = 0; r < pay.recordCount(); ++r)
                amounts << pay.valueAt(r, pay.fieldIndex(QStringLiteral("amount"))).toDouble();
            QCOMPARE(amounts, c.payable);
        }
    }

    // What still names a supplier or a provider refuses its deletion, kind by kind.
    void deleteRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<int>("partnerKind");
        QTest::addColumn<QString>("message");
        for (const char *kind : {"sqlite", "postgres"}) {
            // The tag begins with the database kind and goes on with the case, so each case runs
            // on a freshly filled database of its own, whatever other tests have deleted.
            auto row = [&](const char *name) { return &(QTest::newRow((std::string(kind) + ": " + name).c_str()) << QString::fromUtf8(kind)); };
            *row("supplier with documents") << QStringLiteral("s2") << int(PartnerKind::Supplier)
                                            << QStringLiteral("该供货商还有询价单、购货合同、出运单证、付款、商品资料使用，不能删除。");
            *row("provider of a shipment and a sample") << QStringLiteral("P2") << int(PartnerKind::Provider)
                                                        << QStringLiteral("该服务商还有出运单证、样品使用，不能删除。");
            *row("supplier named by nothing") << QStringLiteral("S'8") << int(PartnerKind::Supplier) << QString();
            *row("provider named by nothing") << QStringLiteral("P1") << int(PartnerKind::Provider) << QString();
        }
    }
    // Asks which kinds of document name the partner and compares the text a user would read.
    // PartnerKind travels through the table as an int and is cast back for both calls, which must
    // get the same kind for list and wording to agree.
    void deleteRefusals()
    {
        QFETCH(QString, partner);
        QFETCH(int, partnerKind);
        QFETCH(QString, message);
        PARTNER_ENV(env);
        DbError err;
        const auto kinds = documentsNaming(env->db, partner, &err, PartnerKind(partnerKind));
        QVERIFY2(kinds, qPrintable(err.cause));
        // An empty list stands for "may be deleted" and is compared as an empty text. S'8 gets
        // there in spite of its bank row and activity, which belong to the partner itself.
        QCOMPARE(kinds->isEmpty() ? QString() : stillNamedText(*kinds, PartnerKind(partnerKind)), message);
    }

    // The supplier editor: every satellite written on close and read again; a failing part
    // rolls everything back and keeps the window; delete refused while documents name the
    // supplier, else the supplier goes with every satellite.
    void supplierEditor_data() { kvtest::addDbKinds(); }
    // Follows supplier S'8 from editing through a conflict to its deletion, then turns to S2,
    // which documents still name. S'8 no longer exists in this database afterwards, and S2 has one
    // more inquiry.
    void supplierEditor()
    {
        PARTNER_ENV(env);
        Boxes boxes;
        auto *ed = TfrmSupplier::open(nullptr, QStringLiteral("s'8"), nullptr);
        QVERIFY(ed);
        QCOMPARE(ed->windowTitle(), QStringLiteral("供货商管理"));
        QCOMPARE(ed->pages()->count(), 10);
        QVERIFY(!ed->isReadOnly());
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            QTest::qWait(50);
            ed->grab().save(QStringLiteral("/tmp/supplier-%1.png").arg(QTest::currentDataTag()));
        }
        Dataset *customer = dtmdlBusiness->dataset(QStringLiteral("adodtstCustomer"));
        typeInto(ed->form(), QStringLiteral("customer"), QStringLiteral("宁波杯厂"));
        // Factory text and number of workers go straight into the dataset, the name above through
        // the form. Both ways have to end in the same saved record.
        customer->setValue(QStringLiteral("factory"), QStringLiteral("两栋厂房"));
        customer->setValue(QStringLiteral("worker"), 120);
        ed->showPage(TfrmSupplier::Capacity);
        ed->addRow();
        ed->equipment()->setValue(QStringLiteral("equipment"), QStringLiteral("注塑机"));
        ed->equipment()->setValue(QStringLiteral("newold"), QStringLiteral("新设备"));
        ed->showPage(TfrmSupplier::Activities);
        ed->addRow();
        dtmdlBusiness->dataset(QStringLiteral("adodtstActivity"))->setValue(QStringLiteral("subject"), QStringLiteral("打样"));
        ed->showPage(TfrmSupplier::Opportunities);
        ed->addRow();
        dtmdlBusiness->dataset(QStringLiteral("adodtstOpportunity"))->setValue(QStringLiteral("commodity"), QStringLiteral("杯子"));
        // No addRow() here: S'8 already has a bank row, and the tax number is added to it. The
        // check further down that 工商银行 is still there shows that the row was changed and not
        // replaced.
        ed->showPage(TfrmSupplier::Bank);
        dtmdlBusiness->dataset(QStringLiteral("adodtstCustbank"))->setValue(QStringLiteral("taxno"), QStringLiteral("91330200"));
        ed->showPage(TfrmSupplier::Contacts);
        // Has to be set up before addRow(), which on the contacts page opens a dialog and does not
        // return until that is closed.
        whenShown<TfrmContactorEdit>([](TfrmContactorEdit *d) {
            typeInto(d->form(), QStringLiteral("name"), QStringLiteral("王厂长"));
            d->accept();
        });
        ed->addRow();
        ed->showPage(TfrmSupplier::Complaints);
        ed->addRow();
        dtmdlBusiness->dataset(QStringLiteral("adodtstComplaint"))->setValue(QStringLiteral("description"), QStringLiteral("交期延误"));
        QPointer<TfrmSupplier> alive(ed);
        // Closing is the save here: no save() was called, and rows on several pages are still open
        // for editing.
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        const QVariantMap k{{QStringLiteral("k"), QStringLiteral("S'8")}};
        QCOMPARE(one(env->db, QStringLiteral("select customer from customer where cust_id=:k"), k).toString(), QStringLiteral("宁波杯厂"));
        QCOMPARE(one(env->db, QStringLiteral("select factory from customer where cust_id=:k"), k).toString(), QStringLiteral("两栋厂房"));
        QCOMPARE(one(env->db, QStringLiteral("select worker from customer where cust_id=:k"), k).toInt(), 120);
        QCOMPARE(one(env->db, QStringLiteral("select equipment from equipment where cust_id=:k"), k).toString(), QStringLiteral("注塑机"));
        // The activity of the fixture and the one added here; a save that replaced the old rows
        // with the new ones would give 1.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from activity where cust_id=:k"), k), 2);
        QCOMPARE(one(env->db, QStringLiteral("select commodity from opportunity where cust_id=:k"), k).toString(), QStringLiteral("杯子"));
        QCOMPARE(one(env->db, QStringLiteral("select taxno from custbank where cust_id=:k"), k).toString(), QStringLiteral("91330200"));
        QCOMPARE(one(env->db, QStringLiteral("select bank from custbank where cust_id=:k"), k).toString(), QStringLiteral("工商银行"));
        QCOMPARE(one(env->db, QStringLiteral("select name from contactor where cust_id=:k"), k).toString(), QStringLiteral("王厂长"));
        QCOMPARE(one(env->db, QStringLiteral("select description from complaint where cust_id=:k"), k).toString(), QStringLiteral("交期延误"));

        // Read again: a row changed by another user meanwhile refuses the close with the
        // engine's message; nothing of it is written, and the answer "重新读取" keeps the window
        // with the supplier as stored.
        ed = TfrmSupplier::open(nullptr, QStringLiteral("S'8"), nullptr);
        QVERIFY(ed);
        // The window is a new object, so the guard has to be pointed at it; it turned null with
        // the first window.
        alive = ed;
        QCOMPARE(ed->equipment()->recordCount(), 1);
        QCOMPARE(ed->grid(QStringLiteral("contacts"))->dataset()->str(QStringLiteral("name")), QStringLiteral("王厂长"));
        customer->setValue(QStringLiteral("customer"), QStringLiteral("宁波杯厂二厂"));
        ed->showPage(TfrmSupplier::Capacity);
        ed->addRow();
        ed->equipment()->setValue(QStringLiteral("equipment"), QStringLiteral("冲床"));
        Dataset *activity = dtmdlBusiness->dataset(QStringLiteral("adodtstActivity"));
        // S'8 has two activities by now. The edit has to hit the very row the other connection
        // updates, as different rows would bring no conflict.
        QVERIFY(activity->locate(QStringLiteral("subject"), QStringLiteral("打样")));
        activity->setValue(QStringLiteral("chance"), QStringLiteral("大"));
        activity->post();
        Db other = kvtest::secondConnection(env->db, QStringLiteral("supplier-") + QTest::currentDataTag());
        QVERIFY(other.exec(QStringLiteral("update activity set chance='x' where cust_id=:k and subject=:s"), {{QStringLiteral("k"), QStringLiteral("S'8")}, {QStringLiteral("s"), QStringLiteral("打样")}}).has_value());
        boxes.answerYes = true;
        QVERIFY(!ed->close());
        QVERIFY(alive);
        QVERIFY(boxes.shown.last().contains(QStringLiteral("已被其他用户修改，对方的修改已保存。")));
        QCOMPARE(one(env->db, QStringLiteral("select customer from customer where cust_id=:k"), k).toString(), QStringLiteral("宁波杯厂"));
        // The new 冲床 row was part of the refused save and must not have been stored by itself,
        // although an insert cannot conflict with the other user's change.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from equipment where cust_id=:k"), k), 1);
        QCOMPARE(customer->str(QStringLiteral("customer")), QStringLiteral("宁波杯厂"));
        QVERIFY(!ed->isDirty());

        // Deleting the equipment row asks first; the supplier then goes with every satellite.
        ed->showPage(TfrmSupplier::Capacity);
        // Answers no first, to show that the question really holds the row back, and then yes for
        // the delete of the whole supplier.
        boxes.answerYes = false;
        ed->deleteRow();
        QCOMPARE(boxes.shown.last(), QStringLiteral("删除当前设备记录？"));
        QCOMPARE(ed->equipment()->recordCount(), 1);
        boxes.answerYes = true;
        ed->deletePartner();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        // Seven tables that held rows of S'8, its own record among them.
        for (const char *t : {"customer", "activity", "opportunity", "contactor", "custbank", "complaint", "equipment"})
            QCOMPARE(count(env->db, QStringLiteral("select count(*) from %1 where cust_id=:k").arg(QString::fromUtf8(t)), k), 0);

        // A supplier that documents name stays, with the message naming them.
        ed = TfrmSupplier::open(nullptr, QStringLiteral("S2"), nullptr);
        QVERIFY(ed);
        alive = ed;
        // The histories are read when their page is first shown: a click on the tab.
        {
            // Asking the editor for a grid does not read its data: the dataset is there but stays
            // closed until the page is shown.
            Dataset *shown = ed->grid(QStringLiteral("inquiryHistory"))->dataset();
            QVERIFY(!shown->isOpen());
            QVERIFY(!ed->grid(QStringLiteral("payables"))->dataset()->isOpen());
            // A real mouse click needs a window on the screen with its tabs laid out, so the
            // window is shown and waited for before the tab's place is asked for.
            ed->show();
            QVERIFY(QTest::qWaitForWindowExposed(ed));
            QTabBar *tabs = ed->pages()->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TfrmSupplier::Inquiries).center());
            QCOMPARE(ed->pages()->currentIndex(), int(TfrmSupplier::Inquiries));
            QVERIFY(shown->isOpen());
            QCOMPARE(ed->grid(QStringLiteral("inquiryHistory"))->view()->model()->rowCount(), 1);
            // Showing the inquiries must not read the other histories along with them.
            QVERIFY(!ed->grid(QStringLiteral("payables"))->dataset()->isOpen());
        }
        QCOMPARE(ed->inquiries()->recordCount(), 1); // no reference row: his own records
        QCOMPARE(ed->contracts()->recordCount(), 1);
        // Of the two payables the signed-in 张三 sees the one of FP3: 400 for the goods, 100 paid by
        // the fixture's payment row, so 300 still to pay.
        QCOMPARE(ed->payables()->recordCount(), 1);
        QCOMPARE(ed->payables()->num(QStringLiteral("amount1")), 100.0);
        QCOMPARE(ed->payables()->num(QStringLiteral("payamount")), 300.0);
        // "显示图片" on the inquiries: the browser follows that list; a click in the contracts
        // moves it there.
        installKinds();
        ed->showPage(TfrmSupplier::Inquiries);
        ed->showPicture();
        auto *pic = pictures::TfrmPic::existing();
        QVERIFY(pic);
        // The browser follows the dataset itself and not a copy of its rows, so the pointer is
        // what is compared.
        QCOMPARE(pic->browser().source().list.data(), ed->inquiries());
        QCOMPARE(pic->keyEdit()->text(), QStringLiteral("G5"));
        ed->showPage(TfrmSupplier::Contracts);
        QTableView *contractView = ed->grid(QStringLiteral("contractHistory"))->view();
        // The click is sent as a signal because only its effect matters here: the picture browser
        // has to change over to the list that was clicked.
        emit contractView->clicked(contractView->model()->index(0, 0));
        QCOMPARE(pic->browser().source().list.data(), ed->contracts());
        pic->close();
        ed->showPage(TfrmSupplier::Payables);
        // The payables are no list of items to show pictures for, so the command is off on that
        // page.
        QVERIFY(!ed->commandAction(int(PartnerCommand::ShowPicture))->isEnabled());

        // The bank page offers an empty row to type into; left empty, nothing is written.
        ed->showPage(TfrmSupplier::Bank);
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            QTest::qWait(50);
            ed->grab().save(QStringLiteral("/tmp/supplier-bank-%1.png").arg(QTest::currentDataTag()));
            ed->showPage(TfrmSupplier::Payables);
            ed->grab().save(QStringLiteral("/tmp/supplier-payables-%1.png").arg(QTest::currentDataTag()));
        }
        // Refused before any row is touched: the window stays, and so does the record checked
        // below.
        ed->deletePartner();
        QCOMPARE(boxes.shown.last(), QStringLiteral("该供货商还有询价单、购货合同、出运单证、付款、商品资料使用，不能删除。"));
        QVERIFY(alive);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from customer where cust_id='S2'")), 1);

        // The inquiry page's "增加一行": the quick inquiry, then the history shows it.
        ed->showPage(TfrmSupplier::Inquiries);
        QVERIFY(ed->commandAction(int(PartnerCommand::AddRow))->isEnabled());
        QVERIFY(!ed->commandAction(int(PartnerCommand::DeleteRow))->isEnabled());
        // The dialog is accepted only when confirm() has created the inquiry, so a refused entry
        // would not pass for a successful one. The fields are filled before that, as confirm()
        // works with what stands in them.
        whenShown<TfrmXunjia>([](TfrmXunjia *d) {
            d->numberEdit->setText(QStringLiteral("XJ20"));
            d->itemEdit->setText(QStringLiteral("G5"));
            d->priceEdit->setText(QStringLiteral("3.8"));
            if (d->confirm())
                d->accept();
        });
        ed->addRow();
        // XJ0 and the new XJ20, both the user's own. The list was already open, so addRow() has to
        // read it again, and it leaves the new inquiry as the current row.
        QCOMPARE(ed->inquiries()->recordCount(), 2);
        QCOMPARE(ed->inquiries()->str(QStringLiteral("pricelist_id")), QStringLiteral("XJ20"));
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The bank page was shown and offered an empty row. Since nothing was typed, closing must
        // not have stored a bank row for S2.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from custbank where cust_id='S2'")), 0);
    }

    // The provider editor: a new freight rate is a 20-foot rate of the provider, the ports come
    // from the port dictionary through their targets, a served customer shows on that customer's
    // "指定货代" page and goes with a delete; read-only, every change is refused.
    // "锁定记录" writes the partner's `lock` at once, with the record in one transaction, for
    // every kind of partner: the window turns read-only with only "解除锁定", and a window that
    // reads the stored row afterwards (another user's) opens read-only too. Unlocking (levels 0
    // and 1 only) writes it back.
    void lockIsStored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("partner"); // 0 customer, 1 supplier, 2 provider
        QTest::addColumn<QString>("id");
        for (const char *kind : {"sqlite", "postgres"}) {
            // Database kind and partner kind make up the tag, so each row works on a database of
            // its own and S2 is not affected by what supplierEditor() did to it.
            QTest::addRow("%s customer", kind) << QString::fromUtf8(kind) << 0 << QStringLiteral("C1");
            QTest::addRow("%s supplier", kind) << QString::fromUtf8(kind) << 1 << QStringLiteral("S2");
            QTest::addRow("%s provider", kind) << QString::fromUtf8(kind) << 2 << QStringLiteral("P2");
        }
    }
    // One test for all three editors, held through their common base PartnerEditor. It works
    // through the command actions, so it covers whether a command is enabled as well as what it
    // does.
    void lockIsStored()
    {
        QFETCH(int, partner);
        QFETCH(QString, id);
        PARTNER_ENV(env);
        Boxes boxes;
        const QVariantMap key{{QStringLiteral("k"), id}};
        auto open = [&]() -> PartnerEditor * {
            switch (partner) {
            case 0: return TfrmCustomerEdit::open(nullptr, id, TfrmCustomerEdit::Mode::Edit);
            case 1: return TfrmSupplier::open(nullptr, id);
            default: return TfrmShipAgent::open(nullptr, id);
            }
        };
        // Closes the window and makes sure it is destroyed before the next one opens. A check that
        // fails in here marks the test as failed but returns only from this lambda.
        auto closeWindow = [](PartnerEditor *ed) {
            QPointer<PartnerEditor> alive(ed);
            QVERIFY(ed->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!alive);
        };
        PartnerEditor *ed = open();
        QVERIFY(ed);
        QVERIFY(!ed->isReadOnly());
        QVERIFY(ed->commandAction(int(PartnerCommand::Lock))->isEnabled());
        QVERIFY(!ed->commandAction(int(PartnerCommand::Unlock))->isEnabled());
        ed->commandAction(int(PartnerCommand::Lock))->trigger();
        // Read from the database while the window is still open and nothing was saved: the lock
        // has to be stored by the command itself.
        QCOMPARE(one(env->db, QStringLiteral("select lock from customer where cust_id=:k"), key).toString(), QStringLiteral("已锁定"));
        QVERIFY(ed->isReadOnly());
        QVERIFY(ed->windowTitle().endsWith(QStringLiteral("(只读)")));
        QVERIFY(!ed->commandAction(int(PartnerCommand::Lock))->isEnabled());
        QVERIFY(ed->commandAction(int(PartnerCommand::Unlock))->isEnabled());
        closeWindow(ed);
        QCOMPARE(one(env->db, QStringLiteral("select lock from customer where cust_id=:k"), key).toString(), QStringLiteral("已锁定"));

        // Another user's window reads the stored row.
        dtmdlBusiness->dataset(QStringLiteral("adodtstCustomer"))->close();
        ed = open();
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        QVERIFY(ed->commandAction(int(PartnerCommand::Unlock))->isEnabled());
        // The command is enabled for everyone within the scope, and the level is checked only when
        // it is used. The refusal comes as a message, and the stored lock is read again to show
        // that it did not change.
        ed->commandAction(int(PartnerCommand::Unlock))->trigger(); // a salesman may not
        QCOMPARE(boxes.shown.last(), QStringLiteral("您不能解除锁定，请与总经理联系"));
        QCOMPARE(one(env->db, QStringLiteral("select lock from customer where cust_id=:k"), key).toString(), QStringLiteral("已锁定"));
        session().CurrentUserLevel = 1;
        ed->commandAction(int(PartnerCommand::Unlock))->trigger();
        session().CurrentUserLevel = 3;
        // An unlocked record may hold an empty text or null, and both read as an empty string.
        QVERIFY(one(env->db, QStringLiteral("select lock from customer where cust_id=:k"), key).toString().isEmpty());
        QVERIFY(!ed->isReadOnly());
        closeWindow(ed);
    }

    // The contact dialog stores 公司电话 in `htel` and 家庭电话 in `otel`, as the table says, and
    // the contacts grid shows them under the same captions.
    void contactTelephones_data() { kvtest::addDbKinds(); }
    // Types into the contact dialog by caption and reads the stored columns by name, which ties
    // each caption to its column. Two different numbers are used, so exchanged columns would show.
    void contactTelephones()
    {
        PARTNER_ENV(env);
        Boxes boxes;
        auto *ed = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::Edit);
        QVERIFY(ed);
        ed->showPage(7);
        whenShown<TfrmContactorEdit>([](TfrmContactorEdit *d) {
            // Looks up a field by its accessible name. If there is none, QFAIL leaves this lambda
            // and the dialog is still accepted below, so the test ends with a failure and does not
            // hang in an open dialog.
            auto type = [d](const char *caption, const QString &text) {
                // The field named by its caption, as a screen reader finds it.
                for (QLineEdit *e : d->findChildren<QLineEdit *>())
                    if (e->accessibleName() == QString::fromUtf8(caption)) {
                        QTest::keyClicks(e, text);
                        emit e->editingFinished();
                        return;
                    }
                QFAIL(caption);
            };
            type("姓名", QStringLiteral("Li Lei"));
            type("公司电话", QStringLiteral("0571-88886666"));
            type("家庭电话", QStringLiteral("0571-12345678"));
            d->accept();
        });
        ed->addRow();
        QVERIFY(ed->save());
        const QVariantMap who{{QStringLiteral("n"), QStringLiteral("Li Lei")}};
        QCOMPARE(one(env->db, QStringLiteral("select htel from contactor where cust_id='C1' and name=:n"), who).toString(), QStringLiteral("0571-88886666"));
        QCOMPARE(one(env->db, QStringLiteral("select otel from contactor where cust_id='C1' and name=:n"), who).toString(), QStringLiteral("0571-12345678"));
        // The grid has its own captions, set apart from the dialog's, so they are checked here
        // against the same two columns.
        forms::LineGrid *grid = ed->grid(QStringLiteral("contacts"));
        QCOMPARE(grid->columnCaption(QStringLiteral("htel")), QStringLiteral("公司电话"));
        QCOMPARE(grid->columnCaption(QStringLiteral("otel")), QStringLiteral("家庭电话"));
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A partner window opened again reads the partner afresh: what another user changed
    // since it was last shown (its name, a contact added) shows.
    void reopenReadsAfresh_data() { kvtest::addDbKinds(); }
    // The earlier tests leave contacts on C1, so the expected count is taken relative to the one
    // found at the start.
    void reopenReadsAfresh()
    {
        PARTNER_ENV(env);
        Boxes boxes;
        auto *ed = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::Edit);
        QVERIFY(ed);
        // This dataset belongs to the data module and outlives the first window. The count after
        // reopening comes from the same object, so it can grow only if the second open really
        // reads again.
        Dataset *contacts = dtmdlBusiness->dataset(QStringLiteral("adodtstContactor"));
        const int before = contacts->recordCount();
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The changes come in over another connection and while no window is open, so nothing
        // inside the program can tell the datasets about them.
        const Db other = kvtest::secondConnection(env->db, QStringLiteral("other_") + QTest::currentDataTag());
        QVERIFY(other.exec(QStringLiteral("insert into contactor (cust_id, name) values ('C1', 'Wei Hua')")));
        QVERIFY(other.exec(QStringLiteral("update customer set customer='C1 Renamed' where cust_id='C1'")));
        ed = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::Edit);
        QVERIFY(ed);
        QCOMPARE(contacts->recordCount(), before + 1);
        QVERIFY(contacts->locate(QStringLiteral("name"), QStringLiteral("Wei Hua")));
        QCOMPARE(ed->form()->controlAs<QLineEdit>(QStringLiteral("customer"))->text(), QStringLiteral("C1 Renamed"));
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A grid page is built when it first shows: a click on its tab shows its rows; a save
    // before then writes the record and leaves that page's rows as they are stored.
    void gridPagesBuiltWhenShown_data() { kvtest::addDbKinds(); }
    // Checks two sides of building pages late: a save must not take a page that was not built for
    // an empty one and delete its rows, and the page has to show the stored rows once its tab is
    // clicked.
    void gridPagesBuiltWhenShown()
    {
        PARTNER_ENV(env);
        Boxes boxes;
        QVERIFY(env->db.exec(QStringLiteral("insert into contactor (cust_id, name, htel) values ('C1', 'Han Meimei', '0571-55554444')"), {}).has_value());
        QVERIFY(env->db.exec(QStringLiteral("insert into custmark (cust_id, leibie, xh, description) values ('C1', 1, '1', 'MADE IN CHINA')"), {}).has_value());
        // The counts are taken after the inserts and before the editor opens. Other tests have
        // left rows on C1 in this database, so set numbers would not hold.
        const int marks = count(env->db, QStringLiteral("select count(*) from custmark where cust_id='C1' and leibie=1"));
        const int contacts = count(env->db, QStringLiteral("select count(*) from contactor where cust_id='C1'"));
        const int agents = count(env->db, QStringLiteral("select count(*) from custagent where cust_id='C1'"));
        auto *ed = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::Edit);
        QVERIFY(ed);
        QPointer<TfrmCustomerEdit> alive(ed);
        // Searches with findChild() on purpose. Asking through grid() would build the page and
        // spoil what is being checked, as the forwarders' page shows further down.
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("contacts")));
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("agents")));

        auto *name = ed->form()->controlAs<QLineEdit>(QStringLiteral("customer"));
        name->setText(QStringLiteral("C1 Pages"));
        emit name->editingFinished();
        QVERIFY(ed->save());
        QCOMPARE(one(env->db, QStringLiteral("select customer from customer where cust_id='C1'")).toString(), QStringLiteral("C1 Pages"));
        // Counts before and after the save have to agree for contacts, forwarders and marks, and
        // the telephone number is compared too, because an emptied row would still be counted.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from contactor where cust_id='C1'")), contacts);
        QCOMPARE(one(env->db, QStringLiteral("select htel from contactor where cust_id='C1' and name='Han Meimei'")).toString(),
                 QStringLiteral("0571-55554444"));
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from custagent where cust_id='C1'")), agents);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from custmark where cust_id='C1' and leibie=1")), marks);
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("contacts")));
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("marks1")));
        QVERIFY(!ed->findChild<QToolButton *>(QStringLiteral("btnAddMark1")));

        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QTabBar *tabs = ed->pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(7).center());
        QCOMPARE(ed->pages()->currentIndex(), 7);
        auto *grid = ed->findChild<forms::LineGrid *>(QStringLiteral("contacts"));
        QVERIFY(grid);
        QVERIFY(grid->isVisible());
        // The grid shows the editor's contact rows.
        Dataset *rows = dtmdlBusiness->dataset(QStringLiteral("adodtstContactor"));
        QCOMPARE(rows->recordCount(), contacts);
        const QString first = rows->valueAt(0, rows->fieldIndex(QStringLiteral("name"))).toString();
        QAbstractItemModel *shown = grid->view()->model();
        QCOMPARE(shown->rowCount(), rows->recordCount());
        // Looks for the first contact's name in any column of the first row, so the check does not
        // depend on where the name column stands.
        bool found = false;
        for (int c = 0; c < shown->columnCount() && !found; ++c)
            found = shown->index(0, c).data().toString() == first;
        QVERIFY(found);
        // The default marks' page, built as its tab is clicked, shows the stored mark.
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("marks1")));
        // The marks are on tab 9. This page also brings the button btnAddMark1, which was not
        // there before the click.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(9).center());
        QCOMPARE(ed->pages()->currentIndex(), 9);
        auto *markGrid = ed->findChild<forms::LineGrid *>(QStringLiteral("marks1"));
        QVERIFY(markGrid);
        QVERIFY(markGrid->isVisible());
        QCOMPARE(markGrid->model()->rowCount(), marks);
        QCOMPARE(markGrid->model()->index(0, markGrid->columnIndex(QStringLiteral("description"))).data().toString(), QStringLiteral("MADE IN CHINA"));
        QVERIFY(ed->findChild<QToolButton *>(QStringLiteral("btnAddMark1"))->isEnabled());
        // The page of the forwarders is still not built; asking for its grid builds it.
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("agents")));
        // Here grid() is called on a page that was never shown: it builds the page and returns a
        // grid that already has its rows.
        QCOMPARE(ed->grid(QStringLiteral("agents"))->view()->model()->rowCount(), agents);
        kvtest::shoot(ed, QStringLiteral("customer-") + QTest::currentDataTag()); // every page, built as it shows
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
    }

    // A complaint names its supplier by name under 相关供货厂商 (the picker writes its number).
    void complaintParty_data() { kvtest::addDbKinds(); }
    // The column stores the supplier's number but shows the name, so both are checked after the
    // pick: S2 in the dataset and "S2 工厂" in the cell.
    void complaintParty()
    {
        PARTNER_ENV(env);
        Boxes boxes;
        // Takes the place of the partner list window and delivers S2 at once, so no dialog has to
        // be answered. The registration holds for the whole program and is therefore taken back
        // below.
        forms::registerPicker(QStringLiteral("TfrmCustlist"), [](QWidget *, forms::PickTargetPtr target, const QVariantMap &) {
            forms::deliverPick(target, {{QStringLiteral("cust_id"), QStringLiteral("S2")}});
        });
        auto *ed = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::Edit);
        QVERIFY(ed);
        ed->showPage(8);
        ed->addRow();
        forms::LineGrid *grid = ed->grid(QStringLiteral("complaints"));
        const int column = grid->columnIndex(QStringLiteral("supplier_id"));
        QCOMPARE(grid->columnCaption(QStringLiteral("supplier_id")), QStringLiteral("相关供货厂商"));
        // The dataset's record number serves as the row in the grid's model, so both count from
        // the same start. The cell has to be current before the key is sent, because F4 acts on
        // the current cell.
        const int row = grid->dataset()->recNo();
        grid->view()->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClick(grid->view(), Qt::Key_F4); // the cell's "…" button
        QCOMPARE(grid->dataset()->str(QStringLiteral("supplier_id")), QStringLiteral("S2"));
        QCOMPARE(grid->model()->index(row, column).data().toString(), QStringLiteral("S2 工厂"));
        forms::registerPicker(QStringLiteral("TfrmCustlist"), {});
        // The complaint was only needed for display. It is thrown away before the window closes,
        // so the count of C1's complaints in the shared database stays as it was.
        ed->discard();
        ed->closeWithoutSaving();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void providerEditor_data() { kvtest::addDbKinds(); }
    // Works on provider P1, which the fixture leaves without any links, then looks at the same
    // link from the customer's side, and ends by removing it under changed rights.
    void providerEditor()
    {
        PARTNER_ENV(env);
        Boxes boxes;
        QStringList portLists;
        // Replaces the port list. It notes which category was asked for and answers with a
        // different port for each, so that a load port written to the destination would be
        // noticed. It refers to a local list and so has to be unregistered before this function
        // ends.
        forms::registerPicker(QStringLiteral("TfrmPort"), [&portLists](QWidget *, forms::PickTargetPtr target, const QVariantMap &o) {
            portLists << o.value(QStringLiteral("category")).toString();
            forms::deliverPick(target, {{QStringLiteral("portname_e"), o.value(QStringLiteral("category")) == QStringLiteral("装运港") ? QStringLiteral("NINGBO") : QStringLiteral("HAMBURG")}});
        });
        auto *ed = TfrmShipAgent::open(nullptr, QStringLiteral("p1"), nullptr);
        QVERIFY(ed);
        QPointer<TfrmShipAgent> alive(ed);
        QCOMPARE(ed->windowTitle(), QStringLiteral("服务商管理"));
        QCOMPARE(ed->pages()->count(), 6);
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            QTest::qWait(50);
            ed->grab().save(QStringLiteral("/tmp/provider-%1.png").arg(QTest::currentDataTag()));
        }
        ed->showPage(TfrmShipAgent::Freight);
        ed->addRow();
        QCOMPARE(ed->freight()->str(QStringLiteral("category")), QStringLiteral("20尺"));
        // The window was opened with p1, but the new row bears the key as it is stored, P1.
        QCOMPARE(ed->freight()->str(QStringLiteral("cust_id")), QStringLiteral("P1"));
        ed->pickPort(QStringLiteral("装运港"));
        ed->pickPort(QStringLiteral("目的港"));
        QCOMPARE(portLists, (QStringList{QStringLiteral("装运港"), QStringLiteral("目的港")}));
        QCOMPARE(ed->freight()->str(QStringLiteral("loadport")), QStringLiteral("NINGBO"));
        QCOMPARE(ed->freight()->str(QStringLiteral("destport")), QStringLiteral("HAMBURG"));
        ed->showPage(TfrmShipAgent::Served);
        QVERIFY(ed->commandAction(int(PartnerCommand::EditRecord))->isVisible());
        // The customer is typed as c1 in lower case; the row still has to find C1 and show its
        // name.
        whenShown<TfrmCustAgent>([](TfrmCustAgent *d) {
            typeInto(d->form(), QStringLiteral("cust_id"), QStringLiteral("c1"));
            typeInto(d->form(), QStringLiteral("account"), QStringLiteral("FX-123"));
            d->accept();
        });
        ed->addRow();
        QCOMPARE(ed->served()->str(QStringLiteral("shipagent_id")), QStringLiteral("P1"));
        // Compared with the name in the database rather than with a literal, because earlier tests
        // on this database have renamed C1.
        QCOMPARE(ed->served()->str(QStringLiteral("customer")),
                 one(env->db, QStringLiteral("select customer from customer where cust_id='C1'")).toString());
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(one(env->db, QStringLiteral("select loadport from freight where cust_id='P1' and category=:c"), {{QStringLiteral("c"), QStringLiteral("20尺")}}).toString(),
                 QStringLiteral("NINGBO"));
        QCOMPARE(one(env->db, QStringLiteral("select account from custagent where shipagent_id='P1' and cust_id='c1'")).toString(), QStringLiteral("FX-123"));

        // The customer's "指定货代" page lists the provider with its contact data.
        auto *customerEd = TfrmCustomerEdit::open(nullptr, QStringLiteral("C1"), TfrmCustomerEdit::Mode::View);
        QVERIFY(customerEd);
        Dataset *agents = customerEd->grid(QStringLiteral("agents"))->dataset();
        QVERIFY(agents->locate(QStringLiteral("shipagent_id"), QStringLiteral("P1")));
        QCOMPARE(agents->str(QStringLiteral("tel")), QStringLiteral("0574-1"));
        // … and the customer's freight-collect account with it.
        forms::LineGrid *agentGrid = customerEd->grid(QStringLiteral("agents"));
        QCOMPARE(agentGrid->columnCaption(QStringLiteral("account")), QStringLiteral("到付帐号"));
        QCOMPARE(agentGrid->model()->index(agents->recNo(), agentGrid->columnIndex(QStringLiteral("account"))).data().toString(),
                 QStringLiteral("FX-123"));
        QVERIFY(customerEd->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Read-only: the row commands are off on every page and every change is refused.
        ed = TfrmShipAgent::open(nullptr, QStringLiteral("P1"), nullptr);
        QVERIFY(ed);
        alive = ed;
        // Takes the right away from a window that is already open. The new rights show in title
        // and commands after refreshState(), so the two calls belong together.
        ed->setRights(rightsWith(false, QStringLiteral("全部")));
        ed->refreshState();
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("服务商管理(只读)"));
        // Every page is shown in turn, since the state of the row commands is set anew with the
        // page and one that forgot the right would otherwise go unnoticed.
        for (int page = 0; page < ed->pages()->count(); ++page) {
            ed->showPage(page);
            QVERIFY(!ed->commandAction(int(PartnerCommand::AddRow))->isEnabled());
            QVERIFY(!ed->commandAction(int(PartnerCommand::DeleteRow))->isEnabled());
        }
        ed->showPage(TfrmShipAgent::Freight);
        const int rates = ed->freight()->recordCount();
        // Calls the method although its command is disabled. The refusal has to sit in the method
        // too, as other paths than the button may lead there.
        ed->addRow();
        QCOMPARE(boxes.shown.last(), QStringLiteral("您没有修改数据的权限。"));
        QCOMPARE(ed->freight()->recordCount(), rates);
        ed->showPage(TfrmShipAgent::Served);
        // Emptied first so that the comparison below can ask for exactly one message: a refused
        // edit must not open its dialog or report twice.
        boxes.shown.clear();
        ed->editServed();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("您没有修改数据的权限。")});

        // With the right again: the served customer deleted and the provider closed, the link is gone.
        ed->setRights(rightsWith(true, QStringLiteral("全部")));
        ed->refreshState();
        // Acts on the page of served customers, which is still the current one. The link
        // disappears from the database with the close that follows, and the count then has to be
        // 0.
        ed->deleteRow();
        QCOMPARE(boxes.shown.last(), QStringLiteral("删除资料？"));
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from custagent where shipagent_id='P1'")), 0);
        forms::registerPicker(QStringLiteral("TfrmPort"), {});
    }
};

// Supplies main() with a QApplication, which the windows need, and runs the slots in order. The
// moc output is included below because the class with Q_OBJECT is declared in this source and not
// in a header.
QTEST_MAIN(TestPartners)
#include "test_partners.moc"
