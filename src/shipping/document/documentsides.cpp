// The side windows of TfrmDocument1: marks, size names, quota data, the custom packing list of
// a line and the line window, each over the editor's own rows.
#include "shipping/document/documentedit.h"

#include "data/engine/dataset.h"
#include "data/logincontext.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "shipping/document/comedit.h"
#include "shipping/document/sidelogic.h"
#include "shipping/document/sidewindows.h"

#include <QTabWidget>

namespace kv::shipping {

// Gives each side window one bundle of the editor's own datasets, document number and a refusal
// check, so that all of them work on the same rows. The openers that commit the grid's cell edit
// do so before they look at the rows. Marks, size names and the packing list run modally and then
// reactivate the editor; the quota window stays open beside it, and the line window can do either.
DocumentSides TfrmDocument1::sides(Command command)
{
    DocumentSides s;
    s.editor = this;
    s.header = document_;
    s.lines = lines_;
    s.quota = quota_;
    s.number = number();
    // Evaluated at each call, so a window already open gets the present answer; the read-only text
    // comes before the command's own refusal. The number above is fixed when the bundle is made.
    s.refusal = [this, command]() -> std::optional<QString> {
        if (isReadOnly())
            return readOnlyText();
        return commandRefusal(int(command));
    };
    return s;
}

void TfrmDocument1::showMarks()
{
    grid_->commitEdit();
    TfrmMark window(sides(Command::Marks));
    window.exec();
    activate();
}

void TfrmDocument1::showSizeNames()
{
    grid_->commitEdit();
    // What is pending is written first; a failed save opens nothing.
    if (isDirty() && !SaveData())
        return;
    TfrmSizeSet1 window(sides(Command::SizeNames));
    window.exec();
    activate();
}

void TfrmDocument1::showQuota()
{
    if (!quota_ || !quota_->isOpen()) {
        showMessage(this, messageTitle(), QStringLiteral("MID资料没有读出，请重新打开单证。"));
        return;
    }
    // Asked before showFor, which would make the answer true. Only a new window is connected;
    // otherwise each further opening would add another handler.
    const bool made = !TfrmQuota::of(this);
    TfrmQuota *window = TfrmQuota::showFor(sides(Command::Quota));
    if (made)
        connect(this, &forms::EditorBase::readOnlyChanged, window, [window](bool readOnly) {
            for (forms::Form *f : window->forms())
                f->setReadOnly(readOnly);
        });
}

void TfrmDocument1::showPackingList()
{
    grid_->commitEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有商品资料可以显示。"));
        return;
    }
    // Headed by the document's own company.
    TfrmPkDetail window(sides(Command::PackingList), document_->str(QStringLiteral("company_id")));
    window.exec();
    activate();
}

// True while a shared line window exists for this editor; it does not tell whether a line was
// saved.
bool TfrmDocument1::LineEditSaved() const { return TfrmComEdit::of(this) != nullptr; }

void TfrmDocument1::showLineWindow(bool modal)
{
    grid_->commitEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有商品资料可以显示。"));
        return;
    }
    quotations::LineWindowHost host{
        .editor = this,
        .lines = lines_,
        .refusal = sides(Command::LineEditor).refusal,
        .addLine =
            [this] {
                // The line is added where the lines show.
                if (pages_)
                    pages_->setCurrentIndex(1);
                runCommand(int(Command::AddLine));
            },
        .pickHsCode = [this] { pickHsCode(); },
    };
    const QStringList hidden = documentLineHiddenFields(rights().price, hasRight(Right::xiaoshou), hasRight(Right::showjhamt));
    // An existing shared window wins over a modal request: showLineWindow(true) with one open
    // shows that one and returns, so two line windows never edit the same rows from here.
    if (!modal || LineEditSaved()) {
        TfrmComEdit::showShared(host, hidden);
        return;
    }
    TfrmComEdit window(host, hidden);
    window.exec();
    activate();
}

} // namespace kv::shipping
