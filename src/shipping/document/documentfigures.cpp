/*
 * Works out what the document editor needs for its review, purchase sums, cost row and line
 * figures, and writes the results into the datasets it is given. Purchase records come from one
 * SQL text and are summed either from an open dataset or straight from the database through the
 * same helper. Those sums and the header feed transferInput, saveToCost turns them into a
 * CostTransfer, and applyCostTransfer puts that on the cost row. applyLineFigures then uses the
 * header and the cost row's rates for the figures on the lines. The deciding functions only
 * compute and return values, while the apply functions touch a field only when its value differs.
 */
#include "shipping/document/documentfigures.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/purchaseview.h"
#include "data/rules/purchaseviewrules.h"
#include "data/rules/shippingline.h"
#include "shipping/document/documentlogic.h"
#include "shipping/document/kind.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

namespace kv::shipping {

namespace {

// Whether a stored value already holds a figure or text (a number compares as a number; an
// empty value never holds a number).
bool holds(const QVariant &now, const QVariant &value)
{
    // For text, null and empty count as different, so an empty non-null text still replaces a
    // stored null. The null test is needed because QString's == treats the two as equal.
    if (value.typeId() == QMetaType::QString)
        return now.toString() == value.toString() && now.isNull() == value.toString().isNull();
    // A stored null never matches a number, not even 0, so a computed 0 is written into a field
    // that was null.
    return !now.isNull() && now.toDouble() == value.toDouble();
}

// Sets a field only when its value changes, so that a transfer of unchanged figures leaves
// the row as it was read.
void setChanged(Dataset &ds, const QString &field, const QVariant &value)
{
    // A dataset that lacks the column is passed over silently, which lets one list of fields serve
    // datasets with different columns.
    if (ds.hasField(field) && !holds(ds.value(field), value))
        ds.setValue(field, value);
}


} // namespace

// ---- review ---------------------------------------------------------------------------------------

std::optional<QString> reviewRefusal(bool reviewSwitch, bool mayReview, const QString &zt)
{
    // The tests run from the general to the particular, and the first that fails gives the
    // message: with the switch off the user hears that, whatever the permission or the state.
    if (!reviewSwitch)
        return QStringLiteral("单证审核功能没有启用，不能审核。");
    if (!mayReview)
        return QStringLiteral("您没有审核的权限。");
    // Blanks around the stored state are ignored, so a padded value still counts as reviewed. The
    // withdrawal test trims in the same way.
    if (zt.trimmed() == kReviewedState)
        return QStringLiteral("该单证已审核。");
    return std::nullopt;
}

std::optional<QString> withdrawReviewRefusal(bool reviewSwitch, const QString &zt, const QString &reviewer,
                                             const QString &currentUser)
{
    if (!reviewSwitch)
        return QStringLiteral("单证审核功能没有启用，不能撤消审核。");
    if (zt.trimmed() != kReviewedState)
        return QStringLiteral("该单证未审核，不能撤消审核。");
    // The blank test on the current user comes first because two blank names would otherwise
    // compare equal, and a nameless user could withdraw a review that has no reviewer recorded.
    if (currentUser.trimmed().isEmpty() || currentUser.trimmed() != reviewer.trimmed())
        return QStringLiteral("请原审核人") + reviewer.trimmed() + QStringLiteral("处理。");
    return std::nullopt;
}

QList<QPair<QString, QVariant>> reviewValues(const QString &reviewer)
{
    // Only the pairs to store are returned; setting them on the header is left to the caller, who
    // should have had nullopt from reviewRefusal first.
    return {{QStringLiteral("zt"), kReviewedState}, {QStringLiteral("shr"), reviewer.trimmed()}};
}

QList<QPair<QString, QVariant>> withdrawReviewValues()
{
    return {{QStringLiteral("zt"), QString(QLatin1String(""))}, {QStringLiteral("shr"), QString(QLatin1String(""))}};
}

bool copyLineToEmptyHeader(Dataset &header, const Dataset &lines, const QString &field)
{
    // Other cells are turned down before the datasets are looked at, so the function can be called
    // for whichever cell the user leaves.
    if (field != QLatin1String("commodity") && field != QLatin1String("hscode"))
        return false;
    // Both sides need a row to work with: the line is read from the current row of `lines`, and
    // the header must not be empty.
    if (!header.isOpen() || header.isEmpty() || !lines.isOpen() || lines.isEmpty() || lines.recNo() < 0)
        return false;
    const QString value = lines.str(field).trimmed();
    // Trimming serves only these two tests. A header value made of blanks counts as empty and gets
    // replaced, and a line value made of blanks is not copied.
    if (value.isEmpty() || !header.str(field).trimmed().isEmpty())
        return false;
    // The line's value goes over as stored, with its surrounding blanks and its own type, not the
    // trimmed text tested above.
    header.setValue(field, lines.value(field));
    return true;
}

// ---- purchase records ---------------------------------------------------------------------------

namespace {

// The purchase-contract lines of a document line `a` as `c`. The server plans the plain join
// as a scan of every purchase line; there a lateral subquery keeps the index in use.
QString purchaseLineJoin(bool server)
{
    // The placeholder %1 stands for the alias of the purchase line: `d` inside the lateral
    // subquery, `c` in the plain join. Either way the result is called `c`, which the select list
    // of purchaseRecordsSql relies on.
    const QString match = QStringLiteral(
        "%1.xvhao=a.xvhao and lower(%1.cntr_id)=lower(a.ps_id) and lower(%1.gsitem)=lower(a.gsitem)"
        " and exists (select 1 from contract x where x.cntr_id=%1.cntr_id and x.cntr_type='购货合同'"
        " and lower(x.cust_id)=lower(a.supplier_id) and lower(x.wxht)=lower(a.order_id))");
    // The match sits inside the subquery, so the join condition itself is just true. Placed after
    // "left outer join", a document line without a match still comes out once, with the columns of
    // `c` null.
    if (server)
        return QStringLiteral("lateral (select d.* from cdetails d where %1) c on true").arg(match.arg(QStringLiteral("d")));
    return QStringLiteral("cdetails c on %1").arg(match.arg(QStringLiteral("c")));
}

} // namespace

QString purchaseRecordsSql(const QString &paixv, bool server)
{
    // The lines' own sort choice, on the lines' columns.
    QStringList terms = lineOrder(paixv).split(QLatin1Char(','));
    // The prefix is needed because joined tables have columns of the same names. "分单号, 客户订单, item"
    // becomes "a.分单号, a.客户订单, a.item", and the query adds a.id as the last key so that equal lines
    // keep a fixed order.
    for (QString &t : terms)
        t = QStringLiteral("a.") + t.trimmed();
    const QString order = terms.join(QStringLiteral(", "));
    // The purchase-contract line is found through the export line number (indexed) and
    // checked against purchase contract and item; its contract must be a purchase contract of
    // the line's supplier for the line's export contract (the correlated test keeps the
    // contract lines' index in use). The expected purchase price comes from the export
    // contract's line of the same number.
    return QStringLiteral(
               "select a.id, a.item, h.fileno, a.jinhuono, coalesce(p.cust_id, a.supplier_id) as cust_id,"
               " coalesce(s.customer, a.supplier_id) as supplier, coalesce(c.cntr_id, a.ps_id) as cntr_id, a.tzkprq, a.kprq,"
               " a.taxinvoice, a.taxinvcode, a.taxinvitemno, a.gsitem, a.supplier_id, a.ps_id,"
               " a.unit, a.quantity, a.报关数量 as 开票数量, a.net, m.description_c as 中文商品名称,"
               " a.commodity_c as 开票中文品名, a.unit1 as 中文单位, c.punit, p.curency as ghcurency, c.unitprice, c.djrmb,"
               " c.quantity as 合同数量, a.amount as amt, a.addtaxrate, a.taxrate, a.order_id, a.customno, h.checkout, h.shipment,"
               " a.usdfobamt, a.hscode, a.gross, a.qtyctn, a.packnum, a.length, a.width, a.height, a.grsctn, a.netctn,"
               " p.inspector, p.delivery, a.报关金额, h.报关金额总计, coalesce(h.freight,0)+coalesce(h.premium,0) as 运保费,"
               " (select max(e.yjcgdj) from cdetails e inner join contract ec on ec.cntr_id=e.cntr_id"
               "   where e.xvhao=a.xvhao and ec.cntr_type='出口合同') as yjcgdj,"
               " case when c.id is null then 1 else 0 end as unmatched,"
               " case when c.id is null then '无购货合同行' else '' end as 购货合同行, a.分单号, a.客户订单, a.xvhao"
               " from details a inner join document h on h.invoice_id=a.invoice_id"
               " left outer join %2"
               " left outer join contract p on p.cntr_id=c.cntr_id"
               " left outer join customer s on s.cust_id=coalesce(p.cust_id, a.supplier_id)"
               " left outer join commodity m on m.bianhao=a.gsitem"
               " where a.invoice_id=:invoice order by %1, a.id")
        .arg(order, purchaseLineJoin(server));
}

namespace {

// Adds one record to the running sums, with a figure the rules left unset counting as 0. Both
// readers go through here, so the sums on screen and those read during a save are built alike.
void addRecord(PurchaseSums &s, const rules::PurchaseLineFigures &f, bool unmatched)
{
    s.ghrmb += f.ghrmb.value_or(0);
    s.tax += f.tax.value_or(0);
    s.yjtax += f.yjtax.value_or(0);
    s.forecast += f.forecastAmount.value_or(0);
    s.amount += f.amount.value_or(0);
    // This counts records, not document lines: a line that matches two purchase lines adds 2 here.
    ++s.records;
    if (unmatched)
        ++s.unmatched;
}

} // namespace

// A dataset that is not open gives sums of 0, the same as one without rows, so a caller who must
// tell the two apart has to check before calling.
PurchaseSums sumPurchaseRecords(const Dataset &records)
{
    PurchaseSums s;
    if (!records.isOpen())
        return s;
    const int n = records.recordCount();
    // Without this column the index is negative and no record counts as unmatched; the sums
    // themselves are not affected.
    const int unmatched = records.fieldIndex(QStringLiteral("unmatched"));
    for (int r = 0; r < n; ++r) {
        // The rules ask for their inputs by column name. A column the dataset lacks is answered
        // with a null value instead of an index of -1.
        const auto in = rules::purchaseLineInput([&records, r](const QString &f) {
            const int i = records.fieldIndex(f);
            return i < 0 ? QVariant() : records.valueAt(r, i);
        });
        addRecord(s, rules::purchaseLine(in), unmatched >= 0 && records.valueAt(r, unmatched).toInt() != 0);
    }
    return s;
}

// Reads nothing but the `unmatched` flag and runs no purchase rules, which makes it cheaper than
// sumPurchaseRecords when just the counts are wanted.
PurchaseCount countPurchaseRecords(const Dataset &records)
{
    PurchaseCount c;
    if (!records.isOpen())
        return c;
    c.records = records.recordCount();
    const int unmatched = records.fieldIndex(QStringLiteral("unmatched"));
    if (unmatched >= 0)
        for (int r = 0; r < c.records; ++r)
            if (records.valueAt(r, unmatched).toInt() != 0)
                ++c.unmatched;
    return c;
}

bool readPurchaseSums(const Db &db, const QString &invoice, PurchaseSums *sums, DbError *err)
{
    // The empty sort choice falls back to the order by `item`; the order has no bearing on the
    // sums. When the query fails, `*sums` keeps what it held and false is returned.
    auto q = db.exec(purchaseRecordsSql(QString(), db.isServer()), {{QStringLiteral("invoice"), invoice}}, err);
    if (!q)
        return false;
    // Summed into a local first, so the caller's struct is replaced in one go after the last row.
    PurchaseSums s;
    // The columns by name once (names compare ignoring case), not a copy of the record a row.
    QHash<QString, int> columns;
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        columns.insert(rec.fieldName(i).toLower(), i);
    const int unmatched = columns.value(QStringLiteral("unmatched"), -1);
    // Reads from the row the query stands on, so it may be called only after next() has succeeded.
    // The name is lowered to match the lowered keys of `columns`.
    auto value = [&](const QString &f) {
        const int i = columns.value(f.toLower(), -1);
        return i < 0 ? QVariant() : q->value(i);
    };
    while (q->next())
        addRecord(s, rules::purchaseLine(rules::purchaseLineInput(value)), unmatched >= 0 && q->value(unmatched).toInt() != 0);
    *sums = s;
    return true;
}

// ---- cost transfer ------------------------------------------------------------------------------------

CostTransfer saveToCost(const CostTransferInput &in)
{
    // Pure arithmetic on the input, with nothing read or written elsewhere. For a percentage, an
    // invoice total of 1234.56 at 2.5 gives 3086.4, rounded to 3086 and divided to 30.86; a
    // deduction of 5 leaves 25.86.
    CostTransfer t;
    t.parties = in.parties;
    t.cost = in.purchases.ghrmb;
    t.amount = in.invoiceTotal;
    // An amount typed as it is, or the percentage of the invoice total to 0.01; the other fee
    // (negative for a deduction) is taken off either way.
    if (in.cmethod.trimmed() == QStringLiteral("直接输入"))
        t.commission = in.commission - in.deduction;
    else
        t.commission = num::roundEven(in.invoiceTotal * in.commission) / 100 - in.deduction;
    // The default steps in only for a rate of 0. Otherwise t.addtaxrate stays unset, which tells
    // applyCostTransfer to leave the row's own rate alone.
    if (in.addtaxrate == 0 && in.defaultAddtax)
        t.addtaxrate = in.defaultAddtax;
    t.tax = in.purchases.tax;
    // The fallback is chosen on the totals, not record by record: forecast refunds of 0 in total
    // with a refund of 130 give 130, but a single nonzero forecast makes the forecast total stand
    // as it is.
    t.yjtax = in.purchases.yjtax != 0 ? in.purchases.yjtax : in.purchases.tax;
    t.yccost = in.purchases.forecast != 0 ? in.purchases.forecast : in.purchases.amount;
    return t;
}

CostTransferInput transferInput(const Dataset &header, const Dataset &lines, const Dataset &cost, const PurchaseSums &sums,
                                const QVariant &defaultAddtax)
{
    CostTransferInput in;
    const auto h = [&header](const char *f) { return header.str(QString::fromLatin1(f)); };
    // CostParties is filled by position, so this order must follow the order in which the struct
    // declares its members.
    in.parties = {h("cust_id"), h("term"), h("payment"), h("salesman"), h("depart"), h("commodity")};
    in.cmethod = header.str(QStringLiteral("cmethod"));
    in.commission = header.num(QStringLiteral("commission"));
    in.deduction = header.num(QStringLiteral("扣减费用"));
    // Taken from the lines held, through the same function that gives the save its header totals,
    // so edits not yet stored count and the rounding is the same.
    in.invoiceTotal = documentSums(lines).amount;
    in.purchases = sums;
    in.addtaxrate = cost.num(QStringLiteral("addtaxrate"));
    bool ok = false;
    const double addtax = defaultAddtax.isNull() ? 0 : defaultAddtax.toDouble(&ok);
    if (ok)
        in.defaultAddtax = addtax;
    return in;
}

void applyCostTransfer(Dataset &cost, const CostTransfer &t)
{
    if (!cost.isOpen() || cost.recNo() < 0)
        return;
    const CostParties &p = t.parties;
    // The pairs name the cost row's columns: the header's `term` is stored there as `terms`, while
    // the other names are the same on both sides.
    const QList<QPair<const char *, QString>> texts{{"cust_id", p.custId},     {"terms", p.term},   {"payment", p.payment},
                                                    {"salesman", p.salesman}, {"depart", p.depart}, {"commodity", p.commodity}};
    for (const auto &[field, value] : texts)
        setChanged(cost, QString::fromLatin1(field), value);
    const QList<QPair<const char *, Real>> figures{{"cost", t.cost}, {"amount", t.amount}, {"commission", t.commission},
                                                   {"tax", t.tax},   {"yjtax", t.yjtax},   {"yccost", t.yccost}};
    for (const auto &[field, value] : figures)
        setChanged(cost, QString::fromLatin1(field), num::toStored(value));
    if (t.addtaxrate)
        setChanged(cost, QStringLiteral("addtaxrate"), num::toStored(*t.addtaxrate));
}

// ---- line figures -------------------------------------------------------------------------------------

LineFigures lineFigures(const LineFigureInput &in)
{
    LineFigures f;
    f.jinhuono = rules::purchaseReference(in.taxinvcode, in.taxinvoice);
    // A missing declared amount counts as 0, so the price per kilogram becomes 0 when there is a
    // net weight, rather than staying unset.
    const Real declared = in.declared.value_or(0);
    // Multiplying by 100 before rounding keeps two decimals: 100 declared over 3 net is 3333.33,
    // rounded to 3333, giving 33.33.
    if (in.net != 0)
        f.kgprice = num::roundEven(declared * 100 / in.net) / 100;
    // The FOB value: the declared amount less its share of freight and insurance; 0 while the
    // document has no declared total.
    const Real fob = rules::netOfFreight(declared, in.declaredTotal, in.freight + in.premium).value_or(0);
    // An amount in dollars needs no rate. Others go through RMB: a FOB value of 720 at rmbrate 7.8
    // and rmbusdrate 7.2 gives 5616 / 7.2 = 780, and with a dollar rate of 0 the figure stays
    // unset.
    if (in.currency.trimmed().compare(QStringLiteral("USD"), Qt::CaseInsensitive) == 0)
        f.usdfobamt = fob;
    else if (in.rmbusdrate != 0)
        f.usdfobamt = in.rmbrate * fob / in.rmbusdrate;
    // Position 7 under number "ABC" gives "ABC007". The upper bound holds the suffix to three
    // digits.
    if (in.position >= 1 && in.position <= 999)
        f.customno = in.process.trimmed() + QStringLiteral("%1").arg(in.position, 3, 10, QLatin1Char('0'));
    return f;
}

int applyLineFigures(Dataset &lines, const Dataset &header, const Dataset *cost)
{
    if (!lines.isOpen() || header.recNo() < 0)
        return 0;
    // An edit still open is posted first, so the figures are worked out from what the user typed
    // last.
    if (lines.state() != DsState::Browse)
        lines.post();
    const int n = lines.recordCount();
    const auto col = [&lines](const char *f) { return lines.fieldIndex(QString::fromUtf8(f)); };
    // Positions in `item` order (lines of equal position by their id, new ones last).
    struct Place {
        double item;
        // False for a line without an id, which is one not stored yet.
        bool stored;
        qlonglong id;
    };
    std::vector<Place> places(static_cast<size_t>(n));
    const int item = col("item"), id = col("id");
    for (int r = 0; r < n; ++r) {
        const QVariant x = lines.valueAt(r, id);
        places[size_t(r)] = {lines.valueAt(r, item).toDouble(), !x.isNull(), x.toLongLong()};
    }
    // Holds row numbers and sorts those, leaving the dataset's own order as shown. With items 2,
    // 1, 1 and ids 5, 9, 4 the result is rows 2, 1, 0, which take positions 1, 2, 3.
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    // The sort has to be stable because new lines with the same `item` have equal keys; they then
    // keep the order in which they are held.
    std::stable_sort(rows.begin(), rows.end(), [&places](int a, int b) {
        const Place &pa = places[size_t(a)], &pb = places[size_t(b)];
        if (pa.item != pb.item)
            return pa.item < pb.item;
        if (pa.stored != pb.stored)
            return pa.stored;
        return pa.id < pb.id;
    });
    LineFigureInput base;
    base.process = header.str(QStringLiteral("process"));
    base.currency = header.str(QStringLiteral("curency"));
    base.declaredTotal = header.num(QStringLiteral("报关金额总计"));
    base.freight = header.num(QStringLiteral("freight"));
    base.premium = header.num(QStringLiteral("premium"));
    // Without a cost row both rates stay 0, so lines in another currency than USD keep the FOB
    // value they have.
    if (cost && cost->isOpen() && cost->recNo() >= 0) {
        base.rmbrate = cost->num(QStringLiteral("rmbrate"));
        base.rmbusdrate = cost->num(QStringLiteral("rmbusdrate"));
    }
    const int code = col("taxinvcode"), number = col("taxinvoice"), declared = col("报关金额"), net = col("net");
    // Every line's figures first; then each line that one of them changes is edited once,
    // its changed figures set together, with the controls told once at the end.
    struct Figure {
        const char *field;
        int at;
    };
    // The order must match the `values` array built in the loop below, since the two are paired by
    // index alone.
    const std::array<Figure, 4> figures{
        Figure{"jinhuono", col("jinhuono")}, Figure{"kgprice", col("kgprice")}, Figure{"usdfobamt", col("usdfobamt")},
        Figure{"customno", col("customno")}};
    struct Change {
        int row;
        QList<QPair<QString, QVariant>> values;
    };
    std::vector<Change> changes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        LineFigureInput in = base;
        in.position = int(i) + 1;
        in.taxinvcode = lines.valueAt(r, code).toString();
        in.taxinvoice = lines.valueAt(r, number).toString();
        const QVariant d = lines.valueAt(r, declared);
        if (!d.isNull())
            in.declared = d.toDouble();
        in.net = lines.valueAt(r, net).toDouble();
        const LineFigures f = lineFigures(in);
        const std::array<std::optional<QVariant>, 4> values{
            QVariant(f.jinhuono), f.kgprice ? std::optional<QVariant>(num::toStored(*f.kgprice)) : std::nullopt,
            f.usdfobamt ? std::optional<QVariant>(num::toStored(*f.usdfobamt)) : std::nullopt,
            f.customno ? std::optional<QVariant>(*f.customno) : std::nullopt};
        Change change{r, {}};
        // Three cases leave a field alone: a figure lineFigures left unset, a column the dataset
        // lacks, and a value already held.
        for (size_t k = 0; k < figures.size(); ++k)
            if (values[k] && figures[k].at >= 0 && !holds(lines.valueAt(r, figures[k].at), *values[k]))
                change.values.append({QString::fromLatin1(figures[k].field), *values[k]});
        if (!change.values.isEmpty())
            changes.push_back(std::move(change));
    }
    if (changes.empty())
        return 0;
    // Setting values moves the dataset's cursor, so the user's row is noted here and returned to
    // once the edits are posted.
    const int current = lines.recNo();
    {
        const Dataset::ControlsDisabled quiet(lines);
        for (const Change &c : changes) {
            lines.moveTo(c.row);
            for (const auto &[field, value] : c.values)
                lines.setValue(field, value);
        }
        if (lines.state() != DsState::Browse)
            lines.post();
        if (current >= 0)
            lines.moveTo(current);
    }
    return int(changes.size());
}

} // namespace kv::shipping
