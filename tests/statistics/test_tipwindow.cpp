// The reminders window driven through its controls: pages by their rights, "不再提醒" from
// the grid's menu, the settings written on close, the start-up box and "导出为EXCEL".
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/pagegrid.h"
#include "lists/thumbnails.h"
#include "statistics/tips.h"
#include "statistics/tipwindow.h"
#include "support/messageboxes.h"
#include "support/session.h"
#include "tipfixture.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QSettings>
#include <QCheckBox>
#include <QFileInfo>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace tipfixture;

namespace {

// Rights of 张三 (person P1): the delivery list for all, the shipments his own, the goods
// payable without a row, the proceeds without the enter right, notes and settings for all.
bool grantTips(const Db &db)
{
    struct Row {
        const char *item;
        bool enter;
        const char *scope;
        int k;
    };
    const Row rows[] = {{"待交货商品", true, "全部", 901}, {"待装运商品", true, "本人", 902}, {"待收外汇", false, "全部", 904},
                        {"跟单提示", true, "全部", 905}, {"提示设置", true, "全部", 906}};
    bool ok = insert(db, QStringLiteral("person"), M{{QStringLiteral("person_id"), QStringLiteral("P1")}, {QStringLiteral("name"), u("张三")}});
    for (const Row &r : rows)
        ok = ok && insert(db, QStringLiteral("permit"), M{{QStringLiteral("person_id"), QStringLiteral("P1")}, {QStringLiteral("item"), u(r.item)},
                                                         {QStringLiteral("k_id"), r.k}, {QStringLiteral("enter"), r.enter}, {QStringLiteral("scope"), u(r.scope)}});
    return ok;
}

void showPage(TfrmTip &tip, int page)
{
    QTabBar *bar = tip.pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    QCOMPARE(tip.pages->currentIndex(), page);
}

QStringList column(const Dataset &ds, const QString &field)
{
    QStringList out;
    const int f = ds.fieldIndex(field);
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.valueAt(r, f).toString();
    return out;
}

rules::RuleContext today()
{
    rules::RuleContext ctx;
    ctx.today = [] { return kToday; };
    return ctx;
}

} // namespace

class TestTipWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        kvtest::startSession({.personId = QStringLiteral("P1")});
        session().ShowPermitMessage = false;
        db_ = kvtest::sqliteDb(QStringLiteral("tipwindow"));
        QVERIFY(createDb(db_));
        QVERIFY(fixture(db_));
        QVERIFY(grantTips(db_));
        // Settings as seeded, with 3 days for the shipments.
        QVERIFY(db_.exec(QStringLiteral("update yuqi set httip=0, finish=0, chtip=3, sptip=0, shtip=5")));
    }

    void pagesByRights()
    {
        kvtest::MessageBoxes boxes;
        TfrmTip tip(nullptr, db_, today());
        tip.show();
        QCOMPARE(tip.windowTitle(), QStringLiteral("今日提示"));
        // Page 0: every scope, 0 days ahead: the overdue lines.
        QCOMPARE(tip.pages->tabText(0), QStringLiteral("今起0天内出口合同将交货的商品"));
        QCOMPARE(tip.gridRoom[0]->currentIndex(), 0);
        QCOMPARE(column(*tip.lists[0], QStringLiteral("id")), (QStringList{"1001", "1004", "1005"}));
        QVERIFY(tip.exportAction->isEnabled());
        if (qEnvironmentVariableIsSet("KV_GRAB"))
            tip.grab().save(qEnvironmentVariable("KV_GRAB") + QStringLiteral("_page0.png"));
        // Page 1: his own documents only.
        showPage(tip, tips::DueShipment);
        QCOMPARE(column(*tip.lists[1], QStringLiteral("invoice_id")), QStringList{"D1"});
        QCOMPARE(tip.pages->tabText(1), QStringLiteral("今起3天内将出运的商品"));
        // Pages 2 and 3 are refused: no grid.
        showPage(tip, tips::GoodsPayable);
        QCOMPARE(tip.gridRoom[2]->currentIndex(), 1);
        QVERIFY(!tip.lists[2]->isOpen());
        QVERIFY(!tip.exportAction->isEnabled()); // nothing to export, and the tooltip says why
        showPage(tip, tips::ProceedsDue);
        QCOMPARE(tip.gridRoom[3]->currentIndex(), 1);
        // Notes: nothing to export, and the button says why.
        showPage(tip, tips::FollowUp);
        QVERIFY(!tip.exportAction->isEnabled());
        QVERIFY(tip.exportAction->toolTip().contains(QStringLiteral("跟单提示")));
        QCOMPARE(column(*tip.lists[4], QStringLiteral("subject")), (QStringList{"N2", "N6", "N1"}));
        showPage(tip, tips::TipSettingsPage);
        QVERIFY(tip.settingsPanel->isVisible());
        if (qEnvironmentVariableIsSet("KV_GRAB"))
            tip.grab().save(qEnvironmentVariable("KV_GRAB") + QStringLiteral("_settings.png"));
        QVERIFY(!tip.exportAction->isEnabled());
        QVERIFY(boxes.shown.isEmpty());
    }

    // "不再提醒" from the grid's menu: the note leaves at once and for good.
    void stopReminder()
    {
        kvtest::MessageBoxes boxes;
        {
            TfrmTip tip(nullptr, db_, today());
            tip.show();
            showPage(tip, tips::FollowUp);
            QTableView *view = tip.grids[tips::FollowUp]->view();
            QVERIFY(tip.stopReminderAction);
            QVERIFY(view->actions().contains(tip.stopReminderAction));
            // Click the first row (N2), then the menu's command.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
            QCOMPARE(tip.lists[4]->str(QStringLiteral("subject")), QStringLiteral("N2"));
            tip.stopReminderAction->trigger();
            QCOMPARE(column(*tip.lists[4], QStringLiteral("subject")), (QStringList{"N6", "N1"}));
            tip.closeAction->trigger();
        }
        TfrmTip again(nullptr, db_, today());
        again.pages->setCurrentIndex(tips::FollowUp);
        QCOMPARE(column(*again.lists[4], QStringLiteral("subject")), (QStringList{"N6", "N1"}));
        QVERIFY(boxes.shown.isEmpty());
    }

    // The settings are written when the window closes, not before.
    void settingsOnClose()
    {
        kvtest::MessageBoxes boxes;
        TfrmTip tip(nullptr, db_, today());
        tip.show();
        showPage(tip, tips::TipSettingsPage);
        tip.httipBox->setFocus();
        tip.httipBox->selectAll();
        QTest::keyClicks(tip.httipBox, QStringLiteral("12"));
        QCOMPARE(tip.httipBox->value(), 12);
        tip.sptipBox->setFocus();
        QTest::keyClick(tip.sptipBox, Qt::Key_Space);
        QVERIFY(tip.sptipBox->isChecked());
        QCOMPARE(tips::readTipSettings(db_).httip, 0);
        // The lists follow the settings shown.
        showPage(tip, tips::DueDelivery);
        QCOMPARE(tip.pages->tabText(0), QStringLiteral("今起12天内出口合同将交货的商品"));
        QTest::keyClick(&tip, Qt::Key_Escape);
        QVERIFY(!tip.isVisible());
        const tips::TipSettings st = tips::readTipSettings(db_);
        QCOMPARE(st.httip, 12);
        QVERIFY(st.sptip);
        QVERIFY(!session().TipPending);
        QVERIFY(db_.exec(QStringLiteral("update yuqi set httip=0, sptip=0")));
    }

    // The day boxes take 0 to 3650 days only.
    void dayRange()
    {
        TfrmTip tip(nullptr, db_, today());
        QCOMPARE(tip.chtipBox->minimum(), 0);
        QCOMPARE(tip.chtipBox->maximum(), 3650);
    }

    // Clearing the start-up box writes "1" at once: no opening after the next login.
    void startupBox()
    {
        tips::setTipAtStartup(true);
        TfrmTip tip(nullptr, db_, today());
        tip.show();
        showPage(tip, tips::TipSettingsPage);
        QVERIFY(tip.startupBox->isChecked());
        // A click on the box itself (its indicator, at the left).
        QTest::mouseClick(tip.startupBox, Qt::LeftButton, {}, QPoint(8, tip.startupBox->height() / 2));
        QCOMPARE(QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).value(QStringLiteral("Tip")).toString(), QStringLiteral("1"));
        QVERIFY(!tips::tipAtStartup());
    }

    // The delivery list paints each commodity's small photo when its row shows, read apart
    // from the list; the grids keep their column widths in their own sections of main.ini.
    void photosAndLayouts()
    {
        kvtest::MessageBoxes boxes;
        QImage img(32, 24, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        img.save(&buf, "PNG");
        QVERIFY(insert(db_, QStringLiteral("photo"), M{{QStringLiteral("bianhao"), u("A")}, {QStringLiteral("smallphoto"), png}}));
        QFile::remove(MainIniPath());
        int photoColumnWidth = 0;
        {
            TfrmTip tip(nullptr, db_, today());
            tip.show();
            QTableView *view = tip.grids[0]->view();
            QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("图片"));
            QCOMPARE(tip.thumbnails->fetchedCount(), 0); // the list itself reads no picture
            view->viewport()->grab();
            tip.thumbnails->fetchPending();
            QCOMPARE(tip.thumbnails->fetchedCount(), 1); // A has a photo; D and E have none
            // The user widens the item column; the width goes to main.ini at once.
            const int gridCol = tip.grids[0]->model()->columns().indexOf(QStringLiteral("gsitem"));
            view->horizontalHeader()->resizeSection(gridCol, 173);
            photoColumnWidth = view->columnWidth(0);
            // Reading the page again forgets the pictures and reads them again as rows show.
            showPage(tip, tips::DueShipment);
            showPage(tip, tips::DueDelivery);
            view->viewport()->grab();
            tip.thumbnails->fetchPending();
            QCOMPARE(tip.thumbnails->fetchedCount(), 2);
        }
        QSettings ini(MainIniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("出口合同提示/gsitem")).toInt(), 173);
        QVERIFY(photoColumnWidth > 0);
        TfrmTip again(nullptr, db_, today());
        again.show();
        const int gridCol = again.grids[0]->model()->columns().indexOf(QStringLiteral("gsitem"));
        QCOMPARE(again.grids[0]->view()->columnWidth(gridCol), 173);
        QVERIFY(db_.exec(QStringLiteral("delete from photo")));
        QVERIFY(boxes.shown.isEmpty());
    }

    // Every row of the page goes into an .xlsx; a workbook that cannot be opened says so.
    void exportPage()
    {
        kvtest::MessageBoxes boxes;
        const QString path = kvtest::tempHome() + QStringLiteral("/提示");
        QString opened;
        setTipExportHooks({[&](QWidget *, const QString &) { return path; }, [&](const QString &p) { opened = p; return false; }});
        TfrmTip tip(nullptr, db_, today());
        tip.show();
        tip.exportAction->trigger();
        QCOMPARE(opened, path + QStringLiteral(".xlsx"));
        QVERIFY(QFileInfo(opened).size() > 0);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("Excel 出错")});
        setTipExportHooks({});
    }

private:
    Db db_;
};

QTEST_MAIN(TestTipWindow)
#include "test_tipwindow.moc"
