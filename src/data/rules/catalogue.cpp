/*
 * Translates between a commodity row and a document line in both directions, with no database or
 * dataset involved. catalogueFill turns a commodity into an ordered list of copies for the caller
 * to apply, and catalogueUpdate turns a line and the ticked boxes into a map of commodity columns
 * to write. The document kind decides in both which columns pair up, so a changed pairing usually
 * concerns both directions. The numbering functions at the end work on plain lists; the caller
 * reads the saved numbers and stores the result.
 */
#include "data/rules/catalogue.h"

#include <algorithm>

namespace kv::rules {

bool isShippingKind(int kind) { return kind == DocKind::ShippingA || kind == DocKind::ShippingB; }
bool isQuotationKind(int kind) { return kind == DocKind::Quotation || kind == DocKind::Inquiry; }
bool isContractKind(int kind)
{
    return kind == DocKind::ExportContract || kind == DocKind::PurchaseContract || kind == DocKind::ImportContract
           || kind == DocKind::SalesContract || kind == DocKind::FactoryOrder || kind == DocKind::Proforma
           || kind == DocKind::ProcessingContract;
}

namespace {

// The name asked for is lowered here, but the map is not, so its keys must already be in lower
// case or they are not found. A missing column gives an invalid value, which text() turns into an
// empty string and number() into 0.
QVariant col(const QVariantMap &m, const char *name) { return m.value(QString::fromUtf8(name).toLower()); }
QString text(const QVariantMap &m, const char *name) { return col(m, name).toString().trimmed(); }
double number(const QVariantMap &m, const char *name) { return col(m, name).toDouble(); }

} // namespace

QString lineTable(LineKind kind)
{
    switch (kind) {
    case LineKind::Quotation: return QStringLiteral("pricelst");
    case LineKind::Contract: return QStringLiteral("cdetails");
    case LineKind::Shipping: return QStringLiteral("details");
    case LineKind::Sample: return QStringLiteral("sampledetails");
    case LineKind::Warehouse: return QStringLiteral("whdetails");
    }
    return {};
}

QString documentKeyField(LineKind kind)
{
    switch (kind) {
    case LineKind::Quotation: return QStringLiteral("pricelist_id");
    case LineKind::Contract: return QStringLiteral("cntr_id");
    case LineKind::Shipping: return QStringLiteral("invoice_id");
    case LineKind::Sample:
    case LineKind::Warehouse: return QStringLiteral("bianhao");
    }
    return {};
}

// Order carries meaning: a caller that applies the list in sequence lets a later entry for a field
// replace an earlier one. Shipping lines and the supplier's price below rely on this, so append an
// override after the general copy.
QList<FieldCopy> catalogueFill(int kind, const CatalogueSource &src)
{
    const QVariantMap &c = src.commodity;
    const bool shipping = isShippingKind(kind);
    QList<FieldCopy> out;
    auto req = [&](const char *field, const QVariant &v) { out.append({QString::fromUtf8(field), v, false}); };
    auto opt = [&](const char *field, const QVariant &v) { out.append({QString::fromUtf8(field), v, true}); };

    req("description", text(c, "description"));
    req("description_c", text(c, "description_c"));
    for (const char *f : {"commodity", "hscode", "material", "weight", "型号"})
        opt(f, text(c, f));
    opt("taxrate", col(c, "taxrate"));
    opt("addtaxrate", col(c, "addtaxrate"));
    // Shipping lines hold the Chinese texts in other fields: the catalogue's description_c goes to
    // commodity_c, and its commodity_c to 中文品名描述. The line's description_c, set above, is then
    // replaced by 中文报关品名.
    if (shipping) {
        opt("commodity_c", text(c, "description_c"));
        opt("中文品名描述", text(c, "commodity_c"));
        opt("description_c", text(c, "中文报关品名"));
    } else {
        opt("commodity_c", text(c, "commodity_c"));
    }
    // One catalogue value, mod, starts both quantity fields of the line.
    opt("报关数量", col(c, "mod"));
    opt("quantity", col(c, "mod"));
    opt("gcprice", col(c, "rmbprice"));
    // The kinds listed take usdprice as unit price and keep rmbprice beside it in yjcgdj. Other
    // kinds take the supplier's price when there is one: with rmbprice 12.5 and a supplier price
    // of 11 the line gets 11, and with a supplier price of 0 or none it gets 12.5.
    switch (kind) {
    case DocKind::Quotation: case DocKind::ExportContract: case DocKind::ImportContract:
    case DocKind::Proforma: case DocKind::ShippingA: case DocKind::ShippingB:
        req("unitprice", col(c, "usdprice"));
        opt("yjcgdj", col(c, "rmbprice"));
        break;
    default: {
        const double supplier = src.supplierPrice.value_or(0);
        req("unitprice", supplier != 0 ? QVariant(supplier) : col(c, "rmbprice"));
        break;
    }
    }
    for (const char *f : {"length", "width", "height"})
        req(f, col(c, f));
    opt("bg_price", col(c, "usdprice"));
    for (const char *f : {"inner", "outer", "qtyctn", "packunit"})
        opt(f, col(c, f));
    req("package", shipping ? col(c, "packunit") : col(c, "package"));
    opt("color", col(c, "color"));
    for (const char *f : {"unit", "grsctn", "netctn"})
        req(f, col(c, f));
    opt("bianhao", text(c, "bianhao"));
    opt("hscode", col(c, "hscode"));
    opt("khitem", text(c, "khitem"));
    opt("客户货号", text(c, "khitem"));
    opt("gcitem", text(c, "gcitem"));
    for (const char *f : {"metric", "cnterqty", "category", "codebar1", "codebar2"})
        opt(f, col(c, f));
    opt("客户条形码", col(c, "codebar2"));
    for (const char *f : {"standard", "punit", "英文报关品名", "中文报关品名"})
        opt(f, col(c, f));
    if (isQuotationKind(kind)) {
        // Quotation and inquiry lines keep the commodity's prices, its quoted quantity and
        // its specification as well.
        opt("MOD", col(c, "mod"));
        for (const char *f : {"rate", "rmbprice", "usdprice", "specification"})
            opt(f, col(c, f));
    }
    if (kind == DocKind::ExportContract)
        opt("order_id", src.headerOrderId);
    // Replaces the gcprice copied from rmbprice above, so it has to stay after it. The test
    // against 0 also proves that the optional holds a value before it is dereferenced.
    if ((kind == DocKind::PurchaseContract || kind == DocKind::ProcessingContract)
        && src.supplierPrice.value_or(0) != 0)
        opt("gcprice", *src.supplierPrice);
    return out;
}

LineUnits quotationLineUnits(const QString &commodityMetric)
{
    // Any text other than 英制, the empty one included, falls through to centimetres, kilograms and
    // cubic metres.
    if (commodityMetric.trimmed() == QStringLiteral("英制"))
        return {QStringLiteral("IN"), QStringLiteral("LBS"), QStringLiteral("CUFT")};
    return {QStringLiteral("CM"), QStringLiteral("KGS"), QStringLiteral("CBM")};
}

// The result holds just the columns to change, and an empty map means there is nothing to write.
// Since it is a map, a second insert under the same column replaces the first, so the order of the
// copies below matters where two boxes share a target.
QVariantMap catalogueUpdate(int kind, const QVariantMap &line, const QSet<QString> &boxes)
{
    QVariantMap out;
    auto ticked = [&](const char *box) { return boxes.contains(QString::fromUtf8(box)); };
    auto copyText = [&](const char *box, const char *from, const char *to) {
        if (ticked(box) && !text(line, from).isEmpty())
            out.insert(QString::fromUtf8(to), text(line, from));
    };
    auto copyNumber = [&](const char *box, const char *from, const char *to) {
        if (ticked(box) && number(line, from) != 0)
            out.insert(QString::fromUtf8(to), number(line, from));
    };

    // Sample lines name the two Chinese texts the other way round from the catalogue, hence the
    // crossed targets: commodity_c goes to description_c and description_c to commodity_c.
    if (kind == DocKind::Sample) {
        copyText("工厂货号", "工厂货号", "gcitem");
        copyText("客户货号", "khitem", "khitem");
        copyText("英文商品名称", "commodity", "commodity");
        copyText("英文品名描述", "description", "description");
        copyText("中文商品名称", "commodity_c", "description_c");
        copyText("中文商品描述", "description_c", "commodity_c");
    } else {
        const bool shipping = isShippingKind(kind);
        if (!shipping)
            copyText("工厂货号", "gcitem", "gcitem");
        copyText("客户货号", shipping ? "客户货号" : "khitem", "khitem");
        copyText("HS编码", "hscode", "hscode");
        // The bar codes bypass copyText: a ticked box with an empty line value clears the stored
        // code.
        if (ticked("公司条形码"))
            out.insert(QStringLiteral("codebar1"), text(line, "codebar1"));
        if (ticked("客户条形码"))
            out.insert(QStringLiteral("codebar2"), text(line, "codebar2"));
        copyText("英文商品名称", "commodity", "commodity");
        copyText("英文品名描述", "description", "description");
        // catalogueFill put the catalogue's commodity_c into 中文品名描述 on such a line, so the text
        // returns from there to its own column.
        if (kind == DocKind::ShippingA) {
            copyText("中文商品名称", "description_c", "description_c");
            copyText("中文商品描述", "中文品名描述", "commodity_c");
        } else {
            copyText("中文商品描述", "commodity_c", "commodity_c");
            copyText("中文商品名称", "description_c", "description_c");
        }
        const bool purchaseSide = kind == DocKind::PurchaseContract || kind == DocKind::SalesContract
                                  || kind == DocKind::ProcessingContract || kind == DocKind::Inquiry;
        // On the purchase side this shares the rmbprice column with the 采购单价 box below. A sales
        // contract with unitprice 10 and gcprice 8 and both boxes ticked stores 8; with gcprice 0
        // the 10 stays.
        copyNumber("单价", "unitprice", purchaseSide ? "rmbprice" : "usdprice");
        copyNumber("外箱长", "length", "length");
        copyNumber("外箱宽", "width", "width");
        copyNumber("外箱高", "height", "height");
        copyNumber("每箱毛重", "grsctn", "grsctn");
        copyNumber("每箱净重", "netctn", "netctn");
        if (!shipping) {
            copyNumber("内盒数量", "inner", "inner");
            copyNumber("每箱内盒", "outer", "outer");
        }
        copyNumber("每箱数量", "qtyctn", "qtyctn");
        copyText("颜色", "color", "color");
        // A zero purchase price is no price: it never replaces the stored factory price.
        if (kind != DocKind::PurchaseContract)
            copyNumber("采购单价", "gcprice", "rmbprice");
        if (!shipping)
            copyText("包装描述", "package", "package");
        // Both values are written as they stand once ticked, so a quantity of 0 or an empty remark
        // replaces the stored one.
        if (isQuotationKind(kind)) {
            if (ticked("最小订单数"))
                out.insert(QStringLiteral("mod"), number(line, "mod"));
            if (ticked("备注"))
                out.insert(QStringLiteral("remark"), col(line, "remark").toString());
        }
    }
    if (kind == DocKind::Quotation || kind == DocKind::ExportContract || kind == DocKind::PurchaseContract) {
        copyText("规格型号", "型号", "型号");
        copyText("材料", "material", "material");
        copyText("重量", "weight", "weight");
    }
    return out;
}

// The search starts from 0, so a document without lines gets 1. With 7 saved and 8 and 9 pending
// the result is 10.
double nextLineNumber(std::optional<double> savedMax, const QList<double> &pendingItems)
{
    double top = savedMax.value_or(0);
    for (double i : pendingItems)
        top = std::max(top, i);
    return top + 1;
}

// Returns one number per new line in the same order, which the caller uses to match them by index.
// The highest number is taken over both lists before any is handed out, so a replacement cannot
// collide with a number that a later new line brings. Saved 1, 2, 3 and new 3, 4, 0 give 5, 4, 6.
QList<double> uniqueLineNumbers(const QList<double> &savedItems, const QList<double> &newItems)
{
    QSet<double> taken(savedItems.cbegin(), savedItems.cend());
    double top = 0;
    for (double i : savedItems)
        top = std::max(top, i);
    for (double i : newItems)
        top = std::max(top, i);
    QList<double> out;
    for (double i : newItems) {
        double n = i;
        // Zero and negative numbers count as not numbered. Each result joins the taken set, so of
        // two new lines with the same number the first keeps it and the second moves on.
        if (n <= 0 || taken.contains(n))
            n = ++top;
        taken.insert(n);
        out.append(n);
    }
    return out;
}

} // namespace kv::rules
