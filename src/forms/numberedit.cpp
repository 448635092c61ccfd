#include "forms/numberedit.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kv::forms {

QLineEdit *newNumberEdit(QWidget *parent, bool integer)
{
    auto *e = new QLineEdit(parent);
    const QString re = integer ? QStringLiteral("^-?\\d*$") : QStringLiteral("^-?\\d*(\\.\\d*)?$");
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(re), e));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

} // namespace kv::forms
