/*
 * Builds a rich-text editing widget whose document is loaded from RTF and written back to RTF.
 * Buttons and boxes change the text through QTextEdit's cursor and format calls; in the other
 * direction, followFormat and followBlock set the controls from the text at the cursor. Pictures
 * from a file, a paste or a drop end in insertPictureData, which puts JPEG bytes into the document
 * as a named resource. The larger window holds a second editor, and text passes between the two as
 * RTF. Each command must be registered by addCommand before a signal is connected or a follow
 * method runs, because both use action() without a null check.
 */
#include "platform/rtf/richtexteditor.h"

#include "platform/outsidefile.h"

#include "platform/picture/picture.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kv::rtf {

namespace {

// One step of "增加缩进"/"减少缩进" for a plain paragraph: half an inch (720 twips).
constexpr double kIndentStep = 720 / kTwipsPerPixel;

// Each paragraph that the cursor's selection touches.
template <class F>
void forSelectedBlocks(const QTextCursor &cursor, F f)
{
    // Both ends are looked up by position, so without a selection start and end fall in one block
    // and f runs once. The test for the last block comes after the call, which keeps that block
    // included. A selection that ends at the very start of a paragraph also counts that paragraph.
    // f may change a block's format or list but must not add or remove blocks, since the loop goes
    // on from b.
    const QTextDocument *doc = cursor.document();
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (QTextBlock b = doc->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
        f(b);
        if (b == last)
            break;
    }
}

// Gives each inserted picture a resource name of its own: "rtfinserted:1", then "rtfinserted:2"
// and so on. The counter is shared by all editors in the process. A document finds its images by
// name, so a repeated name would make an earlier picture show the later one's data.
QString newPictureName()
{
    static int counter = 0;
    return QStringLiteral("rtfinserted:%1").arg(++counter);
}

// The text area: pasted and dropped pictures go through the editor, so that they are kept
// as JPEG like a picture inserted with "插入对象".
class TextArea : public QTextEdit {
public:
    TextArea(RichTextEditor *owner) : QTextEdit(owner), owner_(owner) {}

protected:
    // Called by QTextEdit for both paste and drop. An image is taken before any other format, so a
    // clipboard that offers text and an image gives the picture. Everything else goes to the base
    // class.
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasImage() && !isReadOnly()) {
            const QString err = owner_->insertPicture(qvariant_cast<QImage>(source->imageData()));
            if (!err.isEmpty())
                QMessageBox::warning(this, QStringLiteral("插入图片"), err);
            return;
        }
        QTextEdit::insertFromMimeData(source);
    }

private:
    RichTextEditor *owner_;
};

} // namespace

// Builds the bars and the text area first, then registers the commands, then connects them, and
// only at the end sets the controls from the still empty document.
RichTextEditor::RichTextEditor(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // The format bar takes the width there is (what does not fit goes into its overflow
    // menu); "插入对象" and "编辑" sit in a bar of their own beside it and stay in view.
    auto *bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    bar_ = new QToolBar(this);
    bar_->setAccessibleName(QStringLiteral("格式工具栏"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    commandBar_ = new QToolBar(this);
    commandBar_->setAccessibleName(QStringLiteral("对象工具栏"));
    commandBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bars->addWidget(bar_, 1);
    bars->addWidget(commandBar_);
    layout->addLayout(bars);

    edit_ = new TextArea(this);
    edit_->setAccessibleName(QStringLiteral("正文"));
    edit_->setAcceptRichText(true);
    // Tab types a tab character in the text instead of moving the focus on.
    edit_->setTabChangesFocus(false);
    layout->addWidget(edit_, 1);

    fontBox_ = new QFontComboBox(bar_);
    fontBox_->setAccessibleName(QStringLiteral("字体"));
    fontBox_->setToolTip(QStringLiteral("字体"));
    fontBox_->setMaximumWidth(140);
    fontBox_->lineEdit()->setAccessibleName(QStringLiteral("字体"));
    bar_->addWidget(fontBox_);
    sizeBox_ = new QComboBox(bar_);
    sizeBox_->setAccessibleName(QStringLiteral("字号"));
    sizeBox_->setToolTip(QStringLiteral("字号"));
    // Editable, so that a size missing from the list, such as 10.5, can be typed; the handler
    // below checks what was typed.
    sizeBox_->setEditable(true);
    sizeBox_->lineEdit()->setAccessibleName(QStringLiteral("字号"));
    for (int s : QFontDatabase::standardSizes())
        sizeBox_->addItem(QString::number(s));
    sizeBox_->setMinimumContentsLength(3);
    bar_->addWidget(sizeBox_);
    // Only the family is set in the format, so merging it leaves size, weight and colour of the
    // selected text as they are.
    connect(fontBox_, &QFontComboBox::textActivated, this, [this](const QString &family) {
        if (following_)
            return;
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    connect(sizeBox_, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        const double pt = text.toDouble(&ok);
        // Text that is no number, zero, negative sizes and sizes above 1638 are dropped without a
        // message; 1638 itself is accepted.
        if (following_ || !ok || pt <= 0 || pt > 1638)
            return;
        QTextCharFormat f;
        f.setFontPointSize(pt);
        mergeFormat(f);
    });

    bar_->addSeparator();
    addCommand(Command::Bold, QStringLiteral("粗体"), QStringLiteral("B"), QStringLiteral("粗体 (Ctrl+B)"),
               QKeySequence::Bold)->setCheckable(true);
    addCommand(Command::Italic, QStringLiteral("斜体"), QStringLiteral("I"), QStringLiteral("斜体 (Ctrl+I)"),
               QKeySequence::Italic)->setCheckable(true);
    addCommand(Command::Underline, QStringLiteral("下划线"), QStringLiteral("U"),
               QStringLiteral("下划线 (Ctrl+U)"), QKeySequence::Underline)->setCheckable(true);
    addCommand(Command::Colour, QStringLiteral("文字颜色"), QStringLiteral("A"), QStringLiteral("文字颜色"));
    bar_->addSeparator();
    // A QActionGroup is exclusive by default: checking one alignment unchecks the other three, and
    // followBlock relies on this when it checks just one.
    auto *aligns = new QActionGroup(this);
    for (auto [c, text, shortText] : {std::tuple{Command::AlignLeft, "左对齐", "左"},
                                      std::tuple{Command::AlignCenter, "居中", "中"},
                                      std::tuple{Command::AlignRight, "右对齐", "右"},
                                      std::tuple{Command::AlignJustify, "两端对齐", "齐"}}) {
        QAction *a = addCommand(c, QString::fromUtf8(text), QString::fromUtf8(shortText), QString::fromUtf8(text));
        a->setCheckable(true);
        aligns->addAction(a);
    }
    bar_->addSeparator();
    addCommand(Command::Bullets, QStringLiteral("项目符号"), QStringLiteral("•"), QStringLiteral("项目符号"))
        ->setCheckable(true);
    addCommand(Command::Numbering, QStringLiteral("编号"), QStringLiteral("1."), QStringLiteral("编号"))
        ->setCheckable(true);
    addCommand(Command::IndentLess, QStringLiteral("减少缩进"), QStringLiteral("←"), QStringLiteral("减少缩进"));
    addCommand(Command::IndentMore, QStringLiteral("增加缩进"), QStringLiteral("→"), QStringLiteral("增加缩进"));
    addCommand(Command::InsertPicture, QStringLiteral("插入对象"), QStringLiteral("插入对象"),
               QStringLiteral("插入图片"));
    addCommand(Command::EditingWindow, QStringLiteral("编辑"), QStringLiteral("编辑"),
               QStringLiteral("在较大的窗口中编辑"));

    // The commands listen to triggered, not toggled. setChecked emits only toggled, so
    // followFormat and followBlock can set the buttons without changing the text again.
    connect(action(Command::Bold), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(action(Command::Italic), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(action(Command::Underline), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    connect(action(Command::Colour), &QAction::triggered, this, [this] { chooseColour(); });
    connect(action(Command::AlignLeft), &QAction::triggered, this, [this] { setAlignment(Qt::AlignLeft); });
    connect(action(Command::AlignCenter), &QAction::triggered, this, [this] { setAlignment(Qt::AlignHCenter); });
    connect(action(Command::AlignRight), &QAction::triggered, this, [this] { setAlignment(Qt::AlignRight); });
    connect(action(Command::AlignJustify), &QAction::triggered, this, [this] { setAlignment(Qt::AlignJustify); });
    connect(action(Command::Bullets), &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDisc); });
    connect(action(Command::Numbering), &QAction::triggered, this,
            [this] { toggleList(QTextListFormat::ListDecimal); });
    connect(action(Command::IndentLess), &QAction::triggered, this, [this] { indent(-1); });
    connect(action(Command::IndentMore), &QAction::triggered, this, [this] { indent(1); });
    connect(action(Command::InsertPicture), &QAction::triggered, this, [this] { choosePicture(); });
    connect(action(Command::EditingWindow), &QAction::triggered, this, [this] { openEditingWindow(); });

    connect(edit_, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat &f) { followFormat(f); });
    connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { followBlock(); });
    // Loading fills the document and raises textChanged too, which loading_ holds back. The
    // modified test also drops a change that ends in the unmodified state, such as undoing back to
    // the text as loaded.
    connect(edit_, &QTextEdit::textChanged, this, [this] {
        if (!loading_ && edit_->document()->isModified())
            emit changed();
    });
    setTabOrder(fontBox_, sizeBox_);
    setTabOrder(sizeBox_, edit_);
    // Focus given to the editor as a whole goes to the text area, so callers can call setFocus()
    // on this widget.
    setFocusProxy(edit_);
    // No cursor or format signal has come yet, so the controls are set once by hand.
    followFormat(edit_->currentCharFormat());
    followBlock();
}

QAction *RichTextEditor::addCommand(Command c, const QString &text, const QString &shortText, const QString &tip,
                                    const QKeySequence &key)
{
    auto *a = new QAction(text, this);
    a->setIconText(shortText);
    a->setToolTip(tip);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // The two object commands go to the separate bar that stays in view; all others go to the
    // format bar, which may move them to its overflow menu.
    QToolBar *bar = c == Command::InsertPicture || c == Command::EditingWindow ? commandBar_ : bar_;
    bar->addAction(a);
    // The button shows only the short text, such as "B", so a screen reader is given the full name
    // instead.
    if (QWidget *w = bar->widgetForAction(a)) {
        w->setAccessibleName(text);
        w->setToolTip(tip);
    }
    actions_[c] = a;
    return a;
}

QAction *RichTextEditor::action(Command c) const
{
    // Gives nullptr for a command that addCommand has not registered yet.
    const auto it = actions_.find(c);
    return it == actions_.end() ? nullptr : it->second;
}

// ---- content ----------------------------------------------------------------------------

ReadResult RichTextEditor::setRtf(const QByteArray &data)
{
    QTextDocument *doc = edit_->document();
    // Set before the first change to the document and cleared only after setModified(false), so
    // that none of the steps between reports a user change.
    loading_ = true;
    // Turning undo off also empties the undo stack. After a load the user therefore cannot undo
    // back into the previous text.
    doc->setUndoRedoEnabled(false);
    ReadResult r;
    if (data.trimmed().isEmpty()) {
        doc->clear();
    } else if (isRtf(data)) {
        r = read(data, doc);
    } else {
        // Text kept before it was rich text: shown as it is, nothing lost.
        doc->setPlainText(QString::fromUtf8(data));
        // The result is marked as failed although the text is shown, so that the caller can tell
        // the user. The next rtf() gives this text as RTF, not the original bytes.
        r.ok = false;
        r.problems << QStringLiteral("内容不是RTF格式，已按纯文本显示。");
    }
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    loading_ = false;
    // The cursor may already be at the start, and then no signal comes; the controls are therefore
    // set directly afterwards.
    edit_->moveCursor(QTextCursor::Start);
    followFormat(edit_->currentCharFormat());
    followBlock();
    return r;
}

QByteArray RichTextEditor::rtf() const
{
    return write(edit_->document());
}

void RichTextEditor::clear()
{
    setRtf({});
}

bool RichTextEditor::isEmpty() const
{
    return edit_->document()->isEmpty();
}

bool RichTextEditor::isModified() const
{
    return edit_->document()->isModified();
}

void RichTextEditor::setModified(bool modified)
{
    edit_->document()->setModified(modified);
}

void RichTextEditor::setReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
    // Must follow the change above, because updateEnabled reads the state from the text area.
    updateEnabled();
}

bool RichTextEditor::isReadOnly() const
{
    return edit_->isReadOnly();
}

void RichTextEditor::updateEnabled()
{
    // The editing window stays available in read-only mode, since it can also be used just to read
    // the text.
    const bool on = !edit_->isReadOnly();
    fontBox_->setEnabled(on);
    sizeBox_->setEnabled(on);
    for (auto &[c, a] : actions_)
        a->setEnabled(on || c == Command::EditingWindow);
}

// ---- formatting -------------------------------------------------------------------------

void RichTextEditor::mergeFormat(const QTextCharFormat &f)
{
    if (edit_->isReadOnly())
        return;
    // Only the properties set in f are changed; a bold command on text of mixed fonts keeps each
    // font.
    edit_->mergeCurrentCharFormat(f); // the selection, or what is typed next
    edit_->setFocus();
}

void RichTextEditor::setAlignment(Qt::Alignment a)
{
    if (edit_->isReadOnly())
        return;
    edit_->setAlignment(a);
    edit_->setFocus();
}

void RichTextEditor::toggleList(int style)
{
    if (edit_->isReadOnly())
        return;
    QTextCursor cursor = edit_->textCursor();
    // The edit block makes the change to all selected paragraphs a single undo step.
    cursor.beginEditBlock();
    // The list is the one at the cursor's own position, so in a selection over several lists or
    // plain paragraphs that paragraph decides for the whole selection.
    QTextList *list = cursor.currentList();
    if (list && list->format().style() == style) {
        // off: the selected paragraphs leave the list
        forSelectedBlocks(cursor, [](QTextBlock b) {
            if (QTextList *l = b.textList())
                l->remove(b);
            // The format is read after the block has left the list. A copy taken before would
            // still refer to the list, and setting it would put the paragraph back. The indent is
            // cleared so that no list indent remains on the plain paragraph.
            QTextBlockFormat bf = b.blockFormat();
            bf.setIndent(0);
            QTextCursor(b).setBlockFormat(bf);
        });
    } else {
        QTextListFormat lf;
        // Changing the kind of list keeps its level: bullets at level 3 become numbers at level 3.
        // A plain paragraph starts at level 1.
        lf.setIndent(list ? list->format().indent() : 1);
        lf.setStyle(QTextListFormat::Style(style));
        cursor.createList(lf);
    }
    cursor.endEditBlock();
    // The cursor has not moved, so cursorPositionChanged cannot be relied on to update the list
    // buttons.
    followBlock();
    edit_->setFocus();
}

void RichTextEditor::indent(int steps)
{
    if (edit_->isReadOnly())
        return;
    QTextCursor cursor = edit_->textCursor();
    cursor.beginEditBlock();
    if (QTextList *list = cursor.currentList()) {
        QTextListFormat lf = list->format();
        // Levels stay within 1 and 9: at level 1 "减少缩进" changes nothing and does not end the list.
        // createList puts only the selected paragraphs into the new list; the other items keep the
        // old one.
        lf.setIndent(std::clamp(lf.indent() + steps, 1, 9));
        cursor.createList(lf);
    } else {
        forSelectedBlocks(cursor, [steps](QTextBlock b) {
            QTextBlockFormat bf = b.blockFormat();
            // A plain paragraph moves by its left margin instead of a list level. The margin stops
            // at zero, so a paragraph indented by less than one step goes back to the edge.
            bf.setLeftMargin(std::max(0.0, bf.leftMargin() + steps * kIndentStep));
            QTextCursor(b).setBlockFormat(bf);
        });
    }
    cursor.endEditBlock();
    edit_->setFocus();
}

void RichTextEditor::chooseColour()
{
    if (edit_->isReadOnly())
        return;
    const QColor c = QColorDialog::getColor(edit_->textColor(), this, QStringLiteral("文字颜色"));
    // An invalid colour means that the dialog was cancelled.
    if (!c.isValid())
        return;
    QTextCharFormat f;
    f.setForeground(c);
    mergeFormat(f);
    followFormat(edit_->currentCharFormat());
}

void RichTextEditor::followFormat(const QTextCharFormat &f)
{
    // Setting the boxes below can emit their signals; while this is true, their handlers leave the
    // text alone.
    following_ = true;
    const QFont font = f.font();
    fontBox_->setCurrentFont(font);
    // fontPointSize() is 0 when the text sets no size, and the document's default size is shown
    // then. If that is given in pixels, pointSizeF() is -1 and the box is left empty.
    const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : edit_->document()->defaultFont().pointSizeF();
    sizeBox_->setCurrentText(pt > 0 ? QString::number(pt) : QString());
    action(Command::Bold)->setChecked(font.bold());
    action(Command::Italic)->setChecked(font.italic());
    action(Command::Underline)->setChecked(font.underline());
    if (QWidget *w = bar_->widgetForAction(action(Command::Colour))) {
        // Without a colour of its own the text takes the default one, so the button's style sheet
        // names no colour either.
        const QColor c = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
        w->setStyleSheet(c.isValid() ? QStringLiteral("color: %1; font-weight: bold").arg(c.name())
                                     : QStringLiteral("font-weight: bold"));
    }
    following_ = false;
}

void RichTextEditor::followBlock()
{
    // Left is the fallback when none of the other three flags is set.
    const Qt::Alignment a = edit_->alignment();
    if (a & Qt::AlignHCenter)
        action(Command::AlignCenter)->setChecked(true);
    else if (a & Qt::AlignJustify)
        action(Command::AlignJustify)->setChecked(true);
    else if (a & Qt::AlignRight)
        action(Command::AlignRight)->setChecked(true);
    else
        action(Command::AlignLeft)->setChecked(true);
    const QTextList *list = edit_->textCursor().currentList();
    const int style = list ? list->format().style() : 0;
    action(Command::Bullets)->setChecked(style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                                         || style == QTextListFormat::ListSquare);
    // Every list that is not a bullet list counts as numbered, so lists with letters or Roman
    // numerals also check this button.
    action(Command::Numbering)->setChecked(list && !action(Command::Bullets)->isChecked());
}

// ---- pictures ---------------------------------------------------------------------------

void RichTextEditor::choosePicture()
{
    if (edit_->isReadOnly())
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("插入图片"), QString(),
        QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    const QString err = insertPictureFile(path);
    if (!err.isEmpty())
        QMessageBox::warning(this, QStringLiteral("插入图片"), err);
}

// Reads and decodes the file, then either keeps its bytes or hands the image to insertPicture.
// Each failure comes back as a message and leaves the text unchanged.
QString RichTextEditor::insertPictureFile(const QString &path)
{
    QByteArray data;
    if (const QString fault = outside::readFile(path, picture::kMaxFileBytes, &data); !fault.isEmpty())
        return QStringLiteral("不能读取图片文件“%1”：%2。").arg(path, fault);
    // Decoded once, at the smallest scale that still gives the inserted size.
    const QSize side(kMaxPictureSide, kMaxPictureSide);
    const picture::Decoded d = picture::decodeFor(data, [side](QSize full) { return picture::fittedSize(full, side); }, path);
    if (!d.ok())
        return d.error;
    // a JPEG of a sensible size is kept as it is; anything else is converted
    const QSize size = picture::fittedSize(d.fullSize, side);
    // A JPEG that needs no reduction keeps its own bytes, which avoids the loss of a second
    // compression.
    if (picture::isJpeg(data) && size == d.fullSize) {
        insertPictureData(data, size);
        return {};
    }
    // The decoded image may be larger than the wanted size, so it is brought to exactly that size
    // here; insertPicture then has nothing left to reduce.
    return insertPicture(d.image.size() == size ? d.image : d.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QString RichTextEditor::insertPicture(const QImage &image)
{
    if (edit_->isReadOnly())
        return QStringLiteral("只读状态下不能插入图片。");
    if (image.isNull())
        return QStringLiteral("图片无法读取。");
    QImage img = image;
    // Only larger pictures are scaled, never smaller ones: 3200 x 2400 becomes 1600 x 1200, while
    // 800 x 600 stays.
    if (std::max(img.width(), img.height()) > kMaxPictureSide)
        img = img.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray jpeg = picture::encodeJpeg(img);
    if (jpeg.isEmpty())
        return QStringLiteral("图片无法转换为JPEG格式。");
    insertPictureData(jpeg, img.size());
    return {};
}

void RichTextEditor::insertPictureData(const QByteArray &jpeg, QSize size)
{
    const QString name = newPictureName();
    // The resource is added before the image is inserted, so that the name can already be resolved
    // when the text is laid out.
    edit_->document()->addResource(QTextDocument::ImageResource, QUrl(name), jpeg);
    QTextImageFormat f;
    f.setName(name);
    // shown no wider than the text area; the picture itself keeps its pixels
    const double room = std::max(120, edit_->viewport()->width() - 24);
    const double scale = size.width() > room ? room / size.width() : 1.0;
    f.setWidth(qRound(size.width() * scale));
    f.setHeight(qRound(size.height() * scale));
    edit_->textCursor().insertImage(f);
    // Set before the signal, so that a listener which stores the text sees isModified() as true.
    edit_->document()->setModified(true);
    emit pictureInserted();
}

// ---- the editing window -----------------------------------------------------------------

void RichTextEditor::setEditingWindowTitle(const QString &title)
{
    windowTitle_ = title;
}

void RichTextEditor::setEditingWindowEnabled(bool enabled)
{
    // The flag is kept besides the action's visibility because openEditingWindow is public and can
    // be called without the button.
    editingWindow_ = enabled;
    action(Command::EditingWindow)->setVisible(enabled);
}

bool RichTextEditor::openEditingWindow()
{
    if (!editingWindow_)
        return false;
    RichTextWindow window(windowTitle_, this);
    window.editor()->setRtf(rtf());
    window.editor()->textEdit()->document()->setDefaultFont(edit_->document()->defaultFont());
    window.editor()->setReadOnly(isReadOnly());
    // exec() runs its own event loop, so the read-only state is asked again after it. Cancelling,
    // or accepting without a change, leaves this text and its undo history untouched.
    if (window.exec() != QDialog::Accepted || isReadOnly() || !window.editor()->isModified())
        return false;
    // setRtf leaves the document unmodified and holds back changed(), so both are made up for by
    // hand below. It also empties the undo stack and moves the cursor to the start.
    setRtf(window.editor()->rtf());
    setModified(true);
    emit changed();
    return true;
}

RichTextWindow::RichTextWindow(const QString &title, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    editor_ = new RichTextEditor(this);
    // Keeps the inner editor from offering a further window of the same kind.
    editor_->setEditingWindowEnabled(false);
    editor_->textEdit()->setAccessibleName(title.isEmpty() ? QStringLiteral("正文") : title);
    layout->addWidget(editor_, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setToolTip(QStringLiteral("把编辑的内容带回"));
    cancel->setToolTip(QStringLiteral("放弃在此窗口中的修改"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QSize size(960, 680);
    // Each side is limited on its own to 90% of the free screen: with 1366 x 728 available the
    // window opens at 960 x 655.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableSize() * 0.9);
    resize(size);
    editor_->setFocus();
}

} // namespace kv::rtf

#include "moc_richtexteditor.cpp"
