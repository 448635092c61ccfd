/*
 * Connects the catalogue rules to the database and to the open lines. Filling a line takes its
 * commodity and supplier price from rows read ahead by readCatalogueRows, or queries them singly,
 * then applies the copies that catalogueFill lists and lets earlier documents override some of
 * them. Writing back runs from lineValues through catalogueUpdate into a single UPDATE. For
 * numbering at save time, setLinesLeaving leaves the ids of deleted lines as a property on the
 * dataset, and makeLineNumbersUnique reads it there, so it must be called first.
 */
#include "data/rules/cataloguerules.h"

#include "data/engine/db.h"
#include "data/engine/keyedread.h"
#include "data/session.h"
#include "data/rules/commodity.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::rules {

namespace {


// Decides for which kinds the supplier's price is looked up. The group read and the single fill
// both ask it, so they agree. A kind missing here reaches catalogueFill without a supplier price
// and gets rmbprice.
bool isPurchaseSide(int kind)
{
    return kind == DocKind::PurchaseContract || kind == DocKind::SalesContract
           || kind == DocKind::ProcessingContract || kind == DocKind::FactoryOrder
           || kind == DocKind::Inquiry;
}

} // namespace

std::optional<CustomerItemNumbers> customerItemNumbers(const Db &db, bool fromContracts,
                                                       const QString &custId, const QString &gsitem)
{
    const QString sql = fromContracts
        ? QStringLiteral("select b.khitem,b.gcitem from contract a inner join cdetails b on a.cntr_id=b.cntr_id"
                         " where a.cust_id=:c and b.gsitem=:g order by a.sdate desc")
        : QStringLiteral("select b.khitem,b.gcitem from price a inner join pricelst b on a.pricelist_id=b.pricelist_id"
                         " where a.cust_id=:c and b.gsitem=:g order by a.wdate desc");
    // Descending date with a limit of one picks the newest line. If that line has empty numbers
    // they are returned empty; older lines are not searched for better ones.
    const auto row = db.firstRow(sql + sql::limit(1), {{"c", custId.trimmed()}, {"g", gsitem.trimmed()}});
    if (!row)
        return std::nullopt;
    return CustomerItemNumbers{row->value("khitem").toString().trimmed(), row->value("gcitem").toString().trimmed()};
}

bool applyFieldCopies(Dataset &line, const QList<FieldCopy> &copies)
{
    for (const FieldCopy &c : copies) {
        if (!line.hasField(c.field)) {
            if (c.optional)
                continue;
            return false;
        }
        line.setValue(c.field, c.value);
    }
    return true;
}

bool readCatalogueRows(const Db &db, int kind, const QString &partnerId, const QStringList &items,
                       CatalogueRows *rows, DbError *err)
{
    constexpr int kGroup = 256;
    const qsizetype n = items.size();
    // How many rows answered each item: an item that more than one answers is left out, for
    // the fill to read as it always does.
    std::vector<int> answers(size_t(n), 0);
    QList<std::optional<QVariantMap>> found(n);
    const KeyedRead commodities(db.isServer(), QStringLiteral("t.*"), QStringLiteral("commodity"), QStringLiteral("bianhao"), kGroup);
    const bool read = commodities.read(db, items, [&](int at, const QSqlQuery &q) {
        // The first row stays in `found`, but the count of 2 or more keeps it out of the result
        // below.
        if (++answers[size_t(at)] > 1)
            return;
        QVariantMap row;
        const QSqlRecord rec = q.record();
        for (int c = 1; c < rec.count(); ++c) // after the place
            row.insert(rec.fieldName(c).toLower(), rec.value(c));
        found[at] = row;
    }, err);
    if (!read)
        return false;
    // An item without an answer is stored as an empty optional, which tells the fill that the
    // catalogue lacks it and saves a query. If A has one row, B none and C two, then A gets its
    // row, B an empty entry, and C no entry at all.
    for (qsizetype i = 0; i < n; ++i)
        if (answers[size_t(i)] <= 1)
            rows->commodity.insert(items.at(i), found.at(i));
    if (!isPurchaseSide(kind) || partnerId.trimmed().isEmpty())
        return true;
    // The counters are reused for the second read; without the reset, items found in the catalogue
    // would already stand at 1 and their prices would be dropped.
    answers.assign(size_t(n), 0);
    QList<std::optional<double>> prices(n);
    const KeyedRead own(db.isServer(), QStringLiteral("t.unitprice"), QStringLiteral("othersupplier"), QStringLiteral("gsitem"), kGroup);
    if (!own.read(db, items, [&](int at, const QSqlQuery &q) {
            // Column 0 is the item's place again, so the price is column 1.
            if (++answers[size_t(at)] == 1)
                prices[at] = q.value(1).toDouble();
        }, err, QStringLiteral(" AND t.supplier_id = :kv_supplier"), {{QStringLiteral("kv_supplier"), partnerId.trimmed()}}))
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (answers[size_t(i)] <= 1)
            rows->supplierPrice.insert(items.at(i), prices.at(i));
    return true;
}

// Runs in layers, each able to replace the one before: catalogue copies, then units and remark for
// quotations, then item numbers and price from earlier documents. A missing commodity or a failed
// required copy does not end it; the later layers still run, and a failed copy shows just in the
// result.
bool fillLineFromCatalogue(Dataset &line, int kind, const QString &partnerId,
                           const QString &headerOrderId, const QString &currency, const RuleContext &ctx,
                           const CatalogueRows *known)
{
    const QString g = line.str(QStringLiteral("gsitem"));
    const Db &db = line.db();
    CatalogueSource src;
    src.headerOrderId = headerOrderId;
    // Without `known` the iterator is a placeholder; the checks of `known` below come first, so it
    // is not compared or dereferenced.
    const auto knownRow = known ? known->commodity.constFind(g) : QHash<QString, std::optional<QVariantMap>>::const_iterator();
    // An entry that is found but empty counts as an answer: the item is known to be absent and no
    // query is sent.
    const auto commodity = known && knownRow != known->commodity.cend()
        ? *knownRow
        : db.firstRow(QStringLiteral("select * from commodity where bianhao=:g"), {{"g", g}});
    bool ok = true;
    if (commodity) {
        src.commodity = *commodity;
        if (isPurchaseSide(kind) && !partnerId.trimmed().isEmpty()) {
            const auto knownPrice = known ? known->supplierPrice.constFind(g) : QHash<QString, std::optional<double>>::const_iterator();
            if (known && knownPrice != known->supplierPrice.cend()) {
                src.supplierPrice = *knownPrice;
            } else {
                const auto own = db.firstRow(QStringLiteral("select unitprice from othersupplier where supplier_id=:s and gsitem=:g"),
                                             {{"s", partnerId.trimmed()}, {"g", g}});
                // A null price becomes 0, which catalogueFill treats as no supplier price.
                if (own)
                    src.supplierPrice = own->value("unitprice").toDouble();
            }
        }
        ok = applyFieldCopies(line, catalogueFill(kind, src));
    }
    // The units are set even without a commodity; the metric text is then empty and gives CM, KGS
    // and CBM.
    if (isQuotationKind(kind)) {
        const LineUnits u = quotationLineUnits(src.commodity.value("metric").toString());
        for (const auto &[f, v] : {std::pair{"ltunit", u.length}, {"wtunit", u.weight}, {"volunit", u.volume}})
            if (line.hasField(QString::fromLatin1(f)))
                line.setValue(QString::fromLatin1(f), v);
        if (commodity && line.hasField(QStringLiteral("remark")))
            line.setValue(QStringLiteral("remark"), commodity->value("remark"));
        if (commodity && line.hasField(QStringLiteral("supplier_id")))
            line.setValue(QStringLiteral("supplier_id"), commodity->value(QStringLiteral("型号")).toString().trimmed());
    }
    const bool quotation = isQuotationKind(kind);
    const char *setting = quotation ? "zdbj1" : "zdbj2";
    // Must follow the catalogue copies, which would otherwise overwrite khitem, gcitem and
    // unitprice again. Kinds that are neither quotations nor contracts, such as shipping
    // documents, skip it.
    if ((quotation || isContractKind(kind)) && ctx.setting && ctx.setting(QString::fromLatin1(setting)).toBool()) {
        if (const auto nums = customerItemNumbers(db, !quotation, partnerId, g)) {
            // An empty number from the earlier line leaves the catalogue's own number in place.
            if (!nums->khitem.isEmpty())
                line.setValue(QStringLiteral("khitem"), nums->khitem);
            if (!nums->gcitem.isEmpty())
                line.setValue(QStringLiteral("gcitem"), nums->gcitem);
        }
        // A price found here outranks both the catalogue's and the supplier's; when none is found,
        // the unit price set above stays.
        if (ctx.latestPrice)
            if (const auto price = ctx.latestPrice(partnerId.trimmed(), g, currency))
                line.setValue(QStringLiteral("unitprice"), *price);
    }
    return ok;
}

// Keys are lowered because catalogueUpdate looks fields up in lower case; with mixed case it would
// take them for empty.
QVariantMap lineValues(const Dataset &line)
{
    QVariantMap m;
    for (const QString &f : line.fieldNames())
        m.insert(f.toLower(), line.value(f));
    return m;
}

bool writeLineToCatalogue(const Db &db, const QString &bianhao, int kind, const QVariantMap &line,
                          const QSet<QString> &boxes, DbError *err)
{
    const QVariantMap values = catalogueUpdate(kind, line, boxes);
    // Nothing to write counts as success; going on would build an UPDATE with an empty SET list.
    if (values.isEmpty())
        return true;
    QStringList sets;
    QVariantMap params{{"kv_key", bianhao.trimmed()}};
    int i = 0;
    // Each column gets a numbered placeholder, v0, v1 and so on, with its value bound under the
    // same name. The key is bound as kv_key, apart from that series.
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        const QString p = QStringLiteral("v%1").arg(i);
        sets << sql::ident(it.key()) + QStringLiteral("=:") + p; // column names from the fixed list
        params.insert(p, it.value());
    }
    return db.exec(QStringLiteral("update commodity set ") + sets.join(QLatin1Char(','))
                       + QStringLiteral(" where bianhao=:kv_key"), params, err).has_value();
}

// Unlike the ticked update, this writes both columns whatever they hold: an empty code or a rate
// of 0 replaces the stored one.
bool writeHsCodeToCatalogue(const Db &db, const QString &gsitem, const QString &hscode,
                            double taxrate, DbError *err)
{
    return db.exec(QStringLiteral("update commodity set hscode=:h, taxrate=:t where bianhao=:g"),
                   {{"h", hscode}, {"t", taxrate}, {"g", gsitem.trimmed()}}, err).has_value();
}

// Reserves nothing: two users asking at the same time can get the same number, which
// makeLineNumbersUnique settles at save time.
double nextLineNumber(const Db &db, LineKind kind, const QString &documentNo, const Dataset *lines,
                      DbError *err)
{
    const QString table = lineTable(kind), key = documentKeyField(kind);
    const QVariant max = db.scalar(QStringLiteral("select max(item) from %1 where %2=:k")
                                       .arg(table, key),
                                   {{"k", documentNo}}, err);
    QList<double> pending;
    if (lines) {
        const int idx = lines->fieldIndex(QStringLiteral("item"));
        // A dataset without an item field adds no pending numbers. Values are read by row index,
        // so the current line does not move. Saved lines among them do no harm to a maximum.
        for (int r = 0; idx >= 0 && r < lines->recordCount(); ++r)
            pending.append(lines->valueAt(r, idx).toDouble());
    }
    // max(item) over no lines is null, which becomes an empty optional and leads to number 1.
    return rules::nextLineNumber(max.isNull() || !max.isValid() ? std::nullopt : std::optional<double>(max.toDouble()),
                                 pending);
}

namespace {
constexpr const char *kLinesLeaving = "kvLinesLeaving";
}

void setLinesLeaving(Dataset &lines, const QVariantList &ids)
{
    // Replaces the list of an earlier call. It stays on the dataset until set again, so it has to
    // be set for each save, with an empty list when nothing is deleted.
    lines.setProperty(kLinesLeaving, ids);
}

bool makeLineNumbersUnique(const Db &db, LineKind kind, const QString &documentNo, Dataset &lines,
                           DbError *err)
{
    // Stepping over the lines tells no grid or bound control; they follow once at the end.
    const Dataset::ControlsDisabled quiet(lines);
    // The walk below moves the current line, so its place is kept and restored on each way out; a
    // negative place means there is none to return to.
    const int here = lines.recNo();
    QList<int> rows;
    QList<double> items;
    for (int r = 0; r < lines.recordCount(); ++r) {
        lines.moveTo(r);
        // Lines already stored keep their numbers. `rows` and `items` grow together, so one index
        // serves both, and later `unique` too.
        if (lines.rowStatus() == RowStatus::Inserted) {
            rows.append(r);
            items.append(lines.num(QStringLiteral("item")));
        }
    }
    // Without new lines there is nothing to number: the saved numbers are not read.
    if (rows.isEmpty()) {
        if (here >= 0)
            lines.moveTo(here);
        return true;
    }
    const QString table = lineTable(kind), key = documentKeyField(kind);
    auto q = db.exec(QStringLiteral("select id, item from %1 where %2=:k")
                         .arg(table, key),
                     {{"k", documentNo}}, err);
    if (!q) {
        if (here >= 0)
            lines.moveTo(here);
        return false;
    }
    // The lines this save deletes free their numbers (a document whose lines were all
    // replaced keeps the numbers of the new ones).
    QSet<qint64> leaving;
    // A null id would convert to 0 and is dropped.
    for (const QVariant &id : lines.property(kLinesLeaving).toList())
        if (!id.isNull())
            leaving.insert(id.toLongLong());
    QList<double> saved;
    while (q->next())
        if (!leaving.contains(q->value(0).toLongLong()))
            saved.append(q->value(1).toDouble());
    const QList<double> unique = uniqueLineNumbers(saved, items);
    // Lines whose number did not change are not set again.
    for (int i = 0; i < rows.size(); ++i)
        if (unique.at(i) != items.at(i)) {
            lines.moveTo(rows.at(i));
            lines.setValue(QStringLiteral("item"), unique.at(i));
        }
    if (here >= 0)
        lines.moveTo(here);
    return true;
}

} // namespace kv::rules
