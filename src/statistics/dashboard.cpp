/*
 * Keeps a registry of dashboard declarations and turns one into a panel of charts, grids and
 * painted bar pairs. DashboardPanel builds a widget per tile and files it under the tile's id;
 * load stores the context and starts the declaration's queries on a FigureRun, and when that
 * finishes, the declaration's show function receives the panel, the same context and the rows, and
 * fetches its tiles by id. The default dashboard at the end is such a declaration.
 * installDashboards has to run before dashboardSpec can find it.
 */
#include "statistics/dashboard.h"

#include "data/engine/db.h"
#include "statistics/figurerun.h"
#include "statistics/quadrantboard.h"
#include "statistics/rankingboard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::dash {

namespace {

// A static inside the function is built on first use, so registering works no matter how early it
// is called.
QList<DashboardSpec> &registry()
{
    static QList<DashboardSpec> specs;
    return specs;
}

// The value has to be in units of 10,000 already; only the sign 万 is appended, so 12.5 gives
// "12.5万".
QString valueText(double v) { return QString::number(v, 'g', 12) + QStringLiteral("万"); }

} // namespace

// The caption is the key: registering it again replaces the entry in its place, so installing the
// dashboards twice gives no second default entry.
void registerDashboard(const DashboardSpec &spec)
{
    for (DashboardSpec &s : registry())
        if (s.caption == spec.caption) {
            s = spec;
            return;
        }
    registry().append(spec);
}

// The result points into the registry's list and is null for an unknown caption. A later
// registerDashboard may move or overwrite the entry, so copy the spec, as DashboardPanel does,
// rather than keep the pointer.
const DashboardSpec *dashboardSpec(const QString &caption)
{
    for (const DashboardSpec &s : registry())
        if (s.caption == caption)
            return &s;
    return nullptr;
}

// ---- bar pairs ----------------------------------------------------------------------------------

PairsView::PairsView(QWidget *parent) : QWidget(parent) { setMinimumSize(160, 120); }

void PairsView::setPairs(const QList<Pair> &pairs)
{
    pairs_ = pairs;
    QStringList texts;
    for (const Pair &p : pairs)
        texts << QStringLiteral("%1 %2，%3 %4，%5").arg(p.thisCaption, valueText(p.thisValue), p.prevCaption, valueText(p.prevValue), p.bars.text);
    // The bars are painted, not made of widgets, so their captions, values and change texts are
    // given to screen readers as one string.
    setAccessibleName(texts.join(QStringLiteral("；")));
    update();
}

void PairsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At least one place, so that an empty list does not divide by zero below.
    const int places = std::max<int>(1, int(pairs_.size()));
    const int slotWidth = width() / places;
    // Leaves 36 pixels under the bars for the caption and the change text. At a height of 150 the
    // line is at 114; in a taller widget it stays at 115, because the bar heights come ready-made
    // in pixels and do not grow with the widget.
    const int base = std::min(height() - 36, 101 + 14); // the bars stand on this line
    const QFontMetrics fm(font());
    for (int i = 0; i < pairs_.size(); ++i) {
        const Pair &pair = pairs_[i];
        // Centres two bars of 37 with a gap of 16 in the slot. At width 260 with two pairs a slot
        // is 130 wide, so the first pair's bars start at 20 and 73 and leave 20 free on the right.
        const int left = i * slotWidth + (slotWidth - 2 * 37 - 16) / 2;
        // The bar grows upwards from base: height 100 on a line at 114 has its top at 14. The text
        // boxes reach 20 pixels past the bar on both sides, as a value is often wider than 37, and
        // stay centred on it.
        const auto bar = [&](int x, int h, const QColor &c, double value, const QString &caption) {
            const QRect r(x, base - h, 37, h);
            p.fillRect(r, c);
            p.setPen(Qt::black);
            p.drawRect(r);
            p.drawText(QRect(x - 20, r.top() - fm.height() - 2, 77, fm.height()), Qt::AlignCenter, valueText(value));
            p.drawText(QRect(x - 20, base + 2, 77, fm.height()), Qt::AlignCenter, caption);
        };
        bar(left, pair.bars.thisHeight, QColor(0xe0, 0x30, 0x30), pair.thisValue, pair.thisCaption);
        bar(left + 37 + 16, pair.bars.prevHeight, QColor(0xf5, 0xd0, 0x20), pair.prevValue, pair.prevCaption);
        p.drawText(QRect(i * slotWidth, base + fm.height() + 4, slotWidth, fm.height()), Qt::AlignCenter, pair.bars.text);
    }
}

// ---- the panel ----------------------------------------------------------------------------------

DashboardPanel::DashboardPanel(const DashboardSpec &spec, QWidget *parent) : DashboardView(parent), spec_(spec)
{
    setObjectName(spec.caption);
    setAccessibleName(spec.caption);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *grid = new QGridLayout;
    for (const Tile &t : spec.tiles) {
        QWidget *w = nullptr;
        switch (t.kind) {
        case Tile::Chart:
            w = new ChartView(this);
            break;
        case Tile::Grid: {
            auto *table = new QTableWidget(this);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->verticalHeader()->hide();
            table->horizontalHeader()->setStretchLastSection(true);
            w = table;
            break;
        }
        case Tile::Pairs:
            w = new PairsView(this);
            break;
        }
        w->setObjectName(t.id);
        // The id is the key for chart(), grid() and pairs(), so it must be unique within a
        // dashboard: a second tile with the same id would replace the first in the map, though
        // both would be laid out.
        tiles_.insert(t.id, w);
        grid->addWidget(w, t.row, t.column, t.rowSpan, t.columnSpan);
    }
    // The stretch factors share out the height: 2, 1, 1 aim at a half, a quarter and a quarter. A
    // row without an entry keeps Qt's default factor 0.
    for (int r = 0; r < spec.rowStretch.size(); ++r)
        grid->setRowStretch(r, spec.rowStretch[r]);
    for (int c = 0; c < spec.columnStretch.size(); ++c)
        grid->setColumnStretch(c, spec.columnStretch[c]);
    outer->addLayout(grid, 1);
    auto *bar = new QHBoxLayout;
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    // Enabled by load only; each of the three outcomes, finished, failed and cancelled, disables
    // it again.
    cancelButton->setEnabled(false);
    bar->addWidget(status, 1);
    bar->addWidget(cancelButton);
    outer->addLayout(bar);

    run_ = new FigureRun(this);
    connect(cancelButton, &QPushButton::clicked, run_, &FigureRun::cancel);
    connect(run_, &FigureRun::progress, this, [this](int done, int total) {
        status->setText(QStringLiteral("正在统计… %1/%2").arg(done).arg(total));
    });
    connect(run_, &FigureRun::finished, this, [this](const QList<Rows> &rows) {
        cancelButton->setEnabled(false);
        status->clear();
        // ctx_ is the context the queries were built from, so the rows are shaped with the same
        // day and settings even if the date has changed meanwhile. A declaration without a show
        // function is left with its empty tiles.
        if (spec_.show)
            spec_.show(*this, ctx_, rows);
    });
    connect(run_, &FigureRun::failed, this, [this](const QString &message) {
        cancelButton->setEnabled(false);
        status->setText(QStringLiteral("统计出错：") + message);
    });
    connect(run_, &FigureRun::cancelled, this, [this] {
        cancelButton->setEnabled(false);
        status->setText(QStringLiteral("统计已取消。"));
    });
}

DashboardPanel::~DashboardPanel() = default;

void DashboardPanel::load(const Db &db, const FigureContext &ctx)
{
    // Stored before the run starts, because the finished handler passes it on to show.
    ctx_ = ctx;
    // A declaration that builds its own view has no need of queries, and calling an empty
    // std::function would throw.
    if (!spec_.queries || !db.isValid())
        return;
    // Status and button are set before start, so that they cannot overwrite what a signal from the
    // run reports.
    status->setText(QStringLiteral("正在统计…"));
    cancelButton->setEnabled(true);
    run_->start(db, spec_.queries(ctx));
}

// These three lookups give null for an unknown id and also for a tile of another kind, since
// qobject_cast checks the type.
ChartView *DashboardPanel::chart(const QString &id) const { return qobject_cast<ChartView *>(tiles_.value(id)); }
QTableWidget *DashboardPanel::grid(const QString &id) const { return qobject_cast<QTableWidget *>(tiles_.value(id)); }
PairsView *DashboardPanel::pairs(const QString &id) const { return qobject_cast<PairsView *>(tiles_.value(id)); }

void DashboardPanel::fillGrid(QTableWidget *grid, const QString &firstCaption, const Series &s)
{
    // clear() drops items and headers alike, so the captions are set anew each time. The columns
    // must exist before their labels, and the rows before their items.
    grid->clear();
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({firstCaption, QStringLiteral("金额（万美元）")});
    // One row more than the points for the total: twelve months give 13 rows with the total in row
    // 12, and an empty series gives the total row alone.
    grid->setRowCount(int(s.size()) + 1);
    for (int r = 0; r < s.size(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(s[r].label));
        auto *v = new QTableWidgetItem(QString::number(s[r].value, 'f', 2));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, 1, v);
    }
    auto *label = new QTableWidgetItem(QStringLiteral("合计:"));
    auto *sum = new QTableWidgetItem(QString::number(seriesTotal(s), 'f', 2));
    sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = grid->font();
    bold.setBold(true);
    label->setFont(bold);
    sum->setFont(bold);
    // The table takes ownership of the items, here as in the loop, and deletes them at the next
    // clear().
    grid->setItem(int(s.size()), 0, label);
    grid->setItem(int(s.size()), 1, sum);
}

// ---- the default dashboard --------------------------------------------------------------------

namespace {

// Two columns, contracts and shipments, each: the monthly chart (half the height), the month
// grid (a quarter), and below them the bar pairs beside the five-year chart.
DashboardSpec defaultDashboardSpec()
{
    DashboardSpec s;
    s.caption = QStringLiteral("默认统计");
    s.flag = QStringLiteral("mrtj");
    // Each entry gives id, kind, row, column, row span and column span; the grid has four columns,
    // so a span of 2 covers half the width. The show function below uses the looked-up tiles
    // without a null check, so an id or kind changed here must be changed there too.
    s.tiles = {
        {QStringLiteral("DBChart1"), Tile::Chart, 0, 0, 1, 2}, {QStringLiteral("DBChart2"), Tile::Chart, 0, 2, 1, 2},
        {QStringLiteral("DBGridEh7"), Tile::Grid, 1, 0, 1, 2}, {QStringLiteral("DBGridEh8"), Tile::Grid, 1, 2, 1, 2},
        {QStringLiteral("contractPairs"), Tile::Pairs, 2, 0}, {QStringLiteral("DBChart4"), Tile::Chart, 2, 1},
        {QStringLiteral("shipmentPairs"), Tile::Pairs, 2, 2}, {QStringLiteral("DBChart5"), Tile::Chart, 2, 3},
    };
    s.rowStretch = {2, 1, 1};
    s.columnStretch = {1, 1, 1, 1};
    s.queries = [](const FigureContext &c) { return defaultDashboardQueries(c.kind, c.today, c.datechoice); };
    s.show = [](DashboardPanel &panel, const FigureContext &c, const QList<Rows> &rows) {
        // defaultDashboard reads the results by position, so it depends on the order in which
        // defaultDashboardQueries lists its queries; both get the same today.
        const DefaultDashboard d = defaultDashboard(c.today, rows);
        const QString year = QString::number(d.year) + QStringLiteral("年");
        panel.chart(QStringLiteral("DBChart1"))->setTitle(d.contractsMonthTitle());
        panel.chart(QStringLiteral("DBChart1"))->showBars(d.contractsPerMonth);
        panel.chart(QStringLiteral("DBChart2"))->setTitle(d.shipmentsMonthTitle());
        panel.chart(QStringLiteral("DBChart2"))->showBars(d.shipmentsPerMonth);
        panel.chart(QStringLiteral("DBChart4"))->setTitle(d.contractsYearTitle());
        panel.chart(QStringLiteral("DBChart4"))->showBars(d.contractsPerYear);
        panel.chart(QStringLiteral("DBChart5"))->setTitle(d.shipmentsYearTitle());
        panel.chart(QStringLiteral("DBChart5"))->showBars(d.shipmentsPerYear);
        DashboardPanel::fillGrid(panel.grid(QStringLiteral("DBGridEh7")), year, d.contractsPerMonth);
        DashboardPanel::fillGrid(panel.grid(QStringLiteral("DBGridEh8")), year, d.shipmentsPerMonth);
        const QString thisMonth = QStringLiteral("本月"), lastMonth = QStringLiteral("上月"), lastYear = QStringLiteral("上年同月");
        // Element 0 is this month and is compared with element 1, last month, and element 2, the
        // same month a year ago; the BarPair given first must belong to the same two values.
        panel.pairs(QStringLiteral("contractPairs"))->setPairs({{d.contractMonth, d.contracts[0], d.contracts[1], thisMonth, lastMonth},
                                                                {d.contractYear, d.contracts[0], d.contracts[2], thisMonth, lastYear}});
        panel.pairs(QStringLiteral("shipmentPairs"))->setPairs({{d.shipmentMonth, d.shipments[0], d.shipments[1], thisMonth, lastMonth},
                                                                {d.shipmentYear, d.shipments[0], d.shipments[2], thisMonth, lastYear}});
    };
    return s;
}

} // namespace

void installDashboards()
{
    // Captions must differ between the three groups, as a later registration with the same caption
    // would replace an earlier one.
    registerDashboard(defaultDashboardSpec());
    installQuadrantDashboards();
    installRankingDashboards();
}

} // namespace kv::dash

#include "moc_dashboard.cpp"
