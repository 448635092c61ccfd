// The windows of the exchange and of clearing, driven through their controls: the rights
// check when they open, picking records into an export file and saving it, importing the
// saved file into another database, clearing a module after its backup (and nothing without
// one), and the repairs with their counts.
#include "data/database.h"
#include "data/session.h"
#include "exchange/transfer/transferwindows.h"
#include "shell/backup.h"
#include "support/messageboxes.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::exchange;

namespace {

// Logs the message and its cause before returning false, so a failing QVERIFY at the caller has
// the database's own words beside it.
bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, QStringLiteral("pw"))) {
        qWarning() << err.message << err.cause;
        return false;
    }
    return true;
}

int count(const Db &db, const QString &sql) { return db.scalar(sql).toInt(); }

// The caption must match a button's text exactly. With no match the result is null, and the tests
// hand it straight to mouseClick.
QRadioButton *button(const QVector<QRadioButton *> &buttons, const QString &caption)
{
    for (QRadioButton *b : buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// visualRect gives coordinates of the viewport, so the click goes to the viewport and not to the
// grid itself. The row has to be scrolled into view for its rectangle to lie there.
void clickRow(QTableView *grid, int row, Qt::KeyboardModifiers mods = {})
{
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
}

TransferServices services()
{
    return {.importCopy = prepareImportCopy, .backup = backupDatabase, .backupFolder = backupFolder};
}

// The counts in the tests rest on these rows: two export contracts, of which only E1 has a detail
// row, and the purchase contract P1, which a choice of 出口合同 must leave alone. All are dated 10
// January 2026, inside the period that clearing() uses. The first insert that fails ends the
// chain.
bool fillContracts(const Db &db)
{
    const QDateTime jan(QDate(2026, 1, 10), QTime(0, 0));
    return kvtest::insert(db, "contract", {{"cntr_id", "E1"}, {"cntr_type", "出口合同"}, {"sdate", jan}, {"amount", 10.0}})
        && kvtest::insert(db, "cdetails", {{"cntr_id", "E1"}, {"gsitem", "G1"}})
        && kvtest::insert(db, "contract", {{"cntr_id", "E2"}, {"cntr_type", "出口合同"}, {"sdate", jan}, {"amount", 20.0}})
        && kvtest::insert(db, "contract", {{"cntr_id", "P1"}, {"cntr_type", "购货合同"}, {"sdate", jan}});
}

} // namespace

class TestTransferWindows : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The session outlives a single test, and refusedWithoutRight lowers its position, so the
        // administrator is put back before each test.
        kvtest::tempHome();
        session().CurrentPosition = QStringLiteral("系统管理员");
    }
    void cleanup()
    {
        // The chooser is static and the tests' lambdas capture their locals by reference. It is
        // reset here so that no later test calls one whose variables are gone.
        TfrmExport::setSaveFileChooser({});
    }
    void refusedWithoutRight();
    void exportAndImport_data() { kvtest::addDbKinds(); }
    void exportAndImport();
    void clearing();
};

void TestTransferWindows::refusedWithoutRight()
{
    Db db = kvtest::sqliteDb();
    QVERIFY(createDb(db));
    session().CurrentPosition = QStringLiteral("部门经理");
    kvtest::MessageBoxes boxes;
    TfrmExport out(db);
    // exec comes back by itself only because the window refuses to open; an opened one would wait
    // here for somebody to close it.
    QCOMPARE(out.exec(), int(QDialog::Rejected));
    TfrmFixData fix(db, services());
    QCOMPARE(fix.exec(), int(QDialog::Rejected));
    // Comparing the whole list also proves that each window showed the message exactly once.
    QCOMPARE(boxes.shown, QStringList(2, QStringLiteral("只有系统管理员或总经理可以使用该功能。")));
}

void TestTransferWindows::exportAndImport()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(fillContracts(db));
    kvtest::MessageBoxes boxes;
    QTemporaryDir dir;
    const QString target = dir.filePath("contracts.db");
    TfrmExport::setSaveFileChooser([&](QWidget *, const QString &) { return target; });

    TfrmExport out(db);
    out.show();
    QVERIFY(!out.addButton->isEnabled());
    QTest::mouseClick(button(out.kindButtons, "出口合同"), Qt::LeftButton);
    QTest::mouseClick(out.allButton, Qt::LeftButton);
    // E1 and E2 are listed; P1 is of another kind.
    QCOMPARE(out.sourceGrid->model()->rowCount(), 2);
    QCOMPARE(out.sourceGrid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("合同编号"));
    // Nothing is selected yet, so this click must only bring up the request to select something.
    QTest::mouseClick(out.addButton, Qt::LeftButton);
    QCOMPARE(boxes.shown.value(0), QStringLiteral("请选定要导出的数据"));
    clickRow(out.sourceGrid, 0);
    QTest::mouseClick(out.addButton, Qt::LeftButton);
    QCOMPARE(out.fileGrid->model()->rowCount(), 1);
    QTest::mouseClick(out.addAllButton, Qt::LeftButton); // E1 again and E2: no doubles
    QCOMPARE(out.fileGrid->model()->rowCount(), 2);
    // Only E1 has a detail row, and E1 was added twice by now: a count of 1 shows that its details
    // were not doubled either.
    QCOMPARE(count(out.fileDb(), "select count(*) from cdetails"), 1);
    // The second row has to be E2, because the import below looks for E1 in the saved file.
    clickRow(out.fileGrid, 1);
    QTest::mouseClick(out.removeButton, Qt::LeftButton);
    QCOMPARE(out.fileGrid->model()->rowCount(), 1);
    if (qEnvironmentVariableIsSet("KV_GRAB"))
        out.grab().save(QDir::temp().filePath("export.png"));
    QTest::mouseClick(out.exportButton, Qt::LeftButton);
    QCOMPARE(boxes.shown.last(), QStringLiteral("数据导出完成."));
    // An empty text means that the check has nothing to object to.
    QCOMPARE(checkExchangeFile(target), QString());

    // Into a fresh database of the same kind.
    QString why;
    auto other = kvtest::dbForRow(&why);
    QVERIFY(other);
    QVERIFY(createDb(*other));
    TfrmImport in(*other, target);
    in.show();
    QTest::mouseClick(button(in.kindButtons, "出口合同"), Qt::LeftButton);
    QCOMPARE(in.grid->model()->rowCount(), 1);
    in.grid->setFocus();
    // Ctrl+A selects all rows listed, here the single E1.
    QTest::keyClick(in.grid, Qt::Key_A, Qt::ControlModifier);
    QTest::mouseClick(in.importButton, Qt::LeftButton);
    QCOMPARE(boxes.shown.last(), QStringLiteral("已成功导入所选资料."));
    QCOMPARE(count(*other, "select count(*) from contract where cntr_id='E1'"), 1);
    // The detail row must travel with its contract, through the file and into the other database.
    QCOMPARE(count(*other, "select count(*) from cdetails where cntr_id='E1'"), 1);
    if (qEnvironmentVariableIsSet("KV_GRAB"))
        in.grab().save(QDir::temp().filePath("import.png"));

    // A target folder that cannot be written: the message names the file, no success.
    const QString blocked = dir.filePath("blocked");
    // A plain file takes the name that the next export needs as a folder. Opening "blocked/x.db"
    // then fails whatever rights the user running the test has.
    QFile block(blocked);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    TfrmExport::setSaveFileChooser([&](QWidget *, const QString &) { return blocked + "/x.db"; });
    QTest::mouseClick(out.exportButton, Qt::LeftButton);
    QVERIFY2(boxes.shown.last().contains("x.db") && boxes.shown.last() != QStringLiteral("数据导出完成."), qPrintable(boxes.shown.last()));
}

void TestTransferWindows::clearing()
{
    Db db = kvtest::sqliteDb();
    QVERIFY(createDb(db));
    QVERIFY(fillContracts(db));
    kvtest::MessageBoxes boxes;
    QTemporaryDir dir;
    QString backupTarget; // the save dialog cancelled first
    // backupTarget is captured by reference, so assigning it further down changes the chooser's
    // answer without setting a new one.
    TfrmExport::setSaveFileChooser([&](QWidget *, const QString &) { return backupTarget; });

    TfrmFixData fix(db, services());
    fix.show();
    // Checked and disabled together: the user cannot switch the backup off.
    QVERIFY(fix.backupBox->isChecked() && !fix.backupBox->isEnabled());
    QTest::mouseClick(fix.moduleBoxes[2], Qt::LeftButton); // 出口合同
    // Guards the index 2 used above: if the order of the modules changes, the test stops here
    // instead of clearing another module.
    QCOMPARE(fix.moduleBoxes[2]->text(), QStringLiteral("出口合同"));
    // Dates out of order first.
    fix.fromEdit->setFocus();
    QTest::keyClicks(fix.fromEdit, "20261231");
    QTest::keyClicks(fix.toEdit, "20260101");
    QTest::mouseClick(fix.okButton, Qt::LeftButton);
    QCOMPARE(boxes.shown.last(), QStringLiteral("日期错误！"));
    // keyClicks types into the text already there, so each field is emptied before its new date.
    fix.fromEdit->clear();
    QTest::keyClicks(fix.fromEdit, "20260101");
    fix.toEdit->clear();
    QTest::keyClicks(fix.toEdit, "20261231");
    QCOMPARE(fix.request().from, QDate(2026, 1, 1));

    QTest::mouseClick(fix.okButton, Qt::LeftButton); // backup cancelled: nothing goes
    QVERIFY(boxes.shown.last().contains("未清除任何数据"));
    QCOMPARE(count(db, "select count(*) from contract"), 3);

    backupTarget = dir.filePath("before.db");
    // The window is still open with the same module and dates, so this click repeats the request;
    // only the chooser's answer differs.
    QTest::mouseClick(fix.okButton, Qt::LeftButton);
    QVERIFY2(boxes.shown.last().startsWith("清除完毕"), qPrintable(boxes.shown.last()));
    // The question comes before the closing message, so it is looked up in the whole list and not
    // with last().
    QVERIFY(boxes.shown.contains(QStringLiteral("确认要清除选定模块中选定时间内数据？")));
    // Of the three contracts E1 and E2 are gone and P1 stays; the only detail row belonged to E1,
    // which leaves 0.
    QCOMPARE(count(db, "select count(*) from contract"), 1);
    QCOMPARE(count(db, "select count(*) from cdetails"), 0);
    QVERIFY(QFile::exists(backupTarget));
    if (qEnvironmentVariableIsSet("KV_GRAB"))
        fix.grab().save(QDir::temp().filePath("fixdata.png"));

    // 错误数据: the count first, then only the cost.
    QVERIFY(db.exec("update contract set cost = -3, usdamt1 = -4"));
    QTest::mouseClick(fix.faultyBox, Qt::LeftButton);
    QTest::mouseClick(fix.okButton, Qt::LeftButton);
    QVERIFY(boxes.shown.contains(QStringLiteral("共有 1 条成本为负数的合同，要把成本改为0吗？")));
    QCOMPARE(boxes.shown.last(), QStringLiteral("处理完成"));
    QCOMPARE(db.scalar("select cost from contract").toDouble(), 0.0);
    QCOMPARE(db.scalar("select usdamt1 from contract").toDouble(), -4.0);
}

QTEST_MAIN(TestTransferWindows)
#include "test_transferwindows.moc"
