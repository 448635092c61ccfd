// The roads from a shipping document to a report: the editor's print command (the shipment
// date question, save and close, a failed save printing nothing, "退出" reopening the
// editor), the template chooser driven through its controls (options by template, viewer on a
// temporary file removed afterwards, Word and PDF written and opened), the order and summary
// choices stored, held or put into the open editor, and the list pages' commands.
#include "app/install.h"
#include "data/engine/dataset.h"
#include "data/levels.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "lists/listpage.h"
#include "printing/docprnchoice.h"
#include "printing/printchoice.h"
#include "printing/printhub.h"
#include "printing/reportoutput.h"
#include "printing/reporttable.h"
#include "shell/shellfixture.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/kind.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/reportfolder.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

using namespace kv;
using namespace kv::shipping;

namespace {

// 张三 may change and print every shipping document; WD-1 has no shipment date.
bool fill(const Db &db)
{
    if (!shelltest::seedPersons(db) || !shelltest::addPermits(db, QStringLiteral("002"), {{"已托运单证", 19, 18, true, "全部"}}))
        return false;
    if (!kvtest::insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("Buyer Ltd")},
                                                          {QStringLiteral("email"), QStringLiteral("buyer@example.com")}}))
        return false;
    for (const char *no : {"WD-1", "WD'2"}) {
        if (!kvtest::insert(db, QStringLiteral("document"),
                            {{QStringLiteral("invoice_id"), QString::fromUtf8(no)}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                             {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                             {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审核")},
                             {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                             {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("hzfs"), QStringLiteral("HS编码")},
                             {QStringLiteral("fphz"), QStringLiteral("不汇总")}, {QStringLiteral("zxdhz"), QStringLiteral("不汇总")},
                             {QStringLiteral("prcsize"), 2}, {QStringLiteral("totalamt"), 0}}))
            return false;
        for (int i = 1; i <= 3; ++i)
            if (!kvtest::insert(db, QStringLiteral("details"),
                                {{QStringLiteral("invoice_id"), QString::fromUtf8(no)}, {QStringLiteral("item"), double(i)},
                                 {QStringLiteral("gsitem"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("description"), QStringLiteral("TEDDY BEAR 玩具熊 %1").arg(i)},
                                 {QStringLiteral("quantity"), 100.0}, {QStringLiteral("amount"), 250.0}, {QStringLiteral("unit"), QStringLiteral("PCS")},
                                 {QStringLiteral("packnum"), 10.0}}))
                return false;
    }
    return true;
}

TfrmDocument1 *openDocument(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 18;
    r.key = no;
    return TfrmDocument1::open(r);
}

QString stored(const Db &db, const QString &field, const QString &no)
{
    return kvtest::firstValue(db, QStringLiteral("select %1 from document where invoice_id=:n").arg(field), {{QStringLiteral("n"), no}}).toString();
}

// Selects a template of the chooser by a click on its row.
void clickTemplate(TfrmPrintChoice *c, const QString &name)
{
    const QList<QListWidgetItem *> found = c->templateList->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    const QRect r = c->templateList->visualItemRect(found.first());
    QTest::mouseClick(c->templateList->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(c->templateList->currentItem(), found.first());
}

} // namespace

#define SHIP_ENV(var) KV_WINDOW_ENV(var, fill)

class TestShipPrintWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<PrintHub> hub_;
    QTemporaryDir out_;
    QStringList opened_;
    QList<QPair<QString, QString>> viewed_; // file, archive
    QStringList filesWhileViewed_;

private slots:
    void initTestCase()
    {
        installKinds();
        QVERIFY(kvtest::installReportTemplates());
        printing::setOpenFileHook([this](const QString &path) { opened_ << path; });
        TfrmPrintChoice::setViewerHook([this](const QString &file, const QString &archive) {
            viewed_.append({file, archive});
            if (QFile::exists(file))
                filesWhileViewed_ << file;
        });
    }
    void init()
    {
        kvtest::startSession({.rights = {Right::xiaoshou, Right::caigou}});
        session().ModuleCode = 18;
        opened_.clear();
        viewed_.clear();
        filesWhileViewed_.clear();
    }
    void cleanup()
    {
        TfrmPrintChoice::instance()->hide();
        kvtest::closeQuietly(TfrmDocument1::instance());
        printing::setSaveFileHook({});
        printing::setTemplateFileHook({});
        printHub = nullptr;
        hub_.reset();
    }

    // The shipment date question: yes goes to the date and prints nothing; no saves, closes
    // and shows the chooser; "退出" opens the editor again on the same document.
    void editorPrint_data() { kvtest::addDbKinds(); }
    void editorPrint()
    {
        SHIP_ENV(env);
        hub_ = std::make_unique<PrintHub>(env->db);
        printHub = hub_.get();
        kvtest::MessageBoxes boxes;
        TfrmDocument1 *ed = openDocument(QStringLiteral("WD-1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QVERIFY(ed->systemTemplateButton->isChecked());
        ed->pages()->setCurrentIndex(0);
        kvtest::shoot(ed, QStringLiteral("document"));
        boxes.answerYes = true;
        ed->commandAction(int(Command::Print))->trigger();
        QVERIFY(boxes.shown.contains(QStringLiteral("装船期没有输入，是否输入？")));
        QCOMPARE(TfrmDocument1::instance(), ed);
        QCOMPARE(ed->pages()->currentIndex(), 2);
        QCOMPARE(ed->pages()->tabText(2), QStringLiteral("报关及船务"));
        QVERIFY(!TfrmPrintChoice::instance()->isVisible());

        // A change in the editor is saved before it closes to print.
        ed->pages()->setCurrentIndex(0);
        ed->form()->control(QStringLiteral("doc_id"))->setFocus();
        QTest::keyClicks(ed->form()->control(QStringLiteral("doc_id")), QStringLiteral("SEA-7"));
        boxes.answerYes = false;
        ed->commandAction(int(Command::Print))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TfrmDocument1::instance());
        QCOMPARE(stored(env->db, QStringLiteral("doc_id"), QStringLiteral("WD-1")), QStringLiteral("SEA-7"));
        TfrmPrintChoice *c = TfrmPrintChoice::instance();
        QVERIFY(c->isVisible());
        QCOMPARE(c->windowTitle(), QStringLiteral("请选择单证模版---当前发票号：WD-1"));
        QTest::mouseClick(c->exitButton, Qt::LeftButton);
        QVERIFY(!c->isVisible());
        QVERIFY(TfrmDocument1::instance());
        QCOMPARE(TfrmDocument1::instance()->number(), QStringLiteral("WD-1"));
    }

    // A save that fails keeps the editor open and prints nothing.
    void failedSavePrintsNothing_data() { kvtest::addDbKinds(); }
    void failedSavePrintsNothing()
    {
        SHIP_ENV(env);
        hub_ = std::make_unique<PrintHub>(env->db);
        printHub = hub_.get();
        kvtest::MessageBoxes boxes;
        boxes.answerYes = false;
        TfrmDocument1 *ed = openDocument(QStringLiteral("WD-1"));
        QVERIFY(ed);
        // A carton number wider than its column: the line cannot be written.
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        lines->setValue(QStringLiteral("ctnno"), QString(40, QLatin1Char('9')));
        QVERIFY(lines->post());
        ed->commandAction(int(Command::Print))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(TfrmDocument1::instance(), ed);
        QVERIFY(!boxes.shown.isEmpty());
        QVERIFY(!TfrmPrintChoice::instance()->isVisible());
        ed->discard();
    }

    // The options follow the template; "确定" shows the report from a temporary file removed
    // afterwards, with the archive name of an archived form only.
    void chooserReport_data() { kvtest::addDbKinds(); }
    void chooserReport()
    {
        SHIP_ENV(env);
        hub_ = std::make_unique<PrintHub>(env->db);
        printHub = hub_.get();
        kvtest::MessageBoxes boxes;
        lists::PrintRequest r;
        r.moduleCode = 18;
        r.key = QStringLiteral("WD'2");
        r.takeRights(kvtest::itemRights(QStringLiteral("已托运单证"), true, QStringLiteral("全部")));
        TfrmPrintChoice *c = TfrmPrintChoice::instance();
        c->showFor(r);
        QVERIFY(QTest::qWaitForWindowExposed(c));
        kvtest::shoot(c, QStringLiteral("printchoice"));
        c->pages->setCurrentIndex(0);
        QCOMPARE(c->templateList->count(), 34);
        // The list keeps its row between prints; Home goes to the first template.
        c->templateList->setFocus();
        QTest::keyClick(c->templateList, Qt::Key_Home);
        QCOMPARE(c->templateList->item(0)->text(), QStringLiteral("托运委托书"));
        // No overlay file: no "套打"/"全打"; not a detailed list: no "分页".
        QVERIFY(!c->overlayButton->isVisibleTo(c) && !c->pagedBox->isVisibleTo(c));
        clickTemplate(c, QStringLiteral("明细装箱单(竖排)"));
        QVERIFY(c->overlayButton->isVisibleTo(c) && c->pagedBox->isVisibleTo(c));
        clickTemplate(c, QStringLiteral("结汇发票"));
        QVERIFY(c->overlayButton->isVisibleTo(c) && !c->pagedBox->isVisibleTo(c));
        QVERIFY(c->currentRequest().customTemplate.endsWith(QStringLiteral("/invoice.xml")));
        // "套打" still checked on a template without an overlay file prints in full.
        QTest::mouseClick(c->overlayButton, Qt::LeftButton);
        QVERIFY(c->currentRequest().customTemplate.endsWith(QStringLiteral("/invoicea.xml")));
        clickTemplate(c, QStringLiteral("汇票"));
        QVERIFY(c->currentRequest().full);
        QTest::mouseClick(c->fullButton, Qt::LeftButton);

        // A double-click prints the invoice: a temporary file while the viewer shows it.
        const QListWidgetItem *invoice = c->templateList->findItems(QStringLiteral("结汇发票"), Qt::MatchExactly).first();
        const QPoint at = c->templateList->visualItemRect(invoice).center();
        QTest::mouseClick(c->templateList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(c->templateList->viewport(), Qt::LeftButton, {}, at);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(viewed_.size(), 1);
        QCOMPARE(filesWhileViewed_.size(), 1);
        QVERIFY(!QFile::exists(viewed_.first().first));
        // The number holds a quote: its archive file keeps it.
        QCOMPARE(viewed_.first().second, QDir(installFolder()).filePath(QStringLiteral("结汇发票/WD'2.rmp")));
        QVERIFY(QDir(installFolder()).exists(QStringLiteral("报关单套打")));
        QVERIFY(c->isVisible());
        // Another template has no archive name (not the previous document's).
        clickTemplate(c, QStringLiteral("EDI通用发票"));
        QTest::mouseClick(c->okButton, Qt::LeftButton);
        QCOMPARE(viewed_.size(), 2);
        QCOMPARE(viewed_.last().second, QString());
        // A missing template file is named, nothing shows.
        const QString file = QDir(lists::reportFolder()).filePath(QStringLiteral("invoice1.xml"));
        QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
        QTest::mouseClick(c->okButton, Qt::LeftButton);
        QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
        QCOMPARE(viewed_.size(), 2);
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.last().contains(QStringLiteral("invoice1.xml")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
    }

    // Word and PDF: the file asked for is written and opened; a cancelled dialog does nothing.
    void chooserFiles_data() { kvtest::addDbKinds(); }
    void chooserFiles()
    {
        SHIP_ENV(env);
        hub_ = std::make_unique<PrintHub>(env->db);
        printHub = hub_.get();
        kvtest::MessageBoxes boxes;
        QString answer;
        printing::setSaveFileHook([&answer](const QString &, const QString &) { return answer; });
        lists::PrintRequest r;
        r.moduleCode = 18;
        r.key = QStringLiteral("WD-1");
        r.output = lists::PrintOutput::Pdf;
        r.takeRights(kvtest::itemRights(QStringLiteral("已托运单证"), true, QStringLiteral("全部")));
        TfrmPrintChoice *c = TfrmPrintChoice::instance();
        c->showFor(r);
        QVERIFY(c->pdfButton->isChecked());
        clickTemplate(c, QStringLiteral("结汇装箱单"));
        answer = out_.filePath(QStringLiteral("packing-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QTest::mouseClick(c->okButton, Qt::LeftButton);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(opened_, QStringList{answer + QStringLiteral(".pdf")});
        QFile pdf(opened_.first());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QTest::mouseClick(c->wordButton, Qt::LeftButton);
        QTest::mouseClick(c->okButton, Qt::LeftButton);
        QCOMPARE(opened_.size(), 2);
        QVERIFY(opened_.last().endsWith(QStringLiteral(".rtf")) && QFile::exists(opened_.last()));
        answer.clear();
        QTest::mouseClick(c->okButton, Qt::LeftButton);
        QCOMPARE(opened_.size(), 2);
        // A folder that cannot be written: the message names the file.
        answer = QStringLiteral("/proc/no-such-folder/x");
        QTest::mouseClick(c->okButton, Qt::LeftButton);
        QCOMPARE(opened_.size(), 2);
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.last().contains(QStringLiteral("/proc/no-such-folder/x.rtf")),
                 qPrintable(boxes.shown.join(QLatin1Char('|'))));
    }

    // A changed choice: written at once when the person may change the document, held for
    // this print otherwise, put into the header of the editor that holds the document.
    void settings_data() { kvtest::addDbKinds(); }
    void settings()
    {
        SHIP_ENV(env);
        hub_ = std::make_unique<PrintHub>(env->db);
        printHub = hub_.get();
        kvtest::MessageBoxes boxes;
        TfrmPrintChoice *c = TfrmPrintChoice::instance();
        lists::PrintRequest r;
        r.moduleCode = 18;
        r.key = QStringLiteral("WD'2");
        r.mayChange = true;
        c->showFor(r);
        QCOMPARE(c->invoiceBox->currentText(), QStringLiteral("不汇总"));
        c->pages->setCurrentIndex(1);
        c->invoiceBox->setFocus();
        QTest::keyClick(c->invoiceBox, Qt::Key_End); // "分单号与序号整数"
        QCOMPARE(c->invoiceBox->currentText(), QStringLiteral("分单号与序号整数"));
        QCOMPARE(stored(env->db, QStringLiteral("fphz"), QStringLiteral("WD'2")), QStringLiteral("分单号与序号整数"));
        QCOMPARE(stored(env->db, QStringLiteral("paixv"), QStringLiteral("WD'2")), QStringLiteral("序号"));

        r.key = QStringLiteral("WD-1");
        r.mayChange = false;
        c->showFor(r);
        c->pages->setCurrentIndex(1);
        c->orderBox->setFocus();
        QTest::keyClick(c->orderBox, Qt::Key_Down); // "公司货号"
        QCOMPARE(stored(env->db, QStringLiteral("paixv"), QStringLiteral("WD-1")), QStringLiteral("序号"));
        QCOMPARE(c->currentRequest().settings.value(QStringLiteral("paixv")), QStringLiteral("公司货号"));

        // "修改单证模板" with the default templates: the chooser on the open editor's document.
        TfrmDocument1 *ed = openDocument(QStringLiteral("WD-1"));
        QVERIFY(ed);
        ed->commandAction(int(Command::TemplateDesign))->trigger();
        QVERIFY(c->isVisible());
        c->pages->setCurrentIndex(1);
        c->packingBox->setFocus();
        QTest::keyClick(c->packingBox, Qt::Key_Down); // "英文品名描述"
        Dataset *header = DataModule::find(QStringLiteral("TdtmdlDocument.adodtstDocument"));
        QVERIFY(header);
        QCOMPARE(header->str(QStringLiteral("zxdhz")), QStringLiteral("英文品名描述"));
        QCOMPARE(stored(env->db, QStringLiteral("zxdhz"), QStringLiteral("WD-1")), QStringLiteral("不汇总"));
        QVERIFY(ed->SaveData());
        QCOMPARE(stored(env->db, QStringLiteral("zxdhz"), QStringLiteral("WD-1")), QStringLiteral("英文品名描述"));
    }

    // A template picked for a row: from another folder it is copied in (asking before it
    // replaces a file of that name), from the report folder only its name is kept; a file the
    // report engine cannot read, or a name with "..", is refused with a message.
    void placeTemplate_data()
    {
        QTest::addColumn<bool>("inReportFolder");
        QTest::addColumn<bool>("alreadyThere");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("name");     // of the picked file
        QTest::addColumn<QString>("picked");   // its text
        QTest::addColumn<QString>("stored");   // empty: nothing stored
        QTest::addColumn<QString>("content");  // of report/<name> afterwards ("" when none)
        QTest::addColumn<bool>("refused");     // with a message
        const QString oldT = QStringLiteral("<report name=\"old\"/>"), newT = QStringLiteral("<report name=\"new\"/>");
        QTest::newRow("from elsewhere, new") << false << false << false << "my.xml" << newT << "my.xml" << newT << false;
        QTest::newRow("from elsewhere, replaced") << false << true << true << "my.xml" << newT << "my.xml" << newT << false;
        QTest::newRow("from elsewhere, kept") << false << true << false << "my.xml" << newT << "" << oldT << false;
        QTest::newRow("in the report folder") << true << true << false << "my.xml" << oldT << "my.xml" << oldT << false;
        QTest::newRow("no template") << false << true << true << "my.xml" << "echo hello" << "" << oldT << true;
        QTest::newRow("dots in the name") << false << false << true << "my..xml" << newT << "" << "" << true;
    }
    void placeTemplate()
    {
        QFETCH(bool, inReportFolder);
        QFETCH(bool, alreadyThere);
        QFETCH(bool, replace);
        QFETCH(QString, name);
        QFETCH(QString, picked);
        QFETCH(QString, stored);
        QFETCH(QString, content);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString reports = dir.filePath(QStringLiteral("report"));
        QDir().mkpath(reports);
        QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
        auto write = [](const QString &path, const QString &text) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
        };
        if (alreadyThere)
            QVERIFY(write(reports + QLatin1Char('/') + name, QStringLiteral("<report name=\"old\"/>")));
        const QString chosen = inReportFolder ? reports + QLatin1Char('/') + name : dir.filePath(QStringLiteral("elsewhere/") + name);
        if (!inReportFolder)
            QVERIFY(write(chosen, picked));
        int asked = 0;
        QString error;
        const auto placed = printing::placeTemplateFile(chosen, reports, [&](const QString &q) {
            ++asked;
            return q.contains(QStringLiteral("已存在，是否覆盖原文件？")) && replace;
        }, &error);
        QCOMPARE(placed.value_or(QString()), stored);
        QCOMPARE(!error.isEmpty(), refused);
        QCOMPARE(asked, alreadyThere && !inReportFolder && !refused ? 1 : 0);
        QFile f(reports + QLatin1Char('/') + name);
        QCOMPARE(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString(), content);
        // Nothing but the file itself is left in the folder (no temporary copy).
        QVERIFY(QDir(reports).entryList(QDir::Files).size() <= 1);
    }

    // The template table from the editor's "加载单证模版": a row added and typed into, a file
    // picked; "确定" writes it, "放弃" drops a deletion and a restore; the restore with "确定"
    // gives the 34 default rows.
    void templateTable_data() { kvtest::addDbKinds(); }
    void templateTable()
    {
        SHIP_ENV(env);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        const int rows = kvtest::countOf(db, QStringLiteral("select count(*) from report"));
        QCOMPARE(rows, 34);
        QTemporaryDir dir;
        const QString picked = dir.filePath(QStringLiteral("myform.xml"));
        {
            QFile f(picked);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<report name=\"myform\"/>");
        }
        printing::setTemplateFileHook([&] { return picked; });
        QFile::remove(QDir(lists::reportFolder()).filePath(QStringLiteral("myform.xml"))); // from the other database's run

        TfrmDocument1 *ed = openDocument(QStringLiteral("WD-1"));
        QVERIFY(ed);
        bool driven = false;
        QTimer::singleShot(0, this, [&] {
            auto *w = qobject_cast<printing::TfrmReport *>(QApplication::activeModalWidget());
            if (!w)
                return;
            auto closeAfter = qScopeGuard([w] {
                if (w->isVisible())
                    w->reject();
            });
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QVERIFY(!w->restoreButton->isVisible());
            QTest::mouseClick(w->addButton, Qt::LeftButton);
            QCOMPARE(w->rows()->num(QStringLiteral("item")), 35.0);
            kvtest::typeCell(w->grid(), QStringLiteral("reportname"), QStringLiteral("My form"));
            w->pickFile(QStringLiteral("quanda")); // the cell's "…"
            kvtest::shoot(w, QStringLiteral("templatetable"));
            QTest::mouseClick(w->okButton, Qt::LeftButton);
            QVERIFY(!w->isVisible());
            driven = true;
        });
        QVERIFY(ed->runCommand(int(Command::LoadTemplate)));
        QVERIFY(driven);
        QVERIFY2(boxes.shown == QStringList{QStringLiteral("您的选项将在软件重起后加载.")}, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select quanda from report where reportname='My form' and item=35")).toString(),
                 QStringLiteral("myform.xml"));
        QVERIFY(QFile::exists(QDir(lists::reportFolder()).filePath(QStringLiteral("myform.xml"))));

        // The shipped copies in backup/report, one of them missing; a template of the user's own
        // in the report folder under a default name.
        const QDir reports(lists::reportFolder());
        const QDir backup(QDir(installFolder()).filePath(QStringLiteral("backup/report")));
        QVERIFY(backup.mkpath(QStringLiteral(".")));
        for (const QString &file : printing::defaultTemplateFileNames())
            if (file != QStringLiteral("shipmark.xml") && !backup.exists(file))
                QVERIFY(QFile::copy(reports.filePath(file), backup.filePath(file)));
        auto text = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        auto writeText = [](const QString &path, const QString &t) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(t.toUtf8()) > 0;
        };
        const QString mine = QStringLiteral("<report name=\"mine\"/>");
        QVERIFY(writeText(reports.filePath(QStringLiteral("faxcert.xml")), mine));
        auto rowNames = [&db] {
            QStringList out;
            if (auto q = db.exec(QStringLiteral("select item, reportname, quanda from report order by item")))
                while (q->next())
                    out << q->value(0).toString() + QLatin1Char(' ') + q->value(1).toString() + QLatin1Char(' ') + q->value(2).toString();
            return out;
        };
        const QStringList before = rowNames();
        QCOMPARE(before.size(), 35);

        // A deletion and a restore left with "放弃" change neither the rows nor the files; the
        // restore names the file the backup lacks.
        boxes.shown.clear();
        {
            printing::TfrmReport w(db);
            QVERIFY(w.restoreButton->isHidden()); // 张三 is no administrator
            QVERIFY(w.rows()->locate(QStringLiteral("item"), 35));
            QTest::mouseClick(w.deleteButton, Qt::LeftButton);
            w.restoreDefaults();
            QCOMPARE(w.rows()->recordCount(), 34);
            QTest::mouseClick(w.cancelButton, Qt::LeftButton);
        }
        // The deletion asks first; the restore then names the missing file.
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown.first(), QStringLiteral("删除当前行？"));
        QVERIFY2(boxes.shown.last().startsWith(QStringLiteral("已恢复到默认设置。")) && boxes.shown.last().contains(QStringLiteral("shipmark.xml")),
                 qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(rowNames(), before);
        QCOMPARE(text(reports.filePath(QStringLiteral("faxcert.xml"))), mine);

        // A write that fails: the message, the window stays open, nothing written.
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("report"), QStringLiteral("insert"), true));
        {
            printing::TfrmReport w(db);
            w.show();
            w.restoreDefaults();
            boxes.shown.clear();
            QTest::mouseClick(w.okButton, Qt::LeftButton);
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.shown.size(), 1);
            QVERIFY(boxes.shown.first() != QStringLiteral("您的选项将在软件重起后加载."));
            w.reject();
        }
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("report"), QStringLiteral("insert"), false));
        QCOMPARE(rowNames(), before);
        QCOMPARE(text(reports.filePath(QStringLiteral("faxcert.xml"))), mine);

        // The restore with "确定", by an administrator: the 34 default rows in their order, then
        // the shipped files over the user's, no temporary file left behind.
        const int level = session().CurrentUserLevel;
        session().CurrentUserLevel = LevelAdministrator;
        {
            printing::TfrmReport w(db);
            QVERIFY(!w.restoreButton->isHidden());
            w.show();
            boxes.shown.clear();
            QTest::mouseClick(w.restoreButton, Qt::LeftButton);
            QTest::mouseClick(w.okButton, Qt::LeftButton);
            QVERIFY(!w.isVisible());
            QCOMPARE(boxes.shown.last(), QStringLiteral("您的选项将在软件重起后加载."));
        }
        session().CurrentUserLevel = level;
        const QStringList after = rowNames();
        QCOMPARE(after.size(), 34);
        for (int i = 0; i < after.size(); ++i)
            QVERIFY2(after.at(i).startsWith(QString::number(i + 1) + QLatin1Char(' ')), qPrintable(after.at(i)));
        QCOMPARE(after.at(25), QStringLiteral("26 传真证明 faxcert.rmf"));
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select quanda from report where reportname='寄单证明'")).toString(), QStringLiteral("mailcert.rmf"));
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select taoda from report where reportname='欧纺配额申请书'")).toString(),
                 QStringLiteral("quotaApp1a.rmf"));
        QCOMPARE(text(reports.filePath(QStringLiteral("faxcert.xml"))), text(backup.filePath(QStringLiteral("faxcert.xml"))));
        for (const QString &file : reports.entryList(QDir::Files))
            QVERIFY2(file.endsWith(QStringLiteral(".xml")), qPrintable(file));
    }

    // The list page: "打印" offers "打印单证" (none without a row) and the list export; "WORD"
    // opens the chooser with its format, on the page's current document.
    void listCommands_data() { kvtest::addDbKinds(); }
    void listCommands()
    {
        SHIP_ENV(env);
        hub_ = std::make_unique<PrintHub>(env->db);
        printHub = hub_.get();
        kvtest::MessageBoxes boxes;
        QWidget host;
        auto *page = new lists::GenericListPage(QStringLiteral("已托运单证"), &host);
        PageContext ctx;
        ctx.caption = QStringLiteral("已托运单证");
        ctx.rights = kvtest::itemRights(QStringLiteral("已托运单证"), true, QStringLiteral("全部"));
        page->load(ctx);
        Dataset *rows = page->dataset();
        QVERIFY(rows && rows->recordCount() == 2);
        QVERIFY(rows->locate(QStringLiteral("invoice_id"), QStringLiteral("WD-1")));
        page->runCommand(QStringLiteral("WORD"));
        TfrmPrintChoice *c = TfrmPrintChoice::instance();
        QVERIFY(c->isVisible());
        QVERIFY(c->wordButton->isChecked());
        QCOMPARE(c->request().key, QStringLiteral("WD-1"));
        QVERIFY(c->request().fromList && c->request().mayChange);
        c->hide();

        // The dialog's "打印单证" on an empty list.
        rows->setFilter([](const Dataset &, int) { return false; });
        bool seen = false;
        QTimer::singleShot(0, this, [&seen] {
            auto *dialog = qobject_cast<TfrmDocPrnChoice *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            kvtest::shoot(dialog, QStringLiteral("docprnchoice"));
            QVERIFY(dialog->button(QStringLiteral("导出为EXCEL")));
            QTest::mouseClick(dialog->button(QStringLiteral("打印单证")), Qt::LeftButton);
            QTest::mouseClick(dialog->okButton, Qt::LeftButton);
            QTest::mouseClick(dialog->exitButton, Qt::LeftButton);
        });
        page->runCommand(QStringLiteral("打印"));
        QVERIFY(seen);
        QVERIFY2(boxes.shown.contains(QStringLiteral("没有可打印的单证")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!c->isVisible());
    }
};

QTEST_MAIN(TestShipPrintWindow)
#include "test_shipprint_window.moc"
