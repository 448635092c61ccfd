#pragma once
// The one chart widget of the dashboards, over Qt Charts: bars with a colour per bar and their
// value or percentage marked, two or more series as grouped bars or lines with a legend, and
// pies with their shares. What it draws comes as series (figures.h); it computes nothing.
#include "statistics/figures.h"

#include <QColor>
#include <QWidget>

class QChart;
class QChartView;

namespace kv::dash {

class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);

    enum class Marks { Value, Percent, None };
    void setTitle(const QString &title);
    QString title() const;
    // One bar per point, each its own colour, no legend.
    void showBars(const Series &s, Marks marks = Marks::Value);
    // Several named series over the same labels: grouped bars, or lines; with a legend.
    struct Named {
        QString name;
        Series points;
        QColor colour = {}; // invalid: the chart's own colour for the series
    };
    void showGroups(const QList<Named> &series, bool lines = false);
    // One slice per point, marked with its share.
    void showPie(const Series &s);
    void clear();

    QChart *chart() const;
    // What the chart shows, as text (tests and screen readers): "label value" per point.
    QString summary() const { return summary_; }

private:
    void reset();
    QChartView *view_ = nullptr;
    QString summary_;
};

} // namespace kv::dash
