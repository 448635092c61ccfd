/*
 * Keeps notes with attached files as rows of a batch dataset and edits them through a grid. The
 * free functions do the row work and hand failures back as text; FollowUpPage puts the change
 * guard in front of them, settles the grid's open editor first and shows the text. The dataset is
 * made once by makeFollowUpRows() and then opened for a record by loadFollowUpRows(), which
 * supplies the two parameters of its query. Both constructors end in setUp(), which builds the
 * grid and its menu.
 */
#include "quotations/followup/followuppage.h"

#include "data/attachments.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/rules/sample.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "masterdata/phrases/phrases.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("跟进和附加信息");

} // namespace

// The owner is passed as a function, not as a value, so the dataset can be built before the record
// is known.
Dataset *makeFollowUpRows(const Db &db, QObject *parent, OwnerFn owner)
{
    auto *rows = new Dataset(db, QStringLiteral("adodtstPriceattch"), parent);
    rows->setBatch(true);
    rows->setSql(QStringLiteral("select * from priceatch where pricelist_id=:key and category=:category order by id"));
    rows->setUpdateTable(QStringLiteral("priceatch"), {QStringLiteral("id")}, QStringLiteral("id"));
    rules::installAttachmentRules(*rows, std::move(owner));
    return rows;
}

// Both parameters must be set before open(); calling this again with another number or category
// moves the same dataset to other rows.
bool loadFollowUpRows(Dataset &rows, const QString &number, const QString &category, DbError *err)
{
    rows.setParam(QStringLiteral("key"), number);
    rows.setParam(QStringLiteral("category"), category);
    return rows.open(err);
}

bool appendNote(Dataset &rows, const OwnerFn &owner, const QVariantMap &defaults, QString *message)
{
    DbError err;
    // The pending row is settled before anything is appended; if it cannot be posted, no new row
    // is made.
    if (!rows.post(&err)) {
        *message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
        return false;
    }
    const auto o = owner ? owner() : std::nullopt;
    const auto key = o ? rules::attachmentKey(o->kind, o->recordNumber, o->custId) : std::nullopt;
    // An unset owner function, an owner function that returns nothing and an owner without a key
    // all end here, before append(), so no row without a record is started.
    if (!key) {
        *message = QStringLiteral("没有打开的记录，不能增加跟进信息。");
        return false;
    }
    rows.append();
    rows.setValue(QStringLiteral("pricelist_id"), key->pricelistId);
    if (key->category)
        rows.setValue(QStringLiteral("category"), *key->category);
    // The defaults come after the key's fields, so a default for `category` replaces the one the
    // key gave.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        rows.setValue(it.key(), it.value());
    // The new row is left unposted. That is why removeNote() can drop it by cancelling, and why
    // the next appendNote() begins with a post.
    return true;
}

bool removeNote(Dataset &rows, QString *message)
{
    if (!rows.isOpen() || rows.isEmpty()) {
        *message = QStringLiteral("没有数据可以删除。");
        return false;
    }
    // For a row still being inserted, cancelling is the whole removal; going on to remove() would
    // then aim at another row.
    if (rows.state() == DsState::Insert) {
        rows.cancel();
        return true;
    }
    // Here cancelling only gives up the unposted changes; the row itself still exists and is
    // removed below.
    if (rows.state() == DsState::Edit)
        rows.cancel();
    DbError err;
    if (!rows.remove(&err)) {
        *message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
        return false;
    }
    return true;
}

QString chooseAttachment(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("附加文件"), QString(), attachmentFilter());
}

FollowUpPage::FollowUpPage(Dataset *rows, OwnerFn owner, AttachmentOpener opener, QWidget *parent, bool subjectPhrases)
    : QWidget(parent), rows_(rows), owner_(std::move(owner)), opener_(std::move(opener))
{
    // With subjectPhrases false, pickSubject is an empty function, which setUp() reads as "no
    // button" for the subject column.
    setUp({.title = kTitle,
           .columns = {{.field = QStringLiteral("wdate"), .caption = QStringLiteral("日期"), .width = 96},
                       {.field = QStringLiteral("subject"), .caption = QStringLiteral("主题"), .width = 200},
                       {.field = QStringLiteral("checkresult"), .caption = QStringLiteral("跟进说明"), .width = 320},
                       {.field = QStringLiteral("filename"), .caption = QStringLiteral("文件名"), .width = 260, .readOnly = true},
                       {.field = QStringLiteral("filetype"), .caption = QStringLiteral("文件类型"), .width = 70, .readOnly = true}},
           .pickSubject = subjectPhrases ? std::function<void()>([this] { pickSubject(); }) : std::function<void()>()});
}

FollowUpPage::FollowUpPage(Dataset *rows, OwnerFn owner, AttachmentOpener opener, AttachmentColumns columns, QWidget *parent)
    : QWidget(parent), rows_(rows), owner_(std::move(owner)), opener_(std::move(opener))
{
    setUp(std::move(columns));
}

void FollowUpPage::setUp(AttachmentColumns spec)
{
    title_ = spec.title;
    showCaption_ = spec.showCaption;
    defaults_ = spec.defaults;
    setObjectName(QStringLiteral("TabSheet1"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh2"));
    // The handlers are put into the column list before setColumns() receives it. They ignore their
    // argument and work on the dataset's current row; the subject handler holds its own copy of
    // pickSubject because `spec` ends with this method.
    for (forms::LineColumn &c : spec.columns) {
        if (c.field == QLatin1String("subject") && spec.pickSubject)
            c.onButton = [pick = spec.pickSubject](int) { pick(); };
        if (c.field == QLatin1String("filename"))
            c.onButton = [this](int) { chooseFile(); };
    }
    grid_->setColumns(rows_, spec.columns);
    grid_->view()->setAccessibleName(title_);
    grid_->setFooterVisible(false);
    v->addWidget(grid_, 1);

    menu_ = new QMenu(grid_);
    menu_->setObjectName(QStringLiteral("PopupMenu2"));
    addAction_ = menu_->addAction(QStringLiteral("增加一行"));
    addAction_->setObjectName(QStringLiteral("N3"));
    connect(addAction_, &QAction::triggered, this, [this] {
        // Tested when the command runs, not when it is connected, so setNoteWindow() can still
        // redirect it after construction.
        if (noteWindow_)
            noteWindow_(true);
        else
            addNote();
    });
    deleteAction_ = menu_->addAction(QStringLiteral("删除一行"));
    deleteAction_->setObjectName(QStringLiteral("N4"));
    connect(deleteAction_, &QAction::triggered, this, [this] { deleteNote(Ask::No); });
    QAction *show = menu_->addAction(showCaption_);
    show->setObjectName(QStringLiteral("N5"));
    connect(show, &QAction::triggered, this, [this] { openFile(); });
    // Frozen columns are drawn by a view of their own, so the menu and the event filter go on both
    // views; otherwise part of each row would not respond.
    for (QTableView *view : {grid_->view(), grid_->frozenView()}) {
        if (!view)
            continue; // no frozen columns
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &p) { menu_->popup(view->viewport()->mapToGlobal(p)); });
        // Item views receive their mouse events on the viewport, so a filter on the view itself
        // would miss the double-clicks.
        view->viewport()->installEventFilter(this);
    }
}

bool FollowUpPage::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click anywhere on a note opens its file, or its note window.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (noteWindow_)
            noteWindow_(false);
        else
            openFile();
        // Consuming the event keeps the double-click from also reaching the view, where it could
        // start cell editing.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<QString> FollowUpPage::refusal() const
{
    // The page's own flag is asked first, so its message wins when both refuse; with no opener
    // function set, this flag alone decides.
    if (readOnly_)
        return QStringLiteral("当前记录是只读的，不能修改。");
    return opener_.refusal ? opener_.refusal() : std::nullopt;
}

bool FollowUpPage::mayChange()
{
    const auto why = refusal();
    if (why)
        showMessage(this, title_, *why);
    return !why;
}

// To be called once and with a set function: each call adds another "编辑" entry, and that entry
// calls noteWindow_ without testing it.
void FollowUpPage::setNoteWindow(std::function<void(bool append)> open)
{
    noteWindow_ = std::move(open);
    auto *edit = new QAction(QStringLiteral("编辑"), menu_);
    edit->setObjectName(QStringLiteral("N19"));
    connect(edit, &QAction::triggered, this, [this] { noteWindow_(false); });
    menu_->insertAction(deleteAction_, edit);
}

// The command that opens the file is left enabled, so attachments can still be viewed on a
// read-only record.
void FollowUpPage::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    grid_->setReadOnly(readOnly);
    addAction_->setEnabled(!readOnly);
    deleteAction_->setEnabled(!readOnly);
}

bool FollowUpPage::addNote()
{
    if (!mayChange())
        return false;
    // Text still in the cell editor belongs to the present row, so it is committed before
    // appending makes another row current.
    grid_->commitEdit();
    QString message;
    if (!appendNote(*rows_, owner_, defaults_, &message)) {
        showMessage(this, title_, message);
        return false;
    }
    // Puts the cursor on the new note's date, ready for typing; recNo() is used unchanged as the
    // model's row number.
    grid_->view()->setCurrentIndex(grid_->model()->index(rows_->recNo(), grid_->columnIndex(QStringLiteral("wdate"))));
    grid_->view()->setFocus();
    return true;
}

bool FollowUpPage::deleteNote(Ask ask)
{
    if (!mayChange())
        return false;
    // An empty dataset skips the question and goes on to removeNote(), which reports that there is
    // nothing to delete.
    if (ask == Ask::Yes && !rows_->isEmpty() && !askYesNo(this, title_, QStringLiteral("删除一行？")))
        return false;
    // Cancelled rather than committed, because half-typed text need not be stored in a row about
    // to go.
    grid_->cancelEdit();
    QString message;
    if (!removeNote(*rows_, &message)) {
        showMessage(this, title_, message);
        return false;
    }
    return true;
}

void FollowUpPage::chooseFile()
{
    // Refuses before the user has to pick a file; attach() asks again, since it can be called
    // directly and the state may change while the dialog is open.
    if (!mayChange())
        return;
    const QString path = chooseAttachment(this);
    if (!path.isEmpty())
        attach(path);
}

bool FollowUpPage::attach(const QString &path)
{
    if (!mayChange())
        return false;
    grid_->commitEdit();
    // A file needs a row to go to, so an empty dataset gets a note first. addNote() shows its own
    // message on failure, so none is added here.
    if (rows_->isEmpty() && !addNote())
        return false;
    QString message;
    if (!attachFile(*rows_, path, &message)) {
        showMessage(this, title_, message);
        return false;
    }
    return true;
}

TfrmAttach *FollowUpPage::openFile()
{
    // Commits typed text first, so that the row is not opened with an edit still held in the grid.
    grid_->commitEdit();
    return openAttachment(*rows_, opener_);
}

void FollowUpPage::pickSubject()
{
    if (!mayChange() || rows_->isEmpty())
        return;
    auto target = phrases::replacedFieldTarget(rows_, QStringLiteral("subject"));
    // The guard passes on the reason from refusal() instead of using mayChange(), which would show
    // a message itself. It evaluates the state when it is called, so a record locked after the
    // picker opened is noticed.
    target->setGuard([this] { return refusal(); });
    forms::openPicker(QStringLiteral("TfrmScope"), this, target, {{QStringLiteral("category"), QStringLiteral("执行")}});
}

} // namespace kv::quotations

#include "moc_followuppage.cpp"
