// The commodity page's category tree, the export-price run and catalogue 2, on 100,000
// commodities and 2,000 categories (20 top-level, 180 below them, 600 and 1,200 further down).
//
// Measured, each beside its floor:
//   - the tree built (four bound queries, assembled) beside the same queries through the
//     database's own library;
//   - the whole catalogue repriced by a percentage in one transaction beside the same
//     statements replayed through the database's own library;
//   - catalogue 2 of 500 commodities with pictures through the template filler, beside
//     libxlsxwriter writing the same cells and pictures into a new workbook.
//
//   bench_commoditypage [--pg]
#include "benchdb.h"
#include "benchmodules.h"

#include "data/session.h"
#include "data/logincontext.h"
#include "masterdata/catalogue/catalogueprint.h"
#include "masterdata/catalogue/cataloguetree.h"
#include "masterdata/catalogue/reprice.h"
#include "platform/picture/picture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <xlsxwriter.h>

using namespace kv;
using benchdata::ms;

namespace {

constexpr int kCommodities = 100000;
constexpr int kTop = 20, kSecond = 180, kThird = 600, kFourth = 1200; // 2,000 categories
constexpr int kCatalogue = 500;

// The prefix carries the level: T for the top, then S, R and F going down.
QByteArray cat(const char *prefix, int i) { return benchdata::key(prefix, i); }

// The photo column is filled with one shared JPEG, and the tree and the commodities are built from
// the same modulo steps so that they fit each other.
bool generate(const QString &file, const QByteArray &picture)
{
    if (!benchdata::createDatabase(file))
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    using benchdata::text;
    benchdata::insertRows(db, "insert into commoditycategory (category, item, parent) values (?, ?, ?)", kTop + kSecond + kThird + kFourth,
                          [](sqlite3_stmt *st, int i) {
                              // The row number is cut into ranges: 0 to 19 top, 20 to 199 second,
                              // 200 to 799 third, 800 to 1,999 fourth. Within a level the number
                              // starts again at 0, and its remainder picks the parent. Row 1,000
                              // is thus F 200 under R 200, which stands under S 20 and that under
                              // T 0.
                              if (i < kTop) {
                                  text(st, 1, "大类");
                                  text(st, 2, cat("T", i));
                                  // A top-level category has NULL as its parent, not an empty
                                  // text.
                                  sqlite3_bind_null(st, 3);
                              } else if (i < kTop + kSecond) {
                                  text(st, 1, "小类");
                                  text(st, 2, cat("S", i - kTop));
                                  // The 180 second-level categories spread evenly, nine under each
                                  // top one.
                                  text(st, 3, cat("T", (i - kTop) % kTop));
                              } else if (i < kTop + kSecond + kThird) {
                                  const int n = i - kTop - kSecond;
                                  text(st, 1, "细类");
                                  text(st, 2, cat("R", n));
                                  // 600 over 180 does not divide evenly, so a second-level
                                  // category has three or four children.
                                  text(st, 3, cat("S", n % kSecond));
                              } else {
                                  const int n = i - kTop - kSecond - kThird;
                                  text(st, 1, "子类");
                                  text(st, 2, cat("F", n));
                                  text(st, 3, cat("R", n % kThird));
                              }
                          });
    benchdata::insertRows(db,
                          "insert into commodity (bianhao, commodity, salesman, depart, metric, wdate, category, category1, category2, category3,"
                          " rmbprice, usdprice, rate, prcsize, length, width, height, grsctn, netctn) values (?, 'MUG', ?, '业务一部', '公制',"
                          " '2024-03-05 00:00:00', ?, ?, ?, ?, ?, ?, 6.8, 2, 60, 40, 50, 12.5, 11)",
                          kCommodities, [](sqlite3_stmt *st, int i) {
                              text(st, 1, benchdata::key("G", i));
                              text(st, 2, i % 3 ? QByteArray("张三") : QByteArray("李四"));
                              // The category is fixed at the lowest level and its ancestors follow
                              // by the remainders used for the tree, so the four columns name a
                              // path that exists there. Commodity 1,000 gets F 1,000, R 400, S 40
                              // and T 0. Other remainders here would leave commodities on paths
                              // the tree does not have.
                              const int f = i % kFourth, r = f % kThird, s = r % kSecond;
                              text(st, 3, cat("T", s % kTop));
                              text(st, 4, cat("S", s));
                              text(st, 5, cat("R", r));
                              text(st, 6, cat("F", f));
                              // The two price cycles are 97 and 89 long, so the pairs of prices
                              // vary from one commodity to the next.
                              sqlite3_bind_double(st, 7, 5 + i % 97 * 0.1);
                              sqlite3_bind_double(st, 8, 1 + i % 89 * 0.01);
                          });
    // The first 500 commodities have a picture, the same ones that main later chooses for the
    // catalogue.
    benchdata::insertRows(db, "insert into photo (bianhao, photo) values (?, ?)", kCatalogue, [&picture](sqlite3_stmt *st, int i) {
        text(st, 1, benchdata::key("G", i));
        sqlite3_bind_blob(st, 2, picture.constData(), int(picture.size()), SQLITE_TRANSIENT);
    });
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// libxlsxwriter writing catalogue 2's cells and pictures into a new workbook: the floor of the
// catalogue's writing. Each commodity's picture is fitted into the box as the catalogue must
// (the generated commodities share one picture; real ones each have their own).
double xlsxwriterFloor(const QString &path, const QByteArray &picture, int commodities)
{
    QElapsedTimer t;
    t.start();
    // The workbook is built from nothing, with no template to read, which is why this serves as a
    // lower bound for the filler.
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "产品目录");
    for (int i = 0; i < commodities; ++i) {
        // The result is dereferenced at once, so the picture passed in has to be one that can be
        // decoded and fitted.
        const QByteArray fitted = *picture::fitted(picture, {230, 100});
        // Two commodities stand side by side in a block of seven rows, the second five columns to
        // the right. Commodity 5 is in block 2, column 5, with its top at row 6 + 2 × 7 = 20,
        // counted from 0.
        const int block = i / 2, col = i % 2 ? 5 : 0;
        const lxw_row_t top = lxw_row_t(6 + block * 7);
        // The braces set all options to zero, so the two offsets are the only ones given here.
        lxw_image_options opt{};
        opt.x_offset = 2;
        opt.y_offset = 2;
        worksheet_insert_image_buffer_opt(ws, top, lxw_col_t(col), reinterpret_cast<const unsigned char *>(fitted.constData()),
                                          size_t(fitted.size()), &opt);
        const QByteArray code = benchdata::key("G", i);
        worksheet_write_string(ws, top + 1, lxw_col_t(col + 1), code.constData(), nullptr);
        worksheet_write_number(ws, top + 1, lxw_col_t(col + 3), 1.5, nullptr);
        worksheet_write_string(ws, top + 2, lxw_col_t(col + 1), "MUG", nullptr);
        // The fixed texts fit the generated commodities: 60 × 40 × 50 cm is 0.12 cubic metres, and
        // the weights below are the 12.5 and 11 kg of each carton.
        worksheet_write_string(ws, top + 3, lxw_col_t(col + 1), "60x40x50cm", nullptr);
        worksheet_write_string(ws, top + 3, lxw_col_t(col + 3), "0.12cbm", nullptr);
        worksheet_write_string(ws, top + 4, lxw_col_t(col + 1), "12.5kgs", nullptr);
        worksheet_write_string(ws, top + 4, lxw_col_t(col + 3), "11kgs", nullptr);
        worksheet_write_number(ws, top + 5, lxw_col_t(col + 1), 24, nullptr);
    }
    // libxlsxwriter assembles and writes the file on closing, so the clock is read after this. The
    // call also frees the workbook.
    workbook_close(wb);
    return ms(t);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::offscreenUnlessSet();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("commodities.db"));
    // Larger than the catalogue's 230 × 100 box, so fitting has real scaling to do; a fit that
    // keeps the proportions gives 150 × 100.
    QImage img(1200, 800, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QByteArray picture = picture::encodeJpeg(img);
    QElapsedTimer t;
    t.start();
    // The pictures and rows are made before the database is opened for measuring, so none of this
    // counts in a later time.
    if (!generate(file, picture))
        return 1;
    printf("Commodity page: %d commodities, %d categories, catalogue of %d\n", kCommodities, kTop + kSecond + kThird + kFourth, kCatalogue);
    printf("  data generated                           %8.0f ms\n", ms(t));
    database.wantTwin();
    auto db = database.open(file);
    benchdata::BenchModules modules;
    if (!db || !modules.open(*db))
        return 1;
    // Two thirds of the commodities name this salesman; the tree limited to own records below
    // depends on it.
    session().CurrentPersonId = QStringLiteral("001");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    session().PersonRights[size_t(Right::caigou)] = true;
    session().PersonRights[size_t(Right::xiaoshou)] = true;

    // A floor of zero prints a ratio of 0 instead of dividing by it.
    auto report = [](const char *what, double took, double floor, int statements) {
        printf("  %-40s %8.1f ms   floor %7.1f ms (%d statements)   %.2fx\n", what, took, floor, statements, floor > 0 ? took / floor : 0.0);
    };
    double floor = 0;
    int statements = 0;
    int nodes = 0;
    double took = database.measure(*db, [&] {
        catalogue::TreeInput in;
        in.scopeLevel = ScopeAll;
        const auto root = catalogue::MakeCommodityTree(*db, in);
        // Counts a node and then its children, down to the leaves. A lambda cannot call itself by
        // name, hence the std::function captured by reference. The walk happens inside the
        // measured span, but it runs no statements.
        std::function<void(const catalogue::CategoryNode &)> count = [&](const catalogue::CategoryNode &n) {
            ++nodes;
            for (const auto &c : n.children)
                count(c);
        };
        // The tree may be missing, and then the count stays at 0.
        if (root)
            count(*root);
    }, &floor, &statements);
    report("tree built (all, no period)", took, floor, statements);
    printf("    %d nodes\n", nodes);
    took = database.measure(*db, [&] {
        catalogue::TreeInput in;
        // Own records are 66,666 of the 100,000 commodities, those whose number does not divide by
        // three.
        in.scopeLevel = ScopeOwn;
        // All generated commodities carry a date inside this period, so it excludes none of them:
        // what is measured is the cost of the added condition, not a smaller result.
        in.periodOn = true;
        in.periodStart = QDate(2024, 1, 1);
        in.periodEnd = QDate(2024, 12, 31);
        (void)catalogue::MakeCommodityTree(*db, in);
    }, &floor, &statements);
    report("tree built (own records, a period)", took, floor, statements);

    ItemRights rights;
    rights.modify = true;
    // The scope 全部 stands for all records, as a third of the commodities belong to another
    // salesman than the session's user.
    rights.modifyScope = QStringLiteral("全部");
    QStringList keys;
    // Measured apart, so that finding the keys is not counted in the repricing that uses them. A
    // failed read becomes an empty list.
    took = database.measure(*db, [&] { keys = catalogue::catalogueKeys(*db, {}).value_or(QStringList()); }, &floor, &statements);
    report("catalogue keys", took, floor, statements);
    rules::RepriceSettings plus5;
    plus5.method = rules::RepriceMethod::ByPercent;
    plus5.percent = 5;
    catalogue::RepriceOutcome outcome;
    // A fixed day is passed instead of today's, so that runs on different days do the same work.
    took = database.measure(*db, [&] { outcome = catalogue::repriceCommodities(*db, keys, plus5, QDate(2026, 3, 1), rights, nullptr); },
                            &floor, &statements);
    report("whole catalogue repriced, one transaction", took, floor, statements);
    // The number written stands beside the time, since a run that changed few rows would look fast
    // for the wrong reason.
    printf("    %d written\n", outcome.changed);

    QStringList chosen;
    // Numbers 0 to 499, the commodities that were given a picture; the floor writes the same codes
    // in the same order.
    for (int i = 0; i < kCatalogue; ++i)
        chosen << QString::fromLatin1(benchdata::key("G", i));
    // The directory macro has to be a string literal, because it is joined with the rest of the
    // path at compile time.
    const QString templ = QStringLiteral(KORVALIS_TEMPLATE_DIR "/ExcelTemplate/ComCategoryList2.xlsx");
    catalogue::CatalogueResult made;
    // The floor that measure returns covers the statements alone. Most of the interest here lies
    // in writing the workbook, so the printed comparison is with the libxlsxwriter time taken
    // next.
    took = database.measure(*db, [&] {
        made = catalogue::fillCatalogue(*db, catalogue::Catalogue::Two, chosen, {true, true, true}, QString(), templ,
                                        dir.filePath(QStringLiteral("cat2.xlsx")), {230, 100}, nullptr);
    }, &floor, &statements);
    // Given the same picture and the same number of commodities, and it fits into the same 230 ×
    // 100 box, so both sides handle equal pictures.
    const double writer = xlsxwriterFloor(dir.filePath(QStringLiteral("floor.xlsx")), picture, kCatalogue);
    // The picture count shows whether the pictures went in, and an error text follows it when
    // there is one.
    printf("  %-40s %8.1f ms   libxlsxwriter %7.1f ms   %.2fx   (%d pictures%s)\n", "catalogue 2 of 500 with pictures", took, writer,
           writer > 0 ? took / writer : 0.0, made.pictures, made.error.isEmpty() ? "" : qPrintable(QStringLiteral(", ") + made.error));
    return 0;
}
