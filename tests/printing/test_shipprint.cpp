// Shipping-document print data: the header's texts and totals, the template and archive
// table, the one grouping routine (line order × invoice summary × packing list) identical on
// both databases, the assortments of the document's own lines, prices the person may not see,
// and every shipping template laid out on a 40-line document with assortments.
#include "app/install.h"
#include "data/database.h"
#include "data/rules/commodity.h"
#include "data/rules/shipprint.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"
#include "printing/shipprint.h"
#include "support/reportfolder.h"
#include "support/shipprintdata.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace kv;
using kvtest::insert;
using rules::ReportRow;

namespace {

const QString kInv = QStringLiteral("INV-01");

// Lines 1, 2, 2.1, 2.2 of INV-01 (two HS codes, split numbers, contracts, suppliers, a
// customer item number written in two cases, a trailing blank, a null colour on line 2):
//
//   item gsitem desc         hs   contract split order  supp qty amount pk gross  grsctn colour   commodity
//   1    C-1    BEAR         9503 SC-2     2     PO-B   S2   100 250    10 55     5.5    RED      TOY
//   2    B-2    DOLL         9502 SC-1     1     PO-A   S1   200 600    20 110    5.5    (null)   TOY
//   2.1  b-2    "DOLL "      9502 SC-1     1     PO-A   S1    50 150     5 27.5   (null) NAVY     TOY
//   2.2  B-3    DOLL DRESS   9503 SC-0     2     PO-C   S3    30 120     3 16.5   5.0    PINK     DRESS
struct Line {
    double item;
    const char *gsitem, *desc, *hs, *contract, *split, *order, *supplier;
    double qty, amount, packnum, gross;
    QVariant grsctn;
    QVariant color;
    const char *commodity;
    double meas;
};
const QList<Line> &fixtureLines()
{
    static const QList<Line> lines{
        {1, "C-1", "BEAR", "9503", "SC-2", "2", "PO-B", "S2", 100, 250, 10, 55, 5.5, QStringLiteral("RED"), "TOY", 0.5004},
        {2, "B-2", "DOLL", "9502", "SC-1", "1", "PO-A", "S1", 200, 600, 20, 110, 5.5, QVariant(), "TOY", 1.0},
        {2.1, "b-2", "DOLL ", "9502", "SC-1", "1", "PO-A", "S1", 50, 150, 5, 27.5, QVariant(), QStringLiteral("NAVY"), "TOY", 0.25},
        {2.2, "B-3", "DOLL DRESS", "9503", "SC-0", "2", "PO-C", "S3", 30, 120, 3, 16.5, 5.0, QStringLiteral("PINK"), "DRESS", 0.1502},
    };
    return lines;
}

QVariant lineId(const Db &db, const QString &invoice, double item)
{
    DbError err;
    return db.scalar(QStringLiteral("select id from details where invoice_id=:k and item=:i"),
                     {{QStringLiteral("k"), invoice}, {QStringLiteral("i"), item}}, &err);
}

bool fill(const Db &db)
{
    const QVariantMap doc{{QStringLiteral("invoice_id"), kInv},
                          {QStringLiteral("cust_id"), QStringLiteral("C1")},
                          {QStringLiteral("company_id"), QStringLiteral("01")},
                          {QStringLiteral("curency"), QStringLiteral("USD")},
                          {QStringLiteral("invoiceDate"), QDate(2007, 1, 5)},
                          {QStringLiteral("commission"), 5.0},
                          {QStringLiteral("cchoice"), QStringLiteral("佣金")},
                          {QStringLiteral("cmethod"), QStringLiteral("按百分比")},
                          {QStringLiteral("metric"), QStringLiteral("公制")},
                          {QStringLiteral("package"), QStringLiteral("CTNS")},
                          {QStringLiteral("paixv"), QStringLiteral("序号")},
                          {QStringLiteral("fphz"), QStringLiteral("序号整数")},
                          {QStringLiteral("zxdhz"), QStringLiteral("不汇总")},
                          {QStringLiteral("totalamt"), 1.0}};
    if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("Buyer Ltd")},
                                                 {QStringLiteral("email"), QStringLiteral("buyer@example.com")}})
        || !insert(db, QStringLiteral("document"), doc))
        return false;
    for (const Line &l : fixtureLines())
        if (!insert(db, QStringLiteral("details"),
                    {{QStringLiteral("invoice_id"), kInv}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                     {QStringLiteral("description"), QString::fromUtf8(l.desc)}, {QStringLiteral("hscode"), QString::fromUtf8(l.hs)},
                     {QStringLiteral("order_id"), QString::fromUtf8(l.contract)}, {QStringLiteral("分单号"), QString::fromUtf8(l.split)},
                     {QStringLiteral("客户订单"), QString::fromUtf8(l.order)}, {QStringLiteral("supplier_id"), QString::fromUtf8(l.supplier)},
                     {QStringLiteral("quantity"), l.qty}, {QStringLiteral("amount"), l.amount}, {QStringLiteral("unitprice"), l.amount / l.qty},
                     {QStringLiteral("packnum"), l.packnum}, {QStringLiteral("gross"), l.gross}, {QStringLiteral("grsctn"), l.grsctn},
                     {QStringLiteral("color"), l.color}, {QStringLiteral("commodity"), QString::fromUtf8(l.commodity)},
                     {QStringLiteral("meas"), l.meas}, {QStringLiteral("unit"), QStringLiteral("PIECES")},
                     {QStringLiteral("unit1"), QStringLiteral("件")},
                     {QStringLiteral("报关金额"), l.amount}, {QStringLiteral("pkdetails"), l.item == 2 ? QStringLiteral("10 CTNS OF 20 PCS") : QString()}}))
            return false;
    // Assortments: line 2 and line 2.1 (one item in two spellings) each have a row; a contract
    // numbered like the invoice has an order row under line 2's id, which is no row of the document.
    const QVariant id2 = lineId(db, kInv, 2), id21 = lineId(db, kInv, 2.1);
    auto assort = [&db](const QVariant &id, const char *category, int s1, int s2, int xishu, int xh) {
        return insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), id}, {QStringLiteral("invoice_id"), kInv},
                                                     {QStringLiteral("gsitem"), QStringLiteral("B-2")}, {QStringLiteral("colorno"), QStringLiteral("RED")},
                                                     {QStringLiteral("category"), QString::fromUtf8(category)}, {QStringLiteral("S1"), s1},
                                                     {QStringLiteral("S2"), s2}, {QStringLiteral("xishu"), xishu}, {QStringLiteral("item"), xh},
                                                     {QStringLiteral("packnum"), 4}, {QStringLiteral("qtyctn"), 12.0}});
    };
    if (!assort(id2, "发票", 2, 3, 2, 1) || !assort(id21, "发票", 1, 0, 3, 2) || !assort(id2, "订单", 50, 50, 1, 3))
        return false;
    // One document of 1,000 in each of three currencies, no commission.
    for (const char *cur : {"USD", "EUR", "HKD"}) {
        const QString no = QStringLiteral("CUR-") + QString::fromLatin1(cur);
        if (!insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                     {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("curency"), QString::fromLatin1(cur)}})
            || !insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), no}, {QStringLiteral("item"), 1.0},
                                                       {QStringLiteral("amount"), 1000.0}, {QStringLiteral("quantity"), 10.0}}))
            return false;
    }
    // ORDER-1: lines written out of their order (3, 1, 2.5, 2, 2: the two lines 2 in the order
    // they came, "2a" first), the assortment rows of line 1 written out of theirs (2, 1).
    if (!insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("ORDER-1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                 {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("curency"), QStringLiteral("USD")}}))
        return false;
    // Line 2.5 was bought on contract line 7 of GH-9 from S9, which holds that line twice.
    for (const auto &[item, gsitem] : QList<QPair<double, const char *>>{{3, "3"}, {1, "1"}, {2.5, "2.5"}, {2, "2a"}, {2, "2b"}}) {
        QVariantMap line{{QStringLiteral("invoice_id"), QStringLiteral("ORDER-1")}, {QStringLiteral("item"), item},
                         {QStringLiteral("gsitem"), QString::fromUtf8(gsitem)}, {QStringLiteral("quantity"), 1.0}};
        if (item == 2.5)
            line.insert({{QStringLiteral("ps_id"), QStringLiteral("GH-9")}, {QStringLiteral("xvhao"), 7}, {QStringLiteral("supplier_id"), QStringLiteral("S9")}});
        if (!insert(db, QStringLiteral("details"), line))
            return false;
    }
    for (const double price : {4.5, 4.25})
        if (!insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("GH-9")}, {QStringLiteral("xvhao"), 7},
                                                     {QStringLiteral("gsitem"), QStringLiteral("2.5")}, {QStringLiteral("quantity"), 80.0},
                                                     {QStringLiteral("unitprice"), price}, {QStringLiteral("gcitem"), QStringLiteral("F-25")}}))
            return false;
    if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("S9")}, {QStringLiteral("customer"), QStringLiteral("Toy Factory")}}))
        return false;
    for (const auto &[item, xh] : QList<QPair<double, int>>{{1, 2}, {3, 1}, {1, 1}})
        if (!insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), lineId(db, QStringLiteral("ORDER-1"), item)},
                                                   {QStringLiteral("invoice_id"), QStringLiteral("ORDER-1")}, {QStringLiteral("category"), QStringLiteral("发票")},
                                                   {QStringLiteral("item"), xh}, {QStringLiteral("S1"), xh}}))
            return false;
    // A document whose lines sum to 0 keeps its stored total; its number holds a quote.
    return insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("O'NEIL-1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                   {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                                                   {QStringLiteral("totalamt"), 500.0}})
        && insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QStringLiteral("O'NEIL-1")}, {QStringLiteral("item"), 1.0},
                                                  {QStringLiteral("amount"), 0.0}, {QStringLiteral("quantity"), 5.0}});
}

// The fixture's database of the row's kind (the tests only read it, apart from the settings
// of O'NEIL-1).
#define FILLED_DB(var) KVTEST_FILLED_DB(var, fill)

lists::PrintRequest request(const QString &key = kInv)
{
    lists::PrintRequest r;
    r.moduleCode = 18;
    r.key = key;
    r.cg = r.xs = QStringLiteral("1");
    return r;
}

using kvtest::column;
using kvtest::numbers;

QStringList texts(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << v.toString();
    return out;
}

} // namespace

class TestShipPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installKinds();
        QVERIFY(kvtest::installReportTemplates());
    }

    // ---- header texts and totals ----------------------------------------------------------

    void englishDate()
    {
        QCOMPARE(rules::englishDate(QDate(2007, 1, 5)), QStringLiteral("JANUARY 5, 2007"));
        QCOMPARE(rules::englishDate(QDate(2010, 12, 31)), QStringLiteral("DECEMBER 31, 2010"));
        QCOMPARE(rules::englishDate(QDate()), QString());
    }

    void commission_data()
    {
        QTest::addColumn<QString>("cchoice");
        QTest::addColumn<QString>("cmethod");
        QTest::addColumn<double>("commission");
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("amount");   // on a total of 2345.5 and a customs total of 1000
        QTest::addColumn<double>("customs");
        // 5 % of 2345.5 = 117.275 → 117.28 (not a tie in binary: 117.27499… or …501 decides, so
        // checked against 12.5 below as well); 5 % of 1000 = 50.
        QTest::newRow("commission percent 5") << "佣金" << "按百分比" << 5.0 << "LESS COMMISSION 5%" << -1.0 << 50.0;
        // 12.5 % of 2345.5 = 293.1875 → 293.19; of 1000 = 125.
        QTest::newRow("commission percent 12.5") << "佣金" << "按百分比" << 12.5 << "LESS COMMISSION 12.5%" << 293.19 << 125.0;
        QTest::newRow("commission direct") << "佣金" << "直接输入" << 12.5 << "LESS COMMISSION:" << 12.5 << 12.5;
        QTest::newRow("discount percent 5") << "折扣" << "按百分比" << 5.0 << "LESS DISCOUNT 5%" << -1.0 << 50.0;
        QTest::newRow("discount direct") << "折扣" << "直接输入" << 5.0 << "LESS DISCOUNT:" << 5.0 << 5.0;
        QTest::newRow("other choice") << "" << "按百分比" << 5.0 << "" << -1.0 << 50.0;
    }
    void commission()
    {
        QFETCH(QString, cchoice);
        QFETCH(QString, cmethod);
        QFETCH(double, commission);
        QFETCH(QString, line);
        QFETCH(double, amount);
        QFETCH(double, customs);
        QCOMPARE(rules::commissionLine(cchoice, cmethod, commission), line);
        const rules::CommissionFigures f = rules::commissionFigures(cmethod, commission, 2345.5, 1000);
        if (amount >= 0)
            QCOMPARE(double(f.amount), amount);
        QCOMPARE(double(f.customs), customs);
    }

    void usdAmount()
    {
        // (1000 + 2345.5) × (1 − 5/100) / 1 = 3345.5 × 0.95 = 3178.225, unrounded.
        QVERIFY(qAbs(double(*rules::usdAmount(3345.5, QStringLiteral("按百分比"), 5, 1)) - 3178.225) < 1e-9);
        // An amount entered directly is taken off as an amount: (3345.5 − 5) / 1 = 3340.5.
        QCOMPARE(double(*rules::usdAmount(3345.5, QStringLiteral("直接输入"), 5, 1)), 3340.5);
        // At 6.5 to the dollar: 3250 × 0.9 / 6.5 = 450.
        QCOMPARE(double(*rules::usdAmount(3250, QStringLiteral("按百分比"), 10, 6.5)), 450.0);
        QVERIFY(!rules::usdAmount(3345.5, QStringLiteral("按百分比"), 5, 0));
    }

    void words_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("moneyWord");
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("whole") << 1000.0 << "SAY US DOLLAR ONE THOUSAND ONLY.";
        QTest::newRow("cents rounded half to even") << 20.125 << "SAY US DOLLAR TWENTY AND CENTS TWELVE ONLY.";
        // A negative net no longer stops the print: it is written as such.
        QTest::newRow("negative") << -20.0 << "SAY US DOLLAR MINUS TWENTY ONLY.";
        QTest::newRow("beyond the words") << 100000000.0 << "";
    }
    void words()
    {
        QFETCH(double, net);
        QFETCH(QString, moneyWord);
        QCOMPARE(rules::moneyWord(QStringLiteral(" US DOLLAR "), net), moneyWord);
    }

    void packWordAndUnits()
    {
        QCOMPARE(rules::packWord(40, QStringLiteral("CTNS")), QStringLiteral("SAY TOTAL PACKED IN FORTY CTNS ONLY."));
        QCOMPARE(rules::packWord(0, QStringLiteral("CTNS")), QString());
        QCOMPARE(rules::packWord(-3, QStringLiteral("CTNS")), QStringLiteral("SAY TOTAL PACKED IN MINUS THREE CTNS ONLY."));
        const rules::ShippingUnits metric = rules::shippingUnits(QStringLiteral("公制"));
        const rules::ShippingUnits imperial = rules::shippingUnits(QStringLiteral("英制"));
        QCOMPARE(QStringList({metric.weight, metric.length, metric.volume}), QStringList({"KGS", "CM", "CBM"}));
        QCOMPARE(QStringList({imperial.weight, imperial.length, imperial.volume}), QStringList({"LBS", "IN", "CUFT"}));
        QCOMPARE(rules::shippingUnits(QString()).weight, QString());
        // The singular unit of the print hub: PIECES is PIECE, not PIEC.
        QCOMPARE(rules::priceUnitCaption(QStringLiteral("PIECES"), QStringLiteral("PER ")), QStringLiteral("PER PIECE"));
        QCOMPARE(rules::priceUnitCaption(QStringLiteral("BOXES"), QString()), QStringLiteral("BOX"));
    }

    // ---- template and archive table --------------------------------------------------------

    void templateFile_data()
    {
        QTest::addColumn<QString>("reportname");
        QTest::addColumn<QString>("quanda");
        QTest::addColumn<QString>("taoda");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<bool>("paged");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("archive"); // for the number " INV-01 "
        QTest::newRow("invoice full") << "结汇发票" << "invoice.rmf" << "invoicea.rmf" << false << true << "invoice.xml" << "结汇发票/INV-01.rmp";
        QTest::newRow("invoice overlay") << "结汇发票" << "invoice.rmf" << "invoicea.rmf" << true << true << "invoicea.xml" << "结汇发票/INV-01.rmp";
        QTest::newRow("overlay without file prints full") << "托运委托书" << "details.rmf" << "" << true << true << "details.xml" << "托运委托书/INV-01.rmp";
        QTest::newRow("customs invoice") << "报关发票" << "invoice2.rmf" << "invoice2a.rmf" << false << true << "invoice2.xml" << "报关发票/INV-01.rmp";
        QTest::newRow("customs packing") << "报关装箱单" << "packing3.rmf" << "packing3a.rmf" << false << true << "packing3.xml" << "报关装箱单/INV-01.rmp";
        QTest::newRow("EDI packing list shares the file") << "EDI通用装箱单" << "packing.rmf" << "packinga.rmf" << false << true << "packing.xml" << "结汇装箱单/INV-01.rmp";
        QTest::newRow("declaration full") << "报关单" << "custom1.rmf" << "custom.rmf" << false << true << "custom1.xml" << "报关单/INV-01.rmp";
        QTest::newRow("declaration overlay") << "报关单" << "custom1.rmf" << "custom.rmf" << true << true << "custom.xml" << "报关单套打/INV-01.rmp";
        QTest::newRow("other template no archive") << "产地证" << "origin1.rmf" << "origin.rmf" << false << true << "origin1.xml" << "";
        QTest::newRow("landscape paged") << "明细装箱单(横排)" << "packing2.rmf" << "packing2a.rmf" << false << true << "packing2.xml" << "";
        QTest::newRow("landscape unpaged") << "明细装箱单(横排)" << "packing2.rmf" << "packing2a.rmf" << false << false << "packing21.xml" << "";
        QTest::newRow("portrait paged") << " 明细装箱单(竖排) " << "whatever.rmf" << "packing2_zha.rmf" << false << true << "packing2_zh.xml" << "";
        QTest::newRow("portrait unpaged whatever quanda says") << "明细装箱单(竖排)" << "whatever.rmf" << "" << false << false << "packing2_zh1.xml" << "";
        QTest::newRow("portrait overlay") << "明细装箱单(竖排)" << "packing2_zh.rmf" << "packing2_zha.rmf" << true << false << "packing2_zha.xml" << "";
        QTest::newRow("an xml name is kept") << "自定义装箱单" << "pkdetails.xml" << "" << false << true << "pkdetails.xml" << "";
    }
    void templateFile()
    {
        QFETCH(QString, reportname);
        QFETCH(QString, quanda);
        QFETCH(QString, taoda);
        QFETCH(bool, overlay);
        QFETCH(bool, paged);
        QFETCH(QString, file);
        QFETCH(QString, archive);
        const ReportRow row{1, reportname, quanda, taoda, {}};
        QCOMPARE(rules::templateFileOf(row, overlay, paged), file);
        QCOMPARE(rules::archiveFileOf(row, overlay, QStringLiteral(" INV-01 ")), archive);
    }

    void archiveNameStaysInItsFolder()
    {
        const ReportRow invoice{2, QStringLiteral("结汇发票"), QStringLiteral("invoice.rmf"), {}, {}};
        QCOMPARE(rules::archiveFileOf(invoice, false, QStringLiteral("../../etc/x")), QStringLiteral("结汇发票/_._.._etc_x.rmp"));
        QCOMPARE(rules::archiveFileOf(invoice, false, QStringLiteral("  ")), QString());
    }

    void customPackingList_data()
    {
        QTest::addColumn<QString>("reportname");
        QTest::addColumn<QString>("quanda");
        QTest::addColumn<bool>("custom");
        QTest::newRow("by file") << "我的箱单" << "PKDETAILS.rmf" << true;
        QTest::newRow("default row name") << "自定义装箱单" << "other.rmf" << true;
        QTest::newRow("short name") << " 自定义箱单 " << "" << true;
        QTest::newRow("packing list") << "结汇装箱单" << "packing.rmf" << false;
    }
    void customPackingList()
    {
        QFETCH(QString, reportname);
        QFETCH(QString, quanda);
        QFETCH(bool, custom);
        QCOMPARE(rules::isCustomPackingList({1, reportname, quanda, {}, {}}), custom);
    }

    // ---- grouping: the same rows in the same order on both databases ---------------------

    void grouping_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("paixv");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<double>>("item1");
        QTest::addColumn<QList<double>>("quantity");
        QTest::addColumn<QStringList>("description");
        QTest::addColumn<QStringList>("color");
        QTest::addColumn<QList<double>>("grsctn"); // averaged over the lines with a value
        using L = QList<double>;
        using S = QStringList;
        for (const char *kind : {"sqlite", "postgres"}) {
            auto row = [kind](const char *name) { return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(kind), QString::fromUtf8(name)))); };
            // One row per line, in each order.
            *row("plain 序号") << kind << "序号" << "不汇总" << L{1, 2, 2.1, 2.2} << L{100, 200, 50, 30}
                             << S{"BEAR", "DOLL", "DOLL ", "DOLL DRESS"} << S{"RED", "", "NAVY", "PINK"} << L{5.5, 5.5, 0, 5.0};
            // Codes without regard to case: B-2, b-2, B-3, C-1.
            *row("plain 公司货号") << kind << "公司货号" << "不汇总" << L{2, 2.1, 2.2, 1} << L{200, 50, 30, 100} << S{} << S{} << L{};
            *row("plain 出口合同") << kind << "出口合同" << "不汇总" << L{2.2, 2, 2.1, 1} << L{30, 200, 50, 100} << S{} << S{} << L{};
            *row("plain 分单号和客户订单") << kind << "分单号和客户订单" << "" << L{2, 2.1, 1, 2.2} << L{200, 50, 100, 30} << S{} << S{} << L{};
            *row("plain 供货厂商") << kind << "供货厂商" << "不汇总" << L{2, 2.1, 1, 2.2} << L{200, 50, 100, 30} << S{} << S{} << L{};
            // Lines 2, 2.1, 2.2 are one row with line 2's texts; its null colour counts as empty.
            *row("whole line") << kind << "序号" << "序号整数" << L{1, 2} << L{100, 280} << S{"BEAR", "DOLL"} << S{"RED", ""}
                               << L{5.5, 5.25};
            *row("whole line by contract") << kind << "出口合同" << "序号整数" << L{2, 1} << L{280, 100} << S{} << S{} << L{};
            // By split number and whole line, ordered by split number, order, line: the group of
            // 2.2 alone takes its own texts.
            *row("split and whole line") << kind << "公司货号" << "分单号与序号整数" << L{2, 1, 2} << L{250, 100, 30}
                                         << S{"DOLL", "BEAR", "DOLL DRESS"} << S{"", "RED", "PINK"} << L{5.5, 5.5, 5.0};
            // Item, trimmed description and contract: 2 and 2.1 meet (B-2/b-2, "DOLL"/"DOLL ").
            *row("item description contract") << kind << "序号" << "公司货号与英文品名描述与出口合同" << L{1, 2, 2.2} << L{100, 250, 30}
                                              << S{"BEAR", "DOLL", "DOLL DRESS"} << S{"RED", "NAVY", "PINK"} << L{5.5, 5.5, 5.0};
            *row("item description contract by item") << kind << "公司货号" << "公司货号与英文品名描述与出口合同" << L{2, 2.2, 1}
                                                      << L{250, 30, 100} << S{} << S{} << L{};
            *row("item description contract by order") << kind << "客户订单" << "公司货号与英文品名描述与出口合同" << L{2, 1, 2.2}
                                                       << L{250, 100, 30} << S{} << S{} << L{};
            *row("description by contract") << kind << "出口合同" << "英文品名描述" << L{2.2, 2, 1} << L{30, 250, 100}
                                           << S{"DOLL DRESS", "DOLL", "BEAR"} << S{} << L{};
            // The commodity name orders itself, whatever the document says.
            *row("commodity") << kind << "分单号" << "英文商品名称" << L{2.2, 1} << L{30, 350} << S{} << S{"PINK", "RED"} << L{5.0, 5.5};
        }
    }
    void grouping()
    {
        QFETCH(QString, paixv);
        QFETCH(QString, mode);
        QFETCH(QList<double>, item1);
        QFETCH(QList<double>, quantity);
        QFETCH(QStringList, description);
        QFETCH(QStringList, color);
        QFETCH(QList<double>, grsctn);
        FILLED_DB(db);
        rules::LineTable lines;
        DbError err;
        QVERIFY2(printing::readDocumentLines(db, QStringLiteral("inv-01"), &lines, &err), qPrintable(err.message));
        // With room for added columns (the invoice, the customs summary) and without (the
        // packing list): the same rows.
        for (const int room : {rules::kRoomForAddedColumns, 0}) {
            const rules::LineTable t = rules::groupLines(lines, rules::lineGrouping(mode), rules::lineOrder(paixv), room);
            QList<double> items, qty, avg;
            QStringList desc, colours;
            for (int r = 0; r < t.rows.size(); ++r) {
                items << t.value(r, QStringLiteral("item1")).toDouble();
                qty << t.value(r, QStringLiteral("quantity")).toDouble();
                desc << t.value(r, QStringLiteral("description")).toString();
                colours << t.value(r, QStringLiteral("color")).toString();
                avg << t.value(r, QStringLiteral("grsctn")).toDouble();
            }
            QCOMPARE(items, item1);
            QCOMPARE(qty, quantity);
            if (!description.isEmpty())
                QCOMPARE(desc, description);
            if (!color.isEmpty())
                QCOMPARE(colours, color);
            if (!grsctn.isEmpty())
                QCOMPARE(avg, grsctn);
            // Grouped rows read the columns empty in every line as a grouping of full rows gives
            // them: the same value, type and null in every cell.
            rules::LineTable full;
            full.fields = lines.fields;
            for (int r = 0; r < lines.rows.size(); ++r) {
                QVariantList row;
                for (int f = 0; f < lines.fields.size(); ++f)
                    row << lines.cell(r, f);
                full.rows << row;
            }
            const rules::LineTable expected = rules::groupLines(full, rules::lineGrouping(mode), rules::lineOrder(paixv), room);
            QCOMPARE(t.rows.size(), expected.rows.size());
            for (int r = 0; r < t.rows.size(); ++r)
                for (const QString &f : expected.fields) {
                    const QVariant got = t.value(r, f), want = expected.value(r, f);
                    QVERIFY2(got.metaType() == want.metaType() && got.isNull() == want.isNull() && (got.isNull() || got == want),
                             qPrintable(QStringLiteral("row %1 %2: %3 (%4), not %5 (%6)").arg(r).arg(f, got.toString(), QString::fromLatin1(got.typeName()),
                                                                                                 want.toString(), QString::fromLatin1(want.typeName()))));
                }
            // Groups made alike (by the whole line, its texts) hold no cell for those columns.
            if (rules::lineGrouping(mode).byWholeLine)
                QVERIFY(t.rows.first().size() < t.fields.size());
            // One row per line with nothing to add: the lines' own rows, not copies of them.
            if (room == 0 && !rules::lineGrouping(mode).grouped)
                for (const QVariantList &row : t.rows)
                    QVERIFY(std::any_of(lines.rows.cbegin(), lines.rows.cend(),
                                        [&row](const QVariantList &line) { return line.constData() == row.constData(); }));
        }
    }

    // Which lines meet in one group: codes without regard to case, descriptions trimmed,
    // other texts exactly, a null apart from an empty text, line numbers by their value; the
    // same for lines built in memory and for lines read from either database (texts that
    // repeat down a column are read once and shared).
    void groupingKeys_data()
    {
        QTest::addColumn<QString>("kind"); // "memory", or the database the lines are read from
        QTest::addColumn<bool>("customs");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<QVariantList>("keys"); // the key column's value of each line
        QTest::addColumn<QList<double>>("quantity"); // per group, lines of 1, 2, 4, 8 …
        const QVariant null;
        using V = QVariantList;
        using L = QList<double>;
        for (const char *kind : {"memory", "sqlite", "postgres"}) {
            auto row = [kind](const char *name) { return &(QTest::addRow("%s %s", kind, name) << QString::fromLatin1(kind)); };
            *row("codes ignore case") << true << "HS编码" << V{1, 2, 3} << V{"9503ab", "9503AB", "9502"} << L{3, 4};
            *row("descriptions trimmed") << false << "英文品名描述" << V{1, 2, 3} << V{"BEAR", " BEAR  ", "bear"} << L{3, 4};
            *row("names exactly") << false << "英文商品名称" << V{1, 2, 3} << V{"Toy", "TOY", "Toy"} << L{2, 5};
            *row("null apart from empty") << false << "英文商品名称" << V{1, 2, 3, 4} << V{null, "", null, ""} << L{5, 10};
            *row("Chinese names exactly") << true << "中文报关品名" << V{1, 2, 3, 4} << V{"毛绒玩具", "毛绒玩具 ", "毛绒玩具", "布料"}
                                          << L{2, 5, 8};
            *row("whole line by value") << false << "序号整数" << V{3, 3.5, 3.25, 4} << V{"", "", "", ""} << L{7, 8};
            *row("whole line, integer and real") << true << "序号整数" << V{qlonglong(2), 2.0, 2.75} << V{"", "", ""} << L{7};
        }
    }
    void groupingKeys()
    {
        QFETCH(QString, kind);
        QFETCH(bool, customs);
        QFETCH(QString, mode);
        QFETCH(QVariantList, items);
        QFETCH(QVariantList, keys);
        QFETCH(QList<double>, quantity);
        const rules::Grouping g = customs ? rules::customsGrouping(mode) : rules::lineGrouping(mode);
        QVERIFY(g.grouped);
        // The key column of the mode, or an unused one for the whole line.
        const QString key = g.keys.isEmpty() ? QStringLiteral("commodity") : g.keys.first().section(QLatin1Char(':'), -1);
        rules::LineTable lines;
        if (kind == QStringLiteral("memory")) {
            lines.fields = {QStringLiteral("id"), QStringLiteral("item"), QStringLiteral("quantity"), key};
            for (int i = 0; i < items.size(); ++i)
                lines.rows << QVariantList{i + 1, items.at(i), double(1 << i), keys.at(i)};
        } else {
            FILLED_DB(db);
            // The fixture's database is shared by the rows: each row's lines are a document of their own.
            static int documents = 0;
            const QString invoice = QStringLiteral("KEYS-%1").arg(++documents);
            for (int i = 0; i < items.size(); ++i)
                QVERIFY(insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), invoice}, {QStringLiteral("item"), items.at(i)},
                                                               {QStringLiteral("quantity"), double(1 << i)}, {key, keys.at(i)}}));
            DbError err;
            QVERIFY2(printing::readDocumentLines(db, invoice, &lines, &err), qPrintable(err.message));
            QCOMPARE(int(lines.rows.size()), int(items.size()));
        }
        const rules::LineTable t = rules::groupLines(lines, g, rules::lineOrder(QStringLiteral("序号")));
        QList<double> sums;
        for (int r = 0; r < t.rows.size(); ++r)
            sums << t.value(r, QStringLiteral("quantity")).toDouble();
        std::sort(sums.begin(), sums.end());
        QCOMPARE(sums, quantity);
    }

    // ---- PrintCalculate --------------------------------------------------------------------

    void printData_data() { kvtest::addDbKinds(); }
    void printData()
    {
        FILLED_DB(db);
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(QStringLiteral("inv-01")), &d, &error), qPrintable(error));
        // Header totals of the lines: 250 + 600 + 150 + 120 = 1120; 38 cartons; volume
        // 0.5004 + 1 + 0.25 + 0.1502 = 1.9006 → 1.901.
        QCOMPARE(d.document->rowCount(), 1);
        auto doc = [&d](const char *f) { return d.document->value(0, d.document->fieldIndex(QString::fromUtf8(f))); };
        QCOMPARE(doc("totalamt").toDouble(), 1120.0);
        QCOMPARE(doc("totalpackage").toDouble(), 38.0);
        QCOMPARE(doc("totalvol").toDouble(), 1.901);
        QCOMPARE(doc("cmonth").toString(), QStringLiteral("JANUARY 5, 2007"));
        // 5 % of 1120 = 56; net 1064.
        QCOMPARE(doc("cAmount").toDouble(), 56.0);
        QCOMPARE(doc("totalNetAmt").toDouble(), 1064.0);
        QCOMPARE(doc("佣金或折扣").toString(), QStringLiteral("LESS COMMISSION 5%"));
        QCOMPARE(doc("packword").toString(), QStringLiteral("SAY TOTAL PACKED IN THIRTY-EIGHT CTNS ONLY."));
        QCOMPARE(doc("wtunit").toString(), QStringLiteral("KGS"));
        // The invoice summary by whole line, with the singular unit.
        QCOMPARE(numbers(column(*d.invoice, QStringLiteral("quantity1"))), QList<double>({100, 280}));
        QCOMPARE(numbers(column(*d.invoice, QStringLiteral("amount1"))), QList<double>({250, 870}));
        QCOMPARE(texts(column(*d.invoice, QStringLiteral("报价单位"))), QStringList({"PIECE", "PIECE"}));
        // One row per line of this document only, under the summary's names.
        QCOMPARE(numbers(column(*d.total, QStringLiteral("item1"))), QList<double>({1, 2, 2.1, 2.2}));
        QCOMPARE(numbers(column(*d.total, QStringLiteral("price1"))), QList<double>({2.5, 3, 3, 4}));
        QCOMPARE(texts(column(*d.customer, QStringLiteral("email"))), QStringList({"buyer@example.com"}));
        // The names that templates read are listed for the designer, each with its values.
        for (const char *f : {"gsitem1", "description1", "unit1", "报价单位", "hscode1"})
            QVERIFY2(d.invoice->fieldNames().contains(QString::fromUtf8(f)), f);
        for (const char *f : {"item1", "description2", "结汇金额", "出货数量", "95amount"})
            QVERIFY2(d.total->fieldNames().contains(QString::fromUtf8(f)), f);
        QVERIFY(d.details->fieldNames().contains(QStringLiteral("item1")));
        QCOMPARE(column(*d.invoice, QStringLiteral("gsitem1")), column(*d.invoice, QStringLiteral("gsitem")));
        QCOMPARE(column(*d.total, QStringLiteral("出货数量")), column(*d.total, QStringLiteral("quantity")));
        QCOMPARE(numbers(column(*d.details, QStringLiteral("item1"))), numbers(column(*d.details, QStringLiteral("item"))));
        // A name given anew reads the lines as they came: unit1 is the line's unit, and the
        // summary's 中文单位 the line's own Chinese unit (its unit1).
        QCOMPARE(texts(column(*d.invoice, QStringLiteral("unit1"))), QStringList(2, QStringLiteral("PIECES")));
        QCOMPARE(texts(column(*d.total, QStringLiteral("unit1"))), QStringList(4, QStringLiteral("PIECES")));
        QCOMPARE(texts(column(*d.total, QStringLiteral("中文单位"))), QStringList(4, QStringLiteral("件")));
        // The packing list of one row per line: a column that only a later line fills, one
        // that a line leaves empty, one that no line fills.
        QCOMPARE(texts(column(*d.details, QStringLiteral("pkdetails"))), QStringList({"", "10 CTNS OF 20 PCS", "", ""}));
        QCOMPARE(texts(column(*d.details, QStringLiteral("color"))), QStringList({"RED", "", "NAVY", "PINK"}));
        QVERIFY(d.details->value(1, d.details->fieldIndex(QStringLiteral("color"))).isNull());
        for (const QVariant &v : column(*d.details, QStringLiteral("yhremark")))
            QVERIFY(v.isNull() && v.isValid());
        // The document itself is not written.
        QCOMPARE(db.scalar(QStringLiteral("select totalamt from document where invoice_id=:k"), {{QStringLiteral("k"), kInv}}).toDouble(), 1.0);
    }

    // The amount in words and the currency's full name of an English invoice take the
    // currency's English name (seeded: USD "US DOLLAR"/美元, EUR "EURO"/欧元, HKD
    // "HONGKONG DOLLAR"/港币), never its Chinese one.
    void currencyWords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("chinese");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("%s:USD", kind) << k << QStringLiteral("CUR-USD") << QStringLiteral("US DOLLAR") << QStringLiteral("美元");
            QTest::addRow("%s:EUR", kind) << k << QStringLiteral("CUR-EUR") << QStringLiteral("EURO") << QStringLiteral("欧元");
            QTest::addRow("%s:HKD", kind) << k << QStringLiteral("CUR-HKD") << QStringLiteral("HONGKONG DOLLAR") << QStringLiteral("港币");
        }
    }
    void currencyWords()
    {
        FILLED_DB(db);
        QFETCH(QString, invoice);
        QFETCH(QString, fullName);
        QFETCH(QString, chinese);
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(invoice), &d, &error), qPrintable(error));
        auto doc = [&d](const char *f) { return d.document->value(0, d.document->fieldIndex(QString::fromUtf8(f))).toString(); };
        QCOMPARE(doc("货币全称"), fullName);
        QCOMPARE(doc("MoneyWord"), QStringLiteral("SAY ") + fullName + QStringLiteral(" ONE THOUSAND ONLY."));
        QVERIFY(!doc("MoneyWord").contains(chinese));
    }

    void assortments_data() { kvtest::addDbKinds(); }
    void assortments()
    {
        FILLED_DB(db);
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(), &d, &error), qPrintable(error));
        // Each line's own rows, once: not twice for the two lines of one item, and not the
        // contract's order rows under the same number.
        QCOMPARE(numbers(column(*d.assort, QStringLiteral("item1"))), QList<double>({2, 2.1}));
        // Sizes × xishu: (2 + 3) × 2 = 10 and 1 × 3 = 3; 4 cartons × 12 = 48 pieces.
        QCOMPARE(numbers(column(*d.assort, QStringLiteral("subttl"))), QList<double>({10, 3}));
        QCOMPARE(numbers(column(*d.assort, QStringLiteral("quantity"))), QList<double>({48, 48}));
        // The colour's totals of the item: s1 = 2 × 2 + 1 × 3 = 7, s2 = 3 × 2 = 6.
        QCOMPARE(d.astSum->rowCount(), 1);
        QCOMPARE(d.astSum->value(0, d.astSum->fieldIndex(QStringLiteral("s1"))).toInt(), 7);
        QCOMPARE(d.astSum->value(0, d.astSum->fieldIndex(QStringLiteral("s2"))).toInt(), 6);
        QCOMPARE(d.astSumAll->rowCount(), 1);
    }

    // The lines, their purchase records and their assortment rows by line number, then as
    // they were written (the line's id), whatever order they were written in; a purchase
    // record per line and contract line.
    void readOrder_data() { kvtest::addDbKinds(); }
    void readOrder()
    {
        FILLED_DB(db);
        const QString doc = QStringLiteral("ORDER-1");
        rules::LineTable lines;
        DbError err;
        QVERIFY2(printing::readDocumentLines(db, doc, &lines, &err), qPrintable(err.message));
        QStringList gsitems;
        for (int r = 0; r < lines.rows.size(); ++r)
            gsitems << lines.value(r, QStringLiteral("gsitem")).toString();
        const QStringList inOrder{"1", "2a", "2b", "2.5", "3"};
        QCOMPARE(gsitems, inOrder);
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(doc), &d, &error), qPrintable(error));
        // A record per line and contract line: line 2.5 twice, with the contract's figures and
        // the supplier's name; the other lines without a contract.
        QCOMPARE(texts(column(*d.purchaseQty, QStringLiteral("gsitem"))), QStringList({"1", "2a", "2b", "2.5", "2.5", "3"}));
        QCOMPARE(numbers(column(*d.purchaseQty, QStringLiteral("item"))), QList<double>({1, 2, 2, 2.5, 2.5, 3}));
        QCOMPARE(numbers(column(*d.purchaseQty, QStringLiteral("合同数量"))), QList<double>({0, 0, 0, 80, 80, 0}));
        QList<double> prices = numbers(column(*d.purchaseQty, QStringLiteral("unitprice")));
        std::sort(prices.begin() + 3, prices.begin() + 5);
        QCOMPARE(prices, QList<double>({0, 0, 0, 4.25, 4.5, 0}));
        QCOMPARE(texts(column(*d.purchaseQty, QStringLiteral("工厂货号"))), QStringList({"", "", "", "F-25", "F-25", ""}));
        QCOMPARE(texts(column(*d.purchaseQty, QStringLiteral("supplier"))), QStringList({"", "", "", "Toy Factory", "Toy Factory", ""}));
        QCOMPARE(texts(column(*d.purchaseQty, QStringLiteral("ps_id"))), QStringList({"", "", "", "GH-9", "GH-9", ""}));
        QVERIFY(column(*d.purchaseQty, QStringLiteral("unitprice")).first().isNull());
        // Its fields, and no others.
        QCOMPARE(d.purchaseQty->fieldNames(),
                 QStringList({"item", "gsitem", "description", "quantity", "unit", "supplier_id", "ps_id", "order_id", "客户货号",
                              "packnum", "合同数量", "unitprice", "工厂货号", "supplier"}));
        QCOMPARE(numbers(column(*d.assort, QStringLiteral("item1"))), QList<double>({1, 1, 3}));
        QCOMPARE(numbers(column(*d.assort, QStringLiteral("s1"))), QList<double>({1, 2, 1}));
    }

    void storedTotalAndQuote_data() { kvtest::addDbKinds(); }
    void storedTotalAndQuote()
    {
        FILLED_DB(db);
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(QStringLiteral("O'NEIL-1")), &d, &error), qPrintable(error));
        // Lines summing to 0 keep the stored total.
        QCOMPARE(d.document->value(0, d.document->fieldIndex(QStringLiteral("totalamt"))).toDouble(), 500.0);
        QCOMPARE(d.total->rowCount(), 1);
        QVERIFY(!printing::PrintCalculate(db, request(QStringLiteral("NOPE")), &d, &error));
        QVERIFY(error.contains(QStringLiteral("NOPE")));
    }

    void pricesHidden_data() { kvtest::addDbKinds(); }
    void pricesHidden()
    {
        FILLED_DB(db);
        lists::PrintRequest r = request();
        r.xs = r.cg = QStringLiteral("0");
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, r, &d, &error), qPrintable(error));
        for (const QVariant &v : column(*d.invoice, QStringLiteral("amount1")) + column(*d.invoice, QStringLiteral("unitprice1"))
                 + column(*d.details, QStringLiteral("amount")) + column(*d.total, QStringLiteral("price1"))
                 + column(*d.purchaseQty, QStringLiteral("unitprice")))
            QVERIFY(v.isNull());
        // Quantities stay.
        QCOMPARE(numbers(column(*d.invoice, QStringLiteral("quantity1"))), QList<double>({100, 280}));
    }

    void settingsAndCustomList_data() { kvtest::addDbKinds(); }
    void settingsAndCustomList()
    {
        FILLED_DB(db);
        lists::PrintRequest r = request();
        // Held for this print: the invoice by item, description and contract.
        r.settings.insert(QStringLiteral("fphz"), QStringLiteral("公司货号与英文品名描述与出口合同"));
        r.templateName = QStringLiteral("自定义装箱单");
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, r, &d, &error), qPrintable(error));
        QCOMPARE(d.invoice->rowCount(), 3);
        // The custom packing list: only the line with a packing text.
        QCOMPARE(numbers(column(*d.details, QStringLiteral("item"))), QList<double>({2}));
        // Written: the four columns, bound.
        printing::ShipPrintSettings s{QStringLiteral("公司货号"), QStringLiteral("HS编码"), QStringLiteral("不汇总"), QStringLiteral("序号整数")};
        DbError err;
        QVERIFY(printing::writePrintSettings(db, QStringLiteral("O'NEIL-1"), s, &err));
        const auto row = db.firstRow(QStringLiteral("select paixv, fphz, zxdhz from document where invoice_id=:k"),
                                     {{QStringLiteral("k"), QStringLiteral("O'NEIL-1")}});
        QVERIFY(row);
        QCOMPARE(row->value(QStringLiteral("paixv")).toString(), QStringLiteral("公司货号"));
        QCOMPARE(row->value(QStringLiteral("zxdhz")).toString(), QStringLiteral("序号整数"));
    }

    // ---- every template on a 40-line document with assortments ---------------------------

    void templates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header"); // a column caption on every page; empty: an overlay
        QTest::addColumn<QString>("text");   // a text of the lines
        const QString chinese = QStringLiteral("毛绒玩具"), english = QStringLiteral("PLUSH TOY");
        QTest::newRow("details") << "details" << "货物描述\nDESCRIPTION" << english;
        QTest::newRow("invoice") << "invoice" << "DESCRIPTION OF GOODS\n品名" << english;
        QTest::newRow("invoicea") << "invoicea" << "" << english;
        QTest::newRow("invoice2") << "invoice2" << "DESCRIPTION\n品名" << chinese;
        QTest::newRow("invoice2a") << "invoice2a" << "" << chinese;
        QTest::newRow("invoice1") << "invoice1" << "H.S. CODE\n商品编码" << english;
        QTest::newRow("invoice1a") << "invoice1a" << "" << english;
        QTest::newRow("packing") << "packing" << "CTN NO.\n箱号" << english;
        QTest::newRow("packinga") << "packinga" << "" << english;
        QTest::newRow("packing3") << "packing3" << "H.S. CODE\n商品编码" << chinese;
        QTest::newRow("packing3a") << "packing3a" << "" << chinese;
        QTest::newRow("packing2") << "packing2" << "ITEM NO.\n货号" << english;
        QTest::newRow("packing2a") << "packing2a" << "" << english;
        QTest::newRow("packing21") << "packing21" << "ITEM NO.\n货号" << english;
        QTest::newRow("packing2_zh") << "packing2_zh" << "ITEM NO.\n货号" << english;
        QTest::newRow("packing2_zha") << "packing2_zha" << "" << english;
        QTest::newRow("packing2_zh1") << "packing2_zh1" << "ITEM NO.\n货号" << english;
        QTest::newRow("pkdetails") << "pkdetails" << "PACKING\n包装说明" << QStringLiteral("10 CTNS OF 20 PCS");
    }
    void templates()
    {
        QFETCH(QString, file);
        static std::optional<Db> db;
        static printing::ShipPrintData data;
        if (!db) {
            db = kvtest::sqliteDb();
            DbError err;
            QVERIFY(schema::createDatabase(*db, &err, QStringLiteral("test-password")));
            QVERIFY(fill(*db));
            QVERIFY(db->exec(QStringLiteral("update company set name_c=:c, name_e=:e where company_id='01'"),
                             {{QStringLiteral("c"), QStringLiteral("科瓦利斯贸易有限公司")}, {QStringLiteral("e"), QStringLiteral("KORVALIS TRADING CO., LTD.")}}));
            // 40 lines of five items; the detailed lists show each line's colours and sizes.
            for (int i = 3; i <= 40; ++i) {
                const QString item = QStringLiteral("T-%1").arg(i % 5);
                QVERIFY(insert(*db, QStringLiteral("details"),
                               {{QStringLiteral("invoice_id"), kInv}, {QStringLiteral("item"), double(i)}, {QStringLiteral("gsitem"), item},
                                {QStringLiteral("description"), QStringLiteral("PLUSH TOY 毛绒玩具 NO.%1 WITH A LONG DESCRIPTION THAT WRAPS").arg(i)},
                                {QStringLiteral("quantity"), 120.0}, {QStringLiteral("amount"), 300.0}, {QStringLiteral("unitprice"), 2.5},
                                {QStringLiteral("packnum"), 10.0}, {QStringLiteral("gross"), 60.0}, {QStringLiteral("net"), 55.0},
                                {QStringLiteral("meas"), 0.8}, {QStringLiteral("unit"), QStringLiteral("PCS")}, {QStringLiteral("hscode"), QStringLiteral("9503")},
                                {QStringLiteral("description_c"), QStringLiteral("毛绒玩具")}, {QStringLiteral("报关金额"), 300.0}, {QStringLiteral("报关数量"), 120.0}}));
                QVERIFY(insert(*db, QStringLiteral("assort"),
                               {{QStringLiteral("id"), lineId(*db, kInv, i)}, {QStringLiteral("invoice_id"), kInv}, {QStringLiteral("gsitem"), item},
                                {QStringLiteral("colorno"), QStringLiteral("BLUE")}, {QStringLiteral("category"), QStringLiteral("发票")},
                                {QStringLiteral("S1"), 4}, {QStringLiteral("S2"), 6}, {QStringLiteral("xishu"), 1}, {QStringLiteral("packnum"), 10}}));
            }
            QString error;
            lists::PrintRequest r = request();
            r.settings.insert(QStringLiteral("fphz"), QStringLiteral("不汇总"));
            QVERIFY2(printing::PrintCalculate(*db, r, &data, &error), qPrintable(error));
        }
        const QString path = QDir(lists::reportFolder()).filePath(file + QStringLiteral(".xml"));
        report::ReportEngine engine;
        QString error;
        QVERIFY2(engine.loadTemplate(path, &error), qPrintable(error));
        data.bind(engine);
        engine.setVariable(QStringLiteral("xs"), QStringLiteral("1"));
        report::PreparedReport pages;
        QVERIFY2(engine.prepare(&pages, &error), qPrintable(error));
        QVERIFY(!pages.pages.empty());
        QVERIFY2(pages.pageCount() < 60, qPrintable(QString::number(pages.pageCount())));
        // Nothing off the page.
        for (const report::Page &p : pages.pages)
            for (const report::PageItem &item : p.items)
                QVERIFY2(item.rect.right() <= pages.paperMm.width() + 0.01 && item.rect.bottom() <= pages.paperMm.height() + 0.01,
                         qPrintable(QStringLiteral("%1: %2 off the page").arg(file, item.text)));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(file + QStringLiteral(".pdf"));
        QVERIFY2(report::writePdf(pages, pdf, &error), qPrintable(error));
        QVERIFY(QFileInfo(pdf).size() > 0);
        // With KV_SHOTS naming a folder, the first page as a picture, for looking at it by eye.
        if (const QString shots = qEnvironmentVariable("KV_SHOTS"); !shots.isEmpty())
            report::renderPageImage(pages, 0, 100).save(QDir(shots).filePath(file + QStringLiteral(".png")));
        QFETCH(QString, header);
        QFETCH(QString, text);
        QVERIFY2(pages.pageText(0).contains(text) || pages.pageCount() > 1, qPrintable(file));
        bool found = false;
        for (int p = 0; p < pages.pageCount(); ++p)
            found = found || pages.pageText(p).contains(text);
        QVERIFY2(found, qPrintable(file + QStringLiteral(": ") + text));
        if (!header.isEmpty()) {
            // A full print: its letterhead in English and Chinese, and the column header on
            // every page of the lines.
            QVERIFY2(pages.pageText(0).contains(QStringLiteral("KORVALIS")) && pages.pageText(0).contains(QStringLiteral("科瓦利斯")),
                     qPrintable(pages.pageText(0)));
            if (file != QStringLiteral("pkdetails")) // one line has a packing text
                QVERIFY2(pages.pageCount() > 1, qPrintable(file));
            for (int p = 0; p < pages.pageCount(); ++p)
                if (pages.pageText(p).contains(text)) // a page of lines, not the summary's alone
                    QVERIFY2(pages.pageText(p).contains(header), qPrintable(QStringLiteral("%1 page %2").arg(file).arg(p + 1)));
        } else {
            // An overlay prints values only: no captions, no lines or frames.
            for (const report::Page &p : pages.pages)
                for (const report::PageItem &item : p.items) {
                    QVERIFY2(item.kind == report::ItemKind::Text, qPrintable(file));
                    QCOMPARE(item.frame, 0);
                }
            QVERIFY(!pages.pageText(0).contains(QStringLiteral("INVOICE NO.")));
        }
        if (file == QStringLiteral("packing2") || file == QStringLiteral("packing2_zh")) {
            // A page per item: each page of lines holds one item number.
            for (int p = 0; p < pages.pageCount(); ++p) {
                int items = 0;
                for (const char *item : {"T-0", "T-1", "T-2", "T-3", "T-4", "C-1", "B-3"})
                    items += pages.pageText(p).contains(QString::fromLatin1(item)) ? 1 : 0;
                QVERIFY2(items <= 1, qPrintable(pages.pageText(p)));
            }
        }
    }
};

QTEST_MAIN(TestShipPrint)
#include "test_shipprint.moc"
