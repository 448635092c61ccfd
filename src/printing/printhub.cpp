#include "printing/printhub.h"

#include "lists/documentkind.h"

#include "data/engine/schema.h"
#include "data/rules/commodity.h"
#include "data/rules/reportfields.h"
#include "platform/report/reportdatasetsource.h"
#include "platform/report/reportengine.h"
#include "forms/progress.h"
#include "printing/shipprint.h"

namespace kv {

PrintHub *printHub = nullptr;

namespace {

// The print data of a record for the shell's template editor, through the hub of the run.
const bool recordBinderInstalled = [] {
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
    const CatalogueCells cells = catalogueCellTexts([&](const QString &name) { return d.value(name + n); });
    for (const auto &[name, text] : cells.named())
        d.setCalc(name + n, text);
}

// The stored columns of `table` as "a.col, …", without those the person may not see.
QString visibleColumns(const QString &table, const QString &alias, const QStringList &hidden)
{
    const schema::Table *t = schema::Schema::business().table(table);
    QStringList cols;
    if (t)
        for (const schema::Column &c : t->columns)
            if (!hidden.contains(c.name, Qt::CaseInsensitive))
                cols << alias + QLatin1Char('.') + schema::sqlName(c.name);
    return cols.join(QStringLiteral(", "));
}

QStringList hiddenPriceColumns(const QString &table, const lists::PrintRequest &r)
{
    QStringList hidden;
    if (r.cg != QStringLiteral("1"))
        hidden << rules::purchasePriceColumns(table);
    if (r.xs != QStringLiteral("1"))
        hidden << rules::salesPriceColumns(table);
    return hidden;
}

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
    const QStringList names = lines.fieldNames();
    QStringList fields;
    for (const char *side : {"1", "2"})
        for (const QString &n : names)
            fields << n + QLatin1String(side);
    auto out = std::make_shared<report::MemoryDataSource>(fields);
    const int rows = lines.recordCount();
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

QList<std::pair<QString, QString>> CatalogueCells::named() const
{
    return {{QStringLiteral("毛重"), gross}, {QStringLiteral("净重"), net}, {QStringLiteral("外箱体积"), volume},
            {QStringLiteral("外箱尺码"), size}, {QStringLiteral("产品图片"), picture}};
}

CatalogueCells catalogueCellTexts(const CatalogueSide &side)
{
    using rules::decimalText;
    const bool metric = rules::isMetricSystem(side.metric);
    const QString weightUnit = metric ? QStringLiteral("kgs") : QStringLiteral("lbs");
    CatalogueCells c;
    if (side.gross != 0)
        c.gross = decimalText(side.gross) + weightUnit;
    if (side.net != 0)
        c.net = decimalText(side.net) + weightUnit;
    if (side.length * side.width * side.height != 0) {
        // Cubic metres from centimetres, or cubic feet from inches (1728 cubic inches), three
        // decimals with ties to even.
        const num::Opt volume = rules::catalogueCartonVolume(side.length, side.width, side.height,
                                                             metric ? QStringLiteral("公制") : QStringLiteral("英制"));
        c.volume = decimalText(volume.value_or(0)) + (metric ? QStringLiteral("cbm") : QStringLiteral("ft"));
        c.size = decimalText(side.length) + QLatin1Char('x') + decimalText(side.width) + QLatin1Char('x')
            + decimalText(side.height) + (metric ? QStringLiteral("cm") : QStringLiteral("in"));
    }
    c.picture = QStringLiteral("产品图片") + side.item;
    return c;
}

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
    for (const char *side : {"1", "2"})
        for (const char *name : {"毛重", "净重", "外箱体积", "外箱尺码", "产品图片"})
            excelcomcategorylist->addCalculatedField(QString::fromUtf8(name) + QLatin1String(side), FieldType::String);
    excelcomcategorylist->setCalcRule([](Dataset &d) {
        fillSide(d, QStringLiteral("1"));
        fillSide(d, QStringLiteral("2"));
    });

    adoReportCompany = make(QStringLiteral("adoReportCompany"), {}, Immediate);
    adoReportCustomer = make(QStringLiteral("adoReportCustomer"), {}, Immediate);
    adoReportPrice = make(QStringLiteral("adoReportPrice"), {}, Immediate);
    adoReportPricelst = make(QStringLiteral("adoReportPricelst"), {}, Immediate);
    adoReportPricePhoto = make(QStringLiteral("adoReportPricePhoto"), {}, Immediate);
    for (Dataset *d : {adoReportCompany, adoReportCustomer, adoReportPrice, adoReportPricelst, adoReportPricePhoto})
        d->setReadOnly(true);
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
        const QString metric = adoReportPrice->isOpen() ? adoReportPrice->str(QStringLiteral("metric")) : QString();
        const num::Opt meas = rules::reportMeas(d.num(QStringLiteral("length")), d.num(QStringLiteral("width")),
                                                d.num(QStringLiteral("height")), metric);
        d.setCalc(QStringLiteral("meas"), meas ? QVariant(double(*meas)) : QVariant());
        d.setCalc(QStringLiteral("报价单位"),
                  rules::priceUnitCaption(d.str(QStringLiteral("unit")), d.str(QStringLiteral("punit_e"))));
    });
    finishDeclarations();
}

bool PrintHub::GetExcelCompany(const QString &companyId, DbError *err)
{
    ExcelCompany->setSql(QStringLiteral("select name_c as 中文公司名称, name_e as 英文公司名称, brief as 简称, addr_e as 英文地址,"
                           " addr_c as 中文地址, tel as 电话, fax as 传真, email as 电子邮件,"
                           " 'Tel:' || coalesce(tel, '') || ' Fax:' || coalesce(fax, '') || ' Email:' || coalesce(email, '')"
                           " as 通讯方式, signature, biaozhi from company where company_id=:company_id"));
    ExcelCompany->setParam(QStringLiteral("company_id"), companyId.trimmed());
    return ExcelCompany->open(err);
}

bool PrintHub::fillReport(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    pairedLines_.reset();
    ownLinks_.clear();
    shipData_.reset();
    if (!kind || !kind->print.prints()) {
        if (error)
            *error = QStringLiteral("该类资料没有打印格式。");
        return false;
    }
    switch (kind->print.data) {
    case lists::PrintData::PriceList:
        return PrintPriceList(request, choice, error);
    case lists::PrintData::Own: {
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
    case lists::PrintData::Agreement:
    case lists::PrintData::None:
        break;
    }
    if (error)
        *error = QStringLiteral("%1的打印数据尚未安装。").arg(kind->title);
    return false;
}

bool PrintHub::PrintPriceList(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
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
    const QString custId = request.custId.trimmed().isEmpty() ? adoReportPrice->str(QStringLiteral("cust_id")) : request.custId.trimmed();
    if (!openWith(adoReportCustomer, QStringLiteral("select * from customer where cust_id=:cust_id"),
                  {{QStringLiteral("cust_id"), custId}}, error))
        return false;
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
    if (!openWith(adoReportPricelst, lines, {{QStringLiteral("key"), key}}, error))
        return false;
    if (!openWith(adoReportPricePhoto, QStringLiteral("select * from pricephoto where pricelist_id=:key"),
                  {{QStringLiteral("key"), key}}, error))
        return false;
    lists::TemplateChoice chosen = lists::chooseTemplate(kind->print, request, adoReportPrice->str(QStringLiteral("category")));
    if (!chosen.ok()) {
        if (error)
            *error = chosen.message;
        return false;
    }
    if (chosen.twoColumn)
        pairedLines_ = pairRows(*adoReportPricelst);
    if (choice)
        *choice = chosen;
    return true;
}

bool PrintHub::PrintShippingDocument(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error)
{
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    lists::TemplateChoice chosen = lists::chooseTemplate(kind->print, request, {});
    if (!chosen.ok()) {
        if (error)
            *error = chosen.message;
        return false;
    }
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
    if (choice.twoColumn && pairedLines_)
        engine.bind(QStringLiteral("frDBPricelst"), pairedLines_);
    else
        engine.bind(QStringLiteral("frDBPricelst"), std::make_shared<DatasetSource>(adoReportPricelst));
    engine.bind(QStringLiteral("RMDBPricePhoto"), std::make_shared<DatasetSource>(adoReportPricePhoto));
    for (const auto &[link, rows] : ownLinks_)
        engine.bind(link, rows);
    engine.setVariable(QStringLiteral("aPrice"), request.aPrice);
    engine.setVariable(QStringLiteral("cg"), request.cg);
    engine.setVariable(QStringLiteral("xs"), request.xs);
}

bool PrintHub::prepareReport(const lists::PrintRequest &request, report::PreparedReport *pages, QString *error,
                             QString templateFile)
{
    lists::TemplateChoice choice;
    if (!fillReport(request, &choice, error))
        return false;
    report::ReportEngine engine;
    if (!engine.loadTemplate(templateFile.isEmpty() ? choice.file : templateFile, error))
        return false;
    bindReport(engine, request, choice);
    return engine.prepare(pages, error);
}

} // namespace kv
