/*
 * Runs the picture manager window: it searches a folder for pictures, shows them in a grid, loads
 * previews and exports them. The commands work on list_; the grid model maps that same list onto
 * cells through a pointer, so code that adds, removes or reorders rows must reset the model and
 * then set the current row again. Loading and exporting the whole list go through runLong, which
 * keeps the window responding while busy_ locks the commands. updateCommands derives what is
 * enabled from busy_, found_ and the list, and has to run after they change.
 */
#include "masterdata/pictures/findpicture.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "platform/picture/picture.h"
#include "platform/picture/pictureview.h"
#include "masterdata/pictures/picturewindow.h"
#include "forms/messages.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::pictures {

namespace {

const QString kTitle = QStringLiteral("图片管理器");

// A cell: the picture above, its name below.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style draws only the cell's background and selection, since icon and text are taken out
    // of the option first; frame, picture and name are then painted on top. In a cell 200 high the
    // inner rectangle is 188; with a font height of 16 the name takes 20 of it and the picture
    // area 168.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QVariant image = index.data(Qt::DecorationRole);
        o.icon = QIcon();
        o.features &= ~QStyleOptionViewItem::HasDecoration;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        // Blank cells after the last picture have no flags (see PictureGridModel::flags) and get
        // no frame.
        if (!index.flags().testFlag(Qt::ItemIsEnabled))
            return;
        const QRect r = option.rect.adjusted(6, 6, -6, -6);
        const int textHeight = option.fontMetrics.height() + 4;
        const QRect pictureArea(r.left(), r.top(), r.width(), r.height() - textHeight);
        p->save();
        p->setPen(option.palette.color(QPalette::Mid));
        // drawRect with a one pixel pen covers one pixel more than the rectangle's width and
        // height, so the frame is made one smaller to stay inside the area.
        p->drawRect(pictureArea.adjusted(0, 0, -1, -1));
        const QImage img = image.value<QImage>();
        if (!img.isNull()) {
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(picture::placedRect(img.size(), pictureArea.adjusted(2, 2, -2, -2), false), img);
        } else {
            p->setPen(option.palette.color(QPalette::PlaceholderText));
            // Without a preview the tooltip text stands in: the file name and, on the next line,
            // the error if there is one.
            p->drawText(pictureArea, Qt::AlignCenter, index.data(Qt::ToolTipRole).toString());
        }
        p->setPen(option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                        : option.palette.color(QPalette::Text));
        // QRect::bottom() is the last pixel row inside the area, so + 2 leaves one free row
        // between the frame and the name.
        p->drawText(QRect(r.left(), pictureArea.bottom() + 2, r.width(), textHeight), Qt::AlignCenter,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }
};

} // namespace

// ---- the grid model ---------------------------------------------------------------------------

int PictureGridModel::rowCount(const QModelIndex &parent) const
{
    // Rounds up so that a partly filled last row counts: with 4 columns, 9 pictures would give (9
    // + 3) / 4 = 3 rows, and no pictures give 0. Cells have no children, hence 0 for a valid
    // parent.
    return parent.isValid() ? 0 : (list_->count() + kColumns - 1) / kColumns;
}

int PictureGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

// Turns a cell into a position in the list, counted row by row from the left. With 4 columns and 9
// pictures, row 2 column 0 would be 8, the last picture, and column 1 would be 9 and so give -1.
// data, flags and the window's commands take -1 as "no picture here".
int PictureGridModel::listRow(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const int row = index.row() * kColumns + index.column();
    return row < list_->count() ? row : -1;
}

QModelIndex PictureGridModel::cellOf(int row) const
{
    // The inverse of listRow. A row outside the list gives an invalid index, so callers may pass
    // -1, or row 0 of an empty list.
    return row < 0 || row >= list_->count() ? QModelIndex() : index(row / kColumns, row % kColumns);
}

// Redraws one cell after its preview or error changed. This is enough only while the rows keep
// their number and order; otherwise the model needs a reset.
void PictureGridModel::rowChanged(int row)
{
    const QModelIndex i = cellOf(row);
    if (i.isValid())
        emit dataChanged(i, i);
}

QVariant PictureGridModel::data(const QModelIndex &index, int role) const
{
    const int row = listRow(index);
    if (row < 0)
        return {};
    const FoundPicture &p = list_->at(row);
    switch (role) {
    case Qt::DisplayRole:
        return p.name;
    case Qt::DecorationRole:
        return p.preview;
    case Qt::ToolTipRole:
        return p.error.isEmpty() ? p.fileName : p.fileName + QLatin1Char('\n') + p.error;
    case Qt::AccessibleTextRole:
        return p.fileName;
    default:
        return {};
    }
}

Qt::ItemFlags PictureGridModel::flags(const QModelIndex &index) const
{
    return listRow(index) < 0 ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- the window -------------------------------------------------------------------------------

void TfrmFindPicture::open(QWidget *parent, const std::optional<ItemRights> &openerRights)
{
    if (!dtmdlBusiness) {
        showMessage(parent, kTitle, QStringLiteral("数据库没有连接，不能打开图片管理器。"));
        return;
    }
    const Db &db = dtmdlBusiness->connection();
    ExportContext ctx;
    ctx.rights = permitFor(db, QStringLiteral("商品资料"));
    ctx.opener = openerRights;
    // The rights are settled before the window exists, and a refusal comes back as the text to
    // show. Both rights stay in the context, which the export receives later.
    if (const auto refusal = managerRefusal(ctx.rights, ctx.opener)) {
        showMessage(parent, kTitle, *refusal);
        return;
    }
    ctx.salesman = session().CurrentUserName;
    ctx.depart = session().CurrentDepart;
    ctx.today = QDate::currentDate();
    // Without an open company dataset that has a row, the company id stays unset and the window
    // opens all the same.
    if (Dataset *company = dtmdlBusiness->adodtstCompany; company && company->isOpen() && !company->isEmpty())
        ctx.companyId = company->value(QStringLiteral("company_id"));
    // The session's size counts only when both sides are set; 800 x 0, for example, leaves the box
    // as ExportContext has it.
    if (session().PictureWidth > 0 && session().PictureHeight > 0)
        ctx.box = QSize(session().PictureWidth, session().PictureHeight);
    TfrmFindPicture dlg(db, ctx, parent);
    dlg.exec();
}

TfrmFindPicture::TfrmFindPicture(const Db &db, const ExportContext &ctx, QWidget *parent)
    : QDialog(parent), db_(db), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmFindPicture"));
    setWindowTitle(kTitle);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // Has to come before updateCommands, which enables and disables the widgets created here.
    buildUi();
    updateCommands();
    resize(980, 680);
}

// Builds the widgets and wires them. The order counts in places: the folder edit, the folder model
// and the tree must exist before setFolder runs, and the grid before the menu actions are added to
// it.
void TfrmFindPicture::buildUi()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 0);

    // Commands.
    auto *bar = new QHBoxLayout;
    auto push = [this, bar](const QString &text, const char *name, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    auto tool = [this, bar](const QString &text, const char *name, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        bar->addWidget(b);
        return b;
    };
    searchButton_ = push(QStringLiteral("搜索图片"), "Button1", QStringLiteral("在选定的文件夹中搜索JPG文件"));
    loadButton_ = push(QStringLiteral("显示搜索到的图片"), "Button5", QStringLiteral("显示搜索到的图片"));
    exportButton_ = push(QStringLiteral("导出图片"), "Button2", QStringLiteral("将图片添加到商品库中"));
    excludeButton_ = tool(QStringLiteral("排除一行"), "Button3", QStringLiteral("排除一行"));
    undoButton_ = tool(QStringLiteral("撤消"), "Button4", QStringLiteral("撤消"));
    fullSizeButton_ = tool(QStringLiteral("原图大小"), "ToolButton3", QStringLiteral("原图大小"));
    ascendingButton_ = new QRadioButton(QStringLiteral("升序"), this);
    ascendingButton_->setObjectName(QStringLiteral("RadioButton1"));
    descendingButton_ = new QRadioButton(QStringLiteral("降序"), this);
    descendingButton_->setObjectName(QStringLiteral("RadioButton2"));
    ascendingButton_->setChecked(true);
    auto *order = new QButtonGroup(this);
    order->addButton(ascendingButton_);
    order->addButton(descendingButton_);
    bar->addSpacing(12);
    bar->addWidget(ascendingButton_);
    bar->addWidget(descendingButton_);
    bar->addStretch(1);
    lay->addLayout(bar);

    // Folder tree on the left, the pictures on the right.
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(split);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    auto *folderLabel = new QLabel(QStringLiteral("文件夹"), left);
    folderEdit_ = new QLineEdit(left);
    folderEdit_->setObjectName(QStringLiteral("folderEdit"));
    folderLabel->setBuddy(folderEdit_);
    folderEdit_->setAccessibleName(QStringLiteral("文件夹"));
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    folderTree_ = new QTreeView(left);
    folderTree_->setObjectName(QStringLiteral("ShellTreeView1"));
    folderTree_->setAccessibleName(QStringLiteral("文件夹树"));
    folderTree_->setModel(folders_);
    // Column 0 holds the folder names; the other columns of the file system model, such as size
    // and date, are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c)
        folderTree_->hideColumn(c);
    folderTree_->setHeaderHidden(true);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    folderTree_->setRootIndex(folders_->setRootPath(QStringLiteral("/")));
    leftLay->addWidget(folderLabel);
    leftLay->addWidget(folderEdit_);
    leftLay->addWidget(folderTree_, 1);
    // setModel gives the tree its selection model, so this connection has to follow it. Choosing a
    // folder writes its path into the edit, and search reads the edit alone.
    connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) { folderEdit_->setText(folders_->filePath(i)); });
    setFolder(home);

    stack_ = new QStackedWidget(split);
    model_ = new PictureGridModel(&list_, this);
    grid_ = new QTableView(stack_);
    grid_->setObjectName(QStringLiteral("DBCtrlGrid1"));
    grid_->setAccessibleName(QStringLiteral("图片列表"));
    grid_->setModel(model_);
    grid_->setItemDelegate(new CellDelegate(grid_));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setDefaultSectionSize(200);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setShowGrid(false);
    // With this policy the actions added to the grid below make up its context menu.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    fullSize_ = new picture::PicturePane(stack_);
    fullSize_->setObjectName(QStringLiteral("fcDBImager2"));
    fullSize_->setAccessibleName(QStringLiteral("原图"));
    fullSize_->setEnlarge(false);
    fullSize_->setToolTip(QStringLiteral("单击返回图片列表"));
    stack_->addWidget(grid_);
    stack_->addWidget(fullSize_);
    split->addWidget(left);
    split->addWidget(stack_);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 700});
    lay->addWidget(split, 1);

    // Each action is also kept in menuActions_, so that updateCommands can switch the menu
    // together with the buttons.
    auto menuItem = [this](const QString &text, void (TfrmFindPicture::*slot)()) {
        auto *a = new QAction(text, this);
        connect(a, &QAction::triggered, this, slot);
        grid_->addAction(a);
        menuActions_ << a;
    };
    menuItem(QStringLiteral("加载图片"), &TfrmFindPicture::loadCurrent);
    menuItem(QStringLiteral("排除图片"), &TfrmFindPicture::excludeCurrent);
    menuItem(QStringLiteral("图片另存为"), &TfrmFindPicture::saveCurrent);
    menuItem(QStringLiteral("原图大小"), &TfrmFindPicture::showFullSize);

    auto *bottom = new QHBoxLayout;
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setSizeGripEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setAccessibleName(QStringLiteral("进度"));
    progress_->hide();
    cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->hide();
    bottom->addWidget(status_, 1);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancelButton_);
    lay->addLayout(bottom);

    connect(searchButton_, &QPushButton::clicked, this, &TfrmFindPicture::search);
    connect(loadButton_, &QPushButton::clicked, this, &TfrmFindPicture::loadPictures);
    connect(exportButton_, &QPushButton::clicked, this, &TfrmFindPicture::exportPictures);
    connect(excludeButton_, &QToolButton::clicked, this, &TfrmFindPicture::excludeCurrent);
    connect(undoButton_, &QToolButton::clicked, this, &TfrmFindPicture::undo);
    connect(fullSizeButton_, &QToolButton::clicked, this, &TfrmFindPicture::showFullSize);
    // clicked is emitted for a click and not by setChecked, so setAscending can check the button
    // itself without being called again.
    connect(ascendingButton_, &QRadioButton::clicked, this, [this] { setAscending(true); });
    connect(descendingButton_, &QRadioButton::clicked, this, [this] { setAscending(false); });
    connect(cancelButton_, &QPushButton::clicked, this, &TfrmFindPicture::cancelWork);
    connect(grid_, &QTableView::doubleClicked, this, &TfrmFindPicture::showFullSize);
    connect(fullSize_, &picture::PicturePane::clicked, this, &TfrmFindPicture::hideFullSize);

    setTabOrder(searchButton_, loadButton_);
    setTabOrder(loadButton_, exportButton_);
    setTabOrder(exportButton_, excludeButton_);
    setTabOrder(excludeButton_, undoButton_);
    setTabOrder(undoButton_, fullSizeButton_);
    setTabOrder(fullSizeButton_, ascendingButton_);
    setTabOrder(ascendingButton_, descendingButton_);
    setTabOrder(descendingButton_, folderEdit_);
    setTabOrder(folderEdit_, folderTree_);
    setTabOrder(folderTree_, grid_);
    setTabOrder(grid_, cancelButton_);
}

// The text is set even when the tree does not know the folder; the tree then keeps its current
// one. For a known folder the tree's currentChanged may write the path into the edit a second
// time, as the model spells it.
void TfrmFindPicture::setFolder(const QString &folder)
{
    folderEdit_->setText(folder);
    const QModelIndex i = folders_->index(folder);
    if (i.isValid()) {
        folderTree_->setCurrentIndex(i);
        folderTree_->scrollTo(i);
    }
}

void TfrmFindPicture::updateCommands()
{
    const bool idle = !busy_;
    const bool rows = list_.count() > 0;
    searchButton_->setEnabled(idle);
    folderEdit_->setEnabled(idle);
    folderTree_->setEnabled(idle);
    // Everything else waits for a search that found files.
    for (QWidget *w : std::initializer_list<QWidget *>{loadButton_, exportButton_, excludeButton_, fullSizeButton_,
                                                       ascendingButton_, descendingButton_})
        w->setEnabled(idle && found_);
    // Set again after the loop, because these also need a row that is left. When all found
    // pictures were excluded, found_ is still true: loading and sorting stay enabled, export,
    // exclude and the menu go off, and undo depends on list_ alone.
    exportButton_->setEnabled(idle && found_ && rows);
    excludeButton_->setEnabled(idle && rows);
    undoButton_->setEnabled(idle && list_.canUndo());
    for (QAction *a : menuActions_)
        a->setEnabled(idle && rows);
}

void TfrmFindPicture::setStatus(const QString &text) { status_->showMessage(text); }

QString TfrmFindPicture::statusText() const { return status_->currentMessage(); }

int TfrmFindPicture::currentRow() const { return model_->listRow(grid_->currentIndex()); }

// A row outside the list clears the current cell, after which currentRow gives -1.
void TfrmFindPicture::setCurrentRow(int row) { grid_->setCurrentIndex(model_->cellOf(row)); }

bool TfrmFindPicture::fullSizeShown() const { return stack_->currentWidget() == fullSize_; }

void TfrmFindPicture::search()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setStatus(QStringLiteral("正在搜索图片..."));
    hideFullSize();
    found_ = list_.search(folderEdit_->text().trimmed()) > 0;
    model_->reset();
    // The reset dropped the current cell. When nothing was found, row 0 maps to no cell and none
    // becomes current.
    setCurrentRow(0);
    QApplication::restoreOverrideCursor();
    setStatus(QStringLiteral("搜索完毕。"));
    updateCommands();
}

// Runs the work to its end within this call, with the progress bar and the cancel button shown.
// The work has to call the progress function as it goes and stop once that returns false, the one
// way a cancel reaches it. The return value is the work's own; both callers here use false for
// "cancelled".
bool TfrmFindPicture::runLong(const QString &text, const std::function<bool(const Progress &)> &work)
{
    busy_ = true;
    // A cancel left over from an earlier run would stop this one at its first progress call.
    cancel_ = false;
    updateCommands();
    // A range of 0 to 0 would turn the bar into a busy indicator without a value, hence at least
    // 1.
    progress_->setRange(0, std::max(1, list_.count()));
    progress_->setValue(0);
    progress_->show();
    cancelButton_->show();
    const Progress progress = [this, text](int done, int total) {
        progress_->setMaximum(std::max(1, total));
        progress_->setValue(done);
        setStatus(text + QStringLiteral("%1/%2").arg(done).arg(total));
        // done counts from 1 and rows from 0: after file 3 of 10, row 2 is redrawn. A done of 0
        // maps to no cell and redraws nothing.
        model_->rowChanged(done - 1);
        // The hook runs before the events and the cancel check, so a cancel it causes takes effect
        // in this same call.
        if (progressHook_)
            progressHook_(done, total);
        // The window answers between two files: repaint, the cancel button, a close.
        QCoreApplication::processEvents();
        return !cancel_;
    };
    const bool finished = work(progress);
    progress_->hide();
    cancelButton_->hide();
    busy_ = false;
    updateCommands();
    return finished;
}

void TfrmFindPicture::loadPictures()
{
    if (list_.count() == 0)
        return;
    const bool finished = runLong(QStringLiteral("正在加载图片："), [this](const Progress &p) { return list_.load(p); });
    setStatus(finished ? QStringLiteral("图片加载完毕。") : QStringLiteral("图片加载已取消。"));
    grid_->viewport()->update();
}

void TfrmFindPicture::loadCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // One picture is loaded directly, without runLong, so there is no progress bar and no way to
    // cancel.
    list_.loadOne(row);
    model_->rowChanged(row);
    if (!list_.at(row).error.isEmpty())
        setStatus(list_.at(row).error);
}

void TfrmFindPicture::exportPictures()
{
    if (list_.count() == 0)
        return;
    if (!askYesNo(this, kTitle, QStringLiteral("将图片添加到商品库中？")))
        return;
    // The export gets its own copy of the rows, so it does not depend on list_ while window events
    // are handled between two files.
    const QList<FoundPicture> rows = list_.rows();
    runLong(QStringLiteral("正在导出图片："), [this, &rows](const Progress &p) {
        // The member function hides the free function of the same name, hence the namespace. The
        // result of runLong can be ignored because lastExport_ holds the outcome.
        lastExport_ = pictures::exportPictures(db_, rows, ctx_, p);
        return !lastExport_.cancelled;
    });
    // A refusal ends the report here. Otherwise a stop message takes precedence over the cancelled
    // and finished texts, and skipped pictures are reported last in all of these cases.
    if (!lastExport_.refusal.isEmpty()) {
        showMessage(this, kTitle, lastExport_.refusal);
        return;
    }
    if (!lastExport_.stopMessage.isEmpty()) {
        setStatus(lastExport_.stopMessage);
        showMessage(this, kTitle, lastExport_.stopMessage);
    } else {
        setStatus(lastExport_.cancelled
                      ? QStringLiteral("导出图片已取消：已导出%1个，其余没有导出。").arg(lastExport_.written.size())
                      : QStringLiteral("导出图片完成。"));
    }
    const QString skipped = skippedText(lastExport_);
    if (!skipped.isEmpty())
        showMessage(this, kTitle, skipped);
}

void TfrmFindPicture::excludeCurrent()
{
    const int row = currentRow();
    if (!list_.exclude(row))
        return;
    model_->reset();
    // The picture that moved into the gap becomes current. Excluding the last of 5, row 4, gives
    // min(4, 3) = 3; excluding the only one gives -1, which clears the current cell.
    setCurrentRow(std::min(row, list_.count() - 1));
    updateCommands();
}

void TfrmFindPicture::undo()
{
    list_.undo();
    model_->reset();
    setCurrentRow(0);
    updateCommands();
}

void TfrmFindPicture::saveCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The bytes come from the file on disk and not from the preview, so a picture that was never
    // loaded can be saved too.
    QFile f(list_.at(row).path);
    if (!f.open(QIODevice::ReadOnly)) {
        showMessage(this, kTitle, picture::cannotOpenText(list_.at(row).path));
        return;
    }
    savePictureCommand(this, f.readAll());
}

void TfrmFindPicture::showFullSize()
{
    const int row = currentRow();
    if (row < 0)
        return;
    QFile f(list_.at(row).path);
    const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    fullSize_->setPicture(data);
    // The pane is filled before the stack switches, so a failure leaves the grid in view. Empty
    // data, from a failed open or a file of 0 bytes, is reported as a file that cannot be opened;
    // other data is decoded once more just for its error text.
    if (fullSize_->isEmpty()) {
        showMessage(this, kTitle, data.isEmpty() ? picture::cannotOpenText(list_.at(row).path)
                                                 : picture::decodePicture(data, list_.at(row).path).error);
        return;
    }
    stack_->setCurrentWidget(fullSize_);
}

void TfrmFindPicture::hideFullSize()
{
    stack_->setCurrentWidget(grid_);
    // The full picture is not kept: showFullSize reads the file again each time.
    fullSize_->clear();
}

// The button is checked here as well, so a call from code keeps the radio buttons in step with the
// order. Sorting moves the rows, so the first picture becomes current instead of the former one.
void TfrmFindPicture::setAscending(bool ascending)
{
    (ascending ? ascendingButton_ : descendingButton_)->setChecked(true);
    list_.sort(ascending);
    model_->reset();
    setCurrentRow(0);
}

void TfrmFindPicture::closeEvent(QCloseEvent *e)
{
    // Long work stops after the file at hand; the window closes once it has.
    if (busy_) {
        // A close during the work arrives inside processEvents of runLong, which looks at cancel_
        // right afterwards, so the work is told to stop in that same progress call.
        cancel_ = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace kv::pictures

#include "moc_findpicture.cpp"
