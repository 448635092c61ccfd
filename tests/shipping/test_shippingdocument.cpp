// The shipping-document editor: its state table, the save with the totals of the lines held,
// a save that fails and keeps everything, deleting a document with its satellites, the line
// commands (positions, copy, delete and undo) and the measurement switch.
#include "app/install.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "data/engine/datasetmodel.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"
#include "shell/shellfixture.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/documentlogic.h"
#include "shipping/document/kind.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::shipping;

namespace {

// Query parameters are bound by map key without the colon: ':n' in the SQL takes the entry "n".
// Most checks below read the database through this, past the editor's own datasets, so they see
// what was really written.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// One stored line, given as a brace list in this field order. {1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}
// is item 1 with unit PCS, quantity, amount and declared amount 10, one carton, gross and net 1,
// volume 0.1. The numbers are nearly all doubles, so swapping two fields here would still compile
// and quietly change the meaning of every list below.
struct Line {
    double item;
    const char *unit;
    double quantity, amount, declared, packnum, gross, net, meas;
};

// A document of 张三 with its lines; extra header values replace the defaults.
bool addDocument(const Db &db, const QString &no, const QList<Line> &lines, const QVariantMap &extra = {})
{
    // Several tests lean on these defaults. "未审核" keeps the document open to changes, totalamt 0
    // lets failedSave see that no total was written, "公制" is the state from which toImperial steps
    // down, and EC-1 is what positions expects as the order_id of a new line.
    QVariantMap h{{QStringLiteral("invoice_id"), no}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                  {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审核")},
                  {QStringLiteral("metric"), QStringLiteral("公制")}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                  {QStringLiteral("prcsize"), 2}, {QStringLiteral("cntr_id"), QStringLiteral("EC-1")}, {QStringLiteral("totalamt"), 0}};
    // QVariantMap::insert replaces the value under an existing key, so this has to come after the
    // defaults for the caller's value to win. A key that the defaults lack is simply added, as
    // lineToEmptyHeader does with hscode.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    // The header goes in before its lines, and the first insert that fails ends the helper with
    // false. Callers wrap it in QVERIFY, so a half-built document stops the test instead of giving
    // odd results later.
    if (!kvtest::insert(db, QStringLiteral("document"), h))
        return false;
    for (const Line &l : lines)
        if (!kvtest::insert(db, QStringLiteral("details"),
                            {{QStringLiteral("invoice_id"), no}, {QStringLiteral("item"), l.item}, {QStringLiteral("unit"), QString::fromUtf8(l.unit)},
                             {QStringLiteral("quantity"), l.quantity}, {QStringLiteral("amount"), l.amount}, {QStringLiteral("报关金额"), l.declared},
                             {QStringLiteral("packnum"), l.packnum}, {QStringLiteral("gross"), l.gross}, {QStringLiteral("net"), l.net},
                             {QStringLiteral("meas"), l.meas}, {QStringLiteral("gsitem"), QStringLiteral("G1")},
                             {QStringLiteral("description"), QStringLiteral("LINE %1").arg(l.item)}}))
            return false;
    return true;
}

QVariant lineId(const Db &db, const QString &no, double item)
{
    // The position serves as the key within a document, so the caller's lines need distinct item
    // values. Only positions written by addDocument are looked up here, before the editor has
    // added any of its own.
    return one(db, QStringLiteral("select id from details where invoice_id=:n and item=:i"), {{QStringLiteral("n"), no}, {QStringLiteral("i"), item}});
}

bool addAssort(const Db &db, const QVariant &lineId, const QString &no)
{
    // The row's id is the id of the line it belongs to, not a number of its own; that is the link
    // from a line to its assortment. The document number is stored too, so the tests can count the
    // rows of a whole document with one condition.
    return kvtest::insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), lineId}, {QStringLiteral("invoice_id"), no},
                                                         {QStringLiteral("category"), QStringLiteral("发票")}, {QStringLiteral("colorno"), QStringLiteral("RED")}});
}

// 张三 may change every shipping document; a commodity G1 in the catalogue.
bool fill(const Db &db)
{
    // The steps are chained with &&, so the first one that fails skips the rest and the result is
    // false. The scope "全部" lets the user change documents of any department, which is why the
    // window tests need no care about the header's depart.
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"已托运单证", 19, 18, true, "全部"}})
        && kvtest::insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("G1")},
                                                           {QStringLiteral("commodity"), QStringLiteral("CATALOGUE BEAR")},
                                                           {QStringLiteral("unit"), QStringLiteral("PCS")}});
}

// Opens the editor directly with module code 18, while openThroughKind goes through the record
// view with 19. The result can be null, so each caller checks it before use. The same window is
// also found by TfrmDocument1::instance(), which is how cleanup reaches it when a test stops
// early.
TfrmDocument1 *openDocument(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 18;
    r.key = no;
    return TfrmDocument1::open(r);
}

// The measurement box of the document's second page switched from metric to imperial by key;
// null when the box is missing or did not switch.
QComboBox *toImperial(TfrmDocument1 *ed)
{
    // The page with the box is made current first, so that the box can take the focus and the key
    // as it would from a user.
    ed->pages()->setCurrentIndex(1);
    auto *metric = ed->form()->controlAs<QComboBox>(QStringLiteral("metric"));
    if (!metric)
        return nullptr;
    metric->setFocus();
    QTest::keyClick(metric, Qt::Key_Down); // 公制 → 英制
    // The text is checked after the key, because a box that starts on another entry or ignores the
    // key would leave the callers comparing imperial figures with metric ones. They get null
    // instead and stop at their QVERIFY.
    return metric->currentText() == QStringLiteral("英制") ? metric : nullptr;
}

double headerNumber(const Db &db, const QString &field, const QString &no)
{
    return one(db, QStringLiteral("select %1 from document where invoice_id=:n").arg(field), {{QStringLiteral("n"), no}}).toDouble();
}

ItemRights rightsOf(bool found, bool modify, const QString &scope)
{
    ItemRights r;
    r.item = QStringLiteral("已托运单证");
    // A missing permit row is modelled by clearing found, enter and granted together. The view
    // scope stays at all in every case, so the rows of state_data differ only in what concerns
    // changing a document.
    r.found = r.enter = r.granted = found;
    r.modify = modify;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

} // namespace

// Declares the environment under the given name in the test's own scope, with fill as the seed of
// its database. The tests that use it have a _data function that supplies the database kind.
// deleteDocument calls windowEnv itself because it asks for other options.
#define DOC_ENV(var) KV_WINDOW_ENV(var, fill)

// Qt Test runs the private slots as tests, and a slot named like a test with _data at the end
// supplies its rows. init and cleanup run around every single row, so each row starts with a new
// session and without an open editor.
class TestShippingDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init()
    {
        // The session is started anew for each row, so rights or settings changed in one row do
        // not carry over to the next.
        kvtest::startSession({.rights = {Right::xiaoshou, Right::caigou, Right::showjhamt}});
    }
    void cleanup()
    {
        // A failing QVERIFY returns from the test at once and leaves the window open, perhaps with
        // pending edits. Closing without saving keeps those edits out of the database and avoids a
        // question that nobody would answer.
        if (auto *ed = TfrmDocument1::instance())
            ed->closeWithoutSaving();
        // An object handed to deleteLater() goes only when its DeferredDelete event is delivered,
        // and no event loop runs between two tests. Sending these events here destroys the closed
        // window now, so that it cannot linger into the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- the state table ----------------------------------------------------------------------

    void state_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");   // the document's
        QTest::addColumn<bool>("dzsp");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("addLine"); // the refusal of "增加一行" ("" = allowed)
        QTest::addColumn<QString>("newCustomer");
        const QString reviewed = QStringLiteral("已审核"), open = QStringLiteral("未审核");
        const QString locked = QStringLiteral("该单证已审核，不能修改"), noRight = QStringLiteral("您没有修改数据的权限。"),
                      notOwn = QStringLiteral("您没有修改本单证数据的权限。");
        // The names are in narrow literals and hold Chinese text, so they pass through fromUtf8.
        // The values must be streamed in the order of the addColumn calls above, because Qt Test
        // matches them by place and checks the type of each.
        auto row = [](const char *name, bool found, bool modify, const char *scope, const char *depart, bool dzsp, const QString &zt,
                      bool ro, const QString &add, const QString &cust) {
            QTest::newRow(name) << found << modify << QString::fromUtf8(scope) << QString::fromUtf8(depart) << dzsp << zt << ro << add << cust;
        };
        // The document belongs to another department than the user, who is in "业务一部", so this row
        // shows that the scope "全部" reaches across departments.
        row("all", true, true, "全部", "业务二部", false, open, false, QString(), QString());
        // This row and the next two separate the two conditions of the lock. A reviewed document
        // stays open to changes while the switch is off, and an open one while the switch is on;
        // only both together lock it.
        row("reviewed, switch off", true, true, "全部", "业务一部", false, reviewed, false, QString(), QString());
        // The lock refuses the commands that change the document, but a new customer can still be
        // entered, so the last column stays empty.
        row("reviewed, switch on", true, true, "全部", "业务一部", true, reviewed, true, locked, QString());
        row("open, switch on", true, true, "全部", "业务一部", true, open, false, QString(), QString());
        // With the scope "本部门" the document's department is compared with the user's. The same
        // department may change it; the next row differs only in the department and turns read
        // only.
        row("department, own", true, true, "本部门", "业务一部", false, open, false, QString(), QString());
        row("department, other", true, true, "本部门", "业务二部", false, open, true, notOwn, QString());
        // Without the modify right the refusal names the missing right, although the scope would
        // allow the document. It also stops the new customer, which a scope that does not fit
        // leaves allowed.
        row("no modify right", true, false, "全部", "业务一部", false, open, true, noRight, noRight);
        // An unknown scope and a missing permit row read only (fail closed).
        row("unknown scope", true, true, "部分", "业务一部", false, open, true, notOwn, QString());
        row("no permit row", false, false, "", "业务一部", false, open, true, noRight, noRight);
    }
    void state()
    {
        QFETCH(bool, found);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(bool, dzsp);
        QFETCH(QString, zt);
        QFETCH(bool, readOnly);
        QFETCH(QString, addLine);
        QFETCH(QString, newCustomer);
        // The user is 张三 of "业务一部" in every row, while the facts on the next line name 李四 as
        // salesman. So no row can pass because the user happens to be the document's own salesman.
        const forms::GuardContext ctx{rightsOf(found, modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), dzsp};
        const forms::RecordFacts facts{zt, depart, QStringLiteral("李四")};
        // The number is passed with spaces around it, and the caption expected below has none: "
        // D-1 " gives "单证处理--D-1".
        const DocumentState s = documentState(ctx, facts, dzsp, QStringLiteral(" D-1 "));
        QCOMPARE(s.readOnly, readOnly);
        QCOMPARE(s.caption, readOnly ? QStringLiteral("单证处理(只读)--D-1") : QStringLiteral("单证处理--D-1"));
        QCOMPARE(s.reviewVisible, dzsp);
        // Withdrawing a review needs both the switch and a reviewed document. Of the rows above
        // only "reviewed, switch on" meets that, so the action is enabled just in the state that
        // locks the document.
        QCOMPARE(s.withdrawEnabled, dzsp && zt == QStringLiteral("已审核"));
        const lists::DocumentKind kind = shippingDocumentKind(18);
        // Runs the same check as the editor's commands: the rule of the command is looked up in
        // the kind and judged against the rights and the facts. No refusal comes back as an empty
        // optional, which becomes the empty string that stands for "allowed" in the table. The
        // rule is dereferenced at once, so every command asked here must have one in the kind.
        const auto refusal = [&](Command c) {
            return forms::commandRefusal(ctx, guardFacts(facts, dzsp), *kind.ruleOf(int(c)), kind.texts).value_or(QString());
        };
        QCOMPARE(refusal(Command::AddLine), addLine);
        // Deleting the document follows the same conditions as adding a line, so it shares the
        // expected text and needs no column of its own.
        QCOMPARE(refusal(Command::DeleteDocument), addLine);
        QCOMPARE(refusal(Command::NewCustomer), newCustomer);
    }

    // ---- opening and saving ----------------------------------------------------------------------

    void openThroughKind_data() { kvtest::addDbKinds(); }
    void openThroughKind()
    {
        DOC_ENV(env);
        QVERIFY(addDocument(env->db, QStringLiteral("OK-1"), {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}}));
        lists::RecordRequest r;
        // The module code picks the editor. 19 has to lead to the same window that openDocument
        // reaches with 18.
        r.moduleCode = 19;
        r.key = QStringLiteral("ok-1"); // the number ignores letter case
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        auto *ed = TfrmDocument1::instance();
        QVERIFY(ed);
        // The request asked for "ok-1", but the title shows the number as it is stored.
        QCOMPARE(ed->windowTitle(), QStringLiteral("单证处理--OK-1"));
        QCOMPARE(ed->lineGrid()->dataset()->recordCount(), 1);
        // No write, no edit on a mere load: the cost row that a document without one gets is
        // held pending until the first save.
        QVERIFY(!ed->lineGrid()->dataset()->hasPendingChanges());
        QVERIFY(!ed->form()->dataset()->hasPendingChanges());
        // The editor holds one cost row while the table has none. The last check of this test
        // finds it in the table after the export has saved the document.
        QCOMPARE(ed->costRow()->recordCount(), 1);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from cost where invoice_id='OK-1'")), 0);
        // "导出到'九城单证'" saves and writes the three tables into the program's dBase folder
        // (no import folder is set).
        kvtest::MessageBoxes boxes;
        // The folder has to be set before the export is triggered, since the expected path is
        // "dbf" below this one. A temporary folder keeps the three files out of the real program
        // folder.
        const QString home = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home.toUtf8());
        QAction *exportAction = ed->commandAction(int(Command::CertificateExport));
        QCOMPARE(exportAction->toolTip(), QStringLiteral("将当前数据保存为‘九城单证’的数据格式"));
        QVERIFY(exportAction->isEnabled());
        exportAction->trigger();
        const QString dbf = QDir(home).filePath(QStringLiteral("dbf"));
        // The whole list is compared, not just its last entry, so this also proves that no other
        // message appeared during the save and the export. The path is shown with the platform's
        // own separators.
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("数据导出完毕,生成三个文件为certtmp.dbf,commtmp.dbf,invtmp.dbf保存在%1目录下,"
                                                         "可在'九城单证'中导入这三个文件的数据.").arg(QDir::toNativeSeparators(dbf))});
        for (const char *f : {"certtmp.dbf", "commtmp.dbf", "invtmp.dbf"})
            QVERIFY2(QFileInfo::exists(QDir(dbf).filePath(QString::fromLatin1(f))), f);
        // The save came first: the document's cost row is written.
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from cost where invoice_id='OK-1'")), 1);
    }

    // Totals over the lines held: one deleted, one new with a unit in other letter case, one
    // line without a unit; the deleted line's assortment rows go with it.
    void saveTotals_data() { kvtest::addDbKinds(); }
    void saveTotals()
    {
        DOC_ENV(env);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("ST-1");
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 1000, 500.25, 400, 10, 100, 90, 0.6},
                                          {2, "SETS", 30, 300.10, 250, 5, 50.5, 45, 0.3},
                                          {3, "", 7, 7, 7, 1, 1, 1, 0.01},
                                          {4, "PCS", 200, 100, 80, 2.5, 20, 18, 0.12}}));
        QVERIFY(addAssort(env->db, lineId(env->db, no, 1), no));
        QVERIFY(addAssort(env->db, lineId(env->db, no, 3), no));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        kvtest::shoot(ed, QStringLiteral("shipping"));
        Dataset *lines = ed->lineGrid()->dataset();
        // deleteLine works on the current row, so locate() both checks that the line is there and
        // selects it.
        QVERIFY(lines->locate(QStringLiteral("item"), 3));
        ed->deleteLine();
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        ed->pages()->setCurrentIndex(1);
        ed->commandAction(int(Command::AddLine))->trigger();
        lines->setValue(QStringLiteral("unit"), QStringLiteral("sets"));
        lines->setValue(QStringLiteral("quantity"), 5);
        lines->setValue(QStringLiteral("packnum"), 1);
        // post() ends the edit of the row in memory; nothing is in the database before SaveData.
        QVERIFY(lines->post());
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // amount 500.25 + 300.10 + 100 = 900.35; declared 400 + 250 + 80 = 730;
        // gross 100 + 50.5 + 20 = 170.5; net 90 + 45 + 18 = 153; volume 0.6 + 0.3 + 0.12 = 1.02;
        // cartons 10 + 5 + 2.5 + 1 = 18.5 → 18 (half to even).
        QCOMPARE(headerNumber(env->db, QStringLiteral("totalamt"), no), 900.35);
        QCOMPARE(headerNumber(env->db, QStringLiteral("报关金额总计"), no), 730.0);
        QCOMPARE(headerNumber(env->db, QStringLiteral("totalgrs"), no), 170.5);
        QCOMPARE(headerNumber(env->db, QStringLiteral("totalnet"), no), 153.0);
        QCOMPARE(headerNumber(env->db, QStringLiteral("totalvol"), no), 1.02);
        // 18.5 lies exactly between two whole numbers. Rounding halves up would give 19, so this
        // figure tells the two rules apart.
        QCOMPARE(headerNumber(env->db, QStringLiteral("totalpackage"), no), 18.0);
        // PCS 1000 + 200; SETS 30 + 5 (the "sets" line counts with them); no unit: not counted.
        QCOMPARE(one(env->db, QStringLiteral("select unit from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("1200PCS+35SETS"));
        // Four lines stored, one deleted and one added make four again. The check on item 1.01
        // that follows shows that the new one is among them.
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n"), {{QStringLiteral("n"), no}}), 4);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n and item=1.01"), {{QStringLiteral("n"), no}}), 1);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from assort where invoice_id=:n"), {{QStringLiteral("n"), no}}), 1);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from cost where invoice_id=:n"), {{QStringLiteral("n"), no}}), 1);
        // After a successful save the editor holds no pending change, so closing it has nothing to
        // ask or write.
        QVERIFY(!ed->isDirty());
    }

    // A line changed by another user: the save fails, nothing is written, every edit stays
    // pending and the window stays open, also when it is closed. The close deletes no row of
    // another session.
    void failedSave_data() { kvtest::addDbKinds(); }
    void failedSave()
    {
        DOC_ENV(env);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("FS-1");
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}, {2, "PCS", 20, 20, 20, 2, 2, 2, 0.2}}));
        // Rows that another window left without a number or id.
        QVERIFY(kvtest::insert(env->db, QStringLiteral("details"), {{QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("ORPHAN")}}));
        // An empty but not null key, next to the null one above. Both look like leftovers of an
        // entry broken off, and the checks near the end count them to show that closing the editor
        // does not sweep them away.
        QVERIFY(kvtest::insert(env->db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("")}, {QStringLiteral("customer"), QStringLiteral("X")}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        // A carton number longer than its column holds: the line cannot be written.
        const QString tooLong(40, QLatin1Char('9'));
        lines->setValue(QStringLiteral("ctnno"), tooLong);
        // The dataset takes the long text without complaint. The refusal comes only from SaveData,
        // which is what makes this a failure in the middle of a save and not one at typing.
        QVERIFY(lines->post());
        QVERIFY(!ed->SaveData());
        QVERIFY(!boxes.shown.isEmpty());
        // The message has to name the part that failed, here the goods lines, so that the user
        // knows where to look.
        QVERIFY2(boxes.shown.last().contains(QStringLiteral("商品明细")), qPrintable(boxes.shown.last()));
        // The two lines add up to 30, so a header written before the lines failed would show 30
        // here.
        QCOMPARE(headerNumber(env->db, QStringLiteral("totalamt"), no), 0.0); // the header's totals were not written
        QVERIFY(lines->hasPendingChanges());
        QCOMPARE(lines->str(QStringLiteral("ctnno")), tooLong);
        // close() returns false when the window refuses to go. With the edit still pending and the
        // save failing it has to stay, or the user would lose the input.
        QVERIFY(!ed->close());
        QVERIFY(TfrmDocument1::instance());
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from details where invoice_id is null")), 1);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from customer where cust_id=''")), 1);
        // These rows belong to no document number, so they are removed by the same conditions that
        // counted them.
        QVERIFY(exec(env->db, QStringLiteral("delete from details where invoice_id is null")));
        QVERIFY(exec(env->db, QStringLiteral("delete from customer where cust_id=''")));
    }

    // A figure typed outside its range is refused where it is typed: the grid cell and the
    // header box say why with the field's range, keep their value, and nothing reaches the
    // document; a figure within the range is taken.
    void typedFiguresInRange_data() { kvtest::addDbKinds(); }
    void typedFiguresInRange()
    {
        DOC_ENV(env);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("RG-1");
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        ed->show();
        // Focus changes and key events depend on an active window. Activation may arrive later
        // than the call, so the next line waits for it.
        QApplication::setActiveWindow(ed);
        QVERIFY(QTest::qWaitForWindowActive(ed));
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        kvtest::typeCell(ed->lineGrid(), QStringLiteral("quantity"), QStringLiteral("-5"));
        QCoreApplication::processEvents(); // the message follows the closed cell editor
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.last().contains(QStringLiteral("不能小于 0")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // The quantity stays at the 10 that was stored, so the refused figure did not even reach
        // the dataset.
        QCOMPARE(lines->num(QStringLiteral("quantity")), 10.0);
        // Cleared so that the check after the second figure speaks only of that figure. Without
        // this the refusal of -5 would still be in the list.
        boxes.shown.clear();
        kvtest::typeCell(ed->lineGrid(), QStringLiteral("quantity"), QStringLiteral("12"));
        // A refusal is shown only after the cell editor has closed, so the events are run before
        // the list is checked. Otherwise an empty list could just mean that the message had not
        // come yet.
        QCoreApplication::processEvents();
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(lines->num(QStringLiteral("quantity")), 12.0);

        ed->pages()->setCurrentIndex(0);
        auto *commission = ed->form()->controlAs<QLineEdit>(QStringLiteral("commission"));
        QVERIFY(commission);
        commission->setFocus();
        // The whole text is selected, so the typed characters replace it and do not join on to a
        // value already in the box.
        commission->selectAll();
        QTest::keyClicks(commission, QStringLiteral("-50"));
        QTest::keyClick(commission, Qt::Key_Tab);
        // Tab leaves the box, and this hands over whatever the binder still holds, so the checks
        // do not depend on when the focus change was handled.
        ed->form()->binder()->commitEdits();
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.last().contains(QStringLiteral("佣金"))
                     && boxes.shown.last().contains(QStringLiteral("不能小于 0")),
                 qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // addDocument sets no commission, so the kept value may be null or a default. Both are
        // accepted as long as the typed -50 did not get in.
        QVERIFY(ed->form()->dataset()->isNull(QStringLiteral("commission")) || ed->form()->dataset()->num(QStringLiteral("commission")) >= 0);
        QVERIFY(!commission->text().startsWith(QLatin1Char('-')));
        // The save has to succeed after the two refusals: a refused figure must leave nothing
        // behind that blocks it. The quantity 12 is then read back from the table.
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select quantity from details where invoice_id=:n"), {{QStringLiteral("n"), no}}).toDouble(), 12.0);
        QVERIFY(one(env->db, QStringLiteral("select coalesce(commission,0) from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toDouble() >= 0);
    }

    // ---- deleting a document ------------------------------------------------------------------------

    void deleteDocument_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("blocker"); // "", "payment", "form"
        QTest::addColumn<QString>("message"); // part of the refusal
        // The kinds are listed here and not taken from addDbKinds, because each of them is
        // combined with four cases, which makes eight rows. The kind is part of the row's name so
        // that a failure shows its database.
        for (const char *db : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(db);
            QTest::newRow(qPrintable(k + QStringLiteral(":plain"))) << k << QStringLiteral("DD-1") << QString() << QString();
            // An apostrophe in the number would end the text early in any SQL that pasted it in.
            // The delete has to find and remove all satellites of this document too.
            QTest::newRow(qPrintable(k + QStringLiteral(":quote"))) << k << QStringLiteral("DD'2") << QString() << QString();
            QTest::newRow(qPrintable(k + QStringLiteral(":payment"))) << k << QStringLiteral("DD-3") << QStringLiteral("payment")
                                                                     << QStringLiteral("实际收付");
            QTest::newRow(qPrintable(k + QStringLiteral(":form"))) << k << QStringLiteral("DD-4") << QStringLiteral("form") << QStringLiteral("HX-9");
        }
    }
    void deleteDocument()
    {
        QFETCH(QString, number);
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        QString why_;
        kvtest::WindowEnv *env = kvtest::windowEnv(kind, fill, {.freshModules = true}, &why_);
        if (!env) {
            // Without the database a developer's run skips the row and gives the reason. On a
            // build server, where CI is set, the same case fails, so that a missing database
            // cannot pass unnoticed as a skip.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(why_));
            QSKIP(qPrintable(why_));
        }
        kvtest::MessageBoxes boxes;
        const Db &db = env->db;
        const QVariantMap n{{QStringLiteral("n"), number}};
        QVERIFY(addDocument(db, number, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}, {2, "PCS", 20, 20, 20, 2, 2, 2, 0.2}}));
        QVERIFY(addAssort(db, lineId(db, number, 1), number));
        // From here on each satellite table gets one row for the document, and each must be gone
        // after the delete. The key is not called the same everywhere: priceatch holds the number
        // in pricelist_id and hxdb in SYH.
        QVERIFY(kvtest::insert(db, QStringLiteral("midname"), {{QStringLiteral("invoice_id"), number}, {QStringLiteral("midname"), QStringLiteral("MID")}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("cost"), {{QStringLiteral("bianhao"), number}, {QStringLiteral("invoice_id"), number}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), number}, {QStringLiteral("category"), QStringLiteral("索赔")}}));
        // The document number is added to the form's own number, so the forms of different rows do
        // not collide: DD-1 gives "HX-1DD-1".
        QVERIFY(kvtest::insert(db, QStringLiteral("hxdb"), {{QStringLiteral("HXDBH"), QStringLiteral("HX-1") + number}, {QStringLiteral("SYH"), number},
                                                          {QStringLiteral("ZT"), QStringLiteral("领用")}}));
        if (blocker == QLatin1String("payment"))
            QVERIFY(kvtest::insert(db, QStringLiteral("sfmx"), {{QStringLiteral("invoice_id"), number}, {QStringLiteral("amount"), 5}}));
        // A second form of the same document, already one step past "领用". It alone must stop the
        // delete, although the first form could be released.
        if (blocker == QLatin1String("form"))
            QVERIFY(kvtest::insert(db, QStringLiteral("hxdb"), {{QStringLiteral("HXDBH"), QStringLiteral("HX-9")}, {QStringLiteral("SYH"), number},
                                                              {QStringLiteral("ZT"), QStringLiteral("交单")}}));
        auto *ed = openDocument(number);
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(0);
        // "No" changes nothing and keeps the window.
        boxes.answerYes = false;
        ed->commandAction(int(Command::DeleteDocument))->trigger();
        QVERIFY(TfrmDocument1::instance());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from document where invoice_id=:n"), n), 1);
        boxes.answerYes = true;
        // Only what the second attempt shows is to be searched for the refusal text, so the
        // question answered with "No" is dropped here.
        boxes.shown.clear();
        ed->commandAction(int(Command::DeleteDocument))->trigger();
        // The window goes through a deferred delete. Sending the event now makes the instance()
        // checks at the end tell whether the editor really closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The delete is all or nothing. Without a blocker every count below is 0; with one, each
        // satellite keeps its row and the details keep both, hence 2 * left.
        const int left = blocker.isEmpty() ? 0 : 1;
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from document where invoice_id=:n"), n), left);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from details where invoice_id=:n"), n), 2 * left);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from assort where invoice_id=:n"), n), left);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from midname where invoice_id=:n"), n), left);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from cost where invoice_id=:n"), n), left);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n"), n), left);
        // The form in "领用" is released; one past it refuses the delete.
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from hxdb where SYH=:n and ZT='领用'"), n), left);
        if (!blocker.isEmpty()) {
            QVERIFY(TfrmDocument1::instance());
            // All messages are joined, since the reason may stand in any of them. For the form it
            // is the number HX-9, so the user learns which form is in the way.
            QVERIFY2(boxes.shown.join(QLatin1Char('|')).contains(message), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        } else {
            QVERIFY(!TfrmDocument1::instance());
        }
    }

    // ---- lines ---------------------------------------------------------------------------------------

    // Undo after a delete brings the line back with its assortment rows (never deleted before
    // the save) and keeps an edit of another line; a copy keeps its own texts.
    void undoAndCopy_data() { kvtest::addDbKinds(); }
    void undoAndCopy()
    {
        DOC_ENV(env);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("UC-1");
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}, {2, "PCS", 20, 20, 20, 2, 2, 2, 0.2}}));
        QVERIFY(addAssort(env->db, lineId(env->db, no, 2), no));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        // This edit is made and posted before the delete and is still unsaved. An undo that simply
        // read the lines again from the database would lose it, which the check of ctnno below
        // would show.
        lines->setValue(QStringLiteral("ctnno"), QStringLiteral("C-1"));
        QVERIFY(lines->post());
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        ed->pages()->setCurrentIndex(1);
        ed->commandAction(int(Command::DeleteLine))->trigger();
        QCOMPARE(lines->recordCount(), 1);
        // The line has left the grid, but its assortment row is still in the table, because the
        // delete is only held until the save. That is what lets the undo bring the line back
        // complete.
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from assort where invoice_id=:n"), {{QStringLiteral("n"), no}}), 1);
        QVERIFY(ed->runCommand(int(Command::UndoLineDelete)));
        QCOMPARE(lines->recordCount(), 2);
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        QCOMPARE(lines->str(QStringLiteral("ctnno")), QStringLiteral("C-1"));
        // The copy of line 1 keeps its description, not the catalogue's name of G1.
        ed->commandAction(int(Command::CopyLine))->trigger();
        QCOMPARE(lines->num(QStringLiteral("item")), 1.01);
        QCOMPARE(lines->str(QStringLiteral("description")), QStringLiteral("LINE 1"));
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("G1"));
        QVERIFY(ed->SaveData());
        // Two stored lines and the copy make three. The undone delete must leave no trace in the
        // save.
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n"), {{QStringLiteral("n"), no}}), 3);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from assort where invoice_id=:n"), {{QStringLiteral("n"), no}}), 1);
        QCOMPARE(one(env->db, QStringLiteral("select ctnno from details where invoice_id=:n and item=1"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("C-1"));
    }

    // Adding after line 1 twice and inserting before it, through the toolbar: distinct
    // positions in line 1's group (and 0.99 before it).
    void positions_data() { kvtest::addDbKinds(); }
    void positions()
    {
        DOC_ENV(env);
        const QString no = QStringLiteral("PO-1");
        // The two lines have different units, so the unit of an added line tells which line it was
        // taken from.
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}, {2, "SETS", 20, 20, 20, 2, 2, 2, 0.2}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        Dataset *lines = ed->lineGrid()->dataset();
        QList<double> added;
        for (Command c : {Command::AddLine, Command::AddLine, Command::InsertLine}) {
            QVERIFY(lines->locate(QStringLiteral("item"), 1));
            ed->commandAction(int(c))->trigger();
            added << lines->num(QStringLiteral("item"));
            QCOMPARE(lines->str(QStringLiteral("unit")), QStringLiteral("PCS")); // the line's unit
            // The lines are stored without an order_id, so EC-1 can only come from the header,
            // where addDocument puts it in cntr_id.
            QCOMPARE(lines->str(QStringLiteral("order_id")), QStringLiteral("EC-1"));
            QCOMPARE(lines->str(QStringLiteral("yhzt")), QStringLiteral("待验"));
            QCOMPARE(lines->str(QStringLiteral("invoice_id")), no);
        }
        // Worked out: after 1 with 2 as the next position gives 1 + 0.01 = 1.01. After 1 again the
        // next is 1.01, which leaves no room for a full step, so the middle (1 + 1.01) / 2 = 1.005
        // is taken. Before 1, with nothing in front, it is 1 - 0.01 = 0.99.
        QCOMPARE(added, (QList<double>{1.01, 1.005, 0.99}));
    }

    // The positions that a line added goes among are kept as the lines change, not read from
    // every line at each add: after any change of the lines' positions a line added goes where
    // the positions then held put it. Lines 1, 2, 3 and one added after line 1 (1.01); then a
    // change, and a line added after `anchor`: 0.01 after it where the next position leaves
    // room, else midway (line 2 moved to 1.003: 1.0015; 1.01 next: 1.005).
    void positionsFollowEveryChange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<double>("added");
        const struct { const char *change; double anchor, added; } cases[] = {
            {"value set", 1, 1.0015},              // line 2 to 1.003
            {"set while controls off", 1, 1.0015}, // the same, told once the controls are back
            {"set on many lines", 1, 1.0015},      // the same through setColumn
            {"edit undone", 1, 1.005},             // line 2 to 1.003, the edit cancelled
            {"line removed", 1, 1.01},             // the added line dropped
            {"sorted", 2, 2.01},                   // the rows in another order
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(kind), QString::fromLatin1(c.change))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(c.change) << c.anchor << c.added;
    }
    void positionsFollowEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(double, anchor);
        QFETCH(double, added);
        DOC_ENV(env);
        const QString no = QStringLiteral("PF-1");
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}, {2, "PCS", 20, 20, 20, 2, 2, 2, 0.2},
                                          {3, "PCS", 30, 30, 30, 3, 3, 3, 0.3}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        Dataset *lines = ed->lineGrid()->dataset();
        // A missing anchor returns -1, which no case expects, so the comparison outside fails.
        // QVERIFY cannot be used here, because it leaves with a plain return and this lambda
        // returns a number.
        const auto addAfter = [&](double item) {
            if (!lines->locate(QStringLiteral("item"), item))
                return -1.0;
            ed->commandAction(int(Command::AddLine))->trigger();
            return lines->num(QStringLiteral("item"));
        };
        // This first add comes before the change on purpose. The positions have been collected by
        // then, so the second add shows whether the change reached them.
        QCOMPARE(addAfter(1), 1.01);
        // Rows are remembered by record number, since the position is the very value that some
        // cases change.
        const int newLine = lines->recNo();
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        const int line2 = lines->recNo();
        // The new position is set but not posted, so the caller decides: post() keeps it, cancel()
        // takes it back to 2.
        const auto moveLine2 = [&] {
            lines->moveTo(line2);
            lines->setValue(QStringLiteral("item"), 1.003);
        };
        if (change == QLatin1String("value set")) {
            moveLine2();
            QVERIFY(lines->post());
        } else if (change == QLatin1String("set while controls off")) {
            // The guard lives until the end of this branch, so the post happens while the controls
            // are off. They are back on before the next line is added, and the change has to be
            // known by then.
            const Dataset::ControlsDisabled quiet(*lines);
            moveLine2();
            QVERIFY(lines->post());
        } else if (change == QLatin1String("set on many lines")) {
            QVERIFY(lines->setColumn(QStringLiteral("item"), {line2}, {1.003}));
        } else if (change == QLatin1String("edit undone")) {
            moveLine2();
            lines->cancel();
        } else if (change == QLatin1String("line removed")) {
            lines->moveTo(newLine);
            QVERIFY(lines->remove());
        } else if (change == QLatin1String("sorted")) {
            lines->setSort(QStringLiteral("item"));
        }
        QCOMPARE(addAfter(anchor), added);
    }

    // Leaving a line's English name or HS code cell (by the mouse) gives the header that value
    // while the header's own is empty; a filled header keeps its own.
    void lineToEmptyHeader_data() { kvtest::addDbKinds(); }
    void lineToEmptyHeader()
    {
        DOC_ENV(env);
        const QString no = QStringLiteral("LH-1");
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}}, {{QStringLiteral("hscode"), QStringLiteral("9503009000")}}));
        // The values are written before the editor opens, so it reads them with the lines. The
        // line's HS code differs from the header's, which makes an overwritten header visible.
        QVERIFY(exec(env->db, QStringLiteral("update details set commodity='TEDDY BEAR', hscode='9502' where invoice_id=:n"), {{QStringLiteral("n"), no}}));
        kvtest::MessageBoxes boxes;
        auto *ed = openDocument(no);
        QVERIFY(ed);
        ed->show();
        ed->pages()->setCurrentIndex(1);
        forms::LineGrid *grid = ed->lineGrid();
        QTableView *view = grid->view();
        // The column is found by its field name, since its place in the grid may differ.
        // scrollTo() has to come first: a cell outside the visible part has no point in the
        // viewport that the click could hit.
        const auto click = [&](const char *field) {
            const QModelIndex cell = grid->model()->index(0, grid->columnIndex(QString::fromLatin1(field)));
            view->scrollTo(cell);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        };
        Dataset *header = ed->form()->dataset();
        click("commodity");
        // Entering the cell alone gives the header nothing; the value is handed over when the cell
        // is left.
        QVERIFY(header->str(QStringLiteral("commodity")).isEmpty());
        click("quantity"); // leaves the English name
        QCOMPARE(header->str(QStringLiteral("commodity")), QStringLiteral("TEDDY BEAR"));
        click("hscode");
        click("quantity"); // leaves the HS code: the header's own stays
        QCOMPARE(header->str(QStringLiteral("hscode")), QStringLiteral("9503009000"));
        // Saved with the document.
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select commodity from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("TEDDY BEAR"));
    }

    // The menu bar: "重新生成单证" writes the settings row at once, the clipboard commands work
    // on the focused grid cell, and the shipping page's country lists switch between the
    // common countries and all.
    void menuBarAndCountries_data() { kvtest::addDbKinds(); }
    void menuBarAndCountries()
    {
        DOC_ENV(env);
        const QString no = QStringLiteral("MB-1");
        QVERIFY(addDocument(env->db, no, {{1, "PCS", 10, 10, 10, 1, 1, 1, 0.1}}));
        QVERIFY(exec(env->db, QStringLiteral("update details set commodity='TEDDY BEAR' where invoice_id=:n"), {{QStringLiteral("n"), no}}));
        kvtest::MessageBoxes boxes;
        auto *ed = openDocument(no);
        QVERIFY(ed);
        ed->show();
        ed->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ed));
        QStringList menus;
        for (QAction *m : ed->menuBar()->actions())
            menus << m->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("文    件(&F)"), QStringLiteral("编    辑(&E)"), QStringLiteral("帮    助(&H)")}));

        // "重新生成单证" on and off, each written at once.
        auto *remake = ed->findChild<QAction *>(QStringLiteral("N_remake"));
        QVERIFY(remake && remake->isCheckable());
        // The setting's state is taken as found and not assumed. Two triggers bring it back to
        // that state, so the test leaves the settings row as it was.
        const bool before = remake->isChecked();
        remake->trigger();
        QCOMPARE(one(env->db, QStringLiteral("select remake from yuqi")).toBool(), !before);
        remake->trigger();
        QCOMPARE(one(env->db, QStringLiteral("select remake from yuqi")).toBool(), before);

        // "复制" on the English name's cell, "粘贴" into the customer item's cell.
        ed->pages()->setCurrentIndex(1);
        forms::LineGrid *grid = ed->lineGrid();
        QTableView *view = grid->view();
        const auto click = [&](const char *field) {
            const QModelIndex cell = grid->model()->index(0, grid->columnIndex(QString::fromUtf8(field)));
            view->scrollTo(cell);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
            // The clipboard commands work on what has the focus, so the grid gets it back after
            // the click.
            view->setFocus();
        };
        // Searches the menus of the bar for an action by its caption, including the shortcut mark,
        // and passes over entries without a menu. The cast at the end gives the null the same type
        // as the other return, as a lambda without a declared return type needs.
        const auto editCommand = [&](const QString &caption) {
            for (QAction *m : ed->menuBar()->actions())
                if (m->menu())
                    for (QAction *a : m->menu()->actions())
                        if (a->text() == caption)
                            return a;
            return static_cast<QAction *>(nullptr);
        };
        click("commodity");
        QVERIFY(editCommand(QStringLiteral("复制(&C)")));
        editCommand(QStringLiteral("复制(&C)"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("TEDDY BEAR"));
        click("客户货号");
        editCommand(QStringLiteral("粘贴(&V)"))->trigger();
        QCOMPARE(grid->dataset()->str(QStringLiteral("客户货号")), QStringLiteral("TEDDY BEAR"));

        // The country lists.
        ed->pages()->setCurrentIndex(2);
        Dataset *countries = ed->findChild<Dataset *>(QStringLiteral("countries"));
        QVERIFY(countries);
        // The expected counts come from the table itself, so the test does not depend on how many
        // countries are seeded.
        const int all = kvtest::countOf(env->db, QStringLiteral("select count(*) from statename"));
        const int common = kvtest::countOf(env->db, QStringLiteral("select count(*) from statename where cybz='常用'"));
        // Both lists must have rows and differ in length, or the switch could do nothing and the
        // checks below would still pass.
        QVERIFY(common > 0 && common < all);
        QCOMPARE(countries->recordCount(), all);
        QTest::mouseClick(ed->findChild<QRadioButton *>(QStringLiteral("rbCommonCountries")), Qt::LeftButton);
        QCOMPARE(countries->recordCount(), common);
        QTest::mouseClick(ed->findChild<QRadioButton *>(QStringLiteral("rbAllCountries")), Qt::LeftButton);
        QCOMPARE(countries->recordCount(), all);
        // The pasted text is still pending; it is dropped here so that the window can go without a
        // save.
        ed->discard();
    }

    // The measurement switch through its list: the volumes of boxes and cylinders by the
    // line rule, with the imperial titles.
    void metricSwitch_data() { kvtest::addDbKinds(); }
    void metricSwitch()
    {
        DOC_ENV(env);
        const QString no = QStringLiteral("MS-1");
        // The document starts without lines, because the Line helper has no fields for sizes. The
        // two lines are inserted directly below.
        QVERIFY(addDocument(env->db, no, {}));
        // A box 20 × 30 × 40 and a cylinder of diameter 12, height 24; ten cartons each.
        QVERIFY(kvtest::insert(env->db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), no}, {QStringLiteral("item"), 1}, {QStringLiteral("packnum"), 10},
                                                                   {QStringLiteral("length"), 20}, {QStringLiteral("width"), 30}, {QStringLiteral("height"), 40}}));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), no}, {QStringLiteral("item"), 2}, {QStringLiteral("packnum"), 10},
                                                                   {QStringLiteral("diameter"), 12}, {QStringLiteral("height"), 24}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QComboBox *metric = toImperial(ed);
        QVERIFY(metric);
        // The stored sizes are not converted by the switch. The same 20, 30 and 40 are read as
        // inches now and as centimetres after the switch back, which is why the two volumes differ
        // so much.
        Dataset *lines = ed->lineGrid()->dataset();
        // Box: 10 × 20 × 30 × 40 in³ / 1728 = 138.888… ft³ → 138.889.
        // Cylinder: 10 × 3.14 × (12/2/12)² × 24/12 = 15.7 ft³.
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        // QCOMPARE allows doubles only a tiny relative difference, so the volume must really be
        // rounded to three places: 138.888… would fail.
        QCOMPARE(lines->num(QStringLiteral("meas")), 138.889);
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        QCOMPARE(lines->num(QStringLiteral("meas")), 15.7);
        QCOMPARE(ed->lineGrid()->columnCaption(QStringLiteral("meas")), QStringLiteral("体积小计(CUFT)"));
        // Back to metric: 10 × 0.2 × 0.3 × 0.4 m³ = 0.24; 10 × 3.14 × 0.06² × 0.24 = 0.027 (0.0271296).
        QTest::keyClick(metric, Qt::Key_Up);
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        QCOMPARE(lines->num(QStringLiteral("meas")), 0.24);
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        QCOMPARE(lines->num(QStringLiteral("meas")), 0.027);
        // Setting a size runs the line rule: the same figure as the switch.
        lines->setValue(QStringLiteral("height"), 24);
        // The height is set to the value it already had, so only the calculation is under test.
        // Volumes from the line rule and from the switch have to agree, or a line would change its
        // volume merely by being edited.
        QCOMPARE(lines->num(QStringLiteral("meas")), 0.027);
    }

    // A volume that the column refuses (a negative size read from the file gives a negative
    // volume, below the column's minimum) leaves that line as it was; the other lines still
    // take theirs from the switch.
    void metricSwitchRefusedVolume_data() { kvtest::addDbKinds(); }
    void metricSwitchRefusedVolume()
    {
        DOC_ENV(env);
        const QString no = QStringLiteral("MS-2");
        QVERIFY(addDocument(env->db, no, {}));
        // All lines share the width, height and ten cartons; only the length and the stored volume
        // vary. The volume is written as given, so it need not fit the sizes.
        const auto line = [&](int item, int length, double meas) {
            return kvtest::insert(env->db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), no}, {QStringLiteral("item"), item},
                                                                      {QStringLiteral("packnum"), 10}, {QStringLiteral("length"), length},
                                                                      {QStringLiteral("width"), 30}, {QStringLiteral("height"), 40},
                                                                      {QStringLiteral("meas"), meas}});
        };
        QVERIFY(line(1, 20, 0.24));
        QVERIFY(line(2, -20, 5));
        QVERIFY(line(3, 20, 0.24));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QComboBox *metric = toImperial(ed);
        QVERIFY(metric);
        Dataset *lines = ed->lineGrid()->dataset();
        // 10 × 20 × 30 × 40 in³ / 1728 = 138.888… ft³ → 138.889 for both boxes; the line of
        // length -20 (-138.889 ft³) keeps its 5.
        for (const auto &[item, meas] : {std::pair{1, 138.889}, std::pair{2, 5.0}, std::pair{3, 138.889}}) {
            QVERIFY(lines->locate(QStringLiteral("item"), item));
            QCOMPARE(lines->num(QStringLiteral("meas")), meas);
        }
        // The new volumes are still pending and are dropped, since the test is about the switch
        // and not about saving.
        ed->discard();
    }
};

// Creates the application object that the windows need, then runs every test of the class. The moc
// file has to be included after it because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestShippingDocument)
#include "test_shippingdocument.moc"
