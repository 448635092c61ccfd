// The finance pages and the payment details of an invoice on generated data of realistic
// size: 200,000 shipping documents with a million lines, 100,000 purchase contracts with
// their lines, a million receipts and payments and a cost row per document. Measures the first
// screens of "应付货款" (500), "应付运保费" (502) and "业务汇总" (99) over all data, each beside
// the same SQL through the database's C library, and TfrmFukuanMX opened on an invoice with
// 300 payables beside its payables query through the C library, the read-only shipping-document
// view TfrmDocument opened on a document of 2,000 lines beside its lines query, and both tax
// tables of 20,000 declaration rows written into their templates (rows per second).
//
//   bench_finance [--pg] [documents] [payments per document]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "data/documentdata.h"
#include "data/pageroutines_data.h"
#include "data/session.h"
#include "lists/pagedescriptor.h"
#include "shipping/document/documentfigures.h"
#include "shipping/document/documentview.h"
#include "shipping/payment/fukuanmx.h"
#include "shipping/payment/taxtables.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace kv;
using namespace benchdata;

namespace {

// The apostrophe makes this a harder key than a plain one: it travels as a bound value, since
// pasted into SQL text it would end the literal early.
const char *kBigInvoice = "INV'300";
// Shared by the document and contract fills: both split a running row number n into an owner (n /
// 5) and a line (n % 5 + 1), so they must use the same value for a shipped line to find its
// contract line.
constexpr int kLinesPerDocument = 5;
// Sets the number of lines, purchase contracts and payments made for the big invoice, and is also
// the payables count that the exit status demands.
constexpr int kBigPayables = 300;
const char *kLongDocument = "INV-LONG";
// The exit status compares the lines shown by the view with this number.
constexpr int kLongLines = 2000;
// An upper bound used as the query's limit; the rates printed at the end use the number of rows
// really read.
constexpr int kTaxRows = 20000;
// The order matters: fillPayments picks a kind by n % 5, treats index 1 as the receipt and gives
// only index 0 a tax amount.
const char *const kKinds[] = {"货款", "结汇款", "海运费", "国内运杂费", "保险费"};

// Document i ships five lines bought under purchase contract PC(i / 2) of supplier
// F(i / 2 % 5000) for export contract EC(i / 2): items G1 … G5 at export line numbers 1 … 5.
void fillDocuments(sqlite3 *db, int documents)
{
    // One row more than asked for: i runs from 0 to documents, and the last one becomes the big
    // invoice, so that it differs from its neighbours only in its key.
    insertRows(db, "INSERT INTO document (invoice_id, cntr_id, cust_id, salesman, depart, curency, cmethod, totalamt, commission,"
                   " checkout, zt, invoicedate, shipment, commodity) VALUES (?,?,?,'admin','总经理室','USD','按百分比',?,2,?,'未审核',?,?,'generated')",
               documents + 1, [documents](sqlite3_stmt *st, int i) {
                   text(st, 1, i == documents ? QByteArray(kBigInvoice) : key("INV", i));
                   text(st, 2, key("EC", i / 2));
                   text(st, 3, key("C", i % 20000));
                   sqlite3_bind_double(st, 4, 25000 + i % 1000);
                   text(st, 5, key("HX", i));
                   // The month is padded to two digits so that the text has the usual date form
                   // and sorts by time: i = 4 gives 2025-05-15, i = 11 gives 2025-12-15.
                   const QByteArray day = QByteArray("2025-") + QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-15 00:00:00";
                   text(st, 6, day);
                   text(st, 7, day);
               });
    insertRows(db, "INSERT INTO details (invoice_id, item, gsitem, xvhao, quantity, unit, amount, supplier_id, ps_id, order_id)"
                   " VALUES (?,?,?,?,?,'PCS',?,?,?,?)",
               documents * kLinesPerDocument, [](sqlite3_stmt *st, int n) {
                   const int i = n / kLinesPerDocument, line = n % kLinesPerDocument + 1;
                   text(st, 1, key("INV", i));
                   sqlite3_bind_int(st, 2, line);
                   text(st, 3, "G" + QByteArray::number(line));
                   sqlite3_bind_int(st, 4, line);
                   sqlite3_bind_double(st, 5, 100 + n % 50);
                   sqlite3_bind_double(st, 6, 1000 + n % 500);
                   // Must stay the same formula as in fillContracts, where contract k has supplier
                   // k % 5000 and k is i / 2 here. Document 10002 belongs to contract 5001 and so
                   // to supplier 1 on both sides.
                   text(st, 7, key("F", i / 2 % 5000));
                   text(st, 8, key("PC", i / 2));
                   text(st, 9, key("EC", i / 2));
               });
    // The big invoice: one line under each of 300 purchase contracts of its own.
    insertRows(db, "INSERT INTO details (invoice_id, item, gsitem, xvhao, quantity, unit, amount, supplier_id, ps_id, order_id)"
                   " VALUES (?,?,'G1',1,100,'PCS',1000,?,?,?)",
               kBigPayables, [](sqlite3_stmt *st, int k) {
                   text(st, 1, kBigInvoice);
                   // Each of the 300 lines has its own contract number k, and the same k picks the
                   // supplier here, in the contract and in the payment, so the three rows belong
                   // together.
                   sqlite3_bind_int(st, 2, k + 1);
                   text(st, 3, key("F", k));
                   text(st, 4, key("PB", k));
                   text(st, 5, key("EB", k));
               });
}

// The long document: 2,000 lines of supplier F0 under PC0 of export contract EC0, each with the
// purchase-contract line of its own export line number (as the export contract numbers them).
void fillLongDocument(sqlite3 *db)
{
    insertRows(db, "INSERT INTO cdetails (cntr_id, xvhao, gsitem, quantity, unitprice, punit) VALUES ('PC0',?,?,120,2,'一')", kLongLines,
               [](sqlite3_stmt *st, int n) {
                   // The numbers run from 1000000 to 1001999, one for each line, far from the 1 to
                   // 5 of the ordinary contracts. The document's lines below repeat them, so
                   // contract and line number together pick out a single purchase line.
                   sqlite3_bind_int(st, 1, 1000000 + n);
                   text(st, 2, "G" + QByteArray::number(n % kLinesPerDocument + 1));
               });
    // This document gets a header and lines but no payments and no cost row, so those reads find
    // nothing for it in the generated data.
    insertRows(db, "INSERT INTO document (invoice_id, cntr_id, cust_id, salesman, depart, curency, metric, prcsize, zt)"
                   " VALUES (?,'EC0','C1','admin','总经理室','USD','公制',2,'未审核')",
               1, [](sqlite3_stmt *st, int) { text(st, 1, kLongDocument); });
    // The fixed figures agree with each other: 120 pieces at 2.5 make the amount of 300, and the
    // purchase line above covers the same 120 pieces at a price of 2.
    insertRows(db, "INSERT INTO details (invoice_id, item, gsitem, xvhao, quantity, unit, unitprice, amount, supplier_id, ps_id, order_id,"
                   " description, packnum, gross, net, meas) VALUES (?,?,?,?,120,'PCS',2.5,300,'F0','PC0','EC0','A GENERATED LINE',10,50,45,0.5)",
               kLongLines, [](sqlite3_stmt *st, int n) {
                   text(st, 1, kLongDocument);
                   sqlite3_bind_int(st, 2, n + 1);
                   text(st, 3, "G" + QByteArray::number(n % kLinesPerDocument + 1));
                   sqlite3_bind_int(st, 4, 1000000 + n);
               });
}

// Writes the contracts that the document lines refer to by key: first those shared by the ordinary
// documents, then one for each payable of the big invoice. Two prepared texts, one for heads and
// one for lines, serve both groups.
void fillContracts(sqlite3 *db, int documents)
{
    // Documents 2k and 2k + 1 share contract k, so 200,000 documents need 100,000 contracts.
    const int contracts = documents / 2;
    const char *head = "INSERT INTO contract (cntr_id, cntr_type, cust_id, wxht, fkqx, curency, 扣款, salesman, depart)"
                       " VALUES (?,'购货合同',?,?,30,'CNY',0,'admin','总经理室')";
    insertRows(db, head, contracts, [](sqlite3_stmt *st, int k) {
        text(st, 1, key("PC", k));
        text(st, 2, key("F", k % 5000));
        text(st, 3, key("EC", k));
    });
    insertRows(db, head, kBigPayables, [](sqlite3_stmt *st, int k) {
        text(st, 1, key("PB", k));
        text(st, 2, key("F", k));
        text(st, 3, key("EB", k));
    });
    const char *line = "INSERT INTO cdetails (cntr_id, xvhao, gsitem, quantity, unitprice, punit) VALUES (?,?,?,1000,?,?)";
    insertRows(db, line, contracts * kLinesPerDocument, [](sqlite3_stmt *st, int n) {
        const int k = n / kLinesPerDocument, item = n % kLinesPerDocument + 1;
        text(st, 1, key("PC", k));
        sqlite3_bind_int(st, 2, item);
        text(st, 3, "G" + QByteArray::number(item));
        sqlite3_bind_double(st, 4, n % 10 == 0 ? 800 : 8);
        text(st, 5, n % 10 == 0 ? "百" : "一"); // every tenth priced per hundred
    });
    insertRows(db, line, kBigPayables, [](sqlite3_stmt *st, int k) {
        text(st, 1, key("PB", k));
        sqlite3_bind_int(st, 2, 1);
        text(st, 3, "G1");
        // The big invoice ships 100 pieces on each of these lines, which makes 900 at this price;
        // the payment of 500 written in fillPayments covers only part of it.
        sqlite3_bind_double(st, 4, 9);
        text(st, 5, "一");
    });
}

// Writes receipts and payments for the ordinary documents, one part payment for each payable of
// the big invoice, and a cost row for each of these documents. Customers and suppliers are
// computed by the same formulas as in fillDocuments, so the money lands on the parties of the
// document.
void fillPayments(sqlite3 *db, int documents, int perDocument)
{
    insertRows(db, "INSERT INTO sfmx (invoice_id, wdate, item, descriptio, curency, amount, rate, rmb1, usdrate, cust_id, cntr_id,"
                   " salesman, depart, zt, tax) VALUES (?,?,?,?,?,?,?,?,7.1,?,?,'admin','总经理室','已锁定',?)",
               documents * perDocument, [perDocument](sqlite3_stmt *st, int n) {
                   // The document comes from n / perDocument but the kind from n % 5. With 5
                   // payments each document gets every kind once; with 3, document 0 gets kinds 0,
                   // 1, 2 and document 1 gets kinds 3, 4, 0.
                   const int i = n / perDocument;
                   const char *kind = kKinds[n % 5];
                   const bool receipt = n % 5 == 1;
                   text(st, 1, key("INV", i));
                   text(st, 2, QByteArray("2025-") + QByteArray::number(1 + n % 12).rightJustified(2, '0') + "-20 00:00:00");
                   text(st, 3, receipt ? "收入" : "支出");
                   text(st, 4, kind);
                   text(st, 5, receipt ? "USD" : "RMB");
                   sqlite3_bind_double(st, 6, 100 + n % 900);
                   sqlite3_bind_double(st, 7, receipt ? 7.1 : 1);
                   // Repeats the amount and rate bound just above, so the three columns agree: n =
                   // 1 is a receipt of 101 USD at 7.1, or 717.1; n = 0 is a payment of 100 at rate
                   // 1.
                   sqlite3_bind_double(st, 8, (100 + n % 900) * (receipt ? 7.1 : 1));
                   text(st, 9, receipt ? key("C", i % 20000) : key("F", i / 2 % 5000));
                   text(st, 10, key("PC", i / 2));
                   sqlite3_bind_double(st, 11, n % 5 == 0 ? 50 : 0);
               });
    insertRows(db, "INSERT INTO sfmx (invoice_id, wdate, item, descriptio, curency, amount, rate, rmb1, usdrate, cust_id, cntr_id,"
                   " salesman, depart, zt) VALUES (?,'2025-06-01 00:00:00','支出','货款','RMB',500,1,500,7.1,?,?,'admin','总经理室','已锁定')",
               kBigPayables, [](sqlite3_stmt *st, int k) {
                   text(st, 1, kBigInvoice);
                   text(st, 2, key("F", k));
                   text(st, 3, key("PB", k));
               });
    // The converted amounts follow from the rate of 7.1: 3000 becomes 21300 and 120 becomes 852.
    // Change the rate and both have to change with it.
    insertRows(db, "INSERT INTO cost (bianhao, invoice_id, rmbusdrate, usdfreight, frmb, rmbfreight, usdinsur, inrmb, customfee,"
                   " baoganfee, yfdw1, yfdw2, yfdw3) VALUES (?,?,7.1,3000,21300,800,120,852,300,200,'S1','S2','S3')",
               documents + 1, [documents](sqlite3_stmt *st, int i) {
                   const QByteArray no = i == documents ? QByteArray(kBigInvoice) : key("INV", i);
                   text(st, 1, no);
                   text(st, 2, no);
               });
}

void fill(const QString &file, int documents, int perDocument)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // One transaction spans all the inserts; SQLite would otherwise commit each statement by
    // itself, which is very slow for millions of rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    fillDocuments(db, documents);
    fillContracts(db, documents);
    fillPayments(db, documents, perDocument);
    fillLongDocument(db);
    finish(db);
}

// Builds the query from the page's own descriptor, so the benchmark times the SQL of the page and
// not a copy of it. An unknown caption gives an empty query, which the caller has to test for.
BoundQuery firstScreenQuery(const char *caption)
{
    const lists::PageDescriptor *d = lists::descriptorFor(QString::fromUtf8(caption));
    if (!d)
        return {};
    lists::PageLoad in;
    in.scopeLevel = ScopeAll; // "全部数据": no period
    in.day = QDate::currentDate();
    return lists::pageQuery(*d, in);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv, bench::Floors::ReadsOnly);
    // Both sizes can be given on the command line; the number of contracts follows from the number
    // of documents.
    const int documents = start.count(1, 200000);
    const int perDocument = start.count(2, 5);
    if (!start.generate([&](const QString &file) { fill(file, documents, perDocument); }))
        return 1;
    // With the default sizes this prints 200001 documents, 1000300 lines, 100300 contracts and
    // 1000300 payments. The big invoice is counted in; the long document is not.
    printf("data: %d documents, %d lines, %d purchase contracts, %d payments, generated in %.0f ms\n", documents + 1,
           documents * kLinesPerDocument + kBigPayables, documents / 2 + kBigPayables, documents * perDocument + kBigPayables,
           start.generated.fillMs);
    BenchModules m;
    if (!start.modules(m))
        return 1;

    // The first screens, all data.
    for (const char *caption : {"应付货款", "应付运保费", "业务汇总"}) {
        const BoundQuery q = firstScreenQuery(caption);
        // A caption without a page is reported and passed over; it does not change the exit
        // status.
        if (q.sql.isEmpty()) {
            printf("  %s: no page\n", caption);
            continue;
        }
        // The joined title is a temporary that lives until this call ends, so its pointer is good
        // for the call and no longer.
        bench::listFirstScreen(start.database, m.db, (QByteArray("first screen of ") + caption).constData(), q);
    }

    // The payment details of the invoice with 300 payables: the three pages read, shown.
    ItemRights rights;
    rights.item = QStringLiteral("业务汇总");
    // Every right is granted by hand, so that the window is measured as a user with full access
    // opens it.
    rights.found = rights.enter = rights.granted = rights.modify = rights.price = rights.exportRight = true;
    rights.modifyScope = QStringLiteral("全部");
    rights.viewScope = ScopeAll;
    // One timer serves the payment window, the document view and the tax tables; each later step
    // restarts it just before its own work.
    QElapsedTimer t;
    t.start();
    int payables = 0;
    {
        // The window lives on the stack of this block, so it is gone before the next step is
        // timed. The payables count is kept outside because the exit status needs it.
        shipping::TfrmFukuanMX details({QString::fromUtf8(kBigInvoice), QStringLiteral("总经理室"), QStringLiteral("admin"), rights},
                                       dtmdlDocument->rules());
        details.show();
        // Handles the events that show() has queued, so that their cost falls inside the measured
        // time.
        QApplication::processEvents();
        const double took = ms(t);
        payables = details.payables()->recordCount();
        const BoundQuery q = PayableGoodsRows({.invoiceId = QString::fromUtf8(kBigInvoice)});
        int read = 0;
        // The floor covers the payables query alone, while the time above is for the whole window;
        // hence the single statement in the printed step. The row count read here stands beside
        // the window's own as a cross-check.
        const double floor = start.database.floor(q.sql, q.params, -1, &read);
        bench::printStep("TfrmFukuanMX, invoice with 300 payables", took, floor, 1);
        printf("  (%d payables shown, %d through the C library)\n", payables, read);
    }
    // The read-only view of the long document: header, lines, payments, purchase records, cost.
    int lines = 0;
    {
        session().CurrentPersonId = QStringLiteral("001");
        t.restart();
        shipping::TfrmDocument *view = shipping::TfrmDocument::open(QString::fromUtf8(kLongDocument), nullptr);
        QApplication::processEvents();
        const double took = ms(t);
        // A view that did not open counts as 0 lines, which makes the run end with status 1.
        lines = view ? view->lines()->recordCount() : 0;
        // The same reads through the C library: header, lines, payments, purchase records, cost
        // row and the two attachment pages.
        const QVariantMap n{{QStringLiteral("n"), QString::fromUtf8(kLongDocument)}};
        // The purchase records query names its parameter :invoice; it is renamed to :n so that one
        // parameter map serves all seven statements.
        const QStringList reads{
            QStringLiteral("select * from document where invoice_id=:n"),
            QStringLiteral("select d.*, (select max(g.unit_c) from gunit g where g.unit_e=d.unit) as unit_c from details d where d.invoice_id=:n"),
            QStringLiteral("select * from sfmx where invoice_id=:n order by wdate, id"),
            shipping::purchaseRecordsSql(QStringLiteral("供货厂商"), m.db.isServer()).replace(QStringLiteral(":invoice"), QStringLiteral(":n")),
            QStringLiteral("select * from cost where invoice_id=:n"),
            QStringLiteral("select * from priceatch where pricelist_id=:n and category='单证'"),
            QStringLiteral("select * from priceatch where pricelist_id=:n and category='索赔'")};
        double floor = 0;
        int read = 0;
        for (const QString &sql : reads) {
            int rows = 0;
            // The floor is the sum of the seven reads run one after another, to set against the
            // single time taken for opening the view.
            floor += start.database.floor(sql, n, -1, &rows);
            read += rows;
        }
        bench::printStep("TfrmDocument, document of 2,000 lines", took, floor, int(reads.size()));
        printf("  (%d lines shown; %d rows through the C library)\n", lines, read);
        if (view)
            view->closeWithoutSaving();
        QApplication::processEvents();
    }

    // Both tax tables of 20,000 declaration rows, from the page's dataset.
    Dataset *tax = dtmdlDocument->dataset(QStringLiteral("adodtstTaxSB"));
    // Replaces the SQL of the shared dataset before it is opened. If opening fails, no table is
    // written and the exit status stays as it is.
    tax->setSql(QStringLiteral("select * from vw_taxsb order by invoice_id limit %1").arg(kTaxRows));
    int taxRows = 0;
    if (tax->open()) {
        taxRows = tax->recordCount();
        // Both tables are written under the same file name in this directory, which is removed
        // with its contents at the end of the block.
        QTemporaryDir dir;
        for (shipping::TaxTable table : {shipping::TaxTable::UnitConversion, shipping::TaxTable::ExchangeCost}) {
            // The macro has to be a string literal, because the compiler joins it with the text
            // that follows.
            const QString templatePath = QStringLiteral(KORVALIS_TEMPLATE_DIR "/xls/") + shipping::taxTableLayout(table).templateFile;
            QString error;
            t.restart();
            const bool ok = shipping::writeTaxTable(table, *tax, templatePath, dir.filePath(QStringLiteral("t.xlsx")), &error);
            const double took = ms(t);
            // 20,000 rows in 400 ms print as 50,000 rows/s; a time of 0 prints a rate of 0 instead
            // of dividing by it. A failure adds its message to the line but leaves the exit status
            // alone.
            printf("%s of %d rows: %.0f ms, %.0f rows/s%s\n", table == shipping::TaxTable::UnitConversion ? "计量单位换算表" : "换汇成本说明表",
                   taxRows, took, took > 0 ? taxRows * 1000.0 / took : 0.0, ok ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
        }
    }
    printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    // Succeeds only if the payment window showed 300 payables and the view 2,000 lines, so that
    // times taken on half-filled windows do not pass as results. No timing is judged here.
    return payables == kBigPayables && lines == kLongLines ? 0 : 1;
}
