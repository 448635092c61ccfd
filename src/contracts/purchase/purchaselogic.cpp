/*
 * Works out what a purchase contract takes from its lines and from the export contract it serves:
 * command refusals, shipping marks, totals and cost, line links and rate-based prices. The
 * functions hold no state of their own and work on the datasets or database passed in, so the
 * editor must commit open controls before calling them. Functions that walk the lines put the
 * cursor back where it was and cancel a line whose post is refused, then go on with the next.
 * Database functions report failure through their result and the error argument, and start no
 * transaction themselves.
 */
#include "contracts/purchase/purchaselogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/commodity.h"
#include "data/rules/contractrules.h"
#include "data/rules/numeric.h"

namespace kv::contracts {

namespace {

using rules::Opt;
using rules::Real;

// Ties go to the even digit: 0.03125 becomes 0.0312 and 0.09375 becomes 0.0938.
Real four(Real v) { return num::roundHalfEven(v, 4); }

QString plain(double v) { return rules::decimalText(v); }

// The key of an export line: trimmed item numbers ignoring case, the order as stored.
QString lineKey(const QString &gsitem, const QString &khitem, const QString &orderId)
{
    // The control character between the parts keeps different splits apart: without it, items AB
    // and C would give the same key as A and BC. Loading and finding both build their keys here,
    // so a change applies to both sides at once.
    return gsitem.trimmed().toLower() + QChar(0x1f) + khitem.trimmed().toLower() + QChar(0x1f) + orderId;
}

} // namespace

std::optional<QString> purchaseCommandRefusal(const lists::DocumentKind &kind, PurchaseCommand command,
                                              const forms::GuardContext &context, const forms::RecordFacts &record)
{
    // A kind that has no rule for the command does not offer it at all, which is answered with the
    // kind's title before any right is looked at.
    const std::optional<forms::CommandRule> rule = kind.ruleOf(int(command));
    if (!rule)
        return QStringLiteral("该功能不适用于%1。").arg(kind.title);
    // The texts are copied because the kind is shared and constant; the rate box replaces one
    // wording in the copy and the other commands keep the kind's own.
    forms::GuardTexts texts = kind.texts;
    if (command == PurchaseCommand::RateBox)
        texts.notOwn = QStringLiteral("您没有修改本单数据的权限。");
    return forms::commandRefusal(context, record, *rule, texts);
}

// ---- captions ---------------------------------------------------------------------------------

QString purchaseMailSubject(const QString &number) { return QStringLiteral("购货合同:") + number.trimmed(); }

// Maps line fields to the rights needed to see them. The three export columns carry the same
// rights for every kind, while the contract's own price and amount carry the purchase right only
// for a kind that is paid by us. Fields not in the map have no entry here.
QHash<QString, forms::Sight> purchaseColumnSights(const lists::DocumentKind &kind)
{
    using forms::Sees;
    const forms::Sight exportPrice = Sees::Prices | Sees::Sales | Sees::ExportPrice;
    const forms::Sight price = kind.paidByUs ? Sees::Prices | Sees::Purchase : forms::Sight(Sees::Prices);
    return {{QStringLiteral("ckprice"), exportPrice}, {QStringLiteral("rate"), exportPrice}, {QStringLiteral("ckamt"), exportPrice},
            {QStringLiteral("unitprice"), price}, {QStringLiteral("amount"), price}};
}

bool exportPricesShown(const lists::DocumentKind &kind, bool showckprice) { return kind.paidByUs && showckprice; }

// ---- shipping marks ---------------------------------------------------------------------------

QString MakeSide(const QList<MarkRow> &rows, const MarkLine &l, const QString &metric)
{
    // Builds the text of one mark, one line for each row, each ended by a carriage return and line
    // feed, the last one included. A row described as "NO.:" with the category for the customer's
    // order and order A12 gives "NO.: A12". No rows give an empty text.
    const QString weight = rules::cartonWeightUnit(metric);
    QString text;
    for (const MarkRow &row : rows) {
        // A blank category counts as the one meaning none, so such a row prints its description
        // alone, without the blank and value that the other categories add.
        const QString c = row.category.trimmed().isEmpty() ? QStringLiteral("无") : row.category.trimmed();
        QString value;
        bool known = true;
        if (c == QStringLiteral("无")) {
            text += row.description;
            text += QStringLiteral("\r\n");
            continue;
        }
        // Figures and their units are joined without a blank. The weight and the carton size
        // follow the contract's measure, the quantities use the line's unit, and the number of
        // packages uses its packing unit.
        if (c == QStringLiteral("客户订单")) value = l.orderId;
        else if (c == QStringLiteral("公司货号")) value = l.gsitem;
        else if (c == QStringLiteral("客户货号")) value = l.khitem;
        else if (c == QStringLiteral("英文商品名称")) value = l.commodity;
        else if (c == QStringLiteral("英文品名描述")) value = l.description;
        else if (c == QStringLiteral("每箱毛重")) value = plain(l.grsctn) + weight;
        else if (c == QStringLiteral("每箱净重")) value = plain(l.netctn) + weight;
        else if (c == QStringLiteral("长X宽X高")) value = rules::cartonSpec(l.length, l.width, l.height, metric);
        else if (c == QStringLiteral("每箱数量")) value = plain(l.qtyctn) + l.unit;
        else if (c == QStringLiteral("内盒数量")) value = plain(l.inner) + l.unit;
        else if (c == QStringLiteral("件数")) value = plain(l.packnum) + l.packunit;
        else if (c == QStringLiteral("颜色")) value = l.color;
        else if (c == QStringLiteral("条形码")) value = l.codebar2;
        else known = false;
        // A category that is not in the list leaves an empty line: even its description is
        // dropped, but the line break stays, so the rows below keep their places.
        if (known)
            text += row.description + QLatin1Char(' ') + value;
        text += QStringLiteral("\r\n");
    }
    return text;
}

namespace {

// The fields a mark reads from a line, by their places in the lines.
struct MarkLineFields {
    // The order of these names is a contract with markLineAt, which reads them by position: 0 to 8
    // are texts, 9 to 16 are numbers. A name added in the middle shifts all that follow. Looking
    // the places up once spares a search by name for each line.
    explicit MarkLineFields(const Dataset &d)
    {
        for (const char *f : {"order_id", "gsitem", "khitem", "commodity", "description", "color", "codebar2", "unit", "packunit",
                              "grsctn", "netctn", "length", "width", "height", "qtyctn", "inner", "packnum"})
            at.push_back(d.fieldIndex(QString::fromLatin1(f)));
    }
    std::vector<int> at;
};

// Reads a row by its index without moving the cursor, so lines can be examined while the dataset
// stays on its current record.
MarkLine markLineAt(const Dataset &d, int row, const MarkLineFields &f)
{
    auto text = [&](size_t i) { return d.valueAt(row, f.at[i]).toString().trimmed(); };
    // A null or a text that is not a number counts as 0, because ok starts as false and is set
    // only by a successful conversion.
    auto number = [&](size_t i) {
        const QVariant v = d.valueAt(row, f.at[i]);
        bool ok = false;
        const double n = v.isNull() ? 0.0 : v.toDouble(&ok);
        return ok ? n : 0.0;
    };
    MarkLine l;
    l.orderId = text(0);
    l.gsitem = text(1);
    l.khitem = text(2);
    l.commodity = text(3);
    l.description = text(4);
    l.color = text(5);
    l.codebar2 = text(6);
    l.unit = text(7);
    l.packunit = text(8);
    l.grsctn = number(9);
    l.netctn = number(10);
    l.length = number(11);
    l.width = number(12);
    l.height = number(13);
    l.qtyctn = number(14);
    l.inner = number(15);
    l.packnum = number(16);
    return l;
}

} // namespace

MarkLine markLineOf(const Dataset &d)
{
    // The record number serves as row index, so the dataset needs a current record; callers test
    // for an empty one first.
    return markLineAt(d, d.recNo(), MarkLineFields(d));
}

QList<MarkRow> markRowsOf(const Dataset &marks)
{
    QList<MarkRow> rows;
    // A marks table that is not open counts as one without rows, which yields an empty mark rather
    // than an error.
    if (!marks.isOpen())
        return rows;
    const int description = marks.fieldIndex(QStringLiteral("description")), category = marks.fieldIndex(QStringLiteral("category"));
    for (int r = 0; r < marks.recordCount(); ++r)
        rows.append({marks.valueAt(r, description).toString().trimmed(), marks.valueAt(r, category).toString().trimmed()});
    return rows;
}

// The order must match the four sets of rows in MarkSets, since callers pair field and rows by
// index.
QStringList markFields()
{
    return {QStringLiteral("shipmark"), QStringLiteral("shipmark1"), QStringLiteral("shipmark2"), QStringLiteral("shipmark3")};
}

// ---- the export contract ----------------------------------------------------------------------

std::optional<ExportSide> readExportSide(const Db &db, const QString &wxht, DbError *err)
{
    ExportSide side;
    // A blank number means that no export contract is served. That is a valid answer with default
    // values, as is a number that finds no record; an empty result is kept for a failed query.
    if (wxht.trimmed().isEmpty())
        return side;
    auto q = db.exec(QStringLiteral("select cust_id, curency, yjrate, commission from contract where cntr_id=:w"),
                     {{QStringLiteral("w"), wxht}}, err);
    if (!q)
        return std::nullopt;
    if (q->next()) {
        side.buyer = q->value(0).toString().trimmed();
        side.currency = q->value(1).toString().trimmed();
        side.rate = q->value(2).toDouble();
        side.commission = q->value(3).toDouble();
    }
    return side;
}

// The sums are passed on unrounded; purchaseCostFigures rounds them, so there is no rounding on
// top of rounded sums.
PurchaseSums purchaseSums(rules::ContractLineSummary &lines)
{
    const rules::ContractLineSums common = lines.lineSums();
    return {double(common.amount), double(lines.exportAmount()), double(common.ghtax)};
}

// The header input is taken by value as a working copy: its stored totals and export figures are
// overwritten with the fresh ones before the estimate, and the caller's data stays as it was.
PurchaseCostFigures purchaseCostFigures(const PurchaseSums &sums, const ExportSide &side, rules::ContractEstimateInput header)
{
    PurchaseCostFigures f;
    f.side = side;
    const Real amount = four(sums.amount);
    f.ckamt = double(four(sums.ckamt));
    f.ghtax = double(four(sums.ghtax));
    // An amount of zero is left unset, so the header field ends up empty, while the export amount
    // and the tax are kept as 0.
    if (amount != 0)
        f.amount = amount;
    header.amount = amount;
    header.ckamt = f.ckamt;
    header.ghtax = f.ghtax;
    header.ckcurency = side.currency;
    header.yjckrate = side.rate;
    header.commission = side.commission;
    // The estimate is computed once and serves both the cost and the two profit figures, so they
    // rest on the same amounts.
    const rules::ContractEstimate e = rules::contractEstimate(header);
    // Only a purchase contract has a cost per export dollar; the others keep the field.
    if (header.kind == rules::ContractKind::Purchase)
        f.cost = rules::contractCosts(header, e).cost;
    f.profitExpected = e.profitExpected;
    f.profitActual = e.profitActual;
    return f;
}

// A closed or empty header is nothing to calculate and counts as success. False means that the
// export contract could not be read, and in that case no field has been changed.
bool CalculateCost(Dataset &header, const PurchaseSums &sums, DbError *err)
{
    if (!header.isOpen() || header.isEmpty())
        return true;
    const auto side = readExportSide(header.db(), header.str(QStringLiteral("wxht")), err);
    if (!side)
        return false;
    const PurchaseCostFigures f = purchaseCostFigures(sums, *side, rules::contractEstimateInput(header));
    // Sets a field only when its value really changes, so recalculating equal figures leaves the
    // record untouched. A field the dataset lacks is skipped.
    auto put = [&header](const QString &field, const QVariant &v) {
        if (!header.hasField(field))
            return;
        const QVariant now = header.value(field);
        const bool nowEmpty = !now.isValid() || now.isNull() || now.toString().isEmpty();
        const bool empty = !v.isValid() || v.isNull();
        // Null and empty text both count as empty. An empty field given null stays as it is, a
        // field holding 5 given null is cleared, and an empty field given 0 is set to 0.
        if (empty ? !nowEmpty : (nowEmpty || now != v))
            header.setValue(field, v);
    };
    auto number = [](Opt v) { return v ? QVariant(num::toStored(*v)) : QVariant(); };
    auto text = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // The figures are one change: the header's controls are shown again once, not per figure.
    const Dataset::ControlsDisabled oneChange(header);
    put(QStringLiteral("amount"), number(f.amount));
    put(QStringLiteral("ckamt"), f.ckamt);
    put(QStringLiteral("ghtax"), f.ghtax);
    // The buyer, currency, rate and commission are copies from the export contract and are
    // replaced on every calculation. When no export contract is found, the defaults of ExportSide
    // take their place, with blank texts stored as null.
    put(QStringLiteral("buyer_id"), text(f.side.buyer));
    put(QStringLiteral("ckcurency"), text(f.side.currency));
    put(QStringLiteral("yjckrate"), f.side.rate);
    put(QStringLiteral("commission"), f.side.commission);
    // The change mark tells apart two cases that look alike: a cost to be cleared, which is a
    // change without a value, and a cost that is to stay as it stands.
    if (f.cost.change)
        put(QStringLiteral("cost"), number(f.cost.value));
    put(QStringLiteral("预计盈亏总计"), number(f.profitExpected));
    put(QStringLiteral("实际盈亏总计"), number(f.profitActual));
    return true;
}

// ---- the link ---------------------------------------------------------------------------------

bool ExportLineIndex::load(const Db &db, const QString &wxht, DbError *err)
{
    // The old entries go before the query, so a failed load leaves an empty index and not the
    // links of another contract.
    ids_.clear();
    auto q = db.exec(QStringLiteral("select id, gsitem, khitem, order_id from cdetails where cntr_id=:w order by id"),
                     {{QStringLiteral("w"), wxht}}, err);
    if (!q)
        return false;
    while (q->next()) {
        const QString key = lineKey(q->value(1).toString(), q->value(2).toString(), q->value(3).toString());
        if (!ids_.contains(key))
            ids_.insert(key, q->value(0).toLongLong());
    }
    return true;
}

std::optional<qint64> ExportLineIndex::find(const QString &gsitem, const QString &khitem, const QString &orderId) const
{
    // The order number asked for is trimmed here, while the keys in the index carry it as stored.
    // Case matters for the order but not for the item numbers.
    const auto it = ids_.constFind(lineKey(gsitem, khitem, orderId.trimmed()));
    if (it == ids_.constEnd())
        return std::nullopt;
    return *it;
}

// Gives each line the id of the export line with the same item numbers and order, and returns how
// many lines were changed and posted.
int linkExportLines(Dataset &lines, const ExportLineIndex &index)
{
    int changed = 0;
    if (!lines.isOpen() || lines.isEmpty())
        return 0;
    const int here = lines.recNo();
    // No return may stand between this call and enableControls below, or the controls would stay
    // switched off.
    lines.disableControls();
    for (bool more = lines.first(); more && !lines.eof(); more = lines.next()) {
        // The values as stored: the lookup trims the item numbers itself.
        const auto id = index.find(lines.value(QStringLiteral("gsitem")).toString(), lines.value(QStringLiteral("khitem")).toString(),
                                   lines.value(QStringLiteral("order_id")).toString());
        // A line without a match keeps the link it has; it is not cleared. A line that already has
        // the right id is not edited and not counted.
        if (!id || lines.value(QStringLiteral("xvhao")).toLongLong() == *id)
            continue;
        lines.edit();
        lines.setValue(QStringLiteral("xvhao"), *id);
        if (lines.post())
            ++changed;
        else
            lines.cancel();
    }
    // The cursor goes back before the controls are enabled, so they come to life on the record the
    // user was on.
    lines.moveTo(here);
    lines.enableControls();
    return changed;
}

std::optional<double> parseRate(const QString &text)
{
    bool ok = false;
    // QString reads numbers in the C locale whatever the system's settings are: 7.25 is accepted,
    // 7,25 is not.
    const double r = text.trimmed().toDouble(&ok);
    if (!ok || !(r > 0)) // a rate is above 0: 0, a negative rate or NaN is refused
        return std::nullopt;
    return r;
}

std::optional<double> ratePrice(double rate, double ckprice, int prcsize)
{
    // No result means that the price should be left alone, which covers a line without an export
    // price and a number of decimals outside 1 to 4.
    if (prcsize < 1 || prcsize > 4 || ckprice == 0)
        return std::nullopt;
    // Rounds the product half to even: rate 0.5 and export price 0.25 give 0.125, which with two
    // decimals becomes 0.12.
    return num::toStored(num::roundHalfEven(Real(rate) * Real(ckprice), prcsize));
}

void applyRate(Dataset &lines, double rate, int prcsize)
{
    if (!lines.isOpen() || lines.isEmpty())
        return;
    const int here = lines.recNo();
    lines.disableControls();
    for (bool more = lines.first(); more && !lines.eof(); more = lines.next()) {
        lines.edit();
        // The rate is written to every line, including those whose unit price stays as it is
        // because ratePrice gives no result.
        lines.setValue(QStringLiteral("rate"), rate);
        if (const auto price = ratePrice(rate, lines.num(QStringLiteral("ckprice")), prcsize))
            lines.setValue(QStringLiteral("unitprice"), *price);
        if (!lines.post())
            lines.cancel();
    }
    lines.moveTo(here);
    lines.enableControls();
}

// Brings the fields that a line copies from its contract up to date. Without mark sets the marks
// are not among the fields, so marks already in the lines are kept.
void stampLines(Dataset &lines, const Dataset &header, const MarkSets *marks)
{
    if (!lines.isOpen() || lines.isEmpty())
        return;
    const QString metric = header.str(QStringLiteral("metric"));
    const QStringList marked = markFields();
    // The fields every line takes, in the order they are set: the generated marks first.
    QStringList fields;
    QVariantList shared; // the values that every line takes alike
    if (marks)
        fields = marked;
    fields << QStringLiteral("wxht") << QStringLiteral("supplier_id") << QStringLiteral("ps_id") << QStringLiteral("update_new");
    // These values must stand in the same order as the four names added above. The line's supplier
    // is the header's cust_id and its ps_id is the contract's own number.
    shared << header.value(QStringLiteral("wxht")) << header.value(QStringLiteral("cust_id")) << header.value(QStringLiteral("cntr_id"))
           << QVariant(true);
    std::vector<int> at;
    for (const QString &f : std::as_const(fields))
        at.push_back(lines.fieldIndex(f));
    const MarkLineFields markFieldsAt(lines);
    // Values are compared as text, so the number 5 equals the text "5", but null and an empty text
    // differ and lead to a write.
    auto same = [](const QVariant &now, const QVariant &v) { return now.isNull() == v.isNull() && now.toString() == v.toString(); };
    const int here = lines.recNo();
    // The guard lasts until the function ends, so the controls come back after the cursor has been
    // put back by the last statement.
    const Dataset::ControlsDisabled quiet(lines);
    QVariantList values;
    const int count = lines.recordCount();
    for (int row = 0; row < count; ++row) {
        values.clear();
        if (marks) {
            const MarkLine line = markLineAt(lines, row, markFieldsAt);
            // The marks go in front of the shared values, as their names do in the field list;
            // position i then means the same field in both lists.
            for (int i = 0; i < 4; ++i)
                values << MakeSide(marks->rows[i], line, metric);
        }
        values << shared;
        // Only a line that something changes is edited (each field as read, unchanged ones left).
        std::vector<int> changed;
        for (int i = 0; i < int(values.size()); ++i)
            if (!same(lines.valueAt(row, at[size_t(i)]), values.at(i)))
                changed.push_back(i);
        if (changed.empty())
            continue;
        // Rows are compared by index above; the cursor moves only for a line that has to be
        // edited, because editing works on the current record.
        lines.moveTo(row);
        lines.edit();
        for (int i : changed)
            lines.setValue(fields.at(i), values.at(i));
        if (!lines.post())
            lines.cancel();
    }
    lines.moveTo(here);
}

// ---- unlinking and deleting -------------------------------------------------------------------

bool unlinkDeletedLines(const Db &db, const QString &number, const QString &factory, const QString &wxht,
                        const QList<DeletedLine> &deleted, DbError *err)
{
    // Runs one update for each deleted line and stops at the first failure. The deleted rows must
    // already be gone from cdetails: the queries look there for other lines that still serve the
    // export line, and a row still stored would count as one.
    for (const DeletedLine &l : deleted) {
        // A missing number and 0 both mean that the line was not linked by number, and it is then
        // matched by its item.
        const bool linked = l.xvhao.isValid() && !l.xvhao.isNull() && l.xvhao.toLongLong() != 0;
        QVariantMap p{{QStringLiteral("c"), number}, {QStringLiteral("s"), factory}};
        QString sql;
        if (linked) {
            // The export line this line served, unless another line of the contract serves it.
            p.insert(QStringLiteral("x"), l.xvhao.toLongLong());
            sql = QStringLiteral("update cdetails set ps_id='', supplier_id='' where id=:x and ps_id=:c and lower(supplier_id)=lower(:s)"
                                 " and not exists (select 1 from cdetails o where o.cntr_id=:c and o.xvhao=:x)");
        } else {
            // Without a line number: the export contract's lines of the item, unless another
            // line of the contract still has that item.
            p.insert(QStringLiteral("w"), wxht);
            p.insert(QStringLiteral("g"), l.gsitem);
            // Matching by item can free several export lines at once: all those of the export
            // contract that have this item and are held by this contract and supplier.
            sql = QStringLiteral("update cdetails set ps_id='', supplier_id='' where cntr_id=:w and gsitem=:g and ps_id=:c"
                                 " and lower(supplier_id)=lower(:s)"
                                 " and not exists (select 1 from cdetails o where o.cntr_id=:c and o.gsitem=:g)");
        }
        if (!db.exec(sql, p, err))
            return false;
    }
    return true;
}

bool deletePurchaseContractRows(const Db &db, const QString &number, const QString &factory, DbError *err)
{
    // The contract's own lines carry its number in ps_id too, so they are excluded here;
    // deleteContractRows deals with the contract's rows next. It runs only if the freeing
    // succeeded, and a failure there does not undo the freeing, so the caller needs a transaction
    // around both.
    return db.exec(QStringLiteral("update cdetails set ps_id='', supplier_id='' where ps_id=:c and lower(supplier_id)=lower(:s)"
                                  " and cntr_id<>:c"),
                   {{QStringLiteral("c"), number}, {QStringLiteral("s"), factory}}, err)
        && deleteContractRows(db, number, err);
}

} // namespace kv::contracts
