// Receipts and payments (14): rows of `sfmx`, entered in the register without a number.
#include "shipping/payment/kind.h"

#include "forms/messages.h"
#include "shipping/payment/paymentedit.h"

namespace kv::shipping {

namespace {

lists::DocumentKind makePaymentKind()
{
    lists::DocumentKind k;
    k.moduleCode = 14;
    k.rightsItem = k.title = QStringLiteral("收付款登记");
    // New and Edit open the register, which reads its own row (a new one, or the page's row
    // by its id) after an open register has settled its edits.
    k.editorLoads = true;
    k.editor = [](const lists::RecordRequest &r) { TfrmPayment::openFromPage(r); };
    k.newWithoutNumber = [](const lists::RecordRequest &r) {
        if (lists::openRecordView(lists::RecordView::Editor, r))
            return true;
        showMessage(r.parent, QStringLiteral("操作提示"), lists::noEditorText());
        return false;
    };
    // The access test of "新增", "删除" and the kind change, from every opener: the modify
    // right and scope of the opener's rights against the row.
    const forms::CommandRule access{forms::ApprovalCheck::None, {}, forms::RightsCheck::Scope};
    for (PaymentCommand c : {PaymentCommand::AddRow, PaymentCommand::DeleteRow, PaymentCommand::KindChange})
        k.commandRules.insert(int(c), access);
    for (PaymentCommand c : {PaymentCommand::Save, PaymentCommand::Unlock, PaymentCommand::PickInvoice, PaymentCommand::PickParty})
        k.commandRules.insert(int(c), {forms::ApprovalCheck::None, {}, forms::RightsCheck::None});
    return k;
}

} // namespace

const lists::DocumentKind &paymentKind()
{
    static const lists::DocumentKind k = makePaymentKind();
    return k;
}

} // namespace kv::shipping
