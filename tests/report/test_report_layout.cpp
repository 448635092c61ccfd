// Layout of templates into pages: page breaks, repeated headers, sums, nested details,
// groups, visibility, overlay positions and rich text that runs over pages.
#include "reporttestdata.h"

#include "platform/report/reportengine.h"

#include <QtTest>

using namespace kv::report;
using namespace kv::report::testdata;

namespace {

// Matches by prefix and keeps the order of p.items, which the callers rely on when they check row
// order. The pointers lead into the page itself, so they hold only while that page lives and its
// item list is unchanged.
std::vector<const PageItem *> textItems(const Page &p, const QString &startsWith)
{
    std::vector<const PageItem *> out;
    for (const PageItem &it : p.items)
        if (it.kind == ItemKind::Text && it.text.startsWith(startsWith))
            out.push_back(&it);
    return out;
}

// Needs the complete text to be equal, so "A" does not find "ACME". The first match wins, and
// nullptr means that nothing on the page has this text.
const PageItem *textItem(const Page &p, const QString &text)
{
    for (const PageItem &it : p.items)
        if (it.kind == ItemKind::Text && it.text == text)
            return &it;
    return nullptr;
}

// A missing text gives an empty rectangle at (-1, -1), so a position check fails with readable
// values instead of reading through a null pointer.
QRectF rectOf(const Page &p, const QString &text)
{
    const PageItem *it = textItem(p, text);
    return it ? it->rect : QRectF(-1, -1, 0, 0);
}

// QVERIFY returns without a value when it fails, so it cannot stand in a function that returns a
// report. A failed run is therefore only logged here, and the report comes back as prepare() left
// it.
PreparedReport prepare(ReportEngine &e)
{
    PreparedReport r;
    QString err;
    if (!e.prepare(&r, &err))
        qWarning() << err;
    return r;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test; a slot ending
// in _data supplies the rows for the slot of the same name without that ending. The tests share no
// state, as each builds its own engine, loads a template, binds sources and then prepares.
class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void longListBreaksPagesWithHeadersAndPageSums();
    void fourLevelMasterDetail();
    void groupsStartNewPages();
    void hiddenByVariable_data();
    void hiddenByVariable();
    void overlayPositionsInMm();
    void richTextRunsOverPages();
    void stretchedTextGrowsItsRow();
    void unboundLinkIsReported();
};

void TestReportLayout::longListBreaksPagesWithHeadersAndPageSums()
{
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_invoice.xml"), &err), qPrintable(err));
    bindQuotation(e, 200);
    const PreparedReport r = prepare(e);
    QVERIFY(r.pageCount() >= 5);

    int rowsSeen = 0;
    double grand = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
        const Page &page = r.pages[size_t(p)];
        // Page header with the page count filled in, then the column header right below it
        // (on the first page below the title).
        QVERIFY(textItem(page, QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(r.pageCount())));
        const PageItem *hdr = textItem(page, QStringLiteral("货号 Item"));
        QVERIFY2(hdr, qPrintable(QStringLiteral("no column header on page %1").arg(p + 1)));
        // The column header starts at 46 on the first page, where the title takes 24, and at 22 on
        // later pages. Writing 10.0 makes the whole conditional a double, the type of top().
        QCOMPARE(hdr->rect.top(), p == 0 ? 12 + 10 + 24 : 12 + 10.0);
        // Rows of this page: item codes; their amounts must add up to the page total.
        double pageSum = 0;
        // Stays 0 on a page without item rows, so the footer check below also passes for a page
        // that carries only totals.
        double lastBottom = 0;
        for (const PageItem *it : textItems(page, QStringLiteral("KV-"))) {
            // Drops the three characters of "KV-" and reads the rest as the line number, so KV-12
            // gives 12. The rows must count up from 1 across the page breaks.
            const int line = it->text.mid(3).toInt();
            QCOMPARE(line, rowsSeen + 1);       // no row lost or printed twice
            ++rowsSeen;
            pageSum += line * 1.5;
            QVERIFY(it->rect.top() >= hdr->rect.bottom() - 1e-6);
            lastBottom = it->rect.bottom();
        }
        // The limit is 277. Checking the last row is enough as long as rows are placed from top to
        // bottom.
        QVERIFY(lastBottom <= 297 - 12 - 8 + 1e-6); // rows stop above the page footer
        grand += pageSum;
        // The expected text is built from the rows found on this page, so the sum has to restart
        // at each page break. The English locale puts commas between thousands.
        QVERIFY(textItem(page, QStringLiteral("本页小计 Page total: %1")
                                   .arg(QLocale(QLocale::English).toString(pageSum, 'f', 2))));
    }
    QCOMPARE(rowsSeen, 200);
    // For 200 lines the total is 1.5 * (1 + ... + 200) = 1.5 * 20100, printed as 30,150.00 on the
    // last page.
    QVERIFY(textItem(r.pages.back(), QLocale(QLocale::English).toString(grand, 'f', 2)));
    QVERIFY(textItem(r.pages.back(), QStringLiteral("共 200 项 / 200 items")));
}

void TestReportLayout::fourLevelMasterDetail()
{
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_order_tree.xml"), &err), qPrintable(err));
    auto c = std::make_shared<MemoryDataSource>(QStringList{"cntr_id", "cust_name"});
    auto d = std::make_shared<MemoryDataSource>(QStringList{"cntr_id", "gsitem", "description"});
    auto dl = std::make_shared<MemoryDataSource>(QStringList{"cntr_id", "gsitem", "batch", "ddate"});
    auto a = std::make_shared<MemoryDataSource>(QStringList{"cntr_id", "gsitem", "batch", "carton", "qty"});
    // Filled in the same nested loops as the sources, so it lists the lines depth first: contract,
    // detail, delivery, its cartons, then the batch sum. That makes 19 lines per contract and 38
    // in total.
    QStringList expected;
    for (const QString cid : {"C1", "C2"}) {
        c->addRow(QVariantList{cid, "Buyer " + cid});
        expected << QStringLiteral("合同 Contract %1  Buyer %1").arg(cid);
        for (const QString g : {"L1", "L2"}) {
            // Key fields compare without letter case, as codes do everywhere.
            d->addRow(QVariantList{cid.toLower(), g, cid + g});
            expected << g + " " + cid + g;
            for (const QString b : {"B1", "B2"}) {
                dl->addRow(QVariantList{cid, g, b, QDate(2024, 5, 1)});
                expected << b + QStringLiteral(" 交货 2024-05-01");
                int sum = 0;
                for (int k = 1; k <= 2; ++k) {
                    // The extra 100 tells the contracts apart: a C1 batch has 10 + 20 = 30, a C2
                    // batch 110 + 120 = 230. A carton linked to the wrong contract, or a sum that
                    // is not reset, changes the printed numbers.
                    const int qty = k * 10 + (cid == "C2" ? 100 : 0);
                    a->addRow(QVariantList{cid, g, b, QStringLiteral("%1-%2-%3-%4").arg(cid, g, b).arg(k), qty});
                    expected << QStringLiteral("%1-%2-%3-%4 %5").arg(cid, g, b).arg(k).arg(qty);
                    sum += qty;
                }
                expected << QStringLiteral("批次合计 %1").arg(sum);
            }
        }
    }
    e.bind("frDBContract", c);
    e.bind("frDBCdetails", d);
    e.bind("RMDBCntrDelivery", dl);
    e.bind("RMDBAstplan", a);
    const PreparedReport r = prepare(e);
    QCOMPARE(r.pageCount(), 1);
    QStringList printed;
    // Takes the items of each kind, without a filter, so anything extra on the page makes the
    // comparison fail too.
    for (const PageItem &it : r.pages[0].items)
        printed << it.text;
    QCOMPARE(printed, expected);
}

void TestReportLayout::groupsStartNewPages()
{
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_grouped_list.xml"), &err), qPrintable(err));
    auto s = std::make_shared<MemoryDataSource>(QStringList{"cust_id", "invoice_id", "shipment", "amount"});
    s->addRow(QVariantList{"ACME", "INV-1", QDate(2024, 1, 5), 100.0});
    // Differs from the row above only in letter case and must join its group; a group of its own
    // would give four pages instead of three.
    s->addRow(QVariantList{"acme", "INV-2", QDate(2024, 1, 9), 50.25});
    s->addRow(QVariantList{"BETA", "INV-3", QDate(2024, 2, 1), 10.0});
    s->addRow(QVariantList{"ZETA", "INV-4", QDate(2024, 2, 7), 1.0});
    s->addRow(QVariantList{"ZETA", "INV-5", QDate(2024, 3, 1), 2.0});
    e.bind("RMDBYwhz", s);
    const PreparedReport r = prepare(e);
    QCOMPARE(r.pageCount(), 3);
    // The footer shows the group's last row.
    const QStringList footers = {"acme 共 2 票", "BETA 共 1 票", "ZETA 共 2 票"};
    // Each group sum starts again from zero: 100 + 50.25, then 10, then 1 + 2. The grand total on
    // the last page adds them up to 163.25.
    const QStringList sums = {"小计 150.25", "小计 10.00", "小计 3.00"};
    for (int p = 0; p < 3; ++p) {
        const Page &page = r.pages[size_t(p)];
        const PageItem *head = textItems(page, QStringLiteral("客户 Customer:")).at(0);
        QCOMPARE(head->rect.top(), 12 + 8 + 1.0);  // right under the page header
        QVERIFY(textItem(page, footers[p]));
        QVERIFY(textItem(page, sums[p]));
        QVERIFY(textItem(page, QStringLiteral("%1/3").arg(p + 1)));
    }
    QVERIFY(textItem(r.pages[2], QStringLiteral("总计 163.25")));
}

void TestReportLayout::hiddenByVariable_data()
{
    // Column names and types must match the QFETCH lines of the test, which look them up by name.
    QTest::addColumn<QVariant>("aPrice");
    QTest::addColumn<bool>("priceShown");
    QTest::newRow("allowed") << QVariant("1") << true;
    QTest::newRow("refused") << QVariant("0") << false;
    QTest::newRow("number") << QVariant(1) << true;
    QTest::newRow("empty") << QVariant("") << false;
}

void TestReportLayout::hiddenByVariable()
{
    QFETCH(QVariant, aPrice);
    QFETCH(bool, priceShown);
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_invoice.xml"), &err), qPrintable(err));
    bindQuotation(e, 3);
    e.setVariable("aPrice", aPrice);
    const PreparedReport r = prepare(e);
    QCOMPARE(textItem(r.pages[0], "单价 Price") != nullptr, priceShown);
    // Line 1 has price 1.50 and amount 1.50; the amount prints either way.
    QCOMPARE(textItems(r.pages[0], "1.50").size(), size_t(priceShown ? 4 : 1));
    QVERIFY(textItem(r.pages[0], "4.50"));
}

void TestReportLayout::overlayPositionsInMm()
{
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_overlay_form.xml"), &err), qPrintable(err));
    auto fax = std::make_shared<MemoryDataSource>(QStringList{"ref", "customer"});
    fax->addRow(QVariantList{"F-0007", "ACME"});
    auto lines = std::make_shared<MemoryDataSource>(QStringList{"com_id", "description", "qty"});
    lines->addRow(QVariantList{"KV-1", "Mug", 1200});
    lines->addRow(QVariantList{"KV-2", "Plate", 30});
    e.bind("RMDBFax", fax);
    e.bind("frDBCdetails", lines);
    const PreparedReport r = prepare(e);
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(rectOf(r.pages[0], "F-0007"), QRectF(140, 25, 50, 6));
    QCOMPARE(rectOf(r.pages[0], "KV-1"), QRectF(25, 80, 35, 7));
    // The second row sits one row height lower, 80 + 7 = 87, with the same left edge and size.
    QCOMPARE(rectOf(r.pages[0], "KV-2"), QRectF(25, 87, 35, 7));
    QCOMPARE(rectOf(r.pages[0], "1,200"), QRectF(160, 80, 30, 7));
}

void TestReportLayout::richTextRunsOverPages()
{
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_fax_letter.xml"), &err), qPrintable(err));
    auto company = std::make_shared<MemoryDataSource>(QStringList{"company_c", "company_e"});
    company->addRow(QVariantList{QStringLiteral("科瓦利斯贸易有限公司"), "KORVALIS TRADING CO., LTD."});
    auto fax = std::make_shared<MemoryDataSource>(QStringList{"ref", "wdate", "customer", "attn", "topic"});
    fax->addRow(QVariantList{"FX-12", QDate(2024, 6, 1), "ACME", "Mr. Smith", "Order 88"});
    QString html = QStringLiteral("<p><b>Dear Mr. Smith,</b></p>");
    // Both %1 places take the same number. The numbered start of each paragraph is what the check
    // at the end searches for.
    for (int i = 1; i <= 70; ++i)
        html += QStringLiteral("<p>第%1段：我们已收到贵方订单，货物将按期发运。Paragraph %1 of the letter.</p>").arg(i);
    auto body = std::make_shared<MemoryDataSource>(QStringList{"rtf"});
    body->addRow(QVariantList{html});
    e.bind("frDBCompany", company);
    e.bind("RMDBFax", fax);
    e.bind("RMDBFaxImage", body);
    const PreparedReport r = prepare(e);
    QVERIFY2(r.pageCount() >= 2, qPrintable(QString::number(r.pageCount())));

    QString all;
    double bottomLimit = 297 - 15 - 8;
    for (int p = 0; p < r.pageCount(); ++p) {
        int pieces = 0;
        for (const PageItem &it : r.pages[size_t(p)].items) {
            if (it.kind != ItemKind::RichText)
                continue;
            ++pieces;
            QVERIFY(it.rect.bottom() <= bottomLimit + 1e-6);
            // The text may start at 63 on the first page, below the letter head, and at 29 on the
            // following pages.
            QVERIFY(it.rect.top() >= (p == 0 ? 15 + 14 + 34 : 15 + 14.0) - 1e-6);
            all += it.plainText() + u'\n';
        }
        // The letter has to appear as a single piece on each page, including the last one.
        QCOMPARE(pieces, 1);
        QVERIFY(textItem(r.pages[size_t(p)], QStringLiteral("- %1 -").arg(p + 1)));
    }
    // Every paragraph printed exactly once, in order.
    int from = 0;
    for (int i = 1; i <= 70; ++i) {
        // The characters on both sides of the number keep paragraph 1 from matching inside
        // paragraph 10 or 11.
        const QString para = QStringLiteral("第%1段：").arg(i);
        // Searching from the previous hit proves the order, since a paragraph printed too early is
        // not found. The count over the whole text then rules out a second copy.
        const int at = int(all.indexOf(para, from));
        QVERIFY2(at >= 0, qPrintable(para));
        QCOMPARE(all.count(para), 1);
        from = at;
    }
}

void TestReportLayout::stretchedTextGrowsItsRow()
{
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_invoice.xml"), &err), qPrintable(err));
    auto head = std::make_shared<MemoryDataSource>(QStringList{"pricelist_id"});
    head->addRow(QVariantList{"Q1"});
    auto lst = std::make_shared<MemoryDataSource>(QStringList{"com_id", "description", "qty", "price", "amount"});
    // The description is 17 * 12 = 204 characters long, while the code "A" in the same row needs
    // only one line.
    lst->addRow(QVariantList{"A", QString("Long description ").repeated(12), 1, 1, 1});
    lst->addRow(QVariantList{"B", "short", 1, 1, 1});
    e.bind("frDBPrice", head);
    e.bind("frDBPricelst", lst);
    const PreparedReport r = prepare(e);
    const PageItem *a = textItem(r.pages[0], "A");
    const PageItem *b = textItem(r.pages[0], "B");
    // The measured item is the short code cell, not the description, so this shows that the height
    // of the tallest cell is passed on to the others in its row.
    QVERIFY(a->rect.height() > 7);           // the cell of the first row grew with its text
    QCOMPARE(b->rect.top(), a->rect.bottom()); // and the next row starts below it
}

void TestReportLayout::unboundLinkIsReported()
{
    ReportEngine e;
    QString err;
    QVERIFY(e.loadTemplate(templatePath("sample_invoice.xml"), &err));
    PreparedReport r;
    // Loading succeeds without any source; the missing link only shows when the report is
    // prepared. The engine is called directly because the helper above drops the returned result.
    QVERIFY(!e.prepare(&r, &err));
    QVERIFY2(err.contains("frDBPricelst") && err.contains("sample_invoice.xml"), qPrintable(err));
}

// Laying out text needs fonts, and those need the application object that this macro creates
// before it runs the tests. The moc include below is required because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestReportLayout)
#include "test_report_layout.moc"
