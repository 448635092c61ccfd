/*
 * Edits a letter whose header lies in a shared dataset and whose rich text is stored apart, found
 * by number and category. A LetterSetup decides the kind of letter, its fields and how it prints.
 * Loading goes header first, then loadBody, since the text is looked up by the number the header
 * holds. loadedNumber_ and bodyStored_ remember what storage has, and recordWrites compares
 * against them to decide whether the text joins a save. Printing and template design both pass
 * through runOutput, while the file commands exchange only the text.
 */
#include "printing/letter/letteredit.h"

#include "data/documentdata.h"
#include "forms/dosmove.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "lists/editoropen.h"
#include "lists/recordcommands.h"
#include "platform/rtf/richtexteditor.h"
#include "printing/letter/letterlogic.h"
#include "printing/letter/letterruler.h"
#include "printing/reportoutput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QMenuBar>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QRadioButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::printing {

namespace {

using C = LetterCommand;

// The typing attributes of a letter without text: "宋体" at 9 points.
void setNewLetterFont(rtf::RichTextEditor *body)
{
    // The typing format and the two boxes are set separately, so that the bar shows the font the
    // next typed character gets.
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("宋体")});
    f.setFontPointSize(9);
    body->textEdit()->setCurrentCharFormat(f);
    body->fontBox()->setCurrentText(QStringLiteral("宋体"));
    body->sizeBox()->setCurrentText(QStringLiteral("9"));
}

} // namespace

LetterEditor::LetterEditor(const LetterSetup &setup, QWidget *parent, Dataset *list)
    : DocumentEditor(setup.kind->rightsItem, parent), setup_(setup)
{
    setObjectName(setup_.objectName);
    setWindowTitle(setup_.title);
    // Modeless and above the main window.
    setWindowFlag(Qt::Tool, parent != nullptr);
    setList(list, setup_.keyField);
    // Stays null when the document data module does not exist; number() allows for that and
    // returns an empty string. The dataset is borrowed from the module, not owned here.
    header_ = dtmdlDocument ? dtmdlDocument->dataset(setup_.datasetName) : nullptr;
    setMaster(header_, setup_.kind->title);
    setCloseMode(CloseMode::Save);
    takeRights();
}

// Gives an empty string when there is no header, it is closed or it has no row, so callers can
// test one value for "no letter". The number is read live: after an unsaved change of the key
// field it differs from loadedNumber_.
QString LetterEditor::number() const
{
    return header_ && header_->isOpen() && !header_->isEmpty() ? header_->str(setup_.keyField).trimmed() : QString();
}

// ---- building ---------------------------------------------------------------------------------------

void LetterEditor::build()
{
    // The text editor comes first because the menus, the ruler and the tab order all refer to it.
    // buildMenus must in turn run before buildFormatBar, which reuses the menu actions.
    body_ = new rtf::RichTextEditor(this);
    body_->setObjectName(QStringLiteral("RichEdit1"));
    body_->setEditingWindowEnabled(false); // the window is the larger editor already
    body_->textEdit()->setAccessibleName(setup_.kind->title + QStringLiteral("正文"));
    body_->textEdit()->document()->setDocumentMargin(kLetterTextInset);
    buildMenus();

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    form_ = new forms::Form(header_, this);
    QWidget *fields = form_->build(setup_.fields(this), setup_.fieldColumns, central);
    fields->setObjectName(QStringLiteral("Panel1"));
    DosMove::install(fields);
    v->addWidget(fields);
    v->addWidget(buildFormatBar(central));
    ruler_ = new LetterRuler(body_->textEdit(), central);
    v->addWidget(ruler_);
    // The stretch factor gives the text all spare height; header, bar and ruler keep theirs.
    v->addWidget(body_, 1);
    setCentralWidget(central);
    // Keyboard order: the header, then the text.
    if (const QList<QWidget *> controls = form_->controls(); !controls.isEmpty())
        setTabOrder(controls.last(), body_->textEdit());

    position_ = new QLabel(statusBar());
    position_->setObjectName(QStringLiteral("StatusPanel0"));
    modified_ = new QLabel(statusBar());
    modified_->setObjectName(QStringLiteral("StatusPanel1"));
    modified_->setMinimumWidth(60);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(position_);
    statusBar()->addWidget(modified_);
    // Undo, Cut, Copy and Paste depend on the undo stack, the selection and the clipboard, so a
    // change in any of these re-evaluates the commands. The clipboard can also change from another
    // program.
    QTextEdit *edit = body_->textEdit();
    connect(edit, &QTextEdit::cursorPositionChanged, this, &LetterEditor::followCursor);
    connect(edit, &QTextEdit::selectionChanged, this, &LetterEditor::refreshCommands);
    connect(edit, &QTextEdit::undoAvailable, this, &LetterEditor::refreshCommands);
    connect(edit->document(), &QTextDocument::modificationChanged, this, &LetterEditor::followCursor);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &LetterEditor::refreshCommands);
    // Files dropped on the text or the window are loaded, not inserted as links.
    setAcceptDrops(true);
    // Drops on the text arrive at the viewport, not at the QTextEdit itself, so the filter has to
    // sit there to act before the editor inserts a link.
    edit->viewport()->installEventFilter(this);
    // Must follow the creation of the ruler and the status labels: loadBody moves the ruler and,
    // through followCursor, writes to the labels.
    loadBody();
    refreshState();
    resize(820, 640);
}

void LetterEditor::buildMenus()
{
    using forms::CommandUse;
    QTextEdit *edit = body_->textEdit();
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("File1"));
    addCommands(file, {
        {.id = int(C::Delete), .caption = QStringLiteral("删除(&D)"), .toolTip = QStringLiteral("删除当前传真"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+D")), .run = [this] { deleteLetter(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Design), .caption = QStringLiteral("修改模版(&M)"), .toolTip = QStringLiteral("修改传真模版"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+M")), .run = [this] { designTemplate(); }, .use = CommandUse::Always, .guarded = false},
        // The change check says why a letter may not be saved (the right, the scope) before
        // the read-only state would.
        {.id = int(C::Save), .caption = QStringLiteral("保存(&S)"), .toolTip = QStringLiteral("保存"), .shortcut = QKeySequence(QStringLiteral("Ctrl+S")),
         .run = [this] {
             if (guardCommand(int(C::Save)))
                 save();
         }, .use = CommandUse::Always, .guarded = false, .separatorBefore = true},
        {.id = int(C::SaveAs), .caption = QStringLiteral("另存为(&A)"), .run = [this] { saveAs(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Print), .caption = QStringLiteral("打印(&P)"), .toolTip = QStringLiteral("打印"), .shortcut = QKeySequence(QStringLiteral("Ctrl+P")),
         .run = [this] { print(); }, .use = CommandUse::Always, .guarded = false, .separatorBefore = true},
        {.id = int(C::Close), .caption = QStringLiteral("退出(&X)"), .shortcut = QKeySequence(QStringLiteral("Alt+X")), .run = [this] { close(); },
         .use = CommandUse::Always, .guarded = false, .separatorBefore = true},
    });
    QMenu *editMenu = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    editMenu->setObjectName(QStringLiteral("Edit1"));
    // Shared by Cut and Copy. Copy is not tied to the writable state, so text can still be copied
    // out of a read-only letter.
    const auto selected = [edit] { return edit->textCursor().hasSelection(); };
    addCommands(editMenu, {
        {.id = int(C::Undo), .caption = QStringLiteral("撤消(&U)"), .shortcut = QKeySequence::Undo, .run = [edit] { edit->undo(); },
         .use = CommandUse::Writable, .guarded = false, .when = [edit] { return edit->document()->isUndoAvailable(); }},
        {.id = int(C::Cut), .caption = QStringLiteral("剪切(&T)"), .shortcut = QKeySequence::Cut, .run = [edit] { edit->cut(); },
         .use = CommandUse::Writable, .guarded = false, .separatorBefore = true, .when = selected},
        {.id = int(C::Copy), .caption = QStringLiteral("复制(&C)"), .shortcut = QKeySequence::Copy, .run = [edit] { edit->copy(); },
         .use = CommandUse::Always, .guarded = false, .when = selected},
        {.id = int(C::Paste), .caption = QStringLiteral("粘贴(&P)"), .shortcut = QKeySequence::Paste, .run = [edit] { edit->paste(); },
         .use = CommandUse::Writable, .guarded = false, .when = [edit] { return edit->canPaste(); }},
        {.id = int(C::Font), .caption = QStringLiteral("字体(&F)"), .run = [this, edit] {
             bool ok = false;
             const QFont f = QFontDialog::getFont(&ok, edit->currentFont(), this, QStringLiteral("字体"));
             if (ok) {
                 // The chosen font goes to the selected text and to the editor's current format.
                 // Without a selection only the second matters: it applies to what is typed next.
                 QTextCharFormat fmt;
                 fmt.setFont(f);
                 QTextCursor c = edit->textCursor();
                 c.mergeCharFormat(fmt);
                 edit->mergeCurrentCharFormat(fmt);
             }
         }, .use = CommandUse::Writable, .guarded = false, .separatorBefore = true},
    });
    // The partner picker of "TO:" (a button of the header).
    addCommands(nullptr, {{.id = int(C::PickPartner), .caption = QStringLiteral("选择客户"), .run = [this] { pickPartner(); }, .guarded = false}});
    // Every action's hint shows in the status bar while the mouse rests on it.
    for (QAction *a : file->actions() + editMenu->actions())
        if (!a->isSeparator())
            a->setStatusTip(a->toolTip());
}

QWidget *LetterEditor::buildFormatBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // The buttons are the menu's own QAction objects, so text, shortcut and enabled state stay the
    // same in both places.
    for (C c : {C::Delete, C::Design, C::Save, C::Print})
        bar->addAction(commandAction(int(c)));
    bar->addSeparator();
    for (C c : {C::Cut, C::Copy, C::Paste, C::Undo})
        bar->addAction(commandAction(int(c)));
    // Without this option both button pointers stay null, which fullPrint() reads as full print
    // and setFullPrint() ignores.
    if (setup_.fullOrOverlay) {
        bar->addSeparator();
        fullButton_ = new QRadioButton(QStringLiteral("全打"), bar);
        fullButton_->setObjectName(QStringLiteral("RadioButton1"));
        fullButton_->setChecked(true);
        overlayButton_ = new QRadioButton(QStringLiteral("套打"), bar);
        overlayButton_->setObjectName(QStringLiteral("RadioButton2"));
        bar->addWidget(fullButton_);
        bar->addWidget(overlayButton_);
    }
    // The format bar of the text: font, size, styles, alignment, bullets.
    auto *host = new QWidget(parent);
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    return host;
}

void LetterEditor::followCursor()
{
    // The labels exist only after build().
    if (!position_)
        return;
    const QTextCursor c = body_->textEdit()->textCursor();
    QTextCursor start = c;
    start.setPosition(c.selectionStart());
    const int line = start.blockNumber() + 1;
    const int column = start.positionInBlock() + 1;
    position_->setText(QString::asprintf("行: %3d   列: %3d", line, column));
    modified_->setText(body_->isModified() ? QStringLiteral("已修改") : QString());
}

// ---- the record ---------------------------------------------------------------------------------------

bool LetterEditor::loadHeader(const LetterSetup &setup, QWidget *parent, const QString &key)
{
    // Static, so a letter can be loaded without an editor instance: the fax opener passes its
    // caller's window as parent, loadRecord passes this one. The kind's loads(key) names what to
    // read.
    return lists::loadRecordOrSay(parent, setup.title, setup.kind->title, key, setup.kind->loads(key), nullptr, {},
                                  dtmdlDocument ? dtmdlDocument->dataset(setup.datasetName) : nullptr);
}

bool LetterEditor::loadRecord(const QString &key) { return loadHeader(setup_, this, key); }

bool LetterEditor::showRecord(const QString &key)
{
    // A failed load returns before the form or the text is touched.
    if (!loadRecord(key))
        return false;
    form_->refresh();
    loadBody();
    refreshState();
    return true;
}

// Replaces the text with the stored one for the header's current number and resets what counts as
// stored. The header must already be loaded, since both the number and the database come from it.
void LetterEditor::loadBody()
{
    loadedNumber_ = number();
    bodyStored_ = false;
    QByteArray stored;
    DbError err;
    if (!readLetterBody(header_->db(), loadedNumber_, setup_.category, &stored, &err)) {
        // Nothing of another letter stays: the editor is empty and says why.
        body_->clear();
        showMessage(this, messageTitle(), err.message);
    } else {
        // An empty stored text counts as not stored, so the next save writes the text even if
        // nobody has typed.
        bodyStored_ = !stored.isEmpty();
        const rtf::ReadResult r = body_->setRtf(stored);
        if (!r.ok)
            showMessage(this, messageTitle(), r.message());
    }
    body_->textEdit()->moveCursor(QTextCursor::Start);
    // Only a letter without text gets the default font; stored text keeps its own formatting.
    if (body_->isEmpty())
        setNewLetterFont(body_);
    // Comes after filling the text and setting the font, so that loading by itself does not make
    // the letter look changed.
    body_->setModified(false);
    ruler_->follow();
    followCursor();
}

bool LetterEditor::isDirty() const
{
    // body_ is null until build(), and the base class may ask earlier. The text has its own flag
    // because the header dataset knows nothing of it.
    return EditorBase::isDirty() || (body_ && body_->isModified());
}

QList<GroupWrite> LetterEditor::recordWrites()
{
    QList<GroupWrite> writes = EditorBase::recordWrites();
    // Letter case is ignored: going from "f1" to "F1" is no rename, going from "F1" to "F2" is.
    const bool renamed = number().compare(loadedNumber_, Qt::CaseInsensitive) != 0;
    // The text is written when it changed, when nothing is stored yet, or when the number changed,
    // since the stored text is found by number. An untouched text under an unchanged number is
    // left alone.
    if (body_->isModified() || !bodyStored_ || renamed) {
        const QByteArray text = body_->rtf();
        const QString old = loadedNumber_;
        const Db db = header_->db();
        // The text and old number are copied now, but number() is evaluated when the write runs,
        // so the text goes under the number the header holds then. For a letter renamed from F1 to
        // F2, writeLetterBody receives old F1 and new F2.
        writes.append({QStringLiteral("正文"), [this, db, old, text](DbError *e) {
            return writeLetterBody(db, old, number(), setup_.category, text, e);
        }});
    }
    return writes;
}

void LetterEditor::afterSave()
{
    // The saved state becomes the new base for comparison; otherwise the next save would see the
    // same rename and write the text again.
    loadedNumber_ = number();
    bodyStored_ = true;
    body_->setModified(false);
    followCursor();
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

void LetterEditor::discardRecord()
{
    // The header goes first, because loadBody looks the text up by the header's number.
    EditorBase::discardRecord();
    loadBody();
}

bool LetterEditor::reloadRecord()
{
    // Uses the number last loaded or saved, not number(), since the key field may hold an unsaved
    // rename that storage does not know.
    if (!loadRecord(loadedNumber_))
        return false;
    form_->refresh();
    loadBody();
    return true;
}

void LetterEditor::beforeClose()
{
    // The window is kept for the next letter: nothing of this one stays in it.
    body_->clear();
    // Clearing the text can itself set the modified flag, so the flag is reset afterwards.
    body_->setModified(false);
}

void LetterEditor::applyReadOnly(bool readOnly)
{
    // Rights can be applied before build() has made the form; there is nothing to lock yet.
    if (!form_)
        return;
    setWindowTitle(setup_.kind->windowCaption(readOnly, number()));
    form_->setReadOnly(readOnly);
    body_->setReadOnly(readOnly);
}

// ---- commands ------------------------------------------------------------------------------------------

void LetterEditor::pickPartner()
{
    // The picker writes the chosen cust_id straight into the header dataset, past the form's
    // controls, so the form is refreshed afterwards.
    pickThrough(int(C::PickPartner), QStringLiteral("TfrmCustlist"), std::make_shared<forms::FieldPickTarget>(header_, QStringLiteral("cust_id"), QStringLiteral("cust_id")),
                {{QStringLiteral("kind"), QStringLiteral("客户")}});
    form_->refresh();
}

void LetterEditor::deleteLetter()
{
    const QString key = number();
    if (key.isEmpty())
        return;
    // Copied into locals so that the delete step captures plain values and not the window.
    const QString table = setup_.kind->record.table, column = setup_.kind->record.keyColumn, category = setup_.category;
    // The list belongs to the caller and may be destroyed while the question is open; the QPointer
    // is then null and the requery is skipped.
    QPointer<Dataset> list = this->list();
    if (deleteRecord(QStringLiteral("删除当前资料？"), [=](const Db &db, DbError *e) { return deleteLetterRows(db, table, column, key, category, e); })) {
        // Emptied and marked unmodified so that the deleted letter's text does not count as an
        // unsaved change. This happens only when deleteRecord reports success; a refusal leaves
        // the text in place.
        body_->clear();
        body_->setModified(false);
        if (list)
            list->requery();
    }
}

bool LetterEditor::fullPrint() const { return !overlayButton_ || !overlayButton_->isChecked(); }

void LetterEditor::setFullPrint(bool full)
{
    // Both buttons are created together, so testing one is enough. Checking one unchecks the
    // other.
    if (fullButton_)
        (full ? fullButton_ : overlayButton_)->setChecked(true);
}

lists::PrintRequest LetterEditor::printRequest() const
{
    // 全打 gives layout 1, 套打 gives layout 2, and a letter without the choice gives 0, for which
    // full below is still true.
    const int layout = setup_.fullOrOverlay ? (fullPrint() ? 1 : 2) : 0;
    lists::PrintRequest r = lists::PrintRequest::ofRecord(setup_.kind->moduleCode, number(), *header_, layout, rights());
    // The company comes from the letter's own row, so a letter of another of our companies prints
    // with that company's letterhead.
    r.companyId = header_->str(setup_.companyField).trimmed();
    r.full = fullPrint();
    return r;
}

bool LetterEditor::runOutput(int output)
{
    EditorOutput e;
    e.parent = this;
    e.title = messageTitle();
    e.entry = &setup_.kind->print;
    // Returns true without saving when the letter is read-only or unchanged. Otherwise the result
    // of save() decides, so a failed save reaches the caller as false.
    e.save = [this] { return isReadOnly() || !isDirty() || save(); };
    if (setup_.closesToPrint) {
        e.closeForPrint = [this] { closeWithoutSaving(); };
        const int code = setup_.kind->moduleCode;
        const QString key = number();
        const lists::DocumentKind *kind = setup_.kind;
        // Captures the kind, code and key by value instead of this, so reopening does not depend
        // on the window still existing. The kind pointer stays good because it refers to the
        // registered static object.
        e.reopen = [kind, code, key] {
            lists::RecordRequest again;
            again.moduleCode = code;
            again.key = key;
            if (kind->editor)
                kind->editor(again);
        };
    } else {
        // A step that does nothing, so the window and its text stay as they are while the output
        // runs.
        e.closeForPrint = [] {};
    }
    e.hide = [this] { hide(); };
    e.show = [this] { show(); };
    return runEditorOutput(lists::PrintOutput(output), printRequest(), e);
}

bool LetterEditor::print()
{
    // Runs first so that a value still being typed in a header field counts in the dirty check and
    // reaches the output.
    commitControls();
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), setup_.noPrintRightText);
        return false;
    }
    return runOutput(int(lists::PrintOutput::Hub));
}

bool LetterEditor::designTemplate()
{
    commitControls();
    // Template design is tied to the same right as printing, with its own message.
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), QStringLiteral("您没有修改模版的权限。"));
        return false;
    }
    return runOutput(int(lists::PrintOutput::Design));
}

// ---- files ---------------------------------------------------------------------------------------------

namespace {
// One flag for the process, not for each window, so a second editor does not load the start file
// again.
bool commandLineFileTaken = false;

// Returns the first dropped item if it is a local file, otherwise an empty string. When several
// files are dropped the rest are ignored.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().first().isLocalFile())
        return {};
    return mime->urls().first().toLocalFile();
}
} // namespace

bool LetterEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves the two
        // types. Returning true keeps the event from the text editor; drags without a local file
        // fall through, so dragging plain text still works.
        auto *e = static_cast<QDropEvent *>(event);
        if (!droppedFile(e->mimeData()).isEmpty()) {
            e->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto *e = static_cast<QDropEvent *>(event);
        if (const QString path = droppedFile(e->mimeData()); !path.isEmpty()) {
            e->acceptProposedAction();
            loadFile(path);
            return true;
        }
    }
    return DocumentEditor::eventFilter(watched, event);
}

// Replaces the letter's text with a file's, leaving the header alone. It returns false, with the
// current text kept, when the letter is read-only, the user cancels, a save fails or the file
// cannot be read.
bool LetterEditor::loadFile(const QString &path)
{
    if (isReadOnly()) {
        showMessage(this, messageTitle(), readOnlyText());
        return false;
    }
    if (body_->isModified()) {
        // Only text changes raise the question, since loading a file does not overwrite header
        // fields. Discard needs no action here because the new text replaces the old one below.
        switch (askSaveDiscardCancel(this, messageTitle(), QStringLiteral("Save changes to %1?").arg(QString()))) {
        case SaveChoice::Save:
            if (!guardCommand(int(C::Save)) || !save())
                return false;
            break;
        case SaveChoice::Discard:
            break;
        case SaveChoice::Cancel:
            return false;
        }
    }
    LetterFile file;
    // The file is read completely into a local before the editor is touched, so an unreadable file
    // costs no text.
    if (const QString fault = readLetterFile(path, &file); !fault.isEmpty()) {
        showMessage(this, messageTitle(), fault);
        return false;
    }
    if (file.isRtf)
        body_->setRtf(file.rtf);
    else
        body_->textEdit()->setPlainText(file.text);
    // The file's text is the letter's until it is saved or dropped.
    body_->setModified(true);
    setWindowTitle(QStringLiteral("编辑传真"));
    body_->textEdit()->setFocus();
    followCursor();
    return true;
}

void LetterEditor::takeCommandLineFile()
{
    if (commandLineFileTaken)
        return;
    // Set before looking at the arguments, so the attempt counts as used even if there is no file
    // or loading fails.
    commandLineFileTaken = true;
    // Argument 0 is the program itself; value(1) gives an empty string when nothing follows it.
    const QString path = QCoreApplication::arguments().value(1);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        loadFile(path);
}

// "另存为": RTF or text (UTF-8) by the chosen filter, the extension forced.
bool LetterEditor::saveAs(const QString &chosen)
{
    const QString rtfFilter = QStringLiteral("Rich Text Files (*.RTF)"), textFilter = QStringLiteral("Text Files (*.TXT)");
    QString filter = rtfFilter;
    QString path = chosen;
    if (path.isEmpty()) {
        // The dialog's own overwrite question is turned off because the extension may still be
        // added below; asking there could concern a different file from the one written.
        path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), QApplication::applicationDirPath(), rtfFilter + QStringLiteral(";;") + textFilter,
                                            &filter, QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty())
            return false;
    }
    // After the dialog the chosen filter decides; with a path passed in, its ending does. A passed
    // "a.txt" is written as text, while "a.doc" is written as RTF under the name "a.doc.rtf".
    const bool asText = chosen.isEmpty() ? filter == textFilter : path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    const QString ext = asText ? QStringLiteral("txt") : QStringLiteral("rtf");
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + ext;
    // Asked about the final name, after any extension was added.
    if (QFileInfo::exists(path) && !askYesNo(this, messageTitle(), QStringLiteral("OK to overwrite %1").arg(QFileInfo(path).fileName())))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a full disk
    // or short write leaves an existing file intact.
    QSaveFile out(path);
    // Exports a copy only: the modified flag is not reset, so the letter still counts as unsaved
    // in the database.
    const QByteArray bytes = asText ? body_->textEdit()->toPlainText().toUtf8() : body_->rtf();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        showMessage(this, messageTitle(), QStringLiteral("不能写入文件 %1：%2").arg(QDir::toNativeSeparators(path), out.errorString()));
        return false;
    }
    setWindowTitle(QStringLiteral("编辑传真"));
    return true;
}

} // namespace kv::printing

#include "moc_letteredit.cpp"
