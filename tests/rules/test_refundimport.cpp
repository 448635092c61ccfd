// The import of the tax-refund files: small dBase files written here, credited to shipping
// documents on SQLite and, when a server is named, on PostgreSQL.
#include "data/database.h"
#include "data/engine/db.h"
#include "data/engine/progresssink.h"
#include "data/refundimport.h"
#include "platform/dbase/dbasefile.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kv::refunds;

namespace {

// Each row must hold its values in the order of the layout's columns. The first row refused ends
// the writing before commit, so true means that the complete table was committed.
bool writeTable(const QString &path, const dbase::Layout &layout, const std::vector<std::vector<QVariant>> &rows)
{
    dbase::TableWriter w(path, layout);
    QString err;
    if (!w.open(&err))
        return false;
    for (const auto &r : rows)
        if (!w.append(r, QString(), &err))
            return false;
    return w.commit(&err);
}

// Declarations: D1 and D2 both on INV-A (100 + 50); D3 on INV-B and INV-C (30 + 20, to the
// larger INV-C); D4 on INV-D without refunds; refund lines of D9 without a declaration; D5 on
// an invoice with a quote (12.5); D6 on INV-F of another salesman (40).
bool writeFiles(const QString &folder)
{
    // LDLP_NO joins the two tables: one lists the invoices of a declaration, the other its refund
    // amounts. Either side may have several rows for one number, so amounts must be summed per
    // declaration before they go to an invoice.
    const dbase::Layout lines{dbase::text("LDLP_NO", 20), dbase::text("INV_NO", 20)};
    const dbase::Layout refunds{dbase::text("LDLP_NO", 20), dbase::real("TS_AMT")};
    return writeTable(folder + QStringLiteral("/sb_tssb.dbf"), lines,
                      {{"D1", "INV-A"}, {"D2", "INV-A"}, {"D3", "INV-B"}, {"D3", "INV-C"}, {"D4", "INV-D"}, {"D5", "INV'E"}, {"D6", "INV-F"}})
        && writeTable(folder + QStringLiteral("/sb_tsjh.dbf"), refunds,
                      {{"D1", 60.0}, {"D1", 40.0}, {"D2", 50.0}, {"D3", 30.0}, {"D3", 20.0}, {"D9", 999.0}, {"D5", 12.5}, {"D6", 40.0}});
}

// Without a taxamt the column is left out of the insert and reads back as null, which the tests
// tell apart from an amount entered by hand. The department is the same for every document, so
// scope is decided here by the salesman alone.
bool addDocument(const Db &db, const char *invoice, const char *salesman, QVariant taxamt = {})
{
    QVariantMap row{{QStringLiteral("invoice_id"), QString::fromUtf8(invoice)}, {QStringLiteral("salesman"), QString::fromUtf8(salesman)},
                    {QStringLiteral("depart"), QStringLiteral("业务一部")}};
    if (taxamt.isValid())
        row.insert(QStringLiteral("taxamt"), taxamt);
    return kvtest::insert(db, QStringLiteral("document"), row);
}

// The whole table as one line, so a single comparison also catches a change to a document that
// should be untouched. A null amount shows as "-" and a null date leaves out the @ part, as in
// "INV-A=80". A failed query gives an empty text, which matches none of the expected lines.
QString refundsText(const Db &db)
{
    QStringList out;
    auto q = db.exec(QStringLiteral("SELECT invoice_id, taxamt, taxdate FROM document"));
    while (q && q->next())
        out << QStringLiteral("%1=%2%3").arg(q->value(0).toString(), q->value(1).isNull() ? QStringLiteral("-") : QString::number(q->value(1).toDouble()),
                                            q->value(2).isNull() ? QString() : QStringLiteral("@") + q->value(2).toDate().toString(Qt::ISODate));
    out.sort(); // in code-point order, whatever the server's collation
    return out.join(QLatin1Char(' '));
}

// Plays the user pressing cancel: StopAt(1) lets row 0 pass and refuses row 1 and any later one.
class StopAt : public ProgressSink {
public:
    explicit StopAt(int row) : row_(row) {}
    void start(const QString &, int) override {}
    bool step(int row) override { return row < row_; }
    void finish() override {}

private:
    int row_;
};

// Limited to 张三's own documents. INV-F lies in the same department but belongs to 李四, so it must
// stay out of reach.
const verification::Actor kOwn{true, QStringLiteral("本人"), QStringLiteral("业务一部"), QStringLiteral("张三")};

} // namespace

class TestRefundImport : public QObject {
    Q_OBJECT
private slots:
    // Reading the files needs no database. D3's 50 goes undivided to INV-C, and the declaration is
    // listed in severalInvoices with both its invoices, so that the choice can be shown to the
    // user.
    void plan()
    {
        QTemporaryDir dir;
        QVERIFY(writeFiles(dir.path()));
        QString err;
        const auto p = readRefundFiles(dir.path(), &err);
        QVERIFY2(p, qPrintable(err));
        QCOMPARE(p->declarations, 5); // D1, D2, D3, D5, D6 (D4 has no refunds, D9 no lines)
        QCOMPARE(p->byInvoice.at(QStringLiteral("INV-A")).amount, 150.0); // 60 + 40 + 50
        QCOMPARE(p->byInvoice.at(QStringLiteral("INV-A")).declarations, 2);
        QCOMPARE(p->byInvoice.at(QStringLiteral("INV-C")).amount, 50.0);
        QVERIFY(!p->byInvoice.count(QStringLiteral("INV-B")));
        QVERIFY(!p->byInvoice.count(QStringLiteral("INV-D")));
        QCOMPARE(p->severalInvoices, QStringList{QStringLiteral("D3: INV-B, INV-C")});
    }

    void brokenFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "退税文件";
        QTest::newRow("truncated") << "truncate" << "超出文件大小";
    }
    void brokenFiles()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(writeFiles(dir.path()));
        const QString path = dir.filePath(QStringLiteral("sb_tsjh.dbf"));
        if (damage == QLatin1String("missing")) {
            QVERIFY(QFile::remove(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The header still announces the full number of rows, so the reader must notice that
            // the data ends too early instead of crediting the rows that are left.
            QVERIFY(f.resize(f.size() - 30));
        }
        QString err;
        QVERIFY(!readRefundFiles(dir.path(), &err));
        // The message must name the damaged file as well as the fault, since the import reads two.
        QVERIFY2(err.contains(message) && err.contains(QStringLiteral("sb_tsjh.dbf")), qPrintable(err));
    }

    void apply_data() { kvtest::addDbKinds(); }
    void apply()
    {
        KVTEST_DB(db);
        DbError err;
        QVERIFY(schema::createDatabase(db, &err, QStringLiteral("test-password")));
        // 80 differs from the 150 in the files, so the later comparisons show which of the two
        // amounts the document holds.
        QVERIFY(addDocument(db, "INV-A", "张三", 80.0)); // entered by hand
        QVERIFY(addDocument(db, "INV-B", "张三"));
        QVERIFY(addDocument(db, "INV-C", "张三"));
        QVERIFY(addDocument(db, "INV'E", "张三"));
        QVERIFY(addDocument(db, "INV-F", "李四"));
        QTemporaryDir dir;
        QVERIFY(writeFiles(dir.path()));
        QString why;
        const auto plan = readRefundFiles(dir.path(), &why);
        QVERIFY(plan);
        // The hand-entered count is a part of the documents found, not an addition to them: INV-A
        // is in both.
        const RefundSurvey s = surveyRefunds(db, *plan, kOwn, &err);
        QCOMPARE(s.found, 3);        // INV-A, INV-C, INV'E
        QCOMPARE(s.outsideScope, 1); // INV-F of 李四
        QCOMPARE(s.handEntered, 1);  // INV-A
        const QString before = refundsText(db);
        // A fixed date, because it is stored as taxdate and appears in the expected texts.
        const QDate today(2026, 12, 17);

        // Cancelled after the first document: nothing written.
        RefundResult result;
        StopAt stop(1);
        // Overwriting is allowed in this run, so INV-A's 80 is not protected by that choice: only
        // undoing the work on cancel keeps the table as it was.
        QVERIFY(!applyRefunds(db, *plan, kOwn, today, true, &result, &err, &stop));
        QVERIFY(result.cancelled);
        QCOMPARE(refundsText(db), before);

        // "No" to overwriting: INV-A keeps its hand-entered 80.
        QVERIFY2(applyRefunds(db, *plan, kOwn, today, false, &result, &err), qPrintable(err.message + err.cause));
        // INV-C and INV'E are written. INV-A still has no date, which shows that its row was not
        // touched at all.
        QCOMPARE(result.written, 2);
        QCOMPARE(result.keptEntered, 1);
        QCOMPARE(refundsText(db), QStringLiteral("INV'E=12.5@2026-12-17 INV-A=80 INV-B=- INV-C=50@2026-12-17 INV-F=-"));

        // "Yes": INV-A takes the sum of its two declarations.
        QVERIFY(applyRefunds(db, *plan, kOwn, today, true, &result, &err));
        // INV-C and INV'E are written a second time and keep 50 and 12.5: an import replaces the
        // amount and does not add to it, so it can be repeated. Likewise INV-A becomes 150, not 80
        // + 150.
        QCOMPARE(result.written, 3);
        QCOMPARE(refundsText(db), QStringLiteral("INV'E=12.5@2026-12-17 INV-A=150@2026-12-17 INV-B=- INV-C=50@2026-12-17 INV-F=-"));
    }
};

QTEST_GUILESS_MAIN(TestRefundImport)
#include "test_refundimport.moc"
