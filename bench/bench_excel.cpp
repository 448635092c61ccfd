// The Excel import and export on generated data of realistic size: 10,000 sheet rows of 32
// columns (.xlsx and .xls) imported into a catalogue of 100,000 commodities, half of them
// existing, with the per-cell log, beside its floor: reading the workbook plus the import's
// statements run again through the database's own library, each text prepared once;
// 10,000 partners with 1,000 anchored pictures (pictures per second); exporting the 100,000
// commodities into the template, and a grid of them into a new workbook, each beside
// libxlsxwriter writing the same cells; the .xls reader in its own process beside the reader in
// this process (start-up and transfer).
//
//   bench_excel [--pg] [commodities] [sheet rows] [partners] [pictures]
#include "../tests/support/xlsfixture.h"
#include "benchdb.h"
#include "benchmodules.h"
#include "benchxlsxfloor.h"
#include "data/database.h"
#include "exchange/excelexport.h"
#include "exchange/excelimport.h"
#include "data/engine/datasetmodel.h"
#include "platform/gridoutput/gridoutput.h"

#include <QBuffer>
#include <QApplication>
#include <QTableView>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <xlsxwriter.h>

using namespace kv;
using namespace kv::exchange;

namespace {

double secs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// Pads the number to seven digits, so 42 becomes ITEM0000042. The catalogue and the sheets both
// build their keys here, which is what makes their rows meet.
QByteArray item(int i) { return "ITEM" + QByteArray::number(i).rightJustified(7, '0'); }

// Fills the catalogue with n commodities that differ only in key and barcode. A single prepared
// statement and a single transaction keep this set-up short.
void fillCatalogue(const QString &file, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    // Only the first and the eighteenth value are parameters; the rest are constants in the text.
    // The doubled apostrophe in the last one stores a single apostrophe.
    sqlite3_prepare_v2(db,
                       "INSERT INTO commodity (bianhao, commodity, description, length, width, height, qtyctn, grsctn,"
                       " rmbprice, usdprice, unit, packunit, metric, prcsize, salesman, depart, wdate, codebar1, cnterqty)"
                       " VALUES (?, 'CERAMIC MUG', 'Ceramic mug 350 ml, glazed', 50, 40, 30, 12, 10, 3.5, 0.52,"
                       " 'PCS', 'CTNS', '公制', 2, '张三', '业务一部', '2024-01-01 00:00:00', ?, '20'' 5196PCS OR 433CTNS')",
                       -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
        const QByteArray k = item(i), bar = QByteArray::number(6900000000000LL + i);
        // SQLITE_TRANSIENT makes SQLite take its own copy, because k and bar are destroyed at the
        // end of each pass.
        sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, bar.constData(), int(bar.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before new values can be bound; without
        // this the binds of the next pass would be refused.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Row r of the sheet: half of the keys exist (in other letter case), half are new.
QVariant sheetValue(int r, int c, int existing)
{
    // With 100,000 commodities, row 20 takes existing item 140 and row 21 takes new item 100021.
    // Up to 10,000 rows r * 7 stays below 100,000, so no key occurs twice; a smaller catalogue can
    // wrap round. existing is a divisor and must be at least 1.
    const int k = (r % 2 == 0) ? (r * 7) % existing : existing + r;
    // The type of the returned value decides the type of the cell: double becomes a number, QDate
    // a date and everything else text.
    switch (c) {
    case 1: return QString::fromLatin1(item(k)).toLower();
    case 11: case 12: case 13: case 14: case 15: case 16: case 18: case 21: case 24: case 25: case 27:
        // Gives halves as well as whole numbers: row 100 in column 11 is (10 + 11) / 2 = 10.5.
        return double((r % 90) + c) / 2;
    case 20: return QDate(2024, 1, 1).addDays(r % 365);
    // The 13-digit codes are returned as text, so they reach the sheet digit for digit and not as
    // numbers.
    case 22: case 23: return QString::number(6900000000000LL + r);
    default: return QStringLiteral("文本%1-%2").arg(r).arg(c);
    }
}

// libxlsxwriter counts rows and columns from 0. Starting r at 1 leaves the first sheet row empty
// in place of the headings, and the import accordingly starts at row 2.
void writeSheetXlsx(const QString &path, int rows, int existing)
{
    lxw_workbook_options opt{};
    // Constant-memory mode needs the cells row by row, which the nesting of the loops provides.
    opt.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.toUtf8().constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *day = workbook_add_format(wb);
    // A date in .xlsx is a plain number, and only its format marks it as a date. Without this
    // format the column would read back as a number.
    format_set_num_format(day, "yyyy-mm-dd");
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 32; ++c) {
            const QVariant v = sheetValue(r, c, existing);
            if (v.typeId() == QMetaType::Double)
                worksheet_write_number(ws, r, c - 1, v.toDouble(), nullptr);
            else if (v.typeId() == QMetaType::QDate) {
                lxw_datetime d = {v.toDate().year(), v.toDate().month(), v.toDate().day(), 0, 0, 0};
                worksheet_write_datetime(ws, r, c - 1, &d, day);
            } else
                worksheet_write_string(ws, r, c - 1, v.toString().toUtf8().constData(), nullptr);
        }
    workbook_close(wb);
}

// Writes the same values to the same cells as the .xlsx version. The fixture counts from 1, hence
// r + 1 here where the other writer passes r.
void writeSheetXls(const QString &path, int rows, int existing)
{
    test::XlsFixture x;
    auto &s = x.addSheet(QStringLiteral("商品"));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 32; ++c)
            s.cells[{r + 1, c}] = sheetValue(r, c, existing);
    x.save(path);
}

// Builds a context in which no right is lacking: the lambda ignores which item is asked about and
// gives the same full answer.
ImportContext everything()
{
    ImportContext c;
    c.userName = QStringLiteral("王五");
    c.depart = QStringLiteral("业务一部");
    c.companyId = QStringLiteral("01");
    c.today = QDate::currentDate();
    c.updt = true;
    c.rights = [](const QString &) {
        ItemRights r;
        r.found = r.enter = r.granted = r.newRight = r.modify = true;
        r.modifyScope = QStringLiteral("全部");
        return r;
    };
    return c;
}

// Assigns sheet columns to the mapping rows of a table in id order: the first gets A, the 27th AA
// and the 32nd AF. Returns false when the table has fewer rows than fields, or when the query
// fails, though the rows found are still mapped.
bool mapAll(const Db &db, const QString &table, int fields)
{
    // The keys first: the server's driver drops an open result when the next statement runs.
    QVariantList ids;
    if (auto q = db.exec(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table)))
        while (q->next() && ids.size() < fields)
            ids << q->value(0);
    for (int i = 0; i < ids.size(); ++i)
        db.exec(QStringLiteral("UPDATE %1 SET lihao = :l WHERE id = :id").arg(table),
                {{QStringLiteral("l"), excel::columnLetters(i + 1)}, {QStringLiteral("id"), ids[i]}});
    return ids.size() == fields;
}

// Times one import from opening the file to the last statement. The column map is read from the
// database, so mapAll() must have filled it beforehand.
void importRun(bench::Target &database, const Db &db, const QString &file, const char *label, int rows)
{
    double read = 0, floor = 0;
    int statements = 0;
    ImportResult r;
    const double all = database.measure(db, [&] {
        QElapsedTimer t;
        t.start();
        excel::Workbook book;
        QString error;
        // The return leaves only the measured lambda. The summary below is still printed, with
        // zero counts, and the reason stands on stderr.
        if (!book.load(file, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return;
        }
        // The reading time is kept apart because the measured floor covers only the statements.
        // The printed floor is the sum of both: 400 ms of reading plus 600 ms of statements
        // against a total of 1,500 ms gives 1.50x.
        read = benchdata::ms(t);
        ExcelImport imp(db, ImportKind::commodityKind(), everything());
        QVector<int> cols;
        imp.readMap(&cols);
        ImportOptions o;
        // Both sheet writers start at row 2, so the last of the rows is at rows + 1.
        o.firstRow = 2;
        o.lastRow = rows + 1;
        // Decided by the format the workbook was recognised as, so the .xls run goes without
        // pictures.
        o.picturesReadable = book.format() == excel::Workbook::Format::Xlsx;
        r = imp.run(book.activeSheet(), cols, o, [](int, int) { return true; });
    }, &floor, &statements);
    printf("import %-5s %6d rows x 32: read %.1f ms, total %.1f ms   floor (read + %d statements prepared once) %.1f ms  %.2fx;"
           " created %d, updated %d, refused %d, log %lld lines\n",
           label, rows, read, all, statements, read + floor, all / (read + floor), r.created, r.updated, r.refused, qlonglong(r.log.size()));
}

// Floor of an export: the rows of `sql` read through the database's own library, every value
// written as it comes (numbers as numbers, the rest as text) by libxlsxwriter.
double libraryWrites(bench::Target &database, const QString &file, const QString &sql, const QString &out)
{
    bench::XlsxFloor floor(out, true);
    int row = 1;
    // Settings are present when the run uses the PostgreSQL server; otherwise the rows are read
    // from the SQLite file. Both branches write cells by the same rules.
    if (database.settings()) {
        PGconn *c = PQconnectdb(bench::conninfo(*database.settings()).constData());
        // PQexec brings the whole result into memory before the first cell is written, whereas the
        // SQLite branch steps through it row by row.
        PGresult *res = PQexec(c, sql.toUtf8().constData());
        for (int i = 0; i < PQntuples(res); ++i, ++row)
            for (int j = 0; j < PQnfields(res); ++j) {
                // NULL leaves the cell empty, as the SQLITE_NULL case does below. Without this
                // test libpq would hand over an empty string, and an empty text would be written.
                if (PQgetisnull(res, i, j))
                    continue;
                // The type belongs to the column here, while SQLite reports it for each value.
                // Values arrive as text, so those of the listed types are converted back before
                // being written as numbers.
                const Oid type = PQftype(res, j);
                if (type == 700 || type == 701 || type == 23 || type == 20 || type == 21)
                    floor.number(row, j, atof(PQgetvalue(res, i, j)));
                else
                    floor.text(row, j, PQgetvalue(res, i, j));
            }
        PQclear(res);
        PQfinish(c);
    } else {
        sqlite3 *db = nullptr;
        // Opened read-only: this second connection works on the file that the benchmark's own
        // connection also has open.
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        for (; sqlite3_step(st) == SQLITE_ROW; ++row)
            for (int j = 0; j < sqlite3_column_count(st); ++j) {
                switch (sqlite3_column_type(st, j)) {
                case SQLITE_NULL: break;
                case SQLITE_INTEGER: case SQLITE_FLOAT:
                    floor.number(row, j, sqlite3_column_double(st, j));
                    break;
                default:
                    floor.text(row, j, reinterpret_cast<const char *>(sqlite3_column_text(st, j)));
                }
            }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return floor.close();
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    // Line buffering makes each result appear as soon as it is printed, even when the output goes
    // to a pipe or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int commodities = argc > 1 ? atoi(argv[1]) : 100000;
    const int rows = argc > 2 ? atoi(argv[2]) : 10000;
    const int partners = argc > 3 ? atoi(argv[3]) : 10000;
    const int pictures = argc > 4 ? atoi(argv[4]) : 1000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("business.db"));
    if (!benchdata::createDatabase(file))
        return 1;
    fillCatalogue(file, commodities);
    database.wantTwin();
    auto db = database.open(file);
    if (!db)
        return 1;
    // Has to come before the imports, which read their columns from this table.
    mapAll(*db, QStringLiteral("comexcel"), 32);
    printf("catalogue: %d commodities\n", commodities);

    QElapsedTimer t;
    const QString xlsx = dir.filePath(QStringLiteral("sheet.xlsx")), xls = dir.filePath(QStringLiteral("sheet.xls"));
    // The number of commodities is passed as the key boundary, so even rows hit the catalogue and
    // odd rows lie beyond it.
    writeSheetXlsx(xlsx, rows, commodities);
    writeSheetXls(xls, rows, commodities);
    importRun(database, *db, xlsx, ".xlsx", rows);
    // This sheet has the same keys as the first one. Items created by the .xlsx run are therefore
    // already present, and this run updates them, so the created and updated counts of the two
    // lines differ.
    importRun(database, *db, xls, ".xls", rows);

    // The .xls reader in a process of its own (the default) beside the reader in this
    // process: the whole sheet, and a one-cell workbook for the start-up alone. Best of three.
    const QString tiny = dir.filePath(QStringLiteral("tiny.xls"));
    {
        test::XlsFixture x;
        x.addSheet(QStringLiteral("a")).cells[{1, 1}] = 1;
        x.save(tiny);
    }
    for (const auto &[file, label] : {std::pair{xls, "10,000 rows"}, std::pair{tiny, "one cell"}}) {
        // Indexed by the isolated flag: 0 for this process, 1 for a process of its own. The huge
        // start value loses to the first real time. Both ways alternate within each run, so a
        // warmed file cache helps them alike.
        double best[2] = {1e9, 1e9};
        for (int run = 0; run < 3; ++run)
            for (int isolated : {0, 1}) {
                excel::ReadOptions o;
                o.isolateXls = isolated;
                excel::Workbook b;
                QString error;
                t.start();
                if (!b.load(file, &error, o))
                    fprintf(stderr, "%s\n", qPrintable(error));
                best[isolated] = std::min(best[isolated], secs(t));
            }
        // For the one-cell workbook the difference is nearly all start-up; for the large sheet it
        // also contains the transfer of the cells.
        printf("read .xls (%s): in this process %.3f s, in its own process %.3f s (%+.3f s)\n", label, best[0], best[1],
               best[1] - best[0]);
    }

    // Partners with pictures: 26 text columns and the picture column AA.
    mapAll(*db, QStringLiteral("custexcel"), 27);
    const QString pxlsx = dir.filePath(QStringLiteral("partners.xlsx"));
    {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(QColor(200, 120, 40));
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        lxw_workbook *wb = workbook_new(pxlsx.toUtf8().constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        // Spacing of the pictures: 10,000 partners and 1,000 pictures give one in every 10th row.
        // Asking for 0 makes the step larger than the last row, so none is placed. The division
        // rounds down: 3,000 wanted gives step 3 and 3,333 pictures, so the result line counts
        // those found in the workbook.
        const int every = pictures > 0 ? qMax(1, partners / pictures) : partners + 1;
        for (int r = 1; r <= partners; ++r) {
            worksheet_write_string(ws, r, 0, ("P" + QByteArray::number(r).rightJustified(6, '0')).constData(), nullptr);
            // Fills columns B to Z. Index 26, which is AA, is left for the picture and is the 27th
            // column mapped above.
            for (int c = 1; c < 26; ++c)
                worksheet_write_string(ws, r, c, QStringLiteral("资料%1").arg(r).toUtf8().constData(), nullptr);
            if (r % every == 0)
                worksheet_insert_image_buffer(ws, r, 26, reinterpret_cast<const unsigned char *>(png.constData()), size_t(png.size()));
        }
        workbook_close(wb);
    }
    t.start();
    excel::Workbook book;
    QString error;
    if (!book.load(pxlsx, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The timer is not restarted after this, so the total taken later includes the reading, and so
    // does the pictures per second figure.
    const double read = secs(t);
    ExcelImport imp(*db, ImportKind::partnerKind(), everything());
    QVector<int> cols;
    imp.readMap(&cols);
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = partners + 1;
    const ImportResult r = imp.run(book.activeSheet(), cols, o);
    const double all = secs(t);
    const int stored = db->scalar(QStringLiteral("SELECT count(*) FROM custpicture")).toInt();
    printf("import partners %d rows, %lld pictures: read %.3f s, total %.3f s; %d pictures stored, %.0f pictures/s\n",
           partners, qlonglong(book.activeSheet().pictures.size()), read, all, stored, stored / all);
    (void)r;

    // Export of the whole catalogue into the template, beside the library writing its cells.
    const QString tpl = QString::fromUtf8(KORVALIS_TEMPLATE_DIR) + QStringLiteral("/xls/商品资料.xlsx");
    t.start();
    const ExportResult e = exportCommodities(*db, tpl, dir.filePath(QStringLiteral("export.xlsx")));
    const double ex = benchdata::ms(t);
    if (!e.error.isEmpty())
        fprintf(stderr, "%s\n", qPrintable(e.error));
    // The fields come from the export's own column list, so the floor reads and writes the same
    // columns, even if that list changes.
    QStringList fields;
    for (const ExportColumn &c : exportColumns(ExportKind::Commodities))
        fields << sql::ident(c.field);
    const QString exportSql = QStringLiteral("SELECT %1 FROM commodity ORDER BY id").arg(fields.join(QLatin1Char(',')));
    const double exFloor = libraryWrites(database, file, exportSql, dir.filePath(QStringLiteral("floor.xlsx")));
    // The row count comes from the export because the imports have enlarged the catalogue: with
    // the defaults, 5,000 new items make it 105,000 rows. The last figure is export time over
    // floor, so 2,000 ms against 1,600 ms is 1.25x.
    printf("export %d commodities into the template: %.1f ms, %.0f rows/s, file %lld bytes   floor (libxlsxwriter, same cells) %.1f ms  %.2fx\n",
           e.rows, ex, e.rows / (ex / 1000), qlonglong(QFileInfo(dir.filePath(QStringLiteral("export.xlsx"))).size()), exFloor, ex / exFloor);

    // A grid of the whole catalogue (the same 32 columns) exported to a new workbook.
    {
        Dataset grid(*db, QStringLiteral("grid"));
        grid.setSql(exportSql);
        grid.setReadOnly(true);
        // Opened before the timer starts, so the figure leaves out the opening of the query.
        grid.open();
        // Dataset, model and view are declared in this order because each uses the one before it;
        // they are destroyed in reverse, the view first.
        DatasetModel model(&grid);
        QTableView view;
        view.setModel(&model);
        t.start();
        gridout::GridOutput g = gridout::fromView(&view, QStringLiteral("商品资料"));
        QString error;
        if (!gridout::exportXlsx(g, dir.filePath(QStringLiteral("grid.xlsx")), &error))
            fprintf(stderr, "%s\n", qPrintable(error));
        const double gx = benchdata::ms(t);
        const double gxFloor = libraryWrites(database, file, exportSql, dir.filePath(QStringLiteral("gridfloor.xlsx")));
        printf("grid export of %d rows x %lld columns: %.1f ms   floor (libxlsxwriter, same cells) %.1f ms  %.2fx\n",
               grid.recordCount(), qlonglong(g.columns.size()), gx, gxFloor, gx / gxFloor);
    }
    return 0;
}
