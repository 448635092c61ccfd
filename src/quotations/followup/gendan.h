#pragma once
// `TfrmGendan` ("跟单信息输入"): follow-up notes of a contract with a reminder and an attached
// file, one note at a time as a form over the opener's follow-up rows (a batch dataset such as
// followUpRows(), positioned by the opener). "新增" adds a note of the owner (category "合同",
// today, remind set), "删除" deletes the current one, the file button attaches a file at once
// (attachFile). "退出" writes the pending notes in one transaction; a failed write says so and
// keeps the window with every note.
#include "quotations/followup/followuppage.h"

#include <QDialog>
#include <QPointer>

namespace kv::forms {
class Form;
}

namespace kv::quotations {

class TfrmGendan : public ClosingDialog {
    Q_OBJECT
public:
    TfrmGendan(Dataset *rows, OwnerFn owner, AttachmentOpener opener);

    bool addNote();
    bool deleteNote();
    bool attach(const QString &path);
    // Writes the pending notes; false (after the message) keeps the window open.
    bool writeNotes();
    forms::Form *form() const { return form_; }

protected:
    bool writeOnClose() override { return writeNotes(); }

private:
    bool mayChange();
    void commitTyping();
    void chooseFile();

    QPointer<Dataset> rows_;
    OwnerFn owner_;
    AttachmentOpener opener_;
    forms::Form *form_ = nullptr;
};

} // namespace kv::quotations
