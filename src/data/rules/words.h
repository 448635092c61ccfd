#pragma once
// Amounts in English words and in Chinese capital numerals for printed documents, and the
// English month names. Amounts are rounded to cents (half to even, like the printed figure)
// before they are written, so the words always agree with the number beside them.
#include "data/rules/numeric.h"

#include <QString>
#include <optional>

namespace kv::rules {

// The error text of an amount outside 0.01 to 99999999.99.
QString amountRangeError();

// Words of a number given as text: 1 to 19, 20 to 99, 0 to 999 (style 1 joins hundreds and
// the rest with " AND ", style 2 with a blank). Leading zeros are ignored; 0 gives "".
QString smallNumberToEnglish(const QString &n);
QString tensToEnglish(const QString &n);
QString hundredsToEnglish(const QString &n, int style);

// The amount (decimal text with ".") in English capitals: "ONE THOUSAND TWO HUNDRED AND
// THIRTY-FOUR AND CENTS FIFTY-SIX", or in the yuan style "… YUANS AND … CENTS ONLY".
// An amount whose rounded value lies outside 0.01 to 99999999.99, or text that is no
// number, gives nullopt and sets *error.
std::optional<QString> amountToEnglishWords(const QString &amount, bool yuanStyle,
                                            QString *error = nullptr);

// "JANUARY" … "DECEMBER"; an empty text for a number outside 1 to 12.
QString monthToEnglish(int month);

// The amount in Chinese capitals ("壹拾贰元叁角肆分整"). A negative amount is written with
// "负" in front; an amount of 10^12 or more, or one that is no number, gives an empty text.
QString amountToChineseCapitals(num::Real amount);

} // namespace kv::rules
