#include "linesources/linetarget.h"

#include "data/engine/dataset.h"
#include "data/rules/catalogue.h"
#include "forms/changeguard.h"
#include "linesources/commoditylines.h"

namespace kv::linesources {

namespace {
using namespace rules::DocKind;
} // namespace

std::optional<LineKind> lineKindOf(int documentKind)
{
    if (rules::isQuotationKind(documentKind))
        return LineKind::Quotation;
    if (rules::isContractKind(documentKind))
        return LineKind::Contract;
    if (rules::isShippingKind(documentKind))
        return LineKind::Shipping;
    if (documentKind == Sample)
        return LineKind::Sample;
    return std::nullopt;
}

QString documentKeyField(LineKind kind)
{
    switch (kind) {
    case LineKind::Quotation: return QStringLiteral("pricelist_id");
    case LineKind::Contract: return QStringLiteral("cntr_id");
    case LineKind::Shipping: return QStringLiteral("invoice_id");
    case LineKind::Sample: return QStringLiteral("bianhao");
    }
    return {};
}

LineTarget::LineTarget(int documentKind, Dataset *lines, DocumentFn document)
    : documentKind_(documentKind),
      kind_(lineKindOf(documentKind).value_or(LineKind::Contract)),
      lines_(lines),
      document_(std::move(document))
{
}

Dataset *LineTarget::lines() const { return lines_; }

LineTarget::Document LineTarget::document() const { return document_ ? document_() : Document{}; }

bool LineTarget::approved() const { return document().state.trimmed() == forms::kApproved; }

bool LineTarget::reviewed() const { return document().state.trimmed() == kReviewed; }

void LineTarget::setOwner(QObject *owner)
{
    owner_ = owner;
    owned_ = owner != nullptr;
}

bool LineTarget::alive() const
{
    return lineKindOf(documentKind_) && lines_ && lines_->isOpen() && (!owned_ || owner_);
}

std::optional<QString> LineTarget::refusal() const
{
    if (kind_ == LineKind::Contract && approved())
        return approvedContractText();
    return forms::PickTarget::refusal();
}

bool LineTarget::pick(const forms::PickRow &row, QString *message)
{
    const ExportOutcome out = exportToCurrentLine(*this, commodityOf(row));
    if (message)
        *message = out.message;
    return out.lines > 0;
}

LineTargetPtr headerLineTarget(int documentKind, Dataset *header, Dataset *lines)
{
    const QString keyField = documentKeyField(lineKindOf(documentKind).value_or(LineKind::Contract));
    QPointer<Dataset> h(header);
    auto target = std::make_shared<LineTarget>(documentKind, lines, [h, keyField]() {
        LineTarget::Document d;
        if (!h || !h->isOpen() || h->recNo() < 0)
            return d;
        d.key = h->str(keyField);
        d.partner = h->str(QStringLiteral("cust_id"));
        d.currency = h->str(QStringLiteral("curency"));
        d.state = h->str(QStringLiteral("zt"));
        return d;
    });
    return target;
}

namespace {

// The approval switch of a kind in `yuqi` (none for orders and samples).
QString approvalSwitchColumn(int kind)
{
    switch (kind) {
    case Quotation: return QStringLiteral("bjsp");
    case Inquiry: return QStringLiteral("xjsp");
    case ExportContract:
    case Proforma: return QStringLiteral("sp");
    case PurchaseContract: return QStringLiteral("ghsp");
    case ImportContract: return QStringLiteral("jksp");
    case SalesContract: return QStringLiteral("xssp");
    case ProcessingContract: return QStringLiteral("wtsp");
    default: return {};
    }
}

bool settingOn(const Db &db, const QString &column)
{
    if (column.isEmpty())
        return false;
    const auto row = db.firstRow(QStringLiteral("select * from yuqi"));
    return row && row->value(column.toLower()).toBool();
}

} // namespace

std::function<std::optional<QString>()> rightsGuard(int documentKind, Dataset *header, const ItemRights &rights)
{
    if (!header)
        return [] { return std::optional<QString>(QStringLiteral("单据没有打开，不能修改。")); };
    const bool approvalSwitch = settingOn(header->db(), approvalSwitchColumn(documentKind));
    const bool shipping = rules::isShippingKind(documentKind);
    const bool reviewSwitch = shipping && settingOn(header->db(), QStringLiteral("dzsp"));
    forms::GuardTexts texts;
    if (shipping)
        texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    QPointer<Dataset> h(header);
    return [h, rights, approvalSwitch, reviewSwitch, texts]() -> std::optional<QString> {
        if (!h || !h->isOpen() || h->recNo() < 0)
            return QStringLiteral("单据没有打开，不能修改。");
        const forms::RecordFacts facts = forms::RecordFacts::of(*h);
        if (reviewSwitch && facts.zt.trimmed() == kReviewed)
            return QStringLiteral("该单证已审核，不能修改");
        return forms::changeRefusal(forms::GuardContext::current(rights, approvalSwitch), facts,
                                    forms::GuardAction::Modify, texts);
    };
}

} // namespace kv::linesources
