#pragma once
// The picture browsers: TfrmPic (one picture) and TfrmPic1 (all five pictures of a row), both
// captioned "图片", modeless, on top, one instance each. They follow a list through its
// source (picturesource.h): the current row's pictures show, "前翻"/"后翻" move the list one
// row, and the browser follows whoever else moves it.
//
//   TfrmPic1 *w = TfrmPic1::instance(mainWindow);   // created once
//   w->GetPicture1(*pictures::pictureSourceFor(1));
//   w->show();
// or, for a registered source: pictures::openBrowser(owner, code, BrowserKind::Five).
#include "lists/picturesource.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QToolButton;

namespace kv::picture {
class PicturePane;
}

namespace kv::pictures {

class PictureBrowserWindow : public QDialog {
    Q_OBJECT
public:
    // Binds the browser to a list and shows the pictures of its current row.
    void GetPicture1(const PictureSource &source);
    PictureBrowser &browser() { return browser_; }
    QList<picture::PicturePane *> panes() const { return panes_; }
    QLineEdit *keyEdit() const { return keyEdit_; }
    QToolButton *priorButton() const { return priorButton_; }
    QToolButton *nextButton() const { return nextButton_; }

protected:
    PictureBrowserWindow(int paneCount, QWidget *parent);
    QToolButton *toolButton(const QString &text, const char *name);
    QWidget *toolBar_ = nullptr;
    QList<picture::PicturePane *> panes_;

private:
    void showRow();
    PictureBrowser browser_;
    QLineEdit *keyEdit_ = nullptr;
    QToolButton *priorButton_ = nullptr;
    QToolButton *nextButton_ = nullptr;
};

class TfrmPic : public PictureBrowserWindow {
    Q_OBJECT
public:
    // The one browser, created on first use and owned by `owner`.
    static TfrmPic *instance(QWidget *owner);
    static TfrmPic *existing();
    QToolButton *saveButton() const { return saveButton_; }

private:
    explicit TfrmPic(QWidget *parent);
    QToolButton *saveButton_ = nullptr;
};

class TfrmPic1 : public PictureBrowserWindow {
    Q_OBJECT
public:
    static TfrmPic1 *instance(QWidget *owner);
    static TfrmPic1 *existing();
    QToolButton *saveButton() const { return saveButton_; }
    QToolButton *copyButton() const { return copyButton_; }

private:
    explicit TfrmPic1(QWidget *parent);
    QToolButton *saveButton_ = nullptr;
    QToolButton *copyButton_ = nullptr;
};

enum class BrowserKind { One, Five };
// Opens (or reuses) the browser on the source registered for `moduleCode` and shows it;
// false (and nothing opened) when the code has no source.
bool openBrowser(QWidget *owner, int moduleCode, BrowserKind kind);

} // namespace kv::pictures
