#pragma once
// The commodity lists of earlier documents as windows (documentlists.h has their rules):
// `TfrmContractList` ("出口合同商品列表"), `TfrmShipList` ("出运商品列表") and
// `TfrmCommodityList` ("报价商品列表"), opened by the line-source chooser with the editor's
// line target. The same window for all three: the search box with its find button, the
// periods "当月数据", "当年数据", "全部数据", a multi-select grid with the group panel, the
// export command in the grid's menu, "导出" and "关闭", a progress bar with "停止" while an
// export runs. The chosen lines go into the editor's lines in the order they were selected;
// the editor's save writes them, its discard drops them.
#include "linesources/documentlists.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kv {
class Dataset;
class PageGrid;
}

namespace kv::linesources {

class DocumentListWindow : public QDialog {
    Q_OBJECT
public:
    Dataset *list() const { return list_; }
    PageGrid *grid() const { return grid_; }
    QLineEdit *searchEdit() const { return searchEdit_; }
    QRadioButton *monthButton() const { return monthButton_; }
    QRadioButton *yearButton() const { return yearButton_; }
    QRadioButton *allButton() const { return allButton_; }
    QPushButton *exportButton() const { return exportButton_; }
    QPushButton *closeButton() const { return closeButton_; }
    QPushButton *stopButton() const { return stopButton_; }
    QProgressBar *progressBar() const { return progress_; }
    DocumentList which() const { return which_; }

    // The period's list (a click on a period, and on opening).
    void listPeriod();
    // The search box's list; nothing without text.
    void search();
    // "导出": the selected lines into the target's document, in selection order.
    void exportSelected();

protected:
    DocumentListWindow(DocumentList which, const Db &db, LineTargetPtr target, QWidget *parent);

private:
    void buildControls();
    void load(const QString &search);
    ListPeriod period() const;

    DocumentList which_;
    Db db_;
    LineTargetPtr target_;
    int documentKind_ = 0;
    QString scope_;
    bool salesRight_ = false;
    bool exporting_ = false;
    bool stopRequested_ = false;
    Dataset *list_ = nullptr;
    PageGrid *grid_ = nullptr;
    QLineEdit *searchEdit_ = nullptr;
    QRadioButton *monthButton_ = nullptr;
    QRadioButton *yearButton_ = nullptr;
    QRadioButton *allButton_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    QProgressBar *progress_ = nullptr;
};

// "出口合同商品列表": lines of export contracts, with what has been shipped of each.
class TfrmContractList : public DocumentListWindow {
    Q_OBJECT
public:
    TfrmContractList(const Db &db, LineTargetPtr target, QWidget *parent = nullptr);
};

// "出运商品列表": lines of shipping documents.
class TfrmShipList : public DocumentListWindow {
    Q_OBJECT
public:
    TfrmShipList(const Db &db, LineTargetPtr target, QWidget *parent = nullptr);
};

// "报价商品列表": lines of quotations.
class TfrmCommodityList : public DocumentListWindow {
    Q_OBJECT
public:
    TfrmCommodityList(const Db &db, LineTargetPtr target, QWidget *parent = nullptr);
};

// Opens the list's window modally over the target (the chooser's picker).
void openDocumentList(DocumentList which, QWidget *parent, LineTargetPtr target);

} // namespace kv::linesources
