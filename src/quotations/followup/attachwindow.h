#pragma once
// `TfrmAttach` ("附加信息内容"): an attached Word, RTF or Excel file of a follow-up row, opened
// in the desktop's program from a copy of this process (attachmentFolder()). "另存为" writes
// the stored file to a chosen place; "退出" stores an edited copy back into its row — only when
// the copy changed and the opener's record may be changed — and deletes the copy. A failed
// write keeps the window (and the copy) open with a message.
//
// openAttachment() decides by the row's type: the desktop for pictures, archives, mails and
// PDF (ShowAttch), this window for the editable types, a message for any other.
//
//   openAttachment(notes, {.parent = this, .refusal = [this] { return commandRefusal(id); },
//                          .status = [this](const QString &t) { statusBar()->showMessage(t); }});
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::quotations {

// The window's opener: its record's change guard and read-only state (why the record may not
// be changed now, nullopt when it may; unset: never), and its status line.
struct AttachmentOpener {
    QWidget *parent = nullptr;
    std::function<std::optional<QString>()> refusal;
    std::function<void(const QString &)> status;
    bool mayChange() const { return refusal && !refusal(); }
};

// A dialog that writes its rows when it closes: a failed write (writeOnClose() false, after
// its message) keeps the window open with everything in it.
class ClosingDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    virtual bool writeOnClose() = 0;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool written_ = false;
};

class TfrmAttach : public ClosingDialog {
    Q_OBJECT
public:
    // Writes the copy of the current row's file and opens it; `attachments` stays positioned
    // on that row while the window is open (it is modal).
    TfrmAttach(Dataset &attachments, AttachmentOpener opener);
    ~TfrmAttach() override;

    // The copy in the desktop's program; empty when none was written ("不能显示附加信息。").
    QString copyPath() const { return copy_; }
    // "另存为" without its dialog: the stored file to `path`, the type's extension added when
    // missing. False with a message when it cannot be written.
    bool saveAs(const QString &path);

protected:
    // The closing step: stores a changed copy back; false keeps the window open.
    bool writeOnClose() override;

private:
    void chooseSaveAs();
    void say(const QString &text) const;

    QPointer<Dataset> attachments_;
    AttachmentOpener opener_;
    QString type_, copy_;
};

// Opens the attachment of the current row of `attachments` as its type says. The attachment
// window is shown modal to its opener (not blocking) and returned; nullptr otherwise.
TfrmAttach *openAttachment(Dataset &attachments, const AttachmentOpener &opener);

} // namespace kv::quotations
