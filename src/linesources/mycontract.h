#pragma once
// `TfrmMyContract` ("我的合同"): the contracts an open document may draw lines from (by
// period or a part of the number, within the person's reference scope), the lines of the
// current one with what is already placed or shipped and what is still open, ticked in
// memory, and "导出数据" into the document of the line target (contractsource.h). The window
// reads its own queries; nothing of the document is written until its editor saves.
#include "linesources/contractsource.h"
#include "linesources/linetarget.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace kv {
class Dataset;
class PageGrid;
}

namespace kv::linesources {

class TfrmMyContract : public QDialog {
    Q_OBJECT
public:
    TfrmMyContract(const Db &db, LineTargetPtr target, QWidget *parent = nullptr);

    Dataset *contracts() const { return contracts_; }
    QTableWidget *lineGrid() const { return lineGrid_; }
    const ContractLines &lines() const { return lines_; }
    QLineEdit *numberEdit() const { return numberEdit_; }
    QLineEdit *itemEdit() const { return itemEdit_; }
    QPushButton *exportButton() const { return exportButton_; }
    QRadioButton *addButton() const { return addButton_; }
    QRadioButton *overwriteButton() const { return overwriteButton_; }
    QCheckBox *allowZeroBox() const { return allowZero_; }
    QTabWidget *pages() const { return pages_; }

    void loadContracts();      // the list by the period chosen
    void searchContract();     // "合同编号"
    void loadLines();          // the current contract's lines
    void searchItem();         // "公司货号"
    void tickAll(bool on);     // "全选", "全不选"
    void exportLines();        // "导出数据"

private:
    void showLines();
    void lineClicked(int row, int column);
    QString chosenNumber() const;

    Db db_;
    LineTargetPtr target_;
    int kind_ = 0;
    ContractSourceKind spec_;
    QString scope_;
    int recentDays_ = 0;
    Dataset *contracts_ = nullptr;
    PageGrid *contractGrid_ = nullptr;
    ContractLines lines_;
    QTableWidget *lineGrid_ = nullptr;
    QLineEdit *numberEdit_ = nullptr;
    QLineEdit *itemEdit_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QRadioButton *addButton_ = nullptr, *overwriteButton_ = nullptr;
    QRadioButton *recentButton_ = nullptr, *yearButton_ = nullptr, *allButton_ = nullptr;
    QCheckBox *allowZero_ = nullptr;
    QTabWidget *pages_ = nullptr;
    bool filling_ = false;
};

} // namespace kv::linesources
