// Document lines from a worksheet as users meet them: the column map's letters, the slots by
// document kind, the checks of "导入" and their messages, and on both databases rows of small
// .xlsx and .xls workbooks imported through the chooser's "Excel表格" into an export contract
// (numbered after its lines, converted by field, logged cell by cell, pending until the save)
// and a shipping document (its own slots); a damaged workbook and a cancel append nothing.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/linegrid.h"
#include "linesources/datachoice.h"
#include "linesources/excellines.h"
#include "linesources/excelwindow.h"
#include "linesources/install.h"
#include "lists/recordcommands.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/kind.h"
#include "support/messageboxes.h"
#include "support/linechooser.h"
#include "support/modaldialog.h"
#include "support/testdb.h"
#include "support/windowenv.h"
#include "support/xlsfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

using namespace kv;
using namespace kv::linesources;

namespace {

using M = QVariantMap;
using kvtest::insert;

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// An export contract K-X of 张三 with lines 1 to 5; a shipping document D-X with one line.
bool fill(const Db &db)
{
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"已托运单证", 19, 18, true, "全部"}})
        || !insert(db, QStringLiteral("customer"), {{"cust_id", "C1"}, {"customer", "C1 Trading Ltd"}, {"fenlei", "客户"}}))
        return false;
    if (!insert(db, QStringLiteral("contract"), {{"cntr_id", "K-X"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"salesman", "张三"},
                                                 {"depart", "业务一部"}, {"zt", "未审批"}, {"curency", "USD"}}))
        return false;
    for (int i = 1; i <= 5; ++i)
        if (!insert(db, QStringLiteral("cdetails"), {{"cntr_id", "K-X"}, {"item", i}, {"gsitem", QStringLiteral("OLD%1").arg(i)}, {"quantity", 1}}))
            return false;
    return insert(db, QStringLiteral("document"), {{"invoice_id", "D-X"}, {"salesman", "张三"}, {"depart", "业务一部"}, {"zt", "未审核"},
                                                   {"metric", "公制"}, {"paixv", "序号"}, {"prcsize", 2}, {"cust_id", "C1"}, {"totalamt", 0}})
        && insert(db, QStringLiteral("details"), {{"invoice_id", "D-X"}, {"item", 1}, {"gsitem", "OWN"}, {"quantity", 1}});
}

#define EXCEL_ENV(var) KV_WINDOW_ENV(var, fill)

// The column map: slot (1 to 24) → letters; every other slot empty.
bool setMap(const Db &db, const QMap<int, QString> &letters)
{
    if (!exec(db, QStringLiteral("update excel set lihao=null")))
        return false;
    DbError err;
    auto q = db.exec(QStringLiteral("select id from excel order by id"), {}, &err);
    QVariantList ids;
    while (q && q->next())
        ids << q->value(0);
    for (auto it = letters.cbegin(); it != letters.cend(); ++it)
        if (it.key() > ids.size() || !exec(db, QStringLiteral("update excel set lihao=:l where id=:id"), {{"l", it.value()}, {"id", ids.at(it.key() - 1)}}))
            return false;
    return true;
}

// A workbook of four rows below a title row: row 2 a full line with a date in E, row 3
// empty, row 4 with a quantity that is no number, row 5 another full line.
QString writeXlsx(const QString &path)
{
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(ws, 0, 0, "公司货号", nullptr);
    worksheet_write_string(ws, 1, 0, "G1", nullptr);
    worksheet_write_number(ws, 1, 1, 120, nullptr);
    worksheet_write_number(ws, 1, 2, 2.5, nullptr);
    worksheet_write_string(ws, 1, 3, "毛绒熊", nullptr);
    lxw_datetime when = {2026, 3, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 4, &when, date);
    worksheet_write_string(ws, 3, 0, "G3", nullptr);
    worksheet_write_string(ws, 3, 1, "many", nullptr);
    worksheet_write_string(ws, 4, 0, "G4", nullptr);
    worksheet_write_string(ws, 4, 1, "1,000", nullptr); // a number typed as text
    worksheet_write_number(ws, 4, 2, 3, nullptr);
    workbook_close(wb);
    return path;
}

struct ImportRun {
    QString file;
    int first = 2, last = 2;
    bool cancel = false;
};
struct ImportSeen {
    QStringList log;
    QString status;
    int currentPage = -1;
};

// In the open window: the file typed, the rows set, "导入" clicked, what it shows read, closed.
void runImport(TfrmExcel *w, const ImportRun &run, ImportSeen *seen)
{
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::keyClicks(w->fileEdit(), run.file);
    w->lastRowSpin()->setValue(run.last);
    w->firstRowSpin()->setValue(run.first);
    if (run.cancel)
        w->setRowHook([w](int done) {
            if (done == 1)
                w->cancelButton()->click();
        });
    QTest::mouseClick(w->importButton(), Qt::LeftButton);
    seen->log = w->logMemo()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    seen->status = w->statusBar()->text();
    seen->currentPage = w->pages()->currentIndex();
    QTest::mouseClick(w->closeButton(), Qt::LeftButton);
}

// Runs the editor's command and answers the chooser's "Excel表格" and the window.
void importThroughChooser(const std::function<void()> &command, const ImportRun &run, ImportSeen *seen)
{
    kvtest::answerChooser<TfrmExcel>(LineSource::Excel, [run, seen](TfrmExcel *w) { runImport(w, run, seen); });
    command();
}

QStringList contractLines(const Db &db)
{
    QStringList out;
    DbError err;
    auto q = db.exec(QStringLiteral("select item, gsitem, quantity, unitprice, commodity_c, order_id from cdetails where cntr_id='K-X' and item>5"
                                    " order by item"), {}, &err);
    while (q && q->next())
        out << QStringLiteral("%1:%2:%3:%4:%5:%6").arg(q->value(0).toDouble()).arg(q->value(1).toString()).arg(q->value(2).toDouble())
                   .arg(q->value(3).toDouble()).arg(q->value(4).toString(), q->value(5).toString());
    return out;
}

} // namespace

class TestExcelLines : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        installKinds();
        installLineSources();
    }
    void init()
    {
        kvtest::startSession();
        kvtest::grant(Right::xiaoshou);
    }
    void cleanup()
    {
        kvtest::closeQuietly(contracts::TfrmContractEdit::instance());
        kvtest::closeQuietly(shipping::TfrmDocument1::instance());
    }

    void mapLetters_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("column");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("A") << "A" << 1;
        QTest::newRow("lower case") << "ab" << 28; // 26 + 2
        QTest::newRow("AB") << "AB" << 28;
        QTest::newRow("ZZ, the last") << "ZZ" << 702; // 26 × 26 + 26
        QTest::newRow("three letters") << "AAA" << 0;
        QTest::newRow("a digit") << "A1" << 0;
    }
    void mapLetters()
    {
        QFETCH(QString, letters);
        QFETCH(int, column);
        QCOMPARE(excelMapColumn(letters), column);
    }

    // Slots (from 1) × kind → the fields written.
    void slotFields_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("2, contract") << 2 << 4 << QStringList{QStringLiteral("khitem")};
        QTest::newRow("2, shipping") << 2 << 18 << QStringList{QStringLiteral("客户货号")};
        QTest::newRow("6, quotation") << 6 << 2 << QStringList{QStringLiteral("MOD")};
        QTest::newRow("6, shipping") << 6 << 19 << QStringList{QStringLiteral("quantity")};
        QTest::newRow("10, contract") << 10 << 5 << QStringList{QStringLiteral("gcitem")};
        QTest::newRow("10, shipping: skipped") << 10 << 18 << QStringList{};
        QTest::newRow("11, shipping: two fields") << 11 << 19 << QStringList{QStringLiteral("description_c"), QStringLiteral("commodity_c")};
        QTest::newRow("12, shipping") << 12 << 18 << QStringList{QStringLiteral("中文品名描述")};
        QTest::newRow("13, shipping: skipped") << 13 << 19 << QStringList{};
        QTest::newRow("14, shipping: skipped") << 14 << 18 << QStringList{};
        QTest::newRow("22") << 22 << 4 << QStringList{QStringLiteral("报关单价")};
        QTest::newRow("25: none") << 25 << 4 << QStringList{};
    }
    void slotFields()
    {
        QFETCH(int, slot);
        QFETCH(int, kind);
        QFETCH(QStringList, fields);
        QCOMPARE(excelSlotFields(slot - 1, kind), fields);
    }

    // The checks in their order, and a damaged workbook: said, nothing appended, the column
    // letters typed into the grid stored at once in upper case.
    void checks_data() { kvtest::addDbKinds(); }
    void checks()
    {
        EXCEL_ENV(env);
        const Db &db = env->db;
        QVERIFY(setMap(db, {{1, "A"}}));
        Dataset lines(db);
        lines.setSql(QStringLiteral("select * from cdetails where cntr_id='K-X'"));
        QVERIFY(lines.open());
        auto target = std::make_shared<LineTarget>(4, &lines, [] { return LineTarget::Document{QStringLiteral("K-X"), {}, {}, {}}; });
        kvtest::MessageBoxes boxes;
        TfrmExcel w(db, target);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.pages()->tabText(0), QStringLiteral("设置字段"));
        QCOMPARE(w.pages()->tabText(1), QStringLiteral("导出记录"));
        kvtest::shoot(&w, QStringLiteral("excel"));
        // The second slot's letters typed into the grid.
        QTableView *grid = w.mapGrid();
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = grid->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTest::keyClick(editor, Qt::Key_Return); // the delegate commits on the next turn of the event loop
        QTRY_COMPARE(one(db, QStringLiteral("select lihao from excel where id=(select min(id) from excel where id>(select min(id) from excel))")).toString(),
                 QStringLiteral("AB"));
        w.firstRowSpin()->setValue(5);
        w.lastRowSpin()->setValue(4);
        QTest::mouseClick(w.importButton(), Qt::LeftButton);
        QCOMPARE(boxes.shown.last(), QStringLiteral("起始行号不能大于末尾行号"));
        w.firstRowSpin()->setValue(2);
        QTest::mouseClick(w.importButton(), Qt::LeftButton);
        QCOMPARE(boxes.shown.last(), QStringLiteral("请先输入EXCEL文件名"));
        const QString missing = dir_.filePath(QStringLiteral("没有.xlsx"));
        w.fileEdit()->setText(missing); // typed keys are ASCII only in QTest
        QTest::mouseClick(w.importButton(), Qt::LeftButton);
        QCOMPARE(boxes.shown.last(), QStringLiteral("文件") + missing + QStringLiteral("不存在."));
        const QString damaged = dir_.filePath(QStringLiteral("damaged.xlsx"));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 this is no workbook");
        f.close();
        w.fileEdit()->setText(damaged);
        QTest::mouseClick(w.importButton(), Qt::LeftButton);
        QVERIFY(boxes.shown.last().startsWith(QStringLiteral("EXCEL文件有错，打不开文件。\n")));
        QVERIFY(boxes.shown.last().size() > QStringLiteral("EXCEL文件有错，打不开文件。\n").size()); // the reader's cause
        QCOMPARE(lines.recordCount(), 5);
        QVERIFY(setMap(db, {}));
    }

    // Rows 2 to 5 into the contract with lines 1 to 5: numbered 6 to 9, the empty row a line
    // of its own, a quantity that is no number logged as an error (the rest of its row kept),
    // a number typed as text and a date into a text field converted; held until the save.
    void intoContract_data() { kvtest::addDbKinds(); }
    void intoContract()
    {
        EXCEL_ENV(env);
        const Db &db = env->db;
        // gsitem A, order_id E, commodity_c D, quantity B, unitprice C.
        QVERIFY(setMap(db, {{1, "A"}, {3, "E"}, {6, "B"}, {8, "C"}, {12, "D"}}));
        const QString book = writeXlsx(dir_.filePath(QStringLiteral("lines.xlsx")));
        kvtest::MessageBoxes boxes;
        auto *ed = kvtest::openEditorOf<contracts::TfrmContractEdit>(4, QStringLiteral("K-X"));
        QVERIFY(ed);
        ImportSeen seen;
        importThroughChooser([ed] { ed->runCommand(int(contracts::ContractCommand::DataChoice)); }, {book, 2, 5}, &seen);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(seen.currentPage, 1);
        QCOMPARE(seen.status, QStringLiteral("4/4"));
        QCOMPARE(seen.log.size(), 4 * 5 + 1);
        QCOMPARE(seen.log.first(), QStringLiteral("EXCEL中第2行第1列OK."));
        QVERIFY(seen.log.contains(QStringLiteral("EXCEL中第4行第2列错误.")));
        QVERIFY(seen.log.contains(QStringLiteral("EXCEL中第3行第2列OK."))); // empty: nothing to convert
        QCOMPARE(seen.log.last(), QStringLiteral("导入完成."));
        QVERIFY(contractLines(db).isEmpty()); // held
        QVERIFY(ed->save());
        QCOMPARE(contractLines(db), (QStringList{QStringLiteral("6:G1:120:2.5:毛绒熊:2026-03-01"), QStringLiteral("7::0:0::"),
                                                 QStringLiteral("8:G3:0:0::"), QStringLiteral("9:G4:1000:3::")}));
        // The contract line's amount by the line rule: 120 × 2.5.
        QCOMPARE(one(db, QStringLiteral("select amount from cdetails where cntr_id='K-X' and item=6")).toDouble(), 300.0);
        QVERIFY(setMap(db, {}));
    }

    // F = T imports one row (1/1); with every letter empty a row is a line with only the
    // document's number and its item; the discard drops it. A cancel appends nothing.
    void oneRowEmptyMapAndCancel_data() { kvtest::addDbKinds(); }
    void oneRowEmptyMapAndCancel()
    {
        EXCEL_ENV(env);
        const Db &db = env->db;
        QVERIFY(setMap(db, {}));
        const QString book = writeXlsx(dir_.filePath(QStringLiteral("one.xlsx")));
        QVERIFY(insert(db, QStringLiteral("contract"), {{"cntr_id", "K-Y"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"salesman", "张三"},
                                                        {"depart", "业务一部"}, {"zt", "未审批"}, {"curency", "USD"}}));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(insert(db, QStringLiteral("cdetails"), {{"cntr_id", "K-Y"}, {"item", i}, {"gsitem", QStringLiteral("Y%1").arg(i)}, {"quantity", 1}}));
        kvtest::MessageBoxes boxes;
        auto *ed = kvtest::openEditorOf<contracts::TfrmContractEdit>(4, QStringLiteral("K-Y"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        const auto command = [ed] { ed->runCommand(int(contracts::ContractCommand::DataChoice)); };
        ImportSeen seen;
        importThroughChooser(command, {book, 3, 3}, &seen);
        QCOMPARE(seen.status, QStringLiteral("1/1"));
        QCOMPARE(seen.log, QStringList{QStringLiteral("导入完成.")});
        QCOMPARE(lines->recordCount(), 6);
        lines->last();
        QCOMPARE(lines->num(QStringLiteral("item")), 6.0);
        QCOMPARE(lines->str(QStringLiteral("cntr_id")), QStringLiteral("K-Y"));
        QVERIFY(lines->str(QStringLiteral("gsitem")).isEmpty());
        ed->discard();
        QCOMPARE(lines->recordCount(), 5);
        QVERIFY(!ed->isDirty());
        // Cancelled after the first of four rows.
        QVERIFY(setMap(db, {{1, "A"}}));
        importThroughChooser(command, {book, 2, 5, true}, &seen);
        QCOMPARE(lines->recordCount(), 5);
        QVERIFY(!lines->hasPendingChanges());
        QCOMPARE(seen.status, QStringLiteral("导入已取消，没有导入任何明细。"));
        QVERIFY(setMap(db, {}));
    }

    // A shipping document from an .xls (its first sheet, said in the log): slot 2 into
    // 客户货号, 11 into both Chinese names, 12 into 中文品名描述, 10 and 13 ignored.
    void intoShippingFromXls_data() { kvtest::addDbKinds(); }
    void intoShippingFromXls()
    {
        EXCEL_ENV(env);
        const Db &db = env->db;
        QVERIFY(setMap(db, {{1, "A"}, {2, "B"}, {10, "C"}, {11, "D"}, {12, "E"}, {13, "F"}}));
        kv::test::XlsFixture x;
        auto &sheet = x.addSheet(QStringLiteral("明细"));
        const QStringList row{QStringLiteral("G7"), QStringLiteral("K-7"), QStringLiteral("F-7"), QStringLiteral("玩具熊"), QStringLiteral("毛绒熊"),
                              QStringLiteral("12")};
        for (int c = 0; c < row.size(); ++c)
            sheet.cells[{2, c + 1}] = row.at(c);
        x.addSheet(QStringLiteral("其他")).cells[{2, 1}] = QStringLiteral("NOT");
        const QString book = dir_.filePath(QStringLiteral("lines.xls"));
        QVERIFY(x.save(book));
        kvtest::MessageBoxes boxes;
        auto *ed = kvtest::openEditorOf<shipping::TfrmDocument1>(18, QStringLiteral("D-X"));
        QVERIFY(ed);
        ImportSeen seen;
        importThroughChooser([ed] { ed->runCommand(int(shipping::Command::ImportFromModules)); }, {book, 2, 2}, &seen);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!seen.log.isEmpty());
        QVERIFY2(seen.log.first().contains(QStringLiteral("第一")) || seen.log.first().contains(QStringLiteral("明细")), qPrintable(seen.log.first()));
        QVERIFY(!seen.log.join(QLatin1Char('|')).contains(QStringLiteral("第3列")));
        QVERIFY(!seen.log.join(QLatin1Char('|')).contains(QStringLiteral("第6列")));
        QVERIFY(ed->save());
        DbError err;
        auto q = db.exec(QStringLiteral("select item, gsitem, 客户货号, description_c, commodity_c, 中文品名描述 from details where invoice_id='D-X' and item=2"),
                         {}, &err);
        QVERIFY2(q && q->next(), qPrintable(err.message));
        QCOMPARE(q->value(1).toString(), QStringLiteral("G7"));
        QCOMPARE(q->value(2).toString(), QStringLiteral("K-7"));
        QCOMPARE(q->value(3).toString(), QStringLiteral("玩具熊"));
        QCOMPARE(q->value(4).toString(), QStringLiteral("玩具熊"));
        QCOMPARE(q->value(5).toString(), QStringLiteral("毛绒熊"));
        QVERIFY(setMap(db, {}));
    }
};

QTEST_MAIN(TestExcelLines)
#include "test_excellines.moc"
