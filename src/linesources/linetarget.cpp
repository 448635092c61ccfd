#include "linesources/linetarget.h"

#include "data/engine/dataset.h"
#include "data/rules/catalogue.h"
#include "forms/changeguard.h"
#include "linesources/commoditylines.h"
#include "lists/documentkind.h"

namespace kv::linesources {


std::optional<LineKind> lineKindOf(int documentKind)
{
    const lists::DocumentKind *kind = lists::kindFor(documentKind);
    return kind ? kind->lineKind : std::nullopt;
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

Dataset *LineTarget::header() const { return header_; }

void LineTarget::setHeader(Dataset *header) { header_ = header; }

void LineTarget::setLineRemover(std::function<void()> remover) { remover_ = std::move(remover); }

void LineTarget::removeAllLines()
{
    if (remover_) {
        remover_();
        return;
    }
    if (!lines_ || !lines_->isOpen())
        return;
    Dataset::ControlsDisabled quiet(*lines_);
    if (lines_->state() == DsState::Insert)
        lines_->cancel();
    lines_->first();
    while (!lines_->isEmpty() && lines_->recNo() >= 0)
        if (!lines_->remove())
            break;
}

Dataset *LineTarget::costRow() const { return cost_; }

void LineTarget::setCostRow(Dataset *cost) { cost_ = cost; }

void LineTarget::setSaver(std::function<bool()> saver) { saver_ = std::move(saver); }

bool LineTarget::save() { return saver_ && alive() && saver_(); }

void LineTarget::setWriteQueue(std::function<void(GroupWrite)> queue) { queue_ = std::move(queue); }

bool LineTarget::queueWrite(GroupWrite write)
{
    if (!queue_ || !alive())
        return false;
    queue_(std::move(write));
    return true;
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
    target->setHeader(header);
    return target;
}

namespace {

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
    const lists::DocumentKind *kind = lists::kindFor(documentKind);
    const bool approvalSwitch = kind && settingOn(header->db(), kind->approvalSwitch);
    const bool reviewSwitch = kind && settingOn(header->db(), kind->reviewSwitch);
    const forms::GuardTexts texts = kind ? kind->texts : forms::GuardTexts{};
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
