/*
 * Decides whether a line's calculated price may replace its export price and carries that out over
 * the ticked lines. Two fixed specs tell the quotation case from the contract case.
 * prepareCalculatorLines ticks the lines and trims their item numbers; applyCalculatedPrices later
 * walks the lines, runs firstProblem on each ticked one, and either copies price into unitprice or
 * notes why not. Freight shares are gathered on the same walk and summed only for a contract.
 */
#include "quotations/pricecalc/calculateprice.h"

#include "data/engine/dataset.h"
#include "data/rules/numeric.h"
#include "data/rules/utils.h"
#include "data/session.h"
#include "quotations/pricecalc/heldlines.h"

#include <QScopeGuard>

#include <numeric>
#include <vector>

namespace kv::quotations {

// Built on the first call and kept for the life of the program, so the reference may be held.
const CalculatorSpec &quotationCalculator()
{
    static const CalculatorSpec spec{
        .formName = QStringLiteral("TfrmCalculatePrice1"),
        .linesPage = QStringLiteral("商品明细"),
        .exportPriceCaption = QStringLiteral("当前报价单出口价"),
        .question = QStringLiteral("是否用预估出口单价更新当前报价单出口单价？"),
        .volumeField = QStringLiteral("meas"),
        .commissionField = QStringLiteral("crate"),
        .takesFreight = false,
        .tabs = {{History::Quotation, {QStringLiteral("salesman"), QStringLiteral("brief")}, QStringLiteral("TfrmCalculatePrice1_dxDBGrid1")},
                 {History::Export, {QStringLiteral("brief")}, QStringLiteral("TfrmCalculatePrice1_dxDBGrid2")},
                 {History::Shipment, {QStringLiteral("description"), QStringLiteral("salesman"), QStringLiteral("brief")},
                  QStringLiteral("TfrmCalculatePrice1_dxDBGrid3")}},
    };
    return spec;
}

// Unlike the quotation spec it takes freight, which makes applyCalculatedPrices write the header's
// freight. It also reads volume and commission from other fields and puts the export history
// first.
const CalculatorSpec &contractCalculator()
{
    static const CalculatorSpec spec{
        .formName = QStringLiteral("TfrmCalculatePrice"),
        .linesPage = QStringLiteral("商品明细列表"),
        .exportPriceCaption = QStringLiteral("当前合同出口单价"),
        .question = QStringLiteral("是否按设定的参数更新当前合同出口单价？"),
        .volumeField = QStringLiteral("measctn"),
        .commissionField = QStringLiteral("commission"),
        .takesFreight = true,
        .tabs = {{History::Export, {QStringLiteral("brief")}, QStringLiteral("计算出口合同价1")},
                 {History::Quotation, {QStringLiteral("salesman"), QStringLiteral("brief")}, QStringLiteral("计算以往报价1")},
                 {History::Shipment, {QStringLiteral("description"), QStringLiteral("salesman"), QStringLiteral("brief")},
                  QStringLiteral("计算以往出货价1")}},
    };
    return spec;
}

namespace {

// The fields that the checks read, found once for every line.
struct InputFields {
    InputFields(const Dataset &header, const Dataset &lines, const CalculatorSpec &spec)
        : qtyctn(lines.fieldIndex(QStringLiteral("qtyctn"))), gcprice(lines.fieldIndex(QStringLiteral("gcprice"))),
          volume(lines.fieldIndex(spec.volumeField)), grsctn(lines.fieldIndex(QStringLiteral("grsctn"))),
          rate(header.fieldIndex(QStringLiteral("rate"))), usdrate1(header.fieldIndex(QStringLiteral("usdrate1"))),
          frtway(header.fieldIndex(QStringLiteral("frtway")))
    {
    }
    int qtyctn, gcprice, volume, grsctn, rate, usdrate1, frtway;
};

// Reads the current row of both datasets, so the caller moves to the line first. The indexes must
// come from these same two datasets.
CalculatorInputs inputsOf(const Dataset &header, const Dataset &lines, const InputFields &f)
{
    CalculatorInputs in;
    in.qtyctn = lines.num(f.qtyctn);
    in.gcprice = lines.num(f.gcprice);
    in.volume = lines.num(f.volume);
    in.grsctn = lines.num(f.grsctn);
    in.rate = header.num(f.rate);
    in.usdrate1 = header.num(f.usdrate1);
    in.frtway = header.str(f.frtway);
    return in;
}

} // namespace

CalculatorInputs calculatorInputs(const Dataset &header, const Dataset &lines, const CalculatorSpec &spec)
{
    return inputsOf(header, lines, InputFields(header, lines, spec));
}

// The first failure wins: a line with qtyctn 0 under a header with rate 0 reports qtyctn, with
// onHeader false.
std::optional<CalculatorProblem> firstProblem(const CalculatorInputs &in)
{
    // The preconditions of the price rule: the prices exist only while both rates are set,
    // the freight only with pieces per carton and the volume or weight it is charged on.
    if (in.qtyctn == 0)
        return CalculatorProblem{QStringLiteral("每箱数量不能为零."), QStringLiteral("qtyctn"), false};
    if (in.gcprice == 0)
        return CalculatorProblem{QStringLiteral("采购单价不能为零."), QStringLiteral("gcprice"), false};
    if (in.rate == 0)
        return CalculatorProblem{QStringLiteral("换汇率不能为零."), QStringLiteral("rate"), true};
    if (in.usdrate1 == 0)
        return CalculatorProblem{QStringLiteral("成交货币对美元汇率不能为零."), QStringLiteral("usdrate1"), true};
    // Only the basis in use is checked: under 体积 a grsctn of 0 passes, and any other text asks for
    // neither volume nor weight.
    const QString way = in.frtway.trimmed();
    // The problem names length rather than the volume field, because the window shows the volume
    // read-only and the user can only change the carton's sizes.
    if (way == QStringLiteral("体积") && in.volume == 0)
        return CalculatorProblem{QStringLiteral("体积不能为零."), QStringLiteral("length"), false};
    if (way == QStringLiteral("重量") && in.grsctn == 0)
        return CalculatorProblem{QStringLiteral("每箱重量不能为零."), QStringLiteral("grsctn"), false};
    return std::nullopt;
}

void prepareCalculatorLines(Dataset &lines)
{
    if (!lines.isOpen() || lines.isEmpty())
        return;
    // The tick and the trimmed item numbers feed no figure of the line and no look-up (the
    // catalogue waits while the calculator is open): the line rules are not run for them,
    // and the calculated fields of a line not shown yet stay to be computed when read. Each
    // is set on the lines that need it in one pass (a line already ticked stays as it is).
    const bool rules = lines.rulesEnabled();
    lines.setRulesEnabled(false);
    const auto restore = qScopeGuard([&lines, rules] { lines.setRulesEnabled(rules); });
    const int n = lines.recordCount();
    std::vector<int> every(static_cast<size_t>(n));
    std::iota(every.begin(), every.end(), 0);
    // The two lists run in parallel: row numbers 0 to n - 1, and n times true.
    lines.setColumn(QStringLiteral("update_new"), every, QVariantList(n, true));
    for (const QString field : {QStringLiteral("gsitem"), QStringLiteral("khitem")}) {
        const int f = lines.fieldIndex(field);
        std::vector<int> untrimmed;
        QVariantList trimmed;
        for (int i = 0; i < n; ++i) {
            const QVariant v = lines.valueAt(i, f);
            if (v.isNull())
                continue;
            const QString text = v.toString(), bare = text.trimmed();
            // Trimming only removes characters, so comparing lengths is enough: " A12 " has 5 and
            // A12 has 3.
            if (bare.size() != text.size()) {
                untrimmed.push_back(i);
                trimmed << bare;
            }
        }
        lines.setColumn(field, untrimmed, trimmed);
    }
}

// Reads by row number through valueAt, so it need not make each line current to count it.
int tickedLines(Dataset &lines)
{
    if (!lines.isOpen())
        return 0;
    const int field = lines.fieldIndex(QStringLiteral("update_new"));
    const int n = lines.recordCount();
    int ticked = 0;
    for (int i = 0; i < n; ++i)
        ticked += lines.valueAt(i, field).toBool() ? 1 : 0;
    return ticked;
}

CalculatorResult applyCalculatedPrices(Dataset &header, Dataset &lines, const CalculatorSpec &spec)
{
    CalculatorResult result;
    if (!lines.isOpen())
        return result;
    // The walk makes each line current in turn; this row is made current again at its end, while
    // the controls are still disabled.
    const int keep = lines.recNo();
    QList<FreightShare> shares;
    {
        // Both guards end with this block, in reverse order: the hold on the amount first, then
        // the disabled controls. The header's freight is set only after that.
        Dataset::ControlsDisabled quiet(lines);
        // The contract's amount is summed once, after the last line.
        const rules::ContractTotalHeld total(lines);
        const int n = lines.recordCount();
        const InputFields inputs(header, lines, spec);
        const auto field = [&lines](const char *name) { return lines.fieldIndex(QLatin1String(name)); };
        const int quantity = field("quantity"), freight = field("freight"), premium = field("premium"),
                  ticked = field("update_new"), item = field("item"), gsitem = field("gsitem"), unitprice = field("unitprice"),
                  price = field("price");
        shares.reserve(n);
        for (int i = 0; i < n; ++i) {
            lines.moveTo(i);
            // Every line counts its freight and insurance, ticked or not; one without them adds nothing.
            shares.append({lines.num(quantity), lines.num(freight), lines.num(premium)});
            if (!lines.flag(ticked))
                continue;
            // A line that fails keeps its unitprice and the walk goes on, so one failing line does
            // not hold up the others.
            if (const auto problem = firstProblem(inputsOf(header, lines, inputs))) {
                result.skipped.append({lines.num(item), lines.str(gsitem), problem->message});
                continue;
            }
            lines.setValue(unitprice, lines.value(price));
            lines.post();
            ++result.updated;
        }
        if (keep >= 0)
            lines.moveTo(keep);
    }
    // Runs even when no line was updated. For a quotation result.freight stays nullopt and the
    // header is untouched.
    if (spec.takesFreight) {
        result.freight = contractFreightTotal(shares);
        header.setValue(QStringLiteral("freight"), *result.freight);
    }
    return result;
}

// Gives the heading and one row per line, such as 序号3 A12：每箱数量不能为零. An empty list would give the
// heading alone, so the caller tests for that first.
QString skippedText(const QList<SkippedLine> &skipped)
{
    QStringList out{QStringLiteral("以下选定的商品未更新出口单价：")};
    for (const SkippedLine &s : skipped)
        out << QStringLiteral("序号%1 %2：%3").arg(QString::number(s.item), s.gsitem, s.reason);
    return out.join(QLatin1Char('\n'));
}

// Rounds once, after the sum: two lines worth 0.004 each give 0.01, where rounding each would give
// 0. Ties go to the even digit, so 10.125 becomes 10.12.
double contractFreightTotal(const QList<FreightShare> &lines)
{
    num::Real freight = 0, insurance = 0;
    for (const FreightShare &l : lines) {
        freight += num::Real(l.quantity) * l.freight;
        insurance += num::Real(l.quantity) * l.premium;
    }
    return num::toStored(num::roundHalfEven(freight + insurance, 2));
}

// The text begins with "and", so it has to follow an existing condition in the query. The value is
// bound rather than written into the SQL, and is taken from the session at the time of the call.
BoundQuery calculatorHistoryScope(int viewScope)
{
    switch (viewScope) {
    case 0:
    case 1:
    case 4:
        return {};
    case 2:
        return {QStringLiteral(" and a.depart=:scope_depart"), {{QStringLiteral("scope_depart"), session().CurrentDepart}}};
    default:
        // 3, and any value the scope does not know: the person's own records only.
        return {QStringLiteral(" and a.salesman=:scope_salesman"), {{QStringLiteral("scope_salesman"), session().CurrentUserName}}};
    }
}

} // namespace kv::quotations
