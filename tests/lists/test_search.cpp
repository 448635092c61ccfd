// The search dialogs of the record pages: one table of searches (dialog × view scope × ticked
// criteria) with the query each builds and what it lists on SQLite and PostgreSQL, literal
// "contains", refused input that leaves the page as it was, the partner search in the page's
// own scope, and the contract footers after a search.
#include "app/install.h"
#include "listfixture.h"

#include "data/session.h"
#include "lists/listfigures.h"
#include "lists/pagedescriptor.h"
#include "lists/search/searchdialog.h"
#include "lists/search/searchspecs.h"
#include "forms/dosmove.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "data/rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

using namespace kv;
using namespace kv::lists;
using namespace kv::lists::search;

namespace {

// Rows the searches need beyond the list fixture, written once per database.
bool addSearchRows(const Db &db)
{
    auto exec = [&](const char *sql, const QVariantMap &p = {}) { return shelltest::exec(db, QString::fromUtf8(sql), p); };
    using liststest::insert;
    // Export contracts: partners, amounts and cost figures (rates 6.5) of CK1' and CK4.
    if (!exec("update contract set amount=0, yjrate=0, yjusdrate=0, ghamt=0, yjamt=0"))
        return false;
    const struct { const char *key, *cust; double amount, gh, yj; } contracts[] = {
        {"CK1'", "C1'", 10000, 55000, 56000}, {"CK2", "C2", 20000, 0, 0}, {"CK3", "C3", 30000, 0, 0},
        {"CK4", "C1'", 5000, 27500, 26000},   {"CK5", "C2", 0, 0, 0}};
    for (const auto &c : contracts) {
        const bool figures = c.gh != 0;
        if (!exec("update contract set cust_id=:c, amount=:a, ghamt=:g, yjamt=:y, yjrate=:r, yjusdrate=:r where cntr_id=:k",
                  {{QStringLiteral("c"), QString::fromUtf8(c.cust)}, {QStringLiteral("a"), c.amount}, {QStringLiteral("g"), c.gh}, {QStringLiteral("y"), c.yj},
                   {QStringLiteral("r"), figures ? 6.5 : 0.0}, {QStringLiteral("k"), QString::fromUtf8(c.key)}}))
            return false;
    }
    // Import contracts whose execution notes hold what a LIKE pattern would misread.
    const struct { const char *key, *zxsm; } notes[] = {
        {"L1", "O'Brien 订单"}, {"L2", "定金 50% 付清"}, {"L3", "定金 500 付清"}, {"L4", "item a_b"},
        {"L5", "item axb"},     {"L6", "纽扣配件"},       {"L7", "Mixed Case Goods"}, {"L8", "path C:\\temp"},
        {"L9", "path C:temp"}};
    for (const auto &n : notes)
        if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QString::fromUtf8(n.key)}, {QStringLiteral("cntr_type"), QStringLiteral("进口合同")}, {QStringLiteral("zxsm"), QString::fromUtf8(n.zxsm)},
                                        {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                        {QStringLiteral("sdate"), QDateTime(QDate(2026, 2, 1), QTime(0, 0))}}))
            return false;
    if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("OD1")}, {QStringLiteral("cntr_type"), QStringLiteral("我的订单")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                    {QStringLiteral("depart"), QStringLiteral("业务一部")}}))
        return false;
    // Verification forms in their states.
    const struct { const char *key, *zt, *salesman, *depart, *column; QDate day; } forms[] = {
        {"HX1", "空白", "张三", "业务一部", "ywldrq", {}},
        {"HX2", "领用", "张三", "业务一部", "ywldrq", {2026, 2, 1}},
        {"HX3", "交单", "赵六", "业务二部", "jdrq", {2026, 2, 10}},
        {"HX4", "核销", "张三", "业务一部", "hxrq", {2026, 3, 1}},
        {"HX5", "领用", "李四", "业务一部", "ywldrq", {2025, 12, 1}}};
    for (const auto &h : forms) {
        QVariantMap v{{QStringLiteral("hxdbh"), QString::fromUtf8(h.key)}, {QStringLiteral("zt"), QString::fromUtf8(h.zt)}, {QStringLiteral("salesman"), QString::fromUtf8(h.salesman)}, {QStringLiteral("depart"), QString::fromUtf8(h.depart)}};
        if (h.day.isValid())
            v.insert(QString::fromUtf8(h.column), h.day);
        if (!insert(db, QStringLiteral("hxdb"), v))
            return false;
    }
    // A fax letter's body, kept as rich text under its number.
    if (!insert(db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), QStringLiteral("CZ3")}, {QStringLiteral("category"), QStringLiteral("传真")},
                                    {QStringLiteral("rtf"), QStringLiteral("{\\rtf1\\ansi Dear Mr. Smith, please confirm the order.\\par}")}}))
        return false;
    // Payments by kind; cost sheets with an exchange cost.
    if (!exec("update sfmx set descriptio=:d where invoice_id=:k", {{QStringLiteral("d"), QStringLiteral("货款")}, {QStringLiteral("k"), QStringLiteral("SF1'")}})
        || !exec("update sfmx set descriptio=:d where invoice_id<>:k", {{QStringLiteral("d"), QStringLiteral("结汇款")}, {QStringLiteral("k"), QStringLiteral("SF1'")}})
        || !exec("update cost set usdcost1=6"))
        return false;
    // A second supplier, of 李四; contacts of partners of every kind.
    if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("S2")}, {QStringLiteral("fenlei"), QStringLiteral("供应商")}, {QStringLiteral("salesman"), QStringLiteral("李四")},
                                    {QStringLiteral("depart"), QStringLiteral("业务一部")}}))
        return false;
    const struct { const char *cust, *email, *birthday; } contacts[] = {
        {"C1'", "anna@hanse.de", "2008-05-17"}, {"C1'", "bert@hanse.de", "2008-05-17"},
        {"C2", "carl@hanse.de", "2008-05-17 00:00:00"}, {"C3", "dora@hanse.de", "2008-05-17"},
        {"S1", "emil@hanse.de", "2008-05-17"},  {"C2", "fritz@other.com", "2009-01-01"}};
    for (const auto &c : contacts)
        if (!insert(db, QStringLiteral("contactor"), {{QStringLiteral("cust_id"), QString::fromUtf8(c.cust)}, {QStringLiteral("email"), QString::fromUtf8(c.email)}, {QStringLiteral("birthday"), QString::fromUtf8(c.birthday)}}))
            return false;
    return true;
}

liststest::Fixture *searchFixture(const QString &kind, QString *why)
{
    static QSet<QString> prepared;
    liststest::Fixture *f = liststest::fixtureFor(kind, why);
    if (f && !prepared.contains(kind)) {
        if (!addSearchRows(f->db)) {
            *why = QStringLiteral("the search rows could not be written");
            return nullptr;
        }
        prepared.insert(kind);
    }
    return f;
}

#define SEARCH_FIXTURE(var)                                                       \
    QFETCH(QString, kind);                                                        \
    QString why_;                                                                 \
    liststest::Fixture *var = searchFixture(kind, &why_);                         \
    if (!var) {                                                                   \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));             \
        QSKIP(qPrintable(why_));                                                  \
    }

ItemRights rightsFor(int scope)
{
    ItemRights r;
    r.found = r.enter = r.granted = r.price = r.newRight = r.modify = true;
    r.viewScope = scope;
    return r;
}

// "合同编号=ck2;签约日期=2026-01-01|2026-02-28" → the criteria to tick and their values.
QList<QPair<QString, QStringList>> parseTicks(const QString &text)
{
    QList<QPair<QString, QStringList>> out;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << qMakePair(part.section(QLatin1Char('='), 0, 0), part.section(QLatin1Char('='), 1).split(QLatin1Char('|')));
    return out;
}

// The keys of a dataset's rows, sorted and joined with blanks.
QString keysOf(Dataset *ds, const QString &field)
{
    QStringList out;
    if (!ds || !ds->isOpen())
        return QStringLiteral("(closed)");
    const int f = ds->fieldIndex(field);
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, f).toString().trimmed();
    out.sort();
    return out.join(QLatin1Char(' '));
}

// What one press of "查找" did.
struct Outcome {
    std::unique_ptr<Dataset> ownList; // the list of a code without a page
    std::unique_ptr<SearchDialog> dialog;
    bool shown = false;
    int queries = 0;          // queries handed to the page
    QString sql;
    QVariantMap params;
    QString keys;             // what the page (or the stand-alone list) lists afterwards
    QString keysBefore;
};

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds(); // what New, Edit and the line sources know of each kind

        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        liststest::collectMessages(&messages_);
    }
    void init() { messages_.clear(); }
    void cleanupTestCase()
    {
        setMessageHooks({}, {});
        liststest::current().reset();
    }

    // Every page that Find serves here opens its dialog of the declared window class.
    void registration()
    {
        installSearchDialogs();
        const struct { QList<int> codes; const char *windowClass; } served[] = {
            {{4, 5, 6, 7, 10, 12, 13}, "TfrmContractLocate"}, {{2, 20}, "TfrmPriceLocate"},
            {{3, 31, 32, 33, 34, 35, 36, 37, 38, 39, 41}, "TfrmCustomerLocate"}, {{18, 19}, "TfrmDocLocate"},
            {{21, 22, 23, 24, 25, 26, 27, 28}, "TfrmHxdLocate"}, {{14}, "TfrmPayLocate"}, {{16}, "TfrmWhLocate"},
            {{15}, "TfrmCostLocate"}, {{8}, "TfrmAgreeLocate"}, {{40}, "TfrmSampleLocate"}, {{80}, "TfrmFaxLocate"},
            {{81}, "TfrmPaymentApplyLocate"}, {{101}, "TfrmSampleListLocate"}, {{102, 103}, "TfrmComListLocate"},
            {{104}, "TfrmContractListLocate"}, {{105}, "TfrmPurchaseListLocate"}, {{600}, "TfrmOrderSumaryLocate"},
            {{999}, "TfrmSampleTraceLocate"}};
        for (const auto &s : served)
            for (int code : s.codes) {
                QVERIFY2(hasRecordView(RecordView::Search, code), qPrintable(QString::number(code)));
                RecordRequest r;
                r.moduleCode = code;
                auto dlg = makeSearchDialog(r);
                QVERIFY(dlg);
                QCOMPARE(dlg->objectName(), QString::fromUtf8(s.windowClass).mid(1));
                registerSearchDialog(code, {});
            }
        QVERIFY(!makeSearchDialog(RecordRequest{}));
    }

    // The table of searches: the query (placeholders only, every value bound) and what the
    // page lists, for each view scope, dialog and ticked criteria.
    void searches_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QString>("where");  // the clause with {like} for LIKE/ILIKE; "-": not compared
        QTest::addColumn<QString>("bound");  // name=value pairs that must be bound
        QTest::addColumn<QString>("listed"); // keys listed; "refused": no query ran
        const struct { const char *name; int code, scope; const char *ticks, *where, *bound, *listed; } rows[] = {
            // Contracts: scope start, kind condition, and each kind of criterion.
            {"contracts 全部", 4, ScopeAll, "", " where cntr_type=:cntr_type", "cntr_type=出口合同", "CK1' CK2 CK3 CK4 CK5"},
            {"contracts 本部门", 4, ScopeDepart, "", " where depart=:scope_depart and cntr_type=:cntr_type",
             "scope_depart=业务一部;cntr_type=出口合同", "CK1' CK2 CK4 CK5"},
            {"contracts 本人", 4, ScopeOwn, "", " where salesman=:scope_salesman and cntr_type=:cntr_type",
             "scope_salesman=张三", "CK1' CK4 CK5"},
            {"contracts, scope of another text", 4, ScopeOther, "", "-", "", "refused"},
            {"contracts, no scope", 4, ScopeMissing, "合同编号=ck", "-", "", "refused"},
            {"number in lower case", 4, ScopeAll, "合同编号=ck2",
             " where cntr_id {like} :cntr_id ESCAPE '\\' and cntr_type=:cntr_type", "cntr_id=%ck2%", "CK2"},
            {"ticked number left empty", 4, ScopeOwn, "合同编号=", "-", "", "CK1' CK4 CK5"},
            {"signing dates", 4, ScopeAll, "签约日期=2026-01-01|2026-02-28",
             " where sdate>=:dStart and sdate<=:dEnd and cntr_type=:cntr_type", "dStart=2026-01-01;dEnd=2026-02-28",
             "CK1' CK3"},
            {"month of any year", 4, ScopeAll, "历年月份=12", "-", "month=12", "CK4"},
            {"month in own records", 4, ScopeOwn, "历年月份=3", "-", "month=3", "CK5"},
            {"amounts in the department", 4, ScopeDepart, "合同金额=15000|30000",
             " where depart=:scope_depart and amount>=:amt1 and amount<=:amt2 and cntr_type=:cntr_type",
             "amt1=15000;amt2=30000", "CK2"},
            {"partner chosen, not partners containing it", 4, ScopeAll, "客户编号=C1'", "-", "cust_id=C1'", "CK1' CK4"},
            {"purchase page", 5, ScopeAll, "", "-", "cntr_type=购货合同", "GH1' GH2 GH3 GH4 GH5"},
            {"orders", 10, ScopeAll, "", "-", "cntr_type=我的订单", "OD1"},
            // Quotations and inquiries: each page its own kind.
            {"quotation page", 2, ScopeAll, "", "-", "category=报价", "BJ1' BJ2 BJ3 BJ4 BJ5"},
            {"inquiry page", 20, ScopeAll, "报价编号=xj", "-", "category=询价;pricelist_id=%xj%", "XJ1' XJ2 XJ3 XJ4 XJ5"},
            {"quotation dates typed", 2, ScopeDepart, "报(询)价日期=2026-01-01|2026-02-28", "-", "d1=2026-01-01;d2=2026-02-28",
             "BJ1'"},
            // Shipping documents: the settled page keeps its condition.
            {"settled documents", 19, ScopeAll, "", " where shje<>0", "", "FP1' FP2 FP3 FP4 FP5"},
            {"shipped documents", 18, ScopeAll, "", "", "", "FP1' FP2 FP3 FP4 FP5 FP9"},
            {"documents of a person", 18, ScopeAll, "业务员=李四", "-", "salesman=李四", "FP2"},
            {"documents of the department", 18, ScopeDepart, "", " where depart=:scope_depart", "scope_depart=业务一部",
             "FP1' FP2 FP4 FP5 FP9"},
            // Verification forms: state by page, date criteria by page.
            {"all forms", 28, ScopeAll, "", "", "", "HX1 HX2 HX3 HX4 HX5"},
            {"blank forms", 21, ScopeAll, "", "-", "zt=空白", "HX1"},
            {"forms taken", 22, ScopeAll, "", " where zt=:zt", "zt=领用", "HX2 HX5"},
            {"own forms taken", 22, ScopeOwn, "", "-", "", "HX2"},
            {"date not used on this page", 23, ScopeAll, "核销日期=2026-01-01|2026-01-02", " where zt=:zt", "zt=交单", "HX3"},
            {"forms handed in", 23, ScopeAll, "交单日期=2026-02-01|2026-02-28", "-", "dStart1=2026-02-01", "HX3"},
            {"forms verified", 27, ScopeAll, "核销日期=2026-02-01|2026-03-31", "-", "dStart1=2026-02-01", "HX4"},
            // The other record pages.
            {"payments of a kind", 14, ScopeAll, "款项=货款", "-", "descriptio=%货款%", "SF1'"},
            {"cost range without a start", 15, ScopeAll, "换汇成本=|5", "", "", "CB1' CB2 CB3 CB4 CB5"},
            {"cost range", 15, ScopeOwn, "换汇成本=5|7", "-", "c1=5;c2=7", "CB1' CB4 CB5"},
            {"application amount left empty", 81, ScopeDepart, "金额=", "-", "", "YK1' YK2 YK4 YK5"},
            {"warehouse dates typed", 16, ScopeAll, "进仓时间=2026-01-01|2026-02-28", "-", "dStart=2026-01-01", "JC1' JC3"},
            {"agreements of own", 8, ScopeOwn, "协议编号=xy", "-", "", "XY1' XY4 XY5"},
            {"samples of the department", 40, ScopeDepart, "寄样编号=yp", "-", "bianhao=%yp%", "YP1' YP2 YP4 YP5"},
            {"faxes by date", 80, ScopeAll, "日期=2026-01-01|2026-03-30", "-", "d1=2026-01-01", "CZ1' CZ3"},
            {"faxes by their body", 80, ScopeAll, "正文包含=MR. SMITH", "-", "context=%MR. SMITH%", "CZ3"},
            // Partners through their contacts, within the page's kind and scope: a partner with
            // two matching contacts is listed once; the other criteria step aside.
            {"e-mail, two contacts of one partner", 3, ScopeAll, "联系人电子邮件=HANSE.de", "-", "fenlei=客户", "C1' C2 C3"},
            {"e-mail with other criteria", 3, ScopeAll, "客户名称=nobody;联系人电子邮件=hanse.de", "-", "", "C1' C2 C3"},
            {"e-mail within the department", 3, ScopeDepart, "联系人电子邮件=hanse", "-", "", "C1' C2"},
            {"anniversary within own partners", 3, ScopeOwn, "特别纪念日=2008-05-17", "-", "birthday=2008-05-17", "C1'"},
            {"anniversary within the department", 3, ScopeDepart, "特别纪念日=2008-05-17", "-", "", "C1' C2"},
            {"anniversary of another year", 3, ScopeAll, "特别纪念日=2007-05-17", "-", "", ""},
            {"service providers of the department", 38, ScopeDepart, "", "-", "fenlei=服务商", "E1 E2"},
            {"service providers", 38, ScopeAll, "", " where fenlei=:fenlei", "fenlei=服务商", "E1 E2 F1"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &r : rows)
                QTest::addRow("%s: %s", kind, r.name) << QString::fromUtf8(kind) << r.code << r.scope << QString::fromUtf8(r.ticks) << QString::fromUtf8(r.where)
                                                      << QString::fromUtf8(r.bound) << QString::fromUtf8(r.listed);
    }
    void searches()
    {
        SEARCH_FIXTURE(f);
        QFETCH(int, code);
        QFETCH(int, scope);
        QFETCH(QString, ticks);
        QFETCH(QString, where);
        QFETCH(QString, bound);
        QFETCH(QString, listed);
        Outcome o = search(f, code, scope, parseTicks(ticks));
        if (listed == QStringLiteral("refused")) {
            QCOMPARE(o.queries, 0);
            QCOMPARE(messages_, QStringList{unknownScopeText()});
            QCOMPARE(o.keys, o.keysBefore);
            QVERIFY(o.dialog->result() != QDialog::Accepted);
            return;
        }
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("; "))));
        QVERIFY(o.shown);
        QCOMPARE(o.dialog->result(), int(QDialog::Accepted));
        if (where != QStringLiteral("-")) {
            const QString like = f->db.isServer() ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
            const QString expected = QString(where).replace(QStringLiteral("{like}"), like);
            const QString q = o.sql;
            if (expected.isEmpty())
                QVERIFY2(!q.contains(QStringLiteral(" where "), Qt::CaseInsensitive), qPrintable(q));
            else
                QVERIFY2(q.contains(expected), qPrintable(q + QStringLiteral(" ≠ ") + expected));
        }
        for (const auto &[name, values] : parseTicks(bound)) {
            const QVariant v = o.params.value(name);
            QCOMPARE(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString(), values.value(0));
        }
        // No typed value is pasted into the statement.
        for (const auto &[caption, values] : parseTicks(ticks))
            for (const QString &v : values)
                if (!v.isEmpty() && v.size() > 2)
                    QVERIFY2(!o.sql.contains(v), qPrintable(o.sql));
        QCOMPARE(o.keys, listed);
    }

    // "Contains" takes the typed text literally and ignores letter case; Chinese included.
    void literalContains_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listed");
        const struct { const char *name, *typed, *listed; } rows[] = {
            {"a quote", "O'Brien", "L1"},       {"a percent sign", "50%", "L2"},    {"an underscore", "a_b", "L4"},
            {"Chinese", "纽扣", "L6"},           {"lower case", "mixed case", "L7"}, {"upper case", "MIXED CASE", "L7"},
            {"the escape character", "C:\\temp", "L8"}, {"a sign alone", "%", "L2"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &r : rows)
                QTest::addRow("%s: %s", kind, r.name) << QString::fromUtf8(kind) << QString::fromUtf8(r.typed) << QString::fromUtf8(r.listed);
    }
    void literalContains()
    {
        SEARCH_FIXTURE(f);
        QFETCH(QString, typed);
        QFETCH(QString, listed);
        Outcome o = search(f, 6, ScopeAll, {{QStringLiteral("执行说明"), {typed}}});
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("; "))));
        QCOMPARE(o.keys, listed);
    }

    // Input that does not convert is refused with the criterion's name before the page's
    // list is touched; the dialog stays open and the page keeps its rows.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QString>("named");
        const struct { const char *name; int code; const char *ticks, *named; } rows[] = {
            {"unfilled masked dates", 16, "进仓时间=|", "进仓时间"},
            {"a day that does not exist", 2, "报(询)价日期=2026-13-01|2026-02-01", "报(询)价日期"},
            {"an amount that is no number", 4, "合同金额=12.5a|100", "合同金额"},
            {"a range without its end", 15, "换汇成本=5|", "换汇成本"},
            {"an amount that is no number", 81, "金额=abc", "金额"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &r : rows)
                QTest::addRow("%s: %s", kind, r.name) << QString::fromUtf8(kind) << r.code << QString::fromUtf8(r.ticks) << QString::fromUtf8(r.named);
    }
    void refusedInput()
    {
        SEARCH_FIXTURE(f);
        QFETCH(int, code);
        QFETCH(QString, ticks);
        QFETCH(QString, named);
        Outcome o = search(f, code, ScopeAll, parseTicks(ticks));
        QCOMPARE(o.queries, 0);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(named), qPrintable(messages_[0]));
        QVERIFY(o.dialog->result() != QDialog::Accepted);
        QCOMPARE(o.keys, o.keysBefore);
    }

    // A query the database refuses leaves the page on its previous rows.
    void refusedByDatabase_data() { kvtest::addDbKinds(); }
    void refusedByDatabase()
    {
        SEARCH_FIXTURE(f);
        GenericListPage *p = loadedPage(f, 4, ScopeAll);
        const QString before = keysOf(p->dataset(), QStringLiteral("cntr_id"));
        QString error;
        QVERIFY(!p->showSearchResult(QStringLiteral("select * from contract where no_such_column=:x"), {{QStringLiteral("x"), 1}}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(keysOf(p->dataset(), QStringLiteral("cntr_id")), before);
    }

    // The contract pages' cost per dollar follows the rows the search lists.
    void contractFooters_data() { kvtest::addDbKinds(); }
    void contractFooters()
    {
        SEARCH_FIXTURE(f);
        // CK1': 10000 dollars, 55000 spent, 56000 forecast; CK4: 5000, 27500, 26000.
        Outcome both = search(f, 4, ScopeOwn, {});
        QCOMPARE(both.keys, QStringLiteral("CK1' CK4 CK5"));
        QTRY_COMPARE(AvgCost.estimated.value_or(-1), 5.4667); // 82000 / 15000, worked out beside the window
        Outcome one = search(f, 4, ScopeOwn, {{QStringLiteral("合同编号"), {QStringLiteral("ck4")}}});
        QCOMPARE(one.keys, QStringLiteral("CK4"));
        QTRY_COMPARE(AvgCost.estimated.value_or(-1), 5.2); // 26000 / 5000
        QCOMPARE(AvgCost.actual.value_or(-1), 5.5);        // 27500 / 5000
        PageGrid *grid = f->page(descriptorForCode(4)->caption)->grid();
        grid->setStatisticsMode(true); // the footer shows (and sums) in statistics mode only
        QCOMPARE(grid->footerText(QStringLiteral("yccost")), QStringLiteral("5.2000"));
    }

    // The partner search of a supplier page uses the supplier page's own scope (本人 here,
    // while the person sees every customer), lists suppliers only, offers only the persons
    // of that scope and leaves the page's rights as they were.
    void partnerScope_data() { kvtest::addDbKinds(); }
    void partnerScope()
    {
        SEARCH_FIXTURE(f);
        QVERIFY(permitFor(f->db, QStringLiteral("客户")).viewScope == ScopeAll);
        Outcome o = search(f, 35, ScopeOwn, {});
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("; "))));
        QCOMPARE(o.keys, QStringLiteral("S1"));
        QCOMPARE(o.params.value(QStringLiteral("fenlei")).toString(), QStringLiteral("供应商"));
        auto *persons = qobject_cast<QComboBox *>(o.dialog->entries(o.dialog->criterion(QStringLiteral("分管业务员"))).front());
        QStringList offered;
        for (int i = 0; i < persons->count(); ++i)
            offered << persons->itemText(i);
        QCOMPARE(offered, (QStringList{QString(), QStringLiteral("张三")}));
        GenericListPage *p = f->page(descriptorForCode(35)->caption);
        QCOMPARE(p->rights().viewScope, int(ScopeOwn));
        QCOMPARE(o.dialog->tick(o.dialog->criterion(QStringLiteral("客户说明")))->text(), QStringLiteral("厂商说明"));
    }

    // The search replaces the page's period: records outside it are found.
    void replacesPeriod_data() { kvtest::addDbKinds(); }
    void replacesPeriod()
    {
        SEARCH_FIXTURE(f);
        Outcome o = search(f, 4, ScopeOwn, {}, true);
        QCOMPARE(o.keysBefore, QStringLiteral("CK1'"));
        QCOMPARE(o.keys, QStringLiteral("CK1' CK4 CK5"));
    }

    // Captions follow the page: orders, inquiries; verification-form dates by page. A ticked
    // date range applies with the dates shown, also untouched. Enter and the arrows move on
    // the dialogs that have them.
    void captions()
    {
        RecordRequest r;
        r.moduleCode = 10;
        auto orders = makeSearchDialog(r);
        QCOMPARE(orders->windowTitle(), QStringLiteral("订单查询"));
        QCOMPARE(orders->tick(0)->text(), QStringLiteral("订单编号"));
        r.moduleCode = 20;
        QCOMPARE(makeSearchDialog(r)->tick(0)->text(), QStringLiteral("询价编号"));
        r.moduleCode = 21;
        auto blank = makeSearchDialog(r);
        for (const char *date : {"领用日期", "交单日期", "核销日期"})
            QVERIFY(!blank->tick(blank->criterion(QString::fromUtf8(date)))->isEnabled());
        r.moduleCode = 24;
        auto checked = makeSearchDialog(r);
        QVERIFY(checked->tick(checked->criterion(QStringLiteral("交单日期")))->isEnabled());
        QVERIFY(!checked->tick(checked->criterion(QStringLiteral("核销日期")))->isEnabled());

        r.moduleCode = 4;
        r.rights = rightsFor(ScopeAll);
        auto contracts = makeSearchDialog(r);
        contracts->tick(contracts->criterion(QStringLiteral("签约日期")))->setChecked(true);
        const SearchBuild b = buildSearch(contracts->spec(), {4, ScopeAll, true, DbEmbedded, contracts->readEntries()});
        QVERIFY(b.query);
        QCOMPARE(b.query->params.value(QStringLiteral("dStart")).toDate(), QDate::currentDate());
        QCOMPARE(b.query->params.value(QStringLiteral("dEnd")).toDate(), QDate::currentDate());
        QVERIFY(contracts->findChild<DosMove *>());
        r.moduleCode = 14;
        QVERIFY(!makeSearchDialog(r)->findChild<DosMove *>());
    }

private:
    GenericListPage *loadedPage(liststest::Fixture *f, int code, int scope, bool period = false)
    {
        const PageDescriptor *d = descriptorForCode(code);
        GenericListPage *p = f->page(d->caption);
        PageContext c;
        c.caption = d->caption;
        c.rights = rightsFor(scope);
        c.periodOn = period;
        c.periodStart = liststest::PeriodFrom;
        c.periodEnd = liststest::PeriodTo;
        p->load(c);
        return p;
    }

    // Opens the page's search as its Find does (a page-less code gets a list of its own),
    // ticks and fills the criteria and presses "查找".
    Outcome search(liststest::Fixture *f, int code, int scope, const QList<QPair<QString, QStringList>> &ticks,
                   bool period = false)
    {
        Outcome o;
        RecordRequest request;
        QString keyField;
        if (const PageDescriptor *d = descriptorForCode(code)) {
            GenericListPage *p = loadedPage(f, code, scope, period);
            registerSearchDialog(code, [&request](const RecordRequest &r) { request = r; });
            p->runCommand(QStringLiteral("查找"));
            registerSearchDialog(code, {});
            // Payments are keyed by their autonumber: they are told apart by invoice here.
            keyField = code == 14 ? QStringLiteral("invoice_id") : d->keyField;
        } else {
            o.ownList = std::make_unique<Dataset>(f->db);
            Dataset *own = o.ownList.get();
            keyField = code == 10 ? QStringLiteral("cntr_id") : QStringLiteral("hxdbh");
            own->setSql(code == 10 ? QStringLiteral("select * from contract where 1=0") : QStringLiteral("select * from hxdb where 1=0"));
            own->open();
            request.moduleCode = code;
            request.rights = rightsFor(scope);
            request.list = own;
            request.showSearchResult = [ds = own](const QString &sql, const QVariantMap &params, QString *error) {
                ds->setSql(sql);
                for (auto it = params.constBegin(); it != params.constEnd(); ++it)
                    ds->setParam(it.key(), it.value());
                DbError err;
                const bool ok = ds->open(&err);
                if (error)
                    *error = err.cause;
                return ok;
            };
        }
        o.keysBefore = keysOf(request.list, keyField);
        auto show = request.showSearchResult;
        request.showSearchResult = [&o, show](const QString &sql, const QVariantMap &params, QString *error) {
            ++o.queries;
            o.sql = sql;
            o.params = params;
            return show(sql, params, error);
        };
        o.dialog = makeSearchDialog(request);
        for (const auto &[caption, values] : ticks) {
            const int i = o.dialog->criterion(caption);
            if (i < 0)
                qFatal("no criterion %s", qPrintable(caption));
            o.dialog->fill(i, values);
        }
        o.shown = o.dialog->search();
        o.keys = keysOf(request.list, keyField);
        return o;
    }

    QStringList messages_;
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
