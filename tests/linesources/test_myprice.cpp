// The line-source chooser and the quotation take-over as users meet them: the chooser's
// choices by document kind; the quotation picker's list by kind, reference scope, period and
// number search; and on both databases a quotation taken into an export contract, a purchase
// contract (an inquiry), a shipping document and a sample through the editors' commands,
// written only by the editor's save and undone by its discard.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/export/kind.h"
#include "contracts/purchase/kind.h"
#include "contracts/purchase/purchaseedit.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/pagegrid.h"
#include "forms/picktarget.h"
#include "linesources/datachoice.h"
#include "linesources/install.h"
#include "linesources/myprice.h"
#include "linesources/quotationsource.h"
#include "lists/recordcommands.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/kind.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTabWidget>
#include <QTest>

using namespace kv;
using namespace kv::linesources;

namespace {

using M = QVariantMap;
using kvtest::insert;

// Thin forms of the fixture's helpers for the checks below. Values go in as named parameters, so a
// number such as Q'X needs no escaping; the plain literals in some checks hold no quote.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// Builds a local date-time to the minute. Moments that need seconds, such as 23:59:59 in
// periodQuery(), are put together by hand because this helper leaves the seconds at zero.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Writes one quotation header. The six columns that each test needs are parameters; whatever else
// a test wants, such as terms or currency, comes through `extra` under its column name.
bool addQuotation(const Db &db, const QString &no, const QString &category, const QString &cust, const QString &salesman,
                  const QString &depart, const QDateTime &wdate, const M &extra = {})
{
    M h{{"pricelist_id", no}, {"category", category}, {"cust_id", cust}, {"salesman", salesman}, {"depart", depart}, {"wdate", wdate}};
    // Merged after the fixed columns, so a key of `extra` that repeats one of them replaces its
    // value instead of failing.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    return insert(db, QStringLiteral("price"), h);
}

// Writes one quotation line. It is tied to its header by pricelist_id alone, so the header of the
// same number should be added too or the line belongs to no quotation.
bool addQuotationLine(const Db &db, const QString &no, const M &values)
{
    M v = values;
    // Set last on a copy, so `no` wins over a pricelist_id that the caller may have left in
    // `values`.
    v.insert(QStringLiteral("pricelist_id"), no);
    return insert(db, QStringLiteral("pricelst"), v);
}

// The quotation QA-1 of 张三 for C1 (FOB NINGBO, T/T, USD at 7.1, three price decimals) with
// three lines whose cartons are 2.5, 3.5 and 7.2 (whole: 2, 4 and 7, half to even); the
// quotation QB-EMPTY without lines (CIF); the inquiry IN-1 for the factory F1 with two lines
// and their purchase prices; the quotation Q'X whose number holds a quote; and quotations of
// three salesmen (S-…) for the scope.
const M kTerms{{"terms", "FOB"}, {"payment", "T/T"}, {"curency", "USD"}, {"usdrate", 7.1}, {"prcsize", 3}, {"metric", "英制"},
               {"shipment", "30 DAYS"}, {"loadport", "NINGBO"}, {"destport", "HAMBURG"}};

// Fills each fresh database before a test starts. The conditions are chained, so the first insert
// that fails stops the rest and the function returns false. Many tests count these rows or compare
// whole lists, so a quotation added here can change what a search finds: takeOverThroughWindows()
// needs its search text to match exactly one.
bool fill(const Db &db)
{
    // The permits go to person 002, the same person whose reference rows scope() rewrites. With
    // the narrowest scope that person sees the quotations of 张三, which is why the records the
    // tests edit carry that salesman.
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"购货合同", 15, 12, true, "全部"},
                                                               {"已托运单证", 19, 18, true, "全部"}})
        || !insert(db, QStringLiteral("customer"), {{"cust_id", "C1"}, {"customer", "C1 Trading Ltd"}, {"contactor", "Mr Smith"}, {"brief", "C1"}, {"fenlei", "客户"}})
        || !insert(db, QStringLiteral("customer"), {{"cust_id", "F1"}, {"customer", "宁波工厂"}, {"brief", "F1"}, {"fenlei", "供应商"}}))
        return false;
    // Dated by the clock, so these quotations fall inside the picker's recent days whenever the
    // tests run. The S-… ones below are dated 2020 and show up only when the period is lifted.
    const QDateTime today(QDate::currentDate(), QTime(9, 0));
    // The amounts of QA-1 are MOD times unitprice: 100 × 1.5 = 150, 200 × 2.0 = 400 and 10 × 10.0
    // = 100. contractTotalAfterTakeover() expects their sum, and the two cartons ending in .5 lie
    // on either side of an even number, so plain rounding up would turn 2.5 into 3 and be noticed.
    // Change a value here and those expectations must follow.
    if (!addQuotation(db, QStringLiteral("QA-1"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"), today, kTerms)
        || !addQuotationLine(db, QStringLiteral("QA-1"), {{"item", 1}, {"gsitem", "G1"}, {"gcitem", "F-G1"}, {"khitem", "K-G1"}, {"description", "TEDDY BEAR"},
                                                          {"description_c", "熊"}, {"commodity", "BEAR"}, {"commodity_c", "毛绒熊"}, {"MOD", 100}, {"unit", "PCS"},
                                                          {"unitprice", 1.5}, {"amount", 150}, {"packnum", 2.5}, {"packunit", "CTNS"}, {"qtyctn", 40},
                                                          {"gcprice", 8.0}, {"中文报关品名", "玩具熊"}, {"英文报关品名", "TOY BEAR"}, {"hscode", "9503"},
                                                          {"taxrate", 13}, {"color", "BROWN"}, {"punit", "一"}})
        || !addQuotationLine(db, QStringLiteral("QA-1"), {{"item", 2}, {"gsitem", "G2"}, {"commodity", "DOG"}, {"MOD", 200}, {"unit", "PCS"},
                                                          {"unitprice", 2.0}, {"amount", 400}, {"packnum", 3.5}, {"gcprice", 9.0}, {"punit", "一"}})
        || !addQuotationLine(db, QStringLiteral("QA-1"), {{"item", 3}, {"gsitem", "G3"}, {"commodity", "CAT"}, {"MOD", 10}, {"unit", "PCS"},
                                                          {"unitprice", 10.0}, {"amount", 100}, {"packnum", 7.2}, {"gcprice", 50.0}, {"punit", "一"}})
        || !addQuotation(db, QStringLiteral("QB-EMPTY"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"), today,
                         {{"terms", "CIF"}, {"curency", "EUR"}, {"payment", "L/C"}})
        || !addQuotation(db, QStringLiteral("IN-1"), QStringLiteral("询价"), QStringLiteral("F1"), QStringLiteral("张三"), QStringLiteral("业务一部"), today,
                         {{"curency", "RMB"}, {"payment", "月结"}})
        || !addQuotationLine(db, QStringLiteral("IN-1"), {{"item", 1}, {"gsitem", "G1"}, {"MOD", 1000}, {"unitprice", 8.5}, {"amount", 8500}, {"gcprice", 8.5}})
        || !addQuotationLine(db, QStringLiteral("IN-1"), {{"item", 2}, {"gsitem", "G2"}, {"MOD", 500}, {"unitprice", 6.25}, {"amount", 3125}, {"gcprice", 6.25}})
        || !addQuotation(db, QStringLiteral("Q'X"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"), today, {{"terms", "EXW"}})
        || !addQuotationLine(db, QStringLiteral("Q'X"), {{"item", 1}, {"gsitem", "G'9"}, {"MOD", 5}, {"unitprice", 3.0}, {"amount", 15}}))
        return false;
    // The scope: 张三 and 李四 in 业务一部, 王五 in 业务二部; one inquiry.
    return addQuotation(db, QStringLiteral("S-ZS"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"), at(2020, 1, 1))
        && addQuotation(db, QStringLiteral("S-LS"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("李四"), QStringLiteral("业务一部"), at(2020, 1, 1))
        && addQuotation(db, QStringLiteral("S-WW"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("王五"), QStringLiteral("业务二部"), at(2020, 1, 1))
        && addQuotation(db, QStringLiteral("S-INQ"), QStringLiteral("询价"), QStringLiteral("F1"), QStringLiteral("王五"), QStringLiteral("业务二部"), at(2020, 1, 1));
}

// Opens the windowed environment under the name `var`, with fill() as its data. scope() uses the
// variant that is told the database, because it builds its own rows of databases and cases.
#define MYPRICE_ENV(var) KV_WINDOW_ENV(var, fill)

// An export contract `no` of 张三 for C1 in EUR with five lines (items 1–5, item A1–A5);
// line 1 has a delivery row and production requirements.
QVariant addContract(const Db &db, const QString &no, const QString &type = QStringLiteral("出口合同"), const QString &zt = QStringLiteral("未审批"))
{
    // EUR, DDP, D/P and 公制 all differ from the terms of QA-1 (USD, FOB, T/T, 英制), so a term that
    // was not taken over cannot pass for one that was. A failed insert returns an invalid
    // QVariant, hence the isValid() checks of the callers.
    if (!insert(db, QStringLiteral("contract"), {{"cntr_id", no}, {"cntr_type", type}, {"cust_id", "C1"}, {"salesman", "张三"}, {"depart", "业务一部"},
                                                 {"zt", zt}, {"curency", "EUR"}, {"terms", "DDP"}, {"payment", "D/P"}, {"yjrate", 7.0},
                                                 {"yjusdrate", 7.0}, {"prcsize", 2}, {"paixv", "序号"}, {"metric", "公制"},
                                                 {"delivery", at(2026, 3, 1)}}))
        return {};
    // Five lines of amount 1.0 each add up to 5, the old total that contractTotalAfterTakeover()
    // writes into the header.
    for (int i = 1; i <= 5; ++i)
        if (!insert(db, QStringLiteral("cdetails"), {{"cntr_id", no}, {"item", i}, {"gsitem", QStringLiteral("A%1").arg(i)}, {"quantity", 1},
                                                     {"unitprice", 1.0}, {"amount", 1.0}, {"punit", "一"}}))
            return {};
    // The line's id is not among the inserted values, so it has to be read back before the side
    // rows can point to it.
    const QVariant first = one(db, QStringLiteral("select id from cdetails where cntr_id=:c and item=1"), {{"c", no}});
    // The two side tables refer to the line differently: cntrdelivery through line_id,
    // orderdetails by sharing the line's own id. sideRows() looks them up in the same two ways.
    if (!insert(db, QStringLiteral("cntrdelivery"), {{"cntr_id", no}, {"gsitem", "A1"}, {"line_id", first}})
        || !insert(db, QStringLiteral("orderdetails"), {{"id", first}, {"cntr_id", no}, {"gsitem", "A1"}}))
        return {};
    return first;
}

int sideRows(const Db &db, const QVariant &lineId)
{
    const M p{{"id", lineId}};
    return count(db, QStringLiteral("select count(*) from cntrdelivery where line_id=:id"), p)
         + count(db, QStringLiteral("select count(*) from orderdetails where id=:id"), p);
}

// The lines of a contract as "item:gsitem:quantity:packnum" in line order.
QStringList contractLines(const Db &db, const QString &no)
{
    // Reads the database and not the editor, so before a save it shows the stored lines. A query
    // that fails gives an empty list, which then fails the caller's comparison.
    QStringList out;
    DbError err;
    auto q = db.exec(QStringLiteral("select item, gsitem, quantity, packnum from cdetails where cntr_id=:c order by item"), {{"c", no}}, &err);
    while (q && q->next())
        out << QStringLiteral("%1:%2:%3:%4").arg(q->value(0).toDouble()).arg(q->value(1).toString()).arg(q->value(2).toDouble()).arg(q->value(3).toDouble());
    return out;
}

// Runs `command` and answers the chooser and the picker as a user does: the third choice,
// then the quotation found by a part of its number, clicked, and "导出数据".
void takeOverThroughWindows(const std::function<void()> &command, const QString &search, QString *thirdCaption = nullptr)
{
    // The handler is set up before the command runs, because the command opens the chooser and the
    // chooser has to be answered while it is open. The picker's handler is nested for the same
    // reason: it must be waiting before the chooser's OK button is clicked. A QVERIFY or QCOMPARE
    // that fails in a handler returns from that handler, not from the test that called.
    kvtest::whenModal<TfrmDataChoice>([search, thirdCaption](TfrmDataChoice *chooser) {
        QRadioButton *third = chooser->choiceButton(LineSource::Quotation);
        // Copied out while the chooser exists; the caller reads the caption after the window is
        // done with. The caller's string must outlive command().
        if (thirdCaption)
            *thirdCaption = third->text();
        // Eight pixels in from the left edge lands on the button itself. A radio button takes
        // clicks only on its indicator and label, and the middle of a wide one may lie to the
        // right of both.
        QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(8, third->height() / 2));
        QVERIFY(third->isChecked());
        kvtest::whenModal<TfrmMyPrice>([search](TfrmMyPrice *picker) {
            // The cell's place in the grid is worked out further down, so the window has to be on
            // screen and laid out first.
            QVERIFY(QTest::qWaitForWindowExposed(picker));
            picker->numberEdit()->setText(search);
            // Return starts the search, and exactly one quotation must be left. "qa-1" finds QA-1
            // in spite of the case; "IN-" finds IN-1 but not S-INQ, which has no dash after IN.
            QTest::keyClick(picker->numberEdit(), Qt::Key_Return);
            QCOMPARE(picker->quotations()->recordCount(), 1);
            QTableView *view = picker->quotationGrid()->view();
            // visualRect() answers in the coordinates of the viewport, so the click below goes to
            // the viewport and not to the view.
            const QRect cell = view->visualRect(view->model()->index(0, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(picker->pages()->currentIndex(), 1); // the click shows the lines
            QTest::mouseClick(picker->exportButton(), Qt::LeftButton);
        });
        // Opens the picker, whose handler above is already waiting.
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
    });
    // Starts the whole chain: the command opens the chooser, the chooser opens the picker and the
    // picker exports. The callers check the editor's data straight after this call.
    command();
}

// The editor of the record `no` of kind `code`, opened as the list page opens it.
template <class Editor>
Editor *openEditor(int code, const QString &no)
{
    // The editor is found by module code and record key. The template argument has to fit the
    // code: 4 with the contract editor, 5 with the purchase editor and 18 with the shipping
    // document. The callers check the pointer before using it, and cleanup() closes the editor
    // through its instance().
    lists::RecordRequest r;
    r.moduleCode = code;
    r.key = no;
    return Editor::open(r);
}

// A picker without a target, good for looking at the list but with nothing to export into. Without
// a parent it belongs to the caller, which is why the tests hold it in a unique_ptr. It works on
// the data module's connection, so the environment must be open first.
TfrmMyPrice *pickerFor(int kind, QWidget *parent = nullptr)
{
    return new TfrmMyPrice(dtmdlBusiness->ADOConnection1, nullptr, kind, parent);
}

// The quotation numbers in the picker that begin with `prefix`, sorted. The prefix keeps the other
// rows of fill() out of a comparison; an empty one lets every number through.
QStringList numbersShown(TfrmMyPrice *p, const QString &prefix)
{
    QStringList out;
    Dataset *q = p->quotations();
    for (int r = 0; r < q->recordCount(); ++r) {
        const QString n = q->valueAt(r, q->fieldIndex(QStringLiteral("pricelist_id"))).toString();
        if (n.startsWith(prefix))
            out << n;
    }
    // Sorted by character code, so the expected lists do not depend on the order of the picker:
    // N%1, NX3, N_2, nab, since % comes before X, X before _ and capitals before small letters.
    out.sort();
    return out;
}

} // namespace

// Qt Test runs each slot once for every row of the slot named after it with _data, with init()
// before and cleanup() after each row. The tests share the data module's datasets, the registered
// pickers and the single instance of each editor, so a test that changes one of these must put it
// back or leave it to cleanup().
class TestMyPrice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Done once for the whole run. The pickers registered here are looked up by name when the
        // chooser opens one, so a test that registers others has to install these again.
        installKinds();
        installLineSources();
    }
    void init()
    {
        // The session starts first and the rights are granted in it. An environment opened later
        // signs a person in and may set the flags anew, so a test that depends on a right grants
        // it again, as search() does.
        kvtest::startSession();
        kvtest::grant(Right::xiaoshou);
        kvtest::grant(Right::caigou);
    }
    void cleanup()
    {
        // Runs after a failed test as well, so an editor that a broken check left open does not
        // reach the next row, where open() would meet it.
        kvtest::closeQuietly(contracts::TfrmContractEdit::instance());
        kvtest::closeQuietly(contracts::TfrmPurchaseEdit::instance());
        kvtest::closeQuietly(shipping::TfrmDocument1::instance());
    }

    // ---- the chooser ----------------------------------------------------------------------------

    void choices_data()
    {
        // The pattern in `enabled` is read by position, the same index that choices() turns into a
        // LineSource. For kind 4, "-yy-y-yyy" has positions 1 and 4 switched off: a contract
        // cannot be filled from 出口合同 or 进口合同, and position 6, 外销发票, is off too. Only kinds 5 and
        // 13 name the third choice 询价单; a kind that is not served gets nine dashes.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("enabled"); // one character per choice in the chooser's order
        QTest::addColumn<QString>("third");
        // 出口合同 文本文件 third 进口合同 Excel 外销发票 报价商品列表 出运商品列表 出口合同商品列表
        QTest::newRow("export contract") << 4 << "-yy-y-yyy" << "报价单";
        QTest::newRow("purchase contract") << 5 << "y-y-yy---" << "询价单";
        QTest::newRow("processing contract") << 13 << "y-y-yy---" << "询价单";
        QTest::newRow("import contract") << 6 << "----y----" << "报价单";
        QTest::newRow("sales contract") << 7 << "---yy----" << "报价单";
        QTest::newRow("proforma invoice") << 11 << "--y-y----" << "报价单";
        QTest::newRow("shipping document") << 18 << "y-y-y---y" << "报价单";
        QTest::newRow("shipping document, second") << 19 << "y-y-y---y" << "报价单";
        QTest::newRow("sample") << 40 << "y-y---y-y" << "报价单";
        QTest::newRow("quotation: not served") << 2 << "---------" << "报价单";
    }
    // Builds the chooser for one kind and compares captions and enabled choices without showing
    // it. The target's document can therefore stay empty: nothing is confirmed that would need its
    // number or partner.
    void choices()
    {
        QFETCH(int, kind);
        QFETCH(QString, enabled);
        QFETCH(QString, third);
        auto target = std::make_shared<LineTarget>(kind, nullptr, [] { return LineTarget::Document{}; });
        TfrmDataChoice dlg(target);
        const QStringList captions = {QStringLiteral("出口合同"), QStringLiteral("文本文件"), third, QStringLiteral("进口合同"), QStringLiteral("Excel表格"),
                                      QStringLiteral("外销发票"), QStringLiteral("报价商品列表"), QStringLiteral("出运商品列表"), QStringLiteral("出口合同商品列表")};
        QString shown;
        // The states are gathered into one string and compared after the loop, so a mismatch shows
        // the pattern of all choices at once and not just the first wrong one. No choice may be
        // checked beforehand; the user has to pick one.
        for (int i = 0; i < LineSourceCount; ++i) {
            QRadioButton *b = dlg.choiceButton(LineSource(i));
            QCOMPARE(b->text(), captions.at(i));
            QVERIFY(!b->isChecked());
            shown += b->isEnabled() ? QLatin1Char('y') : QLatin1Char('-');
        }
        QCOMPARE(shown, enabled);
        // One row is enough for the picture; the kinds differ only in which choices are enabled
        // and in the third caption.
        if (kind == 4)
            kvtest::shoot(&dlg, QStringLiteral("datachoice"));
    }

    // "确定" with nothing chosen opens nothing; a missing supplier refuses the export invoices;
    // a window that has not landed says so.
    void chooserRefusals()
    {
        int opened = 0;
        // Both pickers are replaced by ones that only count. They hold `opened` by reference, so
        // they must not outlive this function: the real ones are installed again at its end.
        forms::registerPicker(QStringLiteral("TfrmMyInvoice"), [&opened](QWidget *, forms::PickTargetPtr, const QVariantMap &) { ++opened; });
        forms::registerPicker(QStringLiteral("TfrmMyPrice"), [&opened](QWidget *, forms::PickTargetPtr, const QVariantMap &) { ++opened; });
        QString partner;
        // The target asks for its document through this function whenever it needs it, and
        // `partner` is held by reference. Setting the partner further down therefore changes what
        // the same target answers, as when a user fills in the supplier while the editor is open.
        auto target = std::make_shared<LineTarget>(5, nullptr, [&partner] { return LineTarget::Document{QStringLiteral("P-1"), partner, {}, {}}; });
        kvtest::MessageBoxes boxes;
        {
            // With no choice made, OK closes the chooser as accepted, with no message and no
            // picker.
            TfrmDataChoice dlg(target);
            dlg.show();
            QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(opened, 0);
            QVERIFY(boxes.shown.isEmpty());
        }
        {
            // The partner is still empty here. The chooser refuses, and it also closes: the result
            // is Rejected and the window is gone, so the user fills in the supplier and starts
            // again.
            TfrmDataChoice dlg(target);
            dlg.show();
            dlg.choiceButton(LineSource::ExportInvoice)->click();
            QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
            QCOMPARE(boxes.shown, QStringList{QStringLiteral("请先输入供货厂商.")});
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(!dlg.isVisible());
            QCOMPARE(opened, 0);
        }
        // From here the target reports a supplier, and the same choice that was refused above
        // opens its picker.
        partner = QStringLiteral("F1");
        {
            TfrmDataChoice dlg(target);
            dlg.show();
            dlg.choiceButton(LineSource::ExportInvoice)->click();
            QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
            QCOMPARE(opened, 1);
        }
        // A source whose window is not installed: said, nothing opened, the chooser stays.
        const QList<SourceChoice> choices = sourceChoices(5);
        // Looks among the choices enabled for purchase contracts for one whose picker is not
        // registered. When all of them are registered there is nothing to try and the block is
        // skipped.
        const auto missing = std::find_if(choices.cbegin(), choices.cend(), [](const SourceChoice &c) { return c.enabled && !forms::hasPicker(c.picker); });
        if (missing != choices.cend()) {
            boxes.shown.clear();
            TfrmDataChoice dlg(target);
            dlg.show();
            dlg.choiceButton(missing->source)->click();
            QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
            // One message, and the window remains open, unlike the refusal over the missing
            // supplier: another source can still be chosen at once.
            QCOMPARE(boxes.shown.size(), 1);
            QVERIFY(boxes.shown.first().contains(QStringLiteral("尚未安装")));
            QVERIFY(dlg.isVisible());
        }
        installLineSources(); // the real pickers again
    }

    // ---- the list -----------------------------------------------------------------------------------

    void periods_data()
    {
        // The period is passed as an int because the column types must be known to Qt's type
        // system; periods() casts it back. `days` counts only for RecentDays, though each row has
        // to fill it.
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("until");
        // The whole year: 1 January 00:00 up to (not including) 1 January of the next year.
        QTest::newRow("this year") << int(QuotePeriod::ThisYear) << QDate(2026, 6, 15) << 30 << at(2026, 1, 1) << at(2027, 1, 1);
        QTest::newRow("this year, leap") << int(QuotePeriod::ThisYear) << QDate(2024, 2, 29) << 30 << at(2024, 1, 1) << at(2025, 1, 1);
        // 30 days back from 15 June is 16 May; today counts whole.
        QTest::newRow("recent days") << int(QuotePeriod::RecentDays) << QDate(2026, 6, 15) << 30 << at(2026, 5, 16) << at(2026, 6, 16);
        // Five days back from 3 January 2026 crosses into the old year: 29 December 2025. The
        // upper bound is the start of the day after today, 4 January.
        QTest::newRow("recent days over new year") << int(QuotePeriod::RecentDays) << QDate(2026, 1, 3) << 5 << at(2025, 12, 29) << at(2026, 1, 4);
        // Without a period both bounds are invalid date-times, which stand for no limit.
        QTest::newRow("all") << int(QuotePeriod::All) << QDate(2026, 6, 15) << 30 << QDateTime() << QDateTime();
    }
    void periods()
    {
        QFETCH(int, period);
        QFETCH(QDate, today);
        QFETCH(int, days);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, until);
        // The bounds come from the day passed in and not from the clock, so leap days and the turn
        // of a year can be tried on any date.
        const PeriodBounds b = periodBounds(QuotePeriod(period), today, days);
        QCOMPARE(b.from, from);
        QCOMPARE(b.until, until);
    }

    // The first and last moments of the year are in, the moments either side out, on both
    // databases (dates stored as text on SQLite, as timestamps on the server).
    void periodQuery_data() { kvtest::addDbKinds(); }
    // Runs the list's query without a window. The result is compared unsorted, so the test also
    // holds the query to its order: Y-FIRST before Y-LAST.
    void periodQuery()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        const int y = 2031;
        QVERIFY(addQuotation(db, QStringLiteral("Y-FIRST"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"), at(y, 1, 1)));
        QVERIFY(addQuotation(db, QStringLiteral("Y-LAST"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"),
                             QDateTime(QDate(y, 12, 31), QTime(23, 59, 59))));
        QVERIFY(addQuotation(db, QStringLiteral("Y-BEFORE"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"),
                             QDateTime(QDate(y - 1, 12, 31), QTime(23, 59, 59))));
        QVERIFY(addQuotation(db, QStringLiteral("Y-AFTER"), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"), at(y + 1, 1, 1)));
        QuoteListRequest r;
        // Kind 11 lists quotations whatever the salesman, so the period alone decides which rows
        // come back.
        r.documentKind = 11;
        r.period = QuotePeriod::ThisYear;
        // The day is handed to the request, so the year searched is 2031 whenever the test runs.
        r.today = QDate(y, 7, 1);
        // The query is built for the kind of database it will run on, as text and bound values
        // together; both must go to exec() as a pair. Column 0 is the quotation number.
        const BoundQuery q = quotationListQuery(db.kind(), r);
        DbError err;
        auto rows = db.exec(q.sql, q.params, &err);
        QVERIFY2(rows, qPrintable(err.message + err.cause));
        QStringList shown;
        while (rows->next())
            shown << rows->value(0).toString();
        QCOMPARE(shown, (QStringList{QStringLiteral("Y-FIRST"), QStringLiteral("Y-LAST")}));
    }

    // Kind × the reference scope of ("报价单", its module) → the quotations listed (all periods).
    void scope_data()
    {
        // The rows are written out for both databases here, since each case also needs its kind,
        // reference row and expected list.
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("category"); // the reference row's module; "" = no row
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("expected");
        // The three lists are what each scope lets person 002 see of the S-… quotations:
        // everyone's, those of 业务一部 (李四 and 张三), and those of 张三 alone. They are in the sorted
        // order of numbersShown().
        const QStringList all{QStringLiteral("S-LS"), QStringLiteral("S-WW"), QStringLiteral("S-ZS")};
        const QStringList depart{QStringLiteral("S-LS"), QStringLiteral("S-ZS")};
        const QStringList own{QStringLiteral("S-ZS")};
        for (const char *db : {"sqlite", "postgres"}) {
            // Adds one case under the database's name. Category and scope go through fromUtf8()
            // because they hold Chinese text.
            auto row = [db](const char *name, int kind, const char *category, const char *scope, const QStringList &expected) {
                QTest::addRow("%s: %s", db, name) << QString::fromLatin1(db) << kind << QString::fromUtf8(category) << QString::fromUtf8(scope) << expected;
            };
            row("export, 全部", 4, "出口合同", "全部", all);
            row("export, 本部门", 4, "出口合同", "本部门", depart);
            row("export, 本人", 4, "出口合同", "本人", own);
            // A scope that is none of the three known words falls back to the narrowest one, the
            // person's own quotations, just as a missing row does.
            row("export, other answer", 4, "出口合同", "部分", own);
            row("export, no row", 4, "", "", own);
            // The row counts only under the module of the document being filled: 全部 granted for
            // 单证处理 gives an export contract nothing beyond the person's own quotations.
            row("export, row of another module", 4, "单证处理", "全部", own);
            row("shipping, 本部门", 18, "单证处理", "本部门", depart);
            row("shipping b, no row", 19, "", "", own);
            // Kind 19 reads its scope under 单证处理, the same module as kind 18.
            row("shipping b, 全部", 19, "单证处理", "全部", all);
            // The last two kinds do not consult the reference row. With none stored, kind 11 still
            // lists everything, and kind 5 lists S-INQ although it belongs to 王五 of another
            // department.
            row("proforma: every quotation", 11, "", "", all);
            row("purchase: inquiries", 5, "", "", QStringList{QStringLiteral("S-INQ")});
        }
    }
    void scope()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, category);
        QFETCH(QString, scope);
        QFETCH(QStringList, expected);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const Db &db = env->db;
        // Takes away every reference row of the person first, so that a case without a row really
        // has none and the others have exactly the one inserted below.
        QVERIFY(exec(db, QStringLiteral("delete from reference where person_id='002'")));
        if (!category.isEmpty())
            QVERIFY(insert(db, QStringLiteral("reference"), {{"person_id", "002"}, {"item", "报价单"}, {"category", category}, {"scope", scope}}));
        std::unique_ptr<TfrmMyPrice> p(pickerFor(code));
        // Kind 5 chooses among inquiries, and the title of the window says so.
        QCOMPARE(p->windowTitle(), code == 5 ? QStringLiteral("询价单汇总") : QStringLiteral("报价单汇总"));
        // The S-… quotations are dated 2020 and would not appear among the recent days, so the
        // period is lifted before comparing.
        p->allButton()->click();
        QCOMPARE(numbersShown(p.get(), QStringLiteral("S-")), expected);
    }

    // The number search: bound, % and _ taken literally, any case, no period; the window's
    // first period reads the settings' days.
    void search_data() { kvtest::addDbKinds(); }
    // Drives the number field with the keyboard. Kind 11 is used because it is not cut by scope,
    // so that only the text and the period decide what is listed.
    void search()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        // Each number is there to expose a different mistake. If _ were a wildcard, "n_" would
        // find all four and not only N_2; "NA" finds nab only when case is ignored. All are dated
        // 2019, far outside the recent days.
        for (const char *no : {"N%1", "N_2", "NX3", "nab"})
            QVERIFY(addQuotation(db, QString::fromUtf8(no), QStringLiteral("报价"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("业务一部"), at(2019, 5, 5)));
        // Written before the picker is made, because the picker takes the number of days for its
        // first period, and the caption of that button, from this setting.
        QVERIFY(exec(db, QStringLiteral("update yuqi set mrts=45")));
        kvtest::grant(Right::xiaoshou); // the sign-in set the person's own flags
        std::unique_ptr<TfrmMyPrice> p(pickerFor(11));
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        QCOMPARE(p->recentButton()->text(), QStringLiteral("45内报价单"));
        // The recent days are the period a new picker starts with.
        QVERIFY(p->recentButton()->isChecked());
        QVERIFY(numbersShown(p.get(), QStringLiteral("N")).isEmpty()); // dated 2019
        struct Case {
            const char *text;
            QStringList expected;
        };
        // The quotations date from 2019 while the recent days are still chosen, so a hit also
        // proves that the search pays no heed to the period.
        const Case cases[] = {
            {"%", {QStringLiteral("N%1")}},
            {"_", {QStringLiteral("N_2")}},
            {"n_", {QStringLiteral("N_2")}},
            {"NA", {QStringLiteral("nab")}},
            {"n", {QStringLiteral("N%1"), QStringLiteral("NX3"), QStringLiteral("N_2"), QStringLiteral("nab")}},
            {"'", {QStringLiteral("Q'X")}},
        };
        for (const Case &c : cases) {
            // The field is cleared first, or the text of the case before would stay in front of
            // the new one.
            p->numberEdit()->clear();
            QTest::keyClicks(p->numberEdit(), QString::fromUtf8(c.text));
            QTest::keyClick(p->numberEdit(), Qt::Key_Return);
            QStringList shown = numbersShown(p.get(), QString());
            // Keeps the numbers that begin with N, n or Q. The Q ones stay so that a search that
            // is too wide shows up: were % a wildcard, QA-1, QB-EMPTY and Q'X would join N%1 here.
            shown.removeIf([](const QString &n) { return !n.startsWith(QLatin1Char('N')) && !n.startsWith(QLatin1Char('n')) && !n.startsWith(QLatin1Char('Q')); });
            QStringList expected = c.expected;
            // Put in the same order as numbersShown() returns, so the cases can be written in any
            // order.
            expected.sort();
            QCOMPARE(shown, expected);
        }
        // An empty field searches nothing; "刷新" is the period's list again.
        p->numberEdit()->clear();
        // Return on an empty field must leave Q'X, found by the last case, in the list.
        QTest::keyClick(p->numberEdit(), Qt::Key_Return);
        QCOMPARE(numbersShown(p.get(), QStringLiteral("Q'")).size(), 1);
        // The search for a quote had left QA-1 out. After the refresh it is back, being dated
        // today, while the numbers from 2019 are gone again.
        QTest::mouseClick(p->refreshButton(), Qt::LeftButton);
        QVERIFY(numbersShown(p.get(), QStringLiteral("N")).isEmpty());
        QCOMPARE(numbersShown(p.get(), QStringLiteral("QA-")), QStringList{QStringLiteral("QA-1")});
        kvtest::shoot(p.get(), QStringLiteral("myprice"));
        // Without the sales right the customer and the prices hide.
        kvtest::grant(Right::xiaoshou, false);
        // Made after the right was withdrawn, whereas `p` was made while it was held. The two are
        // compared below.
        std::unique_ptr<TfrmMyPrice> hidden(pickerFor(11));
        // Counts the visible price columns by their titles, so the check does not depend on where
        // the columns stand in the grid.
        const auto pricesShown = [](TfrmMyPrice *w) {
            QTableView *lines = w->lineGrid()->view();
            int n = 0;
            for (int c = 0; c < lines->model()->columnCount(); ++c) {
                const QString title = lines->model()->headerData(c, Qt::Horizontal).toString();
                if ((title == QStringLiteral("单价") || title == QStringLiteral("金额")) && !lines->isColumnHidden(c))
                    ++n;
            }
            return n;
        };
        // The picker opened earlier still shows both 单价 and 金额, although the right is gone by now,
        // and the new one shows neither. The right is thus applied when the window is built, not
        // on every look at it.
        QCOMPARE(pricesShown(p.get()), 2);
        QCOMPARE(pricesShown(hidden.get()), 0);
    }

    // ---- the take-over ------------------------------------------------------------------------

    // Three quotation lines into a five-line export contract: asked, held until the save, then
    // exactly those three numbered as quoted, the terms taken, the old lines' side rows gone.
    void intoExportContract_data() { kvtest::addDbKinds(); }
    // Follows one take-over from the editor's command to the stored rows. The order of the checks
    // matters: first the question, then the editor against the unchanged database, and only after
    // save() the written contract.
    void intoExportContract()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        const QVariant line1 = addContract(db, QStringLiteral("K-TAKE"));
        QVERIFY(line1.isValid());
        kvtest::MessageBoxes boxes;
        auto *ed = openEditor<contracts::TfrmContractEdit>(4, QStringLiteral("K-TAKE"));
        QVERIFY(ed);
        QString third;
        takeOverThroughWindows([ed] { ed->runCommand(int(contracts::ContractCommand::DataChoice)); }, QStringLiteral("qa-1"), &third);
        QCOMPARE(third, QStringLiteral("报价单"));
        // The question names the quotation and the lines replaced.
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().contains(QStringLiteral("QA-1")));
        // Five is the count of the contract's own lines that will go, three the count of QA-1's
        // lines that replace them.
        QVERIFY(boxes.shown.first().contains(QStringLiteral("5行")));
        QVERIFY(boxes.shown.first().contains(QStringLiteral("3行")));
        // Held: the database has the old contract, the editor the new lines.
        QCOMPARE(contractLines(db, QStringLiteral("K-TAKE")).size(), 5);
        // The editor's own lines, which already hold the quotation while the database above still
        // has the old five.
        Dataset *lines = ed->lineGrid()->dataset();
        QCOMPARE(lines->recordCount(), 3);
        // The editor has to know about the change, since nothing but its save will write it.
        QVERIFY(ed->isDirty());
        QVERIFY(ed->save());
        // Cartons whole, half to even: 2.5 → 2, 3.5 → 4, 7.2 → 7.
        QCOMPARE(contractLines(db, QStringLiteral("K-TAKE")),
                 (QStringList{QStringLiteral("1:G1:100:2"), QStringLiteral("2:G2:200:4"), QStringLiteral("3:G3:10:7")}));
        // There were two, one in each side table. Left behind, they would refer to a line that no
        // longer exists.
        QCOMPARE(sideRows(db, line1), 0);
        const M k{{"c", "K-TAKE"}};
        QCOMPARE(one(db, QStringLiteral("select terms from contract where cntr_id=:c"), k).toString(), QStringLiteral("FOB"));
        QCOMPARE(one(db, QStringLiteral("select payment from contract where cntr_id=:c"), k).toString(), QStringLiteral("T/T"));
        QCOMPARE(one(db, QStringLiteral("select curency from contract where cntr_id=:c"), k).toString(), QStringLiteral("USD"));
        // The quotation's usdrate has no column in a contract: skipped.
        QCOMPARE(one(db, QStringLiteral("select destport from contract where cntr_id=:c"), k).toString(), QStringLiteral("HAMBURG"));
        // The contract had 公制 before, so this value can only come from the quotation.
        QCOMPARE(one(db, QStringLiteral("select metric from contract where cntr_id=:c"), k).toString(), QStringLiteral("英制"));
        // Line 1 as the quotation maps it; the expected purchase price from its purchase price.
        const M l1{{"c", "K-TAKE"}};
        DbError err;
        auto q = db.exec(QStringLiteral("select gcitem, khitem, description, description_c, commodity_c, yjcgdj, gcprice, 中文报关品名, hscode, unitprice,"
                                        " amount, qtyctn, color from cdetails where cntr_id=:c and item=1"), l1, &err);
        // Guards the reads below: without a row there would be no values to compare.
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("F-G1"));
        QCOMPARE(q->value(1).toString(), QStringLiteral("K-G1"));
        QCOMPARE(q->value(2).toString(), QStringLiteral("TEDDY BEAR"));
        QCOMPARE(q->value(3).toString(), QStringLiteral("熊"));
        QCOMPARE(q->value(4).toString(), QStringLiteral("毛绒熊"));
        // The quotation's gcprice of 8.0 arrives in yjcgdj. In a purchase contract it goes into
        // gcprice as well, see inquiryIntoPurchase().
        QCOMPARE(q->value(5).toDouble(), 8.0);
        QVERIFY(q->value(6).isNull() || q->value(6).toDouble() == 0.0); // an export contract keeps no purchase price
        QCOMPARE(q->value(7).toString(), QStringLiteral("玩具熊"));
        QCOMPARE(q->value(8).toString(), QStringLiteral("9503"));
        QCOMPARE(q->value(9).toDouble(), 1.5);
        QCOMPARE(q->value(10).toDouble(), 150.0);
        QCOMPARE(q->value(11).toDouble(), 40.0);
        QCOMPARE(q->value(12).toString(), QStringLiteral("BROWN"));
    }

    // The contract's total after a takeover is the total of the lines taken, worked out by
    // hand: 100 × 1.5 + 200 × 2.0 + 10 × 10.0 = 150 + 400 + 100 = 650, in the editor and as
    // saved; a quotation without lines leaves a total of 0, not the old lines' 5.
    void contractTotalAfterTakeover_data() { kvtest::addDbKinds(); }
    // Checks the header's total after two take-overs in a row, the first through the windows and
    // saved, the second straight on the target and discarded.
    void contractTotalAfterTakeover()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("K-TOT")).isValid());
        // addContract() leaves the total unset. Five matches its five lines of 1.0 and can be told
        // apart from both 650 and 0, so a total that was not worked out again would be seen.
        QVERIFY(exec(db, QStringLiteral("update contract set amount=5 where cntr_id='K-TOT'")));
        kvtest::MessageBoxes boxes;
        auto *ed = openEditor<contracts::TfrmContractEdit>(4, QStringLiteral("K-TOT"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        // The contract's header in the data module, the same record the editor shows; its total
        // can be read here before anything is saved.
        Dataset *contract = dtmdlBusiness->dataset(QStringLiteral("adodtstContract"));
        takeOverThroughWindows([ed] { ed->runCommand(int(contracts::ContractCommand::DataChoice)); }, QStringLiteral("qa-1"));
        QCOMPARE(lines->recordCount(), 3);
        QList<double> amounts;
        // Read row by row in the order of the dataset, so the list also shows that the quotation's
        // line order was kept.
        for (int r = 0; r < lines->recordCount(); ++r)
            amounts << lines->valueAt(r, lines->fieldIndex(QStringLiteral("amount"))).toDouble();
        QCOMPARE(amounts, (QList<double>{150.0, 400.0, 100.0}));
        QCOMPARE(contract->num(QStringLiteral("amount")), 650.0);
        QVERIFY(ed->save());
        // The stored header and the sum of the stored lines are read apart from each other; they
        // have to agree with each other as well as with the figure worked out by hand.
        QCOMPARE(one(db, QStringLiteral("select amount from contract where cntr_id='K-TOT'")).toDouble(), 650.0);
        QCOMPARE(one(db, QStringLiteral("select sum(amount) from cdetails where cntr_id='K-TOT'")).toDouble(), 650.0);
        // Every line replaced by none.
        auto target = headerLineTarget(4, contract, lines);
        // Calls the take-over directly, without chooser and picker. It works on the datasets of
        // the open editor, so the editor's discard below can still undo it.
        QVERIFY(takeOverQuotation(db, *target, QStringLiteral("QB-EMPTY")).done);
        QCOMPARE(lines->recordCount(), 0);
        QCOMPARE(contract->num(QStringLiteral("amount")), 0.0);
        ed->discard();
    }

    // A quotation without lines empties the lines and still takes the terms; the discard
    // then restores lines, side rows and header.
    void emptyQuotationAndDiscard_data() { kvtest::addDbKinds(); }
    // Both halves lean on each other: the take-over must change the editor's data in full while
    // leaving the database alone, or the discard would have nothing to go back to.
    void emptyQuotationAndDiscard()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        const QVariant line1 = addContract(db, QStringLiteral("K-DISC"));
        QVERIFY(line1.isValid());
        kvtest::MessageBoxes boxes;
        auto *ed = openEditor<contracts::TfrmContractEdit>(4, QStringLiteral("K-DISC"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        Dataset *contract = dtmdlBusiness->dataset(QStringLiteral("adodtstContract"));
        takeOverThroughWindows([ed] { ed->runCommand(int(contracts::ContractCommand::DataChoice)); }, QStringLiteral("QB-EMPTY"));
        QCOMPARE(lines->recordCount(), 0);
        QCOMPARE(contract->str(QStringLiteral("terms")), QStringLiteral("CIF"));
        QCOMPARE(contract->str(QStringLiteral("curency")), QStringLiteral("EUR"));
        // The editor shows no lines, yet the database still has all five: the deletions are held
        // like any other change.
        QCOMPARE(contractLines(db, QStringLiteral("K-DISC")).size(), 5);
        // Discarded: nothing was written and the editor shows the stored contract again.
        ed->discard();
        QVERIFY(!ed->isDirty());
        QCOMPARE(contractLines(db, QStringLiteral("K-DISC")).size(), 5);
        // The delivery row and the production requirements are still stored. Their removal waits
        // for the save, so a discard has nothing to restore in the database.
        QCOMPARE(sideRows(db, line1), 2);
        QCOMPARE(one(db, QStringLiteral("select terms from contract where cntr_id='K-DISC'")).toString(), QStringLiteral("DDP"));
        QCOMPARE(contract->str(QStringLiteral("terms")), QStringLiteral("DDP"));
        QCOMPARE(lines->recordCount(), 5);
        // Header and lines are asked one by one, besides isDirty(), since a change left pending in
        // either could be written by a later save.
        QVERIFY(!contract->hasPendingChanges());
        QVERIFY(!lines->hasPendingChanges());
    }

    // The target's guard runs before anything is written: an approved contract (switch on) is
    // refused by the editor's command and by the target itself.
    void approvedRefused_data() { kvtest::addDbKinds(); }
    // The refusal is tried at two levels with two messages: the editor's command stops before the
    // chooser, and the target, called directly, stops in its own guard.
    void approvedRefused()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("K-APPR"), QStringLiteral("出口合同"), QStringLiteral("已审批")).isValid());
        // Approval locks a contract only while this switch is on, so the state of the contract
        // alone would not bring about the refusal.
        QVERIFY(exec(db, QStringLiteral("update yuqi set sp=:on"), {{"on", true}}));
        kvtest::MessageBoxes boxes;
        auto *ed = openEditor<contracts::TfrmContractEdit>(4, QStringLiteral("K-APPR"));
        QVERIFY(ed);
        // No handler waits for a chooser here; the command is expected to refuse before it opens
        // one.
        ed->runCommand(int(contracts::ContractCommand::DataChoice));
        QVERIFY(!boxes.shown.isEmpty());
        // The approved contract is read-only: the command says so and opens no chooser.
        QCOMPARE(boxes.shown.last(), QStringLiteral("当前合同是只读的，不能修改。"));
        // The target of the same contract refuses too, before anything changes.
        Dataset *lines = ed->lineGrid()->dataset();
        Dataset *contract = dtmdlBusiness->dataset(QStringLiteral("adodtstContract"));
        auto target = headerLineTarget(4, contract, lines);
        // Goes round the command, as another caller of the target might. The outcome carries the
        // reason, and the checks below find lines and terms untouched.
        const TakeOverOutcome out = takeOverQuotation(db, *target, QStringLiteral("QA-1"));
        QVERIFY(!out.done);
        QCOMPARE(out.message, QStringLiteral("已审批过的资料不能修改。"));
        QCOMPARE(lines->recordCount(), 5);
        QCOMPARE(contract->str(QStringLiteral("terms")), QStringLiteral("DDP"));
        QVERIFY(exec(db, QStringLiteral("update yuqi set sp=:off"), {{"off", false}}));
    }

    // An inquiry into a purchase contract: the chooser reads "询价单", the picker lists
    // inquiries and the lines keep the inquiry's purchase price in gcprice too.
    void inquiryIntoPurchase_data() { kvtest::addDbKinds(); }
    // The same path as for an export contract, with an inquiry in place of a quotation. Kind 5
    // decides both the caption of the third choice and what the picker lists.
    void inquiryIntoPurchase()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("P-TAKE"), QStringLiteral("购货合同")).isValid());
        // addContract() writes the customer C1; a purchase contract needs the factory F1, the
        // partner of inquiry IN-1.
        QVERIFY(exec(db, QStringLiteral("update contract set cust_id='F1' where cntr_id='P-TAKE'")));
        kvtest::MessageBoxes boxes;
        auto *ed = openEditor<contracts::TfrmPurchaseEdit>(5, QStringLiteral("P-TAKE"));
        QVERIFY(ed);
        QString third;
        takeOverThroughWindows([ed] { ed->runCommand(int(contracts::PurchaseCommand::DataChoice)); }, QStringLiteral("IN-"), &third);
        QCOMPARE(third, QStringLiteral("询价单"));
        QVERIFY(ed->save());
        DbError err;
        // gcprice and yjcgdj are read side by side because both take the inquiry's purchase price:
        // 8.5 gives "1:G1:1000:8.5:8.5". An export contract fills only the second of them.
        auto q = db.exec(QStringLiteral("select item, gsitem, quantity, gcprice, yjcgdj from cdetails where cntr_id='P-TAKE' order by item"), {}, &err);
        QStringList got;
        while (q && q->next())
            got << QStringLiteral("%1:%2:%3:%4:%5").arg(q->value(0).toDouble()).arg(q->value(1).toString()).arg(q->value(2).toDouble())
                       .arg(q->value(3).toDouble()).arg(q->value(4).toDouble());
        QCOMPARE(got, (QStringList{QStringLiteral("1:G1:1000:8.5:8.5"), QStringLiteral("2:G2:500:6.25:6.25")}));
        QCOMPARE(one(db, QStringLiteral("select payment from contract where cntr_id='P-TAKE'")).toString(), QStringLiteral("月结"));
    }

    // A shipping document: its own lines replaced (their assortment rows with the save), the
    // document's mapping of names, prices and packing, the header's terms and no commission.
    void intoShippingDocument_data() { kvtest::addDbKinds(); }
    // The take-over into kind 18, whose columns differ from a contract's: `term` for `terms`, and
    // the lines in `details`. The old document has DDP and a commission of 3.0, so both changes
    // can be seen.
    void intoShippingDocument()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        QVERIFY(insert(db, QStringLiteral("document"), {{"invoice_id", "D-TAKE"}, {"salesman", "张三"}, {"depart", "业务一部"}, {"zt", "未审核"},
                                                        {"metric", "公制"}, {"paixv", "序号"}, {"prcsize", 2}, {"commission", 3.0}, {"term", "DDP"},
                                                        {"cust_id", "C1"}, {"totalamt", 0}}));
        // Another document's line with the same number stays.
        for (const char *no : {"D-TAKE", "D-OTHER"})
            QVERIFY(insert(db, QStringLiteral("details"), {{"invoice_id", no}, {"item", 1}, {"gsitem", "OLD"}, {"quantity", 1}}));
        // The assortment row shares the id of the old line, so the id is read back here and kept
        // to look for the row after the save.
        const QVariant oldLine = one(db, QStringLiteral("select id from details where invoice_id='D-TAKE'"));
        QVERIFY(insert(db, QStringLiteral("assort"), {{"id", oldLine}, {"invoice_id", "D-TAKE"}, {"category", "发票"}}));
        kvtest::MessageBoxes boxes;
        auto *ed = openEditor<shipping::TfrmDocument1>(18, QStringLiteral("D-TAKE"));
        QVERIFY(ed);
        takeOverThroughWindows([ed] { ed->runCommand(int(shipping::Command::ImportFromModules)); }, QStringLiteral("QA-1"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from details where invoice_id='D-TAKE'")), 1); // held
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from details where invoice_id='D-TAKE'")), 3);
        // Both documents have a line with item 1. Replacing lines by item number without the
        // document's number would take this one away too.
        QCOMPARE(count(db, QStringLiteral("select count(*) from details where invoice_id='D-OTHER'")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from assort where id=:id"), {{"id", oldLine}}), 0);
        DbError err;
        // The three Chinese names of the quotation change places on the way: 中文报关品名 goes to
        // description_c, description_c to commodity_c, and commodity_c to 中文品名描述. The values 玩具熊,
        // 熊 and 毛绒熊 are all different so that a mix-up shows.
        auto q = db.exec(QStringLiteral("select description_c, commodity_c, 中文品名描述, 客户货号, package, bg_price, unitprice, quantity, yhzt, 英文报关品名,"
                                        " amount from details where invoice_id='D-TAKE' and item=1"), {}, &err);
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("玩具熊"));  // the customs Chinese name
        QCOMPARE(q->value(1).toString(), QStringLiteral("熊"));      // the quotation's Chinese name
        QCOMPARE(q->value(2).toString(), QStringLiteral("毛绒熊"));
        QCOMPARE(q->value(3).toString(), QStringLiteral("K-G1"));
        QCOMPARE(q->value(4).toString(), QStringLiteral("CTNS"));    // the packing unit
        QCOMPARE(q->value(5).toDouble(), 1.5);
        QCOMPARE(q->value(6).toDouble(), 1.5);
        QCOMPARE(q->value(7).toDouble(), 100.0);
        // Not a value of the quotation: the take-over itself gives each new line this state.
        QCOMPARE(q->value(8).toString(), QStringLiteral("待验"));
        QCOMPARE(q->value(9).toString(), QStringLiteral("TOY BEAR"));
        QCOMPARE(q->value(10).toDouble(), 150.0);
        QCOMPARE(one(db, QStringLiteral("select term from document where invoice_id='D-TAKE'")).toString(), QStringLiteral("FOB"));
        // It was 3.0 before; the take-over resets it, as the quotation brings none.
        QCOMPARE(one(db, QStringLiteral("select commission from document where invoice_id='D-TAKE'")).toDouble(), 0.0);
    }

    // A number holding a quote is read and taken by its bound value; an open quotation's
    // datasets in the data module (the quotation editor's) are left as they are.
    void quotedNumberAndOpenQuotation_data() { kvtest::addDbKinds(); }
    // Two concerns in one run: a quote in the number on the whole way from the search to the saved
    // line, and a quotation open elsewhere that must not notice the take-over.
    void quotedNumberAndOpenQuotation()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("K-QUOTE")).isValid());
        // The quotation editor's datasets on QA-1 with an unsaved edit.
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        Dataset *pricelst = dtmdlBusiness->dataset(QStringLiteral("adodtstPricelst"));
        price->setSql(QStringLiteral("select * from price where pricelist_id=:p"));
        price->setParam(QStringLiteral("p"), QStringLiteral("QA-1"));
        QVERIFY(price->open());
        // The lines may already have been opened along with their header; they are opened here
        // only if not.
        QVERIFY(pricelst->isOpen() || pricelst->open());
        price->edit();
        // An unsaved value shows more than a stored one would: were the dataset reopened or
        // pointed at another quotation, this edit would be lost.
        price->setValue(QStringLiteral("terms"), QStringLiteral("EDITED"));
        const QString priceSql = price->sql();
        kvtest::MessageBoxes boxes;
        auto *ed = openEditor<contracts::TfrmContractEdit>(4, QStringLiteral("K-QUOTE"));
        QVERIFY(ed);
        takeOverThroughWindows([ed] { ed->runCommand(int(contracts::ContractCommand::DataChoice)); }, QStringLiteral("Q'"));
        QVERIFY(ed->save());
        // The line of Q'X has no cartons, so the last part is 0.
        QCOMPARE(contractLines(db, QStringLiteral("K-QUOTE")), QStringList{QStringLiteral("1:G'9:5:0")});
        QCOMPARE(one(db, QStringLiteral("select terms from contract where cntr_id='K-QUOTE'")).toString(), QStringLiteral("EXW"));
        // The query text, the record, the unsaved edit and the three lines of QA-1 are all as
        // before, so the take-over read Q'X without using these datasets.
        QCOMPARE(price->sql(), priceSql);
        QCOMPARE(price->str(QStringLiteral("pricelist_id")), QStringLiteral("QA-1"));
        QCOMPARE(price->str(QStringLiteral("terms")), QStringLiteral("EDITED"));
        QCOMPARE(pricelst->recordCount(), 3);
        // Drops the edit, so that nothing stays pending in the data module that the tests share.
        price->cancel();
    }

    // A sample takes the quotation's customer, number and lines (Chinese names swapped) with
    // its save; the making sheets become the quotation's pictures under the sample's number,
    // its own sheets replaced and other samples' left alone; a cancel drops it all.
    void intoSample_data() { kvtest::addDbKinds(); }
    // Works without an editor: the test opens the data module's datasets itself, takes the
    // quotation over through a target and calls the cancel and the save that an editor would call.
    void intoSample()
    {
        MYPRICE_ENV(env);
        const Db &db = env->db;
        QVERIFY(insert(db, QStringLiteral("sample"), {{"bianhao", "SM-1"}, {"salesman", "张三"}, {"depart", "业务一部"}}));
        QVERIFY(insert(db, QStringLiteral("sampledetails"), {{"bianhao", "SM-1"}, {"gsitem", "OLD"}}));
        QVERIFY(insert(db, QStringLiteral("dayang"), {{"bianhao", "SM-1"}, {"gsitem", "OLD"}}));
        QVERIFY(insert(db, QStringLiteral("dayang"), {{"bianhao", "SM-2"}, {"gsitem", "OTHER"}}));
        // A making sheet without a sample number. It must still be there at the end, so the
        // replacement may remove only sheets that carry the sample's own number.
        QVERIFY(insert(db, QStringLiteral("dayang"), {{"bianhao", ""}, {"gsitem", "NONE"}}));
        // Only G1 of the three items has a picture, so the save has to produce exactly one making
        // sheet.
        QVERIFY(insert(db, QStringLiteral("pricephoto"), {{"pricelist_id", "QA-1"}, {"gsitem", "G1"}, {"photo", QByteArray("\xff\xd8 G1 \xff\xd9")}}));
        Dataset *sample = dtmdlBusiness->dataset(QStringLiteral("adodtstSample"));
        Dataset *details = dtmdlBusiness->dataset(QStringLiteral("adodtstSampleDetails"));
        sample->setSql(QStringLiteral("select * from vw_sample where bianhao=:b"));
        sample->setParam(QStringLiteral("b"), QStringLiteral("SM-1"));
        QVERIFY(sample->open());
        QVERIFY(details->isOpen() || details->open());
        // Proves that the lines follow the header: the dataset shows the one line of SM-1.
        QCOMPARE(details->recordCount(), 1);
        auto target = headerLineTarget(40, sample, details);
        // Header and lines together make up the record; the cancel and the save are given the same
        // list, so neither can leave one of the two behind.
        const QList<Dataset *> record{sample, details};

        // Cancelled first: nothing stays.
        QVERIFY(takeOverQuotation(db, *target, QStringLiteral("QA-1")).done);
        QCOMPARE(details->recordCount(), 3);
        // Brings back the one old line and empties the quotation number again. The planned change
        // to the making sheets must go too, which the second take-over and its save then put to
        // the test.
        dtmdlBusiness->cancelRecord(TdtmdlBusiness::Record::Sample, record);
        QCOMPARE(details->recordCount(), 1);
        QVERIFY(sample->str(QStringLiteral("pricelist_id")).isEmpty());

        const TakeOverOutcome out = takeOverQuotation(db, *target, QStringLiteral("QA-1"));
        QVERIFY(out.done);
        QCOMPARE(out.lines, 3);
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where bianhao='SM-1'")), 1); // nothing written yet
        DbError err;
        // Writes header, lines and making sheets. Up to here the database still held the sheet
        // OLD, as the count above shows.
        QVERIFY2(dtmdlBusiness->saveRecord(TdtmdlBusiness::Record::Sample, record, &err), qPrintable(err.message + err.cause));
        QCOMPARE(one(db, QStringLiteral("select pricelist_id from sample where bianhao='SM-1'")).toString(), QStringLiteral("QA-1"));
        QCOMPARE(one(db, QStringLiteral("select cust_id from sample where bianhao='SM-1'")).toString(), QStringLiteral("C1"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from sampledetails where bianhao='SM-1'")), 3);
        // The two Chinese names trade places: the quotation's commodity_c 毛绒熊 lands in
        // description_c, and its description_c 熊 in commodity_c. The factory's item number goes to
        // 工厂货号.
        auto q = db.exec(QStringLiteral("select description_c, commodity_c, 工厂货号 from sampledetails where bianhao='SM-1' and gsitem='G1'"), {}, &err);
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("毛绒熊"));
        QCOMPARE(q->value(1).toString(), QStringLiteral("熊"));
        QCOMPARE(q->value(2).toString(), QStringLiteral("F-G1"));
        // The count for SM-1 was 1 before the save and is 1 after it, so the count alone would
        // prove nothing. Together with this check for G1 it shows that the sheet OLD was replaced
        // and not kept or added to.
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where bianhao='SM-1' and gsitem='G1'")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where bianhao='SM-1'")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where bianhao='SM-2'")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where gsitem='NONE' and bianhao=''")), 1);
    }
};

// Supplies main() with an application object, which the windows need. The include after it brings
// in the code that moc generates for the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestMyPrice)
#include "test_myprice.moc"
