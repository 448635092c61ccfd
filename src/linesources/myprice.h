#pragma once
// `TfrmMyPrice` ("报价单汇总"; "询价单汇总" for purchase and processing contracts): the
// quotations (or inquiries) the person may pick from, by period or by a part of the number,
// with the lines of the current one; "导出数据" takes the current quotation whole into the
// document of the line target (quotationsource.h), after the target's guard and a question.
// The window reads its own queries: an open quotation editor's datasets are never touched.
#include "linesources/linetarget.h"
#include "linesources/quotationsource.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kv {
class Dataset;
class PageGrid;
}

namespace kv::linesources {

class TfrmMyPrice : public QDialog {
    Q_OBJECT
public:
    // `documentKind` decides the category and scope when there is no target (then nothing
    // can be taken over).
    TfrmMyPrice(const Db &db, LineTargetPtr target, int documentKind, QWidget *parent = nullptr);

    Dataset *quotations() const { return quotations_; }
    Dataset *quotationLines() const { return lines_; }
    PageGrid *quotationGrid() const { return quotationGrid_; }
    PageGrid *lineGrid() const { return lineGrid_; }
    QTabWidget *pages() const { return pages_; }
    QLineEdit *numberEdit() const { return numberEdit_; }
    QRadioButton *recentButton() const { return recentButton_; }
    QRadioButton *yearButton() const { return yearButton_; }
    QRadioButton *allButton() const { return allButton_; }
    QPushButton *exportButton() const { return exportButton_; }
    QPushButton *refreshButton() const { return refreshButton_; }
    QPushButton *backButton() const { return backButton_; }

    // The list by the chosen period (Iniprice), the number search cleared.
    void Iniprice();
    // The quotations whose number contains the search text (any case); nothing without text.
    void searchNumber();
    // "导出数据": the current quotation into the target's document; the window then closes.
    void exportQuotation();

private:
    void load(const QString &search);
    QuotePeriod period() const;

    Db db_;
    LineTargetPtr target_;
    int documentKind_ = 0;
    QString scope_;
    int recentDays_ = 0;
    Dataset *quotations_ = nullptr;
    Dataset *lines_ = nullptr;
    PageGrid *quotationGrid_ = nullptr;
    PageGrid *lineGrid_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QLineEdit *numberEdit_ = nullptr;
    QRadioButton *recentButton_ = nullptr;
    QRadioButton *yearButton_ = nullptr;
    QRadioButton *allButton_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QPushButton *refreshButton_ = nullptr;
    QPushButton *backButton_ = nullptr;
};

} // namespace kv::linesources
