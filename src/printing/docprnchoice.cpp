/*
 * Builds one radio button per option and runs the command belonging to the checked one. The
 * constructor stores each button with its command in options_, in the order given, and both
 * runChoice and button() search that list. The list is filled once and not changed afterwards.
 */
#include "printing/docprnchoice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

TfrmDocPrnChoice::TfrmDocPrnChoice(const QList<Option> &options, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDocPrnChoice"));
    setWindowTitle(QStringLiteral("打印选项"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("请选择"), this);
    auto *g = new QVBoxLayout(group);
    QWidget *previous = nullptr;
    for (const Option &o : options) {
        auto *b = new QRadioButton(o.caption, group);
        g->addWidget(b);
        options_.append({b, o.run});
        // Chains keyboard focus in list order; the first button has no predecessor to follow.
        if (previous)
            setTabOrder(previous, b);
        previous = b;
    }
    // first() must not be called on an empty list. With no options nothing is checked and
    // runChoice simply finds nothing to run.
    if (!options_.isEmpty())
        options_.first().first->setChecked(true);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setDefault(true);
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &TfrmDocPrnChoice::runChoice);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(260);
}

void TfrmDocPrnChoice::runChoice()
{
    // Radio buttons under one parent exclude each other, so at most one is checked. An option with
    // an empty function is skipped, because calling it would throw.
    for (const auto &[button, run] : options_)
        if (button->isChecked() && run) {
            run();
            return;
        }
}

QRadioButton *TfrmDocPrnChoice::button(const QString &caption) const
{
    // Matches the exact text; of two options with the same caption the first is returned.
    for (const auto &o : options_)
        if (o.first->text() == caption)
            return o.first;
    return nullptr;
}

} // namespace kv

#include "moc_docprnchoice.cpp"
