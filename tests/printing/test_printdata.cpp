// The print hub's data: template choice by kind × layout × category or full/overlay, the
// calculated fields of printed documents, and the quotation report data on both databases
// (line order, pictures of this quotation only, a number holding a quote, prices the person
// may not see), laid out with the real templates.
#include "app/install.h"
#include "data/globals.h"
#include "data/logincontext.h"
#include "data/rules/commodity.h"
#include "data/rules/contract.h"
#include "data/rules/reportfields.h"
#include "lists/documentkind.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"
#include "printing/printhub.h"
#include "support/modules.h"
#include "support/picturefiles.h"
#include "support/reportfolder.h"
#include "support/testdb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using lists::PrintRequest;

namespace {

QByteArray jpeg(int w, int h)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    kvtest::testPicture(w, h).save(&buf, "JPG", 90);
    return bytes;
}

bool fill(const Db &db)
{
    using kvtest::insert;
    // The seeded company 01 gets its letterhead names.
    DbError err;
    return db.exec(QStringLiteral("update company set name_c=:c, name_e=:e where company_id='01'"),
                   {{QStringLiteral("c"), QStringLiteral("科瓦利斯贸易有限公司")}, {QStringLiteral("e"), QStringLiteral("KORVALIS TRADING CO., LTD.")}}, &err)
               .has_value()
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("Buyer Ltd")},
                                                    {QStringLiteral("email"), QStringLiteral(" buyer@example.com ")}});
}

// A quotation with lines {item, gsitem}; `photos` are the items with a picture row.
bool addQuotation(const Db &db, const QString &no, const QList<QPair<int, QString>> &lines, const QStringList &photos,
                  const QString &paixv = QStringLiteral("序号"), const QString &category = QStringLiteral("报价"))
{
    if (!kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                      {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("category"), category},
                                                      {QStringLiteral("paixv"), paixv}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                                      {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("amount"), 999.0},
                                                      {QStringLiteral("yccost"), 555.0}}))
        return false;
    for (const auto &[item, gsitem] : lines)
        if (!kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), item}, {QStringLiteral("gsitem"), gsitem},
                                                             {QStringLiteral("description"), QStringLiteral("TEDDY BEAR 玩具熊 %1").arg(item)},
                                                             {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("gcprice"), 11.0}, {QStringLiteral("quantity"), 100.0},
                                                             {QStringLiteral("amount"), 250.0}, {QStringLiteral("unit"), QStringLiteral("PCS")},
                                                             {QStringLiteral("length"), 60.0}, {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 50.0}}))
            return false;
    for (const QString &g : photos)
        if (!kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("gsitem"), g},
                                                                {QStringLiteral("photo"), jpeg(120, 90)}}))
            return false;
    return true;
}

struct Fixture {
    Db db;
    kvtest::Modules m;
    std::unique_ptr<PrintHub> hub;
    ~Fixture() { printHub = nullptr; }
};

std::unique_ptr<Fixture> makeFixture(const Db &db, QString *why)
{
    auto m = kvtest::createModules(db, fill, why, false);
    if (!m)
        return nullptr;
    auto f = std::make_unique<Fixture>();
    f->db = db;
    f->m = std::move(*m);
    f->hub = std::make_unique<PrintHub>(db);
    printHub = f->hub.get();
    return f;
}

#define FIXTURE(f)                                       \
    KVTEST_DB(db_);                                      \
    QString why_;                                        \
    auto f = makeFixture(db_, &why_);                    \
    QVERIFY2(f, qPrintable(why_))

QStringList column(Dataset *d, const QString &field)
{
    QStringList out;
    for (int r = 0; r < d->recordCount(); ++r)
        out << d->valueAt(r, d->fieldIndex(field)).toString();
    return out;
}

} // namespace

class TestPrintData : public QObject {
    Q_OBJECT
    QTemporaryDir reports_;

private slots:
    void initTestCase()
    {
        installKinds();
        // The program's report folder holds the real templates.
        QVERIFY(kvtest::installReportTemplates());
        // A folder of empty stand-ins for the choice table, without sales.xml.
        for (const char *f : {"quotation.xml", "quotation_c.xml", "quotation1.xml", "quotation2.xml", "TwoColumnPrice.xml",
                              "salescfm2.xml", "salescfm2a.xml", "contractgs2.xml", "standard.xml", "agreement.xml", "Order.xml"}) {
            QFile file(reports_.filePath(QString::fromLatin1(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // kind × layout × category or full/overlay → file, or the message shown instead.
    void templateChoice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("file");     // empty: a message
        QTest::addColumn<QString>("message");  // contained in the message
        const QString none = QStringLiteral("没有该格式");
        QTest::newRow("quotation summary one") << 2 << 0 << "报价" << true << "quotation.xml" << "";
        QTest::newRow("quotation detailed is quotation1") << 2 << 2 << "报价" << true << "quotation1.xml" << "";
        QTest::newRow("quotation summary two is quotation2") << 2 << 1 << "报价" << true << "quotation2.xml" << "";
        QTest::newRow("quotation two columns") << 2 << 3 << "报价" << true << "TwoColumnPrice.xml" << "";
        QTest::newRow("inquiry layout 0") << 20 << 0 << "询价" << true << "quotation_c.xml" << "";
        QTest::newRow("quotation switched to 询价") << 2 << 0 << "询价" << true << "quotation_c.xml" << "";
        QTest::newRow("quotation layout 5") << 2 << 5 << "报价" << true << "" << none;
        QTest::newRow("custom without a file") << 2 << 4 << "报价" << true << "" << "自定义";
        QTest::newRow("export layout 2 full") << 4 << 2 << "" << true << "salescfm2.xml" << "";
        QTest::newRow("export layout 2 overlay") << 4 << 2 << "" << false << "salescfm2a.xml" << "";
        QTest::newRow("import layout 3") << 6 << 3 << "" << true << "contractgs2.xml" << "";
        QTest::newRow("proforma layout 3") << 11 << 3 << "" << true << "" << none;
        QTest::newRow("proforma layout 4") << 11 << 4 << "" << true << "" << none;
        QTest::newRow("purchase layout 7") << 5 << 7 << "" << true << "standard.xml" << "";
        QTest::newRow("purchase layout 8 (none)") << 5 << 8 << "" << true << "" << none;
        QTest::newRow("order any layout") << 10 << 5 << "" << true << "Order.xml" << "";
        QTest::newRow("agreement") << 8 << 1 << "" << true << "agreement.xml" << "";
        QTest::newRow("missing file names it") << 7 << 1 << "" << true << "" << "sales.xml";
    }
    void templateChoice()
    {
        QFETCH(int, kind);
        QFETCH(int, layout);
        QFETCH(QString, category);
        QFETCH(bool, full);
        QFETCH(QString, file);
        QFETCH(QString, message);
        const lists::DocumentKind *k = lists::kindFor(kind);
        QVERIFY(k && k->print.prints());
        PrintRequest r{.moduleCode = kind, .layout = layout, .full = full};
        const lists::TemplateChoice c = lists::chooseTemplate(k->print, r, category, reports_.path());
        if (file.isEmpty()) {
            QVERIFY(!c.ok());
            QVERIFY2(c.message.contains(message), qPrintable(c.message));
        } else {
            QVERIFY2(c.ok(), qPrintable(c.message));
            QCOMPARE(QFileInfo(c.file).fileName(), file);
        }
    }

    void customTemplate()
    {
        PrintRequest r{.moduleCode = 2, .layout = 4, .customTemplate = reports_.filePath(QStringLiteral("Order.xml"))};
        const lists::TemplateChoice c = lists::chooseTemplate(lists::kindFor(2)->print, r, QStringLiteral("询价"), reports_.path());
        QVERIFY(c.ok());
        QCOMPARE(c.file, QFileInfo(reports_.filePath(QStringLiteral("Order.xml"))).absoluteFilePath());
    }

    // The calculated fields, each expected value worked by hand.
    void carton_data()
    {
        QTest::addColumn<double>("l");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("meas"); // -1: empty
        // 60 × 40 × 50 cm = 120,000 cm³ = 0.12 m³.
        QTest::newRow("metric") << 60.0 << 40.0 << 50.0 << "公制" << 0.12;
        // 24 × 16 × 20 in = 7,680 in³ ÷ 1,728 = 4.4444 ft³ → 4.444.
        QTest::newRow("imperial") << 24.0 << 16.0 << 20.0 << "英制" << 4.444;
        // 249 × 50 × 10 cm = 124,500 cm³ = 0.1245 m³: the tie goes to the even 0.124.
        QTest::newRow("tie to even") << 249.0 << 50.0 << 10.0 << "公制" << 0.124;
        QTest::newRow("no system") << 60.0 << 40.0 << 50.0 << "" << -1.0;
    }
    void carton()
    {
        QFETCH(double, l);
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(QString, metric);
        QFETCH(double, meas);
        const num::Opt v = rules::reportMeas(l, w, h, metric);
        if (meas < 0)
            QVERIFY(!v);
        else
            QCOMPARE(double(*v), meas);
    }

    void units_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("caption");
        QTest::newRow("PIECES") << "PIECES" << "PER PIECE";
        QTest::newRow("BOXES") << "BOXES" << "PER BOX";
        QTest::newRow("PCS") << "PCS" << "PER PC";
        QTest::newRow("SETS") << "SETS" << "PER SET";
        QTest::newRow("PAIRS") << "PAIRS" << "PER PAIR";
        QTest::newRow("DOZENS") << "DOZENS" << "PER DOZEN";
        QTest::newRow("CASES") << "CASES" << "PER CASE";
        QTest::newRow("CARTONS") << "CARTONS" << "PER CARTON";
        QTest::newRow("lower case") << "cartons" << "PER CARTON";
        QTest::newRow("ES after SH") << "BRUSHES" << "PER BRUSH";
        QTest::newRow("ES after CH") << "WATCHES" << "PER WATCH";
        QTest::newRow("ES after S") << "GLASSES" << "PER GLASS";
        QTest::newRow("ES after G: the S only") << "PACKAGES" << "PER PACKAGE";
        QTest::newRow("plain S") << "BAGS" << "PER BAG";
        QTest::newRow("singular kept") << "set" << "PER set";
    }
    void units()
    {
        QFETCH(QString, unit);
        QFETCH(QString, caption);
        QCOMPARE(rules::priceUnitCaption(unit, QStringLiteral("PER ")), caption);
    }

    void contractFigures_data()
    {
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("comamt");
        QTest::addColumn<double>("net");
        // 3 % of 1,000.00 = 30.00; net 970.00.
        QTest::newRow("plain") << 3.0 << 1000.0 << 30.0 << 970.0;
        // 50 % of 0.25 = 0.125: the cent tie goes to the even 0.12; net 0.13.
        QTest::newRow("tie") << 50.0 << 0.25 << 0.12 << 0.13;
        QTest::newRow("no commission") << 0.0 << 12.34 << 0.0 << 12.34;
    }
    void contractFigures()
    {
        QFETCH(double, commission);
        QFETCH(double, amount);
        QFETCH(double, comamt);
        QFETCH(double, net);
        const num::Real c = rules::commissionAmount(commission, amount);
        QCOMPARE(double(c), comamt);
        QCOMPARE(double(rules::netAmount(amount, c)), net);
    }

    void words_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("zero") << 0.0 << "" << "";
        QTest::newRow("positive") << 1234.56 << "ONE THOUSAND TWO HUNDRED AND THIRTY-FOUR AND CENTS FIFTY-SIX"
                                  << "壹仟贰佰叁拾肆元伍角陆分整";
        QTest::newRow("negative") << -1234.56 << "MINUS ONE THOUSAND TWO HUNDRED AND THIRTY-FOUR AND CENTS FIFTY-SIX"
                                  << "负壹仟贰佰叁拾肆元伍角陆分整";
        // Beyond 99,999,999.99 the English words are empty and the report still prints.
        QTest::newRow("beyond range") << 100000000.0 << "" << "壹亿元整";
    }
    void words()
    {
        QFETCH(double, net);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QCOMPARE(rules::netInEnglishWords(net), english);
        QCOMPARE(rules::netInChineseWords(net), chinese);
    }

    void discountAndProcessing()
    {
        // Without a discount the unit price itself; with 0.9 of 2.50 it is 2.25.
        QCOMPARE(double(rules::discountedPrice(2.5, 0)), 2.5);
        QCOMPARE(double(rules::discountedPrice(2.5, 0.9)), 2.25);
        // 12 pieces at 1.50 = 18.00; no quantity: empty.
        QCOMPARE(double(*rules::processingAmount(12, 1.5)), 18.0);
        QVERIFY(!rules::processingAmount(std::nullopt, 1.5));
    }

    // ---- report data on a database -----------------------------------------------------------

    void quotationData_data() { kvtest::addDbKinds(); }
    void quotationData()
    {
        FIXTURE(f);
        const QString no = QStringLiteral("Q'1");
        QVERIFY(addQuotation(f->db, no, {{1, QStringLiteral("B-2")}, {2, QStringLiteral("A-1")}, {3, QStringLiteral("C-3")}},
                             {QStringLiteral("a-1"), QStringLiteral("B-2")}, QStringLiteral("公司货号")));
        // Another quotation holds a picture of C-3: it stays out of this one.
        QVERIFY(addQuotation(f->db, QStringLiteral("Q2"), {{1, QStringLiteral("C-3")}}, {QStringLiteral("C-3")}));
        PrintRequest r{.moduleCode = 2, .key = no, .companyId = QStringLiteral("01"), .layout = 0};
        r.cg = r.xs = QStringLiteral("1");
        lists::TemplateChoice choice;
        QString error;
        QVERIFY2(f->hub->PrintPriceList(r, &choice, &error), qPrintable(error));
        QCOMPARE(QFileInfo(choice.file).fileName(), QStringLiteral("quotation.xml"));
        QCOMPARE(f->hub->adoReportCompany->str(QStringLiteral("name_e")), QStringLiteral("KORVALIS TRADING CO., LTD."));
        QCOMPARE(f->hub->adoReportPrice->str(QStringLiteral("customer")), QStringLiteral("Buyer Ltd"));
        QCOMPARE(f->hub->adoReportPrice->str(QStringLiteral("体积单位")), QStringLiteral("CBM"));
        QCOMPARE(f->hub->adoReportCustomer->recordCount(), 1);
        Dataset *lines = f->hub->adoReportPricelst;
        // "公司货号": by company item number.
        QCOMPARE(column(lines, QStringLiteral("gsitem")), (QStringList{"A-1", "B-2", "C-3"}));
        QVERIFY(!lines->valueAt(0, lines->fieldIndex(QStringLiteral("photo"))).toByteArray().isEmpty()); // case ignored
        QVERIFY(lines->valueAt(2, lines->fieldIndex(QStringLiteral("photo"))).isNull());
        lines->moveTo(0);
        QCOMPARE(lines->num(QStringLiteral("meas")), 0.12);
        QCOMPARE(f->hub->adoReportPricePhoto->recordCount(), 2);
        QCOMPARE(lines->num(QStringLiteral("gcprice")), 11.0);

        // Without the purchase flag no purchase price is read; without the sales flag no sales price.
        r.cg = QStringLiteral("0");
        QVERIFY(f->hub->PrintPriceList(r, &choice, &error));
        QVERIFY(!lines->hasField(QStringLiteral("gcprice")));
        QVERIFY(!f->hub->adoReportPrice->hasField(QStringLiteral("yccost")));
        QVERIFY(lines->hasField(QStringLiteral("unitprice")));
        r.cg = QStringLiteral("1");
        r.xs = QStringLiteral("0");
        QVERIFY(f->hub->PrintPriceList(r, &choice, &error));
        QVERIFY(!lines->hasField(QStringLiteral("unitprice")));
        QVERIFY(!lines->hasField(QStringLiteral("amount")));
        QVERIFY(!f->hub->adoReportPrice->hasField(QStringLiteral("amount")));
        QVERIFY(lines->hasField(QStringLiteral("gcprice")));

        // Line number order otherwise; an unknown kind prints nothing.
        QVERIFY(f->hub->PrintPriceList(PrintRequest{.moduleCode = 2, .key = QStringLiteral("Q2"), .companyId = QStringLiteral("01")}, &choice, &error));
        QCOMPARE(lines->recordCount(), 1);
        QVERIFY(!f->hub->fillReport(PrintRequest{.moduleCode = 99, .key = no}, &choice, &error));
        QVERIFY(!error.isEmpty());
    }

    // Every quotation template laid out on 40 lines with pictures: Chinese and English text,
    // the column header on every page, nothing beyond the paper.
    void templatesLayOut_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("title");
        for (int layout = 0; layout < 4; ++layout) {
            QTest::newRow(qPrintable(QStringLiteral("报价 %1").arg(layout))) << layout << "报价" << "报价单";
            QTest::newRow(qPrintable(QStringLiteral("询价 %1").arg(layout))) << layout << "询价" << "询价单";
        }
    }
    void templatesLayOut()
    {
        QFETCH(int, layout);
        QFETCH(QString, category);
        QFETCH(QString, title);
        QString why;
        auto f = makeFixture(kvtest::sqliteDb(), &why);
        QVERIFY2(f, qPrintable(why));
        QList<QPair<int, QString>> lines;
        QStringList photos;
        for (int i = 1; i <= 40; ++i) {
            lines << qMakePair(i, QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')));
            photos << lines.last().second;
        }
        QVERIFY(addQuotation(f->db, QStringLiteral("BJ40"), lines, photos, QStringLiteral("序号"), category));
        PrintRequest r{.moduleCode = 2, .key = QStringLiteral("BJ40"), .companyId = QStringLiteral("01"), .layout = layout};
        r.xs = QStringLiteral("1");
        report::PreparedReport pages;
        QString error;
        QVERIFY2(f->hub->prepareReport(r, &pages, &error), qPrintable(error));
        QVERIFY(pages.pages.size() > 1);
        int headers = 0, pagesWithLines = 0, pictures = 0;
        bool english = false;
        const QString headerText = layout == 3 ? QStringLiteral("PRODUCTS") : layout == 2 ? QStringLiteral("PRODUCT DETAILS")
                                                                                          : QStringLiteral("ITEM NO.");
        for (const report::Page &p : pages.pages) {
            bool headerHere = false, lineHere = false;
            for (const report::PageItem &it : p.items) {
                QVERIFY2(it.rect.right() <= pages.paperMm.width() + 0.01 && it.rect.bottom() <= pages.paperMm.height() + 0.01,
                         qPrintable(QStringLiteral("off the page: %1").arg(it.text)));
                if (it.text.contains(headerText))
                    headerHere = true;
                if (it.text.contains(QStringLiteral("T0")))
                    lineHere = true;
                if (it.text.contains(title))
                    english = english || it.text.contains(category == QStringLiteral("报价") ? QStringLiteral("QUOTATION") : QStringLiteral("INQUIRY"));
                if (!it.imageData.isEmpty())
                    ++pictures;
            }
            // Every page that holds lines shows the column header.
            pagesWithLines += lineHere;
            headers += lineHere && headerHere;
        }
        QVERIFY(english);
        QVERIFY(pagesWithLines > 1);
        QCOMPARE(headers, pagesWithLines);
        QVERIFY2(pictures >= 40, qPrintable(QString::number(pictures)));
        QTemporaryDir dir;
        QVERIFY2(report::writePdf(pages, dir.filePath(QStringLiteral("q.pdf")), &error), qPrintable(error));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("q.pdf"))).size() > 1000);
    }
};

QTEST_MAIN(TestPrintData)
#include "test_printdata.moc"
