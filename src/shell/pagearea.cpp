/*
 * Builds the main window's page area and keeps its controls in step with the list page on show.
 * showPage picks a page from the cache, creates it on first use or falls back to the placeholder,
 * then syncCommands sets every command button from what that page answers. Button clicks go back
 * to whichever page is current at that moment, while period, mode and refresh clicks leave as
 * signals for the owner to act on. The owner then reads the choice back through periodOn,
 * periodDates and statisticsMode, and passes the mode to a page with applyMode. One set of period
 * and mode controls serves all pages.
 */
#include "shell/pagearea.h"

#include "lists/pagebase.h"

#include "data/session.h"
#include "forms/commands.h"
#include "shell/navigation.h"
#include "forms/pagegrid.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

PageArea::PageArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlClient"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter2"));
    splitter->setChildrenCollapsible(false);
    lay->addWidget(splitter);

    // Creating a widget with the splitter as parent also inserts it, so creation order fixes the
    // indexes: the stack is 0 and the tool bar panel 1. The stretch factors and the setSizes call
    // in eventFilter rely on that order.
    pageStack = new QStackedWidget(splitter);
    pageStack->setObjectName(QStringLiteral("pnlGrid"));
    placeholder_ = new PlaceholderPage(pageStack);
    pageStack->addWidget(placeholder_);

    toolBarPanel = new QWidget(splitter);
    toolBarPanel->setObjectName(QStringLiteral("pnlDescription"));
    auto *desc = new QVBoxLayout(toolBarPanel);
    desc->setContentsMargins(6, 4, 6, 4);
    titleLabel = new QLabel(toolBarPanel);
    desc->addWidget(titleLabel);

    // Record commands: the page decides what each does and which are enabled.
    auto *cmdRow = new QHBoxLayout;
    // The caption is also the command's key: it is passed to runCommand, and syncCommands and
    // commandButton compare it with the button's text. Changing a button's text later would break
    // all three.
    for (const QString &c : pageCommandNames()) {
        auto *b = new QPushButton(c, toolBarPanel);
        b->setObjectName(QStringLiteral("cmd_") + c);
        b->setEnabled(false);
        // As narrow as the caption allows, so that the page area leaves the navigation tree
        // its width.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(c) + 20);
        // The page is looked up at click time, not captured, because the same button serves every
        // page.
        connect(b, &QPushButton::clicked, this, [this, c] {
            if (ListPage *p = currentPage())
                p->runCommand(c);
        });
        commandButtons.append(b);
        cmdRow->addWidget(b);
    }
    cmdRow->addStretch(1);
    desc->addLayout(cmdRow);

    auto *periodRow = new QHBoxLayout;
    auto *periods = new QButtonGroup(this);
    pastPeriodButton = new QRadioButton(QStringLiteral("以往数据"), toolBarPanel);
    allDataButton = new QRadioButton(QStringLiteral("全部数据"), toolBarPanel);
    recentDaysButton = new QRadioButton(QStringLiteral("30天内资料"), toolBarPanel);
    pastPeriodButton->setObjectName(QStringLiteral("RadioButton1"));
    allDataButton->setObjectName(QStringLiteral("RadioButton2"));
    recentDaysButton->setObjectName(QStringLiteral("RadioButton4"));
    pastPeriodButton->setChecked(true);
    for (QRadioButton *b : {pastPeriodButton, allDataButton, recentDaysButton})
        periods->addButton(b);
    periodStartEdit = new QDateEdit(toolBarPanel);
    periodEndEdit = new QDateEdit(toolBarPanel);
    periodStartEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    periodEndEdit->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit *d : {periodStartEdit, periodEndEdit}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // Starts the range at 1 January of the current year and ends it today; both are only initial
    // values that the user can change.
    const QDate today = QDate::currentDate();
    periodStartEdit->setDate(QDate(today.year(), 1, 1));
    periodEndEdit->setDate(today);
    periodStartEdit->setAccessibleName(QStringLiteral("开始日期"));
    periodEndEdit->setAccessibleName(QStringLiteral("结束日期"));
    periodToLabel = new QLabel(QStringLiteral("至"), toolBarPanel);
    refreshButton = new QToolButton(toolBarPanel);
    refreshButton->setText(QStringLiteral("刷新"));
    refreshButton->setToolTip(QStringLiteral("刷新以往数据"));
    periodRow->addWidget(pastPeriodButton);
    periodRow->addWidget(periodStartEdit);
    periodRow->addWidget(periodToLabel);
    periodRow->addWidget(periodEndEdit);
    periodRow->addWidget(refreshButton);
    periodRow->addWidget(allDataButton);
    periodRow->addWidget(recentDaysButton);

    modeBox = new QGroupBox(QStringLiteral("模式"), toolBarPanel);
    modeBox->setObjectName(QStringLiteral("GroupBox1"));
    auto *modeLay = new QHBoxLayout(modeBox);
    modeLay->setContentsMargins(6, 2, 6, 2);
    // These two exclude each other as radio buttons sharing the parent modeBox, so they need no
    // button group and don't disturb the period choice.
    editModeButton = new QRadioButton(QStringLiteral("编辑模式"), modeBox);
    statisticsModeButton = new QRadioButton(QStringLiteral("统计模式"), modeBox);
    editModeButton->setObjectName(QStringLiteral("RadioButton5"));
    statisticsModeButton->setObjectName(QStringLiteral("RadioButton6"));
    editModeButton->setToolTip(QStringLiteral("在编辑模式下软件运行速度较快。"));
    statisticsModeButton->setToolTip(QStringLiteral("统计模式可以进行各种条件的分类汇总"));
    editModeButton->setChecked(true);
    modeLay->addWidget(editModeButton);
    modeLay->addWidget(statisticsModeButton);
    periodRow->addWidget(modeBox);
    periodRow->addStretch(1);
    desc->addLayout(periodRow);
    desc->addStretch(1);

    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The filter catches the panel's layout requests, which follow when controls are shown or
    // hidden. The next line only sets the first height.
    toolBarPanel->installEventFilter(this);
    toolBarPanel->setFixedHeight(toolBarPanel->sizeHint().height());

    // Connected to clicked rather than toggled: one choice gives one signal instead of two (old
    // button off, new button on), and setChecked from code gives none.
    for (QRadioButton *b : {pastPeriodButton, allDataButton, recentDaysButton})
        connect(b, &QRadioButton::clicked, this, &PageArea::periodClicked);
    for (QRadioButton *b : {editModeButton, statisticsModeButton})
        connect(b, &QRadioButton::clicked, this, &PageArea::modeClicked);
    connect(refreshButton, &QToolButton::clicked, this, [this] {
        if (pastPeriodButton->isChecked())
            emit refreshClicked();
    });
}

// Refits the panel's fixed height whenever its layout asks for a new size. The height test ends
// the cycle, since setFixedHeight can itself cause another layout request. With a splitter 600
// high, a handle of 5 and h = 80, the page stack gets 515; qMax keeps that from going negative in
// a very small window. The event is always passed on.
bool PageArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == toolBarPanel && event->type() == QEvent::LayoutRequest) {
        const int h = toolBarPanel->layout()->sizeHint().height();
        if (toolBarPanel->height() != h || toolBarPanel->minimumHeight() != h) {
            toolBarPanel->setFixedHeight(h);
            // The splitter does not hand the freed height over by itself.
            splitter->setSizes({qMax(0, splitter->height() - splitter->handleWidth() - h), h});
        }
    }
    return QWidget::eventFilter(watched, event);
}

ListPage *PageArea::showPage(const QString &caption)
{
    ListPage *p = pages_.value(caption);
    // A failed creation is not cached, so the next call for the same caption tries again.
    if (!p && hasPage(caption)) {
        p = createPage(caption, pageStack);
        if (p) {
            p->setObjectName(QStringLiteral("page_") + caption);
            pageStack->addWidget(p);
            pages_.insert(caption, p);
            // Pages stay alive in the stack after another one is shown, so a signal from a page in
            // the background must not change the shared buttons or title.
            connect(p, &ListPage::commandsChanged, this, [this, p] {
                if (currentPage() == p)
                    syncCommands();
            });
            connect(p, &ListPage::titleChanged, this, [this, p](const QString &title) {
                if (currentPage() == p)
                    setTitle(title);
            });
        }
    }
    if (!p) {
        placeholder_->setCaption(caption);
        p = placeholder_;
    }
    // The stack has to switch first, because syncCommands asks currentPage for the answers.
    pageStack->setCurrentWidget(p);
    syncCommands();
    return p;
}

ListPage *PageArea::currentPage() const
{
    return qobject_cast<ListPage *>(pageStack->currentWidget());
}

bool PageArea::showsPlaceholder() const { return pageStack->currentWidget() == placeholder_; }

// Party pages lose the period controls but keep the mode box; the memo page loses both. Hiding the
// controls leaves the selected period as it was, so periodOn and periodDates still report it.
void PageArea::setControlsFor(const QString &caption)
{
    const bool party = isPartyPage(caption);
    const bool memo = caption == QStringLiteral("备忘录");
    for (QWidget *w : std::initializer_list<QWidget *>{pastPeriodButton, allDataButton, recentDaysButton, periodStartEdit,
                                                        periodEndEdit, periodToLabel, refreshButton})
        w->setVisible(!party && !memo);
    modeBox->setVisible(!memo);
}

void PageArea::setToolBarVisible(bool visible) { toolBarPanel->setVisible(visible); }

bool PageArea::periodOn() const { return !allDataButton->isChecked(); }

// Writes nothing when all data is selected, so callers should test periodOn first or preset both
// dates. The recent range is counted back from the day of the call: with recentDays 30, 31 March
// gives 1 March as start.
void PageArea::periodDates(QDate *start, QDate *end, int recentDays) const
{
    if (pastPeriodButton->isChecked()) {
        *start = periodStartEdit->date();
        *end = periodEndEdit->date();
    } else if (recentDaysButton->isChecked()) {
        *end = QDate::currentDate();
        *start = end->addDays(-recentDays);
    }
}

// Changes the caption only. The same number has to be passed to periodDates for the range to match
// what the button says.
void PageArea::setRecentDays(int days)
{
    recentDaysButton->setText(QString::number(days) + QStringLiteral("天内资料"));
}

bool PageArea::statisticsMode() const { return statisticsModeButton->isChecked(); }

// showPage does not call this, so a page keeps its grids' earlier mode until the owner applies the
// current one.
void PageArea::applyMode(ListPage *page) const
{
    if (!page)
        return;
    const auto grids = page->grids();
    for (PageGrid *g : grids)
        g->setStatisticsMode(statisticsMode());
}

void PageArea::setTitle(const QString &title) { titleLabel->setText(title); }

// Without a page every button is disabled and its tooltip cleared. Otherwise the tooltip carries
// the page's reason for refusing the command. The signal goes out after the last button is set, so
// listeners see a consistent row.
void PageArea::syncCommands()
{
    const ListPage *p = currentPage();
    for (QPushButton *b : std::as_const(commandButtons)) {
        b->setEnabled(p && p->commandEnabled(b->text()));
        b->setToolTip(p ? p->commandRefusal(b->text()) : QString());
    }
    emit commandsSynced();
}

// Returns null for a caption that is not among the page commands.
QPushButton *PageArea::commandButton(const QString &command) const
{
    for (QPushButton *b : commandButtons)
        if (b->text() == command)
            return b;
    return nullptr;
}

} // namespace kv

#include "moc_pagearea.cpp"
