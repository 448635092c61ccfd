// Line-grid column settings: what a section of config.ini says for a key (missing file,
// section or key, non-integers, the three columns hidden by default), writing one section
// while keeping the rest of the GBK file, columns found by identity wherever they stand, a
// file that cannot be written, and the dialog driven through its ticks.
#include "data/engine/dataset.h"
#include "forms/columnsettings.h"
#include "forms/linegrid.h"
#include "platform/ini/gbkini.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kv;
using namespace kv::forms;

namespace {

const ColumnKeys &keysNamed(const QString &name)
{
    if (name == QStringLiteral("quotation"))
        return quotationColumnKeys();
    if (name == QStringLiteral("inquiry"))
        return inquiryColumnKeys();
    if (name == QStringLiteral("contract"))
        return contractColumnKeys();
    if (name == QStringLiteral("purchase"))
        return purchaseColumnKeys();
    return documentColumnKeys();
}

int indexOf(const ColumnKeys &keys, const QString &key)
{
    for (int i = 0; i < keys.size(); ++i)
        if (keys.at(i).key == key)
            return i;
    return -1;
}

// A file in a folder of its own; "<none>": no file at all.
QString fileWith(const QString &content)
{
    const QString path = QDir(kvtest::tempHome()).filePath(QStringLiteral("config.ini"));
    if (content != QStringLiteral("<none>") && !ini::writeGbkText(path, content))
        return {};
    return path;
}

QString gbkText(const QString &path)
{
    QString text;
    ini::readGbkText(path, &text);
    return text;
}

} // namespace

class TestColumnSettings : public QObject {
    Q_OBJECT

private slots:
    void keyListsHaveTheirLengths()
    {
        QCOMPARE(quotationColumnKeys().size(), 31);
        QCOMPARE(inquiryColumnKeys().size(), 29);
        QCOMPARE(contractColumnKeys().size(), 40);
        QCOMPARE(purchaseColumnKeys().size(), 38);
        QCOMPARE(documentColumnKeys().size(), 43);
        QCOMPARE(documentViewColumnKeys().size(), 32);
        // In the inquiry's list the unit comes before the order quantity.
        QCOMPARE(inquiryColumnKeys().at(9).key, QStringLiteral("单位"));
        QCOMPARE(inquiryColumnKeys().at(10).key, QStringLiteral("起订数量"));
    }

    void readsKey_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("shown");
        const QString quote = QStringLiteral("[报价]\r\n金额=0\r\n颜色=2\r\n备注=x\r\n长 = 0 \r\n");
        QTest::newRow("no file: a column shows") << "<none>" << "出口合同" << "contract" << "出口单价" << true;
        QTest::newRow("no file: 预计采购单价 hidden") << "<none>" << "出口合同" << "contract" << "预计采购单价" << false;
        QTest::newRow("no file: 出口金额 hidden") << "<none>" << "委托加工合同" << "purchase" << "出口金额" << false;
        QTest::newRow("no file: 颜色 hidden") << "<none>" << "单证" << "document" << "颜色" << false;
        QTest::newRow("no section") << quote << "询价" << "inquiry" << "金额" << true;
        QTest::newRow("no key") << quote << "报价" << "quotation" << "序号" << true;
        QTest::newRow("0") << quote << "报价" << "quotation" << "金额" << false;
        QTest::newRow("2") << quote << "报价" << "quotation" << "颜色" << true;
        QTest::newRow("x takes the default") << quote << "报价" << "quotation" << "备注" << true;
        QTest::newRow("blanks around") << quote << "报价" << "quotation" << "长" << false;
        QTest::newRow("1 over a hidden default") << QStringLiteral("[单证]\r\n颜色=1\r\n") << "单证" << "document" << "颜色" << true;
        QTest::newRow("x over a hidden default") << QStringLiteral("[单证]\r\n颜色=x\r\n") << "单证" << "document" << "颜色" << false;
    }

    void readsKey()
    {
        QFETCH(QString, content);
        QFETCH(QString, section);
        QFETCH(QString, list);
        QFETCH(QString, key);
        QFETCH(bool, shown);
        const QString path = fileWith(content);
        QVERIFY(!path.isEmpty());
        const ColumnKeys &keys = keysNamed(list);
        const int i = indexOf(keys, key);
        QVERIFY2(i >= 0, qPrintable(key));
        const QList<bool> read = readColumnSettings(path, section, keys);
        QCOMPARE(read.size(), keys.size());
        QCOMPARE(read.at(i), shown);
    }

    // Writing a contract kind's section writes every key of that section only; other sections,
    // keys and comments stay, and the file stays GBK.
    void writesOneSection()
    {
        const QString path = fileWith(QStringLiteral("; 列设置\r\n[出口合同]\r\n金额=0\r\n[形式发票]\r\n颜色=0\r\n[excel]\r\n宽=3\r\n"));
        const ColumnKeys &keys = contractColumnKeys();
        QList<bool> shown = readColumnSettings(path, QStringLiteral("进口合同"), keys);
        shown[indexOf(keys, QStringLiteral("颜色"))] = false;
        QString error;
        QVERIFY2(writeColumnSettings(path, QStringLiteral("进口合同"), keys, shown, &error), qPrintable(error));

        QCOMPARE(readColumnSettings(path, QStringLiteral("进口合同"), keys), shown);
        // The other kinds keep their own choices.
        QVERIFY(!readColumnSettings(path, QStringLiteral("出口合同"), keys).at(indexOf(keys, QStringLiteral("金额"))));
        QVERIFY(readColumnSettings(path, QStringLiteral("出口合同"), keys).at(indexOf(keys, QStringLiteral("颜色"))));
        QVERIFY(!readColumnSettings(path, QStringLiteral("形式发票"), keys).at(indexOf(keys, QStringLiteral("颜色"))));
        ini::GbkIni ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.value(QStringLiteral("excel"), QStringLiteral("宽")).value_or(QString()), QStringLiteral("3"));
        // Every key of the section is written, the unchanged ones too; the hidden default as 0.
        QCOMPARE(ini.value(QStringLiteral("进口合同"), QStringLiteral("序号")).value_or(QString()), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("进口合同"), QStringLiteral("预计采购单价")).value_or(QString()), QStringLiteral("0"));
        const QString text = gbkText(path);
        QVERIFY(text.startsWith(QStringLiteral("; 列设置")));
        QCOMPARE(text.count(QStringLiteral("[进口合同]")), 1);
        QCOMPARE(text.count(QStringLiteral("制作要求=")), 1);
    }

    // Keys find their columns by field or objectName, wherever the columns stand; columns
    // that no key names are left as they are.
    void appliesByIdentity()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(QStringLiteral("create table l (id integer primary key, item int, unit text, mod real, yjghamt real)")));
        Dataset ds(db, QStringLiteral("l"));
        ds.setSql(QStringLiteral("select * from l"));
        QVERIFY(ds.open());
        LineGrid grid;
        grid.setColumns(&ds, {
            {.field = QStringLiteral("yjghamt"), .caption = QStringLiteral("预计采购金额")},
            {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .objectName = QStringLiteral("unit_e")},
            {.field = QStringLiteral("item"), .caption = QStringLiteral("序号")},
            {.field = QStringLiteral("mod"), .caption = QStringLiteral("起订数量")},
        });
        grid.setColumnVisible(QStringLiteral("yjghamt"), false);
        const QString path = fileWith(QStringLiteral("[询价]\r\n单位=0\r\n"));
        ColumnSettings settings(inquiryColumnKeys());
        settings.read(QStringLiteral("询价"), path);
        settings.apply(grid);
        QVERIFY(!grid.isColumnVisible(QStringLiteral("unit")));
        QVERIFY(grid.isColumnVisible(QStringLiteral("mod")));
        QVERIFY(grid.isColumnVisible(QStringLiteral("item")));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("yjghamt")));
        grid.setColumnVisible(QStringLiteral("yjghamt"), true);
        settings.apply(grid);
        QVERIFY(grid.isColumnVisible(QStringLiteral("yjghamt")));
    }

    // The dialog: its rows are what the opener applied; "确定" writes the section; a file that
    // cannot be written keeps the dialog open and the file as it was.
    void dialogWritesAndApplies_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("written") << true;
        QTest::newRow("cannot be written") << false;
    }

    void dialogWritesAndApplies()
    {
        QFETCH(bool, writable);
        const QString home = kvtest::tempHome();
        const QString path = QDir(home).filePath(QStringLiteral("config.ini"));
        // A folder where the file should be: it can be neither read nor replaced.
        if (!writable)
            QVERIFY(QDir(home).mkdir(QStringLiteral("config.ini")));
        ColumnSettings settings(quotationColumnKeys());
        settings.read(QStringLiteral("报价"), path);

        kvtest::MessageBoxes boxes;
        TfrmCol dialog(settings);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("自定义列显示"));
        QCOMPARE(dialog.table->rowCount(), 31);
        QCOMPARE(dialog.table->horizontalHeaderItem(1)->text(), QStringLiteral("显示"));
        const int amount = indexOf(quotationColumnKeys(), QStringLiteral("金额"));
        QCOMPARE(dialog.table->item(amount, 0)->text(), QStringLiteral("金额"));
        QVERIFY(dialog.chosen().at(amount));
        QCOMPARE(dialog.table->item(amount, 1)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("显示 金额"));
        // Untick 金额 from the keyboard: to its row, then the space bar.
        dialog.table->setFocus();
        dialog.table->setCurrentCell(0, 1);
        for (int r = 0; r < amount; ++r)
            QTest::keyClick(dialog.table, Qt::Key_Down);
        QTest::keyClick(dialog.table, Qt::Key_Space);
        QVERIFY(!dialog.chosen().at(amount));
        kvtest::shoot(&dialog, QStringLiteral("tfrmcol"));

        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        if (writable) {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(boxes.shown.isEmpty());
            QVERIFY(!readColumnSettings(path, QStringLiteral("报价"), quotationColumnKeys()).at(amount));
        } else {
            QVERIFY(dialog.isVisible());
            QCOMPARE(boxes.shown.size(), 1);
            QVERIFY2(boxes.shown.first().contains(QStringLiteral("config.ini")), qPrintable(boxes.shown.first()));
            QVERIFY(QFileInfo(path).isDir());
            dialog.reject();
        }
    }
};

QTEST_MAIN(TestColumnSettings)
#include "test_columnsettings.moc"
