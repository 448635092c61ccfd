// The quotation editor: the command table of the approval and rights checks, CheckSP, the
// cost forecast, repricing, the line commands, approval and withdrawal, deleting a quotation
// and what a read-only quotation's activation leaves alone.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/globals.h"
#include "data/numbering.h"
#include "data/rules/utils.h"
#include "forms/form.h"
#include "linesources/linetarget.h"
#include "lists/recordcommands.h"
#include "masterdata/partners/customeredit.h"
#include "quotations/pricecost.h"
#include "forms/picktarget.h"
#include "quotations/quotationedit.h"
#include "quotations/quotationlogic.h"
#include "shell/business.h"
#include "shell/messages.h"
#include "shell/openaddress.h"
#include "shell/rights.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace kv;
using namespace kv::quotations;
using forms::GuardContext;
using forms::RecordFacts;
using shelltest::u;

namespace {

ItemRights rightsWith(bool modify, const QString &scope, bool price = true)
{
    ItemRights r;
    r.item = u("报价单");
    r.found = r.enter = r.granted = true;
    r.modify = r.newRight = r.exportRight = modify;
    r.price = price;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0) : QVariant();
}

int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return one(db, sql, p).toInt(); }

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    return shelltest::exec(db, sql, p);
}

void setFlag(Right r, bool on) { PersonRights[size_t(r)] = on; }

// Customers C1 (张三) and C2 (赵六); commodities G1 and G2 with pictures; 张三 may change every
// quotation, 王五 his own only (without the modify right).
bool fill(const Db &db)
{
    using kvtest::insert;
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, u("002"), {{"报价单", 8, 2, true, "全部"}}))
        return false;
    const auto cust = [&](const char *id, const char *salesman, const char *email) {
        return insert(db, u("customer"), {{u("cust_id"), u(id)}, {u("customer"), u(id) + u(" Trading Ltd")},
                                          {u("brief"), u(id)}, {u("fenlei"), u("客户")}, {u("catrgory"), u("国外客户")},
                                          {u("leixing"), u("大客户")}, {u("email"), u(email)},
                                          {u("salesman"), u(salesman)}, {u("depart"), u("业务一部")}});
    };
    if (!cust("C1", "张三", "buyer@example.com") || !cust("C2", "赵六", "c2@example.com"))
        return false;
    for (const char *g : {"G1", "G2", "G3"})
        if (!insert(db, u("commodity"), {{u("bianhao"), u(g)}, {u("commodity"), u("BEAR ") + u(g)}, {u("unit"), u("PCS")}})
            || !insert(db, u("photo"), {{u("bianhao"), u(g)}, {u("smallphoto"), QByteArray("small")},
                                        {u("photo"), QByteArray("photo")}}))
            return false;
    return exec(db, u("update curency set usdrate=0.92, rmbrate=7.8, cyhb='常用' where curency='EUR'"));
}

// A quotation of 张三 for C1 with its lines: {item, gsitem, unitprice, MOD}.
struct Line {
    double item;
    const char *gsitem;
    double unitprice;
    double mod;
};
bool addQuotation(const Db &db, const QString &no, const QList<Line> &lines, const QVariantMap &extra = {})
{
    QVariantMap h{{u("pricelist_id"), no}, {u("cust_id"), u("C1")}, {u("salesman"), u("张三")}, {u("depart"), u("业务一部")},
                  {u("category"), u("报价")}, {u("zt"), u("未审批")}, {u("prcsize"), 2}, {u("paixv"), u("序号")},
                  {u("metric"), u("公制")}, {u("curency"), u("USD")}, {u("usdrate1"), 1.0}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    if (!kvtest::insert(db, u("price"), h))
        return false;
    for (const Line &l : lines)
        if (!kvtest::insert(db, u("pricelst"), {{u("pricelist_id"), no}, {u("item"), l.item}, {u("gsitem"), u(l.gsitem)},
                                               {u("unitprice"), l.unitprice}, {u("MOD"), l.mod}, {u("punit"), u("一")},
                                               {u("amount"), l.unitprice * l.mod}, {u("unit"), u("PCS")}}))
            return false;
    return true;
}

void setSwitch(const Db &db, bool on)
{
    QVERIFY(exec(db, u("update yuqi set bjsp=:on"), {{u("on"), on}}));
    QVERIFY(dtmdlDocument->adodtstYuqi->requery());
}

TfrmPriceEdit *openQuote(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 2;
    r.key = no;
    return TfrmPriceEdit::open(r);
}

void closeQuietly(TfrmPriceEdit *ed)
{
    if (ed)
        ed->closeWithoutSaving();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

#define QUOTE_ENV(var)                                                             \
    QString why_;                                                                  \
    kvtest::WindowEnv *var = kvtest::windowEnv(QTest::currentDataTag(), fill, {.freshModules = true}, &why_); \
    if (!var) {                                                                    \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));              \
        QSKIP(qPrintable(why_));                                                   \
    }

class TestQuotationEditor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        CurrentUserName = u("张三");
        CurrentDepart = u("业务一部");
        PersonRights.fill(false);
        ConfirmEditorClose = false;
    }
    // A failed test leaves no window behind for the next.
    void cleanup()
    {
        ConfirmEditorClose = false;
        if (auto *view = partners::TfrmCustomerEdit::instance())
            view->closeWithoutSaving();
        closeQuietly(TfrmPriceEdit::instance());
        if (dtmdlDocument && dtmdlDocument->adodtstYuqi && dtmdlDocument->adodtstYuqi->isOpen())
            shelltest::exec(dtmdlDocument->adodtstYuqi->db(), u("update yuqi set bjsp=:off"), {{u("off"), false}});
    }

    // ---- the command table ------------------------------------------------------------------

    void commandTable_data()
    {
        QTest::addColumn<int>("kind");     // module code
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman"); // the record's; its department is always 业务一部
        QTest::addColumn<QString>("expected"); // "" = allowed

        const QString A = u("已审批"), N = u("未审批");
        const QString modify = u("该报价已审批过，不能修改"), remove = u("该报价已审批过，不能删除");
        const QString picked = u("该资料已审批，不能修改"), output = u("该报价单未审批过，请先审批。");
        const QString noRight = u("您没有修改数据的权限。"), notOwn = u("您没有修改本单数据的权限。");
        auto row = [](const char *name, int kind, Command c, const QString &zt, bool sw, bool mod, const char *scope,
                      const char *salesman, const QString &expected) {
            QTest::newRow(name) << kind << int(c) << zt << sw << mod << u(scope) << u(salesman) << expected;
        };
        // With the switch: approved and switched on refuses with the command's own wording.
        row("add, approved, on", 2, Command::AddLine, A, true, true, "全部", "张三", modify);
        row("add, approved, off", 2, Command::AddLine, A, false, true, "全部", "张三", QString());
        row("add, new, on", 2, Command::AddLine, N, true, true, "全部", "张三", QString());
        row("delete line, approved, on", 2, Command::DeleteLine, A, true, true, "全部", "张三", remove);
        row("copy line, approved, on", 2, Command::CopyLine, A, true, true, "全部", "张三", remove);
        row("delete quotation, approved, on", 2, Command::DeleteQuotation, A, true, true, "全部", "张三", remove);
        row("price check, approved, on", 2, Command::PriceCheck, A, true, true, "全部", "张三", modify);
        row("line editor, approved, on", 2, Command::LineEditor, A, true, true, "全部", "张三", modify);
        row("hs code, approved, on", 2, Command::HsCode, A, true, true, "全部", "张三", modify);
        row("refresh, approved, on", 2, Command::RefreshFromCatalogue, A, true, true, "全部", "张三", remove);
        row("calculator, approved, on", 2, Command::PriceCalculator, A, true, true, "全部", "张三",
            u("该资料已审批过，不能删除"));
        row("reprice, approved, on", 2, Command::Reprice, A, true, true, "全部", "张三", modify);
        // Without the switch: approved refuses whatever the switch.
        row("import, approved, off", 2, Command::ImportFromCatalogue, A, false, true, "全部", "张三", picked);
        row("barcode, approved, on", 2, Command::Barcode, A, true, true, "全部", "张三", picked);
        row("customer, approved, off", 2, Command::PickCustomer, A, false, true, "全部", "张三", picked);
        row("ports, approved, off", 2, Command::PickPort, A, false, true, "全部", "张三", picked);
        row("clauses, approved, off", 2, Command::PickClause, A, false, true, "全部", "张三", picked);
        row("clauses, new, off", 2, Command::PickClause, N, false, true, "全部", "张三", QString());
        // Approval required: output of an unapproved quotation while the switch is on; no rights.
        row("print, new, on", 2, Command::Print, N, true, false, "全部", "李四", output);
        row("print, new, off", 2, Command::Print, N, false, false, "全部", "李四", QString());
        row("print, approved, on", 2, Command::Print, A, true, false, "全部", "李四", QString());
        row("e-mail, empty state, on", 2, Command::Email, QString(), true, true, "全部", "张三", output);
        // The record rights after the approval check.
        row("add, no right", 2, Command::AddLine, N, true, false, "全部", "张三", noRight);
        row("approval before right", 2, Command::AddLine, A, true, false, "全部", "张三", modify);
        row("add, own, other's", 2, Command::AddLine, N, false, true, "本人", "李四", notOwn);
        row("add, own, mine", 2, Command::AddLine, N, false, true, "本人", "张三", QString());
        row("add, dept, mine", 2, Command::AddLine, N, false, true, "本部门", "李四", QString());
        row("add, unknown scope", 2, Command::AddLine, N, false, true, "部分", "张三", noRight);
        row("follow-up phrase, approved, on", 2, Command::FollowUpPhrase, A, true, true, "全部", "张三", QString());
        row("follow-up phrase, other's", 2, Command::FollowUpPhrase, N, true, true, "本人", "李四", notOwn);
        row("pictures, right only", 2, Command::InsertPictures, N, false, true, "本人", "李四", QString());
        row("pictures, no right", 2, Command::InsertPictures, N, false, false, "全部", "张三", noRight);
        // The inquiry's wording is its own; the calculator is no inquiry command.
        row("inquiry add, approved, on", 20, Command::AddLine, A, true, true, "全部", "张三", u("该资料已审批过，不能修改"));
        row("inquiry line editor, approved", 20, Command::LineEditor, A, true, true, "全部", "张三", u("该资料已审批过，不能删除"));
        row("inquiry print", 20, Command::Print, N, true, true, "全部", "张三", u("该询价单未审批过，请先审批。"));
        row("inquiry word", 20, Command::Word, N, true, true, "全部", "张三", output);
        row("inquiry calculator", 20, Command::PriceCalculator, N, false, true, "全部", "张三", u("该功能不适用于询价单。"));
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
        const GuardContext ctx{rightsWith(modify, scope), u("业务一部"), u("张三"), switchOn};
        const auto r = commandRefusal(kindFor(kind), Command(command), ctx, {zt, u("业务一部"), salesman});
        QCOMPARE(r.value_or(QString()), expected);
    }

    // ---- CheckSP ------------------------------------------------------------------------------

    void checkSP_data()
    {
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");   // the record's
        QTest::addColumn<QString>("salesman"); // the record's
        QTest::addColumn<bool>("flag");        // the person's approval flag
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("expected"); // read-only, approve, withdraw, visible as "rawv" with '-'
        const QString A = u("已审批"), N = u("未审批");
        QTest::newRow("new, all") << N << true << u("全部") << u("业务二部") << u("李四") << false << true << u("---v");
        QTest::newRow("new, all, flag") << N << true << u("全部") << u("业务二部") << u("李四") << true << true << u("-a-v");
        QTest::newRow("new, dept in") << N << true << u("本部门") << u("业务一部") << u("李四") << true << false << u("-a--");
        QTest::newRow("new, dept out") << N << true << u("本部门") << u("业务二部") << u("张三") << false << true << u("r--v");
        QTest::newRow("new, own in") << N << true << u("本人") << u("业务二部") << u("张三") << false << true << u("---v");
        QTest::newRow("new, own out") << N << true << u("本人") << u("业务一部") << u("李四") << true << true << u("ra-v");
        QTest::newRow("flag without right") << N << false << u("全部") << u("业务一部") << u("张三") << true << true << u("ra-v");
        QTest::newRow("unknown scope reads only") << N << true << u("部分") << u("业务一部") << u("张三") << false << true << u("r--v");
        QTest::newRow("empty state counts as new") << QString() << true << u("全部") << u("业务一部") << u("张三") << true << true << u("-a-v");
        QTest::newRow("approved, flag") << A << true << u("全部") << u("业务一部") << u("张三") << true << true << u("r-wv");
        QTest::newRow("approved, no flag") << A << true << u("全部") << u("业务一部") << u("张三") << false << true << u("r--v");
        QTest::newRow("approved, switch off") << A << true << u("全部") << u("业务一部") << u("张三") << true << false << u("r-w-");
    }
    void checkSP()
    {
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, flag);
        QFETCH(bool, switchOn);
        QFETCH(QString, expected);
        const GuardContext ctx{rightsWith(modify, scope), u("业务一部"), u("张三"), switchOn};
        const forms::ApprovalState s = CheckSP(quotationKind(), ctx, {zt, depart, salesman}, flag);
        const QString got = QString(s.readOnly ? u("r") : u("-")) + (s.approveEnabled ? u("a") : u("-"))
                            + (s.withdrawEnabled ? u("w") : u("-")) + (s.visible ? u("v") : u("-"));
        QCOMPARE(got, expected);
    }

    void approvalRefusals()
    {
        const KindSpec &k = quotationKind();
        const RecordFacts approved{u("已审批"), {}, {}}, fresh{u("未审批"), {}, {}};
        QVERIFY(!approveRefusal(k, true, true, fresh));
        QCOMPARE(approveRefusal(k, false, true, fresh).value_or(QString()), u("报价单审批功能没有启用，不能审批。"));
        QCOMPARE(approveRefusal(k, true, false, fresh).value_or(QString()), u("您没有审批报价单的权限。"));
        QVERIFY(approveRefusal(k, true, true, approved));
        // Only the approver withdraws; names compare without their blanks.
        QCOMPARE(withdrawRefusal(k, true, true, approved, u("张三"), u("李四")).value_or(QString()),
                 u("请原审批人张三进行撤消操作。"));
        QVERIFY(!withdrawRefusal(k, true, true, approved, u(" 张三 "), u("张三")));
        QVERIFY(withdrawRefusal(k, true, true, fresh, u("张三"), u("张三")));
        QCOMPARE(windowCaption(k, false, u(" Q'1 ")), u("报价单--Q'1"));
        QCOMPARE(windowCaption(k, true, u("Q'1")), u("报价单（只读）--Q'1"));
        QCOMPARE(windowCaption(inquiryKind(), true, u("X1")), u("询价单(只读)"));
    }

    // ---- cost forecast ----------------------------------------------------------------------

    void calculateCost_data()
    {
        // Header: commission 3 %, management fee 2 %, RMB fees 500, forecast rate and US dollar
        // rate 6.5. Worked by hand (half to even):
        //   折人民币 = 10000 × 6.5 = 65000; 佣金人民币 = 300 × 6.5 = 1950;
        //   freight 1000 in RMB: 管理费 = 2 % × (65000 − 1950 − 1000) = 1241,
        //   预计支出 = 1950 + 1000 + 1241 + 500 + 50000 = 54691, 预计折美元 = 63050 ÷ 6.5 = 9700,
        //   yccost = (54691 − 4000 − 1950) ÷ 9700 = 5.02484… → 5.0248.
        //   The same freight paid in USD: 预计折美元 = 62050 ÷ 6.5 = 9546.15,
        //   yccost = (54691 − 4000 − 1950 − 1000) ÷ 9546.15 = 5.00107… → 5.0011.
        //   500 in USD: 管理费 1251, 预计支出 54201, 预计折美元 62550 ÷ 6.5 = 9623.08,
        //   yccost = 47751 ÷ 9623.08 = 4.9621; 500 in CNY: 预计折美元 9700, yccost 48251 ÷ 9700 = 4.9743.
        //   Sums to four decimals: 1234.56789 → 1234.5679, 50000.12344 → 50000.1234;
        //   折人民币 8024.69, 佣金人民币 240.76, 管理费 155.68, 预计支出 50896.5634,
        //   预计折美元 (8024.69 − 240.76) ÷ 6.5 = 1197.53, yccost 46655.8034 ÷ 1197.53 = 38.9600.
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("yjghamt");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("freight");
        QTest::addColumn<QString>("frtcurency");
        QTest::addColumn<double>("expAmount");
        QTest::addColumn<double>("expYjamt");
        QTest::addColumn<QVariant>("expYccost"); // invalid: empty
        QTest::newRow("freight in RMB") << 10000.0 << 50000.0 << 4000.0 << 1000.0 << u("RMB") << 10000.0 << 50000.0 << QVariant(5.0248);
        QTest::newRow("freight in USD") << 10000.0 << 50000.0 << 4000.0 << 1000.0 << u("USD") << 10000.0 << 50000.0 << QVariant(5.0011);
        QTest::newRow("500 in USD") << 10000.0 << 50000.0 << 4000.0 << 500.0 << u("USD") << 10000.0 << 50000.0 << QVariant(4.9621);
        QTest::newRow("500 in CNY") << 10000.0 << 50000.0 << 4000.0 << 500.0 << u("cny") << 10000.0 << 50000.0 << QVariant(4.9743);
        QTest::newRow("four decimals") << 1234.56789 << 50000.12344 << 4000.0 << 0.0 << QString() << 1234.5679 << 50000.1234 << QVariant(38.96);
        QTest::newRow("no purchase amount") << 10000.0 << 0.0 << 0.0 << 0.0 << QString() << 10000.0 << 0.0 << QVariant();
        QTest::newRow("no dollar amount") << 0.0 << 50000.0 << 4000.0 << 0.0 << QString() << 0.0 << 50000.0 << QVariant();
    }
    void calculateCost()
    {
        QFETCH(double, amount);
        QFETCH(double, yjghamt);
        QFETCH(double, tax);
        QFETCH(double, freight);
        QFETCH(QString, frtcurency);
        QFETCH(double, expAmount);
        QFETCH(double, expYjamt);
        QFETCH(QVariant, expYccost);
        rules::QuotationEstimateInput h;
        h.yjrate = 6.5; h.commission = 3; h.feerate = 2; h.gnfee = 500; h.yjusdrate = 6.5;
        h.frtrmb = freight; h.frtcurency = frtcurency;
        h.yccost = 9.9; // an earlier figure, never kept
        const CostFigures f = quotations::calculateCost({amount, yjghamt, tax}, h);
        QCOMPARE(f.amount, expAmount);
        QCOMPARE(f.yjamt, expYjamt);
        QVERIFY(f.yccost.change);
        QCOMPARE(f.yccost.value.has_value(), expYccost.isValid());
        if (expYccost.isValid())
            QVERIFY2(qAbs(double(*f.yccost.value) - expYccost.toDouble()) < 1e-9, qPrintable(QString::number(double(*f.yccost.value), 'f', 6)));
    }

    void costCloseChecks()
    {
        auto messages = [](const QList<CostCheck> &checks) {
            QStringList m;
            for (const CostCheck &c : checks)
                m << c.message + u("@") + c.field;
            return m;
        };
        QCOMPARE(messages(priceCostCloseChecks(100, 0, {}, 0, 0, {})),
                 (QStringList{u("请输入折人民币运费.@frtrmb"), u("请输入运费币种.@frtcurency")}));
        QCOMPARE(messages(priceCostCloseChecks(0, 0, {}, 50, 325, u(" "))), QStringList{u("请输入其他费用币种.@othcurency")});
        QCOMPARE(messages(priceCostCloseChecks(100, 650, u("USD"), 50, 0, u("RMB"))), QStringList{u("请输入折人民币其他费用.@othrmb")});
        QVERIFY(priceCostCloseChecks(0, 0, {}, 0, 0, {}).isEmpty());
    }

    // ---- repricing and columns ------------------------------------------------------------------

    void reprice_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("prcsize");
        QTest::addColumn<double>("expected");
        QTest::newRow("1.23 +10%, 2 decimals") << 1.23 << 10.0 << 2 << 1.35;   // 1.353
        QTest::newRow("12 +10%, 0 decimals") << 12.0 << 10.0 << 0 << 13.0;    // 13.2
        QTest::newRow("10 +4.5%, 0 decimals") << 10.0 << 4.5 << 0 << 10.0;    // 10.45
        QTest::newRow("half to even") << 2.5 << 0.0 << 0 << 2.0;
        QTest::newRow("lower by 5%") << 3.0 << -5.0 << 3 << 2.85;
        QTest::newRow("six decimals") << 0.123456 << 1.0 << 6 << 0.124691;    // 0.12469056
    }
    void reprice()
    {
        QFETCH(double, price);
        QFETCH(double, percent);
        QFETCH(int, prcsize);
        QFETCH(double, expected);
        QCOMPARE(repricedUnitPrice(price, percent, prcsize), expected);
    }

    void percentText()
    {
        QCOMPARE(parsePercent(u(" 10 ")), std::optional<double>(10));
        QCOMPARE(parsePercent(u("-4.5%")), std::optional<double>(-4.5));
        QVERIFY(!parsePercent(u("abc")));
        QVERIFY(!parsePercent(QString()));
        QVERIFY(!parsePercent(u("1,5")));
    }

    void priceColumns_data()
    {
        QTest::addColumn<bool>("priceRight");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<bool>("xiaoshou");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("all flags, setting off") << true << true << true << false << u("gcprice");
        QTest::newRow("all flags, setting on") << true << true << true << true << QString();
        QTest::newRow("no price right") << false << true << true << true << u("amount gcprice unitprice");
        QTest::newRow("no purchase flag") << true << false << true << true << u("gcprice");
        QTest::newRow("no sales flag") << true << true << false << true << u("amount unitprice");
    }
    void priceColumns()
    {
        QFETCH(bool, priceRight);
        QFETCH(bool, caigou);
        QFETCH(bool, xiaoshou);
        QFETCH(bool, show);
        QFETCH(QString, hidden);
        const HiddenPrices h = hiddenPrices({priceRight, caigou, xiaoshou, true, show});
        QStringList got(h.columns.cbegin(), h.columns.cend());
        got.sort();
        QCOMPARE(got.join(u(" ")), hidden);
        QVERIFY(!h.profitFields);
        QVERIFY(hiddenPrices({true, true, true, false, true}).profitFields);
    }

    void captionsAndLinks()
    {
        const auto metric = measureCaptions(u("公制"));
        QCOMPARE(metric.first(), qMakePair(u("grsctn"), u("外箱|毛重(KGS)")));
        QCOMPARE(metric.last(), qMakePair(u("meas1"), u("体积小计(CBM)")));
        const auto imperial = measureCaptions(u("英制"));
        QCOMPARE(imperial.at(2), qMakePair(u("length"), u("外箱|长(IN)")));
        QCOMPARE(imperial.at(5), qMakePair(u("meas"), u("外箱|体积(CBFT)")));
        QCOMPARE(lineOrderSql(u("公司货号")).endsWith(u("order by gsitem")), true);
        QCOMPARE(lineOrderSql(u("序号")).endsWith(u("order by item")), true);
        QCOMPARE(mailSubject(u(" Q'1 & 2 ")), u("QUOTATION:Q'1 & 2"));
    }

    // ---- the window on a database -----------------------------------------------------------------

    void openAndRights_data() { kvtest::addDbKinds(); }
    void openAndRights()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = u("Q'OPEN");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2.5, 100}}, {{u("amount"), 999.0}}));
        // The page's rights: another item's, left by the page.
        ModifyRight = false;
        ModifyScope = u("本人");
        PriceRight = false;
        ExportRight = true;
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QCOMPARE(ed->number(), no);
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), u("报价单--Q'OPEN"));
        QCOMPARE(ModuleCode, 2);
        QVERIFY(ed->rights().modify);
        QCOMPARE(ed->rights().modifyScope, u("全部"));
        // Activation: the amount from the lines, not written until saved.
        QCOMPARE(dtmdlBusiness->dataset(u("adodtstPrice"))->num(u("amount")), 250.0);
        QCOMPARE(one(db, u("select amount from price where pricelist_id=:n"), {{u("n"), no}}).toDouble(), 999.0);
        // The customer card and the own customer list; the view leaves that list alone.
        QCOMPARE(ed->customerForm()->controlAs<QPlainTextEdit>(u("customer"))->toPlainText(), u("C1 Trading Ltd"));
        // Without a reference row the person picks his own customers: C1, not 赵六's C2.
        const int offered = ed->customerList()->recordCount();
        QCOMPARE(offered, 1);
        ed->showCustomer();
        QVERIFY(partners::TfrmCustomerEdit::instance());
        QCOMPARE(partners::TfrmCustomerEdit::instance()->mode(), partners::TfrmCustomerEdit::Mode::View);
        QCOMPARE(ed->customerList()->recordCount(), offered);
        partners::TfrmCustomerEdit::instance()->close();
        // A chosen currency brings its dollar rate, found by its code in any letter case.
        Dataset *price = dtmdlBusiness->dataset(u("adodtstPrice"));
        price->setValue(u("curency"), u("eur"));
        QCOMPARE(price->num(u("usdrate")), 0.92);
        price->setValue(u("terms"), u("FOB NINGBO"));
        // KV_SCREENSHOTS=folder: the window as a user sees it.
        if (const QString shots = qEnvironmentVariable("KV_SCREENSHOTS"); !shots.isEmpty()) {
            for (Right r : {Right::caigou, Right::xiaoshou, Right::yingkui})
                setFlag(r, true);
            ed->activate();
            ed->resize(1280, 860);
            QTest::qWait(50);
            ed->grab().save(shots + u("/quotation-") + QTest::currentDataTag() + u(".png"));
            TfrmPriceCost dlg(ed, price, [ed] { ed->CalculateCost(); }, false);
            dlg.show();
            QTest::qWait(50);
            dlg.grab().save(shots + u("/pricecost-") + QTest::currentDataTag() + u(".png"));
            dlg.done(0);
        }
        QVERIFY(ed->save());
        QCOMPARE(one(db, u("select terms from price where pricelist_id=:n"), {{u("n"), no}}).toString(), u("FOB NINGBO"));
        QCOMPARE(one(db, u("select amount from price where pricelist_id=:n"), {{u("n"), no}}).toDouble(), 250.0);

        // The mail link: the customer's address with the quotation as subject.
        QList<QUrl> opened;
        setOpenUrlHook([&opened](const QUrl &url) { opened << url; });
        ed->mailCustomer();
        setOpenUrlHook({});
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), u("mailto"));
        QCOMPARE(opened.first().path(), u("buyer@example.com"));
        QCOMPARE(QUrlQuery(opened.first()).queryItemValue(u("subject"), QUrl::FullyDecoded), u("QUOTATION:Q'OPEN"));

        // A close whose save fails says so and keeps the window with the edit.
        QPointer<TfrmPriceEdit> alive(ed);
        price->setValue(u("terms"), u("CIF HAMBURG"));
        Db other = kvtest::secondConnection(db, u("openOther") + QTest::currentDataTag());
        QVERIFY(exec(other, u("update price set payment='T/T' where pricelist_id=:n"), {{u("n"), no}}));
        QVERIFY(!ed->close());
        QVERIFY(alive);
        QVERIFY(boxes.shown.last().startsWith(u("保存“报价单”时出错")));
        QCOMPARE(price->str(u("terms")), u("CIF HAMBURG"));
        QCOMPARE(one(db, u("select terms from price where pricelist_id=:n"), {{u("n"), no}}).toString(), u("FOB NINGBO"));
        closeQuietly(ed);
        QVERIFY(!TfrmPriceEdit::instance());
        // The page's rights are as the page left them.
        QVERIFY(!ModifyRight);
        QCOMPARE(ModifyScope, u("本人"));
        QVERIFY(!PriceRight);
        QVERIFY(ExportRight);
    }

    // New on the page: the number dialog's quotation with its first line, opened by the
    // editor registered for the page; the page's list finds it after a save.
    void newThroughPage_data() { kvtest::addDbKinds(); }
    void newThroughPage()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        numbering::NewRecordContext c;
        c.salesman = CurrentUserName;
        c.depart = CurrentDepart;
        c.today = QDate::currentDate();
        const numbering::Creation created = numbering::createNumberedRecord(db, 2, u("q'new"), c);
        QVERIFY2(created.ok(), qPrintable(created.message));
        Dataset list(db);
        list.setSql(u("select pricelist_id, wdate from price order by pricelist_id"));
        QVERIFY(list.open());
        installQuotationEditor();
        lists::RecordRequest r;
        r.moduleCode = 2;
        r.key = created.key;
        r.newRecord = true;
        r.list = &list;
        kvtest::MessageBoxes boxes;
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        TfrmPriceEdit *ed = TfrmPriceEdit::instance();
        QVERIFY(ed);
        QCOMPARE(ed->number(), u("Q'NEW"));
        Dataset *lines = ed->lineGrid()->dataset();
        QCOMPARE(lines->recordCount(), 1);
        QCOMPARE(lines->num(u("item")), 1.0);
        QCOMPARE(lines->str(u("punit")), u("一"));
        QVERIFY(!ed->isReadOnly());
        list.first();
        dtmdlBusiness->dataset(u("adodtstPrice"))->setValue(u("expiry"), 30);
        QVERIFY(ed->save());
        QCOMPARE(list.str(u("pricelist_id")), u("Q'NEW"));
        // The same quotation again: the one window, raised.
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        QCOMPARE(TfrmPriceEdit::instance(), ed);
        closeQuietly(ed);
        lists::registerEditor(2, {});
    }

    void approval_data() { kvtest::addDbKinds(); }
    void approval()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = u("Q'AP");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 10}}));
        setSwitch(db, true);
        setFlag(Right::bjsp, true);
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QVERIFY(ed->action(u("tlbtSP"))->isEnabled());
        QVERIFY(!ed->action(u("tlbtUnsp"))->isEnabled());
        Dataset *price = dtmdlBusiness->dataset(u("adodtstPrice"));
        price->setValue(u("terms"), u("CIF"));
        ed->approve();
        // Written at once, with the header's pending change.
        const QVariantMap k{{u("n"), no}};
        QCOMPARE(one(db, u("select zt from price where pricelist_id=:n"), k).toString(), u("已审批"));
        QCOMPARE(one(db, u("select spr from price where pricelist_id=:n"), k).toString(), u("张三"));
        QCOMPARE(one(db, u("select terms from price where pricelist_id=:n"), k).toString(), u("CIF"));
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), u("报价单（只读）--Q'AP"));
        if (const QString shots = qEnvironmentVariable("KV_SCREENSHOTS"); !shots.isEmpty()) {
            ed->resize(1280, 700);
            QTest::qWait(50);
            ed->grab().save(shots + u("/quotation-approved-") + QTest::currentDataTag() + u(".png"));
        }
        QVERIFY(!ed->action(u("ToolButton2"))->isEnabled());
        QVERIFY(ed->action(u("tlbtUnsp"))->isEnabled());
        // A changing command on the approved quotation says why not.
        QVERIFY(!ed->repriceBy(u("10")));
        QCOMPARE(boxes.shown.last(), u("该报价已审批过，不能修改"));

        // Someone else may not withdraw.
        CurrentUserName = u("李四");
        ed->withdraw();
        QCOMPARE(boxes.shown.last(), u("请原审批人张三进行撤消操作。"));
        QCOMPARE(one(db, u("select zt from price where pricelist_id=:n"), k).toString(), u("已审批"));
        CurrentUserName = u("张三");

        // The approval stays written when the window closes without saving.
        ConfirmEditorClose = true;
        boxes.answerYes = true;
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(boxes.shown.contains(u("确认退出吗？")));
        QCOMPARE(one(db, u("select zt from price where pricelist_id=:n"), k).toString(), u("已审批"));

        // The approver withdraws: written at once, editable again.
        ed = openQuote(no);
        QVERIFY(ed->isReadOnly());
        ed->withdraw();
        QCOMPARE(one(db, u("select zt from price where pricelist_id=:n"), k).toString(), u("未审批"));
        QVERIFY(one(db, u("select spr from price where pricelist_id=:n"), k).isNull());
        QVERIFY(one(db, u("select sprq from price where pricelist_id=:n"), k).isNull());
        QVERIFY(!ed->isReadOnly());

        // A failed write leaves the approval unset, in the database and in the window.
        Db other = kvtest::secondConnection(db, u("approvalOther") + QTest::currentDataTag());
        QVERIFY(exec(other, u("update price set terms='changed' where pricelist_id=:n"), k));
        ed->approve();
        QCOMPARE(one(db, u("select zt from price where pricelist_id=:n"), k).toString(), u("未审批"));
        QCOMPARE(price->str(u("zt")), u("未审批"));
        QVERIFY(!ed->isReadOnly());
        ConfirmEditorClose = false;
        closeQuietly(ed);
        setSwitch(db, false);
    }

    void deleteQuotation_data() { kvtest::addDbKinds(); }
    void deleteQuotation()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = u("Q'DEL");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 10}, {2, "G2", 3, 10}}));
        QVERIFY(kvtest::insert(db, u("pricephoto"), {{u("pricelist_id"), no}, {u("gsitem"), u("G1")}}));
        QVERIFY(kvtest::insert(db, u("priceatch"), {{u("pricelist_id"), no}, {u("category"), u("报价")}, {u("subject"), u("mail")}}));
        QVERIFY(kvtest::insert(db, u("priceatch"), {{u("pricelist_id"), no}, {u("category"), u("合同")}, {u("subject"), u("other")}}));
        const QVariantMap k{{u("n"), no}};
        auto rows = [&] {
            return QList<int>{count(db, u("select count(*) from price where pricelist_id=:n"), k),
                              count(db, u("select count(*) from pricelst where pricelist_id=:n"), k),
                              count(db, u("select count(*) from pricephoto where pricelist_id=:n"), k),
                              count(db, u("select count(*) from priceatch where pricelist_id=:n"), k)};
        };
        QCOMPARE(rows(), (QList<int>{1, 2, 1, 2}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QPointer<TfrmPriceEdit> alive(ed);

        // A failure rolls everything back and keeps the window.
        QVERIFY(exec(db, u("alter table priceatch rename to priceatch_away")));
        ed->deleteQuotation();
        QVERIFY(exec(db, u("alter table priceatch_away rename to priceatch")));
        QVERIFY(boxes.shown.contains(u("删除当前报价单？")));
        QVERIFY(boxes.shown.last().startsWith(u("删除失败")));
        QVERIFY(alive);
        QCOMPARE(rows(), (QList<int>{1, 2, 1, 2}));

        // "No" changes nothing; "yes" removes the quotation and closes the window.
        boxes.answerYes = false;
        ed->deleteQuotation();
        QVERIFY(alive);
        QCOMPARE(rows(), (QList<int>{1, 2, 1, 2}));
        boxes.answerYes = true;
        ed->deleteQuotation();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(rows(), (QList<int>{0, 0, 0, 1})); // the contract's follow-up row stays
    }

    void lines_data() { kvtest::addDbKinds(); }
    void lines()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = u("Q'LN");
        QVERIFY(addQuotation(db, no, {{1, "9", 1, 1}, {2, "10", 1, 1}, {3, "G1", 1, 1}, {5, "G2", 1, 1}, {6, "G2", 1, 1}}));
        QVERIFY(kvtest::insert(db, u("pricephoto"), {{u("pricelist_id"), no}, {u("gsitem"), u("G1")}}));
        QVERIFY(kvtest::insert(db, u("pricephoto"), {{u("pricelist_id"), no}, {u("gsitem"), u("G2")}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *lines = dtmdlBusiness->dataset(u("adodtstPricelst"));
        const QVariantMap k{{u("n"), no}};
        auto items = [&] {
            QStringList out;
            auto q = db.exec(u("select item from pricelst where pricelist_id=:n order by item"), k);
            while (q && q->next())
                out << QString::number(q->value(0).toDouble());
            return out.join(u(","));
        };

        // After line 2 (3 is taken): the next number above every line; after 3: 4 is free.
        QVERIFY(lines->locate(u("item"), 2));
        ed->addLine();
        QCOMPARE(lines->num(u("item")), 7.0);
        QCOMPARE(lines->str(u("unit")), u("PCS"));
        QVERIFY(lines->flag(u("update_new")));
        QVERIFY(lines->locate(u("item"), 3));
        ed->addLine();
        QCOMPARE(lines->num(u("item")), 4.0);
        QCOMPARE(items(), u("1,2,3,4,5,6,7")); // written at once

        // Deleting a line removes its item's picture row, unless another line shows it.
        QVERIFY(lines->locate(u("item"), 3));
        ed->deleteLine();
        QCOMPARE(boxes.shown.last(), u("删除一行？"));
        QCOMPARE(count(db, u("select count(*) from pricephoto where pricelist_id=:n and gsitem='G1'"), k), 0);
        QVERIFY(lines->locate(u("item"), 5));
        ed->deleteLine();
        QCOMPARE(count(db, u("select count(*) from pricephoto where pricelist_id=:n and gsitem='G2'"), k), 1);
        QCOMPARE(items(), u("1,2,4,6,7"));

        // A typed item number fills the line; its picture comes with the save, not before,
        // and not for a line deleted before the save.
        QVERIFY(lines->locate(u("item"), 4));
        lines->setValue(u("gsitem"), u("G1"));
        QCOMPARE(lines->str(u("commodity")), u("BEAR G1"));
        QVERIFY(lines->post());
        QVERIFY(lines->locate(u("item"), 7));
        lines->setValue(u("gsitem"), u("G9"));
        QVERIFY(lines->post());
        QCOMPARE(count(db, u("select count(*) from pricephoto where pricelist_id=:n and gsitem='G1'"), k), 0);
        QVERIFY(ed->save());
        QCOMPARE(count(db, u("select count(*) from pricephoto where pricelist_id=:n and gsitem='G1'"), k), 1);
        QVERIFY(lines->locate(u("item"), 7));
        ed->addLine();
        QCOMPARE(lines->num(u("item")), 8.0);
        lines->setValue(u("gsitem"), u("G3"));
        QVERIFY(lines->post());
        ed->deleteLine();
        QVERIFY(ed->save());
        QCOMPARE(count(db, u("select count(*) from pricephoto where pricelist_id=:n and gsitem='G3'"), k), 0);
        QCOMPARE(items(), u("1,2,4,6,7"));

        // A copied line takes the next free number and is written at once, without a second
        // picture row of its item.
        QVERIFY(lines->locate(u("item"), 1));
        ed->copyLine();
        QCOMPARE(lines->str(u("gsitem")), u("9"));
        QCOMPARE(lines->num(u("item")), 8.0);
        QCOMPARE(items(), u("1,2,4,6,7,8"));
        ed->deleteLine();

        // Sorting by the company item number orders by its text: 10 before 9.
        Dataset *price = dtmdlBusiness->dataset(u("adodtstPrice"));
        price->setValue(u("paixv"), u("公司货号"));
        ed->sortLines();
        QVERIFY(lines->first());
        QStringList order;
        do
            order << lines->str(u("gsitem"));
        while (lines->next());
        QVERIFY(order.indexOf(u("10")) < order.indexOf(u("9")));
        price->setValue(u("paixv"), u("序号"));
        ed->sortLines();
        QVERIFY(lines->first());
        QCOMPARE(lines->str(u("gsitem")), u("9"));

        // Repricing: a text that is no number changes nothing; a percentage reprices every
        // line in one write, with its amount.
        QVERIFY(exec(db, u("update pricelst set unitprice=1.23, MOD=100 where pricelist_id=:n"), k));
        QVERIFY(lines->requery());
        QVERIFY(!ed->repriceBy(u("ten")));
        QCOMPARE(boxes.shown.last(), u("输入错误，不能调整"));
        QVERIFY(ed->repriceBy(u("10")));
        QCOMPARE(count(db, u("select count(*) from pricelst where pricelist_id=:n and unitprice=1.35"), k), 5);
        QCOMPARE(count(db, u("select count(*) from pricelst where pricelist_id=:n and amount=135"), k), 5);
        closeQuietly(ed);
    }

    // The commodity library gets the editor's line target with the import check.
    void catalogueTarget_data() { kvtest::addDbKinds(); }
    void catalogueTarget()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = u("Q'CT");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 10}}));
        forms::PickTargetPtr given;
        forms::registerPicker(u("TfrmMyCommodity"), [&given](QWidget *, forms::PickTargetPtr t, const QVariantMap &) { given = t; });
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        ed->importFromCatalogue();
        auto target = std::dynamic_pointer_cast<linesources::LineTarget>(given);
        QVERIFY(target);
        QCOMPARE(target->documentKind(), 2);
        QCOMPARE(target->document().key, no);
        QVERIFY(target->alive());
        QVERIFY(!target->refusal());
        QVERIFY(exec(db, u("update price set zt='已审批' where pricelist_id=:n"), {{u("n"), no}}));
        dtmdlBusiness->dataset(u("adodtstPrice"))->requery();
        QCOMPARE(target->refusal().value_or(QString()), u("该资料已审批，不能修改"));
        closeQuietly(ed);
        QVERIFY(!target->alive());
        forms::registerPicker(u("TfrmMyCommodity"), {});
    }

    void readOnlyActivation_data() { kvtest::addDbKinds(); }
    void readOnlyActivation()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = u("Q'RO");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 100}},
                             {{u("zt"), u("已审批")}, {u("spr"), u("张三")}, {u("amount"), 999.0}, {u("yccost"), 7.5}}));
        const QVariantMap k{{u("n"), no}};
        auto stored = [&] {
            return one(db, u("select amount from price where pricelist_id=:n"), k).toString() + u("/")
                   + one(db, u("select yccost from price where pricelist_id=:n"), k).toString();
        };
        const QString before = stored();
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        Dataset *price = dtmdlBusiness->dataset(u("adodtstPrice"));
        QCOMPARE(price->num(u("amount")), 200.0); // shown from the lines
        ed->activate();
        QVERIFY(!ed->save()); // nothing is written while read-only: the figures are for display
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(stored(), before);
        QVERIFY(!dtmdlBusiness->pendingWrites(TdtmdlBusiness::Record::Quotation)->size());
    }

    void costWindow_data() { kvtest::addDbKinds(); }
    void costWindow()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = u("Q'CW");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 100}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *price = dtmdlBusiness->dataset(u("adodtstPrice"));
        price->setValue(u("freight"), 100.0);
        {
            TfrmPriceCost dlg(ed, price, [ed] { ed->CalculateCost(); }, false);
            dlg.show();
            QCOMPARE(price->num(u("amount")), 200.0);
            dlg.reject();
            QVERIFY(dlg.isVisible());
            QCOMPARE(boxes.shown.mid(boxes.shown.size() - 2), (QStringList{u("请输入折人民币运费."), u("请输入运费币种.")}));
            price->setValue(u("frtrmb"), 650.0);
            price->setValue(u("frtcurency"), u("USD"));
            dlg.reject();
            QVERIFY(!dlg.isVisible());
        }
        closeQuietly(ed);
    }
};

QTEST_MAIN(TestQuotationEditor)
#include "test_quotationeditor.moc"
