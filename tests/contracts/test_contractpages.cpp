// The export contract editor's pages beyond its lines, on both databases: "备货数量" (what
// purchase lines bought for each export line, by line number, item and customer item),
// "供货厂商" (the purchase lines that serve the contract, the factory hidden without the
// flags), and "删除打印重复资料" (the catalogue's right and a question before a picture
// row of the catalogue goes), and the windows its line menu opens: "英文品名描述" (the line's
// description in a window of its own, TfrmDescription) and "查看图片" (the picture rows of the
// quotation the quotation editor holds, TfrmViewPic). And the proforma invoices' own page
// "形式发票" (with the export contract's rights): "新建" asks "请输入形式发票编号:" and opens
// this editor on a proforma invoice, which saves; the page lists it, "查找" ("形式发票查询")
// finds it and no export contract, "打印" offers the proforma invoice's print.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "data/session.h"
#include "data/engine/datasetmodel.h"
#include "forms/form.h"
#include "lists/bianhao.h"
#include "lists/listpage.h"
#include "lists/search/searchdialog.h"
#include "printing/docprnchoice.h"
#include "printing/printwindow.h"
#include "forms/linegrid.h"
#include "quotations/followup/followuppage.h"
#include "quotations/memos/memowindow.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/viewpic/viewpictures.h"
#include "lists/recordcommands.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::contracts;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

// 张三 may change every export contract and the catalogue; customer C1, factory F1.
bool fill(const Db &db)
{
    using kvtest::insert;
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("C1 Trading Ltd")},
                                                   {QStringLiteral("fenlei"), QStringLiteral("客户")}, {QStringLiteral("catrgory"), QStringLiteral("国外客户")}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("宁波玩具厂")},
                                                   {QStringLiteral("fenlei"), QStringLiteral("供货商")}})
        && insert(db, QStringLiteral("gunit"), {{QStringLiteral("unit_e"), QStringLiteral("TOYS")}, {QStringLiteral("unit_c"), QStringLiteral("只")}});
}

// Export contract "K'1" (a number holding a quote) with four lines, each its own id as line
// number:
//   1  G1  customer item KA   100
//   2  G2  no customer item    50
//   3  G1  customer item KA    10   (the same item as line 1, another line)
//   4  G3  KC                   7   (nothing bought)
// and purchase contract P1 (wxht K'1) with lines
//   G1 KA for line 1: 30 and 20;  G1 KA for line 3: 4;  G2 for line 2: 5;
//   G1 KA with a line number of no export line: 1,000 (not counted anywhere).
struct Stock {
    QVariant ids[4];
};
std::optional<Stock> addContracts(const Db &db)
{
    using kvtest::insert;
    const QString no = QStringLiteral("K'1");
    // One database per kind serves every test: each starts from the fixture alone.
    for (const char *sql : {"delete from cdetails where cntr_id in (:c, 'P1')", "delete from contract where cntr_id in (:c, 'P1')"})
        if (!shelltest::exec(db, QString::fromUtf8(sql), {{QStringLiteral("c"), no}}))
            return std::nullopt;
    if (!shelltest::exec(db, QStringLiteral("delete from photo"), {}) || !shelltest::exec(db, QStringLiteral("delete from permit where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("商品资料")}}))
        return std::nullopt;
    if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                 {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                 {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                                                 {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                                 {QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}})
        || !insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("P1")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")},
                                                    {QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("wxht"), no}}))
        return std::nullopt;
    struct L {
        double item;
        const char *gsitem;
        const char *khitem;
        double quantity;
    };
    const L lines[] = {{1, "G1", "KA", 100}, {2, "G2", nullptr, 50}, {3, "G1", "KA", 10}, {4, "G3", "KC", 7}};
    Stock s;
    for (int i = 0; i < 4; ++i) {
        const L &l = lines[i];
        QVariantMap row{{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                        {QStringLiteral("quantity"), l.quantity}, {QStringLiteral("commodity"), QStringLiteral("Toy %1").arg(i + 1)}};
        if (l.khitem)
            row.insert(QStringLiteral("khitem"), QString::fromUtf8(l.khitem));
        if (!insert(db, QStringLiteral("cdetails"), row))
            return std::nullopt;
        s.ids[i] = one(db, QStringLiteral("select id from cdetails where cntr_id=:c and item=:i"), {{QStringLiteral("c"), no}, {QStringLiteral("i"), l.item}});
    }
    if (!shelltest::exec(db, QStringLiteral("update cdetails set xvhao=id where cntr_id=:c"), {{QStringLiteral("c"), no}}))
        return std::nullopt;
    struct P {
        double item;
        const char *gsitem;
        const char *khitem;
        QVariant xvhao;
        double quantity;
    };
    const P bought[] = {{1, "G1", "KA", s.ids[0], 30}, {2, "G1", "KA", s.ids[0], 20}, {3, "G1", "KA", s.ids[2], 4},
                        {4, "G2", nullptr, s.ids[1], 5}, {5, "G1", "KA", s.ids[3].toInt() + 1000, 1000}};
    for (const P &p : bought) {
        QVariantMap row{{QStringLiteral("cntr_id"), QStringLiteral("P1")}, {QStringLiteral("item"), p.item}, {QStringLiteral("gsitem"), QString::fromUtf8(p.gsitem)},
                        {QStringLiteral("quantity"), p.quantity}, {QStringLiteral("wxht"), no}, {QStringLiteral("xvhao"), p.xvhao},
                        {QStringLiteral("ps_id"), QStringLiteral("P1")}, {QStringLiteral("supplier_id"), QStringLiteral("F1")}, {QStringLiteral("unit"), QStringLiteral("TOYS")}};
        if (p.khitem)
            row.insert(QStringLiteral("khitem"), QString::fromUtf8(p.khitem));
        if (!insert(db, QStringLiteral("cdetails"), row))
            return std::nullopt;
    }
    return s;
}

TfrmContractEdit *openContract(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 4;
    r.key = no;
    return TfrmContractEdit::open(r);
}

// The editor's command of that caption (its line menu's item).
QAction *commandOf(TfrmContractEdit *ed, const QString &caption)
{
    for (QAction *a : ed->findChildren<QAction *>())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The line grid's menu as a right click on line `row` shows it (closed again), after a click
// that makes the line current; nullptr when it did not show.
QMenu *lineMenu(TfrmContractEdit *ed, int row)
{
    QTableView *view = ed->lineGrid()->view();
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QContextMenuEvent e(QContextMenuEvent::Mouse, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &e);
    auto *menu = ed->lineGrid()->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    if (!menu || !menu->isVisible())
        return nullptr;
    menu->close();
    return menu;
}

// The proforma invoices' page as the navigation opens it for 张三.
PageContext proformaPage()
{
    PageContext c;
    c.caption = QStringLiteral("形式发票");
    c.rights = kvtest::itemRights(QStringLiteral("出口合同"), true, QStringLiteral("全部"));
    c.rights.newRight = true;
    c.periodOn = false;
    return c;
}

// Replaces a field's text as typed.
void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

int pageIndex(TfrmContractEdit *ed, const QString &caption)
{
    QTabWidget *pages = ed->pages();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption)
            return i;
    return -1;
}

// The page's grid, the page shown first (`show`) or not (nullptr while the page was never
// built).
forms::LineGrid *pageGrid(TfrmContractEdit *ed, const QString &caption, bool show = true)
{
    const int i = pageIndex(ed, caption);
    if (i < 0)
        return nullptr;
    if (show)
        ed->pages()->setCurrentIndex(i);
    QWidget *page = ed->pages()->widget(i);
    if (auto *grid = qobject_cast<forms::LineGrid *>(page))
        return grid;
    return page->findChild<forms::LineGrid *>();
}

// The page's grid after a click on its tab.
forms::LineGrid *clickPage(TfrmContractEdit *ed, const QString &caption)
{
    const int i = pageIndex(ed, caption);
    if (i < 0)
        return nullptr;
    QTabBar *tabs = ed->pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    if (ed->pages()->currentIndex() != i)
        return nullptr;
    return pageGrid(ed, caption, false);
}

} // namespace

#define PAGES_ENV(var) KV_WINDOW_ENV(var, fill)

class TestContractPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init()
    {
        kvtest::startSession();
        session().CurrentUserLevel = 2;
    }
    void cleanup()
    {
        kvtest::closeQuietly(TfrmContractEdit::instance());
        kvtest::closeQuietly(quotations::TfrmPriceEdit::instance());
    }

    void stocking_data() { kvtest::addDbKinds(); }
    void stocking()
    {
        PAGES_ENV(env);
        QVERIFY(addContracts(env->db));
        TfrmContractEdit *ed = openContract(QStringLiteral("K'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        forms::LineGrid *grid = pageGrid(ed, QStringLiteral("备货数量"));
        QVERIFY(grid);
        kvtest::shoot(ed, QStringLiteral("contractpages"));
        Dataset *stock = grid->dataset();
        QCOMPARE(stock->recordCount(), 4);
        // Bought and missing per line:
        //   line 1: 30 + 20 = 50 bought, 100 - 50 = 50 missing (the 1,000 of no export line
        //           and the 4 of line 3 not counted);
        //   line 2: 5 bought without a customer item on either side, 45 missing;
        //   line 3: 4 bought, 6 missing;  line 4: nothing bought, all 7 missing.
        struct Expect {
            double qty;
            bool bought;
            double missing;
        };
        const Expect expected[] = {{50, true, 50}, {5, true, 45}, {4, true, 6}, {0, false, 7}};
        const int qty = stock->fieldIndex(QStringLiteral("qty")), missing = stock->fieldIndex(QStringLiteral("qty1"));
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(stock->valueAt(r, qty).isNull(), !expected[r].bought);
            if (expected[r].bought)
                QCOMPARE(stock->valueAt(r, qty).toDouble(), expected[r].qty);
            QCOMPARE(stock->valueAt(r, missing).toDouble(), expected[r].missing);
        }
        // Sums: 167 ordered, 59 bought, 108 missing.
        QCOMPARE(grid->footerValue(QStringLiteral("quantity")), 167.0);
        QCOMPARE(grid->footerValue(QStringLiteral("qty")), 59.0);
        QCOMPARE(grid->footerValue(QStringLiteral("qty1")), 108.0);
        QVERIFY(grid->isReadOnly());
    }

    void suppliers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("flags"); // xiaoshou and showjhamt
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 flags").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 no flags").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << false;
        }
    }
    void suppliers()
    {
        QFETCH(QString, kind);
        QFETCH(bool, flags);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(addContracts(env->db));
        kvtest::grant(Right::xiaoshou, flags);
        kvtest::grant(Right::showjhamt, flags);
        TfrmContractEdit *ed = openContract(QStringLiteral("K'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        forms::LineGrid *grid = pageGrid(ed, QStringLiteral("供货厂商"));
        QVERIFY(grid);
        Dataset *bought = grid->dataset();
        QCOMPARE(bought->recordCount(), 5);
        QCOMPARE(bought->str(QStringLiteral("supplier")), QStringLiteral("宁波玩具厂"));
        QCOMPARE(bought->str(QStringLiteral("unit_c")), QStringLiteral("只"));
        QCOMPARE(bought->str(QStringLiteral("ps_id")), QStringLiteral("P1"));
        QCOMPARE(grid->isColumnVisible(QStringLiteral("supplier")), flags);
    }

    // Both pages are read when they first show: not at the open, not by a save before; a
    // record shown while one of them is in front is read for it at once, the other page again
    // only when it shows.
    void readWhenShown_data() { kvtest::addDbKinds(); }
    void readWhenShown()
    {
        PAGES_ENV(env);
        QVERIFY(addContracts(env->db));
        QVERIFY(shelltest::exec(env->db, QStringLiteral("delete from cdetails where cntr_id='K2'"), {}));
        QVERIFY(shelltest::exec(env->db, QStringLiteral("delete from contract where cntr_id='K2'"), {}));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("K2")},
                                                                    {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                                    {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                                    {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                                    {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                                    {QStringLiteral("paixv"), QStringLiteral("序号")},
                                                                    {QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}}));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("K2")}, {QStringLiteral("item"), 1.0},
                                                                    {QStringLiteral("gsitem"), QStringLiteral("G9")}, {QStringLiteral("quantity"), 3.0}}));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), QStringLiteral("K'1")},
                                                                     {QStringLiteral("category"), QStringLiteral("合同")},
                                                                     {QStringLiteral("subject"), QStringLiteral("Inspection report")}}));
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("K'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // The pages behind the header are neither built nor read.
        for (const char *page : {"附加信息", "备货数量", "供货厂商"})
            QVERIFY2(!pageGrid(ed, QString::fromUtf8(page), false), page);
        Dataset *stock = ed->findChild<Dataset *>(QStringLiteral("adoBeihuo"));
        Dataset *bought = ed->findChild<Dataset *>(QStringLiteral("adoGouhuo"));
        QVERIFY(stock && bought);
        QVERIFY(!stock->isOpen());
        QVERIFY(!bought->isOpen());

        // A save first: a line's colour written, the pages still unread.
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 1.0));
        lines->setValue(QStringLiteral("color"), QStringLiteral("RED"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select color from cdetails where cntr_id='K''1' and item=1")).toString(), QStringLiteral("RED"));
        QCOMPARE(one(env->db, QStringLiteral("select count(*) from priceatch where pricelist_id='K''1'")).toInt(), 1);
        QVERIFY(!stock->isOpen());
        QVERIFY(!bought->isOpen());

        // The attachments' page shows the stored row.
        forms::LineGrid *notes = clickPage(ed, QStringLiteral("附加信息"));
        QVERIFY(notes);
        QVERIFY(notes->isVisible());
        QCOMPARE(notes->model()->rowCount(), 1);
        QCOMPARE(notes->model()->index(0, notes->columnIndex(QStringLiteral("subject"))).data().toString(), QStringLiteral("Inspection report"));

        forms::LineGrid *stockGrid = clickPage(ed, QStringLiteral("备货数量"));
        QVERIFY(stockGrid);
        QVERIFY(stockGrid->isVisible());
        QCOMPARE(stockGrid->dataset(), stock);
        QCOMPARE(stock->recordCount(), 4);
        QCOMPARE(stockGrid->model()->index(0, stockGrid->columnIndex(QStringLiteral("gsitem"))).data().toString(), QStringLiteral("G1"));
        QCOMPARE(stock->str(QStringLiteral("gsitem")), QStringLiteral("G1"));
        QCOMPARE(stock->value(QStringLiteral("qty")).toDouble(), 50.0);
        QVERIFY(!bought->isOpen());

        // The other contract, shown while the stocking page is in front.
        QCOMPARE(openContract(QStringLiteral("K2")), ed);
        QCOMPARE(ed->number(), QStringLiteral("K2"));
        QVERIFY(stock->isOpen());
        QCOMPARE(stock->recordCount(), 1);
        QCOMPARE(stock->str(QStringLiteral("gsitem")), QStringLiteral("G9"));
        QVERIFY(stock->value(QStringLiteral("qty")).isNull());
        QVERIFY(!bought->isOpen());
        QVERIFY(!pageGrid(ed, QStringLiteral("供货厂商"), false));
        forms::LineGrid *boughtGrid = clickPage(ed, QStringLiteral("供货厂商"));
        QVERIFY(boughtGrid);
        QCOMPARE(boughtGrid->dataset(), bought);
        QVERIFY(bought->isOpen());
        QCOMPARE(bought->recordCount(), 0);
    }

    // ---- 附加信息 ----------------------------------------------------------------------------

    // The attached files keep their bytes: the grid has no column of the stored file, so
    // walking every cell of a row and saving leaves them as they were; a row added by the
    // page's menu takes a file through the page (type from its extension) and is written
    // with the contract's number and category; "删除一行" removes it with the next save.
    void attachments_data() { kvtest::addDbKinds(); }
    void attachments()
    {
        PAGES_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContracts(db));
        QVERIFY(shelltest::exec(db, QStringLiteral("delete from priceatch"), {}));
        // Not text: a NUL, bytes that are no UTF-8.
        const QByteArray stored = QByteArray("%PDF-1.4\n") + QByteArray::fromHex("00fffe80c3") + QByteArray("binary");
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), QStringLiteral("K'1")},
                                                               {QStringLiteral("category"), QStringLiteral("合同")},
                                                               {QStringLiteral("subject"), QStringLiteral("Offer")},
                                                               {QStringLiteral("filetype"), QStringLiteral("pdf")},
                                                               {QStringLiteral("context"), stored}}));
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("K'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        forms::LineGrid *grid = clickPage(ed, QStringLiteral("附加信息"));
        QVERIFY(grid);
        auto *page = ed->findChild<quotations::FollowUpPage *>();
        QVERIFY(page);
        QCOMPARE(grid->columnIndex(QStringLiteral("context")), -1);
        // Into every cell of the row and out again, then save.
        QTableView *view = grid->view();
        view->setFocus();
        view->setCurrentIndex(grid->model()->index(0, 0));
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            QTest::keyClick(view, Qt::Key_F2);
            QTest::keyClick(view->focusWidget() ? view->focusWidget() : view, Qt::Key_Return);
            QTest::keyClick(view, Qt::Key_Right);
        }
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const auto context = [&](const QString &subject) {
            return one(db, QStringLiteral("select context from priceatch where subject=:s"), {{QStringLiteral("s"), subject}}).toByteArray();
        };
        QCOMPARE(context(QStringLiteral("Offer")), stored);

        // A new row through the page's menu, its file through the page.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Drawing.PDF"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray drawing = QByteArray("%PDF-1.7\n") + QByteArray::fromHex("0102fa");
        f.write(drawing);
        f.close();
        QAction *add = page->menu()->actions().value(0);
        QCOMPARE(add->text(), QStringLiteral("增加一行"));
        add->trigger();
        QCOMPARE(grid->model()->rowCount(), 2);
        page->rows()->setValue(QStringLiteral("subject"), QStringLiteral("Drawing"));
        QVERIFY(page->attach(path));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(context(QStringLiteral("Drawing")), drawing);
        QCOMPARE(one(db, QStringLiteral("select filetype from priceatch where subject='Drawing'")).toString().trimmed(), QStringLiteral("pdf"));
        QCOMPARE(one(db, QStringLiteral("select pricelist_id from priceatch where subject='Drawing'")).toString(), QStringLiteral("K'1"));
        QCOMPARE(one(db, QStringLiteral("select category from priceatch where subject='Drawing'")).toString(), QStringLiteral("合同"));

        // "删除一行" on the current row, written with the save.
        QVERIFY(page->rows()->locate(QStringLiteral("subject"), QStringLiteral("Drawing")));
        QAction *remove = page->menu()->actions().value(1);
        QCOMPARE(remove->text(), QStringLiteral("删除一行"));
        remove->trigger();
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id='K''1'")).toInt(), 1);
        QCOMPARE(context(QStringLiteral("Offer")), stored);
    }

    // ---- 删除打印重复资料 ----------------------------------------------------------------------

    void duplicatePictures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("catalogueRight");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("pictures");   // picture rows of G1 before
        QTest::addColumn<int>("left");       // after
        QTest::addColumn<QString>("message"); // the last shown
        const QString done = QStringLiteral("已删除重复资料."), none = QStringLiteral("没有重复资料."),
                      noRight = QStringLiteral("您没有修改商品资料的权限。");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + QStringLiteral(" two, yes"))) << k << true << true << 2 << 1 << done;
            QTest::newRow(qPrintable(k + QStringLiteral(" two, no"))) << k << true << false << 2 << 2 << QStringLiteral("货号G1在商品库中有2条图片资料，删除其中第一条？");
            QTest::newRow(qPrintable(k + QStringLiteral(" one"))) << k << true << true << 1 << 1 << none;
            QTest::newRow(qPrintable(k + QStringLiteral(" no right"))) << k << false << true << 2 << 2 << noRight;
        }
    }
    void duplicatePictures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, catalogueRight);
        QFETCH(bool, answer);
        QFETCH(int, pictures);
        QFETCH(int, left);
        QFETCH(QString, message);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(addContracts(env->db));
        if (catalogueRight)
            QVERIFY(shelltest::addPermits(env->db, QStringLiteral("002"), {{"商品资料", 3, 2, true, "全部"}}));
        for (int i = 0; i < pictures; ++i)
            QVERIFY(kvtest::insert(env->db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("photo"), QByteArray("jpeg")}}));
        const QVariant first = one(env->db, QStringLiteral("select min(id) from photo"));
        TfrmContractEdit *ed = openContract(QStringLiteral("K'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QVERIFY(ed->lineGrid()->dataset()->locate(QStringLiteral("item"), 1.0));
        kvtest::MessageBoxes boxes;
        boxes.answerYes = answer;
        // Through the grid's menu item.
        QAction *command = nullptr;
        for (QAction *a : ed->findChildren<QAction *>())
            if (a->text() == QStringLiteral("删除打印重复资料"))
                command = a;
        QVERIFY(command);
        QVERIFY(command->isEnabled());
        command->trigger();
        QVERIFY(!boxes.shown.isEmpty());
        QCOMPARE(boxes.shown.last(), message);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from photo where bianhao='G1'")), left);
        // The first row is the one that goes.
        if (left < pictures)
            QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from photo where id=:i"), {{QStringLiteral("i"), first}}), 0);
    }
    // ---- 英文品名描述 (TfrmDescription) --------------------------------------------------------

    // The line menu's "英文品名描述" shows the current line's description in the shared window on
    // top; what is typed goes into that line and is written by the editor's save, Esc closes
    // the window keeping it.
    void description_data() { kvtest::addDbKinds(); }
    void description()
    {
        PAGES_ENV(env);
        const auto stock = addContracts(env->db);
        QVERIFY(stock);
        QVERIFY(shelltest::exec(env->db, QStringLiteral("update cdetails set description='Plush bear' where id=:i"), {{QStringLiteral("i"), stock->ids[1]}}));
        TfrmContractEdit *ed = openContract(QStringLiteral("K'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        ed->pages()->setCurrentIndex(pageIndex(ed, QStringLiteral("商品名细")));
        // Line 2 (the second row, by item) through a click; the menu offers both windows.
        QMenu *menu = lineMenu(ed, 1);
        QVERIFY(menu);
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        QVERIFY2(items.contains(QStringLiteral("英文品名描述")) && items.contains(QStringLiteral("查看图片")), qPrintable(items.join(u'|')));
        QCOMPARE(ed->lineGrid()->dataset()->num(QStringLiteral("item")), 2.0);
        QAction *command = commandOf(ed, QStringLiteral("英文品名描述"));
        QVERIFY(command && command->isEnabled());
        command->trigger();
        auto *memo = quotations::MemoWindow::instance(QStringLiteral("TfrmDescription"));
        QVERIFY(memo);
        QVERIFY(memo->isVisible());
        QCOMPARE(memo->windowTitle(), QStringLiteral("英文品名描述"));
        QVERIFY(memo->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(memo->textEdit()->toPlainText(), QStringLiteral("Plush bear"));
        kvtest::shoot(memo, QStringLiteral("contract-description"));
        QVERIFY(!memo->textEdit()->isReadOnly());
        memo->textEdit()->setFocus();
        QTest::keyClick(memo->textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo->textEdit(), QStringLiteral(", 30 cm"));
        QTest::keyClick(memo, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!quotations::MemoWindow::instance(QStringLiteral("TfrmDescription")));
        // Nothing written before the save; then line 2 alone has the new text.
        const QString sql = QStringLiteral("select description from cdetails where id=:i");
        QCOMPARE(one(env->db, sql, {{QStringLiteral("i"), stock->ids[1]}}).toString(), QStringLiteral("Plush bear"));
        kvtest::MessageBoxes boxes;
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(u'|')));
        QCOMPARE(one(env->db, sql, {{QStringLiteral("i"), stock->ids[1]}}).toString(), QStringLiteral("Plush bear, 30 cm"));
        QVERIFY(one(env->db, sql, {{QStringLiteral("i"), stock->ids[0]}}).toString().isEmpty());
    }

    // ---- 查看图片 (TfrmViewPic) -------------------------------------------------------------------

    // The line menu's "查看图片" lists the picture rows of the quotation that the quotation
    // editor holds, and nothing when no quotation is open.
    void viewPictures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("quotationOpen");
        QTest::addColumn<int>("rows");
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s quotation open", kind) << QString::fromLatin1(kind) << true << 2;
            QTest::addRow("%s no quotation", kind) << QString::fromLatin1(kind) << false << 0;
        }
    }
    void viewPictures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, quotationOpen);
        QFETCH(int, rows);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(addContracts(env->db));
        QVERIFY(shelltest::exec(env->db, QStringLiteral("delete from pricephoto"), {}) && shelltest::exec(env->db, QStringLiteral("delete from price"), {}));
        QVERIFY(shelltest::exec(env->db, QStringLiteral("delete from permit where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("报价单")}}));
        QVERIFY(shelltest::addPermits(env->db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}}));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("Q1")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                                 {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                                 {QStringLiteral("zt"), QStringLiteral("未审批")}}));
        // Two picture rows of Q1, one of another quotation.
        for (const char *q : {"Q1", "Q1", "Q2"})
            QVERIFY(kvtest::insert(env->db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(q)}, {QStringLiteral("gsitem"), QStringLiteral("G1")}}));
        QPointer<quotations::TfrmPriceEdit> quotation;
        if (quotationOpen) {
            lists::RecordRequest r;
            r.moduleCode = 2;
            r.key = QStringLiteral("Q1");
            QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
            quotation = quotations::TfrmPriceEdit::instance();
            QVERIFY(quotation);
            QCOMPARE(quotation->number(), QStringLiteral("Q1"));
        }
        TfrmContractEdit *ed = openContract(QStringLiteral("K'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        ed->pages()->setCurrentIndex(pageIndex(ed, QStringLiteral("商品名细")));
        QVERIFY(lineMenu(ed, 0));
        int listed = -1;
        QString title;
        kvtest::whenModal<quotations::TfrmViewPic>([&](quotations::TfrmViewPic *d) {
            listed = d->rows()->recordCount();
            title = d->windowTitle();
            QCOMPARE(d->parentWidget(), static_cast<QWidget *>(ed));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QAction *command = commandOf(ed, QStringLiteral("查看图片"));
        QVERIFY(command && command->isEnabled());
        command->trigger();
        QCOMPARE(listed, rows);
        QCOMPARE(title, QStringLiteral("查看当前报价单图片"));
        QCOMPARE(one(env->db, QStringLiteral("select count(*) from pricephoto")).toInt(), 3);
    }

    // ---- the proforma invoices' page ------------------------------------------------------------

    // New, Edit, Find and Print of the proforma invoices' page, through its commands and dialogs.
    void makeFindPrint_data() { kvtest::addDbKinds(); }
    void makeFindPrint()
    {
        PAGES_ENV(env);
        lists::search::installSearchDialogs(); // "查找" of the pages, as the program installs it
        const QString no = QStringLiteral("PI'7");
        // An export contract whose number holds the proforma invoice's: neither listed nor found.
        QVERIFY(shelltest::exec(env->db, QStringLiteral("delete from contract where cntr_id like 'PI%'"), {}));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("PI'7-EX")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                                    {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}}));
        kvtest::MessageBoxes boxes;
        QWidget host;
        auto *page = new lists::GenericListPage(QStringLiteral("形式发票"), &host);
        page->load(proformaPage());
        host.resize(1000, 500);
        page->resize(1000, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(page->dataset()->recordCount(), 0); // the export contract is not listed

        // 新建: the number dialog asks for the proforma invoice's number.
        QString asked;
        kvtest::whenModal<TfrmBianhao>([&](TfrmBianhao *d) {
            asked = d->numberLabel->text();
            typeInto(d->numberEdit, no);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        page->runCommand(QStringLiteral("新建"));
        QCOMPARE(asked, QStringLiteral("请输入形式发票编号:"));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(u'|')));
        QCOMPARE(one(env->db, QStringLiteral("select cntr_type from contract where cntr_id=:n"), {{QStringLiteral("n"), no}}).toString().trimmed(),
                 QStringLiteral("形式发票"));

        // The contract editor on kind 11; what is typed is saved.
        TfrmContractEdit *ed = TfrmContractEdit::instance();
        QVERIFY(ed && ed->isVisible());
        QCOMPARE(ed->kind().moduleCode, 11);
        QCOMPARE(ed->number(), no);
        QCOMPARE(ed->windowTitle(), QStringLiteral("合同管理"));
        QVERIFY(!ed->isReadOnly());
        kvtest::shoot(ed, QStringLiteral("proforma-editor"));
        auto *place = ed->form()->controlAs<QLineEdit>(QStringLiteral("splace"));
        QVERIFY(place);
        typeInto(place, QStringLiteral("NINGBO"));
        QTest::keyClick(place, Qt::Key_Tab);
        ed->commandAction(int(ContractCommand::Save))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(u'|')));
        QCOMPARE(one(env->db, QStringLiteral("select splace from contract where cntr_id=:n"), {{QStringLiteral("n"), no}}).toString(), QStringLiteral("NINGBO"));
        kvtest::closeQuietly(ed);

        // The page lists it and stands on it.
        kvtest::shoot(&host, QStringLiteral("proforma-page"));
        QCOMPARE(page->dataset()->recordCount(), 1);
        QCOMPARE(page->dataset()->str(QStringLiteral("cntr_id")), no);

        // 查找: "形式发票查询" by the invoice's number finds it, not the export contract.
        QString title, caption;
        kvtest::whenModal<lists::search::SearchDialog>([&](lists::search::SearchDialog *d) {
            title = d->windowTitle();
            const int number = d->criterion(QStringLiteral("合同编号"));
            caption = d->tick(number)->text();
            d->fill(number, {no});
            QTest::mouseClick(d->searchButton(), Qt::LeftButton);
        });
        page->runCommand(QStringLiteral("查找"));
        QCOMPARE(title, QStringLiteral("形式发票查询"));
        QCOMPARE(caption, QStringLiteral("发票编号"));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(u'|')));
        QCOMPARE(page->dataset()->recordCount(), 1);
        QCOMPARE(page->dataset()->str(QStringLiteral("cntr_id")), no);

        // 打印: the record option prints through the proforma invoice's print.
        bool choiceShown = false;
        kvtest::whenModal<TfrmDocPrnChoice>([&](TfrmDocPrnChoice *choice) {
            choiceShown = true;
            QVERIFY(choice->button(QStringLiteral("打印合同")));
            QTest::mouseClick(choice->button(QStringLiteral("打印合同")), Qt::LeftButton, {}, QPoint(4, 4));
            QTest::mouseClick(choice->okButton, Qt::LeftButton);
        });
        page->runCommand(QStringLiteral("打印"));
        QVERIFY(choiceShown);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(u'|')));
        TfrmPrint *hub = TfrmPrint::instance();
        QVERIFY(hub->isVisible());
        QCOMPARE(hub->windowTitle(), QStringLiteral("打印形式发票:") + no);
        hub->leave();
    }
};

QTEST_MAIN(TestContractPages)
#include "test_contractpages.moc"
