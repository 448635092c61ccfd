// Rules of the list pages without windows or database: the page filters in bound form, the
// partner-list filters, columns by rights, the command states and the footer arithmetic.
#include "app/install.h"
#include "data/session.h"
#include "lists/listfigures.h"
#include "lists/pagedescriptor.h"
#include "lists/recordcommands.h"
#include "data/logincontext.h"
#include "shell/navigation.h"

#include "support/session.h"
#include <QSet>
#include <QtTest>

using namespace kv;
using namespace kv::lists;

namespace {
// The two ends of the test period. pageFilter also passes D2 as the single day, for the page that
// filters on one date instead of a range.
const QDate D1(2026, 1, 1), D2(2026, 3, 31);
} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, so the two names of
// a pair must change together. QFETCH reads a column by its name and type, which must match what
// the _data slot declared. The slots share the kinds and the session set up in initTestCase and
// otherwise build their own inputs. Expected SQL is compared as exact text, so the order of
// conditions and even the spacing count.
class TestListFigures : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots, which look up descriptors, edit loads and
    // the current session.
    void initTestCase()
    {
        installKinds(); // what New, Edit and the line sources know of each kind

        // The quote and the Chinese character make the name show up at once if it were pasted into
        // SQL instead of bound. The department comes from the helper's default and must not be
        // empty: contains() of an empty string is true, so the last check of pageFilter would then
        // fail on each row.
        kvtest::startSession({.user = QStringLiteral("O'Brien 张")});
    }

    // The filter of a page for each scope, with the period on and off; the values are bound.
    void pageFilter_data()
    {
        // Scope travels as an int, which is why the rows below cast the enum values.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("period");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("params");
        // Parameter names are written without the colon they carry in the SQL. Rows add these
        // lists together to state exactly which values may be bound.
        const QStringList none, dep{QStringLiteral("scope_depart")}, own{QStringLiteral("scope_salesman")}, dates{QStringLiteral("d1"), QStringLiteral("d2")};
        // Conditions come in a fixed order: scope, then period, then the page's own condition.
        // ScopeAll adds no scope condition and binds nothing for it, so this clause starts with
        // the dates.
        QTest::newRow("quotation all, period") << 2 << int(ScopeAll) << true
            << QStringLiteral(" where wdate>=:d1 and wdate<=:d2 and category='报价'") << dates;
        QTest::newRow("quotation all") << 2 << int(ScopeAll) << false << QStringLiteral(" where category='报价'") << none;
        QTest::newRow("quotation own, period") << 2 << int(ScopeOwn) << true
            << QStringLiteral(" where salesman=:scope_salesman and wdate>=:d1 and wdate<=:d2 and category='报价'") << (own + dates);
        QTest::newRow("inquiry department") << 20 << int(ScopeDepart) << false
            << QStringLiteral(" where depart=:scope_depart and category='询价'") << dep;
        QTest::newRow("samples own, period") << 40 << int(ScopeOwn) << true
            << QStringLiteral(" where salesman=:scope_salesman and requestdate>=:d1 and requestdate<=:d2") << (own + dates);
        // The contract type is bound as :cntr_type, while the category of the quotation and
        // inquiry pages stands in the text as a literal.
        QTest::newRow("export contracts department, period") << 4 << int(ScopeDepart) << true
            << QStringLiteral(" where depart=:scope_depart and sdate>=:d1 and sdate<=:d2 and cntr_type=:cntr_type")
            << (dep + dates + QStringList{QStringLiteral("cntr_type")});
        QTest::newRow("processing contracts all") << 13 << int(ScopeAll) << false << QStringLiteral(" where cntr_type=:cntr_type")
            << QStringList{QStringLiteral("cntr_type")};
        QTest::newRow("settled documents own") << 19 << int(ScopeOwn) << false
            << QStringLiteral(" where salesman=:scope_salesman and shje<>0") << own;
        QTest::newRow("shipped documents department, period") << 18 << int(ScopeDepart) << true
            << QStringLiteral(" where depart=:scope_depart and invoicedate>=:d1 and invoicedate<=:d2") << (dep + dates);
        // This page's filter qualifies its columns with the alias a, for the scope as well as for
        // the dates.
        QTest::newRow("business progress own, period") << 83 << int(ScopeOwn) << true
            << QStringLiteral(" where a.salesman=:scope_salesman and a.sdate>=:d1 and a.sdate<=:d2") << (own + dates);
        QTest::newRow("business progress department") << 83 << int(ScopeDepart) << false
            << QStringLiteral(" where a.depart=:scope_depart") << dep;
        // The period is on, yet this page compares wdate with one day. It binds d in place of d1
        // and d2, so the date checks in pageFilter pass over this row.
        QTest::newRow("memos department") << 82 << int(ScopeDepart) << true
            << QStringLiteral(" where depart=:scope_depart and wdate=:d") << (dep + QStringList{QStringLiteral("d")});
        // A scope that is not recognised must close the page rather than open it: 1=0 matches no
        // row, and no person or department is bound.
        QTest::newRow("unknown scope shows nothing") << 16 << int(ScopeOther) << false << QStringLiteral(" where 1=0") << none;
        // The impossible condition takes the place of the scope only. The period is still appended
        // and its dates are still bound.
        QTest::newRow("missing scope shows nothing") << 14 << int(ScopeMissing) << true
            << QStringLiteral(" where 1=0 and wdate>=:d1 and wdate<=:d2") << dates;
        QTest::newRow("important customers own") << 32 << int(ScopeOwn) << false
            << QStringLiteral(" where salesman=:scope_salesman and xifeng='重要客户'") << own;
        // The period is switched on here but the filter has no date condition, so neither d1 nor
        // d2 may be bound.
        QTest::newRow("forwarders own") << 39 << int(ScopeOwn) << true << QStringLiteral(" where salesman=:scope_salesman and xifeng='货代船代'") << own;
    }
    void pageFilter()
    {
        QFETCH(int, code);
        QFETCH(int, scope);
        QFETCH(bool, period);
        QFETCH(QString, where);
        QFETCH(QStringList, params);
        const PageDescriptor *d = descriptorForCode(code);
        // A failed QVERIFY leaves the slot, so the dereference below is reached only with a
        // descriptor.
        QVERIFY(d);
        PageLoad in;
        in.scopeLevel = scope;
        in.periodOn = period;
        in.periodStart = D1;
        in.periodEnd = D2;
        in.day = D2;
        const PageQuery q = pageQuery(*d, in);
        // filter.sql holds just the where clause, while sql is the whole statement. The next two
        // checks prove that the clause was put into the statement and that no placeholder is left
        // over.
        QCOMPARE(q.filter.sql, where);
        QVERIFY(q.sql.contains(where));
        QVERIFY(!q.sql.contains(QStringLiteral("{where}")));
        // Both lists are sorted because only the set of names matters. A missing parameter fails,
        // and so does a surplus one that the SQL never mentions.
        QStringList keys = q.params.keys();
        keys.sort();
        params.sort();
        QCOMPARE(keys, params);
        // The values are the person's, the period's and the page kind's.
        if (q.params.contains(QStringLiteral("scope_salesman")))
            QCOMPARE(q.params.value(QStringLiteral("scope_salesman")).toString(), session().CurrentUserName);
        if (q.params.contains(QStringLiteral("scope_depart")))
            QCOMPARE(q.params.value(QStringLiteral("scope_depart")).toString(), session().CurrentDepart);
        // Rows without a range have no d1. Without this condition they would compare an absent
        // value with D1 and fail.
        if (period && q.params.contains(QStringLiteral("d1"))) {
            QCOMPARE(q.params.value(QStringLiteral("d1")).toDate(), D1);
            QCOMPARE(q.params.value(QStringLiteral("d2")).toDate(), D2);
        }
        // The expected value is read from the descriptor itself, so one check serves both contract
        // pages.
        if (q.params.contains(QStringLiteral("cntr_type")))
            QCOMPARE(q.params.value(QStringLiteral("cntr_type")).toString(), d->contractType);
        // No value of the person is ever part of the text.
        QVERIFY(!q.sql.contains(session().CurrentUserName) && !q.sql.contains(session().CurrentDepart));
    }

    // The category level picks the column and the text is bound: level 3 gives category2, level 1
    // gives category. The flag given to descriptorForCode picks between two forms of page 1, of
    // which the first here qualifies its columns with a.
    void commodityCategory()
    {
        PageLoad in;
        in.scopeLevel = ScopeOwn;
        in.categoryLevel = 3;
        in.categoryText = QStringLiteral("杯'子");
        const PageQuery with = pageQuery(*descriptorForCode(1, true), in);
        QCOMPARE(with.filter.sql, QStringLiteral(" where a.salesman=:scope_salesman and a.category2=:category"));
        QCOMPARE(with.params.value(QStringLiteral("category")).toString(), in.categoryText);
        // The same input is reused, so the category text stays set. ScopeAll drops the salesman
        // condition and leaves the category as the only one.
        in.scopeLevel = ScopeAll;
        in.categoryLevel = 1;
        const PageQuery without = pageQuery(*descriptorForCode(1, false), in);
        QCOMPARE(without.filter.sql, QStringLiteral(" where category=:category"));
    }

    // Partner lists follow the person's reference scope: "全部" everything, "本部门" the
    // department, anything else (also no row) the person's own partners.
    void partnerList_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("sql");
        QTest::newRow("all") << QStringLiteral("全部") << QStringLiteral("select * from customer where fenlei='客户' and catrgory='国外客户'");
        QTest::newRow("department") << QStringLiteral("本部门")
            << QStringLiteral("select * from customer where fenlei='客户' and catrgory='国外客户' and depart=:scope_depart");
        QTest::newRow("own") << QStringLiteral("本人")
            << QStringLiteral("select * from customer where fenlei='客户' and catrgory='国外客户' and salesman=:scope_salesman");
        // A null reference has to narrow to the person's own partners, just as "本人" does. Treating
        // it as "全部" would show everything to a person with no setting.
        QTest::newRow("no row") << QString()
            << QStringLiteral("select * from customer where fenlei='客户' and catrgory='国外客户' and salesman=:scope_salesman");
    }
    void partnerList()
    {
        QFETCH(QString, reference);
        QFETCH(QString, sql);
        const PartnerList &l = descriptorForCode(4)->lists.first();
        QCOMPARE(l.refItem, QStringLiteral("客户"));
        QCOMPARE(l.refCategory, QStringLiteral("出口合同"));
        // ScopeAll is passed for each reference, yet the department and own rows still expect a
        // narrowed list. This list follows the reference and not the page's scope.
        QCOMPARE(partnerListQuery(l, reference, ScopeAll).sql, sql);
        // The sample page's list has no fixed condition of its own.
        const PartnerList &samples = descriptorForCode(40)->lists.at(2);
        // Both forms are accepted because the data rows differ in reference. What is checked is
        // that where appears only with a condition behind it, never a bare where or a leading and.
        const QString own = partnerListQuery(samples, reference, ScopeAll).sql;
        QVERIFY(own == QStringLiteral("select * from customer") || own.startsWith(QStringLiteral("select * from customer where ")));
        // The cost page narrows its lists by its own view scope.
        const PartnerList &costCustomers = descriptorForCode(15)->lists.first();
        // The expected text is the same for all four references, so here the reference has no
        // effect and the page's scope decides. The scope comes before the fixed condition, and
        // order by stays last.
        QCOMPARE(partnerListQuery(costCustomers, reference, ScopeDepart).sql,
                 QStringLiteral("select * from customer where depart=:scope_depart and fenlei='客户' order by cust_id"));
        QCOMPARE(partnerListQuery(costCustomers, reference, ScopeOther).sql,
                 QStringLiteral("select * from customer where 1=0 and fenlei='客户' order by cust_id"));
    }

    void columns_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("rights"); // letters: p price, c caigou, x xiaoshou, y yingkui, s showjhamt, e executive
        QTest::addColumn<int>("visible");    // -1 keep
        // Short names keep the rows readable. The values are ints for the test table, and
        // columns() casts them back to ColumnRule.
        const int P = int(ColumnRule::Price), S = int(ColumnRule::Sales), B = int(ColumnRule::Purchase),
                  Y = int(ColumnRule::Yingkui), F = int(ColumnRule::Profit), J = int(ColumnRule::Settled),
                  PS = int(ColumnRule::PriceAndSales), PSJ = int(ColumnRule::PriceSalesSettled);
        QTest::newRow("keep") << int(ColumnRule::Keep) << QStringLiteral("") << -1;
        // All six rights are given, so the column stays hidden whatever the person may see.
        QTest::newRow("hide") << int(ColumnRule::Hide) << QStringLiteral("pcxyse") << 0;
        QTest::newRow("price on") << P << QStringLiteral("p") << 1;
        QTest::newRow("price off") << P << QStringLiteral("cxys") << 0;
        QTest::newRow("sales") << S << QStringLiteral("x") << 1;
        QTest::newRow("sales needs its flag, not price") << S << QStringLiteral("p") << 0;
        QTest::newRow("purchase") << B << QStringLiteral("c") << 1;
        QTest::newRow("purchase off") << B << QStringLiteral("px") << 0;
        QTest::newRow("yingkui alone") << Y << QStringLiteral("y") << 1;
        // The executive letter alone separates the two rules: Yingkui gives 0 for "e", while
        // Profit below gives 1.
        QTest::newRow("yingkui: the executive level is not enough") << Y << QStringLiteral("e") << 0;
        QTest::newRow("profit by flag") << F << QStringLiteral("y") << 1;
        QTest::newRow("profit by executive level") << F << QStringLiteral("e") << 1;
        QTest::newRow("profit off") << F << QStringLiteral("pcxs") << 0;
        QTest::newRow("settled") << J << QStringLiteral("s") << 1;
        QTest::newRow("price and sales") << PS << QStringLiteral("px") << 1;
        QTest::newRow("price without sales") << PS << QStringLiteral("p") << 0;
        // Price and sales would satisfy PriceAndSales, but this rule also needs the s flag, so
        // "px" gives 0 and "pxs" gives 1.
        QTest::newRow("settled needs all three") << PSJ << QStringLiteral("px") << 0;
        QTest::newRow("settled with all three") << PSJ << QStringLiteral("pxs") << 1;
    }
    void columns()
    {
        QFETCH(int, rule);
        QFETCH(QString, rights);
        QFETCH(int, visible);
        DisplayRights r;
        r.price = rights.contains(QLatin1Char('p'));
        r.caigou = rights.contains(QLatin1Char('c'));
        r.xiaoshou = rights.contains(QLatin1Char('x'));
        r.yingkui = rights.contains(QLatin1Char('y'));
        r.showjhamt = rights.contains(QLatin1Char('s'));
        r.executive = rights.contains(QLatin1Char('e'));
        // The result has three states. An empty optional means the rule leaves the column as it
        // is, which differs from false, and the table writes it as -1.
        const auto v = columnVisible(ColumnRule(rule), r);
        QCOMPARE(v.has_value() ? int(*v) : -1, visible);
    }

    void commands_data()
    {
        // The expected text lists the enabled commands in the order of commandNames(), separated
        // by one space.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("enabled");
        // A command that acts on the current record waits for a row, also where the page
        // itself switches it on (export contracts, business progress).
        QTest::newRow("quotations, empty") << 2 << false << QStringLiteral("新建 查找");
        QTest::newRow("quotations, rows") << 2 << true << QStringLiteral("新建 编辑 查找 打印 邮件 WORD PDF 新建模版");
        QTest::newRow("export contracts, rows") << 4 << true << QStringLiteral("新建 编辑 查找 打印 邮件 WORD PDF 备货 履约 新建模版");
        QTest::newRow("export contracts, empty") << 4 << false << QStringLiteral("新建 查找");
        QTest::newRow("samples, rows") << 40 << true << QStringLiteral("新建 编辑 查找 新建模版");
        // This page offers no 新建 even with rows present, so an empty list leaves only 查找.
        QTest::newRow("progress, rows") << 83 << true << QStringLiteral("编辑 查找 打印 备货 履约 新建模版");
        QTest::newRow("progress, empty") << 83 << false << QStringLiteral("查找");
        QTest::newRow("memos, rows") << 82 << true << QStringLiteral("新建 编辑 新建模版");
        QTest::newRow("payments, rows") << 14 << true << QStringLiteral("新建 编辑 查找 打印 新建模版");
        QTest::newRow("customers, rows") << 3 << true << QStringLiteral("新建 编辑 查找 打印 WORD PDF 新建模版");
        QTest::newRow("catalogue, rows") << 1 << true << QStringLiteral("新建 编辑 查找 打印 邮件 WORD PDF 图片 新建模版");
        QTest::newRow("catalogue, empty") << 1 << false << QStringLiteral("新建 查找");
    }
    void commands()
    {
        QFETCH(int, code);
        QFETCH(bool, rows);
        QFETCH(QString, enabled);
        const QHash<QString, bool> s = commandStates(*descriptorForCode(code), rows);
        QStringList on;
        // A QHash has no stable order, so the fixed list of names drives the loop. A command
        // missing from the hash reads as false and counts as disabled.
        for (const QString &c : commandNames())
            if (s.value(c))
                on << c;
        QCOMPARE(on.join(QLatin1Char(' ')), enabled);
    }

    // Cost per dollar of the contracts listed: Σ actual and Σ estimated expense over Σ net
    // dollars, half to even to four decimals; nothing when no dollar was earned.
    void avgCost_data()
    {
        QTest::addColumn<QList<double>>("figures"); // per contract: amount, ghamt, yjamt (export, rates 6.5)
        QTest::addColumn<double>("actual");          // -1: empty
        QTest::addColumn<double>("estimated");
        // The sums are divided, not the ratios averaged. Actual is (55000 + 27500) / 15000 = 5.5.
        // Estimated is (56000 + 26000) / 15000 = 5.4667, where the mean of the two ratios 5.6 and
        // 5.2 would be 5.4.
        QTest::newRow("two contracts") << QList<double>{10000, 55000, 56000, 5000, 27500, 26000} << 5.5 << 5.4667;
        // Both figures lie on a tie: 5.43225 goes down to 5.4322 and 5.43215 goes up to 5.4322.
        // Rounding half up would turn the first into 5.4323.
        QTest::newRow("tie rounds to even") << QList<double>{10000, 54322.5, 54321.5} << 5.4322 << 5.4322;
        // Expenses without dollars must give no figure rather than a division by zero.
        QTest::newRow("no dollars") << QList<double>{0, 100, 100} << -1.0 << -1.0;
        QTest::newRow("no contracts") << QList<double>{} << -1.0 << -1.0;
    }
    void avgCost()
    {
        QFETCH(QList<double>, figures);
        QFETCH(double, actual);
        QFETCH(double, estimated);
        std::vector<rules::ContractEstimateInput> rows;
        // The flat list is read in threes: six figures give contracts at i = 0 and i = 3, and an
        // empty list gives none.
        for (int i = 0; i + 2 < figures.size(); i += 3) {
            rules::ContractEstimateInput in;
            in.kind = rules::ContractKind::Export;
            in.amount = figures[i];
            in.yjrate = 6.5;
            in.yjusdrate = 6.5;
            in.ghamt = figures[i + 1];
            in.yjamt = figures[i + 2];
            rows.push_back(in);
        }
        const AvgCosts c = calAvgCost(rows);
        // -1 stands for an empty result, which works because the rows contain no negative figures.
        QCOMPARE(c.actual.value_or(-1), actual);
        QCOMPARE(c.estimated.value_or(-1), estimated);
    }

    void exchangeCost_data()
    {
        QTest::addColumn<double>("expense");
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("text");
        QTest::newRow("shortest form") << 82700.0 << 10000.0 << QStringLiteral("8.27");
        QTest::newRow("no trailing zeros") << 25.0 << 10.0 << QStringLiteral("2.5");
        QTest::newRow("whole") << 80000.0 << 10000.0 << QStringLiteral("8");
        // 2.5 / 100 is 0.025, a tie that goes to the even 0.02. As a double 0.025 lies slightly
        // above the tie, so plain formatting to two decimals would print 0.03.
        QTest::newRow("tie down to even") << 2.5 << 100.0 << QStringLiteral("0.02");
        QTest::newRow("tie up to even") << 3.5 << 100.0 << QStringLiteral("0.04");
        // With net at zero there is no quotient, and the text passed as the third argument comes
        // back unchanged.
        QTest::newRow("no proceeds: the grid's text") << 100.0 << 0.0 << QStringLiteral("grid");
    }
    void exchangeCost()
    {
        QFETCH(double, expense);
        QFETCH(double, net);
        QFETCH(QString, text);
        QCOMPARE(exchangeCostFooter(expense, net, QStringLiteral("grid")), text);
    }

    // Every page is reached by its navigation caption and checks the item the navigation
    // checks; every SQL text has its filter place.
    void descriptorsMatchNavigation()
    {
        // Codes are compared as a set, so the order of the descriptors does not matter and a code
        // met twice counts once.
        QSet<int> codes;
        for (const PageDescriptor *d : pageDescriptors()) {
            QCOMPARE(permitItemFor(d->caption), d->item);
            QVERIFY2(d->sql.contains(QStringLiteral("{where}")), qPrintable(d->caption));
            QVERIFY(d->title.startsWith(QStringLiteral("当前功能：")));
            codes << d->code;
        }
        // Adding or removing a page code means changing this list too: a missing code and an
        // unexpected one both fail.
        const QSet<int> expected{1, 2, 20, 40, 4, 5, 6, 7, 12, 13, 10, 8, 18, 19, 16, 14, 15, 80, 81, 82, 83,
                                 3, 31, 32, 33, 34, 35, 36, 37, 38, 39, 30, 41,
                                 500, 501, 502, 503, 77, 11, 99,
                                 101, 102, 103, 104, 105, 106, 300, 301, 304, 305, 600, 601, 999,
                                 55, 21, 22, 23, 24, 25, 26, 27, 28, 29, 56};
        QCOMPARE(codes, expected);
    }

    void editLoadsBindTheKey()
    {
        // The key mixes a quote, a space, the LIKE wildcards % and _, and Chinese characters. It
        // must arrive in the parameter unchanged, since the SQL compares with = and needs no
        // escaping.
        const QString key = QStringLiteral("HT'2026 50%_合同");
        const auto loads = editLoads(4, key);
        // A failed comparison leaves the slot, so the size check also guards the indexing below.
        // The header has to be the first load.
        QCOMPARE(loads.size(), 3); // header, lines, attachments
        QCOMPARE(loads[0].sql, QStringLiteral("select * from contract where cntr_id=:key"));
        QCOMPARE(loads[0].params.value(QStringLiteral("key")).toString(), key);
        QCOMPARE(editLoads(6, key).size(), 3); // header, lines, attachments
        // The agreement window reads its own row by the key (never the page's list), bound.
        const auto agreement = editLoads(8, key);
        QCOMPARE(agreement.size(), 1);
        QCOMPARE(agreement[0].sql, QStringLiteral("select * from agreement where cntr_id=:key"));
        QCOMPARE(agreement[0].params.value(QStringLiteral("key")).toString(), key);
        // A default ItemRights carries no price right, so page 15 is refused with a message.
        // Granting price alone is enough to make the refusal empty, which means the edit may open.
        ItemRights noPrice;
        QCOMPARE(editRefusal(15, noPrice).value_or(QString()), QStringLiteral("您没有查看的权限"));
        noPrice.price = true;
        QVERIFY(!editRefusal(15, noPrice));
    }
};

// This main creates a QCoreApplication, so the test runs without a display. The moc include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestListFigures)
#include "test_listfigures.moc"
