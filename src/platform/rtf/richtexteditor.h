#pragma once
// The rich-text editor of technical standards, agreements and fax letters: a QTextEdit under
// a format bar (font, size, bold, italic, underline, colour, alignment, bullets, numbering,
// indent, "插入对象" for a picture, "编辑" for a larger editing window), loading and saving
// RTF through the reader and writer of this folder.
//
//     auto *ed = new kv::rtf::RichTextEditor(this);
//     ed->setEditingWindowTitle(QStringLiteral("技术标准"));
//     ed->textEdit()->setAccessibleName(QStringLiteral("技术标准"));
//     const kv::rtf::ReadResult r = ed->setRtf(bytes);   // r.ok false: show r.message()
//     …
//     if (ed->isModified()) store(ed->rtf());
#include "platform/rtf/rtf.h"

#include <QDialog>
#include <QTextEdit>
#include <QWidget>
#include <map>

class QAction;
class QComboBox;
class QFontComboBox;
class QToolBar;
class QTextCharFormat;
class QTextListFormat;

namespace kv::rtf {

class RichTextEditor : public QWidget {
    Q_OBJECT
public:
    enum class Command {
        Bold, Italic, Underline, Colour, AlignLeft, AlignCenter, AlignRight, AlignJustify,
        Bullets, Numbering, IndentLess, IndentMore, InsertPicture, EditingWindow,
    };

    explicit RichTextEditor(QWidget *parent = nullptr);

    QTextEdit *textEdit() const { return edit_; }
    QToolBar *formatBar() const { return bar_; }
    QToolBar *commandBar() const { return commandBar_; }
    QFontComboBox *fontBox() const { return fontBox_; }
    QComboBox *sizeBox() const { return sizeBox_; }
    QAction *action(Command c) const;

    // Loads RTF (empty data clears the editor). Data that is no RTF is shown as plain text;
    // the result then says so, as it does for a damaged file. The editor is unmodified after.
    ReadResult setRtf(const QByteArray &rtf);
    QByteArray rtf() const;
    void clear();
    bool isEmpty() const;
    bool isModified() const;
    void setModified(bool modified);

    // Read-only: the text can be read, selected and copied; the format bar is disabled and
    // the editing window only shows the text.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // The larger editing window: its caption, and whether "编辑" is offered at all.
    void setEditingWindowTitle(const QString &title);
    QString editingWindowTitle() const { return windowTitle_; }
    void setEditingWindowEnabled(bool enabled);
    // Opens the editing window on this text; when it is closed with "确定" its text comes
    // back here. True when the text came back changed.
    bool openEditingWindow();

    // Inserts a picture at the cursor. It is stored as JPEG (quality 90) like every picture
    // the program keeps, reduced to kMaxPictureSide pixels on its longer side, and shown no
    // wider than the text area. Returns an empty string, or what went wrong in Chinese.
    QString insertPictureFile(const QString &path);
    QString insertPicture(const QImage &image);
    static constexpr int kMaxPictureSide = 1600;

signals:
    // The user changed the text (typing, formatting, a picture, the editing window).
    void changed();
    // A picture was inserted; an editor that stores the text at once listens to this.
    void pictureInserted();

private:
    QAction *addCommand(Command c, const QString &text, const QString &shortText, const QString &tip,
                        const QKeySequence &key = {});
    void mergeFormat(const QTextCharFormat &f);
    void setAlignment(Qt::Alignment a);
    void toggleList(int style);
    void indent(int steps);
    void chooseColour();
    void choosePicture();
    void insertPictureData(const QByteArray &jpeg, QSize size);
    void followFormat(const QTextCharFormat &f);
    void followBlock();
    void updateEnabled();

    QTextEdit *edit_ = nullptr;
    QToolBar *bar_ = nullptr;
    QToolBar *commandBar_ = nullptr;
    QFontComboBox *fontBox_ = nullptr;
    QComboBox *sizeBox_ = nullptr;
    std::map<Command, QAction *> actions_;
    QString windowTitle_;
    bool editingWindow_ = true;
    bool following_ = false;
    bool loading_ = false;     // setRtf is filling the text: no changed()   // the bar is being set from the text: its signals change nothing
};

// The larger editing window: a RichTextEditor under the caller's caption, with "确定" and
// "取消".
class RichTextWindow : public QDialog {
    Q_OBJECT
public:
    RichTextWindow(const QString &title, QWidget *parent = nullptr);
    RichTextEditor *editor() const { return editor_; }

private:
    RichTextEditor *editor_;
};

} // namespace kv::rtf
