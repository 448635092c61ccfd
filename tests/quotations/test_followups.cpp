// Follow-up notes and attached files: the attachment window (copy per process, stored back only
// when changed and allowed, none left after close), opening by type, and the quotation
// editor's follow-up tab (notes added and deleted both ways, written with the save, keyed to
// the quotation whatever editor was active, files attached at once, read-only state).
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/engine/datasetmodel.h"
#include "platform/picture/pictureview.h"
#include "data/rights.h"
#include "forms/linegrid.h"
#include "forms/gridfilter.h"
#include "lists/pageroutines.h"
#include "lists/recordcommands.h"
#include "quotations/followup/attachwindow.h"
#include "quotations/details/commoditydetails.h"
#include "quotations/followup/followuppage.h"
#include "platform/picture/picture.h"
#include "support/picturefiles.h"
#include "quotations/followup/gendan.h"
#include "forms/form.h"
#include "quotations/memos/memowindow.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/viewpic/viewpictures.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/quotationwindow.h"
#include "support/windowenv.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QUrl>

using namespace kv;
using namespace kv::quotations;

namespace {

// Queries the database rather than a Dataset, so a check made with it sees what has been written
// and not the edits an editor still holds in memory.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

// Seed function that QUOTE_ENV hands to the window environment. The && chain stops at the first
// insert that fails and returns false. The price history test relies on the names given here:
// typing "bolt" there has to find C2, "Bolt Co".
bool fill(const Db &db)
{
    auto customer = [&db](const char *id, const char *brief) {
        return kvtest::insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("brief"), QString::fromUtf8(brief)},
                                                               {QStringLiteral("fenlei"), QStringLiteral("客户")}, {QStringLiteral("salesman"), QStringLiteral("张三")}});
    };
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}})
           && customer("C1", "ACME") && customer("C2", "Bolt Co");
}

// Writes a header in `price` and one line, item 1 of G1, in `pricelst`. The amount follows from
// the fixed MOD of 10, so a price of 2.5 gives 25 and the default price of 0 gives 0. The status
// in `zt` decides whether the editor opens the quotation for changes: the tests that need a
// read-only one use 已审批.
bool addQuotation(const Db &db, const QString &no, const QString &zt = QStringLiteral("未审批"), const QString &customer = QStringLiteral("C1"),
                  const QString &khitem = {}, double price = 0)
{
    return kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("cust_id"), customer},
                                                        {QStringLiteral("wdate"), QDate(2024, 5, 1)},
                                                        {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                                        {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("zt"), zt},
                                                        {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                                                        {QStringLiteral("metric"), QStringLiteral("公制")}, {QStringLiteral("curency"), QStringLiteral("USD")}})
           && kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")},
                                                              {QStringLiteral("khitem"), khitem}, {QStringLiteral("unitprice"), price}, {QStringLiteral("MOD"), 10.0},
                                                              {QStringLiteral("amount"), price * 10}});
}

// The category is fixed to 报价, the one the quotation's follow-up tab counts. A contract note needs
// 合同, which is why gendan inserts its row itself.
bool addAttachment(const Db &db, const QString &no, const QString &name, const QString &type, const QByteArray &bytes)
{
    return kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                            {QStringLiteral("subject"), QStringLiteral("offer")}, {QStringLiteral("filename"), name},
                                                            {QStringLiteral("filetype"), type}, {QStringLiteral("context"), bytes}});
}

using kvtest::closeQuietly;
using kvtest::openQuote;

// The desktop replaced: the files it was asked to open.
struct Desktop {
    QStringList opened;
    // The lambda keeps a pointer to this object, so the object has to stay alive while files can
    // still be opened. Returning true tells the caller that the desktop accepted the file.
    Desktop()
    {
        setAttachmentOpener([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    // Puts an empty function in place of the lambda, whose captured `this` would dangle once a
    // test's Desktop has gone out of scope.
    ~Desktop() { setAttachmentOpener({}); }
};

// A row of the follow-up rows of `no` as an editor holds them, positioned on its first row.
std::unique_ptr<Dataset> rowsOf(const Db &db, const QString &no)
{
    // The tests pass the result to windows by reference, so the returned pointer has to outlive
    // them. The order by id makes "first row" the same row on every read, and the bound key lets a
    // number contain an apostrophe.
    auto rows = std::make_unique<Dataset>(db, QStringLiteral("rows"));
    rows->setBatch(true);
    rows->setSql(QStringLiteral("select * from priceatch where pricelist_id=:key order by id"));
    rows->setParam(QStringLiteral("key"), no);
    rows->open();
    return rows;
}

// An empty optional means that storing is allowed; a text means that it is refused. `writable` is
// captured by value because the function may be called long after this one has returned. The
// attachment window shows a message of its own when it can't store a change, not the text given
// here.
AttachmentOpener opener(bool writable)
{
    return {.parent = nullptr, .refusal = [writable]() -> std::optional<QString> {
                if (writable)
                    return std::nullopt;
                return QStringLiteral("当前报价单是只读的，不能修改。");
            }};
}

// Only the modify right and the scope vary between the cases; the document kind and the last
// argument stay fixed.
ItemRights rightsWith(bool modify, const QString &scope)
{
    return kvtest::itemRights(QStringLiteral("报价单"), modify, scope, false);
}

// WriteOnly truncates an existing file and creates a missing one, so this serves both to edit a
// window's copy and to make a new file to attach. A short write counts as failure because the
// number of bytes is compared.
bool overwrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Used by the tests whose data rows come from addDbKinds. It declares `var`, through which the
// test reaches a database seeded by fill.
#define QUOTE_ENV(var) KV_WINDOW_ENV(var, fill)

// QTest runs the private slots in order and calls a slot once for each row of its `_data` partner,
// with init and cleanup around every row. Most tests open the one quotation editor, change it as a
// user would, and then compare the editor's rows with what the database holds.
class TestFollowUps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    // Runs before each data row and not only before each test function. notes and gendan change
    // session().ModuleCode, so the rows after them need a newly started session.
    void init()
    {
        kvtest::startSession();
    }
    // A failing QVERIFY or QCOMPARE returns from the test function at once and skips the
    // closeQuietly at its end. QTest still calls cleanup, so an editor left open that way does not
    // reach the next row.
    void cleanup() { closeQuietly(TfrmPriceEdit::instance()); }

    // The attachment window: its own copy per open, stored back once when changed and
    // allowed, nothing written otherwise, no copy left behind.
    void attachWindow_data() { kvtest::addDbKinds(); }
    void attachWindow()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QA1");
        // The stored name is a whole Windows path with an upper-case extension. The copy keeps
        // only its last part and takes the extension from the type: "Offer.DOCX" with type "docx"
        // becomes "Offer.docx".
        QVERIFY(addAttachment(db, no, QStringLiteral("D:\\报价\\Offer.DOCX"), QStringLiteral("docx"), "original"));
        auto rows = rowsOf(db, no);
        kvtest::MessageBoxes boxes;
        Desktop desktop;

        // Constructing a window already writes the copy and hands it to the desktop, so two
        // constructions give two opened files. Both windows share `rows`, yet each needs its own
        // path, or an edit in one would count as a change in the other. They have no parent and
        // are deleted by hand.
        auto *first = new TfrmAttach(*rows, opener(true));
        auto *second = new TfrmAttach(*rows, opener(true));
        QCOMPARE(desktop.opened.size(), 2);
        QCOMPARE(desktop.opened, (QStringList{first->copyPath(), second->copyPath()}));
        QVERIFY(first->copyPath() != second->copyPath());
        QCOMPARE(QFileInfo(first->copyPath()).fileName(), QStringLiteral("Offer.docx"));
        QVERIFY(first->copyPath().startsWith(attachmentFolder()));
        QFile copy(first->copyPath());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("original"));
        // On Windows a handle left open here would keep the window from removing its copy when it
        // closes.
        copy.close();

        // "另存为": the stored file, with the type's extension.
        QTemporaryDir out;
        // The target is given without an extension; the file written is "kept.docx".
        QVERIFY(first->saveAs(out.filePath(QStringLiteral("kept"))));
        QFile kept(out.filePath(QStringLiteral("kept.docx")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("original"));

        // Unchanged: another user's change to the row shows that nothing was written (our
        // write would have been refused).
        Db other = kvtest::secondConnection(db, QStringLiteral("attachWinOther") + QTest::currentDataTag());
        QVERIFY(other.exec(QStringLiteral("update priceatch set checkresult='seen'"), {}));
        // The path is taken before the close because it is needed after the window has been
        // deleted.
        const QString firstCopy = first->copyPath();
        QVERIFY(first->close());
        delete first;
        QVERIFY(!QFileInfo::exists(firstCopy));
        QVERIFY(boxes.shown.isEmpty());

        // Changed while the row changed meanwhile: the failed write keeps the window and the copy.
        QVERIFY(overwrite(second->copyPath(), "edited"));
        // `rows` still holds the values read before the other user's update, so storing the edited
        // copy conflicts, although that update touched only checkresult and this write only the
        // file. A false return from close is how the window reports that it stayed open.
        QVERIFY(!second->close());
        QVERIFY(QFileInfo::exists(second->copyPath()));
        QVERIFY(boxes.shown.last().startsWith(QStringLiteral("附加文件没有存回")));
        QCOMPARE(one(db, QStringLiteral("select context from priceatch")).toByteArray(), QByteArray("original"));
        // Deleted without a successful close: the edit is given up, and the row still holds
        // "original" for the next step.
        delete second;

        // Changed: stored once.
        rows->requery();
        // This write can succeed because the requery above read the row with the other user's
        // change. Without it the third window would be refused just as the second was.
        auto *third = new TfrmAttach(*rows, opener(true));
        QVERIFY(overwrite(third->copyPath(), "edited"));
        QVERIFY(third->close());
        delete third;
        QCOMPARE(one(db, QStringLiteral("select context from priceatch")).toByteArray(), QByteArray("edited"));
        // Storing the file leaves the rest of the row alone, so the other user's value is still
        // there.
        QCOMPARE(one(db, QStringLiteral("select checkresult from priceatch")).toString(), QStringLiteral("seen"));

        // A read-only owner never writes, and says so.
        auto *readOnly = new TfrmAttach(*rows, opener(false));
        QVERIFY(overwrite(readOnly->copyPath(), "not stored"));
        const QString roCopy = readOnly->copyPath();
        // The close succeeds even though the edit is lost. That differs from the failed write
        // above, which keeps the window: here there is nothing the user could try again.
        QVERIFY(readOnly->close());
        delete readOnly;
        QCOMPARE(boxes.shown.last(), QStringLiteral("当前记录是只读的，对附加文件的修改不能存回。"));
        QCOMPARE(one(db, QStringLiteral("select context from priceatch")).toByteArray(), QByteArray("edited"));
        QVERIFY(!QFileInfo::exists(roCopy));
    }

    // Opening by type: the desktop, the window, or a message; an older "tif" row holding JPEG
    // opens as a .jpg copy.
    void openByType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("opened");  // the copy's name handed to the desktop, "" none
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("message");
        // Four marker bytes that begin a JPEG file, a blank and four letters make the 9 bytes
        // given as the length.
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 jpeg", 9);
        QTest::newRow("pdf") << "a.pdf" << "pdf" << QByteArray("%PDF") << "a.pdf" << false << "";
        // The extension of the copy is lower-cased, so a name and type stored in capitals still
        // give "B.jpg".
        QTest::newRow("JPG of an older row") << "B.JPG" << "JPG" << jpeg << "B.jpg" << false << "";
        // The content overrules the stored type here: the bytes are JPEG, so "scan.tif" reaches
        // the desktop as "scan.jpg" and opens in a program that can read it.
        QTest::newRow("old tif holding JPEG") << "scan.tif" << "tif" << jpeg << "scan.jpg" << false << "";
        QTest::newRow("eml") << "mail.eml" << "eml" << QByteArray("From:") << "mail.eml" << false << "";
        // An editable type does both: the desktop gets the copy, and a window stays to store
        // changes back. The type is matched in any letter case, here "RTF".
        QTest::newRow("rtf in the window") << "memo.rtf" << "RTF" << QByteArray("{\\rtf1}") << "memo.rtf" << true << "";
        // A refused type hands nothing to the desktop, leaves no window and names the type in its
        // message.
        QTest::newRow("exe refused") << "x.exe" << "exe" << QByteArray("MZ") << "" << false << "不能显示“exe”类型的附加文件。";
        QTest::newRow("no file") << "" << "" << QByteArray() << "" << false << "没有附加的文件";
    }
    void openByType()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, opened);
        QFETCH(bool, window);
        QFETCH(QString, message);
        // A plain SQLite table with just the columns used here is enough, because the choice by
        // type depends on the row's values and not on the kind of database.
        Db db = kvtest::sqliteDb(QStringLiteral("openByType") + QTest::currentDataTag());
        QVERIFY(db.exec(QStringLiteral("create table priceatch (id integer primary key, pricelist_id text, filename text, filetype text, context blob)"), {}));
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), QStringLiteral("Q")}, {QStringLiteral("filename"), name},
                                                                {QStringLiteral("filetype"), type}, {QStringLiteral("context"), bytes}}));
        auto rows = rowsOf(db, QStringLiteral("Q"));
        kvtest::MessageBoxes boxes;
        Desktop desktop;
        TfrmAttach *w = openAttachment(*rows, opener(true));
        QCOMPARE(w != nullptr, window);
        // Nothing opened is mapped to an empty string, so the refused cases can be compared with
        // the same column as the opened ones. The message below is handled the same way.
        QCOMPARE(desktop.opened.isEmpty() ? QString() : QFileInfo(desktop.opened.first()).fileName(), opened);
        QCOMPARE(boxes.shown.isEmpty() ? QString() : boxes.shown.first(), message);
        if (w)
            w->close();
        // No event loop runs between here and the end of the test, so deletions that closing has
        // posted are carried out now, while `rows`, which the window refers to, still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The follow-up tab: notes added and deleted both ways, written with the quotation's save
    // in one transaction, keyed to this quotation whatever editor was active, a file attached
    // at once and opened by a double-click.
    void notes_data() { kvtest::addDbKinds(); }
    void notes()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        // The apostrophe makes any statement that pastes the number into its text fail, so the
        // test passes only if the number travels as a parameter.
        const QString no = QStringLiteral("QN'1");
        QVERIFY(addQuotation(db, no));
        // A row of another quotation that has to survive every save and delete below; its count is
        // checked after both.
        QVERIFY(addAttachment(db, QStringLiteral("OTHER"), QStringLiteral("x.pdf"), QStringLiteral("pdf"), "%PDF"));
        kvtest::MessageBoxes boxes;
        Desktop desktop;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        kvtest::shoot(ed, QStringLiteral("quotation"));
        FollowUpPage *page = ed->followUps();
        QVERIFY(page);
        // The editor's line commands act on the tab in front, so the follow-up tab has to be
        // current before AddLine. The page sits inside the tab's widget, and setCurrentWidget
        // takes the widget that was added as the tab, hence parentWidget.
        ed->pages()->setCurrentWidget(page->parentWidget());
        Dataset *notes = ed->notes();
        QCOMPARE(notes->recordCount(), 0);
        const QVariantMap k{{QStringLiteral("n"), no}};
        // Counts in the database by number and category together, so a note stored under the wrong
        // category would be missed and fail the check.
        auto stored = [&] { return one(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n and category='报价'"), k).toInt(); };

        // The editor's add command on this tab adds a note; another editor active since then
        // (the module code of a contract) does not change whose note it is.
        ed->runCommand(int(Command::AddLine));
        QCOMPARE(notes->recordCount(), 1);
        session().ModuleCode = 4;
        QTableView *view = page->grid()->view();
        // The column is looked up by field name, so the test does not depend on the order of the
        // grid's columns.
        view->setCurrentIndex(page->grid()->model()->index(0, page->grid()->columnIndex(QStringLiteral("subject"))));
        QApplication::setActiveWindow(ed);
        view->setFocus();
        view->edit(view->currentIndex());
        // The in-place editor is a child of the view and exists only while a cell is being edited,
        // so it is searched for after edit and not before.
        auto *editor = view->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("samples sent"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Ends any edit still open in the grid, so that the typed text is in the dataset before it
        // is read on the next line.
        page->grid()->commitEdit();
        QCOMPARE(notes->str(QStringLiteral("subject")), QStringLiteral("samples sent"));
        QCOMPARE(notes->str(QStringLiteral("pricelist_id")), no);
        QCOMPARE(notes->str(QStringLiteral("category")), QStringLiteral("报价"));
        QCOMPARE(stored(), 0); // not before the save
        // "增加一行" of the tab's menu adds the second.
        page->menu()->actions().at(0)->trigger();
        QCOMPARE(notes->recordCount(), 2);
        // Adding leaves the new row current, so this value goes to the second note and not to the
        // one typed above.
        notes->setValue(QStringLiteral("checkresult"), QStringLiteral("second"));

        // A save that fails (a price term longer than its column holds) writes none of them and
        // keeps them. (A save refused by another user's change reloads or closes instead.)
        dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->setValue(QStringLiteral("terms"), QString(40, QLatin1Char('F')));
        // The fault lies in the header, not in the notes. That no note is stored afterwards shows
        // that header and notes stand or fall together.
        QVERIFY(!ed->save());
        QCOMPARE(stored(), 0);
        QCOMPARE(notes->recordCount(), 2);
        // Drops the two unsaved notes, so the count of 2 after the next save can only come from
        // the notes added after reopening.
        closeQuietly(ed);

        // Again, saved this time.
        ed = openQuote(no);
        // Page and rows are fetched again because they belong to the editor opened now, not to the
        // one closed above.
        page = ed->followUps();
        notes = ed->notes();
        ed->pages()->setCurrentWidget(page->parentWidget());
        ed->runCommand(int(Command::AddLine));
        notes->setValue(QStringLiteral("subject"), QStringLiteral("one"));
        ed->runCommand(int(Command::AddLine));
        notes->setValue(QStringLiteral("subject"), QStringLiteral("two"));
        QVERIFY(ed->save());
        QCOMPARE(stored(), 2);
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id='OTHER'")).toInt(), 1);

        // A file attached goes to its row at once; a double-click opens it.
        view = page->grid()->view();
        QTemporaryDir dir;
        QVERIFY(overwrite(dir.filePath(QStringLiteral("Offer.PDF")), "%PDF-1.7"));
        // attach works on the current row. Adding left "two" current, so the position moves back
        // to "one", the row the query below looks for.
        notes->first();
        QVERIFY(page->attach(dir.filePath(QStringLiteral("Offer.PDF"))));
        // Read from the database with no save in between: the file and its type are stored by
        // attach itself. The extension "PDF" is stored as "pdf".
        QCOMPARE(one(db, QStringLiteral("select filetype from priceatch where pricelist_id=:n and subject='one'"), k).toString(), QStringLiteral("pdf"));
        // visualRect gives coordinates of the viewport, so the event has to go to the viewport and
        // not to the view. Row 0 is the note that has just received the file.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(page->grid()->model()->index(0, 1)).center());
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(QFileInfo(desktop.opened.first()).fileName(), QStringLiteral("Offer.pdf"));
        // The command opens the same row's file again, which takes the count from 1 to 2.
        ed->runCommand(int(Command::ShowAttachment));
        QCOMPARE(desktop.opened.size(), 2);

        // Copy is off on this tab.
        ed->runCommand(int(Command::CopyLine));
        QCOMPARE(boxes.shown.last(), QStringLiteral("跟进和附加信息不能复制。"));

        // Delete: "删除一行" at once without a question, the delete command after its question.
        const int asked = boxes.shown.size();
        // Moves to "two", so "one" is left for the delete command that follows.
        notes->last();
        page->menu()->actions().at(1)->trigger();
        QCOMPARE(boxes.shown.size(), asked);
        QCOMPARE(notes->recordCount(), 1);
        // Answering no has to leave the row in place; only the second try, answered with yes,
        // removes it.
        boxes.answerYes = false;
        ed->runCommand(int(Command::DeleteLine));
        QCOMPARE(boxes.shown.last(), QStringLiteral("删除一行？"));
        QCOMPARE(notes->recordCount(), 1);
        boxes.answerYes = true;
        ed->runCommand(int(Command::DeleteLine));
        QCOMPARE(notes->recordCount(), 0);
        QCOMPARE(stored(), 2); // until the save
        // Both deletions are written here together, taking the stored count from 2 to 0.
        QVERIFY(ed->save());
        QCOMPARE(stored(), 0);
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id='OTHER'")).toInt(), 1);
        closeQuietly(ed);
    }

    // The follow-up page is built and its rows read when it first shows: a save before that
    // writes the header and loses no stored note; the page shown through its tab shows the
    // notes, and a note added there is saved; another quotation shown while the page is in
    // front shows its own at once.
    void readWhenShown_data() { kvtest::addDbKinds(); }
    void readWhenShown()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QW'1"), other = QStringLiteral("QW2");
        QVERIFY(addQuotation(db, no));
        QVERIFY(addQuotation(db, other, QStringLiteral("未审批"), QStringLiteral("C2")));
        QVERIFY(addAttachment(db, no, QStringLiteral("a.pdf"), QStringLiteral("pdf"), "%PDF-a"));
        QVERIFY(addAttachment(db, no, QStringLiteral("b.pdf"), QStringLiteral("pdf"), "%PDF-b"));
        QVERIFY(addAttachment(db, other, QStringLiteral("c.doc"), QStringLiteral("doc"), "doc"));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        ed->show();
        // Waits until the window is really on screen, so that the checks below prove that showing
        // the editor alone does not build the page.
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QVERIFY(!ed->followUpsBuilt());
        QVERIFY(!ed->findChild<FollowUpPage *>());
        // The dataset exists from the start, although it is closed and has no page yet. It is kept
        // here and later compared with the one the page uses.
        auto *rows = ed->findChild<Dataset *>(QStringLiteral("adodtstPriceattch"));
        QVERIFY(rows);
        QVERIFY(!rows->isOpen());

        // A save first: the header written, the notes unread and still stored.
        dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->setValue(QStringLiteral("terms"), QStringLiteral("FOB SHANGHAI"));
        // On failure the texts of the message boxes shown so far, joined by "|", appear in the
        // test's output and tell why the save was refused.
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const QVariantMap k{{QStringLiteral("n"), no}};
        QCOMPARE(one(db, QStringLiteral("select terms from price where pricelist_id=:n"), k).toString(), QStringLiteral("FOB SHANGHAI"));
        // Rows that were never read must not be taken for an empty list, or the save would delete
        // the two stored notes.
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n"), k).toInt(), 2);
        QVERIFY(!rows->isOpen());
        QVERIFY(!ed->findChild<FollowUpPage *>());

        // The page shown through its tab.
        QTabBar *tabs = ed->pages()->tabBar();
        // The caption is checked next, so a change in the order of the tabs fails there and not
        // through a click on the wrong tab.
        const int page = 1;
        QCOMPARE(ed->pages()->tabText(page), QStringLiteral("跟进和附加信息"));
        // A real click takes the path a user takes, where the other tests call setCurrentWidget.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QCOMPARE(ed->pages()->currentIndex(), page);
        auto *notes = ed->findChild<FollowUpPage *>();
        QVERIFY(notes && notes->isVisible());
        // The page takes over the editor's own dataset, so values set through `rows` below appear
        // on the page and go into the save.
        QCOMPARE(notes->rows(), rows);
        QVERIFY(rows->isOpen());
        QCOMPARE(rows->recordCount(), 2);
        QCOMPARE(notes->grid()->model()->rowCount(), 2);
        QCOMPARE(rows->str(QStringLiteral("filename")), QStringLiteral("a.pdf"));
        // A note added on the page goes with the save.
        ed->runCommand(int(Command::AddLine));
        rows->setValue(QStringLiteral("subject"), QStringLiteral("sample sent"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n and subject='sample sent'"), k).toInt(), 1);
        // The two stored files and the new note make 3, so reading late has neither dropped nor
        // doubled a row.
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n"), k).toInt(), 3);

        // The other quotation, shown while the page is in front.
        QCOMPARE(openQuote(other), ed);
        // The editor is reused and has not left the follow-up tab, so no change of tab can trigger
        // the reading. It has to come with the quotation: 1 row, c.doc, in place of the 3 of the
        // first one.
        QCOMPARE(ed->number(), other);
        QVERIFY(rows->isOpen());
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->str(QStringLiteral("filename")), QStringLiteral("c.doc"));
        closeQuietly(ed);
    }

    // A read-only quotation opens files and changes nothing.
    void readOnly_data() { kvtest::addDbKinds(); }
    void readOnly()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QRO");
        QVERIFY(addQuotation(db, no, QStringLiteral("已审批")));
        QVERIFY(addAttachment(db, no, QStringLiteral("a.doc"), QStringLiteral("doc"), "doc bytes"));
        kvtest::MessageBoxes boxes;
        Desktop desktop;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        FollowUpPage *page = ed->followUps();
        ed->pages()->setCurrentWidget(page->parentWidget());
        QVERIFY(!page->menu()->actions().at(0)->isEnabled());
        // Called directly, past the disabled menu entry, to show that the page itself refuses and
        // does not rely on the menu.
        QVERIFY(!page->addNote());
        QCOMPARE(ed->notes()->recordCount(), 1);
        QTemporaryDir dir;
        QVERIFY(overwrite(dir.filePath(QStringLiteral("b.pdf")), "%PDF"));
        QVERIFY(!page->attach(dir.filePath(QStringLiteral("b.pdf"))));
        // Opening stays possible on a read-only quotation, and a "doc" file still gets a window;
        // the change made to its copy is simply not stored on close.
        TfrmAttach *w = page->openFile();
        QVERIFY(w);
        QCOMPARE(desktop.opened.size(), 1);
        QVERIFY(overwrite(w->copyPath(), "changed"));
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(one(db, QStringLiteral("select context from priceatch where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toByteArray(), QByteArray("doc bytes"));
        // Pictures are saved only when KV_SCREENSHOTS names a folder. The data tag in the file
        // name keeps one database kind from overwriting another's picture.
        if (const QString shots = qEnvironmentVariable("KV_SCREENSHOTS"); !shots.isEmpty()) {
            ed->resize(1100, 600);
            // Lets the resize and repaint events run before the window is grabbed.
            QTest::qWait(50);
            ed->grab().save(shots + QStringLiteral("/followups-") + QTest::currentDataTag() + QStringLiteral(".png"));
        }
        closeQuietly(ed);
    }

    // The follow-up dialog of contracts: a new note's defaults, written when it closes; a
    // failing write keeps the window and its notes.
    void gendan_data() { kvtest::addDbKinds(); }
    void gendan()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("PC'9");
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("category"), QStringLiteral("合同")},
                                                                {QStringLiteral("subject"), QStringLiteral("验货")}}));
        // The purchase contract editor's follow-up rows (module code 5), another editor active.
        session().ModuleCode = 2;
        // The owner, not the session, has to decide the note's category: it gives module code 5
        // while the session says 2, and the new note must still come out as 合同.
        OwnerFn owner = [no]() -> std::optional<rules::AttachmentOwner> { return rules::AttachmentOwner{5, no, {}}; };
        Dataset *rows = makeFollowUpRows(db, nullptr, owner);
        // Owns the rows for the whole test. The dialog only gets the raw pointer, and the rows are
        // used again after it has been deleted.
        std::unique_ptr<Dataset> keep(rows);
        QVERIFY(loadFollowUpRows(*rows, no, QStringLiteral("合同")));
        QCOMPARE(rows->recordCount(), 1);
        kvtest::MessageBoxes boxes;
        auto *dlg = new TfrmGendan(rows, owner, opener(true));
        dlg->show();
        QVERIFY(dlg->addNote());
        // The defaults of a new note: category and number come from the owner, the date is
        // today's, and `tx` is set.
        QCOMPARE(rows->str(QStringLiteral("category")), QStringLiteral("合同"));
        QCOMPARE(rows->str(QStringLiteral("pricelist_id")), no);
        QCOMPARE(rows->date(QStringLiteral("wdate")), QDate::currentDate());
        QVERIFY(rows->flag(QStringLiteral("tx")));
        auto *subject = dlg->form()->controlAs<QLineEdit>(QStringLiteral("subject"));
        QVERIFY(subject);
        QApplication::setActiveWindow(dlg);
        subject->setFocus();
        QTest::keyClicks(subject, QStringLiteral("urge delivery"));
        subject->clearFocus(); // leaving the box ends its edit
        QCOMPARE(rows->str(QStringLiteral("subject")), QStringLiteral("urge delivery"));
        // The stored note changed by another user meanwhile and by us: the write fails.
        rows->first();
        // This is the stored note, so the close has an update to write as well as the insert of
        // the new note.
        rows->edit();
        rows->setValue(QStringLiteral("checkresult"), QStringLiteral("合格"));
        Db other = kvtest::secondConnection(db, QStringLiteral("gendanOther") + QTest::currentDataTag());
        QVERIFY(other.exec(QStringLiteral("update priceatch set subject='改' where pricelist_id=:n"), {{QStringLiteral("n"), no}}));
        // The two users changed different fields, checkresult here and subject there, yet the
        // write still conflicts because the row is no longer the one that was read.
        QVERIFY(!dlg->close());
        QVERIFY(dlg->isVisible());
        QVERIFY(boxes.shown.last().startsWith(QStringLiteral("跟单信息没有保存")));
        QCOMPARE(rows->recordCount(), 2);
        // The new note had no conflict of its own, but it is not stored either: the rows are
        // written together or not at all.
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toInt(), 1);
        // Read again, the new note entered again, closed: written.
        delete dlg;
        // Drops the pending edits and reads the other user's version, without which the next close
        // would fail in the same way.
        QVERIFY(rows->requery());
        dlg = new TfrmGendan(rows, owner, opener(true));
        QVERIFY(dlg->addNote());
        rows->setValue(QStringLiteral("subject"), QStringLiteral("催交货"));
        QVERIFY(dlg->close());
        delete dlg;
        // Two notes of this contract are stored by now. The older one was inserted without `tx`,
        // so only the new one is counted.
        QCOMPARE(one(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n and category='合同' and tx=:t"),
                     {{QStringLiteral("n"), no}, {QStringLiteral("t"), true}}).toInt(), 1);
    }

    // The pictures viewer: approval × switch × right and scope → the row deleted, or the
    // message and nothing deleted. Only the opener's quotation is listed.
    void viewPictures_data()
    {
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("expected"); // "" = deleted
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        // With the switch on, approval alone blocks the deletion, although right and scope would
        // allow it. The next row turns only the switch off, and the same record can be deleted.
        QTest::newRow("approved, switch on") << A << true << true << "全部" << "张三" << "该资料已审批过，不能删除";
        QTest::newRow("approved, switch off") << A << false << true << "全部" << "张三" << "";
        QTest::newRow("new, switch on") << N << true << true << "全部" << "张三" << "";
        QTest::newRow("no modify right") << N << false << false << "全部" << "张三" << "您没有修改数据的权限。";
        // The person is 张三 and the record belongs to 李四, so the scope 本人 refuses. With 本部门 in the
        // next row the same salesman is accepted, because person and record are both in 业务一部.
        QTest::newRow("own scope, other's") << N << false << true << "本人" << "李四" << "您没有修改本单数据的权限。";
        QTest::newRow("department scope, same department") << N << false << true << "本部门" << "李四" << "";
    }
    void viewPictures()
    {
        QFETCH(QString, zt);
        QFETCH(bool, switchOn);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, salesman);
        QFETCH(QString, expected);
        Db db = kvtest::sqliteDb(QStringLiteral("viewPictures") + QTest::currentDataTag());
        QVERIFY(db.exec(QStringLiteral("create table pricephoto (id integer primary key, pricelist_id text, gsitem text, photo blob, 图片二 blob)"), {}));
        // Two pictures for the quotation being viewed and one for another, so both the list and
        // the final counts show whether the number is respected.
        for (const char *q : {"Q1", "Q1", "Q2"})
            QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(q)}, {QStringLiteral("gsitem"), QStringLiteral("G1")}}));
        const forms::GuardContext ctx{rightsWith(modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), switchOn};
        const forms::RecordFacts facts{zt, QStringLiteral("业务一部"), salesman};
        kvtest::MessageBoxes boxes;
        // The lambda holds `ctx` and `facts` by reference. They are declared before the dialog and
        // so outlive it.
        TfrmViewPic dlg(nullptr, db, QStringLiteral("Q1"), [&] { return commandRefusal(quotationKind(), Command::ViewPictures, ctx, facts); });
        QCOMPARE(dlg.rows()->recordCount(), 2);
        const bool deleted = dlg.deleteCurrent();
        QCOMPARE(deleted, expected.isEmpty());
        // The first box tells the two paths apart: a refusal comes before any question, while an
        // allowed deletion asks first. value(0) gives an empty string when no box was shown, where
        // indexing would run past the end.
        if (!deleted)
            QCOMPARE(boxes.shown.value(0), expected);
        else
            QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前图片？"));
        QCOMPARE(one(db, QStringLiteral("select count(*) from pricephoto where pricelist_id='Q1'")).toInt(), 2); // until it closes
        QVERIFY(dlg.close());
        // Closing writes the deletion: one of the two pictures is gone if it was allowed, and both
        // remain if not.
        QCOMPARE(one(db, QStringLiteral("select count(*) from pricephoto where pricelist_id='Q1'")).toInt(), deleted ? 1 : 2);
        QCOMPARE(one(db, QStringLiteral("select count(*) from pricephoto where pricelist_id='Q2'")).toInt(), 1);
    }

    // A failed write is reported and keeps the window with its rows.
    void viewPicturesFailedWrite_data() { kvtest::addDbKinds(); }
    void viewPicturesFailedWrite()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QVP");
        QVERIFY(addQuotation(db, no));
        for (const char *g : {"G1", "G1"})
            QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("gsitem"), QString::fromUtf8(g)}}));
        const QVariantMap k{{QStringLiteral("n"), no}};
        kvtest::MessageBoxes boxes;
        // Never refuses, so the only thing that can stop the deletion is the write itself.
        TfrmViewPic dlg(nullptr, db, no, [] { return std::optional<QString>(); });
        QCOMPARE(dlg.rows()->recordCount(), 2);
        QVERIFY(dlg.deleteCurrent());
        Db other = kvtest::secondConnection(db, QStringLiteral("viewPicOther") + QTest::currentDataTag());
        // Changes both rows of the quotation, so whichever one the dialog has deleted no longer
        // matches what it read.
        QVERIFY(other.exec(QStringLiteral("update pricephoto set gsitem='G9' where pricelist_id=:n"), k));
        QVERIFY(!dlg.close());
        QVERIFY(boxes.shown.last().startsWith(QStringLiteral("删除的图片没有保存")));
        // The list keeps the deletion as pending and shows 1 row while the database still holds 2.
        QCOMPARE(dlg.rows()->recordCount(), 1);
        QCOMPARE(one(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n"), k).toInt(), 2);
    }

    // The fields the details window hides by the person's flags.
    void detailsHidden_data()
    {
        QTest::addColumn<bool>("xiaoshou");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("both") << true << true << QStringList{};
        // A missing flag hides its own pair of fields. With neither flag the two pairs are joined,
        // the sales pair first; the order counts because the lists are compared element by
        // element.
        QTest::newRow("no sales flag") << false << true << QStringList{"usdprice", "rate"};
        QTest::newRow("no purchase flag") << true << false << QStringList{"rmbprice", "customer"};
        QTest::newRow("neither") << false << false << QStringList{"usdprice", "rate", "rmbprice", "customer"};
    }
    void detailsHidden()
    {
        QFETCH(bool, xiaoshou);
        QFETCH(bool, caigou);
        QFETCH(QStringList, hidden);
        QCOMPARE(detailsHiddenFields(xiaoshou, caigou), hidden);
    }

    // The details window: the measure switch converts only on a change of system, pictures
    // are fitted into 600 × 400 and written at once, a read-only quotation changes nothing.
    void commodityDetails_data() { kvtest::addDbKinds(); }
    void commodityDetails()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QCD");
        QVERIFY(addQuotation(db, no));
        const QVariantMap k{{QStringLiteral("n"), no}};
        QVERIFY(shelltest::exec(db, QStringLiteral("update pricelst set length=50, width=40, height=30, grsctn=10, netctn=9, metric='公制', rmbprice=12 where pricelist_id=:n"), k));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        // This dataset is shared through dtmdlBusiness, so the pointer is used again below after
        // the editor has been closed and reopened.
        Dataset *lines = dtmdlBusiness->dataset(QStringLiteral("adodtstPricelst"));
        // Captures the variable `ed` by reference and not its value, so after the reopening the
        // same function asks the new editor whether it is read-only.
        auto refusal = [&ed]() -> std::optional<QString> {
            if (ed->isReadOnly())
                return QStringLiteral("只读");
            return std::nullopt;
        };
        {
            // The sales flag is on and the purchase flag off, so rmbprice is hidden and usdprice
            // shows. isVisible is true only inside a shown window, hence the show before the
            // checks.
            TfrmCommodityDetails dlg(ed, lines, no, true, false, refusal);
            dlg.show();
            QVERIFY(!dlg.form()->control(QStringLiteral("rmbprice"))->isVisible());
            QVERIFY(dlg.form()->control(QStringLiteral("usdprice"))->isVisible());
            // Down in the measure box chooses 英制.
            dlg.metricBox()->setFocus();
            QTest::keyClick(dlg.metricBox(), Qt::Key_Down);
            QCOMPARE(lines->str(QStringLiteral("metric")), QStringLiteral("英制"));
            // 50 cm / 2.54 = 19.685, rounded to two decimals as 19.69.
            QCOMPARE(lines->num(QStringLiteral("length")), 19.69);
            QCOMPARE(lines->num(QStringLiteral("grsctn")), 22.03);
            QCOMPARE(lines->str(QStringLiteral("ltunit")), QStringLiteral("IN"));
            // Choosing the current system succeeds but converts nothing. A second conversion would
            // turn 19.69 into 7.75.
            QVERIFY(dlg.switchTo(QStringLiteral("英制"))); // the same system again
            QCOMPARE(lines->num(QStringLiteral("length")), 19.69);
            QVERIFY(dlg.switchTo(QStringLiteral("公制")));
            // 19.69 × 2.54 = 50.0126, kept as 50.01 and not the 50 it began with. Rounding makes
            // each round trip inexact, which is why a switch without a change of system has to
            // leave the numbers alone.
            QCOMPARE(lines->num(QStringLiteral("length")), 50.01);
            QCOMPARE(lines->num(QStringLiteral("grsctn")), 10.0);
            QCOMPARE(lines->str(QStringLiteral("wtunit")), QStringLiteral("KGS"));

            QTemporaryDir dir;
            QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("big.png")), kvtest::qtEncoded(kvtest::testPicture(1200, 800), "png")));
            QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("small.jpg")), kvtest::qtEncoded(kvtest::testPicture(300, 200), "jpeg")));
            QVERIFY(dlg.insertPicture(dir.filePath(QStringLiteral("big.png"))));
            const QString photoSql = QStringLiteral("select photo from pricephoto where pricelist_id=:n and gsitem='G1'");
            // 1200 × 800 is halved to fit. The picture came as PNG, and jpegSize finding a size
            // shows that it is stored as JPEG; for other data value_or gives an invalid size and
            // the comparison fails.
            QCOMPARE(picture::jpegSize(one(db, photoSql, k).toByteArray()).value_or(QSize()), QSize(600, 400));
            QVERIFY(dlg.insertPicture(dir.filePath(QStringLiteral("small.jpg"))));
            // A picture that already fits is not enlarged. It replaces the first one, so there is
            // still a single row for the item.
            QCOMPARE(picture::jpegSize(one(db, photoSql, k).toByteArray()).value_or(QSize()), QSize(300, 200));
            QCOMPARE(one(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n"), k).toInt(), 1);
            QVERIFY(!dlg.picture()->isEmpty());
            if (const QString shots = qEnvironmentVariable("KV_SCREENSHOTS"); !shots.isEmpty()) {
                QTest::qWait(50);
                dlg.grab().save(shots + QStringLiteral("/commoditydetails-") + QTest::currentDataTag() + QStringLiteral(".png"));
            }
            QVERIFY(dlg.deletePicture());
            // The picture is gone before the quotation is saved: pictures don't wait for the
            // editor's save as the line's measures do.
            QVERIFY(one(db, photoSql, k).isNull());
            QVERIFY(dlg.close());
        }
        QVERIFY(ed->save());
        // The dialog changed only the editor's line, so the converted length reaches the table
        // with this save.
        QCOMPARE(one(db, QStringLiteral("select length from pricelst where pricelist_id=:n"), k).toDouble(), 50.01);
        closeQuietly(ed);

        // Read-only: nothing changes.
        QVERIFY(shelltest::exec(db, QStringLiteral("update price set zt='已审批' where pricelist_id=:n"), k));
        // The status was changed in the database while no editor was open, so opening reads it and
        // comes up read-only.
        ed = openQuote(no);
        QVERIFY(ed->isReadOnly());
        {
            TfrmCommodityDetails dlg(ed, lines, no, true, true, refusal);
            // The refusal comes before any conversion, so the length stays 50.01 and the text of
            // `refusal` is shown.
            QVERIFY(!dlg.switchTo(QStringLiteral("英制")));
            QCOMPARE(lines->num(QStringLiteral("length")), 50.01);
            QCOMPARE(boxes.shown.last(), QStringLiteral("只读"));
        }
        closeQuietly(ed);
    }

    // The postscript is written with the quotation's save; closing without saving discards it.
    void postscript_data() { kvtest::addDbKinds(); }
    void postscript()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QPS");
        QVERIFY(addQuotation(db, no));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        ed->runCommand(int(Command::Postscript));
        MemoWindow *memo = MemoWindow::instance(QStringLiteral("TfrmFuye"));
        QVERIFY(memo);
        QVERIFY(memo->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::keyClicks(memo->textEdit(), QStringLiteral("Delivery as per contract"));
        const QVariantMap k{{QStringLiteral("n"), no}};
        // What is typed stays in the window until the quotation is saved.
        QVERIFY(one(db, QStringLiteral("select fuye from price where pricelist_id=:n"), k).isNull());
        // The memo window is still open here, so the save has to collect its text itself and can't
        // wait for the window to close.
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select fuye from price where pricelist_id=:n"), k).toString(), QStringLiteral("Delivery as per contract"));
        // The one window again; what is typed and then discarded stays unwritten.
        ed->runCommand(int(Command::Postscript));
        QCOMPARE(MemoWindow::instance(QStringLiteral("TfrmFuye")), memo);
        QTest::keyClicks(memo->textEdit(), QStringLiteral("!"));
        // The window is closed first and the editor afterwards without a save, so the "!" has to
        // be dropped.
        memo->close();
        closeQuietly(ed);
        QCOMPARE(one(db, QStringLiteral("select fuye from price where pricelist_id=:n"), k).toString(), QStringLiteral("Delivery as per contract"));

        // Esc leaves the window as its close does: what was typed is in the quotation's save.
        ed = openQuote(no);
        QVERIFY(ed);
        ed->runCommand(int(Command::Postscript));
        memo = MemoWindow::instance(QStringLiteral("TfrmFuye"));
        QVERIFY(memo);
        // Without this the new words would go in wherever the cursor stands and not at the end of
        // the stored text.
        memo->textEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo->textEdit(), QStringLiteral(" by sea"));
        QTest::keyClick(memo->textEdit(), Qt::Key_Escape);
        QVERIFY(!memo->isVisible());
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select fuye from price where pricelist_id=:n"), k).toString(), QStringLiteral("Delivery as per contract by sea"));
        closeQuietly(ed);
        // Carries out pending deletions before the postscript is opened again, so the lookup by
        // name below does not meet a window that is about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // An approved quotation shows its postscript read-only.
        QVERIFY(shelltest::exec(db, QStringLiteral("update price set zt='已审批' where pricelist_id=:n"), k));
        ed = openQuote(no);
        ed->runCommand(int(Command::Postscript));
        memo = MemoWindow::instance(QStringLiteral("TfrmFuye"));
        // The text is still shown to be read, but typing into it is blocked.
        QVERIFY(memo->textEdit()->isReadOnly());
        QCOMPARE(memo->textEdit()->toPlainText(), QStringLiteral("Delivery as per contract by sea"));
        closeQuietly(ed);
    }

    // The price history of a customer item number: other letter case and blanks match, a quote
    // in the number is only a value, and the filter narrows by customer in any letter case.
    void priceHistory_data() { kvtest::addDbKinds(); }
    void priceHistory()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addQuotation(db, QStringLiteral("QH1"), QStringLiteral("未审批"), QStringLiteral("C1"), QStringLiteral("AB'1"), 2.5));
        QVERIFY(addQuotation(db, QStringLiteral("QH2"), QStringLiteral("未审批"), QStringLiteral("C2"), QStringLiteral("ab'1 "), 2.75));
        // The same letters without the apostrophe are a different number, so QH3 must not appear
        // although it belongs to the customer filtered for below.
        QVERIFY(addQuotation(db, QStringLiteral("QH3"), QStringLiteral("未审批"), QStringLiteral("C2"), QStringLiteral("AB1"), 9));
        kvtest::MessageBoxes boxes;
        // The search text has a leading blank and small letters. It still has to find "AB'1" and
        // "ab'1 " with its trailing blank, which gives 2 rows.
        TfrmHisPrice dlg(nullptr, db, QStringLiteral(" ab'1"));
        QVERIFY(dlg.ok());
        QCOMPARE(dlg.rows()->recordCount(), 2);
        // The list narrows while typing, with no key to confirm. "bolt" matches "Bolt Co", which
        // leaves QH2 and drops the ACME quotation QH1.
        QTest::keyClicks(dlg.filter()->textEdit(), QStringLiteral("bolt"));
        QCOMPARE(dlg.rows()->recordCount(), 1);
        QCOMPARE(dlg.rows()->str(QStringLiteral("inv_id")), QStringLiteral("QH2"));
        QCOMPARE(dlg.rows()->num(QStringLiteral("unitprice")), 2.75);
        if (const QString shots = qEnvironmentVariable("KV_SCREENSHOTS"); !shots.isEmpty()) {
            dlg.show();
            QTest::qWait(50);
            dlg.grab().save(shots + QStringLiteral("/hisprice-") + QTest::currentDataTag() + QStringLiteral(".png"));
        }
        QVERIFY(boxes.shown.isEmpty());
    }
};

// Supplies main with an application object for the widgets. The class with Q_OBJECT is declared in
// this .cpp, so its generated moc code has to be included after it.
QTEST_MAIN(TestFollowUps)
#include "test_followups.moc"
