#pragma once
// `TfrmMyInvoice` ("我的外销发票"): the export invoices within the person's view scope of the
// shipping documents (by period or a part of the number), the lines of the current one ticked
// in memory, and "导出数据" into the purchase or processing contract of the line target
// (invoicesource.h). The window reads its own queries; nothing is written until the
// contract's editor saves.
#include "linesources/invoicesource.h"
#include "linesources/linetarget.h"

#include <QDialog>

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

class TfrmMyInvoice : public QDialog {
    Q_OBJECT
public:
    TfrmMyInvoice(const Db &db, LineTargetPtr target, QWidget *parent = nullptr);

    Dataset *invoices() const { return invoices_; }
    PageGrid *invoiceGrid() const { return invoiceGrid_; }
    QTableWidget *lineGrid() const { return lineGrid_; }
    const ContractLines &lines() const { return lines_; }
    QLineEdit *searchEdit() const { return searchEdit_; }
    QPushButton *exportButton() const { return exportButton_; }
    QRadioButton *monthButton() const { return monthButton_; }
    QRadioButton *yearButton() const { return yearButton_; }
    QRadioButton *allButton() const { return allButton_; }
    QTabWidget *pages() const { return pages_; }

    void loadInvoices();   // the list by the period chosen
    void searchInvoice();  // "外销发票"
    void loadLines();      // the current invoice's lines, every one ticked
    void exportLines();    // "导出数据"

private:
    void showLines();
    void lineClicked(int row, int column);
    QString chosenNumber() const;

    Db db_;
    LineTargetPtr target_;
    int viewScope_ = 0;
    Dataset *invoices_ = nullptr;
    PageGrid *invoiceGrid_ = nullptr;
    ContractLines lines_;
    QString listedNumber_; // the invoice whose lines are listed
    QTableWidget *lineGrid_ = nullptr;
    QLineEdit *searchEdit_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QRadioButton *monthButton_ = nullptr, *yearButton_ = nullptr, *allButton_ = nullptr;
    QTabWidget *pages_ = nullptr;
    bool filling_ = false;
};

} // namespace kv::linesources
