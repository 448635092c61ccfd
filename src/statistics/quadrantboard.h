#pragma once
// The quadrant dashboards "业务统计" and "单证统计" (quadrants.h): four quadrants, each with
// its own controls (two dates; or a year, a scope selector and the year's total; the execution
// note) and its chart, each run on a worker of its own whenever one of its controls changes.
// A failing run shows its message and leaves the chart and the total as they were.
#include "data/engine/db.h"
#include "statistics/dashboard.h"
#include "statistics/quadrants.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;

namespace kv::dash {

class ScopeSelector;

class Quadrant : public QWidget {
    Q_OBJECT
public:
    Quadrant(const QuadrantSpec &spec, QWidget *parent = nullptr);
    void bind(const Db &db, const FigureContext &ctx);
    void run();
    FigureRun *figures() const { return run_; }
    const QuadrantSpec &spec() const { return spec_; }

    QLabel *caption = nullptr;        // beside the pickers
    QDateEdit *fromDate = nullptr, *toDate = nullptr;
    QSpinBox *yearBox = nullptr;
    ScopeSelector *scope = nullptr;
    QComboBox *noteBox = nullptr;
    QComboBox *valueBox = nullptr;    // 样品去向, 验货状况, 客户类型, 客户来源
    QLabel *separator = nullptr;      // "~" between the pickers, "年" before the year box
    QLabel *totalLabel = nullptr;     // "年合计: …"
    QLabel *status = nullptr;
    ChartView *chart = nullptr;

    // A value other than "全部" shows that value per month of a year (valueQuery).
    bool swapped() const;

private:
    void show(const QList<Rows> &rows);
    void arrange();
    QuadrantSpec spec_;
    QuadrantInput input_;
    Db db_;
    FigureContext ctx_;
    FigureRun *run_ = nullptr;
    bool bound_ = false;
};

// The feedback quadrant of the marketing dashboard: feedback, period ("周", "月", "年"), the
// scope selector with "个人对比" and the inquiry source; a line chart per period or grouped
// bars per salesman. A double click on the chart asks the board to fold its left half.
class FeedbackQuadrant : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackQuadrant(QWidget *parent = nullptr);
    void bind(const Db &db, const FigureContext &ctx);
    void run();
    FigureRun *figures() const { return run_; }

    QComboBox *feedbackBox = nullptr, *periodBox = nullptr, *sourceBox = nullptr;
    ScopeSelector *scope = nullptr;
    ChartView *chart = nullptr;
    QLabel *status = nullptr;

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QList<Rows> &rows);
    FeedbackRequest request_;
    Db db_;
    FigureContext ctx_;
    FigureRun *run_ = nullptr;
    bool bound_ = false;
};

class QuadrantBoard : public DashboardView {
    Q_OBJECT
public:
    QuadrantBoard(const QString &caption, const QList<QuadrantSpec> &specs, QWidget *parent = nullptr);
    void load(const Db &db, const FigureContext &ctx) override;
    Quadrant *quadrant(int i) const { return quadrants_.value(i); }
    Quadrant *quadrant(const QString &chartId) const;

private:
    QList<Quadrant *> quadrants_;
};

// "营销统计": quotation sources and customers by type on the left, the feedback and the
// customer sources on the right. A double click on the feedback chart folds the left half,
// another gives it back its width (MarketingLeftWidth).
class MarketingBoard : public DashboardView {
    Q_OBJECT
public:
    explicit MarketingBoard(QWidget *parent = nullptr);
    void load(const Db &db, const FigureContext &ctx) override;
    Quadrant *quadrant(const QString &chartId) const;
    FeedbackQuadrant *feedback = nullptr;
    QWidget *left = nullptr;          // pnlYxLeft
    void toggleLeft();

private:
    QList<Quadrant *> quadrants_;
    int MarketingLeftWidth = 0;
};

// Registers "业务统计" and "单证统计".
void installQuadrantDashboards();

} // namespace kv::dash
