#include "forms/numberedit.h"

#include <QLineEdit>
#include <QValidator>

namespace kv::forms {

namespace {

// The digits 0 to 9, an optional leading minus and, for decimals, at most one point. Every
// beginning of such a text is such a text too, so a text is either acceptable or not typable:
// there is no intermediate state.
class NumberValidator final : public QValidator {
public:
    NumberValidator(bool integer, QObject *parent) : QValidator(parent), integer_(integer) {}

    State validate(QString &input, int &) const override { return isNumberText(input, integer_) ? Acceptable : Invalid; }

private:
    bool integer_;
};

} // namespace

bool isNumberText(QStringView text, bool integer)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !integer && !point)
            point = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QLineEdit *newNumberEdit(QWidget *parent, bool integer)
{
    // Checked by hand, not by a pattern: a pattern validator compiles its own copy of the
    // pattern for each edit on its first check, and a form holds dozens of number edits.
    auto *e = new QLineEdit(parent);
    e->setValidator(new NumberValidator(integer, e));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

} // namespace kv::forms
