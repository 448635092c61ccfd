#include "forms/numberedit.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kv::forms {

QLineEdit *newNumberEdit(QWidget *parent, bool integer)
{
    // One pattern of each kind, compiled once and shared by every edit (a form holds dozens;
    // compiling each edit's own copy cost more than making the edit).
    static const QRegularExpression whole = [] {
        QRegularExpression re(QStringLiteral("^-?\\d*$"));
        re.optimize();
        return re;
    }();
    static const QRegularExpression decimal = [] {
        QRegularExpression re(QStringLiteral("^-?\\d*(\\.\\d*)?$"));
        re.optimize();
        return re;
    }();
    auto *e = new QLineEdit(parent);
    e->setValidator(new QRegularExpressionValidator(integer ? whole : decimal, e));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

} // namespace kv::forms
