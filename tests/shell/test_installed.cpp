// The program as main() wires it: every navigation node shows its page or dashboard, every
// menu item and tool button of the main window has a window behind it, and no page's command
// says that it is not installed.
#include "shellfixture.h"
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/logincontext.h"
#include "data/rights.h"
#include "data/session.h"
#include "forms/commands.h"
#include "forms/messages.h"
#include "lists/bianhao.h"
#include "lists/documentkind.h"
#include "lists/listpage.h"
#include "lists/recordcommands.h"
#include "shell/business.h"
#include "shell/pagearea.h"
#include "statistics/dashboardarea.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace kv;

namespace {

const QString kNotInstalled = QStringLiteral("尚未安装");

// Every tree item, depth first.
void collect(QTreeWidgetItem *item, QList<QTreeWidgetItem *> &out)
{
    out << item;
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), out);
}

// Visible texts and tooltips under `root` that say something is not installed.
QStringList notInstalledTexts(const QWidget *root)
{
    QStringList found;
    for (const QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(root) && (b->toolTip().contains(kNotInstalled) || b->text().contains(kNotInstalled)))
            found << b->text() + QStringLiteral(" ") + b->toolTip();
    // An action counts where a menu or a tool bar shows it; an action of no widget only
    // carries the rule of a command that other controls run.
    for (const QAction *a : root->findChildren<QAction *>())
        if (a->isVisible() && !a->associatedObjects().isEmpty() && a->toolTip().contains(kNotInstalled))
            found << a->text() + QStringLiteral(" ") + a->toolTip();
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root) && l->text().contains(kNotInstalled))
            found << l->text();
    return found;
}

// The windows on screen, guarded: closing one may delete others.
QList<QPointer<QWidget>> shownWindows()
{
    QList<QPointer<QWidget>> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << w;
    return out;
}

} // namespace

class TestInstalled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        const QString home = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home.toUtf8());
        {
            DbError err;
            auto db = Db::openSqlite(QStringLiteral("installed.seed"), home + QStringLiteral("/dat/business.db"), &err);
            QVERIFY(db);
            QVERIFY(shelltest::seedPersons(*db));
            db->close();
        }
        installWindows();
        lists::registerListPages();
        dtmdlBusiness = new TdtmdlBusiness(this);
        dtmdlDocument = new TdtmdlDocument(this);
        DbError err;
        QVERIFY2(dtmdlBusiness->DataModuleCreate(&err), qPrintable(err.cause));
        QVERIFY2(dtmdlDocument->DataModuleCreate(&err), qPrintable(err.cause));
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &) { return yes_; });
        // The administrator with every personal flag: every node and dashboard is reachable.
        QVERIFY(dtmdlBusiness->adodtstPerson->locate(QStringLiteral("person_id"), QStringLiteral("001")));
        applySignIn(*dtmdlBusiness->adodtstPerson);
        session().PersonRights.fill(true);
        session().TipPending = false;
        session().ShowPermitMessage = false;
        frm_ = new TfrmBusiness;
        frm_->resize(1280, 900);
        frm_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm_));
        frm_->FormActivate();
        // Pages that ask for their criteria first (a query dialog on opening) are answered
        // with Cancel.
        auto *closer = new QTimer(this);
        connect(closer, &QTimer::timeout, this, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            // The number dialog of "新建" takes its proposal or a new number; everything else
            // is cancelled.
            auto *numbers = qobject_cast<TfrmBianhao *>(d);
            if (answerNumbers_ && numbers) {
                ++numbers_;
                if (numbers->numberEdit->text().trimmed().isEmpty())
                    numbers->numberEdit->setText(QStringLiteral("NEW%1").arg(numbers_));
                numbers->okButton->click();
                if (numbers->isVisible())
                    numbers->reject();
            } else {
                d->reject();
            }
        });
        closer->start(50);
    }
    void cleanupTestCase() { delete frm_; }

    // Each node either shows a page that is built or a dashboard that is built.
    void everyNodeShowsItsPage()
    {
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < frm_->navigationTree->topLevelItemCount(); ++i)
            collect(frm_->navigationTree->topLevelItem(i), items);
        QVERIFY(items.size() > 40);
        QStringList faults;
        for (QTreeWidgetItem *item : std::as_const(items)) {
            const QString caption = item->text(0);
            messages_.clear();
            frm_->navigationTree->setCurrentItem(item);
            QCoreApplication::processEvents();
            if (frm_->pageAreaShown() && frm_->pageArea->showsPlaceholder())
                faults << caption + QStringLiteral(": placeholder page");
            if (frm_->dashboardArea->isVisible() && frm_->dashboardArea->notInstalled->isVisible())
                faults << caption + QStringLiteral(": ") + frm_->dashboardArea->notInstalled->text();
            for (const QString &m : std::as_const(messages_))
                if (m.contains(kNotInstalled))
                    faults << caption + QStringLiteral(": ") + m;
            if (frm_->pageAreaShown())
                for (const QString &t : notInstalledTexts(frm_->pageArea))
                    faults << caption + QStringLiteral(": ") + t;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every menu item and tool button bound to a command of the registry has a handler.
    void everyMainCommandHasAWindow()
    {
        QStringList missing;
        for (const QAction *a : frm_->findChildren<QAction *>()) {
            const QString id = a->property("kvCommand").toString();
            if (!id.isEmpty() && !hasCommand(id))
                missing << id;
        }
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    // Every statistics menu item shows its dashboard.
    void everyDashboardIsBuilt()
    {
        const QList<QAction *> items{frm_->actDefaultStats, frm_->actBusinessStats, frm_->actDocumentStats, frm_->actMarketingStats,
                                     frm_->actProductStats, frm_->actCustomerStats, frm_->actSupplierStats, frm_->actProductDealStats};
        QStringList faults;
        int shown = 0;
        for (QAction *a : items) {
            if (!a->isVisible() || !a->isEnabled())
                continue;
            a->trigger();
            QCoreApplication::processEvents();
            ++shown;
            if (frm_->dashboardArea->notInstalled->isVisible())
                faults << a->text() + QStringLiteral(": ") + frm_->dashboardArea->notInstalled->text();
        }
        QVERIFY(shown >= 4);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // "新建" on every page that offers it: the number asked is given, and the editor that
    // opens shows no command that says it is not installed.
    void everyNewEditorIsBuilt()
    {
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < frm_->navigationTree->topLevelItemCount(); ++i)
            collect(frm_->navigationTree->topLevelItem(i), items);
        QStringList faults, opened;
        answerNumbers_ = true;
        for (QTreeWidgetItem *item : std::as_const(items)) {
            frm_->navigationTree->setCurrentItem(item);
            QCoreApplication::processEvents();
            ListPage *page = frm_->pageAreaShown() ? frm_->pageArea->currentPage() : nullptr;
            if (!page || !page->commandEnabled(QStringLiteral("新建")))
                continue;
            const QList<QPointer<QWidget>> before = shownWindows();
            messages_.clear();
            page->runCommand(QStringLiteral("新建"));
            QCoreApplication::processEvents();
            for (const QString &m : std::as_const(messages_))
                if (m.contains(kNotInstalled))
                    faults << item->text(0) + QStringLiteral(": ") + m;
            for (const QPointer<QWidget> &w : shownWindows()) {
                if (!w || before.contains(w))
                    continue;
                opened << w->windowTitle();
                for (const QString &t : notInstalledTexts(w))
                    faults << QStringLiteral("%1 %2: %3").arg(item->text(0), w->windowTitle(), t);
                // "确认退出吗？" and the like are answered yes, so that the window really goes;
                // a window that then asks for more ("默认交货日期没有输入，是否输入？") is closed
                // again with no for an answer.
                for (const bool answer : {true, false}) {
                    yes_ = answer;
                    if (w && w->isVisible())
                        w->close();
                    QCoreApplication::processEvents();
                }
                yes_ = false;
                if (w && w->isVisible())
                    faults << w->windowTitle() + QStringLiteral(": did not close ") + messages_.join(QLatin1Char('/'));
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        answerNumbers_ = false;
        QVERIFY2(opened.size() > 20, qPrintable(opened.join(QLatin1Char(' '))));
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private:
    TfrmBusiness *frm_ = nullptr;
    QStringList messages_;
    bool answerNumbers_ = false;
    bool yes_ = false;
    int numbers_ = 0;
};

QTEST_MAIN(TestInstalled)
#include "test_installed.moc"
