/*
 * Answers an editor's approval and read-only questions from its kind's declaration and the shared
 * settings row.
 */
#include "lists/documenteditor.h"

#include "data/documentdata.h"
#include "data/logincontext.h"

namespace kv::lists {

bool DocumentEditor::settingOn(const QString &field)
{
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    return !field.isEmpty() && y && y->isOpen() && !y->isEmpty() && y->hasField(field) && y->flag(field);
}

bool DocumentEditor::mayApprove() const
{
    // A kind that declares no approver flag can be approved by nobody, whatever rights the person
    // holds.
    const auto flag = documentKind().approverFlag;
    return flag && hasRight(*flag);
}

QString DocumentEditor::readOnlyText() const
{
    return QStringLiteral("当前%1是只读的，不能修改。").arg(documentKind().title);
}

} // namespace kv::lists

#include "moc_documenteditor.cpp"
