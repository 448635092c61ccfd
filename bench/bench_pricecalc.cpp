// The price windows of a quotation and an export contract among a million document lines:
// 400,000 quotation lines, 400,000 contract lines and 200,000 shipment lines (over 100,000
// headers and 100,000 commodities); the item HOT stands on 5,000 quoted, 2,000 contracted and
// 2,000 shipped lines. A contract of 1,000 lines (its first line HOT) and a quotation of 1,000
// lines whose items each have three pictures.
//
// Measured, each beside its floor (the statements it ran, run again through the database's own
// library with each text prepared once):
//   - the calculator opened on the 1,000-line contract (the lines ticked and trimmed);
//   - the three histories of HOT, each tab as it is first shown;
//   - "计算" on the 1,000 ticked lines, then the contract's save;
//   - the price check of the 1,000 lines (rise, container freight, insurance) and its prices,
//     beside its own read of the lines the editor did not hold through the database's library
//     plus the prices worked out in a plain loop;
//   - the refresh of the 1,000 quotation lines with every box and the pictures (peak memory).
//
//   bench_pricecalc [--pg] [lines]   (lines of the measured contract and quotation; 1,000 unless given)
#include "benchstart.h"

#include "contracts/export/contractedit.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "quotations/pricecalc/calculateprice.h"
#include "quotations/pricecalc/calculatepricewindow.h"
#include "quotations/pricecalc/heldlines.h"
#include "quotations/pricecheck/checkprice.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/refresh/refreshcom.h"

#include <QApplication>
#include <QTabWidget>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace kv;
using benchdata::key;
using benchdata::text;

namespace {

constexpr int kLines = 400000;    // quotation lines, and contract lines
constexpr int kShipped = 200000;  // shipment lines
int kBig = 1000;                  // lines of the measured contract and quotation (the command line's count)

void fill(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    benchdata::insertRows(db, "insert into customer (cust_id, brief, fenlei) values ('C1', 'ACME', '客户')", 1, [](sqlite3_stmt *, int) {});
    benchdata::insertRows(db, "insert into commodity (bianhao, commodity, description, commodity_c, unit, qtyctn, length, width, height,"
                              " grsctn, netctn, color, hscode, codebar1, 型号, material, weight) values (?, 'BEAR', 'Plush bear 30cm',"
                              " '毛绒熊', 'PCS', 48, 61, 41, 31, 12.5, 11.5, 'RED', '9503000090', '690001', 'M1', 'PP', '1KG')",
                          100000, [](sqlite3_stmt *st, int i) { text(st, 1, key("G", i)); });
    // Three pictures of each item of the quotation: 30 kB, 3 kB and 30 kB.
    const QByteArray big(30000, 'p'), small(3000, 's');
    benchdata::insertRows(db, "insert into photo (bianhao, photo, smallphoto, 图片二) values (?, ?, ?, ?)", kBig, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i));
        sqlite3_bind_blob(st, 2, big.constData(), int(big.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 3, small.constData(), int(small.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 4, big.constData(), int(big.size()), SQLITE_STATIC);
    });
    benchdata::insertRows(db, "insert into price (pricelist_id, category, salesman, depart, cust_id, zt, paixv, prcsize, metric)"
                              " values (?, '报价', ?, '总经理室', 'C1', '未审批', '序号', 2, '公制')",
                          kLines / 10 + 1, [](sqlite3_stmt *st, int i) {
                              text(st, 1, i == kLines / 10 ? QByteArray("QBIG") : key("Q", i));
                              text(st, 2, i % 3 ? QByteArray("admin") : QByteArray("李四"));
                          });
    benchdata::insertRows(db, benchdata::kQuotationLineSql, kLines + kBig, [](sqlite3_stmt *st, int i) {
        const bool big = i >= kLines;
        benchdata::bindQuotationLine(st, big ? QByteArray("QBIG") : key("Q", i / 10), big ? i - kLines + 1 : i % 10 + 1, big ? i - kLines : i);
        if (!big && i % 80 == 0)
            text(st, 3, "HOT"); // 5,000 quoted lines
    });
    benchdata::insertRows(db, benchdata::kContractHeaderSql, kLines / 10 + 1, [](sqlite3_stmt *st, int i) {
        benchdata::bindContractHeader(st, i == kLines / 10 ? QByteArray("EBIG") : key("E", i), "出口合同", "C1", QByteArray(), "USD", 6.8);
    });
    benchdata::insertRows(db, benchdata::kContractLineSql, kLines + kBig, [](sqlite3_stmt *st, int i) {
        const bool big = i >= kLines;
        benchdata::bindContractLine(st, big ? QByteArray("EBIG") : key("E", i / 10), big ? i - kLines + 1 : i % 10 + 1, big ? i - kLines : i, 2.5);
        if ((!big && i % 200 == 0) || i == kLines)
            text(st, 3, "HOT"); // 2,000 contracted lines, and the big contract's first
    });
    sqlite3_exec(db, "update contract set rate=8, usdrate1=1, frtway='体积', frate=100, irate=0.3 where cntr_id='EBIG'", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "update cdetails set gcprice=8.5 where cntr_id='EBIG'", nullptr, nullptr, nullptr);
    benchdata::insertRows(db, "insert into document (invoice_id, salesman, depart, cust_id, shipment) values (?, 'admin', '总经理室', 'C1',"
                              " '2024-04-05 00:00:00')",
                          kShipped / 10, [](sqlite3_stmt *st, int i) { text(st, 1, key("V", i)); });
    benchdata::insertRows(db, "insert into details (invoice_id, gsitem, description, unitprice, quantity, amount) values (?, ?,"
                              " 'Plush bear', 1.5, 10, 15)",
                          kShipped, [](sqlite3_stmt *st, int i) {
                              text(st, 1, key("V", i / 10));
                              text(st, 2, i % 100 == 0 ? QByteArray("HOT") : key("G", i % 100000)); // 2,000 shipped lines
                          });
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A step that runs no SQL of its own, beside its in-memory floor: a plain loop over the same
// values of the same rows.
void printInMemory(const char *step, double took, double floor, const char *floorIs)
{
    printf("  %-50s %9.1f ms   in-memory floor %5.1f ms (%s)   %.2fx\n", step, took, floor, floorIs, floor > 0 ? took / floor : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    kBig = std::max(1, start.count(1, kBig));
    if (!start.generate(fill))
        return 1;
    printf("Price windows: %d document lines, HOT on 5,000 + 2,000 + 2,000; data generated in %.0f ms\n", 2 * kLines + kShipped,
           start.generated.fillMs);
    benchdata::BenchModules m;
    if (!start.modules(m, {Right::caigou, Right::xiaoshou}))
        return 1;
    bench::Target &database = start.database;
    double took = 0, floor = 0;
    int statements = 0;

    auto *contract = bench::openEditor<contracts::TfrmContractEdit>(database, m.db, 4, QStringLiteral("EBIG"), &took, &floor, &statements);
    if (!contract)
        return 1;
    bench::printStep(qPrintable(QStringLiteral("contract editor opened (%L1 lines)").arg(kBig)), took, floor, statements);
    Dataset *lines = contract->lineGrid()->dataset();
    quotations::TfrmCalculatePrice *calc = nullptr;
    double builtMs = 0;
    took = database.measure(m.db, [&] {
        QElapsedTimer t;
        t.start();
        calc = new quotations::TfrmCalculatePrice(contract, {.spec = &quotations::contractCalculator(), .header = contract->master(),
                                                             .lines = lines, .viewScope = 1, .purchase = true, .sales = true});
        builtMs = double(t.nsecsElapsed()) / 1e6;
        calc->show();
        QCoreApplication::processEvents();
    }, &floor, &statements);
    // The window reads nothing to open (the statement recorded is the editor's, run as the
    // window shows): its work is the tick and trim of the lines the editor holds and the first
    // paint. Its floor is what the editor read to hold those lines, the same SQL through the
    // database's own library.
    {
        int read = 0;
        const double linesRead = database.floor(QStringLiteral("select * from cdetails where cntr_id=:cntr_id order by item"),
                                                {{QStringLiteral("cntr_id"), QStringLiteral("EBIG")}}, -1, &read);
        bench::printStep(qPrintable(QStringLiteral("calculator opened (floor: the %L1 lines' read)").arg(kBig)), took, linesRead, 1);
        printf("    (the window itself reads nothing; recorded: %d statements, their replay %.1f ms)\n", statements, floor);
        printf("    of which the lines ticked and trimmed and the window built %.1f ms, shown and painted %.1f ms\n", builtMs, took - builtMs);
    }
    for (int tab = 0; tab < 3; ++tab) {
        took = database.measure(m.db, [&] {
            if (tab == 0)
                calc->pages()->setCurrentIndex(1);
            else
                calc->historyTabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
        }, &floor, &statements);
        const QString what = calc->historyTabs()->tabText(tab) + QStringLiteral(" (%1 rows)").arg(calc->historyRows(tab)->recordCount());
        bench::printStep(qPrintable(what), took, floor, statements);
    }
    took = database.measure(m.db, [&] {
        quotations::applyCalculatedPrices(*contract->master(), *lines, quotations::contractCalculator());
        QCoreApplication::processEvents();
    }, &floor, &statements);
    {
        // Its floor: every line's figures as the lines' rule gives them read in a loop, the
        // freight and insurance summed, the price taken where ticked.
        QElapsedTimer t;
        t.start();
        const auto index = [&](const char *field) { return lines->fieldIndex(QLatin1String(field)); };
        const int ticked = index("update_new"), quantity = index("quantity"), freight = index("freight"), premium = index("premium"),
                  price = index("price"), qtyctn = index("qtyctn"), gcprice = index("gcprice"), measctn = index("measctn");
        double total = 0, prices = 0;
        for (int i = 0, n = lines->recordCount(); i < n; ++i) {
            const double q = lines->valueAt(i, quantity).toDouble();
            total += q * lines->valueAt(i, freight).toDouble() + q * lines->valueAt(i, premium).toDouble();
            if (lines->valueAt(i, ticked).toBool() && lines->valueAt(i, qtyctn).toDouble() != 0 && lines->valueAt(i, gcprice).toDouble() != 0
                && lines->valueAt(i, measctn).toDouble() != 0)
                prices += lines->valueAt(i, price).toDouble();
        }
        (void)total;
        (void)prices;
        printInMemory(qPrintable(QStringLiteral("\"计算\" on %L1 ticked lines").arg(kBig)), took, double(t.nsecsElapsed()) / 1e6, "the lines' figures read in a loop");
        if (statements > 0)
            printf("    (%d statements, their replay %.1f ms)\n", statements, floor);
        printf("    the step sets each ticked line's price, runs its line rules and holds the post for the save\n");
    }
    calc->reject();
    delete calc;
    took = database.measure(m.db, [&] { contract->save(); }, &floor, &statements);
    bench::printStep("contract saved", took, floor, statements);

    quotations::CheckRules rules;
    rules.change = rules.freight = rules.insurance = true;
    rules.changePercent = QStringLiteral("5");
    rules.perContainer = QStringLiteral("1500");
    rules.containers = QStringLiteral("2");
    rules.premiumPercent = QStringLiteral("0.3");
    rules.totalVolume = 5400;
    double checkMs = 0;
    // The lines the editor holds before the check (read since its save); the check reads the rest.
    const int held = lines->fetchedCount();
    took = database.measure(m.db, [&] {
        QElapsedTimer t;
        t.start();
        QVector<quotations::CheckRow> rows = quotations::checkRowsOf(*lines, QStringLiteral("quantity"));
        quotations::runPriceCheck(rows, rules);
        checkMs = double(t.nsecsElapsed()) / 1e6;
        DbError err;
        quotations::applyCheckedPrices(*lines, rows, &err);
    }, &floor, &statements);
    const double checkTook = took;
    // The check's floor: its own SQL, the read of the lines the editor did not hold yet (the
    // same statement as the editor's, past the rows it held), through the database's own
    // library; and a plain loop over the same values of the same rows (the values held, the
    // change, the container freight by volume, the insurance, rounded).
    {
        int read = 0;
        const double rest = database.floor(QStringLiteral("select * from cdetails where cntr_id=:cntr_id order by item limit %1 offset %2")
                                               .arg(kBig)
                                               .arg(held),
                                           {{QStringLiteral("cntr_id"), QStringLiteral("EBIG")}}, -1, &read);
        QElapsedTimer t;
        t.start();
        const auto index = [&](const char *field) { return lines->fieldIndex(QLatin1String(field)); };
        const int gsitem = index("gsitem"), quantityField = index("quantity"), length = index("length"), width = index("width"),
                  height = index("height"), packnum = index("packnum"), unitprice = index("unitprice");
        const auto at = [&](int row, int field) { return lines->valueAt(row, field).toDouble(); };
        const int n = lines->recordCount();
        std::vector<double> prices;
        prices.reserve(size_t(n));
        const double rate = 1500.0 * 2 / rules.totalVolume;
        for (int i = 0; i < n; ++i) {
            (void)lines->valueAt(i, gsitem).toString();
            const double quantity = at(i, quantityField);
            const double meas = at(i, length) * 0.01 * at(i, width) * 0.01 * at(i, height) * 0.01 * at(i, packnum);
            double price = at(i, unitprice) * 1.05;
            if (quantity != 0)
                price += std::round(meas * rate / quantity * 1e4) / 1e4;
            price += std::round(price * 1.1 * 0.003 * 1e4) / 1e4;
            prices.push_back(std::round(price * 100) / 100);
        }
        const double loop = double(t.nsecsElapsed()) / 1e6;
        printf("  %-50s %9.1f ms   floor %5.1f ms (its read of %d lines %.1f ms + the prices in a plain loop %.1f ms)   %.2fx\n",
               qPrintable(QStringLiteral("price check of %L1 lines").arg(kBig)), checkTook, rest + loop, read, rest, loop, checkTook / (rest + loop));
        printf("    (%d statements on the editor's connection, the transaction's begin and commit: the contract's lines are held for"
               " its save; the %d lines the editor has not read since its save come from its read)\n",
               statements, read);
        printf("  %-50s %9.1f ms\n", "  the check (rows read, prices worked out)", checkMs);
        printf("  %-50s %9.1f ms   (each changed line's price set, its line rules run, posts held)\n", "  the prices put into the lines",
               checkTook - checkMs);
    }
    contract->closeWithoutSaving();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto *quote = bench::openEditor<quotations::TfrmPriceEdit>(database, m.db, 2, QStringLiteral("QBIG"), &took, &floor, &statements);
    if (!quote)
        return 1;
    bench::printStep(qPrintable(QStringLiteral("quotation editor opened (%L1 lines)").arg(kBig)), took, floor, statements);
    Dataset *quoteLines = quote->lineGrid()->dataset();
    QList<bool> every(24, true);
    bench::resetPeakMemory();
    const double before = bench::residentMiB();
    bool done = false;
    took = database.measure(m.db, [&] {
        HeldLines held(*quoteLines, HeldLines::CatalogueLooksUp);
        quotations::tickAllLines(*quoteLines);
        DbError err;
        done = quotations::refreshFromCatalogue(*quoteLines, held, quotations::refreshPlan(every, true, QStringLiteral("QBIG")), {}, &err)
               == quotations::RefreshOutcome::Done;
        if (!done)
            fprintf(stderr, "refresh: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
    }, &floor, &statements);
    bench::printStep(qPrintable(QStringLiteral("refresh of %L1 lines, every box, pictures").arg(kBig)), took, floor, statements);
    printf("  peak memory %.0f MiB (resident before %.0f MiB)\n", bench::peakMemoryMiB(), before);
    quote->closeWithoutSaving();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done ? 0 : 1;
}
