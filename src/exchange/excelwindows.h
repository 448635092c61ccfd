#pragma once
// The windows of the Excel import and export: TfrmInOut (导入导出) chooses import or export of
// commodities or partners; TfrmComExcel and TfrmCustExcel are the import windows of the two
// kinds (one class, TfrmExcelImport, configured by kind). The windows bind controls and call
// the import and export routines (excelimport.h, excelexport.h).
#include "data/engine/db.h"
#include "exchange/excelexport.h"
#include "exchange/excelimport.h"
#include "forms/picktarget.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace kv {
class Dataset;
class DatasetModel;
}

namespace kv::exchange {

class TfrmExcelImport : public QDialog {
    Q_OBJECT
public:
    TfrmExcelImport(const Db &db, const ImportKind &kind, ImportContext ctx, QWidget *parent = nullptr);
    ~TfrmExcelImport() override;

    QLineEdit *fileEdit = nullptr;        // dxButtonEdit1
    QPushButton *fileButton = nullptr;
    QSpinBox *firstRowSpin = nullptr;     // dxSpinEdit1 起始行号
    QSpinBox *lastRowSpin = nullptr;      // dxSpinEdit2 末尾行号
    QLineEdit *supplierNumberEdit = nullptr; // commodities: the supplier's number
    QLineEdit *supplierNameEdit = nullptr;   // commodities: 供货厂商 (read-only)
    QPushButton *supplierButton = nullptr;   // SpeedButton1
    QComboBox *catrgoryCombo = nullptr;   // partners: 客户性质
    QComboBox *fenleiCombo = nullptr;     // partners: 分类
    QComboBox *xifengCombo = nullptr;     // partners: 细 分 类
    QTableView *mapGrid = nullptr;        // DBGridEh1
    QPushButton *importButton = nullptr;  // 导入
    QPushButton *clearButton = nullptr;   // 清空对应列号
    QPushButton *cancelButton = nullptr;
    QPlainTextEdit *logMemo = nullptr;    // Memo2
    QTabWidget *pages = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *statusText = nullptr;         // StatusBar1

    // "导入": checks the input, reads the workbook and runs the import.
    void Button1Click();
    // "清空对应列号".
    void Button2Click();
    const ImportResult &lastResult() const { return result_; }
    // The supplier row written by a pick ({cust_id, customer}).
    forms::PickTargetPtr supplierTarget() const { return supplierTarget_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void setSupplier(const QString &number, const QString &name);
    void checkTypedSupplier();
    void setRunning(bool running);

    const Db &db_;
    const ImportKind &kind_;
    ImportContext ctx_;
    std::unique_ptr<Dataset> map_;
    DatasetModel *mapModel_ = nullptr;
    forms::PickTargetPtr supplierTarget_;
    ImportResult result_;
    bool running_ = false;
    bool cancel_ = false;
};

// 从EXCEL中导入商品资料
class TfrmComExcel : public TfrmExcelImport {
    Q_OBJECT
public:
    TfrmComExcel(const Db &db, ImportContext ctx, QWidget *parent = nullptr);
};

// 从EXCEL中导入客户资料
class TfrmCustExcel : public TfrmExcelImport {
    Q_OBJECT
public:
    TfrmCustExcel(const Db &db, ImportContext ctx, QWidget *parent = nullptr);
};

class TfrmInOut : public QDialog {
    Q_OBJECT
public:
    TfrmInOut(const Db &db, ExportKind kind, QWidget *parent = nullptr);

    QRadioButton *importChoice = nullptr; // 从EXCEL导入资料
    QRadioButton *exportChoice = nullptr; // 将资料导出到EXCEL
    QPushButton *okButton = nullptr;      // 确定
    QPushButton *closeButton = nullptr;
    QPushButton *cancelButton = nullptr;  // cancels a running export
    QProgressBar *progress = nullptr;
    QLabel *statusText = nullptr;

    ExportKind kind() const { return kind_; }
    // "确定": the import window of the kind, or the export (neither choice: export).
    void Button1Click();
    void ExportToExcelCommodity();
    void ExportToExcelCustomer();

    // Test hooks: where the export is saved (default: a save dialog) and how the saved file
    // is opened (default: the desktop's program for .xlsx files). Empty functions restore them.
    static void setSaveFileChooser(std::function<QString(QWidget *, const QString &suggested)> chooser);
    static void setFileOpener(std::function<void(const QString &)> opener);
    // Runs the import windows modally; tests replace it to look at the window instead.
    static void setImportRunner(std::function<void(TfrmExcelImport *)> runner);

private:
    void runExport(const std::optional<BoundQuery> &partners);

    const Db &db_;
    ExportKind kind_;
    bool running_ = false;
    bool cancel_ = false;
};

// Registers the commands "导入商品资料"/"商品资料" and "客户资料" of the main window.
void installExchangeWindows();

} // namespace kv::exchange
