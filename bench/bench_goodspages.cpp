// The goods lists and summary pages on generated data of realistic size: contracts (export and
// purchase contracts in pairs, the purchase contract bought for the export contract), five
// lines each, one shipping document per export contract with five lines matching the purchase
// lines by all five keys, a delivery row per purchase-contract line, a commodity picture for
// every tenth item, and per document a goods payment, the proceeds and a cost sheet. For every
// page (104 and 600 in both forms of showgh) and for every search of these pages (one text
// criterion ticked): the first screen as the grid reads it, beside the
// first rows of the same SQL through the database's C library; for every page its last row
// beside the whole query through the C library; and the goods lists with thumbnails scrolled
// to their end in a grid, the thumbnails of each screen read, with the process's peak memory.
//
//   bench_goodspages [--pg] [contracts] [pictures]     (defaults 200,000 and 100,000)
#include "app/install.h"
#include "benchdb.h"
#include "benchmodules.h"
#include "benchcounter.h"
#include "benchstart.h"
#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "lists/pagedescriptor.h"
#include "lists/search/searchspecs.h"
#include "lists/thumbnails.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <cstdio>

using namespace kv;
using namespace kv::lists;
using namespace kv::lists::search;

namespace {

using namespace benchdata;

// Contract pair k: export contract CK<k>, purchase contract GH<k> (i = 2k and 2k+1); line j of
// pair k has the number 5k+j, the item 'SP'||(5k+j)%50000.
bool fill(const Db &db, int contracts, int pictures)
{
    const int pairs = contracts / 2, lines = pairs * 5;
    const QByteArray person = "CASE i%3 WHEN 0 THEN '张三' WHEN 1 THEN '李四' ELSE '赵六' END, "
                              "CASE i%3 WHEN 2 THEN '业务二部' ELSE '业务一部' END, date('2024-01-01', '+'||(i%900)||' days')||' 00:00:00'";
    const QByteArray item = "'SP'||printf('%06d', (i/2)%50000)";
    db.exec(QStringLiteral("BEGIN"));
    const bool ok =
        counterRows(db, 2 * pairs, "INSERT INTO contract (salesman, depart, sdate, cntr_id, cntr_type, cust_id, wxht, delivery, curency)",
                 person + ", CASE i%2 WHEN 0 THEN 'CK' ELSE 'GH' END||printf('%07d', i/2), CASE i%2 WHEN 0 THEN '出口合同' ELSE '购货合同' END,"
                          " CASE i%2 WHEN 0 THEN 'C'||(i%1000) ELSE 'S'||(i%1000) END, CASE i%2 WHEN 1 THEN 'CK'||printf('%07d', i/2) END,"
                          " date('2024-03-01', '+'||(i%900)||' days')||' 00:00:00', 'USD'")
        // Lines: i/2 is the line number, i%2 export or purchase.
        && counterRows(db, 2 * lines, "INSERT INTO cdetails (cntr_id, xvhao, gsitem, khitem, commodity, description_c, quantity, unitprice, amount, delivery)",
                    "CASE i%2 WHEN 0 THEN 'CK' ELSE 'GH' END||printf('%07d', i/10), i/2, " + item + ", 'K'||(i/2),"
                    " 'Plush toy bear '||(i/2), '毛绒玩具熊', 100, 2.5, 250, date('2024-03-01', '+'||(i%900)||' days')||' 00:00:00'")
        && counterRows(db, pairs, "INSERT INTO document (salesman, depart, invoicedate, invoice_id, shipment, cust_id, curency)",
                    person + ", 'FP'||printf('%07d', i), date('2024-02-01', '+'||(i%900)||' days')||' 00:00:00', 'C'||(i%1000), 'USD'")
        && counterRows(db, lines, "INSERT INTO details (invoice_id, order_id, ps_id, xvhao, gsitem, supplier_id, quantity, amount, 报关金额)",
                    "'FP'||printf('%07d', i/5), 'CK'||printf('%07d', i/5), 'GH'||printf('%07d', i/5), i, 'SP'||printf('%06d', i%50000),"
                    " 'S'||(((i/5)*2+1)%1000), 60, 150, 150")
        && counterRows(db, pairs, "INSERT INTO cntrdelivery (cntr_id, gsitem, line_id, delivery, quantity)",
                    "'GH'||printf('%07d', i), 'SP', (SELECT id FROM cdetails WHERE cntr_id='GH'||printf('%07d', i) LIMIT 1),"
                    " date('2024-04-01', '+'||(i%900)||' days')||' 00:00:00', 50")
        && counterRows(db, pictures, "INSERT INTO photo (bianhao, smallphoto)", "'SP'||printf('%06d', i), x''")
        // Per document a goods payment to its supplier and the proceeds; its cost sheet.
        && counterRows(db, 2 * pairs, "INSERT INTO sfmx (invoice_id, descriptio, amount, rate, cust_id, cntr_id, curency, wdate)",
                    "'FP'||printf('%07d', i/2), CASE i%2 WHEN 0 THEN '货款' ELSE '结汇款' END, 100, 7,"
                    " CASE i%2 WHEN 0 THEN 'S'||(((i/2)*2+1)%1000) END, CASE i%2 WHEN 0 THEN 'GH'||printf('%07d', i/2) END, 'USD',"
                    " date('2024-02-10', '+'||(i%900)||' days')||' 00:00:00'")
        && counterRows(db, pairs, "INSERT INTO cost (bianhao, invoice_id, usdfreight, rmbfreight)", "'CB'||printf('%07d', i), 'FP'||printf('%07d', i), 500, 800")
        && counterRows(db, 1000, "INSERT INTO customer (cust_id, customer, brief, fenlei, catrgory)",
                    "'C'||i, 'Hanse '||i, 'HANSE'||i, '客户', '国外客户'")
        && counterRows(db, 1000, "INSERT INTO customer (cust_id, customer, brief, fenlei, catrgory)",
                    "'S'||i, '工厂'||i, 'F'||i, '供应商', '国内客户'");
    // The thumbnails are real JPEG pictures (as the picture pipeline stores them), so that the
    // grid decodes what it reads.
    QImage thumb(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x)
            thumb.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumb.save(&buffer, "JPG", 80);
    const bool pictured = db.exec(QStringLiteral("UPDATE photo SET smallphoto=:p"), {{QStringLiteral("p"), jpeg}}).has_value();
    db.exec(QStringLiteral("COMMIT"));
    db.exec(QStringLiteral("ANALYZE"));
    return ok && pictured;
}

const int kCodes[] = {83, 99, 101, 102, 103, 104, 105, 106, 300, 301, 304, 305, 500, 501, 502, 600, 601, 999, 11, 77};

// Each page of kCodes (all records, no period) by its name and query.
void forEachPage(const std::function<void(const char *what, const BoundQuery &q)> &run)
{
    for (int code : kCodes)
        for (const PageDescriptor *d : pageDescriptors()) {
            if (d->code != code)
                continue;
            PageLoad in;
            in.scopeLevel = ScopeAll;
            const QByteArray what = (QString::number(code) + QLatin1Char(' ') + d->caption
                                     + (d->variantSetting.isEmpty() ? QString() : d->variantOn ? QStringLiteral(" (showgh)") : QStringLiteral(" (per line)")))
                                        .toUtf8();
            run(what.constData(), pageQuery(*d, in));
        }
}

// A page's every row as the grid reads them to its end (the dataset read to its last row, the
// last row's values read), beside the whole query through the C library.
void listLastRow(bench::Target &database, const Db &db, const char *what, const BoundQuery &q)
{
    Dataset list(db, QStringLiteral("bench.lastrow"));
    list.setReadOnly(true);
    list.setQuery(q);
    QElapsedTimer t;
    t.start();
    DbError err;
    const bool opened = list.open(&err);
    int rows = 0;
    if (opened) {
        list.fetchAll();
        rows = list.fetchedCount();
        if (rows > 0)
            list.valueAt(rows - 1, 0);
    }
    const double took = ms(t);
    int read = 0;
    const double floor = database.floor(q.sql, q.params, INT_MAX, &read);
    if (!opened)
        printf("  %s: FAILED %s %s\n", what, qPrintable(err.message), qPrintable(err.cause));
    bench::printStep(QByteArray(QByteArray(what) + " (" + QByteArray::number(rows) + " rows)").constData(), took, floor, 1);
}

// A goods list with thumbnails in a grid, scrolled to its end a screen at a time (at most
// `screens` screens, evenly apart), each screen painted and its thumbnails read: the time and
// the peak memory above what the process held before.
void scrollWithThumbnails(const Db &db, const PageDescriptor &d, const BoundQuery &q, int screens)
{
    const double before = bench::residentMiB();
    bench::resetPeakMemory();
    QElapsedTimer t;
    t.start();
    {
        Dataset list(db, QStringLiteral("bench.scroll"));
        list.setReadOnly(true);
        list.setQuery(q);
        if (!list.open()) {
            printf("  %d %s: FAILED to open\n", d.code, qPrintable(d.caption));
            return;
        }
        list.fetchAll();
        QTableView view;
        view.resize(1200, 700);
        DatasetModel model(&list);
        QStringList fields{QStringLiteral("smallphoto")};
        for (const ColumnSpec &c : d.columns)
            if (list.hasField(c.field))
                fields << c.field;
        model.setColumns(fields);
        view.setModel(&model);
        auto *thumbs = new ThumbnailDelegate(&list, d.thumbnailSource, &view);
        view.setItemDelegateForColumn(0, thumbs);
        view.verticalHeader()->setDefaultSectionSize(ThumbnailDelegate::ThumbHeight);
        view.show();
        QApplication::processEvents();
        QScrollBar *bar = view.verticalScrollBar();
        const int steps = std::max(1, std::min(screens, bar->maximum() / std::max(1, bar->pageStep())));
        for (int s = 0; s <= steps; ++s) {
            bar->setValue(int(qint64(bar->maximum()) * s / steps));
            view.viewport()->grab(); // painted as on screen: the rows shown ask for their pictures
            thumbs->fetchPending();
        }
        printf("  %-50s %9.1f ms, %d rows, %d thumbnails read, peak memory %.0f MiB above the %.0f MiB held before\n",
               qPrintable(QString::number(d.code) + QLatin1Char(' ') + d.caption), ms(t), list.fetchedCount(),
               thumbs->fetchedCount(), bench::peakMemoryMiB() - before, before);
    }
}

} // namespace

int main(int argc, char **argv)
{
    bench::Target database(argc, argv);
    auto size = [&](int i, int fallback) { return argc > i ? atoi(argv[i]) : fallback; };
    const int contracts = size(1, 200000), pictures = size(2, 100000);
    benchdata::offscreenUnlessSet();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DbError err;
    const QString file = dir.filePath(QStringLiteral("business.db"));
    double generatedMs = 0;
    if (!generateDatabase(file, [&](const Db &db) { return fill(db, contracts, pictures); }, &generatedMs))
        return 1;
    printf("generated %d contracts with %d lines, %d documents with %d lines, %d delivery rows, %d pictures in %.0f ms\n",
           contracts, contracts * 5, contracts / 2, contracts / 2 * 5, contracts / 2, pictures, generatedMs);
    auto db = database.open(file);
    if (!db)
        return 1;
    session().CurrentPersonId = QStringLiteral("001");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    session().PersonRights.fill(true);
    installKinds();

    printf("first screen of each page (all records, no period):\n");
    forEachPage([&](const char *what, const BoundQuery &q) { bench::listFirstScreen(database, *db, what, q); });
    printf("last row of each page (all records, no period):\n");
    forEachPage([&](const char *what, const BoundQuery &q) { listLastRow(database, *db, what, q); });

    printf("the goods lists with thumbnails scrolled to their end (every row read, up to 400 screens painted):\n");
    for (const PageDescriptor *d : pageDescriptors()) {
        if (!d->thumbnails || d->code < 101 || d->code > 106 || (!d->variantSetting.isEmpty() && !d->variantOn))
            continue;
        PageLoad in;
        in.scopeLevel = ScopeAll;
        scrollWithThumbnails(*db, *d, pageQuery(*d, in), 400);
    }

    printf("first screen of each goods search (its first text criterion, \"1\"):\n");
    for (const SearchDialogSpec &spec : searchDialogs()) {
        if (!spec.pageQuery)
            continue;
        for (int code : spec.codes)
            for (bool variant : {false, true}) {
                const PageDescriptor *d = descriptorVariant(code, variant);
                if (!d || (variant && d->variantSetting.isEmpty()))
                    continue;
                SearchInput in;
                in.moduleCode = code;
                in.scopeLevel = ScopeAll;
                in.dbKind = db->kind();
                in.variantOn = variant;
                for (const Criterion &c : spec.criteria)
                    in.entries << Entry{c.kind == Kind::Text && c.enabledFor(code) && in.entries.size() < 1, {QStringLiteral("1")}};
                const SearchBuild b = buildSearch(spec, in);
                if (!b.query) {
                    printf("  %s: %s\n", qPrintable(spec.windowClass), qPrintable(b.error));
                    continue;
                }
                const QByteArray what = (spec.windowClass + QLatin1Char(' ') + QString::number(code) + (variant ? QStringLiteral(" (showgh)") : QString())).toUtf8();
                bench::listFirstScreen(database, *db, what.constData(), *b.query);
            }
    }
    return 0;
}
