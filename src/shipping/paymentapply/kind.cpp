// Payment applications (81): rows of `paymentapply`.
#include "shipping/paymentapply/kind.h"

#include "data/databusiness.h"
#include "shipping/paymentapply/paymentapplyedit.h"
#include "shipping/warehouse/warehouseprint.h"

namespace kv::shipping {

namespace {

using C = PaymentApplyCommand;

// Fills one DocumentKind with what sets payment applications apart: record and numbering, loading,
// approval, command rules and printing. The lambdas stored in it capture nothing, so they stay
// valid after this function returns.
lists::DocumentKind makePaymentApplicationKind()
{
    lists::DocumentKind k;
    k.moduleCode = 81;
    k.rightsItem = k.title = QStringLiteral("用款单");
    k.record.rule = QStringLiteral("用款单编码规则");
    k.record.proposes = true;
    k.record.table = QStringLiteral("paymentapply");
    k.record.keyColumn = QStringLiteral("bianhao");
    // A new record starts with today's date and as not approved.
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("wdate", d.today());
        d.text("zt", "未审批");
        d.seq();
    };
    // Loads the single row whose bianhao equals the key, the same table and key column as the
    // record above.
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlDocument.adodtstPaymentApplyEdit"), QStringLiteral("paymentapply"), QStringLiteral("bianhao"), key)};
    };
    k.editorLoads = true;
    k.editor = [](const lists::RecordRequest &r) { TfrmPaymentApply::open(r); };
    k.readOnlyCaption = QStringLiteral("用款单(只读)");
    k.editableCaption = QStringLiteral("用款单");

    k.approvalSwitch = QStringLiteral("fksp");
    k.approverFlag = Right::fksp;
    // Shared by the modify text and the change rule, so both refuse with the same words.
    const QString approved = QStringLiteral("该用款单已审批过，不能修改。");
    k.texts.approvedModify = approved;
    k.texts.approvedDelete = QStringLiteral("该用款单已审批过，不能删除。");
    k.texts.noRight = QStringLiteral("您没有修改数据的权限。");
    k.texts.otherDepart = QStringLiteral("您没有修改本单数据的权限。");
    k.texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    // An approved application reads only for everybody; deleting asks the modify right alone.
    const forms::CommandRule change{forms::ApprovalCheck::Always, approved, forms::RightsCheck::Scope};
    // Tests neither approval nor rights.
    const forms::CommandRule free{forms::ApprovalCheck::None, {}, forms::RightsCheck::None};
    // Entries are keyed by the command's number. Withdraw must stay free of the approval check,
    // since it has to work on an approved row, which that check refuses. Review follows the same
    // rule as Save.
    k.commandRules = {
        {int(C::Save), change},
        {int(C::PickPayee), change},
        {int(C::Delete), {forms::ApprovalCheck::Always, k.texts.approvedDelete, forms::RightsCheck::Right}},
        {int(C::Review), change},
        {int(C::UndoReview), free},
        {int(C::Approve), free},
        {int(C::Withdraw), free},
        {int(C::Print), free},
        {int(C::Preview), free},
        {int(C::Design), free},
        {int(C::Close), free},
    };

    k.print.caption = QStringLiteral("打印用款单:");
    k.print.data = lists::PrintData::Own;
    k.print.templates = {{.layout = lists::TemplateRow::AnyLayout, .file = QStringLiteral("paymentapply.xml")}};
    // The connection is fetched when a print runs, not when the kind is built, so dtmdlBusiness
    // must exist by then.
    k.print.fill = [](const lists::PrintRequest &r, lists::ReportLinks *links, QString *error) {
        return PrintPaymentApply(dtmdlBusiness->connection(), r, links, error);
    };
    return k;
}

} // namespace

const lists::DocumentKind &paymentApplicationSpec()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const lists::DocumentKind k = makePaymentApplicationKind();
    return k;
}

// Returns a copy, which a caller can change without touching the shared one.
lists::DocumentKind paymentApplicationKind() { return paymentApplicationSpec(); }

} // namespace kv::shipping
