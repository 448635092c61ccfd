#pragma once
// The line edit that numbers are typed into, in forms and in grids alike: digits, an optional
// minus sign and (for decimals) one point; a text that is no number cannot be typed, so every
// decimal a user types is kept as typed (no spin box rounds it).
#include <QStringView>

class QLineEdit;
class QWidget;

namespace kv::forms {

QLineEdit *newNumberEdit(QWidget *parent, bool integer);
// Whether `text` may stand in such an edit (a beginning of a number counts: "", "-", "1.").
bool isNumberText(QStringView text, bool integer);

} // namespace kv::forms
