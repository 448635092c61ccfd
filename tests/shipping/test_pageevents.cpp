// The grid events and menu items of the list pages registered by installPageEvents: the table
// of page × click or double click → what happens; the web and e-mail cells of the partner list
// (only http, https and mail addresses open); "导出到EXCEL" by the page's own export right
// with its file and "Excel 出错"; the declarations of page 77 that are not provided; a double
// click on the order summary that opens nothing.
#include "app/install.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "forms/openaddress.h"
#include "forms/progress.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "lists/pagemenu.h"
#include "platform/excel/workbook.h"
#include "platform/gridoutput/gridoutput.h"
#include "printing/pageoutput.h"
#include "printing/reportoutput.h"
#include "shell/shellfixture.h"
#include "shipping/pages/pageevents.h"
#include "shipping/payment/outputfile.h"
#include "support/messageboxes.h"
#include "support/windowenv.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kv::shipping;
using lists::GridEvent;

Q_DECLARE_METATYPE(kv::shipping::GridAction)

namespace {

bool fill(const Db &db) { return shelltest::seedPersons(db); }

QVariantMap partner(const char *id, const char *web, const char *mail)
{
    return {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("brief"), QString::fromUtf8(id)},
            {QStringLiteral("customer"), QString::fromUtf8(id)}, {QStringLiteral("fenlei"), QStringLiteral("客户")},
            {QStringLiteral("webadd"), QString::fromUtf8(web)}, {QStringLiteral("email"), QString::fromUtf8(mail)}};
}

// Customers whose web cell holds each kind of address, and one whose e-mail is a mail address.
bool addPartners(const Db &db)
{
    return shelltest::exec(db, QStringLiteral("delete from customer"), {})
        && kvtest::insert(db, QStringLiteral("customer"), partner("K1", "http://example.com/a", "buyer@example.com"))
        && kvtest::insert(db, QStringLiteral("customer"), partner("K2", "https://example.com/b", ""))
        && kvtest::insert(db, QStringLiteral("customer"), partner("K3", "file:///etc/passwd", ""))
        && kvtest::insert(db, QStringLiteral("customer"), partner("K4", "javascript:alert(1)", ""))
        && kvtest::insert(db, QStringLiteral("customer"), partner("K5", "C:\\Windows\\system32\\cmd.exe", ""))
        && kvtest::insert(db, QStringLiteral("customer"), partner("K6", "mailto:x@example.com", ""));
}

QAction *menuAction(lists::GenericListPage &page, const QString &text)
{
    for (QAction *a : page.grid()->view()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void loadPage(lists::GenericListPage &page, const QString &caption, bool exportRight)
{
    PageContext ctx;
    ctx.caption = caption;
    ctx.rights = kvtest::itemRights(caption, true, QStringLiteral("全部"));
    ctx.rights.exportRight = exportRight;
    page.load(ctx);
    page.resize(1000, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

QPoint cellOf(lists::GenericListPage &page, const QString &key, const QString &field)
{
    Dataset *ds = page.dataset();
    const int row = ds->locate(QStringLiteral("cust_id"), key) ? ds->recNo() : -1;
    QTableView *view = page.grid()->view();
    return view->visualRect(view->model()->index(row, page.grid()->model()->columns().indexOf(field))).center();
}

} // namespace

class TestPageEvents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds();
        installPageEvents();
    }
    void init() { kvtest::startSession({.personId = QStringLiteral("002")}); }

    void table_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("field");
        QTest::addColumn<GridAction>("action");
        QTest::newRow("99 double") << 99 << true << QString() << GridAction::Execute;
        for (int code : {300, 600, 601, 77})
            QTest::newRow(qPrintable(QStringLiteral("%1 double").arg(code))) << code << true << QString() << GridAction::Nothing;
        QTest::newRow("4 double edits") << 4 << true << QString() << GridAction::Default;
        QTest::newRow("104 double edits") << 104 << true << QString() << GridAction::Default;
        QTest::newRow("102 click") << 102 << false << QStringLiteral("公司货号") << GridAction::FollowPicture;
        QTest::newRow("1 click") << 1 << false << QStringLiteral("bianhao") << GridAction::FollowPicture;
        QTest::newRow("600 click") << 600 << false << QStringLiteral("gsitem") << GridAction::FollowPicture;
        QTest::newRow("4 click") << 4 << false << QStringLiteral("cntr_id") << GridAction::Nothing;
        QTest::newRow("2 web") << 2 << false << QStringLiteral("custweb") << GridAction::OpenWeb;
        QTest::newRow("20 mail") << 20 << false << QStringLiteral("custemail") << GridAction::OpenMail;
        QTest::newRow("2 other column") << 2 << false << QStringLiteral("pricelist_id") << GridAction::Nothing;
        QTest::newRow("partners web") << 3 << false << QStringLiteral("webadd") << GridAction::OpenWeb;
        QTest::newRow("suppliers mail") << 35 << false << QStringLiteral("email") << GridAction::OpenMail;
        QTest::newRow("4 email column") << 4 << false << QStringLiteral("email") << GridAction::Nothing;
    }
    void table()
    {
        QFETCH(int, code);
        QFETCH(bool, doubleClick);
        QFETCH(QString, field);
        QFETCH(GridAction, action);
        QCOMPARE(gridEventAction(code, doubleClick ? GridEvent::DoubleClick : GridEvent::Click, field), action);
        // A double click of the table's own replaces the edit on the pages.
        if (doubleClick)
            QCOMPARE(lists::hasGridEvent(code, GridEvent::DoubleClick), action != GridAction::Default);
    }

    // A click on a web cell opens http and https addresses; file, javascript and a program's
    // path are refused with a message; a click on the e-mail cell starts a mail; a click on an
    // empty cell does nothing.
    void addresses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("opened");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(kind);
            auto add = [&](const char *name, const char *key, const char *field, const char *opened) {
                QTest::newRow(qPrintable(k + QLatin1Char(' ') + QString::fromUtf8(name)))
                    << k << QString::fromUtf8(key) << QString::fromUtf8(field) << QString::fromUtf8(opened);
            };
            add("http", "K1", "webadd", "http://example.com/a");
            add("https", "K2", "webadd", "https://example.com/b");
            add("file", "K3", "webadd", "");
            add("javascript", "K4", "webadd", "");
            add("program", "K5", "webadd", "");
            add("mail", "K1", "email", "mailto:buyer@example.com");
            add("empty mail", "K2", "email", "");
        }
    }
    void addresses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, opened);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(addPartners(env->db));
        QList<QUrl> urls;
        setOpenUrlHook([&urls](const QUrl &u) { urls << u; });
        kvtest::MessageBoxes boxes;
        lists::GenericListPage page(QStringLiteral("客户信息"));
        loadPage(page, QStringLiteral("客户信息"), true);
        QTest::mouseClick(page.grid()->view()->viewport(), Qt::LeftButton, {}, cellOf(page, key, field));
        setOpenUrlHook({});
        QCOMPARE(page.dataset()->str(QStringLiteral("cust_id")), key);
        if (opened.isEmpty()) {
            QVERIFY(urls.isEmpty());
            // Refused addresses say so; an empty cell says nothing.
            QCOMPARE(boxes.shown.isEmpty(), page.dataset()->str(field).isEmpty());
        } else {
            QCOMPARE(urls.size(), 1);
            QCOMPARE(urls.first().toString(), opened);
        }
    }

    // "导出到EXCEL" on the partner list: without the export right of the page's item the
    // message and no dialog; with it the workbook written and opened, "Excel 出错" when no
    // program opens it.
    void partnerExport_data() { kvtest::addDbKinds(); }
    void partnerExport()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addPartners(env->db));
        QTemporaryDir dir;
        int asked = 0;
        QStringList opened;
        bool opens = true;
        setOutputFileChooser([&](QWidget *, const QString &) { ++asked; return dir.filePath(QStringLiteral("partners")); });
        setOutputFileOpener([&](const QString &f) { opened << f; return opens; });
        kvtest::MessageBoxes boxes;
        {
            lists::GenericListPage page(QStringLiteral("客户信息"));
            loadPage(page, QStringLiteral("客户信息"), false);
            QAction *a = menuAction(page, QStringLiteral("导出到EXCEL"));
            QVERIFY(a);
            a->trigger();
            QCOMPARE(boxes.shown, QStringList{QStringLiteral("你没有导出的权限")});
            QCOMPARE(asked, 0);
        }
        boxes.shown.clear();
        lists::GenericListPage page(QStringLiteral("客户信息"));
        loadPage(page, QStringLiteral("客户信息"), true);
        menuAction(page, QStringLiteral("导出到EXCEL"))->trigger();
        QCOMPARE(asked, 1);
        QCOMPARE(opened, QStringList{dir.filePath(QStringLiteral("partners.xlsx"))});
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("partners.xlsx"))).size() > 0);
        QVERIFY(boxes.shown.isEmpty());
        opens = false;
        menuAction(page, QStringLiteral("导出到EXCEL"))->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("Excel 出错")});
        setOutputFileChooser({});
        setOutputFileOpener({});
    }

    // The grid exports of a 2,500-row partner list, "导出到EXCEL" of the grid menu and
    // "导出为EXCEL" of the print options, run with the progress window: "取消" clicked once
    // the first batch of rows is out leaves no file and no message and opens nothing; run
    // through, every partner reads back from the workbook.
    void exportProgress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("cancel");
        for (const char *kind : {"sqlite", "postgres"})
            for (const char *command : {"导出到EXCEL", "导出为EXCEL"})
                for (bool cancel : {true, false})
                    QTest::addRow("%s, %s, %s", kind, command, cancel ? "cancelled" : "run through")
                        << QString::fromLatin1(kind) << QString::fromUtf8(command) << cancel;
    }
    void exportProgress()
    {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        QFETCH(bool, cancel);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const int n = 2500;
        QVERIFY(shelltest::exec(env->db, QStringLiteral("delete from customer"), {}));
        QVERIFY(shelltest::exec(env->db,
                                QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k where i < %1) "
                                               "insert into customer (cust_id, brief, customer, fenlei) "
                                               "select 'P' || i, 'P' || i, 'Partner ' || i, '客户' from k").arg(n),
                                {}));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("partners.xlsx"));
        QStringList opened;
        setOutputFileChooser([&](QWidget *, const QString &) { return target; });
        setOutputFileOpener([&](const QString &f) { opened << f; return true; });
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
        printing::setOpenFileHook([&](const QString &f) { opened << f; });
        const auto hooks = qScopeGuard([] {
            setOutputFileChooser({});
            setOutputFileOpener({});
            printing::setSaveFileHook({});
            printing::setOpenFileHook({});
            session().CurrentUserLevel = 3;
        });
        session().CurrentUserLevel = 0; // "导出为EXCEL" is the administrator's
        kvtest::MessageBoxes boxes;
        lists::GenericListPage page(QStringLiteral("客户信息"));
        loadPage(page, QStringLiteral("客户信息"), true);
        // The user's click on "取消" once the bar has passed the first batch of rows.
        int batchesSeen = 0;
        QTimer clicker;
        clicker.setInterval(0);
        connect(&clicker, &QTimer::timeout, &page, [&] {
            auto *progress = page.findChild<TfrmProgress *>();
            if (!progress || !progress->isVisible() || progress->ProgressBar1->maximum() != n)
                return;
            batchesSeen = std::max(batchesSeen, progress->ProgressBar1->value() / gridout::ExportBatchRows);
            if (cancel && batchesSeen >= 1)
                if (auto *b = progress->findChild<QPushButton *>(); b && b->text() == QStringLiteral("取消"))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        clicker.start();
        if (command == QStringLiteral("导出到EXCEL"))
            menuAction(page, command)->trigger();
        else
            printing::exportPageList(&page);
        clicker.stop();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        if (cancel) {
            QCOMPARE(batchesSeen, 1);
            QVERIFY(!QFile::exists(target));
            QVERIFY(opened.isEmpty());
            return;
        }
        QVERIFY(batchesSeen >= 2);
        QCOMPARE(opened, QStringList{target});
        excel::Workbook book;
        QString error;
        QVERIFY2(book.load(target, &error), qPrintable(error));
        const excel::Sheet &sheet = book.activeSheet();
        QCOMPARE(sheet.rowCount(), 2 + n); // title, captions, the partners
        int idColumn = 0;
        for (int c = 1; c <= 40 && !idColumn; ++c)
            if (excel::cellText(sheet.cell(3, c)).startsWith(QLatin1Char('P')) && !excel::cellText(sheet.cell(3, c)).contains(QLatin1Char(' ')))
                idColumn = c;
        QVERIFY(idColumn);
        QSet<QString> ids;
        for (int r = 3; r < 3 + n; ++r)
            ids.insert(excel::cellText(sheet.cell(r, idColumn)));
        QCOMPARE(ids.size(), n);
        QVERIFY(ids.contains(QStringLiteral("P1")) && ids.contains(QStringLiteral("P%1").arg(n)));
    }

    // Page 77: the purchase-side declaration exports; the other two are disabled with a
    // tooltip that says they are not provided.
    void taxMenu_data() { kvtest::addDbKinds(); }
    void taxMenu()
    {
        KV_WINDOW_ENV(env, fill);
        const lists::PageDescriptor *d = lists::descriptorForCode(77);
        QVERIFY(d);
        lists::GenericListPage page(d->caption);
        loadPage(page, d->caption, true);
        QVERIFY(menuAction(page, QStringLiteral("导出进项明细申报表"))->isEnabled());
        for (const char *caption : {"导出出口明细申报表", "导出明细汇总"}) {
            QAction *a = menuAction(page, QString::fromUtf8(caption));
            QVERIFY(a);
            QVERIFY(!a->isEnabled());
            QVERIFY(a->toolTip().contains(QStringLiteral("不提供")));
        }
    }
};

QTEST_MAIN(TestPageEvents)
#include "test_pageevents.moc"
