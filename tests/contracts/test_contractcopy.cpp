// The contract editor's copy and column commands, driven as a user drives them: each contract
// reads the config.ini section of its own kind at activation, "自定义设置列" writes that section
// only and applies to the window, and "合同转抄" copies an approved contract that the window
// then shows unapproved.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/export/kind.h"
#include "data/session.h"
#include "forms/columnsettings.h"
#include "forms/linegrid.h"
#include "lists/doccopy.h"
#include "platform/ini/gbkini.h"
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
using namespace kv::contracts;
using C = ContractCommand;

namespace {

// 张三 may change export and import contracts: EXP-1 (approved) and IMP-1, a line each.
bool fill(const Db &db)
{
    // Inserts a contract and its single line under the same number. The line's colour and quantity
    // are the columns that the tests hide and show.
    auto contract = [&](const char *no, const char *type, const char *zt) {
        return kvtest::insert(db, QStringLiteral("contract"),
                              {{"cntr_id", QString::fromUtf8(no)}, {"cntr_type", QString::fromUtf8(type)}, {"zt", QString::fromUtf8(zt)},
                               {"salesman", "张三"}, {"depart", "业务一部"}, {"curency", "USD"}, {"prcsize", 2}, {"paixv", "序号"},
                               {"metric", "公制"}, {"cust_id", "C1"}})
            && kvtest::insert(db, QStringLiteral("cdetails"),
                              {{"cntr_id", QString::fromUtf8(no)}, {"item", 1}, {"gsitem", "G1"}, {"quantity", 10}, {"unitprice", 2.0},
                               {"color", "RED"}});
    };
    // The chain stops at the first insert that fails, so fill returns true only when the persons,
    // the permits and both contracts are in place.
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"进口合同", 14, 12, true, "全部"}})
        && contract("EXP-1", "出口合同", "已审批") && contract("IMP-1", "进口合同", "未审批");
}

// The request names no contract kind, so the same call opens EXP-1 and IMP-1, and the window has
// to find the kind from the contract.
TfrmContractEdit *openContract(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 4;
    r.key = no;
    return TfrmContractEdit::open(r);
}


// Turns a column's key into its index in contractColumnKeys, which the column dialog's chosen()
// and setChosen() take as the row. An unknown key gives -1, which is not a valid index for either.
int keyRow(const QString &key)
{
    const forms::ColumnKeys &keys = forms::contractColumnKeys();
    for (int i = 0; i < keys.size(); ++i)
        if (keys.at(i).key == key)
            return i;
    return -1;
}

} // namespace

class TestContractCopy : public QObject {
    Q_OBJECT
    QString home_;

private slots:
    void initTestCase()
    {
        installKinds();
        home_ = kvtest::tempHome();
        // Set before any window opens, so that the program reads the same config.ini that the
        // tests write and check.
        qputenv("KORVALIS_HOME", home_.toUtf8());
    }
    void init()
    {
        kvtest::startSession();
        kvtest::grant(Right::xiaoshou);
        kvtest::grant(Right::caigou);
        // Removed before each run, since columnsByKind leaves a file behind and its first checks
        // need the defaults that apply without one.
        QFile::remove(QDir(home_).filePath(QStringLiteral("config.ini")));
    }
    // A failed check returns from the test at once, so the window is closed here and not only at
    // the end of the test body.
    void cleanup() { kvtest::closeQuietly(TfrmContractEdit::instance()); }

    void columnsByKind_data() { kvtest::addDbKinds(); }
    void columnsByKind()
    {
        KV_WINDOW_ENV(env, fill);
        Q_UNUSED(env)
        const QString file = QDir(home_).filePath(QStringLiteral("config.ini"));
        // Without the file the expected purchase price is the one listed column hidden.
        TfrmContractEdit *ed = openContract(QStringLiteral("EXP-1"));
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        forms::LineGrid *grid = ed->lineGrid();
        QVERIFY(!grid->isColumnVisible(QStringLiteral("yjcgdj")));
        QVERIFY(grid->isColumnVisible(QStringLiteral("color")));
        kvtest::closeQuietly(ed);

        // The two sections disagree on the colour, 0 for import and 1 for export, so reading the
        // wrong one would show up in the checks below.
        QVERIFY(ini::writeGbkText(file, QStringLiteral("[进口合同]\r\n颜色=0\r\n[出口合同]\r\n颜色=1\r\n")));
        ed = openContract(QStringLiteral("IMP-1"));
        QVERIFY(ed);
        grid = ed->lineGrid();
        QVERIFY(!grid->isColumnVisible(QStringLiteral("color")));

        // Registered before the command is triggered, because the dialog is modal and trigger()
        // does not come back until it is closed.
        kvtest::whenModal<forms::TfrmCol>([&](forms::TfrmCol *d) {
            QCOMPARE(d->table->rowCount(), 40);
            // The dialog has to start from the file: the colour is unticked because the import
            // section holds 0.
            QVERIFY(!d->chosen().at(keyRow(QStringLiteral("颜色"))));
            d->setChosen(keyRow(QStringLiteral("数量")), false);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        ed->commandAction(int(C::Columns))->trigger();
        // The same window is checked without reopening it, so the choice must reach the open grid
        // at once.
        QVERIFY(!grid->isColumnVisible(QStringLiteral("quantity")));
        ini::GbkIni ini;
        QVERIFY(ini.load(file));
        // A missing key becomes an empty string here and fails the comparison, instead of reading
        // an empty optional.
        QCOMPARE(ini.value(QStringLiteral("进口合同"), QStringLiteral("数量")).value_or(QString()), QStringLiteral("0"));
        // The export contracts keep their own section.
        QVERIFY(!ini.value(QStringLiteral("出口合同"), QStringLiteral("数量")));
        kvtest::closeQuietly(ed);

        // The export section says 1 for the colour and nothing about the quantity, so both must be
        // visible even though the import contracts now hide them.
        ed = openContract(QStringLiteral("EXP-1"));
        QVERIFY(ed);
        QVERIFY(ed->lineGrid()->isColumnVisible(QStringLiteral("color")));
        QVERIFY(ed->lineGrid()->isColumnVisible(QStringLiteral("quantity")));
    }

    void copiesFromTheEditor_data() { kvtest::addDbKinds(); }
    void copiesFromTheEditor()
    {
        KV_WINDOW_ENV(env, fill);
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("EXP-1"));
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // EXP-1 is approved and therefore opens read-only; copying has to work from that state.
        QVERIFY(ed->isReadOnly());
        kvtest::whenModal<lists::TfrmDoc_copy>([&](lists::TfrmDoc_copy *d) {
            QCOMPARE(d->sourceLabel->text(), QStringLiteral("原合同号"));
            QCOMPARE(d->numberLabel->text(), QStringLiteral("新合同号"));
            QCOMPARE(d->sourceEdit->text(), QStringLiteral("EXP-1"));
            d->numberEdit->clear();
            // Typed in lower case on purpose: "imp-1" must be refused as a duplicate of IMP-1. The
            // dialog must also stay open afterwards, as the second number is typed into it.
            QTest::keyClicks(d->numberEdit, QStringLiteral("imp-1"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            d->numberEdit->clear();
            QTest::keyClicks(d->numberEdit, QStringLiteral("exp-2"));
            // Return and the click on OK follow each other, yet only one success message is
            // expected, so the two together must copy just once.
            QTest::keyClick(d->numberEdit, Qt::Key_Return);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        ed->commandAction(int(C::CopyContract))->trigger();
        // The whole list is compared, so an extra message, a missing one or a different order
        // fails the test.
        QCOMPARE(boxes.shown, (QStringList{QStringLiteral("新合同号重复，请更换。"), QStringLiteral("转抄成功")}));
        // The number was typed as "exp-2" and is expected in capitals, in the window that showed
        // EXP-1 before.
        QCOMPARE(ed->number(), QStringLiteral("EXP-2"));
        QVERIFY(!ed->isReadOnly());
        // The source has one line, so exactly one must arrive under the new number.
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from cdetails where cntr_id='EXP-2'")), 1);
        QCOMPARE(kvtest::firstValue(env->db, QStringLiteral("select zt from contract where cntr_id='EXP-2'")).toString(),
                 QStringLiteral("未审批"));
    }
};

QTEST_MAIN(TestContractCopy)
#include "test_contractcopy.moc"
