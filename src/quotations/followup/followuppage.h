#pragma once
// The follow-up tab of a document editor ("跟进和附加信息"): dated notes on the record with a
// file attached to each (`priceatch` rows of the record, keyed by `pricelist_id` and
// `category`). The rows are the editor's own dataset (followUpRows), never a shared one, and
// are keyed to the record whose editor added them. Notes are written with the editor's save;
// an attached file goes to its row at once (attachFile), in its own transaction.
//
//   notes_ = makeFollowUpRows(db, this, [this] { return rules::AttachmentOwner{2, number()}; });
//   loadFollowUpRows(*notes_, number(), "报价");
//   page_ = new FollowUpPage(notes_, owner, {.parent = this, .refusal = …, .status = …}, tabs);
//   page_->addNote(); page_->deleteNote(FollowUpPage::Ask::No); page_->attach(path);
#include "data/engine/db.h"
#include "data/rules/samplerules.h"
#include "forms/linegrid.h"
#include "quotations/followup/attachwindow.h"

#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}
}

namespace kv::quotations {

using OwnerFn = std::function<std::optional<rules::AttachmentOwner>()>;

// A batch dataset over `priceatch` whose rows the attachment rule keys to `owner`.
Dataset *makeFollowUpRows(const Db &db, QObject *parent, OwnerFn owner);
// Reads the follow-up rows of one record (number and category bound).
bool loadFollowUpRows(Dataset &rows, const QString &number, const QString &category, DbError *err = nullptr);

// Appends a note of the owner to `rows` (its number and category, then `defaults`); false with
// the message when there is no owner or the pending row cannot be posted.
bool appendNote(Dataset &rows, const OwnerFn &owner, const QVariantMap &defaults, QString *message);
// Deletes the current note (a new one is dropped); written with the next write of `rows`.
bool removeNote(Dataset &rows, QString *message);
// The open dialog of the attachable types; empty when cancelled.
QString chooseAttachment(QWidget *parent);

// A page of attached rows of another kind (a shipping document's inspection records): its
// title (messages, the grid's name), its columns (the `subject` and `filename` columns get
// their buttons), the values a new row starts with (its category) and the subject button.
struct AttachmentColumns {
    QString title;
    QList<forms::LineColumn> columns;
    QVariantMap defaults;
    std::function<void()> pickSubject; // unset: no subject button
    QString showCaption = QStringLiteral("显示附加信息内容"); // the menu command that opens the file
};

class FollowUpPage : public QWidget {
    Q_OBJECT
public:
    // `subjectPhrases`: the subject column's button opens the phrase dictionary.
    FollowUpPage(Dataset *rows, OwnerFn owner, AttachmentOpener opener, QWidget *parent = nullptr, bool subjectPhrases = true);
    FollowUpPage(Dataset *rows, OwnerFn owner, AttachmentOpener opener, AttachmentColumns columns, QWidget *parent = nullptr);

    enum class Ask { No, Yes };
    // A new note keyed to the owner; false (with a message) while the record may not change.
    bool addNote();
    // Deletes the current note (after "删除一行？" with Ask::Yes); written with the next save.
    bool deleteNote(Ask ask);
    // The open dialog of the file button; attach(path) is the step after it.
    void chooseFile();
    bool attach(const QString &path);
    // Opens the current note's file ("显示附加信息内容"); the window when it is one.
    TfrmAttach *openFile();
    // The subject's phrase dictionary.
    void pickSubject();

    void setReadOnly(bool readOnly);
    // Notes entered in a window of their own (a purchase contract's `TfrmGendan`): "增加一行"
    // calls `open(true)`, "编辑" and a double-click `open(false)`; the file still opens through
    // "显示附加信息内容".
    void setNoteWindow(std::function<void(bool append)> open);
    forms::LineGrid *grid() const { return grid_; }
    QMenu *menu() const { return menu_; }
    Dataset *rows() const { return rows_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(bool)> noteWindow_; // unset: notes are typed in the grid
    std::optional<QString> refusal() const;
    bool mayChange(); // says why not
    void setUp(AttachmentColumns columns);

    Dataset *rows_;
    OwnerFn owner_;
    AttachmentOpener opener_;
    forms::LineGrid *grid_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *addAction_ = nullptr;
    QAction *deleteAction_ = nullptr;
    bool readOnly_ = false;
    QString title_, showCaption_;
    QVariantMap defaults_;
};

} // namespace kv::quotations
