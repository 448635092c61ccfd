#include "printing/printhub.h"

#include "data/rules/commodity.h"

namespace kv {

PrintHub *printHub = nullptr;

namespace {


// The calculated columns of one side of the catalogue list ("毛重1" …) from its stored ones.
void fillSide(Dataset &d, const QString &n)
{
    auto col = [&n](const char *name) { return QString::fromUtf8(name) + n; };
    CatalogueSide side;
    side.item = d.str(col("公司货号"));
    side.metric = d.str(QStringLiteral("metric") + n);
    side.gross = d.num(col("每箱毛重"));
    side.net = d.num(col("每箱净重"));
    side.length = d.num(col("外箱长"));
    side.width = d.num(col("外箱宽"));
    side.height = d.num(col("外箱高"));
    const CatalogueCells cells = catalogueCellTexts(side);
    d.setCalc(col("毛重"), cells.gross);
    d.setCalc(col("净重"), cells.net);
    d.setCalc(col("外箱体积"), cells.volume);
    d.setCalc(col("外箱尺码"), cells.size);
    d.setCalc(col("产品图片"), cells.picture);
}

} // namespace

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

} // namespace kv
