/*
 * Puts one contract into an Excel workbook. The field tables pair each name offered to a template
 * with the SQL column behind it, and the template tables turn a format number into a workbook and
 * its ini section. `contractExcelOutput` bundles this as callbacks: its fill step reads the key
 * from the header dataset and calls `exportContractToExcel`, which runs two queries on the hub's
 * datasets and hands the rows to `fillExcelTemplate`. Sales and purchase share the queries and
 * line fields but differ in header fields and templates. `contractExcelRefusal` stands apart: the
 * export does not consult it, so the caller asks first.
 */
#include "contracts/export/contractexcel.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "lists/documentkind.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "printing/printhub.h"
#include "quotations/quotation/excelparts.h"

#include <QDir>
#include <QFileInfo>

namespace kv::contracts {

namespace {

using quotations::ExcelField;

// The prefixes are the aliases of the join in `exportContractToExcel`: `a` is `contract`, `b` is
// `customer`. A column added here has to exist under one of them, or the main query fails to open.
const ExcelField kMain[] = {
    {"总金额", "a.amount", FieldType::Double},
    {"包装条款", "a.packing"},
    {"正唛", "a.mark"},
    {"侧唛", "a.shipmark"},
    {"保险条款", "a.insurance"},
    {"备注", "a.remark"},
    {"付款方法", "a.payment"},
    {"装运港", "a.loadport"},
    {"目的港", "a.destport"},
    {"价格条款", "a.terms"},
    {"编号", "a.cntr_id"},
    {"日期", "a.sdate", FieldType::DateTime},
    {"客户名称", "b.customer"},
    {"联系人", "b.contactor"},
    {"客户电话", "b.tel"},
    {"客户订单", "a.order_id"},
    {"客户邮件", "b.email"},
    {"传真", "b.fax"},
    {"客户地址", "b.address"},
    {"装运期限", "a.shipment"},
    {"货币", "a.curency"},
    {"业务员", "a.salesman"},
};

// The purchase side's contract sheet: its terms under their own names, the partner (the
// factory or the buyer) under the customer's.
const ExcelField kPurchaseMain[] = {
    {"质量要求", "a.quality"},
    {"验收标准", "a.inspect"},
    {"包装费用", "a.packing"},
    {"包装条款", "a.packing"},
    {"总金额", "a.amount", FieldType::Double},
    {"正唛", "a.mark"},
    {"侧唛", "a.shipmark"},
    {"保险条款", "a.insurance"},
    {"其他条款", "a.remark"},
    {"付款方法", "a.payment"},
    {"装运港", "a.loadport"},
    {"目的港", "a.destport"},
    {"价格条款", "a.terms"},
    {"编号", "a.cntr_id"},
    {"日期", "a.sdate", FieldType::DateTime},
    {"客户名称", "b.customer"},
    {"联系人", "b.contactor"},
    {"客户电话", "b.tel"},
    {"客户邮件", "b.email"},
    {"传真", "b.fax"},
    {"客户地址", "b.address"},
    {"客户订单", "a.order_id"},
    {"交货日期", "a.delivery", FieldType::DateTime},
    {"装运期限", "a.shipment"},
    {"货币", "a.curency"},
    {"业务员", "a.salesman"},
};

// Columns carry no prefix because the line query reads `cdetails` alone. The names "单价", "金额" and
// "公司货号" are repeated as literals in `exportContractToExcel`, so renaming one here means renaming
// it there too, or the price filter or picture lookup stops matching.
const ExcelField kProduct[] = {
    {"公司货号", "gsitem"},
    {"英文品名描述", "description"},
    {"英文商品名称", "commodity"},
    {"中文商品名称", "description_c"},
    {"产品图片", ""},
    {"金额", "amount", FieldType::Double},
    {"中文品名描述", "commodity_c"},
    {"客户货号", "khitem"},
    {"数量", "quantity", FieldType::Double},
    {"单位", "unit"},
    {"每箱数量", "qtyctn", FieldType::Double},
    {"每箱净重", "netctn", FieldType::Double},
    {"内盒数量", "inner", FieldType::Double},
    {"每箱毛重", "grsctn", FieldType::Double},
    {"外箱长", "length", FieldType::Double},
    {"外箱宽", "width", FieldType::Double},
    {"外箱高", "height", FieldType::Double},
    {"单价", "unitprice", FieldType::Double},
    {"包装描述", "package"},
    {"箱规", ""},
    {"规格型号", "型号"},
    {"材料", "material"},
    {"重量", "weight"},
    {"箱数", "packnum", FieldType::Double},
    {"颜色", "color"},
    {"HSCode", "hscode"},
};

// The templates by format: file and excel.ini section ("" for the picked workbook's name).
struct FormatTemplate {
    // Null means the format has no workbook, an empty name means the one the user picked, and
    // anything else is a file in the template folder.
    const char *file;
    // Read only when `file` holds a real name; the picked workbook supplies its own section.
    const char *section;
};
// The format number is the index, so inserting or moving a row shifts the later formats to other
// workbooks. Format 0 gives SalesCfm1.xlsx, 4 the picked workbook, 5 nothing and 6 Proforma1.xlsx.
const FormatTemplate kTemplates[] = {
    {"SalesCfm1.xlsx", "出口合同1"}, {"SalesCfm2.xlsx", "出口合同2"}, {"SalesCfm3.xlsx", "出口合同3"},
    {"SalesCfm4.xlsx", "出口合同4"}, {"", ""},                       {nullptr, "订单细节"},
    {"Proforma1.xlsx", "形式发票1"}, {"Proforma2.xlsx", "形式发票2"},
};

// The purchase editor's: 格式一 to 格式四, the picked workbook; none for "制作要求" and
// "技术标准".
const FormatTemplate kPurchaseTemplates[] = {
    {"Purchase1.xlsx", "购货合同1"}, {"Purchase2.xlsx", "购货合同2"}, {"Purchase3.xlsx", "购货合同3"},
    {"Purchase4.xlsx", "购货合同4"}, {"", ""},                       {nullptr, ""},
    {nullptr, ""},
};

QString name(const char *n) { return QString::fromUtf8(n); }

// Shared lookup for both tables; an empty result means there is no workbook to fill for this
// format.
std::optional<quotations::ExcelTemplate> templateOf(std::span<const FormatTemplate> table, int format, const QString &picked)
{
    // The range test has to come before the indexing, and the null test before `*t.file` below.
    // The size is cast to int so that -1 is compared as a negative number.
    if (format < 0 || format >= int(table.size()) || !table[format].file)
        return std::nullopt;
    const FormatTemplate &t = table[format];
    if (!*t.file) {
        if (picked.isEmpty())
            return std::nullopt;
        // The section is the file name with its extension but without the folder: a picked
        // D:/work/Offer.xlsx looks for the section "Offer.xlsx".
        return quotations::ExcelTemplate{picked, QFileInfo(picked).fileName(), false};
    }
    return quotations::ExcelTemplate{QDir(excel::excelTemplateFolder()).filePath(name(t.file)), name(t.section), false};
}

} // namespace

std::optional<quotations::ExcelTemplate> contractExcelTemplate(int format, const QString &picked)
{
    return templateOf(kTemplates, format, picked);
}

std::optional<quotations::ExcelTemplate> purchaseExcelTemplate(int format, const QString &picked)
{
    return templateOf(kPurchaseTemplates, format, picked);
}

// Returns the message to show, or nothing when printing may go ahead. The right is tested first,
// so a user without it gets that message even if the contract is also unapproved.
std::optional<QString> contractExcelRefusal(const lists::DocumentKind &kind, bool exportRight, bool switchOn, const QString &zt)
{
    if (!exportRight)
        return QStringLiteral("您没有打印合同的权限。");
    // Approval matters only for a kind that names an approval switch, and only while that switch
    // is on. Then any state but "已审批", an empty one included, refuses.
    if (!kind.approvalSwitch.isEmpty() && switchOn && zt.trimmed() != QStringLiteral("已审批"))
        return QStringLiteral("该合同未审批过，请先审批后再打印。");
    return std::nullopt;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QStringList &contractExcelMainFields()
{
    static const QStringList out = quotations::excelFieldNames(kMain);
    return out;
}

const QStringList &purchaseExcelMainFields()
{
    static const QStringList out = quotations::excelFieldNames(kPurchaseMain);
    return out;
}

const QStringList &contractExcelProductFields()
{
    static const QStringList out = quotations::excelFieldNames(kProduct);
    return out;
}

quotations::ExcelExportResult exportContractToExcel(PrintHub &hub, const ContractExcelRequest &request, ProgressSink *progress)
{
    quotations::ExcelExportResult result;
    const QString number = request.number.trimmed();
    DbError err;
    // Stores the error in `result` and returns it, so a failed query ends the export before any
    // workbook is filled.
    auto dbFailure = [&](const DbError &e) {
        result.error = quotations::excelDbError(e);
        return result;
    };
    quotations::ExcelFill fill;
    fill.tmpl = request.tmpl;
    fill.iniPath = request.iniPath;
    fill.target = request.target;
    fill.companyId = request.companyId;

    // Main: the contract with its customer.
    const std::span<const ExcelField> main = request.purchaseSide ? std::span<const ExcelField>(kPurchaseMain) : std::span<const ExcelField>(kMain);
    // The outer join keeps a contract whose `cust_id` matches no customer; an inner join would
    // return no row and lose the contract's own fields too.
    hub.ExcelMain->setSql(QStringLiteral("select %1 from contract a left outer join customer b on a.cust_id = b.cust_id"
                                         " where a.cntr_id = :cntr_id")
                              .arg(quotations::excelSelectList(main, *hub.ExcelMain)));
    hub.ExcelMain->setParam(QStringLiteral("cntr_id"), number);
    if (!hub.ExcelMain->open(&err))
        return dbFailure(err);
    // Has to follow the same side as `main` above, since the values are fetched by these names
    // from the columns just selected.
    fill.mainFields = request.purchaseSide ? purchaseExcelMainFields() : contractExcelMainFields();
    fill.mainValues = quotations::excelRowValues(*hub.ExcelMain, fill.mainFields);

    // Product: one row per line by line number; the prices only for those who may see them.
    const QString columns = quotations::excelSelectList(kProduct, *hub.ExcelProduct, [](const QString &c) { return sql::ident(c); });
    hub.ExcelProduct->setSql(QStringLiteral("select %1 from cdetails where cntr_id = :cntr_id order by item").arg(columns));
    hub.ExcelProduct->setParam(QStringLiteral("cntr_id"), number);
    if (!hub.ExcelProduct->open(&err))
        return dbFailure(err);
    const bool prices = request.prices;
    // True marks a field to withhold. The amount goes with the unit price because it would give it
    // away: 500 for a quantity of 100 means 5 each.
    fill.rows = quotations::excelProductRows(*hub.ExcelProduct, kProduct, request.metric, [prices](const QString &field) {
        return !prices && (field == QStringLiteral("单价") || field == QStringLiteral("金额"));
    });
    fill.productFields = contractExcelProductFields();
    // Pictures: the catalogue's, by item number.
    fill.codeFields = {QStringLiteral("公司货号")};
    // Unlike in the queries above, `%1` is left open here for the item numbers.
    fill.photoSql = QStringLiteral("select bianhao, photo from photo where bianhao in (%1) order by id");
    return quotations::fillExcelTemplate(hub, fill, progress);
}

// The callbacks keep the `header` pointer, so the dataset must outlive the returned object. The
// price right and the side are fixed now, but the contract is read when the fill runs.
quotations::ExcelOutput contractExcelOutput(Dataset *header, bool prices, bool purchaseSide)
{
    quotations::ExcelOutput o;
    o.title = QStringLiteral("合同");
    o.guide = purchaseSide ? QStringLiteral("购货合同.xlsx") : QStringLiteral("出口合同.xlsx");
    o.custom = [](int format) { return format == int(ContractFormat::Custom); };
    if (purchaseSide)
        o.templateOf = [](int format, const QString &picked) { return purchaseExcelTemplate(format, picked); };
    else
        o.templateOf = [](int format, const QString &picked) { return contractExcelTemplate(format, picked); };
    // Only the number, company and metric come from the dataset in memory; everything else is
    // queried from the database, so unsaved edits do not reach the workbook.
    o.fill = [header, prices, purchaseSide](PrintHub &hub, const quotations::ExcelTemplate &tmpl, const QString &target,
                                            ProgressSink *progress) {
        ContractExcelRequest r;
        r.number = header->str(QStringLiteral("cntr_id"));
        r.companyId = header->str(QStringLiteral("company_id"));
        r.metric = header->str(QStringLiteral("metric"));
        r.tmpl = tmpl;
        r.iniPath = excel::excelIniPath();
        r.target = target;
        r.prices = prices;
        r.purchaseSide = purchaseSide;
        return exportContractToExcel(hub, r, progress);
    };
    return o;
}

} // namespace kv::contracts
