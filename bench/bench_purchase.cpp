// The purchase contract editor on generated data of realistic size: a purchase contract of
// 2,000 lines serving an export contract of 2,000 lines, among a million contract lines.
// Measures opening the editor to a usable window (first and again, each beside the floor of
// its statements), one activation (footers, export prices, CalculateCost with the export
// contract), "获取对应出口合同关联行号" against the same matching as one query through the
// database's C library, the save with generated marks and the link stamp on every line
// (against its statements replayed through the C library), and deleting the contract with its
// side rows and the freeing of its export lines.
//
//   bench_purchase [--pg] [other contracts of 2 lines] [lines of the two big contracts] [warm opens]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "contracts/purchase/purchaseedit.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"

#include <QApplication>

using namespace kv;
using namespace benchdata;

namespace {

const char *kExport = "EX'BIG";
const char *kPurchase = "PC'BIG";

void fill(const QString &file, int contracts, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, kContractHeaderSql, contracts, [](sqlite3_stmt *st, int i) {
        bindContractHeader(st, key(i % 2 ? "EC" : "PC", i), i % 2 ? "出口合同" : "购货合同", key("F", i % 20000), QByteArray(), "USD", 6.8);
    });
    insertRows(db, kContractHeaderSql, 1, [](sqlite3_stmt *st, int) { bindContractHeader(st, kExport, "出口合同", "C0000001", QByteArray(), "USD", 6.8); });
    insertRows(db, kContractHeaderSql, 1, [](sqlite3_stmt *st, int) { bindContractHeader(st, kPurchase, "购货合同", "F0000001", kExport, "RMB", 1); });
    insertRows(db, kContractLineSql, contracts * 2, [](sqlite3_stmt *st, int i) {
        bindContractLine(st, key(i / 2 % 2 ? "EC" : "PC", i / 2), i % 2 + 1, i, 1.25);
    });
    insertRows(db, kContractLineSql, lines, [](sqlite3_stmt *st, int i) { bindContractLine(st, kExport, i + 1, i, 1.25 + i % 7); });
    insertRows(db, kContractLineSql, lines, [](sqlite3_stmt *st, int i) { bindContractLine(st, kPurchase, i + 1, i, 6.5 + i % 5); });
    // The purchase contract's marks: a front mark of three rows.
    sqlite3_exec(db, "INSERT INTO cntrmark (cntr_id, leibie, xh, description, category) VALUES"
                     " ('PC''BIG', 1, '1', 'MADE IN CHINA', '无'), ('PC''BIG', 1, '2', 'ITEM NO.', '公司货号'),"
                     " ('PC''BIG', 1, '3', 'C/NO.', '件数'), ('PC''BIG', 2, '1', 'MEAS:', '长X宽X高')",
                 nullptr, nullptr, nullptr);
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int contracts = start.count(1, 498000);
    const int lines = start.count(2, 2000);
    const int warmOpens = std::max(1, start.count(3, 1));
    if (!start.generate([&](const QString &file) { fill(file, contracts, lines); }))
        return 1;
    QElapsedTimer t;
    printf("data: %d contracts of 2 lines and two of %d lines (%d contract lines), generated in %.0f ms\n", contracts, lines,
           contracts * 2 + lines * 2, start.generated.fillMs);

    BenchModules m;
    if (!start.modules(m, {Right::caigou, Right::xiaoshou, Right::yingkui}))
        return 1;

    // Opened, closed and opened again: the opens after the first are warm, each beside its floor.
    auto *ed = bench::openEditorRuns<contracts::TfrmPurchaseEdit>(
        database, m.db, 5, QString::fromUtf8(kPurchase), 1 + warmOpens,
        [](int run, contracts::TfrmPurchaseEdit *opened, double took, double floor, int statements) {
            printf("open the editor on %d lines (loads, first activation, shown), %s: %.1f ms   floor %.1f ms (%d statements)   %.2fx\n",
                   opened->lineGrid()->dataset()->recordCount(), run ? "again" : "first", took, floor, statements,
                   floor > 0 ? took / floor : 0.0);
        });
    if (!ed)
        return 1;
    Dataset *details = ed->lineGrid()->dataset();

    t.restart();
    ed->activate();
    QApplication::processEvents();
    printf("one activation (footers, export prices, CalculateCost):       %.1f ms\n", ms(t));

    t.restart();
    ed->linkExportLines();
    QApplication::processEvents();
    const double linkMs = ms(t);
    int read = 0;
    const double linkFloor = database.floor(
        QStringLiteral("select p.id, min(e.id) from cdetails p inner join cdetails e on e.cntr_id=:w"
                       " and lower(trim(e.gsitem))=lower(trim(p.gsitem)) and lower(trim(e.khitem))=lower(trim(p.khitem))"
                       " and e.order_id=trim(p.order_id) where p.cntr_id=:p group by p.id"),
        {{QStringLiteral("w"), QString::fromUtf8(kExport)}, {QStringLiteral("p"), QString::fromUtf8(kPurchase)}}, -1, &read);
    printf("获取对应出口合同关联行号 (%d lines):                           %.1f ms; one matching query, C library: %.1f ms (%d rows)\n",
           lines, linkMs, linkFloor, read);

    details->moveTo(10);
    details->edit();
    details->setValue(QStringLiteral("color"), QStringLiteral("RED"));
    details->post();
    double floor = 0;
    int statements = 0;
    bool saved = false;
    const double saveMs = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
    printf("save with marks and stamp on every line (%d statements):       %.1f ms%s; replayed: %.1f ms\n", statements, saveMs,
           saved ? "" : " FAILED", floor);

    const double deleteMs = database.measure(m.db, [&] {
        ed->deleteContract();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }, &floor, &statements);
    printf("delete the contract, side rows, export lines freed (%d statements): %.1f ms%s; replayed: %.1f ms\n", statements, deleteMs,
           contracts::TfrmPurchaseEdit::instance() ? " (still open)" : "", floor);
    return 0;
}
