// The outputs of the list pages on generated data of realistic size: 200,000 export contracts
// of 5 lines (a million contract lines) and one of 500 lines, 100,000 customers, and a
// shipping document of 300 lines. Each step runs as the page's command does, beside the same
// SQL run again through the database's C library (the floor):
//   the PDF of the 500-line contract from the contract page ("PDF": data, layout, file);
//   TfrmDocEmail with five templates of the 300-line shipping document, sent as PDF to a
//     stand-in mail program (the hand-off of the mail is the stand-in's);
//   both also beside their library floor: the SQL floor plus QPdfWriter and QPainter alone
//     drawing the same items (the texts, lines, frames and pictures of the laid-out pages);
//   the partner list of the 100,000 customers to PDF ("PDF" on the partner page), with the
//     process's peak memory;
//   "导出为EXCEL" of the 200,000-row contract page (the page loaded and settled, then the
//     command reads its other rows and writes every one), in rows per second, beside every row
//     of the page's query through the C library, and also beside libxlsxwriter alone writing
//     the same values.
//
//   bench_pageoutput [--pg] [contracts] [customers]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchpdffloor.h"
#include "benchstart.h"
#include "benchxlsxfloor.h"

#include "../tests/support/mailstandin.h"
#include "app/install.h"
#include "data/session.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "platform/gridoutput/gridoutput.h"
#include "printing/docemail.h"
#include "printing/pagecommands.h"
#include "printing/pageoutput.h"
#include "printing/printhub.h"
#include "printing/reportoutput.h"
#include "printing/reportdatasetsource.h"
#include "platform/report/reportengine.h"

#include <QPainter>
#include <QTextDocument>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace kv;
using namespace benchdata;

namespace {

const char *kBig = "HT'BIG";
const char *kDocument = "INV'BIG";
constexpr int kBigLines = 500;
constexpr int kDocumentLines = 300;

void fill(const QString &file, int contracts, int customers)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, catrgory, salesman, depart, address, contactor, tel, email)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
               customers, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("C", i));
                   text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
                   text(st, 3, "HANSE" + QByteArray::number(i));
                   text(st, 4, "客户");
                   text(st, 5, "国外客户");
                   text(st, 6, i % 2 ? "张三" : "李四");
                   text(st, 7, "业务一部");
                   text(st, 8, "Speicherstadt 12, 20457 Hamburg, Germany");
                   text(st, 9, "Mr. Peter Hansen");
                   text(st, 10, "+49-40-1234567");
                   text(st, 11, "buyer" + QByteArray::number(i) + "@example.com");
               });
    insertRows(db, kContractHeaderSql, contracts, [customers](sqlite3_stmt *st, int i) {
        bindContractHeader(st, key("HT", i), "出口合同", key("C", i % customers), QByteArray(), "USD", 6.9);
    });
    insertRows(db, kContractHeaderSql, 1,
               [](sqlite3_stmt *st, int) { bindContractHeader(st, kBig, "出口合同", key("C", 7), QByteArray(), "USD", 6.9); });
    // The letterhead (the company "01" of a new database), and signing days over two years.
    sqlite3_exec(db, "UPDATE contract SET company_id='01', sdate=date('2024-01-01', '+' || (rowid % 700) || ' days') || ' 00:00:00'",
                 nullptr, nullptr, nullptr);
    insertRows(db, kContractLineSql, contracts * 5,
               [](sqlite3_stmt *st, int i) { bindContractLine(st, key("HT", i / 5), i % 5 + 1, i, 12.5 + i % 7); });
    insertRows(db, kContractLineSql, kBigLines, [](sqlite3_stmt *st, int i) { bindContractLine(st, kBig, i + 1, i, 12.5 + i % 7); });
    insertRows(db, "INSERT INTO document (invoice_id, cust_id, company_id, salesman, depart, zt, curency, metric, paixv, hzfs, fphz,"
                   " zxdhz, prcsize, totalamt, invoicedate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               1, [](sqlite3_stmt *st, int) {
                   text(st, 1, kDocument);
                   text(st, 2, key("C", 7));
                   text(st, 3, "01");
                   text(st, 4, "张三");
                   text(st, 5, "业务一部");
                   text(st, 6, "未审核");
                   text(st, 7, "USD");
                   text(st, 8, "公制");
                   text(st, 9, "序号");
                   text(st, 10, "HS编码");
                   text(st, 11, "不汇总");
                   text(st, 12, "不汇总");
                   sqlite3_bind_int(st, 13, 2);
                   sqlite3_bind_double(st, 14, 0);
                   text(st, 15, "2025-06-01 00:00:00");
               });
    insertRows(db, "INSERT INTO details (invoice_id, item, gsitem, description, description_c, quantity, unit, unitprice, amount,"
                   " packnum, qtyctn, grsctn, netctn, length, width, height, hscode) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               kDocumentLines, [](sqlite3_stmt *st, int i) {
                   text(st, 1, kDocument);
                   sqlite3_bind_int(st, 2, i + 1);
                   text(st, 3, key("G", i));
                   text(st, 4, "MEN'S 100% COTTON SHIRT, LONG SLEEVES, STANDARD COLLAR");
                   text(st, 5, "男式全棉衬衫");
                   sqlite3_bind_double(st, 6, 1200);
                   text(st, 7, "PCS");
                   sqlite3_bind_double(st, 8, 12.5);
                   sqlite3_bind_double(st, 9, 15000);
                   sqlite3_bind_double(st, 10, 50);
                   sqlite3_bind_double(st, 11, 24);
                   sqlite3_bind_double(st, 12, 12.5);
                   sqlite3_bind_double(st, 13, 11);
                   sqlite3_bind_double(st, 14, 60);
                   sqlite3_bind_double(st, 15, 40);
                   sqlite3_bind_double(st, 16, 45);
                   text(st, 17, "6205200099." + QByteArray::number(i % 9));
               });
    finish(db);
}

PageContext contextOf(const QString &caption)
{
    PageContext ctx;
    ctx.caption = caption;
    ctx.rights.granted = ctx.rights.enter = ctx.rights.price = ctx.rights.newRight = ctx.rights.exportRight = true;
    ctx.rights.viewScope = ScopeAll;
    ctx.periodOn = false;
    return ctx;
}

// A list page loaded to its first screen in the host window.
lists::GenericListPage *openPage(QWidget *host, const QString &caption)
{
    auto *page = new lists::GenericListPage(caption, host);
    host->layout()->addWidget(page);
    page->show();
    page->load(contextOf(caption));
    QApplication::processEvents();
    if (!page->loadError().isEmpty())
        fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(page->loadError()));
    return page;
}

// Lets the work queued by a page's load run (its figures worked out on a thread of their own).
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

double fileKiB(const QString &path) { return QFileInfo(path).size() / 1024.0; }

// libxlsxwriter alone writing the values of the grid's columns of every row, as numbers and
// texts, into a workbook in the same constant-memory mode.
double writeValuesAlone(lists::GenericListPage *page, const QString &path)
{
    Dataset *rows = page->dataset();
    QTableView *view = page->grid()->view();
    QList<int> fields;
    for (int visual = 0; visual < view->horizontalHeader()->count(); ++visual) {
        const int section = view->horizontalHeader()->logicalIndex(visual);
        if (!view->horizontalHeader()->isSectionHidden(section))
            fields << section;
    }
    bench::XlsxFloor floor(path, true);
    const int n = rows->recordCount();
    QAbstractItemModel *model = view->model();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < fields.size(); ++c)
            floor.value(r + 2, c, model->data(model->index(r, fields[c]), Qt::EditRole));
    return floor.close();
}

// QPdfWriter and QPainter alone drawing the items of laid-out pages into one PDF per report
// (bench::pdfFloorMs). The time of writing them.
double pdfAlone(const std::vector<report::PreparedReport> &reports, const QString &folder)
{
    double total = 0;
    int file = 0;
    for (const report::PreparedReport &r : reports)
        total += bench::pdfFloorMs(r, QDir(folder).filePath(QStringLiteral("alone%1.pdf").arg(file++)));
    return total;
}

int itemCount(const std::vector<report::PreparedReport> &reports)
{
    int n = 0;
    for (const report::PreparedReport &r : reports)
        for (const report::Page &p : r.pages)
            n += int(p.items.size());
    return n;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// took: the output's time (the median of its warm runs where it ran several times); the
// library's drawing is timed `runs` times, its median taken.
void printLibraryFloor(const char *what, double took, double sqlFloor, const std::vector<report::PreparedReport> &reports,
                       const QString &folder, int runs = 1)
{
    int pages = 0;
    for (const report::PreparedReport &r : reports)
        pages += r.pageCount();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(pdfAlone(reports, folder));
    const double alone = median(times);
    printf("    %s: QPdfWriter alone on the same %d pages (%d items) %.1f ms; took ÷ (SQL floor + QPdfWriter) %.2fx\n", what,
           pages, itemCount(reports), alone, took / (sqlFloor + alone));
}

// A step run once as the first of its kind in the process (fonts and templates read for the
// first time), then `warm` times more; the line of the first run and of the warm runs' median
// (time and floor each) are printed. The warm median is returned with its floor.
double measureRuns(bench::Target &database, const kv::Db &db, const QString &what, int warm, const std::function<void()> &run,
                   double *floor)
{
    std::vector<double> took, floors;
    int statements = 0;
    for (int i = 0; i <= warm; ++i) {
        double f = 0;
        took.push_back(database.measure(db, run, &f, &statements));
        floors.push_back(f);
        if (i == 0)
            bench::printStep(qPrintable(what + QStringLiteral(", first")), took[0], f, statements);
    }
    took.erase(took.begin());
    floors.erase(floors.begin());
    *floor = median(floors);
    const double t = median(took);
    bench::printStep(qPrintable(what + QStringLiteral(", median of %1").arg(warm)), t, *floor, statements);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int contracts = start.count(1, 200000);
    const int customers = start.count(2, 100000);
    if (!start.generate([&](const QString &file) { fill(file, contracts, customers); }))
        return 1;
    printf("data: %d contracts of 5 lines and one of %d, %d customers, a shipping document of %d lines, generated in %.0f ms\n",
           contracts, kBigLines, customers, kDocumentLines, start.generated.fillMs);
    BenchModules m;
    if (!start.modules(m, {Right::caigou, Right::xiaoshou}))
        return 1;
    installKinds();
    PrintHub hub(m.db);
    printHub = &hub;
    qputenv("KORVALIS_HOME", KORVALIS_TEMPLATE_DIR); // the templates of the source tree are the report folder
    session().CurrentUserLevel = 0;                  // "导出为EXCEL" is the administrator's
    QTemporaryDir out;
    QString target;
    printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
    printing::setOpenFileHook([](const QString &) {});
    QWidget host;
    host.setLayout(new QVBoxLayout);
    host.resize(1200, 700);
    host.show();

    // The PDF of the 500-line contract from its page.
    {
        lists::GenericListPage *page = openPage(&host, QStringLiteral("出口合同"));
        if (!page->dataset()->locate(QStringLiteral("cntr_id"), QString::fromUtf8(kBig))) {
            fprintf(stderr, "the big contract is not on its page\n");
            return 1;
        }
        session().ModuleCode = 4;
        target = out.filePath(QStringLiteral("contract.pdf"));
        double floor = 0;
        const double took = measureRuns(database, m.db, QStringLiteral("contract of %1 lines to PDF").arg(kBigLines), 3,
                                        [&] { page->runCommand(QStringLiteral("PDF")); }, &floor);
        printf("    %.0f KiB\n", fileKiB(target));
        // The same pages, laid out apart from the time measured, drawn by the library alone.
        lists::PrintRequest r = printing::pageOutputRequest(page, *printing::pageOutputFor(4), 4, lists::PrintOutput::Pdf);
        r.mainTemplate = true;
        std::vector<report::PreparedReport> pages(1);
        QString error;
        if (!printing::prepareRequest(r, &pages[0], &error))
            fprintf(stderr, "the contract's pages: %s\n", qPrintable(error));
        printLibraryFloor("contract", took, floor, pages, out.path(), 3);
        delete page;
    }

    // TfrmDocEmail: five templates of the 300-line shipping document.
    {
        lists::GenericListPage *page = openPage(&host, QStringLiteral("已托运单证"));
        if (!page->dataset()->locate(QStringLiteral("invoice_id"), QString::fromUtf8(kDocument))) {
            fprintf(stderr, "the shipping document is not on its page\n");
            return 1;
        }
        session().ModuleCode = 19;
        const lists::PrintRequest r = printing::pageOutputRequest(page, *printing::pageOutputFor(19), 19, lists::PrintOutput::Mail);
        kvtest::MailStandIn mailer;
        TfrmDocEmail dialog(r);
        QStringList names;
        for (int row = 0; row < dialog.templateGrid->rowCount() && names.size() < 5; ++row) {
            dialog.templateGrid->item(row, 1)->setCheckState(Qt::Checked);
            names << dialog.templateGrid->item(row, 0)->text();
        }
        bool sent = true;
        double floor = 0;
        const double took = measureRuns(database, m.db, QStringLiteral("TfrmDocEmail, %1 templates as PDF").arg(names.size()), 3,
                                        [&] { sent = dialog.send() && sent; }, &floor);
        if (!sent)
            printf("    FAILED\n");
        printf("    templates: %s; attachments %d\n", qPrintable(names.join(QStringLiteral(", "))), int(dialog.writtenFiles().size()));
        // The same pages: sent once more as prepared reports (报表格式), read back, drawn by
        // the library alone.
        dialog.button(printing::FileFormat::Report)->setChecked(true);
        std::vector<report::PreparedReport> pages;
        if (dialog.send())
            for (const QString &file : dialog.writtenFiles()) {
                QString error;
                pages.emplace_back();
                if (!pages.back().load(file, &error))
                    fprintf(stderr, "%s\n", qPrintable(error));
            }
        printLibraryFloor("TfrmDocEmail", took, floor, pages, out.path(), 3);
        delete page;
    }

    // The partner list of every customer to PDF, with the peak memory.
    {
        lists::GenericListPage *page = openPage(&host, QStringLiteral("客户信息"));
        session().ModuleCode = 3;
        target = out.filePath(QStringLiteral("clients.pdf"));
        const double before = bench::residentMiB();
        bench::resetPeakMemory();
        bool ok = false;
        double floor = 0;
        int statements = 0;
        const double took = database.measure(m.db, [&] { ok = printing::outputPartnerList(page, lists::PrintOutput::Pdf); }, &floor,
                                              &statements);
        const double peak = bench::peakMemoryMiB();
        bench::printStep(qPrintable(QStringLiteral("partner list of %1 to PDF (%2 KiB)%3")
                                        .arg(page->dataset()->recordCount())
                                        .arg(fileKiB(target), 0, 'f', 0)
                                        .arg(ok ? "" : " FAILED")),
                         took, floor, statements);
        printf("    peak memory %.1f MiB (%.1f MiB before)\n", peak, before);
        // The same pages, laid out whole apart from the time measured, drawn by the library alone.
        std::vector<report::PreparedReport> pages(1);
        QString error;
        if (!printing::prepareWith(QDir(KORVALIS_TEMPLATE_DIR).filePath(QStringLiteral("report/clients.xml")),
                                   [&](report::ReportEngine &engine) {
                                       engine.bind(QStringLiteral("frDBCustomer"), std::make_shared<report::DatasetSource>(page->dataset()));
                                   },
                                   &pages[0], &error))
            fprintf(stderr, "the partner list's pages: %s\n", qPrintable(error));
        printLibraryFloor("partner list", took, floor, pages, out.path());
        delete page;
    }

    // "导出为EXCEL" of the contract page as a user finds it: loaded and settled (the work the
    // page queues after its first screen done), then the command reads the other rows and
    // writes every one. The floor: every row of the page's query through the C library.
    {
        lists::GenericListPage *page = openPage(&host, QStringLiteral("出口合同"));
        settle();
        target = out.filePath(QStringLiteral("contracts.xlsx"));
        Dataset *ds = page->dataset();
        QVariantMap params;
        const QVariantMap given = ds->params();
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            params.insert(it.key(), ds->db().toDb(it.value()));
        const QString sql = ds->sql();
        QElapsedTimer t;
        t.start();
        const bool ok = printing::exportPageList(page);
        const double took = ms(t);
        const int rows = ds->recordCount();
        int read = 0;
        const double floor = database.floor(sql, params, -1, &read);
        bench::printStep(qPrintable(QStringLiteral("导出为EXCEL, %1 rows × %2 columns (%3 KiB)%4")
                                        .arg(rows)
                                        .arg(gridout::fromView(page->grid()->view(), QString()).columns.size())
                                        .arg(fileKiB(target), 0, 'f', 0)
                                        .arg(ok ? "" : " FAILED")),
                         took, floor, 1);
        // The same values written by libxlsxwriter alone: what the workbook itself costs.
        const double alone = writeValuesAlone(page, out.filePath(QStringLiteral("alone.xlsx")));
        printf("    %.0f rows/s; libxlsxwriter alone on the same values %.1f ms (%.0f rows/s); export ÷ (floor + alone) %.2fx\n",
               rows / (took / 1000.0), alone, rows / (alone / 1000.0), took / (floor + alone));
        delete page;
    }
    printHub = nullptr;
    return 0;
}
