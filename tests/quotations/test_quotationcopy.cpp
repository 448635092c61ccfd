// The quotation editor's copy and column commands, driven as a user drives them: "转抄" opens
// the copy dialog with the kind's captions and the proposed number, a taken number keeps it
// open, "确定" makes the copy that the window then shows unapproved, an unused proposal goes
// back; the rights and the save question come first. "定制列" lists the columns the window
// applied, writes config.ini and applies to the window at once, while a price column the
// person may not see stays hidden; the window reads the section at every activation.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/session.h"
#include "forms/columnsettings.h"
#include "forms/linegrid.h"
#include "lists/doccopy.h"
#include "lists/recordcommands.h"
#include "platform/ini/gbkini.h"
#include "quotations/quotation/kind.h"
#include "quotations/quotation/quotationedit.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kv::quotations;

namespace {

using kvtest::closeQuietly;
using kvtest::countOf;

// 张三 (002) may change every quotation; BJ-1 is approved, with one line.
bool fill(const Db &db)
{
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}})
        && kvtest::insert(db, QStringLiteral("price"),
                          {{"pricelist_id", "BJ-1"}, {"category", "报价"}, {"zt", "已审批"}, {"spr", "李四"}, {"salesman", "张三"},
                           {"depart", "业务一部"}, {"prcsize", 2}, {"paixv", "序号"}, {"metric", "公制"}, {"curency", "USD"}})
        && kvtest::insert(db, QStringLiteral("pricelst"),
                          {{"pricelist_id", "BJ-1"}, {"item", 1}, {"gsitem", "G1"}, {"description", "CUP"}, {"unitprice", 2.5}, {"MOD", 10}});
}

TfrmPriceEdit *openPrice(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 2;
    r.key = no;
    return lists::openRecordView(lists::RecordView::Editor, r) ? TfrmPriceEdit::instance() : nullptr;
}


int amountRow() { return 15; } // "金额" in the quotation's list

} // namespace

#define COPY_ENV(var) KV_WINDOW_ENV(var, fill)

class TestQuotationCopy : public QObject {
    Q_OBJECT
    QString home_;

private slots:
    void initTestCase()
    {
        installKinds();
        home_ = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home_.toUtf8());
    }
    void init()
    {
        kvtest::startSession();
        QFile::remove(QDir(home_).filePath(QStringLiteral("config.ini")));
    }
    void cleanup() { closeQuietly(TfrmPriceEdit::instance()); }

    void copiesFromTheEditor_data() { kvtest::addDbKinds(); }
    void copiesFromTheEditor()
    {
        COPY_ENV(env);
        const Db db = env->db;
        QVERIFY(db.exec(QStringLiteral("update yuqi set bianma=:on"), {{"on", true}}));
        const QString counter = kvtest::firstValue(db, QStringLiteral("select bianma from bianma where item='报价单编码规则'")).toString();
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openPrice(QStringLiteral("BJ-1"));
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QVERIFY(ed->isReadOnly()); // approved: still copied
        QAction *copy = ed->commandAction(int(Command::CopyRecord));
        QVERIFY(copy && copy->isEnabled());

        // First: the proposal shows and goes back when the dialog is given up.
        QString proposed;
        kvtest::whenModal<lists::TfrmDoc_copy>([&](lists::TfrmDoc_copy *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("资料转抄"));
            QCOMPARE(d->sourceLabel->text(), QStringLiteral("原报价单号"));
            QCOMPARE(d->numberLabel->text(), QStringLiteral("新报价单号"));
            QCOMPARE(d->sourceEdit->text(), QStringLiteral("BJ-1"));
            QCOMPARE(d->numberEdit->accessibleName(), QStringLiteral("新报价单号"));
            proposed = d->numberEdit->text();
            kvtest::shoot(d, QStringLiteral("tfrmdoc_copy"));
            QTest::mouseClick(d->cancelButton, Qt::LeftButton);
        });
        copy->trigger();
        QVERIFY2(proposed.startsWith(QStringLiteral("BJ")), qPrintable(proposed));
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select bianma from bianma where item='报价单编码规则'")).toString(), counter);

        // Then: a taken number keeps the dialog open; a typed one is copied.
        bool stayedOpen = false;
        kvtest::whenModal<lists::TfrmDoc_copy>([&](lists::TfrmDoc_copy *d) {
            d->numberEdit->clear();
            QTest::keyClicks(d->numberEdit, QStringLiteral("bj-1"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            stayedOpen = d->isVisible();
            d->numberEdit->clear();
            QTest::keyClicks(d->numberEdit, QStringLiteral(" bj-2 "));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        copy->trigger();
        QVERIFY(stayedOpen);
        QCOMPARE(boxes.shown, (QStringList{QStringLiteral("报价单号重复，请更换。"), QStringLiteral("转抄成功")}));
        // The window goes on with the copy: unapproved, so it may be changed.
        QCOMPARE(ed->number(), QStringLiteral("BJ-2"));
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id='BJ-2'")), 1);
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select zt from price where pricelist_id='BJ-2'")).toString(), QStringLiteral("未审批"));
        // A copy under a typed number keeps no sequence.
        QVERIFY(kvtest::firstValue(db, QStringLiteral("select bianma from price where pricelist_id='BJ-2'")).toString().isEmpty());
    }

    // Unsaved changes are asked about first; without the right to make records nothing opens.
    void checksFirst_data()
    {
        QTest::addColumn<QString>("kind"); // the name the test database reads
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("newRight");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("questions");
        for (const QString kind : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(kind + QStringLiteral("/unsaved"))) << kind << true << true << QString() << 1;
            QTest::newRow(qPrintable(kind + QStringLiteral("/no new right"))) << kind << false << false << QStringLiteral("您没有新建资料的权限.") << 0;
        }
    }
    void checksFirst()
    {
        QFETCH(bool, dirty);
        QFETCH(bool, newRight);
        QFETCH(QString, message);
        QFETCH(int, questions);
        QFETCH(QString, kind);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(env->db.exec(QStringLiteral("update price set zt='未审批' where pricelist_id='BJ-1'")));
        QVERIFY(env->db.exec(QStringLiteral("update permit set new=:n where person_id='002' and item='报价单'"), {{"n", newRight}}));
        kvtest::MessageBoxes boxes;
        boxes.saveChoice = SaveChoice::Cancel; // stay with the edits: no dialog
        TfrmPriceEdit *ed = openPrice(QStringLiteral("BJ-1"));
        QVERIFY(ed);
        if (dirty) {
            ed->master()->edit();
            ed->master()->setValue(QStringLiteral("terms"), QStringLiteral("FOB"));
        }
        bool opened = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<lists::TfrmDoc_copy *>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
        probe.start(20);
        ed->commandAction(int(Command::CopyRecord))->trigger();
        QTest::qWait(60);
        QVERIFY(!opened);
        QCOMPARE(boxes.saveQuestions, questions);
        QCOMPARE(boxes.shown.join(QString()), message);
        QVERIFY(env->db.exec(QStringLiteral("update permit set new=:n where person_id='002' and item='报价单'"), {{"n", true}}));
    }

    // The window reads "报价" at every activation; the dialog lists what it applied, writes
    // the file and applies to the window; a price column the person may not see stays hidden.
    void columnsFromTheEditor_data()
    {
        QTest::addColumn<QString>("kind"); // the name the test database reads
        QTest::addColumn<bool>("priceRight");
        for (const QString kind : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(kind + QStringLiteral("/price right"))) << kind << true;
            QTest::newRow(qPrintable(kind + QStringLiteral("/no price right"))) << kind << false;
        }
    }
    void columnsFromTheEditor()
    {
        QFETCH(bool, priceRight);
        QFETCH(QString, kind);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QVERIFY(env->db.exec(QStringLiteral("update permit set price=:p where person_id='002' and item='报价单'"), {{"p", priceRight}}));
        kvtest::grant(Right::xiaoshou);
        const QString file = QDir(home_).filePath(QStringLiteral("config.ini"));
        QVERIFY(ini::writeGbkText(file, QStringLiteral("[报价]\r\n金额=0\r\n[excel]\r\n宽=3\r\n")));
        TfrmPriceEdit *ed = openPrice(QStringLiteral("BJ-1"));
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        forms::LineGrid *grid = ed->lineGrid();
        QVERIFY(!grid->isColumnVisible(QStringLiteral("amount")));
        QVERIFY(grid->isColumnVisible(QStringLiteral("color")));
        QCOMPARE(grid->isColumnVisible(QStringLiteral("unitprice")), priceRight);

        kvtest::whenModal<forms::TfrmCol>([&](forms::TfrmCol *d) {
            QCOMPARE(d->table->rowCount(), 31);
            QCOMPARE(d->table->item(amountRow(), 0)->text(), QStringLiteral("金额"));
            QVERIFY(!d->chosen().at(amountRow()));
            QVERIFY(d->chosen().at(10)); // 出口单价 as the file has it, whatever the rights
            d->setChosen(amountRow(), true);
            d->setChosen(16, false); // 颜色
            kvtest::shoot(d, QStringLiteral("tfrmcol-quotation"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        ed->commandAction(int(Command::Columns))->trigger();
        QCOMPARE(grid->isColumnVisible(QStringLiteral("amount")), priceRight);
        QVERIFY(!grid->isColumnVisible(QStringLiteral("color")));
        QCOMPARE(grid->isColumnVisible(QStringLiteral("unitprice")), priceRight);
        ini::GbkIni ini;
        QVERIFY(ini.load(file));
        QCOMPARE(ini.value(QStringLiteral("报价"), QStringLiteral("颜色")).value_or(QString()), QStringLiteral("0"));
        QCOMPARE(ini.value(QStringLiteral("报价"), QStringLiteral("金额")).value_or(QString()), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("excel"), QStringLiteral("宽")).value_or(QString()), QStringLiteral("3"));

        // Another program's change shows at the next activation.
        QVERIFY(ini::writeGbkText(file, QStringLiteral("[报价]\r\n颜色=1\r\n")));
        ed->activate();
        QVERIFY(grid->isColumnVisible(QStringLiteral("color")));
        QVERIFY(env->db.exec(QStringLiteral("update permit set price=:p where person_id='002' and item='报价单'"), {{"p", true}}));
    }
};

QTEST_MAIN(TestQuotationCopy)
#include "test_quotationcopy.moc"
