#pragma once
// The two rates of the verification forms per salesman, over the forms handed out (YWLDRQ) in
// a period, of one salesman or else of one department when given:
// - the hand-in rate (交单率): forms handed back (states 交单, 核销, 预审, 逾期; not 迟交) against
//   forms handed out;
// - the verification rate (收汇核销率): settled amount of the verified forms (JHE of state 核销)
//   against the declared amount (CJZJ) of all forms handed out.
// Each is one bound query; every salesman with forms handed out has a row (0 handed in:
// "0.00"), a zero declared amount gives an empty rate. Percent to two decimals, ties to even.
#include "data/engine/boundquery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kv {
class Db;
struct DbError;
}

namespace kv::verification {

struct RateFilter {
    QDate from, to;
    QString depart;
    QString salesman; // wins over the department
};

struct HandInRate {
    QString salesman;
    int handedOut = 0; // 领单数
    int handedIn = 0;  // 交单数
    QString rate;      // 交单率(%)
};
struct VerificationRate {
    QString salesman;
    double declared = 0; // 报关金额
    double verified = 0; // 核销金额
    QString rate;        // 收汇核销率(%); empty when nothing was declared
};

// "12.35" for 12.345 % (ties to even); empty when `of` is 0.
QString percentText(double part, double of);

std::optional<std::vector<HandInRate>> handInRates(const Db &db, const RateFilter &f, DbError *err);
std::optional<std::vector<VerificationRate>> verificationRates(const Db &db, const RateFilter &f, DbError *err);

// The items of "查询内容" in order: the five states whose forms are listed (领用, 交单, 核销,
// 逾期, 迟交), then the two rates (交单率, 核销率).
QStringList searchItems();
inline QString handInRateItem() { return QStringLiteral("交单率"); }
inline QString verificationRateItem() { return QStringLiteral("核销率"); }

// The forms of one state in a period: verified ones (核销) by the verification date (HXRQ) in
// the period and the customs declaration date (HGFXRQ) in `declFrom`..`declTo`, every other
// state by the date the salesman took the form (YWLDRQ); of the salesman, else of the
// department. Both days of each range included, whatever time a date holds.
struct ListFilter {
    QString state;
    RateFilter period;
    QDate declFrom, declTo;
};
BoundQuery formListQuery(const Db &db, const ListFilter &f);

// The message when a period holds no form to compute.
inline QString noRateDataText() { return QStringLiteral("在此时间段内，没有可以计算的数据"); }

} // namespace kv::verification
