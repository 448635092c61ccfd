#pragma once
// The editor of a document kind: what the kind's declaration answers for every editor of a
// document — the approval switch, the approver flag, the change guard's texts, the rule of
// each command and the read-only state by approval — written once here.
//
//   class TfrmPriceEdit : public lists::DocumentEditor {
//       const lists::DocumentKind &documentKind() const override { return kind_; }
//   };
#include "data/engine/dataset.h"
#include "forms/editorbase.h"
#include "lists/documentkind.h"

namespace kv::lists {

struct EditorAccess; // makes editor windows (editoropen.h)

class DocumentEditor : public forms::EditorBase {
    Q_OBJECT
public:
    using forms::EditorBase::EditorBase;

    // The kind whose declaration answers the checks (the loaded record's kind).
    virtual const DocumentKind &documentKind() const = 0;
    // A switch of the settings row `yuqi`; false for an empty name or a row not read.
    static bool settingOn(const QString &field);

protected:
    bool approvalSwitch() const override { return settingOn(documentKind().approvalSwitch); }
    bool mayApprove() const override;
    forms::GuardTexts guardTexts() const override { return documentKind().texts; }
    std::optional<forms::CommandRule> commandRule(int id) const override { return documentKind().ruleOf(id); }
    // "当前报价单是只读的，不能修改。"
    QString readOnlyText() const override;
    bool decideReadOnly() const override { return approvalStateNow().readOnly; }
};

} // namespace kv::lists
