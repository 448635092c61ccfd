#pragma once
// TfrmFindPicture (caption "图片管理器"): the picture manager. The user chooses a folder, lists
// its JPEG files, loads and browses them in three columns (full size on a double-click,
// ascending or descending by name), excludes some and undoes, saves one to a file and exports
// the rest into the commodity catalogue. Loading and exporting show progress and can be
// cancelled. What it does with the files and the catalogue is findpicturelogic.h.
//
//   TfrmFindPicture::open(mainWindow);                 // menu 图片管理器, tool button 图片管理
//   TfrmFindPicture::open(editor, editor->rights());   // quotation editor's 批量插入图片
#include "data/engine/db.h"
#include "masterdata/pictures/findpicturelogic.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeView;
class QFileSystemModel;

namespace kv::picture {
class PicturePane;
}

namespace kv::pictures {

// The list in three columns: cell (r, c) is row 3r + c of the list.
class PictureGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    explicit PictureGridModel(const FindPictureList *list, QObject *parent = nullptr)
        : QAbstractTableModel(parent), list_(list) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The list row of a cell (-1 for an empty cell) and the cell of a list row.
    int listRow(const QModelIndex &index) const;
    QModelIndex cellOf(int row) const;
    void reset() { beginResetModel(); endResetModel(); }
    void rowChanged(int row);

private:
    const FindPictureList *list_;
};

class TfrmFindPicture : public QDialog {
    Q_OBJECT
public:
    // Checks the rights (the catalogue's new and modify rights; an opening editor's own modify
    // right), refuses with a message or shows the manager modally.
    static void open(QWidget *parent, const std::optional<ItemRights> &openerRights = {});

    TfrmFindPicture(const Db &db, const ExportContext &ctx, QWidget *parent = nullptr);

    // The commands (the buttons and menu items call them).
    void setFolder(const QString &folder);
    void search();          // "搜索图片"
    void loadPictures();    // Button5 "显示搜索到的图片"
    void loadCurrent();     // "加载图片"
    void exportPictures();  // "导出图片" (asks first)
    void excludeCurrent();  // Button3 "排除一行"
    void undo();            // Button4 "撤消"
    void saveCurrent();     // "图片另存为"
    void showFullSize();    // ToolButton3 "原图大小"
    void hideFullSize();
    void setAscending(bool ascending);
    void cancelWork() { cancel_ = true; }

    const FindPictureList &list() const { return list_; }
    int currentRow() const;
    void setCurrentRow(int row);
    bool busy() const { return busy_; }
    bool fullSizeShown() const;
    QString statusText() const;
    const ExportResult &lastExport() const { return lastExport_; }
    // Called after every row of long work (tests cancel through it); the window's own
    // progress display runs first.
    void setProgressHook(std::function<void(int done, int total)> hook) { progressHook_ = std::move(hook); }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildUi();
    void updateCommands();
    void setStatus(const QString &text);
    bool runLong(const QString &text, const std::function<bool(const Progress &)> &work);

    Db db_;
    ExportContext ctx_;
    FindPictureList list_;
    ExportResult lastExport_;
    PictureGridModel *model_ = nullptr;
    QFileSystemModel *folders_ = nullptr;
    QTreeView *folderTree_ = nullptr;
    QLineEdit *folderEdit_ = nullptr;
    QTableView *grid_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    picture::PicturePane *fullSize_ = nullptr;
    QPushButton *searchButton_ = nullptr, *loadButton_ = nullptr, *exportButton_ = nullptr;
    QToolButton *excludeButton_ = nullptr, *undoButton_ = nullptr, *fullSizeButton_ = nullptr;
    QRadioButton *ascendingButton_ = nullptr, *descendingButton_ = nullptr;
    QList<QAction *> menuActions_;
    QProgressBar *progress_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QStatusBar *status_ = nullptr;
    std::function<void(int, int)> progressHook_;
    bool found_ = false;
    bool busy_ = false;
    bool cancel_ = false;
};

} // namespace kv::pictures
