// The customs summary of a shipping document (`frDBTotal`) in each of its eight modes and the
// fallback, the same rows in the same order on both databases; a summary made for the
// request's document only, and a failed read that stops the print; every template the default
// rows name, full and overlay, laid out on a 25-line document with a quota row and marks.
#include "app/install.h"
#include "data/database.h"
#include "data/rules/shipprint.h"
#include "data/seed.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"
#include "printing/printhub.h"
#include "printing/shipprint.h"
#include "support/reportfolder.h"
#include "support/shipprintdata.h"
#include "support/testdb.h"

#include <QDir>
#include <QLineF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace kv;
using kvtest::insert;

namespace {

const QString kCus = QStringLiteral("CUS-01");

// Lines of CUS-01 (two HS codes, two split numbers, a null Chinese name on line 7, line 7 of
// quantity 0):
//
//   item gsitem commodity hs   split desc       desc_c 英文报关品名 qty amount 报关金额 pk
//   3    M-3    TOY       9503 A     BEAR       熊     PLUSH TOY    100  200    190     10
//   3.1  M-31   TOY       9503 B     BEAR RED   红熊   TEDDY         50  100     95      5
//   3.2  M-32   TOY       6204 A     BEAR BLUE  蓝熊   PLUSH TOY     30   60     57      0
//   5.1  K-51   DRESS     6204 B     DRESS S    裙子   DRESS         20  400    380      1
//   5.2  K-52   DRESS     6204 A     DRESS M    裙子   DRESS         10  150    140      0
//   7    A-7    DOLL      9503 B     DOLL       (null) DOLL           0    0      0      0
struct Line {
    double item;
    const char *gsitem, *commodity, *hs, *split, *desc;
    QVariant descC;
    const char *customsName;
    double qty, amount, customs, packnum;
};

bool fillCustoms(const Db &db, const QString &invoice)
{
    static const QList<Line> lines{
        {3, "M-3", "TOY", "9503", "A", "BEAR", QStringLiteral("熊"), "PLUSH TOY", 100, 200, 190, 10},
        {3.1, "M-31", "TOY", "9503", "B", "BEAR RED", QStringLiteral("红熊"), "TEDDY", 50, 100, 95, 5},
        {3.2, "M-32", "TOY", "6204", "A", "BEAR BLUE", QStringLiteral("蓝熊"), "PLUSH TOY", 30, 60, 57, 0},
        {5.1, "K-51", "DRESS", "6204", "B", "DRESS S", QStringLiteral("裙子"), "DRESS", 20, 400, 380, 1},
        {5.2, "K-52", "DRESS", "6204", "A", "DRESS M", QStringLiteral("裙子"), "DRESS", 10, 150, 140, 0},
        {7, "A-7", "DOLL", "9503", "B", "DOLL", QVariant(), "DOLL", 0, 0, 0, 0},
    };
    if (!insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), invoice}, {QStringLiteral("company_id"), QStringLiteral("01")},
                                                 {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("package"), QStringLiteral("CTNS")},
                                                 {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("hzfs"), QStringLiteral("序号整数")}}))
        return false;
    for (const Line &l : lines)
        if (!insert(db, QStringLiteral("details"),
                    {{QStringLiteral("invoice_id"), invoice}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                     {QStringLiteral("commodity"), QString::fromUtf8(l.commodity)}, {QStringLiteral("hscode"), QString::fromUtf8(l.hs)},
                     {QStringLiteral("分单号"), QString::fromUtf8(l.split)}, {QStringLiteral("description"), QString::fromUtf8(l.desc)},
                     {QStringLiteral("description_c"), l.descC}, {QStringLiteral("英文报关品名"), QString::fromUtf8(l.customsName)},
                     {QStringLiteral("quantity"), l.qty}, {QStringLiteral("amount"), l.amount}, {QStringLiteral("报关金额"), l.customs},
                     {QStringLiteral("报关数量"), l.qty}, {QStringLiteral("packnum"), l.packnum}, {QStringLiteral("package"), QStringLiteral("CTNS")},
                     {QStringLiteral("unit"), QStringLiteral("PCS")}}))
            return false;
    return true;
}

// A second document of one line: what the first document's summary must never show.
bool fillOther(const Db &db)
{
    return insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("CUS-02")},
                                                   {QStringLiteral("company_id"), QStringLiteral("01")},
                                                   {QStringLiteral("hzfs"), QStringLiteral("HS编码")}})
        && insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QStringLiteral("CUS-02")}, {QStringLiteral("item"), 1.0},
                                                  {QStringLiteral("hscode"), QStringLiteral("9503")}, {QStringLiteral("quantity"), 9.0},
                                                  {QStringLiteral("description"), QStringLiteral("OTHER")}});
}

lists::PrintRequest request(const QString &key, const QString &hzfs, const QString &paixv = QStringLiteral("序号"))
{
    lists::PrintRequest r;
    r.moduleCode = 18;
    r.key = key;
    r.cg = r.xs = QStringLiteral("1");
    r.settings.insert(QStringLiteral("hzfs"), hzfs);
    r.settings.insert(QStringLiteral("paixv"), paixv);
    return r;
}

// INV-25: 25 lines of five HS codes, the quota row, marks in four parts, the registration
// numbers of the company; the print data by HS code.
bool fillFormsDocument(const Db &db, printing::ShipPrintData *data, QString *error)
{
    const QString inv = QStringLiteral("INV-25");
    if (!db.exec(QStringLiteral("update company set name_c=:c, name_e=:e, addr_e=:a, customcode=:cc, formacode=:fa, origincode=:oc"
                                " where company_id='01'"),
                 {{QStringLiteral("c"), QStringLiteral("科瓦利斯贸易有限公司")}, {QStringLiteral("e"), QStringLiteral("KORVALIS TRADING CO., LTD.")},
                  {QStringLiteral("a"), QStringLiteral("NO. 8 HARBOUR ROAD, NINGBO, CHINA")}, {QStringLiteral("cc"), QStringLiteral("3302960123")},
                  {QStringLiteral("fa"), QStringLiteral("FA330200456")}, {QStringLiteral("oc"), QStringLiteral("OC330200789")}}))
        return false;
    const QVariantMap doc{{QStringLiteral("invoice_id"), inv}, {QStringLiteral("company_id"), QStringLiteral("01")},
                          {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("invoiceDate"), QDate(2007, 3, 9)},
                          {QStringLiteral("package"), QStringLiteral("CTNS")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                          {QStringLiteral("hzfs"), QStringLiteral("HS编码")}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                          {QStringLiteral("fphz"), QStringLiteral("不汇总")}, {QStringLiteral("qtyChoice"), QStringLiteral("毛重")},
                          {QStringLiteral("PW"), QStringLiteral("'P'")}, {QStringLiteral("tradeManner"), QStringLiteral("一般贸易")},
                          {QStringLiteral("transManner"), QStringLiteral("BY SEA")}, {QStringLiteral("loadport"), QStringLiteral("NINGBO")},
                          {QStringLiteral("destport"), QStringLiteral("HAMBURG")}, {QStringLiteral("destCountry"), QStringLiteral("德国")},
                          {QStringLiteral("vessel"), QStringLiteral("COSCO HAMBURG")}, {QStringLiteral("voyage"), QStringLiteral("V.021E")},
                          {QStringLiteral("blno"), QStringLiteral("COSU6012345")}, {QStringLiteral("containerno"), QStringLiteral("CBHU1234567/40HQ")},
                          {QStringLiteral("sealno"), QStringLiteral("S-778899")}, {QStringLiteral("originNo"), QStringLiteral("C073302001")},
                          {QStringLiteral("formaNo"), QStringLiteral("G073302001")}, {QStringLiteral("checkout"), QStringLiteral("28-1234567")},
                          {QStringLiteral("licence"), QStringLiteral("07-AB-123456")}, {QStringLiteral("orgConsigneer"), QStringLiteral("TOYS GMBH, HAMBURG")},
                          {QStringLiteral("consigneer"), QStringLiteral("TOYS GMBH\nKAISERSTRASSE 1, HAMBURG")},
                          {QStringLiteral("invoiceName"), QStringLiteral("TOYS GMBH")}, {QStringLiteral("cntr_id"), QStringLiteral("SC07-001")},
                          {QStringLiteral("credit_id"), QStringLiteral("LC-889")}, {QStringLiteral("commodity"), QStringLiteral("PLUSH TOYS")},
                          {QStringLiteral("prepaid"), QStringLiteral("PREPAID")},
                          {QStringLiteral("shipmark"), QStringLiteral("TOYS GMBH\nHAMBURG\nC/NO. 1-250\nMADE IN CHINA")},
                          {QStringLiteral("shipmark1"), QStringLiteral("ART NO.\nQTY\nG.W.")}};
    if (!insert(db, QStringLiteral("document"), doc)
        || !insert(db, QStringLiteral("midname"), {{QStringLiteral("invoice_id"), inv}, {QStringLiteral("midname"), QStringLiteral("宁波第一服装厂")},
                                                   {QStringLiteral("addr"), QStringLiteral("NO. 3 MILL ROAD")}, {QStringLiteral("city"), QStringLiteral("NINGBO")},
                                                   {QStringLiteral("midcode"), QStringLiteral("Q-2007-0042")}, {QStringLiteral("category"), QStringLiteral("21")},
                                                   {QStringLiteral("licencedate"), QStringLiteral("2007")}}))
        return false;
    for (int i = 1; i <= 25; ++i)
        if (!insert(db, QStringLiteral("details"),
                    {{QStringLiteral("invoice_id"), inv}, {QStringLiteral("item"), double(i)}, {QStringLiteral("gsitem"), QStringLiteral("T-%1").arg(i)},
                     {QStringLiteral("description"), QStringLiteral("PLUSH TOY NO.%1 WITH A LONG DESCRIPTION THAT WRAPS IN THE BOX").arg(i)},
                     {QStringLiteral("description_c"), QStringLiteral("毛绒玩具%1").arg(i)}, {QStringLiteral("英文报关品名"), QStringLiteral("PLUSH TOY")},
                     {QStringLiteral("hscode"), QStringLiteral("950341%1").arg(i % 5)}, {QStringLiteral("commodity"), QStringLiteral("TOY")},
                     {QStringLiteral("quantity"), 120.0}, {QStringLiteral("amount"), 300.0}, {QStringLiteral("unitprice"), 2.5},
                     {QStringLiteral("报关金额"), 300.0}, {QStringLiteral("报关数量"), 120.0}, {QStringLiteral("packnum"), 10.0},
                     {QStringLiteral("package"), QStringLiteral("CTNS")}, {QStringLiteral("gross"), 60.0}, {QStringLiteral("net"), 55.0},
                     {QStringLiteral("meas"), 0.8}, {QStringLiteral("unit"), QStringLiteral("PCS")}, {QStringLiteral("unit1"), QStringLiteral("个")}}))
            return false;
    lists::PrintRequest r = request(inv, QStringLiteral("HS编码"));
    r.settings.insert(QStringLiteral("fphz"), QStringLiteral("不汇总"));
    return printing::PrintCalculate(db, r, data, error);
}

// The texts of a page with their places.
QList<report::PageItem> textsOf(const report::PreparedReport &pages, int page)
{
    QList<report::PageItem> out;
    for (const report::PageItem &item : pages.pages.at(size_t(page)).items)
        if (item.kind == report::ItemKind::Text && !item.text.trimmed().isEmpty())
            out << item;
    return out;
}

bool fillBoth(const Db &db) { return fillCustoms(db, kCus) && fillOther(db); }

#define FILLED_DB(var) KVTEST_FILLED_DB(var, fillBoth)

using kvtest::column;
using kvtest::numbers;

QStringList texts(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return out;
}

} // namespace

class TestCustoms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installKinds();
        QVERIFY(kvtest::installReportTemplates());
    }

    // ---- the eight modes and the fallback, both databases ---------------------------------

    void modes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("hzfs");
        QTest::addColumn<QString>("paixv");
        QTest::addColumn<QList<double>>("item1");
        QTest::addColumn<QList<double>>("quantity1");
        QTest::addColumn<QStringList>("description1"); // empty: not checked
        QTest::addColumn<QStringList>("description2");
        using L = QList<double>;
        using S = QStringList;
        const QString n = QStringLiteral("<null>");
        for (const char *kind : {"sqlite", "postgres"}) {
            auto row = [kind](const char *mode, const char *order) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(kind), QString::fromUtf8(mode), QString::fromUtf8(order))));
            };
            // By whole line: 3 (3, 3.1, 3.2) takes line 3's texts; 5 has no line 5, so the
            // larger sub-line texts; 7's null Chinese name is an empty text. By company item
            // the groups order by their largest item: M-32, K-52, A-7.
            *row("序号整数", "序号") << kind << "序号整数" << "序号" << L{3, 5, 7} << L{180, 30, 0} << S{"BEAR", "DRESS S", "DOLL"}
                                     << S{"熊", "裙子", ""};
            *row("序号整数", "公司货号") << kind << "序号整数" << "公司货号" << L{7, 5, 3} << L{0, 30, 180} << S{} << S{};
            // By split number: A (3, 3.2, 5.2) and B (3.1, 5.1, 7), each with its largest line
            // and its integral line's texts (B: line 7, its null name empty).
            *row("分单号", "序号") << kind << "分单号" << "序号" << L{5.2, 7} << L{140, 70} << S{"BEAR", "DOLL"} << S{"熊", ""};
            // Largest items: A M-32, B M-31.
            *row("分单号", "公司货号") << kind << "分单号" << "公司货号" << L{7, 5.2} << L{70, 140} << S{} << S{};
            // By split number and whole line: (A,3) (B,3) (B,5) (A,5) (B,7).
            *row("分单号与序号整数", "序号") << kind << "分单号与序号整数" << "序号" << L{3, 3, 5, 5, 7} << L{130, 50, 20, 10, 0}
                                             << S{"BEAR", "BEAR RED", "DRESS S", "DRESS M", "DOLL"} << S{"熊", "红熊", "裙子", "裙子", ""};
            // Largest items A-7, K-51, K-52, M-31, M-32.
            *row("分单号与序号整数", "公司货号") << kind << "分单号与序号整数" << "公司货号" << L{7, 5, 5, 3, 3} << L{0, 20, 10, 50, 130} << S{} << S{};
            // By HS code: 9503 (3, 3.1, 7) and 6204 (3.2, 5.1, 5.2), the smallest line and the
            // largest texts (红 U+7EA2 > 熊 U+718A; 裙 U+88D9 > 蓝 U+84DD).
            *row("HS编码", "序号") << kind << "HS编码" << "序号" << L{3, 3.2} << L{150, 60} << S{"DOLL", "DRESS S"} << S{"红熊", "裙子"};
            *row("HS编码", "公司货号") << kind << "HS编码" << "公司货号" << L{3, 3.2} << L{150, 60} << S{} << S{};
            *row("英文商品名称", "序号") << kind << "英文商品名称" << "序号" << L{3, 5.1, 7} << L{180, 30, 0}
                                         << S{"BEAR RED", "DRESS S", "DOLL"} << S{"蓝熊", "裙子", n};
            *row("英文商品名称", "公司货号") << kind << "英文商品名称" << "公司货号" << L{7, 5.1, 3} << L{0, 30, 180} << S{} << S{};
            *row("英文商品名称与HS编码", "序号") << kind << "英文商品名称与HS编码" << "序号" << L{3, 3.2, 5.1, 7} << L{150, 30, 30, 0}
                                                 << S{"BEAR RED", "BEAR BLUE", "DRESS S", "DOLL"} << S{};
            *row("英文商品名称与HS编码", "公司货号") << kind << "英文商品名称与HS编码" << "公司货号" << L{7, 5.1, 3, 3.2}
                                                     << L{0, 30, 150, 30} << S{} << S{};
            *row("英文报关品名", "序号") << kind << "英文报关品名" << "序号" << L{3, 3.1, 5.1, 7} << L{130, 50, 30, 0}
                                         << S{"BEAR BLUE", "BEAR RED", "DRESS S", "DOLL"} << S{"蓝熊", "红熊", "裙子", n};
            *row("英文报关品名", "公司货号") << kind << "英文报关品名" << "公司货号" << L{7, 5.1, 3.1, 3} << L{0, 30, 50, 130} << S{} << S{};
            *row("中文报关品名", "序号") << kind << "中文报关品名" << "序号" << L{3, 3.1, 3.2, 5.1, 7} << L{100, 50, 30, 30, 0}
                                         << S{"BEAR", "BEAR RED", "BEAR BLUE", "DRESS S", "DOLL"} << S{"熊", "红熊", "蓝熊", "裙子", n};
            *row("中文报关品名", "公司货号") << kind << "中文报关品名" << "公司货号" << L{7, 5.1, 3, 3.1, 3.2} << L{0, 30, 100, 50, 30} << S{}
                                             << S{};
            // No mode, or one the program does not know: one row per line of this document.
            *row("empty", "序号") << kind << "" << "序号" << L{3, 3.1, 3.2, 5.1, 5.2, 7} << L{100, 50, 30, 20, 10, 0} << S{} << S{};
            *row("unknown", "公司货号") << kind << "按箱号" << "公司货号" << L{7, 5.1, 5.2, 3, 3.1, 3.2} << L{0, 20, 10, 100, 50, 30} << S{}
                                         << S{};
        }
    }
    void modes()
    {
        QFETCH(QString, hzfs);
        QFETCH(QString, paixv);
        QFETCH(QList<double>, item1);
        QFETCH(QList<double>, quantity1);
        QFETCH(QStringList, description1);
        QFETCH(QStringList, description2);
        FILLED_DB(db);
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(kCus, hzfs, paixv), &d, &error), qPrintable(error));
        QCOMPARE(numbers(column(*d.total, QStringLiteral("item1"))), item1);
        QCOMPARE(numbers(column(*d.total, QStringLiteral("quantity1"))), quantity1);
        if (!description1.isEmpty())
            QCOMPARE(texts(column(*d.total, QStringLiteral("description1"))), description1);
        if (!description2.isEmpty())
            QCOMPARE(texts(column(*d.total, QStringLiteral("description2"))), description2);
        // The customs quantity follows the quantity; the settlement columns repeat the sums.
        QCOMPARE(numbers(column(*d.total, QStringLiteral("报关数量"))), quantity1);
        QCOMPARE(numbers(column(*d.total, QStringLiteral("出货数量"))), quantity1);
        QCOMPARE(column(*d.total, QStringLiteral("结汇金额")), column(*d.total, QStringLiteral("amount1")));
        for (const QVariant &v : column(*d.total, QStringLiteral("95price")) + column(*d.total, QStringLiteral("95amount")))
            QVERIFY(v.isNull());
    }

    // Figures of the whole-line summary: the prices unrounded and empty at quantity 0; the
    // carton words at 15, 1 and 0 cartons.
    void figures_data() { kvtest::addDbKinds(); }
    void figures()
    {
        FILLED_DB(db);
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(kCus, QStringLiteral("序号整数")), &d, &error), qPrintable(error));
        const QVariantList price = column(*d.total, QStringLiteral("price1")), customs = column(*d.total, QStringLiteral("报关单价"));
        QCOMPARE(price.size(), 3);
        // 3: 360 / 180 = 2 and 342 / 180 = 1.9; 5: 550 / 30 = 18.333…, 520 / 30 = 17.333….
        QCOMPARE(price.at(0).toDouble(), 2.0);
        QCOMPARE(customs.at(0).toDouble(), 1.9);
        QVERIFY(qFuzzyCompare(price.at(1).toDouble(), 550.0 / 30));
        QVERIFY(qFuzzyCompare(customs.at(1).toDouble(), 520.0 / 30));
        QVERIFY(price.at(2).isNull());
        QVERIFY(customs.at(2).isNull());
        QCOMPARE(texts(column(*d.total, QStringLiteral("packword1"))),
                 QStringList({"FIFTEEN (15) CTNS OF BEAR", "ONE (1) CTNS OF DRESS S", "<null>"}));
        // Without the sales flag the prices and amounts are empty; quantities stay.
        lists::PrintRequest r = request(kCus, QStringLiteral("序号整数"));
        r.xs = QStringLiteral("0");
        QVERIFY2(printing::PrintCalculate(db, r, &d, &error), qPrintable(error));
        for (const char *f : {"price1", "报关单价", "amount1", "报关金额", "结汇金额"})
            for (const QVariant &v : column(*d.total, QString::fromUtf8(f)))
                QVERIFY2(v.isNull(), f);
        QCOMPARE(numbers(column(*d.total, QStringLiteral("quantity1"))), QList<double>({180, 30, 0}));
    }

    // A negative carton count prints with its sign.
    void negativeCartons()
    {
        Db db = kvtest::sqliteDb();
        DbError err;
        QVERIFY(schema::createDatabase(db, &err, QStringLiteral("test-password")));
        QVERIFY(insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("NEG")}, {QStringLiteral("company_id"), QStringLiteral("01")}}));
        QVERIFY(insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QStringLiteral("NEG")}, {QStringLiteral("item"), 1.0},
                                                       {QStringLiteral("packnum"), -2.0}, {QStringLiteral("package"), QStringLiteral("CTNS")},
                                                       {QStringLiteral("description"), QStringLiteral("RETURN")}}));
        printing::ShipPrintData d;
        QString error;
        QVERIFY2(printing::PrintCalculate(db, request(QStringLiteral("NEG"), QStringLiteral("HS编码")), &d, &error), qPrintable(error));
        QCOMPARE(texts(column(*d.total, QStringLiteral("packword1"))), QStringList({"MINUS TWO (-2) CTNS OF RETURN"}));
    }

    // ---- through the print hub: this document only, and a failure stops the print ------------

    void documentOnlyAndFailure_data() { kvtest::addDbKinds(); }
    void documentOnlyAndFailure()
    {
        QString why;
        auto made = kvtest::dbForRow(&why);
        if (!made)
            QSKIP(qPrintable(why));
        Db db = *made;
        DbError err;
        QVERIFY(schema::createDatabase(db, &err, QStringLiteral("test-password")));
        QVERIFY(fillCustoms(db, kCus) && fillOther(db));
        PrintHub hub(db);
        auto print = [&hub](const QString &key, const QString &hzfs, QString *error) {
            lists::PrintRequest r = request(key, hzfs);
            r.customTemplate = QDir(lists::reportFolder()).filePath(QStringLiteral("custom1.xml"));
            r.templateName = QStringLiteral("报关单");
            lists::TemplateChoice choice;
            return hub.fillReport(r, &choice, error);
        };
        QString error;
        QVERIFY2(print(kCus, QStringLiteral("序号整数"), &error), qPrintable(error));
        QCOMPARE(hub.shipData()->total->rowCount(), 3);
        // The second document, in an unknown mode: its own line only.
        QVERIFY2(print(QStringLiteral("CUS-02"), QStringLiteral("不存在的方式"), &error), qPrintable(error));
        QCOMPARE(texts(column(*hub.shipData()->total, QStringLiteral("description1"))), QStringList({"OTHER"}));
        // A read that fails stops the print with the database's message; nothing of an earlier
        // summary is left to print.
        QVERIFY(db.exec(QStringLiteral("alter table details rename to details_gone")));
        error.clear();
        QVERIFY(!print(kCus, QStringLiteral("序号整数"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!hub.shipData());
    }

    // ---- every template of the default rows, full and overlay ------------------------------

    void forms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("full"); // for an overlay: its full layout
        QStringList seen;
        for (const seed::ReportRow &row : seed::defaultReports()) {
            const rules::ReportRow r{row.item, QString::fromUtf8(row.reportname), QString::fromUtf8(row.quanda), QString::fromUtf8(row.taoda), {}};
            const QString full = rules::templateFileOf(r, false, true);
            const QString overlay = r.taoda.isEmpty() ? QString() : rules::templateFileOf(r, true, true);
            for (const QString &file : {full, overlay})
                if (!file.isEmpty() && !seen.contains(file)) {
                    seen << file;
                    QTest::newRow(qPrintable(file)) << file << (file == overlay ? full : QString());
                }
        }
        for (const char *file : {"fujian.xml", "taxinv_zj.xml"})
            QTest::newRow(file) << QString::fromLatin1(file) << QString();
    }
    void forms()
    {
        QFETCH(QString, file);
        QFETCH(QString, full);
        static std::optional<Db> db;
        static printing::ShipPrintData data;
        if (!db) {
            db = kvtest::sqliteDb();
            DbError err;
            QString error;
            QVERIFY(schema::createDatabase(*db, &err, QStringLiteral("test-password")));
            QVERIFY2(fillFormsDocument(*db, &data, &error), qPrintable(error));
        }
        auto prepare = [](const QString &name, report::PreparedReport *pages) {
            report::ReportEngine engine;
            QString error;
            if (!engine.loadTemplate(QDir(lists::reportFolder()).filePath(name), &error))
                return name + QStringLiteral(": ") + error;
            data.bind(engine);
            engine.setVariable(QStringLiteral("xs"), QStringLiteral("1"));
            if (!engine.prepare(pages, &error))
                return name + QStringLiteral(": ") + error;
            return QString();
        };
        report::PreparedReport pages;
        const QString failed = prepare(file, &pages);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(!pages.pages.empty());
        // A page per item at the most (the detailed packing lists).
        QVERIFY2(pages.pageCount() <= 30, qPrintable(QString::number(pages.pageCount())));
        // A4 (the detailed packing list across), and nothing off the page.
        const QSizeF paper = pages.paperMm;
        QVERIFY2(paper == QSizeF(210, 297) || paper == QSizeF(297, 210), qPrintable(file));
        for (const report::Page &p : pages.pages)
            for (const report::PageItem &item : p.items)
                QVERIFY2(item.rect.left() >= -0.01 && item.rect.top() >= -0.01 && item.rect.right() <= paper.width() + 0.01
                             && item.rect.bottom() <= paper.height() + 0.01,
                         qPrintable(QStringLiteral("%1: %2 off the page").arg(file, item.text)));
        QString all;
        for (int p = 0; p < pages.pageCount(); ++p)
            all += pages.pageText(p);
        // The document's own data is there; the full layouts carry Chinese text.
        QVERIFY2(all.contains(QStringLiteral("INV-25")) || all.contains(QStringLiteral("TOYS GMBH")) || all.contains(QStringLiteral("KORVALIS")),
                 qPrintable(all));
        if (full.isEmpty())
            QVERIFY2(all.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), qPrintable(file));
        if (file.startsWith(QStringLiteral("quotaApp")) || file.startsWith(QStringLiteral("licence")))
            QVERIFY2(all.contains(QStringLiteral("宁波第一服装厂")) && all.contains(QStringLiteral("Q-2007-0042")), qPrintable(file));
        // The summary by HS code: five rows of five lines, 50 cartons each.
        if (file.startsWith(QStringLiteral("custom")))
            QVERIFY2(all.contains(QStringLiteral("9503410")) && all.contains(QStringLiteral("600")), qPrintable(all));
        if (QStringList{"origin1.xml", "origin.xml", "forma1.xml", "forma.xml"}.contains(file))
            QVERIFY2(all.contains(QStringLiteral("FIFTY (50) CTNS OF")), qPrintable(all));
        QTemporaryDir dir;
        QString error;
        QVERIFY2(report::writePdf(pages, dir.filePath(QStringLiteral("form.pdf")), &error), qPrintable(error));
        if (const QString shots = qEnvironmentVariable("KV_SHOTS"); !shots.isEmpty())
            report::renderPageImage(pages, 0, 100).save(QDir(shots).filePath(QFileInfo(file).baseName() + QStringLiteral(".png")));
        if (full.isEmpty())
            return;
        // An overlay prints values only.
        for (const report::Page &p : pages.pages)
            for (const report::PageItem &item : p.items)
                QVERIFY2(item.kind == report::ItemKind::Text && item.frame == 0, qPrintable(file + QStringLiteral(": ") + item.text));
        // The official forms print each value of the overlay where the full layout prints it
        // (within 0.5 mm). The invoices and packing lists print their values after captions in
        // the full layout, so they have no such pairs.
        if (full.startsWith(QStringLiteral("invoice")) || full.startsWith(QStringLiteral("packing")))
            return;
        report::PreparedReport fullPages;
        const QString fullFailed = prepare(full, &fullPages);
        QVERIFY2(fullFailed.isEmpty(), qPrintable(fullFailed));
        QCOMPARE(pages.pageCount(), fullPages.pageCount());
        for (int p = 0; p < pages.pageCount(); ++p) {
            const QList<report::PageItem> fullTexts = textsOf(fullPages, p);
            for (const report::PageItem &item : textsOf(pages, p)) {
                double nearest = 1e9;
                for (const report::PageItem &other : fullTexts)
                    if (other.text == item.text)
                        nearest = std::min(nearest, QLineF(other.rect.topLeft(), item.rect.topLeft()).length());
                QVERIFY2(nearest <= 0.5, qPrintable(QStringLiteral("%1 page %2: %3 at %4 mm from its place").arg(file).arg(p + 1).arg(item.text).arg(nearest)));
            }
        }
    }
};

QTEST_MAIN(TestCustoms)
#include "test_customs.moc"
