/*
 * Turns the choice of content, target, ranking length and period into queries and shows the answer
 * as a pie beside a grid. A control's signal leads to ShowYwfx, which keeps the built query in
 * query_ and hands its SQL to the FigureRun; the rows come back later through showRows, which
 * takes title and captions from query_. So query_ has to be set before the run starts. While
 * building_ is set, ShowYwfx returns at once.
 */
#include "statistics/analysispage.h"

#include "data/databusiness.h"
#include "statistics/chartview.h"
#include "statistics/dashboard.h"
#include "statistics/figurerun.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::dash {

namespace {

QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = new QDateEdit(parent);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setAccessibleName(name);
    return e;
}

} // namespace

AnalysisPage::AnalysisPage(QWidget *parent) : ListPage(parent)
{
    setObjectName(QStringLiteral("pnlZhfx"));
    auto *outer = new QVBoxLayout(this);
    auto *controls = new QHBoxLayout;
    const auto labelled = [&](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        controls->addWidget(l);
        controls->addWidget(w);
        return l;
    };
    contentBox = new QComboBox(this);
    contentBox->addItems(analysisContents());
    labelled(QStringLiteral("分析内容"), contentBox);
    targetBox = new QComboBox(this);
    targetLabel = labelled(QStringLiteral("分析对象"), targetBox);
    topCountBox = new QSpinBox(this);
    topCountBox->setRange(1, 1000);
    topCountBox->setValue(20);
    labelled(QStringLiteral("排名取前"), topCountBox);
    thisMonthButton = new QRadioButton(QStringLiteral("本月"), this);
    rangeButton = new QRadioButton(QStringLiteral("起止日期"), this);
    // Both radio buttons have the page as parent, so Qt keeps them exclusive: checking one
    // unchecks the other.
    rangeButton->setChecked(true);
    fromDate = dateEdit(this, QStringLiteral("起始日期"));
    toDate = dateEdit(this, QStringLiteral("截止日期"));
    // The starting dates come from the system clock, as setToday can only be called once the page
    // exists; its clock counts for 本月 in ShowYwfx alone.
    const QDate today = QDate::currentDate();
    fromDate->setDate(QDate(today.year(), today.month(), 1));
    toDate->setDate(today);
    controls->addWidget(thisMonthButton);
    controls->addWidget(rangeButton);
    controls->addWidget(fromDate);
    controls->addWidget(new QLabel(QStringLiteral("至"), this));
    controls->addWidget(toDate);
    controls->addStretch(1);
    outer->addLayout(controls);

    auto *split = new QSplitter(this);
    resultGrid = new QTableWidget(split);
    resultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultGrid->setAccessibleName(QStringLiteral("业务分析结果"));
    chart = new ChartView(split);
    split->addWidget(resultGrid);
    split->addWidget(chart);
    // The grid 40 %, the chart the rest.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    outer->addWidget(split, 1);
    skippedLabel = new QLabel(this);
    status = new QLabel(this);
    outer->addWidget(skippedLabel);
    outer->addWidget(status);

    run_ = new FigureRun(this);
    connect(run_, &FigureRun::finished, this, &AnalysisPage::showRows);
    connect(run_, &FigureRun::failed, this, [this](const QString &m) { status->setText(QStringLiteral("统计出错：") + m); });
    connect(run_, &FigureRun::progress, this, [this](int done, int total) { status->setText(QStringLiteral("正在统计… %1/%2").arg(done).arg(total)); });

    // Fills the targets before the signals are connected, so constructing the page starts no
    // query; load starts one.
    contentChanged();
    connect(contentBox, &QComboBox::currentIndexChanged, this, [this] {
        contentChanged();
        ShowYwfx();
    });
    connect(targetBox, &QComboBox::currentIndexChanged, this, [this] { ShowYwfx(); });
    connect(topCountBox, &QSpinBox::valueChanged, this, [this] { ShowYwfx(); });
    connect(fromDate, &QDateEdit::dateChanged, this, [this] { ShowYwfx(); });
    connect(toDate, &QDateEdit::dateChanged, this, [this] { ShowYwfx(); });
    // Switching either way toggles this button, so one connection covers both directions;
    // connecting rangeButton as well would run the analysis twice per switch.
    connect(thisMonthButton, &QRadioButton::toggled, this, [this] { ShowYwfx(); });
}

// Refilling the target box changes its current index and so emits currentIndexChanged, which would
// start queries on a half-filled box. building_ holds these back, and the content handler starts a
// single run afterwards.
void AnalysisPage::contentChanged()
{
    building_ = true;
    // The index is cast straight to the enum, so analysisContents() has to list its captions in
    // the order of Content.
    const QStringList targets = analysisTargets(Content(contentBox->currentIndex()));
    targetBox->clear();
    targetBox->addItems(targets);
    targetBox->setCurrentIndex(0);
    targetBox->setVisible(!targets.isEmpty());
    targetLabel->setVisible(!targets.isEmpty());
    building_ = false;
}

void AnalysisPage::load(const PageContext &ctx)
{
    ListPage::load(ctx);
    ShowYwfx();
}

void AnalysisPage::ShowYwfx()
{
    if (building_)
        return;
    AnalysisRequest r;
    r.content = Content(contentBox->currentIndex());
    // The box is empty for the two counts and its index is then -1, which max turns into 0, a
    // valid Target. Otherwise the index is the enum value, so the target list of a content has to
    // follow Target from its start.
    r.target = Target(std::max(0, targetBox->currentIndex()));
    r.top = topCountBox->value();
    // On the 17th, 本月 gives the period from the 1st to the 17th, not the whole month.
    const QDate today = today_ ? today_() : QDate::currentDate();
    r.period = thisMonthButton->isChecked() ? Period{QDate(today.year(), today.month(), 1), today}
                                          : Period{fromDate->date(), toDate->date()};
    // The scope of the page's own item "业务分析"; a refused or unknown scope lists nothing.
    r.scope = rights().granted ? rights().viewScope : ScopeMissing;
    const Db db = dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db();
    if (!db.isValid())
        return;
    // Read anew for each run and before the query is built, because the date column of the
    // shipments goes into the request.
    r.datechoice = db.scalar(QStringLiteral("select datechoice from yuqi")).toString();
    query_ = analysisQuery(r);
    // The order matters: showRows takes result 0 as the ranking and result 1, if there is one, as
    // the count of skipped lines.
    QList<BoundQuery> queries{query_.rows};
    if (!query_.skipped.sql.isEmpty())
        queries << query_.skipped;
    run_->start(db, queries);
}

void AnalysisPage::showRows(const QList<Rows> &rows)
{
    status->clear();
    // value(0) gives empty rows instead of failing when the list has no result.
    const Series s = analysisSeries(query_, rows.value(0));
    chart->setTitle(query_.title);
    chart->showPie(s);
    DashboardPanel::fillGrid(resultGrid, query_.keyCaption, s);
    // fillGrid has just written its own amount caption and total label, so both are replaced after
    // it; done earlier, they would be cleared again.
    resultGrid->setHorizontalHeaderLabels({query_.keyCaption, query_.amountCaption});
    if (resultGrid->rowCount() > 0)
        resultGrid->item(resultGrid->rowCount() - 1, 0)->setText(QStringLiteral("合计："));
    // No second query, no row or an empty row all count as 0, and 0 blanks the label so that no
    // count of an earlier run stays.
    const int skipped = rows.size() > 1 && !rows[1].isEmpty() && !rows[1].first().isEmpty() ? rows[1].first().first().toInt() : 0;
    skippedLabel->setText(skipped > 0 ? QStringLiteral("汇率为0或空的明细%1条未计入。").arg(skipped) : QString());
}

void installAnalysisPage()
{
    registerPage(QStringLiteral("业务分析"), [](QWidget *parent) { return new AnalysisPage(parent); });
}

} // namespace kv::dash

#include "moc_analysispage.cpp"
