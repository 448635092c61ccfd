// The shipping-document editor on generated data of realistic size: 333,333 documents of 3
// lines (a million document lines) and one document of 3,000 lines. Measures opening the
// editor to a usable window, one SaveData (totals over every line, one transaction), the
// measurement switch (every line's volume) and the save that writes it, a sort, adding a line
// in the middle and deleting the document with its satellites. Every step prints its floor
// beside it: its statements run again through the database's own library, prepared once; the
// switch, which runs none, the same volumes computed in a plain loop over the lines' values.
//
//   bench_shippingdoc [--pg] [documents] [lines of the big document]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "data/engine/dataset.h"
#include "data/rules/shippingline.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/kind.h"

#include <QApplication>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

const char *kBig = "INV'BIG";

void fill(const QString &file, int documents, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *headerSql = "INSERT INTO document (invoice_id, cust_id, salesman, depart, zt, curency, prcsize, paixv, metric,"
                            " invoiceDate, cntr_id) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, key("C", i % 20000));
        text(st, 3, "admin");
        text(st, 4, "总经理室");
        text(st, 5, "未审核");
        text(st, 6, "USD");
        sqlite3_bind_int(st, 7, 2);
        text(st, 8, "序号");
        text(st, 9, "公制");
        text(st, 10, "2025-06-01 00:00:00");
        text(st, 11, key("EC", i));
    };
    insertRows(db, headerSql, documents, [&header](sqlite3_stmt *st, int i) { header(st, key("INV", i), i); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 42); });
    const char *lineSql = "INSERT INTO details (invoice_id, item, gsitem, commodity, description, quantity, unit, unitprice, amount,"
                          " 报关数量, bg_price, 报关金额, qtyctn, packnum, grsctn, netctn, gross, net, length, width, height, meas,"
                          " punit, order_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        text(st, 4, "PLUSH TOY");
        text(st, 5, "Plush toy bear 30cm, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 6, 1200);
        text(st, 7, i % 3 ? "PCS" : "SETS");
        sqlite3_bind_double(st, 8, 1.25 + i % 7);
        sqlite3_bind_double(st, 9, 1200 * (1.25 + i % 7));
        sqlite3_bind_double(st, 10, 1200);
        sqlite3_bind_double(st, 11, 1.1);
        sqlite3_bind_double(st, 12, 1320);
        sqlite3_bind_double(st, 13, 24);
        sqlite3_bind_double(st, 14, 50);
        sqlite3_bind_double(st, 15, 12.5);
        sqlite3_bind_double(st, 16, 11);
        sqlite3_bind_double(st, 17, 625);
        sqlite3_bind_double(st, 18, 550);
        sqlite3_bind_double(st, 19, 60);
        sqlite3_bind_double(st, 20, 40);
        sqlite3_bind_double(st, 21, 45);
        sqlite3_bind_double(st, 22, 5.4);
        text(st, 23, "一");
        text(st, 24, key("EC", 42));
    };
    insertRows(db, lineSql, documents * 3, [&line](sqlite3_stmt *st, int i) { line(st, key("INV", i / 3), i % 3 + 1, i); });
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kBig, i + 1, i); });
    finish(db);
}

// What the measurement switch computes, read from the lines beforehand: each line's carton
// and the volume it holds.
struct LineMeasure {
    rules::CartonData carton;
    QVariant meas;
};

std::vector<LineMeasure> lineMeasures(const Dataset &lines)
{
    const auto at = [&lines](const char *f) { return lines.fieldIndex(QString::fromLatin1(f)); };
    const int packnum = at("packnum"), length = at("length"), width = at("width"), height = at("height"), diameter = at("diameter"),
              meas = at("meas");
    std::vector<LineMeasure> out;
    const int n = lines.recordCount();
    for (int r = 0; r < n; ++r) {
        LineMeasure m;
        m.carton.packnum = lines.valueAt(r, packnum).toDouble();
        m.carton.length = lines.valueAt(r, length).toDouble();
        m.carton.width = lines.valueAt(r, width).toDouble();
        m.carton.height = lines.valueAt(r, height).toDouble();
        m.carton.diameter = lines.valueAt(r, diameter).toDouble();
        m.meas = lines.valueAt(r, meas);
        out.push_back(m);
    }
    return out;
}

// The floor of the switch: the same computation in a plain loop over the lines' values, each
// line's volume by the new system kept where it differs from the one the line holds.
double switchFloor(const std::vector<LineMeasure> &lines, const QString &metric, int *changed)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::pair<size_t, double>> volumes;
    volumes.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto v = rules::lineVolume(lines[i].carton, metric);
        if (v && (lines[i].meas.isNull() || lines[i].meas.toDouble() != num::toStored(*v)))
            volumes.emplace_back(i, num::toStored(*v));
    }
    const double took = ms(t);
    *changed = int(volumes.size());
    return took;
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    database.wantTwin();
    QApplication app(argc, argv);
    const int documents = countArg(argc, argv, 1, 333333);
    const int lines = countArg(argc, argv, 2, 3000);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, documents, lines); }))
        return 1;
    printf("data: %d documents of 3 lines and one of %d lines, generated in %.0f ms\n", documents, lines, generated.fillMs);

    BenchModules m;
    if (!bench::startModules(database, generated.file, m, {Right::caigou, Right::xiaoshou, Right::showjhamt}))
        return 1;

    double floor = 0;
    int statements = 0;
    lists::RecordRequest r;
    r.moduleCode = 18;
    r.key = QString::fromUtf8(kBig);
    shipping::TfrmDocument1 *ed = nullptr;
    double took = database.measure(m.db, [&] {
        ed = shipping::TfrmDocument1::open(r);
        QApplication::processEvents();
    }, &floor, &statements);
    if (!ed) {
        fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    Dataset *details = ed->lineGrid()->dataset();
    Dataset *header = DataModule::find(QStringLiteral("TdtmdlDocument.adodtstDocument"));
    printStep(qPrintable(QStringLiteral("open the editor on %1 lines (loads, activation, shown)").arg(details->recordCount())), took, floor,
              statements);

    // The same document again in a new window, as once the program has shown a window.
    ed->closeWithoutSaving();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    took = database.measure(m.db, [&] {
        ed = shipping::TfrmDocument1::open(r);
        QApplication::processEvents();
    }, &floor, &statements);
    if (!ed) {
        fprintf(stderr, "the editor did not open again\n");
        return 1;
    }
    details = ed->lineGrid()->dataset();
    printStep("open the editor again (warm)", took, floor, statements);

    header->setValue(QStringLiteral("vessel"), QStringLiteral("EVER GIVEN"));
    details->moveTo(10);
    details->setValue(QStringLiteral("ctnno"), QStringLiteral("1-50"));
    bool saved = false;
    took = database.measure(m.db, [&] { saved = ed->SaveData(); }, &floor, &statements);
    printStep(saved ? "SaveData (totals over every line, one transaction)" : "SaveData FAILED", took, floor, statements);

    const std::vector<LineMeasure> measures = lineMeasures(*details);
    took = database.measure(m.db, [&] {
        header->setValue(QStringLiteral("metric"), QStringLiteral("英制"));
        QApplication::processEvents();
    }, &floor, &statements);
    // No SQL: its floor is the computation alone (a fraction of a millisecond), printed finer.
    int remeasured = 0;
    floor = switchFloor(measures, QStringLiteral("英制"), &remeasured);
    printf("  %-50s %9.2f ms   floor %8.3f ms (%d lines' volumes in a plain loop, %d statements)   %.1fx\n",
           "switch to imperial (every line's volume)", took, floor, remeasured, statements, floor > 0 ? took / floor : 0.0);

    took = database.measure(m.db, [&] { saved = ed->SaveData(); }, &floor, &statements);
    printStep(saved ? "SaveData after the switch (every line written)" : "SaveData after the switch FAILED", took, floor, statements);

    header->setValue(QStringLiteral("paixv"), QStringLiteral("公司货号"));
    took = database.measure(m.db, [&] {
        ed->sortLines();
        QApplication::processEvents();
    }, &floor, &statements);
    printStep("sort by item number", took, floor, statements);

    details->locate(QStringLiteral("item"), lines / 2);
    took = database.measure(m.db, [&] {
        ed->addLine(true);
        QApplication::processEvents();
    }, &floor, &statements);
    printStep("add a line in the middle", took, floor, statements);

    took = database.measure(m.db, [&] {
        ed->deleteDocument();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }, &floor, &statements);
    printStep(shipping::TfrmDocument1::instance() ? "delete the document (still open)" : "delete the document with its satellites", took,
              floor, statements);
    return 0;
}
