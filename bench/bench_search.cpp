// The search dialogs on generated data of realistic size: 100,000 partners, 200,000
// quotations with 400,000 follow-up rows and 200,000 contracts. For the quotation, contract
// and partner pages: the time to open the dialog (its lookup lists), and from "查找" to the
// first screen painted for a text criterion, a date range and no criterion, beside the same
// query read whole through the driver. The quotation search (with each quotation's latest
// follow-up note) is set beside the plain quotation query.
//
//   bench_search [--pg] [partners] [quotations] [contracts]
#include "app/install.h"
#include "benchcounter.h"
#include "benchdb.h"
#include "benchmodules.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/database.h"
#include "lists/listpage.h"
#include "lists/pagedescriptor.h"
#include "lists/search/searchdialog.h"
#include "lists/search/searchspecs.h"
#include "forms/pagegrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

using namespace kv;
using namespace kv::lists;
using namespace kv::lists::search;

namespace {

using namespace benchdata;

// The tables are filled by SQL expressions over a row number i, after which main sets up the
// session, the data modules and the document kinds that the pages rely on. Each case then loads a
// list page, takes the search request which the page's own command produces, and runs a dialog on
// it. The request's result callback is wrapped to record the SQL and parameters on their way to
// the page, so that exactly the same statement can be read through the driver for comparison. The
// last measurement bypasses pages and dialogs and compares two queries directly.
const char *kPerson = "CASE i%3 WHEN 0 THEN '张三' WHEN 1 THEN '李四' ELSE '赵六' END, "
                      "CASE i%3 WHEN 2 THEN '业务二部' ELSE '业务一部' END, "
                      "date('2024-01-01', '+'||(i%900)||' days')||' 00:00:00'";

// Table sizes follow the arguments, with two follow-up rows per quotation and two contacts per
// partner. The chained inserts stop at the first one that fails, and main then gives up.
bool fill(const Db &db, int partners, int quotations, int contracts)
{
    // One transaction spans all the inserts up to the COMMIT.
    db.exec(QStringLiteral("BEGIN"));
    // Supplies the first three columns of three of the inserts, so their column lists must begin
    // with salesman, department and date in that order. Row i = 2 gives 赵六, 业务二部 and 2024-01-03;
    // the dates repeat after 900 rows.
    const QByteArray person(kPerson);
    // Customers are spread by a multiplier and wrapped to the partner count: quotation 20,000 with
    // 100,000 partners gets (20,000 * 7) % 100,000 = C0040000. Follow-up rows 6 and 7 both belong
    // to quotation 6 / 2 = BJ0000003 and are dated a day apart; as 900 is even, the odd row of a
    // pair is always the later one.
    const bool ok =
        counterRows(db, partners, "INSERT INTO customer (salesman, depart, wdate, cust_id, customer, brief, fenlei, catrgory, email, state, notes)",
                 (person + ", 'C'||printf('%07d', i), 'Hanse Import Export GmbH '||i, 'HANSE'||i,"
                           " CASE WHEN i%10<6 THEN '客户' WHEN i%10<9 THEN '供应商' ELSE '服务商' END,"
                           " CASE i%2 WHEN 1 THEN '国外客户' ELSE '国内客户' END, 'buyer'||i||'@example.com', 'GERMANY',"
                           " '长期合作客户，主要经营玩具、礼品及家居用品'").constData())
        && counterRows(db, quotations, "INSERT INTO price (salesman, depart, wdate, pricelist_id, category, cust_id, zxsm, zt)",
                    (person + ", 'BJ'||printf('%07d', i), CASE WHEN i%10=0 THEN '询价' ELSE '报价' END,"
                              " 'C'||printf('%07d', (i*7)%" + QByteArray::number(partners) + "),"
                              " CASE WHEN i%50=1 THEN '加急订单，按时交货' ELSE '按时交货' END, '未审批'").constData())
        && counterRows(db, 2 * quotations, "INSERT INTO priceatch (pricelist_id, category, wdate, checkresult)",
                    "'BJ'||printf('%07d', i/2), '报价', date('2024-01-01', '+'||(i%900)||' days')||' 00:00:00',"
                    " CASE i%2 WHEN 0 THEN '已寄样，等待回复' ELSE '客户已确认' END")
        && counterRows(db, contracts, "INSERT INTO contract (salesman, depart, sdate, cntr_id, cntr_type, cust_id, amount, curency, zxsm)",
                    (person + ", 'HT'||printf('%07d', i), CASE i%3 WHEN 0 THEN '出口合同' WHEN 1 THEN '购货合同' ELSE '销售合同' END,"
                              " 'C'||printf('%07d', (i*11)%" + QByteArray::number(partners) + "), 10000+i%500, 'USD',"
                              " CASE WHEN i%50=1 THEN '加急订单，按时交货' ELSE '按时交货' END").constData());
    // Two contacts per partner, each with an anniversary.
    const bool contacts = ok
        && counterRows(db, 2 * partners, "INSERT INTO contactor (cust_id, name, email, birthday)",
                    "'C'||printf('%07d', i/2), 'Contact '||i, 'contact'||i||'@example.com',"
                    " date('1970-01-01', '+'||(i%20000)||' days')");
    // The person sees every partner in the lookup lists.
    for (const char *category : {"报价单", "出口合同"})
        db.exec(QStringLiteral("INSERT INTO reference (person_id, item, category, scope) VALUES ('001', :item, :category, '全部')"),
                {{QStringLiteral("item"), QStringLiteral("客户")}, {QStringLiteral("category"), QString::fromUtf8(category)}});
    db.exec(QStringLiteral("COMMIT"));
    // Gathers statistics for the query planner once all the rows are in place.
    db.exec(QStringLiteral("ANALYZE"));
    // Also covers the earlier inserts, since its expression starts from ok.
    return contacts;
}

// A query read whole through the driver: every column of every row.
double readWhole(const Db &db, const QString &sql, const QVariantMap &params, int *rows)
{
    // Started before exec, so the time includes running the statement as well as fetching its
    // rows.
    QElapsedTimer t;
    t.start();
    auto q = db.exec(sql, params);
    int n = 0;
    if (q) {
        const int cols = q->record().count();
        while (q->next()) {
            // The values are thrown away; asking for them makes the driver deliver every column,
            // as a real reader would need.
            for (int c = 0; c < cols; ++c)
                q->value(c);
            ++n;
        }
    }
    *rows = q ? n : -1;
    return ms(t);
}

// One search to measure. The code selects the page and its dialog, and the values fill the
// criterion: one for a text, two for a date range.
struct Case {
    int code;
    const char *name;
    const char *caption; // criterion ticked; empty: none
    QStringList values;
};

} // namespace

int main(int argc, char **argv)
{
    // Sizes from the command line, in the order of the usage line above.
    bench::Target database(argc, argv);
    // A missing argument takes the fallback; one that atoi cannot read counts as 0.
    auto size = [&](int i, int fallback) { return argc > i ? atoi(argv[i]) : fallback; };
    const int partners = size(1, 100000), quotations = size(2, 200000), contracts = size(3, 200000);
    // Comes before the QApplication, which chooses its platform plugin while it is constructed.
    benchdata::offscreenUnlessSet();
    // Line buffering shows each result as soon as its case is done, even when the output goes to a
    // pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    // Deletes the directory with the database when it is destroyed. It is declared before db, so
    // db goes first.
    QTemporaryDir dir;
    DbError err;
    const QString file = dir.filePath(QStringLiteral("business.db"));
    double generatedMs = 0;
    if (!generateDatabase(file, [&](const Db &db) { return fill(db, partners, quotations, contracts); }, &generatedMs))
        return 1;
    printf("generated %d partners, %d quotations with %d follow-up rows, %d contracts in %.0f ms\n", partners, quotations,
           2 * quotations, contracts, generatedMs);
    auto db = database.open(file);
    if (!db)
        return 1;

    // Signed in as 张三 of 业务一部 (person 001), with every personal flag.
    session().CurrentPersonId = QStringLiteral("001");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    session().PersonRights.fill(true);
    TdtmdlBusiness business;
    TdtmdlDocument document;
    if (!business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err)) {
        fprintf(stderr, "data modules: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    // The globals point at locals of main, and are set before any page or dialog is made.
    dtmdlBusiness = &business;
    dtmdlDocument = &document;
    installKinds(); // the pages' descriptors are declared on the document kinds, as the program installs them

    // A visible window of fixed size, so that the pages really paint and the first screen has the
    // same room in every case.
    QWidget host;
    host.resize(1200, 700);
    auto *lay = new QVBoxLayout(&host);
    host.show();
    const QString from = QStringLiteral("2024-03-01"), to = QStringLiteral("2024-05-31");
    // The cases differ in how much they select. One generated quotation or contract in fifty
    // contains 加急, the date range covers 92 of the 900 generated days, and with the default sizes
    // ten contacts have exactly the birthday 1980-05-17 (i = 3,789, 23,789 and so on).
    const Case cases[] = {
        {2, "quotations, text", "执行说明", {QStringLiteral("加急")}},
        {2, "quotations, dates", "报(询)价日期", {from, to}},
        {2, "quotations, none", "", {}},
        {4, "contracts, text", "执行说明", {QStringLiteral("加急")}},
        {4, "contracts, dates", "签约日期", {from, to}},
        {4, "contracts, none", "", {}},
        {3, "partners, text", "客户名称", {QStringLiteral("gmbh 12")}},
        {3, "partners, anniversary", "特别纪念日", {QStringLiteral("1980-05-17")}},
        {3, "partners, none", "", {}},
    };
    printf("%-20s %8s %10s %12s %18s\n", "search", "rows", "dialog ms", "driver ms", "first screen ms");
    // Declared outside the loop because the wrapped callback writes them during the search and
    // readWhole uses them afterwards.
    QString lastSql;
    QVariantMap lastParams;
    for (const Case &c : cases) {
        const PageDescriptor *d = descriptorForCode(c.code);
        if (!d) {
            fprintf(stderr, "no page for module %d\n", c.code);
            return 1;
        }
        auto *page = new GenericListPage(d->caption, &host);
        lay->addWidget(page);
        page->show();
        PageContext ctx;
        ctx.caption = d->caption;
        ctx.rights.granted = ctx.rights.enter = ctx.rights.price = ctx.rights.newRight = true;
        ctx.rights.viewScope = ScopeAll;
        ctx.periodOn = true;
        ctx.periodStart = ctx.periodEnd = QDate(2000, 1, 1); // an empty page before the search
        page->load(ctx);
        // Finishes the layout and painting of the empty page now, so that none of it falls into
        // the timings below.
        QApplication::processEvents();

        RecordRequest request;
        // Stands in for the module's normal dialog and merely keeps the request. The command below
        // has to call it before returning, because the request is used on the very next line.
        registerSearchDialog(c.code, [&request](const RecordRequest &r) { request = r; });
        page->runCommand(QStringLiteral("查找"));
        // The page's own callback is copied out first; the wrapper calls this copy, and would call
        // itself if it went through the request.
        auto show = request.showSearchResult;
        request.showSearchResult = [&](const QString &sql, const QVariantMap &params, QString *error) {
            lastSql = sql;
            lastParams = params;
            return show(sql, params, error);
        };
        QElapsedTimer t;
        t.start();
        auto dlg = makeSearchDialog(request);
        const double opened = ms(t);
        if (*c.caption)
            dlg->fill(dlg->criterion(QString::fromUtf8(c.caption)), c.values);
        // Restarted after the criterion is filled in, so that entering it counts neither as
        // opening nor as searching.
        t.restart();
        const bool shown = dlg->search();
        QTableView *view = page->grid()->view();
        // Paints at once instead of waiting for the event loop, so the time ends with rows on the
        // screen.
        view->viewport()->repaint();
        QApplication::processEvents();
        const double first = ms(t);
        int rows = 0;
        const double whole = readWhole(*db, lastSql, lastParams, &rows);
        printf("%-20s %8d %10.1f %12.1f %10.1f (%4.1fx)%s\n", c.name, rows, opened, whole, first,
               whole > 0 ? first / whole : 0.0, shown ? "" : "  NOT SHOWN");
        // Takes the page out of the host's layout, leaving the whole window to the next case.
        delete page;
    }
    // The latest follow-up note of each quotation against the quotations alone.
    int plainRows = 0, searchRows = 0;
    const QVariantMap quotes{{QStringLiteral("category"), QStringLiteral("报价")}};
    const double plain = readWhole(*db, QStringLiteral("select id,yjamt,yccost,yjusdrate,company_id,pricelist_id,wdate,cust_id,"
                                                       "salesman,depart,zt,spr,sprq,zx,zxsm,expiry,inquiryfrom,comcategory"
                                                       " from price where category=:category order by pricelist_id desc"),
                                   quotes, &plainRows);
    // Built for module 2 without a dialog or page, so the comparison with the plain query covers
    // only running and fetching.
    const SearchBuild b = buildSearch(*searchDialog(QStringLiteral("TfrmPriceLocate")),
                                      SearchInput{2, ScopeAll, true, db->kind(), {}});
    const double joined = readWhole(*db, b.query->sql, b.query->params, &searchRows);
    printf("quotation search with follow-up notes: %.1f ms for %d rows; quotations alone %.1f ms for %d rows (%.1fx)\n",
           joined, searchRows, plain, plainRows, plain > 0 ? joined / plain : 0.0);
    // Cleared before the two modules go out of scope, so that the globals do not outlive them.
    dtmdlBusiness = nullptr;
    dtmdlDocument = nullptr;
    return 0;
}
