// The list pages on a database: what each document page lists for each view scope with the
// period on and off, the contract pages through ChoiceDataAll with their footers, the partner
// pages and their lists, columns by rights, and the command buttons.
#include "app/install.h"
#include "listfixture.h"

#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "lists/pagedescriptor.h"
#include "lists/pagemenu.h"
#include "lists/thumbnails.h"
#include "forms/messages.h"
#include "shell/pagearea.h"
#include "forms/pagegrid.h"

#include "support/session.h"
#include <QBuffer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace kv::lists;

namespace {

using liststest::context;
using liststest::rightsFor;

// The values of a field over the page's rows, sorted.
QStringList column(Dataset *ds, const QString &field)
{
    QStringList out;
    // The loop below trims each value, so a padded key equals the plain one, and a null or blank
    // value turns into the empty string that the partner tests expect as QString().
    const int f = ds->fieldIndex(field);
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, f).toString().trimmed();
    // keys() sorts its result in the same way, so comparing the two checks which records are there
    // and how many, duplicates included, but not the order the page shows them in.
    out.sort();
    return out;
}

// Builds the expected keys from a short list of suffixes. Suffix 1 gets an apostrophe, so "BJ"
// with "1 2 3" gives BJ1', BJ2 and BJ3. The quote inside a key makes a statement fail if it pastes
// the key into its text instead of binding or escaping it.
QStringList keys(const QString &prefix, const QString &suffixes)
{
    QStringList out;
    // Without SkipEmptyParts an empty suffix list would split into one empty string and yield the
    // bare prefix, such as "BJ". The unknown scope rows need an empty list here.
    for (const QString &s : suffixes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << prefix + (s == QStringLiteral("1") ? QStringLiteral("1'") : s);
    out.sort();
    return out;
}

// True when the grid has a column for the field and the view does not hide it. A field the grid
// lacks also gives false, so a test that means "hidden" has to check separately that the column
// exists, as columnsByRights() does.
bool columnShown(GenericListPage *p, const QString &field)
{
    // The position in the model's column list serves as the view's column number, so both must
    // count the columns in the same order.
    const int c = p->grid()->model()->columns().indexOf(field);
    return c >= 0 && !p->grid()->view()->isColumnHidden(c);
}

} // namespace

// Qt Test runs each private slot as a test, except the set-up and clean-up slots and those ending
// in _data, which fill the table for the slot they are named after. A test runs once per table
// row. KVLISTS_FIXTURE opens a test by providing the fixture as f and the row's database kind as
// kind, so every table needs a "kind" column. Most tests then load a page with a context of
// caption, scope and period and compare its dataset or grid with known records.
class TestListPages : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. What it sets up here holds for the whole run, unlike the
    // session, which init() starts afresh.
    void initTestCase()
    {
        installKinds(); // what New, Edit and the line sources know of each kind

        // Points the configuration folder at a temporary home, so that the run neither reads nor
        // changes the settings of the person who starts it.
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        // Messages are collected instead of shown, since a dialog would wait for a click and stop
        // the run. The second hook answers false whenever it is asked.
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [](const QString &, const QString &) { return false; });
    }
    void cleanupTestCase()
    {
        // The fixture goes first, so that anything it reports while closing still reaches the
        // collecting hook. The hooks are emptied afterwards because the first one holds a pointer
        // to this test object.
        liststest::current().reset();
        setMessageHooks({}, {});
    }
    // Qt Test calls this before every table row, not just once per test. Messages left by one row
    // therefore cannot fail the next, and a level raised by columnsByRights() is back at salesman.
    void init()
    {
        messages_.clear();
        kvtest::startSession({.level = LevelSalesman});
    }

    // What each document page lists for "全部", "本部门" and "本人", with the period on and
    // off: the scope and period reach the database as bound values.
    void documentPages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("marker"); // field that carries the key of the fixture
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("period");
        QTest::addColumn<QString>("listed"); // suffixes of the records listed
        struct Page { const char *caption, *prefix, *marker; };
        // Each caption goes with the key prefix of its records and the field that shows the key.
        // Two pairs of pages share a prefix because they list the same kind of record: FP for the
        // shipped and the settled documents, CK for the export contracts and the business
        // progress.
        const Page pages[] = {
            {"报价单", "BJ", "pricelist_id"}, {"询价单", "XJ", "pricelist_id"}, {"寄样管理", "YP", "bianhao"},
            {"出口合同", "CK", "cntr_id"},    {"购货合同", "GH", "cntr_id"},    {"进口合同", "JK", "cntr_id"},
            {"销售合同", "XS", "cntr_id"},    {"委托加工合同", "WT", "cntr_id"}, {"代理协议", "XY", "cntr_id"},
            {"已托运单证", "FP", "invoice_id"}, {"已结汇单证", "FP", "invoice_id"}, {"进出仓单", "JC", "bianhao"},
            {"收付款登记", "SF", "invoice_id"}, {"成本测算", "CB", "bianhao"},  {"传真", "CZ", "ref"},
            {"用款单", "YK", "bianhao"},      {"业务进程", "CK", "出口合同"},   {"商品资料", "SP", "bianhao"},
        };
        // The five records follow from these rows. Record 1 is the person's own and inside the
        // period, 2 belongs to the department, 3 to someone outside it, and 4 and 5 are the
        // person's own but outside the period. So "本部门" without the period gives 1 2 4 5, and with
        // it 1 2. A scope the pages do not know must list nothing, not everything.
        const struct { const char *name; int scope; bool period; const char *listed; } cases[] = {
            {"全部, period", ScopeAll, true, "1 2 3"},       {"全部", ScopeAll, false, "1 2 3 4 5"},
            {"本部门, period", ScopeDepart, true, "1 2"},    {"本部门", ScopeDepart, false, "1 2 4 5"},
            {"本人, period", ScopeOwn, true, "1"},           {"本人", ScopeOwn, false, "1 4 5"},
            {"unknown scope", ScopeOther, false, ""},
        };
        // Crosses 18 pages with 7 cases on 2 databases, 252 rows in all, so a page added above is
        // at once tested for every scope on both.
        for (const char *kind : {"sqlite", "postgres"})
            for (const Page &p : pages)
                for (const auto &c : cases) {
                    // A copy for this row, because the addition below must not reach the other
                    // pages. For the shipped documents "1 2" becomes "1 2 9", that is FP1', FP2
                    // and FP9. The empty list of the unknown scope has no 1 and stays empty.
                    QString listed = QString::fromUtf8(c.listed);
                    // The unsettled document is listed as shipped wherever record 1 is.
                    if (QString::fromUtf8(p.caption) == QStringLiteral("已托运单证") && listed.contains(QLatin1Char('1')))
                        listed += QStringLiteral(" 9");
                    // The values have to follow in the order of the addColumn calls above, with
                    // matching types, or Qt Test stops the run. The row name holds database, page
                    // and case, which is what a failure report shows.
                    QTest::addRow("%s %s %s", kind, p.caption, c.name)
                        << QString::fromUtf8(kind) << QString::fromUtf8(p.caption) << QString::fromUtf8(p.prefix) << QString::fromUtf8(p.marker) << c.scope << c.period << listed;
                }
    }
    void documentPages()
    {
        // The macro comes before the fetches because the tests work through the fixture it
        // provides, and pages are asked from f by caption.
        KVLISTS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, prefix);
        QFETCH(QString, marker);
        QFETCH(int, scope);
        QFETCH(bool, period);
        QFETCH(QString, listed);
        GenericListPage *p = f->page(caption);
        p->load(context(caption, scope, period));
        // Checked before the rows, so that a statement the database refuses is reported with its
        // own text and not as a puzzling difference between two lists.
        QVERIFY2(p->loadError().isEmpty(), qPrintable(p->loadError()));
        // Loading a page also makes it the session's current module. Code that asks the session
        // for the module depends on this.
        QCOMPARE(session().ModuleCode, p->descriptor().code);
        QCOMPARE(column(p->dataset(), marker), keys(prefix, listed));
        QVERIFY(messages_.isEmpty());
    }

    // The memo page lists the memos of one day (today when it opens) in the person's scope.
    void memoDay_data()
    {
        kvtest::addDbKinds();
    }
    void memoDay()
    {
        KVLISTS_FIXTURE(f);
        GenericListPage *p = f->page(QStringLiteral("备忘录"));
        p->load(context(QStringLiteral("备忘录"), ScopeDepart, true));
        // The day is read after the load because loading is what sets it, as the last load of this
        // test shows.
        QCOMPARE(p->day(), QDate::currentDate());
        QCOMPARE(column(p->dataset(), QStringLiteral("topic")), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
        // Moving to yesterday reads the memos again with the department scope of the load before
        // it, so M4 replaces M1 and M2 instead of joining them.
        p->showDay(QDate::currentDate().addDays(-1));
        QCOMPARE(column(p->dataset(), QStringLiteral("topic")), QStringList{QStringLiteral("M4")});
        // A second load returns the page from yesterday to today: M1 is one of today's memos.
        // Leaving the period off does not widen the list to other days, and the own scope drops
        // M2.
        p->load(context(QStringLiteral("备忘录"), ScopeOwn, false));
        QCOMPARE(column(p->dataset(), QStringLiteral("topic")), QStringList{QStringLiteral("M1")});
    }

    // Partner pages: their kind, the person's scope (service providers too), captions;
    // opening them deletes nothing.
    void partnerPages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("numberCaption");
        QTest::addColumn<QString>("notes"); // caption of the notes column, "" when hidden
        for (const char *kind : {"sqlite", "postgres"}) {
            // The empty QString() stands for the partner without a number. It is listed like the
            // others and sorts first, so it has to come first in the expected list as well.
            QTest::addRow("%s customers all", kind) << QString::fromUtf8(kind) << QStringLiteral("客户信息") << int(ScopeAll)
                << QStringList{QString(), QStringLiteral("C1'"), QStringLiteral("C2"), QStringLiteral("C3")} << QStringLiteral("客户编号") << QStringLiteral("客户说明");
            QTest::addRow("%s important customers own", kind) << QString::fromUtf8(kind) << QStringLiteral("重要客户") << int(ScopeOwn)
                << QStringList{QStringLiteral("C1'")} << QStringLiteral("客户编号") << QStringLiteral("客户说明");
            QTest::addRow("%s big customers department", kind) << QString::fromUtf8(kind) << QStringLiteral("大客户") << int(ScopeDepart)
                << QStringList{QStringLiteral("C2")} << QStringLiteral("客户编号") << QStringLiteral("客户说明");
            QTest::addRow("%s material suppliers", kind) << QString::fromUtf8(kind) << QStringLiteral("材料供应商") << int(ScopeOwn)
                << QStringList{QStringLiteral("S1")} << QStringLiteral("供应商编号") << QStringLiteral("厂商说明");
            QTest::addRow("%s providers all", kind) << QString::fromUtf8(kind) << QStringLiteral("服务商信息") << int(ScopeAll)
                << QStringList{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("F1")} << QStringLiteral("服务商编号") << QString();
            QTest::addRow("%s providers department", kind) << QString::fromUtf8(kind) << QStringLiteral("服务商信息") << int(ScopeDepart)
                << QStringList{QStringLiteral("E1"), QStringLiteral("E2")} << QStringLiteral("服务商编号") << QString();
            QTest::addRow("%s express companies own", kind) << QString::fromUtf8(kind) << QStringLiteral("快件公司") << int(ScopeOwn)
                << QStringList{QStringLiteral("E1")} << QStringLiteral("快件公司编号") << QString();
            // The one forwarder, F1, is outside the person's own scope and, as the department row
            // for all providers shows, outside the department too. The list is empty here and has
            // F1 under "全部", which proves that the scope applies to service providers.
            QTest::addRow("%s forwarders own", kind) << QString::fromUtf8(kind) << QStringLiteral("货代船代") << int(ScopeOwn)
                << QStringList{} << QStringLiteral("货代编号") << QString();
            QTest::addRow("%s forwarders all", kind) << QString::fromUtf8(kind) << QStringLiteral("货代船代") << int(ScopeAll)
                << QStringList{QStringLiteral("F1")} << QStringLiteral("货代编号") << QString();
            // The unknown scope has to give an empty list on partner pages as well. The captions
            // are still compared, so the columns must be set up even when there are no rows.
            QTest::addRow("%s providers unknown scope", kind) << QString::fromUtf8(kind) << QStringLiteral("服务商信息") << int(ScopeOther)
                << QStringList{} << QStringLiteral("服务商编号") << QString();
            QTest::addRow("%s customers unknown scope", kind) << QString::fromUtf8(kind) << QStringLiteral("客户信息") << int(ScopeOther)
                << QStringList{} << QStringLiteral("客户编号") << QStringLiteral("客户说明");
        }
    }
    void partnerPages()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(int, scope);
        QFETCH(QStringList, listed);
        QFETCH(QString, numberCaption);
        QFETCH(QString, notes);
        GenericListPage *p = f->page(caption);
        p->load(context(caption, scope, false));
        // The period is switched off in the load above, since the rows of this table differ by
        // kind of partner and scope only.
        QCOMPARE(column(p->dataset(), QStringLiteral("cust_id")), listed);
        // Looks at the first column, so this checks both the caption for this kind of partner and
        // that the number leads the grid.
        QCOMPARE(p->grid()->model()->headerData(0, Qt::Horizontal).toString(), numberCaption);
        // An empty expected caption means the column must be hidden. The caption itself is
        // compared only when the column shows, and it is taken from the dataset's field.
        QCOMPARE(columnShown(p, QStringLiteral("notes")), !notes.isEmpty());
        if (!notes.isEmpty())
            QCOMPARE(p->dataset()->fieldDef(p->dataset()->fieldIndex(QStringLiteral("notes"))).caption, notes);
        // The partner without a number is still there.
        QCOMPARE(f->db.scalar(QStringLiteral("select count(*) from customer where cust_id=''")).toInt(), 1);
    }

    // The partner list of a page follows the person's reference row for (item, category);
    // without a row the person sees own partners only, also with the view scope "全部".
    void partnerReference_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reference"); // "" for no row
        QTest::addColumn<QStringList>("partners");
        for (const char *kind : {"sqlite", "postgres"}) {
            // Having no row gives the same partners as a row saying "本人": C1' and the partner
            // without a number. The wider lists add C2 for the department and C2 and C3 for "全部".
            QTest::addRow("%s no row", kind) << QString::fromUtf8(kind) << QString() << QStringList{QString(), QStringLiteral("C1'")};
            QTest::addRow("%s 全部", kind) << QString::fromUtf8(kind) << QStringLiteral("全部") << QStringList{QString(), QStringLiteral("C1'"), QStringLiteral("C2"), QStringLiteral("C3")};
            QTest::addRow("%s 本部门", kind) << QString::fromUtf8(kind) << QStringLiteral("本部门") << QStringList{QString(), QStringLiteral("C1'"), QStringLiteral("C2")};
            QTest::addRow("%s 本人", kind) << QString::fromUtf8(kind) << QStringLiteral("本人") << QStringList{QString(), QStringLiteral("C1'")};
        }
    }
    void partnerReference()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(QString, reference);
        QFETCH(QStringList, partners);
        // Clears whatever reference rows this person has before the test writes its own, so the
        // "no row" case really has none and the other cases have exactly one.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from reference where person_id='002'"), {}));
        if (!reference.isEmpty())
            QVERIFY(liststest::insert(f->db, QStringLiteral("reference"), {{QStringLiteral("person_id"), QStringLiteral("002")}, {QStringLiteral("item"), QStringLiteral("客户")},
                                                              {QStringLiteral("category"), QStringLiteral("报价单")}, {QStringLiteral("scope"), reference}}));
        // The row written above has this page's caption as its category, which is how it applies
        // to this page.
        GenericListPage *p = f->page(QStringLiteral("报价单"));
        // The view scope is "全部" in every case, so any difference between the partner lists can
        // come only from the reference row.
        p->load(context(QStringLiteral("报价单"), ScopeAll, false));
        // Loading the page also fills this partner list, which is a dataset of a data module and
        // not of the page. It is therefore found by its name and compared apart from the page's
        // rows.
        QCOMPARE(column(DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstCustomer")), QStringLiteral("cust_id")), partners);
        // Taken away again, so that the wider partner list does not carry over into whatever uses
        // this database next.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from reference where person_id='002'"), {}));
    }

    // Quotations carry the note of their latest follow-up row; each is listed once, also
    // when two rows share the latest date (the one entered last counts).
    void quotationFollowUp_data() { kvtest::addDbKinds(); }
    void quotationFollowUp()
    {
        KVLISTS_FIXTURE(f);
        // Starts without any follow-up rows, so that BJ3 has none and the counts below depend only
        // on the four rows entered here.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from priceatch"), {}));
        const QString q1 = QStringLiteral("BJ1'"), q2 = QStringLiteral("BJ2"), q3 = QStringLiteral("BJ3");
        // BJ1' has two dates, 1 and 5 March, and the later must win. BJ2 has two rows on 7 March,
        // where the date cannot decide and the order of entry must. That order is the order of
        // this list, so the last two entries may not be swapped.
        for (const auto &[key, day, note] : {std::tuple{q1, 1, "初次联系"}, std::tuple{q1, 5, "已寄样"},
                                             std::tuple{q2, 7, "等待确认"}, std::tuple{q2, 7, "客户已确认"}})
            QVERIFY(liststest::insert(f->db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), key}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                              {QStringLiteral("wdate"), QDateTime(QDate(2026, 3, day), QTime(0, 0))},
                                                              {QStringLiteral("checkresult"), QString::fromUtf8(note)}}));
        GenericListPage *p = f->page(QStringLiteral("报价单"));
        p->load(context(QStringLiteral("报价单"), ScopeAll, false));
        Dataset *ds = p->dataset();
        // There are five quotations. Joining every follow-up row would list BJ1' and BJ2 twice and
        // give 7, and joining on the latest date alone would still list BJ2 twice and give 6.
        QCOMPARE(ds->recordCount(), 5);
        QVERIFY(ds->locate(QStringLiteral("pricelist_id"), q1));
        QCOMPARE(ds->str(QStringLiteral("trace")), QStringLiteral("已寄样"));
        // The date has to come from the same follow-up row as the note, here the one of 5 March.
        QCOMPARE(ds->date(QStringLiteral("tracedate")), QDate(2026, 3, 5));
        QVERIFY(ds->locate(QStringLiteral("pricelist_id"), q2));
        QCOMPARE(ds->str(QStringLiteral("trace")), QStringLiteral("客户已确认"));
        QVERIFY(ds->locate(QStringLiteral("pricelist_id"), q3));
        // A quotation without follow-ups must stay in the list with both fields null, so the
        // follow-up may not act as a condition on the quotations.
        QVERIFY(ds->isNull(QStringLiteral("trace")));
        QVERIFY(ds->isNull(QStringLiteral("tracedate")));
    }

    // Partner names on a page come from a lookup set read at start-up: a partner added or
    // renamed since (in this session or by another user) shows at the next load.
    void partnerNamesFollowChanges_data() { kvtest::addDbKinds(); }
    void partnerNamesFollowChanges()
    {
        KVLISTS_FIXTURE(f);
        // Writes a partner straight to the database, past the program's datasets. It stands for a
        // change by another user, which no open dataset can know of until it reads again.
        auto partner = [&](const char *id, const char *brief) {
            return liststest::insert(f->db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("brief"), QString::fromUtf8(brief)},
                                                            {QStringLiteral("customer"), QString::fromUtf8(id) + QStringLiteral(" Ltd")}, {QStringLiteral("fenlei"), QStringLiteral("客户")}});
        };
        QVERIFY(partner("OLD1", "旧名"));
        // BJ3 is pointed at the new partner so that its row can show the name only if the lookup
        // set was read after the insert.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update price set cust_id='OLD1' where pricelist_id='BJ3'"), {}));
        GenericListPage *p = f->page(QStringLiteral("报价单"));
        p->load(context(QStringLiteral("报价单"), ScopeAll, false));
        // The same pointer is used after the second load below, which reads new rows into this
        // dataset and does not replace it.
        Dataset *ds = p->dataset();
        QVERIFY(ds->locate(QStringLiteral("pricelist_id"), QStringLiteral("BJ3")));
        QCOMPARE(ds->str(QStringLiteral("custbrief")), QStringLiteral("旧名"));

        // The second round covers both ways a name can go stale. BJ2 gets a partner that did not
        // exist at the first load, while BJ3 keeps its partner number and only the name behind it
        // changes.
        QVERIFY(partner("NEW1", "新伙伴"));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update price set cust_id='NEW1' where pricelist_id='BJ2'"), {}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update customer set brief='改名' where cust_id='OLD1'"), {}));
        // This load has to read the partner names again as well as the quotations. If it read the
        // quotations alone, BJ2 would find no name for NEW1 and BJ3 would still show the old one.
        p->load(context(QStringLiteral("报价单"), ScopeAll, false));
        QVERIFY(ds->locate(QStringLiteral("pricelist_id"), QStringLiteral("BJ2")));
        QCOMPARE(ds->str(QStringLiteral("custbrief")), QStringLiteral("新伙伴"));
        QVERIFY(ds->locate(QStringLiteral("pricelist_id"), QStringLiteral("BJ3")));
        QCOMPARE(ds->str(QStringLiteral("custbrief")), QStringLiteral("改名"));
    }

    // A page loaded again shows its rows once: the partner lists its columns look names up in
    // are read again first, and each of them used to reset the old rows, and the grid, again.
    void reloadResetsGridOnce_data() { kvtest::addDbKinds(); }
    void reloadResetsGridOnce()
    {
        KVLISTS_FIXTURE(f);
        for (const QString caption : {QStringLiteral("寄样管理"), QStringLiteral("用款单"), QStringLiteral("成本测算")}) {
            GenericListPage *p = f->page(caption);
            // The first load only puts rows on the page and is not counted. The repeated resets
            // concern a page that already has old rows when its lookups are read again.
            p->load(context(caption, ScopeAll, false));
            QVERIFY2(p->loadError().isEmpty(), qPrintable(p->loadError()));
            int resets = 0;
            // Counts the resets of the grid's model, since each of them makes the view lay out and
            // paint again. The connection is made after the first load so that it sees the second
            // one alone.
            const auto counting = connect(p->grid()->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
            p->load(context(caption, ScopeAll, false));
            // The lambda writes to a counter local to this pass of the loop, so it has to be
            // disconnected before the counter goes out of scope.
            disconnect(counting);
            QVERIFY2(p->loadError().isEmpty(), qPrintable(p->loadError()));
            // Closed, opened on the new rows, and the columns set.
            QVERIFY2(resets <= 3, qPrintable(QStringLiteral("%1: %2 resets").arg(caption).arg(resets)));
            QVERIFY(p->dataset()->isOpen());
        }
    }

    // The document module's partner names are read again at every load: before the rows when
    // the page shows names from them (the cost sheets), after the first screen when it does
    // not (the payment applications), so that other windows still see partners added since.
    void partnerNamesReadWhenShown_data() { kvtest::addDbKinds(); }
    void partnerNamesReadWhenShown()
    {
        KVLISTS_FIXTURE(f);
        // The lookup set belongs to the document module and is shared by its pages and windows, so
        // it is found by name. It must already be open here, because the test counts how often it
        // is read again and not its first opening.
        Dataset *names = DataModule::find(QStringLiteral("TdtmdlDocument.adoLookupCustomer"));
        QVERIFY(names && names->isOpen());
        // The number is how many reads must have happened by the time load() returns: 1 for the
        // cost sheets, which show the names, and 0 for the payment applications, which do not.
        for (const auto &[caption, before] : {std::pair{QStringLiteral("成本测算"), 1}, std::pair{QStringLiteral("用款单"), 0}}) {
            GenericListPage *p = f->page(caption);
            p->load(context(caption, ScopeAll, false));
            // Lets the read that the first load may have put off take place now. Otherwise it
            // could arrive after the counter is connected and be taken for one of the second load.
            QCoreApplication::processEvents();
            int reads = 0;
            const auto counting = connect(names, &Dataset::rowsReset, [&reads] { ++reads; });
            p->load(context(caption, ScopeAll, false));
            QVERIFY2(p->loadError().isEmpty(), qPrintable(p->loadError()));
            // No events are processed between the load and this line, so a read that waits for the
            // event loop cannot be counted yet. That tells the two pages apart.
            QCOMPARE(reads, before);
            // Runs the event loop until the count is reached. The cost sheets have their one read
            // already and pass at once, and the payment applications get theirs here.
            QTRY_COMPARE(reads, 1); // after the first screen
            disconnect(counting);
        }
    }

    // The contract pages load through ChoiceDataAll; the export and purchase pages show the
    // cost per dollar of the contracts listed in their footers.
    void contractFooters_data() { kvtest::addDbKinds(); }
    void contractFooters()
    {
        // The figures below give 82500 / 15000 = 5.5 for the actual cost and 82000 / 15000 =
        // 5.4667 for the estimate. Both are sums divided by sums. A plain mean of the two
        // contracts' estimates, 5.6 and 5.2, would give 5.4, so the estimate shows that the
        // contracts are weighted by amount.
        KVLISTS_FIXTURE(f);
        // Two export contracts of 张三 with figures (rates 6.5), the others without.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update contract set amount=0, yjrate=0, yjusdrate=0, ghamt=0, yjamt=0"), {}));
        for (const auto &[key, amount, gh, yj] : {std::tuple{"CK1'", 10000.0, 55000.0, 56000.0}, std::tuple{"CK4", 5000.0, 27500.0, 26000.0}})
            QVERIFY(shelltest::exec(f->db, QStringLiteral("update contract set amount=:a, yjrate=6.5, yjusdrate=6.5, ghamt=:g, yjamt=:y where cntr_id=:k"),
                                    {{QStringLiteral("a"), amount}, {QStringLiteral("g"), gh}, {QStringLiteral("y"), yj}, {QStringLiteral("k"), QString::fromUtf8(key)}}));
        GenericListPage *p = f->page(QStringLiteral("出口合同"));
        // AvgCost is shared by the whole program. It is emptied so that the waiting comparison
        // below cannot be met by a figure left from an earlier page.
        AvgCost = {};
        p->load(context(QStringLiteral("出口合同"), ScopeOwn, false));
        p->grid()->setStatisticsMode(true); // the footer shows
        // The person's own export contracts without the period are CK1', CK4 and CK5. CK5 has only
        // zeros and must not disturb the result.
        QCOMPARE(p->dataset()->recordCount(), 3);
        // Worked out after the first screen.
        QTRY_COMPARE(AvgCost.actual.value_or(-1), 5.5);
        // value_or(-1) turns a missing figure into a plain mismatch, where reading the empty
        // optional directly would be an error.
        QCOMPARE(AvgCost.estimated.value_or(-1), 5.4667);
        QCOMPARE(p->grid()->footerText(QStringLiteral("cost")), QStringLiteral("5.5000"));
        QCOMPARE(p->grid()->footerText(QStringLiteral("yccost")), QStringLiteral("5.4667"));
        // No dollars earned in the department's list of another kind: no figure to show.
        GenericListPage *purchase = f->page(QStringLiteral("购货合同"));
        // The export page has just left 5.5 in the shared figure. Loading the purchase page must
        // clear it, or the footer would show the cost of another page's contracts.
        purchase->load(context(QStringLiteral("购货合同"), ScopeDepart, true));
        purchase->grid()->setStatisticsMode(true);
        QTRY_VERIFY(!AvgCost.actual);
        // With no dollars to divide by, the footer stays blank. A zero would look like a real
        // cost.
        QCOMPARE(purchase->grid()->footerText(QStringLiteral("cost")), QString());
    }

    // Grouping the export contracts by a column reads the page again (a contract's amount
    // changed meanwhile shows) and keeps the row on the contract it stood on.
    void regroupReloads_data() { kvtest::addDbKinds(); }
    void regroupReloads()
    {
        KVLISTS_FIXTURE(f);
        lists::installRegroupReloads();
        GenericListPage *p = f->page(QStringLiteral("出口合同"));
        p->load(context(QStringLiteral("出口合同"), ScopeOwn, false));
        // Stands on a chosen contract before grouping, because grouping may move it to another
        // place. It has to be found again by its key and not by its row number.
        QVERIFY(p->dataset()->locate(QStringLiteral("cntr_id"), QStringLiteral("CK4")));
        // Changes the amount in the database only, so the new figure can reach the page solely by
        // reading again. Regrouping the rows already in memory would keep the old one.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update contract set amount=4321 where cntr_id='CK4'"), {}));
        p->grid()->groupBy(QStringLiteral("cust_id"));
        // The reload installed above answers this signal, so the test sends it itself after
        // grouping from code.
        emit p->grid()->groupingChanged(); // as the drag and the header menu do
        QCOMPARE(p->dataset()->str(QStringLiteral("cntr_id")), QStringLiteral("CK4"));
        QCOMPARE(p->dataset()->num(QStringLiteral("amount")), 4321.0);
    }

    // The business-progress page: stocking and shipping progress of each export contract from
    // its purchase contracts and shipping lines, and the cost estimate from the stocked amount
    // and inland fees against the contract amount net of commission.
    void businessProgress_data() { kvtest::addDbKinds(); }
    void businessProgress()
    {
        KVLISTS_FIXTURE(f);
        // Sets the two figures of the contract that enter the cost estimate: a commission of 2
        // percent and inland fees of 30.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update contract set commission=2, gnfee=30 where cntr_id=:k"), {{QStringLiteral("k"), QStringLiteral("CK1'")}}));
        // A purchase contract counts for an export contract through wxht, which holds the export
        // contract's number. Its line, entered next, brings a quantity of 5 and an amount of 12
        // into the stocked figures.
        QVERIFY(liststest::insert(f->db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("GH1-A")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")}, {QStringLiteral("wxht"), QStringLiteral("CK1'")}}));
        QVERIFY(liststest::insert(f->db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("GH1-A")}, {QStringLiteral("quantity"), 5.0}, {QStringLiteral("amount"), 12.0}}));
        QVERIFY(liststest::insert(f->db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("FP1-A")}, {QStringLiteral("shipment"), QDate(2026, 3, 1)}}));
        // A shipping line names the export contract in order_id, so shipments are gathered by line
        // and not by invoice. This one ships a quantity of 4.
        QVERIFY(liststest::insert(f->db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QStringLiteral("FP1-A")}, {QStringLiteral("order_id"), QStringLiteral("CK1'")}, {QStringLiteral("quantity"), 4.0}, {QStringLiteral("amount"), 10.0}}));
        GenericListPage *p = f->page(QStringLiteral("业务进程"));
        p->load(context(QStringLiteral("业务进程"), ScopeAll, false));
        Dataset *ds = p->dataset();
        QVERIFY(ds->locate(QStringLiteral("出口合同"), QStringLiteral("CK1'")));
        // Progress is a percentage of the contract's quantity. A stocked quantity of 5 gives 50
        // and a shipped quantity of 4 gives 40, so the contract is for 10.
        QCOMPARE(ds->num(QStringLiteral("备货进度")), 50.0);
        QCOMPARE(ds->num(QStringLiteral("出货进度")), 40.0);
        // (12 + 30) / (25 - 2 % of 25) = 42 / 24.5
        QCOMPARE(ds->num(QStringLiteral("成本测算")), 1.71);
        // A contract without purchases or shipments has no progress yet.
        QVERIFY(ds->locate(QStringLiteral("出口合同"), QStringLiteral("CK2")));
        QCOMPARE(ds->num(QStringLiteral("备货进度")), 0.0);
        // The stocked amount stays null although the progress reads 0, so that an absent purchase
        // is not shown as an amount of zero.
        QVERIFY(ds->isNull(QStringLiteral("备货金额")));
    }

    // Columns by the page's price right and the person's display flags.
    void columnsByRights_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("rights"); // p price, c caigou, x xiaoshou, y yingkui, s showjhamt, e executive
        QTest::addColumn<bool>("shown");
        // Many entries come in pairs, one granting what the column needs and one granting other
        // rights without it. The amount of an export contract needs x, for instance, and stays
        // hidden with p and c. An entry hidden with "pcxyse" shows that no right opens that column
        // on that page.
        const struct { const char *caption, *field, *rights; bool shown; } cases[] = {
            {"报价单", "yccost", "y", true},           {"报价单", "yccost", "pe", false},
            {"询价单", "yccost", "py", false},          {"询价单", "客户类型", "pcxyse", false},
            {"出口合同", "cost", "e", true},            {"出口合同", "cost", "pcxs", false},
            {"出口合同", "amount", "x", true},          {"出口合同", "amount", "pc", false},
            {"出口合同", "buyer", "pcxyse", false},     {"购货合同", "amount", "c", true},
            {"购货合同", "amount", "px", false},        {"购货合同", "wxht", "", true},
            {"进口合同", "amount", "p", true},          {"进口合同", "amount", "cxys", false},
            {"进口合同", "cost", "pcxyse", false},      {"已托运单证", "usdamt", "pxs", true},
            {"已托运单证", "usdamt", "px", false},      {"已托运单证", "curency", "x", false},
            {"已托运单证", "profit", "y", true},        {"成本测算", "netamount", "p", true},
            {"成本测算", "netamount", "cxys", false},   {"成本测算", "yjtax", "p", false},
            {"用款单", "amount", "p", true},            {"用款单", "amount", "", false},
            {"业务进程", "合同金额", "s", true},        {"业务进程", "合同金额", "p", false},
            {"业务进程", "备货金额", "p", true},        {"商品资料", "rmbprice", "c", true},
            {"商品资料", "rmbprice", "px", false},      {"商品资料", "usdprice", "x", true},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s %s [%s]", kind, c.caption, c.field, c.rights)
                    << QString::fromUtf8(kind) << QString::fromUtf8(c.caption) << QString::fromUtf8(c.field) << QString::fromUtf8(c.rights) << c.shown;
    }
    void columnsByRights()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(QString, rights);
        QFETCH(bool, shown);
        // Each right is set to true or false explicitly, so a table row has exactly the rights of
        // its letters, whatever the session started with.
        kvtest::grant(Right::caigou, rights.contains(QLatin1Char('c')));
        kvtest::grant(Right::xiaoshou, rights.contains(QLatin1Char('x')));
        kvtest::grant(Right::yingkui, rights.contains(QLatin1Char('y')));
        kvtest::grant(Right::showjhamt, rights.contains(QLatin1Char('s')));
        // The executive letter is a level of the person and not a right, so it is set in the
        // session directly.
        session().CurrentUserLevel = rights.contains(QLatin1Char('e')) ? LevelGeneralManager : LevelSalesman;
        GenericListPage *p = f->page(caption);
        // The price right belongs to the page and travels in its context. The person's rights and
        // level have to be in place before this load, which decides the columns.
        p->load(context(caption, ScopeAll, true, rights.contains(QLatin1Char('p'))));
        // Makes sure the grid knows the field. Without this, a misspelled or missing field would
        // pass every "hidden" case, since columnShown() returns false for it too.
        QVERIFY(p->grid()->model()->columns().contains(field));
        QCOMPARE(columnShown(p, field), shown);
    }

    // The page tool bar follows the page: rows, then the page's fixed settings. On an empty
    // list only 新建 and 查找 can be used (and only where the page offers them).
    void buttons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("enabled");
        // The unknown scope is used here as the simple way to an empty list, because it lists
        // nothing on any of these pages. The names are in the order of the tool bar, which the
        // comparison keeps.
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s export contracts with rows", kind) << QString::fromUtf8(kind) << QStringLiteral("出口合同") << int(ScopeOwn)
                << QStringLiteral("新建 编辑 查找 打印 邮件 WORD PDF 备货 履约 新建模版");
            QTest::addRow("%s export contracts empty", kind) << QString::fromUtf8(kind) << QStringLiteral("出口合同") << int(ScopeOther) << QStringLiteral("新建 查找");
            QTest::addRow("%s business progress with rows", kind) << QString::fromUtf8(kind) << QStringLiteral("业务进程") << int(ScopeOwn)
                << QStringLiteral("编辑 查找 打印 备货 履约 新建模版");
            QTest::addRow("%s business progress empty", kind) << QString::fromUtf8(kind) << QStringLiteral("业务进程") << int(ScopeOther) << QStringLiteral("查找");
            QTest::addRow("%s customers with rows", kind) << QString::fromUtf8(kind) << QStringLiteral("客户信息") << int(ScopeOwn)
                << QStringLiteral("新建 编辑 查找 打印 WORD PDF 新建模版");
            QTest::addRow("%s customers empty", kind) << QString::fromUtf8(kind) << QStringLiteral("客户信息") << int(ScopeOther) << QStringLiteral("新建 查找");
            QTest::addRow("%s memos", kind) << QString::fromUtf8(kind) << QStringLiteral("备忘录") << int(ScopeAll) << QStringLiteral("新建 编辑 新建模版");
        }
    }
    void buttons()
    {
        KVLISTS_FIXTURE(f);
        QFETCH(QString, caption);
        QFETCH(int, scope);
        QFETCH(QString, enabled);
        PageArea area;
        // The pages have to be registered before the area is asked for one, since it finds them by
        // caption. The page comes from the area this time, because the tool bar under test belongs
        // to the area.
        registerListPages();
        ListPage *p = area.showPage(caption);
        QVERIFY(p);
        p->load(context(caption, scope, true));
        // Collects the texts of the enabled buttons in tool bar order. Joined into one string,
        // they show a missing, an extra and a misplaced command alike.
        QStringList on;
        for (QPushButton *b : std::as_const(area.commandButtons))
            if (b->isEnabled())
                on << b->text();
        QCOMPARE(on.join(QLatin1Char(' ')), enabled);
        // A caption without a page shows the placeholder, with every command off.
        area.showPage(QStringLiteral("没有这一页"));
        // The area showed a page with enabled commands just before, so this also checks that none
        // of them stays usable once there is no page to act on.
        QVERIFY(area.showsPlaceholder());
        for (QPushButton *b : std::as_const(area.commandButtons))
            QVERIFY(!b->isEnabled());
    }

    // Thumbnails are read for the rows painted, all together, and only once.
    void thumbnails_data() { kvtest::addDbKinds(); }
    void thumbnails()
    {
        KVLISTS_FIXTURE(f);
        // The picture is made in memory and needs no file. The buffer is not opened here: Qt opens
        // it for writing while saving, and the PNG bytes end up in the array.
        QImage img(32, 24, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        img.save(&buf, "PNG");
        // Leaves one photo in the table, that of SP1', whose key has an apostrophe, so the read by
        // key is tried with a quote as well.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from photo"), {}));
        QVERIFY(liststest::insert(f->db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("SP1'")}, {QStringLiteral("smallphoto"), png}}));
        // The switch for pictures sits in a table that the document module keeps open. Changing
        // the table is not enough: the module's dataset must be read again, and before the page
        // loads.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update yuqi set showpicture=:on"), {{QStringLiteral("on"), true}}));
        QVERIFY(f->document->adodtstYuqi->requery());
        GenericListPage *p = f->page(QStringLiteral("商品资料"));
        p->load(context(QStringLiteral("商品资料"), ScopeAll, false));
        QVERIFY(p->descriptor().thumbnails);
        QVERIFY(p->thumbnails());
        QCOMPARE(p->thumbnails()->fetchedCount(), 0); // nothing read before a row is painted
        QTableView *view = p->grid()->view();
        f->host->show();
        view->resize(800, 400);
        QCoreApplication::processEvents();
        // Grabbing the viewport makes the view paint its rows, and painting is what asks for
        // thumbnails. The host is shown and the view given a size first, so that there are rows
        // inside the visible area.
        view->viewport()->grab();
        // Carries out the waiting request now, so the test need not wait for the page to get round
        // to it by itself.
        p->thumbnails()->fetchPending();
        QCOMPARE(p->thumbnails()->fetchedCount(), 1);
        // The second painting asks for the same rows. The count must stay at 1, which shows that
        // what was read is kept and also that rows without a photo are not asked for again.
        view->viewport()->grab();
        p->thumbnails()->fetchPending();
        QCOMPARE(p->thumbnails()->fetchedCount(), 1);
        f->host->hide();
        // Puts the switch back and has the module read it again, because later pages on this
        // database would otherwise load with thumbnails on.
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update yuqi set showpicture=:on"), {{QStringLiteral("on"), false}}));
        QVERIFY(f->document->adodtstYuqi->requery());
    }

    // Offscreen pictures of a few pages (written when KV_GRAB names a folder).
    void grab_data() { kvtest::addDbKinds(); }
    void grab()
    {
        KVLISTS_FIXTURE(f);
        const QString folder = qEnvironmentVariable("KV_GRAB");
        // Pictures are wanted from one database only, as both kinds would write the same file
        // names. The folder must already exist, since saving a picture does not create it.
        if (folder.isEmpty() || kind != QStringLiteral("sqlite"))
            QSKIP("KV_GRAB is not set");
        // Turns on every right of the person, so that the pictures are not missing columns that a
        // salesman may not see.
        session().PersonRights.fill(true);
        PageArea area;
        area.resize(1100, 560);
        registerListPages();
        for (const char *caption : {"报价单", "出口合同", "客户信息", "备忘录", "业务进程"}) {
            ListPage *p = area.showPage(QString::fromUtf8(caption));
            p->load(context(QString::fromUtf8(caption), ScopeAll, false));
            area.setTitle(p->pageTitle());
            area.show();
            QCoreApplication::processEvents();
            area.grab().save(folder + QStringLiteral("/list_") + QString::fromUtf8(caption) + QStringLiteral(".png"));
        }
        // The catalogue with thumbnails.
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buf(&png);
        img.save(&buf, "PNG");
        QVERIFY(shelltest::exec(f->db, QStringLiteral("delete from photo"), {}));
        QVERIFY(liststest::insert(f->db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("SP2")}, {QStringLiteral("smallphoto"), png}}));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update yuqi set showpicture=:on"), {{QStringLiteral("on"), true}}));
        QVERIFY(f->document->adodtstYuqi->requery());
        // The area returns the general page type, while the thumbnails belong to GenericListPage.
        // The cast holds because this caption is one of the generic list pages.
        auto *p = static_cast<GenericListPage *>(area.showPage(QStringLiteral("商品资料")));
        p->load(context(QStringLiteral("商品资料"), ScopeAll, false));
        area.setTitle(p->pageTitle());
        QCoreApplication::processEvents();
        // The first grab is thrown away. It paints the rows so that their thumbnails are asked
        // for, the next line reads them, and only the second grab has them in the picture.
        area.grab();
        p->thumbnails()->fetchPending();
        area.grab().save(folder + QStringLiteral("/list_商品资料.png"));
        QVERIFY(shelltest::exec(f->db, QStringLiteral("update yuqi set showpicture=:on"), {{QStringLiteral("on"), false}}));
        QVERIFY(f->document->adodtstYuqi->requery());
    }

    // The menu items a subsystem registers follow the current row (shown, enabled, the reason
    // as tooltip); a click hands its handler the clicked column's field; a registered double
    // click replaces editing and an empty one does nothing.
    void menuRulesAndGridEvents_data() { kvtest::addDbKinds(); }
    void menuRulesAndGridEvents()
    {
        KVLISTS_FIXTURE(f);
        const QString caption = QStringLiteral("代理协议");
        // Menu items and grid events are registered under the page's number, so it is looked up
        // from the caption. The -1 remains if no page has that caption and is caught below.
        int code = -1;
        for (const PageDescriptor *d : pageDescriptors())
            if (d->caption == caption)
                code = d->code;
        QVERIFY(code >= 0);
        // Makes a rule that holds while the current row is the contract with the given key. The
        // rule keeps only the pointer, which is fine for the string literals passed here.
        auto keyIs = [](const char *key) {
            return [key](GenericListPage *p) { return p->dataset()->str(QStringLiteral("cntr_id")) == QString::fromUtf8(key); };
        };
        int confirmed = 0;
        // The three items cover the cases of a rule: one hidden on XY2, one shown only on XY2, and
        // one that is always shown but enabled only on XY3. An item without a shown or enabled
        // rule is simply shown or enabled.
        registerPageMenuItem(code, {.caption = QStringLiteral("确认"), .run = [&](GenericListPage *) { ++confirmed; },
                                    .shown = [](GenericListPage *p) { return p->dataset()->str(QStringLiteral("cntr_id")) != QStringLiteral("XY2"); }});
        registerPageMenuItem(code, {.caption = QStringLiteral("撤消确认"), .shown = keyIs("XY2")});
        registerPageMenuItem(code, {.caption = QStringLiteral("导出"), .enabled = keyIs("XY3"), .disabledTip = QStringLiteral("只能导出XY3")});
        QStringList clicks;
        registerGridEvent(code, GridEvent::Click, [&](GenericListPage *p, const QString &field) {
            clicks << p->dataset()->str(QStringLiteral("cntr_id")) + QLatin1Char(':') + field;
        });
        // The word "double" in front tells these entries from those of a single click, since both
        // handlers write to the same list.
        registerGridEvent(code, GridEvent::DoubleClick, [&](GenericListPage *p, const QString &) {
            clicks << QStringLiteral("double ") + p->dataset()->str(QStringLiteral("cntr_id"));
        });

        GenericListPage page(caption); // built after the registrations, as the program's pages are
        GenericListPage *p = &page;
        p->load(context(caption, ScopeAll, false));
        QTableView *view = p->grid()->view();
        p->resize(1000, 500);
        p->show();
        // The positions of cells are known only once the window has been laid out and shown, and
        // the clicks below rely on them.
        QVERIFY(QTest::qWaitForWindowExposed(p));
        // Finds a menu item among the view's actions by its text, or returns null. All three are
        // checked before the first use, so that a missing item fails the test and does not crash
        // it.
        auto action = [&](const QString &text) -> QAction * {
            for (QAction *a : view->actions())
                if (a->text() == text)
                    return a;
            return nullptr;
        };
        // Returns the middle of a cell in viewport coordinates, which is what the simulated clicks
        // expect. It also moves the dataset to that row, so a caller that wants to start from
        // another row has to move away afterwards.
        auto cell = [&](const QString &key, const QString &field) {
            const int row = p->dataset()->fieldIndex(QStringLiteral("cntr_id")) >= 0 && p->dataset()->locate(QStringLiteral("cntr_id"), key) ? p->dataset()->recNo() : -1;
            return view->visualRect(view->model()->index(row, p->grid()->model()->columns().indexOf(field))).center();
        };
        QVERIFY(action(QStringLiteral("确认")) && action(QStringLiteral("撤消确认")) && action(QStringLiteral("导出")));

        const struct { const char *key; bool confirm, undo, exportable; } rows[] = {
            {"XY2", false, true, false}, {"XY3", true, false, true}, {"XY1'", true, false, false}};
        for (const auto &r : rows) {
            const QString key = QString::fromUtf8(r.key);
            // Taken before the dataset moves to XY5, because finding the cell makes its row the
            // current one.
            const QPoint at = cell(key, QStringLiteral("customer"));
            // With XY5 current, the click has to change the row by itself, and the menu rules have
            // to be worked out for the row clicked and not for the one before.
            QVERIFY(p->dataset()->locate(QStringLiteral("cntr_id"), QStringLiteral("XY5"))); // start elsewhere
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(p->dataset()->str(QStringLiteral("cntr_id")), key);
            // The entry is removed as it is read, so each pass sees the click it made and not one
            // from the pass before.
            QCOMPARE(clicks.takeLast(), key + QStringLiteral(":customer"));
            QCOMPARE(action(QStringLiteral("确认"))->isVisible(), r.confirm);
            QCOMPARE(action(QStringLiteral("撤消确认"))->isVisible(), r.undo);
            QCOMPARE(action(QStringLiteral("导出"))->isEnabled(), r.exportable);
            // Once the item is enabled, the reason has to disappear again. The tooltip is then the
            // item's text, which is Qt's default for an action without one of its own.
            QCOMPARE(action(QStringLiteral("导出"))->toolTip(), r.exportable ? QStringLiteral("导出") : QStringLiteral("只能导出XY3"));
        }
        // The last row clicked was XY1', on which this item is visible, so triggering it must run
        // its handler exactly once.
        action(QStringLiteral("确认"))->trigger();
        QCOMPARE(confirmed, 1);

        // A double click is the second click on the row (the first one clicks it).
        const QPoint xy3 = cell(QStringLiteral("XY3"), QStringLiteral("cntr_id"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, xy3);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, xy3);
        QCOMPARE(clicks.last(), QStringLiteral("double XY3"));
        // Nothing on a double click: no editor is asked for.
        registerGridEvent(code, GridEvent::DoubleClick, {});
        clicks.clear();
        messages_.clear();
        // Counts the visible windows of the program. Comparing the count before and after the
        // double click shows an editor of any kind, without having to know which window it would
        // be.
        auto windows = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += w->isVisible();
            return n;
        };
        const int shown = windows();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, xy3);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, xy3);
        QVERIFY(!clicks.contains(QStringLiteral("double XY3")));
        // The single click still reaches its own handler, so the empty registration silences the
        // double click alone.
        QVERIFY(clicks.contains(QStringLiteral("XY3:cntr_id")));
        QVERIFY(messages_.isEmpty());
        QCOMPARE(windows(), shown);
        // Completes the check above: no dialog may be waiting for an answer, just as no message
        // may have been collected.
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    // Filled by the hook from initTestCase() and emptied by init() and within the last test. Tests
    // that expect a silent page check that it is empty.
    QStringList messages_;
};

// Starts the tests with an application object, which the widgets need. The generated file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestListPages)
#include "test_listpages.moc"
