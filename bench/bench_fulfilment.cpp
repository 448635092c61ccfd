// The fulfilment windows' queries and the thumbnails on generated data of realistic size:
// contracts in pairs (export contract CK<k> and purchase contract GH<k> bought for it), five
// lines each, and two shipping lines per purchase line matching it by all five keys.
//   - TfrmCntrExecute1 ("出运情况" of a purchase contract: the five-key join) and TfrmBeiHuo
//     (the purchase contracts of an export contract with their lines) and TfrmCntrExecute:
//     the first screen as the window reads it, beside the same SQL through the database's C
//     library;
//   - "生成小图片": thumbnails per second over commodities with a 600 × 400 photo, beside the
//     decoding and encoding through the picture layer's libjpeg-turbo alone, with peak memory.
//
//   bench_fulfilment [--pg] [contracts] [thumbnails]     (defaults 200,000 and 10,000)
#include "app/install.h"
#include "benchdb.h"
#include "benchpictures.h"
#include "benchcounter.h"
#include "benchstart.h"
#include "contracts/fulfilment/fulfilment.h"
#include "data/session.h"
#include "masterdata/catalogue/selectionwork.h"
#include "platform/picture/picture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;

namespace {

using namespace benchdata;

// Pair k: CK<k> and GH<k> (contract i = 2k, 2k+1); contract line j of pair k has the number
// 5k+j; shipping line i ships line i % lines, five to a document.
bool fill(const Db &db, int contracts)
{
    const int pairs = contracts / 2, lines = pairs * 5;
    const QByteArray item = "'SP'||printf('%06d', (i/2)%50000)";
    const QByteArray line = QByteArray::number(lines);
    db.exec(QStringLiteral("BEGIN"));
    const bool ok =
        counterRows(db, 2 * pairs, "INSERT INTO contract (cntr_id, cntr_type, cust_id, wxht, sdate, amount, curency)",
                 "CASE i%2 WHEN 0 THEN 'CK' ELSE 'GH' END||printf('%07d', i/2), CASE i%2 WHEN 0 THEN '出口合同' ELSE '购货合同' END,"
                 " CASE i%2 WHEN 0 THEN 'C'||(i%1000) ELSE 'S'||(i%1000) END, CASE i%2 WHEN 1 THEN 'CK'||printf('%07d', i/2) END,"
                 " date('2024-03-01', '+'||(i%900)||' days')||' 00:00:00', 1250, 'USD'")
        && counterRows(db, 2 * lines, "INSERT INTO cdetails (cntr_id, item, xvhao, gsitem, khitem, description, quantity, unitprice, amount, unit, punit)",
                    "CASE i%2 WHEN 0 THEN 'CK' ELSE 'GH' END||printf('%07d', i/10), (i/2)%5+1, i/2, " + item
                        + ", 'K'||(i/2), 'Plush toy bear', 100, 2.5, 250, 'PCS', 'PCS'")
        && counterRows(db, 2 * pairs, "INSERT INTO document (invoice_id, shipment, cust_id, 报关金额总计, freight, premium)",
                    "'FP'||printf('%07d', i), date('2024-02-01', '+'||(i%900)||' days')||' 00:00:00', 'C'||(i%1000), 750, 12.5, NULL")
        && counterRows(db, 2 * lines, "INSERT INTO details (invoice_id, item, order_id, ps_id, xvhao, gsitem, supplier_id, quantity, unit, amount, 报关金额)",
                    "'FP'||printf('%07d', i/5), i%5+1, 'CK'||printf('%07d', (i%" + line + ")/5), 'GH'||printf('%07d', (i%" + line
                        + ")/5), i%" + line + ", 'SP'||printf('%06d', (i%" + line + ")%50000), 'S'||((((i%" + line
                        + ")/5)*2+1)%1000), 50, 'PCS', 150, 150")
        && counterRows(db, 2 * pairs, "INSERT INTO warehouse (bianhao, cntr_id, cust_id, wdate)",
                    "'RK'||printf('%07d', i), 'GH'||printf('%07d', i/2), 'S'||(i%1000), date('2024-03-01', '+'||(i%900)||' days')")
        && counterRows(db, 2 * pairs, "INSERT INTO whdetails (bianhao, gsitem, quantity, amount)", "'RK'||printf('%07d', i), 'SP', 100, 250")
        && counterRows(db, 2000, "INSERT INTO customer (cust_id, customer, brief)", "CASE i%2 WHEN 0 THEN 'C' ELSE 'S' END||(i/2), 'Name '||i, 'B'||i")
        && counterRows(db, 50000, "INSERT INTO commodity (bianhao, commodity)", "'SP'||printf('%06d', i), 'Plush toy '||i");
    // The indexes the program's schema gives these lookups are part of createDatabase.
    db.exec(QStringLiteral("COMMIT"));
    db.exec(QStringLiteral("ANALYZE"));
    return ok;
}

void thumbnails(const Db &db, int count)
{
    const QByteArray photo = photoJpeg(600, 400);
    db.exec(QStringLiteral("BEGIN"));
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("TH%1").arg(i, 6, 10, QLatin1Char('0'));
        keys << key;
        db.exec(QStringLiteral("insert into photo (bianhao, photo) values (:k, :p)"), {{QStringLiteral("k"), key}, {QStringLiteral("p"), photo}});
    }
    db.exec(QStringLiteral("COMMIT"));
    bench::resetPeakMemory();
    const double before = bench::residentMiB();
    QElapsedTimer t;
    t.start();
    const catalogue::WorkResult r = catalogue::makeThumbnails(db, keys, nullptr);
    const double took = ms(t);
    const double peak = bench::peakMemoryMiB() - before;
    // The floor: decoding and encoding alone, no database.
    const int rounds = std::min(count, 500);
    t.restart();
    for (int i = 0; i < rounds; ++i)
        picture::thumbnailJpeg(picture::decodePicture(photo).image);
    const double floorEach = ms(t) / rounds;
    printf("  生成小图片 %d commodities: %.1f ms, %.0f per second (%d done)   decode+encode alone %.0f per second   %.2fx"
           "   peak memory %.1f MiB over %.1f MiB\n",
           count, took, count / (took / 1000), r.done, 1000 / floorEach, took / (floorEach * count), peak, before);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Target database(argc, argv);
    auto size = [&](int i, int fallback) { return argc > i ? atoi(argv[i]) : fallback; };
    const int contracts = size(1, 200000), thumbs = size(2, 10000);
    benchdata::offscreenUnlessSet();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DbError err;
    const QString file = dir.filePath(QStringLiteral("business.db"));
    double generatedMs = 0;
    if (!generateDatabase(file, [&](const Db &db) { return fill(db, contracts); }, &generatedMs))
        return 1;
    printf("generated %d contracts with %d lines, %d shipping lines in %.0f ms\n", contracts, contracts * 5, contracts * 5, generatedMs);
    auto db = database.open(file);
    if (!db)
        return 1;
    session().PersonRights.fill(true);
    installKinds();
    const QString middle = QStringLiteral("%1").arg(contracts / 4, 7, 10, QLatin1Char('0'));
    printf("first screen of the fulfilment windows (%s):\n", database.kind());
    bench::listFirstScreen(database, *db, "TfrmCntrExecute1 出运情况 (five keys)", contracts::purchaseShipments(QStringLiteral("GH") + middle));
    bench::listFirstScreen(database, *db, "TfrmCntrExecute1 进仓情况", contracts::purchaseReceipts(QStringLiteral("GH") + middle));
    bench::listFirstScreen(database, *db, "TfrmBeiHuo", contracts::stocking(QStringLiteral("CK") + middle));
    bench::listFirstScreen(database, *db, "TfrmCntrExecute", contracts::exportShipments(QStringLiteral("CK") + middle));
    thumbnails(*db, thumbs);
    return 0;
}
