// The side windows of the shipping-document editor, driven through their controls on both
// databases: the line window (adds through its own editor, beside a contract's line window
// without shared state, prices by the person's flags), the marks and size names held with the
// document until its save, a quota row made by typing where none was, and the custom packing
// list headed by the document's own company.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/lines/cntrcomedit.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "shell/shellfixture.h"
#include "shipping/document/comedit.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/kind.h"
#include "shipping/document/sidelogic.h"
#include "shipping/document/sidewindows.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kv::shipping;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// 张三 (002) may change shipping documents and export contracts; company CO1; export contract
// EC-9 of customer C1 with one line.
bool fill(const Db &db)
{
    using kvtest::insert;
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"已托运单证", 19, 18, true, "全部"}, {"出口合同", 13, 12, true, "全部"}})
        && insert(db, QStringLiteral("company"), {{QStringLiteral("company_id"), QStringLiteral("CO1")}, {QStringLiteral("name_c"), QStringLiteral("宁波进出口公司")},
                                                  {QStringLiteral("name_e"), QStringLiteral("NINGBO IMP. & EXP. CO.")},
                                                  {QStringLiteral("addr_e"), QStringLiteral("1 HARBOUR ROAD, NINGBO")}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("C1 Trading")},
                                                   {QStringLiteral("brief"), QStringLiteral("C1")}, {QStringLiteral("fenlei"), QStringLiteral("客户")}})
        && insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("EC-9")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                   {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                   {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                   {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("prcsize"), 2},
                                                   {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")}})
        && insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("EC-9")}, {QStringLiteral("item"), 1},
                                                   {QStringLiteral("gsitem"), QStringLiteral("CONTRACT-G")}, {QStringLiteral("quantity"), 5},
                                                   {QStringLiteral("unit"), QStringLiteral("PCS")}, {QStringLiteral("punit"), QStringLiteral("一")}});
}

// Document `no` of 张三 (company `co1`, written in other letter case) with two lines.
bool addDocument(const Db &db, const QString &no, const QVariantMap &extra = {})
{
    QVariantMap h{{QStringLiteral("invoice_id"), no}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                  {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审核")},
                  {QStringLiteral("metric"), QStringLiteral("公制")}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                  {QStringLiteral("prcsize"), 2}, {QStringLiteral("cntr_id"), QStringLiteral("EC-1")},
                  {QStringLiteral("company_id"), QStringLiteral("co1")}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    if (!kvtest::insert(db, QStringLiteral("document"), h))
        return false;
    for (int item : {1, 2})
        if (!kvtest::insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), no}, {QStringLiteral("item"), item},
                                                           {QStringLiteral("gsitem"), QStringLiteral("G%1").arg(item)},
                                                           {QStringLiteral("order_id"), QStringLiteral("EC-1")}, {QStringLiteral("unit"), QStringLiteral("PCS")},
                                                           {QStringLiteral("quantity"), 10 * item}, {QStringLiteral("unitprice"), 2}}))
            return false;
    return true;
}

TfrmDocument1 *openDocument(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 18;
    r.key = no;
    TfrmDocument1 *ed = TfrmDocument1::open(r);
    if (ed) {
        ed->pages()->setCurrentIndex(1);
        if (!QTest::qWaitForWindowExposed(ed))
            return nullptr;
    }
    return ed;
}

bool setComedit(const Db &db, bool on)
{
    return exec(db, QStringLiteral("update yuqi set comedit=:v"), {{QStringLiteral("v"), on}}) && dtmdlDocument->adodtstYuqi->requery();
}

QString text(quotations::LineWindow *w, const char *field)
{
    auto *e = w->form()->controlAs<QLineEdit>(QString::fromUtf8(field));
    return e ? e->text() : QString();
}

// Types into a control of a form as a user does: focus, keys, then the focus moves on.
void typeInto(QWidget *control, const QString &ascii)
{
    control->setFocus();
    QTest::keyClicks(control, ascii);
}

int countOf(const Db &db, const QString &sql, const QString &no) { return kvtest::countOf(db, sql, {{QStringLiteral("n"), no}}); }

QVariant stored(const Db &db, const QString &field, const QString &no)
{
    return one(db, QStringLiteral("select %1 from document where invoice_id=:n").arg(field), {{QStringLiteral("n"), no}});
}

// The sales, purchase and settled-amount flags (after the sign-in read the person's own).
void grantFlags(bool showjhamt = true)
{
    for (Right r : {Right::xiaoshou, Right::caigou})
        kvtest::grant(r);
    kvtest::grant(Right::showjhamt, showjhamt);
}

void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

// The centre of the cell of `field` on the current line, in view and clicked once.
QPoint cellCentre(forms::LineGrid *grid, const QString &field)
{
    QTableView *view = grid->view();
    const QModelIndex cell = grid->model()->index(grid->dataset()->recNo(), grid->columnIndex(field));
    view->scrollTo(cell);
    QTest::qWait(20);
    const QPoint centre = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    return centre;
}

} // namespace

#define SIDES_ENV(var) KV_WINDOW_ENV(var, fill)

class TestShippingSides : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init() { kvtest::startSession(); }
    void cleanup()
    {
        if (auto *ed = TfrmDocument1::instance())
            ed->closeWithoutSaving();
        kvtest::closeQuietly(contracts::TfrmContractEdit::instance());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- which line fields a person sees --------------------------------------------------

    void hiddenFields_data()
    {
        QTest::addColumn<bool>("price");
        QTest::addColumn<bool>("xiaoshou");
        QTest::addColumn<bool>("showjhamt");
        QTest::addColumn<QStringList>("hidden");
        const QStringList all{QStringLiteral("bg_price"), QStringLiteral("unitprice"), QStringLiteral("报关金额"), QStringLiteral("amount")};
        const QStringList settled{QStringLiteral("unitprice"), QStringLiteral("amount")};
        QTest::newRow("every right") << true << true << true << QStringList();
        QTest::newRow("no price right") << false << true << true << all;
        QTest::newRow("no sales flag") << true << false << true << all;
        QTest::newRow("no settled amounts") << true << true << false << settled;
        QTest::newRow("neither flag") << true << false << false << all;
    }
    void hiddenFields()
    {
        QFETCH(bool, price);
        QFETCH(bool, xiaoshou);
        QFETCH(bool, showjhamt);
        QFETCH(QStringList, hidden);
        QStringList got = documentLineHiddenFields(price, xiaoshou, showjhamt);
        got.sort();
        hidden.sort();
        QCOMPARE(got, hidden);
    }

    // ---- the line window ------------------------------------------------------------------

    // "增加一行" with the setting on opens the editor's modeless window; its own "增加一行" runs
    // that editor's add command; unticked it adds and closes, and the next add opens nothing.
    // What is typed stays pending with the document until its save.
    void lineWindowAddsToItsEditor_data() { kvtest::addDbKinds(); }
    void lineWindowAddsToItsEditor()
    {
        SIDES_ENV(env);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("LW-1");
        QVERIFY(addDocument(env->db, no));
        QVERIFY(setComedit(env->db, true));
        grantFlags(false); // settled prices hidden, customs prices shown
        TfrmDocument1 *ed = openDocument(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        ed->commandAction(int(Command::AddLine))->trigger();
        QCOMPARE(lines->recordCount(), 3);
        TfrmComEdit *w = TfrmComEdit::of(ed);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(!w->isModal());
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(ed->LineEditSaved());
        kvtest::shoot(w, QStringLiteral("shipping-linewindow"));
        QCOMPARE(text(w, "item"), QStringLiteral("1.01"));
        QVERIFY(w->form()->control(QStringLiteral("bg_price")));
        QVERIFY(!w->form()->control(QStringLiteral("unitprice")));
        QVERIFY(!w->form()->label(QStringLiteral("amount")));
        QCOMPARE(w->form()->control(QStringLiteral("ctnno"))->accessibleName(), QStringLiteral("箱号"));
        QCOMPARE(w->form()->control(QStringLiteral("packnum"))->accessibleName(), QStringLiteral("箱数"));

        // Typed into the window: the editor's line, pending.
        auto *carton = w->form()->controlAs<QLineEdit>(QStringLiteral("ctnno"));
        typeInto(carton, QStringLiteral("C-7"));
        QTest::keyClick(carton, Qt::Key_Return);
        QCOMPARE(lines->str(QStringLiteral("ctnno")), QStringLiteral("C-7"));
        QCOMPARE(countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n"), no), 2);

        // The window's own add: the editor's next line, the window stays on it.
        ed->pages()->setCurrentIndex(0);
        click(w->addLineButton());
        QCOMPARE(lines->recordCount(), 4);
        QCOMPARE(ed->pages()->currentIndex(), 1);
        QCOMPARE(TfrmComEdit::of(ed), w);
        QCOMPARE(text(w, "item"), QStringLiteral("1.02"));
        // "打开编辑窗口" while it is open shows the same window, no second one.
        QVERIFY(ed->runCommand(int(Command::LineEditor)));
        QCOMPARE(TfrmComEdit::of(ed), w);
        QVERIFY(!QApplication::activeModalWidget());

        // Unticked: the line is added, the window closes and the setting is stored.
        click(w->showSetting());
        click(w->addLineButton());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(lines->recordCount(), 5);
        QVERIFY(!TfrmComEdit::of(ed));
        QVERIFY(!ed->LineEditSaved());
        QCOMPARE(one(env->db, QStringLiteral("select comedit from yuqi")).toBool(), false);
        ed->commandAction(int(Command::AddLine))->trigger();
        QCOMPARE(lines->recordCount(), 6);
        QVERIFY(!TfrmComEdit::of(ed));

        QVERIFY(ed->SaveData());
        QCOMPARE(countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n"), no), 6);
        QCOMPARE(countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n and ctnno='C-7' and item=1.01"), no), 1);
    }

    // A double click on a line and "打开编辑窗口" open the window modally on that line; a
    // reviewed document refuses it in the review's words.
    void lineWindowModal_data() { kvtest::addDbKinds(); }
    void lineWindowModal()
    {
        SIDES_ENV(env);
        grantFlags();
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("LW-2");
        QVERIFY(addDocument(env->db, no));
        QVERIFY(setComedit(env->db, false));
        TfrmDocument1 *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(ed->lineGrid()->dataset()->locate(QStringLiteral("item"), 2));
        QString shown;
        bool modal = false;
        const QPoint cell = cellCentre(ed->lineGrid(), QStringLiteral("供货厂商"));
        kvtest::whenModal<TfrmComEdit>([&](TfrmComEdit *w) {
            shown = text(w, "gsitem");
            modal = w->isModal();
            click(w->closeButton());
        });
        QTest::mouseDClick(ed->lineGrid()->view()->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(shown, QStringLiteral("G2"));
        QVERIFY(modal);
        QVERIFY(!TfrmComEdit::of(ed));

        QVERIFY(exec(env->db, QStringLiteral("update yuqi set dzsp=:v"), {{QStringLiteral("v"), true}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        QVERIFY(ed->writeMasterValues({{QStringLiteral("zt"), kReviewedState}}));
        ed->activate();
        QVERIFY(!ed->runCommand(int(Command::LineEditor)));
        QCOMPARE(boxes.shown.last(), QStringLiteral("该单证已审核，不能修改"));
        QVERIFY(!TfrmComEdit::of(ed));
        QVERIFY(exec(env->db, QStringLiteral("update yuqi set dzsp=:v"), {{QStringLiteral("v"), false}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
    }

    // The contract's line window and the shipping document's are open together: each shows
    // and adds to its own editor's lines, and closing one leaves the other.
    void lineWindowBesideContract_data() { kvtest::addDbKinds(); }
    void lineWindowBesideContract()
    {
        SIDES_ENV(env);
        grantFlags();
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("LW-3");
        QVERIFY(addDocument(env->db, no));
        QVERIFY(setComedit(env->db, true));
        lists::RecordRequest r;
        r.moduleCode = 4;
        r.key = QStringLiteral("EC-9");
        contracts::TfrmContractEdit *contract = contracts::TfrmContractEdit::open(r);
        QVERIFY(contract);
        contract->showLineWindow(false);
        contracts::TfrmCntrComEdit *contractWindow = contracts::TfrmCntrComEdit::of(contract);
        QVERIFY(contractWindow);

        TfrmDocument1 *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(ed->lineGrid()->dataset()->locate(QStringLiteral("item"), 2));
        ed->commandAction(int(Command::AddLine))->trigger();
        TfrmComEdit *shipWindow = TfrmComEdit::of(ed);
        QVERIFY(shipWindow);
        QVERIFY(shipWindow != static_cast<quotations::LineWindow *>(contractWindow));
        QCOMPARE(contracts::TfrmCntrComEdit::of(contract), contractWindow);
        QVERIFY(contractWindow->isVisible());
        QCOMPARE(text(contractWindow, "gsitem"), QStringLiteral("CONTRACT-G"));

        // Each window's add goes to its own editor.
        const int contractLines = contract->lineGrid()->dataset()->recordCount();
        click(shipWindow->addLineButton());
        QCOMPARE(ed->lineGrid()->dataset()->recordCount(), 4);
        QCOMPARE(contract->lineGrid()->dataset()->recordCount(), contractLines);
        click(contractWindow->addLineButton());
        QCOMPARE(contract->lineGrid()->dataset()->recordCount(), contractLines + 1);
        QCOMPARE(ed->lineGrid()->dataset()->recordCount(), 4);
        QCOMPARE(TfrmComEdit::of(ed), shipWindow);

        contractWindow->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!contracts::TfrmCntrComEdit::of(contract));
        QCOMPARE(TfrmComEdit::of(ed), shipWindow);
        QVERIFY(ed->LineEditSaved());
        QVERIFY(shipWindow->isVisible());
        shipWindow->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ed->LineEditSaved());
        contract->discard();
    }

    // ---- marks and size names -------------------------------------------------------------

    // Marks typed on both pages stay with the header: the close writes nothing, the editor's
    // save writes them; a discard drops them.
    void marksHeldWithDocument_data() { kvtest::addDbKinds(); }
    void marksHeldWithDocument()
    {
        SIDES_ENV(env);
        grantFlags();
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("MK-1");
        QVERIFY(addDocument(env->db, no));
        TfrmDocument1 *ed = openDocument(no);
        QVERIFY(ed);
        bool seen = false;
        kvtest::whenModal<TfrmMark>([&](TfrmMark *w) {
            seen = true;
            kvtest::shoot(w, QStringLiteral("shipping-marks"));
            forms::Form *single = w->forms().at(0);
            QCOMPARE(single->control(QStringLiteral("shipmark"))->accessibleName(), QStringLiteral("单唛头"));
            QWidget *mark = single->control(QStringLiteral("shipmark"));
            typeInto(mark, QStringLiteral("ACME"));
            QTest::keyClick(mark, Qt::Key_Return); // a new line of the mark, the focus stays
            QTest::keyClicks(mark, QStringLiteral("NINGBO"));
            QTest::mouseClick(w->pages()->tabBar(), Qt::LeftButton, {}, w->pages()->tabBar()->tabRect(1).center());
            QCOMPARE(w->pages()->currentIndex(), 1);
            typeInto(w->forms().at(1)->control(QStringLiteral("shipmark2")), QStringLiteral("SIDE"));
            click(w->closeButton());
        });
        QVERIFY(ed->runCommand(int(Command::Marks)));
        QVERIFY(seen);
        QVERIFY(boxes.shown.isEmpty());
        Dataset *header = ed->form()->dataset();
        QCOMPARE(header->value(QStringLiteral("shipmark")).toString(), QStringLiteral("ACME\nNINGBO"));
        QCOMPARE(header->str(QStringLiteral("shipmark2")), QStringLiteral("SIDE"));
        QVERIFY(stored(env->db, QStringLiteral("shipmark"), no).isNull());
        QVERIFY(ed->isDirty());
        QVERIFY(ed->SaveData());
        QCOMPARE(stored(env->db, QStringLiteral("shipmark"), no).toString(), QStringLiteral("ACME\nNINGBO"));
        QCOMPARE(stored(env->db, QStringLiteral("shipmark2"), no).toString(), QStringLiteral("SIDE"));

        // Typed again and dropped with the document's discard: the stored marks stay.
        kvtest::whenModal<TfrmMark>([&](TfrmMark *w) {
            typeInto(w->forms().at(0)->control(QStringLiteral("shipmark")), QStringLiteral(" MORE"));
            click(w->closeButton());
        });
        QVERIFY(ed->runCommand(int(Command::Marks)));
        ed->discard();
        QCOMPARE(stored(env->db, QStringLiteral("shipmark"), no).toString(), QStringLiteral("ACME\nNINGBO"));
    }

    // Without size names the assortment is refused; the size dialog saves what is pending
    // first (a failed save opens nothing), Enter moves from one name to the next, and the
    // names are held with the header until the save.
    void sizeNames_data() { kvtest::addDbKinds(); }
    void sizeNames()
    {
        SIDES_ENV(env);
        grantFlags();
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("SZ-1");
        QVERIFY(addDocument(env->db, no));
        TfrmDocument1 *ed = openDocument(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(ed->runCommand(int(Command::Assortment)));
        QCOMPARE(boxes.shown.last(), QStringLiteral("请先设置尺码！"));

        // A line that cannot be written: the save before the dialog fails and says so.
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        lines->setValue(QStringLiteral("ctnno"), QString(40, QLatin1Char('9')));
        QVERIFY(lines->post());
        boxes.shown.clear();
        bool opened = false;
        QTimer::singleShot(50, [&opened] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                opened = true;
                m->close();
            }
        });
        QVERIFY(ed->runCommand(int(Command::SizeNames)));
        QTest::qWait(100);
        QVERIFY(!opened);
        QVERIFY(!boxes.shown.isEmpty());
        QVERIFY2(boxes.shown.last().contains(QStringLiteral("商品明细")), qPrintable(boxes.shown.last()));
        QVERIFY(lines->hasPendingChanges());
        lines->setValue(QStringLiteral("ctnno"), QStringLiteral("1-10"));
        QVERIFY(lines->post());

        bool focusMoved = false;
        kvtest::whenModal<TfrmSizeSet1>([&](TfrmSizeSet1 *w) {
            kvtest::shoot(w, QStringLiteral("shipping-sizes"));
            // Keys go where a user's would: into the dialog once it shows, its events handled.
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QTest::qWait(30);
            forms::Form *f = w->forms().at(0);
            QCOMPARE(f->controls().size(), 12);
            QCOMPARE(f->control(QStringLiteral("s12"))->accessibleName(), QStringLiteral("尺码12"));
            QWidget *first = f->control(QStringLiteral("s1"));
            typeInto(first, QStringLiteral("XS"));
            QTest::keyClick(first, Qt::Key_Return);
            focusMoved = QApplication::focusWidget() == f->control(QStringLiteral("s2"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("XL"));
            click(w->closeButton());
        });
        QVERIFY(ed->runCommand(int(Command::SizeNames)));
        QVERIFY(focusMoved);
        // The line was written by the save before the dialog; the names wait for the next.
        QCOMPARE(countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n and ctnno='1-10'"), no), 1);
        QVERIFY(stored(env->db, QStringLiteral("s1"), no).isNull());
        Dataset *header = ed->form()->dataset();
        QCOMPARE(header->str(QStringLiteral("s1")), QStringLiteral("XS"));
        QCOMPARE(header->str(QStringLiteral("s2")), QStringLiteral("XL"));
        QVERIFY(ed->SaveData());
        QCOMPARE(stored(env->db, QStringLiteral("s1"), no).toString(), QStringLiteral("XS"));
        QCOMPARE(stored(env->db, QStringLiteral("s2"), no).toString(), QStringLiteral("XL"));
    }

    // ---- quota data -------------------------------------------------------------------------

    // A document without a quota row: opening the window makes none; typing makes the row with
    // the document's number, pending until the save. One window per editor, modeless, on top.
    // A document with a row keeps it as its one row.
    void quotaRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasRow");
        for (const char *db : {"sqlite", "postgres"})
            for (bool row : {false, true})
                QTest::addRow("%s, %s", db, row ? "row" : "none") << QString::fromLatin1(db) << row;
    }
    void quotaRow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hasRow);
        KV_WINDOW_ENV_OF(env, kind, fill);
        grantFlags();
        kvtest::MessageBoxes boxes;
        const QString no = hasRow ? QStringLiteral("QT'2") : QStringLiteral("QT-1");
        QVERIFY(addDocument(env->db, no));
        if (hasRow)
            QVERIFY(kvtest::insert(env->db, QStringLiteral("midname"), {{QStringLiteral("invoice_id"), no}, {QStringLiteral("city"), QStringLiteral("OLD CITY")}}));
        TfrmDocument1 *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(ed->runCommand(int(Command::Quota)));
        TfrmQuota *w = TfrmQuota::of(ed);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(!w->isModal());
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        kvtest::shoot(w, QStringLiteral("shipping-quota"));
        QVERIFY(ed->runCommand(int(Command::Quota)));
        QCOMPARE(TfrmQuota::of(ed), w);
        Dataset *quota = w->forms().at(0)->dataset();
        // No write and no pending row on a mere load.
        QCOMPARE(quota->recordCount(), hasRow ? 1 : 0);
        QVERIFY(!quota->hasPendingChanges());

        auto *name = w->forms().at(0)->controlAs<QLineEdit>(QStringLiteral("midname"));
        QCOMPARE(name->accessibleName(), QStringLiteral("M.I.D.NAME"));
        typeInto(name, QStringLiteral("ACME"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->forms().at(0)->control(QStringLiteral("addr")));
        QCOMPARE(quota->recordCount(), 1);
        QCOMPARE(quota->str(QStringLiteral("midname")), QStringLiteral("ACME"));
        QCOMPARE(quota->str(QStringLiteral("invoice_id")), no);
        QCOMPARE(countOf(env->db, QStringLiteral("select count(*) from midname where invoice_id=:n"), no), hasRow ? 1 : 0);
        click(w->closeButton());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TfrmQuota::of(ed));
        QVERIFY(quota->hasPendingChanges());
        QVERIFY(ed->SaveData());
        QCOMPARE(countOf(env->db, QStringLiteral("select count(*) from midname where invoice_id=:n"), no), 1);
        QCOMPARE(one(env->db, QStringLiteral("select midname from midname where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("ACME"));
        QCOMPARE(one(env->db, QStringLiteral("select city from midname where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 hasRow ? QStringLiteral("OLD CITY") : QString());
    }

    // ---- the custom packing list --------------------------------------------------------------

    // The grid button (F4 in its cell) opens the packing list of the current line headed by
    // the document's company (its number in other letter case); the texts go into the line's
    // batch, written by the save.
    void packingList_data() { kvtest::addDbKinds(); }
    void packingList()
    {
        SIDES_ENV(env);
        grantFlags();
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("PK-1");
        QVERIFY(addDocument(env->db, no));
        TfrmDocument1 *ed = openDocument(no);
        QVERIFY(ed);
        forms::LineGrid *grid = ed->lineGrid();
        Dataset *lines = grid->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        QStringList company;
        bool numberReadOnly = false, contractReadOnly = false;
        kvtest::whenModal<TfrmPkDetail>([&](TfrmPkDetail *w) {
            kvtest::shoot(w, QStringLiteral("shipping-packinglist"));
            company = w->companyTexts();
            forms::Form *header = w->forms().at(0);
            numberReadOnly = header->controlAs<QLineEdit>(QStringLiteral("invoice_id"))->isReadOnly();
            QCOMPARE(header->controlAs<QLineEdit>(QStringLiteral("invoice_id"))->text(), no);
            contractReadOnly = w->forms().at(1)->controlAs<QLineEdit>(QStringLiteral("order_id"))->isReadOnly();
            typeInto(w->forms().at(2)->control(QStringLiteral("shipmark")), QStringLiteral("N/M"));
            QWidget *text = w->forms().at(3)->control(QStringLiteral("pkdetails"));
            QCOMPARE(text->accessibleName(), QStringLiteral("包装清单"));
            typeInto(text, QStringLiteral("1-10  TEDDY BEARS  10 CTNS"));
            click(w->closeButton());
        });
        QTableView *view = grid->view();
        const QModelIndex cell = grid->model()->index(lines->recNo(), grid->columnIndex(QStringLiteral("自定箱单")));
        view->scrollTo(cell);
        view->setCurrentIndex(cell);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F4);
        QCOMPARE(company, (QStringList{QStringLiteral("宁波进出口公司"), QStringLiteral("NINGBO IMP. & EXP. CO."), QStringLiteral("1 HARBOUR ROAD, NINGBO")}));
        QVERIFY(numberReadOnly);
        QVERIFY(contractReadOnly);
        QCOMPARE(lines->num(QStringLiteral("item")), 2.0);
        QCOMPARE(lines->str(QStringLiteral("pkdetails")), QStringLiteral("1-10  TEDDY BEARS  10 CTNS"));
        QCOMPARE(lines->str(QStringLiteral("shipmark")), QStringLiteral("N/M"));
        QVERIFY(lines->hasPendingChanges());
        QCOMPARE(countOf(env->db, QStringLiteral("select count(*) from details where invoice_id=:n and pkdetails is not null"), no), 0);
        QVERIFY(ed->SaveData());
        QCOMPARE(one(env->db, QStringLiteral("select pkdetails from details where invoice_id=:n and item=2"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("1-10  TEDDY BEARS  10 CTNS"));
    }
};

QTEST_MAIN(TestShippingSides)
#include "test_shippingsides.moc"
