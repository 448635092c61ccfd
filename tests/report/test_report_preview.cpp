// The preview window, the report viewer and the template editor, offscreen.
#include "reporttestdata.h"

#include "platform/report/reportpreview.h"
#include "platform/report/templateeditor.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace kv::report;
using namespace kv::report::testdata;

namespace {

// Loads the sample template, binds a quotation of the given number of lines and lays it out. The
// engine is local and gone on return, so the tests work on the prepared pages alone.
PreparedReport invoice(int lines)
{
    ReportEngine e;
    QString err;
    e.loadTemplate(templatePath("sample_invoice.xml"), &err);
    bindQuotation(e, lines, true);
    PreparedReport r;
    e.prepare(&r, &err);
    return r;
}

// Lists the toolbar's texts in toolbar order, leaving out separators, hidden actions and actions
// without a text. The widget must contain a toolbar, because the result of findChild is used
// unchecked.
QStringList commandTexts(const QWidget &w)
{
    QStringList out;
    for (QAction *a : w.findChild<QToolBar *>()->actions())
        if (!a->isSeparator() && a->isVisible() && !a->text().isEmpty())
            out << a->text();
    return out;
}

} // namespace

// Each test builds its own window and report, so the slots can run in any order or singly.
class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void pagingAndFind();
    void variants_data();
    void variants();
    void restrictedShowsEveryPage();
    void zoomFits();
    void viewerShowsSavedReport();
    void templateEditorRelaysOut();
};

void TestReportPreview::pagingAndFind()
{
    ReportPreview w(ReportPreview::Mode::Full);
    w.resize(900, 700);
    w.setReport(invoice(80));
    // At least three pages are needed so that the first, the next and the last page are three
    // different ones.
    const int pages = w.report().pageCount();
    QVERIFY(pages >= 3);
    // Pages count from 0, and a newly set report opens on page 0, so there is nothing before it.
    QVERIFY(!w.action(ReportPreview::Command::PreviousPage)->isEnabled());
    w.action(ReportPreview::Command::NextPage)->trigger();
    QCOMPARE(w.currentPage(), 1);
    w.action(ReportPreview::Command::LastPage)->trigger();
    QCOMPARE(w.currentPage(), pages - 1);
    QVERIFY(!w.action(ReportPreview::Command::NextPage)->isEnabled());
    w.action(ReportPreview::Command::FirstPage)->trigger();
    QCOMPARE(w.currentPage(), 0);

    // Find goes forward from the last hit, letter case ignored, and wraps around.
    QVERIFY(w.find("ceramic MUG 70"));
    // The page of the hit is kept so that its text can be checked against the spelling in the
    // data, which differs in case from the words searched.
    const int hit = w.currentPage();
    QVERIFY(w.report().pageText(hit).contains("Ceramic mug 70"));
    QVERIFY(w.find("KV-0001"));
    QCOMPARE(w.currentPage(), 0);
    // A search without a hit has to end with false after going round once, not go on wrapping.
    QVERIFY(!w.find("no such words"));

    // Every input is named and every command has a text.
    for (QLineEdit *e : w.findChildren<QLineEdit *>())
        QVERIFY(!e->accessibleName().isEmpty());
    for (QAction *a : w.findChild<QToolBar *>()->actions())
        QVERIFY(a->isSeparator() || !a->text().isEmpty());
}

void TestReportPreview::variants_data()
{
    // The mode travels through the table as an int, and variants() casts it back to the enum.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("commands");
    // The order inside these lists counts, since they are joined and compared as whole lists with
    // the toolbar. Restricted, for example, expects 5 zoom texts, 4 paging texts and the close
    // text, 10 in that order.
    const QStringList zoom = {"100%大小", "缩放到最合适窗口大小", "缩放到窗口大小", "放大", "缩小"};
    const QStringList paging = {"第一页", "前一页", "后一页", "最后一页"};
    QTest::newRow("restricted") << int(ReportPreview::Mode::Restricted) << zoom + paging + QStringList{"关闭"};
    QTest::newRow("viewer") << int(ReportPreview::Mode::Viewer) << zoom + paging + QStringList{"打印", "关闭"};
    QTest::newRow("embedded") << int(ReportPreview::Mode::Embedded) << zoom + paging;
    QTest::newRow("full") << int(ReportPreview::Mode::Full)
                          << zoom + paging + QStringList{"查找内容", "查找", "打印", "页面设置", "保存", "打开", "导出PDF",
                                                         "导出Word(RTF)", "导出HTML", "导出Excel", "导出JPEG", "关闭"};
}

void TestReportPreview::variants()
{
    QFETCH(int, mode);
    QFETCH(QStringList, commands);
    // The braces matter: with round brackets the line would declare a function named w with a
    // parameter called mode, not a window.
    ReportPreview w{ReportPreview::Mode(mode)};
    // List equality also catches a command that is there but should not be, or one in the wrong
    // place.
    QCOMPARE(commandTexts(w), commands);
    QVERIFY(w.action(ReportPreview::Command::ActualSize)->isChecked()); // opens at 100 %
}

void TestReportPreview::restrictedShowsEveryPage()
{
    // The restricted preview (no print, save or export) still shows every page: the page keys
    // go through them.
    ReportPreview w(ReportPreview::Mode::Restricted);
    w.resize(900, 700);
    w.show();
    w.setReport(invoice(50));
    // The window must be exposed and active before the keys are sent, because setFocus takes
    // effect only in an active window.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const int pages = w.report().pageCount();
    // With a single page the page keys would have nowhere to go and the checks below would mean
    // nothing.
    QVERIFY(pages > 1);
    // For a command that the mode does not offer, action() returns null, so test the pointer
    // before using it.
    QVERIFY(!w.action(ReportPreview::Command::Print) && !w.action(ReportPreview::Command::ExportPdf));
    w.findChild<QScrollArea *>()->setFocus();
    // The key goes to the scroll area itself. A plain QScrollArea would merely scroll its content;
    // here one press must turn to the next page.
    QTest::keyClick(w.findChild<QScrollArea *>(), Qt::Key_PageDown);
    QCOMPARE(w.currentPage(), 1);
    QTest::keyClick(w.findChild<QScrollArea *>(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.currentPage(), pages - 1);
    QTest::keyClick(w.findChild<QScrollArea *>(), Qt::Key_PageUp);
    QCOMPARE(w.currentPage(), pages - 2);
}

void TestReportPreview::zoomFits()
{
    ReportPreview w(ReportPreview::Mode::Full);
    w.resize(1000, 700);
    // The window is shown before fitting so that the viewport has its real size, from which the
    // checks below measure.
    w.show();
    w.setReport(invoice(5));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *scroll = w.findChild<QScrollArea *>();
    w.fitWidth();
    // Passes if the page was shrunk, or if the viewport is wider than 790 pixels and no shrinking
    // was called for.
    QVERIFY(w.zoom() < 1.0 || scroll->viewport()->width() > 790);
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    w.fitPage();
    QVERIFY(scroll->widget()->height() <= scroll->viewport()->height());
    // The action also shows the state: it is unchecked once a fit has changed the zoom, and
    // triggering it brings back exactly 100 %.
    QVERIFY(!w.action(ReportPreview::Command::ActualSize)->isChecked());
    w.action(ReportPreview::Command::ActualSize)->trigger();
    QCOMPARE(w.zoom(), 1.0);
}

void TestReportPreview::viewerShowsSavedReport()
{
    QTemporaryDir dir;
    const PreparedReport r = invoice(50);
    QString err;
    QVERIFY(r.save(dir.filePath("1.rmp"), &err));
    ReportPreview v(ReportPreview::Mode::Viewer);
    // The command for saving changes stays hidden until the viewer has been given an archive file
    // name, which happens further down.
    QVERIFY(!commandTexts(v).contains("保存修改"));
    QVERIFY2(v.openFile(dir.filePath("1.rmp"), &err), qPrintable(err));
    QCOMPARE(v.report().pageCount(), r.pageCount());
    // Index 1 is the second page, so this shows that the saved file holds more than the first
    // page.
    QCOMPARE(v.report().pageText(1), r.pageText(1));
    v.setArchiveFileName(dir.filePath("结汇发票/QT1.rmp"));
    QVERIFY(commandTexts(v).contains("保存修改"));
    // No file 2.rmp was written, so opening fails, and the message must name the file.
    QVERIFY(!v.openFile(dir.filePath("2.rmp"), &err));
    QVERIFY(err.contains("2.rmp"));
    QCOMPARE(v.report().pageCount(), r.pageCount()); // the open report stays
}

void TestReportPreview::templateEditorRelaysOut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<report><masterData link='frDBPricelst' height='6'>"
            "<text x='0' y='0' width='50' height='6'>[frDBPricelst.com_id]</text></masterData></report>");
    // Closing writes the buffered text to disk, where the editor will read it.
    f.close();
    TemplateEditor ed;
    // The editor calls the binder to supply data for a layout; three lines give the band three
    // rows, KV-0003 being the last.
    ed.setBinder([](ReportEngine &e) { bindQuotation(e, 3); });
    QString err;
    QVERIFY2(ed.openFile(path, &err), qPrintable(err));
    // There was no call to reloadAndPreview() yet, so openFile() must have laid the template out
    // itself.
    QCOMPARE(ed.preview()->report().pageCount(), 1);
    QVERIFY(ed.preview()->report().pageText(0).contains("KV-0003"));
    QVERIFY(!ed.findChild<QPlainTextEdit *>()->accessibleName().isEmpty());

    // An edit shows at once; a mistake is named with its line and clears the old layout.
    ed.setText(ed.text().replace("[frDBPricelst.com_id]", "Item [frDBPricelst.description]"));
    QVERIFY(ed.reloadAndPreview());
    QVERIFY(ed.preview()->report().pageText(0).contains("Item 陶瓷杯 Ceramic mug 2"));
    ed.setText("<report>\n<masterData link='frDBPricelst' height='x'/></report>");
    QVERIFY(!ed.reloadAndPreview());
    QVERIFY2(ed.message().contains("list.xml") && ed.message().contains("第 2 行"), qPrintable(ed.message()));
    QCOMPARE(ed.preview()->report().pageCount(), 0);

    // Saving writes the text as edited.
    ed.setText(ed.text().replace("height='x'", "height='6'"));
    QVERIFY2(ed.save(&err), qPrintable(err));
    // The file is opened afresh by its path, so the check reads what save() left on disk and not
    // the editor's text.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("height='6'"));
}

QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
