#pragma once
// The ranking dashboards "客户统计", "供应商统计" and "产品成交统计" (rankings.h): on the left the
// department and salesman boxes (by the person's position), "分析内容" with its measure box,
// "排名取前" and "起止日期", the grid with "合计："; on the right the bar chart, or for the
// founding years of the products the two-series chart. Every change of a control ranks again
// on a worker; a newer run replaces an older one and a failing one keeps the figures.
#include "data/engine/db.h"
#include "statistics/dashboard.h"
#include "statistics/rankings.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;

namespace kv::dash {

class RankingBoard : public DashboardView {
    Q_OBJECT
public:
    explicit RankingBoard(RankBoard board, QWidget *parent = nullptr);
    // GetAll and the first ranking.
    void load(const Db &db, const FigureContext &ctx) override;
    // The ranking of the controls' choice (CalculateCustomer, CalculateSupplier, CalculateCpcjTj).
    void calculate();
    FigureRun *run() const { return run_; }
    const RankQuery &query() const { return query_; }
    const QList<RankRow> &rows() const { return rows_; }

    QComboBox *departBox = nullptr, *personBox = nullptr, *analysisBox = nullptr, *measureBox = nullptr;
    QLabel *personLabel = nullptr;
    QSpinBox *topBox = nullptr;
    QDateEdit *fromDate = nullptr, *toDate = nullptr;
    QTableWidget *grid = nullptr;
    ChartView *chart = nullptr;     // CustChart, SupplierChart, CpChenjiaoChart
    ChartView *yearChart = nullptr; // CpchenJiaoChart1
    QLabel *status = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    void departChanged();
    void analysisChanged();
    void showRows(const QList<Rows> &rows);
    void fillGrid();

    RankBoard board_;
    Db db_;
    FigureContext ctx_;
    RankBoxes boxes_;
    RankQuery query_;
    QList<RankRow> rows_;
    FigureRun *run_ = nullptr;
    bool filling_ = false;
};

// Registers the three ranking dashboards.
void installRankingDashboards();

} // namespace kv::dash
