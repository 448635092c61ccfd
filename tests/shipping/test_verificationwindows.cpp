// The verification windows driven through their controls: the blank registration
// (TfrmKongbai), the form editor (TfrmDataEdit) with its state change per page and scope, the
// range deletion (TfrmHxdDelete), and the refund dialog (TfrmTuishui) by hand and from files.
// On SQLite and, when a server is named, on PostgreSQL.
#include "data/database.h"
#include "data/engine/db.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "platform/dbase/dbasefile.h"
#include "platform/report/reportpreview.h"
#include "shipping/verification/dataedit.h"
#include "shipping/verification/declarationout.h"
#include "shipping/verification/kongbai.h"
#include "shipping/verification/tuishui.h"
#include "shipping/verification/verificationsearch.h"
#include "support/reportfolder.h"
#include "support/modaldialog.h"
#include "support/testdb.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::shipping;

namespace {

// Collects what the windows under test say, so that no message box waits for a user. The hooks
// hold a pointer to this object, so it has to stay in place while they are installed. Each test
// declares it before its windows: locals are destroyed in reverse order, and the hooks therefore
// outlast the windows that may call them.
struct Messages {
    // Plain messages and questions land in the same list in the order they come up, so an index
    // such as shown.value(1) counts both kinds.
    QStringList shown;
    // The reply given to every question. It is read at the moment of asking, so a test can change
    // it between two clicks.
    bool answer = true;
    Messages()
    {
        setMessageHooks([this](const QString &, const QString &text) { shown << text; },
                        [this](const QString &, const QString &text) {
                            // The question is recorded before it is answered, so a test can check
                            // its wording even when the answer lets the action go ahead.
                            shown << text;
                            return answer;
                        });
    }
    // The hooks are shared by the whole program. Left installed, they would point at a destroyed
    // object when the next test shows a message.
    ~Messages() { setMessageHooks({}, {}); }
};

// Builds the full schema in an empty test database. The error details stay in the local variable,
// so a caller sees a failure as a plain false in its QVERIFY.
bool createDb(const Db &db)
{
    DbError err;
    return schema::createDatabase(db, &err, QStringLiteral("test-password"));
}

// Reads the state back from the table rather than from the window, so a check proves that the
// change was saved.
QString stateOf(const Db &db, const char *number)
{
    return db.scalar(QStringLiteral("SELECT ZT FROM hxdb WHERE HXDBH = :n"), {{QStringLiteral("n"), QString::fromUtf8(number)}}).toString();
}

// Inserts a form with number, state, department and salesman alone. The default salesman is the
// one named in kAll and in the actor "own", so a form added without a name belongs to the acting
// user.
bool addForm(const Db &db, const char *number, const char *state, const char *salesman = "张三")
{
    return kvtest::insert(db, QStringLiteral("hxdb"),
                          {{QStringLiteral("HXDBH"), QString::fromUtf8(number)}, {QStringLiteral("ZT"), QString::fromUtf8(state)},
                           {QStringLiteral("DEPART"), QStringLiteral("业务一部")}, {QStringLiteral("SALESMAN"), QString::fromUtf8(salesman)}});
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // The selection makes the first key replace the old text. Without it, typing 300 into an
    // amount field showing 321.50 would add to that text.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The acting user with scope "全部". The scope test uses a copy that differs in this one value,
// "本人", so the refusals there come from the scope alone.
const verification::Actor kAll{true, QStringLiteral("全部"), QStringLiteral("业务一部"), QStringLiteral("张三")};

// Chooses an item of a pick list by keys: Home, then Down until it shows.
void choose(QComboBox *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    // The bound of count() steps ends the loop when the text is not in the list. The box then
    // stays on its last entry and no error is raised here, so the checks after a call have to
    // notice it.
    for (int i = 0; i < box->count() && box->currentText() != text; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// Types a day into a date edit, from its year section on.
void typeDate(QDateEdit *edit, const QDate &day)
{
    edit->setFocus();
    // The digits go in as one run, 20260601 for 1 June 2026, and the edit moves on to the next
    // section when one is full. This works as long as the display format runs year, month, day.
    edit->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(edit, day.toString(QStringLiteral("yyyyMMdd")));
}

// Screenshots for looking at by hand, written only when KV_GRAB is set. The name is fixed, so a
// second run of the same test, for the other database, overwrites the picture of the first.
void grab(QWidget *w, const char *name)
{
    if (qEnvironmentVariableIsSet("KV_GRAB"))
        w->grab().save(QStringLiteral("/tmp/%1.png").arg(QString::fromLatin1(name)));
}

// The report previews shown last, grabbed and closed.
void grabPreviews(const char *name)
{
    // Numbers the visible previews of one call: a single preview under the name "hxlist" becomes
    // hxlist0.png.
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<report::ReportPreview *>(w); p && p->isVisible()) {
            p->resize(1000, 760);
            grab(p, QByteArray(name + QByteArray::number(n++)).constData());
            // Closing happens with or without KV_GRAB. A preview left open would be picked up
            // again by the next call and saved under that call's name.
            p->close();
        }
}

} // namespace

// Drives the verification windows by mouse and keys and then checks both the messages shown and
// the rows in the database. Each test builds a database of its own, so none depends on the order
// of the others. The slots ending in _data supply the database kinds, and stateChange_data crosses
// them with its cases.
class TestVerificationWindows : public QObject {
    Q_OBJECT
private slots:
    void registration_data() { kvtest::addDbKinds(); }
    void registration()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        Messages m;
        TfrmKongbai dlg(db, nullptr);
        dlg.show();
        dlg.activateWindow();
        // Keyboard focus is reported only inside an active window, so the hasFocus() check further
        // down would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        grab(&dlg, "kongbai");
        QCOMPARE(dlg.dateEdit->date(), QDate::currentDate());
        // End below start: refused, nothing written.
        typeInto(dlg.startEdit, QStringLiteral("QK052"));
        typeInto(dlg.endEdit, QStringLiteral("QK040"));
        QTest::mouseClick(dlg.registerButton, Qt::LeftButton);
        // value() gives an empty string when the index is past the end, so a message that did not
        // appear shows up as a failed comparison instead of stopping the program.
        QCOMPARE(m.shown.value(0), QStringLiteral("输入错误，末尾号不能小于起始号!"));
        QVERIFY(dlg.isVisible());
        // Enter moves from the start number to the end number.
        dlg.startEdit->setFocus();
        QTest::keyClick(dlg.startEdit, Qt::Key_Return);
        QVERIFY(dlg.endEdit->hasFocus());
        typeInto(dlg.startEdit, QStringLiteral("QK040"));
        typeInto(dlg.endEdit, QStringLiteral("QK052"));
        QTest::mouseClick(dlg.registerButton, Qt::LeftButton);
        QCOMPARE(m.shown.value(1), QStringLiteral("登记完毕"));
        // Both ends of the range count: QK040 to QK052 is 52 − 40 + 1 = 13 forms, all in state 空白.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM hxdb WHERE ZT = '空白'")).toInt(), 13);
        QVERIFY(!dlg.isVisible());

        // A duplicate in the range: "号码重复!", nothing more written, the dialog stays.
        TfrmKongbai again(db, nullptr);
        again.show();
        // QK050 to QK060 is 11 numbers, of which QK050, QK051 and QK052 exist already. The total
        // must stay at 13: the eight free numbers are not registered either.
        typeInto(again.startEdit, QStringLiteral("QK050"));
        typeInto(again.endEdit, QStringLiteral("QK060"));
        QTest::mouseClick(again.registerButton, Qt::LeftButton);
        QVERIFY2(m.shown.value(2).startsWith(QStringLiteral("号码重复!")), qPrintable(m.shown.value(2)));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM hxdb")).toInt(), 13);
        QVERIFY(again.isVisible());
        // This dialog is shown without waiting for activation. The second half lets the check pass
        // when the program has no active window and focus cannot be reported.
        QVERIFY(again.startEdit->hasFocus() || !QApplication::activeWindow());
    }

    // Seven cases for each database kind. Pages 21, 22 and 24 lead to one next state each, pages
    // 25 and 26 follow the chosen option, and two rows expect the state to stay: page 26 with no
    // option chosen, and page 28.
    void stateChange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("from");
        // The id of the button in the editor's choices group, as the test passes it to button(): 0
        // in the 已收汇 case, 2 in the 遗失 case.
        QTest::addColumn<int>("radio"); // -1: none
        QTest::addColumn<QString>("to");
        for (const char *k : {"sqlite", "postgres"}) {
            QTest::addRow("%s 21", k) << k << 21 << "空白" << -1 << "领用";
            QTest::addRow("%s 22", k) << k << 22 << "领用" << -1 << "交单";
            QTest::addRow("%s 24", k) << k << 24 << "预审" << -1 << "核销";
            QTest::addRow("%s 25 已收汇", k) << k << 25 << "迟交" << 0 << "预审";
            QTest::addRow("%s 26 遗失", k) << k << 26 << "逾期" << 2 << "遗失";
            QTest::addRow("%s 26 none", k) << k << 26 << "逾期" << -1 << "逾期";
            QTest::addRow("%s 28 keeps", k) << k << 28 << "交单" << -1 << "交单";
        }
    }
    // Opens the editor on one form as a given page would, presses confirm and reads the state from
    // the table. For example, a form in 逾期 on page 26 with option 2 must end as 遗失.
    void stateChange()
    {
        QFETCH(QString, kind);
        QFETCH(int, page);
        QFETCH(QString, from);
        QFETCH(int, radio);
        QFETCH(QString, to);
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addForm(db, "QK041", from.toUtf8().constData()));
        Messages m;
        TfrmDataEdit editor(db, page, QStringLiteral("QK041"), kAll, nullptr);
        editor.show();
        if (page == 26 && radio == 2)
            grab(&editor, "dataedit");
        QCOMPARE(editor.windowTitle(), QStringLiteral("核销单处理"));
        // The options can be used on pages 25 and 26 alone; elsewhere the page by itself decides
        // the next state.
        QCOMPARE(editor.choices->buttons().first()->isEnabled(), page == 25 || page == 26);
        if (radio >= 0)
            QTest::mouseClick(editor.choices->button(radio), Qt::LeftButton);
        QTest::mouseClick(editor.confirmButton, Qt::LeftButton);
        // The question comes up in every case, including the two where the state ends up
        // unchanged. Messages answers yes, so the change goes through.
        QCOMPARE(m.shown.value(0), QStringLiteral("此项操作将会改变核销单流转状态，确定改变吗？"));
        QCOMPARE(stateOf(db, "QK041"), to);
        QVERIFY(editor.isVisible());
    }

    void scopeAndDeletion_data() { kvtest::addDbKinds(); }
    // Three forms cover the cases: QK001 belongs to 李四, while QK002 and QK003 belong to 张三, the
    // acting user, in two different states.
    void scopeAndDeletion()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addForm(db, "QK001", "空白", "李四"));
        QVERIFY(addForm(db, "QK002", "核销"));
        QVERIFY(addForm(db, "QK003", "空白"));
        Messages m;
        const verification::Actor own{true, QStringLiteral("本人"), QStringLiteral("业务一部"), QStringLiteral("张三")};
        {
            // Another salesman's form: read-only, every change refused.
            TfrmDataEdit editor(db, 22, QStringLiteral("QK001"), own, nullptr);
            editor.show();
            QCOMPARE(editor.windowTitle(), QStringLiteral("核销单处理(只读)"));
            QTest::mouseClick(editor.confirmButton, Qt::LeftButton);
            QTest::mouseClick(editor.deleteButton, Qt::LeftButton);
            // Exactly two messages, one per button: the refusal comes without a question before
            // it, for confirming as well as for deleting.
            QCOMPARE(m.shown, QStringList({QStringLiteral("您没有修改本单证数据的权限。"), QStringLiteral("您没有修改本单证数据的权限。")}));
            QCOMPARE(stateOf(db, "QK001"), QStringLiteral("空白"));
        }
        // Starts the numbering again, so that the question of the range deletion is message 0.
        m.shown.clear();
        // The range deletion asks with the count per state and deletes only the own forms.
        TfrmDataEdit editor(db, 28, QStringLiteral("QK003"), own, nullptr);
        editor.show();
        // Set up before the click, because the click is what opens the dialog. The checks right
        // after the click rely on this handler having run by then.
        kvtest::whenModal<TfrmHxdDelete>([](TfrmHxdDelete *d) {
            typeInto(d->startEdit, QStringLiteral("QK001"));
            typeInto(d->endEdit, QStringLiteral("QK003"));
            QTest::mouseClick(d->deleteButton, Qt::LeftButton);
        });
        QTest::mouseClick(editor.rangeDeleteButton, Qt::LeftButton);
        // The range holds three forms. The question counts the two own ones by state, one 空白 and
        // one 核销, and mentions the third, that of 李四, separately as "另有 1 张".
        QVERIFY2(m.shown.value(0).contains(QStringLiteral("空白 1 张，核销 1 张")) && m.shown.value(0).contains(QStringLiteral("另有 1 张")),
                 qPrintable(m.shown.value(0)));
        QCOMPARE(m.shown.value(1), QStringLiteral("已删除所选核销单"));
        // Three forms less the two own ones leaves one, and the next check shows that it is QK001.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM hxdb")).toInt(), 1);
        QCOMPARE(stateOf(db, "QK001"), QStringLiteral("空白"));
    }

    void refundByHand_data() { kvtest::addDbKinds(); }
    void refundByHand()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        // The apostrophe in the invoice number is deliberate test data: an SQL statement with the
        // number pasted in as quoted text would break on it.
        QVERIFY(kvtest::insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("INV'1")}, {QStringLiteral("salesman"), QStringLiteral("张三")}}));
        Messages m;
        // No date and no amount yet: today and the expected refund.
        TfrmTuishui dlg(db, QStringLiteral("INV'1"), 321.5, kAll, nullptr);
        dlg.show();
        grab(&dlg, "tuishui");
        QCOMPARE(dlg.dateEdit->date(), QDate::currentDate());
        QCOMPARE(dlg.amountEdit->text(), QStringLiteral("321.50"));
        typeInto(dlg.amountEdit, QStringLiteral("300"));
        // Clearing the date must be saved as NULL. Today's date, which the dialog proposed on
        // opening, must not slip back in when it is confirmed.
        QTest::mouseClick(dlg.clearDateButton, Qt::LeftButton);
        QTest::mouseClick(dlg.okButton, Qt::LeftButton);
        QVERIFY(m.shown.isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("SELECT taxamt FROM document")).toDouble(), 300.0);
        QVERIFY(db.scalar(QStringLiteral("SELECT taxdate FROM document")).isNull());
    }

    void refundFromFiles_data() { kvtest::addDbKinds(); }
    // The refund reaches the invoice through two files joined on LDLP_NO: sb_tssb ties D1 to
    // INV-A, and sb_tsjh gives D1 the amount 88. INV-A must therefore end with 88 and today's
    // date.
    void refundFromFiles()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(kvtest::insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("INV-A")}, {QStringLiteral("salesman"), QStringLiteral("张三")}}));
        QTemporaryDir dir;
        {
            dbase::TableWriter lines(dir.filePath(QStringLiteral("sb_tssb.dbf")), {dbase::text("LDLP_NO", 20), dbase::text("INV_NO", 20)});
            dbase::TableWriter refunds(dir.filePath(QStringLiteral("sb_tsjh.dbf")), {dbase::text("LDLP_NO", 20), dbase::real("TS_AMT")});
            QString err;
            QVERIFY(lines.open(&err) && refunds.open(&err));
            QVERIFY(lines.append({"D1", "INV-A"}, {}, &err) && refunds.append({"D1", 88.0}, {}, &err));
            // Both tables are finished together, and the writers go out of scope with this block
            // before the dialog reads the folder.
            QVERIFY(dbase::commitAll({&lines, &refunds}, &err));
        }
        Messages m;
        // Stands in for the folder dialog and hands out the directory under this exact caption
        // alone, so the test also fixes the caption. The chooser is static, shared by all windows
        // of this type.
        TfrmTuishui::setFolderChooser([&dir](QWidget *, const QString &caption) {
            return caption == QStringLiteral("请选择退税资料存放的目录") ? dir.path() : QString();
        });
        TfrmTuishui dlg(db, QStringLiteral("INV-A"), 0, kAll, nullptr);
        dlg.show();
        QTest::mouseClick(dlg.importButton, Qt::LeftButton);
        // The installed function refers to the local dir, so it has to be removed before this test
        // returns.
        TfrmTuishui::setFolderChooser({});
        QVERIFY2(m.shown.value(0).startsWith(QStringLiteral("退税资料导入完成")), qPrintable(m.shown.join('|')));
        QCOMPARE(db.scalar(QStringLiteral("SELECT taxamt FROM document")).toDouble(), 88.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT taxdate FROM document")).toDate(), QDate::currentDate());
    }

    // The query dialog of page 29: the declaration dates only for 核销; the forms of a state
    // go to the page ("查询") or to the printed list ("打印"); the rates open their windows
    // with the period in the caption, print, or say that there is nothing to compute.
    void searchDialog_data() { kvtest::addDbKinds(); }
    // Uses three dialogs in turn, since a successful "查询" of a state closes its window: one for
    // the query, one for the printed list and one for the rates, which leave the dialog open.
    void searchDialog()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(kvtest::installReportTemplates());
        const QDateTime june(QDate(2026, 6, 15), QTime(10, 0));
        // 张三: four forms taken in June, two handed back (交单, 核销), 迟交 not: 2/4 = 50.00 %;
        // declared 400, verified 90: 22.50 %. 李四: one form, none back: 0.00 %.
        struct F {
            const char *number, *state, *salesman;
            double cjzj, jhe;
        } forms[] = {{"QK101", "领用", "张三", 100, 0}, {"QK102", "交单", "张三", 100, 0}, {"QK103", "核销", "张三", 100, 90},
                     {"QK104", "迟交", "张三", 100, 0}, {"QK105", "领用", "李四", 50, 0}};
        for (const F &f : forms)
            QVERIFY(kvtest::insert(db, QStringLiteral("hxdb"),
                                   {{QStringLiteral("HXDBH"), QString::fromUtf8(f.number)}, {QStringLiteral("ZT"), QString::fromUtf8(f.state)},
                                    {QStringLiteral("SALESMAN"), QString::fromUtf8(f.salesman)}, {QStringLiteral("DEPART"), QStringLiteral("业务一部")},
                                    {QStringLiteral("YWLDRQ"), june}, {QStringLiteral("CJZJ"), f.cjzj}, {QStringLiteral("JHE"), f.jhe}}));
        // Only 张三 gets a person row. 李四 has none, yet his form still counts in the 交单率 rows below.
        QVERIFY(kvtest::insert(db, QStringLiteral("person"), {{QStringLiteral("person_id"), QStringLiteral("P1")}, {QStringLiteral("name"), QStringLiteral("张三")}}));
        Messages m;
        // Receives the query that the dialog hands to its page. It is declared ahead of the
        // dialogs because their callbacks write to it by reference.
        BoundQuery shown;
        // Puts a callback in the place of the page and sets the period to June 2026, in which all
        // five forms were taken. Returning true tells the dialog that the forms were shown.
        auto open = [&](TfrmSearch &dlg) {
            dlg.showForms = [&shown](const BoundQuery &q, QString *) {
                shown = q;
                return true;
            };
            dlg.show();
            typeDate(dlg.fromEdit, QDate(2026, 6, 1));
            typeDate(dlg.toEdit, QDate(2026, 6, 30));
        };
        {
            TfrmSearch dlg(db, nullptr);
            open(dlg);
            QCOMPARE(dlg.fromEdit->date(), QDate(2026, 6, 1));
            QCOMPARE(dlg.declFromEdit->date(), QDate::currentDate());
            QVERIFY(!dlg.declLabel->isEnabled());
            // Greater than 0 means that the name is in the list and is not its first entry.
            QVERIFY(dlg.salesmanBox->findText(QStringLiteral("张三")) > 0);
            // No item: nothing happens.
            QTest::mouseClick(dlg.queryButton, Qt::LeftButton);
            QVERIFY(dlg.isVisible() && m.shown.isEmpty() && shown.sql.isEmpty());
            choose(dlg.itemBox, QStringLiteral("核销"));
            QVERIFY(dlg.declLabel->isEnabled() && dlg.declFromEdit->isEnabled());
            grab(&dlg, "search");
            choose(dlg.itemBox, QStringLiteral("领用"));
            QVERIFY(!dlg.declFromEdit->isEnabled());
            QTest::mouseClick(dlg.queryButton, Qt::LeftButton);
            QVERIFY(!dlg.isVisible());
            // Runs the captured query with its own parameters, which shows that it is complete and
            // selects the right forms. The period alone would match all five; the state 领用 narrows
            // them to QK101 and QK105.
            auto q = db.exec(shown.sql, shown.params);
            QVERIFY(q);
            QStringList numbers;
            while (q->next())
                numbers << q->value(QStringLiteral("hxdbh")).toString();
            QCOMPARE(numbers, QStringList({QStringLiteral("QK101"), QStringLiteral("QK105")}));
        }
        {
            // "打印" of a state: the page shows the forms and the list is previewed.
            TfrmSearch dlg(db, nullptr);
            open(dlg);
            choose(dlg.itemBox, QStringLiteral("领用"));
            // With the salesman chosen as well, QK105 of 李四 has to drop out and QK101 remains.
            choose(dlg.salesmanBox, QStringLiteral("张三"));
            QTest::mouseClick(dlg.printButton, Qt::LeftButton);
            const QString text = dlg.lastReport().pageText(0);
            QVERIFY2(text.contains(QStringLiteral("QK101")) && !text.contains(QStringLiteral("QK105")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("状态：领用")) && text.contains(QStringLiteral("2026-06-01 至 2026-06-30")), qPrintable(text));
            grabPreviews("zedidudan");
        }
        TfrmSearch dlg(db, nullptr);
        open(dlg);
        // 交单率: the window with its caption and rows; its "打印" lays out jiaodanlv.
        choose(dlg.itemBox, QStringLiteral("交单率"));
        QStringList rows;
        QString caption, printed;
        // Reads the grid cell by cell while the window is open, then prints from it. Each row
        // becomes one line such as "张三 4 2 50.00": name, forms taken, forms handed back,
        // percentage.
        kvtest::whenModal<TfrmJdtj>([&](TfrmJdtj *w) {
            caption = w->windowTitle();
            for (int r = 0; r < w->grid->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < w->grid->columnCount(); ++c)
                    cells << w->grid->item(r, c)->text();
                rows << cells.join(QLatin1Char(' '));
            }
            grab(w, "jdtj");
            QTest::mouseClick(w->printButton, Qt::LeftButton);
            printed = w->lastReport().pageText(0);
            grabPreviews("jiaodanlv");
            // Closes the window from inside the handler, so that the click which opened it can
            // come to an end.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QTest::mouseClick(dlg.queryButton, Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("交单率统计2026-06-01---2026-06-30"));
        rows.sort(); // the server's collation orders the names its own way
        QCOMPARE(rows, QStringList({QStringLiteral("张三 4 2 50.00"), QStringLiteral("李四 1 0 0.00")}));
        QVERIFY2(printed.contains(QStringLiteral("交单率统计")) && printed.contains(QStringLiteral("50.00")), qPrintable(printed));
        QVERIFY(dlg.isVisible()); // the dialog stays for the next query
        // 核销率 printed straight away.
        choose(dlg.itemBox, QStringLiteral("核销率"));
        QTest::mouseClick(dlg.printButton, Qt::LeftButton);
        const QString text = dlg.lastReport().pageText(0);
        // The report must show the declared total of four times 100 = 400.00 and the rate 90 ÷ 400
        // = 22.50 %.
        QVERIFY2(text.contains(QStringLiteral("收汇核销率统计")) && text.contains(QStringLiteral("22.50")) && text.contains(QStringLiteral("400.00")),
                 qPrintable(text));
        grabPreviews("zedidulv");
        kvtest::whenModal<TfrmHxtj>([&](TfrmHxtj *w) {
            caption = w->windowTitle();
            grab(w, "hxtj");
            QTest::mouseClick(w->closeButton, Qt::LeftButton);
        });
        QTest::mouseClick(dlg.queryButton, Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("收汇核销率统计2026-06-01---2026-06-30"));
        // A period without forms.
        typeDate(dlg.fromEdit, QDate(2025, 1, 1));
        // All forms were taken in June 2026, so January 2025 holds none. The item is still 核销率,
        // and a message appears in place of an empty window.
        typeDate(dlg.toEdit, QDate(2025, 1, 31));
        QTest::mouseClick(dlg.queryButton, Qt::LeftButton);
        // Index 0 also proves that none of the earlier steps of this test raised a message.
        QCOMPARE(m.shown.value(0), QStringLiteral("在此时间段内，没有可以计算的数据"));
        QVERIFY(dlg.isVisible());
    }

    void declarationFile_data() { kvtest::addDbKinds(); }
    // Lists the forms first and writes the file afterwards, in that order, so that the absence of
    // both files can be checked in between.
    void declarationFile()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(kvtest::installReportTemplates());
        // This code becomes the start of the file name: 3301A gives 3301Ah.dbf, which is looked
        // for below.
        QVERIFY(db.exec(QStringLiteral("UPDATE yuqi SET gsdm = '3301A'")));
        // The test changes no setting in the dialog, so this form has to be found with the values
        // the dialog opens with.
        QVERIFY(kvtest::insert(db, QStringLiteral("hxdb"), {{QStringLiteral("HXDBH"), QStringLiteral("QK001")}, {QStringLiteral("ZT"), QStringLiteral("预审")},
                                                         {QStringLiteral("YSRQ"), QDate::currentDate()}}));
        QTemporaryDir disk;
        Messages m;
        TfrmOut::setFolderChooser([&disk](QWidget *, const QString &, const QString &) { return disk.path(); });
        TfrmOut dlg(db, nullptr);
        dlg.show();
        grab(&dlg, "out");
        // "打印清单" previews the forms of the file and touches no file.
        QTest::mouseClick(dlg.listButton, Qt::LeftButton);
        const QString list = dlg.lastReport().pageText(0);
        QVERIFY2(list.contains(QStringLiteral("核销单报盘清单")) && list.contains(QStringLiteral("QK001")), qPrintable(list + m.shown.join('|')));
        QVERIFY(!QFile::exists(QDir(disk.path()).filePath(QStringLiteral("3301Ah.dbf"))));
        QVERIFY(!QFile::exists(QDir(installFolder()).filePath(QStringLiteral("dbf/hx.dbf"))));
        grabPreviews("hxlist");
        QTest::mouseClick(dlg.writeButton, Qt::LeftButton);
        // The chooser is static and refers to the local disk, so it is removed as soon as the file
        // has been written.
        TfrmOut::setFolderChooser({});
        QVERIFY2(m.shown.value(0).startsWith(QStringLiteral("文件已写入")), qPrintable(m.shown.join('|')));
        dbase::TableReader r;
        QString error;
        // Opens the written file with the table reader, so its structure is checked along with its
        // content: one record for the one form inserted.
        QVERIFY2(r.open(QDir(disk.path()).filePath(QStringLiteral("3301Ah.dbf")), &error), qPrintable(error));
        QCOMPARE(r.recordCount(), 1);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// code is included at the end. Without it the test would not link.
QTEST_MAIN(TestVerificationWindows)
#include "test_verificationwindows.moc"
