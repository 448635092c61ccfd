/*
 * Binds the contract and quotation arithmetic to datasets: it declares calculated fields, installs
 * the rules that run when a field changes, and sums lines for their header. The calc rules read a
 * row and its master through cached field indexes, call the pure functions and write the figures
 * back. The sum functions repeat only the needed part of that arithmetic on values read in place,
 * and the summary classes keep the results until the lines, the kind or the VAT rate change.
 * Writes to other tables are queued in the context's pending list, to run when the record is
 * saved.
 */
#include "data/rules/contractrules.h"
#include "data/rules/quotationrules.h"

#include "data/engine/db.h"
#include "data/engine/fieldindexes.h"
#include "data/session.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/commodity.h"
#include "data/rules/commodityrules.h"
#include "data/rules/contract.h"
#include "data/rules/shippingline.h"
#include "data/rules/utils.h"

#include <QPointer>

#include <map>
#include <vector>

namespace kv::rules {

namespace {


Real vat(const RuleContext &ctx)
{
    // Without a settings function, or with a setting that is not a number, the rate is 0.
    return ctx.setting ? ctx.setting(QStringLiteral("addtax")).toDouble() : 0;
}

int quotationKind(const Dataset *header)
{
    return header ? priceRecordKind(*header) : DocKind::Quotation;
}

// Looks the field up by name at each call, which suits rules that run once per change.
// HeaderReader::kind gives the same answer by index for rules that run once per line.
ContractKind kindOf(const Dataset *header)
{
    return header ? contractKind(header->str(QStringLiteral("cntr_type"))) : ContractKind::Other;
}

void packingRules(Dataset &lines, const std::function<void(Dataset &)> &afterPacking)
{
    rio::onChanges(lines, {QStringLiteral("inner"), QStringLiteral("outer")}, [](Dataset &d) {
        rio::setIf(d, QStringLiteral("qtyctn"), piecesPerCarton(d.num(QStringLiteral("inner")), d.num(QStringLiteral("outer"))));
    });
    // The follow-up hangs on qtyctn and not on inner and outer, so it also runs when the pieces
    // per carton are typed directly.
    lines.onChange(QStringLiteral("qtyctn"), afterPacking);
}

// The calculated fields of a price build-up, in the order of PriceBuildUp.
QStringList buildUpFields()
{
    return {QStringLiteral("fob"), QStringLiteral("freight"), QStringLiteral("fee"), QStringLiteral("profit"),
            QStringLiteral("premium"), QStringLiteral("commission"), QStringLiteral("price")};
}

// `fields`: the indexes of buildUpFields().
void setBuildUp(Dataset &d, const int *fields, const PriceBuildUp &b)
{
    // `fields` must point at seven indexes in a row. The callers pass the address of the BuildUp
    // entry in their own index list, so a name added to or taken from buildUpFields() has to be
    // matched here and in their enums.
    rio::calc(d, fields[0], b.fob);
    rio::calc(d, fields[1], b.freight);
    rio::calc(d, fields[2], b.fee);
    rio::calc(d, fields[3], b.profit);
    rio::calc(d, fields[4], b.premium);
    rio::calc(d, fields[5], b.commission);
    rio::calc(d, fields[6], b.price);
}

// What the lines' figures read of a quotation or contract header: the pricing parameters
// (`commissionField`: "crate" on quotations, "commission" on contracts), a contract's
// discount and kind. Its fields found once per set of fields of the header, as the line rules
// read it for every line.
class HeaderReader {
public:
    // The names stand in the order of the Field enum, whose values are used as positions in this
    // list. A name put in at one place and not at the other would make each later parameter read
    // its neighbour's field.
    explicit HeaderReader(const QString &commissionField)
        : fields_({QStringLiteral("rate"), QStringLiteral("usdrate1"), QStringLiteral("metric"), QStringLiteral("frtway"),
                   QStringLiteral("frate"), QStringLiteral("feerate"), QStringLiteral("lrrate"), QStringLiteral("irate"),
                   commissionField, QStringLiteral("prcsize"), QStringLiteral("discount"), QStringLiteral("cntr_type")})
    {
    }
    PriceParams params(const Dataset &h) const
    {
        const std::vector<int> &f = fields_.of(h);
        PriceParams p;
        p.rate = h.num(f[Rate]);
        p.usdrate1 = h.num(f[Usdrate1]);
        p.metric = h.str(f[Metric]);
        p.frtway = h.str(f[Frtway]);
        p.frate = h.num(f[Frate]);
        p.feerate = h.num(f[Feerate]);
        p.lrrate = h.num(f[Lrrate]);
        p.irate = h.num(f[Irate]);
        p.crate = h.num(f[Commission]);
        // The number of decimals is cut to a whole number, not rounded.
        p.prcsize = int(h.num(f[Prcsize]));
        return p;
    }
    Real discount(const Dataset &h) const { return h.num(fields_.of(h)[Discount]); }
    // A line without a header has kind Other, so callers that test for a particular kind know that
    // the header exists once the test holds.
    ContractKind kind(const Dataset *h) const { return h ? contractKind(h->str(fields_.of(*h)[CntrType])) : ContractKind::Other; }

private:
    enum Field { Rate, Usdrate1, Metric, Frtway, Frate, Feerate, Lrrate, Irate, Commission, Prcsize, Discount, CntrType };
    FieldIndexes fields_;
};

// Numbers of the lines' rows read in place (nothing is computed or kept in a row), the
// fields found once; as Dataset::num reads them (empty or not a number: 0).
class LineNumbers {
public:
    // The dataset is held by reference and the indexes are found once, here. An object is
    // therefore meant for one pass over the rows and not to be kept while the set of fields
    // changes.
    LineNumbers(const Dataset &lines, const QList<QString> &fields) : lines_(lines)
    {
        for (const QString &f : fields)
            fields_.push_back(lines.fieldIndex(f));
    }
    Real at(int row, int which) const
    {
        const int field = fields_[size_t(which)];
        // A field that the lines do not have reads as 0, like an empty one.
        if (field < 0)
            return 0;
        const QVariant v = lines_.valueAt(row, field);
        if (!v.isValid() || v.isNull())
            return 0;
        bool ok = false;
        // Text that is not a number also counts 0, so one bad cell does not spoil a sum.
        const double d = v.toDouble(&ok);
        return ok ? Real(d) : Real(0);
    }

private:
    const Dataset &lines_;
    std::vector<int> fields_;
};

// The fields of the purchase side of a line's figures, in the order of its input
// (quotationPurchaseFigures, ContractPurchaseInput): what the line rule and the cost
// forecast's sums read.
enum QuotationPurchaseField { QGcprice, QMod, QTaxrate };
QList<QString> quotationPurchaseFields() { return {QStringLiteral("gcprice"), QStringLiteral("MOD"), QStringLiteral("taxrate")}; }
// These values serve twice: as positions in LineNumbers and, added to Purchase, as positions in
// the input list of ContractLineCalc. The names below must keep the same order.
enum ContractPurchaseField { CYjcgdj, CQuantity, CGhrmb, CTaxrate };
QList<QString> contractPurchaseFields()
{
    return {QStringLiteral("yjcgdj"), QStringLiteral("quantity"), QStringLiteral("ghrmb"), QStringLiteral("taxrate")};
}

// The price unit of a line's export price: the export line's own (a looked-up field), or the
// line's where the lines have none.
QString exportUnitField(const Dataset &lines)
{
    return lines.hasField(QStringLiteral("ckpunit")) ? QStringLiteral("ckpunit") : QStringLiteral("punit");
}

// A quotation line's calculated fields (the lines' calculated-fields rule): what they are
// computed from read from the current row, the figures set, each by field index. The rule
// runs for every line: the fields of the lines and of their header are found by name once per
// set of fields, not at each read.
class QuotationLineCalc {
public:
    // Reads the current row of `d`, so the dataset has to stand on the line that is being
    // calculated. The inputs are gathered by index, quotationLineFigures does the arithmetic, and
    // the results go out by index in the order of figures().
    void operator()(Dataset &d, const RuleContext &ctx) const
    {
        const std::vector<int> &f = inputs_.of(d);
        QuotationLineInput in;
        in.length = d.num(f[Length]); in.width = d.num(f[Width]); in.height = d.num(f[Height]);
        in.grsctn = d.num(f[Grsctn]); in.netctn = d.num(f[Netctn]); in.packnum = d.num(f[Packnum]);
        in.qtyctn = d.num(f[Qtyctn]);
        // Purchase is the position where the purchase fields start. It is 7 here, so QMod, which
        // is 1, reads entry 8 of the list.
        in.gcprice = d.num(f[Purchase + QGcprice]); in.mod = d.num(f[Purchase + QMod]);
        in.taxrate = d.num(f[Purchase + QTaxrate]);
        const Dataset *h = d.master();
        // A line without a header is still calculated, with default pricing parameters.
        const QuotationLineFigures q = quotationLineFigures(in, h ? header_.params(*h) : PriceParams{}, vat(ctx));
        const std::vector<int> &out = figures_.of(d);
        rio::calc(d, out[Meas], q.meas);
        rio::calc(d, out[Gross], q.gross);
        rio::calc(d, out[Net], q.net);
        rio::calc(d, out[Meas1], q.meas1);
        rio::calc(d, out[Yjghamt], q.yjghamt);
        rio::calc(d, out[Tax], q.tax);
        // The build-up takes entries 6 to 12 of the output list, which is why BuildUp has to be
        // the last value of Figure.
        setBuildUp(d, &out[BuildUp], q.build);
    }
    // The same list is used to declare the fields and to find their indexes, so the two cannot
    // differ. The order must follow the Figure enum.
    static QStringList figures()
    {
        return QStringList{QStringLiteral("meas"), QStringLiteral("gross"), QStringLiteral("net"), QStringLiteral("meas1"),
                           QStringLiteral("yjghamt"), QStringLiteral("tax")}
               + buildUpFields();
    }

private:
    // Purchase must stay last, since quotationPurchaseFields() is appended after the names listed
    // below.
    enum Input { Length, Width, Height, Grsctn, Netctn, Packnum, Qtyctn, Purchase };
    enum Figure { Meas, Gross, Net, Meas1, Yjghamt, Tax, BuildUp };
    FieldIndexes inputs_{QStringList{QStringLiteral("length"), QStringLiteral("width"), QStringLiteral("height"),
                                     QStringLiteral("grsctn"), QStringLiteral("netctn"), QStringLiteral("packnum"),
                                     QStringLiteral("qtyctn")}
                         + quotationPurchaseFields()};
    FieldIndexes figures_{figures()};
    HeaderReader header_{QStringLiteral("crate")};
};

// The same for the lines of a contract of any kind.
class ContractLineCalc {
public:
    // Works as the quotation rule does, with the contract's discount and kind read from the header
    // as well.
    void operator()(Dataset &d, const RuleContext &ctx) const
    {
        const std::vector<int> &f = inputs_.of(d);
        ContractLineInput in;
        in.length = d.num(f[Length]); in.width = d.num(f[Width]); in.height = d.num(f[Height]);
        in.packnum = d.num(f[Packnum]); in.grsctn = d.num(f[Grsctn]); in.netctn = d.num(f[Netctn]);
        in.qtyctn = d.num(f[Qtyctn]); in.gcprice = d.num(f[Gcprice]); in.unitprice = d.num(f[Unitprice]);
        in.punit = d.str(f[Punit]);
        // An empty export price is handed on as empty instead of 0; contractLineFigures decides
        // that it counts 0 in the export amount.
        if (const auto ckprice = d.optNum(f[Ckprice]))
            in.ckprice = *ckprice;
        // The export line's own price unit (a looked-up field), or the line's where the lines have none.
        in.ckpunit = d.str(f[Ckpunit] >= 0 ? f[Ckpunit] : f[Punit]);
        in.yjcgdj = d.num(f[Purchase + CYjcgdj]); in.quantity = d.num(f[Purchase + CQuantity]);
        in.ghrmb = d.num(f[Purchase + CGhrmb]); in.taxrate = d.num(f[Purchase + CTaxrate]);
        in.declaredPrice = d.num(f[DeclaredPrice]);
        const Dataset *h = d.master();
        ContractHeaderParams hp;
        hp.kind = header_.kind(h);
        // Without a header the parameters keep their defaults: no discount, and kind Other, for
        // which ghtax stays empty.
        if (h) {
            hp.price = header_.params(*h);
            hp.discount = header_.discount(*h);
        }
        hp.vatPercent = vat(ctx);
        const ContractLineFigures c = contractLineFigures(in, hp);
        const std::vector<int> &out = figures_.of(d);
        rio::calc(d, out[Measctn], c.measctn);
        rio::calc(d, out[Gross], c.gross);
        rio::calc(d, out[Net], c.net);
        // The build-up fills entries 3 to 9, between the weights and the discounted price.
        setBuildUp(d, &out[BuildUp], c.build);
        rio::calc(d, out[DiscountPrice], c.discountPrice);
        rio::calc(d, out[Ckamt], c.ckamt);
        rio::calc(d, out[Gcamt], c.gcamt);
        rio::calc(d, out[Yjghamt], c.yjghamt);
        rio::calc(d, out[Tax], c.tax);
        rio::calc(d, out[Ghtax], c.ghtax);
        rio::calc(d, out[DeclaredAmount], c.declaredAmount);
    }
    static QStringList figures()
    {
        return QStringList{QStringLiteral("measctn"), QStringLiteral("gross"), QStringLiteral("net")} + buildUpFields()
               + QStringList{QStringLiteral("disCountPrice"), QStringLiteral("ckamt"), QStringLiteral("gcamt"),
                             QStringLiteral("yjghamt"), QStringLiteral("tax"), QStringLiteral("ghtax"), QStringLiteral("报关金额")};
    }

private:
    enum Input { Length, Width, Height, Packnum, Grsctn, Netctn, Qtyctn, Gcprice, Unitprice, Punit, Ckprice, Ckpunit,
                 DeclaredPrice, Purchase };
    // BuildUp stands for seven fields, so the next value has to jump over them: BuildUp is 3 and
    // DiscountPrice is 10. The 7 must follow the length of buildUpFields().
    enum Figure { Measctn, Gross, Net, BuildUp, DiscountPrice = BuildUp + 7, Ckamt, Gcamt, Yjghamt, Tax, Ghtax, DeclaredAmount };
    FieldIndexes inputs_{QStringList{QStringLiteral("length"), QStringLiteral("width"), QStringLiteral("height"),
                                     QStringLiteral("packnum"), QStringLiteral("grsctn"), QStringLiteral("netctn"),
                                     QStringLiteral("qtyctn"), QStringLiteral("gcprice"), QStringLiteral("unitprice"),
                                     QStringLiteral("punit"), QStringLiteral("ckprice"), QStringLiteral("ckpunit"),
                                     QStringLiteral("报关单价")}
                         + contractPurchaseFields()};
    FieldIndexes figures_{figures()};
    HeaderReader header_{QStringLiteral("commission")};
};

// A figure as its calculated field holds it (stored precision; none counts 0 in a sum).
Real asStored(const Opt &x) { return x ? Real(num::toStored(*x)) : Real(0); }

// Collects the header's stored fields for contractEstimate. The header editor, the list page and
// the cost calculation read them through this one function, so they cannot pick different inputs.
ContractEstimateInput estimateInput(const Dataset &d, const RuleContext &ctx)
{
    ContractEstimateInput in;
    in.kind = contractKind(d.str("cntr_type"));
    in.amount = d.num("amount"); in.commission = d.num("commission"); in.yjrate = d.num("yjrate");
    in.ckamt = d.num("ckamt"); in.yjckrate = d.num("yjckrate"); in.ckcurency = d.str("ckcurency");
    in.yjtax = d.num("yjtax"); in.ghtax = d.num("ghtax"); in.feerate = d.num("feerate");
    in.frtrmb = d.num("frtrmb"); in.othrmb = d.num("othrmb");
    in.frtcurency = d.str("frtcurency"); in.othcurency = d.str("othcurency");
    in.gnfee = d.num("gnfee"); in.yjamt = d.num("yjamt"); in.ghamt = d.num("ghamt");
    in.yjusdrate = d.num("yjusdrate"); in.yccost = d.num("yccost"); in.cost = d.num("cost");
    // The dollar rate comes from the currency table. With no lookup function or an unknown
    // currency it stays empty, and the estimate then gives no dollar amount.
    if (ctx.currency)
        if (const auto c = ctx.currency(d.str("curency")))
            in.usdrate = c->usdrate;
    return in;
}

} // namespace

ContractEstimateInput contractEstimateInput(const Dataset &header, const RuleContext &ctx)
{
    return estimateInput(header, ctx);
}

// Adds up the lines for the header's cost calculation in one of two ways. Without a context, or
// with the rules off, the columns are read as they stand. Otherwise the purchase figures are
// worked out from each row's inputs, while amount and ghrmb are still read from the row.
ContractLineSums contractLineSums(const Dataset &lines, const RuleContext *ctx)
{
    ContractLineSums s;
    if (!lines.isOpen())
        return s;
    const int amount = lines.fieldIndex(QStringLiteral("amount")), ghrmb = lines.fieldIndex(QStringLiteral("ghrmb")),
              yjghamt = lines.fieldIndex(QStringLiteral("yjghamt")), tax = lines.fieldIndex(QStringLiteral("tax")),
              ghtax = lines.fieldIndex(QStringLiteral("ghtax"));
    // A column that the lines do not have adds 0, and so does an empty value.
    auto add = [&lines](int field, int row) { return field < 0 ? Real(0) : Real(lines.valueAt(row, field).toDouble()); };
    const int n = lines.recordCount();
    if (!ctx || !lines.rulesEnabled()) {
        for (int r = 0; r < n; ++r) {
            s.amount += add(amount, r);
            s.ghrmb += add(ghrmb, r);
            s.yjghamt += add(yjghamt, r);
            s.tax += add(tax, r);
            s.ghtax += add(ghtax, r);
        }
        return s;
    }
    // The calculated figures from each row's values, as the line rule computes them, without
    // computing and keeping every field of every row.
    const Dataset *h = lines.master();
    // Kind and VAT rate are the same for the whole set of lines, so they are read once before the
    // loop.
    const ContractKind kind = kindOf(h);
    const Real vatPercent = vat(*ctx);
    const LineNumbers numbers(lines, contractPurchaseFields());
    for (int r = 0; r < n; ++r) {
        s.amount += add(amount, r);
        s.ghrmb += add(ghrmb, r);
        // Lines that show none of the three figures need no arithmetic. Amount and ghrmb have been
        // added by then, so the row is not lost.
        if (yjghamt < 0 && tax < 0 && ghtax < 0)
            continue;
        const ContractPurchaseFigures f =
            contractPurchaseFigures({numbers.at(r, CYjcgdj), numbers.at(r, CQuantity), numbers.at(r, CGhrmb), numbers.at(r, CTaxrate)},
                                    kind, vatPercent);
        // Rounding to the stored precision before adding makes the sum equal to that of the
        // figures shown in the lines. Adding unrounded values could differ from it in the last
        // digit.
        if (yjghamt >= 0)
            s.yjghamt += asStored(f.yjghamt);
        if (tax >= 0)
            s.tax += asStored(f.tax);
        if (ghtax >= 0)
            s.ghtax += asStored(f.ghtax);
    }
    return s;
}

// Sums the export amounts of the lines. As in contractLineSums, the column is summed directly
// without a context or with the rules off; lines that have no ckamt field give 0.
Real contractExportAmountSum(const Dataset &lines, const RuleContext *ctx)
{
    if (!lines.isOpen() || !lines.hasField(QStringLiteral("ckamt")))
        return 0;
    if (!ctx || !lines.rulesEnabled())
        return lines.columnSum(QStringLiteral("ckamt"));
    // Each row's export amount as the line rule computes it (contractLineFigures), without
    // computing and keeping every field of every row.
    const LineNumbers numbers(lines, {QStringLiteral("quantity"), QStringLiteral("ckprice")});
    // The unit must come from the same field that the line rule uses, or the sum would divide by
    // another factor than the lines do.
    const int unit = lines.fieldIndex(exportUnitField(lines));
    // Every line looks up its export line: those are read at once, not looked up in groups of
    // keys among the rows not read yet.
    for (int f : {lines.fieldIndex(QStringLiteral("ckprice")), unit})
        if (f >= 0 && lines.fieldDef(f).kind == FieldKind::Lookup && lines.fieldDef(f).lookupSource
            && lines.fieldDef(f).lookupSource->isOpen())
            lines.fieldDef(f).lookupSource->fetchAll();
    // The count is taken after the lookup sources have been read.
    const int n = lines.recordCount();
    Real sum = 0;
    // Positions 0 and 1 of `numbers` are quantity and ckprice. Each product is rounded to the
    // stored precision before it is added, like the figure that the line shows.
    for (int r = 0; r < n; ++r) {
        const QVariant u = lines.valueAt(r, unit);
        sum += Real(num::toStored(perUnitAmount(numbers.at(r, 0), numbers.at(r, 1), u.isValid() ? u.toString().trimmed() : QString())));
    }
    return sum;
}

ContractLineSummary::ContractLineSummary(const Dataset &lines, const RuleContext &ctx) : lines_(&lines), ctx_(ctx)
{
    // The watch starts before a figure is kept, so a change that comes after the first reading
    // cannot be missed.
    changes_.watch(lines);
}

// Tells whether a kept figure is still good. It fills `now` in either case, because the caller
// stores that key with the figure it computes when the answer is no. Kind and VAT rate are part of
// the key since a change of either alters the refunds without touching a line.
template <class T>
bool ContractLineSummary::holds(const std::optional<Kept<T>> &kept, Key *now) const
{
    *now = {changes_.mark(), kindOf(lines_->master()), vat(ctx_)};
    // With the rules off a kept figure is not used, and the caller computes it again at each
    // request.
    return kept && kept->key == *now && !changes_.changedSince(kept->key.mark) && lines_->rulesEnabled();
}

// Returns the kept sums while they hold and computes them otherwise. The export amount is kept
// apart from them, so asking for one does not compute the other.
ContractLineSums ContractLineSummary::lineSums()
{
    if (!lines_)
        return {};
    // Left unfilled here; holds() sets it.
    Key now;
    if (!holds(sums_, &now)) {
        const ContractLineSums s = contractLineSums(*lines_, &ctx_);
        now.mark = changes_.mark(); // as the rows are now, every one read
        sums_ = Kept<ContractLineSums>{now, s};
    }
    return sums_->value;
}

Real ContractLineSummary::exportAmount()
{
    if (!lines_)
        return 0;
    Key now;
    if (!holds(exportAmount_, &now)) {
        const Real s = contractExportAmountSum(*lines_, &ctx_);
        // The sum may have fetched rows while it ran. The mark is taken again afterwards so that
        // this reading does not count as a later change.
        now.mark = changes_.mark();
        exportAmount_ = Kept<Real>{now, s};
    }
    return exportAmount_->value;
}

namespace {

// What one line adds to its quotation's sums: the amount as the row holds it; with the lines'
// rules on, the purchase figures computed from its values in place as the line rule computes
// them, else read from its calculated fields.
class QuotationLineShare {
public:
    // The rules switch, the VAT rate and the indexes are read once, here. An object is right only
    // for a pass during which none of them changes, so both users create a new one per call.
    QuotationLineShare(const Dataset &lines, const RuleContext &ctx)
        : lines_(lines), numbers_(lines, quotationPurchaseFields()), rules_(lines.rulesEnabled()), vat_(vat(ctx)),
          amount_(lines.fieldIndex(QStringLiteral("amount"))), yjghamt_(lines.fieldIndex(QStringLiteral("yjghamt"))),
          tax_(lines.fieldIndex(QStringLiteral("tax")))
    {
    }
    QuotationLineSums at(int row) const
    {
        QuotationLineSums s;
        s.amount = stored(amount_, row);
        // With the rules off the purchase figures are taken as the row holds them, and its inputs
        // are not looked at.
        if (!rules_) {
            s.yjghamt = stored(yjghamt_, row);
            s.tax = stored(tax_, row);
            return s;
        }
        // Neither figure is a field of these lines, so the amount is the whole share.
        if (yjghamt_ < 0 && tax_ < 0)
            return s;
        const QuotationPurchaseFigures f = quotationPurchaseFigures(numbers_.at(row, QGcprice), numbers_.at(row, QMod), numbers_.at(row, QTaxrate), vat_);
        // Only the figures that exist as fields are counted, at the precision the fields would
        // hold, so that the sum matches the column.
        if (yjghamt_ >= 0)
            s.yjghamt = asStored(f.yjghamt);
        if (tax_ >= 0)
            s.tax = asStored(f.tax);
        return s;
    }

private:
    Real stored(int field, int row) const { return field < 0 ? Real(0) : Real(lines_.valueAt(row, field).toDouble()); }

    const Dataset &lines_;
    const LineNumbers numbers_;
    const bool rules_;
    const Real vat_;
    const int amount_, yjghamt_, tax_;
};

} // namespace

// Computes every line at each call. QuotationLineSummary gives the same sums but computes again
// only the lines that changed.
QuotationLineSums quotationLineSums(const Dataset &lines, const RuleContext &ctx)
{
    QuotationLineSums s;
    if (!lines.isOpen())
        return s;
    const QuotationLineShare figures(lines, ctx);
    const int n = lines.recordCount();
    for (int r = 0; r < n; ++r) {
        const QuotationLineSums line = figures.at(r);
        s.amount += line.amount;
        s.yjghamt += line.yjghamt;
        s.tax += line.tax;
    }
    return s;
}

// Keeps one share and one changed flag per row, in row order, and follows the signals of the lines
// to keep both lists aligned with the rows. Two flags steer the next call of sums(): everyLine_
// discards the kept shares, and totalHolds_ lets the last total be returned as it is.
QuotationLineSummary::QuotationLineSummary(const Dataset &lines, const RuleContext &ctx) : lines_(&lines), ctx_(ctx)
{
    // Every change the lines tell marks the rows it touched; anything wider marks them all.
    auto all = [this] {
        everyLine_ = true;
        totalHolds_ = false;
    };
    // After opening, closing or a reset, the old row numbers say nothing about the new rows, so
    // the kept shares cannot be carried over.
    connect(&lines, &Dataset::opened, this, all);
    connect(&lines, &Dataset::closed, this, all);
    connect(&lines, &Dataset::rowsReset, this, all);
    // A change in a field that the sums do not read, such as a description, leaves the total
    // standing.
    connect(&lines, &Dataset::rowChanged, this, [this](int row) {
        if (figuresTold())
            mark(row, row);
    });
    connect(&lines, &Dataset::rowsChanged, this, [this](int first, int last) {
        if (figuresTold())
            mark(first, last);
    });
    connect(&lines, &Dataset::rowsFetched, this, [this](int first, int last) {
        // The new rows are not in the total yet.
        totalHolds_ = false;
        // Fetched rows are expected to follow directly on those already known. With 50 shares
        // kept, a fetch of rows 50 to 99 fits; another start would leave a gap or an overlap, so
        // all rows are computed.
        if (everyLine_ || first != int(figures_.size())) {
            everyLine_ = true;
            return;
        }
        figures_.resize(size_t(last) + 1);
        // resize fills only the added entries with true; rows known before keep their flags and
        // their shares.
        changed_.resize(size_t(last) + 1, true);
    });
    connect(&lines, &Dataset::rowInserted, this, [this](int row) {
        totalHolds_ = false;
        // A row equal to the size is an append and is accepted. A number beyond it means that the
        // lists no longer match the lines.
        if (everyLine_ || row < 0 || row > int(figures_.size()))
            everyLine_ = true;
        else {
            // Inserting at the same place moves the later shares along with their rows, so those
            // need not be computed again.
            figures_.insert(figures_.begin() + row, QuotationLineSums{});
            changed_.insert(changed_.begin() + row, true);
        }
    });
    connect(&lines, &Dataset::rowRemoved, this, [this](int row) {
        totalHolds_ = false;
        // Here a row equal to the size is out of range, because there is no entry to erase.
        if (everyLine_ || row < 0 || row >= int(figures_.size()))
            everyLine_ = true;
        else {
            figures_.erase(figures_.begin() + row);
            changed_.erase(changed_.begin() + row);
        }
    });
}

// Asks the lines about the change they are telling at this moment, so it makes sense only inside a
// change signal. The fields depend on the rules switch, because with the rules on the calculated
// columns are not read.
bool QuotationLineSummary::figuresTold() const
{
    // What QuotationLineShare reads: the amount, and the purchase inputs with the rules on or
    // the calculated figures with them off.
    static const QList<QString> withRules = quotationPurchaseFields() + QList<QString>{QStringLiteral("amount")};
    // These fields have to match what QuotationLineShare::at reads. A field read there but not
    // listed here could change without the total following.
    static const QList<QString> withoutRules{QStringLiteral("amount"), QStringLiteral("yjghamt"), QStringLiteral("tax")};
    for (const QString &field : lines_->rulesEnabled() ? withRules : withoutRules)
        if (lines_->toldChangeOf(lines_->fieldIndex(field)))
            return true;
    return false;
}

void QuotationLineSummary::mark(int first, int last)
{
    totalHolds_ = false;
    // The total is dropped in either case. A range that does not fit the kept rows cannot be
    // marked row by row, so every line is computed at the next call.
    if (everyLine_ || first < 0 || last >= int(figures_.size())) {
        everyLine_ = true;
        return;
    }
    for (int r = first; r <= last; ++r)
        changed_[size_t(r)] = true;
}

// Brings the shares up to date and returns their total. It checks in order whether everything must
// be computed, whether the last total still stands, and otherwise computes the marked rows alone.
QuotationLineSums QuotationLineSummary::sums()
{
    QuotationLineSums s;
    if (!lines_ || !lines_->isOpen())
        return s;
    // This has to come before the tests below: the rowsFetched signal may add entries and clear
    // totalHolds_, which those tests then see.
    const int n = lines_->recordCount(); // reads on: the rows read are told (rowsFetched)
    // The lines do not signal a change of the VAT rate, so it is compared at each call.
    const Real vatNow = vat(ctx_);
    const bool rulesNow = lines_->rulesEnabled();
    // While the controls are off, the lines tell nothing: every line is computed.
    if (everyLine_ || lines_->controlsDisabled() || vatNow != vat_ || rulesNow != rules_ || n != int(figures_.size())) {
        figures_.assign(size_t(n), QuotationLineSums{});
        changed_.assign(size_t(n), true);
    } else if (totalHolds_) {
        // computed_ tells how many lines the latest call worked out; here it is none.
        computed_ = 0;
        return total_;
    }
    everyLine_ = false;
    // Kept for the comparison at the next call, as the conditions under which the shares were
    // computed.
    vat_ = vatNow;
    rules_ = rulesNow;
    const QuotationLineShare figures(*lines_, ctx_);
    computed_ = 0;
    for (int r = 0; r < n; ++r) {
        // With 200 lines of which one was edited, a single share is computed here; the other 199
        // are only added.
        if (changed_[size_t(r)]) {
            figures_[size_t(r)] = figures.at(r);
            changed_[size_t(r)] = false;
            ++computed_;
        }
        // Added in the lines' order, as a sum over every line adds them.
        const QuotationLineSums &line = figures_[size_t(r)];
        s.amount += line.amount;
        s.yjghamt += line.yjghamt;
        s.tax += line.tax;
    }
    total_ = s;
    totalHolds_ = true;
    return s;
}

// Writes the totals and costs computed from `sums` into the header's current row. The caller
// supplies the sums, so it also decides how the lines were read.
void calculateContractCost(Dataset &header, const ContractLineSums &sums)
{
    // A closed or empty header has no row to write to.
    if (!header.isOpen() || header.isEmpty())
        return;
    const ContractCostFigures f = contractCostFigures(sums, contractEstimateInput(header));
    // Sets a field only if its value would change, so that a calculation with the same result does
    // not touch the record. Fields that the header does not have are passed over.
    auto put = [&header](const QString &field, Opt v) {
        if (!header.hasField(field))
            return;
        const QVariant now = header.value(field);
        if (!v) {
            if (!now.isNull() && now.isValid())
                header.setValue(field, QVariant());
            return;
        }
        // The comparison uses the rounded value, as the field holds that one. An unrounded figure
        // could differ from it each time and be written again without need.
        const double stored = num::toStored(*v);
        if (now.isNull() || !now.isValid() || now.toDouble() != stored)
            header.setValue(field, stored);
    };
    // The figures are one change: the header's controls are shown again once, not per figure.
    const Dataset::ControlsDisabled oneChange(header);
    put(QStringLiteral("amount"), f.amount);
    put(QStringLiteral("ghamt"), f.ghamt);
    put(QStringLiteral("yjamt"), f.yjamt);
    put(QStringLiteral("yjtax"), f.yjtax);
    put(QStringLiteral("ghtax"), f.ghtax);
    put(QStringLiteral("usdamt1"), f.usdamt1);
    // The flag separates leaving the field alone from emptying it. For a purchase contract yccost
    // is not set by contractCosts, while a cost that cannot be computed arrives as a change
    // without a value.
    if (f.cost.change)
        put(QStringLiteral("cost"), f.cost.value);
    if (f.yccost.change)
        put(QStringLiteral("yccost"), f.yccost.value);
    put(QStringLiteral("预计盈亏总计"), f.profitExpected);
    put(QStringLiteral("实际盈亏总计"), f.profitActual);
}

PriceParams priceParams(const Dataset &h, const QString &commissionField)
{
    // The fields are looked up afresh at each call, so code that reads the parameters for many
    // lines should keep a HeaderReader instead.
    return HeaderReader(commissionField).params(h);
}

// Finds the forecast rates for the header's currency in the month of delivery and sets yjrate and
// yjusdrate. It does not compute the costs; the caller does that afterwards.
void setForecastRates(Dataset &header, const RuleContext &ctx)
{
    const QString cur = header.str("curency");
    const QDate delivery = header.date("delivery");
    std::optional<ForecastRates> month;
    // A month can be looked up only for a valid delivery date. Without one, forecastRates gets an
    // empty month and has just the currency table entries to work from.
    if (ctx.forecast && delivery.isValid())
        month = ctx.forecast(delivery.year(), delivery.month());
    const auto own = ctx.currency ? ctx.currency(cur) : std::nullopt;
    const auto cny = ctx.currency ? ctx.currency(QStringLiteral("CNY")) : std::nullopt;
    const ForecastResult r = forecastRates(cur, month, own, cny);
    rio::setIf(header, "yjrate", r.yjrate);
    rio::setIf(header, "yjusdrate", r.yjusdrate);
}

// ---- quotation lines ----------------------------------------------------------------------

void installQuotationLineRules(Dataset &lines, const RuleContext &ctx)
{
    rio::declare(lines, QuotationLineCalc::figures());
    // The calculator is captured by value together with its index caches, so they live as long as
    // the rule does.
    lines.setCalcRule([ctx, calc = QuotationLineCalc()](Dataset &d) { calc(d, ctx); });
    // Amount and number of cartons both depend on the quantity in MOD, so one rule sets them
    // together.
    rio::onChanges(lines, {"MOD", "unitprice", "usdprice", "punit"}, [](Dataset &d) {
        d.setValue("amount", num::toStored(quotationAmount(d.num("MOD"), d.num("unitprice"), d.str("punit"))));
        rio::setIf(d, "packnum", cartonCount(d.num("MOD"), d.num("qtyctn")));
    });
    // A change of the packing goes through cartonsAfterPackingChange, a change of the quantity
    // through cartonCount; the two cases are kept apart on purpose and should not be merged.
    packingRules(lines, [](Dataset &d) {
        rio::setIf(d, "packnum", cartonsAfterPackingChange(d.num("MOD"), d.num("qtyctn")));
    });
    lines.onChange("gsitem", [ctx](Dataset &d) {
        // During an import the line is not filled from the catalogue, which could replace values
        // that the import brings.
        if (d.importing())
            return;
        const Dataset *h = d.master();
        // The header's number goes first; a line without a header falls back on its own.
        const QString doc = h ? h->str("pricelist_id") : d.str("pricelist_id");
        fillLineFromCatalogue(d, quotationKind(h), h ? h->str("cust_id") : QString(), {},
                              h ? h->str("curency") : QString(), ctx);
        if (!ctx.pending)
            return;
        // The commodity's pictures go with the line when the quotation is saved, unless no
        // line of the quotation carries the item any more by then.
        const QString g = d.str("gsitem");
        // The number and the item are captured by value, as the current line may be another one
        // when the action runs at save time.
        ctx.pending->put("pricephoto:" + doc + ':' + g, [doc, g](const Db &db, DbError *err) {
            const QVariantMap p{{"p", doc}, {"g", g}};
            // A count of 0 covers two cases: no picture to copy, or no line left with the item. A
            // failed query also reads as 0, so the error is checked before this is reported as
            // success.
            if (!db.scalar("select count(*) from photo where bianhao=:g"
                           " and exists (select 1 from pricelst where pricelist_id=:p and gsitem=:g)", p, err).toInt())
                return !err || !err->isSet();
            // The old pictures go first so that the copy replaces them instead of adding a second
            // set. If the delete fails, the insert is not tried.
            return db.exec("delete from pricephoto where pricelist_id=:p and gsitem=:g", p, err).has_value()
                   && db.exec("insert into pricephoto (pricelist_id,gsitem,photo,smallphoto,图片二,图片三,图片四,图片五)"
                              " select :p,bianhao,photo,smallphoto,图片二,图片三,图片四,图片五 from photo where bianhao=:g",
                              p, err).has_value();
        });
    });
    installCustomsNameRules(lines, "description_c");
}

// ---- contract lines -----------------------------------------------------------------------
void installContractLineRules(Dataset &lines, const RuleContext &ctx)
{
    rio::declare(lines, ContractLineCalc::figures());
    lines.setCalcRule([ctx, calc = ContractLineCalc()](Dataset &d) { calc(d, ctx); });
    // What the rules of a repriced line read of it and of its header (every line of a
    // repricing runs them), found once per set of fields.
    struct AmountFields {
        // The values are positions in the list of names below and must keep its order.
        enum { Unitprice, Quantity, Punit, Amount };
        FieldIndexes line{{QStringLiteral("unitprice"), QStringLiteral("quantity"), QStringLiteral("punit"), QStringLiteral("amount")}};
        HeaderReader header{QStringLiteral("commission")};
    };
    // Shared by pointer, so that the rules that capture it use the same index caches instead of a
    // copy each.
    const auto fields = std::make_shared<const AmountFields>();
    // Sets the line amount from quantity, discounted price and unit: 100 pieces at 10 with a
    // discount factor of 0.9 and a unit factor of 1 give 900. Without a header no discount
    // applies.
    auto amountRule = [fields](Dataset &d) {
        const Dataset *h = d.master();
        const std::vector<int> &f = fields->line.of(d);
        const Real price = discountedPrice(d.num(f[AmountFields::Unitprice]), h ? fields->header.discount(*h) : 0);
        d.setValue(f[AmountFields::Amount],
                   num::toStored(contractLineAmount(d.num(f[AmountFields::Quantity]), price, d.str(f[AmountFields::Punit]))));
    };
    // The amount and the cartons are set first, for every line. The queued writes follow only if
    // there is a pending list and a header to take the contract number from.
    lines.onChange("quantity", [ctx, amountRule](Dataset &d) {
        amountRule(d);
        rio::setIf(d, "packnum", cartonCount(d.num("quantity"), d.num("qtyctn")));
        const Dataset *h = d.master();
        if (!ctx.pending || !h)
            return;
        // The satellites of this very line, keyed by its id (known once the line is saved):
        // a delivery row when it has none (later quantity changes leave it) and the quantity
        // of its factory order. A line deleted before the save writes nothing.
        const RowRef line(d);
        // The header's number and delivery date are taken now, whereas the line is read through
        // `line` when the action runs, so it supplies the quantity that is current then.
        const QString cntr = h->str("cntr_id");
        const QVariant delivery = h->value("delivery");
        ctx.pending->put("cntrdelivery:" + line.key(), [line, cntr, delivery](const Db &db, DbError *err) {
            // No id means that there is no saved line to attach a row to. That counts as success,
            // so the save goes on.
            const QVariant id = line.value("id");
            if (!id.isValid() || id.isNull())
                return true;
            // An existing delivery row may have been edited or split, so it is not touched.
            if (db.scalar("select count(*) from cntrdelivery where line_id=:l", {{"l", id}}, err).toInt() > 0)
                return true;
            // The number on the line itself goes before the one captured from the header.
            const QString own = line.value("cntr_id").toString().trimmed();
            return db.exec("insert into cntrdelivery (cntr_id,gsitem,line_id,delivery,quantity,unit)"
                           " values (:c,:g,:l,:d,:q,:u)",
                           {{"c", own.isEmpty() ? cntr : own}, {"g", line.value("gsitem").toString().trimmed()},
                            {"l", id}, {"d", delivery}, {"q", line.value("quantity")}, {"u", line.value("unit")}},
                           err).has_value();
        });
        // The factory order line has the same id as the contract line. If there is none, the
        // update matches no row and still succeeds.
        ctx.pending->put("orderdetails:" + line.key(), [line](const Db &db, DbError *err) {
            const QVariant id = line.value("id");
            if (!id.isValid() || id.isNull())
                return true;
            return db.exec("update orderdetails set quantity=:q where id=:id",
                           {{"q", factoryOrderQuantity(line.value("quantity").toDouble())}, {"id", id}}, err)
                .has_value();
        });
    });
    // Purchase contracts also keep the unit price in RMB, in djrmb. It is taken from unitprice
    // before the discount, whereas the amount uses the discounted price.
    rio::onChanges(lines, {"unitprice", "punit"}, [amountRule, fields](Dataset &d) {
        amountRule(d);
        const Dataset *h = d.master();
        // A purchase kind implies that there is a header, so `h` can be used in the branch.
        if (fields->header.kind(h) == ContractKind::Purchase)
            d.setValue("djrmb", num::toStored(rmbUnitPrice(d.num("unitprice"), h->str("curency"), h->num("yjrate"))));
    });
    packingRules(lines, [](Dataset &d) {
        rio::setIf(d, "packnum", cartonCount(d.num("quantity"), d.num("qtyctn")));
    });
    rio::onChanges(lines, {"packnum", "length", "width", "height"}, [](Dataset &d) {
        const Dataset *h = d.master();
        // Kinds without a line volume keep whatever meas holds. A line without a header has kind
        // Other and falls under this too.
        if (contractKeepsLineVolume(kindOf(h)))
            d.setValue("meas", num::toStored(contractLineVolume(d.num("packnum"), d.num("length"), d.num("width"),
                                                                d.num("height"), h->str("metric"))));
    });
    lines.onChange("gsitem", [ctx](Dataset &d) {
        // Imported lines are not filled from the catalogue, as with quotations.
        if (d.importing())
            return;
        const Dataset *h = d.master();
        // The kind number steers the catalogue fill: an export contract passes 4, a purchase
        // contract 5. Unlike a quotation line, a contract line also passes the header's order
        // number.
        fillLineFromCatalogue(d, contractKindCode(kindOf(h)), h ? h->str("cust_id") : QString(),
                              h ? h->str("order_id") : QString(), h ? h->str("curency") : QString(), ctx);
    });
    lines.onChange("rate", [](Dataset &d) {
        // The price of a purchase line follows from the export price times this rate. For other
        // kinds the rate field has no effect on the price.
        if (kindOf(d.master()) == ContractKind::Purchase)
            rio::setIf(d, "unitprice", purchasePriceFromExport(d.num("ckprice"), d.num("rate")));
    });
    lines.onChange("amount", [ctx, fields](Dataset &d) {
        Dataset *h = d.master();
        // The header's amount is the total of its lines, saved or not.
        contractAmountChanged(d);
        // This also ends the rule for a line without a header, since its kind is Other; the code
        // below can use `h`.
        if (fields->header.kind(h) != ContractKind::Purchase)
            return;
        // The purchase amount in RMB follows the amount at the header's forecast rate. The rule
        // for ghrmb further down is what passes it on to the export line.
        d.setValue("ghrmb", num::toStored(rmbAmount(d.num("amount"), h->str("curency"), h->num("yjrate"))));
        if (!ctx.pending)
            return;
        // The export line this purchase line serves takes its RMB purchase price.
        const QString wxht = h->str("wxht");
        const QVariant xvhao = d.value("xvhao");
        // The price is worked out now, with the rate and currency of this moment, and captured by
        // value. A later change of the amount queues the action again under the same key.
        const double rmbPrice = num::toStored(rmbUnitPrice(d.num("unitprice"), h->str("curency"), h->num("yjrate")));
        ctx.pending->put("exportprice:" + wxht + ':' + xvhao.toString(), [=](const Db &db, DbError *err) {
            return db.exec("update cdetails set gcprice=:p where cntr_id=:w and id=:x",
                           {{"p", rmbPrice}, {"w", wxht}, {"x", xvhao}}, err).has_value();
        });
    });
    // A deleted line leaves the header's total.
    QObject::connect(&lines, &Dataset::rowRemoved, &lines, [&lines] { contractAmountChanged(lines); });
    // The purchase lines that serve an export line take its declared price.
    lines.onChange(QStringLiteral("报关单价"), [ctx](Dataset &d) {
        if (!ctx.pending)
            return;
        // Held as a reference to the row, because a new line gets the id needed below only when it
        // is saved.
        const RowRef line(d);
        ctx.pending->put("declared:" + line.key(), [line](const Db &db, DbError *err) {
            const QVariant id = line.value("id");
            if (!id.isValid() || id.isNull())
                return true;
            // This is the link in the other direction: the rows to update are those whose wxht is
            // this contract and whose xvhao is this line. There may be several, and each takes the
            // price.
            return db.exec("update cdetails set 报关单价=:a where wxht=:c and xvhao=:x",
                           {{"a", line.value(QStringLiteral("报关单价"))}, {"c", line.value("cntr_id").toString().trimmed()},
                            {"x", id}}, err).has_value();
        });
    });
    lines.onChange("ghrmb", [ctx](Dataset &d) {
        const Dataset *h = d.master();
        // A contract that names no export contract in wxht has no line to pass the amount to.
        if (!ctx.pending || !h || h->str("wxht").isEmpty())
            return;
        const QString wxht = h->str("wxht");
        const QVariant xvhao = d.value("xvhao");
        // The value is captured here, so the action does not depend on which line is current at
        // save time.
        const double ghrmb = d.num("ghrmb");
        ctx.pending->put("exportghrmb:" + wxht + ':' + xvhao.toString(), [=](const Db &db, DbError *err) {
            return db.exec("update cdetails set ghrmb=:a where cntr_id=:w and id=:x",
                           {{"a", ghrmb}, {"w", wxht}, {"x", xvhao}}, err).has_value();
        });
    });
    installCustomsNameRules(lines, "description_c");
}

// Gives a new satellite row the contract number, item and id of the contract line that is current
// in `lines`. If that line is not saved yet, the link by id is completed after the save.
void installContractLineSatelliteRules(Dataset &satellite, const Dataset *contract, const Dataset *lines,
                                       const RuleContext &ctx)
{
    // The rule can outlive either dataset. A QPointer becomes null when its object is destroyed,
    // which the tests below rely on.
    QPointer<const Dataset> head(contract), owner(lines);
    satellite.setAfterInsert([ctx, head, owner](Dataset &d) {
        if (!owner || !owner->isOpen() || owner->isEmpty())
            return;
        // The line's own contract number goes first; a new line may not have one yet, and then the
        // header supplies it.
        QString cntr = owner->str("cntr_id");
        if (cntr.isEmpty() && head && head->isOpen() && !head->isEmpty())
            cntr = head->str("cntr_id");
        // Values that the new row already has are kept; only empty fields are filled.
        if (d.hasField("cntr_id") && d.str("cntr_id").isEmpty())
            d.setValue("cntr_id", cntr);
        if (d.hasField("gsitem") && d.str("gsitem").isEmpty())
            d.setValue("gsitem", owner->str("gsitem"));
        // Nothing is left to do if the table has no link field or the link is already set.
        if (!d.hasField("line_id") || !d.isNull("line_id"))
            return;
        const QVariant id = owner->value("id");
        // A saved line has its id, so the link is set at once and no action is queued.
        if (id.isValid() && !id.isNull()) {
            d.setValue("line_id", id);
            return;
        }
        // A new line: both rows have their ids once the contract is saved.
        if (!ctx.pending || d.updateTable().isEmpty())
            return;
        // Both rows are held by reference, since neither id may be known before the save.
        const RowRef row(d), line(*owner);
        const QString table = d.updateTable();
        ctx.pending->put("lineid:" + table + ':' + row.key(), [row, line, table](const Db &db, DbError *err) {
            const QVariant own = row.value("id"), id = line.value("id");
            // If either row has no id at save time, there is nothing to link, and the save is not
            // stopped for it.
            if (!own.isValid() || own.isNull() || !id.isValid() || id.isNull())
                return true;
            // A link that was set in the meantime is kept by the null test. The table name cannot
            // be a bound parameter, so it goes into the text through sql::ident.
            return db.exec(QStringLiteral("update %1 set line_id=:l where id=:s and line_id is null").arg(sql::ident(table)),
                           {{"l", id}, {"s", own}}, err).has_value();
        });
    });
}

// ---- contract header ----------------------------------------------------------------------
bool stampLineDelivery(const Db &db, const QString &number, const QVariant &delivery, DbError *err)
{
    // No date or no contract number means nothing to stamp, which counts as success.
    if (!delivery.isValid() || delivery.isNull() || number.trimmed().isEmpty())
        return true;
    // Lines that already have a delivery date of their own keep it.
    return db.exec("update cdetails set delivery=:d where cntr_id=:c and delivery is null", {{"d", delivery}, {"c", number}}, err)
        .has_value();
}

// Sets up the contract header: the estimate as calculated fields, the forecast rates and costs
// when date or currency change, and the rules that carry a header change down to the lines. Those
// walk the lines by moving their current row, so each puts the former position back at the end.
void installContractHeaderRules(Dataset &header, Dataset *lines, const RuleContext &ctx)
{
    rio::declare(header, {"usdamt", QStringLiteral("总金额"), QStringLiteral("折人民币"), QStringLiteral("购货人民币"), QStringLiteral("预计人民币"), QStringLiteral("实际人民币"),
                          QStringLiteral("佣金"), QStringLiteral("佣金人民币"), QStringLiteral("管理费"), QStringLiteral("预计支出"), QStringLiteral("实际支出"), QStringLiteral("实际折美元"),
                          QStringLiteral("预计盈亏"), QStringLiteral("实际盈亏"), QStringLiteral("预计盈亏合计"), QStringLiteral("实际盈亏合计")});
    rio::declare(header, {QStringLiteral("长度单位"), QStringLiteral("重量单位"), QStringLiteral("体积单位")}, true);
    // Wraps estimateInput with the captured context for the two users below, the calc rule and the
    // rate rule.
    auto input = [ctx](const Dataset &d) { return estimateInput(d, ctx); };
    header.setCalcRule([input](Dataset &d) {
        const UnitCaptions u = unitCaptions(d.str("metric"));
        d.setCalc(QStringLiteral("长度单位"), u.length);
        d.setCalc(QStringLiteral("重量单位"), u.weight);
        d.setCalc(QStringLiteral("体积单位"), u.volume);
        // The whole estimate is computed once per calculation of the header and then spread over
        // the fields.
        const ContractEstimate e = contractEstimate(input(d));
        rio::calc(d, "usdamt", e.usdamt);
        rio::calc(d, QStringLiteral("总金额"), e.netAmount);
        rio::calc(d, QStringLiteral("折人民币"), e.amountRmb);
        rio::calc(d, QStringLiteral("购货人民币"), e.purchaseRmb);
        rio::calc(d, QStringLiteral("预计人民币"), e.incomeExpected);
        rio::calc(d, QStringLiteral("实际人民币"), e.incomeActual);
        rio::calc(d, QStringLiteral("佣金"), e.commission);
        rio::calc(d, QStringLiteral("佣金人民币"), e.commissionRmb);
        rio::calc(d, QStringLiteral("管理费"), e.managementFee);
        rio::calc(d, QStringLiteral("预计支出"), e.expenditureExpected);
        rio::calc(d, QStringLiteral("实际支出"), e.expenditureActual);
        rio::calc(d, QStringLiteral("实际折美元"), e.netUsd);
        rio::calc(d, QStringLiteral("预计盈亏"), e.profitPerUsdExpected);
        rio::calc(d, QStringLiteral("实际盈亏"), e.profitPerUsdActual);
        rio::calc(d, QStringLiteral("预计盈亏合计"), e.profitExpected);
        rio::calc(d, QStringLiteral("实际盈亏合计"), e.profitActual);
    });
    auto changeContractRate = [ctx, input](Dataset &d) {
        // The rates must be set first, because the input read on the next line contains them and
        // the costs follow from them.
        setForecastRates(d, ctx);
        const ContractEstimateInput in = input(d);
        const ContractCosts c = contractCosts(in, contractEstimate(in));
        // An update without a value empties the field, so that no cost from the old rates remains.
        for (const auto &[field, u] : {std::pair{"cost", c.cost}, {"yccost", c.yccost}})
            if (u.change)
                d.setValue(QString::fromLatin1(field), u.value ? QVariant(num::toStored(*u.value)) : QVariant());
    };
    header.onChange("delivery", changeContractRate);
    header.onChange("curency", [changeContractRate, lines](Dataset &d) {
        // Runs before the loop over the lines, which converts with the yjrate that this call sets.
        changeContractRate(d);
        // Only purchase lines hold RMB values derived from the contract currency.
        if (!lines || contractKind(d.str("cntr_type")) != ContractKind::Purchase)
            return;
        // Reading and setting act on the current row, so the loop has to move through the lines;
        // the position is noted in order to return to it.
        const int here = lines->recNo();
        for (int r = 0; r < lines->recordCount(); ++r) {
            lines->moveTo(r);
            lines->setValue("ghrmb", num::toStored(rmbAmount(lines->num("amount"), d.str("curency"), d.num("yjrate"))));
            lines->setValue("djrmb", num::toStored(rmbUnitPrice(lines->num("unitprice"), d.str("curency"), d.num("yjrate"))));
        }
        lines->moveTo(here);
    });
    // The rules from here on, those for salesman and cust_id included, are installed only when a
    // lines dataset is given.
    if (!lines)
        return;
    rio::onChanges(header, {"rate", "usdrate1", "frate", "irate", "frtway", "lrrate", "feerate"}, [lines](Dataset &d) {
        if (lines->isEmpty())
            return;
        // The price of the line is a calculated field that depends on these parameters. It has to
        // be refreshed before it is read for unitprice1.
        lines->refreshCalculated();
        rio::setIf(*lines, "unitprice1", standardPrice(rio::opt(*lines, "price"), int(d.num("prcsize"))));
    });
    header.onChange("prcsize", [lines](Dataset &d) {
        const QString fmt = unitPriceFormat(int(d.num("prcsize")));
        // An empty format means that there is none for this number of decimals, and the present
        // one stays.
        if (!fmt.isEmpty())
            lines->setFieldFormat("unitprice", fmt);
    });
    header.onChange("metric", [lines](Dataset &d) {
        const int here = lines->recNo();
        // meas is a stored field, so a change of the unit system does not reach it by itself and
        // it is written row by row. The calculated volumes follow with the refresh after the loop.
        for (int r = 0; r < lines->recordCount(); ++r) {
            lines->moveTo(r);
            if (contractKeepsLineVolume(contractKind(d.str("cntr_type"))))
                lines->setValue("meas", num::toStored(contractLineVolume(lines->num("packnum"), lines->num("length"),
                                                                         lines->num("width"), lines->num("height"),
                                                                         d.str("metric"))));
        }
        lines->refreshCalculated();
        // A negative position means that there was no current line to return to.
        if (here >= 0)
            lines->moveTo(here);
    });
    // Discount: a factor outside 0 to 1 is refused and the previous value comes back (the
    // last one accepted for the contract, else the stored one).
    auto accepted = std::make_shared<std::map<Dataset::RowToken, QVariant>>();
    // The accepted values are kept per row token, so that a refused entry in one contract does not
    // bring back the discount of another. The map is shared by pointer and lives as long as this
    // rule.
    header.onChange("discount", [ctx, lines, accepted](Dataset &d) {
        const Real discount = d.num("discount");
        const Dataset::RowToken row = d.rowToken();
        // A factor of 0.95 passes and 1.2 is refused. On refusal the rule ends before the loop, so
        // the lines are not repriced with the refused value.
        if (!discountAccepted(discount)) {
            if (ctx.message)
                ctx.message(discountRefusedText());
            const auto it = accepted->find(row);
            d.setValue("discount", it != accepted->end() ? it->second : d.oldValue("discount"));
            return;
        }
        (*accepted)[row] = d.value("discount");
        // The factor enters the stored amount of each line, so all lines are repriced. The same
        // formula as in the quantity rule is used, so a later change of quantity starts from a
        // matching amount.
        const int here = lines->recNo();
        for (int r = 0; r < lines->recordCount(); ++r) {
            lines->moveTo(r);
            lines->setValue("amount", num::toStored(contractLineAmount(
                lines->num("quantity"), discountedPrice(lines->num("unitprice"), discount), lines->str("punit"))));
        }
        if (here >= 0)
            lines->moveTo(here);
    });
    // The department follows the salesman. If none is found for the name, the present department
    // stays.
    header.onChange("salesman", [ctx](Dataset &d) {
        if (ctx.personDepart)
            if (const auto dep = ctx.personDepart(d.str("salesman")))
                d.setValue("depart", *dep);
    });
    header.onChange("cust_id", [ctx](Dataset &d) {
        const ContractKind k = contractKind(d.str("cntr_type"));
        // For export and import contracts the partner's special terms replace the remark. An
        // unknown partner leaves it as it is.
        if ((k == ContractKind::Export || k == ContractKind::Import) && ctx.partner)
            if (const auto p = ctx.partner(d.str("cust_id")))
                d.setValue("remark", p->specialterms);
        // A purchase contract's partner is the supplier. The lines of the export contract that
        // name this purchase contract in ps_id take the new supplier when the contract is saved.
        if (k == ContractKind::Purchase && ctx.pending) {
            // Captured by value, since the action runs later, when the header may stand on another
            // record.
            const QString wxht = d.str("wxht"), cntr = d.str("cntr_id"), supplier = d.str("cust_id");
            ctx.pending->put("supplier:" + cntr, [=](const Db &db, DbError *err) {
                return db.exec("update cdetails set supplier_id=:s where cntr_id=:w and ps_id=:c",
                               {{"s", supplier}, {"w", wxht}, {"c", cntr}}, err).has_value();
            });
        }
    });
}

// ---- contract list page ---------------------------------------------------------------------
void installContractListPageRules(Dataset &list, const RuleContext &ctx)
{
    // The list shows fewer figures than the editor: the net amount, the income with refund and the
    // profit totals are not declared here and so not set below.
    rio::declare(list, {"usdamt", QStringLiteral("折人民币"), QStringLiteral("购货人民币"), QStringLiteral("佣金"), QStringLiteral("佣金人民币"), QStringLiteral("管理费"),
                        QStringLiteral("预计支出"), QStringLiteral("实际支出"), QStringLiteral("实际折美元"), QStringLiteral("预计盈亏"), QStringLiteral("实际盈亏")});
    // The same estimate as the contract editor, so that list and editor show one figure.
    list.setCalcRule([ctx](Dataset &d) {
        // The input is read from the list's own row, so the list must carry the fields that the
        // estimate uses.
        const ContractEstimate e = contractEstimate(estimateInput(d, ctx));
        rio::calc(d, "usdamt", e.usdamt);
        rio::calc(d, QStringLiteral("折人民币"), e.amountRmb);
        rio::calc(d, QStringLiteral("购货人民币"), e.purchaseRmb);
        rio::calc(d, QStringLiteral("佣金"), e.commission);
        rio::calc(d, QStringLiteral("佣金人民币"), e.commissionRmb);
        rio::calc(d, QStringLiteral("管理费"), e.managementFee);
        rio::calc(d, QStringLiteral("预计支出"), e.expenditureExpected);
        rio::calc(d, QStringLiteral("实际支出"), e.expenditureActual);
        rio::calc(d, QStringLiteral("实际折美元"), e.netUsd);
        rio::calc(d, QStringLiteral("预计盈亏"), e.profitPerUsdExpected);
        rio::calc(d, QStringLiteral("实际盈亏"), e.profitPerUsdActual);
    });
    // The same rule as on the contract header, for a salesman changed in the list itself.
    list.onChange("salesman", [ctx](Dataset &d) {
        if (ctx.personDepart)
            if (const auto dep = ctx.personDepart(d.str("salesman")))
                d.setValue("depart", *dep);
    });
}

} // namespace kv::rules
