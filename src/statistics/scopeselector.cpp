/*
 * Lets the user narrow a figure to a department or a person and hands that choice on as a query
 * filter. Binding and the radio buttons share one refill, which reads rights and staff again and
 * rebuilds the box from the scope it keeps; the filter is later made from that kept scope and the
 * box's text.
 */
#include "statistics/scopeselector.h"
#include "statistics/figures.h"
#include "data/levels.h"
#include "data/rights.h"
#include "data/session.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kv::dash {

ScopeSelector::ScopeSelector(const QString &item, bool comparison, QWidget *parent)
    : QWidget(parent), item_(item), comparison_(comparison)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    departButton = new QRadioButton(QStringLiteral("部门"), this);
    personButton = new QRadioButton(QStringLiteral("个人"), this);
    box = new QComboBox(this);
    box->setEditable(false);
    box->setMinimumContentsLength(8);
    box->setAccessibleName(item + QStringLiteral("范围"));
    // The department view is selected, and nothing can be chosen until the rights are read.
    departButton->setChecked(true);
    departButton->setEnabled(false);
    personButton->setEnabled(false);
    lay->addWidget(departButton);
    lay->addWidget(personButton);
    lay->addWidget(box, 1);
    connect(departButton, &QRadioButton::clicked, this, [this] { viewClicked(false); });
    connect(personButton, &QRadioButton::clicked, this, [this] { viewClicked(true); });
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            emit scopeChanged();
    });
}

void ScopeSelector::bind(const Db &db)
{
    db_ = db;
    fill(personButton->isChecked());
}

void ScopeSelector::viewClicked(bool personView)
{
    // The box must be refilled before the signal, since a receiver that asks for filter() reads
    // the box's new text.
    fill(personView);
    emit scopeChanged();
}

void ScopeSelector::fill(bool personView)
{
    const Session &s = session();
    const ItemRights rights = permitFor(db_, item_);
    const int scope = rights.granted ? rights.viewScope : ScopeMissing;
    const Staff staff = readStaff(db_, scope, s.CurrentDepart);
    // The view that comes back may differ from the one asked for, so the buttons below follow
    // scope_.personView.
    scope_ = BindComboBox(scope, personView, staff.departs, staff.persons, staff.departPersons, s.CurrentUserName, comparison_);
    // clear() and addItems() can move the current index; the flag keeps those moves from being
    // announced as a user's choice.
    filling_ = true;
    box->clear();
    box->addItems(scope_.items);
    box->setCurrentIndex(scope_.items.isEmpty() ? -1 : 0);
    box->setToolTip(scope_.items.isEmpty() ? permitRefusedText() : QString());
    filling_ = false;
    (scope_.personView ? personButton : departButton)->setChecked(true);
    personButton->setEnabled(scope_.personEnabled);
    departButton->setEnabled(scope_.departEnabled);
}

BoundQuery ScopeSelector::filter(const QString &column) const
{
    return scopeBoxFilter(scope_, box->currentText(), session().CurrentDepart, column);
}

} // namespace kv::dash

#include "moc_scopeselector.cpp"
