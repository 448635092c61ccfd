#pragma once
// The page "综合统计": page "统计条件" with the seven kinds and their conditions, page
// "统计结果" with the kind's grid and its footers. "统计" runs the kind's declared figure
// (statquery.h) on a worker and shows its rows; "打印" runs it and previews the kind's report
// (templates/report/<name>.xml) on the same rows. A cancelled or failing run leaves the
// previous result; a newer run replaces an older one.
#include "lists/pagebase.h"
#include "platform/report/reportpages.h"
#include "statistics/statquery.h"

#include <QPointer>

class QAbstractButton;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace kv::report {
class ReportPreview;
}

namespace kv::dash {

class FigureRun;
class StatModel;

class StatPanel : public ListPage {
    Q_OBJECT
public:
    explicit StatPanel(QWidget *parent = nullptr);
    void load(const PageContext &ctx) override;
    QString pageTitle() const override { return QStringLiteral("当前功能：综合统计"); }
    bool showsToolBar() const override { return false; }

    // YwtjIni: the boxes of the view scope of "综合统计".
    void YwtjIni();
    // "统计" and "打印".
    void showStatistics();
    void printStatistics();

    int StatKind() const;
    const StatTable &table() const { return table_; }
    const StatQuery &query() const { return query_; }
    FigureRun *run() const { return run_; }
    // The report of the last "打印" and its preview window (while open).
    const report::PreparedReport &lastReport() const { return report_; }
    report::ReportPreview *preview() const;

    QTabWidget *pages = nullptr;              // "统计条件", "统计结果"
    QDateEdit *fromDate = nullptr, *toDate = nullptr;
    QList<QRadioButton *> kindButtons;        // RadioButton3 … RadioButton13, kind 1 first
    QComboBox *dealDepartBox = nullptr, *dealSalesmanBox = nullptr, *dealKindBox = nullptr; // 成交
    QComboBox *shipDepartBox = nullptr, *shipSalesmanBox = nullptr;                       // 出运
    QComboBox *profitDepartBox = nullptr, *profitSalesmanBox = nullptr;                   // 利润
    QComboBox *ledgerDepartBox = nullptr, *ledgerSalesmanBox = nullptr;                   // 流水帐
    QComboBox *ledgerPaymentBox = nullptr;
    QComboBox *customerContentBox = nullptr, *customerBox = nullptr;                      // 客户
    QComboBox *invoiceProfitModeBox = nullptr;                                            // 单票利润
    QLineEdit *invoiceProfitNumberEdit = nullptr;
    QComboBox *invoiceLedgerModeBox = nullptr, *invoiceLedgerPaymentBox = nullptr;        // 单票流水帐
    QLineEdit *invoiceLedgerNumberEdit = nullptr;
    QPushButton *statButton = nullptr, *printButton = nullptr; // 统计, 打印
    QTableView *resultGrid = nullptr;
    QTableWidget *footerGrid = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *status = nullptr;

private:
    QWidget *buildConditions();
    QWidget *buildResults();
    void DoCalculate(bool print);
    StatRequest request() const;
    void finished(const QList<Rows> &rows);
    void showGrid();
    void showReport();
    void runEnded(const QString &text);

    StatLists lists_;
    StatQuery pending_, query_;
    bool pendingPrint_ = false;
    StatTable table_;
    StatModel *model_ = nullptr;
    FigureRun *run_ = nullptr;
    report::PreparedReport report_;
    QPointer<report::ReportPreview> preview_;
};

void installStatPanel();

} // namespace kv::dash
