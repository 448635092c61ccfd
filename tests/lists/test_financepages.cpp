// The finance pages on both databases from one fixture: what each page lists by view scope and
// period, the figures of each row against a table worked out by hand, the columns and
// commands, Edit on the goods payable, and the payment details of one invoice.
//
// The fixture (the period of listfixture.h, 2026-01-01 to 2026-03-31; 张三 of 业务一部):
//   FP'1  张三 业务一部  shipped 2026-02-10  USD 10,000   export contract CK1
//   FP2   李四 业务一部  shipped 2026-03-05  USD  5,000   export contract CK2
//   FP3   赵六 业务二部  shipped 2025-12-20  USD  2,000   (no lines)
//   purchase contracts GH1 (S1, 30 days, deduction 100), GH2 (S2), GH3 (S1), their lines:
//     FP'1  A  100 × 50          = 5,000  (GH1)
//     FP'1  B  200 × 300 per 百  =   600  (GH1)
//     FP'1  C  quantity empty, customs quantity 40 × 20 = 800 (GH2)
//     FP2   A   30 × 10          =   300  (GH3)
//   sfmx of FP'1: 货款 2,000 (S1, GH1, refund 200), 其它费用 50 (S1, GH1), 结汇款 6,000 at 7,
//   海运费 100 at 7, 国内运杂费 300; of FP2: 结汇款 5,000 at 7.
#include "app/install.h"
#include "listfixture.h"

#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "forms/cellbuttons.h"
#include "forms/linegrid.h"
#include "forms/pagegrid.h"
#include "lists/financepages.h"
#include "platform/excel/workbook.h"
#include "shell/pagearea.h"
#include "shipping/payment/fukuanmx.h"
#include "shipping/payment/paymentdialogs.h"
#include "support/session.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::lists;
using kvtest::insert;

namespace {

// Each insert returns a success flag and the final expression joins them with &&, so seeding stops
// at the first one that fails and returns false. The expected tables further down depend on these
// numbers: a changed price, rate or date here shifts figures on several pages at once, for both
// databases.
bool seedFinance(const Db &db)
{
    // The day goes into both the shipment and the invoice date. The commission is 0 percent, so
    // the net amount equals the total: 10,000 for FP'1. Only FP'1 gets a taxamt (500). The others
    // keep a null there, which lets the refund page be checked for an empty figure as opposed to
    // 0.00. The quote in FP'1 makes a statement that pastes the number into its text unescaped
    // fail.
    const auto doc = [&db](const char *inv, const char *who, const char *dep, QDate day, double total, const char *ck) {
        return insert(db, QStringLiteral("document"),
                      {{"invoice_id", QString::fromUtf8(inv)}, {"salesman", QString::fromUtf8(who)}, {"depart", QString::fromUtf8(dep)},
                       {"shipment", day}, {"invoicedate", day}, {"totalamt", total}, {"curency", "USD"}, {"cust_id", "C1"},
                       {"cntr_id", QString::fromUtf8(ck)}, {"cmethod", QStringLiteral("按百分比")}, {"commission", 0.0},
                       {"shrq", QDate(2026, 3, 1)}, {"taxamt", QString::fromUtf8(inv) == QStringLiteral("FP'1") ? QVariant(500.0) : QVariant()}});
    };
    // Purchase and export contracts share the table "contract" and differ by cntr_type; wxht names
    // the export contract a purchase belongs to. The days in fkqx are added to the shipment date
    // to get the due date: 2026-02-10 plus 30 days is 2026-03-12. With 0 days the goods are due on
    // the day they ship.
    const auto purchase = [&db](const char *gh, const char *supplier, const char *ck, int days, double deduction) {
        return insert(db, QStringLiteral("contract"), {{"cntr_id", QString::fromUtf8(gh)}, {"cntr_type", QStringLiteral("购货合同")},
                                                       {"cust_id", QString::fromUtf8(supplier)}, {"wxht", QString::fromUtf8(ck)},
                                                       {"fkqx", days}, {"扣款", deduction}, {"curency", "RMB"}});
    };
    // The ordered quantity is fixed at 1,000, far from the shipped quantities, so a page that
    // multiplied the price by the wrong quantity would show it: item A would come to 50,000 where
    // 5,000 is expected. A punit of 百 prices a hundred pieces, hence 200 × 300 / 100 = 600 for
    // item B.
    const auto pline = [&db](const char *gh, int xvhao, const char *item, double price, const char *punit) {
        return insert(db, QStringLiteral("cdetails"), {{"cntr_id", QString::fromUtf8(gh)}, {"xvhao", xvhao}, {"gsitem", QString::fromUtf8(item)},
                                                       {"unitprice", price}, {"punit", QString::fromUtf8(punit)}, {"quantity", 1000.0}});
    };
    const auto sline = [&db](const char *inv, const char *ck, const char *gh, int xvhao, const char *item, const char *supplier,
                             QVariant qty, double customs) {
        return insert(db, QStringLiteral("details"), {{"invoice_id", QString::fromUtf8(inv)}, {"order_id", QString::fromUtf8(ck)},
                                                      {"ps_id", QString::fromUtf8(gh)}, {"xvhao", xvhao}, {"gsitem", QString::fromUtf8(item)},
                                                      {"supplier_id", QString::fromUtf8(supplier)}, {"quantity", qty}, {"报关数量", customs},
                                                      {"net", 10.0}, {"taxrate", 13.0}, {"addtaxrate", 13.0}});
    };
    // The RMB amount and the currency are derived from the rate, so a caller can't pass values
    // that disagree: 6,000 at 7 gives 42,000 and USD, while a rate of 1 gives RMB and the same
    // amount. An empty gh marks a payment that belongs to the invoice but to no purchase contract.
    const auto pay = [&db](const char *inv, const char *kind, const char *item, const char *cust, const char *gh, double amount,
                           double rate, double tax) {
        return insert(db, QStringLiteral("sfmx"), {{"invoice_id", QString::fromUtf8(inv)}, {"descriptio", QString::fromUtf8(kind)},
                                                   {"item", QString::fromUtf8(item)}, {"cust_id", QString::fromUtf8(cust)},
                                                   {"cntr_id", QString::fromUtf8(gh)}, {"amount", amount}, {"rate", rate},
                                                   {"rmb1", amount * rate}, {"tax", tax}, {"wdate", QDate(2026, 2, 20)},
                                                   {"curency", rate == 1 ? "RMB" : "USD"}});
    };
    // Export contracts have a date of their own, and the follow-up page lists contracts, not
    // invoices. CK3 is dated 2025-11-05, before the period begins, as FP3 is among the invoices.
    const auto contract = [&db](const char *ck, const char *who, const char *dep, QDate day) {
        return insert(db, QStringLiteral("contract"), {{"cntr_id", QString::fromUtf8(ck)}, {"cntr_type", QStringLiteral("出口合同")},
                                                       {"salesman", QString::fromUtf8(who)}, {"depart", QString::fromUtf8(dep)}, {"sdate", day}});
    };
    // FP3 gets no goods lines, payments or cost sheet, so it shows what a page does with an
    // invoice that has nothing attached. Of the three invoices only FP'1 has a cost sheet and a
    // row in hxdb. The two supplier names are needed by the payment details, which print 第一工厂 and
    // 第二工厂 where the goods-payable page prints S1 and S2.
    return doc("FP'1", "张三", "业务一部", QDate(2026, 2, 10), 10000, "CK1") && doc("FP2", "李四", "业务一部", QDate(2026, 3, 5), 5000, "CK2")
        && doc("FP3", "赵六", "业务二部", QDate(2025, 12, 20), 2000, "CK3")
        && contract("CK1", "张三", "业务一部", QDate(2026, 1, 5)) && contract("CK2", "李四", "业务一部", QDate(2026, 2, 5))
        && contract("CK3", "赵六", "业务二部", QDate(2025, 11, 5))
        && purchase("GH1", "S1", "CK1", 30, 100) && purchase("GH2", "S2", "CK1", 0, 0) && purchase("GH3", "S1", "CK2", 0, 0)
        && pline("GH1", 1, "A", 50, "一") && pline("GH1", 2, "B", 300, "百") && pline("GH2", 3, "C", 20, "一") && pline("GH3", 1, "A", 10, "一")
        && sline("FP'1", "CK1", "GH1", 1, "A", "S1", 100.0, 0) && sline("FP'1", "CK1", "GH1", 2, "B", "S1", 200.0, 0)
        && sline("FP'1", "CK1", "GH2", 3, "C", "S2", QVariant(), 40) && sline("FP2", "CK2", "GH3", 1, "A", "S1", 30.0, 0)
        && pay("FP'1", "货款", "支出", "S1", "GH1", 2000, 1, 200) && pay("FP'1", "其它费用", "支出", "S1", "GH1", 50, 1, 0)
        && pay("FP'1", "结汇款", "收入", "C1", "", 6000, 7, 0) && pay("FP'1", "海运费", "支出", "F1", "", 100, 7, 0)
        && pay("FP'1", "国内运杂费", "支出", "F1", "", 300, 1, 0) && pay("FP2", "结汇款", "收入", "C1", "", 5000, 7, 0)
        && insert(db, QStringLiteral("cost"), {{"bianhao", "CB1"}, {"invoice_id", "FP'1"}, {"usdfreight", 150.0}, {"rmbfreight", 400.0},
                                               {"usdinsur", 20.0}, {"customfee", 30.0}, {"portfee", 20.0}, {"rmbusdrate", 7.0}})
        && insert(db, QStringLiteral("hxdb"), {{"HXDBH", "HX001"}, {"SYH", "FP'1"}, {"ZT", QStringLiteral("核销")}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "S1"}, {"customer", QStringLiteral("第一工厂")}, {"brief", "S1"}, {"fenlei", QStringLiteral("供应商")}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "S2"}, {"customer", QStringLiteral("第二工厂")}, {"brief", "S2"}, {"fenlei", QStringLiteral("供应商")}});
}

using liststest::context;

ItemRights rightsFor(int scope, bool price = true, const QString &modifyScope = QStringLiteral("全部"))
{
    // The qualified name matters: an unqualified call with these arguments would pick this same
    // function through its default argument and recurse without end.
    ItemRights r = liststest::rightsFor(scope, price);
    r.modifyScope = modifyScope;
    return r;
}

// "field=value" of every row, in the page's order; numbers as they read.
QStringList rows(Dataset *ds, const QStringList &fields)
{
    // Walking the rows moves the dataset's own cursor and leaves it on the last row. A test that
    // needs a certain row afterwards has to locate it again.
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) {
        ds->moveTo(r);
        QStringList cells;
        for (const QString &f : fields) {
            const QVariant v = ds->value(f);
            // The null test has to come first. A null amount turned into a double would print as
            // 0.00, and the expected tables tell the two apart: a receivable with no receipt reads
            // "-", a fully received one has a balance of 0.00. Dates lose their time part and text
            // its padding, so that both databases can be held against one table.
            if (v.isNull())
                cells << QStringLiteral("-");
            else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                cells << v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::QString)
                cells << v.toString().trimmed();
            else
                cells << QString::number(v.toDouble(), 'f', 2);
        }
        // Cells are joined by one blank, so a row reads like "FP2 S1 GH3 300.00 - 300.00
        // 2026-03-05".
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

bool columnShown(GenericListPage *p, const QString &field)
{
    // A field missing from the model gives -1 and so counts as not shown, just like a hidden
    // column. A caller that means "hidden" must check first that the column exists.
    const int c = p->grid()->model()->columns().indexOf(field);
    return c >= 0 && !p->grid()->view()->isColumnHidden(c);
}

} // namespace

// Tests open with this and then reach the database, host and document through the variable it sets
// up. The tests that book an extra payment take it out again, so the seeded figures stay valid for
// those that follow.
#define FINANCE_FIXTURE(var) KVLISTS_FIXTURE_OF(var, seedFinance)

// Qt Test runs the private slots in the order of their declaration, with init() and cleanup()
// around every data row. That order matters at the end: clearDeductionMenu wipes the deduction of
// 100 on which the expected 3,450 of GH1 rests, so a new test that reads those figures belongs
// above it. Message boxes and payment dialogs are replaced by hooks, so nothing waits for a user
// and a test can compare exactly what would have been asked or shown.
class TestFinancePages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds();
        lists::installRegroupReloads();
        // Qt looks for the user's settings under this directory on Linux. Pointing it to a
        // temporary home keeps the run from reading or changing the settings of whoever starts the
        // tests.
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        // The first hook takes plain messages, the second takes questions and replies with
        // answerYes_. Both drop the title and record the text in one list, so a comparison with
        // messages_ also proves that nothing else was said and in which order.
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) { messages_ << text; return answerYes_; });
    }
    // The hooks capture this, so they must be gone before the test object is. They are removed
    // after the fixture, which means a message raised while it is being released is still caught
    // and opens no box.
    void cleanupTestCase()
    {
        liststest::current().reset();
        setMessageHooks({}, {});
    }
    // Runs before every data row, so no text or answer is carried over from the row before. A
    // question is answered "no" unless a test says otherwise, and the session starts afresh as a
    // salesman, the person whom the own and department scopes are measured against.
    void init()
    {
        messages_.clear();
        answerYes_ = false;
        kvtest::startSession({.level = LevelSalesman});
    }
    // The runners installed by the tests capture local variables by reference. QVERIFY and
    // QCOMPARE leave the test function at once on failure, so dropping the runner here and not at
    // the end of a test makes sure it goes in that case too.
    void cleanup() { shipping::setPaymentDialogRunner({}); }

    // What each page lists for each scope with the period on and off; the tax pages list every
    // person's rows whatever the scope.
    void scopeAndPeriod_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("period");
        QTest::addColumn<QString>("listed");
        // "listed" holds the sorted values of one column, with repeats: the goods payable show
        // FP'1 twice because the invoice has goods on two purchase contracts, GH1 and GH2, and
        // leave out FP3, which has no lines. The own scope keeps 张三's FP'1, the department scope
        // adds FP2 of the same 业务一部, and the period drops FP3, shipped on 2025-12-20.
        const struct { const char *caption, *field; int scope; bool period; const char *listed; } cases[] = {
            {"应付货款", "invoice_id", ScopeAll, false, "FP'1 FP'1 FP2"},  {"应付货款", "invoice_id", ScopeOwn, true, "FP'1 FP'1"},
            {"应付货款", "invoice_id", ScopeOther, false, ""},
            {"应收外汇", "invoice_id", ScopeAll, false, "FP'1 FP2 FP3"},   {"应收外汇", "invoice_id", ScopeAll, true, "FP'1 FP2"},
            {"应收外汇", "invoice_id", ScopeDepart, false, "FP'1 FP2"},    {"应收外汇", "invoice_id", ScopeOwn, false, "FP'1"},
            {"应付运保费", "外销发票", ScopeDepart, true, "FP'1 FP2"},     {"应付运保费", "外销发票", ScopeOwn, false, "FP'1"},
            {"出口退税金额", "外销发票", ScopeAll, true, "FP'1 FP2"},      {"出口退税金额", "外销发票", ScopeOwn, false, "FP'1"},
            {"业务汇总", "外销发票", ScopeAll, false, "FP'1 FP2 FP3"},     {"业务汇总", "外销发票", ScopeDepart, true, "FP'1 FP2"},
            {"业务汇总", "外销发票", ScopeOwn, true, "FP'1"},
            {"业务跟单", "出口合同", ScopeAll, false, "CK1 CK2 CK3"},      {"业务跟单", "出口合同", ScopeDepart, true, "CK1 CK2"},
            {"进项申报明细", "invoice_id", ScopeOwn, false, "FP'1 FP'1 FP'1 FP2"},
            {"退税申报明细总览", "invoice_id", ScopeOther, true, "FP'1 FP'1 FP'1 FP2"},
        };
        // The 18 cases run on two databases, 36 rows in all. The suffix " period" keeps the names
        // distinct where caption and scope are the same, as for 应收外汇 with ScopeAll.
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s scope %d%s", kind, c.caption, c.scope, c.period ? " period" : "")
                    << QString::fromUtf8(kind) << QString::fromUtf8(c.caption) << QString::fromUtf8(c.field) << c.scope << c.period
                    << QString::fromUtf8(c.listed);
    }
    void scopeAndPeriod()
    {
        FINANCE_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(int, scope);
        QFETCH(bool, period);
        QFETCH(QString, listed);
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, scope, period));
        // Checked before the rows are read, so that a failing statement reports its own error and
        // not just an unexpected list.
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        // Loading a page also makes it the session's current module, which this comparison pins
        // down.
        QCOMPARE(session().ModuleCode, page.descriptor().code);
        QStringList got = rows(page.dataset(), {field});
        // Sorting takes the page's own order out of this test; figures() covers that. The expected
        // strings must be in plain character order, where the quote in FP'1 comes before the 2 of
        // FP2.
        got.sort();
        QCOMPARE(got.join(QLatin1Char(' ')), listed);
        QVERIFY(messages_.isEmpty());
    }

    // The figures of every row, "全部数据", worked out by hand from the fixture.
    void figures_data()
    {
        // The two pages rightly disagree on what is owed for FP'1. Goods payable gives 3,450 + 800
        // = 4,250, the summary 6,400 − 2,000 = 4,400. The difference of 150 is the other payment
        // of 50 and the deduction of 100, which the summary leaves out of this column. Profit
        // counts money that has moved: FP2 shows 5,000 × 7 = 35,000 although 300 of goods are
        // still unpaid.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("expected");
        for (const char *k : {"sqlite", "postgres"}) {
            const QString kind = QString::fromUtf8(k);
            // 5,000 + 600 (per 百) to S1 on GH1, paid 2,000 goods + 50 other (same supplier and
            // contract), deduction 100: 5,600 − 2,050 − 100 = 3,450; the customs quantity 40 × 20
            // to S2; 30 × 10 on FP2.
            QTest::addRow("%s goods payable", k) << kind << QStringLiteral("应付货款") << QStringLiteral("invoice_id cust_id 购货合同 amount amount1 payamount yfkrq")
                << QStringList{"FP'1 S1 GH1 5600.00 2050.00 3450.00 2026-03-12", "FP'1 S2 GH2 800.00 - 800.00 2026-02-10", "FP2 S1 GH3 300.00 - 300.00 2026-03-05"};
            // Net 10,000 less 6,000 received; FP2 fully received; FP3 nothing yet.
            QTest::addRow("%s receivable", k) << kind << QStringLiteral("应收外汇") << QStringLiteral("invoice_id totalnetamt amount amtbalance rmb1")
                << QStringList{"FP'1 10000.00 6000.00 4000.00 42000.00", "FP2 5000.00 5000.00 0.00 35000.00", "FP3 2000.00 - 2000.00 -"};
            // Freight 150 − 100 paid; inland 400 − 300; insurance 20 unpaid; other fees 30 + 20,
            // paid 50 (其它费用 × 1).
            QTest::addRow("%s fees payable", k) << kind << QStringLiteral("应付运保费") << QStringLiteral("外销发票 应付海运费 应付国内运费 应付保险费 其他费用 应付其他费用")
                << QStringList{"FP'1 50.00 100.00 20.00 50.00 0.00", "FP2 0.00 0.00 0.00 0.00 0.00", "FP3 0.00 0.00 0.00 0.00 0.00"};
            // The 200 is the tax written on the goods payment of FP'1, the 500 its taxamt. FP2 has
            // lines and a receipt but no tax on them, so it reads 0.00, while FP3 has neither and
            // stays null.
            QTest::addRow("%s tax refund", k) << kind << QStringLiteral("出口退税金额") << QStringLiteral("外销发票 核销单号 预计退税 实际退税金额")
                << QStringList{"FP'1 HX001 200.00 500.00", "FP2 - 0.00 -", "FP3 - - -"};
            // FP'1: goods payable 6,400 − 2,000 paid; 10,000 − 6,000 to receive; profit
            // 42,000 − 2,000 − 700 − 300 − 50 = 38,950, with the refund of 500: 39,450.
            QTest::addRow("%s business summary", k) << kind << QStringLiteral("业务汇总")
                << QStringLiteral("外销发票 进仓金额 已付货款 应付货款 已结汇款 应收汇 其他费用 退税前利润 退税后利润")
                << QStringList{"FP'1 6400.00 2000.00 4400.00 6000.00 4000.00 50.00 38950.00 39450.00",
                               "FP2 300.00 0.00 300.00 5000.00 0.00 0.00 35000.00 35000.00",
                               "FP3 - - 0.00 - 2000.00 - 0.00 0.00"};
        }
    }
    void figures()
    {
        FINANCE_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, fields);
        QFETCH(QStringList, expected);
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false));
        QVERIFY2(page.loadError().isEmpty(), qPrintable(page.loadError()));
        // Left unsorted on purpose of the comparison: the expected rows are in the order the page
        // lists them, so a changed sort order fails here even when the figures are right.
        QStringList got = rows(page.dataset(), fields.split(QLatin1Char(' ')));
        QCOMPARE(got, expected);
    }

    // Columns: the tax pages by page, the summary's amounts by the price right, the
    // follow-up's shipped and purchase amounts by the setting chyue.
    void columns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("price");
        QTest::addColumn<QString>("chyue");
        QTest::addColumn<bool>("shown");
        // Most cases come in pairs that differ in one thing, the page, the price right or the
        // setting, so a column that was shown or hidden for some other reason fails one half of
        // the pair. 提单号 is the counter-check for the price right: it holds no amount and stays
        // visible without it.
        const struct { const char *caption, *field; bool price; const char *chyue; bool shown; } cases[] = {
            {"进项申报明细", "jinhuono", true, "", true},        {"出口申报明细", "jinhuono", true, "", false},
            {"出口申报明细", "usdfobamt", true, "", true},       {"进项申报明细", "usdfobamt", true, "", false},
            {"退税申报明细总览", "supplier", true, "", true},     {"出口申报明细", "supplier", true, "", false},
            {"业务汇总", "应付货款", true, "", true},            {"业务汇总", "应付货款", false, "", false},
            {"业务汇总", "退税后利润", false, "", false},        {"业务汇总", "提单号", false, "", true},
            {"业务跟单", "出货金额", true, "按出货金额", true},  {"业务跟单", "出货金额", true, "按合同金额", false},
            {"业务跟单", "采购金额", true, "按合同金额", false},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s %s%s %s", kind, c.caption, c.field, c.price ? " price" : "", c.chyue)
                    << QString::fromUtf8(kind) << QString::fromUtf8(c.caption) << QString::fromUtf8(c.field) << c.price
                    << QString::fromUtf8(c.chyue) << c.shown;
    }
    void columns()
    {
        FINANCE_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(bool, price);
        QFETCH(QString, chyue);
        QFETCH(bool, shown);
        // The setting has to be in the table before the page loads. It is written for every row,
        // also for pages whose columns don't depend on it, so a value left by an earlier row can't
        // decide the outcome.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update yuqi set chyue=:c"), {{QStringLiteral("c"), chyue}}));
        GenericListPage page(caption, f->host.get());
        page.load(context(caption, ScopeAll, false, price));
        // Without this check a misspelt field would pass the cases that expect a hidden column,
        // since columnShown() returns false for an unknown one too.
        QVERIFY(page.grid()->model()->columns().contains(field));
        QCOMPARE(columnShown(&page, field), shown);
        // The captions of the tax pages share 申报, and for these the title must name the page that
        // was opened.
        if (caption.contains(QStringLiteral("申报")))
            QCOMPARE(page.pageTitle(), QStringLiteral("当前功能：") + caption);
    }

    // The command buttons of each page, with rows.
    void buttons_data()
    {
        // "enabled" lists the captions of the active buttons in the order in which the page area
        // holds them, so both a missing button and a changed order are noticed.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("enabled");
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s goods payable", kind) << QString::fromUtf8(kind) << QStringLiteral("应付货款") << QStringLiteral("编辑 查找 打印 新建模版");
            QTest::addRow("%s tax refund", kind) << QString::fromUtf8(kind) << QStringLiteral("出口退税金额") << QStringLiteral("编辑 打印 新建模版");
            QTest::addRow("%s tax details", kind) << QString::fromUtf8(kind) << QStringLiteral("出口申报明细") << QStringLiteral("查找 打印 新建模版");
            QTest::addRow("%s summary", kind) << QString::fromUtf8(kind) << QStringLiteral("业务汇总") << QStringLiteral("查找 打印 履约 新建模版");
        }
    }
    void buttons()
    {
        FINANCE_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, enabled);
        PageArea area;
        // The pages have to be registered before showPage(), or the area has nothing to build for
        // the caption; the check for the placeholder below guards against that.
        registerListPages();
        ListPage *p = area.showPage(caption);
        QVERIFY(p && !area.showsPlaceholder());
        p->load(context(caption, ScopeAll, false));
        // The page was loaded directly, behind the area's back, so the buttons must be brought
        // into line with its rows and rights before they are read.
        area.syncCommands();
        QStringList on;
        for (QPushButton *b : std::as_const(area.commandButtons))
            if (b->isEnabled())
                on << b->text();
        QCOMPARE(on.join(QLatin1Char(' ')), enabled);
    }

    // Edit on the goods payable: the goods payment of the row's open amount, written by "确定";
    // the page reads it back on the same row. Out of the modify scope it is refused.
    void editGoodsPayable_data() { kvtest::addDbKinds(); }
    void editGoodsPayable()
    {
        FINANCE_FIXTURE(f);
        // The seed holds no payment to S2, so this finds something only when an earlier run
        // stopped at a failed check before its own clean-up. A leftover 800 would make the open
        // amount 0 instead of 800.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from sfmx where cust_id='S2'"), {}));
        GenericListPage page(QStringLiteral("应付货款"), f->host.get());
        PageContext c = context(QStringLiteral("应付货款"), ScopeAll, false);
        // Viewing covers everybody but editing only the user's own records. GH3 is therefore
        // listed and can be selected, and the refusal can come from the modify scope alone.
        c.rights = rightsFor(ScopeAll, true, QStringLiteral("本人"));
        page.load(c);
        Dataset *ds = page.dataset();
        QVERIFY(ds->locate(QStringLiteral("购货合同"), QStringLiteral("GH3"))); // 李四's
        page.runCommand(QStringLiteral("编辑"));
        QCOMPARE(messages_, QStringList{QStringLiteral("你没有编辑的权限，请与管理员联系。")});

        messages_.clear();
        QVERIFY(ds->locate(QStringLiteral("购货合同"), QStringLiteral("GH2")));
        QStringList titles;
        double offered = 0;
        // The runner stands in for the modal loop. It reads the proposed amount before the click,
        // because "确定" writes the payment and closes the dialog, and hands back the result the
        // click has set, so the page goes on as after a real dialog.
        shipping::setPaymentDialogRunner([&titles, &offered](QDialog &d) {
            titles << d.windowTitle();
            if (auto *dlg = qobject_cast<shipping::PaymentRowDialog *>(&d)) {
                offered = dlg->rows()->num(QStringLiteral("amount"));
                QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
            }
            return int(d.result());
        });
        page.runCommand(QStringLiteral("编辑"));
        QCOMPARE(titles, QStringList{QStringLiteral("货款登记")});
        QCOMPARE(offered, 800.0);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('|'))));
        // The page has read its data again by now: it must still stand on GH2, with 800 paid where
        // there was nothing and 800 − 800 = 0 left open.
        QCOMPARE(ds->str(QStringLiteral("购货合同")), QStringLiteral("GH2"));
        QCOMPARE(ds->num(QStringLiteral("amount1")), 800.0);
        QCOMPARE(ds->num(QStringLiteral("payamount")), 0.0);
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from sfmx where cust_id='S2'"), {}));

        // Edit on the receivable offers a receipt of the open balance; "放弃" writes nothing.
        GenericListPage receivable(QStringLiteral("应收外汇"), f->host.get());
        c = context(QStringLiteral("应收外汇"), ScopeAll, false);
        // FP3 belongs to 赵六 of another department, so the narrow modify scope used above would
        // refuse this edit.
        c.rights = rightsFor(ScopeAll);
        receivable.load(c);
        QVERIFY(receivable.dataset()->locate(QStringLiteral("invoice_id"), QStringLiteral("FP3")));
        titles.clear();
        shipping::setPaymentDialogRunner([&titles, &offered](QDialog &d) {
            titles << d.windowTitle();
            if (auto *dlg = qobject_cast<shipping::PaymentRowDialog *>(&d)) {
                offered = dlg->rows()->num(QStringLiteral("amount"));
                QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
            }
            return int(d.result());
        });
        receivable.runCommand(QStringLiteral("编辑"));
        QCOMPARE(titles, QStringList{QStringLiteral("收汇登记")});
        QCOMPARE(offered, 2000.0);
        // The amount has to be null still, not merely 0: a receipt row written in spite of the
        // cancel would turn the empty sum into a number.
        QVERIFY(receivable.dataset()->isNull(QStringLiteral("amount")));
        QCOMPARE(receivable.dataset()->str(QStringLiteral("invoice_id")), QStringLiteral("FP3"));
    }

    // The goods-payable grid's menu: "编辑开票日期" and "输入扣款" on the row's purchase contract.
    void goodsPayableMenu_data() { kvtest::addDbKinds(); }
    void goodsPayableMenu()
    {
        FINANCE_FIXTURE(f);
        GenericListPage page(QStringLiteral("应付货款"), f->host.get());
        GenericListPage *p = &page;
        PageContext c = context(QStringLiteral("应付货款"), ScopeAll, false);
        c.rights = rightsFor(ScopeAll);
        p->load(c);
        QVERIFY(p->dataset()->locate(QStringLiteral("购货合同"), QStringLiteral("GH1")));
        QStringList titles;
        // Returning 0, the value of QDialog::Rejected, without clicking anything acts as a
        // cancelled dialog. The test needs just the titles and leaves the contract unchanged.
        shipping::setPaymentDialogRunner([&titles](QDialog &d) { titles << d.windowTitle(); return 0; });
        // The outer loop runs over the captions, so the two actions end up in a known order
        // wherever they sit in the menu. The size and text checks then rule out a missing or
        // doubled entry.
        QList<QAction *> menu;
        for (const char *caption : {"编辑开票日期", "输入扣款"})
            for (QAction *a : p->grid()->view()->actions())
                if (a->text() == QString::fromUtf8(caption))
                    menu << a;
        QCOMPARE(menu.size(), 2);
        QCOMPARE(menu.at(0)->text(), QStringLiteral("编辑开票日期"));
        QCOMPARE(menu.at(1)->text(), QStringLiteral("输入扣款"));
        QVERIFY(p->grid()->view()->actions().contains(menu.at(0)));
        for (QAction *a : menu)
            a->trigger();
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('|'))));
        QCOMPARE(titles, (QStringList{QStringLiteral("增值税发票开票日期"), QStringLiteral("扣款")}));
        QCOMPARE(p->dataset()->str(QStringLiteral("购货合同")), QStringLiteral("GH1"));
    }

    // The payment details of an invoice whose number holds a quote, opened by a double click
    // on the summary page: payables with due date and overdue days, receipts, the fees of the
    // cost sheet, the caption by the modify scope, and "打印" to a workbook read back.
    void paymentDetails_data() { kvtest::addDbKinds(); }
    void paymentDetails()
    {
        FINANCE_FIXTURE(f);
        GenericListPage page(QStringLiteral("业务汇总"));
        page.resize(1000, 500);
        // The page has to be visible and laid out, since the clicks below are aimed at coordinates
        // taken from the cell's rectangle.
        page.show();
        PageContext c = context(QStringLiteral("业务汇总"), ScopeAll, false);
        c.rights = rightsFor(ScopeAll);
        page.load(c);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableView *view = page.grid()->view();
        const int row = 0; // FP'1 comes first
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QString title;
        QStringList tabs;
        // Tabs are collected while the dialog is alive, as the reference is good only during this
        // call. Returning at once stands for a user who closes the window without doing anything.
        shipping::setPaymentDialogRunner([&](QDialog &d) {
            title = d.windowTitle();
            if (auto *w = qobject_cast<shipping::TfrmFukuanMX *>(&d))
                for (int i = 0; i < w->pages()->count(); ++i)
                    tabs << w->pages()->tabText(i);
            return 0;
        });
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(title, QStringLiteral("外销发票：FP'1收付款明细"));
        QCOMPARE(tabs, (QStringList{QStringLiteral("支付货款明细"), QStringLiteral("收汇明细"), QStringLiteral("支付费用明细")}));
        QCOMPARE(page.dataset()->str(QStringLiteral("外销发票")), QStringLiteral("FP'1"));

        // The window itself, with today injected: GH1 was due 2026-03-12 (shipped 2026-02-10
        // plus 30 days), 20 days before 2026-04-01; GH2 (no term) was due on the day it shipped.
        rules::RuleContext ctx = f->document->rules();
        ctx.today = [] { return QDate(2026, 4, 1); };
        // Department and salesman come from the caller and differ here from what the database has
        // for FP'1. With editing limited to 本部门, an invoice said to belong to 业务二部 is outside the
        // user's department, and the caption gains "(只读)".
        shipping::TfrmFukuanMX w({QStringLiteral("FP'1"), QStringLiteral("业务二部"), QStringLiteral("赵六"), rightsFor(ScopeAll, true, QStringLiteral("本部门"))}, ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("外销发票：FP'1收付款明细(只读)"));
        QCOMPARE(rows(w.payables(), {"购货合同", "supplier", "amount", "amount1", "payamount", "yqts"}),
                 (QStringList{"GH1 第一工厂 5600.00 2050.00 3450.00 20.00", "GH2 第二工厂 800.00 - 800.00 50.00"}));
        QCOMPARE(rows(w.receipts(), {"descriptio", "amount", "rmb1"}), QStringList{"结汇款 6000.00 42000.00"});
        // Three fee rows are compared and whatever follows them is left out. Each reads cost
        // sheet, paid, still open: 150 − 100 = 50 for the sea freight.
        QCOMPARE(rows(w.fees(), {"descriptio", "amount", "amount1", "amount2"}).mid(0, 3),
                 (QStringList{"海运费 150.00 100.00 50.00", "国内运杂费 400.00 300.00 100.00", "保险费 20.00 0.00 20.00"}));

        messages_.clear();
        QTemporaryDir dir;
        QString opened;
        // The chooser offers a name ending in .xls, yet the opener is expected to get .xlsx: the
        // export changes the ending to suit the format it writes. The opener reports failure on
        // purpose, which brings up "Excel 出错" and keeps any program from starting, while the file
        // itself is already on disk and can be read back.
        shipping::TfrmFukuanMX::setSaveFileChooser([&dir](QWidget *, const QString &) { return dir.filePath(QStringLiteral("明细.xls")); });
        shipping::TfrmFukuanMX::setFileOpener([&opened](const QString &path) { opened = path; return false; });
        // Only the current tab is exported, so the receipts are selected first. Their RMB amount,
        // 6,000 × 7 = 42,000, is then looked for in the workbook.
        w.pages()->setCurrentIndex(1);
        w.exportPage();
        QCOMPARE(opened, dir.filePath(QStringLiteral("明细.xlsx")));
        QCOMPARE(messages_, QStringList{QStringLiteral("Excel 出错")});
        excel::Workbook book;
        QString error;
        QVERIFY2(book.load(opened, &error), qPrintable(error));
        bool found = false;
        // The cell must hold a number, not text that looks like one, or sums in the sheet would
        // skip it. Its position is left open, so the layout may change without breaking the test.
        book.sheet(0).forEachCell([&found](int, int, const excel::Cell &c) { found = found || (c.type == excel::CellType::Number && c.number == 42000); });
        QVERIFY(found);
        // Both hooks are static and capture locals of this test, so they have to be removed before
        // it returns; cleanup() resets only the dialog runner.
        shipping::TfrmFukuanMX::setSaveFileChooser({});
        shipping::TfrmFukuanMX::setFileOpener({});

        // Without the price right the page's "履约" refuses.
        messages_.clear();
        // Loading again with other rights replaces those of the first load. The runner from above
        // is still in place, so a dialog that opened in spite of the missing right would fill the
        // title.
        page.load(context(QStringLiteral("业务汇总"), ScopeAll, false, false));
        title.clear();
        page.runCommand(QStringLiteral("履约"));
        QVERIFY(title.isEmpty());
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有查看的权限")});
    }

    // The buttons of the business summary's columns: a click on the button of a goods, receipt
    // or fee column (or Space or Enter on its focused cell) opens the payment details of that
    // row's invoice; other columns have none. Without the price right the priced columns are
    // hidden and the fee column's button refuses as "履约" does.
    void summaryButtons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("price");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        // FP2 is the second row. A button that took the page's current row, FP'1 after loading,
        // instead of the one it was clicked in would show the wrong number in the title. An empty
        // "opened" means that no dialog may appear.
        const QString fp2 = QStringLiteral("外销发票：FP2收付款明细");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromUtf8(kind);
            for (const char *field : {"进仓金额", "已付货款", "应付货款", "已结汇款", "其他费用"})
                QTest::addRow("%s %s click", kind, field) << k << QString::fromUtf8(field) << "mouse" << true << fp2 << QString();
            QTest::addRow("%s space", kind) << k << QStringLiteral("已付货款") << "space" << true << fp2 << QString();
            QTest::addRow("%s enter", kind) << k << QStringLiteral("其他费用") << "enter" << true << fp2 << QString();
            QTest::addRow("%s no button", kind) << k << QStringLiteral("发票金额") << "mouse" << true << QString() << QString();
            QTest::addRow("%s no price right", kind) << k << QStringLiteral("其他费用") << "mouse" << false << QString()
                                                    << QStringLiteral("您没有查看的权限");
        }
    }
    void summaryButtons()
    {
        FINANCE_FIXTURE(f);
        QFETCH(QString, field);
        QFETCH(QString, how);
        QFETCH(bool, price);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        GenericListPage page(QStringLiteral("业务汇总"));
        page.resize(1000, 500);
        page.show();
        PageContext c = context(QStringLiteral("业务汇总"), ScopeAll, false, price);
        c.rights = rightsFor(ScopeAll, price);
        page.load(c);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QString title;
        shipping::setPaymentDialogRunner([&](QDialog &d) {
            title = d.windowTitle();
            return 0;
        });
        QTableView *view = page.grid()->view();
        // The position is looked up by field name, so the test holds when columns are added or
        // moved.
        const int column = page.grid()->model()->columns().indexOf(field);
        QVERIFY(column >= 0);
        const QModelIndex fp2 = view->model()->index(1, column); // FP'1, FP2, FP3 by number
        QCOMPARE(page.dataset()->str(QStringLiteral("外销发票")), QStringLiteral("FP'1"));
        // The summary has more columns than fit in 1,000 pixels. A cell out of view has its
        // rectangle outside the viewport, and the click would miss it.
        view->scrollTo(fp2);
        messages_.clear();
        if (how == QStringLiteral("mouse")) {
            // The aim is the button's rectangle within the cell, not the middle of the cell. The
            // same spot is clicked in the column without a button, where nothing may happen except
            // that the row becomes current.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, forms::CellButtons::buttonRect(view->visualRect(fp2)).center());
        } else {
            // Key events go to the focused widget and act on the current cell, so both are set
            // before the key is sent.
            view->setFocus();
            view->setCurrentIndex(fp2);
            QTest::keyClick(view, how == QStringLiteral("space") ? Qt::Key_Space : Qt::Key_Return);
        }
        QCOMPARE(title, opened);
        QCOMPARE(messages_.join(QLatin1Char('|')), message);
        // The button's row is the page's row, the dialog or no dialog.
        QCOMPARE(page.dataset()->str(QStringLiteral("外销发票")), QStringLiteral("FP2"));
    }

    // A grouping drag on the business summary reads the page again on the invoice it stood on.
    void regroupReloads_data() { kvtest::addDbKinds(); }
    void regroupReloads()
    {
        FINANCE_FIXTURE(f);
        GenericListPage page(QStringLiteral("业务汇总"), f->host.get());
        page.load(context(QStringLiteral("业务汇总"), ScopeAll, false));
        QVERIFY(page.dataset()->locate(QStringLiteral("外销发票"), QStringLiteral("FP2")));
        QCOMPARE(page.dataset()->value(QStringLiteral("已结汇款")).toDouble(), 5000.0);
        // Another 1,000 received for FP2 meanwhile: 5,000 + 1,000 after the drag.
        QVERIFY(kvtest::insert(f->db, QStringLiteral("sfmx"),
                               {{QStringLiteral("invoice_id"), QStringLiteral("FP2")}, {QStringLiteral("descriptio"), QStringLiteral("结汇款")},
                                {QStringLiteral("item"), QStringLiteral("收入")}, {QStringLiteral("amount"), 1000.0}, {QStringLiteral("rate"), 7.0},
                                {QStringLiteral("rmb1"), 7000.0}, {QStringLiteral("curency"), QStringLiteral("USD")}}));
        // Emitting the signal stands in for the drag. The values are read straight afterwards, so
        // the reload has to happen within the signal and not in a later event.
        emit page.grid()->groupingChanged();
        // The results are kept in variables and the extra receipt is deleted before anything is
        // compared. A failed comparison returns at once, and with the old order of checks first
        // the 1,000 would stay and spoil the figures of FP2 for later tests.
        const double received = page.dataset()->value(QStringLiteral("已结汇款")).toDouble();
        const QString invoice = page.dataset()->str(QStringLiteral("外销发票"));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from sfmx where invoice_id='FP2' and amount=1000"), {}));
        QCOMPARE(invoice, QStringLiteral("FP2"));
        QCOMPARE(received, 6000.0);
    }

    void grab_data() { kvtest::addDbKinds(); }
    void grab()
    {
        FINANCE_FIXTURE(f);
        const QString out = qEnvironmentVariable("KV_GRAB_DIR");
        // Saves pictures for a person to look at and compares nothing, so it is skipped unless a
        // target directory is given.
        if (out.isEmpty())
            QSKIP("KV_GRAB_DIR not set");
        rules::RuleContext ctx = f->document->rules();
        shipping::TfrmFukuanMX w({QStringLiteral("FP'1"), QStringLiteral("业务一部"), QStringLiteral("张三"), rightsFor(ScopeAll)}, ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.grab().save(out + QStringLiteral("/fukuanmx.png"));
        for (const char *caption : {"应付货款", "业务汇总", "退税申报明细总览"}) {
            GenericListPage page(QString::fromUtf8(caption));
            page.resize(1200, 300);
            page.show();
            page.load(context(QString::fromUtf8(caption), ScopeAll, false));
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            page.grab().save(out + QStringLiteral("/") + QString::fromUtf8(caption) + QStringLiteral(".png"));
        }
    }

    // "清除扣款" on the goods-payable page: refused without the modify right, with an unknown
    // scope and for 李四's row under the own-records scope; asked first; then GH1's deduction
    // (100) and its payment rows' (5 each) are 0, GH3 keeps its own. Last: it changes the data.
    void clearDeductionMenu_data() { kvtest::addDbKinds(); }
    void clearDeductionMenu()
    {
        FINANCE_FIXTURE(f);
        // GH1 has two payment rows, for goods and for other fees, so 5 on each makes the sum of 10
        // expected below. GH3 is given a deduction of 7 and a payment row of 5 as well, so that a
        // clearing without the right condition on the contract would be seen there.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update sfmx set koukuan=5 where cntr_id='GH1'"), {}));
        QVERIFY(insert(f->db, QStringLiteral("sfmx"), {{QStringLiteral("cntr_id"), QStringLiteral("GH3")}, {QStringLiteral("koukuan"), 5.0}}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update contract set 扣款=7 where cntr_id='GH3'"), {}));
        GenericListPage page(QStringLiteral("应付货款"), f->host.get());
        // Reads the tables directly, because the page could show a cleared amount that was never
        // written. A null converts to 0.0, so a deduction counts as cleared whether it is set to 0
        // or to null.
        const auto deduction = [&](const char *gh) {
            const QVariantMap k{{QStringLiteral("c"), QString::fromUtf8(gh)}};
            return std::pair{f->db.scalar(QStringLiteral("select 扣款 from contract where cntr_id=:c"), k).toDouble(),
                             f->db.scalar(QStringLiteral("select sum(koukuan) from sfmx where cntr_id=:c"), k).toDouble()};
        };
        // The order of the cases matters. The first three are refused outright and the last one is
        // asked about, then confirmed and carried out. A case added after it would no longer find
        // the 100 and 10 that are checked in every pass.
        const struct { bool modify; const char *scope, *contract; bool asked; } refused[] = {
            {false, "全部", "GH1", false}, {true, "", "GH1", false}, {true, "本人", "GH3", false}, {true, "本人", "GH1", true}};
        for (const auto &r : refused) {
            PageContext c = context(QStringLiteral("应付货款"), ScopeAll, false);
            c.rights.modify = r.modify;
            c.rights.modifyScope = QString::fromUtf8(r.scope);
            page.load(c);
            QVERIFY(page.dataset()->locate(QStringLiteral("购货合同"), QString::fromUtf8(r.contract)));
            messages_.clear();
            answerYes_ = false;
            QAction *clear = nullptr;
            for (QAction *a : page.grid()->view()->actions())
                if (a->text() == QStringLiteral("清除扣款"))
                    clear = a;
            QVERIFY(clear);
            clear->trigger();
            // The answer is still "no" in this first round, so even the permitted case must leave
            // the deductions as they were. The question is asked only once the rights have been
            // passed: a refused user sees the refusal alone.
            QCOMPARE(messages_, QStringList{r.asked ? QStringLiteral("确定要清除扣款吗？") : QStringLiteral("你没有编辑的权限，请与管理员联系。")});
            QCOMPARE(deduction("GH1"), (std::pair{100.0, 10.0}));
            if (r.asked) {
                // The second trigger repeats the command with "yes". GH1 drops from 100 and 10 to
                // zero in both tables, and the page must come back to the same contract
                // afterwards.
                answerYes_ = true;
                clear->trigger();
                QCOMPARE(deduction("GH1"), (std::pair{0.0, 0.0}));
                QCOMPARE(deduction("GH3"), (std::pair{7.0, 5.0}));
                QCOMPARE(page.dataset()->str(QStringLiteral("购货合同")), QStringLiteral("GH1"));
            }
        }
    }

private:
    QStringList messages_;
    // The reply given to questions by the hook from initTestCase(); set it before triggering the
    // command that asks.
    bool answerYes_ = false;
};

QTEST_MAIN(TestFinancePages)
#include "test_financepages.moc"
