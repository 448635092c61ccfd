#pragma once
// The line edit that numbers are typed into, in forms and in grids alike: digits, an optional
// minus sign and (for decimals) one point; a text that is no number cannot be typed, so every
// decimal a user types is kept as typed (no spin box rounds it).
class QLineEdit;
class QWidget;

namespace kv::forms {

QLineEdit *newNumberEdit(QWidget *parent, bool integer);

} // namespace kv::forms
