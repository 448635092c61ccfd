#include "linesources/commoditylines.h"

#include "data/engine/allornothing.h"
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/pricehistory.h"
#include "data/rules/cataloguerules.h"

#include <algorithm>

namespace kv::linesources {

namespace {


QString key(const Commodity &c) { return c.value(QStringLiteral("bianhao")).toString().trimmed(); }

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
    int documentKind = 0;
    // What the catalogue fill asks of the settings row (read once) and of the price history.
    rules::RuleContext context;
};

Plan planFor(const LineTarget &t)
{
    Plan p;
    p.document = t.document();
    p.documentKind = t.documentKind();
    const Db db = t.lines()->db();
    const auto settings = db.firstRow(QStringLiteral("select * from yuqi"));
    const QVariantMap values = settings ? *settings : QVariantMap();
    p.context.setting = [values](const QString &field) { return values.value(field.toLower()); };
    p.context.latestPrice = [db](const QString &partner, const QString &gsitem, const QString &currency) {
        return LatestPrice(db, partner, gsitem, currency);
    };
    return p;
}

// Fills the current line (in insert or edit state) with the commodity, by the target's kind.
bool fillLine(Dataset &line, LineKind kind, const Plan &plan, const Commodity &c, QString *message,
              const rules::CatalogueRows *known = nullptr)
{
    const QString g = key(c);
    switch (kind) {
    case LineKind::Quotation: {
        // The catalogue fill that a typed item number runs, here at once; the line rules
        // neither refill the line nor queue its pictures, which settleLine writes now.
        ImportingRows importing(line);
        line.setValue(QStringLiteral("gsitem"), g);
        if (!rules::fillLineFromCatalogue(line, plan.documentKind, plan.document.partner, {},
                                          plan.document.currency, plan.context, known)) {
            *message = QStringLiteral("商品“%1”的资料不能全部填入单据明细。").arg(g);
            return false;
        }
        break;
    }
    case LineKind::Shipping:
        line.setValue(QStringLiteral("gsitem"), g);
        line.setValue(QStringLiteral("yhzt"), QStringLiteral("待验"));
        line.setValue(QStringLiteral("invoice_id"), plan.document.key);
        break;
    case LineKind::Contract:
    case LineKind::Sample:
    case LineKind::Warehouse:
        line.setValue(QStringLiteral("gsitem"), g);
        break;
    }
    return true;
}

// Ends the line's edit: the quotation line's picture row and, for shipping documents, the
// line itself are written now, in one transaction (a savepoint inside the run's); the
// editor's other unsaved changes stay unsaved. On failure nothing of the line is written and `message` says why.
bool settleLine(Dataset &line, LineKind kind, const Plan &plan, const Commodity &c, QString *message)
{
    const Db &db = line.db();
    DbError err;
    bool ok = false;
    {
        // In a run whose lines stand or fall together a failure ends the whole run: the line
        // needs no savepoint of its own.
        std::optional<Transaction> tx;
        if (!AllOrNothing::holds(db))
            tx.emplace(db);
        ok = !tx || tx->ok();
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
        if (ok && tx && !tx->commit()) {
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

bool writeQuotationLinePictures(const Db &db, const QString &pricelistId, const QString &gsitem, DbError *err)
{
    const QVariantMap p{{QStringLiteral("p"), pricelistId.trimmed()}, {QStringLiteral("g"), gsitem.trimmed()}};
    if (!db.exec(QStringLiteral("delete from pricephoto where pricelist_id=:p and gsitem=:g"), p, err))
        return false;
    // A commodity without pictures still gives the line its picture row, empty.
    return db.exec(QStringLiteral("insert into pricephoto (pricelist_id,gsitem,photo,smallphoto,图片二,图片三,图片四,图片五)"
                                  " select :p,:g,f.photo,f.smallphoto,f.图片二,f.图片三,f.图片四,f.图片五"
                                  " from (select 1 as one) o left join photo f on f.id=(select min(id) from photo where bianhao=:g)"),
                   p, err)
        .has_value();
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
    line.edit();
    linkToDocument(line, target.kind(), plan.document.key);
    if (!fillLine(line, target.kind(), plan, commodity, &out.message)
        || !settleLine(line, target.kind(), plan, commodity, &out.message)) {
        dropLine(line, {});
        return out;
    }
    out.lines = 1;
    return out;
}

ExportOutcome exportCommodities(LineTarget &target, const QList<Commodity> &commodities, const ExportProgress &progress)
{
    QList<NewLine> lines;
    lines.reserve(commodities.size());
    for (const Commodity &c : commodities)
        lines.append({c, {}});
    return appendLines(target, lines, progress, Together::No);
}

QString quantityField(LineKind kind)
{
    return kind == LineKind::Quotation ? QStringLiteral("MOD") : QStringLiteral("quantity");
}

ExportOutcome appendLines(LineTarget &target, const QList<NewLine> &lines, const ExportProgress &progress, Together together)
{
    ExportOutcome out;
    if (lines.isEmpty()) {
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
    // One transaction round every line, so that the lines do not commit one by one; each
    // line's own writes are a savepoint inside it. Together, a failure or a cancel takes every
    // line out again (the rows added are known by their tokens); otherwise the lines before a
    // failed or cancelled one stay.
    std::optional<Transaction> all;
    all.emplace(line.db());
    std::optional<AllOrNothing> whole;
    if (together == Together::Yes)
        whole.emplace(line.db());
    if (!all->ok()) {
        out.message = Dataset::updateErrorText() + QStringLiteral("\n") + all->error().cause;
        return out;
    }
    // The grid and the datasets that follow the current line (its pictures) catch up once,
    // when the run ends, not at every line.
    const Dataset::ControlsDisabled quiet(line);
    QList<Dataset::RowToken> added;
    bool failed = false;
    // The numbers go on after the document's stored lines and the lines it holds unsaved
    // (samples: none), found once: inside the run's transaction each line added is the last.
    std::optional<double> next;
    if (kind != LineKind::Sample) {
        DbError err;
        next = rules::nextLineNumber(line.db(), kind, plan.document.key, &line, &err);
        if (err.isSet()) {
            out.message = err.message + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause);
            failed = true;
        }
    }
    // The catalogue rows that the quotation lines' fill reads, a group of lines at a time.
    constexpr int kGroup = 256;
    rules::CatalogueRows known;
    for (int i = 0; i < lines.size() && !failed; ++i) {
        if (kind == LineKind::Quotation && i % kGroup == 0) {
            QStringList items;
            for (int k = i; k < std::min(int(lines.size()), i + kGroup); ++k)
                items << key(lines.at(k).commodity);
            known = {};
            DbError err;
            if (!rules::readCatalogueRows(line.db(), plan.documentKind, plan.document.partner, items, &known, &err)) {
                out.message = err.message + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause);
                failed = true;
                break;
            }
        }
        const NewLine &n = lines.at(i);
        const std::optional<double> number = next;
        line.append();
        if (line.state() != DsState::Insert) {
            out.message = QStringLiteral("单据明细不能添加新行：%1").arg(line.lastError().message);
            failed = true;
            break;
        }
        const Dataset::RowToken token = line.rowToken();
        linkToDocument(line, kind, plan.document.key);
        if (number && line.hasField(QStringLiteral("item")))
            line.setValue(QStringLiteral("item"), *number);
        bool ok = fillLine(line, kind, plan, n.commodity, &out.message, &known);
        for (auto it = n.values.cbegin(); ok && it != n.values.cend(); ++it)
            if (line.hasField(it.key()))
                line.setValue(it.key(), it.value());
        if (!ok || !settleLine(line, kind, plan, n.commodity, &out.message)) {
            dropLine(line, token);
            failed = true;
            break;
        }
        added << token;
        ++out.lines;
        if (next)
            next = (line.hasField(QStringLiteral("item")) ? std::max(*next, line.num(QStringLiteral("item"))) : *next) + 1;
        if (progress && !progress(i + 1, int(lines.size()))) {
            out.cancelled = i + 1 < lines.size();
            break;
        }
    }
    const bool keep = together == Together::No || (!failed && !out.cancelled);
    if (keep && all->commit())
        return out;
    if (keep) {
        // The lines could not be committed: none of them is written.
        const QString why = Dataset::updateErrorText() + QStringLiteral("\n") + all->error().cause;
        out.message = out.message.isEmpty() ? why : out.message + QStringLiteral("\n") + why;
        out.cancelled = false;
    }
    // Nothing is written: the transaction goes back, and the rows added leave the dataset
    // (written rows come back as pending when it rolls back; they are dropped with the rest).
    whole.reset();
    all.reset();
    for (int r = line.recordCount() - 1; r >= 0 && !added.isEmpty(); --r) {
        line.moveTo(r);
        const Dataset::RowToken t = line.rowToken();
        for (qsizetype k = 0; k < added.size(); ++k)
            if (added.at(k).get() == t.get()) {
                line.remove();
                added.removeAt(k);
                break;
            }
    }
    out.lines = 0;
    return out;
}

} // namespace kv::linesources
