// The print hub's data: template choice by kind × layout × category or full/overlay, the
// calculated fields of printed documents, and the quotation report data on both databases
// (line order, pictures of this quotation only, a number holding a quote, prices the person
// may not see), laid out with the real templates.
#include "app/install.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "data/rules/commodity.h"
#include "data/rules/contract.h"
#include "data/rules/reportfields.h"
#include "lists/documentkind.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"
#include "printing/fax/faxprint.h"
#include "printing/printhub.h"
#include "support/modules.h"
#include "support/pdfimages.h"
#include "support/picturefiles.h"
#include "support/reportfolder.h"
#include "support/testdb.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using lists::PrintRequest;

namespace {

// Encodes the generated w × h test picture as JPEG bytes for a picture column. Callers choose
// distinct sizes where they must tell pictures apart later, because the pixel size survives into
// the PDF and can be read back from there.
QByteArray jpeg(int w, int h)
{
    // The buffer writes into bytes through a pointer, so bytes is declared first and outlives it.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    kvtest::testPicture(w, h).save(&buf, "JPG", 90);
    return bytes;
}

// Seed data handed to createModules by makeFixture, so each fixture starts with the letterhead
// names and partner C1. The && chain stops at the first statement that fails and returns false.
bool fill(const Db &db)
{
    using kvtest::insert;
    // The seeded company 01 gets its letterhead names.
    DbError err;
    // Company 01 already exists in a new database, which is why this is an update and not an
    // insert. Both names are asserted later as field values and as text on the laid-out pages.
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
    // The header amounts 999 and 555 are no sum of the lines. The tests ask whether the fields
    // amount and yccost exist for the person, not what they hold. The paixv value decides the line
    // order of the report, and 公制 leads to the unit CBM.
    if (!kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                      {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("category"), category},
                                                      {QStringLiteral("paixv"), paixv}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                                      {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("amount"), 999.0},
                                                      {QStringLiteral("yccost"), 555.0}}))
        return false;
    // Each line is 100 × 2.50 = 250.00 with a carton of 60 × 40 × 50 cm, so its calculated meas
    // has to be 0.12. Returning at the first failed insert lets the caller's QVERIFY stop the test
    // before it reads half a quotation.
    for (const auto &[item, gsitem] : lines)
        if (!kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), item}, {QStringLiteral("gsitem"), gsitem},
                                                             {QStringLiteral("description"), QStringLiteral("TEDDY BEAR 玩具熊 %1").arg(item)},
                                                             {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("gcprice"), 11.0}, {QStringLiteral("quantity"), 100.0},
                                                             {QStringLiteral("amount"), 250.0}, {QStringLiteral("unit"), QStringLiteral("PCS")},
                                                             {QStringLiteral("length"), 60.0}, {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 50.0}}))
            return false;
    // Pictures are tied to a line by quotation number and item, not by a line id. The item may be
    // written in another case than on the line, as quotationData does with a-1 for A-1.
    for (const QString &g : photos)
        if (!kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("gsitem"), g},
                                                                {QStringLiteral("photo"), jpeg(120, 90)}}))
            return false;
    return true;
}

// Rows of `table` in a database (to see that a print deleted nothing).
int countRows(const Db &db, const QString &table)
{
    // The table name is joined into the SQL text because a name cannot be bound as a parameter, so
    // pass fixed names. The error is dropped here; a caller sees just the number.
    DbError err;
    return db.scalar(QStringLiteral("select count(*) from ") + table, {}, &err).toInt();
}

// Reads one value, mostly an id the database gave out, which a test cannot know in advance. Values
// that may hold a quote go through params, as the contract number does in addContract.
QVariant scalarOf(const Db &db, const QString &sql, const QVariantMap &params = {})
{
    DbError err;
    return db.scalar(sql, params, &err);
}

// A contract `no` of `type` with lines {item, gsitem}; each line gets two delivery rows (the
// first line) or one, requirements, a plan "P1", size names and order assortments: colour RED
// 2 × S1 at factor 3 and 1 × S1 without a factor, and a row without a colour.
bool addContract(const Db &db, const QString &no, const QString &type, const QList<QPair<int, QString>> &lines,
                 double commission = 3, double amount = 1000)
{
    using kvtest::insert;
    // With the defaults, 3 % of 1,000.00 gives a commission of 30.00 and a net of 970.00. The
    // amount is not the sum of the lines, which for two lines is 250 + 500 = 750, so a total taken
    // from the lines would show. 英制 leads to the length unit IN.
    if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), type},
                                                 {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("company_id"), QStringLiteral("01")},
                                                 {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("amount"), amount},
                                                 {QStringLiteral("commission"), commission}, {QStringLiteral("metric"), QStringLiteral("英制")},
                                                 {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("ghamt"), 777.0}}))
        return false;
    for (const auto &[item, gsitem] : lines) {
        if (!insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), item}, {QStringLiteral("gsitem"), gsitem},
                                                     {QStringLiteral("description"), QStringLiteral("TEDDY BEAR %1").arg(item)},
                                                     {QStringLiteral("description_c"), QStringLiteral("玩具熊 %1").arg(item)},
                                                     {QStringLiteral("unit"), QStringLiteral("PCS")}, {QStringLiteral("punit"), QStringLiteral("U1")},
                                                     {QStringLiteral("quantity"), 100.0 * item}, {QStringLiteral("unitprice"), 2.5},
                                                     {QStringLiteral("amount"), 250.0 * item}, {QStringLiteral("gcprice"), 11.0},
                                                     {QStringLiteral("color"), QStringLiteral("RED")}}))
            return false;
        // The insert above gave no id, so the line just written is the one with the highest id of
        // this contract. This holds as long as ids grow and nobody else adds lines meanwhile.
        const QVariant id = scalarOf(db, QStringLiteral("select max(id) from cdetails where cntr_id=:c"), {{QStringLiteral("c"), no}});
        // The keys that tie a child row to its line. The line id is what matters: contract number
        // and item alone cannot separate two lines of one item.
        const QVariantMap line{{QStringLiteral("line_id"), id}, {QStringLiteral("cntr_id"), no}, {QStringLiteral("gsitem"), gsitem}};
        // Returns a copy of m with the pairs of more added; a key present in both takes the value
        // from more. Since m is taken by value, the shared maps line and assort stay unchanged for
        // the next row.
        auto with = [](QVariantMap m, const QVariantMap &more) {
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        const int deliveries = item == 1 ? 2 : 1;
        for (int d = 0; d < deliveries; ++d)
            if (!insert(db, QStringLiteral("cntrdelivery"), with(line, {{QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 10 + d), QTime())},
                                                                        {QStringLiteral("quantity"), 50.0}})))
                return false;
        // The key columns differ by table: orderdetails holds the line's id in its own id column,
        // while astplan and size1 hold it in line_id. The quantity 1 stored here differs on
        // purpose from the line's 100 × item, so a report showing 1 would have read the wrong
        // table.
        if (!insert(db, QStringLiteral("orderdetails"), {{QStringLiteral("id"), id}, {QStringLiteral("cntr_id"), no}, {QStringLiteral("gsitem"), gsitem},
                                                         {QStringLiteral("category"), QStringLiteral("订单")},
                                                         {QStringLiteral("material"), QStringLiteral("毛绒 %1").arg(item)}, {QStringLiteral("quantity"), 1.0}})
            || !insert(db, QStringLiteral("astplan"), with(line, {{QStringLiteral("astname"), QStringLiteral("P1")}, {QStringLiteral("item"), 1}}))
            || !insert(db, QStringLiteral("size1"), with(line, {{QStringLiteral("S1"), QStringLiteral("XL")}})))
            return false;
        // In assort the line's id sits in id and the contract number in invoice_id. The colour is
        // left out of the shared keys, because the third row below must have none.
        const QVariantMap assort{{QStringLiteral("id"), id}, {QStringLiteral("invoice_id"), no}, {QStringLiteral("gsitem"), gsitem},
                                 {QStringLiteral("category"), QStringLiteral("订单")}, {QStringLiteral("astname"), QStringLiteral("P1")}};
        // For the size S1 the coloured rows give 2 × 3 + 1 × 1 = 7, a missing factor counting as
        // 1. The row without a colour carries 9, so letting it into the sum would give 16 and be
        // noticed.
        if (!insert(db, QStringLiteral("assort"), with(assort, {{QStringLiteral("colorno"), QStringLiteral("RED")}, {QStringLiteral("S1"), 2},
                                                                {QStringLiteral("xishu"), 3}, {QStringLiteral("item"), 1}}))
            || !insert(db, QStringLiteral("assort"), with(assort, {{QStringLiteral("colorno"), QStringLiteral("RED")}, {QStringLiteral("S1"), 1},
                                                                   {QStringLiteral("item"), 2}}))
            || !insert(db, QStringLiteral("assort"), with(assort, {{QStringLiteral("S1"), 9}, {QStringLiteral("item"), 3}})))
            return false;
    }
    return true;
}

// Keeps the database, the modules and the print hub of one test together. The destructor body runs
// before the members are destroyed, so the global printHub is cleared while the hub still exists.
// Members go in reverse order of declaration: hub first, then the modules, then db. Keep hub last,
// since it was built on the others.
struct Fixture {
    Db db;
    kvtest::Modules m;
    std::unique_ptr<PrintHub> hub;
    ~Fixture() { printHub = nullptr; }
};

// Builds modules on db, seeds it through fill and publishes the hub in the global printHub. That
// global is a plain pointer owned by the returned fixture, so two fixtures must not be alive at
// once: the second would take over the pointer and whichever ends first would clear it. On failure
// the result is null and why carries the reason.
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

// A macro and not a function, because QVERIFY2 leaves the function it is written in, and here that
// has to be the test itself. It declares db_ and why_ under fixed names, so it can stand once per
// scope.
#define FIXTURE(f)                                       \
    KVTEST_DB(db_);                                      \
    QString why_;                                        \
    auto f = makeFixture(db_, &why_);                    \
    QVERIFY2(f, qPrintable(why_))

// Collects one field over all rows as strings, in row order, so order, count and content are
// compared in a single QCOMPARE. It reads by row number and needs no moveTo beforehand. Numbers
// come out in QVariant's text form, such as "100" for 100.0.
QStringList column(Dataset *d, const QString &field)
{
    QStringList out;
    for (int r = 0; r < d->recordCount(); ++r)
        out << d->valueAt(r, d->fieldIndex(field)).toString();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data supplies
// the rows for the slot of the same name before it. The first tests need no database and check
// file choice and arithmetic, the later ones build a fixture of their own. State shared between
// tests is reports_ and what initTestCase installs.
class TestPrintData : public QObject {
    Q_OBJECT
    QTemporaryDir reports_;

private slots:
    // Qt Test calls this once before the first test. A failed QVERIFY here keeps the tests from
    // running at all.
    void initTestCase()
    {
        // The document kinds have to be registered first, as the template tests look them up
        // through kindFor.
        installKinds();
        // The program's report folder holds the real templates.
        QVERIFY(kvtest::installReportTemplates());
        // A folder of empty stand-ins for the choice table, without sales.xml.
        for (const char *f : {"quotation.xml", "quotation_c.xml", "quotation1.xml", "quotation2.xml", "TwoColumnPrice.xml",
                              "salescfm2.xml", "salescfm2a.xml", "contractgs2.xml", "standard.xml", "agreement.xml", "Order.xml",
                              "orderdetails1_e.xml", "jiagong.xml", "proformags2.xml", "fax.xml", "faxa.xml"}) {
            // Opening for writing creates the file, and an empty one is enough: the choice depends
            // on whether the file exists, not on its content. A template added to the choice rows
            // below must be listed here too, or its row gets a message in place of a file.
            QFile file(reports_.filePath(QString::fromLatin1(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // kind × layout × category or full/overlay → file, or the message shown instead.
    void templateChoice_data()
    {
        // The values of each row must follow the order of these columns, since QTest assigns them
        // by position. A row fills either file or message. With file empty, the message must name
        // the reason, which tells an unknown layout, a custom layout without a file and a missing
        // file apart.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("file");     // empty: a message
        QTest::addColumn<QString>("message");  // contained in the message
        const QString none = QStringLiteral("没有该格式");
        QTest::newRow("quotation summary one") << 2 << 0 << "报价" << true << "quotation.xml" << "";
        // The numbers cross over: layout 2 is quotation1.xml and layout 1 is quotation2.xml.
        // Deriving the file name from the layout number would swap the two.
        QTest::newRow("quotation detailed is quotation1") << 2 << 2 << "报价" << true << "quotation1.xml" << "";
        QTest::newRow("quotation summary two is quotation2") << 2 << 1 << "报价" << true << "quotation2.xml" << "";
        QTest::newRow("quotation two columns") << 2 << 3 << "报价" << true << "TwoColumnPrice.xml" << "";
        // At layout 0 the category picks the file: 询价 leads to quotation_c.xml for kind 20 and
        // likewise for kind 2, whose 报价 leads to quotation.xml.
        QTest::newRow("inquiry layout 0") << 20 << 0 << "询价" << true << "quotation_c.xml" << "";
        QTest::newRow("quotation switched to 询价") << 2 << 0 << "询价" << true << "quotation_c.xml" << "";
        // Both rows end without a file but for different reasons. Layout 5 is unknown to a
        // quotation, while layout 4 is the custom layout and merely lacks its file, so the message
        // speaks of 自定义.
        QTest::newRow("quotation layout 5") << 2 << 5 << "报价" << true << "" << none;
        QTest::newRow("custom without a file") << 2 << 4 << "报价" << true << "" << "自定义";
        // The same layout with full switched off takes the file with an a at the end, the one
        // printed over a form.
        QTest::newRow("export layout 2 full") << 4 << 2 << "" << true << "salescfm2.xml" << "";
        QTest::newRow("export layout 2 overlay") << 4 << 2 << "" << false << "salescfm2a.xml" << "";
        QTest::newRow("import layout 3") << 6 << 3 << "" << true << "contractgs2.xml" << "";
        QTest::newRow("proforma layout 3") << 11 << 3 << "" << true << "" << none;
        QTest::newRow("proforma layout 4") << 11 << 4 << "" << true << "" << none;
        // The requirements layout has no separate overlay file, so switching full off still gives
        // the same template. The processing contract further down behaves alike with jiagong.xml.
        QTest::newRow("export requirements") << 4 << 6 << "" << false << "orderdetails1_e.xml" << "";
        QTest::newRow("export proforma two") << 4 << 8 << "" << true << "proformags2.xml" << "";
        QTest::newRow("import layout 8") << 6 << 8 << "" << true << "contractgs2.xml" << "";
        QTest::newRow("processing layout 1") << 13 << 1 << "" << false << "jiagong.xml" << "";
        QTest::newRow("processing layout 3 (none)") << 13 << 3 << "" << false << "" << none;
        QTest::newRow("sales layout 4 (none)") << 7 << 4 << "" << true << "" << none;
        QTest::newRow("export custom without a file") << 4 << 5 << "" << true << "" << "自定义";
        QTest::newRow("purchase layout 7") << 5 << 7 << "" << true << "standard.xml" << "";
        QTest::newRow("purchase layout 8 (none)") << 5 << 8 << "" << true << "" << none;
        QTest::newRow("order any layout") << 10 << 5 << "" << true << "Order.xml" << "";
        QTest::newRow("agreement") << 8 << 1 << "" << true << "agreement.xml" << "";
        QTest::newRow("fax in full") << 80 << 1 << "" << true << "fax.xml" << "";
        QTest::newRow("fax over the form") << 80 << 2 << "" << false << "faxa.xml" << "";
        // Layout 1 of kind 7 is known and leads to sales.xml, which initTestCase leaves out of the
        // folder. The choice has to fail and name the file, which is a different outcome from
        // having no such layout.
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
        // The null check comes first, so an unregistered kind fails the test here and is not
        // dereferenced.
        QVERIFY(k && k->print.prints());
        PrintRequest r{.moduleCode = kind, .layout = layout, .full = full};
        const lists::TemplateChoice c = lists::chooseTemplate(k->print, r, category, reports_.path());
        if (file.isEmpty()) {
            QVERIFY(!c.ok());
            QVERIFY2(c.message.contains(message), qPrintable(c.message));
        } else {
            QVERIFY2(c.ok(), qPrintable(c.message));
            // Just the file name is compared, because the folder is a temporary one with a new
            // path on each run.
            QCOMPARE(QFileInfo(c.file).fileName(), file);
        }
    }

    // With a custom file given, layout 4 returns exactly that file as an absolute path. Order.xml
    // belongs to another kind and the category is 询价, so neither the kind's own templates nor the
    // category has a say.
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
        // Measurement is length × width × height, turned into m³ or ft³ by the system and rounded
        // to three decimals. -1 stands for an empty result, which is safe as a marker because a
        // volume is not negative.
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
        // Without a measuring system the unit is unknown, so the result must be empty. A 0 or a
        // metric guess would be printed as if it were a real volume.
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
        // The optional is dereferenced only in the branch that expects a value. QCOMPARE on
        // doubles allows a tiny relative difference, far smaller than the step from 0.124 to
        // 0.125, so a wrong rounding still fails.
        if (meas < 0)
            QVERIFY(!v);
        else
            QCOMPARE(double(*v), meas);
    }

    void units_data()
    {
        // The caption is the prefix plus the unit in the singular. Cutting ES off each time would
        // turn PIECES into PIEC, and cutting just the S would turn BOXES into BOXE, so the rows
        // hold both sorts.
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("caption");
        QTest::newRow("PIECES") << "PIECES" << "PER PIECE";
        QTest::newRow("BOXES") << "BOXES" << "PER BOX";
        QTest::newRow("PCS") << "PCS" << "PER PC";
        QTest::newRow("SETS") << "SETS" << "PER SET";
        QTest::newRow("PAIRS") << "PAIRS" << "PER PAIR";
        QTest::newRow("DOZENS") << "DOZENS" << "PER DOZEN";
        // CASES loses just its S although an S stands before the ES, while GLASSES below loses the
        // whole ES. A rule that looks at one letter before the ending cannot satisfy both rows.
        QTest::newRow("CASES") << "CASES" << "PER CASE";
        QTest::newRow("CARTONS") << "CARTONS" << "PER CARTON";
        // A plural written in small letters is recognised and comes out in capitals, whereas the
        // last row shows that a unit with no plural ending keeps its own case.
        QTest::newRow("lower case") << "cartons" << "PER CARTON";
        QTest::newRow("ES after SH") << "BRUSHES" << "PER BRUSH";
        QTest::newRow("ES after CH") << "WATCHES" << "PER WATCH";
        QTest::newRow("ES after S") << "GLASSES" << "PER GLASS";
        QTest::newRow("ES after G: the S only") << "PACKAGES" << "PER PACKAGE";
        QTest::newRow("plain S") << "BAGS" << "PER BAG";
        QTest::newRow("singular kept") << "set" << "PER set";
    }
    // The prefix is handed in complete with its trailing space, and the function adds none of its
    // own. Contract lines use the same rule with another prefix: USD/ and PCS become USD/PC in
    // contractData.
    void units()
    {
        QFETCH(QString, unit);
        QFETCH(QString, caption);
        QCOMPARE(rules::priceUnitCaption(unit, QStringLiteral("PER ")), caption);
    }

    // Commission is a percentage of the amount, rounded to cents, and net is the amount less that
    // rounded figure. In the tie row, rounding half up would give 0.13 and 0.12, the two results
    // swapped.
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
        // The rounded commission is passed on to netAmount, so commission and net add up to the
        // amount again: 0.12 + 0.13 = 0.25. An expected 0.0 has to be met exactly, as a relative
        // tolerance around zero is zero.
        const num::Real c = rules::commissionAmount(commission, amount);
        QCOMPARE(double(c), comamt);
        QCOMPARE(double(rules::netAmount(amount, c)), net);
    }

    // Zero gives no words in either language. A negative net is spelled like the positive one with
    // MINUS or 负 in front. The row of 100,000,000 shows that the two languages have different
    // limits: the Chinese words go on where the English ones stop.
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

    // A discount of 0 means that none was entered, not that the goods are free. Otherwise it is
    // the factor still to be paid: 0.9 leaves 2.50 × 0.9 = 2.25 and does not take 90 % off.
    void discountAndProcessing()
    {
        // Without a discount the unit price itself; with 0.9 of 2.50 it is 2.25.
        QCOMPARE(double(rules::discountedPrice(2.5, 0)), 2.5);
        QCOMPARE(double(rules::discountedPrice(2.5, 0.9)), 2.25);
        // 12 pieces at 1.50 = 18.00; no quantity: empty.
        QCOMPARE(double(*rules::processingAmount(12, 1.5)), 18.0);
        // An unknown quantity has to stay empty. A 0.00 would print as a real amount.
        QVERIFY(!rules::processingAmount(std::nullopt, 1.5));
    }

    // ---- report data on a database -----------------------------------------------------------

    void quotationData_data() { kvtest::addDbKinds(); }
    // Fills the hub several times with changing requests and looks at its datasets after each run,
    // so it also shows that a later run leaves no columns behind from an earlier one.
    void quotationData()
    {
        FIXTURE(f);
        // The quote in the number would end a string literal early if the number were pasted into
        // SQL text, so this key makes each query of the report prove that it handles it.
        const QString no = QStringLiteral("Q'1");
        // The lines are entered as B-2, A-1, C-3, so the order by line number and the order by
        // company item number differ and the test can see which was used. Pictures are given for
        // two of the three items, one of them in small letters.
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
        // The hub refills the same Dataset on each run. The test relies on that: this pointer is
        // kept across the later PrintPriceList calls and read again after each.
        Dataset *lines = f->hub->adoReportPricelst;
        // "公司货号": by company item number.
        QCOMPARE(column(lines, QStringLiteral("gsitem")), (QStringList{"A-1", "B-2", "C-3"}));
        QVERIFY(!lines->valueAt(0, lines->fieldIndex(QStringLiteral("photo"))).toByteArray().isEmpty()); // case ignored
        // Row 2 is C-3, whose one picture belongs to Q2. A join on the item alone would show it
        // here.
        QVERIFY(lines->valueAt(2, lines->fieldIndex(QStringLiteral("photo"))).isNull());
        // num reads the current row, unlike valueAt, so the row has to be chosen first.
        lines->moveTo(0);
        QCOMPARE(lines->num(QStringLiteral("meas")), 0.12);
        QCOMPARE(f->hub->adoReportPricePhoto->recordCount(), 2);
        QCOMPARE(lines->num(QStringLiteral("gcprice")), 11.0);

        // Without the purchase flag no purchase price is read; without the sales flag no sales price.
        r.cg = QStringLiteral("0");
        // A price the person may not see is missing as a field and not just blank, so nothing laid
        // out from this data can contain it. The check covers the lines as well as the header.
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
        // Kind 99 is not registered. The call has to return false with a text for the person, and
        // not go on with the data left from the run before.
        QVERIFY(!f->hub->fillReport(PrintRequest{.moduleCode = 99, .key = no}, &choice, &error));
        QVERIFY(!error.isEmpty());
    }

    // Contract report data on a small fixture: two lines of one item, and a second contract
    // with a line of that item, each get their own delivery rows, requirements, plans,
    // assortments and colour sums; rows without a colour stay in the table and out of the data.
    void contractData_data() { kvtest::addDbKinds(); }
    // Walks through one filled contract report dataset by dataset. Most expectations are compared
    // with the ids of the two lines, since both lines hold the same item and the item cannot tell
    // them apart.
    void contractData()
    {
        FIXTURE(f);
        const QString no = QStringLiteral("HT'1");
        // G-1 stands on both lines of this contract and on the line of HT2. If any child table
        // were joined by item in place of line id, its rows would multiply and the counts below
        // would be off.
        QVERIFY(addContract(f->db, no, QStringLiteral("出口合同"), {{1, QStringLiteral("G-1")}, {2, QStringLiteral("G-1")}}));
        QVERIFY(addContract(f->db, QStringLiteral("HT2"), QStringLiteral("出口合同"), {{1, QStringLiteral("G-1")}}));
        // The picture of a contract line comes from the photo table by item number, here in the
        // other case. The prefix USD/ belongs to the price unit U1, which addContract puts on each
        // line.
        QVERIFY(kvtest::insert(f->db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("g-1")}, {QStringLiteral("photo"), jpeg(60, 40)}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("price_unit"), {{QStringLiteral("punit_c"), QStringLiteral("U1")}, {QStringLiteral("punit_e"), QStringLiteral("USD/")}}));
        // Counted before the print and compared after it, because the rows without a colour have
        // to be filtered while reading and must not be deleted from the table.
        const int assortsBefore = countRows(f->db, QStringLiteral("assort"));
        PrintRequest r{.moduleCode = 4, .key = no, .companyId = QStringLiteral("01"), .layout = 1};
        r.cg = r.xs = QStringLiteral("1");
        lists::TemplateChoice choice;
        QString error;
        QVERIFY2(f->hub->fillReport(r, &choice, &error), qPrintable(error));
        // The request leaves full at its default, and the expected name without an a at the end
        // shows that this means the full layout.
        QCOMPARE(QFileInfo(choice.file).fileName(), QStringLiteral("salescfm1.xml"));
        QCOMPARE(countRows(f->db, QStringLiteral("assort")), assortsBefore); // a print only reads

        Dataset *head = f->hub->adoReportContract;
        QCOMPARE(head->recordCount(), 1);
        QCOMPARE(head->str(QStringLiteral("customer")), QStringLiteral("Buyer Ltd"));
        QCOMPARE(head->str(QStringLiteral("company_e")), QStringLiteral("KORVALIS TRADING CO., LTD."));
        QCOMPARE(head->str(QStringLiteral("长度单位")), QStringLiteral("IN"));
        // 3 % of 1,000.00 is 30.00; the net 970.00 in words.
        QCOMPARE(head->num(QStringLiteral("comamt")), 30.0);
        QCOMPARE(head->num(QStringLiteral("totalnetamt")), 970.0);
        QCOMPARE(head->str(QStringLiteral("moneyword")), QStringLiteral("NINE HUNDRED AND SEVENTY"));
        QCOMPARE(head->str(QStringLiteral("cmoneyword")), QStringLiteral("玖佰柒拾元整"));

        Dataset *lines = f->hub->adoReportCdetails;
        QCOMPARE(lines->recordCount(), 2);
        QCOMPARE(column(lines, QStringLiteral("item")), (QStringList{"1", "2"}));
        // The item's case ignored; the picture stays in the database, its length read.
        QVERIFY(lines->valueAt(0, lines->fieldIndex(QStringLiteral("photo"))).toLongLong() > 0);
        lines->moveTo(0);
        // Put together from two sources: USD/ from the price unit and PC, the singular of the
        // line's PCS.
        QCOMPARE(lines->str(QStringLiteral("报价单位")), QStringLiteral("USD/PC"));
        QCOMPARE(lines->num(QStringLiteral("discountprice")), 2.5); // no discount: the unit price
        // The ids are given out by the database, so they are read once here in line order and
        // serve as the expected values for the child datasets below.
        const QStringList lineIds = column(lines, QStringLiteral("id"));

        // Delivery rows: two of the first line, one of the second, none of the other contract.
        Dataset *deliveries = f->hub->adoReportCntrDelivery;
        QCOMPARE(column(deliveries, QStringLiteral("line_id")), (QStringList{lineIds[0], lineIds[0], lineIds[1]}));
        Dataset *proforma = f->hub->adoReportProforma;
        QCOMPARE(proforma->recordCount(), 2);
        QCOMPARE(proforma->valueAt(0, proforma->fieldIndex(QStringLiteral("delivery"))).toDate(), QDate(2026, 3, 11));
        QCOMPARE(proforma->valueAt(1, proforma->fieldIndex(QStringLiteral("delivery"))).toDate(), QDate(2026, 3, 10));

        // Requirements, plans and sizes: one per line of this contract, by line id.
        Dataset *details = f->hub->adoReportOrderDetails;
        QCOMPARE(column(details, QStringLiteral("id")), lineIds);
        QCOMPARE(column(details, QStringLiteral("quantity")), (QStringList{"100", "200"})); // the line's quantity
        QCOMPARE(column(details, QStringLiteral("material")), (QStringList{"毛绒 1", "毛绒 2"}));
        QCOMPARE(column(f->hub->adoReportAstplan, QStringLiteral("line_id")), lineIds);
        QCOMPARE(column(f->hub->adoReportSizeSetOne, QStringLiteral("line_id")), lineIds);
        // Both marks are "1" because this contract has requirements and assortments. The run for
        // HT3 at the end has to bring them back to empty on the same hub.
        QCOMPARE(f->hub->reportXj(), QStringLiteral("1"));
        QCOMPARE(f->hub->reportAst(), QStringLiteral("1"));

        // Assortments: the two coloured rows of each line; the rows without a colour left out.
        Dataset *assorts = f->hub->adoReportAssortOne;
        QCOMPARE(column(assorts, QStringLiteral("id")), (QStringList{lineIds[0], lineIds[0], lineIds[1], lineIds[1]}));
        // The subtotal is the row's own quantity over its sizes, without the factor: 2 and 1 for
        // each line. The factor enters in the colour sums that follow, where the same rows make 7.
        QCOMPARE(column(assorts, QStringLiteral("subttl")), (QStringList{"2", "1", "2", "1"}));
        // Colour sums per line: 2 × 3 + 1 × (no factor: 1) = 7 for each line; the other
        // contract's line of the same item adds nothing.
        Dataset *sums = f->hub->adoReportAstSum;
        QCOMPARE(column(sums, QStringLiteral("id")), lineIds);
        QCOMPARE(column(sums, QStringLiteral("s1")), (QStringList{"7", "7"}));

        // A contract without requirements or assortments: xj and ast empty.
        QVERIFY(kvtest::insert(f->db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("HT3")},
                                                                  {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}}));
        // HT3 has no partner, company, lines or child rows, and the request names no company
        // either. The report still has to be filled without an error, with empty lines and nothing
        // left from the run before.
        QVERIFY(f->hub->fillReport(PrintRequest{.moduleCode = 4, .key = QStringLiteral("HT3"), .layout = 1}, &choice, &error));
        QCOMPARE(f->hub->reportXj(), QString());
        QCOMPARE(f->hub->reportAst(), QString());
        QVERIFY(f->hub->adoReportCdetails->isEmpty());
    }

    // The requirements' pictures stay in the database until the PDF is written: a row written
    // again after the report was prepared prints its pictures of now, a picture gone by then is
    // left out and named after the run.
    void contractPicturesAtWriting_data() { kvtest::addDbKinds(); }
    // Order is the point here: set pictures, prepare the report, change the rows, then write the
    // PDF. Pictures of five different sizes show which state was read, as the ones set before
    // preparing are 60x40, 50x50 and 40x60 and the ones set after it 80x20 and 30x30.
    void contractPicturesAtWriting()
    {
        FIXTURE(f);
        QVERIFY(addContract(f->db, QStringLiteral("HT1"), QStringLiteral("出口合同"), {{1, QStringLiteral("G-1")}, {2, QStringLiteral("G-2")}}));
        const QVariant line1 = scalarOf(f->db, QStringLiteral("select id from cdetails where cntr_id='HT1' and item=1"));
        const QVariant line2 = scalarOf(f->db, QStringLiteral("select id from cdetails where cntr_id='HT1' and item=2"));
        // The column name goes into the text because a name cannot be bound, while the picture and
        // the id are bound. An update that changes no row may still count as success, so the ids
        // must be those read above.
        auto setPicture = [&](const QVariant &id, const QString &column, const QVariant &picture) {
            DbError err;
            return f->db.exec(QStringLiteral("update orderdetails set %1=:p where id=:id").arg(column),
                              {{QStringLiteral("p"), picture}, {QStringLiteral("id"), id}}, &err).has_value();
        };
        QVERIFY(setPicture(line1, QStringLiteral("photo"), jpeg(60, 40)));
        QVERIFY(setPicture(line1, QStringLiteral("图片三"), jpeg(50, 50)));
        QVERIFY(setPicture(line2, QStringLiteral("photo"), jpeg(40, 60)));
        report::PreparedReport pages;
        QString error;
        // Layout 6 is the requirements template, the one that prints the pictures kept in
        // orderdetails. From here on the pages are fixed; what changes below is the rows behind
        // them.
        QVERIFY2(f->hub->prepareReport(PrintRequest{.moduleCode = 4, .key = QStringLiteral("HT1"), .companyId = QStringLiteral("01"), .layout = 6},
                                       &pages, &error),
                 qPrintable(error));

        DbError err;
        // The row is deleted and inserted again with the same id and category, not just updated.
        // The pictures must therefore be looked up by those values when writing, and not through
        // anything that belonged to the old row.
        QVERIFY(f->db.exec(QStringLiteral("delete from orderdetails where id=:id"), {{QStringLiteral("id"), line1}}, &err));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("orderdetails"), {{QStringLiteral("id"), line1}, {QStringLiteral("cntr_id"), QStringLiteral("HT1")},
                                                                      {QStringLiteral("category"), QStringLiteral("订单")}, {QStringLiteral("photo"), jpeg(80, 20)},
                                                                      {QStringLiteral("图片三"), jpeg(30, 30)}}));
        // A null that still carries the type QByteArray, so it is bound as an empty picture column
        // and not as a value of unknown type.
        QVERIFY(setPicture(line2, QStringLiteral("photo"), QVariant(QMetaType::fromType<QByteArray>())));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        // The result is false because one picture was gone, yet the PDF is written all the same;
        // its images are listed below. The message counts the pictures left out and names table,
        // id, category and column, so the person can find the row.
        QVERIFY(!report::writePdf(pages, pdf, &error));
        QVERIFY2(error.contains(QStringLiteral("1 张图片")) && error.contains(QStringLiteral("orderdetails id=%1 category=订单 的 photo").arg(line2.toString())),
                 qPrintable(error));
        // Comes after the checks on the return value and the message, so those still run on a
        // machine without the tool, where just the look into the PDF is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            QSKIP("poppler's tools are not installed");
        QStringList sizes = kvtest::listPdfImages(pdf).sizes;
        sizes.sort();
        QCOMPARE(sizes, (QStringList{QStringLiteral("30x30"), QStringLiteral("80x20")}));
    }

    // Prices the person may not see never reach the report data: an export contract's line
    // prices follow the sales flag, a purchase contract's the purchase flag; purchase costs
    // follow the purchase flag everywhere.
    void contractHiddenPrices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cg");
        QTest::addColumn<QString>("xs");
        QTest::addColumn<bool>("linePrice");    // unitprice, amount, discountprice, moneyword
        QTest::addColumn<bool>("purchasePrice"); // gcprice, ghamt
        // The flag columns are crossed so that one is off at a time. The export row with "1" and
        // "0" loses its line prices and keeps the purchase costs; the purchase row with the same
        // flags keeps both.
        QTest::newRow("export, both") << 4 << "出口合同" << "1" << "1" << true << true;
        QTest::newRow("export, no sales flag") << 4 << "出口合同" << "1" << "0" << false << true;
        QTest::newRow("export, no purchase flag") << 4 << "出口合同" << "0" << "1" << true << false;
        QTest::newRow("purchase, no sales flag") << 5 << "购货合同" << "1" << "0" << true << true;
        QTest::newRow("purchase, no purchase flag") << 5 << "购货合同" << "0" << "1" << false << false;
        // A processing contract is treated like a purchase: its line prices are hidden although
        // the other flag is "1".
        QTest::newRow("processing, no purchase flag") << 13 << "委托加工" << "0" << "1" << false << false;
    }
    void contractHiddenPrices()
    {
        QFETCH(int, kind);
        QFETCH(QString, type);
        QFETCH(QString, cg);
        QFETCH(QString, xs);
        QFETCH(bool, linePrice);
        QFETCH(bool, purchasePrice);
        QString why;
        auto f = makeFixture(kvtest::sqliteDb(), &why);
        QVERIFY2(f, qPrintable(why));
        QVERIFY(addContract(f->db, QStringLiteral("HT1"), type, {{1, QStringLiteral("G-1")}}));
        // Written for each kind under test, so the processing materials have a row to check even
        // on an export contract.
        QVERIFY(kvtest::insert(f->db, QStringLiteral("jiagong"), {{QStringLiteral("cntr_id"), QStringLiteral("HT1")}, {QStringLiteral("quantity"), 12.0},
                                                                 {QStringLiteral("unitprice"), 1.5}}));
        PrintRequest r{.moduleCode = kind, .key = QStringLiteral("HT1"), .companyId = QStringLiteral("01"), .layout = 5,
                       .customTemplate = reports_.filePath(QStringLiteral("Order.xml"))};
        r.cg = cg;
        r.xs = xs;
        lists::TemplateChoice choice;
        QString error;
        QVERIFY2(f->hub->fillReport(r, &choice, &error), qPrintable(error));
        Dataset *lines = f->hub->adoReportCdetails;
        Dataset *head = f->hub->adoReportContract;
        lines->moveTo(0);
        // Three datasets carry line figures, and a price left in any one of them could still be
        // printed. Each is therefore checked for the fields themselves.
        for (Dataset *d : {lines, f->hub->adoReportProforma, f->hub->adoReportOrderDetails}) {
            QCOMPARE(d->hasField(QStringLiteral("unitprice")), linePrice);
            QCOMPARE(d->hasField(QStringLiteral("amount")), linePrice);
        }
        QCOMPARE(head->hasField(QStringLiteral("amount")), linePrice);
        // The discounted price and the amount in words are calculated fields, so they are checked
        // for having no content and not for being absent. They need their own check because either
        // would give away the hidden price it was worked out from.
        QCOMPARE(lines->value(QStringLiteral("discountprice")).isNull(), !linePrice);
        QCOMPARE(head->str(QStringLiteral("moneyword")).isEmpty(), !linePrice);
        QCOMPARE(lines->hasField(QStringLiteral("gcprice")), purchasePrice);
        QCOMPARE(head->hasField(QStringLiteral("ghamt")), purchasePrice);
        // A processing material's price is a purchase price: 12 × 1.50 = 18.00.
        Dataset *jiagong = f->hub->adoReportJiagong;
        jiagong->moveTo(0);
        // The column has the same name as the line price but follows the other rule. On an export
        // contract with flags "1" and "0" the lines have no unitprice, while the materials do.
        QCOMPARE(jiagong->hasField(QStringLiteral("unitprice")), cg == QStringLiteral("1"));
        if (cg == QStringLiteral("1"))
            QCOMPARE(jiagong->num(QStringLiteral("amount")), 18.0);
        else
            QVERIFY(jiagong->value(QStringLiteral("amount")).isNull());
    }

    // An agreement: the letterhead, the agreement with its partner and its text.
    void agreementData_data() { kvtest::addDbKinds(); }
    // Two texts are stored under one number in faximage, one of the category 协议 and one of 传真.
    // Exactly one may reach the report, and it must be the agreement's, so the number alone is not
    // enough as a key.
    void agreementData()
    {
        FIXTURE(f);
        const QString no = QStringLiteral("XY'1");
        QVERIFY(kvtest::insert(f->db, QStringLiteral("agreement"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                                   {QStringLiteral("topic"), QStringLiteral("代理出口协议")}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("category"), QStringLiteral("协议")},
                                                                  {QStringLiteral("rtf"), QStringLiteral("{\\rtf1 甲方乙方}")}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("category"), QStringLiteral("传真")},
                                                                  {QStringLiteral("rtf"), QStringLiteral("{\\rtf1 other}")}}));
        PrintRequest r{.moduleCode = 8, .key = no, .companyId = QStringLiteral("01"), .layout = 1};
        lists::TemplateChoice choice;
        QString error;
        QVERIFY2(f->hub->fillReport(r, &choice, &error), qPrintable(error));
        QCOMPARE(QFileInfo(choice.file).fileName(), QStringLiteral("agreement.xml"));
        QCOMPARE(f->hub->adoReportAgreement->str(QStringLiteral("customer")), QStringLiteral("Buyer Ltd"));
        QCOMPARE(f->hub->adoReportAgreement->str(QStringLiteral("topic")), QStringLiteral("代理出口协议"));
        QCOMPARE(f->hub->adoReportFaxImage->recordCount(), 1);
        QVERIFY(f->hub->adoReportFaxImage->str(QStringLiteral("rtf")).contains(QStringLiteral("甲方乙方")));
        QCOMPARE(f->hub->adoReportCompany->str(QStringLiteral("name_c")), QStringLiteral("科瓦利斯贸易有限公司"));
    }

    // A fax letter: the letterhead, the letter with the partner's and our fax numbers, and its
    // own text only (not an agreement's text under the same number).
    void faxData_data() { kvtest::addDbKinds(); }
    // The same trap as in agreementData the other way round: here the 传真 text must come through
    // and the 协议 text stay out. The fax has a partner of its own, C7, because the seeded C1 has no
    // fax number to look for.
    void faxData()
    {
        FIXTURE(f);
        const QString no = QStringLiteral("FX'7");
        QVERIFY(kvtest::insert(f->db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C7")}, {QStringLiteral("customer"), QStringLiteral("Fax Buyer")},
                                                                  {QStringLiteral("fax"), QStringLiteral("+44 20 1234")}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("fax"), {{QStringLiteral("ref"), no}, {QStringLiteral("cust_id"), QStringLiteral("C7")},
                                                             {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("topic"), QStringLiteral("样品寄出")}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("category"), QStringLiteral("传真")},
                                                                  {QStringLiteral("rtf"), QStringLiteral("{\\rtf1 样品已寄}")}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("category"), QStringLiteral("协议")},
                                                                  {QStringLiteral("rtf"), QStringLiteral("{\\rtf1 other}")}}));
        const PrintRequest r{.moduleCode = 80, .key = no, .companyId = QStringLiteral("01"), .layout = 1};
        lists::ReportLinks links;
        QString error;
        // Unlike the contract and quotation data, the fax does not go through the hub's datasets.
        // PrintFax hands back its rows as pairs of link name and data source, the names being
        // those the template refers to.
        QVERIFY2(printing::PrintFax(f->db, r, &links, &error), qPrintable(error));
        // A map sorts its keys, so the comparison of names below does not depend on the order in
        // which PrintFax lists them. Capitals sort before small letters, which puts frDBCompany
        // last.
        QMap<QString, std::shared_ptr<report::DataSource>> by;
        for (const auto &[name, rows] : links)
            by.insert(name, rows);
        QCOMPARE(by.keys(), (QList<QString>{"RMDBFax", "RMDBFaxImage", "frDBCompany"}));
        // Gives an invalid value when the link is missing or has no row, so the comparison fails
        // with a readable message and nothing is read out of range.
        auto value = [&](const char *link, const char *field) {
            auto rows = by.value(QString::fromLatin1(link));
            return rows && rows->rowCount() > 0 ? rows->value(0, rows->fieldIndex(QString::fromLatin1(field))) : QVariant();
        };
        QCOMPARE(value("RMDBFax", "customer").toString(), QStringLiteral("Fax Buyer"));
        QCOMPARE(value("RMDBFax", "fax").toString(), QStringLiteral("+44 20 1234"));
        QCOMPARE(value("RMDBFax", "topic").toString(), QStringLiteral("样品寄出"));
        QCOMPARE(value("RMDBFax", "company_c").toString(), QStringLiteral("科瓦利斯贸易有限公司"));
        QVERIFY(value("RMDBFaxImage", "rtf").toString().contains(QStringLiteral("样品已寄")));
        QCOMPARE(by.value(QStringLiteral("RMDBFaxImage"))->rowCount(), 1);
        QCOMPARE(value("frDBCompany", "name_c").toString(), QStringLiteral("科瓦利斯贸易有限公司"));
    }

    // Every contract template laid out on a 40-line contract with delivery rows, requirements
    // and assortments: Chinese and English text, more than one page, nothing beyond the paper,
    // a PDF written; an overlay prints its full layout's data at the same places.
    void contractTemplatesLayOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("file");
        // Each of the four export layouts comes twice, in full and as overlay. The overlay rows
        // also run the comparison of positions at the end of the test.
        for (int layout = 1; layout <= 4; ++layout) {
            QTest::newRow(qPrintable(QStringLiteral("salescfm%1").arg(layout))) << 4 << layout << true << QStringLiteral("salescfm%1.xml").arg(layout);
            QTest::newRow(qPrintable(QStringLiteral("salescfm%1a").arg(layout))) << 4 << layout << false << QStringLiteral("salescfm%1a.xml").arg(layout);
        }
        QTest::newRow("orderdetails1_e") << 4 << 6 << true << "orderdetails1_e.xml";
        QTest::newRow("proforma1") << 11 << 1 << true << "proforma1.xml";
        QTest::newRow("proformags2") << 4 << 8 << true << "proformags2.xml";
        QTest::newRow("contract1") << 6 << 1 << true << "contract1.xml";
        QTest::newRow("contractgs2") << 6 << 2 << true << "contractgs2.xml";
    }
    void contractTemplatesLayOut()
    {
        QFETCH(int, kind);
        QFETCH(int, layout);
        QFETCH(bool, full);
        QFETCH(QString, file);
        QString why;
        auto f = makeFixture(kvtest::sqliteDb(), &why);
        QVERIFY2(f, qPrintable(why));
        // The stored contract type has to fit the kind under test. Kinds 6 and 11 have their own;
        // the remaining rows are kind 4, an export contract.
        const QString type = kind == 6 ? QStringLiteral("进口合同") : kind == 11 ? QStringLiteral("形式发票") : QStringLiteral("出口合同");
        QList<QPair<int, QString>> lines;
        for (int i = 1; i <= 40; ++i) {
            // Items are padded to three digits, T001 to T040, so one number is not part of
            // another: a search for T020 cannot hit T002 or T200.
            lines << qMakePair(i, QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')));
            QVERIFY(kvtest::insert(f->db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), lines.last().second}, {QStringLiteral("photo"), jpeg(80, 60)}}));
        }
        QVERIFY(addContract(f->db, QStringLiteral("HT40"), type, lines));
        PrintRequest r{.moduleCode = kind, .key = QStringLiteral("HT40"), .companyId = QStringLiteral("01"), .layout = layout, .full = full};
        r.xs = r.cg = QStringLiteral("1");
        lists::TemplateChoice choice;
        QString error;
        // Filled once on its own to see which template was chosen. prepareReport below takes the
        // same request and returns the laid-out pages.
        QVERIFY2(f->hub->fillReport(r, &choice, &error), qPrintable(error));
        QCOMPARE(QFileInfo(choice.file).fileName(), file);
        report::PreparedReport pages;
        QVERIFY2(f->hub->prepareReport(r, &pages, &error), qPrintable(error));
        QVERIFY(pages.pages.size() > 1);
        // Gathered over all pages, since each text may stand on any of them. T020 is from the
        // middle of the 40 lines, so a layout that printed just the beginning or the end would
        // miss it.
        bool chinese = false, english = false, lineTwenty = false;
        for (const report::Page &p : pages.pages)
            for (const report::PageItem &it : p.items) {
                // Positions are in millimetres, and 0.01 absorbs rounding without letting a
                // visible overhang pass. All four edges are checked.
                QVERIFY2(it.rect.left() >= -0.01 && it.rect.top() >= -0.01 && it.rect.right() <= pages.paperMm.width() + 0.01
                             && it.rect.bottom() <= pages.paperMm.height() + 0.01,
                         qPrintable(QStringLiteral("off the page: %1").arg(it.text)));
                chinese = chinese || it.text.contains(QStringLiteral("科瓦利斯贸易有限公司"));
                english = english || it.text.contains(QStringLiteral("KORVALIS TRADING"));
                lineTwenty = lineTwenty || it.text.contains(QStringLiteral("T020"));
            }
        QVERIFY(chinese);
        QVERIFY(english);
        QVERIFY(lineTwenty);
        if (!full) {
            // Every item of the overlay stands where the full layout prints it.
            PrintRequest fullRequest = r;
            // The same request with full switched on, so any difference in the pages comes from
            // the template and not from the data.
            fullRequest.full = true;
            report::PreparedReport fullPages;
            QVERIFY2(f->hub->prepareReport(fullRequest, &fullPages, &error), qPrintable(error));
            // Has to hold before the loop, which reads the full layout's page of the same number.
            // It also means that the overlay breaks its pages at the same places.
            QCOMPARE(fullPages.pages.size(), pages.pages.size());
            // Compared in one direction: each overlay item needs a twin in the full layout with
            // the same text, image and top left corner. The full layout may have more, such as
            // what the form already carries. Width and height are not compared.
            for (int p = 0; p < int(pages.pages.size()); ++p)
                for (const report::PageItem &it : pages.pages.at(p).items) {
                    bool placed = false;
                    for (const report::PageItem &o : fullPages.pages.at(p).items)
                        placed = placed || (o.text == it.text && o.imageData == it.imageData && qAbs(o.rect.left() - it.rect.left()) < 0.01
                                            && qAbs(o.rect.top() - it.rect.top()) < 0.01);
                    QVERIFY2(placed, qPrintable(QStringLiteral("page %1: %2 not where the full layout has it").arg(p + 1).arg(it.text)));
                }
        }
        QTemporaryDir dir;
        QVERIFY2(report::writePdf(pages, dir.filePath(QStringLiteral("c.pdf")), &error), qPrintable(error));
        // A floor against a file that was created but holds next to nothing; the exact size does
        // not matter.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("c.pdf"))).size() > 1000);
        // With KV_SHOTS set to a folder, the PDF is also kept there under the template's name for
        // looking at, salescfm1.xml becoming salescfm1.pdf. The result is not checked, so a folder
        // that cannot be written to does not fail the test.
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            const QString shots = qEnvironmentVariable("KV_SHOTS");
            QDir().mkpath(shots);
            report::writePdf(pages, QDir(shots).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf")), &error);
        }
    }

    // The agreement laid out: its partner and its text.
    void agreementLaysOut()
    {
        // Goes one step beyond agreementData, from the filled data to the text on the pages, and
        // uses the real template. The request leaves the layout at its default.
        QString why;
        auto f = makeFixture(kvtest::sqliteDb(), &why);
        QVERIFY2(f, qPrintable(why));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("agreement"), {{QStringLiteral("cntr_id"), QStringLiteral("XY1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                                   {QStringLiteral("topic"), QStringLiteral("代理出口协议")}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), QStringLiteral("XY1")}, {QStringLiteral("category"), QStringLiteral("协议")},
                                                                  {QStringLiteral("rtf"), QStringLiteral("{\\rtf1\\ansi Party B exports the goods of Party A.}")}}));
        report::PreparedReport pages;
        QString error;
        QVERIFY2(f->hub->prepareReport(PrintRequest{.moduleCode = 8, .key = QStringLiteral("XY1"), .companyId = QStringLiteral("01")}, &pages, &error),
                 qPrintable(error));
        // All items are joined with line breaks, so the checks do not depend on which item holds a
        // text. A phrase must still lie within one item, since a break inside it would hide it.
        QString all;
        for (const report::Page &p : pages.pages)
            for (const report::PageItem &it : p.items)
                all += it.text + QLatin1Char('\n');
        QVERIFY2(all.contains(QStringLiteral("代理出口协议")) && all.contains(QStringLiteral("Buyer Ltd")), qPrintable(all));
        // The text is stored as RTF and has to appear as readable words, so the conversion is
        // covered as well.
        QVERIFY2(all.contains(QStringLiteral("Party B exports")), qPrintable(all));
    }

    // Every quotation template laid out on 40 lines with pictures: Chinese and English text,
    // the column header on every page, nothing beyond the paper.
    void templatesLayOut_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("title");
        // Layouts 0 to 3 with both categories make eight rows. Layout 4 is left out because it is
        // the custom layout and needs a file of its own.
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
        // Each of the 40 items gets its picture within this quotation, which is what the count of
        // at least 40 images at the end rests on.
        QVERIFY(addQuotation(f->db, QStringLiteral("BJ40"), lines, photos, QStringLiteral("序号"), category));
        PrintRequest r{.moduleCode = 2, .key = QStringLiteral("BJ40"), .companyId = QStringLiteral("01"), .layout = layout};
        r.xs = QStringLiteral("1");
        report::PreparedReport pages;
        QString error;
        QVERIFY2(f->hub->prepareReport(r, &pages, &error), qPrintable(error));
        QVERIFY(pages.pages.size() > 1);
        // Three counts over all pages: pages with lines, those of them that also show the column
        // header, and images. The first two must come out equal.
        int headers = 0, pagesWithLines = 0, pictures = 0;
        bool english = false;
        // The column header is worded differently by template: layout 3 has PRODUCTS, layout 2
        // PRODUCT DETAILS, and layouts 0 and 1 ITEM NO.
        const QString headerText = layout == 3 ? QStringLiteral("PRODUCTS") : layout == 2 ? QStringLiteral("PRODUCT DETAILS")
                                                                                          : QStringLiteral("ITEM NO.");
        for (const report::Page &p : pages.pages) {
            bool headerHere = false, lineHere = false;
            for (const report::PageItem &it : p.items) {
                QVERIFY2(it.rect.right() <= pages.paperMm.width() + 0.01 && it.rect.bottom() <= pages.paperMm.height() + 0.01,
                         qPrintable(QStringLiteral("off the page: %1").arg(it.text)));
                if (it.text.contains(headerText))
                    headerHere = true;
                // T0 is common to T001 to T040 and marks a page that holds lines.
                if (it.text.contains(QStringLiteral("T0")))
                    lineHere = true;
                // The English word is looked for in the item that holds the Chinese title, so the
                // flag stands for a title in both languages and for the right one of the two
                // categories.
                if (it.text.contains(title))
                    english = english || it.text.contains(category == QStringLiteral("报价") ? QStringLiteral("QUOTATION") : QStringLiteral("INQUIRY"));
                if (!it.imageData.isEmpty())
                    ++pictures;
            }
            // Every page that holds lines shows the column header.
            pagesWithLines += lineHere;
            // The bool counts as 0 or 1. A page with a header but no lines adds nothing, so a last
            // page with just totals or remarks cannot upset the comparison.
            headers += lineHere && headerHere;
        }
        QVERIFY(english);
        // With lines on a single page the comparison below would say nothing about repeating the
        // header, so at least two such pages are required.
        QVERIFY(pagesWithLines > 1);
        QCOMPARE(headers, pagesWithLines);
        // At least and not exactly 40, because a template may print other images besides those of
        // the lines.
        QVERIFY2(pictures >= 40, qPrintable(QString::number(pictures)));
        QTemporaryDir dir;
        QVERIFY2(report::writePdf(pages, dir.filePath(QStringLiteral("q.pdf")), &error), qPrintable(error));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("q.pdf"))).size() > 1000);
    }
};

// Provides main with an application object and runs the slots. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPrintData)
#include "test_printdata.moc"
