// Fax letters and agency agreements in the letter window: the ruler's conversions and the RTF
// round trip as tables; on both databases the save of header and one body row in one
// transaction (typed through the controls, Ctrl+S), a renamed letter taking its body along, a
// delete of header and body, a forced body-write failure that keeps everything and the window;
// the body read on a change of record only; rights by command; the print templates ("全打",
// "套打") with a body over many pages, the overlay's values where the full layout prints
// them; "另存为".
#include "contracts/agreement/agreementedit.h"
#include "data/session.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "platform/report/reportpages.h"
#include "platform/report/reportrender.h"
#include "platform/rtf/richtexteditor.h"
#include "printing/fax/faxedit.h"
#include "printing/letter/letterlogic.h"
#include "printing/letter/letterruler.h"
#include "printing/printhub.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/printfixture.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

using namespace kv;
using namespace kv::printing;
using C = LetterCommand;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int bodiesOf(const Db &db, const QString &no, const QString &category = QStringLiteral("传真"))
{
    return kvtest::countOf(db, QStringLiteral("select count(*) from faximage where bianhao=:k and category=:c"),
                           {{QStringLiteral("k"), no}, {QStringLiteral("c"), category}});
}
QString bodyOf(const Db &db, const QString &no, const QString &category = QStringLiteral("传真"))
{
    return rtf::toPlainText(one(db, QStringLiteral("select rtf from faximage where bianhao=:k and category=:c"),
                                {{QStringLiteral("k"), no}, {QStringLiteral("c"), category}})
                                .toByteArray());
}

// 张三 (业务一部) may change and print faxes and agreements; company A with its fax; customer C1.
bool fill(const Db &db)
{
    using kvtest::insert;
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"传真", 80, 1, true, "全部"}, {"代理协议", 32, 12, true, "全部"}})
        && insert(db, QStringLiteral("company"), {{QStringLiteral("company_id"), QStringLiteral("A")}, {QStringLiteral("name_c"), QStringLiteral("甲进出口公司")},
                                                  {QStringLiteral("name_e"), QStringLiteral("JIA IMPORT AND EXPORT CO.")},
                                                  {QStringLiteral("fax"), QStringLiteral("0574-8765 4321")}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("Fax Buyer Ltd")},
                                                   {QStringLiteral("fax"), QStringLiteral("+44 20 1234")}, {QStringLiteral("fenlei"), QStringLiteral("客户")}});
}

// Fax `no` of 张三 (业务一部) to C1 from A; with `body`, its "传真" row.
bool addFax(const Db &db, const QString &no, const QString &body = {}, const QString &salesman = QStringLiteral("张三"))
{
    using kvtest::insert;
    if (!insert(db, QStringLiteral("fax"), {{QStringLiteral("ref"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("company_id"), QStringLiteral("A")},
                                            {QStringLiteral("salesman"), salesman}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                            {QStringLiteral("attn"), QStringLiteral("Mr. Smith")}, {QStringLiteral("topic"), QStringLiteral("样品寄出")},
                                            {QStringLiteral("wdate"), QDateTime(QDate(2026, 3, 9), QTime(0, 0))}}))
        return false;
    if (body.isEmpty())
        return true;
    QTextDocument doc;
    doc.setPlainText(body);
    return insert(db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("category"), QStringLiteral("传真")},
                                                   {QStringLiteral("rtf"), QString::fromLatin1(rtf::write(&doc))}});
}

TfrmFax *openFax(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 80;
    r.key = no;
    return TfrmFax::open(r);
}

void activateWindow(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Typed text as the keyboard (and an input method for Chinese) delivers it: one key event
// per character carrying its text.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Types into a header field as a user does.
void typeField(LetterEditor *ed, const QString &field, const QString &text)
{
    auto *line = ed->form()->controlAs<QLineEdit>(field);
    QVERIFY2(line, qPrintable(field));
    line->setFocus();
    line->selectAll();
    typeText(line, text);
    QTest::keyClick(line, Qt::Key_Tab);
}

void typeBody(LetterEditor *ed, const QString &text)
{
    QTextEdit *edit = ed->body()->textEdit();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    typeText(edit, text);
}

// What a document holds, paragraph by paragraph: alignment, indents, list style, and each
// run's text, family, size and styles.
QStringList signature(const QTextDocument *doc)
{
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        out << QStringLiteral("P align=%1 first=%2 left=%3 right=%4 list=%5")
                   .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(qRound(f.textIndent()))
                   .arg(qRound(f.leftMargin()))
                   .arg(qRound(f.rightMargin()))
                   .arg(b.textList() ? int(b.textList()->format().style()) : 0);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat c = fr.charFormat();
            // The family shown: the run's own, else the document's.
            out << QStringLiteral("  '%1' %2 %3 b%4 i%5 u%6")
                       .arg(fr.text(), c.font().resolve(doc->defaultFont()).family())
                       .arg(c.fontPointSize())
                       .arg(c.fontWeight() >= QFont::Bold)
                       .arg(c.fontItalic())
                       .arg(c.fontUnderline());
        }
    }
    return out;
}

} // namespace

#define LETTER_ENV(var) KV_PRINT_ENV(var, fill)

// The data row of a test that runs on SQLite only.
void sqliteOnly()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
}

class TestLetterEditor : public QObject, kvtest::PrintFixture {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startPrintTests()); }
    void init() { startPrintTest(); }
    void cleanup()
    {
        printing::setSaveFileHook({});
        kvtest::closeQuietly(TfrmFax::instance());
        kvtest::closeQuietly(contracts::TfrmAgreement::instance());
        endPrintTest();
    }

    // ---- the ruler ----------------------------------------------------------------------------

    // Indents in points → marker pixels (× 4/3 + 2; the right one from the width less
    // (right + 6) × 4/3 + 6) → indents after release ((marker + 5 − 6) × 3/4; left less the
    // first; right (width + 5 − marker − 2) × 3/4 − 12), each step truncated toward zero.
    void ruler_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("firstPx");
        QTest::addColumn<int>("leftPx");
        QTest::addColumn<int>("rightPx");
        // none: 2, 2, 600 − 8 − 6 = 586; back (1 × 3/4 = 0), (17 × 3/4 = 12) − 12 = 0
        QTest::newRow("none") << 0 << 0 << 0 << 600 << 2 << 2 << 586;
        // 12/24/18: 16 + 2 = 18, 48 + 2 = 50, 600 − 32 − 6 = 562; back 17 × 3/4 = 12,
        // 49 × 3/4 = 36 − 12 = 24, 41 × 3/4 = 30 − 12 = 18
        QTest::newRow("whole points") << 12 << 24 << 18 << 600 << 18 << 50 << 562;
        // 10/5/7: 13.3 → 13 + 2 = 15, 20 + 2 = 22, 500 − 17.3 → 17 − 6 = 477; back
        // 14 × 3/4 = 10.5 → 10, 21 × 3/4 = 15.75 → 15 − 10 = 5, 26 × 3/4 = 19.5 → 19 − 12 = 7
        QTest::newRow("truncated") << 10 << 5 << 7 << 500 << 15 << 22 << 477;
    }
    void ruler()
    {
        QFETCH(int, first);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, width);
        QFETCH(int, firstPx);
        QFETCH(int, leftPx);
        QFETCH(int, rightPx);
        const RulerMarkers m = rulerMarkers({first, left, right}, width);
        QCOMPARE(m, (RulerMarkers{firstPx, leftPx, rightPx}));
        QCOMPARE(rulerIndents(m, width), (RulerIndents{first, left, right}));
    }

    // Markers dragged: first to 40, left to 30 (before the first: a hanging indent), right to
    // 400 of 500: (39 × 3/4 = 29.25 → 29), (29 × 3/4 = 21.75 → 21) − 29 = −8,
    // (103 × 3/4 = 77.25 → 77) − 12 = 65.
    void rulerDragged() { QCOMPARE(rulerIndents({40, 30, 400}, 500), (RulerIndents{29, -8, 65})); }

    // ---- the body through the window -------------------------------------------------------------

    // Each body stored through the window's save and read again by opening the letter again:
    // the same paragraphs, runs and formatting; Chinese from GBK and from Unicode escapes.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind"); // the database: SQLite
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("styles") << QStringLiteral("sqlite") << QByteArray("{\\rtf1\\ansi plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone}")
                                << QStringLiteral("plain bold italic under");
        QTest::newRow("sizes 9 and 16") << QStringLiteral("sqlite") << QByteArray("{\\rtf1\\ansi\\fs18 nine \\fs32 sixteen}") << QStringLiteral("nine sixteen");
        QTest::newRow("alignments") << QStringLiteral("sqlite") << QByteArray("{\\rtf1\\ansi\\qc centre\\par\\qr right\\par\\ql left}")
                                    << QStringLiteral("centre\nright\nleft");
        QTest::newRow("bullets") << QStringLiteral("sqlite") << QByteArray("{\\rtf1\\ansi{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 item one\\par item two}")
                                 << QStringLiteral("item one\nitem two");
        QTest::newRow("indents") << QStringLiteral("sqlite") << QByteArray("{\\rtf1\\ansi\\fi240\\li480\\ri360 indented}") << QStringLiteral("indented");
        QTest::newRow("GBK") << QStringLiteral("sqlite") << QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0\\fs18 \\'d6\\'d0\\'ce\\'c4}")
                             << QStringLiteral("中文");
        QTest::newRow("unicode") << QStringLiteral("sqlite") << QByteArray("{\\rtf1\\ansi\\uc1\\u20013?\\u25991?}") << QStringLiteral("中文");
        QTest::newRow("empty") << QStringLiteral("sqlite") << QByteArray() << QString();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QString why;
        kvtest::WindowEnv *env = kvtest::windowEnv(QStringLiteral("sqlite"), fill, {.freshModules = true}, &why);
        QVERIFY2(env, qPrintable(why));
        kv::PrintHub hub(env->db);
        kv::printHub = &hub;
        const QString no = QString(QStringLiteral("RT-") + tag).remove(QLatin1Char(' ')).left(20);
        QVERIFY(addFax(env->db, no));
        kvtest::MessageBoxes boxes;
        TfrmFax *ed = openFax(no);
        QVERIFY(ed);
        QVERIFY(ed->body()->setRtf(rtf).ok);
        ed->body()->setModified(true);
        const QStringList before = signature(ed->body()->textEdit()->document());
        QCOMPARE(ed->body()->textEdit()->toPlainText(), text);
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(bodiesOf(env->db, no), 1);
        kvtest::closeQuietly(ed);
        ed = openFax(no);
        QVERIFY(ed);
        QCOMPARE(ed->body()->textEdit()->toPlainText(), text);
        QCOMPARE(signature(ed->body()->textEdit()->document()), before);
    }

    // Typed into the header and the text, Ctrl+S writes the header and exactly one body row
    // (old data held two); a new number takes the body along; "删除" removes header and body,
    // closes the window, and the same number made again has an empty text.
    void saveRenameDelete_data() { kvtest::addDbKinds(); }
    void saveRenameDelete()
    {
        LETTER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addFax(db, QStringLiteral("FX-1"), QStringLiteral("旧的正文")));
        QVERIFY(kvtest::insert(db, QStringLiteral("faximage"), {{QStringLiteral("bianhao"), QStringLiteral("FX-1")}, {QStringLiteral("category"), QStringLiteral("传真")},
                                                                {QStringLiteral("rtf"), QStringLiteral("{\\rtf1 duplicate}")}}));
        kvtest::MessageBoxes boxes;
        TfrmFax *ed = openFax(QStringLiteral("FX-1"));
        QVERIFY(ed);
        QCOMPARE(ed->windowTitle(), QStringLiteral("传真编辑"));
        activateWindow(ed);
        QCOMPARE(ed->body()->textEdit()->toPlainText(), QStringLiteral("旧的正文"));
        QCOMPARE(ed->positionLabel()->text(), QStringLiteral("行:   1   列:   1"));
        typeField(ed, QStringLiteral("attn"), QStringLiteral("王经理"));
        typeBody(ed, QStringLiteral("，样品已于今日寄出"));
        QCOMPARE(ed->modifiedLabel()->text(), QStringLiteral("已修改"));
        kvtest::shoot(ed, QStringLiteral("fax-window"));
        QTest::keyClick(ed->body()->textEdit(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select attn from fax where ref='FX-1'")).toString(), QStringLiteral("王经理"));
        QCOMPARE(bodiesOf(db, QStringLiteral("FX-1")), 1);
        QCOMPARE(bodyOf(db, QStringLiteral("FX-1")).trimmed(), QStringLiteral("旧的正文，样品已于今日寄出"));
        QVERIFY(ed->modifiedLabel()->text().isEmpty());

        // A new number: the body goes with it.
        typeField(ed, QStringLiteral("ref"), QStringLiteral("FX-1B"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from fax where ref='FX-1B'")), 1);
        QCOMPARE(bodiesOf(db, QStringLiteral("FX-1")), 0);
        QCOMPARE(bodiesOf(db, QStringLiteral("FX-1B")), 1);

        // Deleted: header and body; the window closes.
        boxes.answerYes = true;
        QPointer<TfrmFax> deleted = ed;
        QTest::keyClick(ed->body()->textEdit(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前资料？"));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from fax where ref='FX-1B'")), 0);
        QCOMPARE(bodiesOf(db, QStringLiteral("FX-1B")), 0);
        QVERIFY(!deleted || !deleted->isVisible());

        // The number made again starts with an empty text.
        QVERIFY(addFax(db, QStringLiteral("FX-1B")));
        ed = openFax(QStringLiteral("FX-1B"));
        QVERIFY(ed);
        QVERIFY(ed->body()->textEdit()->toPlainText().isEmpty());
    }

    // The body's write refused by the database: the message names the text, nothing of the
    // save is stored (header and body as they were), the window stays with the typed text;
    // closing is refused as well. The database accepting again, the same window saves.
    void failedSave_data() { kvtest::addDbKinds(); }
    void failedSave()
    {
        LETTER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addFax(db, QStringLiteral("FX-2"), QStringLiteral("原文")));
        kvtest::MessageBoxes boxes;
        TfrmFax *ed = openFax(QStringLiteral("FX-2"));
        QVERIFY(ed);
        activateWindow(ed);
        typeField(ed, QStringLiteral("attn"), QStringLiteral("李先生"));
        typeBody(ed, QStringLiteral("补充内容"));
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("faximage"), QStringLiteral("insert"), true));
        QVERIFY(!ed->save());
        QVERIFY2(boxes.shown.join(QLatin1Char('|')).contains(QStringLiteral("正文")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select attn from fax where ref='FX-2'")).toString(), QStringLiteral("Mr. Smith"));
        QCOMPARE(bodiesOf(db, QStringLiteral("FX-2")), 1);
        QCOMPARE(bodyOf(db, QStringLiteral("FX-2")).trimmed(), QStringLiteral("原文"));
        QVERIFY(!ed->close());
        QVERIFY(ed->isVisible());
        QCOMPARE(ed->body()->textEdit()->toPlainText(), QStringLiteral("原文补充内容"));
        QVERIFY(ed->isDirty());
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("faximage"), QStringLiteral("insert"), false));
        boxes.shown.clear();
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select attn from fax where ref='FX-2'")).toString(), QStringLiteral("李先生"));
        QCOMPARE(bodyOf(db, QStringLiteral("FX-2")).trimmed(), QStringLiteral("原文补充内容"));
    }

    // Typing survives an activation; another letter asks about the edits first (staying keeps
    // them); a letter without a body after one with a body shows an empty text.
    void switching_data() { kvtest::addDbKinds(); }
    void switching()
    {
        LETTER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addFax(db, QStringLiteral("FX-3"), QStringLiteral("第一封")));
        QVERIFY(addFax(db, QStringLiteral("FX-4")));
        kvtest::MessageBoxes boxes;
        TfrmFax *ed = openFax(QStringLiteral("FX-3"));
        QVERIFY(ed);
        activateWindow(ed);
        typeBody(ed, QStringLiteral("未保存"));
        ed->activate();
        QCOMPARE(openFax(QStringLiteral("FX-3")), ed); // the same letter again: nothing is read
        QCOMPARE(ed->body()->textEdit()->toPlainText(), QStringLiteral("第一封未保存"));
        boxes.saveChoice = SaveChoice::Cancel;
        QCOMPARE(openFax(QStringLiteral("FX-4")), ed);
        QCOMPARE(boxes.saveQuestions, 1);
        QCOMPARE(ed->number(), QStringLiteral("FX-3"));
        QCOMPARE(ed->body()->textEdit()->toPlainText(), QStringLiteral("第一封未保存"));
        boxes.saveChoice = SaveChoice::Discard;
        QCOMPARE(openFax(QStringLiteral("FX-4")), ed);
        QCOMPARE(ed->number(), QStringLiteral("FX-4"));
        QVERIFY(ed->body()->textEdit()->toPlainText().isEmpty());
        QCOMPARE(bodyOf(db, QStringLiteral("FX-3")).trimmed(), QStringLiteral("第一封"));
        // A new letter's typing font.
        QCOMPARE(ed->body()->textEdit()->currentCharFormat().fontFamilies().toStringList().value(0), QStringLiteral("宋体"));
        QCOMPARE(ed->body()->textEdit()->currentCharFormat().fontPointSize(), 9.0);
    }

    // Rights of the window's snapshot by command: the letter is 张三's of 业务一部; the person
    // is 张三 or 王五 of 业务二部.
    void rights_data()
    {
        QTest::addColumn<QString>("kind"); // the database: SQLite
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("message"); // empty: allowed
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), notThis = QStringLiteral("您没有修改本单数据的权限。");
        auto row = [](const char *name, C c, bool m, const char *scope, bool own, const QString &msg) {
            QTest::newRow(name) << QStringLiteral("sqlite") << int(c) << m << QString::fromUtf8(scope) << own << msg;
        };
        row("delete without right", C::Delete, false, "全部", true, noRight);
        row("delete other department", C::Delete, true, "本部门", false, notThis);
        row("delete another's", C::Delete, true, "本人", false, notThis);
        row("save without right", C::Save, false, "全部", true, noRight);
        row("save another's", C::Save, true, "本人", false, notThis);
        row("print without right", C::Print, false, "全部", true, QStringLiteral("您没有打印资料的权限."));
        row("design without right", C::Design, false, "全部", true, QStringLiteral("您没有修改模版的权限。"));
    }
    void rights()
    {
        QFETCH(int, command);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(bool, own);
        QFETCH(QString, message);
        QString why;
        kvtest::WindowEnv *env = kvtest::windowEnv(QStringLiteral("sqlite"), fill, {.freshModules = true}, &why);
        QVERIFY2(env, qPrintable(why));
        kv::PrintHub hub(env->db);
        kv::printHub = &hub;
        const QString no = QStringLiteral("RG-%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')).left(20);
        QVERIFY(addFax(env->db, no, QStringLiteral("正文")));
        kvtest::MessageBoxes boxes;
        boxes.answerYes = false;
        TfrmFax *ed = openFax(no);
        QVERIFY(ed);
        if (!own) {
            session().CurrentUserName = QStringLiteral("王五");
            session().CurrentDepart = QStringLiteral("业务二部");
        }
        ed->setRights(kvtest::itemRights(QStringLiteral("传真"), modify, scope));
        ed->refreshState();
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("传真编辑(只读)"));
        ed->commandAction(command)->trigger();
        QCOMPARE(boxes.shown.join(QLatin1Char('|')), message);
        QCOMPARE(bodiesOf(env->db, no), 1);
    }

    // ---- printing -------------------------------------------------------------------------------

    // "全打" prints fax.xml, "套打" faxa.xml; a body of many pages flows over them with the
    // footer on every page and the reference above every page after the first, Chinese text
    // present, nothing beyond the paper; every value of the overlay stands where the full
    // layout prints it, and the overlay prints no form text.
    void faxTemplates_data() { sqliteOnly(); }
    void faxTemplates()
    {
        QString why;
        kvtest::WindowEnv *env = kvtest::windowEnv(QStringLiteral("sqlite"), fill, {.freshModules = true}, &why);
        QVERIFY2(env, qPrintable(why));
        kv::PrintHub hub(env->db);
        kv::printHub = &hub;
        QString body;
        for (int i = 1; i <= 700; ++i)
            body += QStringLiteral("第%1段：本公司确认贵方订单的全部条款，货物将按期装运。\n").arg(i);
        QVERIFY(addFax(env->db, QStringLiteral("FX-LONG"), body));
        TfrmFax *ed = openFax(QStringLiteral("FX-LONG"));
        QVERIFY(ed);
        report::PreparedReport full, overlay;
        QString error;
        for (bool isFull : {true, false}) {
            ed->setFullPrint(isFull);
            lists::TemplateChoice choice;
            QVERIFY2(hub.fillReport(ed->printRequest(), &choice, &error), qPrintable(error));
            QCOMPARE(QFileInfo(choice.file).fileName(), isFull ? QStringLiteral("fax.xml") : QStringLiteral("faxa.xml"));
            QVERIFY2(hub.prepareReport(ed->printRequest(), isFull ? &full : &overlay, &error), qPrintable(error));
        }
        QVERIFY2(full.pages.size() >= 12, qPrintable(QString::number(full.pages.size())));
        QCOMPARE(overlay.pages.size(), full.pages.size());
        const int n = int(full.pages.size());
        for (int p = 0; p < n; ++p) {
            QString all;
            for (const report::PageItem &it : full.pages.at(p).items) {
                QVERIFY2(it.rect.left() >= -0.01 && it.rect.top() >= -0.01 && it.rect.right() <= full.paperMm.width() + 0.01
                             && it.rect.bottom() <= full.paperMm.height() + 0.01,
                         qPrintable(QStringLiteral("page %1 off the paper: %2").arg(p + 1).arg(it.text.left(40))));
                all += it.text + QLatin1Char('\n');
            }
            QVERIFY2(all.contains(QStringLiteral("PAGE %1 OF %2").arg(p + 1).arg(n)), qPrintable(QString::number(p + 1)));
            QVERIFY(all.contains(QStringLiteral("FX-LONG")));
            QVERIFY(all.contains(QStringLiteral("货物将按期装运")));
            if (p == 0) {
                QVERIFY(all.contains(QStringLiteral("甲进出口公司")));
                QVERIFY(all.contains(QStringLiteral("Fax Buyer Ltd")));
                QVERIFY(all.contains(QStringLiteral("+44 20 1234")));
                QVERIFY(all.contains(QStringLiteral("0574-8765 4321")));
                QVERIFY(all.contains(QStringLiteral("2026-03-09")));
            }
            for (const report::PageItem &it : overlay.pages.at(p).items) {
                QVERIFY2(!it.text.contains(QStringLiteral("ATTENTION:")) && !it.text.contains(QStringLiteral("传 真")), qPrintable(it.text));
                bool placed = false;
                for (const report::PageItem &o : full.pages.at(p).items)
                    placed = placed || (o.text == it.text && qAbs(o.rect.left() - it.rect.left()) < 0.01 && qAbs(o.rect.top() - it.rect.top()) < 0.01);
                QVERIFY2(placed, qPrintable(QStringLiteral("page %1: %2 not where the full layout has it").arg(p + 1).arg(it.text.left(40))));
            }
        }
        QTemporaryDir dir;
        QVERIFY2(report::writePdf(full, dir.filePath(QStringLiteral("fax.pdf")), &error), qPrintable(error));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("fax.pdf"))).size() > 10000);
    }

    // "打印": the fax saves first and stays open beside the hub; the agreement saves, closes
    // for the hub and prints agreement.xml.
    void printCommand_data() { sqliteOnly(); }
    void printCommand()
    {
        QString why;
        kvtest::WindowEnv *env = kvtest::windowEnv(QStringLiteral("sqlite"), fill, {.freshModules = true}, &why);
        QVERIFY2(env, qPrintable(why));
        kv::PrintHub hub(env->db);
        kv::printHub = &hub;
        QVERIFY(addFax(env->db, QStringLiteral("FX-P")));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("agreement"), {{QStringLiteral("cntr_id"), QStringLiteral("XY-P")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                                     {QStringLiteral("company_id"), QStringLiteral("A")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                                     {QStringLiteral("depart"), QStringLiteral("业务一部")}}));
        kvtest::MessageBoxes boxes;
        TfrmFax *fax = openFax(QStringLiteral("FX-P"));
        QVERIFY(fax);
        activateWindow(fax);
        typeBody(fax, QStringLiteral("请确认"));
        QTest::keyClick(fax->body()->textEdit(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(bodyOf(env->db, QStringLiteral("FX-P")).trimmed(), QStringLiteral("请确认"));
        QVERIFY(fax->isVisible());
        QVERIFY(TfrmPrint::instance()->isVisible());
        QCOMPARE(TfrmPrint::instance()->windowTitle(), QStringLiteral("打印传真:FX-P"));
        TfrmPrint::instance()->hide();

        lists::RecordRequest r;
        r.moduleCode = 8;
        r.key = QStringLiteral("XY-P");
        contracts::TfrmAgreement *ag = contracts::TfrmAgreement::open(r);
        QVERIFY(ag);
        QCOMPARE(ag->windowTitle(), QStringLiteral("协议书"));
        activateWindow(ag);
        typeField(ag, QStringLiteral("topic"), QStringLiteral("代理出口协议"));
        typeBody(ag, QStringLiteral("甲方委托乙方代理出口。"));
        kvtest::shoot(ag, QStringLiteral("agreement-window"));
        QPointer<contracts::TfrmAgreement> printed = ag;
        ag->commandAction(int(C::Print))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select topic from agreement where cntr_id='XY-P'")).toString(), QStringLiteral("代理出口协议"));
        QCOMPARE(bodyOf(env->db, QStringLiteral("XY-P"), QStringLiteral("协议")).trimmed(), QStringLiteral("甲方委托乙方代理出口。"));
        QVERIFY(!printed || !printed->isVisible());
        QVERIFY(TfrmPrint::instance()->isVisible());
        QCOMPARE(TfrmPrint::instance()->windowTitle(), QStringLiteral("打印协议书:XY-P"));
    }

    // ---- files ----------------------------------------------------------------------------------

    // Files into the editor: RTF, UTF-8 and GBK text are read (the letter's text until it is
    // saved); another type, a binary "text" and a truncated RTF are refused with a message
    // and leave the text as it was.
    void files_data()
    {
        QTest::addColumn<QString>("kind"); // the database: SQLite
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // empty: refused
        const QString sq = QStringLiteral("sqlite");
        QTest::newRow("rtf") << sq << "a.rtf" << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4 letter}") << QStringLiteral("中文 letter");
        QTest::newRow("utf-8 text") << sq << "b.txt" << QStringLiteral("装运通知").toUtf8() << QStringLiteral("装运通知");
        // 装运 in GBK: D7B0 D4CB
        QTest::newRow("gbk text") << sq << "c.TXT" << QByteArray("\xd7\xb0\xd4\xcb") << QStringLiteral("装运");
        QTest::newRow("other type") << sq << "d.doc" << QByteArray("plain") << QString();
        QTest::newRow("binary text") << sq << "e.txt" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QString();
        QTest::newRow("truncated rtf") << sq << "f.rtf" << QByteArray("{\\rtf1\\ansi {\\b cut") << QString();
    }
    void files()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QString why;
        kvtest::WindowEnv *env = kvtest::windowEnv(QStringLiteral("sqlite"), fill, {.freshModules = true}, &why);
        QVERIFY2(env, qPrintable(why));
        const QString no = QString(QStringLiteral("FL-") + QString::fromLatin1(QTest::currentDataTag())).remove(QLatin1Char(' ')).left(20);
        QVERIFY(addFax(env->db, no, QStringLiteral("原来的正文")));
        kvtest::MessageBoxes boxes;
        TfrmFax *ed = openFax(no);
        QVERIFY(ed);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        const bool loaded = ed->loadFile(f.fileName());
        QCOMPARE(loaded, !text.isEmpty());
        if (text.isEmpty()) {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(ed->body()->textEdit()->toPlainText(), QStringLiteral("原来的正文"));
            QVERIFY(!ed->isDirty());
            return;
        }
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(ed->body()->textEdit()->toPlainText(), text);
        QCOMPARE(ed->windowTitle(), QStringLiteral("编辑传真"));
        QVERIFY(ed->save());
        QCOMPARE(bodyOf(env->db, no).trimmed(), text);
    }

    // With a modified text a file first asks; staying keeps the typing.
    void fileAsksFirst_data() { sqliteOnly(); }
    void fileAsksFirst()
    {
        QString why;
        kvtest::WindowEnv *env = kvtest::windowEnv(QStringLiteral("sqlite"), fill, {.freshModules = true}, &why);
        QVERIFY2(env, qPrintable(why));
        QVERIFY(addFax(env->db, QStringLiteral("FX-Q")));
        kvtest::MessageBoxes boxes;
        TfrmFax *ed = openFax(QStringLiteral("FX-Q"));
        QVERIFY(ed);
        activateWindow(ed);
        typeBody(ed, QStringLiteral("打字"));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("x.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("file") == 4);
        f.close();
        boxes.saveChoice = SaveChoice::Cancel;
        QVERIFY(!ed->loadFile(f.fileName()));
        QCOMPARE(boxes.saveQuestions, 1);
        QCOMPARE(ed->body()->textEdit()->toPlainText(), QStringLiteral("打字"));
        boxes.saveChoice = SaveChoice::Save;
        QVERIFY(ed->loadFile(f.fileName()));
        QCOMPARE(bodyOf(env->db, QStringLiteral("FX-Q")).trimmed(), QStringLiteral("打字"));
        QCOMPARE(ed->body()->textEdit()->toPlainText(), QStringLiteral("file"));
    }

    // "另存为": RTF read back by the reader, text as UTF-8, the extension forced; an existing
    // file answered No stays as it was.
    void saveAs_data() { sqliteOnly(); }
    void saveAs()
    {
        QString why;
        kvtest::WindowEnv *env = kvtest::windowEnv(QStringLiteral("sqlite"), fill, {.freshModules = true}, &why);
        QVERIFY2(env, qPrintable(why));
        QVERIFY(addFax(env->db, QStringLiteral("FX-F"), QStringLiteral("导出的正文")));
        kvtest::MessageBoxes boxes;
        TfrmFax *ed = openFax(QStringLiteral("FX-F"));
        QVERIFY(ed);
        activateWindow(ed);
        QTemporaryDir dir;
        QVERIFY(ed->saveAs(dir.filePath(QStringLiteral("letter.rtf"))));
        QFile rtfFile(dir.filePath(QStringLiteral("letter.rtf")));
        QVERIFY(rtfFile.open(QIODevice::ReadOnly));
        QCOMPARE(rtf::toPlainText(rtfFile.readAll()).trimmed(), QStringLiteral("导出的正文"));
        QCOMPARE(ed->windowTitle(), QStringLiteral("编辑传真"));
        QVERIFY(ed->saveAs(dir.filePath(QStringLiteral("letter.txt"))));
        QFile text(dir.filePath(QStringLiteral("letter.txt")));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(text.readAll()), QStringLiteral("导出的正文"));
        text.close();
        boxes.answerYes = false;
        typeBody(ed, QStringLiteral("改"));
        QVERIFY(!ed->saveAs(dir.filePath(QStringLiteral("letter.txt"))));
        QCOMPARE(boxes.shown.value(0), QStringLiteral("OK to overwrite letter.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(text.readAll()), QStringLiteral("导出的正文"));
        // Written to a file, the letter still waits for its save.
        QVERIFY(ed->isDirty());
    }
};

QTEST_MAIN(TestLetterEditor)
#include "test_lettereditor.moc"
