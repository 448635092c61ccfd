#pragma once
// The dashboard frame. A dashboard is a declaration: its caption and person flag, its tiles
// (charts, grids, bar pairs) placed on a grid whose rows and columns keep their proportions
// through stretch factors, its queries (figures.h) and a function that puts the shaped
// figures into the tiles. DashboardPanel builds the tiles of a declaration, runs its queries
// on a worker (FigureRun: progress, cancel, a newer run drops an older one) and shows a
// failing query's error while the previous figures stay.
//
//   registerDashboard({.caption = "默认统计", .flag = "mrtj", .tiles = {...}, .queries = ..., .show = ...});
#include "statistics/chartview.h"
#include "statistics/figures.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kv {

class Db;

namespace dash {

class FigureRun;
class DashboardPanel;

// What the queries of a run depend on.
struct FigureContext {
    int kind = 0;        // database kind
    QDate today;
    QString datechoice;  // yuqi.datechoice: the date of the shipments
};

struct Tile {
    enum Kind { Chart, Grid, Pairs };
    QString id;
    Kind kind = Chart;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
};

// What the dashboard area shows for a dashboard: the panel of tiles below, or a dashboard with
// controls of its own (the rankings).
class DashboardView : public QWidget {
public:
    using QWidget::QWidget;
    // Reads the figures anew on a worker; the view keeps its figures until the rows are in.
    virtual void load(const Db &db, const FigureContext &ctx) = 0;
};

struct DashboardSpec {
    QString caption; // the menu item: "默认统计"
    QString flag;    // the person flag that shows it: "mrtj"
    QList<Tile> tiles;
    QList<int> rowStretch, columnStretch;
    std::function<QList<BoundQuery>(const FigureContext &)> queries;
    std::function<void(DashboardPanel &, const FigureContext &, const QList<Rows> &)> show;
    // A dashboard with controls of its own builds its view here instead of tiles.
    std::function<DashboardView *(QWidget *parent)> view;
};
void registerDashboard(const DashboardSpec &spec);
const DashboardSpec *dashboardSpec(const QString &caption);
// Registers the dashboards built so far (the default dashboard and the rankings).
void installDashboards();

// Two bars, this month against a previous period, with their values and the change.
class PairsView : public QWidget {
    Q_OBJECT
public:
    explicit PairsView(QWidget *parent = nullptr);
    struct Pair {
        BarPair bars;
        double thisValue = 0, prevValue = 0;
        QString thisCaption, prevCaption; // "本月", "上月" / "上年同月"
    };
    void setPairs(const QList<Pair> &pairs);
    const QList<Pair> &pairs() const { return pairs_; }
    QSize sizeHint() const override { return {260, 150}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<Pair> pairs_;
};

class DashboardPanel : public DashboardView {
    Q_OBJECT
public:
    DashboardPanel(const DashboardSpec &spec, QWidget *parent = nullptr);
    ~DashboardPanel() override;

    const DashboardSpec &spec() const { return spec_; }
    // Reads the figures anew on a worker; the tiles keep their figures until the rows are in.
    void load(const Db &db, const FigureContext &ctx) override;
    FigureRun *run() const { return run_; }

    ChartView *chart(const QString &id) const;
    QTableWidget *grid(const QString &id) const;
    PairsView *pairs(const QString &id) const;
    // Fills a two-column grid: the month or year and the amount, with a last row "合计:".
    static void fillGrid(QTableWidget *grid, const QString &firstCaption, const Series &s);

    QLabel *status = nullptr;       // progress or the last error
    QPushButton *cancelButton = nullptr;

private:
    DashboardSpec spec_;
    FigureContext ctx_;
    FigureRun *run_ = nullptr;
    QHash<QString, QWidget *> tiles_;
};

} // namespace dash
} // namespace kv
