/*
 * Shows one ranking dashboard per RankBoard value and keeps its controls, grid and chart in step
 * with the query behind them. A change in a control leads to calculate(), which copies the boxes
 * into a RankRequest, lets rankQuery() turn it into SQL plus display settings, and starts run_.
 * The result comes back in showRows(), which reads it through query_ and fills the grid and one of
 * two charts. The flag filling_ is shared by the slots: while it is set, changes made by code
 * start no ranking. load() has to run first, since calculate() does nothing until db_ is valid.
 */
#include "statistics/rankingboard.h"

#include "data/levels.h"
#include "data/rules/numeric.h"
#include "data/session.h"
#include "statistics/chartview.h"
#include "statistics/figurerun.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::dash {

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// The component names of each dashboard: department, salesman, its label, analysis, measure,
// row limit, the two dates, the grid, the chart.
struct Names {
    const char *panel, *depart, *person, *label, *analysis, *measure, *top, *from, *to, *grid, *chart;
};
const Names &namesOf(RankBoard b)
{
    // Indexed by int(b) below, so the rows must stay in the order of the RankBoard enumerators:
    // Customer, Supplier, Product.
    static const Names names[] = {
        {"pnlCustomer", "ComboBox30", "ComboBox32", "Label54", "ComboBox31", "ComboBox41", "dxSpinEdit12", "DateTimePicker23",
         "DateTimePicker24", "DBGridEh10", "CustChart"},
        {"pnlSupplier", "ComboBox33", "ComboBox35", "Label60", "ComboBox34", "ComboBox40", "dxSpinEdit13", "DateTimePicker25",
         "DateTimePicker26", "DBGridEh11", "SupplierChart"},
        {"pnlCpChengjiao", "ComboBox36", "ComboBox38", "Label63", "ComboBox37", "ComboBox39", "dxSpinEdit14", "DateTimePicker27",
         "DateTimePicker28", "DBGridEh12", "CpChenjiaoChart"},
    };
    return names[int(b)];
}

// Hands the widget back, so that creating, naming and assigning a control fit in one statement.
template <class W> W *named(W *w, const char *name, const QString &accessible)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setAccessibleName(accessible);
    return w;
}


QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

} // namespace

// Builds the controls with their starting values first and connects the signals last, so none of
// the initial settings reaches a slot.
RankingBoard::RankingBoard(RankBoard board, QWidget *parent) : DashboardView(parent), board_(board)
{
    const Names &n = namesOf(board);
    setObjectName(QString::fromLatin1(n.panel));
    setAccessibleName(rankCaption(board));
    auto *outer = new QHBoxLayout(this);
    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *form = new QFormLayout;
    departBox = named(new QComboBox(left), n.depart, s("部门"));
    personBox = named(new QComboBox(left), n.person, s("业务员"));
    analysisBox = named(new QComboBox(left), n.analysis, s("分析内容"));
    analysisBox->addItems(rankAnalyses(board));
    measureBox = named(new QComboBox(left), n.measure, s("统计指标"));
    measureBox->addItems(rankMeasures(board));
    topBox = named(new QSpinBox(left), n.top, s("排名取前"));
    // The lower bound agrees with the SQL side, which raises a limit below 1 to 1.
    topBox->setRange(1, 1000);
    topBox->setValue(15);
    fromDate = named(new QDateEdit(left), n.from, s("起始日期"));
    toDate = named(new QDateEdit(left), n.to, s("截止日期"));
    const QDate today = QDate::currentDate();
    for (QDateEdit *d : {fromDate, toDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // The starting period runs from 1 January of the current year to today; opened on 2024-05-10
    // it is 2024-01-01 to 2024-05-10.
    fromDate->setDate(QDate(today.year(), 1, 1));
    toDate->setDate(today);
    form->addRow(s("部    门"), departBox);
    personLabel = new QLabel(s("业 务 员"), left);
    personLabel->setObjectName(QString::fromLatin1(n.label));
    form->addRow(personLabel, personBox);
    auto *analysisRow = new QHBoxLayout;
    analysisRow->addWidget(analysisBox, 1);
    analysisRow->addWidget(measureBox);
    form->addRow(s("分析内容"), analysisRow);
    form->addRow(s("排名取前"), topBox);
    auto *dates = new QHBoxLayout;
    dates->addWidget(fromDate);
    dates->addWidget(new QLabel(QStringLiteral("~"), left));
    dates->addWidget(toDate);
    dates->addStretch(1);
    form->addRow(s("起止日期"), dates);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->addLayout(form);
    grid = named(new QTableWidget(left), n.grid, rankCaption(board) + s("结果"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    leftLay->addWidget(grid, 1);
    status = new QLabel(left);
    cancelButton = new QPushButton(s("取消"), left);
    cancelButton->setEnabled(false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(status, 1);
    bar->addWidget(cancelButton);
    leftLay->addLayout(bar);
    auto *right = new QWidget(split);
    auto *rightLay = new QVBoxLayout(right);
    chart = new ChartView(right);
    chart->setObjectName(QString::fromLatin1(n.chart));
    // Shares the right side with `chart`; showRows() shows one and hides the other, depending on
    // query_.twoSeries.
    yearChart = new ChartView(right);
    yearChart->setObjectName(QStringLiteral("CpchenJiaoChart1"));
    yearChart->hide();
    rightLay->addWidget(chart);
    rightLay->addWidget(yearChart);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    outer->addWidget(split);

    run_ = new FigureRun(this);
    connect(cancelButton, &QPushButton::clicked, run_, &FigureRun::cancel);
    connect(run_, &FigureRun::finished, this, &RankingBoard::showRows);
    // Touches the button and the status line alone, so rows_, the grid and the chart still hold
    // the last successful result.
    connect(run_, &FigureRun::failed, this, [this](const QString &m) {
        cancelButton->setEnabled(false);
        status->setText(s("统计出错：") + m);
    });
    connect(run_, &FigureRun::cancelled, this, [this] {
        cancelButton->setEnabled(false);
        status->setText(s("统计已取消。"));
    });
    // The department and analysis boxes go through their own slots because other boxes must be
    // adjusted first; both slots end in calculate().
    connect(departBox, &QComboBox::currentIndexChanged, this, &RankingBoard::departChanged);
    connect(analysisBox, &QComboBox::currentIndexChanged, this, &RankingBoard::analysisChanged);
    for (QComboBox *b : {personBox, measureBox})
        connect(b, &QComboBox::currentIndexChanged, this, &RankingBoard::calculate);
    connect(topBox, &QSpinBox::valueChanged, this, &RankingBoard::calculate);
    connect(fromDate, &QDateEdit::dateChanged, this, &RankingBoard::calculate);
    connect(toDate, &QDateEdit::dateChanged, this, &RankingBoard::calculate);
}

// Fills the boxes for the session's position with filling_ set, then calls departChanged() once,
// so loading gives one ranking instead of one per box changed.
void RankingBoard::load(const Db &db, const FigureContext &ctx)
{
    db_ = db;
    ctx_ = ctx;
    const Session &se = session();
    filling_ = true;
    const QStringList departs = readStaff(db, ScopeAll, {}).departs;
    boxes_ = rankBoxes(se.CurrentPosition, departs, se.CurrentDepart, se.CurrentUserName);
    departBox->clear();
    departBox->addItems(boxes_.departs);
    // Item 0 is "全部" where all departments may be chosen, otherwise the person's own department.
    departBox->setCurrentIndex(0);
    departBox->setEnabled(boxes_.departEnabled);
    analysisBox->setCurrentIndex(0);
    // Must be cleared before the call below, as departChanged() returns at once while it is set.
    filling_ = false;
    departChanged();
}

// GetSalesman: "全部" and the persons of the department chosen, or the person alone.
void RankingBoard::departChanged()
{
    // Stops the signals that load() causes by clearing and refilling the department box.
    if (filling_)
        return;
    filling_ = true;
    const QString depart = departBox->currentText();
    QStringList persons = boxes_.persons;
    bool visible = boxes_.personVisible;
    // When the persons follow the department, "全部" leaves no single department to list, so the
    // list is empty and the box and its label are hidden. Otherwise the fixed list from
    // rankBoxes() stands.
    if (boxes_.personsFollowDepart) {
        visible = depart != s(kRankAll);
        persons = visible && db_.isValid() ? rankPersons(departPersons(db_, depart)) : QStringList();
    }
    personBox->clear();
    personBox->addItems(persons);
    // An empty list needs -1, no selection; calculate() then reads an empty salesman text.
    personBox->setCurrentIndex(persons.isEmpty() ? -1 : 0);
    personBox->setEnabled(boxes_.personEnabled);
    personBox->setVisible(visible);
    personLabel->setVisible(visible);
    filling_ = false;
    calculate();
}

void RankingBoard::analysisChanged()
{
    if (filling_)
        return;
    // filling_ keeps the measure box's own signal from starting a ranking here, as calculate()
    // follows anyway.
    if (board_ == RankBoard::Product) {
        // The measure only for shipped products; quotations are counted.
        filling_ = true;
        if (analysisBox->currentIndex() == 1)
            measureBox->setCurrentIndex(1);
        filling_ = false;
    }
    calculate();
}

// Reads the request from the controls as they stand, so callers must have finished refilling the
// boxes. The query is built here, before the run starts.
void RankingBoard::calculate()
{
    if (filling_ || !db_.isValid())
        return;
    RankRequest r;
    r.board = board_;
    r.analysis = analysisBox->currentIndex();
    r.measure = measureBox->currentIndex();
    r.top = topBox->value();
    r.period = {fromDate->date(), toDate->date()};
    r.depart = departBox->currentText();
    // isVisible() is also false while a parent is still hidden. For a fixed person the text is
    // therefore taken regardless; an empty salesman would widen the ranking to the whole
    // department.
    r.salesman = personBox->isVisible() || !boxes_.personsFollowDepart ? personBox->currentText() : QString();
    // The offered items travel with the chosen texts, because personFilter() in rankings.cpp
    // checks the choice against them.
    for (int i = 0; i < departBox->count(); ++i)
        r.departItems << departBox->itemText(i);
    for (int i = 0; i < personBox->count(); ++i)
        r.personItems << personBox->itemText(i);
    r.datechoice = ctx_.datechoice;
    r.kind = db_.kind();
    query_ = rankQuery(r);
    // Without the flag, setting the forced measure would call calculate() again from inside
    // itself. No second run is needed: the analyses that force a measure build their SQL without
    // reading r.measure.
    filling_ = true;
    if (query_.forcedMeasure >= 0)
        measureBox->setCurrentIndex(query_.forcedMeasure);
    measureBox->setVisible(query_.measureVisible);
    filling_ = false;
    status->setText(s("正在统计…"));
    cancelButton->setEnabled(true);
    // One query goes in, so its rows are entry 0 of the list showRows() gets.
    run_->start(db_, {query_.rows});
}

// query_ supplies units, captions and chart kind, so the rows must belong to the latest
// calculate(); with another query's settings they would be scaled and labelled wrongly.
void RankingBoard::showRows(const QList<Rows> &rows)
{
    cancelButton->setEnabled(false);
    status->clear();
    // value(0) yields empty Rows for an empty list, which leaves a grid with just its total line.
    rows_ = rankRows(query_, rows.value(0));
    fillGrid();
    ChartView *shown = query_.twoSeries ? yearChart : chart;
    chart->setVisible(!query_.twoSeries);
    yearChart->setVisible(query_.twoSeries);
    shown->setTitle(query_.title);
    // Both groups come from the same rows_, first the value and then the second figure, so they
    // share their labels and order.
    if (query_.twoSeries) {
        yearChart->showGroups({{s("出运金额"), rankSeries(rows_), Qt::red}, {s("产品个数"), rankSeries(rows_, true), QColor(Qt::darkGreen)}});
        return;
    }
    // With percentMarks the share is appended to the label, and the chart's own value marks are
    // switched off. Values 30 and 10 give labels ending in "75.0%" and "25.0%".
    Series bars = rankSeries(rows_);
    if (query_.percentMarks) {
        const QStringList marks = percentMarks(rows_);
        for (int i = 0; i < bars.size(); ++i)
            bars[i].label += QLatin1Char(' ') + marks[i];
    }
    chart->showBars(bars, query_.percentMarks ? ChartView::Marks::None : ChartView::Marks::Value);
}

void RankingBoard::fillGrid()
{
    const bool third = !query_.secondCaption.isEmpty();
    // clear() drops the header items too, so the captions are set again afterwards.
    grid->clear();
    grid->setColumnCount(third ? 3 : 2);
    QStringList captions{query_.keyCaption, query_.valueCaption};
    if (third)
        captions << query_.secondCaption;
    // "出运产品|金额(万美元)": two title lines.
    captions.replaceInStrings(QStringLiteral("|"), QStringLiteral("\n"));
    grid->setHorizontalHeaderLabels(captions);
    // One row more than the data, for the total; it is there even when no group was found.
    grid->setRowCount(int(rows_.size()) + 1);
    // The totals add the already rounded figures of the rows shown: 1.23 and 2.35 give 3.58.
    // Groups cut off by the row limit are not in them.
    num::Real sum = 0, sum2 = 0;
    const auto put = [&](int row, int column, const QString &text, bool right) {
        auto *item = new QTableWidgetItem(text);
        if (right)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(row, column, item);
    };
    for (int i = 0; i < rows_.size(); ++i) {
        put(i, 0, rows_[i].label, false);
        put(i, 1, number(rows_[i].value, query_.decimals), true);
        if (third)
            put(i, 2, number(rows_[i].second, query_.secondDecimals), true);
        sum += rows_[i].value;
        sum2 += rows_[i].second;
    }
    const int last = int(rows_.size());
    put(last, 0, s("合计："), false);
    put(last, 1, number(num::toStored(num::roundHalfEven(sum, query_.decimals)), query_.decimals), true);
    if (third)
        put(last, 2, number(num::toStored(num::roundHalfEven(sum2, query_.secondDecimals)), query_.secondDecimals), true);
    grid->resizeColumnsToContents();
}

void installRankingDashboards()
{
    // Picked by int(b), so the order must follow the enum here as well.
    static const char *flags[] = {"custtj", "suptj", "cpcjtj"};
    for (RankBoard b : {RankBoard::Customer, RankBoard::Supplier, RankBoard::Product}) {
        DashboardSpec spec;
        spec.caption = rankCaption(b);
        spec.flag = QString::fromLatin1(flags[int(b)]);
        // Captures b by value, because the function is kept in the spec and may run after the loop
        // variable is gone.
        spec.view = [b](QWidget *parent) { return new RankingBoard(b, parent); };
        registerDashboard(spec);
    }
}

} // namespace kv::dash

#include "moc_rankingboard.cpp"
