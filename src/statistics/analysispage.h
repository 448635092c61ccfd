#pragma once
// The page "业务分析": the business analysis (analysis.h) of the page's own rights, as a pie
// chart beside a two-column grid with "合计：". Every change of a control runs it again on a
// worker; a failing query shows its error and the previous result stays.
#include "lists/pagebase.h"
#include "statistics/analysis.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace kv::dash {

class ChartView;
class FigureRun;

class AnalysisPage : public ListPage {
    Q_OBJECT
public:
    explicit AnalysisPage(QWidget *parent = nullptr);
    void load(const PageContext &ctx) override;
    QString pageTitle() const override { return QStringLiteral("当前功能：业务分析"); }
    bool showsToolBar() const override { return false; }
    // Runs the analysis of the controls' choice (ShowYwfx).
    void ShowYwfx();
    FigureRun *run() const { return run_; }
    // The clock of "本月" (tests set today).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

    QComboBox *contentBox = nullptr;  // 分析内容
    QComboBox *targetBox = nullptr;   // 分析对象
    QLabel *targetLabel = nullptr;
    QSpinBox *topCountBox = nullptr;  // 排名取前
    QRadioButton *thisMonthButton = nullptr, *rangeButton = nullptr; // 本月, 起止日期
    QDateEdit *fromDate = nullptr, *toDate = nullptr;
    ChartView *chart = nullptr;
    QTableWidget *resultGrid = nullptr;
    QLabel *skippedLabel = nullptr;   // lines left out for a rate of 0
    QLabel *status = nullptr;

private:
    void contentChanged();
    void showRows(const QList<Rows> &rows);
    AnalysisQuery query_;
    FigureRun *run_ = nullptr;
    std::function<QDate()> today_;
    bool building_ = false;
};

void installAnalysisPage();

} // namespace kv::dash
