// Lines from a text file and from a barcode scan, on generated data of realistic size: 200,000
// quotations of 5 lines, 100,000 commodities with both barcodes (one in ten with pictures),
// and an inquiry to a factory. A collector's text file of 2,000 lines goes into the inquiry
// (the catalogue fill, the factory's price look-up and the pictures of every line, one
// transaction), then one barcode is scanned into it. Each step prints its floor beside it: the
// statements it ran, run again through the database's own library with each text prepared
// once, on a twin of the database that follows it step by step.
//
//   bench_textlines [--pg] [commodities] [lines of the text file]
#include "benchdb.h"
#include "benchmodules.h"

#include "app/install.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "linesources/textlines.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

using namespace kv;
using namespace benchdata;

namespace {

void report(const char *step, double took, double floor, int statements, const QString &extra = {})
{
    printf("  %-44s %9.1f ms   floor %8.1f ms (%d statements)   %.2fx %s\n", step, took, floor, statements,
           floor > 0 ? took / floor : 0.0, qPrintable(extra));
}

void fill(const QString &file, int commodities)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, salesman) VALUES (?,?,?,?,?)", 20000,
               [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("C", i));
                   text(st, 2, "宁波玩具厂 " + QByteArray::number(i));
                   text(st, 3, "NB" + QByteArray::number(i));
                   text(st, 4, i % 5 ? "客户" : "供应商");
                   text(st, 5, "admin");
               });
    insertRows(db, "INSERT INTO commodity (bianhao, description, description_c, commodity, commodity_c, unit, rmbprice, usdprice,"
                   " qtyctn, grsctn, netctn, length, width, height, codebar1, codebar2, metric)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               commodities, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("G", i));
                   text(st, 2, "PLUSH TOY BEAR 30CM WITH RIBBON, ITEM " + QByteArray::number(i));
                   text(st, 3, "毛绒玩具熊");
                   text(st, 4, "PLUSH TOY");
                   text(st, 5, "毛绒玩具熊30厘米，带丝带");
                   text(st, 6, "PCS");
                   sqlite3_bind_double(st, 7, 12.5);
                   sqlite3_bind_double(st, 8, 1.85);
                   sqlite3_bind_double(st, 9, 48);
                   sqlite3_bind_double(st, 10, 9.5);
                   sqlite3_bind_double(st, 11, 8.5);
                   sqlite3_bind_double(st, 12, 60);
                   sqlite3_bind_double(st, 13, 40);
                   sqlite3_bind_double(st, 14, 35);
                   text(st, 15, "690" + QByteArray::number(1000000000 + i));
                   text(st, 16, "cb-" + QByteArray::number(i));
                   text(st, 17, "公制");
               });
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray photo, small;
    QBuffer pb(&photo), sb(&small);
    img.save(&pb, "JPEG", 90);
    img.scaled(120, 90).save(&sb, "JPEG", 90);
    insertRows(db, "INSERT INTO photo (bianhao, photo, smallphoto) VALUES (?,?,?)", commodities / 10, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i * 10));
        sqlite3_bind_blob(st, 2, photo.constData(), int(photo.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, small.constData(), int(small.size()), SQLITE_TRANSIENT);
    });
    // Factory prices of the factory asked (othersupplier), for one commodity in four.
    insertRows(db, "INSERT INTO othersupplier (supplier_id, gsitem, unitprice) VALUES (?,?,?)", commodities / 4, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", 5));
        text(st, 2, key("G", i * 4));
        sqlite3_bind_double(st, 3, 11.0 + i % 3);
    });
    const char *headerSql = "INSERT INTO price (pricelist_id, cust_id, salesman, depart, category, wdate, zt, curency, prcsize, paixv, metric)"
                            " VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    auto header = [](sqlite3_stmt *st, const QByteArray &no, const QByteArray &partner, const char *category, const char *currency) {
        text(st, 1, no);
        text(st, 2, partner);
        text(st, 3, "admin");
        text(st, 4, "总经理室");
        text(st, 5, category);
        text(st, 6, "2025-06-01 00:00:00");
        text(st, 7, "未审批");
        text(st, 8, currency);
        sqlite3_bind_int(st, 9, 2);
        text(st, 10, "序号");
        text(st, 11, "公制");
    };
    insertRows(db, headerSql, 200000, [&header](sqlite3_stmt *st, int i) { header(st, key("BJ", i), key("C", i % 20000), i % 4 ? "报价" : "询价", "USD"); });
    insertRows(db, kQuotationLineSql, 200000 * 5, [](sqlite3_stmt *st, int i) { bindQuotationLine(st, key("BJ", i / 5), i % 5 + 1, i); });
    // The inquiry the lines go into, to the factory C0000005.
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, "XJ'BENCH", key("C", 5), "询价", "CNY"); });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    database.wantTwin();
    QApplication app(argc, argv);
    installKinds(); // the inquiry's line kind
    const int commodities = countArg(argc, argv, 1, 100000);
    const int textLines = countArg(argc, argv, 2, 2000);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, commodities); }))
        return 1;
    printf("data: 200000 quotations of 5 lines, %d commodities with barcodes, generated in %.0f ms\n", commodities, generated.fillMs);
    auto opened = database.open(generated.file);
    BenchModules m;
    if (!opened || !m.open(*opened))
        return 1;
    DbError err;
    if (!m.business->loadByKey(QStringLiteral("adodtstPrice"), QStringLiteral("select * from price where pricelist_id=:k"),
                               {{QStringLiteral("k"), QStringLiteral("XJ'BENCH")}}, &err)) {
        fprintf(stderr, "inquiry: %s\n", qPrintable(err.cause));
        return 1;
    }
    Dataset *header = m.business->dataset(QStringLiteral("adodtstPrice"));
    Dataset *lines = m.business->dataset(QStringLiteral("adodtstPricelst"));
    if (!lines->isOpen())
        lines->open();
    auto target = linesources::headerLineTarget(rules::DocKind::Inquiry, header, lines);

    // The collector's file: item numbers spread over the catalogue, in the collector's layout
    // one line in three.
    QString text;
    for (int i = 0; i < textLines; ++i) {
        const QString item = QString::fromLatin1(key("G", (i * 37) % commodities));
        text += i % 3 ? QStringLiteral("%1,%2,%3\n").arg(item).arg(100 + i % 50).arg(2.5 + i % 7)
                      : QStringLiteral("%1,,%2,%3\n").arg(item).arg(100 + i % 50).arg(2.5 + i % 7);
    }
    const QList<linesources::TextLine> parsed = linesources::parseTextLines(text);
    double floor = 0;
    int statements = 0;
    linesources::TextImport result;
    double took = database.measure(m.db, [&] {
        result = linesources::importTextLines(*target, parsed);
        QApplication::processEvents();
    }, &floor, &statements);
    if (!result.message.isEmpty() || result.lines != textLines) {
        fprintf(stderr, "import FAILED: %s (%d lines)\n", qPrintable(result.message), result.lines);
        return 1;
    }
    report("text file into the inquiry (one transaction)", took, floor, statements,
           QStringLiteral("%1 lines/s, %2 picture rows").arg(textLines * 1000.0 / took, 0, 'f', 0)
               .arg(m.db.scalar(QStringLiteral("select count(*) from pricephoto where pricelist_id='XJ''BENCH'")).toInt()));

    // One scan: the barcode's commodity, in another letter case, as a new line.
    const QString code = QStringLiteral("CB-%1").arg(commodities / 2 + 10);
    linesources::ExportOutcome scanned;
    took = database.measure(m.db, [&] {
        if (auto c = linesources::commodityByBarcode(m.db, linesources::Barcode::Customer, code))
            scanned = linesources::exportCommodities(*target, {*c});
        QApplication::processEvents();
    }, &floor, &statements);
    report(scanned.lines == 1 ? "one barcode scan (look-up and line)" : "one barcode scan FAILED", took, floor, statements);
    took = database.measure(m.db, [&] {
        if (!linesources::commodityByBarcode(m.db, linesources::Barcode::Company, QStringLiteral("6901000050010")))
            fprintf(stderr, "look-up FAILED\n");
    }, &floor, &statements);
    report("the barcode look-up alone", took, floor, statements);
    return 0;
}
