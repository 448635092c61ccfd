/*
 * Calculations on plain numbers and texts, with an empty optional for input that gives no figure.
 * containerLoad fits cartons by volume, cuts that count to the weight limit and builds the kind of
 * text that twentyFootPart splits again. codedPrice and decodePrice are a pair: both must use the
 * same code table and the same four digits at either end. decimalText supplies the number text for
 * the measure texts, the carton spec and the coded price.
 */
#include "data/rules/commodity.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

namespace kv::rules {

using num::roundEven;

Opt exportPrice(Real rmbprice, Real rate, int prcsize)
{
    if (rate == 0 || prcsize < 0 || prcsize > 6)
        return std::nullopt;
    return num::roundHalfEven(rmbprice / rate, prcsize);
}

Opt piecesPerCarton(Real inner, Real outer)
{
    if (inner * outer == 0)
        return std::nullopt;
    return inner * outer;
}

Opt catalogueCartonVolume(Real length, Real width, Real height, const QString &metric)
{
    // Scaling by 1000 before roundEven and dividing afterwards keeps three decimals: 50 × 40 × 30
    // cm is 60000, becomes 60 and gives 0.06. In inches, 24 × 16 × 20 is 7680, becomes 4444 and
    // gives 4.444.
    if (isMetricSystem(metric))
        return roundEven(length * width * height * 1000 / 1000000) / 1000;
    if (isImperial(metric))
        return roundEven(length * width * height * 1000 / 1728) / 1000;
    return std::nullopt;
}

MeasureTexts measureTexts(Real length, Real width, Real height, Opt meas, const QString &metric)
{
    // Every system but the metric one gets the inch units here. Without a volume the last text is
    // the bare unit.
    const bool metricSystem = isMetricSystem(metric);
    const QString lu = metricSystem ? QStringLiteral("CM") : QStringLiteral("IN");
    const QString vu = metricSystem ? QStringLiteral("CBM") : QStringLiteral("CBFT");
    return {decimalText(length) + lu, decimalText(width) + lu, decimalText(height) + lu,
            (meas ? decimalText(*meas) : QString()) + vu};
}

// Only the imperial text selects inches, so a blank system prints CM here, while measureTexts
// gives it IN.
QString cartonLengthUnit(const QString &metric) { return isImperial(metric) ? QStringLiteral("IN") : QStringLiteral("CM"); }

QString cartonWeightUnit(const QString &metric) { return isImperial(metric) ? QStringLiteral("LBS") : QStringLiteral("KGS"); }

QString cartonSpec(Real length, Real width, Real height, const QString &metric)
{
    const QString x = QStringLiteral("X");
    return decimalText(length) + x + decimalText(width) + x + decimalText(height) + cartonLengthUnit(metric);
}

QString twentyFootPart(const QString &cnterqty)
{
    // In "20' 5604PCS OR 467CTNS" the mark is at 12, so left(11) also drops the space before it. A
    // missing mark (-1) or one at the very start gives an empty text.
    const int at = int(cnterqty.indexOf(QStringLiteral("OR")));
    if (at < 1)
        return {};
    return cnterqty.left(at - 1);
}

std::optional<ContainerLoad> containerLoad(const ContainerInput &in)
{
    if (in.length * in.height * in.width * in.qtyctn == 0)
        return std::nullopt;
    // The imperial volume is rounded to two decimals, the metric one is not: 5 cubic inches become
    // 0.29, round to 0 and end at the check below.
    const Real v = in.imperial ? roundEven(in.length * in.height * in.width * 100 / 1728) / 100
                               : in.length * in.height * in.width * 1e-6L;
    const Real perCarton = roundEven(in.qtyctn);
    if (v == 0 || perCarton == 0)
        return std::nullopt; // a carton too small to count gives no loading, not a division by 0
    const Real kgPerUnit = in.imperial ? 0.454L : 1.0L;

    // Fits by volume first, then lets the weight limit cut the count. With 0.1 m³ cartons, 26 m³
    // and 17 tonnes, 260 fit; at 50 kg they weigh 13000 kg and stay, at 100 kg they weigh 26000 kg
    // and 17000 / 100 leaves 170.
    auto cartonsFor = [&](Real volume, Real limitTonnes) {
        const Real byVolume = roundEven(volume / v);
        const Real load = byVolume * in.grsctn * kgPerUnit;
        // A carton without a weight is limited by volume alone, which also keeps 0 out of the
        // divisor below.
        if (limitTonnes * 1000 >= load || in.grsctn == 0)
            return byVolume;
        return roundEven(limitTonnes * 1000 / (in.grsctn * kgPerUnit));
    };
    ContainerLoad out;
    out.cartons20 = cartonsFor(in.c20, in.c20wt);
    out.cartons40 = cartonsFor(in.c40, in.c40wt);
    out.cartons40hq = cartonsFor(in.c40hq, in.c40hqwt);
    out.pieces20 = perCarton * out.cartons20;
    out.pieces40 = perCarton * out.cartons40;
    out.pieces40hq = perCarton * out.cartons40hq;

    const QString pack = in.packunit.trimmed();
    // The carton count is worked back from the pieces: at 12 per carton, 5604 pieces give 467. The
    // return above guarantees that perCarton is not 0.
    auto part = [&](const char *name, Real pieces) {
        return QString::fromLatin1(name) + QString::number(qint64(pieces)) + in.unit
               + QStringLiteral(" OR ") + QString::number(qint64(roundEven(pieces / perCarton)))
               + pack;
    };
    out.text = part("20' ", out.pieces20) + QStringLiteral("\r\n") + part("40' ", out.pieces40)
               + QStringLiteral("\r\n") + part("40'HQ ", out.pieces40hq);
    return out;
}

Real contractCartonVolume(Real length, Real width, Real height, const QString &metric)
{
    if (isImperial(metric))
        return num::roundHalfEven(length * width * height / 1728, 3);
    // Any system but the imperial one counts as centimetres here, unlike catalogueCartonVolume,
    // which gives no volume for an unknown one.
    return num::roundHalfEven(length * width * height * 1e-6L, 4);
}

QString singularUnit(const QString &unit)
{
    const QString u = unit.trimmed().toUpper();
    // The plurals of the units in use; an unlisted unit follows English spelling.
    static const QHash<QString, QString> singular = {
        {QStringLiteral("PIECES"), QStringLiteral("PIECE")}, {QStringLiteral("BOXES"), QStringLiteral("BOX")},
        {QStringLiteral("PCS"), QStringLiteral("PC")},       {QStringLiteral("SETS"), QStringLiteral("SET")},
        {QStringLiteral("PAIRS"), QStringLiteral("PAIR")},   {QStringLiteral("DOZENS"), QStringLiteral("DOZEN")},
        {QStringLiteral("CASES"), QStringLiteral("CASE")},   {QStringLiteral("CARTONS"), QStringLiteral("CARTON")},
    };
    // The table goes first because the spelling rules below would turn CASES into CAS.
    if (const auto it = singular.constFind(u); it != singular.cend())
        return *it;
    if (!u.endsWith(QLatin1Char('S')))
        return unit.trimmed();
    // "ES" is a plural ending only after a hissing sound: BRUSHES, WATCHES, GLASSES, QUIZZES.
    if (u.endsWith(QStringLiteral("ES"))) {
        // BRUSHES leaves BRUSH, which ends in SH and is returned. BUNDLES leaves BUNDL, which
        // matches no ending, so it loses only its S below.
        const QString stem = u.chopped(2);
        for (const char *end : {"S", "X", "Z", "CH", "SH"})
            if (stem.endsWith(QLatin1String(end)))
                return stem;
    }
    return u.chopped(1);
}

QString priceUnitCaption(const QString &unit, const QString &punitE)
{
    return punitE + singularUnit(unit);
}

QString decimalText(Real x)
{
    // The g format switches to an exponent for very small and very large numbers: 0.00005 comes
    // out as 5e-05, so it is printed again with 15 decimals and stripped of its trailing zeros.
    QString s = QString::number(double(x), 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(double(x), 'f', 15);
        // Requiring a point stops the loop once the fraction is gone, so the zeros of a whole
        // number stay.
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
            s.chop(1);
    }
    return s;
}

QString codedPrice(Real price, const PriceCode &code, const std::function<int()> &random4)
{
    if (price == 0)
        return {};
    // Four digits always, so the coded text can be read back.
    auto draw = [&] {
        // decodePrice cuts exactly four characters per end, so a supplied generator is clamped
        // too: 7 becomes 1000.
        const int r = random4 ? random4() : int(QRandomGenerator::global()->bounded(1000, 10000));
        return QString::number(std::clamp(r, 1000, 9999));
    };
    QString s = decimalText(price);
    if (code.ck1)
        s = draw() + s;
    if (code.ck2)
        s += draw();
    QString out;
    for (const QChar c : s)
        out += code.codes.value(c.toLower());
    return out;
}

std::optional<QString> decodePrice(const QString &coded, const PriceCode &code)
{
    QString plain;
    int pos = 0;
    while (pos < coded.size()) {
        QChar best;
        int bestLen = 0;
        // Takes the longest code matching at this position: with A for 1 and AB for 2, the text AB
        // reads as 2. Comparing with bestLen also skips empty codes, so each round moves forward
        // or gives up.
        for (auto it = code.codes.cbegin(); it != code.codes.cend(); ++it) {
            const int len = int(it.value().size());
            if (len > bestLen && coded.mid(pos, len).compare(it.value(), Qt::CaseInsensitive) == 0) {
                best = it.key();
                bestLen = len;
            }
        }
        if (bestLen == 0)
            return std::nullopt;
        plain += best;
        pos += bestLen;
    }
    const int cut = (code.ck1 ? 4 : 0) + (code.ck2 ? 4 : 0);
    // At least one character must remain besides the added digits, which also turns away an empty
    // coded text.
    if (plain.size() <= cut)
        return std::nullopt;
    if (code.ck1)
        plain = plain.mid(4);
    if (code.ck2)
        plain.chop(4);
    bool ok = false;
    plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return plain;
}

} // namespace kv::rules
