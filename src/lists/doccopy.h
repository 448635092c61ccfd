#pragma once
// The copy dialog `TfrmDoc_copy` ("资料转抄") and the copy command of the editors.
//
// The dialog shows the record's number and an edit for the new one, with the kind's captions
// ("原报价单号"/"新报价单号" …). With automatic numbering on it proposes the kind's next number
// once, into an empty edit; an unused proposal goes back when the dialog closes. "确定" copies
// the record in one transaction (data/copyrecord.h) with the progress window over the lines,
// says "转抄成功" and closes; a taken, too wide or refused number keeps it open with the
// kind's message. The kind comes from the editor that opens it, never from `ModuleCode`.
//
// The editors' command (runCopyCommand) checks the editor's rights snapshot — the modify
// right and the right to make new records —, settles unsaved changes ("资料已修改，是否保存？"),
// shows the dialog and returns the copy's number, which the editor then loads through its
// own load.
#include "data/copyrecord.h"
#include "data/engine/db.h"
#include "data/oneproposal.h"

#include <QDate>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {
class ProgressSink;
namespace forms { class EditorBase; }
}

namespace kv::lists {

class TfrmDoc_copy : public QDialog {
    Q_OBJECT
public:
    // Copies record `source` of the kind of `moduleCode`; `modifyScope` is the copier's.
    TfrmDoc_copy(const Db &db, int moduleCode, const QString &source, const QString &modifyScope, QWidget *parent = nullptr);

    void setToday(const QDate &day) { today_ = day; }
    // Where the copy reports its lines (default: the shared progress window).
    void setProgress(ProgressSink *progress) { progress_ = progress; }
    // The copy's number after "确定" copied; nullopt until then.
    std::optional<QString> copiedNumber() const { return copied_; }

    QLabel *sourceLabel = nullptr;   // "原报价单号" …
    QLineEdit *sourceEdit = nullptr; // the record's number, read-only
    QLabel *numberLabel = nullptr;   // "新报价单号" …
    QLineEdit *numberEdit = nullptr; // the new number
    QPushButton *okButton = nullptr;     // "确定"
    QPushButton *cancelButton = nullptr; // "放弃"

    // "确定" (Button1Click).
    void copy();
    // The first activation proposes the number (FormActivate).
    void FormActivate();
    // Closing without a copy under the proposal gives its number back.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void message(const QString &text);
    QDate today() const { return today_.isValid() ? today_ : QDate::currentDate(); }

    Db db_;
    int moduleCode_;
    QString source_;
    QString scope_;
    copying::CopyRule rule_;
    QDate today_;
    ProgressSink *progress_ = nullptr;
    numbering::OneProposal proposal_;
    std::optional<QString> copied_;
    bool shown_ = false;
};

// The copy command of an editor showing record `source` of the kind of `moduleCode`: its rights
// snapshot, its unsaved changes, the dialog. The copy's number, or nullopt when nothing was
// copied (refused, given up).
std::optional<QString> runCopyCommand(forms::EditorBase &editor, int moduleCode, const QString &source);

} // namespace kv::lists
