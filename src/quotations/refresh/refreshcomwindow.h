#pragma once
// `TfrmRefreshcom` ("刷新商品资料"): copies current catalogue data into the ticked lines of the
// open document (refreshcom.h). The 24 boxes choose the columns ("全选"/"全不选" leave the last
// three), the list ticks the lines (选择, 公司货号), "刷新商品信息" runs with its progress and a
// cancel in the status bar, "退出" closes.
//
// It works on the lines the editor holds; nothing is written when it opens (the ticks it sets
// are pending edits, written with quotation lines when the window closes).
//
//   RefreshRequest r{.lines = lines_, .moduleCode = 2, .documentNo = number()};
//   TfrmRefreshcom::run(this, r);   // modal; true when lines were refreshed
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace kv {
class Dataset;
class HeldLines;
namespace forms {
class LineGrid;
}
}

namespace kv::quotations {

struct RefreshRequest {
    Dataset *lines = nullptr;
    int moduleCode = 0;   // the document kind: 2, 20, 4, 5, 6, 7, 11, 13
    QString documentNo;   // the quotation whose picture rows take the pictures
};

class TfrmRefreshcom : public QDialog {
    Q_OBJECT
public:
    TfrmRefreshcom(QWidget *parent, const RefreshRequest &request);
    ~TfrmRefreshcom() override;
    static bool run(QWidget *parent, const RefreshRequest &request);

    // "刷新商品信息": true when the lines were refreshed (the window then closes).
    bool refresh();

    const QList<QCheckBox *> &boxes() const { return boxes_; }
    QRadioButton *selectAllButton() const { return all_; }
    QRadioButton *selectNoneButton() const { return none_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QPushButton *refreshButton() const { return refresh_; }
    QPushButton *cancelButton() const { return cancel_; }
    QProgressBar *progressBar() const { return progress_; }
    // Called after each group of commodities read (the tests cancel from here).
    void setProgressHook(std::function<void(int done, int total)> hook) { progressHook_ = std::move(hook); }

    void done(int result) override;

private:
    void selectAll(bool on);
    bool step(int done, int total);

    RefreshRequest request_;
    QPointer<Dataset> lines_;
    std::unique_ptr<HeldLines> held_;
    bool refreshed_ = false;
    bool cancelled_ = false;
    bool running_ = false;
    QList<QCheckBox *> boxes_;
    QRadioButton *all_ = nullptr;
    QRadioButton *none_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    QPushButton *refresh_ = nullptr;
    QStatusBar *status_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QPushButton *cancel_ = nullptr;
    std::function<void(int, int)> progressHook_;
};

} // namespace kv::quotations
