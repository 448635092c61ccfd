/*
 * Draws the dashboards made of small chart panels with their own filter boxes. A board hands the
 * database and context to its panels through bind, which fills the boxes and starts the first run;
 * after that a change in a box calls run again. run collects the boxes into an input, keeps it,
 * and starts the queries on a FigureRun, whose finished signal leads to show. Until bind has
 * completed, run returns at once, so filling the boxes starts no queries. The marketing board adds
 * a feedback panel with a request of its own.
 */
#include "statistics/quadrantboard.h"

#include "statistics/chartview.h"
#include "statistics/figurerun.h"
#include "statistics/scopeselector.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv::dash {

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

QDateEdit *dateEdit(QWidget *parent, const QString &accessible, const QDate &date)
{
    auto *e = new QDateEdit(date, parent);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setAccessibleName(accessible);
    return e;
}

// A box with its caption before it in a header strip; the caption names it.
void addLabelled(QHBoxLayout *head, const QString &text, QComboBox *box)
{
    auto *l = new QLabel(text, box->parentWidget());
    box->setAccessibleName(text);
    l->setBuddy(box);
    head->addWidget(l);
    head->addWidget(box);
}

} // namespace

// The spec decides which controls are made. Those it does not ask for are not created, which is
// why the other methods test the pointers before use. Controls enter the header strip in the order
// of the code below.
Quadrant::Quadrant(const QuadrantSpec &spec, QWidget *parent) : QWidget(parent), spec_(spec)
{
    setObjectName(spec.id + QStringLiteral("Quadrant"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *head = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    // Boxes made through this helper run the figure again on every change of selection.
    const auto labelled = [&](const QString &text, QComboBox *box) {
        addLabelled(head, text, box);
        connect(box, &QComboBox::currentIndexChanged, this, &Quadrant::run);
    };
    if (spec.noteBox)
        labelled(s("报价处理情况"), noteBox = new QComboBox(this));
    if (!spec.valueCaption.isEmpty())
        labelled(spec.valueCaption, valueBox = new QComboBox(this));
    if (!spec.scopeItem.isEmpty()) {
        scope = new ScopeSelector(spec.scopeItem, false, this);
        head->addWidget(scope);
        connect(scope, &ScopeSelector::scopeChanged, this, &Quadrant::run);
    }
    // A panel of fixed years has no date pickers. The others start with the period from 1 January
    // to today.
    if (!spec.year) {
        caption = new QLabel(spec.caption, this);
        fromDate = dateEdit(this, spec.title + s("起始日期"), QDate(today.year(), 1, 1));
        toDate = dateEdit(this, spec.title + s("截止日期"), today);
        head->addWidget(caption);
        head->addWidget(fromDate);
        connect(fromDate, &QDateEdit::dateChanged, this, &Quadrant::run);
        connect(toDate, &QDateEdit::dateChanged, this, &Quadrant::run);
    }
    separator = new QLabel(spec.year ? s("年") : QStringLiteral("~"), this);
    // The end date is added after the separator, so that the strip reads start, "~", end, although
    // both pickers were made together above.
    head->addWidget(separator);
    if (toDate)
        head->addWidget(toDate);
    // A panel with a valueQuery needs the year box as well, because choosing a single value
    // switches it from a period to the months of one year.
    if (spec.year || spec.valueQuery) {
        yearBox = new QSpinBox(this);
        yearBox->setRange(1990, 2100);
        yearBox->setValue(today.year());
        yearBox->setAccessibleName(spec.title + s("年份"));
        head->addWidget(yearBox);
        connect(yearBox, &QSpinBox::valueChanged, this, &Quadrant::run);
    }
    totalLabel = new QLabel(this);
    head->addWidget(totalLabel);
    head->addStretch(1);
    lay->addLayout(head);
    chart = new ChartView(this);
    chart->setObjectName(spec.id);
    chart->setTitle(spec.title);
    lay->addWidget(chart, 1);
    status = new QLabel(this);
    lay->addWidget(status);
    run_ = new FigureRun(this);
    connect(run_, &FigureRun::finished, this, &Quadrant::show);
    connect(run_, &FigureRun::failed, this, [this](const QString &m) { status->setText(s("统计出错：") + m); });
    connect(run_, &FigureRun::cancelled, this, [this] { status->setText(s("统计已取消。")); });
    // Needs the separator and the total label, so it comes after all controls are made.
    arrange();
}

// True when one particular value is chosen instead of "全部" in a panel that has a second query for
// that case. The panel then shows that value by month over a year.
bool Quadrant::swapped() const { return spec_.valueQuery && valueBox && valueBox->currentText() != s("全部"); }

// The pickers for a period, or the year box for the months of a year.
void Quadrant::arrange()
{
    const bool year = spec_.year || swapped();
    if (fromDate) {
        caption->setVisible(!year);
        fromDate->setVisible(!year);
        toDate->setVisible(!year);
    }
    if (yearBox)
        yearBox->setVisible(year);
    separator->setText(year ? s("年") : QStringLiteral("~"));
    // The total is shown for a year's figure whose spec names a unit; for a period the label stays
    // hidden although show still fills it.
    totalLabel->setVisible(year && !spec_.unit.isEmpty());
}

void Quadrant::bind(const Db &db, const FigureContext &ctx)
{
    // Cleared first, because binding the scope selector and filling the boxes may emit change
    // signals, and run must not start on half-filled boxes.
    bound_ = false;
    db_ = db;
    ctx_ = ctx;
    if (scope)
        scope->bind(db);
    if (noteBox) {
        const QStringList notes = readColumn(db, QStringLiteral("select mc from scope where category=:c order by id"), {{QStringLiteral("c"), s("执行")}});
        // Clearing and filling a combo box changes its index several times; the blocker keeps
        // those steps from reaching run.
        const QSignalBlocker block(noteBox);
        noteBox->clear();
        noteBox->addItems(notes);
        // An empty list, which readColumn also gives on failure, selects nothing instead of a row
        // that does not exist.
        noteBox->setCurrentIndex(notes.isEmpty() ? -1 : 0);
    }
    if (valueBox) {
        QVariantMap params;
        // The parameter is bound only when the spec names a category.
        if (!spec_.valueCategory.isEmpty())
            params.insert(QStringLiteral("v_category"), spec_.valueCategory);
        // "全部" is put first, so where it is offered it is the initial choice and the panel starts
        // unswapped.
        const QStringList items = (spec_.valueAll ? QStringList{s("全部")} : QStringList()) + readColumn(db, spec_.valueItems, params);
        const QSignalBlocker block(valueBox);
        valueBox->clear();
        valueBox->addItems(items);
        valueBox->setCurrentIndex(items.isEmpty() ? -1 : 0);
    }
    // With no date chosen the caption names the invoice date, which is also the date that
    // shipmentDateColumn falls back to.
    if (caption && spec_.captionIsDatechoice)
        caption->setText(ctx.datechoice.trimmed().isEmpty() ? s("发票日期") : ctx.datechoice.trimmed());
    // Set before the call, since run refuses to work on an unbound panel.
    bound_ = true;
    run();
}

void Quadrant::run()
{
    if (!bound_ || !db_.isValid())
        return;
    // The choice just made may have swapped the panel, so the visible controls are brought into
    // line before their values are read.
    arrange();
    const bool year = spec_.year || swapped();
    QuadrantInput in;
    in.kind = db_.kind();
    // Both branches find their controls: the year box exists for a year panel and for one with a
    // valueQuery, which swapped requires, and the date pickers exist whenever spec_.year is false.
    in.period = year ? yearPeriod(yearBox->value()) : Period{fromDate->date(), toDate->date()};
    in.value = valueBox ? valueBox->currentText() : QString();
    in.scope = scope ? scope->filter() : BoundQuery{};
    in.datechoice = ctx_.datechoice;
    in.note = noteBox ? noteBox->currentText() : QString();
    // Kept for show, so that the title is made from the values this run was started with and not
    // from boxes changed since.
    input_ = in;
    const QuadrantQuery q = swapped() ? spec_.valueQuery(in) : spec_.query(in);
    status->setText(s("正在统计…"));
    // The order matters: show takes the chart from result 0 and the total from result 1.
    run_->start(db_, {q.chart, q.total});
}

void Quadrant::show(const QList<Rows> &rows)
{
    status->clear();
    // A swapped quadrant shows its value per month, as bars.
    QuadrantSpec shown = spec_;
    // Changes a copy, so spec_ still describes the unswapped figure when "全部" is chosen again.
    if (swapped()) {
        shown.months = true;
        shown.pie = false;
    }
    // QList::value gives an empty list for a missing index, so a short result shows as no data
    // instead of failing.
    const double total = quadrantTotal(shown, rows.value(1));
    const Series series = quadrantSeries(shown, rows.value(0));
    chart->setTitle(spec_.titleOf ? spec_.titleOf(input_, total) : spec_.title);
    if (shown.pie)
        chart->showPie(series);
    else
        chart->showBars(series);
    if (totalLabel)
        totalLabel->setText(yearTotalText(total, spec_.unit));
}

QuadrantBoard::QuadrantBoard(const QString &caption, const QList<QuadrantSpec> &specs, QWidget *parent) : DashboardView(parent)
{
    setObjectName(caption);
    setAccessibleName(caption);
    auto *grid = new QGridLayout(this);
    // Fills two columns row by row: index 0 is top left, 1 top right, and 3 lands in row 1, column
    // 1.
    for (int i = 0; i < specs.size(); ++i) {
        auto *q = new Quadrant(specs[i], this);
        quadrants_ << q;
        grid->addWidget(q, i / 2, i % 2);
    }
}

void QuadrantBoard::load(const Db &db, const FigureContext &ctx)
{
    for (Quadrant *q : quadrants_)
        q->bind(db, ctx);
}

// The quadrant of a chart among a board's.
static Quadrant *quadrantOf(const QList<Quadrant *> &quadrants, const QString &chartId)
{
    // Searches in order and returns null for an unknown id, so callers must test the result.
    for (Quadrant *q : quadrants)
        if (q->spec().id == chartId)
            return q;
    return nullptr;
}

Quadrant *QuadrantBoard::quadrant(const QString &chartId) const { return quadrantOf(quadrants_, chartId); }

// ---- the feedback quadrant ----------------------------------------------------------------------

FeedbackQuadrant::FeedbackQuadrant(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlYxa"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *head = new QHBoxLayout;
    const auto labelled = [&](const QString &text, QComboBox *box) {
        addLabelled(head, text, box);
        connect(box, &QComboBox::currentIndexChanged, this, &FeedbackQuadrant::run);
    };
    labelled(s("报价反馈"), feedbackBox = new QComboBox(this));
    periodBox = new QComboBox(this);
    // The order is fixed: run turns the index of this box directly into a FeedbackPeriod.
    periodBox->addItems({s("周"), s("月"), s("年")});
    labelled(s("统计周期"), periodBox);
    scope = new ScopeSelector(s("报价单"), true, this);
    head->addWidget(scope);
    connect(scope, &ScopeSelector::scopeChanged, this, &FeedbackQuadrant::run);
    labelled(s("报价来源"), sourceBox = new QComboBox(this));
    head->addStretch(1);
    lay->addLayout(head);
    chart = new ChartView(this);
    chart->setObjectName(QStringLiteral("chartYxChuli"));
    chart->setTitle(s("报价单处理情况反馈"));
    // Mouse events arrive at the chart's inner widgets, not at this panel, so the filter is placed
    // on those children to notice a double click.
    for (QWidget *w : chart->findChildren<QWidget *>())
        w->installEventFilter(this);
    lay->addWidget(chart, 1);
    status = new QLabel(this);
    lay->addWidget(status);
    run_ = new FigureRun(this);
    connect(run_, &FigureRun::finished, this, &FeedbackQuadrant::show);
    connect(run_, &FigureRun::failed, this, [this](const QString &m) { status->setText(s("统计出错：") + m); });
    connect(run_, &FigureRun::cancelled, this, [this] { status->setText(s("统计已取消。")); });
}

// Announces the double click but passes the event on, so the chart still handles it as usual.
bool FeedbackQuadrant::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    return QWidget::eventFilter(watched, event);
}

void FeedbackQuadrant::bind(const Db &db, const FigureContext &ctx)
{
    bound_ = false;
    db_ = db;
    ctx_ = ctx;
    scope->bind(db);
    // Puts the fixed entries first and adds the database items not yet listed, so "成交" appears
    // once even if the table holds it too. The list is never empty, even when the query fails, so
    // index 0 can be selected without a test.
    const auto fill = [&](QComboBox *box, QStringList items, const QString &sql, const QString &category) {
        for (const QString &item : readColumn(db, sql, {{QStringLiteral("c"), category}}))
            if (!items.contains(item))
                items << item;
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(0);
    };
    fill(feedbackBox, {s("成交")}, QStringLiteral("select mc from scope where category=:c order by id"), s("执行"));
    fill(sourceBox, {s("全部")}, QStringLiteral("select item from samplefrom where category=:c order by item"), s("报价"));
    bound_ = true;
    run();
}

void FeedbackQuadrant::run()
{
    if (!bound_ || !db_.isValid())
        return;
    FeedbackRequest r;
    r.kind = db_.kind();
    // The day given by the context wins; the system date stands in when that is not valid.
    r.today = ctx_.today.isValid() ? ctx_.today : QDate::currentDate();
    // A box without a selection has index -1, which is raised to 0 and so counts as "周".
    r.period = FeedbackPeriod(std::max(0, periodBox->currentIndex()));
    r.feedback = feedbackBox->currentText();
    r.source = sourceBox->currentText();
    // "个人对比": the salesmen of the box, which the person's scope allows.
    r.comparison = scope->box->currentText() == s("个人对比");
    // Takes the salesmen from the selector's own items and leaves out the two entries that are not
    // persons. With the items "本部门", "A", "B" and "个人对比", the persons are "A" and "B".
    if (r.comparison)
        for (const QString &item : scope->scope().items)
            if (item != s("个人对比") && item != s("本部门"))
                r.persons << item;
    r.scope = scope->filter();
    // show needs the same request again to interpret the rows and to form the title, whatever the
    // boxes say by then.
    request_ = r;
    status->setText(s("正在统计…"));
    run_->start(db_, {feedbackQuery(r).rows});
}

void FeedbackQuadrant::show(const QList<Rows> &rows)
{
    status->clear();
    const FeedbackSeries f = feedbackSeries(request_, rows.value(0));
    // The query is built again just for its title; nothing is executed here.
    chart->setTitle(feedbackQuery(request_).title);
    // Quotations red, those with the feedback green.
    chart->showGroups({{s("报价票数"), f.quotations, Qt::red}, {request_.feedback, f.reached, QColor(Qt::darkGreen)}}, !request_.comparison);
    // Drawing may have replaced the chart's inner widgets, so the filter is installed again. On a
    // widget that already has it, Qt moves the filter instead of adding a second one, so a double
    // click is still reported once.
    for (QWidget *w : chart->findChildren<QWidget *>())
        w->installEventFilter(this);
}

// ---- the marketing dashboard --------------------------------------------------------------------

MarketingBoard::MarketingBoard(QWidget *parent) : DashboardView(parent)
{
    const QString caption = s("营销统计");
    setObjectName(QStringLiteral("pnlYx"));
    setAccessibleName(caption);
    auto *outer = new QHBoxLayout(this);
    const QList<QuadrantSpec> specs = marketingQuadrants();
    left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlYxLeft"));
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    auto *right = new QWidget(this);
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    for (const QuadrantSpec &spec : specs) {
        // The board is just the first parent; adding the panel to a column's layout moves it into
        // that column's widget.
        auto *q = new Quadrant(spec, this);
        quadrants_ << q;
        (spec.id == QStringLiteral("yxChart4") ? rightLay : leftLay)->addWidget(q);
    }
    feedback = new FeedbackQuadrant(right);
    // Inserted at position 0 to stand above the chart that the loop has already put into the right
    // column.
    rightLay->insertWidget(0, feedback);
    outer->addWidget(left, 1);
    outer->addWidget(right, 1);
    connect(feedback, &FeedbackQuadrant::doubleClicked, this, &MarketingBoard::toggleLeft);
}

// A double click on the feedback chart hides the left column and gives its space to the right one;
// the next brings it back.
void MarketingBoard::toggleLeft()
{
    if (left->isVisible()) {
        // The width is taken before hiding and kept in MarketingLeftWidth for the way back.
        MarketingLeftWidth = left->width();
        left->hide();
    } else {
        left->show();
        // Nothing is resized while no width has been remembered; otherwise the height stays as it
        // is and the width returns, for example to 600 if it was 600 when hidden.
        if (MarketingLeftWidth > 0)
            left->resize(MarketingLeftWidth, left->height());
    }
}

void MarketingBoard::load(const Db &db, const FigureContext &ctx)
{
    for (Quadrant *q : quadrants_)
        q->bind(db, ctx);
    feedback->bind(db, ctx);
}

Quadrant *MarketingBoard::quadrant(const QString &chartId) const { return quadrantOf(quadrants_, chartId); }

// Registers a factory for each dashboard, not a finished widget; the board is built when the
// factory is called with a parent.
void installQuadrantDashboards()
{
    const QList<std::tuple<const char *, const char *, QList<QuadrantSpec>>> boards{
        {"业务统计", "ywtj", businessQuadrants()}, {"单证统计", "dztj", documentQuadrants()}, {"产品统计", "cptj", productQuadrants()}};
    for (const auto &[caption, flag, specs] : boards) {
        DashboardSpec spec;
        spec.caption = s(caption);
        spec.flag = QString::fromLatin1(flag);
        // Caption and specs are captured by value, because the factory outlives the local `boards`
        // list and this loop.
        spec.view = [c = spec.caption, specs](QWidget *parent) { return new QuadrantBoard(c, specs, parent); };
        registerDashboard(spec);
    }
    // Registered apart from the loop, since this dashboard has a view class of its own that takes
    // no list of specs.
    DashboardSpec marketing;
    marketing.caption = s("营销统计");
    marketing.flag = QStringLiteral("yxtj");
    marketing.view = [](QWidget *parent) { return new MarketingBoard(parent); };
    registerDashboard(marketing);
}

} // namespace kv::dash

#include "moc_quadrantboard.cpp"
