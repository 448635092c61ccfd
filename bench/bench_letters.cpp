// Fax letters on generated data: 200,000 letters with small formatted bodies and one whose body
// is some 2 MB of RTF (Chinese and English paragraphs, some bold). Measured: the fax window
// opened on the big letter (first and again) and saved after a change, each beside its
// statements replayed plus the RTF reader or writer alone on the same body; then the letter's
// print data laid out with fax.xml and written as PDF, with the memory it takes.
//
// The small bodies are 2 KB, not the 20 KB and more of real letters: 200,000 of those would
// make a database of several gigabytes for no other step than the one big letter's.
//
//   bench_letters [--pg] [letters] [big body KB]
#include "benchreport.h"
#include "benchstart.h"

#include "app/install.h"
#include "platform/rtf/richtexteditor.h"
#include "platform/rtf/rtf.h"
#include "printing/fax/faxedit.h"
#include "printing/fax/faxprint.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

const char *kBig = "FAX'BIG";

// An RTF body of about `kb` kilobytes: paragraphs of a letter, every third one bold.
QByteArray body(int kb)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain, bold;
    bold.setFontWeight(QFont::Bold);
    const QString para = QStringLiteral("尊敬的客户：贵司询价的全棉男式衬衫样品已于今日寄出，请查收。"
                                        "Dear Sir, the samples of the cotton shirts you asked for were sent today. ");
    QByteArray out;
    for (int i = 0; out.size() < kb * 1024; ++i) {
        for (int k = 0; k < (kb > 100 ? 50 : 2); ++k, ++i) {
            c.insertText(para, i % 3 == 0 ? bold : plain);
            c.insertBlock();
        }
        out = rtf::write(&doc);
    }
    return out;
}

void fill(const QString &file, int letters, int bigKb)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, fax, fenlei) VALUES (?,?,'+49 40 1234567','客户')", 1000,
               [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("C", i));
                   text(st, 2, "Trading partner " + QByteArray::number(i));
               });
    const char *faxSql = "INSERT INTO fax (ref, wdate, topic, cust_id, attn, salesman, depart, company_id) VALUES (?,?,?,?,'Mr. Smith','admin','总经理室','01')";
    auto letter = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, QDate(2024, 1, 1).addDays(i % 1095).toString(Qt::ISODate).toLatin1() + " 10:00:00");
        text(st, 3, "样品寄出通知");
        text(st, 4, key("C", i % 1000));
    };
    insertRows(db, faxSql, letters, [&](sqlite3_stmt *st, int i) { letter(st, key("FX", i), i); });
    insertRows(db, faxSql, 1, [&](sqlite3_stmt *st, int) { letter(st, kBig, 0); });
    const QByteArray small = body(2), big = body(bigKb);
    const char *bodySql = "INSERT INTO faximage (bianhao, category, rtf) VALUES (?,'传真',?)";
    insertRows(db, bodySql, letters, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("FX", i));
        sqlite3_bind_text(st, 2, small.constData(), int(small.size()), SQLITE_STATIC);
    });
    insertRows(db, bodySql, 1, [&](sqlite3_stmt *st, int) {
        text(st, 1, kBig);
        sqlite3_bind_text(st, 2, big.constData(), int(big.size()), SQLITE_STATIC);
    });
    finish(db);
    printf("bodies: %lld bytes each, the big one %lld bytes\n", qlonglong(small.size()), qlonglong(big.size()));
}

// Milliseconds of `step`.
double timed(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    installKinds();
    const int letters = start.count(1, 200000);
    const int bigKb = start.count(2, 2048);
    if (!start.generate([&](const QString &file) { fill(file, letters, bigKb); }))
        return 1;
    printf("data: %d fax letters and one with a body of %d KB; generated in %.0f ms\n", letters, bigKb, start.generated.fillMs);
    BenchModules m;
    if (!start.modules(m))
        return 1;

    // The reader alone on the stored body: what the window adds to reading the blob.
    const QByteArray stored = m.db.scalar(QStringLiteral("select rtf from faximage where bianhao=:k"), {{QStringLiteral("k"), QString::fromUtf8(kBig)}})
                                  .toByteArray();
    QTextDocument alone;
    const double readerMs = timed([&] { rtf::read(stored, &alone); });
    auto *ed = bench::openEditorRuns<printing::TfrmFax>(
        database, m.db, 80, QString::fromUtf8(kBig), 2,
        [readerMs](int run, printing::TfrmFax *, double took, double floor, int statements) {
            printStep(run ? "open the 2 MB letter, again" : "open the 2 MB letter, first", took, floor + readerMs, statements);
        });
    if (!ed)
        return 1;
    printf("  (the RTF reader alone: %.1f ms, counted in the floor)\n", readerMs);

    // A change at the end of the text, then one save: header and body in one transaction.
    QTextCursor end(ed->body()->textEdit()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("此致敬礼"));
    const double writerMs = timed([&] { (void)rtf::write(ed->body()->textEdit()->document()); });
    bool saved = false;
    double floor = 0;
    int statements = 0;
    const double took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
    printStep(saved ? "a change saved" : "save FAILED", took, floor + writerMs, statements);
    printf("  (the RTF writer alone: %.1f ms, counted in the floor)\n", writerMs);

    // The letter printed in full: its print data, laid out and written as PDF.
    lists::PrintRequest request = ed->printRequest();
    lists::ReportLinks links;
    const double before = bench::residentMiB();
    bench::resetPeakMemory();
    QString error;
    const double dataMs = timed([&] {
        if (!printing::PrintFax(m.db, request, &links, &error))
            fprintf(stderr, "print data FAILED: %s\n", qPrintable(error));
    });
    printf("  %-50s %9.1f ms\n", "the print data of the letter", dataMs);
    const bool ok = bench::layOutPdf(QStringLiteral(KORVALIS_TEMPLATE_DIR "/report/fax.xml"), links, before);
    return saved && ok ? 0 : 1;
}
