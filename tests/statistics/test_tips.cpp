// Today's reminders without the window: each page's list per scope and settings, the
// calculated fields of its rows, "不再提醒" and the settings row, on both databases.
#include "data/engine/dataset.h"
#include "data/levels.h"
#include "statistics/tips.h"
#include "support/faults.h"
#include "support/session.h"
#include "support/testdb.h"
#include "tipfixture.h"

#include <QSqlRecord>
#include <QtTest>

using namespace kv;
using namespace tipfixture;

namespace {

// The key of a listed row, by page.
QString rowKey(int page, const QVariantMap &row)
{
    // Payable rows need both the invoice and the purchase contract in the key, since the cases
    // must tell which contract of an invoice is still open: "F-A/GH1" is expected where the
    // settled GH2 must not appear. Shipments and proceeds share the default branch and are known
    // by invoice_id alone.
    switch (page) {
    case tips::DueDelivery:
        return row.value(QStringLiteral("id")).toString();
    case tips::GoodsPayable:
        return row.value(QStringLiteral("invoice_id")).toString() + QLatin1Char('/') + row.value(QStringLiteral("购货合同")).toString();
    case tips::FollowUp:
        return row.value(QStringLiteral("subject")).toString();
    default:
        return row.value(QStringLiteral("invoice_id")).toString();
    }
}

// Runs a page's query directly, without a Dataset, so it tests which rows the SQL picks and not
// the calculated fields; openPage covers those.
QStringList listed(const Db &db, int page, const tips::TipSettings &st, int scope)
{
    const BoundQuery q = tips::tipQuery(page, st, scope, kToday);
    DbError err;
    auto r = db.exec(q.sql, q.params, &err);
    if (!r) {
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
        // A failed query gives a list that no case expects. An empty list here would let the cases
        // that expect no rows pass on broken SQL.
        return {QStringLiteral("error")};
    }
    QStringList keys;
    while (r->next()) {
        QVariantMap row;
        const QSqlRecord rec = r->record();
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), r->value(i));
        keys << rowKey(page, row);
    }
    // The expected lists are written in ascending order, so row order is not tested here.
    // Duplicates are kept: a row listed twice by a join makes the comparison fail.
    keys.sort();
    return keys;
}

// Opens a page's list in its dataset with today's clock and reads the row with `key`.
std::unique_ptr<Dataset> openPage(const Db &db, int page, const tips::TipSettings &st)
{
    rules::RuleContext ctx;
    // The fixed clock has to be the same day that is passed to tipQuery, otherwise the rows chosen
    // and the day counts calculated for them would refer to different dates.
    ctx.today = [] { return kToday; };
    // Created without a parent, so the unique_ptr is the only owner.
    std::unique_ptr<Dataset> ds(tips::newTipDataset(db, page, ctx, nullptr));
    ds->setQuery(tips::tipQuery(page, st, ScopeAll, kToday));
    // A failed open only logs a warning. The tests notice it because they locate a row before
    // reading its fields, and that locate has to succeed.
    if (!ds->open())
        qWarning("%s %s", qPrintable(ds->lastError().message), qPrintable(ds->lastError().cause));
    ds->fetchAll();
    return ds;
}

// Arguments are positional and several share a type, so mind the order: days ahead for deliveries,
// leave out fully shipped lines, days ahead for shipments, include undated shipments, days ahead
// for proceeds, list per purchase line.
tips::TipSettings settings(int httip, bool finish, int chtip, bool sptip, int shtip, bool showgh = false)
{
    tips::TipSettings s;
    s.httip = httip;
    s.finish = finish;
    s.chtip = chtip;
    s.sptip = sptip;
    s.shtip = shtip;
    s.showgh = showgh;
    return s;
}

} // namespace

// Registers the type with Qt's meta-type system, through which the test table stores and fetches
// the "st" column. The macro specialises a Qt template, so it stands at global scope with the full
// type name.
Q_DECLARE_METATYPE(kv::tips::TipSettings)

class TestTips : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        kvtest::tempHome();
        kvtest::startSession();
    }

    // Page × settings × scope → the keys listed.
    void lists_data()
    {
        // The columns must be declared before the first row, and each row streams its values in
        // this same order and with these types.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<tips::TipSettings>("st");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("keys");
        const QStringList none;
        struct Case {
            const char *name;
            int page;
            tips::TipSettings st;
            int scope;
            QStringList keys;
        };
        // In each page's cases the scopes nest: own is part of department, which is part of all. A
        // missing or unknown scope lists nothing, so a scope that cannot be resolved never widens
        // what is shown. Finish goes by the quantity left being exactly zero: 1001 has 0 left and
        // leaves, while 1005 at -10 stays. Per purchase line the same 1001 is open again, as 120
        // ordered less 100 shipped leaves 20. Payables and follow-ups take default settings.
        const QList<Case> cases{
            // Delivery, 0 days ahead: every line due before today, the finished one too.
            {"delivery 0 days all", tips::DueDelivery, settings(0, false, 0, false, 0), ScopeAll, {"1001", "1004", "1005"}},
            {"delivery 0 days department", tips::DueDelivery, settings(0, false, 0, false, 0), ScopeDepart, {"1001", "1004"}},
            {"delivery 0 days own", tips::DueDelivery, settings(0, false, 0, false, 0), ScopeOwn, {"1001"}},
            {"delivery missing scope", tips::DueDelivery, settings(0, false, 0, false, 0), ScopeMissing, none},
            {"delivery unknown scope", tips::DueDelivery, settings(0, false, 0, false, 0), ScopeOther, none},
            // finish: the fully shipped 1001 leaves; the over-shipped 1005 and the never shipped stay.
            {"delivery finish", tips::DueDelivery, settings(0, true, 0, false, 0), ScopeAll, {"1004", "1005"}},
            {"delivery 5 days finish", tips::DueDelivery, settings(5, true, 0, false, 0), ScopeAll, {"1002", "1003", "1004", "1005"}},
            // Per purchase line: GH1 ordered 120 of 1001, 100 shipped: still open.
            {"delivery per purchase line finish", tips::DueDelivery, settings(0, true, 0, false, 0, true), ScopeAll, {"1001", "1004", "1005"}},
            // Shipments in the next 3 days, from today (D1 ships today at 14:30) for every scope.
            {"shipment all", tips::DueShipment, settings(0, false, 3, false, 0), ScopeAll, {"D1", "D2"}},
            {"shipment department", tips::DueShipment, settings(0, false, 3, false, 0), ScopeDepart, {"D1", "D2"}},
            {"shipment own", tips::DueShipment, settings(0, false, 3, false, 0), ScopeOwn, {"D1"}},
            {"shipment missing", tips::DueShipment, settings(0, false, 3, false, 0), ScopeMissing, none},
            {"shipment undated all", tips::DueShipment, settings(0, false, 3, true, 0), ScopeAll, {"D1", "D2", "D4", "D5"}},
            {"shipment undated department", tips::DueShipment, settings(0, false, 3, true, 0), ScopeDepart, {"D1", "D2", "D4"}},
            {"shipment undated own", tips::DueShipment, settings(0, false, 3, true, 0), ScopeOwn, {"D1", "D4"}},
            // Goods payable: GH2 settled by payment and deduction.
            {"payable all", tips::GoodsPayable, {}, ScopeAll, {"F-A/GH1", "F-B/GH3", "F-C/GH4"}},
            {"payable department", tips::GoodsPayable, {}, ScopeDepart, {"F-A/GH1", "F-C/GH4"}},
            {"payable own", tips::GoodsPayable, {}, ScopeOwn, {"F-A/GH1"}},
            {"payable missing", tips::GoodsPayable, {}, ScopeMissing, none},
            // Proceeds due within 5 days: R3's 8 % commission settles it.
            {"proceeds all", tips::ProceedsDue, settings(0, false, 0, false, 5), ScopeAll, {"R1", "R2", "R6"}},
            {"proceeds department", tips::ProceedsDue, settings(0, false, 0, false, 5), ScopeDepart, {"R1", "R2"}},
            {"proceeds own", tips::ProceedsDue, settings(0, false, 0, false, 5), ScopeOwn, {"R1"}},
            {"proceeds 0 days", tips::ProceedsDue, settings(0, false, 0, false, 0), ScopeAll, {"R1", "R6"}},
            {"proceeds missing", tips::ProceedsDue, settings(0, false, 0, false, 5), ScopeMissing, none},
            // Follow-up notes due today or before and still on, of purchase-side contracts.
            {"follow-up all", tips::FollowUp, {}, ScopeAll, {"N1", "N2", "N6"}},
            {"follow-up department", tips::FollowUp, {}, ScopeDepart, {"N1", "N2"}},
            {"follow-up own", tips::FollowUp, {}, ScopeOwn, {"N1"}},
            {"follow-up missing", tips::FollowUp, {}, ScopeMissing, none},
        };
        // Every case runs once per database kind, and the kind leads the row's tag, as in "sqlite
        // payable own", so a failure names the database as well as the case.
        for (const char *kind : {"sqlite", "postgres"})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(kind), QString::fromLatin1(c.name))))
                    << QString::fromLatin1(kind) << c.page << c.st << c.scope << c.keys;
    }
    void lists()
    {
        QFETCH(QString, kind);
        QFETCH(int, page);
        QFETCH(tips::TipSettings, st);
        QFETCH(int, scope);
        QFETCH(QStringList, keys);
        // The pointer is borrowed from dbs_ and is null when that kind is not available; the skip
        // then covers this row only, and the other kind still runs.
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        QCOMPARE(listed(*db, page, st, scope), keys);
    }

    // The calculated fields of the rows, by today's injected clock.
    void calculatedFields_data() { kvtest::addDbKinds(); }
    void calculatedFields()
    {
        // The row's tag is itself the database kind, so there is no column to fetch.
        const Db *db = dbs_.get(QString::fromLatin1(QTest::currentDataTag()));
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        // Five days ahead with finish off is what brings all four states into one list: finish
        // would drop 1001, and 0 days would drop 1002 and 1003.
        auto delivery = openPage(*db, tips::DueDelivery, settings(5, false, 0, false, 0));
        // Joins status and open quantity so that one comparison checks both. A row that is not
        // found gives "missing", which matches no expected text.
        const auto at = [](Dataset &ds, const QString &field, const QVariant &key) {
            return ds.locate(field, key) ? ds.value(QStringLiteral("zt")).toString() + QLatin1Char('|') + ds.value(QStringLiteral("未出数量")).toString()
                                         : QStringLiteral("missing");
        };
        QCOMPARE(at(*delivery, QStringLiteral("id"), 1001), u("出货完成|0"));
        // The status cannot be told from the open quantity alone: 1002 has 30 left and is partly
        // shipped, while 1003 has only 10 left and is not shipped at all. Over-shipping stays
        // negative instead of being cut to 0.
        QCOMPARE(at(*delivery, QStringLiteral("id"), 1002), u("部分出货|30"));
        QCOMPARE(at(*delivery, QStringLiteral("id"), 1003), u("尚未出货|10"));
        QCOMPARE(at(*delivery, QStringLiteral("id"), 1005), u("出货超出|-10"));
        // The last lookup left the dataset on 1005, so 1001 has to be located again before its
        // names are read.
        QVERIFY(delivery->locate(QStringLiteral("id"), 1001));
        QCOMPARE(delivery->str(QStringLiteral("customer")), u("客户甲"));
        QCOMPARE(delivery->str(QStringLiteral("supplier")), u("第一工厂"));

        auto payable = openPage(*db, tips::GoodsPayable, {});
        // The invoice number alone is enough here, because each of these invoices has just one
        // open purchase contract in the fixture.
        QVERIFY(payable->locate(QStringLiteral("invoice_id"), QStringLiteral("F-A")));
        QCOMPARE(payable->num(QStringLiteral("payamount")), 50.0);
        QCOMPARE(payable->date(QStringLiteral("yfkrq")), QDate(2026, 1, 31));
        // Days overdue, counted from yfkrq to the injected today: 31 January plus 38 days is 10
        // March 2026.
        QCOMPARE(payable->value(QStringLiteral("yqts")).toInt(), 38);
        QCOMPARE(payable->str(QStringLiteral("supplier")), u("第一工厂"));
        QVERIFY(payable->locate(QStringLiteral("invoice_id"), QStringLiteral("F-B")));
        QCOMPARE(payable->num(QStringLiteral("payamount")), 50.0);
        QCOMPARE(payable->value(QStringLiteral("yqts")).toInt(), 9);
        QVERIFY(payable->locate(QStringLiteral("invoice_id"), QStringLiteral("F-C")));
        QCOMPARE(payable->num(QStringLiteral("payamount")), 30.0);
        QCOMPARE(payable->date(QStringLiteral("yfkrq")), QDate(2026, 3, 22));
        // F-C falls due on 22 March, after today, so the field is null and not -12. The test asks
        // for null itself, since toInt() would turn a null into 0.
        QVERIFY(payable->isNull(QStringLiteral("yqts")));

        auto proceeds = openPage(*db, tips::ProceedsDue, settings(0, false, 0, false, 5));
        QVERIFY(proceeds->locate(QStringLiteral("invoice_id"), QStringLiteral("R1")));
        QCOMPARE(proceeds->num(QStringLiteral("totalnetamt")), 920.0);
        // A balance of 20 on a net 920 means that 900 is already covered; the row stays listed
        // until nothing is left.
        QCOMPARE(proceeds->num(QStringLiteral("amtbalance")), 20.0);
        QCOMPARE(proceeds->value(QStringLiteral("delaydays")).toInt(), 9);
        QVERIFY(proceeds->locate(QStringLiteral("invoice_id"), QStringLiteral("R2")));
        QCOMPARE(proceeds->num(QStringLiteral("totalnetamt")), 992.0);
        QCOMPARE(proceeds->num(QStringLiteral("amtbalance")), 12.0);
        // R2 is listed with 5 days ahead but not with 0, so it is not yet due and has no delay to
        // show.
        QVERIFY(proceeds->isNull(QStringLiteral("delaydays")));
    }

    void captions()
    {
        // Three different day counts, so a caption that took its number from the wrong setting
        // would show.
        const tips::TipSettings st = settings(7, false, 3, false, 15);
        QCOMPARE(tips::tipCaption(tips::DueDelivery, st), u("今起7天内出口合同将交货的商品"));
        QCOMPARE(tips::tipCaption(tips::DueShipment, st), u("今起3天内将出运的商品"));
        QCOMPARE(tips::tipCaption(tips::GoodsPayable, st), u("应付货款的购货合同"));
        QCOMPARE(tips::tipCaption(tips::ProceedsDue, st), u("今起15天内应收外汇的发票"));
        QCOMPARE(tips::tipCaption(tips::FollowUp, st), u("跟单提示"));
        // Without the split per purchase line these two columns are hidden, though supplier is
        // still filled: calculatedFields reads it with showgh off.
        QCOMPARE(tips::hiddenTipColumns(tips::DueDelivery, st), (QStringList{QStringLiteral("supplier"), QStringLiteral("ps_id1")}));
        QVERIFY(tips::hiddenTipColumns(tips::DueDelivery, settings(0, false, 0, false, 0, true)).isEmpty());
    }

    // "不再提醒" takes the note off for good; a failing write keeps it and says why.
    void stopReminder_data() { kvtest::addDbKinds(); }
    void stopReminder()
    {
        // This test and settingsRow write, so they set up their own database and leave the shared
        // ones of dbs_ unchanged for the tests that read them.
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(fixture(db));
        // The id is looked up by subject, so the test does not depend on the ids the database
        // hands out.
        const QVariant n2 = db.scalar(QStringLiteral("select id from priceatch where subject='N2'"));
        DbError err;
        QVERIFY2(tips::stopReminder(db, n2, &err), qPrintable(err.message + err.cause));
        QCOMPARE(listed(db, tips::FollowUp, {}, ScopeAll), (QStringList{QStringLiteral("N1"), QStringLiteral("N6")}));
        // A note that is gone is reported, not taken as done.
        QVERIFY(!tips::stopReminder(db, 999999, &err));
        QVERIFY(!err.message.isEmpty());
        // A write the database refuses leaves the note listed.
        const QVariant n1 = db.scalar(QStringLiteral("select id from priceatch where subject='N1'"));
        // The fault is set only now, after the fixture has written N1 and the successful call has
        // been checked.
        QVERIFY(kvtest::failWritesOf(db, QStringLiteral("priceatch"), QStringLiteral("subject"), QStringLiteral("N1"),
                                     kvtest::WriteFault::TransactionEnded));
        // Clears the message left by the unknown id above; otherwise the check below would pass
        // even if the refused write reported nothing.
        err = {};
        QVERIFY(!tips::stopReminder(db, n1, &err));
        QVERIFY(!err.message.isEmpty());
        if (db.isServer())
            return; // the server ended the session of this connection
        // The same list as before the refused write: N1 is still on, and N2 stays off.
        QCOMPARE(listed(db, tips::FollowUp, {}, ScopeAll), (QStringList{QStringLiteral("N1"), QStringLiteral("N6")}));
    }

    // The settings row is written by saveTipSettings only, in one go.
    void settingsRow_data() { kvtest::addDbKinds(); }
    void settingsRow()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        std::unique_ptr<Dataset> row(tips::newTipSettingsRow(db, nullptr));
        QVERIFY(row->open());
        row->edit();
        row->setValue(QStringLiteral("httip"), 12);
        row->setValue(QStringLiteral("sptip"), true);
        // Reads from the database past the edited row, which shows that the edit is still only in
        // the dataset. It also shows that 12 is not the value stored beforehand, so finding 12
        // after the save proves the write.
        QVERIFY(tips::readTipSettings(db).httip != 12); // nothing written before the save
        DbError err;
        QVERIFY2(tips::saveTipSettings(*row, &err), qPrintable(err.message + err.cause));
        // Read back through readTipSettings and not from the row, whose own buffer would hold 12
        // whether or not it was saved.
        const tips::TipSettings st = tips::readTipSettings(db);
        QCOMPARE(st.httip, 12);
        QVERIFY(st.sptip);
    }

private:
    // Receives the fixture function to fill its databases with, and lives as long as the test
    // object, so the pointers it hands out stay valid through every test.
    tipfixture::FixtureDbs dbs_{fixture};
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// here at the end, after the class.
QTEST_MAIN(TestTips)
#include "test_tips.moc"
