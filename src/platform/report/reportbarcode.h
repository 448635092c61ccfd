#pragma once
// Barcode symbols as module patterns: one '1' (bar) or '0' (space) per module, without the
// quiet zones.
#include <QByteArray>
#include <QString>

namespace kv::report {

// EAN-13 from 12 digits (the check digit is added) or 13 digits (the check digit must be
// right). Returns empty bars and sets *error for anything else; *text gets the 13 digits.
QByteArray encodeEan13(const QString &digits, QString *text, QString *error);
int ean13CheckDigit(const QString &twelveDigits);

// Code 128: code set C for an even number of digits, else code set B (printable ASCII).
QByteArray encodeCode128(const QString &data, QString *error);
// The symbol values (start, data, check, stop) that encodeCode128 draws.
QList<int> code128Symbols(const QString &data, QString *error);

} // namespace kv::report
