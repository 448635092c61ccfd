// Report engine speed: lays out and writes to PDF a 500-line invoice with a picture on every
// line and a 5,000-line list, the first time and a second time, and sets each beside the time
// that QPdfWriter alone needs to draw the same items at the same places (texts in their fonts,
// the pictures decoded from their bytes, lines and frames: the floor that any engine on Qt
// pays), and prints the process's peak memory during each run. The rows come from the
// database through datasets, as the print hub gives them: SQLite, or (--pg) the tests' server.
//
//   bench_report [--pg] [output folder]      (default: the system's temporary folder)
#include "benchdb.h"
#include "benchpdffloor.h"
#include "data/engine/dataset.h"
#include "printing/reportdatasetsource.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv::report;

namespace {

// Measures are millimetres: A4 is 210 wide, the side margins take 30, and the six columns fill the
// remaining 180 (26 + 70 + 26 + 18 + 18 + 22). The empty framed text draws the photo cell's
// border, and the picture sits 1 mm inside it. The part after the bar in a field is its number
// format. The same SUM stands in the data footer for the whole invoice and in the page footer for
// one page. The names frDBDocument and frDBDetails must match those bound in main.
const char *kInvoice = R"(<report name="bench_invoice" fontSize="9">
  <page size="A4" margins="15,12,15,12"/>
  <pageHeader height="10">
    <text x="0" y="0" width="120" height="6" bold="true">KORVALIS TRADING CO., LTD. 科瓦利斯贸易有限公司</text>
    <text x="120" y="0" width="60" height="6" align="right">第 [PAGE] 页 / 共 [PAGES] 页</text>
  </pageHeader>
  <reportTitle height="16">
    <text x="0" y="0" width="180" height="9" fontSize="16" bold="true" align="center">商业发票 COMMERCIAL INVOICE</text>
    <text x="0" y="10" width="180" height="5">No.: [frDBDocument.invoice_id]   To: [frDBDocument.cust_name]</text>
  </reportTitle>
  <masterData link="frDBDetails" height="20">
    <columnHeader height="7">
      <text x="0" y="0" width="26" height="7" frame="all" bold="true" align="center">货号 Item</text>
      <text x="26" y="0" width="70" height="7" frame="all" bold="true" align="center">品名 Description</text>
      <text x="96" y="0" width="26" height="7" frame="all" bold="true" align="center">图片 Photo</text>
      <text x="122" y="0" width="18" height="7" frame="all" bold="true" align="center">数量 Qty</text>
      <text x="140" y="0" width="18" height="7" frame="all" bold="true" align="center">单价 Price</text>
      <text x="158" y="0" width="22" height="7" frame="all" bold="true" align="center">金额 Amount</text>
    </columnHeader>
    <text x="0" y="0" width="26" height="20" frame="all">[frDBDetails.com_id]</text>
    <text x="26" y="0" width="70" height="20" frame="all" stretch="true">[frDBDetails.description]</text>
    <text x="96" y="0" width="26" height="20" frame="all"></text>
    <picture x="97" y="1" width="24" height="18" field="frDBDetails.photo"/>
    <text x="122" y="0" width="18" height="20" frame="all" align="right">[frDBDetails.qty|#,0]</text>
    <text x="140" y="0" width="18" height="20" frame="all" align="right">[frDBDetails.price|#,0.00]</text>
    <text x="158" y="0" width="22" height="20" frame="all" align="right">[frDBDetails.amount|#,0.00]</text>
    <dataFooter height="8">
      <text x="122" y="1" width="58" height="6" bold="true" align="right">TOTAL: [SUM(frDBDetails.amount)|#,0.00]</text>
    </dataFooter>
  </masterData>
  <pageFooter height="7">
    <text x="0" y="1" width="180" height="5">本页小计 Page total: [SUM(frDBDetails.amount)|#,0.00]</text>
  </pageFooter>
</report>)";

// Landscape A4 leaves 297 - 20 = 277 mm, which the five columns fill exactly (40 + 30 + 120 + 40 +
// 47). Without pictures or stretching texts, the load is the sheer number of items: 5,000 rows of
// five texts make 25,000, besides headers and footers.
const char *kList = R"(<report name="bench_list" fontSize="8">
  <page size="A4" orientation="landscape" margins="10,10,10,10"/>
  <pageHeader height="8">
    <text x="0" y="0" width="200" height="6" bold="true">出运明细 Shipment list</text>
    <text x="200" y="0" width="77" height="6" align="right">[PAGE] / [PAGES]</text>
  </pageHeader>
  <masterData link="RMDBYwhz" height="5">
    <columnHeader height="6">
      <text x="0" y="0" width="40" height="6" frame="b" bold="true">发票号 Invoice</text>
      <text x="40" y="0" width="30" height="6" frame="b" bold="true">日期 Date</text>
      <text x="70" y="0" width="120" height="6" frame="b" bold="true">客户 Customer</text>
      <text x="190" y="0" width="40" height="6" frame="b" bold="true" align="right">数量 Qty</text>
      <text x="230" y="0" width="47" height="6" frame="b" bold="true" align="right">金额 Amount</text>
    </columnHeader>
    <text x="0" y="0" width="40" height="5">[RMDBYwhz.invoice_id]</text>
    <text x="40" y="0" width="30" height="5">[RMDBYwhz.shipment]</text>
    <text x="70" y="0" width="120" height="5">[RMDBYwhz.cust_name]</text>
    <text x="190" y="0" width="40" height="5" align="right">[RMDBYwhz.qty|#,0]</text>
    <text x="230" y="0" width="47" height="5" align="right">[RMDBYwhz.amount|#,0.00]</text>
  </masterData>
  <pageFooter height="6">
    <text x="190" y="1" width="87" height="5" align="right">Page total [SUM(RMDBYwhz.amount)|#,0.00]</text>
  </pageFooter>
</report>)";

// Makes a small JPEG that differs for each i, so that no picture can stand in for another by
// having equal bytes. It draws text and therefore needs the QApplication that main creates before
// filling the tables.
QByteArray photo(int i)
{
    QImage img(320, 240, QImage::Format_RGB32);
    // The remainder keeps the hue within the 0 to 359 that fromHsv accepts: i = 10 gives 370 % 360
    // = 10. As 37 and 360 share no factor, a hue returns only after 360 pictures; the number drawn
    // below still tells those apart.
    img.fill(QColor::fromHsv((i * 37) % 360, 120, 220));
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawEllipse(40 + i % 60, 30, 200, 160);
    p.drawText(20, 220, QStringLiteral("Photo %1").arg(i));
    // The painter must let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return bytes;
}

// Both passes use the same engine and the same bound data, but each starts with an empty
// PreparedReport, so the second shows what a repeated print costs once the engine and Qt have done
// their first-time work. An error ends this report only; main carries on with the next.
void run(const char *name, ReportEngine &engine, const QString &dir)
{
    for (int pass = 1; pass <= 2; ++pass) {
        QString err;
        PreparedReport r;
        // Without the reset, the second pass would report at least the peak of the first.
        bench::resetPeakMemory();
        QElapsedTimer t;
        t.start();
        if (!engine.prepare(&r, &err)) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(err));
            return;
        }
        const double layoutMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // The name doubles as file name and is read as Latin-1, so keep it to plain characters.
        // The second pass overwrites the first one's PDF.
        const QString pdf = QDir(dir).filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(name)));
        if (!writePdf(r, pdf, &err)) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(err));
            return;
        }
        const double pdfMs = double(t.nsecsElapsed()) / 1e6;
        // Read before the floor is drawn, so that the floor's own memory does not count towards
        // the engine's peak.
        const double peak = bench::peakMemoryMiB();
        // Draws from the finished layout in r, and so has no layout work of its own. The printed
        // ratio sets layout plus PDF against it: 300 ms and 500 ms beside a floor of 400 ms give
        // 2.00x.
        const double plainMs = bench::pdfFloorMs(r, QDir(dir).filePath(QStringLiteral("%1_plain.pdf").arg(QString::fromLatin1(name))));
        const double total = layoutMs + pdfMs;
        std::printf("%-22s %s PDF %5d pages  layout %8.1f ms  pdf %8.1f ms  total %8.1f ms   "
                    "floor (QPdfWriter drawing the items) %8.1f ms  %.2fx   peak memory %6.1f MiB\n",
                    name, pass == 1 ? "first " : "second", r.pageCount(), layoutMs, pdfMs, total, plainMs, total / plainMs, peak);
    }
}

// The invoice's lines and the list's rows in tables of their own.
bool fill(const kv::Db &db)
{
    // Binary data is the one column type the two databases name differently; the other types in
    // these tables are accepted by both.
    const bool pg = db.isServer();
    const QString blob = pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    if (!db.exec(QStringLiteral("CREATE TABLE bench_lines (com_id varchar(20), description varchar(200), qty integer, "
                                "price double precision, amount double precision, photo %1)").arg(blob))
        || !db.exec(QStringLiteral("CREATE TABLE bench_list (invoice_id varchar(20), shipment varchar(20), "
                                   "cust_name varchar(100), qty integer, amount double precision)")))
        return false;
    // One transaction holds all 5,500 inserts, as a commit for each would mostly measure patience
    // with the disk. The rows count only once the commit at the end succeeds, and its result is
    // what the caller gets.
    kv::Transaction tx(db);
    for (int i = 0; i < 500; ++i) {
        // A different picture on every line.
        if (!db.exec(QStringLiteral("INSERT INTO bench_lines VALUES (:c, :d, :q, :p, :a, :photo)"),
                     {{QStringLiteral("c"), QStringLiteral("KV-%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                      {QStringLiteral("d"), QStringLiteral("陶瓷马克杯，带手柄 Ceramic mug with handle, %1 ml").arg(200 + i % 300)},
                      {QStringLiteral("q"), (i % 40 + 1) * 12}, {QStringLiteral("p"), 1.25 + i % 7},
                      {QStringLiteral("a"), (i % 40 + 1) * 12 * (1.25 + i % 7)}, {QStringLiteral("photo"), photo(i)}}))
            return false;
    }
    for (int i = 0; i < 5000; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO bench_list VALUES (:i, :s, :c, :q, :a)"),
                     {{QStringLiteral("i"), QStringLiteral("INV%1").arg(i + 1, 6, 10, QLatin1Char('0'))},
                      {QStringLiteral("s"), QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate)},
                      {QStringLiteral("c"), QStringLiteral("客户 Customer %1 贸易有限公司").arg(i % 250)},
                      {QStringLiteral("q"), i % 900 + 10}, {QStringLiteral("a"), (i % 900 + 10) * 3.75}}))
            return false;
    }
    return tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which chooses its platform plugin when it is constructed.
    benchdata::offscreenUnlessSet();
    // The flag has to be out of the argument list by the time argv[1] is read as the output
    // folder.
    const bool server = bench::takeFlag(argc, argv, "--pg");
    QApplication app(argc, argv);
    // The PDFs are left here after the run, unlike the SQLite file, which lies in the temporary
    // folder below and goes with it.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir data;
    bench::ServerCopy copy;
    kv::DbError dbErr;
    // Declared after the folder and the server copy, and therefore destroyed before them: the
    // connection closes while its database still exists. Keep this order.
    std::optional<kv::Db> db;
    if (server) {
        QString why;
        if (!copy.make({}, {}, &why)) {
            std::fprintf(stderr, "server: %s\n", qPrintable(why));
            return 1;
        }
        db = kv::Db::openServer(QStringLiteral("bench"), copy.settings(), &dbErr);
    } else {
        db = kv::Db::openSqlite(QStringLiteral("bench"), data.filePath(QStringLiteral("report.db")), &dbErr);
    }
    // The order of the two tests matters: db is empty when opening failed, and fill may only be
    // given a real connection.
    if (!db || !fill(*db)) {
        std::fprintf(stderr, "database: %s %s\n", qPrintable(dbErr.message), qPrintable(dbErr.cause));
        return 1;
    }
    std::printf("database: %s\n", server ? "PostgreSQL" : "SQLite");
    {
        ReportEngine e;
        QString err;
        if (!e.loadTemplateText(QString::fromUtf8(kInvoice), QStringLiteral("bench_invoice"), {}, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        // Values go by position, so the row must follow the order of the field names. The report
        // title uses both fields, and one row is enough for it.
        auto head = std::make_shared<MemoryDataSource>(QStringList{"invoice_id", "cust_name"});
        head->addRow(QVariantList{"INV2024-0815", QStringLiteral("ACME Import GmbH 艾克米进口")});
        kv::Dataset lines(*db, QStringLiteral("lines"));
        // The order is stated because SQL promises none without it, and both databases should lay
        // out the same pages.
        lines.setSql(QStringLiteral("select * from bench_lines order by com_id"));
        // Called before run starts its timer, so opening the dataset is not part of the layout
        // time.
        lines.open();
        e.bind(QStringLiteral("frDBDocument"), head);
        // The first argument is the link name in the template. The source gets the address of
        // lines and does not own it, so the dataset must stay alive throughout run.
        e.bind(QStringLiteral("frDBDetails"), std::make_shared<DatasetSource>(&lines));
        run("invoice_500_pictures", e, dir);
    }
    {
        // A fresh engine in a scope of its own: the invoice's engine and dataset are gone by now
        // and do not weigh on the list's peak memory.
        ReportEngine e;
        QString err;
        if (!e.loadTemplateText(QString::fromUtf8(kList), QStringLiteral("bench_list"), {}, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        kv::Dataset rows(*db, QStringLiteral("rows"));
        rows.setSql(QStringLiteral("select * from bench_list order by invoice_id"));
        rows.open();
        // The list has no document header, so this is its only source; the name must equal the
        // link of its masterData.
        e.bind(QStringLiteral("RMDBYwhz"), std::make_shared<DatasetSource>(&rows));
        run("list_5000_lines", e, dir);
    }
    return 0;
}
