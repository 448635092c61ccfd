// The commodity lists of earlier documents, Excel lines and the catalogue update on generated
// data of realistic size: a year of 200,000 export contracts, 200,000 shipping documents and
// 200,000 quotations of 5 lines each (a million lines of each kind), 100,000 commodities, one
// quotation of 1,000 lines with five pictures each. Measured:
//   - each list's first screen ("出口合同商品列表", "出运商品列表", "报价商品列表", this year),
//     beside the same SQL through the database's C library;
//   - 1,000 rows of the contract list chosen into a purchase contract and saved, beside the
//     statements replayed on a twin;
//   - 10,000 Excel rows of 24 columns read and appended to a purchase contract, then saved;
//   - the update of the catalogue from the 1,000 quotation lines with their pictures, and the
//     peak memory above what the process held before (goal: under 300 MB).
//
//   bench_documentlists [--pg] [documents of each kind] [excel rows]
#include "benchpictures.h"
#include "benchstart.h"

#include "app/install.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/rules/commodityupdate.h"
#include "linesources/comupdate.h"
#include "linesources/documentlists.h"
#include "linesources/excellines.h"
#include "linesources/linetarget.h"
#include "platform/excel/workbook.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

// Line i of a generated table belongs to document i / 5 and has item number i % 5 + 1, so i = 12
// is item 3 of document 2. The row counts, the ids and the first id of the big quotation are all
// computed from this constant.
constexpr int kLinesEach = 5;
constexpr int kBigLines = 1000;
// Stands in for the system date so that runs are repeatable. It matches the last date thisYear()
// can give: 1 January plus 349 days is 16 December 2026, so no generated document date lies after
// "today".
const QDate kToday(2026, 12, 16);
// The three special numbers contain an apostrophe, which the plain keys do not need. Here they are
// passed as bound values; the one statement that writes such a number as a literal has to double
// the apostrophe.
const char *kPurchase = "GH'OPEN";
const char *kExcelTarget = "GH'XLS";
const char *kBigQuotation = "BJ'BIG";

// Spreads dates over 350 days and then wraps: i = 349 gives 2026-12-16 and i = 350 gives
// 2026-01-01 again. Larger indexes, such as the i + 5 used for shipment dates, therefore stay
// within the same year.
QByteArray thisYear(int i) { return QDate(2026, 1, 1).addDays(i % 350).toString(Qt::ISODate).toLatin1() + " 10:00:00"; }

// Binds one line for any of the three line tables. The positions 1 to 14 follow the column list
// that fill() shares between those tables, so a column added or moved there must be changed here
// too.
void bindLine(sqlite3_stmt *st, int id, const QByteArray &no, int item, int i)
{
    sqlite3_bind_int(st, 1, id);
    text(st, 2, no);
    sqlite3_bind_int(st, 3, item);
    text(st, 4, key("G", i % 100000));
    text(st, 5, "PLUSH TOY");
    text(st, 6, "Plush toy bear 30cm, with ribbon and a long description of its packing");
    sqlite3_bind_double(st, 7, 100 + i % 400);
    // The modulus equals the number of commodities that fill() inserts, so each generated key has
    // a catalogue row. A smaller catalogue would leave lines pointing at items that do not exist.
    text(st, 8, "PCS");
    sqlite3_bind_double(st, 9, 1.25 + i % 7);
    // Repeats the quantity and price expressions bound above, so that the amount agrees with them:
    // i = 3 gives 103 × 4.25 = 437.75. Changing one of the three means changing the others.
    sqlite3_bind_double(st, 10, (100 + i % 400) * (1.25 + i % 7));
    sqlite3_bind_double(st, 11, 24);
    sqlite3_bind_double(st, 12, 50 + i % 10);
    sqlite3_bind_double(st, 13, 40);
    sqlite3_bind_double(st, 14, 30);
}

void fill(const QString &file, int documents)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // One transaction spans all the inserts. Without it SQLite would commit each row separately,
    // which for millions of rows would make generating the data far slower than the measurements.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The first 900 partners are customers and the last 100 suppliers. Export contracts, shipping
    // documents and quotations take partner i % 900, so they refer only to customers.
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei) VALUES (?,?,?,?)", 1000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Trading partner " + QByteArray::number(i));
        text(st, 3, "P" + QByteArray::number(i));
        text(st, 4, i < 900 ? "客户" : "供应商");
    });
    insertRows(db, "INSERT INTO commodity (bianhao, commodity, description, unit, usdprice, curency, qtyctn) VALUES (?,?,?,?,?,?,?)",
               100000, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("G", i));
                   text(st, 2, "PLUSH TOY");
                   text(st, 3, "Plush toy bear 30cm");
                   text(st, 4, "PCS");
                   sqlite3_bind_double(st, 5, 1.5 + i % 5);
                   text(st, 6, "USD");
                   sqlite3_bind_double(st, 7, 24);
               });
    const char *contractSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, zt, curency, sdate, prcsize, paixv,"
                              " metric) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    // Export and purchase contracts share one table and differ in cntr_type, so this one binder
    // serves both. The caller supplies the number and the kind; i varies the partner, the salesman
    // and the date.
    const auto contract = [](sqlite3_stmt *st, const QByteArray &no, const char *kind, int i) {
        text(st, 1, no);
        text(st, 2, kind);
        text(st, 3, key("C", i % 900));
        text(st, 4, "业务员" + QByteArray::number(i % 20 + 1));
        text(st, 5, "业务一部");
        text(st, 6, "未审批");
        text(st, 7, "USD");
        text(st, 8, thisYear(i));
        sqlite3_bind_int(st, 9, 2);
        text(st, 10, "序号");
        text(st, 11, "公制");
    };
    insertRows(db, contractSql, documents, [&](sqlite3_stmt *st, int i) { contract(st, key("HT", i), "出口合同", i); });
    insertRows(db, contractSql, 1, [&](sqlite3_stmt *st, int) { contract(st, kPurchase, "购货合同", 950); });
    insertRows(db, contractSql, 1, [&](sqlite3_stmt *st, int) { contract(st, kExcelTarget, "购货合同", 951); });
    // %1 is the name of the column holding the document number, the only column whose name differs
    // between the three line tables.
    const char *columns = " (id, %1, item, gsitem, commodity, description, quantity, unit, unitprice, amount, qtyctn, length, width,"
                          " height) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Returns the statement by value. The callers take constData() inside the insertRows() call,
    // where the temporary lives until the call ends; a pointer kept in a variable would dangle.
    const auto lineSql = [&](const char *table, const char *number) {
        return QByteArray("INSERT INTO ") + table + QString::fromLatin1(columns).arg(QString::fromLatin1(number)).toLatin1();
    };
    // Ids start at 1 and run without gaps in contract order. Id 12 comes from i = 11 and is item 2
    // of contract 2, and ids 1 to 1000 cover contracts 0 to 199.
    insertRows(db, lineSql("cdetails", "cntr_id").constData(), documents * kLinesEach,
               [](sqlite3_stmt *st, int i) { bindLine(st, i + 1, key("HT", i / kLinesEach), i % kLinesEach + 1, i); });
    insertRows(db, "INSERT INTO document (invoice_id, cust_id, salesman, depart, curency, invoiceDate, shipment) VALUES (?,?,?,?,?,?,?)",
               documents, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("FP", i));
                   text(st, 2, key("C", i % 900));
                   text(st, 3, "业务员" + QByteArray::number(i % 20 + 1));
                   text(st, 4, "业务一部");
                   text(st, 5, "USD");
                   text(st, 6, thisYear(i));
                   text(st, 7, thisYear(i + 5));
               });
    // Uses the same i + 1 ids as the contract lines, which is what lets the update below set xvhao
    // to the line's own id. The lines it shortens hold at least 104 pieces, so at least 84 remain.
    insertRows(db, lineSql("details", "invoice_id").constData(), documents * kLinesEach,
               [](sqlite3_stmt *st, int i) { bindLine(st, i + 1, key("FP", i / kLinesEach), i % kLinesEach + 1, i); });
    // Shipping line i ships export-contract line i, a fifth of it short.
    sqlite3_exec(db, "UPDATE details SET xvhao=id, quantity=quantity-(id%5=0)*20", nullptr, nullptr, nullptr);
    const auto quotation = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, "报价");
        text(st, 3, key("C", i % 900));
        text(st, 4, "业务员" + QByteArray::number(i % 20 + 1));
        text(st, 5, "业务一部");
        text(st, 6, "USD");
        text(st, 7, thisYear(i));
    };
    const char *priceSql = "INSERT INTO price (pricelist_id, category, cust_id, salesman, depart, curency, wdate) VALUES (?,?,?,?,?,?,?)";
    insertRows(db, priceSql, documents, [&](sqlite3_stmt *st, int i) { quotation(st, key("BJ", i), i); });
    insertRows(db, priceSql, 1, [&](sqlite3_stmt *st, int) { quotation(st, kBigQuotation, 7); });
    insertRows(db, lineSql("pricelst", "pricelist_id").constData(), documents * kLinesEach,
               [](sqlite3_stmt *st, int i) { bindLine(st, i + 1, key("BJ", i / kLinesEach), i % kLinesEach + 1, i); });
    // The big quotation: half its items new to the catalogue, each line with five pictures.
    insertRows(db, lineSql("pricelst", "pricelist_id").constData(), kBigLines, [&](sqlite3_stmt *st, int i) {
        // The ids continue after those of the ordinary quotations, from 1,000,001 with the default
        // count, so they cannot collide. The factor 97 spreads the items over the catalogue: 999 ×
        // 97 = 96,903 stays below 100,000, so no item repeats.
        bindLine(st, documents * kLinesEach + i + 1, kBigQuotation, i + 1, i * 97);
        // Binding position 4 again replaces the item set by bindLine(). Odd lines keep an existing
        // commodity (i = 3 gives G key 291), even lines get a key that is not in the catalogue (i
        // = 2 gives NEW key 2).
        text(st, 4, i % 2 ? key("G", i * 97 % 100000) : key("NEW", i));
    });
    // The doubled apostrophe is SQL's escape for the one inside the number. The condition limits
    // the two values to the big quotation and leaves the other lines as inserted.
    sqlite3_exec(db, "UPDATE pricelst SET update_new=1, punit='一' WHERE pricelist_id='BJ''BIG'", nullptr, nullptr, nullptr);
    // Two images are encoded once and shared by all 1,000 rows, so generating the data does not
    // spend its time on JPEG encoding.
    const QByteArray big = benchdata::photoJpeg(600, 400, 11);
    const QByteArray thumb = benchdata::photoJpeg(160, 120, 5);
    insertRows(db, "INSERT INTO pricephoto (pricelist_id, gsitem, photo, 图片二, 图片三, 图片四, 图片五) VALUES (?,?,?,?,?,?,?)", kBigLines,
               [&](sqlite3_stmt *st, int i) {
                   text(st, 1, kBigQuotation);
                   // Must be the same expression as the item of the quotation line, because number
                   // and item together tie a row of pictures to its line.
                   text(st, 2, i % 2 ? key("G", i * 97 % 100000) : key("NEW", i));
                   // SQLITE_STATIC tells SQLite to use the buffer without copying it. That holds
                   // because both images outlive the insertRows() call; a buffer made inside the
                   // lambda would be gone before the row is written.
                   sqlite3_bind_blob(st, 3, big.constData(), int(big.size()), SQLITE_STATIC);
                   for (int c = 4; c <= 7; ++c)
                       sqlite3_bind_blob(st, c, thumb.constData(), int(thumb.size()), SQLITE_STATIC);
               });
    finish(db);
}

// A worksheet of `rows` lines in the 24 columns A to X, as a supplier sends them.
bool writeSheet(const QString &path, int rows)
{
    lxw_workbook_options opt{};
    // In this mode libxlsxwriter writes each row out when the next one begins, so memory stays
    // low. Cells must then arrive in row order, which is why the row loop is the outer one.
    opt.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.toUtf8().constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < linesources::kExcelSlots; ++c) {
            // Every third column from the second on is numeric, eight of the 24; row index 51 in
            // column index 4 holds 10 + 1 + 4 = 15. The mix makes the import handle both numbers
            // and texts.
            if (c % 3 == 1)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), 10 + r % 50 + c, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                       (c == 0 ? key("XL", r) : "Text " + QByteArray::number(c)).constData(), nullptr);
        }
    // Closing is what assembles the file, and its result is the only one checked here. It also
    // frees the workbook, so neither pointer may be used afterwards.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// A purchase contract and its lines as the purchase editor holds them.
struct Held {
    // The two datasets are looked up by name in the shared dtmdlBusiness module, not created here.
    // The next holdPurchase() points them at another contract, so an earlier Held must be finished
    // with by then.
    Dataset *header = nullptr;
    Dataset *lines = nullptr;
    linesources::LineTargetPtr target;
};
// Opens the given contract in the editor's datasets and wraps them as a target for new lines.
// Gives nullopt, with the reason on stderr, when either dataset cannot be read.
std::optional<Held> holdPurchase(const char *number)
{
    Held h;
    h.header = dtmdlBusiness->dataset(QStringLiteral("adodtstContract"));
    h.lines = dtmdlBusiness->dataset(QStringLiteral("adodtstCdetails"));
    h.header->setSql(QStringLiteral("select * from contract where cntr_id=:c"));
    h.header->setParam(QStringLiteral("c"), QString::fromUtf8(number));
    DbError err;
    // The header is opened first, and the lines are left alone if that fails, so err describes the
    // first failure. In the second scenario the lines are still open from the first one and need a
    // requery instead of an open.
    if (!h.header->open(&err) || !(h.lines->isOpen() ? h.lines->requery(&err) : h.lines->open(&err))) {
        fprintf(stderr, "contract: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return std::nullopt;
    }
    h.target = linesources::headerLineTarget(5, h.header, h.lines);
    return h;
}

// Saves header and lines together and returns the time taken. The time comes back even when the
// save fails, so callers get the outcome through ok and the reason is printed here.
double save(bench::Target &database, const Db &db, const Held &h, double *floor, int *statements, bool *ok)
{
    DbError err;
    const double took = database.measure(db, [&] {
        *ok = dtmdlBusiness->saveRecord(TdtmdlBusiness::Record::Contract, {h.header, h.lines}, &err);
    }, floor, statements);
    if (!*ok)
        printf("  the save FAILED: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
    return took;
}

void listsFirstScreen(bench::Target &database, const Db &db)
{
    printf("each list's first screen, this year:\n");
    for (const auto list : {linesources::DocumentList::Contract, linesources::DocumentList::Shipped, linesources::DocumentList::Quoted}) {
        linesources::ListRequest r;
        r.list = list;
        r.documentKind = 18;
        r.period = linesources::ListPeriod::Year;
        // The fixed date makes "this year" the year of the generated data; with the system clock
        // the lists would come out empty in any other year.
        r.today = kToday;
        r.scope = QStringLiteral("全部");
        r.salesRight = true;
        const BoundQuery q = linesources::documentListQuery(db.kind(), r);
        // The statement goes to stderr, so it can be looked at without mixing into the results on
        // stdout.
        if (qEnvironmentVariableIsSet("KV_BENCH_SQL"))
            fprintf(stderr, "%s\n", qPrintable(q.sql));
        bench::listFirstScreen(database, db, linesources::documentListCaption(list).toUtf8().constData(), q);
    }
}

// Taking the rows in and saving them are timed separately, because the first step only fills the
// datasets and the second writes them. Opening the contract is left out of both figures.
void chosenRowsSaved(bench::Target &database, const Db &db)
{
    const auto held = holdPurchase(kPurchase);
    if (!held)
        return;
    // The rows a user selects: 1,000 lines of the list's first contracts.
    QVariantList ids;
    // These are the ids fill() gave the contract lines, so with at least 200 contracts each of
    // them exists.
    for (int id = 1; id <= 1000; ++id)
        ids << id;
    linesources::ExportOutcome out;
    double floor = 0, saveFloor = 0;
    int statements = 0, saveStatements = 0;
    const double took = database.measure(db, [&] {
        out = linesources::exportListLines(db, *held->target, linesources::DocumentList::Contract, ids);
    }, &floor, &statements);
    bool ok = false;
    const double saved = save(database, db, *held, &saveFloor, &saveStatements, &ok);
    printf("%d chosen rows of 出口合同商品列表 into a purchase contract%s:\n", out.lines, out.message.isEmpty() ? "" : qPrintable(" FAILED: " + out.message));
    printStep("taken in (held in the editor's datasets)", took, floor, statements);
    printStep("saved in one transaction", saved, saveFloor, saveStatements);
    printStep("together", took + saved, floor + saveFloor, statements + saveStatements);
}

void excelRows(bench::Target &database, const Db &db, int rows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.xlsx"));
    if (!writeSheet(path, rows)) {
        printf("the worksheet could not be written\n");
        return;
    }
    const auto held = holdPurchase(kExcelTarget);
    if (!held)
        return;
    // Column numbers count from 1 here, although writeSheet() writes from index 0. Slot n is given
    // column n, so all 24 columns are imported.
    QList<int> columns;
    for (int c = 1; c <= linesources::kExcelSlots; ++c)
        columns << c;
    // Loading the workbook runs no database statements, so it is timed by itself and reported
    // without a floor.
    QElapsedTimer t;
    t.start();
    excel::Workbook book;
    QString error;
    const bool loaded = book.load(path, &error);
    const double read = ms(t);
    linesources::ExcelLinesOutcome out;
    double floor = 0, saveFloor = 0;
    int statements = 0, saveStatements = 0;
    const double took = database.measure(db, [&] {
        // The rows run from 1 because writeSheet() fills the sheet from its first row, with no
        // heading line.
        out = linesources::importExcelLines(*held->target, book.activeSheet(), columns, 1, rows);
    }, &floor, &statements);
    bool ok = false;
    const double saved = save(database, db, *held, &saveFloor, &saveStatements, &ok);
    printf("%d Excel rows of %d columns into a purchase contract%s:\n", out.lines, linesources::kExcelSlots,
           loaded ? "" : qPrintable(" FAILED: " + error));
    printf("  %-50s %9.1f ms\n", "the workbook read", read);
    printStep("appended (held in the editor's datasets)", took, floor, statements);
    printStep("saved in one transaction", saved, saveFloor, saveStatements);
}

// Reads the quotation into datasets of its own. They are declared before the target that works on
// them, so they are destroyed after it.
void catalogueUpdate(bench::Target &database, const Db &db)
{
    Dataset header(db), lines(db);
    header.setSql(QStringLiteral("select * from price where pricelist_id=:n"));
    header.setParam(QStringLiteral("n"), QString::fromUtf8(kBigQuotation));
    lines.setSql(QStringLiteral("select * from pricelst where pricelist_id=:n order by item"));
    lines.setParam(QStringLiteral("n"), QString::fromUtf8(kBigQuotation));
    lines.setBatch(true);
    if (!header.open() || !lines.open()) {
        printf("the quotation could not be read\n");
        return;
    }
    auto target = linesources::headerLineTarget(2, &header, &lines);
    linesources::ComUpdateOptions options;
    // Ticks every box the rules define, so the run measures the fullest update a user can ask for.
    for (const rules::UpdateBox &b : rules::updateBoxes())
        options.boxes.insert(b.number);
    // Taken after the quotation has been read and just before the peak is reset, so the difference
    // printed below is the update's own growth: 180 MiB held and a peak of 420 MiB would give 240
    // MiB.
    const double before = bench::residentMiB();
    bench::resetPeakMemory();
    linesources::ComUpdateResult r;
    double floor = 0;
    int statements = 0;
    const double took = database.measure(db, [&] { r = linesources::runCatalogueUpdate(*target, options); }, &floor, &statements);
    printf("the catalogue updated from %d quotation lines with five pictures each (%d created, %d updated)%s:\n", r.ticked, r.created,
           r.updated, r.ok ? "" : qPrintable(" FAILED: " + r.message));
    printStep("update", took, floor, statements);
    printf("  peak memory %.0f MiB above the %.0f MiB held before (goal 300 MiB)\n", bench::peakMemoryMiB() - before, before);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QCoreApplication> start(argc, argv);
    installKinds();
    const int documents = start.count(1, 200000);
    const int rows = start.count(2, 10000);
    if (!start.generate([&](const QString &file) { fill(file, documents); }))
        return 1;
    printf("data: %d export contracts, shipping documents and quotations of %d lines, 100,000 commodities; generated in %.0f ms\n",
           documents, kLinesEach, start.generated.fillMs);
    BenchModules modules;
    if (!start.modules(modules, {Right::xiaoshou, Right::caigou, Right::updt}))
        return 1;
    const Db db = modules.db;
    // The lists come first so that they are timed on the data as generated; the steps after this
    // one add contract lines and change the catalogue.
    listsFirstScreen(start.database, db);
    chosenRowsSaved(start.database, db);
    excelRows(start.database, db, rows);
    catalogueUpdate(start.database, db);
    return 0;
}
