#pragma once
// Small pieces shared by the verification windows: a labelled row (the label is the
// control's buddy and its accessible name), a date edit shown as yyyy-MM-dd, and Enter
// moving the focus to the next control as Tab does.
#include <QDate>
#include <QList>
#include <QString>

class QDateEdit;
class QFormLayout;
class QWidget;

namespace kv::shipping::vwidgets {

void addRow(QFormLayout *form, const QString &caption, QWidget *control);
QDateEdit *dateEdit(const QDate &date);
// Enter or Return in one of `controls` moves the focus to the next control of `window`.
void enterMovesFocus(QWidget *window, const QList<QWidget *> &controls);

} // namespace kv::shipping::vwidgets
