#pragma once
// Small pieces that the shipping windows share: a titled group around a form's widget, and
// the document module's rule context (an empty one before the module exists).
#include "data/documentdata.h"
#include "data/rules/rulecontext.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace kv::shipping {

inline QGroupBox *groupBox(const QString &title, QWidget *content, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(6, 4, 6, 4);
    v->addWidget(content);
    return box;
}

inline const rules::RuleContext &documentRules()
{
    static const rules::RuleContext none;
    return dtmdlDocument ? dtmdlDocument->rules() : none;
}

} // namespace kv::shipping
