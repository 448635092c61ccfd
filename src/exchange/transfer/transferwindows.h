#pragma once
// The windows of the exchange between installations: TfrmExport (数据导出) picks records
// into a working exchange file of its own and saves it under a name the user chooses;
// TfrmImport (数据导入) lists the records of a checked exchange file and imports those chosen.
// Both only drive the routines of transfer.h. Each checks on opening that the signed-in
// person may run its menu command (系统管理员 or 总经理) and refuses otherwise.
#include "data/engine/db.h"
#include "exchange/transfer/clearing.h"
#include "exchange/transfer/transfer.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTemporaryFile;

namespace kv {
class Dataset;
class DatasetModel;
}

namespace kv::exchange {

// "" when the signed-in person may export, import and clear data; otherwise why not.
QString transferRefusal();

// A progress bar with a cancel button shared by the windows' long runs: the work calls
// step() after each record; it lets the window repaint and answers false once cancelled.
class RunProgress {
public:
    RunProgress(QProgressBar *bar, QPushButton *cancel, QLabel *status);
    ~RunProgress();
    bool step(int done, int total);

private:
    QProgressBar *bar_;
    QPushButton *cancel_;
    QLabel *status_;
    QMetaObject::Connection cancelConnection_;
    bool cancelled_ = false;
};

class TfrmExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExport(const Db &business, QWidget *parent = nullptr);
    ~TfrmExport() override;
    // Shows the refusal instead of the window when the person may not export, or when the
    // working file could not be made.
    int exec() override;

    QVector<QRadioButton *> kindButtons;  // 商品资料 … 样品资料
    QRadioButton *recentButton = nullptr; // 30天内资料
    QRadioButton *rangeButton = nullptr;  // the custom range
    QRadioButton *allButton = nullptr;    // 全部
    QDateEdit *fromEdit = nullptr, *toEdit = nullptr;
    QTableView *sourceGrid = nullptr;     // 可导出数据
    QTableView *fileGrid = nullptr;       // 拟导出的数据
    QPushButton *addButton = nullptr;     // " >"
    QPushButton *addAllButton = nullptr;  // ">>"
    QPushButton *removeButton = nullptr;  // "<"
    QPushButton *exportButton = nullptr;  // 导出
    QPushButton *cancelButton = nullptr;  // stops a long run
    QProgressBar *progress = nullptr;
    QLabel *statusText = nullptr;

    void chooseKind(TransferKind kind);
    Period period() const;
    void Button1Click(); // " >": adds the selected records
    void addAll();       // ">>"
    void Button2Click(); // "<": removes the current record of the file
    void Button3Click(); // "导出"
    QString workingFile() const;
    const Db &fileDb() const { return file_; }

    // Tests answer the save dialog: (window, suggested name) → chosen name or "".
    static void setSaveFileChooser(std::function<QString(QWidget *, const QString &)> chooser);

private:
    void listKind();
    bool fileHoldsRecords() const;
    const Db &business_;
    Db file_;
    std::unique_ptr<QTemporaryFile> working_;
    QString openError_;
    std::optional<TransferKind> kind_;
    std::unique_ptr<Dataset> source_, target_;
    std::unique_ptr<DatasetModel> sourceModel_, targetModel_;
};

class TfrmImport : public QDialog {
    Q_OBJECT
public:
    // `file`: the checked copy of the chosen exchange file.
    TfrmImport(const Db &business, const QString &file, QWidget *parent = nullptr);
    ~TfrmImport() override;
    int exec() override;

    QVector<QRadioButton *> kindButtons;
    QTableView *grid = nullptr;
    QPushButton *importButton = nullptr; // 导入
    QPushButton *closeButton = nullptr;  // 退出
    QPushButton *cancelButton = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *statusText = nullptr;

    void chooseKind(TransferKind kind);
    void Button1Click(); // "导入"

private:
    const Db &business_;
    Db file_;
    QString openError_;
    std::optional<TransferKind> kind_;
    std::unique_ptr<Dataset> records_;
    std::unique_ptr<DatasetModel> model_;
};

// What the exchange commands need from the shell: the import copy (dat/qxdatain.db) and the
// backup of the embedded database (backup/).
struct TransferServices {
    std::function<bool(const QString &source, QString *copied, DbError *err)> importCopy;
    std::function<bool(const Db &db, const QString &target, DbError *err)> backup;
    std::function<QString()> backupFolder;
};

// 清除以往数据: clears the ticked modules within the dates (clearing.h), always after a
// backup; "空数据" and "错误数据" repair rows after showing how many change.
class TfrmFixData : public QDialog {
    Q_OBJECT
public:
    TfrmFixData(const Db &business, TransferServices services, QWidget *parent = nullptr);
    int exec() override;

    QVector<QCheckBox *> moduleBoxes;
    QLineEdit *fromEdit = nullptr, *toEdit = nullptr; // "9999-99-99"
    QCheckBox *dateBox = nullptr;       // 日期: always on
    QCheckBox *salesmanBox = nullptr;   // 业务员
    QComboBox *salesmanCombo = nullptr;
    QCheckBox *backupBox = nullptr;     // 清除之前备份数据库: always on
    QCheckBox *emptyBox = nullptr;      // 空数据
    QCheckBox *faultyBox = nullptr;     // 错误数据
    QPushButton *okButton = nullptr;    // 确定
    QPushButton *closeButton = nullptr; // 退出
    QPushButton *cancelButton = nullptr;
    QLabel *progressCaption = nullptr;
    QProgressBar *moduleProgress = nullptr;
    QProgressBar *recordProgress = nullptr;

    void Button1Click(); // 确定
    ClearRequest request() const;
    bool takeBackup(QString *error);

private:
    void repair(bool empty);
    const Db &business_;
    TransferServices services_;
    bool cancelled_ = false;
};

// Registers 导出数据, 导入数据 and 清除数据. Tests answer the file dialogs through the choosers.
void installTransferWindows(TransferServices services);
void setOpenFileChooser(std::function<QString(QWidget *)> chooser);

} // namespace kv::exchange
