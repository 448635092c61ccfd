// Verification forms, the declaration file, the certificate export and the refund import on
// generated data of realistic size: 200,000 shipping documents with a million lines (five
// each), 500,000 verification forms over three years (20,000 of them pre-audited in June
// 2025) and one document of 5,000 lines. Measured, beside the same SQL through the database's
// C library (a step that writes: its statements replayed on a twin of the database):
//   page 28's first screen (every form by number);
//   registering 999 blank forms (one transaction, duplicates checked against the table);
//   the hand-in and the verification rate over 2025;
//   hx.dbf and <code>h.dbf of the 20,000 pre-audited forms (rows per second);
//   the certificate export of the 5,000-line document (three tables, rows per second);
//   the refund files of 50,000 declarations read and credited (peak memory).
//
//   bench_verification [--pg] [documents] [forms] [declarations]
#include "benchstart.h"

#include "data/declarationfile.h"
#include "data/refundimport.h"
#include "data/verificationforms.h"
#include "data/verificationrates.h"
#include "platform/dbase/dbasefile.h"
#include "printing/shipprint.h"
#include "shipping/document/certificateexport.h"

#include <QApplication>
#include <QDir>

using namespace kv;
using namespace benchdata;

namespace {

// The apostrophe is deliberate test data: SQL text joined together with this key unescaped would
// break, so the measured code has to bind or quote it.
const char *kCertInvoice = "INV'CERT";
constexpr int kCertLines = 5000;
constexpr int kPreAudited = 20000;
// Indexed by i % 8. 核销 stands three times, so three of every eight forms that are not pre-audited
// have that state.
const char *const kStates[] = {"空白", "领用", "交单", "核销", "逾期", "迟交", "核销", "核销"};

// Offset 0 is 2024-01-01 and 366 is 2025-01-01, as 2024 is a leap year. The midnight time is
// appended as text so that the stored values share one format and sort by date.
QByteArray day(int daysAfter2024) { return QDate(2024, 1, 1).addDays(daysAfter2024).toString(Qt::ISODate).toLatin1() + " 00:00:00"; }

// SQLite would otherwise commit each insert on its own, which is far too slow for millions of
// rows. BEGIN puts them in one transaction, which is still open when finish() is called.
void fill(const QString &file, int documents, int forms)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *docSql = "INSERT INTO document (invoice_id, salesman, depart, curency, totalamt, freight, premium, originno, consigneer,"
                         " destcountry, issuedate, invoicedate, pw, hzfs, paixv, zt) VALUES (?,?,?,'USD',?,100,20,?,?, 'JAPAN',?,?,'''P''','HS编码','序号','未审核')";
    // Binds the eight question marks of docSql in order, so a change to its column list has to be
    // repeated here. The number is passed apart from i so that the certificate document can share
    // the binding under its own key.
    const auto doc = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, key("S", i % 40));
        text(st, 3, "业务一部");
        sqlite3_bind_double(st, 4, 20000 + i % 1000);
        text(st, 5, key("CO", i));
        text(st, 6, "东京贸易株式会社");
        text(st, 7, day(i % 1000));
        text(st, 8, day(i % 1000));
    };
    insertRows(db, docSql, documents, [&doc](sqlite3_stmt *st, int i) { doc(st, key("INV", i), i); });
    insertRows(db, docSql, 1, [&doc](sqlite3_stmt *st, int) { doc(st, kCertInvoice, 7); });
    const char *lineSql = "INSERT INTO details (invoice_id, item, description, commodity, hscode, packnum, package, quantity, unit,"
                          " unitprice, curency, amount) VALUES (?,?,?,?,?,?,'CTNS',?,'PCS',?,'USD',?)";
    // The amount repeats the quantity's formula so that the two agree: i = 7 gives 107 pieces at
    // 1.25, or 133.75. Descriptions, commodities and codes cycle with periods 500, 50 and 20, so
    // the 5,000-line document holds many repeated goods instead of 5,000 different ones.
    const auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, "PLUSH TOY 毛绒玩具 " + QByteArray::number(i % 500));
        text(st, 4, "PLUSH TOY " + QByteArray::number(i % 50));
        text(st, 5, "95030" + QByteArray::number(i % 20));
        sqlite3_bind_double(st, 6, 1 + i % 30);
        sqlite3_bind_double(st, 7, 100 + i % 900);
        sqlite3_bind_double(st, 8, 1.25);
        sqlite3_bind_double(st, 9, (100 + i % 900) * 1.25);
    };
    // One flat counter covers all the lines: i = 12 becomes item 3 of document 2, from 12 / 5 and
    // 1 + 12 % 5.
    insertRows(db, lineSql, documents * 5, [&line](sqlite3_stmt *st, int i) { line(st, key("INV", i / 5), 1 + i % 5, i); });
    insertRows(db, lineSql, kCertLines, [&line](sqlite3_stmt *st, int i) { line(st, kCertInvoice, 1 + i, i); });
    const char *formSql = "INSERT INTO hxdb (HXDBH, DWDM, ZT, SALESMAN, DEPART, KBLDRQ, YWLDRQ, HXRQ, HGFXRQ, YSRQ, CJZJ, JHE, SBDBH, SHCS,"
                          " HBXH, XHE, YHFY, YFBF, YJHK, DWHDK, DNHDK, QT, YJEZP, JHSZRQ) VALUES (?,'3301A',?,?,'业务一部',?,?,?,?,?,?,?,?,1,'840',"
                          "0,12.5,0,0,0,0,0,0,?)";
    // The bind numbers skip the literals in formSql, so number 12 is JHSZRQ, the last column.
    // Within one form HGFXRQ, HXRQ and JHSZRQ lie 10, 20 and 30 days after KBLDRQ, and JHE is
    // 1,000 below CJZJ.
    insertRows(db, formSql, forms, [](sqlite3_stmt *st, int i) {
        const bool preAudited = i < kPreAudited;
        text(st, 1, key("F", i));
        text(st, 2, preAudited ? "预审" : kStates[i % 8]);
        text(st, 3, key("S", i % 40));
        text(st, 4, day(i % 1095));
        text(st, 5, day(i % 1095));
        text(st, 6, day(20 + i % 1095));
        text(st, 7, day(10 + i % 1095));
        // 517 is 366 days of 2024 plus 151 days from January to May, so i % 30 runs from June 1 to
        // June 30 and stays inside the period that main() asks for. The other forms get NULL,
        // which no SQL date comparison matches.
        if (preAudited)
            text(st, 8, day(517 + i % 30)); // June 2025
        else
            sqlite3_bind_null(st, 8);
        sqlite3_bind_double(st, 9, 10000 + i % 5000);
        sqlite3_bind_double(st, 10, 9000 + i % 5000);
        text(st, 11, key("D", i));
        text(st, 12, day(30 + i % 1095));
    });
    // The same code as DWDM in the forms above; keep the two alike.
    sqlite3_exec(db, "UPDATE yuqi SET gsdm = '3301A'", nullptr, nullptr, nullptr);
    finish(db);
}

// The refund files of `declarations` declarations: each of one or two lines (invoices of the
// generated documents) and one or two refund lines.
bool writeRefundFiles(const QString &folder, int declarations, int documents)
{
    // The two tables are tied by LDLP_NO alone: one lists the invoices of a declaration, the other
    // its refund amounts.
    dbase::TableWriter lines(QDir(folder).filePath(QStringLiteral("sb_tssb.dbf")), {dbase::text("LDLP_NO", 20), dbase::text("INV_NO", 20)});
    dbase::TableWriter refunds(QDir(folder).filePath(QStringLiteral("sb_tsjh.dbf")), {dbase::text("LDLP_NO", 20), dbase::real("TS_AMT")});
    QString err;
    if (!lines.open(&err) || !refunds.open(&err))
        return false;
    for (int i = 0; i < declarations; ++i) {
        const QString decl = QString::fromLatin1(key("L", i));
        // The && chain stops at the first failed append, so err still holds that failure when it
        // is printed. The remainder wraps invoice numbers round, so they name generated documents
        // even when there are more declarations than documents.
        bool ok = lines.append({decl, QString::fromLatin1(key("INV", i % documents))}, {}, &err)
                  && refunds.append({decl, 100.0 + i % 50}, {}, &err);
        // Every third declaration gets a second row in both tables, to exercise adding up and
        // sharing out. Declaration 0 names invoices 0 and 7 and has refunds of 100 and 5.5,
        // together 105.5.
        if (i % 3 == 0)
            ok = ok && lines.append({decl, QString::fromLatin1(key("INV", (i + 7) % documents))}, {}, &err)
                 && refunds.append({decl, 5.5}, {}, &err);
        if (!ok) {
            fprintf(stderr, "refund files: %s\n", qPrintable(err));
            return false;
        }
    }
    return dbase::commitAll({&lines, &refunds}, &err);
}

// Rows per second come from milliseconds: 40,000 rows in 500 ms are 80,000 a second, and a time of
// zero prints 0 instead of dividing by it. The floor has its own row count because the step may
// write more rows than the plain query reads.
void perSecond(const char *step, double took, int rows, double floor, int floorRows)
{
    printf("  %-50s %9.1f ms  %9.0f rows/s   (floor, the rows through the C library: %.1f ms, %d rows)\n", step, took,
           took > 0 ? rows / took * 1000 : 0, floor, floorRows);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    const int documents = start.count(1, 200000);
    // Raised to at least 20,000 because fill() makes the first kPreAudited forms the pre-audited
    // ones; asking for 100 forms still gives 20,000.
    const int forms = std::max(start.count(2, 500000), kPreAudited);
    const int declarations = start.count(3, 50000);
    if (!start.generate([&](const QString &file) { fill(file, documents, forms); }))
        return 1;
    // The extra document and its 5,000 lines are the certificate document, so the defaults print
    // 200,001 documents and 1,005,000 lines.
    printf("data: %d documents, %d lines, %d forms, generated in %.0f ms\n", documents + 1, documents * 5 + kCertLines, forms,
           start.generated.fillMs);
    BenchModules m;
    if (!start.modules(m))
        return 1;
    bench::Target &database = start.database;
    QElapsedTimer t;

    bench::listFirstScreen(database, m.db, "page 28 (全部核销单), first screen",
                           {QStringLiteral("select * from hxdb order by HXDBH"), {}});

    // Registering 999 blank forms.
    {
        QString error;
        // The generated forms use the prefix F, so the QX numbers should be new to the table and
        // the duplicate check runs its full course without a hit.
        const auto range = verification::parseRange(QStringLiteral("QX001"), QStringLiteral("QX999"), &error);
        verification::Registered done;
        DbError err;
        bool ok = false;
        double floor = 0;
        int statements = 0;
        const double took = database.measure(m.db, [&] {
            // The test of range comes first because parseRange() may yield nothing, and *range
            // must not be read then. The step is then reported as FAILED.
            ok = range && verification::registerBlankForms(m.db, *range, QDate(2026, 1, 5), &done, &err);
        }, &floor, &statements);
        bench::printStep(ok ? "register 999 blank forms" : "register 999 blank forms FAILED", took, floor, statements);
    }

    // Both rates over 2025.
    const verification::RateFilter year{QDate(2025, 1, 1), QDate(2025, 12, 31), {}, {}};
    // Runs the hand-in rate first, then the verification rate. The results are only tested for
    // success, as the time is what counts here.
    for (int handIn = 1; handIn >= 0; --handIn) {
        DbError err;
        bool ok = false;
        double floor = 0;
        int statements = 0;
        const double took = database.measure(m.db, [&] {
            ok = handIn ? bool(verification::handInRates(m.db, year, &err)) : bool(verification::verificationRates(m.db, year, &err));
        }, &floor, &statements);
        bench::printStep(handIn ? (ok ? "hand-in rate over a year" : "hand-in rate FAILED")
                                : (ok ? "verification rate over a year" : "verification rate FAILED"),
                         took, floor, statements);
    }

    // The declaration file of the 20,000 pre-audited forms of June 2025.
    QTemporaryDir work;
    {
        const QString dbf = work.filePath(QStringLiteral("dbf")), disk = work.filePath(QStringLiteral("disk"));
        QDir().mkpath(dbf);
        QDir().mkpath(disk);
        declaration::Written w;
        QString error;
        // Started after the folders are made, so creating them is not part of the measured time.
        t.restart();
        const bool ok = declaration::writeDeclarationFile(m.db, QDate(2025, 6, 1), QDate(2025, 6, 30), dbf, disk, &w, &error);
        const double took = ms(t);
        // Takes its SQL from the declaration code itself, so the floor follows when that query
        // changes. It runs after took is read and so does not add to it.
        const BoundQuery q = declaration::declarationQuery(m.db, QDate(2025, 6, 1), QDate(2025, 6, 30));
        int read = 0;
        const double floor = database.floor(q.sql, q.params, -1, &read);
        // Forms are doubled because each goes into both files, while the floor reports the rows
        // its query read.
        perSecond(ok ? "hx.dbf and <code>h.dbf of the pre-audited forms" : "declaration file FAILED", took, w.forms * 2, floor, read);
        if (!ok)
            printf("    %s\n", qPrintable(error));
    }

    // The certificate export of the 5,000-line document.
    {
        shipping::certificate::Exported e;
        QString error;
        t.restart();
        const bool ok = shipping::certificate::exportDocument(m.db, QString::fromLatin1(kCertInvoice), work.filePath(QStringLiteral("cert")),
                                                              {}, &e, &error);
        const double took = ms(t);
        int read = 0;
        const double floor = database.floor(QStringLiteral("select * from details where invoice_id=:k order by item"),
                                            {{QStringLiteral("k"), QString::fromLatin1(kCertInvoice)}}, -1, &read);
        perSecond(ok ? "certificate export of a 5,000-line document" : "certificate export FAILED", took, e.lines + e.commodities + 1, floor, read);
        // Of which the document's print data with its customs summary.
        lists::PrintRequest request;
        request.key = QString::fromLatin1(kCertInvoice);
        printing::ShipPrintData data;
        t.restart();
        // A separate second run, timed alone after the export. Its time is therefore an estimate
        // of that share, not a part cut out of the figure above.
        printing::PrintCalculate(m.db, request, &data, &error);
        printf("    of which the print data with the customs summary: %.1f ms\n", ms(t));
        if (!ok)
            printf("    %s\n", qPrintable(error));
    }

    // The refund files of 50,000 declarations: read, surveyed and credited in one transaction.
    {
        const QString folder = work.filePath(QStringLiteral("refunds"));
        QDir().mkpath(folder);
        if (!writeRefundFiles(folder, declarations, documents))
            return 1;
        // Reset after the refund files have been written, so that neither their writing nor an
        // earlier step's peak counts towards the memory reported for reading and crediting.
        bench::resetPeakMemory();
        const double before = bench::residentMiB();
        QString error;
        t.restart();
        const auto plan = refunds::readRefundFiles(folder, &error);
        // Saved before the timer restarts, which keeps reading and crediting apart.
        const double readMs = ms(t);
        const verification::Actor actor{true, QStringLiteral("全部"), QStringLiteral("业务一部"), QStringLiteral("admin")};
        refunds::RefundResult result;
        DbError err;
        t.restart();
        // If reading gave no plan, nothing is applied and ok stays false; the line below then ends
        // in FAILED with both error texts, of which the one not concerned is empty.
        const bool ok = plan && refunds::applyRefunds(m.db, *plan, actor, QDate(2026, 1, 5), true, &result, &err);
        printf("  %-50s read %.1f ms, credited %.1f ms (%d documents)   peak memory %.1f MiB over the %.1f MiB before%s\n",
               qPrintable(QStringLiteral("refund files of %1 declarations").arg(declarations)), readMs, ms(t), result.written,
               bench::peakMemoryMiB() - before, before, ok ? "" : qPrintable(QStringLiteral(" FAILED ") + error + err.message));
    }
    return 0;
}
