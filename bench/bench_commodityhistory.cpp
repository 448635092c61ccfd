// The commodity editor's price summary and histories among a million document lines, and the
// material list's import. The data: 400,000 export and purchase contract lines, 400,000
// quotation and inquiry lines and 200,000 shipment lines over 50,000 commodities; the commodity
// measured is on 5,000 of them (1,000 of each kind). 50,000 materials.
//
// Measured, each beside its floor (the statements it ran, run again through the database's own
// library with each text prepared once):
//   - the editor opened on the commodity (window, record, its rows, the price summary);
//   - each of the five history tabs read;
//   - 10,000 materials imported into the 50,000 (half of them new, half updates in other case),
//     then written in one transaction.
//
//   bench_commodityhistory [--pg]
#include "benchdb.h"
#include "benchmodules.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "data/pricehistory.h"
#include "masterdata/commodity/commodityedit.h"
#include "masterdata/commodity/historypage.h"
#include "masterdata/commodity/materials.h"
#include "platform/excel/workbook.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;
using benchdata::ms;

namespace {

// The measured commodity HOT comes on top of these, so the table holds 50,001 rows.
constexpr int kCommodities = 50000;
constexpr int kLinesPerKind = 200000; // export, purchase, quotation, inquiry lines; shipments
constexpr int kHot = 1000;            // lines of each kind on the measured commodity

// Line i of a kind: every fifth of the first 5 × kHot lines is the measured commodity "HOT".
QByteArray itemOf(int i) { return i % 5 == 0 && i < 5 * kHot ? QByteArray("HOT") : benchdata::key("G", i % kCommodities); }

bool generate(const QString &file)
{
    if (!benchdata::createDatabase(file))
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    using benchdata::key;
    using benchdata::text;
    // The extra last row is HOT itself; the others take the numbered keys that itemOf falls back
    // on.
    benchdata::insertRows(db, "insert into commodity (bianhao, commodity, salesman, depart, metric) values (?, 'MUG', '张三', '业务一部', '公制')",
                          kCommodities + 1, [](sqlite3_stmt *st, int i) { text(st, 1, i == kCommodities ? QByteArray("HOT") : key("G", i)); });
    // 20,000 headers of each kind for its 200,000 lines.
    const int headers = kLinesPerKind / 10;
    benchdata::insertRows(db, "insert into contract (cntr_id, cntr_type, salesman, depart, cust_id, sdate, wxht) values (?, ?, ?, '业务一部', 'C1', '2024-03-05 00:00:00', ?)",
                          headers * 2, [headers](sqlite3_stmt *st, int i) {
                              // The first half are export contracts E, the second half purchase
                              // contracts B. Each purchase contract names the export contract of
                              // the same number in wxht: row 20,005 is B number 5 and points to E
                              // number 5. Export contracts get an empty text there.
                              text(st, 1, key(i < headers ? "E" : "B", i % headers));
                              text(st, 2, i < headers ? QByteArray("出口合同") : QByteArray("购货合同"));
                              // Two thirds of the contracts belong to the session's user and one
                              // third to another salesman, so the histories read a mixture of own
                              // and other records.
                              text(st, 3, i % 3 ? QByteArray("张三") : QByteArray("李四"));
                              text(st, 4, i < headers ? QByteArray() : key("E", i % headers));
                          });
    benchdata::insertRows(db, "insert into cdetails (cntr_id, gsitem, unitprice, quantity, amount, xvhao) values (?, ?, ?, 10, ?, ?)",
                          kLinesPerKind * 2, [headers](sqlite3_stmt *st, int i) {
                              // n starts again at 0 for the purchase half, so both kinds carry HOT
                              // in the same places. Row 200,005 has n = 5: purchase contract 0,
                              // item HOT, price 1.05, amount 10.50, xvhao 5.
                              const int n = i % kLinesPerKind;
                              text(st, 1, key(i < kLinesPerKind ? "E" : "B", n / 10 % headers));
                              text(st, 2, itemOf(n));
                              // The price runs through 97 values from 1.00 to 1.96, and the amount
                              // below repeats the formula times the fixed quantity of 10, so the
                              // two agree.
                              sqlite3_bind_double(st, 3, 1 + n % 97 * 0.01);
                              sqlite3_bind_double(st, 4, 10 * (1 + n % 97 * 0.01));
                              sqlite3_bind_int(st, 5, n % 10);
                          });
    benchdata::insertRows(db, "insert into price (pricelist_id, category, salesman, depart, cust_id, wdate) values (?, ?, ?, '业务一部', 'C1', '2024-03-05 00:00:00')",
                          headers * 2, [headers](sqlite3_stmt *st, int i) {
                              text(st, 1, key(i < headers ? "Q" : "I", i % headers));
                              text(st, 2, i < headers ? QByteArray("报价") : QByteArray("询价"));
                              text(st, 3, i % 3 ? QByteArray("张三") : QByteArray("李四"));
                          });
    benchdata::insertRows(db, "insert into pricelst (pricelist_id, gsitem, unitprice, mod, amount) values (?, ?, ?, 100, ?)",
                          kLinesPerKind * 2, [headers](sqlite3_stmt *st, int i) {
                              // Laid out like the contract lines. The price cycle is 89 long here,
                              // and amount is 100 times the price to match the fixed mod of 100.
                              const int n = i % kLinesPerKind;
                              text(st, 1, key(i < kLinesPerKind ? "Q" : "I", n / 10 % headers));
                              text(st, 2, itemOf(n));
                              sqlite3_bind_double(st, 3, 1 + n % 89 * 0.01);
                              sqlite3_bind_double(st, 4, 100 * (1 + n % 89 * 0.01));
                          });
    benchdata::insertRows(db, "insert into document (invoice_id, salesman, depart, cust_id, shipment) values (?, '张三', '业务一部', 'C1', '2024-04-05 00:00:00')",
                          headers, [](sqlite3_stmt *st, int i) { text(st, 1, key("V", i)); });
    // Shipments are a single kind, so the row number is used as it stands. The amount of 15 is 10
    // pieces at 1.5.
    benchdata::insertRows(db, "insert into details (invoice_id, gsitem, unitprice, quantity, amount) values (?, ?, 1.5, 10, 15)", kLinesPerKind,
                          [headers](sqlite3_stmt *st, int i) {
                              text(st, 1, key("V", i / 10 % headers));
                              text(st, 2, itemOf(i));
                          });
    // These codes begin with a capital M; the import in main names some of them with a small m.
    benchdata::insertRows(db, "insert into material (dm, item, unit, unitprice, category) values (?, '钢管', 'KG', 2.5, '金属')", 50000,
                          [](sqlite3_stmt *st, int i) { text(st, 1, key("M", i)); });
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// The cell's members are filled by position: type, text, number and a last one left at its
// default. A text cell keeps 0 as its number, and a number cell an empty text.
excel::Cell textCell(const QString &t) { return {excel::CellType::Text, t, 0, {}}; }
excel::Cell numberCell(double n) { return {excel::CellType::Number, {}, n, {}}; }

} // namespace

int main(int argc, char **argv)
{
    // The platform has to be settled before QApplication is constructed.
    benchdata::offscreenUnlessSet();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.db"));
    QElapsedTimer t;
    t.start();
    if (!generate(file))
        return 1;
    printf("Commodity histories: %d document lines, the commodity on %d\n", kLinesPerKind * 5, 5 * kHot);
    printf("  data generated                           %8.0f ms\n", ms(t));
    database.wantTwin();
    auto db = database.open(file);
    benchdata::BenchModules modules;
    if (!db || !modules.open(*db))
        return 1;
    session().CurrentPersonId = QStringLiteral("001");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    // The session and its rights are set before the editor is opened, so they are in force for its
    // first queries.
    session().PersonRights[size_t(Right::caigou)] = true;
    session().PersonRights[size_t(Right::xiaoshou)] = true;
    session().PersonRights[size_t(Right::updt)] = true;

    auto report = [](const char *what, double took, double floor, int statements) {
        printf("  %-40s %8.1f ms   floor %7.1f ms (%d statements)   %.2fx\n", what, took, floor, statements, floor > 0 ? took / floor : 0.0);
    };
    double floor = 0;
    int statements = 0;
    commodity::TfrmCommodityEdit *editor = nullptr;
    double took = database.measure(*db, [&] {
        // Opened by its code alone, with no list dataset behind it.
        editor = commodity::TfrmCommodityEdit::open(nullptr, QStringLiteral("HOT"), nullptr, false);
        QCoreApplication::processEvents();
    }, &floor, &statements);
    // The pages below are taken from the editor, so a failed open ends the run here.
    if (!editor)
        return 1;
    report("editor opened with its price summary", took, floor, statements);
    // The summary is read a second time by itself, to show its share of the opening above. The
    // database has just answered the same question, so its caches are warm.
    took = database.measure(*db, [&] { (void)priceSummary(*db, QStringLiteral("HOT")); }, &floor, &statements);
    report("price summary alone", took, floor, statements);
    commodity::HistoryPages *pages = editor->historyPages();
    // Counting the rows is part of the measured span, and the count goes into the label, so a time
    // can be judged against the rows it covers.
    for (History h : kHistories) {
        int rows = 0;
        took = database.measure(*db, [&] {
            QString error;
            pages->load(h, &error);
            rows = pages->rows(h)->recordCount();
        }, &floor, &statements);
        // The converted text is a temporary that lives until the end of the whole statement, so
        // the pointer stays valid throughout report.
        report(qPrintable(historyKind(h).title + QStringLiteral(" (%1 rows)").arg(rows)), took, floor, statements);
    }
    // The editor is closed and deleted before the import is timed, so that its window does not
    // take part in it.
    editor->closeWithoutSaving();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // 10,000 rows: every other one a material that exists (in lower case), the others new.
    excel::Sheet sheet;
    // Row 1 is left free as the heading row, so 10,000 materials end on row 10,001, the number
    // handed to the import as the last row.
    for (int r = 2; r <= 10001; ++r) {
        // An even i gives the existing code number i × 5, from 0 up to 49,990, so i = 4 names
        // material 20. An odd i gives a new code such as N5. Each kind comes to 5,000 rows.
        const int i = r - 2;
        const QString code = i % 2 ? QStringLiteral("N%1").arg(i) : QString::fromLatin1(benchdata::key("m", i * 5));
        sheet.setCell(r, 1, textCell(code));
        // Name and price differ from the stored 钢管 and 2.5, so a row that matches an existing
        // material has something to change.
        sheet.setCell(r, 2, textCell(QStringLiteral("新料")));
        sheet.setCell(r, 3, textCell(QStringLiteral("KG")));
        sheet.setCell(r, 4, numberCell(3.5));
        sheet.setCell(r, 5, textCell(QStringLiteral("金属")));
    }
    Dataset materials(*db, QStringLiteral("adodtstMaterial"));
    // In batch mode the import's changes are collected in the dataset and go to the database with
    // updateBatch.
    materials.setBatch(true);
    materials.setSql(QStringLiteral("select * from material order by dm"));
    bool written = false;
    // The time covers the whole run: reading the 50,000 materials, matching the rows of the sheet
    // and writing the changes.
    took = database.measure(*db, [&] {
        materials.open();
        commodity::importMaterialRows(materials, sheet, 10001, nullptr);
        written = materials.updateBatch();
    }, &floor, &statements);
    report("10,000 materials imported into 50,000", took, floor, statements);
    // The exit code tells a calling script whether the batch was written.
    return written ? 0 : 1;
}
