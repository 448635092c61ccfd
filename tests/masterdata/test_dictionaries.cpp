// The shared dictionaries, the partner picker and the code tables: the pick targets of every
// opener's kind, the HS refund rate reaching the catalogue inside the HS save, the main
// supplier, the forward-rate forecast, the 代码维护 window writing all or nothing, the
// catalogue cell texts, MakeSort, the category levels, the coded-price settings, the
// letterhead source and texts holding quotes.
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rules/hscode.h"
#include "data/rules/mainsupplier.h"
#include "exchange/codetables/codetables.h"
#include "exchange/codetables/codetableslogic.h"
#include "masterdata/dictionaries/colorset.h"
#include "masterdata/dictionaries/commoditycategory.h"
#include "masterdata/dictionaries/custlist.h"
#include "masterdata/dictionaries/dictionarywindow.h"
#include "forms/gridfilter.h"
#include "masterdata/dictionaries/install.h"
#include "masterdata/dictionaries/makesort.h"
#include "masterdata/dictionaries/mima.h"
#include "masterdata/dictionaries/picktargets.h"
#include "printing/printhub.h"
#include "forms/commands.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/linegrid.h"
#include "forms/pagegrid.h"
#include "support/faults.h"
#include "support/savequestion.h"
#include "support/session.h"
#include "support/modules.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kv;

namespace {


// A phrase, a category and a colour with quotes of both kinds.
const QString Quoted = QStringLiteral("O'Brien's \"Best\" 价格");

// Handed to createModules() by makeFixture() and stops at the first insert that fails, so a test
// never starts on half a data set. The tests compare against these keys and values literally;
// changing a rate, an owner or a department here changes results expected far below.
bool seed(const Db &db)
{
    using kvtest::insert;
    // Each row differs in the points the reference scope looks at: kind, salesman and department.
    // C2 shares the department but not the salesman of C1, and C3 shares neither, so the three
    // scopes give three different lists. S2 has the longer kind 材料供应商 and must still be listed
    // among the suppliers.
    struct P { const char *id, *fenlei, *salesman, *depart, *name; };
    const P partners[] = {{"C1", "客户", "张三", "业务一部", "Alpha Trading"},
                          {"C2", "客户", "李四", "业务一部", "Beta Ltd"},
                          {"C3", "客户", "赵六", "业务二部", "Gamma Co"},
                          {"S1", "供应商", "张三", "业务一部", "First Factory"},
                          {"S2", "材料供应商", "赵六", "业务二部", "Second Works"},
                          {"F1", "服务商", "张三", "业务一部", "Forwarder"}};
    for (const P &p : partners)
        if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(p.id)}, {QStringLiteral("fenlei"), QString::fromUtf8(p.fenlei)}, {QStringLiteral("salesman"), QString::fromUtf8(p.salesman)},
                                        {QStringLiteral("depart"), QString::fromUtf8(p.depart)}, {QStringLiteral("customer"), QString::fromUtf8(p.name)}, {QStringLiteral("brief"), QString::fromUtf8(p.id)}}))
            return false;
    // The picking person P9 (张三 of 业务一部): department scope for quotations, all
    // suppliers for purchase contracts, no row for export contracts.
    if (!insert(db, QStringLiteral("reference"), {{QStringLiteral("person_id"), QStringLiteral("P9")}, {QStringLiteral("item"), QStringLiteral("客户")}, {QStringLiteral("category"), QStringLiteral("报价单")}, {QStringLiteral("scope"), QStringLiteral("本部门")}})
        || !insert(db, QStringLiteral("reference"), {{QStringLiteral("person_id"), QStringLiteral("P9")}, {QStringLiteral("item"), QStringLiteral("供货商")}, {QStringLiteral("category"), QStringLiteral("购货合同")}, {QStringLiteral("scope"), QStringLiteral("全部")}}))
        return false;
    // One code in two spellings, another code, and a code without an HS row.
    struct C { const char *id, *hs; double rate; };
    // The catalogue rates start equal to the rates of their HS rows, so a later difference can
    // only come from a save. SP4 has rate 0 and a code without an HS row; hsRateSpread() adds the
    // code 8888 and expects SP4 to take its rate. The category 玩具 is the parent that
    // categoryLevels() looks for.
    for (const C &c : {C{"SP1", "9503AB", 5}, C{"SP2", "9503ab", 5}, C{"SP3", "9999", 9}, C{"SP4", "8888", 0}})
        if (!insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QString::fromUtf8(c.id)}, {QStringLiteral("hscode"), QString::fromUtf8(c.hs)}, {QStringLiteral("taxrate"), c.rate},
                                         {QStringLiteral("cust_id"), QStringLiteral("S1")}, {QStringLiteral("category"), QStringLiteral("玩具")}}))
            return false;
    // The code is stored once, in capitals, while SP2 spells it in small letters. A spread that
    // compared the texts exactly would reach SP1 and miss SP2.
    if (!insert(db, QStringLiteral("hscode"), {{QStringLiteral("hscode"), QStringLiteral("9503AB")}, {QStringLiteral("commodity"), QStringLiteral("TOYS")}, {QStringLiteral("commodity_c"), QStringLiteral("玩具")}, {QStringLiteral("taxrate"), 5.0}})
        || !insert(db, QStringLiteral("hscode"), {{QStringLiteral("hscode"), QStringLiteral("9999")}, {QStringLiteral("commodity"), QStringLiteral("OTHER")}, {QStringLiteral("commodity_c"), QStringLiteral("其他")}, {QStringLiteral("taxrate"), 9.0}}))
        return false;
    struct O { int item; const char *gsitem, *supplier; bool bz; };
    for (const O &o : {O{1, "SP1", "S1", true}, O{2, "SP1", "S2", false}, O{1, "SP3", "S1", true}})
        if (!insert(db, QStringLiteral("othersupplier"), {{QStringLiteral("item"), o.item}, {QStringLiteral("gsitem"), QString::fromUtf8(o.gsitem)}, {QStringLiteral("supplier_id"), QString::fromUtf8(o.supplier)}, {QStringLiteral("bz"), o.bz}}))
            return false;
    // One record of every kind that a pick writes into, its partner C1.
    const QVariantMap c1{{QStringLiteral("cust_id"), QStringLiteral("C1")}};
    // Takes the map by value and adds the partner column to the copy, so the shared map c1 stays
    // as it is and each insert gets a map of its own.
    auto with = [&c1](QVariantMap m) {
        m.insert(c1);
        return m;
    };
    // The quotation, contract and invoice lines hold SP3, so an HS pick into any of the three also
    // has a catalogue row to write to. The second quotation line holds NOSUCH, which the catalogue
    // lacks, for the case where only the line may change. The old subject and colour number differ
    // from what the picks deliver.
    if (!insert(db, QStringLiteral("price"), with({{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("category"), QStringLiteral("报价")}}))
        || !insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("gsitem"), QStringLiteral("SP3")}, {QStringLiteral("item"), 1}})
        || !insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("gsitem"), QStringLiteral("NOSUCH")}, {QStringLiteral("item"), 2}})
        || !insert(db, QStringLiteral("contract"), with({{QStringLiteral("cntr_id"), QStringLiteral("CK1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}}))
        || !insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("CK1")}, {QStringLiteral("gsitem"), QStringLiteral("SP3")}})
        || !insert(db, QStringLiteral("document"), with({{QStringLiteral("invoice_id"), QStringLiteral("FP1")}}))
        || !insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QStringLiteral("FP1")}, {QStringLiteral("gsitem"), QStringLiteral("SP3")}})
        || !insert(db, QStringLiteral("sample"), with({{QStringLiteral("bianhao"), QStringLiteral("YP1")}, {QStringLiteral("supplier_id"), QStringLiteral("S1")}}))
        || !insert(db, QStringLiteral("sfmx"), with({{QStringLiteral("invoice_id"), QStringLiteral("FP1")}}))
        || !insert(db, QStringLiteral("fax"), with({{QStringLiteral("ref"), QStringLiteral("CZ1")}}))
        || !insert(db, QStringLiteral("paymentapply"), with({{QStringLiteral("bianhao"), QStringLiteral("YK1")}}))
        || !insert(db, QStringLiteral("priceatch"), with({{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("subject"), QStringLiteral("旧主题")}}))
        || !insert(db, QStringLiteral("freight"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}})
        || !insert(db, QStringLiteral("assort"), {{QStringLiteral("invoice_id"), QStringLiteral("CK1")}, {QStringLiteral("gsitem"), QStringLiteral("SP1")}, {QStringLiteral("colorno"), QStringLiteral("OLD")}}))
        return false;
    // The English and the Chinese name are both filled in because the port targets differ in which
    // of the two they take.
    struct Port { const char *code, *e, *c, *cat; };
    for (const Port &p : {Port{"SHA", "SHANGHAI", "上海", "装运港"}, Port{"NGB", "NINGBO", "宁波", "装运港"},
                          Port{"HAM", "HAMBURG", "汉堡", "目的港"}})
        if (!insert(db, QStringLiteral("portname"), {{QStringLiteral("bianhao"), QString::fromUtf8(p.code)}, {QStringLiteral("portname_e"), QString::fromUtf8(p.e)}, {QStringLiteral("portname_c"), QString::fromUtf8(p.c)}, {QStringLiteral("category"), QString::fromUtf8(p.cat)}}))
            return false;
    struct Colour { const char *no, *c, *e; };
    // The names hold the characters that have a meaning in an SQL pattern. A search for "_" used
    // as a pattern would also match DARKXBLUE, and one for "%" would match every colour;
    // quotesRoundTrip() expects exactly one row for each.
    for (const Colour &c : {Colour{"R01", "红", "RED"}, Colour{"P%1", "白", "100% COTTON"}, Colour{"B_2", "蓝", "DARK_BLUE"},
                            Colour{"B3", "深蓝", "DARKXBLUE"}})
        if (!insert(db, QStringLiteral("color"), {{QStringLiteral("colorno"), QString::fromUtf8(c.no)}, {QStringLiteral("color_c"), QString::fromUtf8(c.c)}, {QStringLiteral("color_e"), QString::fromUtf8(c.e)}}))
            return false;
    // The 11 in yuqi is the default rate that a new HS code starts with. Company 01 is updated,
    // not inserted: its name 本公司, which hubSources() reads, is not set by this function. Company
    // 02 gets no telephone, fax or e-mail, so the letterhead text is also tested with blank
    // contacts.
    DbError err;
    return db.exec(QStringLiteral("update yuqi set taxrate=:r"), {{QStringLiteral("r"), 11.0}}, &err).has_value()
        && db.exec(QStringLiteral("update company set tel=:t, fax=:f, email=:e where company_id='01'"),
                   {{QStringLiteral("t"), QStringLiteral("0571-1")}, {QStringLiteral("f"), QStringLiteral("0571-2")}, {QStringLiteral("e"), QStringLiteral("a@b.c")}}, &err).has_value()
        && insert(db, QStringLiteral("company"), {{QStringLiteral("company_id"), QStringLiteral("02")}, {QStringLiteral("name_c"), QStringLiteral("第二公司")}});
}

// Owns the connection handle, the modules and the print hub of one test row. Members are destroyed
// in reverse order of declaration, so the hub goes before the modules and the modules before the
// connection; keep that order when adding members.
struct Fixture {
    Db db;
    kvtest::Modules m;
    std::unique_ptr<PrintHub> hub;
    ~Fixture()
    {
        // The destructor's body runs before the members are destroyed, so the global pointers are
        // cleared while their objects still exist. Without this they would point to freed objects
        // until the next makeFixture() set them again.
        printHub = nullptr;
        dtmdlBusiness = nullptr;
        dtmdlDocument = nullptr;
    }
    // Takes a name with its module, such as "TdtmdlBusiness.adodtstPrice", so one table of cases
    // can mix datasets of both modules. b() and doc() take the bare name within one module.
    Dataset *ds(const QString &qualified) const { return DataModule::find(qualified); }
    Dataset *b(const char *name) const { return m.business->dataset(QString::fromUtf8(name)); }
    Dataset *doc(const char *name) const { return m.document->dataset(QString::fromUtf8(name)); }
    // Asks the database and not a dataset, so edits still pending in a dataset do not show. The
    // tests use it to tell "written" from "only changed on screen".
    QVariant scalar(const QString &sql, const QVariantMap &p = {}) const { return db.scalar(sql, p); }
    // The quotation BJ1 and the commodity SP1 as their editors load them.
    bool loadQuotation() const
    {
        // Makes BJ1 the current record of adodtstPrice. The pick targets write into the current
        // record, so this has to run before a pick into the quotation.
        return m.business->loadByKey(QStringLiteral("adodtstPrice"), QStringLiteral("select * from price where pricelist_id=:k"), {{QStringLiteral("k"), QStringLiteral("BJ1")}});
    }
    bool loadCommodity() const
    {
        // Makes SP1 the current commodity, which the supplier and colour picks write into and the
        // category window reads its levels from.
        return m.business->loadByKey(QStringLiteral("adodtstCommodity"), QStringLiteral("select * from commodity where bianhao=:k"), {{QStringLiteral("k"), QStringLiteral("SP1")}});
    }
    double rateOf(const char *item) const
    {
        // Reads the stored rate; a rate set in a dataset but not yet saved does not appear here.
        return scalar(QStringLiteral("select taxrate from commodity where bianhao=:b"), {{QStringLiteral("b"), QString::fromUtf8(item)}}).toDouble();
    }
};

// Builds the modules on a seeded database, moves them into a fixture, sets the global pointers and
// starts the session. When the modules cannot be created it returns null with the reason left in
// `why`, and no global has been touched.
std::unique_ptr<Fixture> makeFixture(const Db &db, QString *why)
{
    auto m = kvtest::createModules(db, seed, why);
    if (!m)
        return nullptr;
    auto f = std::make_unique<Fixture>();
    f->db = db;
    f->m = std::move(*m);
    f->hub = std::make_unique<PrintHub>(db);
    // The globals only borrow these objects; the fixture owns them. Handing the fixture on by its
    // unique_ptr does not move the objects, so the addresses stay valid until ~Fixture() clears
    // them.
    printHub = f->hub.get();
    dtmdlBusiness = f->m.business.get();
    dtmdlDocument = f->m.document.get();
    // P9 is the person id of the seeded reference rows, so the scopes apply to this session. The
    // session starts with bCode granted; a test that takes it away does not affect the next one,
    // because each fixture starts a new session.
    kvtest::startSession({.rights = {Right::bCode}, .personId = QStringLiteral("P9")});
    return f;
}

// This is a macro because QVERIFY2 returns from the function it stands in: a failed setup must end
// the test itself, not a helper. It declares db_ and why_ in the caller's scope, so it can stand
// only once in a scope.
#define FIXTURE(f)                                       \
    KVTEST_DB(db_);                                      \
    QString why_;                                        \
    auto f = makeFixture(db_, &why_);                    \
    QVERIFY2(f, qPrintable(why_))

// Runs `act` on the modal dialog of type D that the next call opens; closes anything else.
template <typename D>
void whenShown(std::function<void(D *)> act)
{
    // Has to be called before the statement that opens the dialog, since that statement blocks.
    // The zero timer fires inside the dialog's own event loop, when the dialog is the active modal
    // widget. `act` is copied into the timer, but what it captures by reference must outlive the
    // dialog.
    QTimer::singleShot(0, [act] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<D *>(w)) {
            act(d);
            // A dialog that `act` left open, for instance because a check in it returned early,
            // would block the test for good, so it is rejected here. The cast calls the function
            // as QDialog declares it, whatever access D gives its own version.
            if (d->isVisible())
                static_cast<QDialog *>(d)->reject();
        } else {
            // This warning alone does not fail the test. Callers therefore check something that
            // only `act` can set, such as `saved` or the list of shown ids.
            qWarning("the expected dialog did not open");
            if (w)
                w->close();
        }
    });
}

// Clicks a cell of a grid as a user does (scrolled into view first).
void clickCell(QTableView *view, int row, int column)
{
    // Row and column count in the view's own model. The scrolling must come first, because
    // visualRect() gives a usable rectangle only for a cell in view. The click goes to the
    // viewport, where an item view receives its mouse events and whose coordinates visualRect()
    // uses.
    const QModelIndex cell = view->model()->index(row, column);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
}

// Types one character into `w`: a key, or what an input method commits for Chinese.
void typeChar(QWidget *w, QChar c)
{
    // Plain ASCII characters are sent as key presses. Chinese characters have no key, so they
    // arrive as the committed text of an input method event. sendEvent() delivers at once, so the
    // event may live on the stack.
    if (c.unicode() < 128) {
        QTest::keyClicks(w, QString(c));
        return;
    }
    QInputMethodEvent e;
    e.setCommitString(QString(c));
    QCoreApplication::sendEvent(w, &e);
}

// Types `text` into the current cell as a user does: the first character opens the cell's
// editor, the rest goes into it, Tab commits the value and moves to the next cell.
void typeCell(QTableView *view, const QString &text)
{
    // Needs a non-empty text, an active window and the wanted cell as the current one. The focus
    // matters twice: the first character must reach the view to open an editor, and the editor is
    // then found as the widget that has taken the focus.
    view->setFocus();
    typeChar(view, text.at(0));
    QWidget *editor = QApplication::focusWidget();
    // Returns from this helper only. The test is marked as failed, but its function goes on with
    // the next statement.
    QVERIFY2(editor && editor != view, "typing opened no editor");
    for (const QChar c : text.mid(1))
        typeChar(editor, c);
    // Tab both commits the cell and moves on, so a caller can pass one text after another and fill
    // neighbouring cells without clicking again.
    QTest::keyClick(editor, Qt::Key_Tab);
}

// The tab page of a window's tab widget that holds `w`, made current as a click on its tab.
void showPageOf(QTabWidget *tabs, QWidget *w)
{
    // Looks for `w` at any depth below a page. A widget lies below one page at most, so going on
    // after the match changes nothing, and a widget outside the tabs leaves the current page as it
    // was.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(w))
            tabs->setCurrentIndex(i);
}

// Fills one field of an open dictionary dialog, as the user would before confirming. It knows
// single-line and multi-line editors; a field name without such an editor is passed over without a
// message, so a misspelt name shows up only in the later checks.
void setEditor(DictionaryEditDialog *d, const char *field, const QString &text)
{
    QWidget *w = d->editor(QString::fromUtf8(field));
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        // setText() does not emit editingFinished() by itself, so code that listens for the end of
        // an edit would not run without this line.
        emit e->editingFinished(); // as when the field loses the focus
    }
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setPlainText(text);
}

} // namespace

// Messages and questions of the code under test do not open boxes here: hooks put their texts into
// messages_ and answer with answer_. The tests that need a database have a _data function that
// adds the database kinds as rows, and each row builds a new fixture.
class TestDictionaries : public QObject {
    Q_OBJECT

    QStringList messages_;
    // The answer given to yes/no questions. For the question about unsaved changes, true means the
    // changes are dropped and the window closes, false means it stays open with them.
    bool answer_ = true;

private slots:
    void initTestCase()
    {
        // Moves the configuration directory into the tests' temporary home, so the user's own
        // settings are neither read nor changed. It is done before the first window is built, as
        // settings may be read from then on.
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        // The first hook takes plain messages, the second takes questions and returns the answer.
        // Both log into the same list, so a question's text also counts where a test compares
        // messages_ as a whole.
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) {
                            messages_ << text;
                            return answer_;
                        });
    }
    void cleanupTestCase()
    {
        // The hooks hold a pointer to this object, so they are taken out before it goes away.
        setMessageHooks({}, {});
        setSaveQuestionHook({});
    }
    void init()
    {
        // Qt calls init() before each data row, so neither a message nor a changed answer carries
        // over from SQLite to PostgreSQL or to the next test. The save hook is set here again
        // because closeAfterFailedWrite() removes it.
        messages_.clear();
        answer_ = true;
        // A window that could not write its changes on closing: yes drops them and closes,
        // no stays with them.
        setSaveQuestionHook([this](const QString &, const QString &) { return answer_ ? SaveChoice::Discard : SaveChoice::Cancel; });
    }

    // ---- the target rules --------------------------------------------------------------------

    // Every opener's kind: which list the picker shows, which field of which record the pick
    // writes, and which column of the picked row it takes. A kind not in the tables writes
    // nothing.
    void pickTargets_data() { kvtest::addDbKinds(); }
    // Loads one record for each possible destination, then delivers the same picked row through
    // the target of each case. A case passes when the named field, and nothing before it, takes
    // the expected value, or when a kind without a destination reports that nothing was written.
    void pickTargets()
    {
        FIXTURE(f);
        struct Load { const char *dataset, *sql, *param, *key; };
        // `param` has to be the placeholder used in the statement, because loadByKey() binds the
        // key under that name. Most use :k, while some line datasets use the name of their key
        // column, such as :pricelist_id or :cntr_id.
        const Load loads[] = {
            {"TdtmdlBusiness.adodtstCommodity", "select * from commodity where bianhao=:k", "k", "SP1"},
            {"TdtmdlBusiness.adoOtherSupplier", "select * from othersupplier where gsitem=:k", "k", "SP1"},
            {"TdtmdlBusiness.adodtstPrice", "select * from price where pricelist_id=:k", "k", "BJ1"},
            {"TdtmdlBusiness.adodtstPricelst", "select * from pricelst where pricelist_id=:pricelist_id order by item", "pricelist_id", "BJ1"},
            {"TdtmdlBusiness.adodtstContract", "select * from contract where cntr_id=:k", "k", "CK1"},
            {"TdtmdlBusiness.adodtstCdetails", "select * from cdetails where cntr_id=:cntr_id", "cntr_id", "CK1"},
            {"TdtmdlBusiness.adodtstPriceattch", "select * from priceatch where pricelist_id=:k", "k", "BJ1"},
            {"TdtmdlBusiness.adodtstSample", "select * from vw_sample where bianhao=:k", "k", "YP1"},
            {"TdtmdlDocument.adodtstPayment", "select * from sfmx where invoice_id=:k", "k", "FP1"},
            {"TdtmdlDocument.adodtstDocument", "select * from document where invoice_id=:k", "k", "FP1"},
            {"TdtmdlDocument.adodtstDetails", "select * from details where invoice_id=:invoice_id", "invoice_id", "FP1"},
            {"TdtmdlDocument.adodtstFax", "select * from fax where ref=:k", "k", "CZ1"},
            {"TdtmdlDocument.adodtstPaymentApply", "select * from paymentapply where bianhao=:k", "k", "YK1"},
            {"TdtmdlDocument.adodtstFreight", "select * from freight where cust_id=:cust_id", "cust_id", "F1"},
            {"TdtmdlDocument.adodtstAssort", "select * from assort where invoice_id=:k", "k", "CK1"},
        };
        // The name is split at the dot: "TdtmdlBusiness.adodtstPrice" gives the live module
        // TdtmdlBusiness and its dataset adodtstPrice. A dataset that loads no row is refused
        // here, since a pick into it would have no record to write to.
        for (const Load &l : loads) {
            const QString name = QString::fromUtf8(l.dataset);
            DataModule *module = DataModule::live(name.section(QLatin1Char('.'), 0, 0));
            DbError err;
            QVERIFY2(module->loadByKey(name.section(QLatin1Char('.'), 1), QString::fromUtf8(l.sql), {{QString::fromUtf8(l.param), QString::fromUtf8(l.key)}}, &err),
                     qPrintable(name + err.cause));
            QVERIFY2(!f->ds(name)->isEmpty(), qPrintable(name));
        }
        // One row with the columns of all the lists together. Each target takes the column it
        // needs from it, so a target that reads a wrong column delivers a value that differs from
        // the expected one.
        const forms::PickRow picked{{QStringLiteral("cust_id"), QStringLiteral("C2")},          {QStringLiteral("customer"), QStringLiteral("Beta Ltd")},
                                    {QStringLiteral("terms"), Quoted},             {QStringLiteral("portname_e"), QStringLiteral("SHANGHAI")},
                                    {QStringLiteral("portname_c"), QStringLiteral("上海")},      {QStringLiteral("hscode"), QStringLiteral("6666")},
                                    {QStringLiteral("taxrate"), 13.0},             {QStringLiteral("color_e"), QStringLiteral("RED")}};

        // what: P partner, C clause, T port, H HS code, K colour. kind (partners): C customers,
        // S suppliers, R related units, - none. An empty dataset: nothing is written.
        struct Case { char what; int code; const char *arg; int page; char kind; const char *caption;
                      const char *dataset, *field, *value; };
        // Kind and caption are listed separately because one does not follow from the other: code
        // 20 lists suppliers under 客户列表. The same code can also depend on the argument or the
        // page: 14 with "1" lists suppliers and with "0" related units, and 18 writes the
        // invoice's partner on page 0 but the subject on page 2.
        const Case cases[] = {
            {'P', 1, "1", 0, 'S', "供货厂商列表", "TdtmdlBusiness.adodtstCommodity", "cust_id", "C2"},
            {'P', 1, "", 0, 'S', "供货厂商列表", "TdtmdlBusiness.adoOtherSupplier", "supplier_id", "C2"},
            {'P', 2, "", 0, 'C', "客户列表", "TdtmdlBusiness.adodtstPrice", "cust_id", "C2"},
            {'P', 20, "", 0, 'S', "客户列表", "TdtmdlBusiness.adodtstPrice", "cust_id", "C2"},
            {'P', 4, "", 0, 'C', "客户列表", "TdtmdlBusiness.adodtstContract", "cust_id", "C2"},
            {'P', 6, "", 0, 'S', "客户列表", "TdtmdlBusiness.adodtstContract", "cust_id", "C2"},
            {'P', 11, "", 0, 'C', "客户列表", "TdtmdlBusiness.adodtstContract", "cust_id", "C2"},
            {'P', 5, "", 0, 'S', "供货厂商列表", "TdtmdlBusiness.adodtstContract", "cust_id", "C2"},
            {'P', 7, "", 0, 'C', "供货厂商列表", "TdtmdlBusiness.adodtstContract", "cust_id", "C2"},
            {'P', 13, "", 0, 'S', "供货厂商列表", "TdtmdlBusiness.adodtstContract", "cust_id", "C2"},
            {'P', 14, "1", 0, 'S', "供货厂商列表", "TdtmdlDocument.adodtstPayment", "cust_id", "C2"},
            {'P', 14, "0", 0, 'R', "相关单位列表", "TdtmdlDocument.adodtstPayment", "cust_id", "C2"},
            {'P', 18, "", 0, 'C', "客户列表", "TdtmdlDocument.adodtstDocument", "cust_id", "C2"},
            {'P', 19, "", 4, 'S', "供货厂商列表", "TdtmdlDocument.adodtstPayment", "cust_id", "C2"},
            {'P', 18, "", 2, 'S', "供货厂商列表", "TdtmdlBusiness.adodtstPriceattch", "subject", "Beta Ltd"},
            {'P', 40, "1", 0, 'C', "客户列表", "TdtmdlBusiness.adodtstSample", "cust_id", "C2"},
            {'P', 40, "2", 0, 'S', "供应商列表", "TdtmdlBusiness.adodtstSample", "supplier_id", "C2"},
            {'P', 80, "", 0, 'C', "客户列表", "TdtmdlDocument.adodtstFax", "cust_id", "C2"},
            {'P', 81, "", 0, 'S', "供货厂商列表", "TdtmdlDocument.adodtstPaymentApply", "cust_id", "C2"},
            {'P', 502, "", 0, 'S', "供货厂商列表", "TdtmdlDocument.adodtstPayment", "cust_id", "C2"},
            {'P', 3, "", 0, '-', "客户列表", "", "", ""},
            {'C', 1, "包装要求", 0, 0, "", "TdtmdlBusiness.adodtstCommodity", "package", ""},
            {'C', 2, "价格条款", 0, 0, "", "TdtmdlBusiness.adodtstPrice", "terms", ""},
            {'C', 2, "装运期限", 0, 0, "", "TdtmdlBusiness.adodtstPrice", "shipment", ""},
            {'C', 2, "付款方式", 0, 0, "", "TdtmdlBusiness.adodtstPrice", "payment", ""},
            {'C', 20, "保险条款", 0, 0, "", "TdtmdlBusiness.adodtstPrice", "payment", ""},
            {'C', 4, "保险条款", 0, 0, "", "TdtmdlBusiness.adodtstContract", "insurance", ""},
            {'C', 4, "付款方式", 0, 0, "", "TdtmdlBusiness.adodtstContract", "payment", ""},
            {'C', 6, "价格条款", 0, 0, "", "TdtmdlBusiness.adodtstContract", "terms", ""},
            {'C', 11, "装运期限", 0, 0, "", "TdtmdlBusiness.adodtstContract", "shipment", ""},
            {'C', 5, "交货时间", 0, 0, "", "TdtmdlBusiness.adodtstContract", "shipment", ""},
            {'C', 5, "结算方式", 0, 0, "", "TdtmdlBusiness.adodtstContract", "payment", ""},
            {'C', 7, "质量要求", 0, 0, "", "TdtmdlBusiness.adodtstContract", "quality", ""},
            {'C', 13, "验收标准", 0, 0, "", "TdtmdlBusiness.adodtstContract", "inspect", ""},
            {'C', 5, "包装要求", 0, 0, "", "TdtmdlBusiness.adodtstContract", "packing", ""},
            {'C', 5, "其他条款", 0, 0, "", "TdtmdlBusiness.adodtstContract", "remark", ""},
            {'C', 5, "价格条款", 0, 0, "", "", "", ""},
            {'C', 18, "价格条款", 0, 0, "", "TdtmdlDocument.adodtstDocument", "term", ""},
            {'C', 19, "付款方式", 0, 0, "", "", "", ""},
            {'C', 304, "验货结果", 0, 0, "", "TdtmdlBusiness.adodtstPriceattch", "checkresult", ""},
            {'T', 2, "装运港", 0, 0, "", "TdtmdlBusiness.adodtstPrice", "loadport", "SHANGHAI"},
            {'T', 2, "目的港", 0, 0, "", "TdtmdlBusiness.adodtstPrice", "destport", "SHANGHAI"},
            {'T', 20, "装运港", 0, 0, "", "TdtmdlBusiness.adodtstPrice", "loadport", "上海"},
            {'T', 4, "装运港", 0, 0, "", "TdtmdlBusiness.adodtstContract", "loadport", "SHANGHAI"},
            {'T', 6, "装运港", 0, 0, "", "TdtmdlBusiness.adodtstContract", "destport", "SHANGHAI"},
            {'T', 11, "目的港", 0, 0, "", "TdtmdlBusiness.adodtstContract", "loadport", "SHANGHAI"},
            {'T', 18, "目的港", 0, 0, "", "TdtmdlDocument.adodtstDocument", "destport", "SHANGHAI"},
            {'T', 30, "装运港", 0, 0, "", "TdtmdlDocument.adodtstFreight", "loadport", "SHANGHAI"},
            {'T', 3, "装运港", 0, 0, "", "", "", ""},
            {'H', 1, "", 0, 0, "", "TdtmdlBusiness.adodtstCommodity", "hscode", "6666"},
            {'H', 20, "", 0, 0, "", "TdtmdlBusiness.adodtstPricelst", "hscode", "6666"},
            {'H', 5, "", 0, 0, "", "TdtmdlBusiness.adodtstCdetails", "hscode", "6666"},
            {'H', 19, "", 0, 0, "", "TdtmdlDocument.adodtstDetails", "hscode", "6666"},
            {'H', 40, "", 0, 0, "", "", "", ""},
            {'K', 1, "", 0, 0, "", "TdtmdlBusiness.adodtstCommodity", "color", "RED"},
            {'K', 10, "", 0, 0, "", "TdtmdlDocument.adodtstAssort", "colorno", "RED"},
        };
        // The cases share the loaded records, so each starts by dropping what the one before it
        // wrote. Codes 2 and 20, for example, both expect C2 in the quotation's cust_id; without
        // the reset the second would find C2 already there and fail the check before the pick.
        for (const Case &c : cases) {
            const QString label = QStringLiteral("%1 %2 %3 %4").arg(QLatin1Char(c.what)).arg(c.code).arg(QString::fromUtf8(c.arg)).arg(c.page);
            for (const Load &l : loads) {
                // cancel() ends the edit of the current row, then cancelBatch() drops the changes
                // already posted but not yet written. After both, the dataset shows the stored
                // values again.
                f->ds(QString::fromUtf8(l.dataset))->cancel();
                f->ds(QString::fromUtf8(l.dataset))->cancelBatch();
            }
            forms::PickTargetPtr target;
            switch (c.what) {
            case 'P': {
                const dict::PartnerTargetPtr p = dict::partnerTarget(c.code, QString::fromUtf8(c.arg), c.page);
                // Turns the letter of the case table into the enumeration; '-' falls through to
                // None.
                const dict::PartnerKind kind = c.kind == 'C'   ? dict::PartnerKind::Customers
                    : c.kind == 'S'                            ? dict::PartnerKind::Suppliers
                    : c.kind == 'R'                            ? dict::PartnerKind::Related
                                                               : dict::PartnerKind::None;
                QVERIFY2(p->kind() == kind, qPrintable(label));
                QCOMPARE(p->caption(), QString::fromUtf8(c.caption));
                target = p;
                break;
            }
            case 'C': {
                const dict::ListTargetPtr t = dict::clauseTarget(c.code, QString::fromUtf8(c.arg));
                // The list name comes back as it was given, also for codes that have no
                // destination. Such a target exists and can show its list; it is only the delivery
                // that writes nothing.
                QCOMPARE(t->list(), QString::fromUtf8(c.arg));
                target = t;
                break;
            }
            case 'T': {
                const dict::ListTargetPtr t = dict::portTarget(c.code, QString::fromUtf8(c.arg));
                QCOMPARE(t->list(), QString::fromUtf8(c.arg));
                target = t;
                break;
            }
            case 'H': target = dict::hsTarget(c.code); break;
            case 'K': target = dict::colourTarget(c.code); break;
            }
            // Clause cases leave their value empty in the table and expect the phrase with both
            // kinds of quotes, so each of them also checks that quotes arrive unchanged.
            const QString expected = c.what == 'C' ? Quoted : QString::fromUtf8(c.value);
            Dataset *ds = *c.dataset ? f->ds(QString::fromUtf8(c.dataset)) : nullptr;
            // Without this check a case would pass when the field already held the value and the
            // pick did nothing.
            if (ds)
                QVERIFY2(ds->str(QString::fromUtf8(c.field)) != expected, qPrintable(label));
            const bool written = forms::deliverPick(target, picked);
            // The return value must agree with the table: true where a dataset is named, false
            // where the kind has no destination.
            QVERIFY2(written == (ds != nullptr), qPrintable(label));
            if (!ds)
                continue;
            QVERIFY2(ds->value(QString::fromUtf8(c.field)).toString() == expected, qPrintable(label + QLatin1Char(' ') + ds->str(QString::fromUtf8(c.field))));
            // An HS pick carries two values. The rate has to come along with the code, or the line
            // would keep the rate of its former code.
            if (c.what == 'H')
                QVERIFY2(ds->num(QStringLiteral("taxrate")) == 13.0, qPrintable(label));
        }
        // A line's HS code teaches its catalogue commodity at once; a line whose item is not
        // in the catalogue writes the line only.
        QCOMPARE(f->scalar(QStringLiteral("select hscode from commodity where bianhao='SP3'")).toString(), QStringLiteral("6666"));
        // SP3 was seeded with 9999 and rate 9. The line datasets were never saved, and their
        // changes were cancelled between the cases, yet the catalogue row in the database holds
        // the picked values: that part is written at once and outside the batch.
        QCOMPARE(f->rateOf("SP3"), 13.0);
        Dataset *lines = f->b("adodtstPricelst");
        // Moves from the SP3 line to the line whose item the catalogue lacks; the target writes
        // into whichever line is current.
        QVERIFY(lines->locate(QStringLiteral("gsitem"), QStringLiteral("NOSUCH")));
        QVERIFY(forms::deliverPick(dict::hsTarget(2), {{QStringLiteral("hscode"), QStringLiteral("9999")}, {QStringLiteral("taxrate"), 9.0}}));
        QCOMPARE(lines->str(QStringLiteral("hscode")), QStringLiteral("9999"));
        // SP3 was the one commodity with 9999, and it has held 6666 since the cases above. A count
        // of 0 therefore shows that this pick reached no commodity at all.
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from commodity where hscode='9999'")).toInt(), 0);
        // No target, or an opener's guard that refuses: nothing is written.
        QVERIFY(!forms::deliverPick(nullptr, picked));
        // The guard returns a text to refuse, and deliverPick() hands that text to the caller
        // through `why`. The quotation must still hold C1, so the guard has to be asked before the
        // first write.
        auto guarded = dict::partnerTarget(2);
        guarded->setGuard([] { return std::optional<QString>(QStringLiteral("您没有修改数据的权限。")); });
        QString why;
        f->b("adodtstPrice")->cancel();
        QVERIFY(!forms::deliverPick(guarded, picked, &why));
        QCOMPARE(why, QStringLiteral("您没有修改数据的权限。"));
        QCOMPARE(f->b("adodtstPrice")->str(QStringLiteral("cust_id")), QStringLiteral("C1"));
    }

    // ---- partner picker ------------------------------------------------------------------------

    // The picker lists the target's kind within the picking module's reference scope (no row:
    // own records), filters without regard to case, and never chooses without a row.
    void partnerPicker_data() { kvtest::addDbKinds(); }
    // Checks the listed ids first, then the filter and the choice on a quotation, then targets
    // without a list, and last the way an editor opens the picker by name.
    void partnerPicker()
    {
        FIXTURE(f);
        // Reads the list by row number instead of moving through it, so the current row, which
        // choose() would take, stays where it is. A list that was never opened gives an empty
        // result.
        auto ids = [](TfrmCustlist &w) {
            QStringList out;
            Dataset *l = w.list();
            if (!l->isOpen())
                return out;
            for (int r = 0; r < l->recordCount(); ++r)
                out << l->valueAt(r, l->fieldIndex(QStringLiteral("cust_id"))).toString();
            return out;
        };
        // A shared partner list left with every partner by some page changes nothing.
        QVERIFY(f->b("adodtstCustomer")->open());
        struct ScopeCase { int code; QStringList expected; };
        const ScopeCase scopes[] = {
            {2, {QStringLiteral("C1"), QStringLiteral("C2")}},  // 本部门: the customers of 业务一部
            {4, {QStringLiteral("C1")}},           // no reference row: 张三's own customers
            {5, {QStringLiteral("S1"), QStringLiteral("S2")}},  // 全部: every supplier
            {14, {QStringLiteral("C1"), QStringLiteral("F1"), QStringLiteral("S1")}}, // related units of 张三 (no row)
        };
        // The lists are compared in order, so the picker must also return its rows sorted by id.
        // For code 5 both supplier kinds appear, S1 and S2, although S2 belongs to another
        // salesman and department, because the scope there is 全部.
        for (const ScopeCase &s : scopes) {
            TfrmCustlist w(f->db, dict::partnerTarget(s.code, QStringLiteral("0")));
            QCOMPARE(ids(w), s.expected);
            QCOMPARE(w.windowTitle(), dict::partnerRule(s.code, QStringLiteral("0")).caption);
        }

        // The choices below write into the current quotation, so BJ1 is loaded before the picker
        // gets its target. Its partner is C1 to begin with.
        QVERIFY(f->loadQuotation());
        TfrmCustlist w(f->db, dict::partnerTarget(2));
        QVERIFY(w.grid()->view()->isColumnHidden(5)); // tel
        w.filter()->setFilter(QStringLiteral("beta"));              // any column, any case
        QCOMPARE(ids(w), QStringList{QStringLiteral("C2")});
        w.filter()->setFilter(QStringLiteral("c1"), 0);             // 客户编号 only
        QCOMPARE(ids(w), QStringList{QStringLiteral("C1")});
        w.filter()->setFilter(QStringLiteral("c1"), 2);             // 客户名称: nobody is called c1
        QVERIFY(ids(w).isEmpty());
        // With every row filtered out there is no current partner. The button is disabled, and
        // choose() called directly also has to refuse, leaving C1 in the quotation.
        QVERIFY(!w.chooseButton->isEnabled());
        QVERIFY(!w.choose());
        QCOMPARE(f->b("adodtstPrice")->str(QStringLiteral("cust_id")), QStringLiteral("C1"));
        w.filter()->setFilter(QStringLiteral("BETA"));
        QVERIFY(w.chooseButton->isEnabled());
        QVERIFY(w.choose());
        QCOMPARE(f->b("adodtstPrice")->str(QStringLiteral("cust_id")), QStringLiteral("C2"));

        // A kind without a list: nothing to choose, nothing written.
        TfrmCustlist none(f->db, dict::partnerTarget(3));
        // Code 3 has a caption but no partner kind, so the list is not even opened and cannot show
        // partners by mistake.
        QVERIFY(!none.list()->isOpen());
        QVERIFY(!none.chooseButton->isEnabled());
        // No target at all.
        TfrmCustlist noTarget(f->db, nullptr);
        QVERIFY(!noTarget.chooseButton->isEnabled());

        // By name, as an editor opens it: a plain field target with the kind and module.
        dict::installDictionaries();
        QStringList shown;
        // Queued before openPicker(), which blocks until the dialog closes. The ids are copied out
        // because the dialog is gone when they are compared. `shown` stays empty if the dialog
        // never opens, so the comparison below fails in that case.
        whenShown<TfrmCustlist>([&shown, &ids](TfrmCustlist *d) {
            shown = ids(*d);
            QCOMPARE(d->windowTitle(), QStringLiteral("供货厂商列表"));
            QVERIFY(d->choose());
        });
        QVERIFY(forms::openPicker(QStringLiteral("TfrmCustlist"), nullptr,
                                  std::make_shared<forms::FieldPickTarget>(f->b("adodtstPrice"), QStringLiteral("cust_id"), QStringLiteral("cust_id")),
                                  {{QStringLiteral("kind"), QStringLiteral("供应商")}, {QStringLiteral("module"), QStringLiteral("客户")}}));
        QCOMPARE(shown, QStringList{QStringLiteral("S1")}); // no reference row: 张三's own suppliers
        QCOMPARE(f->b("adodtstPrice")->str(QStringLiteral("cust_id")), QStringLiteral("S1"));
    }

    // ---- HS codes ----------------------------------------------------------------------------

    // A saved rate reaches every commodity of that code (in either letter case) and no other;
    // an abandoned edit changes nothing; a write that fails leaves both tables as they were.
    void hsRateSpread_data() { kvtest::addDbKinds(); }
    // Edits one HS code through the window four ways: abandoned, saved, in conflict with another
    // user, and without the right. After each it compares the HS table with the catalogue, since
    // the two must change together or not at all.
    void hsRateSpread()
    {
        FIXTURE(f);
        auto hsRate = [&f](const char *code) {
            return f->scalar(QStringLiteral("select taxrate from hscode where hscode=:c"), {{QStringLiteral("c"), QString::fromUtf8(code)}}).toDouble();
        };
        TfrmHsCode w(nullptr);
        // The windows of this test work on one shared dataset. A locate() on `hs` therefore sets
        // the row that editRow() and deleteRow() of a window built later will use.
        Dataset *hs = w.setup().dataset;
        QVERIFY(w.pickButton->isHidden());
        QVERIFY(hs->locate(QStringLiteral("hscode"), QStringLiteral("9503AB")));

        // Abandoning must undo the edit in the dataset as well as keep it from the database, which
        // is why the checks below look at the rate in `hs` and at its pending changes too.
        whenShown<DictionaryEditDialog>([](DictionaryEditDialog *d) {
            setEditor(d, "taxrate", QStringLiteral("13"));
            d->abandon();
        });
        w.editRow();
        QCOMPARE(f->rateOf("SP1"), 5.0);
        QCOMPARE(f->rateOf("SP2"), 5.0);
        QCOMPARE(hsRate("9503AB"), 5.0);
        QCOMPARE(hs->num(QStringLiteral("taxrate")), 5.0);
        QVERIFY(!hs->hasPendingChanges());

        bool saved = false;
        // `saved` is declared outside because the dialog, and with it the result of confirm(), is
        // gone when editRow() returns.
        whenShown<DictionaryEditDialog>([&saved](DictionaryEditDialog *d) {
            setEditor(d, "taxrate", QStringLiteral("13"));
            saved = d->confirm();
        });
        w.editRow();
        QVERIFY(saved);
        QCOMPARE(f->rateOf("SP1"), 13.0);
        QCOMPARE(f->rateOf("SP2"), 13.0); // stored as "9503ab"
        // SP3 has another code and keeps 9, so the spread does not simply write the rate to the
        // whole catalogue.
        QCOMPARE(f->rateOf("SP3"), 9.0);
        QCOMPARE(hsRate("9503AB"), 13.0);

        // Someone else changes the HS row meanwhile: the save fails, nothing of it is written.
        Db other = kvtest::secondConnection(f->db, QStringLiteral("hsOther") + QTest::currentDataTag());
        // Starts as true so that only confirm() returning false can satisfy the check below; if
        // the dialog never opened, the test would fail.
        saved = true;
        whenShown<DictionaryEditDialog>([&saved, &other](DictionaryEditDialog *d) {
            setEditor(d, "taxrate", QStringLiteral("20"));
            // The other connection changes the Chinese name, not the rate being edited, and the
            // save must still be refused. The update comes after the dialog has read the row and
            // before confirm(), which is what makes the row stale.
            QVERIFY(other.exec(QStringLiteral("update hscode set commodity_c=:c where hscode='9503AB'"), {{QStringLiteral("c"), QStringLiteral("玩具类")}}));
            saved = d->confirm();
            QVERIFY(d->isVisible() || !saved);
            d->abandon();
        });
        w.editRow();
        QVERIFY(!saved);
        // The HS row is refused, and SP1 and SP2 stay at 13 instead of 20. Had the catalogue been
        // written outside the same transaction, the two tables would differ here.
        QVERIFY(messages_.last().contains(Dataset::conflictText()));
        QCOMPARE(f->rateOf("SP1"), 13.0);
        QCOMPARE(f->rateOf("SP2"), 13.0);
        QCOMPARE(hsRate("9503AB"), 13.0);
        other.close();

        // A new code starts with the settings' default rate, and its commodities take it.
        hs->requery();
        whenShown<DictionaryEditDialog>([&saved](DictionaryEditDialog *d) {
            // 11 is the rate seeded in yuqi. The dialog fills it in before anything is typed, and
            // the test saves it unchanged: SP4, which had the code 8888 and rate 0, goes to 11.
            QCOMPARE(qobject_cast<QLineEdit *>(d->editor(QStringLiteral("taxrate")))->text().toDouble(), 11.0);
            setEditor(d, "hscode", QStringLiteral("8888"));
            saved = d->confirm();
        });
        w.addRow();
        QVERIFY(saved);
        QCOMPARE(hsRate("8888"), 11.0);
        QCOMPARE(f->rateOf("SP4"), 11.0);

        // Without the flag bCode: an existing code's rate is read-only and cannot be saved
        // changed, codes cannot be deleted; adding stays open.
        kvtest::grant(Right::bCode, false);
        // Taking the right away closes the rate of an existing code but leaves its other fields
        // open, so both the read-only rate and the editable name are checked.
        TfrmHsCode restricted(nullptr);
        QVERIFY(hs->locate(QStringLiteral("hscode"), QStringLiteral("9999")));
        whenShown<DictionaryEditDialog>([](DictionaryEditDialog *d) {
            QVERIFY(qobject_cast<QLineEdit *>(d->editor(QStringLiteral("taxrate")))->isReadOnly());
            QVERIFY(!qobject_cast<QLineEdit *>(d->editor(QStringLiteral("commodity")))->isReadOnly());
            d->abandon();
        });
        restricted.editRow();
        messages_.clear();
        // The refusal comes before the question: the message list holds the text about the missing
        // right and no request to confirm.
        QVERIFY(!restricted.deleteRow());
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有删除HS编码的权限，请与管理员联系。")});
        QVERIFY(hs->locate(QStringLiteral("hscode"), QStringLiteral("9999")));
        // Goes past the window and changes the rate in the dataset directly. saveHsCodes() must
        // refuse it as well, so the rule does not depend on an input field being read-only.
        hs->setValue(QStringLiteral("taxrate"), 1.0);
        DbError err;
        QVERIFY(!rules::saveHsCodes(*hs, false, &err));
        QCOMPARE(err.message, rules::hsRateRightText());
        QCOMPARE(f->rateOf("SP3"), 9.0);
        // Drops the refused rate of 1. The dataset is shared, so the change would otherwise still
        // be pending when the next window works on it.
        hs->cancelBatch();
        // With the flag, deleting asks and writes at once.
        kvtest::grant(Right::bCode);
        // answer_ is true, so the question is taken as confirmed. The question's text is the one
        // message, and the row is gone from the database without a separate save.
        TfrmHsCode full(nullptr);
        QVERIFY(hs->locate(QStringLiteral("hscode"), QStringLiteral("9999")));
        messages_.clear();
        QVERIFY(full.deleteRow());
        QCOMPARE(messages_, QStringList{QStringLiteral("删除当前行数据？")});
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from hscode where hscode='9999'")).toInt(), 0);
    }

    // ---- main supplier -------------------------------------------------------------------------

    // Choosing the commodity's supplier makes it the only main supplier of that commodity:
    // an existing row is flagged, a new one gets the next line number, the previous main
    // supplier loses the flag; the rows are written with the commodity, or not at all.
    void mainSupplier_data() { kvtest::addDbKinds(); }
    // Makes three choices on SP1: one that is cancelled, one for a supplier without a row and one
    // back to an existing row. Flags are read from the dataset while they are pending and from the
    // database once the commodity has been saved.
    void mainSupplier()
    {
        FIXTURE(f);
        DbError err;
        QVERIFY(f->loadCommodity());
        Dataset *commodity = f->b("adodtstCommodity");
        Dataset *suppliers = f->b("adoOtherSupplier");
        // With just SP1's rows loaded, a choice that cleared the flag in each loaded row would go
        // unnoticed. The order by commodity and line number also gives flags() a fixed sequence.
        suppliers->setSql(QStringLiteral("select * from othersupplier order by gsitem, item")); // other commodities' rows too
        QVERIFY(suppliers->open(&err));
        const forms::PickTargetPtr target = dict::partnerTarget(1, QStringLiteral("1"));
        auto flags = [suppliers](const char *gsitem) {
            QStringList out;
            for (int r = 0; r < suppliers->recordCount(); ++r) {
                suppliers->moveTo(r);
                if (suppliers->str(QStringLiteral("gsitem")) == QString::fromUtf8(gsitem))
                    out << QStringLiteral("%1:%2:%3").arg(suppliers->num(QStringLiteral("item"))).arg(suppliers->str(QStringLiteral("supplier_id")))
                               .arg(suppliers->flag(QStringLiteral("bz")) ? 1 : 0);
            }
            return out;
        };
        // Reads with a dataset of its own, so pending edits do not show. It returns a list and not
        // a single id, so two flagged suppliers would be noticed.
        auto mainInDb = [&f](const char *gsitem) {
            Dataset main(f->db);
            DbError e;
            rules::loadMainSuppliers(main, QString::fromUtf8(gsitem), &e);
            QStringList out;
            for (int r = 0; r < main.recordCount(); ++r) {
                main.moveTo(r);
                out << main.str(QStringLiteral("supplier_id"));
            }
            return out;
        };

        // Existing row, chosen in other letter case; cancelled with the commodity.
        QVERIFY(forms::deliverPick(target, {{QStringLiteral("cust_id"), QStringLiteral("s2")}}));
        // The commodity takes the id as it was picked, "s2", while the existing line S2 is found
        // without regard to case and flagged. An exact comparison would have added a third line
        // instead.
        QCOMPARE(commodity->str(QStringLiteral("cust_id")), QStringLiteral("s2"));
        QCOMPARE(flags("SP1"), (QStringList{QStringLiteral("1:S1:0"), QStringLiteral("2:S2:1")}));
        QCOMPARE(flags("SP3"), QStringList{QStringLiteral("1:S1:1")});
        // The commodity and its supplier lines are cancelled together, as when the editor is left
        // without saving. The database still names S1, so the choice had written nothing yet.
        commodity->cancelBatch();
        suppliers->cancelBatch();
        QCOMPARE(mainInDb("SP1"), QStringList{QStringLiteral("S1")});

        // A supplier without a row; then a second choice clears the first flag.
        QVERIFY(forms::deliverPick(target, {{QStringLiteral("cust_id"), QStringLiteral("S7")}}));
        // S7 has no line, so one is added with the highest number plus one: after 1 and 2 comes 3.
        // S1 has lost its flag and S7 has it.
        QCOMPARE(flags("SP1"), (QStringList{QStringLiteral("1:S1:0"), QStringLiteral("2:S2:0"), QStringLiteral("3:S7:1")}));
        QVERIFY(forms::deliverPick(target, {{QStringLiteral("cust_id"), QStringLiteral("S2")}}));
        QCOMPARE(flags("SP1"), (QStringList{QStringLiteral("1:S1:0"), QStringLiteral("2:S2:1"), QStringLiteral("3:S7:0")}));
        {
            // The block ends the transaction before the database is read. The supplier lines are
            // written only if the commodity was, and the commit comes after both, so neither table
            // can be saved without the other.
            Transaction tx(f->db); // the commodity's save
            QVERIFY(commodity->updateBatch(&err) && suppliers->updateBatch(&err));
            QVERIFY(tx.commit());
        }
        // Asked for in small letters, which must find the lines stored under "SP1".
        QCOMPARE(mainInDb("sp1"), QStringList{QStringLiteral("S2")});
        QCOMPARE(mainInDb("SP3"), QStringList{QStringLiteral("S1")});
        QCOMPARE(f->scalar(QStringLiteral("select cust_id from commodity where bianhao='SP1'")).toString(), QStringLiteral("S2"));
        // S7 lost the flag to the second choice, but its line stays and is saved with the number
        // it was given.
        QCOMPARE(f->scalar(QStringLiteral("select item from othersupplier where supplier_id='S7'")).toInt(), 3);
    }

    // ---- forward rates -------------------------------------------------------------------------

    void forwardMonth_data()
    {
        // December is the one month that changes the year: 12/2025 goes to 1/2026. November sits
        // just below that limit and must go to 12, not to 0 or to the next year.
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("nextYear");
        QTest::addColumn<int>("nextMonth");
        QTest::newRow("December") << 2025 << 12 << 2026 << 1;
        QTest::newRow("March") << 2026 << 3 << 2026 << 4;
        QTest::newRow("November") << 2026 << 11 << 2026 << 12;
    }
    void forwardMonth()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        const std::array<double, 6> rates{7.1, 0.047, 7.7, 0.91, 9.0, 4.6};
        const codetables::ForwardMonth next = codetables::nextForwardMonth(codetables::ForwardMonth{year, month, rates});
        QFETCH(int, nextYear);
        QFETCH(int, nextMonth);
        // The expected month is built with the same six rates, so the comparison also requires
        // them to be carried over unchanged.
        QVERIFY(next == (codetables::ForwardMonth{nextYear, nextMonth, rates}));
    }

    // "添加" follows the latest month, also one just added; an empty forecast starts at year
    // 0, month 1 with zero rates.
    void forwardRatesAdd_data() { kvtest::addDbKinds(); }
    // Adds a month to an empty forecast, then two months to a forecast whose rows were inserted
    // out of order, and saves.
    void forwardRatesAdd()
    {
        FIXTURE(f);
        Dataset *y = f->b("adoYqrate");
        QVERIFY(y->open());
        codetables::appendNextForwardMonth(*y);
        // A default ForwardMonth is the starting point for an empty table. After the check the row
        // is cancelled, so it does not count as the latest month in the next part.
        QVERIFY(codetables::latestForwardMonth(*y) == std::optional(codetables::ForwardMonth{}));
        y->cancelBatch();
        // January 2026 is inserted before December 2025. Taking the last row, or the highest month
        // without the year, would both give December, so the latest month must be found by year
        // first and then by month.
        QVERIFY(kvtest::insert(f->db, QStringLiteral("yqrate"), {{QStringLiteral("nian"), 2026}, {QStringLiteral("yue"), 1}, {QStringLiteral("usd"), 7.0}, {QStringLiteral("aud"), 4.5}}));
        QVERIFY(kvtest::insert(f->db, QStringLiteral("yqrate"), {{QStringLiteral("nian"), 2025}, {QStringLiteral("yue"), 12}, {QStringLiteral("usd"), 7.2}, {QStringLiteral("aud"), 4.4}}));
        QVERIFY(y->requery());
        // The first call adds 2026-02, the second has to see that pending row and adds 2026-03.
        // The rates 7.0 and 4.5 come from January 2026; 7.2 and 4.4 would show that December was
        // followed instead.
        codetables::appendNextForwardMonth(*y);
        codetables::appendNextForwardMonth(*y);
        // appendNextForwardMonth() leaves the new row as the current one, so these values are read
        // without a locate().
        QCOMPARE(y->num(QStringLiteral("nian")), 2026.0);
        QCOMPARE(y->num(QStringLiteral("yue")), 3.0);
        QCOMPARE(y->num(QStringLiteral("usd")), 7.0);
        QCOMPARE(y->num(QStringLiteral("aud")), 4.5);
        DbError err;
        QVERIFY(y->updateBatch(&err));
        // Two inserted rows and two added ones. The row for year 0 from the first part was
        // cancelled and must not be among them.
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from yqrate")).toInt(), 4);
    }

    // ---- 代码维护 ----------------------------------------------------------------------------

    // Without bCode the command refuses; closing writes every table in one transaction: one
    // table that cannot be written leaves all of them as they were, names the table and keeps
    // the window open; once mended, everything is written and the lists read again.
    void codeTables_data() { kvtest::addDbKinds(); }
    // Changes five tables in one window, one of them with a key that already exists, and closes
    // twice: first the whole save must fail, then, with a new key, the whole save must go through.
    void codeTables()
    {
        FIXTURE(f);
        // An empty handler is put in first, so the refusal checked below can only come from the
        // handler that installCodeTables() registers over it.
        registerCommand(cmd::CodeTables, {});
        installCodeTables();
        kvtest::grant(Right::bCode, false);
        // The command counts as run although the right is missing; the refusal is the message, not
        // a false return value.
        QVERIFY(runCommand(cmd::CodeTables, {}));
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有操作代码维护的权限，请与管理员联系.")});
        kvtest::grant(Right::bCode);

        TfrmSysSetup w;
        // finished() is emitted when a dialog really closes, so its count tells a window that
        // stayed open from one that closed.
        QSignalSpy finished(&w, &QDialog::finished);
        Dataset *currencies = w.gridOf(QStringLiteral("adodtstCurency"))->dataset();
        QVERIFY(currencies->locate(QStringLiteral("curency"), QStringLiteral("RMB")));
        // Emptying this mark makes RMB leave the window's list once the list is read again, which
        // is checked at the end. Until then the row stays where it can be compared.
        currencies->setValue(QStringLiteral("cyhb"), QString());
        QVERIFY(currencies->post());
        Dataset *packages = w.gridOf(QStringLiteral("adodtstPackage"))->dataset();
        w.button(QStringLiteral("adodtstPackage"), QStringLiteral("添加"))->click();
        packages->setValue(QStringLiteral("package_e"), QStringLiteral("TOTES"));
        Dataset *pay = w.gridOf(QStringLiteral("adodtstPay"))->dataset();
        QVERIFY(pay != f->doc("adodtstPay")); // edited on the main connection
        w.button(QStringLiteral("adodtstPay"), QStringLiteral("添加"))->click();
        pay->setValue(QStringLiteral("shfsdm"), QStringLiteral("99"));
        pay->setValue(QStringLiteral("shfsmc"), QStringLiteral("测试"));
        Dataset *hs = w.gridOf(QStringLiteral("adoHsCode"))->dataset();
        QVERIFY(hs->locate(QStringLiteral("hscode"), QStringLiteral("9503AB")));
        // The rate of an HS code can be changed in this window too, and the same rule holds: SP1
        // and SP2 must get 15 in the same save, or keep 5 with it.
        hs->setValue(QStringLiteral("taxrate"), 15.0);
        Dataset *units = w.gridOf(QStringLiteral("adodtstUnit"))->dataset();
        w.button(QStringLiteral("adodtstUnit"), QStringLiteral("添加"))->click();
        // The only faulty entry of the five. It fails in the database on writing, not while being
        // typed, so the other tables' changes have to be rolled back with it.
        units->setValue(QStringLiteral("unit_e"), QStringLiteral("pcs")); // the key exists (compared without case)
        units->setValue(QStringLiteral("unit_c"), QStringLiteral("只"));

        answer_ = false; // keep the window open
        // Called through QDialog, where done() is public. It takes the same path as closing the
        // window: save first, and close only if that worked or the user gives the changes up.
        static_cast<QDialog &>(w).done(QDialog::Accepted);
        QCOMPARE(finished.count(), 0);
        QVERIFY(messages_.last().startsWith(Dataset::updateErrorText()));
        QVERIFY2(messages_.last().contains(QStringLiteral("出错的数据表：计量单位")), qPrintable(messages_.join(QStringLiteral("|"))));
        // One check for each table, as a table written before the units would otherwise be saved
        // on its own. The catalogue rate and the HS rate are both still 5.
        QCOMPARE(f->scalar(QStringLiteral("select cyhb from curency where curency='RMB'")).toString(), QStringLiteral("常用"));
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from package where package_e='TOTES'")).toInt(), 0);
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from pay where shfsdm='99'")).toInt(), 0);
        QCOMPARE(f->rateOf("SP1"), 5.0);
        QCOMPARE(f->scalar(QStringLiteral("select taxrate from hscode where hscode='9503AB'")).toDouble(), 5.0);
        // The rollback must undo the database and not the window: the edits stay pending, so the
        // second close can write them without anything being typed again.
        QVERIFY(currencies->hasPendingChanges() && packages->hasPendingChanges() && hs->hasPendingChanges());

        // Mended: the new unit gets a name of its own.
        QVERIFY(units->locate(QStringLiteral("unit_c"), QStringLiteral("只")));
        // The refused row is still in the grid and is found by its Chinese name; only its key is
        // changed. Nothing else is touched before the second close.
        units->setValue(QStringLiteral("unit_e"), QStringLiteral("PIECE"));
        static_cast<QDialog &>(w).done(QDialog::Accepted);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(f->scalar(QStringLiteral("select cyhb from curency where curency='RMB'")).toString(), QString());
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from package where package_e='TOTES'")).toInt(), 1);
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from gunit where unit_e='PIECE'")).toInt(), 1);
        QCOMPARE(f->rateOf("SP1"), 15.0);
        QCOMPARE(f->rateOf("SP2"), 15.0);
        // The lists have been read again after the save. RMB lost its mark and is no longer found,
        // and the payment added here appears in the document module's own list, which is a
        // different dataset.
        QVERIFY(!currencies->locate(QStringLiteral("curency"), QStringLiteral("RMB"))); // no longer "常用"
        QVERIFY(f->doc("adodtstPay")->locate(QStringLiteral("shfsdm"), QStringLiteral("99"))); // the module's list read again
    }

    // Company pictures are the bitmap bytes as chosen; anything else changes nothing.
    void companyPictures_data() { kvtest::addDbKinds(); }
    // Loads a real bitmap and a PNG with the extension .bmp. The content decides, not the name, so
    // the second is refused with a message and the field stays empty.
    void companyPictures()
    {
        FIXTURE(f);
        QTemporaryDir dir;
        const QString bmp = dir.filePath(QStringLiteral("logo.bmp")), fake = dir.filePath(QStringLiteral("fake.bmp"));
        QImage img(8, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(bmp, "BMP"));
        QVERIFY(img.save(fake, "PNG")); // a PNG under a bitmap's name
        QFile file(bmp);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept for the last comparison, which is byte for byte: the picture must be stored as the
        // file holds it and not decoded and saved anew.
        const QByteArray bytes = file.readAll();
        TfrmSysSetup w;
        Dataset *company = f->b("adodtstCompany");
        // The picture goes into the current company row, so that row is chosen after the window
        // has been built and before anything is loaded.
        QVERIFY(company->locate(QStringLiteral("company_id"), QStringLiteral("01")));
        QVERIFY(!w.loadCompanyPicture(QStringLiteral("signature"), fake));
        QCOMPARE(messages_, QStringList{codetables::notBitmapText()});
        QVERIFY(company->value(QStringLiteral("signature")).toByteArray().isEmpty());
        QVERIFY(w.loadCompanyPicture(QStringLiteral("biaozhi"), bmp));
        QVERIFY(w.saveAll());
        QCOMPARE(f->scalar(QStringLiteral("select biaozhi from company where company_id='01'")).toByteArray(), bytes);
    }

    // ---- print hub -------------------------------------------------------------------------------

    // Catalogue cell texts: cubic metres from centimetres and kilograms, cubic feet from inches
    // and pounds, three decimals with ties to even; zero sizes or weights leave their texts empty.
    void catalogueCells_data()
    {
        // The number texts drop trailing zeros: 11.0 kg gives "11kgs", and 0.120 m³ gives
        // "0.12cbm". The sizes follow the same rule, while the volume is first rounded to three
        // decimals.
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("l");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<QString>("grossText");
        QTest::addColumn<QString>("netText");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("size");
        // 60 × 40 × 50 cm = 120,000 cm³ = 0.12 m³; 24 × 16 × 20 in = 7,680 in³ / 1,728 = 4.4444 ft³.
        QTest::newRow("metric") << QStringLiteral("公制") << 12.5 << 11.0 << 60.0 << 40.0 << 50.0 << QStringLiteral("12.5kgs") << QStringLiteral("11kgs")
                                << QStringLiteral("0.12cbm") << QStringLiteral("60x40x50cm");
        QTest::newRow("imperial") << QStringLiteral("英制") << 27.5 << 25.0 << 24.0 << 16.0 << 20.0 << QStringLiteral("27.5lbs") << QStringLiteral("25lbs")
                                  << QStringLiteral("4.444ft") << QStringLiteral("24x16x20in");
        // A row without a measuring system is treated like 英制, so its units are pounds, feet and
        // inches.
        QTest::newRow("no system is imperial") << QString() << 1.0 << 0.5 << 24.0 << 16.0 << 20.0 << QStringLiteral("1lbs") << QStringLiteral("0.5lbs")
                                               << QStringLiteral("4.444ft") << QStringLiteral("24x16x20in");
        // 25 × 50 × 50 cm = 0.0625 m³ and 3 × 4 × 9 in = 108 in³ = 0.0625 ft³: the tie goes to 0.062.
        QTest::newRow("metric tie") << QStringLiteral("公制") << 2.0 << 1.0 << 25.0 << 50.0 << 50.0 << QStringLiteral("2kgs") << QStringLiteral("1kgs")
                                    << QStringLiteral("0.062cbm") << QStringLiteral("25x50x50cm");
        // 0.0625 is 1/16 and exact in binary, so this is a true tie and not a product of rounding
        // noise. Rounding halves upwards would give 0.063.
        QTest::newRow("imperial tie") << QStringLiteral("英制") << 2.0 << 1.0 << 3.0 << 4.0 << 9.0 << QStringLiteral("2lbs") << QStringLiteral("1lbs")
                                      << QStringLiteral("0.062ft") << QStringLiteral("3x4x9in");
        // 30.5 × 20 × 10 cm is 6,100 cm³ or 0.0061 m³, which rounds to 0.006. The size text keeps
        // the half centimetre.
        QTest::newRow("decimal sizes") << QStringLiteral("公制") << 8.25 << 7.75 << 30.5 << 20.0 << 10.0 << QStringLiteral("8.25kgs") << QStringLiteral("7.75kgs")
                                       << QStringLiteral("0.006cbm") << QStringLiteral("30.5x20x10cm");
        // One missing dimension empties both the volume and the size, but the weights are
        // independent of it. The next row shows the reverse: no weights, yet a volume and a size.
        QTest::newRow("zero width") << QStringLiteral("公制") << 12.5 << 11.0 << 60.0 << 0.0 << 50.0 << QStringLiteral("12.5kgs") << QStringLiteral("11kgs")
                                    << QString() << QString();
        QTest::newRow("zero weights") << QStringLiteral("英制") << 0.0 << 0.0 << 24.0 << 16.0 << 20.0 << QString() << QString()
                                      << QStringLiteral("4.444ft") << QStringLiteral("24x16x20in");
        QTest::newRow("nothing") << QStringLiteral("公制") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << QString() << QString() << QString() << QString();
    }
    void catalogueCells()
    {
        QFETCH(QString, metric);
        QFETCH(double, gross);
        QFETCH(double, net);
        QFETCH(double, l);
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(QString, grossText);
        QFETCH(QString, netText);
        QFETCH(QString, volume);
        QFETCH(QString, size);
        const CatalogueCells c = catalogueCellTexts({QStringLiteral("SP1"), metric, gross, net, l, w, h});
        QCOMPARE(c.gross, grossText);
        QCOMPARE(c.net, netText);
        QCOMPARE(c.volume, volume);
        QCOMPARE(c.size, size);
        // The picture text depends on the item number alone, so it is the same in each row, also
        // where the other texts are empty.
        QCOMPARE(c.picture, QStringLiteral("产品图片SP1"));
    }

    // The hub's catalogue list computes those texts for both sides of a row; the letterhead
    // source reads the company whose id it is given, bound.
    void hubSources_data() { kvtest::addDbKinds(); }
    // Fills in the second side of a catalogue row and reads its computed fields, then asks for the
    // letterhead of three company ids.
    void hubSources()
    {
        FIXTURE(f);
        Dataset *list = f->hub->excelcomcategorylist;
        QVERIFY(list->open());
        list->append();
        list->setValue(QStringLiteral("公司货号2"), QStringLiteral("SP9"));
        list->setValue(QStringLiteral("metric2"), QStringLiteral("公制"));
        // Only fields ending in 2 are set. 60 × 40 × 50 cm gives 0.12 m³ on that side, and the
        // volume of side 1 must stay empty, which shows that the sides are computed separately.
        for (auto [field, v] : {std::pair{"外箱长2", 60.0}, std::pair{"外箱宽2", 40.0}, std::pair{"外箱高2", 50.0}, std::pair{"每箱毛重2", 12.5}})
            list->setValue(QString::fromUtf8(field), v);
        QCOMPARE(list->str(QStringLiteral("外箱体积2")), QStringLiteral("0.12cbm"));
        QCOMPARE(list->str(QStringLiteral("毛重2")), QStringLiteral("12.5kgs"));
        QCOMPARE(list->str(QStringLiteral("产品图片2")), QStringLiteral("产品图片SP9"));
        QCOMPARE(list->str(QStringLiteral("外箱体积1")), QString());

        QVERIFY(f->hub->GetExcelCompany(QStringLiteral("01")));
        QCOMPARE(f->hub->ExcelCompany->recordCount(), 1);
        QCOMPARE(f->hub->ExcelCompany->str(QStringLiteral("中文公司名称")), QStringLiteral("本公司"));
        QCOMPARE(f->hub->ExcelCompany->str(QStringLiteral("通讯方式")), QStringLiteral("Tel:0571-1 Fax:0571-2 Email:a@b.c"));
        QVERIFY(f->hub->GetExcelCompany(QStringLiteral("02")));
        QCOMPARE(f->hub->ExcelCompany->str(QStringLiteral("中文公司名称")), QStringLiteral("第二公司"));
        // Company 02 has no contact data; the labels remain and only the values are missing.
        QCOMPARE(f->hub->ExcelCompany->str(QStringLiteral("通讯方式")), QStringLiteral("Tel: Fax: Email:"));
        // As a bound value the whole text is compared with the ids and matches none. Pasted into
        // the statement, the quotes would end the literal and the condition would hold for each
        // company.
        QVERIFY(f->hub->GetExcelCompany(QStringLiteral("01' or '1'='1")));
        QCOMPARE(f->hub->ExcelCompany->recordCount(), 0);
    }

    // ---- texts with quotes, colours, categories ------------------------------------------------

    // A phrase, a category and a colour holding quotes are stored and read back as typed;
    // the colour search takes them, and % and _, literally.
    void quotesRoundTrip_data() { kvtest::addDbKinds(); }
    // Each block adds a text with quotes through one window and reads it back from the database or
    // through a second window. The blocks end the windows, so a reading window cannot simply show
    // what the writing one still held.
    void quotesRoundTrip()
    {
        FIXTURE(f);
        {
            TfrmTerms w(QStringLiteral("价格条款"), dict::clauseTarget(2, QStringLiteral("价格条款")));
            QCOMPARE(w.windowTitle(), QStringLiteral("价格条款编辑"));
            bool saved = false;
            whenShown<DictionaryEditDialog>([&saved](DictionaryEditDialog *d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("编辑价格条款"));
                setEditor(d, "terms", Quoted);
                saved = d->confirm();
            });
            w.addRow();
            QVERIFY(saved);
        }
        QCOMPARE(f->scalar(QStringLiteral("select terms from terms where category=:c"), {{QStringLiteral("c"), QStringLiteral("价格条款")}}).toString(), Quoted);
        {
            // The pick at the end needs a current quotation. The one record in the list is the
            // phrase added above, so pickRow() has no other to choose.
            QVERIFY(f->loadQuotation());
            TfrmTerms w(QStringLiteral("价格条款"), dict::clauseTarget(2, QStringLiteral("价格条款")));
            QCOMPARE(w.setup().dataset->recordCount(), 1);
            QVERIFY(w.pickRow());
            QCOMPARE(f->b("adodtstPrice")->str(QStringLiteral("terms")), Quoted);
            // Without a target the window is for maintenance only, so its pick button is hidden.
            TfrmTerms other(QStringLiteral("付款方式"), nullptr); // another category lists none of them
            QCOMPARE(other.setup().dataset->recordCount(), 0);
            QVERIFY(other.pickButton->isHidden());
        }
        {
            // The top level has no parent, so no commodity is passed and its rows are stored with
            // the parent "0". The window starts an empty level with one row, and that is the row
            // filled in below.
            TfrmCommodityCategory w(dict::CategoryLevel{QStringLiteral("大类"), nullptr}, f->b("adoCommodityCategory4"));
            Dataset *c = f->b("adoCommodityCategory4");
            c->setValue(QStringLiteral("item"), Quoted); // the empty level's first row
            QVERIFY(w.save());
        }
        QCOMPARE(f->scalar(QStringLiteral("select parent from commoditycategory where item=:i"), {{QStringLiteral("i"), Quoted}}).toString(), QStringLiteral("0"));
        QCOMPARE(f->scalar(QStringLiteral("select category from commoditycategory where item=:i"), {{QStringLiteral("i"), Quoted}}).toString(), QStringLiteral("大类"));
        {
            // The colour is finally picked into the commodity, so SP1 has to be loaded before the
            // target is used.
            QVERIFY(f->loadCommodity());
            Dataset *colours = f->b("adodtstColor");
            TfrmColorset w(colours, dict::colourTarget(1));
            QVERIFY(!w.pickButton->isHidden());
            w.addColour();
            colours->setValue(QStringLiteral("colorno"), QStringLiteral("Q'1"));
            colours->setValue(QStringLiteral("color_e"), Quoted);
            w.byEnglish->setChecked(true);
            // A piece from the middle of the stored name, 's "B, typed in the other letter case.
            // It tests the search for parts, for letter case and for both kinds of quotes at once.
            w.searchEdit->setText(QStringLiteral("'S \"b"));
            // The search reads the list again, so the new row has to be saved first; otherwise it
            // would be missing from the result or lost.
            QVERIFY(w.search()); // the new colour was written before searching
            QCOMPARE(colours->recordCount(), 1);
            QCOMPARE(colours->str(QStringLiteral("color_e")), Quoted);
            // Taken literally, this finds "100% COTTON" alone. As a pattern it would return all
            // five colours.
            w.searchEdit->setText(QStringLiteral("%"));
            QVERIFY(w.search());
            QCOMPARE(colours->recordCount(), 1);
            QCOMPARE(colours->str(QStringLiteral("colorno")), QStringLiteral("P%1"));
            // Taken literally, this finds DARK_BLUE. As a pattern for one character it would also
            // match DARKXBLUE and the other names.
            w.searchEdit->setText(QStringLiteral("_"));
            QVERIFY(w.search());
            QCOMPARE(colours->recordCount(), 1);
            QCOMPARE(colours->str(QStringLiteral("colorno")), QStringLiteral("B_2"));
            w.byNumber->setChecked(true);
            w.searchEdit->setText(QStringLiteral("q'"));
            QVERIFY(w.search());
            QCOMPARE(colours->recordCount(), 1);
            // The target takes the English name, not the number that was searched for.
            QVERIFY(w.pickColour());
            QCOMPARE(f->b("adodtstCommodity")->str(QStringLiteral("color")), Quoted);
            // Four seeded colours and the new one. The dataset is shared, so a filter left on it
            // after the pick would hide rows from the window that opens next.
            QCOMPARE(colours->recordCount(), 5); // every colour again for the next user
        }
    }

    // Every table that takes typing: a row added with its button (or an existing cell) typed
    // into through key events on the grid's view — the first key opens the cell, Tab commits
    // and moves on — the window closed, and the row read back from the database.
    void typingIntoGrids_data()
    {
        // One row for each table that is typed into, crossed with both database kinds. `check` is
        // a select that returns a single text, and several columns are joined with ||, which
        // SQLite and PostgreSQL both understand.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("window");     // codetables, colour, mima, category
        QTest::addColumn<QString>("grid");       // a code table's dataset
        QTest::addColumn<QString>("add");        // the button that adds the row; "" types into row `row`
        QTest::addColumn<int>("column");         // the first cell typed into
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("check");      // a select of the typed row
        QTest::addColumn<QString>("expected");
        struct Row {
            const char *name, *window, *grid, *add;
            int column;
            QStringList texts;
            const char *check, *expected;
        };
        // The texts go into neighbouring cells from `column` on. The forecast starts at column 2,
        // because its button fills in year and month itself. The coded price has no add button and
        // types into the existing row of digit 2. The transport table's button is called 增加, not
        // 添加.
        const QList<Row> rows = {
            {"currency", "codetables", "adodtstCurency", "添加", 0, {"999", "XAU", "黄金", "GOLD", "2000", "14000.5"},
             "select name || '/' || name_e from curency where curency='XAU' and usdrate=2000 and rmbrate=14000.5", "黄金/GOLD"},
            {"forward rate", "codetables", "adoYqrate", "添加", 2, {"7.1234"}, "select count(*) from yqrate where usd=7.1234", "1"},
            {"country", "codetables", "adodtstStatename", "添加", 0, {"999", "测试国", "TESTLAND"},
             "select gjmc || '/' || gjmc_e from statename where gjdm='999'", "测试国/TESTLAND"},
            {"unit", "codetables", "adodtstUnit", "添加", 0, {"GROSS", "罗"}, "select unit_c from gunit where unit_e='GROSS'", "罗"},
            {"packing", "codetables", "adodtstPackage", "添加", 0, {"木箱", "WOODEN CASES"},
             "select package_c from package where package_e='WOODEN CASES'", "木箱"},
            {"price unit", "codetables", "adoPrice_unit", "添加", 0, {"罗", "GROSS"}, "select punit_e from price_unit where punit_c='罗'", "GROSS"},
            {"payment", "codetables", "adodtstPay", "添加", 0, {"LC9", "信用证九十天", "L/C 90 DAYS"},
             "select shfsmc || '/' || shfsmc_e from pay where shfsdm='LC9'", "信用证九十天/L/C 90 DAYS"},
            {"trade", "codetables", "adodtstTrade", "添加", 0, {"0199", "试验贸易"}, "select myfsmc from trade where myfsdm='0199'", "试验贸易"},
            {"transport", "codetables", "adoYsfs", "增加", 0, {"BY RAIL", "铁路"}, "select ysfs_c from ysfs where ysfs_e='BY RAIL'", "铁路"},
            {"hs code", "codetables", "adoHsCode", "添加", 0, {"8888.0000", "TOOLS", "工具", "9"},
             "select commodity_c from hscode where hscode='8888.0000' and taxrate=9", "工具"},
            {"colour", "colour", "", "增加颜色", 0, {"G07", "绿", "GREEN"}, "select color_c || '/' || color_e from color where colorno='G07'", "绿/GREEN"},
            {"coded price", "mima", "", "", 1, {"Y"}, "select zimu from mima where digit='2'", "Y"},
            {"category", "category", "", "增加", 0, {"木制玩具"}, "select parent from commoditycategory where item='木制玩具'", "0"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const Row &r : rows) {
                QStringList texts;
                for (const QString &t : r.texts)
                    texts << t;
                // The row name, such as "sqlite hs code", is also used for the name of the
                // optional screenshot.
                QTest::addRow("%s %s", kind, r.name) << QString::fromUtf8(kind) << QString::fromUtf8(r.window) << QString::fromUtf8(r.grid)
                                                      << QString::fromUtf8(r.add) << r.column << texts << QString::fromUtf8(r.check)
                                                      << QString::fromUtf8(r.expected);
            }
    }
    // Opens the window the row names, adds or finds a row, types through real events and closes
    // the window. Nothing is set on the dataset directly, so the path from the key press through
    // the editor to the stored row is tested as a whole.
    void typingIntoGrids()
    {
        QFETCH(QString, window);
        QFETCH(QString, grid);
        QFETCH(QString, add);
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        FIXTURE(f);
        std::unique_ptr<QDialog> w;
        forms::LineGrid *lines = nullptr;
        QPushButton *addButton = nullptr;
        int row = 0;
        // Each branch hands its window to `w`, which deletes it, and leaves behind the grid, the
        // add button if there is one, and the row to type into.
        if (window == QStringLiteral("codetables")) {
            auto *setup = new TfrmSysSetup;
            w.reset(setup);
            lines = setup->gridOf(grid);
            QVERIFY(lines);
            // A grid on a hidden page can take neither a click nor the focus, so its page is
            // brought to the front first.
            showPageOf(setup->pages(), lines);
            addButton = setup->button(grid, add);
        } else if (window == QStringLiteral("colour")) {
            auto *colours = new TfrmColorset(f->b("adodtstColor"), nullptr);
            w.reset(colours);
            lines = colours->grid();
            addButton = colours->addButton;
        } else if (window == QStringLiteral("mima")) {
            auto *mima = new TfrmMima(f->b("adodtstMima"), f->b("adodtstMimaSet"));
            w.reset(mima);
            lines = mima->grid();
            QVERIFY(f->b("adodtstMima")->locate(QStringLiteral("digit"), QStringLiteral("2")));
            // recNo() counts from 0 like the rows of the view, so it can be used for the click as
            // it is.
            row = f->b("adodtstMima")->recNo();
        } else {
            QVERIFY(f->loadCommodity());
            auto *categories = new TfrmCommodityCategory(dict::CategoryLevel{QStringLiteral("大类"), f->b("adodtstCommodity")},
                                                         f->b("adoCommodityCategory4"));
            w.reset(categories);
            lines = categories->grid();
            addButton = categories->addButton;
        }
        w->show();
        w->activateWindow();
        // Key events and the search for the focused editor need an active window; without the wait
        // the first character could be sent too early.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTableView *view = lines->view();
        if (addButton) {
            QTest::mouseClick(addButton, Qt::LeftButton);
            // Asked for after the click, because the button makes the new row the current one.
            row = lines->dataset()->recNo();
        }
        // Only the first cell is clicked. From there Tab carries the typing along the row, so the
        // order of the texts must be that of the columns.
        clickCell(view, row, column);
        for (const QString &text : texts)
            typeCell(view, text);
        // Takes a picture of the filled window when the variable KV_SHOTS is set. The spaces of
        // the row name become hyphens in the file name.
        if (qEnvironmentVariableIsSet("KV_SHOTS"))
            w->grab().save(QStringLiteral("/tmp/typing-%1.png").arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        // The spy is set up before close(), as the signal comes during the call. Closing has to
        // save without a message and finish once before the database is asked.
        QSignalSpy finished(w.get(), &QDialog::finished);
        w->close();
        QCOMPARE(finished.count(), 1);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('|'))));
        QCOMPARE(f->scalar(check).toString(), expected);
    }

    // Rows that "添加" appended and the user left empty are dropped on closing, never written
    // with empty keys; a row with something typed but its key left empty is refused with the
    // row and the field named, and the window stays open.
    // Closing writes the code tables; when that write fails the window says why and asks
    // once: 保存 writes again (the fault gone: written and closed), 不保存 drops the new row
    // and closes, 取消 stays with it.
    void closeAfterFailedWrite_data() { kvtest::addSaveAnswers(); }
    // The data rows give the button to press and what must follow: `saved` says whether the
    // package reaches the database, `open` whether the window stays with its change.
    void closeAfterFailedWrite()
    {
        FIXTURE(f);
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        setSaveQuestionHook({}); // the real question, answered through its buttons
        TfrmSysSetup w;
        forms::LineGrid *packages = w.gridOf(QStringLiteral("adodtstPackage"));
        for (int i = 0; i < w.pages()->count(); ++i)
            if (w.pages()->widget(i)->isAncestorOf(packages))
                w.pages()->setCurrentIndex(i);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.button(QStringLiteral("adodtstPackage"), QStringLiteral("添加")), Qt::LeftButton);
        // Typed through the grid like a user's entry, and the window must know of it as a pending
        // change; without one, closing would have nothing to write and ask nothing.
        kvtest::typeCell(packages, QStringLiteral("package_e"), QStringLiteral("TOTES"));
        QVERIFY(w.hasPendingChanges());

        // Makes inserts into the package table fail until the second call with false. The row
        // itself is valid, so writing it again can succeed.
        QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("package"), QStringLiteral("insert"), true));
        QString asked;
        // Set up before Escape is pressed, since the question blocks. The last argument allows
        // inserts again while the question is open: the first write fails, and a second one, if 保存
        // is chosen, goes through.
        kvtest::answerSaveQuestion(answer, &asked, [&] { QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("package"), QStringLiteral("insert"), false)); });
        QTest::keyClick(&w, Qt::Key_Escape); // closes like the close box
        QCOMPARE(asked, QStringLiteral("代码维护中的修改未能保存。是否再次保存？"));
        // Exactly one message, also after 保存: the second write succeeds and reports nothing.
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.first().contains(QStringLiteral("出错的数据表：")), qPrintable(messages_.first()));
        // Window and change go together: it stays open with the change pending, or it closes with
        // nothing pending, be the row saved or dropped.
        QCOMPARE(w.isVisible(), open);
        QCOMPARE(w.hasPendingChanges(), open);
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from package where package_e='TOTES'")).toInt(), saved ? 1 : 0);
    }

    void emptyRowsOnClose_data() { kvtest::addDbKinds(); }
    // First closes a window in which rows were added and nothing was typed, then one in which a
    // currency has a name but no code.
    void emptyRowsOnClose()
    {
        FIXTURE(f);
        const int currencies = f->scalar(QStringLiteral("select count(*) from curency")).toInt();
        const int codes = f->scalar(QStringLiteral("select count(*) from hscode")).toInt();
        {
            TfrmSysSetup w;
            QSignalSpy finished(&w, &QDialog::finished);
            // Clicks 添加 wherever a table has such a button; pages without a dataset or without the
            // button are passed over. The transport table names its button 增加, so it follows
            // separately.
            for (const codetables::CodeTable &t : w.tables())
                if (QPushButton *b = w.button(t.dataset ? t.dataset->name() : QString(), QStringLiteral("添加")))
                    b->click();
            w.button(QStringLiteral("adoYsfs"), QStringLiteral("增加"))->click();
            static_cast<QDialog &>(w).done(QDialog::Accepted);
            QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('|'))));
            QCOMPARE(finished.count(), 1);
        }
        // The counts are compared with those taken before the window opened, so an empty row that
        // reached either table would show.
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from curency")).toInt(), currencies);
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from hscode")).toInt(), codes);

        TfrmSysSetup w;
        QSignalSpy finished(&w, &QDialog::finished);
        Dataset *currency = w.gridOf(QStringLiteral("adodtstCurency"))->dataset();
        w.button(QStringLiteral("adodtstCurency"), QStringLiteral("添加"))->click();
        currency->setValue(QStringLiteral("name"), QStringLiteral("无代码"));
        answer_ = false; // keep the window open
        static_cast<QDialog &>(w).done(QDialog::Accepted);
        QCOMPARE(finished.count(), 0);
        // The message counts rows from 1 and recNo() from 0, hence the added 1. It also relies on
        // the refused row being left as the current one, so the user finds the cursor where the
        // code is missing.
        QVERIFY2(messages_.last().startsWith(QStringLiteral("第%1行的“货币”不能为空。").arg(currency->recNo() + 1)), qPrintable(messages_.last()));
        QVERIFY(messages_.last().contains(QStringLiteral("出错的数据表：货币")));
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from curency")).toInt(), currencies);
        // Filling in the missing code is enough: the name typed before the refusal is still there
        // and is saved by the second close.
        currency->setValue(QStringLiteral("curency"), QStringLiteral("XAG"));
        static_cast<QDialog &>(w).done(QDialog::Accepted);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(f->scalar(QStringLiteral("select name from curency where curency='XAG'")).toString(), QStringLiteral("无代码"));
    }

    // MakeSort keeps a direction per grid and column: the first click sorts descending.
    void makeSort_data() { kvtest::addDbKinds(); }
    // Tests the rule on its own first, then through header clicks in two colour windows.
    void makeSort()
    {
        FIXTURE(f);
        SortToggle first, second;
        // Column names are compared without case, so COLORNO is the second click on colorno and
        // gives ascending. Another column starts descending, and so does another SortToggle,
        // because the state belongs to the object.
        QCOMPARE(first.next(QStringLiteral("colorno")), Qt::DescendingOrder);
        QCOMPARE(first.next(QStringLiteral("COLORNO")), Qt::AscendingOrder);
        QCOMPARE(first.next(QStringLiteral("color_e")), Qt::DescendingOrder);
        QCOMPARE(first.next(QStringLiteral("colorno")), Qt::DescendingOrder);
        QCOMPARE(second.next(QStringLiteral("colorno")), Qt::DescendingOrder);

        TfrmColorset w(f->b("adodtstColor"), nullptr);
        Dataset *colours = f->b("adodtstColor");
        QHeaderView *header = w.grid()->view()->horizontalHeader();
        // Emits the header's signal directly, which runs the sorting without the window being
        // shown. R01 is the highest of the four numbers, so it comes first in descending order and
        // last in ascending order; the test does not depend on how B_2 and B3 are ordered.
        emit header->sectionClicked(0); // 色号, descending
        colours->first();
        QCOMPARE(colours->str(QStringLiteral("colorno")), QStringLiteral("R01"));
        emit header->sectionClicked(0); // then ascending
        colours->last();
        QCOMPARE(colours->str(QStringLiteral("colorno")), QStringLiteral("R01"));
        emit header->sectionClicked(2); // 英文名称 starts descending
        colours->first();
        QCOMPARE(colours->str(QStringLiteral("color_e")), QStringLiteral("RED"));
        // Works on the same dataset as the first window but has its own grid. Had the direction
        // been kept with the dataset or the column name, this click could have continued the first
        // window's sequence.
        TfrmColorset again(colours, nullptr); // another grid starts descending too
        emit again.grid()->view()->horizontalHeader()->sectionClicked(0);
        colours->first();
        QCOMPARE(colours->str(QStringLiteral("colorno")), QStringLiteral("R01"));
    }

    // The category window takes its level from the opener and says which level is missing.
    void categoryLevels_data() { kvtest::addDbKinds(); }
    // Opens the window for levels whose parent is missing, then for one whose parent is known, and
    // last for the level below a category that has just been entered.
    void categoryLevels()
    {
        FIXTURE(f);
        DbError err;
        QVERIFY(f->loadCommodity());
        Dataset *commodity = f->b("adodtstCommodity");
        Dataset *categories = f->b("adoCommodityCategory4");
        struct Missing { const char *level, *text; };
        // SP1 has a 大类 and nothing below it. Each level needs the one directly above: 子类 asks for
        // the 小类, and 细类 asks for the 子类. The same text appears in the window and as the message
        // when a category is added.
        for (const Missing &m : {Missing{"子类", "请先输入商品小类"}, Missing{"细类", "请先输入商品子类"}}) {
            messages_.clear();
            TfrmCommodityCategory w(dict::CategoryLevel{QString::fromUtf8(m.level), commodity}, categories);
            QCOMPARE(w.parentLabel->text(), QString::fromUtf8(m.text));
            QVERIFY(!w.addCategory());
            QCOMPARE(messages_, QStringList{QString::fromUtf8(m.text)});
        }
        // Neither refused window may have left a row behind in the table.
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from commoditycategory")).toInt(), 0);
        {
            // An empty 小类 under the commodity's 大类 starts with one row, ready for a name.
            TfrmCommodityCategory w(dict::CategoryLevel{QStringLiteral("小类"), commodity}, categories);
            QCOMPARE(categories->recordCount(), 1);
            QCOMPARE(categories->str(QStringLiteral("parent")), QStringLiteral("玩具"));
            QCOMPARE(categories->str(QStringLiteral("category")), QStringLiteral("小类"));
            categories->setValue(QStringLiteral("item"), QStringLiteral("毛绒玩具"));
            // addCategory() appends a second row. It never gets a name, so save() has to leave it
            // out and write just 毛绒玩具; the count of 1 below confirms it.
            QVERIFY(w.addCategory());
            QVERIFY(w.save()); // the second, unnamed row is not written
        }
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from commoditycategory where parent='玩具' and category='小类'")).toInt(), 1);
        // The 小类 is set on the loaded commodity and not saved. The window must read its parent
        // from the current record and not from the database.
        commodity->setValue(QStringLiteral("category1"), QStringLiteral("毛绒玩具"));
        TfrmCommodityCategory w(dict::CategoryLevel{QStringLiteral("子类"), commodity}, categories);
        QCOMPARE(categories->str(QStringLiteral("parent")), QStringLiteral("毛绒玩具"));
    }

    // The coded-price settings: both tables are written together; a failed write is reported,
    // keeps the dialog open and writes neither.
    void codedPriceSettings_data() { kvtest::addDbKinds(); }
    // Changes one value in each table while another user alters the second one. The first OK must
    // write neither table, and after the second table has been read again, the next OK must write
    // both.
    void codedPriceSettings()
    {
        FIXTURE(f);
        auto digitOne = [&f] { return f->scalar(QStringLiteral("select zimu from mima where digit='1'")).toString(); };
        {
            TfrmMima w(f->b("adodtstMima"), f->b("adodtstMimaSet"));
            QSignalSpy finished(&w, &QDialog::finished);
            Dataset *mima = f->b("adodtstMima");
            QVERIFY(mima->locate(QStringLiteral("digit"), QStringLiteral("1")));
            // A valid change to the first table. It could be written on its own, so the stored "B"
            // after the failed OK shows that it was rolled back.
            mima->setValue(QStringLiteral("zimu"), QStringLiteral("Z"));
            w.beforeBox->setChecked(true);
            Db other = kvtest::secondConnection(f->db, QStringLiteral("mimaOther") + QTest::currentDataTag());
            // Makes the settings row stale before OK is pressed, on a column this window's test
            // does not edit. The connection is closed before the click, so it holds nothing that
            // the save would have to wait for.
            QVERIFY(other.exec(QStringLiteral("update mimaset set s1='AB'")));
            other.close();
            w.okButton->click();
            QCOMPARE(finished.count(), 0);
            QCOMPARE(messages_.size(), 1);
            QVERIFY(messages_.first().startsWith(Dataset::conflictText()));
            QCOMPARE(digitOne(), QStringLiteral("B"));
            // The letter is still pending in the dataset, which is why the second OK saves "Z"
            // without it being entered again.
            QVERIFY(mima->hasPendingChanges());
            // Dropping the stale edit and reading the row again gives the save the other user's
            // version to start from. The box has to be ticked again, because its change was among
            // those dropped.
            f->b("adodtstMimaSet")->cancelBatch();
            f->b("adodtstMimaSet")->requery();
            w.beforeBox->setChecked(true);
            w.okButton->click();
            QCOMPARE(finished.count(), 1);
        }
        QCOMPARE(digitOne(), QStringLiteral("Z"));
        // ck1 is where the ticked box is stored; together with the letter "Z" it shows that both
        // tables were written.
        QVERIFY(f->scalar(QStringLiteral("select ck1 from mimaset")).toBool());
    }
};

// Supplies main() with the application object that the windows need. The .moc file has to be
// included below, because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestDictionaries)
#include "test_dictionaries.moc"
