// The line window of quotations and inquiries: which fields a person sees, stepping through the
// lines from both ends, typing into the form and the line list, the five pictures fitted and
// written at once, the setting that makes the add-line command open it, and a read-only
// quotation that changes nothing.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "data/engine/datasetmodel.h"
#include "platform/picture/picture.h"
#include "platform/picture/pictureview.h"
#include "quotations/lineeditor/prcecomedit.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/quotation/quotationlogic.h"
#include "shell/shellfixture.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/picturefiles.h"
#include "support/quotationwindow.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kv::quotations;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

bool fill(const Db &db)
{
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}})
           && kvtest::insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("brief"), QStringLiteral("ACME")},
                                                              {QStringLiteral("fenlei"), QStringLiteral("客户")}});
}

// Quotation `no` of 张三 with lines 1 to 3: G1, G2, G3.
bool addQuotation(const Db &db, const QString &no, const QString &zt = QStringLiteral("未审批"))
{
    if (!kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                      {QStringLiteral("wdate"), QDate(2024, 5, 1)}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                      {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                      {QStringLiteral("zt"), zt}, {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                                                      {QStringLiteral("metric"), QStringLiteral("公制")}, {QStringLiteral("curency"), QStringLiteral("USD")}}))
        return false;
    for (int i = 1; i <= 3; ++i)
        if (!kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), i},
                                                             {QStringLiteral("gsitem"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("MOD"), 10.0},
                                                             {QStringLiteral("unitprice"), 2.0}, {QStringLiteral("amount"), 20.0}}))
            return false;
    return true;
}

bool setShowSetting(const Db &db, bool on)
{
    Dataset *y = dtmdlDocument->adodtstYuqi;
    return shelltest::exec(db, QStringLiteral("update yuqi set comedit=:v"), {{QStringLiteral("v"), on}}) && y->requery();
}

QString lineText(TfrmPrceComEdit *w, const char *field)
{
    auto *edit = w->form()->controlAs<QLineEdit>(QString::fromUtf8(field));
    return edit ? edit->text() : QString();
}

void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

using kvtest::closeQuietly;
using kvtest::openQuote;

// The fields among `fields` whose box in `form` does not show what the form's row holds: the
// row's value in the field's display format (without thousands separators, as a box shows it).
QStringList staleBoxes(forms::Form *form, const QStringList &fields)
{
    QStringList stale;
    Dataset *ds = form->dataset();
    for (const QString &f : fields) {
        auto *edit = form->controlAs<QLineEdit>(f);
        const int fi = ds->fieldIndex(f);
        if (!edit || fi < 0) {
            stale << f + QStringLiteral(" (no box)");
            continue;
        }
        const QString shown = formatValue(ds->value(f), ds->fieldDef(fi).displayFormat).remove(QLatin1Char(','));
        if (edit->text() != shown)
            stale << QStringLiteral("%1: \"%2\" for \"%3\"").arg(f, edit->text(), shown);
    }
    return stale;
}

// Types `text` into the box of `field` as a user does, ending with Enter.
void typeInto(forms::Form *form, const QString &field, const QString &text)
{
    auto *edit = form->controlAs<QLineEdit>(field);
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QSet<QString> setOf(const QStringList &l) { return QSet<QString>(l.begin(), l.end()); }

// The quotation `no` shown, with its line window on the first line; nullptr when either did
// not open.
TfrmPrceComEdit *lineWindowOnFirst(const QString &no)
{
    TfrmPriceEdit *ed = openQuote(no);
    if (!ed)
        return nullptr;
    ed->show();
    if (!QTest::qWaitForWindowExposed(ed) || !ed->lineGrid()->dataset()->first())
        return nullptr;
    ed->showLineWindow(false);
    return TfrmPrceComEdit::current();
}

} // namespace

#define QUOTE_ENV(var) KV_WINDOW_ENV(var, fill)

class TestLineEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init()
    {
        kvtest::startSession();
    }
    void cleanup()
    {
        if (TfrmPrceComEdit *w = TfrmPrceComEdit::current())
            delete w;
        closeQuietly(TfrmPriceEdit::instance());
    }

    void hiddenFields_data()
    {
        QTest::addColumn<bool>("inquiry");
        QTest::addColumn<bool>("priceRight");
        QTest::addColumn<bool>("xiaoshou");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<QStringList>("hidden");
        const QStringList price{QStringLiteral("unitprice"), QStringLiteral("amount")};
        const QStringList quote{QStringLiteral("gcitem")};
        const QStringList inquiry{QStringLiteral("gcprice"), QStringLiteral("hscode"), QStringLiteral("taxrate")};
        QTest::newRow("quotation, every right") << false << true << true << true << quote;
        QTest::newRow("quotation, purchase flag off") << false << true << true << false << quote;
        QTest::newRow("quotation, sales flag off") << false << true << false << true << quote + price;
        QTest::newRow("quotation, no price right") << false << false << true << true << quote + price;
        QTest::newRow("inquiry, every right") << true << true << true << true << inquiry;
        QTest::newRow("inquiry, sales flag off") << true << true << false << true << inquiry;
        QTest::newRow("inquiry, purchase flag off") << true << true << true << false << inquiry + price;
        QTest::newRow("inquiry, no price right") << true << false << true << true << inquiry + price;
    }
    void hiddenFields()
    {
        QFETCH(bool, inquiry);
        QFETCH(bool, priceRight);
        QFETCH(bool, xiaoshou);
        QFETCH(bool, caigou);
        QFETCH(QStringList, hidden);
        QCOMPARE(setOf(lineWindowHiddenFields(inquiry, priceRight, xiaoshou, caigou)), setOf(hidden));
    }

    // Opened by a double click on a line: the form follows the steps and the list, typing
    // changes the line (written with the quotation), pictures are fitted and written at once.
    void editAndStep_data() { kvtest::addDbKinds(); }
    void editAndStep()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QLE");
        QVERIFY(addQuotation(db, no));
        QVERIFY(setShowSetting(db, false));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->first());

        // A double click on a cell the grid does not edit opens the window on that line.
        QTableView *view = ed->lineGrid()->view();
        const QModelIndex cell = ed->lineGrid()->model()->index(0, ed->lineGrid()->columnIndex(QStringLiteral("meas")));
        view->scrollTo(cell);
        // A user's double click: the press and release of the first click, then the second.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        TfrmPrceComEdit *w = TfrmPrceComEdit::current();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        kvtest::shoot(w, QStringLiteral("linewindow"));
        QCOMPARE(lineText(w, "gsitem"), QStringLiteral("G1"));
        // Without the sales-price flag no price; a quotation has no factory item number.
        for (const char *f : {"unitprice", "amount", "gcitem"})
            QVERIFY2(!w->form()->control(QString::fromUtf8(f)), f);
        QVERIFY(w->form()->control(QStringLiteral("hscode"))->isVisible());
        QVERIFY(w->form()->button(QStringLiteral("hscode"))->isEnabled());

        // Stepping: back is off on the first line, on is off on the last.
        QVERIFY(!w->backButton()->isEnabled());
        QVERIFY(w->onButton()->isEnabled());
        click(w->onButton());
        click(w->onButton());
        QCOMPARE(lineText(w, "gsitem"), QStringLiteral("G3"));
        QVERIFY(!w->onButton()->isEnabled());
        QVERIFY(w->backButton()->isEnabled());
        click(w->onButton()); // nothing past the last line, and no line appended
        QCOMPARE(lines->recordCount(), 3);

        // Typing into the form changes the line; stepping back posts it.
        auto *color = w->form()->controlAs<QLineEdit>(QStringLiteral("color"));
        QVERIFY(color);
        color->setFocus();
        QTest::keyClicks(color, QStringLiteral("Red"));
        click(w->backButton());
        QCOMPARE(lineText(w, "gsitem"), QStringLiteral("G2"));
        QVERIFY(lines->locate(QStringLiteral("gsitem"), QStringLiteral("G3")));
        QCOMPARE(lines->str(QStringLiteral("color")), QStringLiteral("Red"));

        // Choosing a line in the list shows it.
        QTableView *list = w->lineList()->view();
        const QModelIndex first = w->lineList()->model()->index(0, 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
        QCOMPARE(lineText(w, "gsitem"), QStringLiteral("G1"));
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("G1"));

        // Pictures: 1200 × 800 is stored at 600 × 400 in its slot, 300 × 200 as it is.
        QTemporaryDir dir;
        QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("big.png")), kvtest::qtEncoded(kvtest::testPicture(1200, 800), "png")));
        QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("small.jpg")), kvtest::qtEncoded(kvtest::testPicture(300, 200), "jpeg")));
        QVERIFY(w->insertPicture(3, dir.filePath(QStringLiteral("big.png"))));
        QVERIFY(w->insertPicture(1, dir.filePath(QStringLiteral("small.jpg"))));
        const QVariantMap k{{QStringLiteral("n"), no}};
        auto pictureSize = [&](const char *column) {
            return picture::jpegSize(one(db, QStringLiteral("select %1 from pricephoto where pricelist_id=:n and gsitem='G1'").arg(QString::fromUtf8(column)), k)
                                         .toByteArray())
                .value_or(QSize());
        };
        QCOMPARE(pictureSize("图片三"), QSize(600, 400));
        QCOMPARE(pictureSize("photo"), QSize(300, 200));
        QCOMPARE(one(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n"), k).toInt(), 1);
        QVERIFY(!w->picture(3)->isEmpty());
        // The next line has none; coming back shows them again.
        click(w->onButton());
        QVERIFY(w->picture(3)->isEmpty());
        click(w->backButton());
        QVERIFY(!w->picture(3)->isEmpty());
        QVERIFY(w->deletePicture(3));
        QVERIFY(one(db, QStringLiteral("select 图片三 from pricephoto where pricelist_id=:n"), k).isNull());
        QVERIFY(!one(db, QStringLiteral("select photo from pricephoto where pricelist_id=:n"), k).isNull());
        kvtest::shoot(w, QStringLiteral("linewindow-pictures"));

        click(w->findChild<QPushButton *>(QStringLiteral("btnClose")));
        QVERIFY(!TfrmPrceComEdit::current());
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select color from pricelst where pricelist_id=:n and gsitem='G3'"), k).toString(), QStringLiteral("Red"));

        // Esc closes the window as its close button does: what was typed reaches the line.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        w = TfrmPrceComEdit::current();
        QVERIFY(w);
        color = w->form()->controlAs<QLineEdit>(QStringLiteral("color"));
        color->setFocus();
        color->selectAll();
        QTest::keyClicks(color, QStringLiteral("Blue"));
        QTest::keyClick(color, Qt::Key_Escape);
        QVERIFY(!TfrmPrceComEdit::current());
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select color from pricelst where pricelist_id=:n and gsitem='G1'"), k).toString(), QStringLiteral("Blue"));
    }

    // The line window's boxes and the quotation's header show what their rows hold after each
    // kind of change, those that the change touched and the others: a price typed into the grid
    // (the amount that its rule sets), a quantity typed into the window (amount and cartons), an
    // edit undone, a save that the database refuses, a step to another line and back.
    void boxesFollowTheirRows_data() { kvtest::addDbKinds(); }
    void boxesFollowTheirRows()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        kvtest::startSession({.rights = {Right::xiaoshou}});
        const QString no = QStringLiteral("QBX");
        QVERIFY(addQuotation(db, no));
        QVERIFY(shelltest::exec(db, QStringLiteral("update pricelst set qtyctn=4, packnum=3 where pricelist_id=:n"), {{QStringLiteral("n"), no}}));
        QVERIFY(setShowSetting(db, false));
        kvtest::MessageBoxes boxes;
        TfrmPrceComEdit *w = lineWindowOnFirst(no);
        QVERIFY(w);
        TfrmPriceEdit *ed = TfrmPriceEdit::instance();
        Dataset *lines = ed->lineGrid()->dataset();
        forms::Form *line = w->form();
        const QStringList lineFields{QStringLiteral("gsitem"), QStringLiteral("MOD"), QStringLiteral("unitprice"), QStringLiteral("amount"),
                                     QStringLiteral("qtyctn"), QStringLiteral("packnum"), QStringLiteral("color")};
        const QStringList headerFields{QStringLiteral("pricelist_id"), QStringLiteral("terms"), QStringLiteral("payment"), QStringLiteral("prcsize")};
        auto text = [](forms::Form *form, const char *field) { return form->controlAs<QLineEdit>(QString::fromUtf8(field))->text(); };
        QCOMPARE(staleBoxes(line, lineFields), QStringList());
        QCOMPARE(text(line, "amount"), QStringLiteral("20.00"));

        // A price typed into the grid's cell: 10 at 2.5 is 25.00.
        QTableView *view = ed->lineGrid()->view();
        view->setFocus();
        view->setCurrentIndex(ed->lineGrid()->model()->index(0, ed->lineGrid()->columnIndex(QStringLiteral("unitprice"))));
        QTest::keyClick(view, Qt::Key_F2);
        auto *cell = view->viewport()->findChild<QLineEdit *>();
        QVERIFY(cell);
        cell->selectAll();
        QTest::keyClicks(cell, QStringLiteral("2.5"));
        QTest::keyClick(cell, Qt::Key_Return);
        QCoreApplication::processEvents(); // the cell's value is taken once the key is handled
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 2.5);
        QCOMPARE(text(line, "unitprice"), QStringLiteral("2.50"));
        QCOMPARE(text(line, "amount"), QStringLiteral("25.00"));
        QCOMPARE(staleBoxes(line, lineFields), QStringList());

        // A quantity typed into the window: 28 at 2.5 is 70.00, in 7 cartons of 4.
        typeInto(line, QStringLiteral("MOD"), QStringLiteral("28"));
        QCOMPARE(text(line, "amount"), QStringLiteral("70.00"));
        QCOMPARE(text(line, "packnum"), QStringLiteral("7"));
        QCOMPARE(staleBoxes(line, lineFields), QStringList());

        // Undone before it is posted: the line as it was stored, 28 at 2.5 in 7 cartons.
        QVERIFY(lines->post());
        typeInto(line, QStringLiteral("MOD"), QStringLiteral("40"));
        typeInto(line, QStringLiteral("color"), QStringLiteral("Red"));
        QCOMPARE(text(line, "packnum"), QStringLiteral("10"));
        ed->undoLineEdit();
        QCOMPARE(text(line, "MOD"), QStringLiteral("28"));
        QCOMPARE(text(line, "amount"), QStringLiteral("70.00"));
        QCOMPARE(text(line, "packnum"), QStringLiteral("7"));
        QCOMPARE(text(line, "color"), QString());
        QCOMPARE(staleBoxes(line, lineFields), QStringList());

        // A save that the database refuses keeps what was typed, and the boxes show it.
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("price"), QStringLiteral("update"), true));
        typeInto(ed->form(), QStringLiteral("terms"), QStringLiteral("FOB SHANGHAI"));
        typeInto(line, QStringLiteral("color"), QStringLiteral("Blue"));
        QVERIFY(!ed->save());
        QVERIFY(!boxes.shown.isEmpty());
        QCOMPARE(text(ed->form(), "terms"), QStringLiteral("FOB SHANGHAI"));
        QCOMPARE(staleBoxes(ed->form(), headerFields), QStringList());
        QCOMPARE(staleBoxes(line, lineFields), QStringList());
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("price"), QStringLiteral("update"), false));
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select terms from price where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toString(), QStringLiteral("FOB SHANGHAI"));
        QCOMPARE(staleBoxes(ed->form(), headerFields), QStringList());

        // The first line's cell clicked, then Down: the second line as stored; Up: the first
        // as it was left.
        view->setFocus();
        const QModelIndex first = ed->lineGrid()->model()->index(0, ed->lineGrid()->columnIndex(QStringLiteral("unitprice")));
        view->scrollTo(first);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
        QTest::keyClick(view, Qt::Key_Down);
        QCoreApplication::processEvents(); // the window follows the line once the loop turns
        QCOMPARE(text(line, "gsitem"), QStringLiteral("G2"));
        QCOMPARE(text(line, "amount"), QStringLiteral("20.00"));
        QCOMPARE(text(line, "color"), QString());
        QCOMPARE(staleBoxes(line, lineFields), QStringList());
        QTest::keyClick(view, Qt::Key_Up);
        QCoreApplication::processEvents();
        QCOMPARE(text(line, "gsitem"), QStringLiteral("G1"));
        QCOMPARE(text(line, "amount"), QStringLiteral("70.00"));
        QCOMPARE(text(line, "color"), QStringLiteral("Blue"));
        QCOMPARE(staleBoxes(line, lineFields), QStringList());
    }

    // Each line's pictures are found among the quotation's rows by item number, ignoring case:
    // the first row of an item that has two, never another quotation's row of the same item. A
    // picture stored from the window goes into that first row and shows after steps away.
    void picturesByItem_data() { kvtest::addDbKinds(); }
    void picturesByItem()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QPI"), other = QStringLiteral("QPX");
        QVERIFY(addQuotation(db, no) && addQuotation(db, other));
        QVERIFY(setShowSetting(db, false));
        const QByteArray a = kvtest::qtEncoded(kvtest::testPicture(30, 20), "png"), b = kvtest::qtEncoded(kvtest::testPicture(40, 20), "png"),
                         c = kvtest::qtEncoded(kvtest::testPicture(50, 20), "png"), x = kvtest::qtEncoded(kvtest::testPicture(60, 20), "png");
        struct Row {
            QString number;
            const char *gsitem;
            QByteArray photo;
        };
        for (const Row &r : {Row{other, "G1", x}, Row{no, "g2", a}, Row{no, "G3", b}, Row{no, "G3", c}})
            QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), r.number},
                                                                      {QStringLiteral("gsitem"), QString::fromUtf8(r.gsitem)},
                                                                      {QStringLiteral("photo"), r.photo}}));
        kvtest::MessageBoxes boxes;
        TfrmPrceComEdit *w = lineWindowOnFirst(no);
        QVERIFY(w);
        QCOMPARE(lineText(w, "gsitem"), QStringLiteral("G1"));
        QVERIFY(w->picture(1)->isEmpty());
        click(w->onButton());
        QCOMPARE(w->picture(1)->pictureData(), a);
        click(w->onButton());
        QCOMPARE(w->picture(1)->pictureData(), b);

        QTemporaryDir dir;
        QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("p.png")), kvtest::qtEncoded(kvtest::testPicture(300, 200), "png")));
        QVERIFY(w->insertPicture(2, dir.filePath(QStringLiteral("p.png"))));
        QVERIFY(!w->picture(2)->isEmpty());
        click(w->backButton());
        QCOMPARE(w->picture(1)->pictureData(), a);
        QVERIFY(w->picture(2)->isEmpty());
        click(w->onButton());
        QCOMPARE(w->picture(1)->pictureData(), b);
        QVERIFY(!w->picture(2)->isEmpty());
        const QVariantMap k{{QStringLiteral("n"), no}};
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n and 图片二 is not null"), k), 1);
        QCOMPARE(one(db, QStringLiteral("select photo from pricephoto where pricelist_id=:n and 图片二 is not null"), k).toByteArray(), b);
        QVERIFY(boxes.shown.isEmpty());
    }

    // A line's pictures are read when the window paints them, its five in one statement: two
    // steps read at most one line's pictures each, none of a line never painted; the panes show
    // the current line's.
    void picturesReadWhenShown_data() { kvtest::addDbKinds(); }
    void picturesReadWhenShown()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QPS");
        QVERIFY(addQuotation(db, no));
        QVERIFY(setShowSetting(db, false));
        const QByteArray a = kvtest::qtEncoded(kvtest::testPicture(30, 20), "png"), b = kvtest::qtEncoded(kvtest::testPicture(40, 20), "png"),
                         c = kvtest::qtEncoded(kvtest::testPicture(50, 20), "png");
        for (const auto &[item, photo, third] : {std::tuple{"G1", a, QByteArray()}, std::tuple{"G2", b, QByteArray()}, std::tuple{"G3", c, a}})
            QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no},
                                                                      {QStringLiteral("gsitem"), QString::fromUtf8(item)},
                                                                      {QStringLiteral("photo"), photo},
                                                                      {QStringLiteral("图片三"), third.isEmpty() ? QVariant() : QVariant(third)}}));
        kvtest::MessageBoxes boxes;
        TfrmPrceComEdit *w = lineWindowOnFirst(no);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto pictureReads = [&db] {
            int n = 0;
            for (const Db::Statement &st : db.recordedStatements())
                n += st.text.contains(QStringLiteral("图片三")) ? 1 : 0;
            return n;
        };
        db.recordStatements();
        click(w->onButton());
        click(w->onButton());
        QCOMPARE(lineText(w, "gsitem"), QStringLiteral("G3"));
        const int whileStepping = pictureReads();
        QVERIFY(whileStepping <= 1); // the line passed over, if the second click let it paint
        db.recordStatements();
        w->picture(1)->grab(); // painted
        w->picture(3)->grab();
        QCOMPARE(pictureReads(), 1);
        QCOMPARE(w->picture(1)->pictureData(), c);
        QCOMPARE(w->picture(3)->pictureData(), a);
        QVERIFY(w->picture(2)->isEmpty());
        // Back a line: its own pictures, not those shown before.
        click(w->backButton());
        w->picture(3)->grab();
        QCOMPARE(w->picture(1)->pictureData(), b);
        QVERIFY(w->picture(3)->isEmpty());
        QVERIFY(boxes.shown.isEmpty());
    }

    // Steps made in one turn of the event loop (code stepping, a held key) lay out only the
    // line reached: the buttons follow every step, the form shows the line when the loop turns
    // or when it is asked for, and a form still on a line left behind posts nothing into the
    // line reached.
    void stepsShownOncePerTurn_data() { kvtest::addDbKinds(); }
    void stepsShownOncePerTurn()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QLT");
        QVERIFY(addQuotation(db, no));
        QVERIFY(setShowSetting(db, false));
        kvtest::MessageBoxes boxes;
        TfrmPrceComEdit *w = lineWindowOnFirst(no);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *item = w->form()->controlAs<QLineEdit>(QStringLiteral("gsitem"));
        auto *color = w->form()->controlAs<QLineEdit>(QStringLiteral("color"));
        QVERIFY(item && color);
        QCOMPARE(item->text(), QStringLiteral("G1"));
        QSignalSpy shown(item, &QLineEdit::textChanged);
        w->stepOn();
        w->stepOn();
        QVERIFY(!w->onButton()->isEnabled());
        QVERIFY(w->backButton()->isEnabled());
        QCOMPARE(shown.count(), 0);
        // The window's list and the editor's grid are on the line reached.
        auto *ed = qobject_cast<TfrmPriceEdit *>(w->parentWidget());
        QVERIFY(ed);
        const QList<QTableView *> grids{w->lineList()->view(), ed->lineGrid()->view()};
        for (QTableView *view : grids)
            QCOMPARE(view->currentIndex().row(), 2);
        // Text put into the form left on G1 is not G3's: the step back posts nothing.
        color->setText(QStringLiteral("Green"));
        color->setModified(true);
        w->stepBack();
        Dataset *lines = w->lines();
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("G2"));
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(item->text(), QStringLiteral("G2"));
        w->stepOn();
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("G3"));
        QVERIFY(lines->str(QStringLiteral("color")) != QStringLiteral("Green"));
        // Asked for before the loop turns: the line reached, shown once.
        QCOMPARE(lineText(w, "gsitem"), QStringLiteral("G3"));
        QCOMPARE(shown.count(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 2);
        // Once the loop turns, both show the line reached chosen.
        for (QTableView *view : grids) {
            QCOMPARE(view->currentIndex().row(), 2);
            QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{view->currentIndex()});
        }
        QVERIFY(boxes.shown.isEmpty());
    }

    // "显示此编辑窗口" decides whether the editor's add-line command opens the window; unticking
    // it and adding a line adds the line and closes the window, and the setting is stored.
    void addLineSetting_data() { kvtest::addDbKinds(); }
    void addLineSetting()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QLA");
        QVERIFY(addQuotation(db, no));
        QVERIFY(setShowSetting(db, true));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        ed->addLine();
        TfrmPrceComEdit *w = TfrmPrceComEdit::current();
        QVERIFY(w);
        QCOMPARE(lines->recordCount(), 4);
        QCOMPARE(lines->num(QStringLiteral("item")), 4.0);
        QVERIFY(w->showSetting()->isChecked());
        // Adding from the window with the setting on keeps it open on the new line.
        click(w->addLineButton());
        QCOMPARE(lines->recordCount(), 5);
        QCOMPARE(TfrmPrceComEdit::current(), w);
        QCOMPARE(lineText(w, "item"), QStringLiteral("5"));

        QTest::mouseClick(w->showSetting(), Qt::LeftButton);
        QVERIFY(!w->showSetting()->isChecked());
        click(w->addLineButton());
        QCOMPARE(lines->recordCount(), 6);
        QVERIFY(!TfrmPrceComEdit::current());
        QCOMPARE(one(db, QStringLiteral("select comedit from yuqi")).toBool(), false);
        ed->addLine();
        QCOMPARE(lines->recordCount(), 7);
        QVERIFY(!TfrmPrceComEdit::current());
    }

    // A read-only quotation: the form takes no typing, pictures are refused, nothing is written.
    void readOnly_data() { kvtest::addDbKinds(); }
    void readOnly()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QLR");
        QVERIFY(addQuotation(db, no, QStringLiteral("已审批")));
        QVERIFY(setShowSetting(db, false));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        ed->showLineWindow(false);
        TfrmPrceComEdit *w = TfrmPrceComEdit::current();
        QVERIFY(w);
        auto *color = w->form()->controlAs<QLineEdit>(QStringLiteral("color"));
        QVERIFY(color->isReadOnly());
        QTemporaryDir dir;
        QVERIFY(kvtest::writeFile(dir.filePath(QStringLiteral("p.jpg")), kvtest::qtEncoded(kvtest::testPicture(300, 200), "jpeg")));
        QVERIFY(!w->insertPicture(2, dir.filePath(QStringLiteral("p.jpg"))));
        QCOMPARE(boxes.shown.last(), QStringLiteral("当前报价单是只读的，不能修改。"));
        QCOMPARE(one(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toInt(), 0);
    }
};

QTEST_MAIN(TestLineEditor)
#include "test_lineeditor.moc"
