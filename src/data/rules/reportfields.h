#pragma once
// The calculated fields of printed quotations and contracts: what the templates print beyond
// the stored columns. Pure functions over plain values; the print hub installs them on its
// report datasets.
#include "data/rules/numeric.h"

#include <QString>
#include <QStringList>

namespace kv::rules {

// Carton volume of a quotation line (meas), three decimals, ties to even: cubic metres from
// centimetres for "公制", cubic feet from inches for "英制"; nullopt for any other system.
num::Opt reportMeas(num::Real length, num::Real width, num::Real height, const QString &metric);

// The unit captions of a header: "IN", "lbs", "CBFT" for "英制", else "CM", "KGS", "CBM".
struct ReportUnits {
    QString length, weight, volume;
};
ReportUnits reportUnits(const QString &metric);

// Contract commission amount (comamt): commission % of the amount, to the cent.
num::Real commissionAmount(num::Real commissionPercent, num::Real amount);
// Net amount (totalnetamt): the amount less the commission, to the cent.
num::Real netAmount(num::Real amount, num::Real commissionAmount);

// The net in English words (moneyword): empty for 0; a negative net is "MINUS " and the words
// of its absolute value; beyond what the words reach (99,999,999.99) empty, and the report
// still prints.
QString netInEnglishWords(num::Real net);
// The net in Chinese capitals (cmoneyword): empty for 0, "负…" for a negative net.
QString netInChineseWords(num::Real net);

// Processing line amount: quantity × unit price; nullopt when either is empty.
num::Opt processingAmount(num::Opt quantity, num::Opt unitprice);

// The price columns that leave the report data: purchase prices when the person lacks the
// purchase flag (cg "0"), sales prices when the person lacks the sales flag (xs "0").
// `table` is the stored table the rows come from ("price", "pricelst", "contract",
// "cdetails", "jiagong", "orderdetails").
QStringList purchasePriceColumns(const QString &table);
QStringList salesPriceColumns(const QString &table);
// The same for the rows of a contract ("contract", "cdetails", "jiagong"): where its line
// prices and amounts are what the company pays (`paidByUs`: purchase and processing
// contracts) they follow the purchase flag; elsewhere they are sales prices. Purchase costs
// and estimates follow the purchase flag on every kind.
QStringList hiddenContractPriceColumns(const QString &table, bool paidByUs, bool cg, bool xs);

} // namespace kv::rules
