/*
 * Reads the data of one print request and hands it to a report engine. `fillReport` drops what the
 * last request left, looks up the document kind and runs the branch for its data; that branch
 * opens the hub's datasets with the request's key, or fills `ownLinks_` or `shipData_`.
 * `bindReport` then connects these members to the link names used by the templates, so it belongs
 * after a successful `fillReport` for the same request. `prepareReport` runs the sequence of fill,
 * load, bind and prepare. In price lists and contracts a price the person may not see is left out
 * of the SELECT, and the calculation rules test for the missing field.
 */
#include "printing/printhub.h"

#include "lists/documentkind.h"

#include "data/rules/assort.h"
#include "data/rules/commodity.h"
#include "data/rules/contract.h"
#include "data/rules/reportfields.h"
#include "printing/reportdatasetsource.h"
#include "platform/report/reportengine.h"
#include "printing/reportqueries.h"
#include "forms/progress.h"
#include "printing/shipprint.h"

#include <array>

namespace kv {

// Null until a hub is assigned; the binder below tests it on each call.
PrintHub *printHub = nullptr;

namespace {

// The print data of a record for the shell's template editor, through the hub of the run.
const bool recordBinderInstalled = [] {
    // Registered while static objects are initialized, when no hub need exist yet. The lambda
    // therefore captures nothing and reads `printHub` only when it is called. Without a hub it
    // returns false and leaves `error` as it was.
    lists::setRecordReportBinder([](report::ReportEngine &engine, const lists::PrintRequest &request, QString *error) {
        lists::TemplateChoice choice;
        if (!printHub || !printHub->fillReport(request, &choice, error))
            return false;
        printHub->bindReport(engine, request, choice);
        return true;
    });
    return true;
}();


// The calculated columns of one side of the catalogue list ("毛重1" …) from its stored ones.
void fillSide(Dataset &d, const QString &n)
{
    // The suffix is added on both ways: with `n` = "2" the rule reads `每箱毛重2` and writes `毛重2`.
    // The cell code itself knows only the plain names, which lets both sides share it.
    const CatalogueCells cells = catalogueCellTexts([&](const QString &name) { return d.value(name + n); });
    for (const auto &[name, text] : cells.named())
        d.setCalc(name + n, text);
}

// The stored columns of `table` as "a.col, …", without those the person may not see.
QString visibleColumns(const QString &table, const QString &alias, const QStringList &hidden)
{
    return report::tableColumns(table, alias, hidden, false);
}

// The columns to leave out of a price list SELECT. A right counts only when it is exactly "1", so
// an empty or unexpected value hides the columns. The two rights are independent: with cg "1" and
// xs empty, only the sales prices go.
QStringList hiddenPriceColumns(const QString &table, const lists::PrintRequest &r)
{
    QStringList hidden;
    if (r.cg != QStringLiteral("1"))
        hidden << rules::purchasePriceColumns(table);
    if (r.xs != QStringLiteral("1"))
        hidden << rules::salesPriceColumns(table);
    return hidden;
}

// The contract counterpart of `hiddenPriceColumns`. Besides the two rights it depends on whether
// the document kind is one paid by us; an unknown kind counts as not paid by us. `more` is a copy,
// so appending to it leaves the caller's list alone.
QStringList hiddenContractColumns(const QString &table, const lists::PrintRequest &r, QStringList more = {})
{
    const lists::DocumentKind *kind = lists::kindFor(r.moduleCode);
    return more << rules::hiddenContractPriceColumns(table, kind && kind->paidByUs, r.cg == QStringLiteral("1"), r.xs == QStringLiteral("1"));
}

// Sizes 1 to 12 of an assortment row.
std::array<int, 12> assortSizes(const Dataset &d)
{
    // Index 0 holds S1 and index 11 holds S12. The conversion to int cuts off fractions, so a
    // stored 2.5 counts as 2 pieces.
    std::array<int, 12> sizes{};
    for (int s = 0; s < 12; ++s)
        sizes[size_t(s)] = int(d.num(QStringLiteral("S%1").arg(s + 1)));
    return sizes;
}

// Sets the statement and its named parameters, then opens the dataset. On failure the text for the
// person is the message, with the database's cause on a second line when there is one. `error` may
// be null. The Print methods stop at the first false, so the text belongs to the statement that
// failed.
bool openWith(Dataset *d, const QString &sql, const QVariantMap &params, QString *error)
{
    d->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        d->setParam(it.key(), it.value());
    DbError err;
    if (d->open(&err))
        return true;
    if (error)
        *error = err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause;
    return false;
}

// Two rows of `lines` side by side: every field twice, as name1 and name2; an odd last line
// leaves the right side empty.
std::shared_ptr<report::DataSource> pairRows(Dataset &lines)
{
    // Field order has to match the order in which the values are appended below: the whole left
    // row first, then the whole right row. Lines with fields `item, unit` become `item1, unit1,
    // item2, unit2`.
    const QStringList names = lines.fieldNames();
    QStringList fields;
    for (const char *side : {"1", "2"})
        for (const QString &n : names)
            fields << n + QLatin1String(side);
    auto out = std::make_shared<report::MemoryDataSource>(fields);
    const int rows = lines.recordCount();
    // Five lines give three rows: 0 with 1, 2 with 3, and 4 with empty values on the right. The
    // empty values keep the last row as long as the field list.
    for (int r = 0; r < rows; r += 2) {
        QVariantList values;
        for (int side = 0; side < 2; ++side)
            for (int f = 0; f < names.size(); ++f)
                values << (r + side < rows ? lines.valueAt(r + side, f) : QVariant());
        out->addRow(values);
    }
    return out;
}

} // namespace

// Collects one side through a lookup by plain field name, so the caller decides where the values
// come from and which suffix they carry. An invalid or non-numeric value turns into 0 here, which
// the overload for `CatalogueSide` shows as an empty cell.
CatalogueCells catalogueCellTexts(const std::function<QVariant(const QString &name)> &stored)
{
    CatalogueSide side;
    side.item = stored(QStringLiteral("公司货号")).toString().trimmed();
    side.metric = stored(QStringLiteral("metric")).toString().trimmed();
    side.gross = stored(QStringLiteral("每箱毛重")).toDouble();
    side.net = stored(QStringLiteral("每箱净重")).toDouble();
    side.length = stored(QStringLiteral("外箱长")).toDouble();
    side.width = stored(QStringLiteral("外箱宽")).toDouble();
    side.height = stored(QStringLiteral("外箱高")).toDouble();
    return catalogueCellTexts(side);
}

// Pairs each text with its column name. With "1" or "2" appended, these names must equal the
// calculated fields which the constructor declares for `excelcomcategorylist`; a name changed here
// has to be changed there too.
QList<std::pair<QString, QString>> CatalogueCells::named() const
{
    return {{QStringLiteral("毛重"), gross}, {QStringLiteral("净重"), net}, {QStringLiteral("外箱体积"), volume},
            {QStringLiteral("外箱尺码"), size}, {QStringLiteral("产品图片"), picture}};
}

CatalogueCells catalogueCellTexts(const CatalogueSide &side)
{
    using rules::decimalText;
    // This one decision picks the units of weight, volume and size, so a side cannot mix kgs with
    // inches.
    const bool metric = rules::isMetricSystem(side.metric);
    const QString weightUnit = metric ? QStringLiteral("kgs") : QStringLiteral("lbs");
    CatalogueCells c;
    // A weight of zero leaves its cell empty instead of printing a zero with a unit.
    if (side.gross != 0)
        c.gross = decimalText(side.gross) + weightUnit;
    if (side.net != 0)
        c.net = decimalText(side.net) + weightUnit;
    // The product is zero as soon as one dimension is, and then both volume and size stay empty. A
    // carton of 50 x 40 x 30 cm has 60000 cubic centimetres, or 0.06 cbm; one of 24 x 18 x 12 in
    // has 5184 cubic inches, or 3 cubic feet.
    if (side.length * side.width * side.height != 0) {
        // Cubic metres from centimetres, or cubic feet from inches (1728 cubic inches), three
        // decimals with ties to even.
        const num::Opt volume = rules::catalogueCartonVolume(side.length, side.width, side.height,
                                                             metric ? QStringLiteral("公制") : QStringLiteral("英制"));
        // The volume rule above received a fixed word for the measuring system, not the stored
        // text, so its result agrees with the unit appended here. A volume the rule cannot give is
        // written as 0.
        c.volume = decimalText(volume.value_or(0)) + (metric ? QStringLiteral("cbm") : QStringLiteral("ft"));
        c.size = decimalText(side.length) + QLatin1Char('x') + decimalText(side.width) + QLatin1Char('x')
            + decimalText(side.height) + (metric ? QStringLiteral("cm") : QStringLiteral("in"));
    }
    // Set on every call, unlike the other cells; without an item number it is the bare prefix.
    c.picture = QStringLiteral("产品图片") + side.item;
    return c;
}

// Declares the hub's datasets with their calculated fields and rules. Those made with an empty
// statement get their SQL when a request is filled. Some rules read a second dataset, the header
// of the document, which sets the opening order in the Print methods.
PrintHub::PrintHub(const Db &db, QObject *parent) : DataModule(QStringLiteral("TfrmPrint"), parent)
{
    conn_ = db;
    adoTerms = make(QStringLiteral("adoTerms"), QStringLiteral("select * from terms"), Immediate);
    adoPort = make(QStringLiteral("adoPort"), QStringLiteral("select * from portname"), Immediate);
    adoHsCode = make(QStringLiteral("adoHsCode"), QStringLiteral("select * from hscode order by hscode"), Batch);
    ExcelMain = make(QStringLiteral("ExcelMain"), {}, Immediate);
    ExcelProduct = make(QStringLiteral("ExcelProduct"), {}, Batch);
    ExcelCompany = make(QStringLiteral("ExcelCompany"), {}, Immediate);
    ExcelCompany->setReadOnly(true);
    excelcomcategorylist = make(QStringLiteral("excelcomcategorylist"), QStringLiteral("select * from comcategorylist"), Batch);
    // Ten fields in all, five names for each of the two sides. `fillSide` writes to exactly these,
    // from the names in `CatalogueCells::named`.
    for (const char *side : {"1", "2"})
        for (const char *name : {"毛重", "净重", "外箱体积", "外箱尺码", "产品图片"})
            excelcomcategorylist->addCalculatedField(QString::fromUtf8(name) + QLatin1String(side), FieldType::String);
    excelcomcategorylist->setCalcRule([](Dataset &d) {
        fillSide(d, QStringLiteral("1"));
        fillSide(d, QStringLiteral("2"));
    });

    // The five datasets of a price list. Company and customer are shared: the contract and
    // agreement branches reopen them with their own keys, so their content belongs to the request
    // filled last.
    adoReportCompany = make(QStringLiteral("adoReportCompany"), {}, Immediate);
    adoReportCustomer = make(QStringLiteral("adoReportCustomer"), {}, Immediate);
    adoReportPrice = make(QStringLiteral("adoReportPrice"), {}, Immediate);
    adoReportPricelst = make(QStringLiteral("adoReportPricelst"), {}, Immediate);
    adoReportPricePhoto = make(QStringLiteral("adoReportPricePhoto"), {}, Immediate);
    for (Dataset *d : {adoReportCompany, adoReportCustomer, adoReportPrice, adoReportPricelst, adoReportPricePhoto})
        d->setReadOnly(true);
    // Three units, each under a Chinese and an English name. The rule below gives both names of a
    // pair the same value, so a template may use either.
    for (const char *name : {"长度单位", "lunit", "重量单位", "wunit", "体积单位", "vunit"})
        adoReportPrice->addCalculatedField(QString::fromUtf8(name), FieldType::String);
    adoReportPrice->setCalcRule([](Dataset &d) {
        const rules::ReportUnits u = rules::reportUnits(d.str(QStringLiteral("metric")));
        d.setCalc(QStringLiteral("长度单位"), u.length);
        d.setCalc(QStringLiteral("lunit"), u.length);
        d.setCalc(QStringLiteral("重量单位"), u.weight);
        d.setCalc(QStringLiteral("wunit"), u.weight);
        d.setCalc(QStringLiteral("体积单位"), u.volume);
        d.setCalc(QStringLiteral("vunit"), u.volume);
    });
    adoReportPricelst->addCalculatedField(QStringLiteral("meas"), FieldType::Double);
    adoReportPricelst->addCalculatedField(QStringLiteral("报价单位"), FieldType::String);
    // The volume follows the quotation's measuring system, the header's `metric`.
    adoReportPricelst->setCalcRule([this](Dataset &d) {
        // The lines take the measuring system from the open quotation header, which is why
        // `PrintPriceList` opens `adoReportPrice` before `adoReportPricelst`. While the header is
        // closed the rule works with an empty system.
        const QString metric = adoReportPrice->isOpen() ? adoReportPrice->str(QStringLiteral("metric")) : QString();
        const num::Opt meas = rules::reportMeas(d.num(QStringLiteral("length")), d.num(QStringLiteral("width")),
                                                d.num(QStringLiteral("height")), metric);
        // A volume that cannot be calculated becomes an empty value, which a template can tell
        // from a real zero.
        d.setCalc(QStringLiteral("meas"), meas ? QVariant(double(*meas)) : QVariant());
        d.setCalc(QStringLiteral("报价单位"),
                  rules::priceUnitCaption(d.str(QStringLiteral("unit")), d.str(QStringLiteral("punit_e"))));
    });

    // ---- contracts and agreements ----
    adoReportContract = make(QStringLiteral("adoReportContract"), {}, Immediate);
    adoReportCdetails = make(QStringLiteral("adoReportCdetails"), {}, Immediate);
    adoReportProforma = make(QStringLiteral("adoReportProforma"), {}, Immediate);
    adoReportCntrDelivery = make(QStringLiteral("adoReportCntrDelivery"), {}, Immediate);
    adoReportJiagong = make(QStringLiteral("adoReportJiagong"), {}, Immediate);
    adoReportOrderDetails = make(QStringLiteral("adoReportOrderDetails"), {}, Immediate);
    adoReportAstplan = make(QStringLiteral("adoReportAstplan"), {}, Immediate);
    adoReportSizeSetOne = make(QStringLiteral("adoReportSizeSetOne"), {}, Immediate);
    adoReportAssortOne = make(QStringLiteral("adoReportAssortOne"), {}, Immediate);
    adoReportAstSum = make(QStringLiteral("adoReportAstSum"), {}, Immediate);
    adoReportAgreement = make(QStringLiteral("adoReportAgreement"), {}, Immediate);
    adoReportFaxImage = make(QStringLiteral("adoReportFaxImage"), {}, Immediate);
    for (Dataset *d : {adoReportContract, adoReportCdetails, adoReportProforma, adoReportCntrDelivery, adoReportJiagong,
                       adoReportOrderDetails, adoReportAstplan, adoReportSizeSetOne, adoReportAssortOne, adoReportAstSum,
                       adoReportAgreement, adoReportFaxImage})
        d->setReadOnly(true);
    for (const char *name : {"comamt", "totalnetamt"})
        adoReportContract->addCalculatedField(QString::fromUtf8(name), FieldType::Double);
    for (const char *name : {"moneyword", "cmoneyword", "长度单位", "重量单位", "体积单位"})
        adoReportContract->addCalculatedField(QString::fromUtf8(name), FieldType::String);
    // Commission, net and its words from the amount; without the amount (a price the person
    // may not see) they stay empty.
    adoReportContract->setCalcRule([](Dataset &d) {
        // The units need only `metric`, so they are set before the test for `amount` and are there
        // even for a person who may not see prices.
        const rules::ReportUnits u = rules::reportUnits(d.str(QStringLiteral("metric")));
        d.setCalc(QStringLiteral("长度单位"), u.length);
        d.setCalc(QStringLiteral("重量单位"), u.weight);
        d.setCalc(QStringLiteral("体积单位"), u.volume);
        if (!d.hasField(QStringLiteral("amount")))
            return;
        const num::Real amount = d.num(QStringLiteral("amount"));
        // The steps build on each other: the commission comes from the amount, the net from both,
        // and the English and Chinese words from the net. The words thus always spell out the same
        // figure as `totalnetamt`, not the gross amount.
        const num::Real comamt = rules::commissionAmount(d.num(QStringLiteral("commission")), amount);
        const num::Real net = rules::netAmount(amount, comamt);
        d.setCalc(QStringLiteral("comamt"), double(comamt));
        d.setCalc(QStringLiteral("totalnetamt"), double(net));
        d.setCalc(QStringLiteral("moneyword"), rules::netInEnglishWords(net));
        d.setCalc(QStringLiteral("cmoneyword"), rules::netInChineseWords(net));
    });
    adoReportCdetails->addCalculatedField(QStringLiteral("报价单位"), FieldType::String);
    adoReportCdetails->addCalculatedField(QStringLiteral("discountprice"), FieldType::Double);
    adoReportCdetails->setCalcRule([this](Dataset &d) {
        d.setCalc(QStringLiteral("报价单位"),
                  rules::priceUnitCaption(d.str(QStringLiteral("unit")), d.str(QStringLiteral("punit_e"))));
        // The column is missing when the person may not see the price; the discounted price then
        // stays empty, while the unit caption above is already set.
        if (!d.hasField(QStringLiteral("unitprice")))
            return;
        // The discount is stored on the contract, not on the line, so `PrintContract` opens the
        // header before the lines. With the header closed the discount counts as 0.
        const num::Real discount = adoReportContract->isOpen() ? adoReportContract->num(QStringLiteral("discount")) : 0;
        d.setCalc(QStringLiteral("discountprice"), double(rules::discountedPrice(d.num(QStringLiteral("unitprice")), discount)));
    });
    adoReportJiagong->addCalculatedField(QStringLiteral("amount"), FieldType::Double);
    adoReportJiagong->setCalcRule([](Dataset &d) {
        if (!d.hasField(QStringLiteral("unitprice")))
            return;
        // Quantity and price are read as optional values, so the rule can tell a missing figure
        // from a zero. When it gives no amount, the field stays empty.
        const num::Opt amount = rules::processingAmount(d.optNum(QStringLiteral("quantity")), d.optNum(QStringLiteral("unitprice")));
        d.setCalc(QStringLiteral("amount"), amount ? QVariant(double(*amount)) : QVariant());
    });
    // Pieces of a row (its sizes, without the factor), pieces, weights and volume of its cartons.
    for (const char *name : {"subttl", "quantity", "gross", "net", "meas"})
        adoReportAssortOne->addCalculatedField(QString::fromUtf8(name), FieldType::Double);
    adoReportAssortOne->setCalcRule([](Dataset &d) {
        // The sizes are read once and serve both results: the subtotal of the row, which also
        // looks at `xishu` and `category`, and the totals, which use the carton count and the
        // weights per carton.
        const std::array<int, 12> sizes = assortSizes(d);
        d.setCalc(QStringLiteral("subttl"), rules::assortSubtotal(sizes, int(d.num(QStringLiteral("xishu"))), d.str(QStringLiteral("category"))));
        const rules::AssortTotals t = rules::assortTotals(sizes, d.optNum(QStringLiteral("packnum")), d.optNum(QStringLiteral("grsctn")),
                                                          d.optNum(QStringLiteral("netctn")));
        // Passes a missing total on as an empty value rather than 0.
        auto put = [&d](const char *field, num::Opt v) { d.setCalc(QString::fromUtf8(field), v ? QVariant(double(*v)) : QVariant()); };
        put("quantity", t.quantity);
        put("gross", t.gross);
        put("net", t.net);
        // The volume goes past `put` because its rule returns a plain number; unlike the three
        // totals above, it is a figure even when the carton count is missing.
        d.setCalc(QStringLiteral("meas"), double(rules::assortVolume(d.num(QStringLiteral("length")), d.num(QStringLiteral("width")),
                                                                       d.num(QStringLiteral("height")), d.num(QStringLiteral("packnum")))));
    });
    // Stands last, after the datasets, calculated fields and rules have been declared.
    finishDeclarations();
}

bool PrintHub::GetExcelCompany(const QString &companyId, DbError *err)
{
    // Joining text with a null gives null in SQL, so each part of `通讯方式` is wrapped in coalesce;
    // otherwise one missing number would blank the whole line. A company with only the telephone
    // 123 gives "Tel:123 Fax: Email:".
    ExcelCompany->setSql(QStringLiteral("select name_c as 中文公司名称, name_e as 英文公司名称, brief as 简称, addr_e as 英文地址,"
                           " addr_c as 中文地址, tel as 电话, fax as 传真, email as 电子邮件,"
                           " 'Tel:' || coalesce(tel, '') || ' Fax:' || coalesce(fax, '') || ' Email:' || coalesce(email, '')"
                           " as 通讯方式, signature, biaozhi from company where company_id=:company_id"));
    ExcelCompany->setParam(QStringLiteral("company_id"), companyId.trimmed());
    return ExcelCompany->open(err);
}

// Chooses the template and reads the data for the request. `choice` is written only on success and
// may be null, as may `error`. After a false result there is nothing to bind.
bool PrintHub::fillReport(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    // Cleared before any check, so that a refused request leaves none of these members behind.
    // This matters most for `shipData_`: `bindReport` looks at it first, and a leftover would put
    // the previous shipping document in place of the new one.
    pairedLines_.reset();
    ownLinks_.clear();
    recordLinks_.clear();
    contractPictures_.reset();
    reportXj_.clear();
    reportAst_.clear();
    shipData_.reset();
    // An unknown module code and a kind that does not print get the same message. Past this point
    // `kind` is not null, and the price list and shipping branches rely on that without testing
    // again.
    if (!kind || !kind->print.prints()) {
        if (error)
            *error = QStringLiteral("该类资料没有打印格式。");
        return false;
    }
    switch (kind->print.data) {
    case lists::PrintData::PriceList:
        return PrintPriceList(request, choice, error);
    case lists::PrintData::Own: {
        // A kind of this sort brings its own fill function, which puts pairs of link name and rows
        // into `ownLinks_`; `bindReport` binds them as they are. The template is chosen
        // afterwards, so a refused template still costs the reading.
        if (!kind->print.fill || !kind->print.fill(request, &ownLinks_, error))
            return false;
        const lists::TemplateChoice chosen = lists::chooseTemplate(kind->print, request, {});
        if (!chosen.ok()) {
            if (error)
                *error = chosen.message;
            return false;
        }
        if (choice)
            *choice = chosen;
        return true;
    }
    case lists::PrintData::ShippingDocument:
        return PrintShippingDocument(request, choice, error);
    case lists::PrintData::Contract:
        return PrintContract(request, choice, error);
    case lists::PrintData::Agreement:
        return PrintAgreement(request, choice, error);
    case lists::PrintData::None:
        break;
    }
    // Reached for a kind that prints but has no data branch.
    if (error)
        *error = QStringLiteral("%1的打印数据尚未安装。").arg(kind->title);
    return false;
}

bool PrintHub::PrintPriceList(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
    // Used without a null test: the call has to come through `fillReport`, which has already
    // refused an unknown kind.
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    const QString key = request.key.trimmed();
    if (!openWith(adoReportCompany, QStringLiteral("select * from company where company_id=:company_id"),
                  {{QStringLiteral("company_id"), request.companyId.trimmed()}}, error))
        return false;
    // The header with its customer's and currency's texts; the prices the person may not see
    // are not read.
    const QString header = QStringLiteral(
        "select %1, c.customer as customer, c.address as customeradd, c.tel as customertel, c.fax as customerfax,"
        " c.email as customeremail, c.contactor as contactor, y.name_e as 货币全称"
        " from price p left outer join customer c on c.cust_id=p.cust_id"
        " left outer join curency y on y.curency=p.curency where p.pricelist_id=:key")
        .arg(visibleColumns(QStringLiteral("price"), QStringLiteral("p"), hiddenPriceColumns(QStringLiteral("price"), request)));
    if (!openWith(adoReportPrice, header, {{QStringLiteral("key"), key}}, error))
        return false;
    // The request's customer wins; when it is blank, the one stored in the quotation is taken. The
    // header must therefore be open before the customer is read.
    const QString custId = request.custId.trimmed().isEmpty() ? adoReportPrice->str(QStringLiteral("cust_id")) : request.custId.trimmed();
    if (!openWith(adoReportCustomer, QStringLiteral("select * from customer where cust_id=:cust_id"),
                  {{QStringLiteral("cust_id"), custId}}, error))
        return false;
    // `item` and `id` follow as tie-breakers, so lines with the same item number keep a fixed
    // order. With any other value of `paixv` the lines come by `item`, then `id`.
    const bool byItem = adoReportPrice->str(QStringLiteral("paixv")) == QStringLiteral("公司货号");
    // Every line, with the picture row of its item in this quotation when there is one.
    const QString lines = QStringLiteral(
        "select %1, u.punit_e as punit_e, b.photo as photo, b.图片二 as 图片二, b.图片三 as 图片三, b.图片四 as 图片四,"
        " b.图片五 as 图片五 from pricelst a"
        " left outer join pricephoto b on upper(trim(a.gsitem))=upper(trim(b.gsitem)) and b.pricelist_id=a.pricelist_id"
        " left outer join price_unit u on u.punit_c=a.punit"
        " where a.pricelist_id=:key order by %2")
        .arg(visibleColumns(QStringLiteral("pricelst"), QStringLiteral("a"), hiddenPriceColumns(QStringLiteral("pricelst"), request)),
             byItem ? QStringLiteral("a.gsitem, a.item, a.id") : QStringLiteral("a.item, a.id"));
    // The calculation rule of these lines looks into the header opened above. The left joins keep
    // a line that has no picture row or no known price unit; those columns are then empty.
    if (!openWith(adoReportPricelst, lines, {{QStringLiteral("key"), key}}, error))
        return false;
    if (!openWith(adoReportPricePhoto, QStringLiteral("select * from pricephoto where pricelist_id=:key"),
                  {{QStringLiteral("key"), key}}, error))
        return false;
    // Comes after the reading, unlike in the contract branch, because the choice depends on the
    // category stored in the quotation header.
    lists::TemplateChoice chosen = lists::chooseTemplate(kind->print, request, adoReportPrice->str(QStringLiteral("category")));
    if (!chosen.ok()) {
        if (error)
            *error = chosen.message;
        return false;
    }
    // A two-column template wants names such as `item1` and `item2`, so the opened lines are
    // paired now and `bindReport` hands out the pairs instead of the dataset.
    if (chosen.twoColumn)
        pairedLines_ = pairRows(*adoReportPricelst);
    if (choice)
        *choice = chosen;
    return true;
}

bool PrintHub::PrintContract(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    if (!kind) {
        if (error)
            *error = QStringLiteral("该类资料没有打印格式。");
        return false;
    }
    // The template first: a layout the kind lacks or a missing file reads nothing.
    const lists::TemplateChoice chosen = lists::chooseTemplate(kind->print, request, {});
    if (!chosen.ok()) {
        if (error)
            *error = chosen.message;
        return false;
    }
    // One map serves the statements below that name `:key`, including those that reach it only
    // through the subquery `lines`.
    const QVariantMap key{{QStringLiteral("key"), request.key.trimmed()}};
    // The contract's line ids. Deliveries, assortment plans, size sets and the colour sums hold no
    // contract number in their conditions and are found through their line.
    const QString lines = QStringLiteral("(select id from cdetails where cntr_id=:key)");
    if (!openWith(adoReportCompany, QStringLiteral("select * from company where company_id=:company_id"),
                  {{QStringLiteral("company_id"), request.companyId.trimmed()}}, error))
        return false;
    // The contract with the texts of its company, partner and currency; the figures the person
    // may not see are not read.
    const QString header = QStringLiteral(
        "select %1, m.name_c as company_c, m.name_e as company_e, m.addr_c as companyadd_c, m.addr_e as companyadd_e,"
        " m.name_c as company, c.customer as customer, c.address as customer_add, c.tel as customer_tel,"
        " c.fax as customer_fax, c.email as custmoer_email, y.name_e as 货币全称"
        " from contract a left outer join company m on m.company_id=a.company_id"
        " left outer join customer c on c.cust_id=a.cust_id left outer join curency y on y.curency=a.curency"
        " where a.cntr_id=:key")
        .arg(visibleColumns(QStringLiteral("contract"), QStringLiteral("a"), hiddenContractColumns(QStringLiteral("contract"), request)));
    // Opened ahead of the customer, the lines and the sort order, because all three take something
    // from it: `cust_id`, `discount` and `paixv`.
    if (!openWith(adoReportContract, header, key, error))
        return false;
    const QString custId = request.custId.trimmed().isEmpty() ? adoReportContract->str(QStringLiteral("cust_id")) : request.custId.trimmed();
    if (!openWith(adoReportCustomer, QStringLiteral("select * from customer where cust_id=:cust_id"),
                  {{QStringLiteral("cust_id"), custId}}, error))
        return false;
    // This order applies to the contract lines only; the proforma, the requirements and the
    // assortments below start from the line's `item` whatever `paixv` says.
    const QString order = adoReportContract->str(QStringLiteral("paixv")) == QStringLiteral("公司货号")
        ? QStringLiteral("a.gsitem, a.item, a.id") : QStringLiteral("a.item, a.id");
    // Worked out once and used for the lines, the proforma and the requirements, so a price hidden
    // in one is hidden in the others.
    const QStringList hiddenLine = hiddenContractColumns(QStringLiteral("cdetails"), request);
    // The lines with the Chinese captions of their units and the catalogue's pictures of their
    // item (one picture row per item, the item compared without regard to case); the pictures
    // are read when their pages are drawn (their lengths here, references when bound).
    const QString lineRows = QStringLiteral(
        "select %1, (select min(g.unit_c) from gunit g where lower(g.unit_e)=lower(a.unit)) as 中文单位,"
        " (select min(u.punit_e) from price_unit u where u.punit_c=a.punit) as punit_e,"
        " (select min(k.package_c) from package k where k.package_e=a.packunit) as 中文包装单位,"
        " b.id as photo_row, length(b.photo) as photo, length(b.图片二) as 图片二, length(b.图片三) as 图片三,"
        " length(b.图片四) as 图片四, length(b.图片五) as 图片五"
        " from cdetails a left outer join photo b on b.id=(select min(p.id) from photo p where upper(p.bianhao)=upper(a.gsitem))"
        " where a.cntr_id=:key order by %2")
        .arg(visibleColumns(QStringLiteral("cdetails"), QStringLiteral("a"), hiddenLine), order);
    // The captions come from subqueries with min, and the picture join from the smallest matching
    // photo id, so duplicate units or photos cannot multiply a line. `photo_row` carries that
    // photo id; `bindReport` needs it to find the real pictures, since the picture columns hold
    // only lengths at this stage.
    if (!openWith(adoReportCdetails, lineRows, key, error))
        return false;
    // The lines in line order with the latest delivery date of each.
    const QString proforma = QStringLiteral(
        "select %1, (select max(d.delivery) from cntrdelivery d where d.line_id=a.id) as delivery"
        " from cdetails a where a.cntr_id=:key order by a.item, a.id")
        .arg(visibleColumns(QStringLiteral("cdetails"), QStringLiteral("a"), hiddenLine + QStringList{QStringLiteral("delivery")}));
    // The line's own `delivery` column is left out of the list so that the name stands for the
    // latest date alone. Deliveries on 1 May and 20 May give 20 May; a line without deliveries
    // gives an empty date.
    if (!openWith(adoReportProforma, proforma, key, error))
        return false;
    if (!openWith(adoReportCntrDelivery, QStringLiteral("select * from cntrdelivery where line_id in ") + lines
                      + QStringLiteral(" order by line_id, delivery, id"), key, error))
        return false;
    const QString jiagong = QStringLiteral("select %1 from jiagong a where a.cntr_id=:key order by a.id")
        .arg(visibleColumns(QStringLiteral("jiagong"), QStringLiteral("a"), hiddenContractColumns(QStringLiteral("jiagong"), request)));
    if (!openWith(adoReportJiagong, jiagong, key, error))
        return false;
    // The requirements of each line with the line's texts (the line's quantity and description
    // under their own names) and the Chinese name of its colour.
    QStringList linePart{QStringLiteral("a.commodity_c"), QStringLiteral("a.description_c"), QStringLiteral("a.quantity as quantity"),
                         QStringLiteral("a.color"), QStringLiteral("a.qtyctn"), QStringLiteral("a.packnum"), QStringLiteral("a.order_id"),
                         QStringLiteral("a.item"), QStringLiteral("a.khitem as 客户货号"), QStringLiteral("a.description as 英文品名描述"),
                         QStringLiteral("(select min(o.color_c) from color o where o.colorno=a.color) as 中文颜色")};
    // `linePart` is written by hand and does not pass through `visibleColumns`, so the prices have
    // to be checked here. Any further price column added to the list needs the same test.
    for (const char *price : {"unitprice", "amount"})
        if (!hiddenLine.contains(QString::fromLatin1(price)))
            linePart << QStringLiteral("a.") + QString::fromLatin1(price);
    // The inner join leaves out lines that have no order requirements, so the result may well be
    // empty; `reportXj_` is set from that below. The `id` and `category` of the requirement stay
    // in the list because its pictures are looked up by them.
    const QString details = QStringLiteral("select %1, %2 from cdetails a inner join orderdetails b on b.id=a.id and b.category='订单'"
                                           " where a.cntr_id=:key order by a.item, a.id")
        .arg(linePart.join(QStringLiteral(", ")),
             report::tableColumns(QStringLiteral("orderdetails"), QStringLiteral("b"),
                                  {QStringLiteral("quantity"), QStringLiteral("description")}, true));
    if (!openWith(adoReportOrderDetails, details, key, error))
        return false;
    if (!openWith(adoReportAstplan, QStringLiteral("select * from astplan where line_id in ") + lines
                      + QStringLiteral(" order by line_id, item, id"), key, error))
        return false;
    // One dataset serves two link names, `RMDBSizeSet` and `RMDBSizeSetOne`, in the list at the
    // end.
    if (!openWith(adoReportSizeSetOne, QStringLiteral("select * from size1 where line_id in ") + lines
                      + QStringLiteral(" order by line_id, id"), key, error))
        return false;
    // The order assortments of the lines; rows without a colour stay out (and in the table).
    const auto withColour = [](const QString &alias) {
        // The alias goes in front of each of the three column names: "b." for the join with the
        // contract lines, and an empty text for the sums, which read `assort` alone. Sharing the
        // condition keeps both results on the same rows.
        return QStringLiteral("%1category='订单' and %1colorno is not null and trim(%1colorno)<>''").arg(alias);
    };
    const QString assorts = QStringLiteral(
        "select a.order_id as 客户订单, a.item as item1, a.khitem as 客户货号, %1 from cdetails a inner join assort b on b.id=a.id"
        " where a.cntr_id=:key and %2 order by a.item, a.id, b.astname, b.item, b.xh")
        .arg(visibleColumns(QStringLiteral("assort"), QStringLiteral("b"), {QStringLiteral("客户订单")}),
             withColour(QStringLiteral("b.")));
    // The customer order number is taken from the contract line, so the assortment's own column of
    // that name is left out to keep the name unique.
    if (!openWith(adoReportAssortOne, assorts, key, error))
        return false;
    // Per line and colour the pieces of each size, each row's sizes times its factor.
    QStringList sums;
    // A missing size counts as 0 and a missing factor as 1. Two rows of one colour with 10 pieces
    // at factor 2 and 5 pieces without a factor give 10*2 + 5*1 = 25.
    for (int n = 1; n <= 12; ++n)
        sums << QStringLiteral("sum(coalesce(S%1,0)*coalesce(xishu,1)) as s%1").arg(n);
    // Rows are grouped by line and colour only, so the item number and `xh` need an aggregate. The
    // smallest `xh` also sets the order of the colours within a line.
    const QString astSum = QStringLiteral("select id, min(gsitem) as gsitem, colorno, min(xh) as xh1, %1 from assort where %2 and id in %3"
                                          " group by id, colorno order by id, min(xh)")
        .arg(sums.join(QStringLiteral(", ")), withColour({}), lines);
    if (!openWith(adoReportAstSum, astSum, key, error))
        return false;
    // Set only once every statement has succeeded. It is also the sign for `bindReport` to wrap
    // the lines and the requirements so that their pictures are fetched later.
    contractPictures_ = report::databasePictures(conn_);
    // "1" when there are requirements, otherwise empty. This and the next flag reach the template
    // as the variables `xj` and `ast`.
    reportXj_ = adoReportOrderDetails->isEmpty() ? QString() : QStringLiteral("1");
    reportAst_ = adoReportAssortOne->isEmpty() ? QString() : QStringLiteral("1");
    // The link names are those the templates refer to, so they cannot be changed here alone. The
    // list is filled last: a statement that failed above leaves it empty.
    recordLinks_ = {{QStringLiteral("frDBContract"), adoReportContract},
                    {QStringLiteral("frDBCdetails"), adoReportCdetails},
                    {QStringLiteral("RMDBProforma"), adoReportProforma},
                    {QStringLiteral("RMDBCntrDelivery"), adoReportCntrDelivery},
                    {QStringLiteral("frDBJiagong"), adoReportJiagong},
                    {QStringLiteral("frDBOurOrderDetails"), adoReportOrderDetails},
                    {QStringLiteral("RMDBAstplan"), adoReportAstplan},
                    {QStringLiteral("RMDBSizeSet"), adoReportSizeSetOne},
                    {QStringLiteral("RMDBSizeSetOne"), adoReportSizeSetOne},
                    {QStringLiteral("RMDBReportAssort"), adoReportAssortOne},
                    {QStringLiteral("RMDBReportAssortOne"), adoReportAssortOne},
                    {QStringLiteral("RMDBAstSum"), adoReportAstSum}};
    if (choice)
        *choice = chosen;
    return true;
}

bool PrintHub::PrintAgreement(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    // An unknown kind gets a default choice and counts on that not being ok, so one test covers
    // both cases and only the message differs.
    const lists::TemplateChoice chosen = kind ? lists::chooseTemplate(kind->print, request, {}) : lists::TemplateChoice{};
    if (!chosen.ok()) {
        if (error)
            *error = kind ? chosen.message : QStringLiteral("该类资料没有打印格式。");
        return false;
    }
    const QVariantMap key{{QStringLiteral("key"), request.key.trimmed()}};
    // The chain stops at the first statement that fails, so a later one cannot overwrite its error
    // text. The pictures are found under the agreement's number with the category 协议.
    if (!openWith(adoReportCompany, QStringLiteral("select * from company where company_id=:company_id"),
                  {{QStringLiteral("company_id"), request.companyId.trimmed()}}, error)
        || !openWith(adoReportAgreement, QStringLiteral("select a.*, c.customer as customer, c.address as custaddr from agreement a"
                                                        " left outer join customer c on c.cust_id=a.cust_id where a.cntr_id=:key"),
                     key, error)
        || !openWith(adoReportFaxImage, QStringLiteral("select * from faximage where bianhao=:key and category='协议'"), key, error))
        return false;
    // As with the other documents, a blank customer in the request falls back to the stored one,
    // so the agreement has to be open by now.
    const QString custId = request.custId.trimmed().isEmpty() ? adoReportAgreement->str(QStringLiteral("cust_id")) : request.custId.trimmed();
    if (!openWith(adoReportCustomer, QStringLiteral("select * from customer where cust_id=:cust_id"),
                  {{QStringLiteral("cust_id"), custId}}, error))
        return false;
    recordLinks_ = {{QStringLiteral("frDBAgreement"), adoReportAgreement}, {QStringLiteral("RMDBFaxImage"), adoReportFaxImage}};
    if (choice)
        *choice = chosen;
    return true;
}

bool PrintHub::PrintShippingDocument(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    // Chosen before the calculation, so a missing template is reported without the person waiting
    // for the figures.
    lists::TemplateChoice chosen = lists::chooseTemplate(kind->print, request, {});
    if (!chosen.ok()) {
        if (error)
            *error = chosen.message;
        return false;
    }
    // Built in a local object and moved to the member only after success. A failed calculation
    // thus leaves `shipData_` empty, as `fillReport` set it.
    auto data = std::make_shared<printing::ShipPrintData>();
    if (!printing::PrintCalculate(conn_, request, data.get(), error, frmProgress))
        return false;
    shipData_ = std::move(data);
    if (choice)
        *choice = chosen;
    return true;
}

void PrintHub::bindReport(report::ReportEngine &engine, const lists::PrintRequest &request,
                          const lists::TemplateChoice &choice)
{
    using report::DatasetSource;
    // A shipping document carries its own data and binds it itself. The early return skips the
    // hub's datasets, which is why the three rights variables are set here as well as at the end.
    if (shipData_) {
        shipData_->bind(engine);
        engine.setVariable(QStringLiteral("aPrice"), request.aPrice);
        engine.setVariable(QStringLiteral("cg"), request.cg);
        engine.setVariable(QStringLiteral("xs"), request.xs);
        return;
    }
    engine.bind(QStringLiteral("frDBCompany"), std::make_shared<DatasetSource>(adoReportCompany));
    engine.bind(QStringLiteral("RMDBCustomer"), std::make_shared<DatasetSource>(adoReportCustomer));
    engine.bind(QStringLiteral("frDBPrice"), std::make_shared<DatasetSource>(adoReportPrice));
    // Paired rows need both the two-column choice and the pairs made for it. Their fields have
    // suffixed names, so a single-column template could not read them.
    if (choice.twoColumn && pairedLines_)
        engine.bind(QStringLiteral("frDBPricelst"), pairedLines_);
    else
        engine.bind(QStringLiteral("frDBPricelst"), std::make_shared<DatasetSource>(adoReportPricelst));
    engine.bind(QStringLiteral("RMDBPricePhoto"), std::make_shared<DatasetSource>(adoReportPricePhoto));
    for (const auto &[link, rows] : ownLinks_)
        engine.bind(link, rows);
    // The column names come from `orderdetails` but serve the contract lines too, so the catalogue
    // pictures in the line query carry matching names.
    const QStringList photos = report::pictureColumns(QStringLiteral("orderdetails"));
    for (const auto &[link, rows] : recordLinks_) {
        // Contract lines and requirements are wrapped so that a picture is fetched by key when it
        // is needed. A contract line uses its `photo_row` as the `id` in `photo`: with 57 there,
        // the pictures come from photo 57. A requirement is found by its own `id` and `category`.
        // The remaining links are bound directly.
        auto source = std::make_shared<DatasetSource>(rows);
        if (contractPictures_ && rows == adoReportCdetails)
            engine.bind(link, std::make_shared<report::PictureRows>(
                                  source, report::PictureRows::Pictures{contractPictures_, QStringLiteral("photo"), {QStringLiteral("id")},
                                                                        {QStringLiteral("photo_row")}, photos}));
        else if (contractPictures_ && rows == adoReportOrderDetails)
            engine.bind(link, std::make_shared<report::PictureRows>(
                                  source, report::PictureRows::Pictures{contractPictures_, QStringLiteral("orderdetails"),
                                                                        {QStringLiteral("id"), QStringLiteral("category")},
                                                                        {QStringLiteral("id"), QStringLiteral("category")}, photos}));
        else
            engine.bind(link, source);
    }
    engine.setVariable(QStringLiteral("xj"), reportXj_);
    engine.setVariable(QStringLiteral("ast"), reportAst_);
    engine.setVariable(QStringLiteral("aPrice"), request.aPrice);
    engine.setVariable(QStringLiteral("cg"), request.cg);
    engine.setVariable(QStringLiteral("xs"), request.xs);
}

// `pages` receives the finished report. A `templateFile` replaces the chosen file but not the
// choice itself: the request must still find a valid template, and the rows are paired or not
// according to that one, so the replacement has to use the same column layout.
bool PrintHub::prepareReport(const lists::PrintRequest &request, report::PreparedReport *pages, QString *error,
                             QString templateFile)
{
    lists::TemplateChoice choice;
    if (!fillReport(request, &choice, error))
        return false;
    // A new engine for each report, so no binding or variable carries over from the last one.
    report::ReportEngine engine;
    if (!engine.loadTemplate(templateFile.isEmpty() ? choice.file : templateFile, error))
        return false;
    // The order is fixed: the data is filled, the template loaded, and the links and variables are
    // set before the pages are prepared, because preparing reads through them.
    bindReport(engine, request, choice);
    return engine.prepare(pages, error);
}

} // namespace kv

#include "moc_printhub.cpp"
