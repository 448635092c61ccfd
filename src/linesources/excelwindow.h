#pragma once
// `TfrmExcel` ("从EXCEL中导入商品资料"): lines of the open quotation, contract or shipping
// document from a range of worksheet rows (excellines.h has the rules). Page "设置字段": the
// stored column map (字段名, 对应列号: one or two letters), the workbook (.xlsx or .xls), the
// first and last row and "导入"; page "导出记录": the log cell by cell. The workbook is read
// and the rows converted with progress ("k/n" in the status bar) and "取消"; the lines stay
// pending in the editor until its save.
#include "data/engine/db.h"
#include "linesources/linetarget.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace kv {
class Dataset;
}

namespace kv::linesources {

class TfrmExcel : public QDialog {
    Q_OBJECT
public:
    TfrmExcel(const Db &db, LineTargetPtr target, QWidget *parent = nullptr);
    ~TfrmExcel() override;

    QTabWidget *pages() const { return pages_; }
    QTableView *mapGrid() const { return mapGrid_; }
    Dataset *columnMap() const { return map_.get(); }
    QLineEdit *fileEdit() const { return fileEdit_; }
    QPushButton *fileButton() const { return fileButton_; }
    QSpinBox *firstRowSpin() const { return firstRow_; }
    QSpinBox *lastRowSpin() const { return lastRow_; }
    QPushButton *importButton() const { return importButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    QPushButton *closeButton() const { return closeButton_; }
    QPlainTextEdit *logMemo() const { return log_; }
    QLabel *statusBar() const { return status_; }
    QProgressBar *progressBar() const { return progress_; }

    // "导入": the checks, then the rows into the target's lines.
    void Button1Click();
    // Called after each row with the window's progress shown; a test cancels from here.
    void setRowHook(std::function<void(int done)> hook) { rowHook_ = std::move(hook); }

protected:
    void reject() override;

private:
    QWidget *buildSettings();
    void setRunning(bool running);
    bool step();

    Db db_;
    LineTargetPtr target_;
    std::unique_ptr<Dataset> map_;
    bool running_ = false;
    bool cancel_ = false;
    std::function<void(int)> rowHook_;
    QTabWidget *pages_ = nullptr;
    QTableView *mapGrid_ = nullptr;
    QLineEdit *fileEdit_ = nullptr;
    QPushButton *fileButton_ = nullptr;
    QSpinBox *firstRow_ = nullptr;
    QSpinBox *lastRow_ = nullptr;
    QPushButton *importButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QPlainTextEdit *log_ = nullptr;
    QLabel *status_ = nullptr;
    QProgressBar *progress_ = nullptr;
};

} // namespace kv::linesources
