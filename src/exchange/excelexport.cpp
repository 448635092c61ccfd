/*
 * Fills an Excel template with the whole commodity table or with the partners a page query
 * selects. exportCommodities() and exportPartners() only build the SQL; fill() does the rest and
 * hands records to the template filler one at a time. One column list gives the captions, the
 * SELECT list and the cell types, so an index means the same column in all three. The exports do
 * not check the user's position themselves: callers ask exportRefusal() first.
 */
#include "exchange/excelexport.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "data/rules/commodity.h"
#include "data/engine/schema.h"
#include "data/cellvalues.h"
#include "platform/excel/excelcell.h"
#include "platform/excel/templatefiller.h"

#include <QDir>
#include <QSqlError>

namespace kv::exchange {

namespace {

QList<ExportColumn> columns(const char *const (*pairs)[2], int n)
{
    QList<ExportColumn> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QString::fromUtf8(pairs[i][0]), QString::fromUtf8(pairs[i][1])});
    return out;
}

// The order is the sheet order. fill() treats index 31, the last pair here, specially, so a pair
// inserted before it means changing that index as well.
const char *const kCommodity[][2] = {
    {"公司货号", "bianhao"},    {"HS编码", "hscode"},         {"客户货号", "khitem"},      {"工厂货号", "gcitem"},
    {"商品大类", "category"},   {"英文商品名称", "commodity"}, {"英文品名描述", "description"}, {"中文商品名称", "description_c"},
    {"颜色", "color"},          {"包装", "package"},          {"外箱长", "length"},        {"外箱宽", "width"},
    {"外箱高", "height"},       {"每箱毛重", "grsctn"},       {"每箱净重", "netctn"},      {"每箱数量", "qtyctn"},
    {"单位", "unit"},           {"工厂价格", "rmbprice"},     {"中文品名描述", "commodity_c"}, {"建立日期", "wdate"},
    {"美元单价", "usdprice"},   {"客户条形码", "codebar2"},   {"公司条形码", "codebar1"},  {"内盒数量", "inner"},
    {"每箱内盒", "outer"},      {"包装单位", "packunit"},     {"退税率", "taxrate"},       {"商品小类", "category1"},
    {"商品子类", "category2"},  {"商品细类", "category3"},    {"主供应商编号", "cust_id"}, {"集装箱装箱量", "cnterqty"},
};

// The field names are those of the customer table, "catrgory" included; the partner import uses
// the same spelling, so it must not be corrected here alone.
const char *const kPartner[][2] = {
    {"客户编号", "cust_id"},   {"客户简称", "brief"},    {"客户名称", "customer"},   {"客户地址", "address"},
    {"国家", "state"},         {"电话", "tel"},          {"传真", "fax"},            {"电子邮件", "email"},
    {"网址", "webadd"},        {"负责人", "contactor"},  {"邮编", "zip"},            {"建立日期", "wdate"},
    {"客户说明", "notes"},     {"经营范围", "scope"},    {"中文名称", "customer_c"}, {"MSN", "msn"},
    {"SKYPE", "skype"},        {"手机", "mobile"},       {"客户状态", "zt"},         {"客户来源", "laiyuan"},
    {"客户类型", "leixing"},   {"客户性质", "catrgory"}, {"客户分类", "fenlei"},     {"细分类", "xifeng"},
    {"我方联系人", "salesman"}, {"客户负责人职务", "position"},
};

// Captions, count and query come first, and a failure in any of them returns before save() is
// called. The result's error is empty after success and after a cancel, so callers must look at
// `cancelled` too.
ExportResult fill(const Db &db, ExportKind kind, const QString &sql, const QVariantMap &params, const QString &countSql,
                  const QString &templateFile, const QString &target, const ExportProgress &progress)
{
    ExportResult res;
    excel::TemplateFiller filler;
    if (!filler.open(templateFile, &res.error))
        return res;
    const QList<ExportColumn> &cols = exportColumns(kind);
    // Sheet rows and columns count from 1: caption 0 goes to column A, and partner caption 25 to
    // column Z.
    for (int i = 0; i < cols.size(); ++i)
        filler.setCell(1, i + 1, cols[i].caption);
    DbError err;
    // The total serves only the progress callback; the rows themselves end when the query does.
    const int total = db.scalar(countSql, params, &err).toInt();
    if (err.isSet()) {
        res.error = err.message + QLatin1Char(' ') + err.cause;
        return res;
    }
    auto q = db.exec(sql, params, &err);
    if (!q) {
        res.error = err.message + QLatin1Char(' ') + err.cause;
        return res;
    }
    const schema::Table *table = schema::Schema::business().table(kind == ExportKind::Commodities ? QStringLiteral("commodity")
                                                                                                   : QStringLiteral("customer"));
    // Looked up once and kept in the order of `cols`, so that each record finds its column types
    // by index.
    std::vector<const schema::Column *> types;
    for (const ExportColumn &c : cols)
        types.push_back(table->column(c.field));
    // The feed starts below the captions. It captures the query, the types and the result by
    // reference, so they must live until save() returns.
    filler.setRowFeed(2, [&](QVariantList *cells) {
        if (!q->next())
            return excel::TemplateFiller::Feed::End;
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = q->value(i);
            // Index 31 is sheet column 32 (AF). Partner lists end at index 25 and never get here.
            if (kind == ExportKind::Commodities && i == 31) // the 20-foot container quantity
                *cells << rules::twentyFootPart(v.toString()).trimmed();
            else
                *cells << excel::typedCellValue(types[size_t(i)], v);
        }
        // Counted before the callback, so the first call reports 1. After a cancel `rows` still
        // includes the records fed so far, although no file came of them.
        ++res.rows;
        if (progress && !progress(res.rows, total))
            return excel::TemplateFiller::Feed::Cancel;
        return excel::TemplateFiller::Feed::Row;
    });
    // save() also returns false when the callback cancelled; clearing the error lets the caller
    // tell a cancel from a failure.
    if (!filler.save(target, &res.error)) {
        res.cancelled = filler.cancelled();
        if (res.cancelled)
            res.error.clear();
    }
    return res;
}

// Keeps the order of exportColumns(), because fill() reads the values by position. The prefix is a
// table alias with its dot, such as "c.", or empty.
QString selectList(ExportKind kind, const QString &prefix)
{
    QStringList names;
    for (const ExportColumn &c : exportColumns(kind))
        names << prefix + sql::ident(c.field);
    return names.join(QLatin1Char(','));
}

} // namespace

const QList<ExportColumn> &exportColumns(ExportKind kind)
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QList<ExportColumn> commodity = columns(kCommodity, int(std::size(kCommodity)));
    static const QList<ExportColumn> partner = columns(kPartner, int(std::size(kPartner)));
    return kind == ExportKind::Commodities ? commodity : partner;
}

QString exportRefusal(const QString &position)
{
    // Surrounding spaces are ignored, but otherwise the title must match exactly; an empty
    // position is refused.
    const QString p = position.trimmed();
    if (p == QStringLiteral("系统管理员") || p == QStringLiteral("总经理"))
        return {};
    return QStringLiteral("您没有导出数据的权限。");
}

QString templatePath(ExportKind kind)
{
    return QDir(installFolder()).filePath(kind == ExportKind::Commodities ? QStringLiteral("xls/商品资料.xlsx")
                                                                          : QStringLiteral("xls/客户资料.xlsx"));
}

std::optional<BoundQuery> lastPartnerPageQuery(QString *why)
{
    // Every partner page lists through this dataset; it is opened only by a page load.
    Dataset *ds = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstCustomer1"));
    // An open dataset is the sign that a page has been loaded. `why` may be null.
    if (!ds || !ds->isOpen()) {
        if (why)
            *why = QStringLiteral("请先打开一个客户、供应商或服务商列表，再导出其中的资料。");
        return std::nullopt;
    }
    return BoundQuery{ds->sql(), ds->params()};
}

ExportResult exportCommodities(const Db &db, const QString &templateFile, const QString &target, const ExportProgress &progress)
{
    return fill(db, ExportKind::Commodities,
                QStringLiteral("SELECT %1 FROM commodity ORDER BY id").arg(selectList(ExportKind::Commodities, {})), {},
                QStringLiteral("SELECT count(*) FROM commodity"), templateFile, target, progress);
}

// The page's SQL becomes a subquery that supplies only cust_id, so it may select any other
// columns. IN yields a customer once even if the page lists it twice, and the sheet is ordered by
// cust_id, not as the page was. Count and rows share the same condition and parameters, so the
// progress total fits the rows.
ExportResult exportPartners(const Db &db, const BoundQuery &query, const QString &templateFile, const QString &target,
                            const ExportProgress &progress)
{
    // The page's own query decides which partners; their full rows come from the table.
    const QString inPage = QStringLiteral(" FROM customer c WHERE c.cust_id IN (SELECT p.cust_id FROM (%1) p)").arg(query.sql);
    return fill(db, ExportKind::Partners,
                QStringLiteral("SELECT %1%2 ORDER BY c.cust_id").arg(selectList(ExportKind::Partners, QStringLiteral("c.")), inPage),
                query.params, QStringLiteral("SELECT count(*)") + inPage, templateFile, target, progress);
}

} // namespace kv::exchange
