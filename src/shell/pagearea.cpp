#include "shell/pagearea.h"

#include "shell/navigation.h"
#include "shell/pagegrid.h"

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

QList<PageGrid *> ListPage::grids() const { return findChildren<PageGrid *>(); }

static QHash<QString, PageFactory> &registry()
{
    static QHash<QString, PageFactory> r;
    return r;
}

void registerPage(const QString &caption, PageFactory factory)
{
    registry().insert(caption, std::move(factory));
}

bool hasPage(const QString &caption) { return registry().contains(caption); }

ListPage *createPage(const QString &caption, QWidget *parent)
{
    auto it = registry().constFind(caption);
    return it == registry().constEnd() ? nullptr : (*it)(parent);
}

PageArea::PageArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlClient"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    lay->addWidget(Splitter2);

    pnlGrid = new QStackedWidget(Splitter2);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    emptyPage_ = new QWidget(pnlGrid);
    emptyPage_->setObjectName(QStringLiteral("emptyPage"));
    pnlGrid->addWidget(emptyPage_);

    pnlDescription = new QWidget(Splitter2);
    pnlDescription->setObjectName(QStringLiteral("pnlDescription"));
    auto *desc = new QVBoxLayout(pnlDescription);
    desc->setContentsMargins(6, 4, 6, 4);
    Label7 = new QLabel(pnlDescription);
    Label7->setObjectName(QStringLiteral("Label7"));
    desc->addWidget(Label7);

    // Record commands: the page decides what each does and which are enabled.
    auto *cmdRow = new QHBoxLayout;
    const QStringList commands = QString::fromUtf8("新建 编辑 查找 打印 邮件 WORD PDF 备货 履约").split(QLatin1Char(' '));
    for (const QString &c : commands) {
        auto *b = new QPushButton(c, pnlDescription);
        b->setObjectName(QStringLiteral("cmd_") + c);
        b->setEnabled(false);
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
    RadioButton1 = new QRadioButton(QStringLiteral("以往数据"), pnlDescription);
    RadioButton2 = new QRadioButton(QStringLiteral("全部数据"), pnlDescription);
    RadioButton4 = new QRadioButton(QStringLiteral("30天内资料"), pnlDescription);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    RadioButton1->setChecked(true);
    for (QRadioButton *b : {RadioButton1, RadioButton2, RadioButton4})
        periods->addButton(b);
    DateTimePicker1 = new QDateEdit(pnlDescription);
    DateTimePicker2 = new QDateEdit(pnlDescription);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    const QDate today = QDate::currentDate();
    DateTimePicker1->setDate(QDate(today.year(), 1, 1));
    DateTimePicker2->setDate(today);
    DateTimePicker1->setAccessibleName(QStringLiteral("开始日期"));
    DateTimePicker2->setAccessibleName(QStringLiteral("结束日期"));
    Label1 = new QLabel(QStringLiteral("至"), pnlDescription);
    Label1->setObjectName(QStringLiteral("Label1"));
    SpeedButton15 = new QToolButton(pnlDescription);
    SpeedButton15->setObjectName(QStringLiteral("SpeedButton15"));
    SpeedButton15->setText(QStringLiteral("刷新"));
    SpeedButton15->setToolTip(QStringLiteral("刷新以往数据"));
    periodRow->addWidget(RadioButton1);
    periodRow->addWidget(DateTimePicker1);
    periodRow->addWidget(Label1);
    periodRow->addWidget(DateTimePicker2);
    periodRow->addWidget(SpeedButton15);
    periodRow->addWidget(RadioButton2);
    periodRow->addWidget(RadioButton4);

    GroupBox1 = new QGroupBox(QStringLiteral("模式"), pnlDescription);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *modeLay = new QHBoxLayout(GroupBox1);
    modeLay->setContentsMargins(6, 2, 6, 2);
    RadioButton5 = new QRadioButton(QStringLiteral("编辑模式"), GroupBox1);
    RadioButton6 = new QRadioButton(QStringLiteral("统计模式"), GroupBox1);
    RadioButton5->setObjectName(QStringLiteral("RadioButton5"));
    RadioButton6->setObjectName(QStringLiteral("RadioButton6"));
    RadioButton5->setToolTip(QStringLiteral("在编辑模式下软件运行速度较快。"));
    RadioButton6->setToolTip(QStringLiteral("统计模式可以进行各种条件的分类汇总"));
    RadioButton5->setChecked(true);
    modeLay->addWidget(RadioButton5);
    modeLay->addWidget(RadioButton6);
    periodRow->addWidget(GroupBox1);
    periodRow->addStretch(1);
    desc->addLayout(periodRow);
    desc->addStretch(1);

    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);

    for (QRadioButton *b : {RadioButton1, RadioButton2, RadioButton4})
        connect(b, &QRadioButton::clicked, this, &PageArea::periodClicked);
    for (QRadioButton *b : {RadioButton5, RadioButton6})
        connect(b, &QRadioButton::clicked, this, &PageArea::modeClicked);
    connect(SpeedButton15, &QToolButton::clicked, this, [this] {
        if (RadioButton1->isChecked())
            emit refreshClicked();
    });
}

ListPage *PageArea::showPage(const QString &caption)
{
    ListPage *p = pages_.value(caption);
    if (!p && hasPage(caption)) {
        p = createPage(caption, pnlGrid);
        if (p) {
            p->setObjectName(QStringLiteral("page_") + caption);
            pnlGrid->addWidget(p);
            pages_.insert(caption, p);
            connect(p, &ListPage::commandsChanged, this, [this, p] {
                if (currentPage() == p)
                    syncCommands();
            });
        }
    }
    pnlGrid->setCurrentWidget(p ? static_cast<QWidget *>(p) : emptyPage_);
    syncCommands();
    return p;
}

ListPage *PageArea::currentPage() const
{
    return qobject_cast<ListPage *>(pnlGrid->currentWidget());
}

bool PageArea::showsEmptyPage() const { return pnlGrid->currentWidget() == emptyPage_; }

void PageArea::setControlsFor(const QString &caption)
{
    const bool party = isPartyPage(caption);
    const bool memo = caption == QStringLiteral("备忘录");
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, RadioButton4, DateTimePicker1,
                                                        DateTimePicker2, Label1, SpeedButton15})
        w->setVisible(!party && !memo);
    GroupBox1->setVisible(!memo);
}

void PageArea::setToolBarVisible(bool visible) { pnlDescription->setVisible(visible); }

bool PageArea::periodOn() const { return !RadioButton2->isChecked(); }

void PageArea::periodDates(QDate *start, QDate *end, int recentDays) const
{
    if (RadioButton1->isChecked()) {
        *start = DateTimePicker1->date();
        *end = DateTimePicker2->date();
    } else if (RadioButton4->isChecked()) {
        *end = QDate::currentDate();
        *start = end->addDays(-recentDays);
    }
}

void PageArea::setRecentDays(int days)
{
    RadioButton4->setText(QString::number(days) + QStringLiteral("天内资料"));
}

bool PageArea::statisticsMode() const { return RadioButton6->isChecked(); }

void PageArea::applyMode(ListPage *page) const
{
    if (!page)
        return;
    const auto grids = page->grids();
    for (PageGrid *g : grids)
        g->setStatisticsMode(statisticsMode());
}

void PageArea::setTitle(const QString &title) { Label7->setText(title); }

void PageArea::syncCommands()
{
    const ListPage *p = currentPage();
    for (QPushButton *b : std::as_const(commandButtons))
        b->setEnabled(p && p->commandEnabled(b->text()));
}

} // namespace kv
