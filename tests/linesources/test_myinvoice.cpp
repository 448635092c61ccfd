// An export invoice as a line source of purchase contracts, on both databases: the invoice list
// by view scope, period and a searched part of the number (a quote and `_` literal); the lines
// with the price and unit of their purchase line, ticked in memory (listing writes nothing);
// and the ticked lines exported into an open purchase contract through its editor's line
// target: numbered after its stored lines, the contract's export contract set, the invoice
// lines' link written only by the editor's save, refused when another user changed them, and
// left untouched by a discard.
#include "app/install.h"
#include "contracts/purchase/kind.h"
#include "contracts/purchase/purchaseedit.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/linegrid.h"
#include "forms/pagegrid.h"
#include "linesources/invoicesource.h"
#include "linesources/myinvoice.h"
#include "lists/recordcommands.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace kv;
using namespace kv::linesources;

namespace {

using M = QVariantMap;
using kvtest::insert;
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

// Invoice INV'1 of 张三 (this month) for export contract E1 with five lines G1…G5; line 3 came
// from purchase contract PA of F1 (price 6, unit SET9 = 套件); INV_2 of 李四 two years ago, INV3
// of 王五 (业务二部) this month. Open purchase contract P1 of F1 with three lines.
bool fill(const Db &db)
{
    const QDateTime now = QDateTime::currentDateTime();
    auto invoice = [&](const char *no, const char *salesman, const char *depart, const QDateTime &date) {
        return insert(db, QStringLiteral("document"), {{"invoice_id", QString::fromUtf8(no)}, {"cntr_id", "E1"}, {"salesman", QString::fromUtf8(salesman)},
                                                       {"depart", QString::fromUtf8(depart)}, {"invoicedate", date}});
    };
    bool ok = shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"购货合同", 15, 12, true, "全部"}, {"单证处理", 18, 1, true, "本部门"}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "F1"}, {"customer", "宁波工厂"}, {"fenlei", "供应商"}})
        && insert(db, QStringLiteral("gunit"), {{"unit_e", "SET9"}, {"unit_c", "套件"}})
        && invoice("INV'1", "张三", "业务一部", now) && invoice("INV_2", "李四", "业务一部", now.addYears(-2))
        && invoice("INV3", "王五", "业务二部", now)
        && insert(db, QStringLiteral("contract"), {{"cntr_id", "E1"}, {"cntr_type", "出口合同"}, {"salesman", "张三"}, {"depart", "业务一部"}})
        && insert(db, QStringLiteral("contract"), {{"cntr_id", "PA"}, {"cntr_type", "购货合同"}, {"cust_id", "F1"}, {"wxht", "E1"}})
        && insert(db, QStringLiteral("cdetails"), {{"cntr_id", "PA"}, {"item", 1}, {"gsitem", "g3"}, {"unitprice", 6.0}, {"unit", "SET9"}})
        && insert(db, QStringLiteral("contract"), {{"cntr_id", "P1"}, {"cntr_type", "购货合同"}, {"cust_id", "F1"}, {"salesman", "张三"},
                                                   {"depart", "业务一部"}, {"zt", "未审批"}});
    for (int i = 1; i <= 5 && ok; ++i) {
        M line{{"invoice_id", "INV'1"}, {"item", i}, {"gsitem", QStringLiteral("G%1").arg(i)}, {"quantity", 10 * i}, {"order_id", "E1"},
               {"description_c", QStringLiteral("衬衫%1").arg(i)}};
        if (i == 3)
            line.insert({{"supplier_id", "F1"}, {"ps_id", "PA"}});
        ok = insert(db, QStringLiteral("details"), line);
    }
    for (int i = 1; i <= 3 && ok; ++i)
        ok = insert(db, QStringLiteral("cdetails"), {{"cntr_id", "P1"}, {"item", i}, {"gsitem", QStringLiteral("P%1").arg(i)}});
    return ok;
}

QStringList listed(const Db &db, const InvoiceListRequest &r)
{
    const BoundQuery q = invoiceListQuery(db.kind(), r);
    DbError err;
    auto rows = db.exec(q.sql, q.params, &err);
    QStringList out;
    while (rows && rows->next())
        out << rows->value(0).toString();
    if (!rows)
        out << err.message;
    return out;
}

} // namespace

class TestMyInvoice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }

    // Period and search (a quote, `_` literal) × the view level of the shipping documents.
    void list_data() { kvtest::addDbKinds(); }
    void list()
    {
        KV_WINDOW_ENV(env, fill);
        const Db &db = env->db;
        const QDate today = QDate::currentDate();
        QCOMPARE(listed(db, {.period = ListPeriod::Month, .today = today, .viewScope = ScopeAll}), (QStringList{"INV'1", "INV3"}));
        QCOMPARE(listed(db, {.period = ListPeriod::All, .today = today, .viewScope = ScopeAll}), (QStringList{"INV'1", "INV3", "INV_2"}));
        QCOMPARE(listed(db, {.period = ListPeriod::All, .today = today, .search = QStringLiteral("v'"), .viewScope = ScopeAll}), QStringList{"INV'1"});
        QCOMPARE(listed(db, {.period = ListPeriod::All, .today = today, .search = QStringLiteral("v_"), .viewScope = ScopeAll}), QStringList{"INV_2"});
        // The department's invoices only; an unknown level none.
        QCOMPARE(listed(db, {.period = ListPeriod::All, .today = today, .viewScope = ScopeDepart}), (QStringList{"INV'1", "INV_2"}));
        QCOMPARE(listed(db, {.period = ListPeriod::All, .today = today, .viewScope = ScopeMissing}), QStringList{});
    }

    // The window on P1's editor target: listing ticks in memory only; closing without export
    // writes nothing; lines 2 and 5 become items 4 and 5 of P1, the invoice lines linked only by
    // the save; a slip line without a purchase line has no price or unit.
    void exportIntoContract_data() { kvtest::addDbKinds(); }
    void exportIntoContract()
    {
        KV_WINDOW_ENV(env, fill);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        lists::RecordRequest req;
        req.moduleCode = 5;
        req.key = QStringLiteral("P1");
        auto *ed = contracts::TfrmPurchaseEdit::open(req);
        QVERIFY(ed);
        auto target = ed->lineSourceTarget(int(contracts::PurchaseCommand::DataChoice));
        DbError err;
        auto lines = readInvoiceLines(db, QStringLiteral("INV'1"), &err);
        QVERIFY2(lines, qPrintable(err.message));
        QCOMPARE(lines->ticked, QList<bool>(5, true));
        QCOMPARE(lines->value(2, QStringLiteral("ghdj")).toDouble(), 6.0);
        QCOMPARE(lines->value(2, QStringLiteral("unit2")).toString(), QStringLiteral("套件"));
        QVERIFY(lines->value(1, QStringLiteral("ghdj")).isNull());
        QVERIFY(lines->value(1, QStringLiteral("unit2")).isNull());
        {
            TfrmMyInvoice dlg(db, target, nullptr);
            dlg.allButton()->click();
            QVERIFY(dlg.invoices()->locate(QStringLiteral("invoice_id"), QStringLiteral("INV'1")));
            dlg.pages()->setCurrentIndex(1);
            QCOMPARE(dlg.lineGrid()->rowCount(), 5);
            QCOMPARE(dlg.lineGrid()->item(0, 0)->checkState(), Qt::Checked);
            // Click the ticks of lines 1, 3 and 4 off.
            for (int row : {0, 2, 3})
                QTest::mouseClick(dlg.lineGrid()->viewport(), Qt::LeftButton, {},
                                  dlg.lineGrid()->visualItemRect(dlg.lineGrid()->item(row, 0)).center());
            QCOMPARE(dlg.lines().ticked, (QList<bool>{false, true, false, false, true}));
            // Leaving the page and coming back keeps the ticks.
            dlg.pages()->setCurrentIndex(0);
            dlg.pages()->setCurrentIndex(1);
            QCOMPARE(dlg.lines().ticked, (QList<bool>{false, true, false, false, true}));
            QCOMPARE(dlg.lineGrid()->item(0, 0)->checkState(), Qt::Unchecked);
            kvtest::shoot(&dlg, QStringLiteral("myinvoice"));
        }
        QVERIFY(one(db, QStringLiteral("select count(*) from details where update_new=:on"), {{"on", true}}).toInt() == 0);
        lines->ticked = {false, true, false, false, true};
        const ContractExportOutcome out = exportInvoiceLines(db, *target, QStringLiteral("INV'1"), *lines);
        QVERIFY2(out.done, qPrintable(out.message));
        QCOMPARE(out.message, QStringLiteral("外销发票:INV'1的数据已导入."));
        QVERIFY(one(db, QStringLiteral("select ps_id from details where invoice_id='INV''1' and item=2")).toString().isEmpty());
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select item from cdetails where cntr_id='P1' and gsitem='G2'")).toDouble(), 4.0);
        QCOMPARE(one(db, QStringLiteral("select item from cdetails where cntr_id='P1' and gsitem='G5'")).toDouble(), 5.0);
        QCOMPARE(one(db, QStringLiteral("select wxht from contract where cntr_id='P1'")).toString(), QStringLiteral("E1"));
        QCOMPARE(one(db, QStringLiteral("select ps_id from details where invoice_id='INV''1' and item=5")).toString(), QStringLiteral("P1"));
        QCOMPARE(one(db, QStringLiteral("select supplier_id from details where invoice_id='INV''1' and item=2")).toString(), QStringLiteral("F1"));
        QVERIFY(one(db, QStringLiteral("select ps_id from details where invoice_id='INV''1' and item=1")).toString().isEmpty());

        // Another export, discarded: the invoice lines stay as they are.
        lines->ticked = {true, false, false, false, false};
        QVERIFY(exportInvoiceLines(db, *target, QStringLiteral("INV'1"), *lines).done);
        ed->discard();
        QVERIFY(one(db, QStringLiteral("select ps_id from details where invoice_id='INV''1' and item=1")).toString().isEmpty());
        // Exported again, but another user links line 1 meanwhile: the save is refused.
        QVERIFY(exportInvoiceLines(db, *target, QStringLiteral("INV'1"), *lines).done);
        QVERIFY(shelltest::exec(db, QStringLiteral("update details set ps_id='PX' where invoice_id='INV''1' and item=1"), {}));
        QVERIFY(!ed->save());
        QVERIFY2(boxes.shown.join(QLatin1Char('|')).contains(QStringLiteral("外销发票的明细已被其他用户修改")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select ps_id from details where invoice_id='INV''1' and item=1")).toString(), QStringLiteral("PX"));
        QCOMPARE(one(db, QStringLiteral("select count(*) from cdetails where cntr_id='P1'")).toInt(), 5);
        ed->discard();
        kvtest::closeQuietly(ed);
    }
};

QTEST_MAIN(TestMyInvoice)
#include "test_myinvoice.moc"
