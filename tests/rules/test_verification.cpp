// Verification forms: the expected receipt date, and the registration that a document's
// save applies. Tax-declaration figures.
#include "data/rules/taxrefund.h"
#include "data/rules/verification.h"
#include "shippingchecks.h"
#include "support/testdb.h"

#include <QTest>

using namespace kv::rules;

// The date, tax and queue tests need no database; applyForms opens its own and creates hxdb there.
// None of the slots depends on another.
class TestVerification : public QObject {
    Q_OBJECT
private slots:
    void expectedDate_data()
    {
        QTest::addColumn<QDate>("declared");
        // A QVariant column, because the limit can be a number, a text or absent, and each of
        // these has to be handled.
        QTest::addColumn<QVariant>("hxyq");
        QTest::addColumn<QDate>("expected"); // invalid: stays as it was
        QTest::newRow("180 days") << QDate(2005, 3, 1) << QVariant(180) << QDate(2005, 8, 28);
        // A numeric text counts as a number: 90 days after 1 March is 30 May.
        QTest::newRow("limit as text") << QDate(2005, 3, 1) << QVariant(QStringLiteral("90")) << QDate(2005, 5, 30);
        QTest::newRow("no limit") << QDate(2005, 3, 1) << QVariant() << QDate();
        QTest::newRow("limit not a number") << QDate(2005, 3, 1) << QVariant(QStringLiteral("x")) << QDate();
        QTest::newRow("no declaration date") << QDate() << QVariant(180) << QDate();
    }
    void expectedDate()
    {
        QFETCH(QDate, declared);
        QFETCH(QVariant, hxyq);
        QFETCH(QDate, expected);
        // A missing result becomes an invalid date, which equals the invalid date of the rows that
        // expect no change.
        QCOMPARE(expectedReceiptDate(declared, hxyq).value_or(QDate()), expected);
    }

    // 1,200 at 2.50 RMB = 3,000 with 17 % VAT and 13 % refund, 100 kg net.
    void taxDeclarationFigures_data()
    {
        QTest::addColumn<double>("addtaxrate");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("taxamt");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("addtaxamt");
        QTest::addColumn<double>("kgrmb");
        QTest::addColumn<double>("netpc");
        // 3,000 / 1.17 = 2,564.102… -> 2,564.10; 2,564.10 * 0.13 = 333.333 -> 333.33;
        // 3,000 * 17 / 1.17 = 43,589.7… -> 435.90; per kg 25.641026; 1,200 / 100 = 12 pieces per kg
        QTest::newRow("with VAT and weight") << 17.0 << 100.0 << 2564.10 << 333.33 << 435.90 << 25.641026 << 12.0;
        // Without VAT the 3,000 is taxed as it stands: 3,000 * 0.13 = 390. A zero rate leaves
        // addtaxamt without a value, and a zero weight does the same for both per-kg figures,
        // which avoids a division by zero.
        QTest::newRow("no VAT, no weight") << 0.0 << 0.0 << 3000.0 << 390.0 << kEmpty << kEmpty << kEmpty;
        // 1,200 / 7 = 171.428571428… pieces per kg
        QTest::newRow("pieces per kg to 0.000001") << 0.0 << 7.0 << 3000.0 << 390.0 << kEmpty << 428.571429 << 171.428571;
    }
    void taxDeclarationFigures()
    {
        QFETCH(double, addtaxrate);
        QFETCH(double, net);
        QFETCH(double, taxamt);
        QFETCH(double, tax);
        QFETCH(double, addtaxamt);
        QFETCH(double, kgrmb);
        QFETCH(double, netpc);
        // The rows vary the VAT rate and the net weight; everything else is fixed here, so ghrmb
        // is 1,200 * 2.5 = 3,000 in each of them.
        TaxDeclarationInput in;
        in.invoicedQty = 1200;
        in.djrmb = 2.5;
        in.quantity = 1200;
        in.net = net;
        in.taxrate = 13;
        in.addtaxrate = addtaxrate;
        const TaxDeclarationFigures f = taxDeclaration(in);
        QCOMPARE(double(f.ghrmb), 3000.0);
        QCOMPARE(double(f.taxamt), taxamt);
        QCOMPARE(double(f.tax), tax);
        KV_COMPARE_OPT(f.addtaxamt, addtaxamt);
        // The price per kg is taken from the unrounded amount: 3,000 / 1.17 / 100 = 25.641026,
        // whereas the rounded 2,564.10 would give 25.641.
        KV_COMPARE_OPT(f.kgrmb, kgrmb);
        KV_COMPARE_OPT(f.netpc, netpc);
        QCOMPARE(f.kgunit, QStringLiteral("千克"));
    }

    void queueSkipsEmptyNumbers()
    {
        VerificationFormQueue q;
        VerificationFormRequest r;
        r.bgdbh = QStringLiteral("D1"); // a declaration number entered before any form number
        // A request without a form number has no key to be stored under, so add() drops it without
        // an error.
        q.add(r);
        QVERIFY(q.isEmpty());
        // The same request is accepted once it has a number, so the number alone decides.
        r.hxdbh = QStringLiteral("HX1");
        q.add(r);
        QCOMPARE(int(q.requests().size()), 1);
    }

    void applyForms()
    {
        kv::Db db = kvtest::sqliteDb();
        // This table has no hgfxrq or yjshrq, so applying a request must not name those columns.
        QVERIFY(db.exec(QStringLiteral(
            "create table hxdb (hxdbh text primary key, salesman text, depart text, ywldrq text, port text,"
            " cjzj double, myfsdm text, gjdm text, bgdbh text, zt text, syh text)")));
        // The state differs from the 领用 that a new form receives, so overwriting it would show.
        QVERIFY(db.exec(QStringLiteral("insert into hxdb (hxdbh, zt) values ('OLD', '交单')")));

        VerificationFormRequest fresh;
        fresh.hxdbh = QStringLiteral("HX9");
        fresh.salesman = QStringLiteral("张三");
        fresh.depart = QStringLiteral("一部");
        fresh.ywldrq = QDate(2024, 3, 31);
        fresh.port = QStringLiteral("NINGBO");
        fresh.cjzj = 9650;
        fresh.invoiceId = QStringLiteral("CI001");
        // Copies every field of the fresh request, so salesman, amount and invoice are offered for
        // the existing form as well; its state must survive that.
        VerificationFormRequest existing = fresh;
        existing.hxdbh = QStringLiteral("OLD");
        // The second request for OLD adds a declaration number. Requests can repeat a form number,
        // and both are applied in one call.
        VerificationFormRequest declaration = existing;
        declaration.bgdbh = QStringLiteral("D-77");

        kv::DbError err;
        QVERIFY(applyVerificationForms(db, {fresh, existing, declaration}, &err));
        QCOMPARE(db.scalar(QStringLiteral("select zt from hxdb where hxdbh='HX9'")).toString(), QStringLiteral("领用"));
        QCOMPARE(db.scalar(QStringLiteral("select syh from hxdb where hxdbh='HX9'")).toString(), QStringLiteral("CI001"));
        QCOMPARE(db.scalar(QStringLiteral("select cjzj from hxdb where hxdbh='HX9'")).toDouble(), 9650.0);
        // an existing form keeps its state; only the declaration number is recorded on it
        QCOMPARE(db.scalar(QStringLiteral("select zt from hxdb where hxdbh='OLD'")).toString(), QStringLiteral("交单"));
        QCOMPARE(db.scalar(QStringLiteral("select bgdbh from hxdb where hxdbh='OLD'")).toString(), QStringLiteral("D-77"));

        // Without the table the call must return false and fill err, so a caller can roll back its
        // save.
        QVERIFY(db.exec(QStringLiteral("drop table hxdb")));
        QVERIFY(!applyVerificationForms(db, {fresh}, &err));
        QVERIFY(err.isSet());
    }
};

QTEST_GUILESS_MAIN(TestVerification)
#include "test_verification.moc"
