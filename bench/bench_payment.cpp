// Receipts and payments on generated data of realistic size: 200,000 shipping documents and a
// million payment rows (five per document), one invoice with 200 payments against its cost
// sheet. Measures the register opened from the list page on one row, a row added ("新增",
// which looks the invoice up) and saved; the invoice picker's first screen against the same
// rows through the database's C library; and the fee list of the invoice with 200 payments
// (session table from the cost sheet, paid sums) against its sums through the C library.
//
//   bench_payment [--pg] [documents] [payments per document]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "shipping/payment/kind.h"
#include "shipping/payment/paymentdialogs.h"
#include "shipping/payment/paymentedit.h"

#include <QApplication>

using namespace kv;
using namespace benchdata;

namespace {

// Generates an SQLite file, opens the benchmark's database from it and times three windows in
// turn. fill writes documents and then payments under the same generated invoice numbers, so the
// rows join; kFeeInvoice gets a document, 200 payments and a cost sheet of its own. main then
// opens, extends and saves a register, opens the picker and builds the fee list, sharing one timer
// that is restarted for each step. Deferred deletions are flushed after the first two windows, so
// their teardown does not count towards the next step.
const char *kFeeInvoice = "INV'FEE";
// Indexed by i % 7, so the length and that modulus must change together. pay() books entry 0 as
// income in dollars and the other six as expenses in RMB.
const char *const kKinds[] = {"结汇款", "货款", "海运费", "国内运杂费", "保险费", "报关费", "银行费用"};

void fill(const QString &file, int documents, int perDocument)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // Outside a transaction SQLite commits each statement by itself; this BEGIN spares the bulk
    // load a commit per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *docSql = "INSERT INTO document (invoice_id, cntr_id, cust_id, salesman, depart, curency, cmethod, totalamt, commission,"
                         " checkout, zt) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    // The parameter numbers follow the column order of docSql, so a column inserted there shifts
    // the numbers here.
    auto doc = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, key("EC", i));
        text(st, 3, key("C", i % 20000));
        text(st, 4, "admin");
        text(st, 5, "总经理室");
        text(st, 6, "USD");
        text(st, 7, "按百分比");
        sqlite3_bind_double(st, 8, 25000 + i % 1000);
        sqlite3_bind_double(st, 9, 2);
        text(st, 10, key("HX", i));
        text(st, 11, "未审核");
    };
    insertRows(db, docSql, documents, [&doc](sqlite3_stmt *st, int i) { doc(st, key("INV", i), i); });
    // The 7 just picks the generated values: this document shares the contract, customer and
    // checkout keys of document 7 and has a total of 25007, under its own invoice number.
    insertRows(db, docSql, 1, [&doc](sqlite3_stmt *st, int) { doc(st, kFeeInvoice, 7); });
    const char *paySql = "INSERT INTO sfmx (invoice_id, wdate, item, descriptio, curency, amount, rate, rmb1, usdrate, cust_id, wxht_id,"
                         " salesman, depart, zt, remark) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto pay = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        const char *kind = kKinds[i % 7];
        text(st, 1, no);
        // Months cycle with i: 0 gives 2025-01-15, 11 gives 2025-12-15 and 12 is January again.
        // The zero padding makes text order equal date order, which max(wdate) in the fee sums
        // needs where dates are kept as text.
        text(st, 2, QByteArray("2025-") + QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-15 00:00:00");
        text(st, 3, i % 7 == 0 ? "收入" : "支出");
        text(st, 4, kind);
        text(st, 5, i % 7 == 0 ? "USD" : "RMB");
        sqlite3_bind_double(st, 6, 100 + i % 900);
        sqlite3_bind_double(st, 7, i % 7 == 0 ? 7.1 : 1);
        // rmb1 is the amount times the rate bound above: row 7 is 107 USD at 7.1, so 759.7; row 8
        // is 108 RMB at 1, so 108.
        sqlite3_bind_double(st, 8, (100 + i % 900) * (i % 7 == 0 ? 7.1 : 1));
        sqlite3_bind_double(st, 9, 7.1);
        text(st, 10, key("F", i % 5000));
        text(st, 11, key("EC", i));
        text(st, 12, "admin");
        text(st, 13, "总经理室");
        text(st, 14, "已锁定");
        text(st, 15, "generated payment");
    };
    // Integer division deals the rows out in runs: with five per document, rows 0 to 4 go to
    // invoice 0 and rows 5 to 9 to invoice 1. The row count is an int product, so both arguments
    // together must stay within int range.
    insertRows(db, paySql, documents * perDocument, [&pay, perDocument](sqlite3_stmt *st, int i) { pay(st, key("INV", i / perDocument), i); });
    // The 200 rows do not divide evenly by seven: the first four kinds get 29 payments, the other
    // three 28.
    insertRows(db, paySql, 200, [&pay](sqlite3_stmt *st, int i) { pay(st, kFeeInvoice, i); });
    // The RMB columns have to agree with the dollar ones at rate 7.1: freight of 3000 gives 21300
    // and insurance of 120 gives 852.
    const char *costSql = "INSERT INTO cost (bianhao, invoice_id, rmbusdrate, usdfreight, frmb, rmbfreight, usdinsur, inrmb, customfee,"
                          " baoganfee, inspectfee, portfee, xunzhengfee, jjfee, yfdw1) VALUES (?,?,7.1,3000,21300,800,120,852,300,200,150,400,0,90,'F0000001')";
    insertRows(db, costSql, 1, [](sqlite3_stmt *st, int) {
        text(st, 1, kFeeInvoice);
        text(st, 2, kFeeInvoice);
    });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    // Counts are read by position, after Target has been handed the arguments; a leading --pg
    // still in the list would take position 1.
    const int documents = countArg(argc, argv, 1, 200000);
    const int perDocument = countArg(argc, argv, 2, 5);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, documents, perDocument); }))
        return 1;
    QElapsedTimer t;
    printf("data: %d documents, %d payments, generated in %.0f ms\n", documents, documents * perDocument + 200, generated.fillMs);

    BenchModules m;
    if (!bench::startModules(database, generated.file, m))
        return 1;
    // Nobody is there to answer, so a payment dialog run through this hook returns Rejected at
    // once instead of blocking the benchmark.
    shipping::setPaymentDialogRunner([](QDialog &) { return int(QDialog::Rejected); });

    ItemRights rights;
    rights.item = QStringLiteral("收付款登记");
    rights.found = rights.enter = rights.granted = rights.modify = rights.newRight = rights.price = true;
    rights.modifyScope = QStringLiteral("全部");
    rights.viewScope = ScopeAll;

    // The register on a row in the middle of the million, as Edit on the page opens it.
    const QVariant id = m.db.scalar(QStringLiteral("select id from sfmx where invoice_id=:n"), {{QStringLiteral("n"), key("INV", documents / 2)}});
    lists::RecordRequest r;
    r.moduleCode = 14;
    r.key = id.toString();
    r.rights = rights;
    t.restart();
    shipping::TfrmPayment *w = shipping::TfrmPayment::openFromPage(r);
    QApplication::processEvents();
    printf("open the register on one of %d rows (read by id, shown):     %.1f ms\n", documents * perDocument + 200, ms(t));
    if (!w)
        return 1;
    t.restart();
    w->addRow();
    w->rows()->setValue(QStringLiteral("descriptio"), QStringLiteral("银行费用"));
    w->rows()->setValue(QStringLiteral("item"), QStringLiteral("支出"));
    w->rows()->setValue(QStringLiteral("amount"), 35.0);
    const bool saved = w->save();
    printf("新增 (invoice looked up) and 保存 (one transaction):            %.1f ms%s\n", ms(t), saved ? "" : " FAILED");
    w->closeWithoutSaving();
    // deleteLater requests wait for a running event loop, which main never enters, so they are
    // sent explicitly before the next measurement.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The invoice picker's first screen.
    t.restart();
    shipping::TfrmInvoice *picker = shipping::TfrmInvoice::pick(nullptr, {});
    QApplication::processEvents();
    const double pickerMs = ms(t);
    const QString pickerSql = QStringLiteral("select invoice_id, cntr_id, curency, checkout, cust_id, salesman, depart, cmethod, totalamt,"
                                             " commission, 扣减费用, 0 as amount, shrq from document order by invoice_id");
    int read = 0;
    // The floor is limited to one fetch batch, since the picker is timed to its first screen and
    // not to the end of the table.
    const double pickerFloor = database.server() ? bench::pgFloor(*database.settings(), pickerSql, {}, Dataset::kFetchBatch, &read)
                                                 : bench::sqliteFloor(generated.file, pickerSql, {}, Dataset::kFetchBatch, &read);
    printf("invoice picker, first screen of %d documents:               %.1f ms (floor, %d rows through the C library: %.1f ms)\n",
           documents + 1, pickerMs, read, pickerFloor);
    picker->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The fee list of the invoice with 200 payments: its payables and what was paid of each.
    t.restart();
    {
        shipping::TfrmYunbaofei fees({QString::fromUtf8(kFeeInvoice), QStringLiteral("admin"), QStringLiteral("总经理室")}, nullptr);
        QApplication::processEvents();
        const double feeMs = ms(t);
        // One group per kind comes back, seven in all. For 结汇款 the 29 rows 0, 7, up to 196 hold
        // amounts from 100 to 296, so amt is 5742.
        const QString sumsSql = QStringLiteral("select descriptio, sum(amount) as amt, max(wdate) as wdate1 from sfmx where invoice_id=:n group by descriptio");
        const QVariantMap p{{QStringLiteral("n"), QString::fromUtf8(kFeeInvoice)}};
        const double floor = database.server() ? bench::pgFloor(*database.settings(), sumsSql, p, -1, &read)
                                               : bench::sqliteFloor(generated.file, sumsSql, p, -1, &read);
        printf("fee list of an invoice with 200 payments (table, sums):      %.1f ms%s (floor, the sums through the C library: %.1f ms)\n",
               feeMs, fees.loaded() ? "" : " FAILED", floor);
    }
    return 0;
}
