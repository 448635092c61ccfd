/*
 * Encodes text as EAN-13 or Code 128 bars, one character per module: '1' for a bar, '0' for a
 * space. No quiet zone is added at either end. Bad input gives an empty array, with the error set
 * if the caller passed a pointer. EAN-13 joins fixed seven-module patterns, while Code 128 first
 * works out symbol numbers and then expands their widths.
 */
#include "platform/report/reportbarcode.h"

#include <QList>

namespace kv::report {

namespace {

// Seven modules per digit. The R patterns are the L patterns inverted, and the G patterns are the
// R patterns read backwards, so a change to one table must be carried to the others.
const char *const kEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
const char *const kEanG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                               "0111001", "0000101", "0010001", "0001001", "0010111"};
const char *const kEanR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                               "1001110", "1010000", "1000100", "1001000", "1110100"};
// Indexed by the first digit, which gets no bars of its own: the choice of L or G for the next six
// digits carries it.
const char *const kEanParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Bar and space widths of the Code 128 symbols 0..106 (106 is the stop pattern).
const char *const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Accepts ASCII digits only, since callers subtract '0' or index tables with the result; an empty
// string is not a number.
bool allDigits(const QString &s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

} // namespace

// Needs at least 12 ASCII digits and ignores the rest. Weights alternate 1, 3 from the left:
// 400638133393 sums to 89, giving 1. The outer % 10 turns a 10 into 0.
int ean13CheckDigit(const QString &d)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (d[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

QByteArray encodeEan13(const QString &input, QString *text, QString *error)
{
    const QString d = input.trimmed();
    if (!allDigits(d) || (d.size() != 12 && d.size() != 13)) {
        if (error)
            *error = QStringLiteral("EAN-13 条码应为 12 或 13 位数字：%1").arg(input);
        return {};
    }
    const int check = ean13CheckDigit(d);
    if (d.size() == 13 && d[12].unicode() - '0' != check) {
        if (error)
            *error = QStringLiteral("EAN-13 条码 %1 的校验位错误").arg(input);
        return {};
    }
    const QString full = d.left(12) + QChar(u'0' + check);
    if (text)
        *text = full;
    // The whole code is 95 modules: 3 + 6 * 7 + 5 + 6 * 7 + 3.
    QByteArray bars = "101";
    const char *parity = kEanParity[full[0].unicode() - '0'];
    for (int i = 1; i <= 6; ++i) {
        const int v = full[i].unicode() - '0';
        bars += parity[i - 1] == 'L' ? kEanL[v] : kEanG[v];
    }
    bars += "01010";
    for (int i = 7; i <= 12; ++i)
        bars += kEanR[full[i].unicode() - '0'];
    bars += "101";
    return bars;
}

// An even count of digits uses code set C, two digits per symbol; anything else, even an odd count
// of digits, stays in set B throughout. "1234" gives 105, 12, 34, then the check symbol (105 + 12
// * 1 + 34 * 2) % 103 = 82, then stop 106.
QList<int> code128Symbols(const QString &data, QString *error)
{
    QList<int> sym;
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("Code 128 条码内容为空");
        return {};
    }
    if (allDigits(data) && data.size() % 2 == 0) {
        sym << 105;
        for (int i = 0; i < data.size(); i += 2)
            sym << data.mid(i, 2).toInt();
    } else {
        sym << 104;
        for (const QChar c : data) {
            // Printable ASCII only, so that subtracting 32 yields symbols 0 to 94.
            if (c.unicode() < 32 || c.unicode() > 126) {
                if (error)
                    *error = QStringLiteral("Code 128 条码只能含英文字母、数字和符号：%1").arg(data);
                return {};
            }
            sym << c.unicode() - 32;
        }
    }
    // The start symbol counts once, and each later symbol is weighted by its position.
    int sum = sym[0];
    for (int i = 1; i < sym.size(); ++i)
        sum += sym[i] * i;
    sym << sum % 103 << 106;
    return sym;
}

QByteArray encodeCode128(const QString &data, QString *error)
{
    // On an error the list is empty, so the loop adds nothing and the result is empty too.
    const QList<int> sym = code128Symbols(data, error);
    QByteArray bars;
    for (int s : sym) {
        const char *w = kCode128[s];
        // Widths alternate bar and space, beginning with a bar: "212222" becomes 11011001100.
        // Running to the terminator matters because the stop pattern has seven widths, not six,
        // and so ends in a bar.
        for (int i = 0; w[i]; ++i)
            bars += QByteArray(w[i] - '0', i % 2 ? '0' : '1');
    }
    return bars;
}

} // namespace kv::report
