#include "linesources/commoditylines.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/globals.h"
#include "data/pricehistory.h"
#include "data/rules/cataloguerules.h"

namespace kv::linesources {

namespace {


QString key(const Commodity &c) { return c.value(QStringLiteral("bianhao")).toString().trimmed(); }
QVariant col(const Commodity &c, const char *name) { return c.value(QString::fromUtf8(name)); }
QString text(const Commodity &c, const char *name) { return col(c, name).toString().trimmed(); }

bool setting(const Db &db, const char *column)
{
    const auto row = db.firstRow(QStringLiteral("select * from yuqi"));
    return row && row->value(QString::fromLatin1(column)).toBool();
}

// The quotation-line copy: the commodity's fields in their order (the texts of the first
// step trimmed); a field the line lacks is skipped. The pictures are written apart.
void copyToQuotationLine(Dataset &line, const Commodity &c)
{
    const QList<rules::FieldCopy> copies = {
        {QStringLiteral("gsitem"), key(c)},
        {QStringLiteral("description"), text(c, "description")},
        {QStringLiteral("description_c"), text(c, "description_c")},
        {QStringLiteral("commodity_c"), text(c, "commodity_c")},
        {QStringLiteral("commodity"), text(c, "commodity")},
        {QStringLiteral("unitprice"), col(c, "usdprice")},
        {QStringLiteral("unit"), col(c, "unit")},
        {QStringLiteral("qtyctn"), col(c, "qtyctn")},
        {QStringLiteral("grsctn"), col(c, "grsctn")},
        {QStringLiteral("netctn"), col(c, "netctn")},
        {QStringLiteral("khitem"), col(c, "khitem")},
        {QStringLiteral("codebar1"), col(c, "codebar1")},
        {QStringLiteral("remark"), col(c, "remark")},
        {QStringLiteral("codebar2"), col(c, "codebar2")},
        {QStringLiteral("gcitem"), col(c, "gcitem")},
        {QStringLiteral("length"), col(c, "length")},
        {QStringLiteral("width"), col(c, "width")},
        {QStringLiteral("height"), col(c, "height")},
        {QStringLiteral("inner"), col(c, "inner")},
        {QStringLiteral("taxrate"), col(c, "taxrate")},
        {QStringLiteral("outer"), col(c, "outer")},
        {QStringLiteral("cnterqty"), col(c, "cnterqty")},
        {QStringLiteral("package"), col(c, "package")},
        {QStringLiteral("MOD"), col(c, "mod")},
        {QStringLiteral("rate"), col(c, "rate")},
        {QStringLiteral("rmbprice"), col(c, "rmbprice")},
        {QStringLiteral("gcprice"), col(c, "rmbprice")}, // the factory price becomes the line's purchase price
        {QStringLiteral("usdprice"), col(c, "usdprice")},
        {QStringLiteral("category"), col(c, "category")},
        {QStringLiteral("color"), col(c, "color")},
        {QStringLiteral("hscode"), col(c, "hscode")},
        {QStringLiteral("commodity"), col(c, "commodity")},
        {QStringLiteral("bianhao"), col(c, "bianhao")},
        {QStringLiteral("specification"), col(c, "specification")},
        {QStringLiteral("packunit"), col(c, "packunit")},
        {QStringLiteral("punit"), col(c, "punit")},
        {QStringLiteral("metric"), col(c, "metric")},
        {QStringLiteral("型号"), col(c, "型号")},
    };
    rules::applyFieldCopies(line, copies);
}

// Sets the document's key on a line that has none.
void linkToDocument(Dataset &line, LineKind kind, const QString &documentKey)
{
    const QString field = documentKeyField(kind);
    if (line.hasField(field) && line.str(field).isEmpty())
        line.setValue(field, documentKey);
}

// What one export settles once for all its commodities.
struct Plan {
    LineTarget::Document document;
    bool history = false; // quotations with zdbj1: item numbers and the latest price
};

Plan planFor(const LineTarget &t)
{
    Plan p;
    p.document = t.document();
    p.history = t.kind() == LineKind::Quotation && setting(t.lines()->db(), "zdbj1");
    return p;
}

// Fills the current line (in insert or edit state) with the commodity, by the target's kind.
void fillLine(Dataset &line, LineKind kind, const Plan &plan, const Commodity &c)
{
    const QString g = key(c);
    switch (kind) {
    case LineKind::Quotation:
        copyToQuotationLine(line, c);
        if (plan.history)
            applyPartnerHistory(line, partnerHistory(line.db(), false, plan.document.partner, g, plan.document.currency));
        break;
    case LineKind::Shipping:
        line.setValue(QStringLiteral("gsitem"), g);
        line.setValue(QStringLiteral("yhzt"), QStringLiteral("待验"));
        line.setValue(QStringLiteral("invoice_id"), plan.document.key);
        break;
    case LineKind::Contract:
    case LineKind::Sample:
        line.setValue(QStringLiteral("gsitem"), g);
        break;
    }
}

// Ends the line's edit: the quotation line's picture row and, for shipping documents, the
// line itself are written now, in one transaction; the editor's other unsaved changes stay
// unsaved. On failure nothing of the line is written and `message` says why.
bool settleLine(Dataset &line, LineKind kind, const Plan &plan, const Commodity &c, QString *message)
{
    const Db &db = line.db();
    DbError err;
    bool ok = false;
    {
        Transaction tx(db);
        ok = tx.ok();
        if (ok && kind == LineKind::Quotation)
            ok = writeQuotationLinePictures(db, plan.document.key, key(c), &err);
        if (ok) {
            // A shipping line is written alone: a dataset that is not batch-optimistic writes
            // the posted row at once.
            const bool batch = line.isBatch();
            if (kind == LineKind::Shipping)
                line.setBatch(false);
            ok = line.post(&err);
            line.setBatch(batch);
        }
        if (ok && !tx.commit()) {
            ok = false;
            err = {Dataset::updateErrorText(), db.lastError().cause};
        }
        if (!ok && !err.isSet())
            err = {Dataset::updateErrorText(), db.lastError().cause};
    }
    if (!ok && message) {
        const QString cause = err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause;
        *message = QStringLiteral("商品“%1”写入单据明细出错：%2%3").arg(key(c), err.message, cause);
    }
    return ok;
}

// Drops what a failed export left of the line: the new row, or the edit of the current one.
void dropLine(Dataset &line, const Dataset::RowToken &added)
{
    if (line.state() == DsState::Insert || line.state() == DsState::Edit) {
        line.cancel();
        return;
    }
    // A new line written and put back when its transaction rolled back.
    if (added && line.rowToken().get() == added.get())
        line.remove();
}

} // namespace

const QStringList &commodityColumns()
{
    static const QStringList columns = {
        QStringLiteral("bianhao"), QStringLiteral("description"), QStringLiteral("description_c"), QStringLiteral("commodity"), QStringLiteral("commodity_c"), QStringLiteral("usdprice"),
        QStringLiteral("unit"), QStringLiteral("qtyctn"), QStringLiteral("grsctn"), QStringLiteral("netctn"), QStringLiteral("khitem"), QStringLiteral("codebar1"), QStringLiteral("codebar2"),
        QStringLiteral("remark"), QStringLiteral("gcitem"), QStringLiteral("length"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("taxrate"),
        QStringLiteral("cnterqty"), QStringLiteral("package"), QStringLiteral("mod"), QStringLiteral("rate"), QStringLiteral("rmbprice"), QStringLiteral("category"), QStringLiteral("color"),
        QStringLiteral("hscode"), QStringLiteral("specification"), QStringLiteral("packunit"), QStringLiteral("punit"), QStringLiteral("metric"), QStringLiteral("型号")};
    return columns;
}

Commodity commodityOf(const Dataset &list)
{
    Commodity c;
    for (const QString &column : commodityColumns())
        if (list.hasField(column))
            c.insert(column, list.value(column));
    return c;
}

Commodity commodityOf(const Dataset &list, int row)
{
    Commodity c;
    for (const QString &column : commodityColumns())
        if (const int i = list.fieldIndex(column); i >= 0)
            c.insert(column, list.valueAt(row, i));
    return c;
}

Commodity commodityOf(const QVariantMap &row)
{
    Commodity c;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        c.insert(it.key().toLower(), it.value());
    return c;
}

QString approvedContractText() { return QStringLiteral("已审批过的资料不能修改。"); }
QString noSelectionText() { return QStringLiteral("请至少选定一个商品"); }
QString noCurrentLineText() { return QStringLiteral("单据中没有当前明细行，不能替换商品。请用“导出所选定的商品”添加明细。"); }
QString targetGoneText() { return QStringLiteral("单据窗口已经关闭，商品不能导出。"); }

std::optional<QString> exportRefusal(const LineTarget &target)
{
    if (!target.alive())
        return targetGoneText();
    return target.refusal();
}

PartnerHistory partnerHistory(const Db &db, bool fromContracts, const QString &partner, const QString &gsitem,
                              const QString &currency)
{
    PartnerHistory h;
    if (const auto numbers = rules::customerItemNumbers(db, fromContracts, partner, gsitem)) {
        h.khitem = numbers->khitem;
        h.gcitem = numbers->gcitem;
    }
    h.price = LatestPrice(db, partner, gsitem, currency);
    return h;
}

void applyPartnerHistory(Dataset &line, const PartnerHistory &h)
{
    if (!h.khitem.isEmpty())
        line.setValue(QStringLiteral("khitem"), h.khitem);
    if (!h.gcitem.isEmpty())
        line.setValue(QStringLiteral("gcitem"), h.gcitem);
    if (h.price)
        line.setValue(QStringLiteral("unitprice"), *h.price);
}

bool writeQuotationLinePictures(const Db &db, const QString &pricelistId, const QString &gsitem, DbError *err)
{
    const QVariantMap p{{QStringLiteral("p"), pricelistId.trimmed()}, {QStringLiteral("g"), gsitem.trimmed()}};
    if (!db.exec(QStringLiteral("delete from pricephoto where pricelist_id=:p and gsitem=:g"), p, err))
        return false;
    auto q = db.exec(QStringLiteral("insert into pricephoto (pricelist_id,gsitem,photo,smallphoto,图片二,图片三,图片四,图片五)"
                                    " select :p,:g,photo,smallphoto,图片二,图片三,图片四,图片五 from photo"
                                    " where id=(select min(id) from photo where bianhao=:g)"),
                     p, err);
    if (!q)
        return false;
    if (q->numRowsAffected() > 0)
        return true;
    // A commodity without pictures still gives the line its picture row, empty.
    return db.exec(QStringLiteral("insert into pricephoto (pricelist_id,gsitem) values (:p,:g)"), p, err).has_value();
}

ExportOutcome exportToCurrentLine(LineTarget &target, const Commodity &commodity)
{
    ExportOutcome out;
    if (const auto refusal = exportRefusal(target)) {
        out.message = *refusal;
        return out;
    }
    Dataset &line = *target.lines();
    if (line.isEmpty() || line.recNo() < 0) {
        out.message = noCurrentLineText();
        return out;
    }
    const Plan plan = planFor(target);
    std::optional<ScopedFlag> importing;
    if (target.kind() == LineKind::Quotation)
        importing.emplace(ImportingLines);
    line.edit();
    linkToDocument(line, target.kind(), plan.document.key);
    fillLine(line, target.kind(), plan, commodity);
    if (!settleLine(line, target.kind(), plan, commodity, &out.message)) {
        dropLine(line, {});
        return out;
    }
    out.lines = 1;
    return out;
}

ExportOutcome exportCommodities(LineTarget &target, const QList<Commodity> &commodities, const ExportProgress &progress)
{
    ExportOutcome out;
    if (commodities.isEmpty()) {
        out.message = noSelectionText();
        return out;
    }
    if (const auto refusal = exportRefusal(target)) {
        out.message = *refusal;
        return out;
    }
    Dataset &line = *target.lines();
    const LineKind kind = target.kind();
    const Plan plan = planFor(target);
    std::optional<ScopedFlag> importing;
    if (kind == LineKind::Quotation)
        importing.emplace(ImportingLines);
    for (int i = 0; i < commodities.size(); ++i) {
        const Commodity &c = commodities.at(i);
        // After the document's stored lines and the lines it holds unsaved (samples: none).
        std::optional<double> number;
        if (kind != LineKind::Sample) {
            DbError err;
            number = rules::nextLineNumber(line.db(), kind, plan.document.key, &line, &err);
            if (err.isSet()) {
                out.message = err.message + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause);
                break;
            }
        }
        line.append();
        if (line.state() != DsState::Insert) {
            out.message = QStringLiteral("单据明细不能添加新行：%1").arg(line.lastError().message);
            break;
        }
        const Dataset::RowToken added = line.rowToken();
        linkToDocument(line, kind, plan.document.key);
        if (number && line.hasField(QStringLiteral("item")))
            line.setValue(QStringLiteral("item"), *number);
        fillLine(line, kind, plan, c);
        if (!settleLine(line, kind, plan, c, &out.message)) {
            dropLine(line, added);
            break;
        }
        ++out.lines;
        if (progress && !progress(i + 1, int(commodities.size()))) {
            out.cancelled = i + 1 < commodities.size();
            break;
        }
    }
    return out;
}

} // namespace kv::linesources
