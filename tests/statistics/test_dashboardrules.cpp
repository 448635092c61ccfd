// Rules of the dashboards: the first dashboard by flags, the comparison periods and bar
// pairs, the scope boxes and their filters.
#include "data/levels.h"
#include "statistics/dashboardrules.h"

#include <QtTest>

using namespace kv;

// The functions under test take plain values and return plain results, so no database, session or
// window is set up here.
class TestDashboardRules : public QObject {
    Q_OBJECT

private slots:
    void firstDashboard_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none: the picture") << QStringList{} << QString();
        QTest::newRow("only suptj") << QStringList{QStringLiteral("suptj")} << QStringLiteral("供应商统计");
        // A fixed priority decides, not the order of the flags: custtj beats suptj here, and mrtj
        // wins below although it stands second in its list.
        QTest::newRow("custtj and suptj") << QStringList{QStringLiteral("custtj"), QStringLiteral("suptj")} << QStringLiteral("客户统计");
        // Products before marketing, the reverse of the menu.
        QTest::newRow("cptj and yxtj") << QStringList{QStringLiteral("yxtj"), QStringLiteral("cptj")} << QStringLiteral("产品统计");
        QTest::newRow("all") << QStringList{QStringLiteral("cpcjtj"), QStringLiteral("mrtj"), QStringLiteral("ywtj")} << QStringLiteral("默认统计");
    }
    void firstDashboard()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, shown);
        QCOMPARE(dash::firstDashboard([&](const QString &f) { return flags.contains(f); }), shown);
    }

    void menuOrder()
    {
        QStringList captions;
        for (const auto &e : dash::dashboardMenu())
            captions << e.caption;
        QCOMPARE(captions.join(QLatin1Char(' ')), QStringLiteral("默认统计 业务统计 单证统计 营销统计 产品统计 客户统计 供应商统计 产品成交统计"));
    }

    void periods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("lastFrom");
        QTest::addColumn<QDate>("lastTo");
        QTest::addColumn<QDate>("yearFrom");
        QTest::addColumn<QDate>("yearTo");
        // January: December of the year before, 31 days.
        QTest::newRow("1 January") << QDate(2025, 1, 1) << QDate(2024, 12, 1) << QDate(2024, 12, 31) << QDate(2024, 1, 1) << QDate(2024, 1, 31);
        // 1 March 2024 (leap year): last month is February with 29 days; the year before's March.
        QTest::newRow("1 March of a leap year") << QDate(2024, 3, 1) << QDate(2024, 2, 1) << QDate(2024, 2, 29) << QDate(2023, 3, 1) << QDate(2023, 3, 31);
        // February 2025 against February 2024, which had 29 days.
        QTest::newRow("February after a leap year") << QDate(2025, 2, 10) << QDate(2025, 1, 1) << QDate(2025, 1, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // November has no 31st, so last month must end at its own last day, not at today's day
        // number.
        QTest::newRow("31 December") << QDate(2024, 12, 31) << QDate(2024, 11, 1) << QDate(2024, 11, 30) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    }
    void periods()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, lastFrom);
        QFETCH(QDate, lastTo);
        QFETCH(QDate, yearFrom);
        QFETCH(QDate, yearTo);
        const dash::ComparisonPeriods p = dash::comparisonPeriods(today);
        // The current month stops at today, while the two it is compared with are whole months: on
        // 10 February 2025, 1 to 10 February stands against 1 to 31 January and 1 to 29 February
        // 2024.
        QCOMPARE(p.thisMonth, (dash::Period{QDate(today.year(), today.month(), 1), today}));
        QCOMPARE(p.lastMonth, (dash::Period{lastFrom, lastTo}));
        QCOMPARE(p.sameMonthLastYear, (dash::Period{yearFrom, yearTo}));
    }

    // The same rule for all four pairs: only the prefix differs.
    void comparison_data()
    {
        // a is the current value and b the earlier one. The larger takes height 82 and the other
        // its share of that, with a floor of 10; the change is (a − b) × 100 / b, rounded. The
        // last row gives (0.5 − 100) × 100 / 100 = −99.5, shown as -100%.
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<int>("thisHeight");
        QTest::addColumn<int>("prevHeight");
        QTest::addColumn<QString>("change");
        // With b at 0 there is nothing to divide by, so the text follows the sign of a: +0%, +100%
        // or -100%. The -1 row also gets two minimum bars, as its larger value is 0.
        QTest::newRow("0, 0") << 0.0 << 0.0 << 10 << 10 << QStringLiteral("+0%");
        QTest::newRow("7, 0") << 7.0 << 0.0 << 82 << 10 << QStringLiteral("+100%");
        // 82 × 2 / 9 = 18.2 → 18; (9 − 2) × 100 / 9 = 77.8 → 78.
        QTest::newRow("2, 9") << 2.0 << 9.0 << 18 << 82 << QStringLiteral("-78%");
        // (9 − 2) × 100 / 2 = 350.
        QTest::newRow("9, 2") << 9.0 << 2.0 << 82 << 18 << QStringLiteral("+350%");
        QTest::newRow("-1, 0") << -1.0 << 0.0 << 10 << 10 << QStringLiteral("-100%");
        // 82 × 3 / 4 = 61.5 → 62 (half to even); (4 − 3) × 100 / 4 = 25.
        QTest::newRow("3, 4") << 3.0 << 4.0 << 62 << 82 << QStringLiteral("-25%");
        // 82 × 0.5 / 100 = 0.41: never below 10.
        QTest::newRow("0.5, 100") << 0.5 << 100.0 << 10 << 82 << QStringLiteral("-100%");
    }
    void comparison()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(int, thisHeight);
        QFETCH(int, prevHeight);
        QFETCH(QString, change);
        for (const QString &prefix : {QStringLiteral("月环比"), QStringLiteral("月同比")}) {
            // Five runs give the same bars: nothing carries over.
            for (int run = 0; run < 5; ++run) {
                const dash::BarPair p = dash::comparePair(a, b, prefix);
                QCOMPARE(p.thisHeight, thisHeight);
                QCOMPARE(p.prevHeight, prevHeight);
                QCOMPARE(p.text, prefix + change);
            }
        }
    }

    // Amounts are divided by 10,000 and rounded to two decimals. 1,250 is the value that tells
    // this rule from rounding halves away from zero, which would give 0.13.
    void tenThousands()
    {
        // Halves that binary holds exactly go to the even cent: 0.125 → 0.12, 0.375 → 0.38.
        QCOMPARE(dash::tenThousands(1250), 0.12);
        QCOMPARE(dash::tenThousands(3750), 0.38);
        QCOMPARE(dash::tenThousands(12345678), 1234.57);
        QCOMPARE(dash::tenThousands(-3750), -0.38);
        QCOMPARE(dash::monthLabel(3), QStringLiteral("3月"));
    }

    // BindComboBox: scope × box × view → items and radio buttons.
    void scopeBox_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("personView");
        QTest::addColumn<bool>("comparison");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("radios"); // person selected, person enabled, depart enabled
        QTest::newRow("all, departments") << int(ScopeAll) << false << false << QStringList{"全公司", "业务一部", "业务'二部"} << "011";
        QTest::newRow("all, persons") << int(ScopeAll) << true << false << QStringList{"张三", "李四", "王五"} << "111";
        // The comparison flag puts 个人对比 at the head of a list of persons. Under department scope
        // 本部门 stays first and the flag changes nothing.
        QTest::newRow("all, persons, feedback box") << int(ScopeAll) << true << true << QStringList{"个人对比", "张三", "李四", "王五"} << "111";
        // personView is what the caller asks for, and the scope may override it: it is false on
        // input here, yet the person button comes out selected.
        QTest::newRow("department") << int(ScopeDepart) << false << false << QStringList{"本部门", "张三", "李四"} << "110";
        QTest::newRow("department, feedback box") << int(ScopeDepart) << false << true << QStringList{"本部门", "张三", "李四"} << "110";
        QTest::newRow("own") << int(ScopeOwn) << false << false << QStringList{"张三"} << "100";
        QTest::newRow("own, feedback box") << int(ScopeOwn) << false << true << QStringList{"个人对比", "张三"} << "100";
        QTest::newRow("missing") << int(ScopeMissing) << false << false << QStringList{} << "000";
        // An unknown scope is treated like a missing one: the box is empty and both buttons are
        // off, even with personView and comparison set.
        QTest::newRow("unknown") << int(ScopeOther) << true << true << QStringList{} << "000";
    }
    void scopeBox()
    {
        QFETCH(int, scope);
        QFETCH(bool, personView);
        QFETCH(bool, comparison);
        QFETCH(QStringList, items);
        QFETCH(QString, radios);
        // The lists are all departments, all persons and the persons of the user's department,
        // then comes the user. The scope picks among them, so 王五 drops out under department scope.
        const dash::ScopeBox box = dash::BindComboBox(scope, personView, {"业务一部", "业务'二部"}, {"张三", "李四", "王五"},
                                                      {"张三", "李四"}, "张三", comparison);
        QCOMPARE(box.items, items);
        const auto bit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
        QCOMPARE(QString() + bit(box.personView) + bit(box.personEnabled) + bit(box.departEnabled), radios);
    }

    // Every text is bound, a quote too; a text not in the box matches nothing.
    void scopeFilter()
    {
        const auto all = dash::BindComboBox(ScopeAll, false, {"业务一部", "业务'二部"}, {}, {}, "张三");
        // The whole-company entry adds no condition, so its filter equals an empty BoundQuery.
        QCOMPARE(dash::scopeBoxFilter(all, "全公司", "业务一部"), BoundQuery{});
        // The prefix goes before the column name and not into the parameter name. The text starts
        // with " and ", so the caller's where clause must already hold a condition.
        QCOMPARE(dash::scopeBoxFilter(all, "业务'二部", "业务一部", "a."),
                 (BoundQuery{" and a.depart=:box_depart", {{"box_depart", QStringLiteral("业务'二部")}}}));
        QCOMPARE(dash::scopeBoxFilter(all, "x' or '1'='1", "业务一部").sql, QStringLiteral(" and 1=0"));
        // In this box the first entry filters by the department passed as third argument, and a
        // name from the list filters by salesman.
        const auto dep = dash::BindComboBox(ScopeDepart, false, {}, {}, {"张三", "李四"}, "张三");
        QCOMPARE(dash::scopeBoxFilter(dep, "本部门", "业务一部"), (BoundQuery{" and depart=:box_depart", {{"box_depart", QStringLiteral("业务一部")}}}));
        QCOMPARE(dash::scopeBoxFilter(dep, "李四", "业务一部"), (BoundQuery{" and salesman=:box_salesman", {{"box_salesman", QStringLiteral("李四")}}}));
        // 王五 is a salesman elsewhere in these tests but not in this department's box, so naming
        // him must not widen the scope.
        QCOMPARE(dash::scopeBoxFilter(dep, "王五", "业务一部").sql, QStringLiteral(" and 1=0"));
        const auto none = dash::BindComboBox(ScopeMissing, false, {"业务一部"}, {"张三"}, {}, "张三");
        // The box is empty under a missing scope although a department and a person were passed
        // in, so even 全公司 finds nothing. An empty filter here would let all rows through.
        QCOMPARE(dash::scopeBoxFilter(none, "全公司", "业务一部").sql, QStringLiteral(" and 1=0"));
    }
};

QTEST_MAIN(TestDashboardRules)
#include "test_dashboardrules.moc"
