/*
 * Draws series as coloured bars, as grouped bars or lines, or as a pie, all in one QChart that
 * lives as long as the widget. Each show function first calls reset, which drops the old series,
 * axes and summary, then builds new ones and hands them to the chart, which owns them from then
 * on. Alongside the drawing it writes the same figures into summary_ as text. Title and legend are
 * not touched by reset, so the show functions set the legend themselves.
 */
#include "statistics/chartview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace kv::dash {

namespace {

// Colours repeat after the twelve in the table: index 12 gets the colour of index 0 again. The
// index must not be negative.
QColor barColour(int i)
{
    static const QColor colours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                                     QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                     QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
                                     QColor(0x17, 0xbe, 0xcf), QColor(0x39, 0x3b, 0x79), QColor(0xad, 0x49, 0x4a)};
    return colours[i % int(std::size(colours))];
}

// Up to 12 significant digits without trailing zeros: 12.50 becomes "12.5".
QString number(double v) { return QString::number(v, 'g', 12); }

// The value axis from 0 (or the lowest value) to a little above the highest, so that the
// marks over the bars fit.
QValueAxis *valueAxis(double low, double high)
{
    auto *axis = new QValueAxis;
    // Values from -20 to 100 give an axis from -23 to 115. With no value above 0 the top is 1, so
    // an empty or all-zero series still has an axis of some height.
    axis->setRange(std::min(0.0, low * 1.15), high <= 0 ? 1.0 : high * 1.15);
    axis->setLabelFormat(QStringLiteral("%.2f"));
    return axis;
}

} // namespace

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    view_ = new QChartView(new QChart, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(120, 90);
    lay->addWidget(view_);
    view_->chart()->legend()->hide();
}

QChart *ChartView::chart() const { return view_->chart(); }

void ChartView::setTitle(const QString &title)
{
    // The title doubles as the accessible name, so a screen reader announces the same text.
    chart()->setTitle(title);
    setAccessibleName(title);
}

QString ChartView::title() const { return chart()->title(); }

void ChartView::reset()
{
    QChart *c = chart();
    // removeAllSeries deletes the series itself, while removeAxis gives the axis back to the
    // caller; without the delete below, each redraw would leak its axes. axes() returns a copy of
    // the list, so removing inside the loop does not disturb it.
    c->removeAllSeries();
    for (QAbstractAxis *a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    summary_.clear();
}

// Keeps the title, but hides the legend that showGroups may have left visible.
void ChartView::clear()
{
    reset();
    chart()->legend()->hide();
}

void ChartView::showBars(const Series &s, Marks marks)
{
    reset();
    QChart *c = chart();
    // One set per bar, stacked with zeros elsewhere: each bar its own colour.
    auto *series = new QStackedBarSeries;
    QStringList labels;
    double low = 0, high = 0, sum = 0;
    for (const SeriesPoint &p : s) {
        labels << p.label;
        low = std::min(low, p.value);
        high = std::max(high, p.value);
        sum += p.value;
    }
    // Points 5, 8 and 2 become the sets (5,0,0), (0,8,0) and (0,0,2); stacked, each category shows
    // just its own value, and a set carries one colour.
    for (int i = 0; i < s.size(); ++i) {
        auto *set = new QBarSet(s[i].label);
        for (int j = 0; j < s.size(); ++j)
            *set << (i == j ? s[i].value : 0.0);
        set->setColor(barColour(i));
        set->setLabelColor(Qt::black);
        series->append(set);
        summary_ += s[i].label + QLatin1Char(' ') + number(s[i].value) + QLatin1Char('\n');
    }
    series->setLabelsVisible(marks != Marks::None);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    if (marks == Marks::Percent && sum != 0)
        series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPrecision(6);
    // The series and the axis both have to be in the chart before attachAxis can join them, hence
    // add first and attach after.
    c->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    c->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = valueAxis(low, high);
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    c->legend()->hide();
}

void ChartView::showGroups(const QList<Named> &list, bool lines)
{
    reset();
    QChart *c = chart();
    QStringList labels;
    double low = 0, high = 0;
    for (const Named &n : list)
        for (const SeriesPoint &p : n.points) {
            // The axis gets the union of the labels in the order they first appear: one series
            // with A, B and another with B, C give A, B, C.
            if (!labels.contains(p.label))
                labels << p.label;
            low = std::min(low, p.value);
            high = std::max(high, p.value);
        }
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    c->addAxis(x, Qt::AlignBottom);
    auto *y = valueAxis(low, high);
    c->addAxis(y, Qt::AlignLeft);
    // A label that a series lacks counts as 0, so the series stay aligned on the shared labels. If
    // a series holds a label twice, the first value is taken.
    const auto valueAt = [](const Series &s, const QString &label) {
        for (const SeriesPoint &p : s)
            if (p.label == label)
                return p.value;
        return 0.0;
    };
    // Grouped bars share a single QBarSeries with one set per named series; lines need a
    // QLineSeries each, so bars stays null for them.
    auto *bars = lines ? nullptr : new QBarSeries;
    for (int i = 0; i < list.size(); ++i) {
        summary_ += list[i].name + QLatin1Char(':');
        if (lines) {
            auto *line = new QLineSeries;
            line->setName(list[i].name);
            // Without a colour of its own a line keeps the one the chart's theme gives it, whereas
            // a bar set falls back to barColour.
            if (list[i].colour.isValid())
                line->setColor(list[i].colour);
            // The x value is the label's position, 0 for the first.
            for (int j = 0; j < labels.size(); ++j)
                line->append(j, valueAt(list[i].points, labels[j]));
            line->setPointLabelsVisible(true);
            line->setPointLabelsFormat(QStringLiteral("@yPoint"));
            c->addSeries(line);
            line->attachAxis(y);
            // Lines stand over the categories' centres.
            auto *lineX = new QValueAxis;
            // With three labels the range is -0.5 to 2.5, so each category is one unit wide and x
            // = 1 falls on the middle of the second. The visible category axis only supplies the
            // captions.
            lineX->setRange(-0.5, labels.size() - 0.5);
            lineX->setVisible(false);
            c->addAxis(lineX, Qt::AlignBottom);
            line->attachAxis(lineX);
        } else {
            auto *set = new QBarSet(list[i].name);
            for (const QString &l : labels)
                *set << valueAt(list[i].points, l);
            set->setColor(list[i].colour.isValid() ? list[i].colour : barColour(i));
            set->setLabelColor(Qt::black);
            bars->append(set);
        }
        for (const QString &l : labels)
            summary_ += QLatin1Char(' ') + l + QLatin1Char('=') + number(valueAt(list[i].points, l));
        summary_ += QLatin1Char('\n');
    }
    // Added once after the loop, when the sets are complete; in line mode each series was already
    // added above.
    if (bars) {
        bars->setLabelsVisible(true);
        c->addSeries(bars);
        bars->attachAxis(x);
        bars->attachAxis(y);
    }
    c->legend()->show();
}

void ChartView::showPie(const Series &s)
{
    reset();
    QChart *c = chart();
    auto *pie = new QPieSeries;
    for (int i = 0; i < s.size(); ++i) {
        QPieSlice *slice = pie->append(s[i].label, s[i].value);
        slice->setColor(barColour(i));
        summary_ += s[i].label + QLatin1Char(' ') + number(s[i].value) + QLatin1Char('\n');
    }
    // A second pass, because a slice's percentage depends on the sum of all slices and is final
    // only after the last append. Values 30 and 10 are marked 75.0% and 25.0%; summary_ keeps the
    // plain label and value.
    for (QPieSlice *slice : pie->slices()) {
        slice->setLabel(QStringLiteral("%1 %2%").arg(slice->label()).arg(slice->percentage() * 100, 0, 'f', 1));
        slice->setLabelVisible(true);
    }
    c->addSeries(pie);
    c->legend()->hide();
}

} // namespace kv::dash

#include "moc_chartview.cpp"
