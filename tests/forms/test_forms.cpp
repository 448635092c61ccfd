// The editor framework: change guard, pick targets, declared forms, the line grid and the
// editor base (save, discard, close and delete in one transaction).
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/globals.h"
#include "data/schema.h"
#include "forms/changeguard.h"
#include "forms/editorbase.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "shell/messages.h"
#include "support/messageboxes.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::forms;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

ItemRights rightsWith(bool modify, const QString &scope)
{
    ItemRights r;
    r.item = u("客户");
    r.found = r.enter = r.granted = true;
    r.modify = modify;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

using Boxes = kvtest::MessageBoxes;

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    if (!db.exec(sql, p, &err)) {
        qWarning("%s: %s %s", qPrintable(sql), qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return true;
}

int count(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0).toInt() : -1;
}

// A customer editor in miniature: the customer row and its activities.
class MiniEditor : public EditorBase {
public:
    MiniEditor(Dataset *customer, Dataset *activities) : EditorBase(u("客户"))
    {
        setMaster(customer, u("客户资料"));
        addPart(activities, u("联系活动"));
        setWindowTitle(u("客户信息编辑"));
    }
    bool switchOn = false;
    bool applied = false;

protected:
    bool approvalSwitch() const override { return switchOn; }
    void applyReadOnly(bool ro) override { applied = ro; }
};

} // namespace

class TestForms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CurrentDepart = u("外贸一部");
        CurrentUserName = u("张三");
    }

    // ---- the change guard ----------------------------------------------------------------

    void guard_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("expected"); // "" = allowed

        const QString approvedMod = u("该报价已审批过，不能修改");
        const QString approvedDel = u("该报价已审批过，不能删除");
        const QString noRight = u("您没有修改数据的权限。");
        const QString notOwn = u("您没有修改本单数据的权限。");
        QTest::newRow("all, own dept") << false << u("未审批") << true << u("全部") << u("外贸二部") << u("李四") << false << QString();
        QTest::newRow("approved, switch on") << true << u("已审批") << true << u("全部") << u("外贸一部") << u("张三") << false << approvedMod;
        QTest::newRow("approved, switch on, delete") << true << u("已审批") << true << u("全部") << u("外贸一部") << u("张三") << true << approvedDel;
        QTest::newRow("approved, switch off") << false << u("已审批") << true << u("全部") << u("外贸一部") << u("张三") << false << QString();
        QTest::newRow("approval before right") << true << u("已审批") << false << u("全部") << u("外贸一部") << u("张三") << false << approvedMod;
        QTest::newRow("no modify right") << false << u("未审批") << false << u("全部") << u("外贸一部") << u("张三") << false << noRight;
        QTest::newRow("dept in") << false << QString() << true << u("本部门") << u("外贸一部") << u("李四") << false << QString();
        QTest::newRow("dept out") << false << QString() << true << u("本部门") << u("外贸二部") << u("张三") << false << noRight;
        QTest::newRow("dept padded") << false << QString() << true << u(" 本部门 ") << u("外贸一部  ") << u("李四") << false << QString();
        QTest::newRow("own in") << false << QString() << true << u("本人") << u("外贸二部") << u("张三") << false << QString();
        QTest::newRow("own out") << false << QString() << true << u("本人") << u("外贸一部") << u("李四") << false << notOwn;
        QTest::newRow("unknown scope") << false << QString() << true << u("部门") << u("外贸一部") << u("张三") << false << noRight;
        QTest::newRow("empty scope") << false << QString() << true << QString() << u("外贸一部") << u("张三") << false << noRight;
    }

    void guard()
    {
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, remove);
        QFETCH(QString, expected);
        GuardTexts texts;
        texts.approvedModify = u("该报价已审批过，不能修改");
        texts.approvedDelete = u("该报价已审批过，不能删除");
        const GuardContext ctx = GuardContext::current(rightsWith(modify, scope), switchOn);
        const auto r = changeRefusal(ctx, {zt, depart, salesman}, remove ? GuardAction::Delete : GuardAction::Modify, texts);
        QCOMPARE(r.value_or(QString()), expected);
    }

    void readOnlyDecision()
    {
        const GuardContext full = GuardContext::current(rightsWith(true, u("全部")), false);
        QVERIFY(!recordReadOnly(full, {u("未审批"), {}, {}}));
        // An approved record reads only by its state, whether the switch is on or not.
        QVERIFY(recordReadOnly(full, {u("已审批"), {}, {}}));
        QVERIFY(recordReadOnly(GuardContext::current(rightsWith(false, u("全部"))), {}));
        QVERIFY(recordReadOnly(GuardContext::current(rightsWith(true, u("本人"))), {{}, {}, u("李四")}));
        ItemRights notGranted = rightsWith(true, u("全部"));
        notGranted.granted = false;
        QVERIFY(recordReadOnly(GuardContext::current(notGranted), {}));
    }

    // ---- pick targets ----------------------------------------------------------------------

    void joinPicked_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("replace") << u("old") << u("new") << int(JoinMode::Replace) << u("new");
        QTest::newRow("comma into empty") << QString() << u("玩具") << int(JoinMode::AppendComma) << u("玩具");
        QTest::newRow("comma into blanks") << u("  ") << u("玩具") << int(JoinMode::AppendComma) << u("玩具");
        QTest::newRow("comma") << u("礼品") << u("玩具") << int(JoinMode::AppendComma) << u("礼品,玩具");
        QTest::newRow("comma after comma") << u("礼品, ") << u("玩具") << int(JoinMode::AppendComma) << u("礼品,玩具");
        QTest::newRow("line") << u("T/T") << u("L/C") << int(JoinMode::AppendLine) << u("T/T\nL/C");
        QTest::newRow("line after break") << u("T/T\n") << u("L/C") << int(JoinMode::AppendLine) << u("T/T\nL/C");
        QTest::newRow("empty pick") << u("礼品") << QString() << int(JoinMode::AppendComma) << u("礼品");
    }

    void joinPicked()
    {
        QFETCH(QString, existing);
        QFETCH(QString, picked);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(forms::joinPicked(existing, picked, JoinMode(mode)), expected);
    }

    void pickTargets()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, u("create table t (k text primary key, scope text, n text)")));
        QVERIFY(exec(db, u("insert into t values ('A', '礼品', null)")));
        Dataset ds(db, u("t"));
        ds.setSql(u("select * from t"));
        ds.setUpdateTable(u("t"), {u("k")});
        ds.setBatch(true);
        QVERIFY(ds.open());
        int ruleRuns = 0;
        ds.onChange(u("scope"), [&ruleRuns](Dataset &d) { ++ruleRuns; d.setValue(u("n"), d.str(u("scope")).size()); });

        QString msg;
        QVERIFY(!deliverPick(nullptr, {{u("mc"), u("玩具")}}, &msg)); // no target: nothing, no crash

        auto target = std::make_shared<FieldPickTarget>(&ds, u("scope"), u("mc"), JoinMode::AppendComma);
        bool refuse = true;
        target->setGuard([&refuse]() -> std::optional<QString> {
            return refuse ? std::optional<QString>(u("您没有修改数据的权限。")) : std::nullopt;
        });
        QVERIFY(!deliverPick(target, {{u("mc"), u("玩具")}}, &msg));
        QCOMPARE(msg, u("您没有修改数据的权限。"));
        QCOMPARE(ds.str(u("scope")), u("礼品"));

        refuse = false;
        QVERIFY(deliverPick(target, {{u("mc"), u("玩具")}}, &msg));
        QCOMPARE(ds.str(u("scope")), u("礼品,玩具"));
        QCOMPARE(ruleRuns, 1);                       // through the field rules
        QCOMPARE(ds.value(u("n")).toInt(), 5);

        ds.close();                                   // the opener's data is gone
        QVERIFY(!deliverPick(target, {{u("mc"), u("x")}}, &msg));

        QLineEdit search;
        search.setText(u("a"));
        auto textTarget = std::make_shared<TextPickTarget>(&search, u("mc"), JoinMode::AppendComma);
        QVERIFY(deliverPick(textTarget, {{u("mc"), u("O'Brien")}}));
        QCOMPARE(search.text(), u("a,O'Brien"));
        auto *gone = new QLineEdit;
        auto goneTarget = std::make_shared<TextPickTarget>(gone, u("mc"));
        delete gone;                                  // the search form closed
        QVERIFY(!deliverPick(goneTarget, {{u("mc"), u("x")}}));
    }

    // ---- declared forms --------------------------------------------------------------------

    void form()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, u("create table c (id text primary key, kind text, wdate text, amount real, country text)")));
        QVERIFY(exec(db, u("create table s (code text primary key, name text)")));
        QVERIFY(exec(db, u("insert into s values ('CHN', '中国'), ('USA', '美国')")));
        QVERIFY(exec(db, u("insert into c values ('C1', '旧分类', '2024-03-05', 12.5, 'usa')")));
        Dataset ds(db, u("c"));
        ds.setSql(u("select * from c"));
        ds.setUpdateTable(u("c"), {u("id")});
        ds.setBatch(true);
        ds.setFieldType(u("wdate"), FieldType::Date);
        ds.setFieldType(u("amount"), FieldType::Double);
        QVERIFY(ds.open());
        Dataset states(db, u("s"));
        states.setSql(u("select * from s order by code"));
        QVERIFY(states.open());

        bool doubleClicked = false;
        QWidget host;
        Form form(&ds);
        QWidget *w = form.build({
            {.caption = u("编    号"), .field = u("id"), .readOnly = Always, .objectName = u("DBEdit1")},
            {.caption = u("性    质"), .field = u("kind"), .control = Control::Combo, .items = {u("国外客户"), u("国内客户")}},
            {.caption = u("建立日期"), .field = u("wdate"), .control = Control::Date},
            {.caption = u("金额"), .field = u("amount"), .control = Control::Number, .readOnly = Never},
            {.caption = u("国    家"), .field = u("country"), .control = Control::Lookup, .list = &states,
             .listKey = u("code"), .listShow = u("name"), .button = u("..."),
             .onDoubleClick = [&doubleClicked] { doubleClicked = true; }},
        }, 2, &host);
        QVERIFY(w);
        if (qEnvironmentVariableIsSet("KV_SHOTS")) { w->resize(600, 200); w->show(); QTest::qWait(50); w->grab().save(u("/tmp/form.png")); }

        // Captions: buddy labels and accessible names without the aligning blanks.
        auto *number = form.controlAs<QLineEdit>(u("id"));
        QCOMPARE(number->objectName(), u("DBEdit1"));
        QCOMPARE(number->accessibleName(), u("编号"));
        QCOMPARE(form.label(u("id"))->buddy(), number);
        QCOMPARE(form.button(u("country"))->accessibleName(), u("国家 ..."));
        QVERIFY(number->isReadOnly());

        // A stored value outside a fixed list still shows.
        QCOMPARE(form.controlAs<QComboBox>(u("kind"))->currentText(), u("旧分类"));
        // Lookup: the key is matched without regard to case and the name shows beside it.
        auto *country = form.controlAs<QComboBox>(u("country"));
        QCOMPARE(country->currentData().toString(), u("USA"));
        QVERIFY(country->currentText().contains(u("美国")));
        country->setCurrentIndex(country->findData(u("CHN")));
        QCOMPARE(ds.str(u("country")), u("CHN"));

        // Dates: yyyy-MM-dd shown and typed; an impossible date is not taken.
        auto *date = form.controlAs<QLineEdit>(u("wdate"));
        QCOMPARE(date->text(), u("2024-03-05"));
        date->setText(u("2024-13-01"));
        QVERIFY(!date->hasAcceptableInput());
        emit date->editingFinished();
        QCOMPARE(ds.date(u("wdate")), QDate(2024, 3, 5));
        date->setText(u("2025-01-31"));
        QVERIFY(date->hasAcceptableInput());
        emit date->editingFinished();
        QCOMPARE(ds.date(u("wdate")), QDate(2025, 1, 31));
        date->setText(QString());
        emit date->editingFinished();
        QVERIFY(ds.isNull(u("wdate")));

        // Numbers accept only numbers.
        auto *amount = form.controlAs<QLineEdit>(u("amount"));
        QTest::keyClicks(amount, u("abc"));
        QCOMPARE(amount->text(), u("12.5"));

        // Read-only switch: switched controls follow, Always and Never keep their state.
        form.setReadOnly(true);
        QVERIFY(!form.controlAs<QComboBox>(u("kind"))->isEnabled());
        QVERIFY(date->isReadOnly());
        QVERIFY(!amount->isReadOnly());
        QVERIFY(!form.button(u("country"))->isEnabled());
        form.setReadOnly(false);
        QVERIFY(!date->isReadOnly());
        QVERIFY(number->isReadOnly());

        // Tab order follows the declaration.
        const QList<QWidget *> chain = form.controls();
        QCOMPARE(chain.size(), 5);
        auto nextTabStop = [](QWidget *w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QCOMPARE(nextTabStop(chain.at(0)), chain.at(1));
        QCOMPARE(nextTabStop(chain.at(3)), chain.at(4));

        QTest::mouseDClick(country, Qt::LeftButton);
        QVERIFY(doubleClicked);
    }

    // ---- the line grid -----------------------------------------------------------------------

    void lineGrid()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, u("create table l (id integer primary key, item int, qty real, amount real, descr text, grs real, net real, punit text, ok int)")));
        QVERIFY(exec(db, u("insert into l (item, qty, amount, descr, grs, net) values (1, 10, 100.5, 'a', 1, 1), (2, 20, 200.25, 'b', 2, 2)")));
        Dataset ds(db, u("l"));
        ds.setSql(u("select * from l order by item"));
        ds.setUpdateTable(u("l"), {u("id")}, u("id"));
        ds.setBatch(true);
        ds.setFieldType(u("amount"), FieldType::Double);
        ds.setFieldType(u("qty"), FieldType::Double);
        ds.setFieldType(u("ok"), FieldType::Bool);
        QVERIFY(ds.open());

        int buttonRow = -1;
        LineGrid grid;
        grid.resize(800, 300);
        grid.setColumns(&ds, {
            {.field = u("item"), .caption = u("序号"), .footer = Footer::Text, .footerText = u("合计：")},
            {.field = u("qty"), .caption = u("数量"), .footer = Footer::Sum},
            {.field = u("amount"), .caption = u("金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00"),
             .readOnly = true, .color = Qt::red},
            {.field = u("descr"), .caption = u("英文品名描述"), .memo = true, .onButton = [&buttonRow](int r) { buttonRow = r; }},
            {.field = u("grs"), .caption = u("外箱|毛重(KGS)")},
            {.field = u("net"), .caption = u("外箱|净重(KGS)")},
            {.field = u("punit"), .caption = u("报价单位"), .pickList = {u("一"), u("百")}},
            {.field = u("ok"), .caption = u("确认")},
        });
        grid.setFrozenColumns(2);
        // A yes/no column shows its check box only.
        QVERIFY(grid.model()->data(grid.model()->index(0, 7), Qt::CheckStateRole).isValid());
        QVERIFY(grid.model()->data(grid.model()->index(0, 7), Qt::DisplayRole).toString().isEmpty());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        if (qEnvironmentVariableIsSet("KV_SHOTS")) grid.grab().save(u("/tmp/linegrid.png"));
        QCOMPARE(grid.footerText(u("item")), u("合计："));
        QCOMPARE(grid.footerValue(u("qty")), 30.0);
        QCOMPARE(grid.footerText(u("amount")), u("300.75"));

        // Pending rows count: an edit, an appended line and a deleted one, before any save.
        ds.moveTo(0);
        ds.setValue(u("qty"), 15);
        ds.post();
        QCOMPARE(grid.footerValue(u("qty")), 35.0);
        ds.append();
        ds.setValue(u("item"), 3);
        ds.setValue(u("qty"), 5);
        ds.setValue(u("amount"), 1000);
        ds.post();
        QCOMPARE(grid.footerValue(u("qty")), 40.0);
        QCOMPARE(grid.footerText(u("amount")), u("1,300.75"));
        ds.moveTo(1);
        ds.remove();
        QCOMPARE(grid.footerValue(u("qty")), 20.0);

        // Two-level titles: the band is shared, the lower title is the column's own.
        QCOMPARE(grid.model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), u("毛重(KGS)"));
        QCOMPARE(grid.model()->headerData(5, Qt::Horizontal, Qt::UserRole).toString(), u("外箱"));
        QVERIFY(grid.view()->horizontalHeader()->height() >= 2 * grid.view()->fontMetrics().height());
        grid.setColumnCaption(u("grs"), u("外箱|毛重(lbs)"));
        QCOMPARE(grid.model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), u("毛重(lbs)"));

        // Frozen columns: the overlay shows only the first two.
        QVERIFY(grid.frozenView()->isVisible());
        QVERIFY(!grid.frozenView()->isColumnHidden(1));
        QVERIFY(grid.frozenView()->isColumnHidden(2));

        // Read-only columns and a read-only grid.
        QModelIndex qtyIdx = grid.model()->index(0, 1);
        QVERIFY(grid.model()->flags(qtyIdx) & Qt::ItemIsEditable);
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 2)) & Qt::ItemIsEditable));
        QCOMPARE(grid.model()->data(grid.model()->index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        grid.setReadOnly(true);
        QVERIFY(!(grid.model()->flags(qtyIdx) & Qt::ItemIsEditable));
        grid.setReadOnly(false);

        // Keys: Enter moves to the next visible column, from the last to the next line; the
        // Down arrow on the last line appends nothing.
        grid.setColumnVisible(u("net"), false);
        QTableView *v = grid.view();
        v->setFocus();
        v->setCurrentIndex(grid.model()->index(0, 4));
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(v->currentIndex().column(), 6); // 5 is hidden
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(v->currentIndex().column(), 7);
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(v->currentIndex().row(), 1);
        QCOMPARE(v->currentIndex().column(), 0);
        const int rows = ds.recordCount();
        v->setCurrentIndex(grid.model()->index(rows - 1, 1));
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(ds.recordCount(), rows);
        QCOMPARE(v->currentIndex().row(), rows - 1);
        QCOMPARE(ds.recNo(), rows - 1);

        // The current cell of a button column answers F4; a memo column edits in a memo.
        v->setCurrentIndex(grid.model()->index(0, 3));
        QTest::keyClick(v, Qt::Key_F4);
        QCOMPARE(buttonRow, 0);
        v->edit(grid.model()->index(0, 3));
        QVERIFY(qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()));
        auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
        memo->setPlainText(u("line one\nline two"));
        grid.commitEdit();
        QCOMPARE(ds.str(u("descr")), u("line one\nline two"));
    }

    // ---- the editor base ---------------------------------------------------------------------

    void editorBase_data() { kvtest::addDbKinds(); }
    void editorBase()
    {
        KVTEST_DB(db);
        DbError err;
        QVERIFY2(schema::createDatabase(db, &err), qPrintable(err.message + err.cause));
        QVERIFY(exec(db, u("insert into customer (cust_id, customer, depart, salesman) values ('C''1', 'Old', '外贸一部', '张三')")));
        QVERIFY(exec(db, u("insert into activity (cust_id, subject) values ('C''1', 'call')")));

        auto makeSets = [&db](Dataset &c, Dataset &a) {
            c.setSql(u("select * from customer where cust_id=:k"));
            c.setParam(u("k"), u("C'1"));
            c.setBatch(true);
            a.setSql(u("select * from activity where cust_id=:k"));
            a.setParam(u("k"), u("C'1"));
            a.setBatch(true);
            return c.open() && a.open();
        };
        Dataset customer(db, u("adodtstCustomer")), activity(db, u("adodtstActivity"));
        QVERIFY(makeSets(customer, activity));

        Boxes boxes;
        // The guard reads the editor's own snapshot, whatever the page globals say.
        ModifyRight = true;
        ModifyScope = u("全部");
        auto *ed = new MiniEditor(&customer, &activity);
        QPointer<MiniEditor> alive(ed);
        ed->setRights(rightsWith(false, u("全部")));
        QVERIFY(!ed->guard());
        QCOMPARE(boxes.shown.takeLast(), u("您没有修改数据的权限。"));
        ed->refreshState();
        QVERIFY(ed->isReadOnly());
        QVERIFY(ed->applied);
        ed->setRights(rightsWith(true, u("本部门")));
        ed->refreshState();
        QVERIFY(!ed->isReadOnly());

        // One transaction: a conflict in the satellite leaves the master unwritten and every
        // edit pending; the message names the part.
        customer.setValue(u("customer"), u("New"));
        ed->appendLinked(&activity, {{u("cust_id"), u("cust_id")}});
        activity.setValue(u("subject"), u("visit"));
        activity.post();
        activity.first();
        activity.setValue(u("subject"), u("call back"));
        activity.post();
        QVERIFY(ed->isDirty());
        Db other = kvtest::secondConnection(db, u("other") + QString::number(qintptr(ed)));
        QVERIFY(exec(other, u("update activity set subject='changed' where cust_id='C''1'")));
        QVERIFY(!ed->save());
        QVERIFY(boxes.shown.last().contains(u("联系活动")));
        QCOMPARE(count(db, u("select count(*) from customer where customer='New'")), 0);
        QCOMPARE(count(db, u("select count(*) from activity")), 1);
        QVERIFY(ed->isDirty());
        QCOMPARE(customer.str(u("customer")), u("New"));

        // The other user's change read again: the save goes through.
        QVERIFY(exec(other, u("update activity set subject='call' where cust_id='C''1'")));
        QVERIFY(ed->save());
        QCOMPARE(count(db, u("select count(*) from customer where customer='New'")), 1);
        QCOMPARE(count(db, u("select count(*) from activity where cust_id='C''1'")), 2);
        QVERIFY(!ed->isDirty());

        // Closing with changes: cancel keeps the window, discard drops the change.
        ed->show();
        customer.setValue(u("customer"), u("Newer"));
        boxes.saveChoice = SaveChoice::Cancel;
        QVERIFY(!ed->close());
        QVERIFY(alive);
        QCOMPARE(customer.str(u("customer")), u("Newer"));
        boxes.saveChoice = SaveChoice::Discard;
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(customer.str(u("customer")), u("New"));
        QCOMPARE(count(db, u("select count(*) from customer where customer='Newer'")), 0);

        // Save on close; a read-only editor closes without writing or asking.
        auto *ed2 = new MiniEditor(&customer, &activity);
        ed2->setRights(rightsWith(true, u("全部")));
        ed2->setCloseMode(EditorBase::CloseMode::Save);
        customer.setValue(u("customer"), u("Saved on close"));
        QVERIFY(ed2->close());
        QCOMPARE(count(db, u("select count(*) from customer where customer='Saved on close'")), 1);
        auto *ed3 = new MiniEditor(&customer, &activity);
        ed3->setRights(rightsWith(false, u("全部")));
        ed3->refreshState();
        const int asked = boxes.saveQuestions;
        customer.setValue(u("customer"), u("Not written"));
        QVERIFY(ed3->close());
        QCOMPARE(boxes.saveQuestions, asked);
        QCOMPARE(count(db, u("select count(*) from customer where customer='Not written'")), 0);
        QCOMPARE(customer.str(u("customer")), u("Saved on close"));

        // Delete: the guard with its delete wording, the question, one transaction.
        auto *ed4 = new MiniEditor(&customer, &activity);
        QPointer<MiniEditor> alive4(ed4);
        ed4->setRights(rightsWith(true, u("全部")));
        auto removeAll = [](const Db &d, DbError *e) {
            return d.exec(u("delete from activity where cust_id=:k"), {{u("k"), u("C'1")}}, e).has_value()
                && d.exec(u("delete from customer where cust_id=:k and nosuchcolumn=1"), {{u("k"), u("C'1")}}, e).has_value();
        };
        QVERIFY(!ed4->deleteRecord(u("删除当前客户资料？"), removeAll));
        QCOMPARE(count(db, u("select count(*) from activity where cust_id='C''1'")), 2); // rolled back
        QVERIFY(alive4);
        boxes.answerYes = false;
        QVERIFY(!ed4->deleteRecord(u("删除当前客户资料？"), [](const Db &, DbError *) { return true; }));
        boxes.answerYes = true;
        QVERIFY(ed4->deleteRecord(u("删除当前客户资料？"), [](const Db &d, DbError *e) {
            return d.exec(u("delete from activity where cust_id=:k"), {{u("k"), u("C'1")}}, e).has_value()
                && d.exec(u("delete from customer where cust_id=:k"), {{u("k"), u("C'1")}}, e).has_value();
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive4);
        QCOMPARE(count(db, u("select count(*) from customer")), 0);
        QCOMPARE(count(db, u("select count(*) from activity")), 0);
    }
};

QTEST_MAIN(TestForms)
#include "test_forms.moc"
