// The inquiry editor: the quotation window configured by the inquiry kind. One table over
// both kinds (captions, header fields, columns and buttons, commands, figures), the price
// rule of each kind, the inquiry's command refusals, and an inquiry on both databases: made
// by the number dialog, edited, saved and deleted; its partner list, metric stamp, Chinese
// port names and the unit-price format.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/numbering.h"
#include "data/rights.h"
#include "forms/form.h"
#include "forms/picktarget.h"
#include "lists/recordcommands.h"
#include "quotations/followup/followuppage.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/quotation/quotationlogic.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::quotations;
using forms::GuardContext;

namespace {

using kvtest::closeQuietly;
using kvtest::countOf;
// Runs a query and returns its first value. `p` holds the bound names, so a key with a quote in
// it, such as the one in newSaveDelete, never enters the SQL text.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

// 张三 (002) may change every quotation and inquiry. Factories F1 (张三's) and F2 (赵六's),
// customer C1; commodity G1; the loading port 宁波 (NINGBO).
bool fill(const Db &db)
{
    using kvtest::insert;
    // Persons go in before their permits. Each failed step ends fill with false, so no test runs
    // on half-seeded data.
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}, {"询价单", 10, 8, true, "全部"}}))
        return false;
    // The id doubles as brief name and, with 工厂 appended, as full name, even for the customer C1.
    // What sets the rows apart is fenlei (supplier or customer) and the salesman. The lookup check
    // in windowByKind rests on both: C1 is found for quotations and F1 for inquiries, while 赵六's
    // F2 is not offered.
    const auto partner = [&](const char *id, const char *fenlei, const char *salesman) {
        return insert(db, QStringLiteral("customer"),
                      {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("customer"), QString::fromUtf8(id) + QStringLiteral("工厂")},
                       {QStringLiteral("brief"), QString::fromUtf8(id)}, {QStringLiteral("fenlei"), QString::fromUtf8(fenlei)},
                       {QStringLiteral("catrgory"), QStringLiteral("国外客户")}, {QStringLiteral("leixing"), QStringLiteral("大客户")},
                       {QStringLiteral("salesman"), QString::fromUtf8(salesman)}, {QStringLiteral("depart"), QStringLiteral("业务一部")}});
    };
    // The chain stops at the first insert that fails. The two category rows form a small tree: 玩具
    // has parent "0" and is the top level, 毛绒 has 玩具 as its parent. newSaveDelete needs both
    // levels to see that only the first is offered.
    return partner("F1", "供应商", "张三") && partner("F2", "供应商", "赵六") && partner("C1", "客户", "张三")
        && insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("commodity"), QStringLiteral("BEAR")}})
        && insert(db, QStringLiteral("portname"), {{QStringLiteral("bianhao"), QStringLiteral("NB")}, {QStringLiteral("portname_e"), QStringLiteral("NINGBO")},
                                                  {QStringLiteral("portname_c"), QStringLiteral("宁波")}, {QStringLiteral("category"), QStringLiteral("装运港")}})
        && insert(db, QStringLiteral("commoditycategory"), {{QStringLiteral("item"), QStringLiteral("玩具")}, {QStringLiteral("category"), QStringLiteral("大类")},
                                                           {QStringLiteral("parent"), QStringLiteral("0")}})
        && insert(db, QStringLiteral("commoditycategory"), {{QStringLiteral("item"), QStringLiteral("毛绒")}, {QStringLiteral("category"), QStringLiteral("小类")},
                                                           {QStringLiteral("parent"), QStringLiteral("玩具")}});
}

// A price row of 张三 with one line {G1, 2.5 × 10}; `extra` sets more header fields.
bool addPrice(const Db &db, const QString &no, const QString &category, const QString &partner, const QVariantMap &extra = {})
{
    // Defaults of an unapproved row with two unit-price decimals, owned by the same salesman and
    // department as the partner F1.
    QVariantMap h{{QStringLiteral("pricelist_id"), no}, {QStringLiteral("cust_id"), partner}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                  {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("category"), category}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                  {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                  {QStringLiteral("curency"), QStringLiteral("CNY")}, {QStringLiteral("usdrate1"), 1.0}};
    // Inserting into a QVariantMap replaces an existing key, so `extra` can override a default as
    // well as add a field: priceFormat passes prcsize 3 and the 2 above is gone.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    // The line is written only if the header was. It sets no metric or unit fields, and
    // metricStamp depends on that: this is the line that must be stamped.
    return kvtest::insert(db, QStringLiteral("price"), h)
        && kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")},
                                                          {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("MOD"), 10}, {QStringLiteral("amount"), 25.0}});
}

// Opens a stored row through the same record opener the lists use. The module code selects the
// kind, 2 for the quotation and 20 for the inquiry. The result is null when the opener refuses, so
// callers check it before use.
TfrmPriceEdit *openPrice(int moduleCode, const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = moduleCode;
    r.key = no;
    return lists::openRecordView(lists::RecordView::Editor, r) ? TfrmPriceEdit::instance() : nullptr;
}

// What a line grid shows: "field:caption" of its columns in order, captions as declared.
QString columnsOf(const forms::LineGrid *grid)
{
    // One joined string makes a single comparison cover fields, captions and order at once: a
    // moved column fails just as a renamed one does.
    QStringList out;
    for (const forms::LineColumn &c : grid->columns())
        out << c.field + QLatin1Char(':') + c.caption;
    return out.join(QLatin1Char(' '));
}

} // namespace

// A macro because it declares the variable `var` in the calling test, where the following lines
// use it as env->db. It names `fill` as the seeding step for each test that uses it.
#define INQ_ENV(var) KV_WINDOW_ENV(var, fill)

// Qt Test calls the private slots itself, and a slot ending in _data supplies the rows for the
// slot of the same name. The window tests share two things outside the class: the one editor
// reached through TfrmPriceEdit::instance() and the adodtstPrice dataset of dtmdlBusiness. They
// open the editor, change the dataset or press keys, and then read back the window or the
// database.
class TestInquiry : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any other slot, so the kinds are in place before the first record is
    // opened.
    void initTestCase() { installKinds(); }
    // Runs before each data row, not just once per test function, so each row starts its own
    // session.
    void init() { kvtest::startSession(); }
    // Runs after each data row, also when a failed check has returned from the test early. Without
    // it an editor left open by one row would still be the shared instance in the next.
    void cleanup() { closeQuietly(TfrmPriceEdit::instance()); }

    // ---- what the kind declares -----------------------------------------------------------------

    // Part of the inquiry's table of refusals (the quotation's own table is tested with the
    // quotation editor): its wording, Word, PDF and mail in the quotation's words, the
    // commands an inquiry lacks refused as not applying.
    void inquiryRefusals_data()
    {
        // The command travels as an int and is cast back in the test, which spares the enum a
        // metatype declaration.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("expected");
        // A is an approved inquiry and N one not yet approved.
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        // These two wordings contain 审批过, while `picked` below has 审批 without 过. `modify` and
        // `picked` differ in that one character, so they must not be merged into one constant.
        const QString modify = QStringLiteral("该资料已审批过，不能修改"), remove = QStringLiteral("该资料已审批过，不能删除");
        const QString picked = QStringLiteral("该资料已审批，不能修改");
        // Adds one table row. An empty `expected` means the command is allowed.
        auto row = [](const char *name, Command c, const QString &zt, bool sw, const QString &expected) {
            QTest::newRow(name) << int(c) << zt << sw << expected;
        };
        // This row and the next differ only in the switch: on an approved inquiry AddLine is
        // refused with it on and allowed with it off.
        row("add line", Command::AddLine, A, true, modify);
        row("add line, switch off", Command::AddLine, A, false, QString());
        row("delete line", Command::DeleteLine, A, true, remove);
        // Copying a line is refused in the words for deleting, and so are the line editor and the
        // refresh from the catalogue below. Only AddLine and PriceCheck use the wording for
        // changes.
        row("copy line", Command::CopyLine, A, true, remove);
        row("delete inquiry", Command::DeleteQuotation, A, true, remove);
        row("price check", Command::PriceCheck, A, true, modify);
        row("line editor", Command::LineEditor, A, true, remove);
        row("refresh from catalogue", Command::RefreshFromCatalogue, A, true, remove);
        // From here to the clauses the approved rows have the switch off and are still refused:
        // for these commands approval alone is enough, and the message is the shorter `picked`.
        row("import, switch off", Command::ImportFromCatalogue, A, false, picked);
        row("barcode, switch off", Command::Barcode, A, false, picked);
        row("barcode, new", Command::Barcode, N, true, QString());
        row("partner", Command::PickCustomer, A, false, picked);
        row("ports", Command::PickPort, A, false, picked);
        row("clauses", Command::PickClause, A, false, picked);
        // The output commands turn the rule round: they need an approved inquiry and are refused
        // on N. Print and Excel name the 询价单, while the three after them keep the quotation's 报价单.
        row("print", Command::Print, N, true, QStringLiteral("该询价单未审批过，请先审批。"));
        row("excel", Command::ExcelExport, N, true, QStringLiteral("该询价单未审批过，请先审批。"));
        row("word", Command::Word, N, true, QStringLiteral("该报价单未审批过，请先审批。"));
        row("pdf", Command::Pdf, N, true, QStringLiteral("该报价单未审批过，请先审批。"));
        row("mail", Command::Email, N, true, QStringLiteral("该报价单未审批过，请先审批。"));
        row("print, approved", Command::Print, A, true, QString());
        // The inquiry is unapproved and the switch is off, so the refusal comes from the kind and
        // not from the approval state.
        row("hs code", Command::HsCode, N, false, QStringLiteral("该功能不适用于询价单。"));
        row("calculator", Command::PriceCalculator, N, false, QStringLiteral("该功能不适用于询价单。"));
    }
    void inquiryRefusals()
    {
        QFETCH(int, command);
        QFETCH(QString, zt);
        QFETCH(bool, switchOn);
        QFETCH(QString, expected);
        // The user holds full rights on 询价单, and his name and department equal those of the record
        // passed below. That keeps ownership and permits out of the result, leaving status, switch
        // and kind to decide.
        const GuardContext ctx{kvtest::itemRights(QStringLiteral("询价单"), true, QStringLiteral("全部")), QStringLiteral("业务一部"),
                               QStringLiteral("张三"), switchOn};
        // commandRefusal returns an optional message. No refusal becomes an empty string here,
        // which is what the allowed rows expect.
        QCOMPARE(commandRefusal(inquiryKind(), Command(command), ctx, {zt, QStringLiteral("业务一部"), QStringLiteral("张三")}).value_or(QString()),
                 expected);
    }

    // HidePrice of each kind: the quotation by the price right and the sales flag (its
    // purchase column by the purchase flag), the inquiry by the price right and the purchase
    // flag alone.
    void hiddenPricesByKind_data()
    {
        // `kind` is the module code that kindFor takes, 2 or 20. The three flags fill the first
        // three members of the rights passed to hiddenPrices.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("priceRight");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<bool>("xiaoshou");
        QTest::addColumn<QString>("hidden"); // sorted fields
        // gcprice is expected among the hidden fields in all four quotation rows, with caigou on
        // or off. The sales flag and the price right add amount and unitprice to it.
        QTest::newRow("quotation, all") << 2 << true << true << true << QStringLiteral("gcprice");
        QTest::newRow("quotation, no sales flag") << 2 << true << true << false << QStringLiteral("amount gcprice unitprice");
        QTest::newRow("quotation, no purchase flag") << 2 << true << false << true << QStringLiteral("gcprice");
        QTest::newRow("quotation, no price right") << 2 << false << true << true << QStringLiteral("amount gcprice unitprice");
        QTest::newRow("inquiry, all") << 20 << true << true << true << QString();
        // Set against the next row this shows which flag counts for an inquiry: losing xiaoshou
        // hides nothing, losing caigou hides both amount and unitprice.
        QTest::newRow("inquiry, no sales flag") << 20 << true << true << false << QString();
        QTest::newRow("inquiry, no purchase flag") << 20 << true << false << true << QStringLiteral("amount unitprice");
        QTest::newRow("inquiry, no price right") << 20 << false << true << true << QStringLiteral("amount unitprice");
        QTest::newRow("inquiry, nothing") << 20 << false << false << false << QStringLiteral("amount unitprice");
    }
    void hiddenPricesByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, priceRight);
        QFETCH(bool, caigou);
        QFETCH(bool, xiaoshou);
        QFETCH(QString, hidden);
        // The last two members stay at true and false in all rows, so the table varies only the
        // first three.
        const HiddenPrices h = hiddenPrices({priceRight, caigou, xiaoshou, true, false}, kindFor(kind).priceRule);
        // Copied into a list and sorted, so the comparison does not depend on the order in which
        // the columns are held. The expected strings must therefore be in alphabetical order.
        QStringList fields(h.columns.cbegin(), h.columns.cend());
        fields.sort();
        QCOMPARE(fields.join(QLatin1Char(' ')), hidden);
    }

    // ---- one table of both kinds in the window ---------------------------------------------------

    void windowByKind_data()
    {
        // The lists below are single strings with a space between entries. `absent` and `present`
        // are split at the spaces again, so a field name in them cannot contain one. The others
        // are compared whole, which is why the last label 工    厂 may have spaces inside.
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("labels");   // header labels of pricelist_id cust_id company_id wdate shipment, the card's name
        QTest::addColumn<QString>("absent");   // header fields not shown
        QTest::addColumn<QString>("present");  // header fields shown
        QTest::addColumn<QString>("columns");  // "field:caption" in order
        QTest::addColumn<QString>("buttons");  // columns with a button
        QTest::addColumn<bool>("calculator");  // the price calculator's command exists
        QTest::addColumn<QString>("partners"); // the partners the header's field finds
        // The quotation has 33 columns. The inquiry lacks four of them (hscode, gcprice, yjghamt
        // and tax), which leaves 29. It also calls unitprice 单价 instead of 出口单价 and puts unit and
        // MOD after punit.
        const QString quotationColumns = QStringLiteral(
            "item:序号 gsitem:公司货号 khitem:客户货号 MOD:起订数量 unit:单位 hscode:HS编码 commodity:英文商品名称 description:英文品名描述 "
            "description_c:中文商品名称 commodity_c:中文品名描述 unitprice:出口单价 gcprice:采购单价 punit:报价单位 packnum:箱数 packunit:包装 "
            "amount:金额 color:颜色 package:包装描述 inner:内盒数量 outer:每箱内盒 qtyctn:每箱数量 grsctn:外箱|毛重(KGS) netctn:外箱|净重(KGS) "
            "length:外箱|长(CM) width:外箱|宽(CM) height:外箱|高(CM) meas:外箱|体积(CBM) gross:毛重小计(KGS) net:净重小计(KGS) "
            "meas1:体积小计(CBM) remark:备注 yjghamt:预计采购金额 tax:预计退税");
        // The 29 columns of the inquiry, in its order.
        const QString inquiryColumns = QStringLiteral(
            "item:序号 gsitem:公司货号 khitem:客户货号 commodity:英文商品名称 description:英文品名描述 description_c:中文商品名称 "
            "commodity_c:中文品名描述 unitprice:单价 punit:报价单位 unit:单位 MOD:起订数量 packnum:箱数 packunit:包装 amount:金额 color:颜色 "
            "package:包装描述 inner:内盒数量 outer:每箱内盒 qtyctn:每箱数量 grsctn:外箱|毛重(KGS) netctn:外箱|净重(KGS) length:外箱|长(CM) "
            "width:外箱|宽(CM) height:外箱|高(CM) meas:外箱|体积(CBM) gross:毛重小计(KGS) net:净重小计(KGS) meas1:体积小计(CBM) remark:备注");
        // Each database gets both kinds, four rows in all. The two kinds swap their `absent` and
        // `present` lists: comcategory belongs to the inquiry, the commission, delivery, profit,
        // cost and leixing fields to the quotation.
        for (const QString &db : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(db + QStringLiteral("/quotation")))
                << db << 2 << QStringLiteral("报价单--K1") << QStringLiteral("报价单信息")
                << QStringLiteral("报价编号 客户编号 报价公司 报价日期 装运期限 客户名称") << QStringLiteral("comcategory")
                << QStringLiteral("commission delivery 预计盈亏 yccost leixing") << quotationColumns
                << QStringLiteral("gsitem khitem hscode description") << true << QStringLiteral("C1");
            // The factories of 张三 (no reference row: his own); the inquiry's own F2 is shown,
            // not found.
            QTest::newRow(qPrintable(db + QStringLiteral("/inquiry")))
                << db << 20 << QStringLiteral("询价单") << QStringLiteral("询价单信息")
                << QStringLiteral("询价编号 工厂编号 询价公司 询价日期 交货日期 工    厂")
                << QStringLiteral("commission delivery 预计盈亏 yccost leixing") << QStringLiteral("comcategory") << inquiryColumns
                << QStringLiteral("gsitem khitem description") << false << QStringLiteral("F1");
        }
    }
    void windowByKind()
    {
        QFETCH(int, module);
        // The module code serves as the kind's number as well, so one column feeds both the opener
        // and kindFor.
        const int kind = module;
        QFETCH(QString, caption);
        QFETCH(QString, tab);
        QFETCH(QString, labels);
        QFETCH(QString, absent);
        QFETCH(QString, present);
        QFETCH(QString, columns);
        QFETCH(QString, buttons);
        QFETCH(bool, calculator);
        QFETCH(QString, partners);
        INQ_ENV(env);
        const Db &db = env->db;
        const bool inquiry = kind == 20;
        // Both kinds live in the price table and are told apart by the category text. The inquiry
        // gets F2 on purpose, a factory of another salesman.
        QVERIFY(addPrice(db, QStringLiteral("K1"), inquiry ? QStringLiteral("询价") : QStringLiteral("报价"),
                         inquiry ? QStringLiteral("F2") : QStringLiteral("C1")));
        // Granted before the editor opens. As hiddenPricesByKind shows, a missing purchase or
        // sales flag hides price columns, which would blur what belongs to the kind.
        for (Right r : {Right::caigou, Right::xiaoshou, Right::yingkui})
            kvtest::grant(r);
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openPrice(kind, QStringLiteral("K1"));
        QVERIFY(ed);
        // Compares addresses: the editor must refer to the very kind object that kindFor returns,
        // not to an equal copy.
        QCOMPARE(&ed->kind(), &kindFor(kind));
        // Opening the record also sets the session's current module, which nothing in this test
        // does itself.
        QCOMPARE(session().ModuleCode, kind);
        QCOMPARE(ed->windowTitle(), caption);
        QCOMPARE(ed->pages()->tabText(0), tab);
        QStringList shown;
        for (const char *f : {"pricelist_id", "cust_id", "company_id", "wdate", "shipment"})
            shown << ed->form()->label(QString::fromLatin1(f))->text();
        // The partner's name label sits on the customer card, a form of its own, so it is fetched
        // separately and comes last, as in `labels`.
        shown << ed->customerForm()->label(QStringLiteral("customer"))->text();
        QCOMPARE(shown.join(QLatin1Char(' ')), labels);
        // Header fields are spread over the main form and the customer card. A field counts as
        // built when either has a control for it, and as absent only when both lack it.
        auto built = [ed](const QString &f) { return ed->form()->control(f) || ed->customerForm()->control(f); };
        for (const QString &f : absent.split(QLatin1Char(' ')))
            QVERIFY2(!built(f), qPrintable(f));
        for (const QString &f : present.split(QLatin1Char(' ')))
            QVERIFY2(built(f), qPrintable(f));
        QCOMPARE(columnsOf(ed->lineGrid()), columns);
        QStringList withButton;
        // A column has a button when its onButton handler is set. The names are collected in grid
        // order, so `buttons` must list them in that order too.
        for (const forms::LineColumn &c : ed->lineGrid()->columns())
            if (c.onButton)
                withButton << c.field;
        QCOMPARE(withButton.join(QLatin1Char(' ')), buttons);
        // On an inquiry the action must not exist at all, rather than be there and disabled.
        QCOMPARE(ed->commandAction(int(Command::PriceCalculator)) != nullptr, calculator);
        QCOMPARE(ed->commandAction(int(Command::HsCode)) != nullptr, false); // a column button only
        QVERIFY(ed->commandAction(int(Command::Barcode)));
        QVERIFY(ed->commandAction(int(Command::Barcode))->isEnabled());
        // The follow-up subject's phrase button only on quotations.
        const auto notes = ed->followUps()->grid()->columns();
        // `notes` is a local copy of the columns, so both iterators come from the same container
        // and stay valid while `subject` is used.
        const auto subject = std::find_if(notes.cbegin(), notes.cend(), [](const forms::LineColumn &c) { return c.field == QStringLiteral("subject"); });
        QCOMPARE(bool(subject->onButton), !inquiry);
        QStringList offered;
        // The empty prefix leaves the source itself as the only filter, apart from the limit of
        // 100 rows. Exactly one partner of the seeded three may come back.
        for (const forms::LookupRow &r : forms::rowsBeginningWith(ed->customerSource(), QString(), 100))
            offered << r.key;
        QCOMPARE(offered.join(QLatin1Char(' ')), partners);
        // The value is first checked to be non-empty, so that an empty dataset and an empty edit
        // field cannot pass as equal. For the inquiry this is F2, shown although the lookup does
        // not offer it.
        const QString own = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->str(QStringLiteral("cust_id"));
        QVERIFY(!own.isEmpty());
        QCOMPARE(ed->form()->controlAs<QLineEdit>(QStringLiteral("cust_id"))->text(), own);
        // The unit-price decimals offered: 0 to 6 or 0 to 4.
        QCOMPARE(ed->form()->control(QStringLiteral("prcsize"))->toolTip(), inquiry ? QStringLiteral("请选0--4") : QStringLiteral("请选0--6"));
        // A fixed size keeps the pictures of the rows comparable. The slash in a tag such as
        // sqlite/inquiry would act as a path separator, so it becomes a hyphen in the picture's
        // name.
        ed->resize(1280, 860);
        kvtest::shoot(ed, QStringLiteral("kind-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('-')));
        closeQuietly(ed);
    }

    // ---- an inquiry on both databases -----------------------------------------------------------

    // New on the inquiry page: the number dialog's inquiry (询价, CNY, one line) opens in the
    // inquiry editor; it is saved, and deleted with its own follow-up notes only.
    void newSaveDelete_data() { kvtest::addDbKinds(); }
    void newSaveDelete()
    {
        INQ_ENV(env);
        const Db &db = env->db;
        // The new record gets the current user as salesman and his department.
        numbering::NewRecordContext c;
        c.salesman = session().CurrentUserName;
        c.depart = session().CurrentDepart;
        c.today = QDate::currentDate();
        // The number contains an apostrophe, so creating, opening, saving and deleting all have to
        // cope with a quote in the key. Later steps use created.key and not the typed text.
        const numbering::Creation created = numbering::createNumberedRecord(db, 20, QStringLiteral("xj'1"), c);
        QVERIFY2(created.ok(), qPrintable(created.message));
        const QVariantMap k{{QStringLiteral("n"), created.key}};
        QCOMPARE(one(db, QStringLiteral("select category from price where pricelist_id=:n"), k).toString(), QStringLiteral("询价"));
        QCOMPARE(one(db, QStringLiteral("select curency from price where pricelist_id=:n"), k).toString(), QStringLiteral("CNY"));
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id=:n"), k), 1);
        // Set up before the editor opens; its list of shown boxes is read after the delete to
        // check the question asked.
        kvtest::MessageBoxes boxes;
        lists::RecordRequest r;
        r.moduleCode = 20;
        r.key = created.key;
        // Marks the record as just created, which openPrice does not do; that is why the request
        // is built by hand here.
        r.newRecord = true;
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        TfrmPriceEdit *ed = TfrmPriceEdit::instance();
        QVERIFY(ed);
        QCOMPARE(&ed->kind(), &inquiryKind());
        // Both kinds use the class TfrmPriceEdit; the object name differs for the inquiry.
        QCOMPARE(ed->objectName(), QStringLiteral("frmXunjiaEdit"));
        QVERIFY(!ed->isReadOnly());
        // The editor works on this shared dataset, so values set here are what save() writes. The
        // queries after it read the database and not the dataset.
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        price->setValue(QStringLiteral("cust_id"), QStringLiteral("F1"));
        price->setValue(QStringLiteral("comcategory"), QStringLiteral("玩具"));
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select cust_id from price where pricelist_id=:n"), k).toString(), QStringLiteral("F1"));
        QCOMPARE(one(db, QStringLiteral("select comcategory from price where pricelist_id=:n"), k).toString(), QStringLiteral("玩具"));
        // No cost figures on inquiries: the save leaves them as they were (empty).
        QVERIFY(one(db, QStringLiteral("select yccost from price where pricelist_id=:n"), k).isNull());
        // The category box offers the top level only.
        QCOMPARE(ed->form()->controlAs<QComboBox>(QStringLiteral("comcategory"))->findText(QStringLiteral("毛绒")), -1);
        // Finding 玩具 shows that the box was filled. Without this the missing 毛绒 above would also
        // hold for an empty box.
        QVERIFY(ed->form()->controlAs<QComboBox>(QStringLiteral("comcategory"))->findText(QStringLiteral("玩具")) >= 0);

        // Its notes and another kind's note of the same number.
        for (const char *category : {"报价", "合同"})
            QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), created.key}, {QStringLiteral("category"), QString::fromUtf8(category)},
                                                                     {QStringLiteral("subject"), QStringLiteral("note")}}));
        // `ed` dangles once the window is destroyed. The QPointer becomes null by itself and is
        // the only one of the two that may be looked at afterwards.
        QPointer<TfrmPriceEdit> alive(ed);
        ed->deleteQuotation();
        QVERIFY(boxes.shown.contains(QStringLiteral("删除当前询价单？")));
        // A widget given to deleteLater is destroyed only when its DeferredDelete event is
        // delivered. This delivers those events now, so the next check does not have to wait for
        // an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from price where pricelist_id=:n"), k), 0);
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id=:n"), k), 0);
        // Two notes were inserted and one is left. The inquiry's own notes carry the category 报价,
        // although its price row says 询价; the contract's note stays.
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n"), k), 1);
    }

    // The unit-price format follows prcsize 0 to 4; 5 keeps the format before it.
    void priceFormat_data() { kvtest::addDbKinds(); }
    void priceFormat()
    {
        INQ_ENV(env);
        // Three decimals differ from addPrice's default of 2, so the 2.500 below can only come
        // from the stored prcsize.
        QVERIFY(addPrice(env->db, QStringLiteral("XJ-F"), QStringLiteral("询价"), QStringLiteral("F1"), {{QStringLiteral("prcsize"), 3}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openPrice(20, QStringLiteral("XJ-F"));
        QVERIFY(ed);
        // The unit price as the grid shows it.
        auto shown = [ed] {
            // The column is looked up by field because the two kinds order their columns
            // differently. data() without a role gives the display text, that is, the formatted
            // number and not the raw 2.5.
            const int c = ed->lineGrid()->columnIndex(QStringLiteral("unitprice"));
            return ed->lineGrid()->view()->model()->index(0, c).data().toString();
        };
        QCOMPARE(shown(), QStringLiteral("2.500"));
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        // 5 lies outside the inquiry's range. The cell must stay at 2.500; following the value
        // would give 2.50000. activate() is called after each change, before the cell is read.
        price->setValue(QStringLiteral("prcsize"), 5);
        ed->activate();
        QCOMPARE(shown(), QStringLiteral("2.500"));
        // A valid value after the ignored one shows that the format still follows prcsize: 2.5
        // becomes 2.5000.
        price->setValue(QStringLiteral("prcsize"), 4);
        ed->activate();
        QCOMPARE(shown(), QStringLiteral("2.5000"));
        closeQuietly(ed);
    }

    // Leaving a line's description for the next column stamps a line without a system metric;
    // a line with one keeps it. Driven by the keyboard on the grid.
    void metricStamp_data() { kvtest::addDbKinds(); }
    void metricStamp()
    {
        INQ_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPrice(db, QStringLiteral("XJ-M"), QStringLiteral("询价"), QStringLiteral("F1")));
        QVERIFY(kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("XJ-M")}, {QStringLiteral("item"), 2},
                                                               {QStringLiteral("gsitem"), QStringLiteral("G9")}, {QStringLiteral("metric"), QStringLiteral("英制")},
                                                               {QStringLiteral("ltunit"), QStringLiteral("IN")}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openPrice(20, QStringLiteral("XJ-M"));
        QVERIFY(ed);
        // A widget receives keyboard focus only while it is visible, and the test moves through
        // the grid with real key events.
        ed->show();
        QTableView *view = ed->lineGrid()->view();
        const int description = ed->lineGrid()->columnIndex(QStringLiteral("description"));
        // Row 0 is item 1 and row 1 is item 2. Focus and current cell are set anew for each row,
        // since the key press has moved the cursor away from the description.
        for (int row : {0, 1}) {
            view->setFocus();
            view->setCurrentIndex(view->model()->index(row, description));
            QTest::keyClick(view, Qt::Key_Right);
            // Confirms that the key really left the description cell. Otherwise a missing stamp
            // could not be told from a key that did nothing.
            QCOMPARE(view->currentIndex().column(), description + 1);
        }
        // The stamp is checked in the database, so it has to be saved first.
        QVERIFY(ed->save());
        const QVariantMap first{{QStringLiteral("n"), QStringLiteral("XJ-M")}, {QStringLiteral("i"), 1}};
        // In SQL a null operand makes the whole || result null. The joined text therefore matches
        // only if all four fields were stamped: 公制, CM, KGS and CBM.
        QCOMPARE(one(db, QStringLiteral("select metric || ltunit || wtunit || volunit from pricelst where pricelist_id=:n and item=:i"), first).toString(),
                 QStringLiteral("公制CMKGSCBM"));
        const QVariantMap second{{QStringLiteral("n"), QStringLiteral("XJ-M")}, {QStringLiteral("i"), 2}};
        // Only the two fields that were inserted are joined. The weight and volume units of this
        // line were never set, and a null among them would empty the result.
        QCOMPARE(one(db, QStringLiteral("select metric || ltunit from pricelst where pricelist_id=:n and item=:i"), second).toString(), QStringLiteral("英制IN"));
        closeQuietly(ed);
    }

    // The port picker writes the Chinese name into an inquiry; the partner picker is the
    // factories' (the opener's module).
    void pickers_data() { kvtest::addDbKinds(); }
    void pickers()
    {
        INQ_ENV(env);
        QVERIFY(addPrice(env->db, QStringLiteral("XJ-P"), QStringLiteral("询价"), QStringLiteral("F1")));
        // The stub registered below opens no window. It just keeps the target it is given, so the
        // test can deliver a choice itself.
        forms::PickTargetPtr given;
        forms::registerPicker(QStringLiteral("TfrmPort"), [&given](QWidget *, forms::PickTargetPtr t, const QVariantMap &) { given = t; });
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openPrice(20, QStringLiteral("XJ-P"));
        QVERIFY(ed);
        // With true the picked port ends up in loadport, as the check after the delivery shows.
        ed->pickPort(true);
        QVERIFY(given);
        QString message;
        // The delivered row has both names, so the check that follows shows which one the inquiry
        // takes: 宁波 and not NINGBO.
        QVERIFY(forms::deliverPick(given, {{QStringLiteral("portname_e"), QStringLiteral("NINGBO")}, {QStringLiteral("portname_c"), QStringLiteral("宁波")},
                                           {QStringLiteral("bianhao"), QStringLiteral("NB")}},
                                   &message));
        QCOMPARE(dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->str(QStringLiteral("loadport")), QStringLiteral("宁波"));
        // The stub holds a reference to the local `given`, so it is replaced by an empty handler
        // before that variable goes out of scope.
        forms::registerPicker(QStringLiteral("TfrmPort"), {});
        closeQuietly(ed);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInquiry)
#include "test_inquiry.moc"
