// The read-only shipping-document view TfrmDocument, opened by "履约" on the cost-sheet page,
// on both databases: its pages, lines and purchase records (one per line, ordered by supplier,
// an unmatched line listed), nothing written on open or close (rows and their versions as they
// were, no cost row made), the price columns and payments by the price right, the marks behind
// the editor's guard writing only the mark fields, and the print right.
#include "app/install.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "forms/columnsettings.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "lists/listpage.h"
#include "quotations/followup/followuppage.h"
#include "shell/shellfixture.h"
#include "shipping/document/documentview.h"
#include "shipping/document/sidewindows.h"
#include "support/messageboxes.h"
#include "support/session.h"
#include "support/tablesnapshot.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kv;
using namespace kv::shipping;

namespace {

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

bool insertAll(const Db &db, const QString &table, const QList<QVariantMap> &rows)
{
    for (const QVariantMap &r : rows)
        if (!kvtest::insert(db, table, r))
            return false;
    return true;
}

QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap m;
    for (const auto &[k, v] : values)
        m.insert(QString::fromUtf8(k), v);
    return m;
}

// Export contract EC-1 with its purchase contracts: PC-1 of supplier S1 holds item G1 twice
// (export lines 1 and 9), PC-2 of S2 holds G2. The document INV-V of 业务一部 ships G2 of S2
// (line 1), G1 of S1 (line 2) and G3 of S3, which no purchase contract holds (line 3); its cost
// row, two payments, an inspection file and a claim.
bool addDocument(const Db &db, const QString &depart)
{
    for (const char *table : {"contract", "cdetails", "document", "details", "cost", "sfmx", "priceatch"})
        if (!exec(db, QStringLiteral("delete from %1").arg(QString::fromLatin1(table))))
            return false;
    return insertAll(db, QStringLiteral("contract"),
                     {row({{"cntr_id", "EC-1"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"depart", "业务一部"}}),
                      row({{"cntr_id", "PC-1"}, {"cntr_type", "购货合同"}, {"cust_id", "S1"}, {"wxht", "EC-1"}}),
                      row({{"cntr_id", "PC-2"}, {"cntr_type", "购货合同"}, {"cust_id", "S2"}, {"wxht", "EC-1"}})})
        && insertAll(db, QStringLiteral("cdetails"),
                     {row({{"cntr_id", "EC-1"}, {"gsitem", "G1"}, {"quantity", 100}, {"amount", 1000}, {"xvhao", 1}}),
                      row({{"cntr_id", "PC-1"}, {"gsitem", "G1"}, {"quantity", 100}, {"unitprice", 5}, {"xvhao", 1}}),
                      row({{"cntr_id", "PC-1"}, {"gsitem", "G1"}, {"quantity", 50}, {"unitprice", 6}, {"xvhao", 9}}),
                      row({{"cntr_id", "PC-2"}, {"gsitem", "G2"}, {"quantity", 20}, {"unitprice", 3}, {"xvhao", 2}})})
        && kvtest::insert(db, QStringLiteral("document"),
                          row({{"invoice_id", "INV-V"}, {"salesman", "李四"}, {"depart", depart}, {"cntr_id", "EC-1"}, {"cust_id", "C1"},
                               {"metric", "公制"}, {"prcsize", 3}, {"shipmark", "OLD MARK"}, {"remark", "备注"}, {"zt", "未审核"}}))
        && insertAll(db, QStringLiteral("details"),
                     {row({{"invoice_id", "INV-V"}, {"item", 1}, {"gsitem", "G2"}, {"supplier_id", "S2"}, {"ps_id", "PC-2"}, {"order_id", "EC-1"},
                           {"xvhao", 2}, {"quantity", 20}, {"unit", "PCS"}, {"unitprice", 1.5}, {"amount", 30}, {"bg_price", 1.5}}),
                      row({{"invoice_id", "INV-V"}, {"item", 2}, {"gsitem", "G1"}, {"supplier_id", "S1"}, {"ps_id", "PC-1"}, {"order_id", "EC-1"},
                           {"xvhao", 1}, {"quantity", 100}, {"unit", "PCS"}, {"unitprice", 2.25}, {"amount", 225}, {"bg_price", 2.25}}),
                      row({{"invoice_id", "INV-V"}, {"item", 3}, {"gsitem", "G3"}, {"supplier_id", "S3"}, {"order_id", "EC-1"},
                           {"quantity", 5}, {"unit", "PCS"}, {"unitprice", 4}, {"amount", 20}})})
        && kvtest::insert(db, QStringLiteral("cost"), row({{"bianhao", "CS-V"}, {"invoice_id", "INV-V"}, {"salesman", "李四"}, {"depart", depart},
                                                           {"usdfreight", 100}, {"rmbrate", 7}, {"amount", 275}}))
        && insertAll(db, QStringLiteral("sfmx"),
                     {row({{"invoice_id", "INV-V"}, {"descriptio", "结汇款"}, {"amount", 200}, {"curency", "USD"}}),
                      row({{"invoice_id", "INV-V"}, {"descriptio", "货款"}, {"amount", 500}, {"curency", "RMB"}})})
        && insertAll(db, QStringLiteral("priceatch"),
                     {row({{"pricelist_id", "INV-V"}, {"category", "单证"}, {"subject", "工厂一"}, {"checkresult", "合格"}}),
                      row({{"pricelist_id", "INV-V"}, {"category", "索赔"}, {"subject", "工厂二"}, {"checkresult", "破损"}})});
}

// 张三 (业务一部) on "已托运单证" with the rights of the row; the cost sheets all his.
bool grant(const Db &db, bool modify, const char *scope, bool price)
{
    return exec(db, QStringLiteral("delete from permit where person_id='002'"))
        && shelltest::addPermits(db, QStringLiteral("002"), {{"已托运单证", 19, 18, true, scope, modify, price}, {"成本测算", 22, 20, true, "全部"}});
}

bool fill(const Db &db) { return shelltest::seedPersons(db); }

// Every row of the tables the view shows, with its version on the server: what a write would
// change.
QString snapshot(const Db &db)
{
    return kvtest::tableSnapshot(db, {QStringLiteral("document"), QStringLiteral("details"), QStringLiteral("cost"), QStringLiteral("sfmx"), QStringLiteral("priceatch")});
}

// "履约" on the cost-sheet page with the sheet CS-V current (the view belongs to the page's
// window, so the page stays while the view is used).
TfrmDocument *openFromCostPage(lists::GenericListPage &page)
{
    PageContext ctx;
    ctx.caption = QStringLiteral("成本测算");
    ctx.rights = kvtest::itemRights(QStringLiteral("成本测算"), true, QStringLiteral("全部"));
    ctx.rights.price = true;
    page.load(ctx);
    if (!page.dataset() || !page.dataset()->locate(QStringLiteral("bianhao"), QStringLiteral("CS-V")))
        return nullptr;
    page.executeContract();
    return TfrmDocument::instance();
}

QStringList columnTexts(forms::LineGrid *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, column).data().toString();
    return out;
}

bool columnShown(forms::LineGrid *grid, const QString &field)
{
    const int c = grid->columnIndex(field);
    return c >= 0 && !grid->view()->isColumnHidden(c);
}

} // namespace

class TestDocumentView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init() { kvtest::startSession({.personId = QStringLiteral("002")}); }
    void cleanup()
    {
        if (TfrmDocument *v = TfrmDocument::instance())
            v->closeWithoutSaving();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // "履约" opens the view on the sheet's invoice: its eight pages, the lines as stored, the
    // purchase records one per line ordered by supplier with the unmatched line listed, the
    // payments, the files of both pages and the contract's figures; opening and closing write
    // nothing, not even a version of a row.
    void openAndClose_data() { kvtest::addDbKinds(); }
    void openAndClose()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addDocument(env->db, QStringLiteral("业务一部")) && grant(env->db, true, "全部", true));
        const QString before = snapshot(env->db);
        kvtest::MessageBoxes boxes;
        lists::GenericListPage page(QStringLiteral("成本测算"));
        TfrmDocument *view = openFromCostPage(page);
        QVERIFY2(view, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QPointer<TfrmDocument> guard(view);
        QCOMPARE(view->windowTitle(), QStringLiteral("单证处理(只读)"));
        QStringList tabs;
        for (int i = 0; i < view->pages()->count(); ++i)
            tabs << view->pages()->tabText(i);
        QCOMPARE(tabs, (QStringList{QStringLiteral("主要信息"), QStringLiteral("商品信息"), QStringLiteral("报关及船务"), QStringLiteral("购货记录"),
                                    QStringLiteral("实际收付登记"), QStringLiteral("验货记录"), QStringLiteral("索赔记录"), QStringLiteral("费用情况")}));
        QCOMPARE(view->lineGrid()->columns().size(), 32);
        QCOMPARE(view->lines()->recordCount(), 3);
        // One record per line though PC-1 holds G1 twice; suppliers S1, S2, then S3 unmatched.
        QCOMPARE(columnTexts(view->purchaseGrid(), view->purchaseGrid()->columnIndex(QStringLiteral("gsitem"))),
                 (QStringList{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}));
        view->purchases()->first();
        // 100 pieces at 5 from PC-1's line of export line 1.
        QCOMPARE(view->purchases()->value(QStringLiteral("amount")).toDouble(), 500.0);
        QCOMPARE(view->payments()->recordCount(), 2);
        QVERIFY(view->form()->isReadOnly());
        QVERIFY(view->lineGrid()->isReadOnly());
        view->pages()->setCurrentIndex(5);
        QCOMPARE(view->attachmentPage(0)->rows()->recordCount(), 1);
        QCOMPARE(view->attachmentPage(0)->rows()->str(QStringLiteral("subject")), QStringLiteral("工厂一"));
        QCOMPARE(view->attachmentPage(1)->rows()->str(QStringLiteral("subject")), QStringLiteral("工厂二"));
        view->pages()->setCurrentIndex(7);
        QVERIFY(view->execution()->isOpen());
        QCOMPARE(view->execution()->recordCount(), 1);
        QCOMPARE(view->costRow()->value(QStringLiteral("usdfreight")).toDouble(), 100.0);
        kvtest::shoot(view, QStringLiteral("documentview-cost"));
        view->pages()->setCurrentIndex(1);
        kvtest::shoot(view, QStringLiteral("documentview-goods"));
        view->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(snapshot(env->db), before);
    }

    // A document without a cost row gets none from the view.
    void noCostRowMade_data() { kvtest::addDbKinds(); }
    void noCostRowMade()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addDocument(env->db, QStringLiteral("业务一部")) && grant(env->db, true, "全部", true));
        QVERIFY(exec(env->db, QStringLiteral("delete from cost")));
        TfrmDocument *view = TfrmDocument::open(QStringLiteral("INV-V"), nullptr);
        QVERIFY(view);
        QVERIFY(view->costRow()->isEmpty());
        view->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from cost")), 0);
    }

    // Without the price right the customs and settled prices and amounts, the purchase price,
    // amount and exchange cost and the payments are hidden; with it they show.
    void prices_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("price");
        for (const char *kind : {"sqlite", "postgres"})
            for (bool price : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(kind), price ? QStringLiteral("price right")
                                                                                                        : QStringLiteral("no price right"))))
                    << QString::fromLatin1(kind) << price;
    }
    void prices()
    {
        QFETCH(QString, kind);
        QFETCH(bool, price);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(addDocument(env->db, QStringLiteral("业务一部")) && grant(env->db, true, "全部", price));
        TfrmDocument *view = TfrmDocument::open(QStringLiteral("INV-V"), nullptr);
        QVERIFY(view);
        for (const char *f : {"bg_price", "报关金额", "unitprice", "amount"})
            QCOMPARE(columnShown(view->lineGrid(), QString::fromUtf8(f)), price);
        for (const char *f : {"unitprice", "amount", "换汇成本"})
            QCOMPARE(columnShown(view->purchaseGrid(), QString::fromUtf8(f)), price);
        QVERIFY(columnShown(view->lineGrid(), QStringLiteral("quantity")));
        QVERIFY(columnShown(view->purchaseGrid(), QStringLiteral("quantity")));
        QCOMPARE(!view->paymentsGrid()->isHidden(), price);
        // The settled price in the document's three decimals.
        if (price)
            QCOMPARE(view->lineGrid()->model()->index(0, view->lineGrid()->columnIndex(QStringLiteral("unitprice"))).data().toString(),
                     QStringLiteral("1.500"));
    }

    // "唛头": with the modify right inside the scope the marks window opens and its close writes
    // the mark alone; without the right, or on a document of another department with the
    // department scope, it is refused and nothing is written.
    void marks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("refusal");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + ": allowed")) << k << true << "本部门" << "业务一部" << QString();
            QTest::newRow(qPrintable(k + ": no modify right")) << k << false << "全部" << "业务一部" << QStringLiteral("您没有修改数据的权限。");
            QTest::newRow(qPrintable(k + ": other department")) << k << true << "本部门" << "业务二部"
                                                                << QStringLiteral("当前单证是只读的，不能修改。");
        }
    }
    void marks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, refusal);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(addDocument(env->db, depart) && grant(env->db, modify, scope.toUtf8().constData(), true));
        const QString before = snapshot(env->db);
        kvtest::MessageBoxes boxes;
        TfrmDocument *view = TfrmDocument::open(QStringLiteral("INV-V"), nullptr);
        QVERIFY(view);
        view->pages()->setCurrentIndex(1);
        bool opened = false;
        QTimer::singleShot(0, this, [&opened] {
            auto *marks = qobject_cast<TfrmMark *>(QApplication::activeModalWidget());
            if (!marks)
                return;
            opened = true;
            auto *edit = qobject_cast<QPlainTextEdit *>(marks->forms().first()->control(QStringLiteral("shipmark")));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("NEW MARK"));
            QTest::mouseClick(marks->closeButton(), Qt::LeftButton);
        });
        auto *button = view->findChild<QToolButton *>(QStringLiteral("btnMark"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!refusal.isEmpty()) {
            QCOMPARE(boxes.shown, QStringList{refusal});
            QVERIFY(!opened);
            QCOMPARE(snapshot(env->db), before);
            return;
        }
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(opened);
        QCOMPARE(one(env->db, QStringLiteral("select shipmark from document where invoice_id='INV-V'")).toString(), QStringLiteral("NEW MARK"));
        QCOMPARE(one(env->db, QStringLiteral("select remark from document where invoice_id='INV-V'")).toString(), QStringLiteral("备注"));
        // Nothing else of the view is written, neither then nor on the close.
        view->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from cost")), 1);
        QCOMPARE(one(env->db, QStringLiteral("select count(*) from details where invoice_id='INV-V'")).toInt(), 3);
    }

    // The 32 columns follow the section "单证" of config.ini at every activation; "定制列" opens
    // the column dialog over the view's keys, writes the section and shows the choice, after
    // which the price columns follow the price right again.
    void columns_data() { kvtest::addDbKinds(); }
    void columns()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addDocument(env->db, QStringLiteral("业务一部")) && grant(env->db, true, "全部", false));
        const QString home = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home.toUtf8());
        const QString file = forms::columnSettingsFile();
        QList<bool> shown(forms::documentViewColumnKeys().size(), true);
        shown[1] = false; // 公司货号
        QString error;
        QVERIFY2(forms::writeColumnSettings(file, QStringLiteral("单证"), forms::documentViewColumnKeys(), shown, &error), qPrintable(error));
        TfrmDocument *view = TfrmDocument::open(QStringLiteral("INV-V"), nullptr);
        QVERIFY(view);
        QVERIFY(!columnShown(view->lineGrid(), QStringLiteral("gsitem")));
        QVERIFY(columnShown(view->lineGrid(), QStringLiteral("客户货号")));
        bool chosen = false;
        QTimer::singleShot(0, this, [&chosen] {
            auto *dialog = qobject_cast<forms::TfrmCol *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            chosen = dialog->table->rowCount() == 32;
            dialog->setChosen(2, false); // 客户货号
            QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        });
        view->commandAction(1001)->trigger();
        QVERIFY(chosen);
        QVERIFY(!columnShown(view->lineGrid(), QStringLiteral("客户货号")));
        QVERIFY(!columnShown(view->lineGrid(), QStringLiteral("unitprice"))); // no price right
        QCOMPARE(forms::readColumnSettings(file, QStringLiteral("单证"), forms::documentViewColumnKeys()).at(2), false);
        qunsetenv("KORVALIS_HOME");
    }

    // "打印单证" needs the print right.
    void printRight_data() { kvtest::addDbKinds(); }
    void printRight()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addDocument(env->db, QStringLiteral("业务一部")) && grant(env->db, true, "全部", true));
        QVERIFY(exec(env->db, QStringLiteral("update permit set export=:f where person_id='002'"), {{QStringLiteral("f"), false}}));
        kvtest::MessageBoxes boxes;
        TfrmDocument *view = TfrmDocument::open(QStringLiteral("INV-V"), nullptr);
        QVERIFY(view);
        view->commandAction(1000)->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("您没有打印的权限。")});
        QVERIFY(view->isVisible());
    }
};

QTEST_MAIN(TestDocumentView)
#include "test_documentview.moc"
