/*
 * Shows the pictures of a page's records in a floating window with one pane or five, with buttons
 * to step, save and, in the larger window, copy. openBrowser() looks up the picture source of a
 * module, takes the live window of the wanted kind or makes one, and gives it the source through
 * GetPicture1(). The step buttons only move browser_; its changed signal runs showRow(), which
 * fills the key field and the panes. Each kind has its own slot, so one window of each can be open
 * together.
 */
#include "masterdata/pictures/picturebrowser.h"

#include "masterdata/pictures/picturewindow.h"
#include "platform/picture/pictureview.h"
#include "forms/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::pictures {

namespace {
const char *const kOrdinals[] = {"一", "二", "三", "四", "五"};

// The one window of a kind: the live one, or a new one made by `make`.
template <class W, class Make>
W *oneOf(QPointer<W> &slot, Make make)
{
    // A QPointer turns null when its window is destroyed, so the next call makes a new one instead
    // of returning a dangling pointer.
    if (!slot)
        slot = make();
    return slot;
}
} // namespace

PictureBrowserWindow::PictureBrowserWindow(int paneCount, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("图片"));
    // A non-modal tool window that stays on top leaves the page beneath it usable while pictures
    // are browsed.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setModal(false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);

    // toolBar_ and its layout must exist before the first toolButton() call, which adds to that
    // layout.
    toolBar_ = new QWidget(this);
    auto *bar = new QHBoxLayout(toolBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    auto *keyLabel = new QLabel(QStringLiteral("公司货号"), toolBar_);
    keyEdit_ = new QLineEdit(toolBar_);
    keyEdit_->setObjectName(QStringLiteral("DBEdit1"));
    keyEdit_->setReadOnly(true);
    keyLabel->setBuddy(keyEdit_);
    keyEdit_->setAccessibleName(QStringLiteral("公司货号"));
    bar->addWidget(keyLabel);
    bar->addWidget(keyEdit_, 1);
    priorButton_ = toolButton(QStringLiteral("前翻"), "ToolButton1");
    nextButton_ = toolButton(QStringLiteral("后翻"), "ToolButton2");
    lay->addWidget(toolBar_);

    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    for (int i = 0; i < paneCount; ++i) {
        auto *pane = new picture::PicturePane(this);
        pane->setObjectName(QStringLiteral("fcImager%1").arg(i + 1));
        pane->setAccessibleName(QStringLiteral("图片") + QString::fromUtf8(kOrdinals[i]));
        panes_ << pane;
    }
    // The middle cell of the lower row stays empty. With a count other than 5 only the first pane
    // is placed in the grid; the two derived windows pass 1 and 5.
    if (paneCount == 5) {
        // photo, 图片二, 图片三 above; 图片四 at the left and 图片五 at the right below, all
        // of one size.
        for (int i = 0; i < 3; ++i)
            grid->addWidget(panes_[i], 0, i);
        grid->addWidget(panes_[3], 1, 0);
        grid->addWidget(panes_[4], 1, 2);
        for (int c = 0; c < 3; ++c)
            grid->setColumnStretch(c, 1);
        grid->setRowStretch(0, 1);
        grid->setRowStretch(1, 1);
    } else {
        grid->addWidget(panes_[0], 0, 0);
    }
    lay->addLayout(grid, 1);

    connect(priorButton_, &QToolButton::clicked, this, [this] { browser_.step(-1); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { browser_.step(+1); });
    connect(&browser_, &PictureBrowser::changed, this, &PictureBrowserWindow::showRow);
}

// Appends at the right end of the bar, so buttons that a derived constructor adds follow 前翻 and
// 后翻. The cast relies on the constructor having given toolBar_ a QHBoxLayout.
QToolButton *PictureBrowserWindow::toolButton(const QString &text, const char *name)
{
    auto *b = new QToolButton(toolBar_);
    b->setText(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    static_cast<QHBoxLayout *>(toolBar_->layout())->addWidget(b);
    return b;
}

void PictureBrowserWindow::GetPicture1(const PictureSource &source) { browser_.setSource(source); }

// The number of panes decides how much of the row is shown: the one-pane window takes pictures[0]
// alone. The row must hold at least as many pictures as there are panes.
void PictureBrowserWindow::showRow()
{
    const PictureRow &row = browser_.current();
    keyEdit_->setText(row.key);
    for (int i = 0; i < panes_.size(); ++i)
        panes_[i]->setPicture(row.pictures[size_t(i)]);
}

// ---- TfrmPic ----------------------------------------------------------------------------------

static QPointer<TfrmPic> &picInstance()
{
    // The slot does not own the window; it only follows it, and the window belongs to the parent
    // given at creation.
    static QPointer<TfrmPic> p;
    return p;
}

TfrmPic::TfrmPic(QWidget *parent) : PictureBrowserWindow(1, parent)
{
    setObjectName(QStringLiteral("TfrmPic"));
    saveButton_ = toolButton(QStringLiteral("图片另存为..."), "ToolButton3");
    // The pane is read at the click, so the picture saved is the one shown at that moment.
    connect(saveButton_, &QToolButton::clicked, this, [this] { savePictureCommand(this, panes_[0]->pictureData()); });
    resize(520, 440);
}

// `owner` becomes the parent only when a window is made; a live window keeps the parent it has.
TfrmPic *TfrmPic::instance(QWidget *owner)
{
    return oneOf(picInstance(), [owner] { return new TfrmPic(owner); });
}

// Gives null when no such window is alive, and never makes one.
TfrmPic *TfrmPic::existing() { return picInstance(); }

// ---- TfrmPic1 ---------------------------------------------------------------------------------

static QPointer<TfrmPic1> &pic1Instance()
{
    static QPointer<TfrmPic1> p;
    return p;
}

TfrmPic1::TfrmPic1(QWidget *parent) : PictureBrowserWindow(5, parent)
{
    setObjectName(QStringLiteral("TfrmPic1"));
    saveButton_ = toolButton(QStringLiteral("保存图片"), "ToolButton3");
    copyButton_ = toolButton(QStringLiteral("复制图片"), "ToolButton4");
    auto *saveMenu = new QMenu(saveButton_);
    auto *copyMenu = new QMenu(copyButton_);
    // `i` is captured by value, so each action keeps its own pane; the five actions match the five
    // panes requested from the base constructor.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::fromUtf8(kOrdinals[i]);
        saveMenu->addAction(QStringLiteral("保存图片") + n, this,
                            [this, i] { savePictureCommand(this, panes_[i]->pictureData()); });
        copyMenu->addAction(QStringLiteral("复制图片") + n, this,
                            [this, i] { copyPictureCommand(this, panes_[i]->pictureData()); });
    }
    // A click opens the menu at once; the buttons themselves have no clicked handler.
    for (QToolButton *b : {saveButton_, copyButton_})
        b->setPopupMode(QToolButton::InstantPopup);
    saveButton_->setMenu(saveMenu);
    copyButton_->setMenu(copyMenu);
    resize(760, 560);
}

TfrmPic1 *TfrmPic1::instance(QWidget *owner)
{
    return oneOf(pic1Instance(), [owner] { return new TfrmPic1(owner); });
}

TfrmPic1 *TfrmPic1::existing() { return pic1Instance(); }

bool openBrowser(QWidget *owner, int moduleCode, BrowserKind kind)
{
    // The source is looked up first, so a module without one gets false and no window is made or
    // changed.
    const auto source = pictureSourceFor(moduleCode);
    if (!source)
        return false;
    PictureBrowserWindow *w = kind == BrowserKind::Five ? static_cast<PictureBrowserWindow *>(TfrmPic1::instance(owner))
                                                        : TfrmPic::instance(owner);
    // The source is set before show(), so a new window has been given its data when it appears. A
    // window already open is switched to the new source, and raise() brings it to the front.
    w->GetPicture1(*source);
    w->show();
    w->raise();
    return true;
}

} // namespace kv::pictures

#include "moc_picturebrowser.cpp"
