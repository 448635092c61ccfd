// The quotation editor on generated data of realistic size: 200,000 quotations of 5 lines,
// and one quotation of 1,000 lines, each line with its picture row (photo and thumbnail).
// Measures opening the editor to a usable window (header, lines and pictures loaded, the
// first activation done), one activation (the footers and CalculateCost over every line),
// repricing every line by a percentage (one transaction) and saving.
//
//   bench_quotation [--pg] [quotations] [lines of the big quotation]
#include "benchdb.h"
#include "benchmodules.h"

#include "data/engine/dataset.h"
#include "data/globals.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"
#include "quotations/quotation/quotationedit.h"
#include "data/logincontext.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace kv;
using namespace benchdata;

namespace {

const char *kBig = "BJ'BIG";

void fill(const QString &file, int quotations, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, catrgory, salesman, depart, email) VALUES (?,?,?,?,?,?,?,?)",
               20000, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("C", i));
                   text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
                   text(st, 3, "HANSE" + QByteArray::number(i));
                   text(st, 4, "客户");
                   text(st, 5, "国外客户");
                   text(st, 6, "admin");
                   text(st, 7, "总经理室");
                   text(st, 8, "buyer@example.com");
               });
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int customer) {
        text(st, 1, no);
        text(st, 2, key("C", customer));
        text(st, 3, "admin");
        text(st, 4, "总经理室");
        text(st, 5, "报价");
        text(st, 6, "2025-06-01 00:00:00");
        text(st, 7, "未审批");
        text(st, 8, "USD");
        sqlite3_bind_int(st, 9, 2);
        text(st, 10, "序号");
        text(st, 11, "公制");
        sqlite3_bind_double(st, 12, 1);
        sqlite3_bind_double(st, 13, 6.5);
        sqlite3_bind_double(st, 14, 6.5);
    };
    const char *headerSql = "INSERT INTO price (pricelist_id, cust_id, salesman, depart, category, wdate, zt, curency, prcsize,"
                            " paixv, metric, usdrate1, yjrate, yjusdrate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    insertRows(db, headerSql, quotations, [&header](sqlite3_stmt *st, int i) { header(st, key("BJ", i), i % 20000); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 42); });
    const char *lineSql = "INSERT INTO pricelst (pricelist_id, item, gsitem, commodity, description, unitprice, MOD, amount,"
                          " gcprice, taxrate, qtyctn, packnum, grsctn, netctn, length, width, height, unit, punit)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        text(st, 4, "PLUSH TOY");
        text(st, 5, "Plush toy bear 30cm, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 6, 1.25 + i % 7);
        sqlite3_bind_double(st, 7, 1200);
        sqlite3_bind_double(st, 8, 1200 * (1.25 + i % 7));
        sqlite3_bind_double(st, 9, 8.5);
        sqlite3_bind_double(st, 10, 13);
        sqlite3_bind_double(st, 11, 24);
        sqlite3_bind_double(st, 12, 50);
        sqlite3_bind_double(st, 13, 12.5);
        sqlite3_bind_double(st, 14, 11);
        sqlite3_bind_double(st, 15, 60);
        sqlite3_bind_double(st, 16, 40);
        sqlite3_bind_double(st, 17, 45);
        text(st, 18, "PCS");
        text(st, 19, "一");
    };
    insertRows(db, lineSql, quotations * 5, [&line](sqlite3_stmt *st, int i) { line(st, key("BJ", i / 5), i % 5 + 1, i); });
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kBig, i + 1, i); });
    // A picture row per line of the big quotation: a 600 × 400 photo's size and a thumbnail.
    const QByteArray photo(60 * 1024, 'p'), thumb(6 * 1024, 't');
    insertRows(db, "INSERT INTO pricephoto (pricelist_id, gsitem, photo, smallphoto) VALUES (?,?,?,?)", lines,
               [&](sqlite3_stmt *st, int i) {
                   text(st, 1, kBig);
                   text(st, 2, key("G", i % 100000));
                   sqlite3_bind_blob(st, 3, photo.constData(), int(photo.size()), SQLITE_STATIC);
                   sqlite3_bind_blob(st, 4, thumb.constData(), int(thumb.size()), SQLITE_STATIC);
               });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    const int quotations = countArg(argc, argv, 1, 200000);
    const int lines = countArg(argc, argv, 2, 1000);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, quotations, lines); }))
        return 1;
    const QString &file = generated.file;
    QElapsedTimer t;
    printf("data: %d quotations of 5 lines and one of %d lines with pictures, generated in %.0f ms\n", quotations, lines, generated.fillMs);

    auto opened = database.open(file);
    BenchModules m;
    if (!opened || !m.open(*opened))
        return 1;
    Dataset persons(m.db);
    persons.setSql(QStringLiteral("select * from person where person_id='001'"));
    persons.open();
    applySignIn(persons);
    for (Right r : {Right::caigou, Right::xiaoshou, Right::yingkui})
        PersonRights[size_t(r)] = true;

    lists::RecordRequest r;
    r.moduleCode = 2;
    r.key = QString::fromUtf8(kBig);
    for (int run = 0; run < 3; ++run) {
        t.restart();
        auto *ed = quotations::TfrmPriceEdit::open(r);
        QApplication::processEvents();
        const double openMs = ms(t);
        if (!ed) {
            fprintf(stderr, "the editor did not open\n");
            return 1;
        }
        printf("\nopen the editor on %d lines (loads, first activation, shown): %.1f ms%s\n",
               ed->lineGrid()->dataset()->recordCount(), openMs, run ? "" : " (first)");

        t.restart();
        const bool repriced = ed->repriceBy(QStringLiteral("3"));
        printf("reprice every line by 3%% (one transaction):                 %.1f ms%s\n", ms(t), repriced ? "" : " FAILED");

        // The lines as read afresh: every line's figures and the footers computed again.
        ed->lineGrid()->dataset()->requery();
        t.restart();
        ed->activate();
        const QString total = ed->lineGrid()->footerText(QStringLiteral("amount"));
        printf("one activation (footers and CalculateCost, figures afresh): %.1f ms (amount %s)\n", ms(t),
               qPrintable(total));

        Dataset *price = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstPrice"));
        price->setValue(QStringLiteral("terms"), QStringLiteral("FOB NINGBO %1").arg(run));
        t.restart();
        const bool saved = ed->save();
        printf("save (header, pictures, follow-ups, figures):               %.1f ms%s\n", ms(t), saved ? "" : " FAILED");

        ed->closeWithoutSaving();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}
