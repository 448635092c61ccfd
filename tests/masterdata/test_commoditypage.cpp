// The commodity page: its category tree, the selection in the order the user made it, the
// grid menu's commands on the selection, the export-price run and the printed outputs.
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/progresssink.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/pagegrid.h"
#include "masterdata/catalogue/calcomprice.h"
#include "masterdata/catalogue/catalogueprint.h"
#include "masterdata/catalogue/cataloguetree.h"
#include "masterdata/catalogue/commoditypage.h"
#include "masterdata/catalogue/pagecommands.h"
#include "masterdata/catalogue/reprice.h"
#include "masterdata/catalogue/selectionwork.h"
#include "platform/excel/workbook.h"
#include "platform/picture/picture.h"
#include "platform/report/reportdata.h"
#include "printing/printhub.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/windowenv.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTreeWidget>

using namespace kv;
using namespace kv::catalogue;
using kvtest::insert;
using kvtest::row;

namespace {

// This date lies inside the period from 2024-01-01 to 2024-12-31 that the tree test asks for, and
// it is the date a fixture commodity gets when it names none. Its neighbour kIn2020 lies outside
// that period and is given to C2 alone, so switching the period on must drop C2 and nothing else.
const QDateTime kIn2024(QDate(2024, 5, 1), QTime(0, 0));
const QDateTime kIn2020(QDate(2020, 1, 1), QTime(0, 0));

// Builds a one-coloured picture of exactly w × h pixels. JPEG loses detail, so the tests never
// compare pixels: they decode the result and compare its size, which is why pictures that must be
// told apart are given different sizes.
QByteArray jpeg(int w, int h, QColor c = Qt::red)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so it has to be filled before it is
    // encoded.
    img.fill(c);
    return picture::encodeJpeg(img);
}

// The fixture (张三 "002" of 业务一部 signed in):
//   C1  Toys / Cars, 张三 of 业务一部, 2024, factory 10, export 1.5, rate 6, barcode 690001,
//       name "Car, red" and company K1; a 1200 × 800 picture, a second picture
//   C2  Toys / O'Neil, 李四 of 业务二部, 2020, export 2, no barcode, name "Tab\tname 车"
//   C3  Pens / Ink / Fountain / Gold, 王五 of 业务一部, 2024, export 3.25
//   C4  Toys / Orphan (a category without a parent), 张三, 2024
//   L1  locked (已锁定), 张三 of 业务一部, factory 6.8
//   A/B and ../up: codes a file name cannot be made of, each with a picture
//   C1 was bought on purchase contract B1 (8.00) for export contract E1 (2.00).
//   Companies K1 and K2, each with its own logo.
bool fill(const Db &db)
{
    // Persons and the permit of person 002 go in first. If either fails, the function returns
    // false before any commodity is inserted.
    if (!shelltest::seedPersons(db) || !shelltest::addPermits(db, QStringLiteral("002"), {{"商品资料", 3, 2, true, "全部"}}))
        return false;
    // Inserts one commodity, filling in salesman, department and date only where the caller left
    // them out. C3 names only its salesman 王五 and so stays in 业务一部 and 2024, while C2 overrides
    // all three. The map is taken by value, so these additions do not reach the caller.
    auto item = [&](const char *code, QVariantMap v) {
        v.insert(QStringLiteral("bianhao"), QString::fromUtf8(code));
        if (!v.contains(QStringLiteral("salesman")))
            v.insert(QStringLiteral("salesman"), QStringLiteral("张三"));
        if (!v.contains(QStringLiteral("depart")))
            v.insert(QStringLiteral("depart"), QStringLiteral("业务一部"));
        if (!v.contains(QStringLiteral("wdate")))
            v.insert(QStringLiteral("wdate"), kIn2024);
        v.insert(QStringLiteral("metric"), QStringLiteral("公制"));
        return insert(db, QStringLiteral("commodity"), v);
    };
    // A null parent pointer is bound as a null of string type, not as an empty text. Toys and Pens
    // are top categories with such a null, and so is Orphan, but Orphan's kind 小类 is that of a
    // second level, which leaves it with nowhere to hang.
    auto category = [&](const char *kind, const char *name, const char *parent) {
        return insert(db, QStringLiteral("commoditycategory"),
                      row({{"category", QString::fromUtf8(kind)}, {"item", QString::fromUtf8(name)},
                           {"parent", parent ? QVariant(QString::fromUtf8(parent)) : QVariant(QMetaType(QMetaType::QString))}}));
    };
    // Without a second picture the column 图片二 receives an empty byte array. Only C1 passes one, so
    // C1 is the row on which the tests check that a run leaves the second picture alone.
    auto photo = [&](const char *code, const QByteArray &main, const QByteArray &second = {}) {
        return insert(db, QStringLiteral("photo"), row({{"bianhao", QString::fromUtf8(code)}, {"photo", main}, {"图片二", second}}));
    };
    // The two logos differ in size, 40 × 20 and 60 × 30, so a test can tell from the decoded size
    // which company's logo was placed.
    QImage logo1(40, 20, QImage::Format_RGB32), logo2(60, 30, QImage::Format_RGB32);
    logo1.fill(Qt::blue);
    logo2.fill(Qt::green);
    // The inserts form one chain of &&, so the first failure stops the rest and makes the fixture
    // report false. The prices are chosen for the repricing tests: at a rate of 6.8, C3's factory
    // price 20.4 gives exactly 3.00, while C2's 14.0 would give about 2.06 and so reveal a change
    // to its 2.00.
    return item("C1", row({{"category", QStringLiteral("Toys")}, {"category1", QStringLiteral("Cars")}, {"rmbprice", 10.0}, {"usdprice", 1.5},
                           {"rate", 6.0}, {"prcsize", 2}, {"codebar1", QStringLiteral("690001")}, {"commodity", QStringLiteral("Car, red")},
                           {"company_id", QStringLiteral("K1")}, {"length", 60.0}, {"width", 40.0}, {"height", 50.0}, {"grsctn", 12.5}}))
        && item("C2", row({{"category", QStringLiteral("Toys")}, {"category1", QStringLiteral("O'Neil")}, {"salesman", QStringLiteral("李四")},
                           {"depart", QStringLiteral("业务二部")}, {"wdate", kIn2020}, {"usdprice", 2.0}, {"rmbprice", 14.0},
                           {"commodity", QStringLiteral("Tab\tname 车")}}))
        && item("C3", row({{"category", QStringLiteral("Pens")}, {"category1", QStringLiteral("Ink")}, {"category2", QStringLiteral("Fountain")},
                           {"category3", QStringLiteral("Gold")}, {"salesman", QStringLiteral("王五")}, {"usdprice", 3.25}, {"rmbprice", 20.4}}))
        && item("C4", row({{"category", QStringLiteral("Toys")}, {"category1", QStringLiteral("Orphan")}}))
        && item("L1", row({{"zt", QStringLiteral("已锁定")}, {"rmbprice", 6.8}, {"usdprice", 1.0}}))
        && item("A/B", {}) && item("../up", {})
        && category("大类", "Toys", nullptr) && category("大类", "Pens", nullptr) && category("小类", "Cars", "Toys")
        && category("小类", "O'Neil", "Toys") && category("小类", "Ink", "Pens") && category("细类", "Fountain", "Ink")
        && category("子类", "Gold", "Fountain") && category("小类", "Orphan", nullptr)
        && photo("C1", jpeg(1200, 800), QByteArray("second picture")) && photo("A/B", jpeg(30, 20)) && photo("../up", jpeg(30, 20))
        && insert(db, QStringLiteral("company"), row({{"company_id", QStringLiteral("K1")}, {"name_c", QStringLiteral("甲公司")},
                                                      {"biaozhi", picture::encodePng(logo1)}}))
        && insert(db, QStringLiteral("company"), row({{"company_id", QStringLiteral("K2")}, {"name_c", QStringLiteral("乙公司")},
                                                      {"biaozhi", picture::encodePng(logo2)}}))
        && insert(db, QStringLiteral("contract"), row({{"cntr_id", QStringLiteral("E1")}, {"cntr_type", QStringLiteral("出口合同")},
                                                       {"salesman", QStringLiteral("张三")}, {"depart", QStringLiteral("业务一部")}}))
        && insert(db, QStringLiteral("cdetails"), row({{"cntr_id", QStringLiteral("E1")}, {"gsitem", QStringLiteral("C1")}, {"unitprice", 2.0},
                                                       {"quantity", 10.0}, {"xvhao", 1}}))
        && insert(db, QStringLiteral("contract"), row({{"cntr_id", QStringLiteral("B1")}, {"cntr_type", QStringLiteral("购货合同")},
                                                       {"salesman", QStringLiteral("张三")}, {"depart", QStringLiteral("业务一部")},
                                                       {"wxht", QStringLiteral("E1")}}))
        && insert(db, QStringLiteral("cdetails"), row({{"cntr_id", QStringLiteral("B1")}, {"gsitem", QStringLiteral("C1")}, {"unitprice", 8.0},
                                                       {"quantity", 10.0}, {"xvhao", 1}}));
}

// Has to stand directly in a test function, once: it declares `kind` and `why_` in that scope, and
// QFAIL and QSKIP work by returning from the function. The data function must supply a "kind"
// column. When the database cannot be had, the test fails if CI is set and is skipped otherwise,
// with the reason in both cases.
#define PAGE_ENV(var)                                                                                       \
    QFETCH(QString, kind);                                                                                  \
    QString why_;                                                                                           \
    kvtest::WindowEnv *var = kvtest::windowEnv(kind, fill, {.person = QStringLiteral("002")}, &why_);      \
    if (!var) {                                                                                             \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));                                       \
        QSKIP(qPrintable(why_));                                                                            \
    }                                                                                                       \
    kvtest::startSession();

// The tree as text: "Pens(Ink(Fountain(Gold))),Toys(Cars)".
QString treeText(const QList<CategoryNode> &nodes)
{
    // Each node gives its text, followed by its children in brackets when it has any, so Ink over
    // Fountain over Gold becomes "Ink(Fountain(Gold))". Siblings keep the order of the list, so a
    // comparison also checks the sorting. An empty list gives an empty text.
    QStringList parts;
    for (const CategoryNode &n : nodes)
        parts << n.text + (n.children.isEmpty() ? QString() : QLatin1Char('(') + treeText(n.children) + QLatin1Char(')'));
    return parts.join(QLatin1Char(','));
}

// A progress that stops at step `stopAt` and runs `at` at every step.
struct TestProgress : ProgressSink {
    // The steps seen in these tests count from 0, so -1 matches none of them and the run is never
    // cancelled unless a test sets another value.
    int stopAt = -1;
    // Optional; it stays empty unless a test needs to interfere in the middle of a run.
    std::function<void(int)> at;
    // The steps in the order they were reported, including the one that cancels, because a step is
    // noted before the answer is given.
    QList<int> steps;
    void start(const QString &, int) override {}
    // Returning false asks the run to stop. `at` is called before the return, so whatever it
    // changes is already in place when the run goes on with that row.
    bool step(int row) override
    {
        steps << row;
        if (at)
            at(row);
        return row != stopAt;
    }
    void finish() override {}
};

QString sourceFile(const QString &relative)
{
    // The templates are read from the source tree, so KORVALIS_SOURCE_DIR has to point at its
    // root. When it is unset, the path is taken relative to the working directory.
    return QDir(qEnvironmentVariable("KORVALIS_SOURCE_DIR")).filePath(relative);
}

// The rights are made for the scope 全部 first and their view scope is then overwritten with the
// argument, so the argument decides what the page may show.
PageContext pageContext(int scope = ScopeAll)
{
    PageContext ctx;
    ctx.caption = QStringLiteral("商品资料");
    ctx.rights = kvtest::itemRights(QStringLiteral("商品资料"), true, QStringLiteral("全部"));
    ctx.rights.viewScope = scope;
    return ctx;
}

// Shows the page and loads it as the navigation does.
void showLoaded(CommodityPage &page)
{
    // A fixed size and an exposed window give the tree and the grid a real layout. The tests click
    // at coordinates computed from item rectangles, which mean nothing before the window is on
    // screen.
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.load(pageContext());
}

// A stored date: a date-time of the server, ISO text of the file.
QDate storedDate(const QVariant &v)
{
    // Only the first ten characters of a text are parsed, so "2026-03-01T00:00:00" gives
    // 2026-03-01 whatever follows the day. A null value gives an invalid date, which differs from
    // any real date a test expects.
    return v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate) : v.toDateTime().date();
}

// A column name cannot be bound as a parameter, so it is put into the statement itself and must be
// a literal from the test. The code is bound. A price that is null reads as 0.
double priceOf(const Db &db, const char *field, const char *code)
{
    return kvtest::firstValue(db, QStringLiteral("select %1 from commodity where bianhao=:c").arg(QLatin1String(field)),
                              {{QStringLiteral("c"), QString::fromUtf8(code)}})
        .toDouble();
}

} // namespace

// Qt Test runs each private slot as a test, once for every row its matching `_data` slot adds. The
// database tests use such rows to repeat the same checks on each kind of database. Tests of plain
// text and rules, such as refusals and collectorLines, need no database and leave out PAGE_ENV.
class TestCommodityPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every data row, not once for the class, so a right granted in one
    // row is followed by a new startSession before the next.
    void init() { kvtest::startSession(); }

    // ---- the tree -------------------------------------------------------------------------------

    void tree_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("period");
        QTest::addColumn<QString>("expected");
        // Both databases are held to the same expected text, so a difference in sorting or in
        // comparing dates between them shows up as a failure.
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(kind);
            // O'Neil (a quote in its name) is 李四's of 业务二部 from 2020; Orphan has no parent row
            // and is never listed; Gold is four levels down.
            QTest::newRow(qPrintable(k + " 全部")) << k << int(ScopeAll) << false << QStringLiteral("Pens(Ink(Fountain(Gold))),Toys(Cars,O'Neil)");
            // The period removes O'Neil because its only commodity, C2, dates from 2020. Toys
            // itself remains through C1.
            QTest::newRow(qPrintable(k + " 全部 2024")) << k << int(ScopeAll) << true << QStringLiteral("Pens(Ink(Fountain(Gold))),Toys(Cars)");
            // The signed-in person belongs to 业务一部. Pens stays, since C3 is of the same department
            // although it is another salesman's, and O'Neil goes with C2 of 业务二部.
            QTest::newRow(qPrintable(k + " 本部门")) << k << int(ScopeDepart) << false << QStringLiteral("Pens(Ink(Fountain(Gold))),Toys(Cars)");
            // C3 belongs to 王五, so Pens disappears with its whole branch. Of the listed
            // categories, 张三 has a commodity only in Toys and Cars.
            QTest::newRow(qPrintable(k + " 本人")) << k << int(ScopeOwn) << false << QStringLiteral("Toys(Cars)");
            QTest::newRow(qPrintable(k + " 本人 2024")) << k << int(ScopeOwn) << true << QStringLiteral("Toys(Cars)");
            // With no scope known, nothing may be listed: the expected tree is the root alone, not
            // an error and not everything.
            QTest::newRow(qPrintable(k + " unknown")) << k << int(ScopeMissing) << false << QString();
        }
    }
    void tree()
    {
        PAGE_ENV(env);
        QFETCH(int, scope);
        QFETCH(bool, period);
        QFETCH(QString, expected);
        TreeInput in;
        in.scopeLevel = scope;
        in.periodOn = period;
        // The bounds are set in every row, also where periodOn is false. Those rows therefore
        // check too that the bounds have no effect while the period is switched off.
        in.periodStart = QDate(2024, 1, 1);
        in.periodEnd = QDate(2024, 12, 31);
        DbError err;
        const auto root = MakeCommodityTree(env->db, in, &err);
        // A missing root means the tree could not be built. A tree without categories still has
        // its root, so the two cases stay apart.
        QVERIFY2(root, qPrintable(err.message + err.cause));
        QCOMPARE(root->text, QStringLiteral("所有商品"));
        QCOMPARE(treeText(root->children), expected);
    }

    // The page's tree narrows the page on a click and titles it.
    void treeNarrowsThePage_data() { kvtest::addDbKinds(); }
    void treeNarrowsThePage()
    {
        PAGE_ENV(env);
        CommodityPage page;
        showLoaded(page);
        QTreeWidget *tree = page.categoryTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        // The categories are sorted under the single root, so Pens is child 0 and Toys child 1.
        QTreeWidgetItem *toys = tree->topLevelItem(0)->child(1);
        QCOMPARE(toys->text(0), QStringLiteral("Toys"));
        QString title;
        // Connected after the page was loaded, so the title caught here can only come from the
        // click below.
        connect(&page, &ListPage::titleChanged, this, [&](const QString &t) { title = t; });
        // The item must be inside the visible area, otherwise the centre of its rectangle may fall
        // outside the viewport and the click would miss it.
        tree->scrollToItem(toys);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(toys).center());
        QCOMPARE(title, QStringLiteral("商品资料处理---Toys"));
        QCOMPARE(page.dataset()->recordCount(), 3); // C1, C2, C4
        // The refresh command is taken by its position, so it has to remain the first action of
        // the tree.
        QAction *refresh = tree->actions().value(0);
        QCOMPARE(refresh->text(), QStringLiteral("刷新目录"));
        refresh->trigger();
        // Still Pens and Toys: a refresh has to replace the categories and not append them a
        // second time. The item is looked up again from the tree, since a rebuild may have deleted
        // the old ones.
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
        kvtest::shoot(&page, QStringLiteral("commoditypage"));
    }

    // ---- the selection --------------------------------------------------------------------------

    // Rows selected 3, 1, 2 by the mouse come out in that order, and so do the outputs made of them.
    void selectionOrder_data() { kvtest::addDbKinds(); }
    void selectionOrder()
    {
        PAGE_ENV(env);
        PrintHub hub(env->db);
        printHub = &hub;
        // A failed check returns from the test at once, so the global pointer is reset by a guard
        // and not by a last statement. The guard is declared after the hub and before the page, so
        // the page goes first, then the pointer is cleared, and only then does the hub end.
        auto cleanup = qScopeGuard([] { printHub = nullptr; });
        CommodityPage page;
        showLoaded(page);
        // The clicks go to cells found by commodity code, not by fixed row numbers, so another
        // fixture row does not break the test.
        QTableView *view = page.grid()->view();
        // Rows in code order: ../up, A/B, C1, C2, C3, C4, L1; select C3, then C1, then C2.
        auto rowOf = [&](const QString &code) {
            for (int r = 0; r < view->model()->rowCount(); ++r)
                if (page.dataset()->valueAt(r, page.dataset()->fieldIndex(QStringLiteral("bianhao"))).toString() == code)
                    return r;
            return -1;
        };
        const int shown = view->columnAt(5); // the first column on screen
        // Gives the centre of a commodity's cell in the first visible column, in the viewport
        // coordinates that mouseClick expects.
        auto at = [&](const QString &code) { return view->visualRect(view->model()->index(rowOf(code), shown)).center(); };
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(QStringLiteral("C3")));
        // A plain click replaces the selection, while a click with Ctrl adds to it. That is why
        // only the first of the three clicks has no modifier.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at(QStringLiteral("C1")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at(QStringLiteral("C2")));
        const QStringList keys = page.selectedKeys();
        // Read in row order the keys would be C1, C2, C3, so this comparison fails as soon as the
        // page returns the rows as they stand in the grid.
        QCOMPARE(keys, (QStringList{QStringLiteral("C3"), QStringLiteral("C1"), QStringLiteral("C2")}));

        QTemporaryDir dir;
        // The collector's lines.
        QString file;
        // Both price flags are on, so no price column is blanked out and the workbook checks below
        // can see the export price.
        const ShownPrices all{true, true};
        QVERIFY(writeCollectorFile(env->db, keys, all, dir.path(), &file, nullptr).error.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.value(0).left(3), QByteArray("C3,"));
        QCOMPARE(lines.value(1).left(3), QByteArray("C1,"));
        QCOMPARE(lines.value(2).left(3), QByteArray("C2,"));

        // The workbook of the selection: rows 2 to 4; "集装箱装箱量" (column 17) is the 20-foot
        // figure of the container quantities, not their whole text.
        QVERIFY(env->db.exec(QStringLiteral("update commodity set cnterqty=:q where bianhao='C1'"),
                                {{QStringLiteral("q"), QStringLiteral("20' 5604PCS OR 467CTNS\r\n40' 11616PCS OR 968CTNS\r\n40'HQ 13632PCS OR 1136CTNS")}}));
        const QString xlsx = dir.filePath(QStringLiteral("sel.xlsx"));
        // The same key list that made the text file is passed on, so both outputs are checked
        // against one selection.
        const WorkResult ex = exportSelectedCommodities(env->db, keys, all, sourceFile(QStringLiteral("templates/xls/商品资料.xlsx")), xlsx, nullptr);
        QVERIFY2(ex.error.isEmpty(), qPrintable(ex.error));
        excel::Workbook book;
        QString error;
        QVERIFY2(book.load(xlsx, &error), qPrintable(error));
        const excel::Sheet &sheet = book.sheet(0);
        QCOMPARE(sheet.cell(1, 1).text, QStringLiteral("公司货号"));
        QCOMPARE(sheet.cell(1, 30).text, QStringLiteral("供货商编号"));
        QCOMPARE(sheet.cell(2, 1).text, QStringLiteral("C3"));
        // The heading takes row 1, so the key at position i lands in row i + 2: C1, second in the
        // selection, is in row 3.
        QCOMPARE(sheet.cell(3, 1).text, QStringLiteral("C1"));
        QCOMPARE(sheet.cell(4, 1).text, QStringLiteral("C2"));
        // The type is checked apart from the value, because a price stored as text would look the
        // same on the sheet but could not be calculated with.
        QCOMPARE(sheet.cell(3, 22).type, excel::CellType::Number); // 美元单价 as a value
        QCOMPARE(sheet.cell(3, 22).number, 1.5);
        QCOMPARE(sheet.cell(3, 21).type, excel::CellType::Date);   // 建立日期
        QCOMPARE(sheet.cell(1, 17).text, QStringLiteral("集装箱装箱量"));
        // Only the part of the first line before " OR " is expected: "20' 5604PCS OR 467CTNS"
        // becomes "20' 5604PCS", and the lines for the 40-foot containers are dropped.
        QCOMPARE(sheet.cell(3, 17).text, QStringLiteral("20' 5604PCS"));
        // One heading and three commodities. More rows would mean that something of the template
        // or an extra record was left behind.
        QCOMPARE(sheet.rowCount(), 4);

        // Catalogue 2: C3 | C1, then C2 | (empty).
        const QString cat = dir.filePath(QStringLiteral("cat2.xlsx"));
        const CatalogueResult r = fillCatalogue(env->db, Catalogue::Two, keys, {true, true, true}, QStringLiteral("K2"),
                                                sourceFile(QStringLiteral("templates/ExcelTemplate/ComCategoryList2.xlsx")), cat, {230, 100}, nullptr);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        excel::Workbook catalogue;
        QVERIFY2(catalogue.load(cat, &error), qPrintable(error));
        const excel::Sheet &s = catalogue.sheet(0);
        // Two commodities stand side by side, with the code in column 2 on the left and column 7
        // on the right, and the next pair starts 7 rows lower. Commodity 0 is at (8, 2), commodity
        // 1 at (8, 7) and commodity 2 at (15, 2).
        QCOMPARE(s.cell(8, 2).text, QStringLiteral("C3"));
        QCOMPARE(s.cell(8, 7).text, QStringLiteral("C1"));
        QCOMPARE(s.cell(15, 2).text, QStringLiteral("C2"));
        // An odd number of commodities leaves the right half of the last pair over, and that half
        // must not keep the markers of the template.
        QVERIFY(s.cell(15, 7).isEmpty());
        QVERIFY(s.cell(21, 2).isEmpty()); // no third row
        // C1's carton 60 × 40 × 50 cm: 0.12 cbm and 60x40x50cm; its picture at its marker, fitted into 230 × 100.
        QCOMPARE(s.cell(10, 9).text, QStringLiteral("0.12cbm"));
        QCOMPARE(s.cell(10, 7).text, QStringLiteral("60x40x50cm"));
        // The picture is anchored one row above and one column to the left of the code, so C1 with
        // its code at (8, 7) has it at (7, 6).
        const excel::Picture *product = s.pictureAt(7, 6);
        QVERIFY(product);
        // The factors are about 0.192 for the width and 0.125 for the height. The smaller one is
        // used for both sides, so the picture keeps its shape and the height fills the box.
        QCOMPARE(picture::decode(product->data).size(), QSize(150, 100)); // 1200 × 800 × min(230/1200, 100/800)
        QVERIFY(!s.pictureAt(7, 1)); // C3 has no picture: the marker cell is emptied
        QVERIFY(s.cell(7, 1).isEmpty());
        // The chosen company's logo (K2's 60 × 30), not the first company's.
        const excel::Picture *logo = s.pictureAt(1, 1);
        QVERIFY(logo);
        QCOMPARE(picture::decode(logo->data).size(), QSize(60, 30));
        // C1's product picture and the logo. C3 and C2 have no photo row and add nothing to the
        // count.
        QCOMPARE(r.pictures, 2);
    }

    // ---- refusals -------------------------------------------------------------------------------

    void refusals_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("exportRight");
        QTest::addColumn<bool>("updatePrice");
        QTest::addColumn<QString>("message");
        using C = PageCommand;
        // The selection message shared by several commands; saving pictures has a wording of its
        // own.
        const QString pick = QStringLiteral("请先选定商品");
        QTest::newRow("save pictures, none") << int(C::SavePictures) << false << true << true << QStringLiteral("请先选定要导出图片的商品");
        // Saving pictures depends on the selection only. The export right is off here, and an
        // empty message means that the command may run.
        QTest::newRow("save pictures, no export right") << int(C::SavePictures) << true << false << false << QString();
        QTest::newRow("export, no right") << int(C::ExportSelected) << true << false << true << QStringLiteral("您没有导出的权限.");
        // With both conditions unmet, the message about the right is expected, so for exporting
        // the right is tested before the selection. Printing does it the other way round.
        QTest::newRow("export, no right, none") << int(C::ExportSelected) << false << false << true << QStringLiteral("您没有导出的权限.");
        QTest::newRow("export, none") << int(C::ExportSelected) << false << true << false << pick;
        QTest::newRow("export") << int(C::ExportSelected) << true << true << false << QString();
        QTest::newRow("text, no right") << int(C::ExportText) << true << false << true << QStringLiteral("您没有导出的权限.");
        QTest::newRow("text, none") << int(C::ExportText) << false << true << true << pick;
        QTest::newRow("fit, none") << int(C::FitPictures) << false << true << true << pick;
        // Both rights are off and the command is still allowed: fitting pictures needs nothing but
        // a selection.
        QTest::newRow("fit") << int(C::FitPictures) << true << false << false << QString();
        QTest::newRow("prices, no flag") << int(C::UpdatePrices) << true << true << false << QStringLiteral("您没有更新商品价格的权限.");
        QTest::newRow("prices, none") << int(C::UpdatePrices) << false << true << true << pick;
        // Repricing follows its own flag. The export right is off in this row and on in the row
        // that is refused, so mixing up the two would fail both.
        QTest::newRow("prices") << int(C::UpdatePrices) << true << false << true << QString();
        // For printing the selection is tested first, so someone with neither a selection nor the
        // right is told to select.
        QTest::newRow("print, none, no right") << int(C::Print) << false << false << true << pick;
        QTest::newRow("print, no right") << int(C::Print) << true << false << true << QStringLiteral("您没有打印资料的权限.");
        QTest::newRow("print") << int(C::Print) << true << true << false << QString();
        QTest::newRow("options, no right") << int(C::PrintOptions) << false << false << true << QStringLiteral("您没有打印资料的权限.");
        // The options concern no particular commodity, so a missing selection is no reason to
        // refuse them; only the right counts.
        QTest::newRow("options, none") << int(C::PrintOptions) << false << true << false << QString();
    }
    void refusals()
    {
        QFETCH(int, command);
        QFETCH(bool, selection);
        QFETCH(bool, exportRight);
        QFETCH(bool, updatePrice);
        QFETCH(QString, message);
        // The function gives no value when the command is allowed. That is turned into an empty
        // text, so the data rows can hold both outcomes in one column.
        QCOMPARE(selectionRefusal(PageCommand(command), selection, exportRight, updatePrice).value_or(QString()), message);
    }

    // The grid's menu: its entries in order, and a refusal through it.
    void gridMenu_data() { kvtest::addDbKinds(); }
    void gridMenu()
    {
        PAGE_ENV(env);
        CommodityPage page;
        showLoaded(page);
        QStringList captions;
        for (QAction *a : page.gridMenu()->actions())
            captions << a->text();
        // The expected captions are split at spaces, so a caption that itself contained a space
        // could not be written in this list.
        QCOMPARE(captions, QString::fromUtf8("全部选定 打印所选商品 显示图片 生成小图片 保存图片 导出所选商品 更新选定产品价格 调整图片大小 "
                                             "导出为文本文件 打印选项").split(QLatin1Char(' ')));
        QVERIFY(page.menuAction(QStringLiteral("生成小图片"))->isEnabled());
        // From here on message boxes are recorded instead of waiting for a user, which would block
        // the test.
        kvtest::MessageBoxes boxes;
        page.menuAction(QStringLiteral("导出所选商品"))->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("请先选定商品")});
        // Cleared so that the next comparison proves a new message and does not pass on the one
        // already recorded.
        boxes.shown.clear();
        page.menuAction(QStringLiteral("生成小图片"))->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("请先选定商品")});
        page.menuAction(QStringLiteral("全部选定"))->trigger();
        // All of the fixture's commodities: C1 to C4, L1, A/B and ../up.
        QCOMPARE(page.selectedKeys().size(), 7);
    }

    // ---- 保存图片, 调整图片大小 ------------------------------------------------------------------

    void savePictures_data() { kvtest::addDbKinds(); }
    void savePictures()
    {
        PAGE_ENV(env);
        QTemporaryDir dir;
        // The target is a folder inside the temporary one, so a file written through "../up" would
        // land in the temporary folder, where the last check looks for it.
        const QString folder = dir.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(folder));
        // Three with pictures (two with codes no file name can be), one without.
        const WorkResult r = saveCommodityPictures(env->db, {QStringLiteral("C1"), QStringLiteral("A/B"), QStringLiteral("../up"), QStringLiteral("C3")},
                                                   folder, nullptr);
        QCOMPARE(r.done, 3);
        // C3 has no picture and counts as skipped here, whereas the thumbnail run reports the same
        // commodity among its failures.
        QCOMPARE(r.skipped, 1);
        QVERIFY(r.failed.isEmpty());
        // Hidden files are listed too, because a name that kept its leading dots would otherwise
        // go unnoticed on systems that hide such files.
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(files, (QStringList{QStringLiteral("A_B.jpg"), QStringLiteral("C1.jpg"), QStringLiteral("___up.jpg")}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList()); // nothing beside the folder
    }

    void pictureFileNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Blanks around the code are removed before the name is made.
        QTest::newRow("plain") << QStringLiteral(" C1 ") << QStringLiteral("C1.jpg");
        QTest::newRow("slash") << QStringLiteral("A/B") << QStringLiteral("A_B.jpg");
        // Leading dots would hide the file or name a folder.
        QTest::newRow("up") << QStringLiteral("../x") << QStringLiteral("___x.jpg");
        QTest::newRow("dots alone") << QStringLiteral("..") << QStringLiteral("__.jpg");
        // Only dots at the start are replaced; one inside the code stays.
        QTest::newRow("inner dot") << QStringLiteral("A.1") << QStringLiteral("A.1.jpg");
        // Each forbidden character becomes one underscore, so "*?" at the end gives two of them
        // and the name keeps its length.
        QTest::newRow("windows") << QStringLiteral("a\\b:c*?") << QStringLiteral("a_b_c__.jpg");
        // A blank code gives no name at all, not a bare ".jpg", so a caller can recognise the
        // case.
        QTest::newRow("empty") << QStringLiteral("  ") << QString();
    }
    void pictureFileNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(pictureFileName(code), name);
    }

    void fitPictures_data() { kvtest::addDbKinds(); }
    void fitPictures()
    {
        PAGE_ENV(env);
        // Zero stands for a side that was not given: fitBox(0, 0) yields the default 600 × 400,
        // and each side is replaced separately, so fitBox(800, 0) yields 800 × 400.
        const WorkResult r = fitCommodityPictures(env->db, {QStringLiteral("C1"), QStringLiteral("C3")}, fitBox(0, 0), nullptr);
        QCOMPARE(r.done, 1);
        QCOMPARE(r.skipped, 1);
        auto q = env->db.exec(QStringLiteral("select photo, smallphoto, 图片二 from photo where bianhao='C1'"));
        QVERIFY(q && q->next());
        QCOMPARE(picture::decode(q->value(0).toByteArray()).size(), QSize(600, 400)); // 1200 × 800 into 600 × 400
        // Fitting writes the thumbnail along with the main picture, so the two cannot show
        // different versions.
        QCOMPARE(picture::decode(q->value(1).toByteArray()).size(), QSize(120, 80));
        QCOMPARE(q->value(2).toByteArray(), QByteArray("second picture")); // the second picture stays
        QCOMPARE(fitBox(800, 0), QSize(800, 400));
    }

    // ---- 生成小图片 --------------------------------------------------------------------------

    // Three commodities: C1 with a 1200 × 800 picture, C3 without one, and C4 whose stored
    // picture is no picture. C1 gets a thumbnail of 120 × 80 and keeps its pictures; the other
    // two are named for the closing message; C4's broken row is left as it was.
    void thumbnails_data() { kvtest::addDbKinds(); }
    void thumbnails()
    {
        PAGE_ENV(env);
        // The row already has a thumbnail, "old". Only with such a value in place can the test see
        // whether a failing commodity overwrites it.
        QVERIFY(kvtest::insert(env->db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("C4")},
                                                                   {QStringLiteral("photo"), QByteArray("not a picture")},
                                                                   {QStringLiteral("smallphoto"), QByteArray("old")}}));
        // Read before the run so that the main picture can be compared byte for byte; encoding it
        // again at the same size would already count as a change.
        const QByteArray mainBefore = kvtest::firstValue(env->db, QStringLiteral("select photo from photo where bianhao='C1'")).toByteArray();
        TestProgress progress;
        const WorkResult r = makeThumbnails(env->db, {QStringLiteral("C1"), QStringLiteral("C3"), QStringLiteral("C4")}, &progress);
        QCOMPARE(r.done, 1);
        QCOMPARE(r.failed.size(), 2);
        QVERIFY(r.failed.at(0).startsWith(QStringLiteral("C3：没有图片")));
        QVERIFY(r.failed.at(1).startsWith(QStringLiteral("C4：")));
        // One step before each of the three commodities and a closing one with the total, 3.
        QCOMPARE(progress.steps, (QList<int>{0, 1, 2, 3}));
        auto q = env->db.exec(QStringLiteral("select photo, smallphoto, 图片二 from photo where bianhao='C1'"));
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toByteArray(), mainBefore);
        QCOMPARE(picture::decode(q->value(1).toByteArray()).size(), QSize(120, 80)); // 1200 × 800 with its longer side 120
        QCOMPARE(q->value(2).toByteArray(), QByteArray("second picture"));
        QCOMPARE(kvtest::firstValue(env->db, QStringLiteral("select smallphoto from photo where bianhao='C4'")).toByteArray(), QByteArray("old"));
        // Steps count from 0 but people from 1, so step 0 of 3 is shown as 1/3.
        QCOMPARE(progressText(PageCommand::Thumbnails, 0, 3), QStringLiteral("正在生成:1/3"));
        QCOMPARE(closingText(PageCommand::Thumbnails), QStringLiteral("小图生成完毕."));
    }

    // Cancelled after the first commodity: A/B has its thumbnail, ../up keeps none.
    void thumbnailsCancelled_data() { kvtest::addDbKinds(); }
    void thumbnailsCancelled()
    {
        PAGE_ENV(env);
        // The thumbnails are emptied first, so a null at the end proves that the cancelled
        // commodity was never written.
        QVERIFY(env->db.exec(QStringLiteral("update photo set smallphoto=null")).has_value());
        TestProgress progress;
        // Step 0 is allowed and A/B is processed. Step 1 answers false before ../up has its turn,
        // which leaves one commodity done and its result kept.
        progress.stopAt = 1;
        const WorkResult r = makeThumbnails(env->db, {QStringLiteral("A/B"), QStringLiteral("../up")}, &progress);
        QVERIFY(r.cancelled);
        QCOMPARE(r.done, 1);
        QCOMPARE(picture::decode(kvtest::firstValue(env->db, QStringLiteral("select smallphoto from photo where bianhao='A/B'")).toByteArray()).size(),
                 QSize(120, 80)); // 30 × 20 scaled up to 120 on its longer side
        QVERIFY(kvtest::firstValue(env->db, QStringLiteral("select smallphoto from photo where bianhao='../up'")).isNull());
    }

    // ---- 导出为文本文件 -------------------------------------------------------------------------

    void collectorLines()
    {
        // Commas separate the fields, so a comma or tab inside a name becomes a blank: "Car, red"
        // turns into "Car  red" with two blanks. C2's missing barcode leaves an empty field but
        // keeps its comma, so the name stays the fifth field.
        const QString text = collectorText({{QStringLiteral("C1"), QStringLiteral("1.5"), QStringLiteral("690001"), QStringLiteral("Car, red")},
                                            {QStringLiteral("C2"), QStringLiteral("2"), QString(), QStringLiteral("Tab\tname")}});
        QCOMPARE(text, QStringLiteral("C1,0,1.5,690001,Car  red\t\r\nC2,0,2,,Tab name\t\r\n"));
    }

    void collectorFile_data() { kvtest::addDbKinds(); }
    void collectorFile()
    {
        PAGE_ENV(env);
        QTemporaryDir dir;
        QString file;
        // Without the sales flag the export price is left out.
        const WorkResult r = writeCollectorFile(env->db, {QStringLiteral("C2"), QStringLiteral("C1")}, {true, false}, dir.path(), &file, nullptr);
        QVERIFY(r.error.isEmpty());
        // The path comes back through the output argument, and later steps use it instead of
        // building the name again.
        QCOMPARE(file, QDir(dir.path()).filePath(QStringLiteral("产品资料.txt")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // "车" in GBK is B3 B5.
        QCOMPARE(f.readAll(), QByteArray("C2,0,,,Tab name \xB3\xB5\t\r\nC1,0,,690001,Car  red\t\r\n"));
    }

    void collectorCommand_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("dbf");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("blocked"); // "tool": the tool's folder is a file; "back": the dBase file's place is a folder
        const QString sh = QStringLiteral("/bin/sh");
        // The shell command succeeds only if the text file lies in its working directory under its
        // own name. Exit code 0 therefore also shows that the file was handed over before the
        // command ran.
        const QStringList makeDbf{sh, QStringLiteral("-c"), QStringLiteral("test -f 产品资料.txt && echo x > 产品资料.dbf")};
        QTest::newRow("exit 0") << makeDbf << 0 << true << true << QStringLiteral("转换命令已完成") << QString();
        // A command that ends with an error still counts as started. Its exit code is passed on
        // and appears in the message.
        QTest::newRow("exit 1") << QStringList{sh, QStringLiteral("-c"), QStringLiteral("exit 1")} << 1 << true << false << QStringLiteral("退出代码 1") << QString();
        // An exit code of -1 marks that no command ran, so it cannot be confused with the result
        // of one that did.
        QTest::newRow("missing") << QStringList{QStringLiteral("/nonexistent/collector-tool")} << -1 << false << false << QStringLiteral("无法启动") << QString();
        QTest::newRow("none") << QStringList() << -1 << false << false << QStringLiteral("没有设置") << QString();
        // A failed copy is said, never reported as done.
        QTest::newRow("text not copied") << makeDbf << -1 << false << false << QStringLiteral("不能复制到数据采集器的文件夹") << QStringLiteral("tool");
        QTest::newRow("dbf not copied back") << makeDbf << 0 << true << false << QStringLiteral("不能复制到") << QStringLiteral("back");
    }
    void collectorCommand()
    {
        QFETCH(QStringList, command);
        QFETCH(int, exitCode);
        QFETCH(bool, started);
        QFETCH(bool, dbf);
        QFETCH(QString, message);
        QFETCH(QString, blocked);
        QTemporaryDir dir;
        CollectorSettings s;
        s.folder = dir.filePath(QStringLiteral("out"));
        // Only the path is set. The folder itself is not created here, so the successful row also
        // needs the run to cope with a tool folder that does not exist yet.
        s.toolFolder = dir.filePath(QStringLiteral("tool"));
        s.command = command;
        QVERIFY(QDir().mkpath(s.folder));
        if (blocked == QLatin1String("tool")) {
            // Opening the file for writing creates it, and a file at that path prevents a folder
            // of the same name.
            QFile blocker(s.toolFolder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (blocked == QLatin1String("back")) {
            // The folder standing where the dBase file belongs is given a subfolder, so it is not
            // empty and cannot be removed by simply deleting it.
            QVERIFY(QDir().mkpath(QDir(QDir(s.folder).filePath(s.dbfName)).filePath(QStringLiteral("inside"))));
        }
        const QString text = QDir(s.folder).filePath(collectorFileName());
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("C1,0,1.5,690001,Car\t\r\n");
        // Closing writes the buffered line to disk; before that the run might copy an empty file.
        f.close();
        const CollectorRun run = runCollector(s, text, nullptr);
        QCOMPARE(run.started, started);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.dbfCopied, dbf);
        // isFile is false for a folder as well as for nothing at all, so one check serves the row
        // where a folder blocks the place.
        QCOMPARE(QFileInfo(QDir(s.folder).filePath(s.dbfName)).isFile(), dbf);
        QVERIFY2(run.message.contains(message), qPrintable(run.message));
        // Whichever copy is blocked, the message must not read like one of the two reports of a
        // completed run.
        if (!blocked.isEmpty())
            QVERIFY2(!run.message.startsWith(QStringLiteral("转换命令已完成，数据文件已复制")) && run.message != QStringLiteral("转换命令已完成。"),
                     qPrintable(run.message));
        // Paths in the message are to be shown with forward slashes.
        QVERIFY(!run.message.contains(QLatin1Char('\\')));
    }

    // ---- repricing ------------------------------------------------------------------------------

    void reprice_data() { kvtest::addDbKinds(); }
    void reprice()
    {
        PAGE_ENV(env);
        // The scope is the department, so C1, L1 and C3 are within reach although C3 is another
        // salesman's, and C2 is not.
        ItemRights rights = kvtest::itemRights(QStringLiteral("商品资料"), true, QStringLiteral("本部门"));
        rules::RepriceSettings byRate;
        byRate.exchangeRate = 6.8;
        // One key for each way a commodity can end: changed, outside the scope, locked, changed
        // although not the person's own, and not found.
        const QStringList keys{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("L1"), QStringLiteral("C3"), QStringLiteral("gone")};
        // Cancel at the third commodity: nothing written.
        TestProgress stop;
        // The run has passed C1 when it is stopped, so the unchanged 1.5 shows that a cancelled
        // run keeps no part of its work.
        stop.stopAt = 2;
        RepriceOutcome o = repriceCommodities(env->db, keys, byRate, QDate(2026, 3, 1), rights, &stop);
        QVERIFY(o.cancelled);
        QCOMPARE(priceOf(env->db, "usdprice", "C1"), 1.5);

        // Another user changes C1's factory price just before its turn: the run prices the new value
        // (13.6 / 6.8 = 2.00), never a stale one.
        const Db other = kvtest::secondConnection(env->db, QStringLiteral("other_") + QTest::currentDataTag());
        TestProgress watch;
        // The change is made over a second connection, at the step that announces C1. Had the run
        // read its prices earlier, C1 would come out at 10 / 6.8, about 1.47, instead of 2.00.
        watch.at = [&](int row) {
            if (row == 0)
                QVERIFY(other.exec(QStringLiteral("update commodity set rmbprice=13.6 where bianhao='C1'")));
        };
        o = repriceCommodities(env->db, keys, byRate, QDate(2026, 3, 1), rights, &watch);
        QVERIFY2(o.committed(), qPrintable(o.error));
        // The four counts add up to the five keys, so no commodity is counted twice or lost.
        QCOMPARE(o.changed, 2);   // C1 and C3 (王五's, of the person's department)
        QCOMPARE(o.outOfScope, 1); // C2 of 业务二部
        QCOMPARE(o.locked, 1);     // L1
        QCOMPARE(o.missing, 1);
        QCOMPARE(priceOf(env->db, "usdprice", "C1"), 2.0);
        QCOMPARE(priceOf(env->db, "rate", "C1"), 6.8);
        QCOMPARE(priceOf(env->db, "usdprice", "C3"), 3.0); // 20.4 / 6.8
        // At this rate C2 would have been priced 14 / 6.8, about 2.06, so exactly 2.00 means it
        // was not touched.
        QCOMPARE(priceOf(env->db, "usdprice", "C2"), 2.0);
        QCOMPARE(priceOf(env->db, "usdprice", "L1"), 1.0);
        QCOMPARE(storedDate(kvtest::firstValue(env->db, QStringLiteral("select updatedate from commodity where bianhao='C1'"))), QDate(2026, 3, 1));
        const QString msg = repriceMessage(o);
        QVERIFY(msg.startsWith(QStringLiteral("商品价格调整完毕")));
        QVERIFY(msg.contains(QStringLiteral("1 个已锁定")));
    }

    // A run longer than a statement's group: 150 commodities priced 6.8 × n yuan come out at n
    // dollars, every tenth locked one and the keys that are gone counted wherever they fall.
    void repriceManyGroups_data() { kvtest::addDbKinds(); }
    void repriceManyGroups()
    {
        PAGE_ENV(env);
        const ItemRights rights = kvtest::itemRights(QStringLiteral("商品资料"), true, QStringLiteral("全部"));
        QStringList keys;
        {
            // The transaction has a block of its own, so it is committed and gone before the run
            // begins its own work on the same connection.
            Transaction tx(env->db);
            for (int n = 1; n <= 150; ++n) {
                // The number is padded to three digits: 7 gives M007.
                const QString key = QStringLiteral("M%1").arg(n, 3, 10, QLatin1Char('0'));
                QVERIFY(kvtest::insert(env->db, QStringLiteral("commodity"),
                                       {{QStringLiteral("bianhao"), key}, {QStringLiteral("rmbprice"), 6.8 * n}, {QStringLiteral("usdprice"), 0.5},
                                        {QStringLiteral("zt"), n % 10 == 0 ? QStringLiteral("已锁定") : QString()}}));
                keys << key;
                // The missing keys follow M050, M100 and M150, so the list has 153 entries and the
                // gaps fall at different places within the groups.
                if (n % 50 == 0)
                    keys << QStringLiteral("gone%1").arg(n);
            }
            QVERIFY(tx.commit());
        }
        rules::RepriceSettings byRate;
        byRate.exchangeRate = 6.8;
        TestProgress watch;
        const RepriceOutcome o = repriceCommodities(env->db, keys, byRate, QDate(2026, 3, 1), rights, &watch);
        QVERIFY2(o.committed(), qPrintable(o.error));
        // Of the 150 commodities, 15 have a number divisible by ten and are locked, which leaves
        // 135.
        QCOMPARE(o.changed, 135);
        QCOMPARE(o.locked, 15);
        QCOMPARE(o.missing, 3);
        // The starting price of 0.5 equals none of the results 1 to 150, so a locked commodity
        // that was priced by mistake, or an open one that was passed over, is seen at once.
        for (int n = 1; n <= 150; ++n)
            QCOMPARE(priceOf(env->db, "usdprice", qPrintable(QStringLiteral("M%1").arg(n, 3, 10, QLatin1Char('0')))), n % 10 == 0 ? 0.5 : double(n));
    }

    // Catalogue 2 of more commodities than one read takes, in the order chosen, with a key that
    // does not exist in between (the pairs then take one commodity from each of two reads): every
    // commodity comes with its own picture. Picture n is (40 + n) × 30 pixels, within the box.
    void catalogueManyGroups_data() { kvtest::addDbKinds(); }
    void catalogueManyGroups()
    {
        PAGE_ENV(env);
        PrintHub hub(env->db);
        printHub = &hub;
        auto cleanup = qScopeGuard([] { printHub = nullptr; });
        QStringList keys;
        {
            Transaction tx(env->db);
            for (int n = 1; n <= 70; ++n) {
                const QString key = QStringLiteral("P%1").arg(n, 3, 10, QLatin1Char('0'));
                QVERIFY(kvtest::insert(env->db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), key}}));
                QVERIFY(kvtest::insert(env->db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), key}, {QStringLiteral("photo"), jpeg(40 + n, 30)}}));
                keys.prepend(key.toLower()); // chosen last first; the codes compare without regard to case
                // As each key is put in front, the missing one ends up between p041 and p040 and
                // shifts the pairing of all that follow.
                if (n == 40)
                    keys.prepend(QStringLiteral("gone"));
            }
            QVERIFY(tx.commit());
        }
        QTemporaryDir dir;
        const QString cat = dir.filePath(QStringLiteral("cat2.xlsx"));
        const CatalogueResult r = fillCatalogue(env->db, Catalogue::Two, keys, {true, true, true}, QStringLiteral("K2"),
                                                sourceFile(QStringLiteral("templates/ExcelTemplate/ComCategoryList2.xlsx")), cat, {230, 100}, nullptr);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // The missing key is not counted and leaves no empty place in the layout either.
        QCOMPARE(r.commodities, 70);
        QCOMPARE(r.pictures, 70 + 1); // and the letterhead's logo
        excel::Workbook catalogue;
        QString error;
        QVERIFY2(catalogue.load(cat, &error), qPrintable(error));
        const excel::Sheet &s = catalogue.sheet(0);
        // Pairs of blocks 7 rows apart from row 8: P070 | P069, P068 | P067, ...
        for (int k = 0; k < 70; ++k) {
            // For k = 3, n is 67, the row is 8 + 7 × 1 = 15 and the column is 7, so P067 stands on
            // the right of the second pair. The stored capital P is expected although the keys
            // were passed in lower case.
            const int n = 70 - k, row = 8 + 7 * (k / 2), col = k % 2 ? 7 : 2;
            QCOMPARE(s.cell(row, col).text, QStringLiteral("P%1").arg(n, 3, 10, QLatin1Char('0')));
            const excel::Picture *p = s.pictureAt(row - 1, col - 1);
            QVERIFY2(p, qPrintable(QStringLiteral("P%1").arg(n)));
            // The width names the commodity, so a picture placed with the wrong code fails here.
            // It also shows that a picture smaller than the box is not enlarged, unlike a
            // thumbnail.
            QCOMPARE(picture::decode(p->data).size(), QSize(40 + n, 30));
        }
    }

    // The selection's dialog: the flag, the checks, the question, the run and the stored date and rate.
    void repriceDialog_data() { kvtest::addDbKinds(); }
    void repriceDialog()
    {
        PAGE_ENV(env);
        kvtest::MessageBoxes boxes;
        const ItemRights rights = kvtest::itemRights(QStringLiteral("商品资料"), true, QStringLiteral("全部"));
        {
            // This first dialog is opened before the right is granted, and its start() has to
            // refuse on its own, whatever the menu already checked.
            TfrmCalComPrice1 dlg(env->db, rights, {QStringLiteral("C4")});
            dlg.show();
            QVERIFY(!dlg.start());
            // takeLast removes the message, so each later check needs a new box to have appeared.
            QCOMPARE(boxes.shown.takeLast(), QStringLiteral("您没有更新商品价格的权限."));
        }
        kvtest::grant(Right::updateprice);
        TfrmCalComPrice1 dlg(env->db, rights, {QStringLiteral("C4")});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // No method chosen counts as the percentage, which must be typed.
        QVERIFY(!dlg.byRate->isChecked() && !dlg.byPercent->isChecked());
        QTest::mouseClick(dlg.startButton, Qt::LeftButton);
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("请输入增减百分比"));
        dlg.percentEdit->setFocus();
        QTest::keyClicks(dlg.percentEdit, QStringLiteral("0"));
        QTest::mouseClick(dlg.startButton, Qt::LeftButton);
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("增减百分比不能为0"));
        // The click goes near the left edge, onto the round mark. A radio button reacts only over
        // its mark and text, and the centre of a wide one may lie beyond them.
        QTest::mouseClick(dlg.byRate, Qt::LeftButton, {}, QPoint(8, dlg.byRate->height() / 2));
        QVERIFY(dlg.byRate->isChecked());
        // The factory price can be changed along only by percentage; by rate it is what the export
        // price is computed from.
        QVERIFY(!dlg.alsoFactoryPrice->isEnabled());
        // The field is emptied first because the dialog may fill in a rate, which would hide the
        // check for a missing one.
        dlg.rateEdit->clear();
        QTest::mouseClick(dlg.startButton, Qt::LeftButton);
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("请输入换汇率"));
        QTest::keyClicks(dlg.rateEdit, QStringLiteral("8"));
        // The first answer is no, so the question must appear and nothing may follow it. The
        // second click, with yes, goes through to the end.
        boxes.answerYes = false;
        QTest::mouseClick(dlg.startButton, Qt::LeftButton);
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("确定要更新商品出口价格吗？"));
        boxes.answerYes = true;
        QTest::mouseClick(dlg.startButton, Qt::LeftButton);
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("商品价格调整完毕"));
        QVERIFY(!dlg.isVisible()); // a finished run closes the dialog
        // Takes back the right granted above, so it does not stay in the shared session.
        session().PersonRights.fill(false);
        // The rate typed in the dialog must have been stored, along with today's date.
        QCOMPARE(kvtest::firstValue(env->db, QStringLiteral("select rate from yuqi")).toDouble(), 8.0);
        QCOMPARE(storedDate(kvtest::firstValue(env->db, QStringLiteral("select comdate from yuqi"))), QDate::currentDate());
    }

    // ---- the data sheet -------------------------------------------------------------------------

    void dataSheetRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<bool>("xiaoshou");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + " both")) << k << true << true;
            QTest::newRow(qPrintable(k + " purchase")) << k << true << false;
            QTest::newRow(qPrintable(k + " sales")) << k << false << true;
        }
    }
    void dataSheetRows()
    {
        PAGE_ENV(env);
        QFETCH(bool, caigou);
        QFETCH(bool, xiaoshou);
        QString error;
        // With nothing selected there is no result at all, only the message, so an empty sheet
        // cannot be printed.
        QVERIFY(!PreparePrintCommodity(env->db, {}, {true, caigou, xiaoshou}, &error));
        QCOMPARE(error, QStringLiteral("请先选定商品"));
        const auto rows = PreparePrintCommodity(env->db, {QStringLiteral("C3"), QStringLiteral("C1")}, {true, caigou, xiaoshou}, &error);
        QVERIFY2(rows, qPrintable(error));
        const report::MemoryDataSource &c = *rows->commodities;
        QCOMPARE(c.rowCount(), 2); // no extra row
        QCOMPARE(c.fieldNames().size(), 47); // the 46 columns and the picture
        QCOMPARE(c.value(0, c.fieldIndex(QStringLiteral("bianhao"))).toString(), QStringLiteral("C3"));
        // Positions count from 0, so 45 is the last of the 46 columns, the one that a loop ending
        // too early would miss.
        QCOMPARE(c.fieldIndex(QStringLiteral("punit")), 45); // the last column is copied too
        QCOMPARE(c.value(1, c.fieldIndex(QStringLiteral("codebar1"))).toString(), QStringLiteral("690001"));
        // A price the person may not see is null, not 0, so the printed sheet leaves it blank
        // instead of showing a false price.
        QCOMPARE(c.value(1, c.fieldIndex(QStringLiteral("rmbprice"))).isNull(), !caigou);
        QCOMPARE(c.value(1, c.fieldIndex(QStringLiteral("usdprice"))).isNull(), !xiaoshou);
        QCOMPARE(c.value(1, c.fieldIndex(QStringLiteral("photo"))).toByteArray().isEmpty(), false);
        // C1's one purchase line, once, with the export price only for the sales flag.
        const report::MemoryDataSource &h = *rows->history;
        // The purchase history depends on the purchase flag alone: without it there are no lines
        // at all, even when the sales flag is on.
        QCOMPARE(h.rowCount(), caigou ? 1 : 0);
        if (caigou) {
            QCOMPARE(h.value(0, h.fieldIndex(QStringLiteral("bianhao"))).toString(), QStringLiteral("C1"));
            // 8.00 is the price of purchase contract B1. Getting 2.00 here would mean that the
            // line of export contract E1 had been taken.
            QCOMPARE(h.value(0, h.fieldIndex(QStringLiteral("unitprice"))).toDouble(), 8.0);
        }
    }
};

// The tests use widgets, and this macro supplies a main function with the application object they
// need. The moc file is included after it because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(TestCommodityPage)
#include "test_commoditypage.moc"
