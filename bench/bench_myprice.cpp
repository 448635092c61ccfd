// The quotation picker on generated data of realistic size: 200,000 quotations of 2 lines and
// one of 1,000 lines, beside 299,000 contracts of 2 lines and one of 1,000 lines (a million
// document lines in all). Measured: the picker's first screen (every quotation, one salesman's
// year, a part of a number) beside the same SQL read through the database's C library; and
// the 1,000-line quotation taken into the 1,000-line contract and saved, beside its statements
// replayed through the C library on a twin.
//
//   bench_myprice [--pg] [quotations] [contracts of 2 lines] [big quotation lines] [big contract lines]
#include "benchstart.h"

#include "app/install.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "linesources/linetarget.h"
#include "linesources/quotationsource.h"

#include <QCoreApplication>

using namespace kv;
using namespace benchdata;

namespace {

// The apostrophe in both numbers would break any statement that pasted them in unescaped; the
// inserts and the opening of the contract bind them instead.
const char *kQuote = "BJ'BIG";
const char *kContract = "HT'BIG";
constexpr int kSalesmen = 20;
// Ordinary contract lines use ids 1 to contracts * 2, which is 598,000 by default. They would
// reach this start at 2,500,000 contracts, where the last ordinary id and the first big one
// coincide.
constexpr int kFirstLineId = 5000000;

QByteArray salesman(int i) { return "业务员" + QByteArray::number(i % kSalesmen + 1); }
// Taking the remainder by kSalesmen first ties the department to the salesman, not to the row:
// index 27 and index 7 both give salesman 8 in department 4. Dropping that step would still work
// for 20, a multiple of 4, but with 21 salesmen one person would appear in several departments.
QByteArray depart(int i) { return "业务" + QByteArray::number(i % kSalesmen % 4 + 1) + "部"; }

void fill(const QString &file, int quotations, int contracts, int quoteLines, int contractLines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // Without an open transaction SQLite commits after each insert, which would dominate the
    // generation time at a million lines.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, contactor, fenlei) VALUES (?,?,?,?,?)", 1000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Customer trading company " + QByteArray::number(i));
        text(st, 3, key("C", i));
        text(st, 4, "Mr Buyer");
        text(st, 5, "客户");
    });
    const char *priceSql = "INSERT INTO price (pricelist_id, category, cust_id, salesman, depart, zt, curency, prcsize, metric,"
                           " wdate, expiry, terms, payment, usdrate, loadport, destport) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Index i sets category, partner, salesman, department and date. Day offsets 366 to 730 fall
    // in 2025, a third of the cycle of 1,095, and the query for one salesman's year depends on
    // that spread.
    auto price = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        // Indexes ending in 9 become 询价, so the default 200,000 quotations hold 20,000 of them and
        // 180,000 of the other category.
        text(st, 2, i % 10 == 9 ? "询价" : "报价");
        text(st, 3, key("C", i % 1000));
        text(st, 4, salesman(i));
        text(st, 5, depart(i));
        text(st, 6, "已审批");
        text(st, 7, "USD");
        sqlite3_bind_int(st, 8, 2);
        text(st, 9, "公制");
        // Three years of quotations, some 180 a day.
        text(st, 10, QDate(2024, 1, 1).addDays(i % 1095).toString(Qt::ISODate).toLatin1() + " 10:00:00");
        sqlite3_bind_int(st, 11, 30);
        text(st, 12, "FOB NINGBO");
        text(st, 13, "T/T");
        sqlite3_bind_double(st, 14, 7.1);
        text(st, 15, "NINGBO");
        text(st, 16, "HAMBURG");
    };
    insertRows(db, priceSql, quotations, [&price](sqlite3_stmt *st, int i) { price(st, key("BJ", i), i); });
    insertRows(db, priceSql, 1, [&price](sqlite3_stmt *st, int) { price(st, kQuote, 0); });
    // Two consecutive indexes share a quotation: i = 5 is item 2 of quotation 2. The contract
    // lines below are split the same way.
    insertRows(db, kQuotationLineSql, quotations * 2, [](sqlite3_stmt *st, int i) { bindQuotationLine(st, key("BJ", i / 2), i % 2 + 1, i); });
    insertRows(db, kQuotationLineSql, quoteLines, [](sqlite3_stmt *st, int i) { bindQuotationLine(st, kQuote, i + 1, i); });

    const char *contractSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, zt, curency, prcsize, paixv,"
                              " metric, sdate) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    auto contract = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, "出口合同");
        text(st, 3, key("C", i % 1000));
        text(st, 4, salesman(i));
        text(st, 5, depart(i));
        text(st, 6, "未审批");
        text(st, 7, "USD");
        sqlite3_bind_int(st, 8, 2);
        text(st, 9, "序号");
        text(st, 10, "公制");
        // Every contract gets the same date, unlike the quotations: the three list requests in
        // main read quotations, and the contracts serve as bulk and as the target of the
        // take-over.
        text(st, 11, "2025-06-01 00:00:00");
    };
    insertRows(db, contractSql, contracts, [&contract](sqlite3_stmt *st, int i) { contract(st, key("HT", i), i); });
    insertRows(db, contractSql, 1, [&contract](sqlite3_stmt *st, int) { contract(st, kContract, 0); });
    const char *lineSql = "INSERT INTO cdetails (id, cntr_id, item, gsitem, commodity, description, quantity, unit, unitprice, amount,"
                          " qtyctn, packnum, grsctn, netctn, length, width, height, punit) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, int id, const QByteArray &no, int item, int i) {
        sqlite3_bind_int(st, 1, id);
        text(st, 2, no);
        sqlite3_bind_int(st, 3, item);
        text(st, 4, key("G", i % 100000));
        text(st, 5, "PLUSH TOY");
        text(st, 6, "Plush toy bear 30cm, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 7, 1200);
        text(st, 8, "PCS");
        // The price follows i, not the line's id: i = 10 leaves remainder 3, so 4.25, and the
        // amount in the next column is 1,200 * 4.25 = 5,100. Change both expressions together.
        sqlite3_bind_double(st, 9, 1.25 + i % 7);
        sqlite3_bind_double(st, 10, 1200 * (1.25 + i % 7));
        sqlite3_bind_double(st, 11, 24);
        sqlite3_bind_double(st, 12, 50);
        sqlite3_bind_double(st, 13, 12.5);
        sqlite3_bind_double(st, 14, 11);
        sqlite3_bind_double(st, 15, 60);
        sqlite3_bind_double(st, 16, 40);
        sqlite3_bind_double(st, 17, 45);
        text(st, 18, "一");
    };
    insertRows(db, lineSql, contracts * 2, [&line](sqlite3_stmt *st, int i) { line(st, i + 1, key("HT", i / 2), i % 2 + 1, i); });
    // Adding 7 shifts the value in gsitem, so the first line of the big contract carries key 7 and
    // not 0. The prices do not move, because they repeat every 7 indexes.
    insertRows(db, lineSql, contractLines, [&line](sqlite3_stmt *st, int i) { line(st, kFirstLineId + i, kContract, i + 1, i + 7); });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QCoreApplication> start(argc, argv);
    bench::Target &database = start.database;
    installKinds();
    const int quotations = start.count(1, 200000);
    const int contracts = start.count(2, 299000);
    const int quoteLines = start.count(3, 1000);
    const int contractLines = start.count(4, 1000);
    if (!start.generate([&](const QString &file) { fill(file, quotations, contracts, quoteLines, contractLines); }))
        return 1;
    // With the defaults this is 400,000 + 1,000 + 598,000 + 1,000, exactly 1,000,000 document
    // lines.
    printf("data: %d quotations of 2 lines and one of %d lines; %d contracts of 2 lines and one of %d lines"
           " (%d document lines); generated in %.0f ms\n",
           quotations, quoteLines, contracts, contractLines, quotations * 2 + quoteLines + contracts * 2 + contractLines, start.generated.fillMs);
    BenchModules modules;
    if (!start.modules(modules))
        return 1;
    const std::optional<Db> db = modules.db;

    printf("the picker's first screen (40 rows):\n");
    linesources::QuoteListRequest all;
    all.documentKind = 11;
    all.period = linesources::QuotePeriod::All;
    bench::listFirstScreen(database, *db, "every quotation (proforma invoice)", linesources::quotationListQuery(db->kind(), all));
    linesources::QuoteListRequest own;
    own.documentKind = 4;
    own.period = linesources::QuotePeriod::ThisYear;
    // A fixed day inside the generated dates keeps the year at 2025 whenever the program is run;
    // the real date would select other rows, or none once the generated years are past.
    own.today = QDate(2025, 6, 15);
    own.scope = QStringLiteral("本人");
    // The request for 本人 (oneself) holds no name, so the session's user is switched for it. The
    // original name is kept here and put back before the take-over and the save.
    const QString signedIn = session().CurrentUserName;
    // Index 7 gives 业务员8, since the numbering starts at 1. By default this salesman has 10,000
    // quotations, about 3,300 of them dated 2025. The name is set before the query is built.
    session().CurrentUserName = QString::fromUtf8(salesman(7));
    bench::listFirstScreen(database, *db, "one salesman's year (export contract)", linesources::quotationListQuery(db->kind(), own));
    linesources::QuoteListRequest search;
    search.documentKind = 18;
    search.search = QStringLiteral("bj00123");
    search.scope = QStringLiteral("全部");
    bench::listFirstScreen(database, *db, "a part of the number, any case", linesources::quotationListQuery(db->kind(), search));

    // The take-over: the contract and its lines held as the editor holds them, the quotation
    // taken in, then the contract saved in one transaction.
    session().CurrentUserName = signedIn;
    Dataset *contract = dtmdlBusiness->dataset(QStringLiteral("adodtstContract"));
    Dataset *lines = dtmdlBusiness->dataset(QStringLiteral("adodtstCdetails"));
    contract->setSql(QStringLiteral("select * from contract where cntr_id=:c"));
    contract->setParam(QStringLiteral("c"), QString::fromUtf8(kContract));
    DbError err;
    // The lines are opened only if the contract opened and they are not open yet; the take-over
    // below needs both datasets open.
    if (!contract->open(&err) || !(lines->isOpen() || lines->open(&err))) {
        fprintf(stderr, "contract: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    printf("the contract held: %d lines\n", lines->recordCount());
    // The target works on the two datasets opened above, so the rows taken over are the ones
    // saveRecord is later given.
    auto target = linesources::headerLineTarget(4, contract, lines);
    linesources::TakeOverOutcome out;
    bool saved = false;
    double takeFloor = 0, saveFloor = 0;
    int takeStatements = 0, saveStatements = 0;
    // measure returns the time, so the outcome leaves through the capture; the save and the
    // printed line count both depend on it.
    const double took = database.measure(*db, [&] { out = linesources::takeOverQuotation(*db, *target, QString::fromUtf8(kQuote)); },
                                         &takeFloor, &takeStatements);
    const double save = database.measure(*db, [&] {
        // Saves only a completed take-over; otherwise saved stays false and the time covers next
        // to nothing. Both datasets are passed in one call so that the contract and its lines are
        // saved together.
        saved = out.done && dtmdlBusiness->saveRecord(TdtmdlBusiness::Record::Contract, {contract, lines}, &err);
    }, &saveFloor, &saveStatements);
    // The FAILED text joins the messages of both steps, since either may have stopped the run. It
    // is built inside the call because qPrintable's pointer dies with its temporary.
    printf("a %d-line quotation into a %d-line contract%s:\n", out.lines, contractLines,
           saved ? "" : qPrintable(QStringLiteral(" FAILED: ") + out.message + err.message + err.cause));
    bench::printStep("taken over (held in the editor's datasets)", took, takeFloor, takeStatements);
    bench::printStep("saved in one transaction", save, saveFloor, saveStatements);
    bench::printStep("together", took + save, takeFloor + saveFloor, takeStatements + saveStatements);
    return 0;
}
