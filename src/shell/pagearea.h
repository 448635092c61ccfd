#pragma once
// The page area of the main window: the list page of the chosen navigation node on top, the
// page tool bar below (record commands, period buttons, mode box).
//
// Pages are registered by caption:
//   registerPage(QStringLiteral("出口合同"), [](QWidget *parent) { return new ContractPage(parent); });
// The main window creates a page the first time its node is chosen, keeps it for the run and
// calls load() on every dispatch with the rights the page's own check granted.
#include "shell/rights.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace kv {

class PageGrid;

// What a page load is given.
struct PageContext {
    QString caption;        // the navigation node's caption
    ItemRights rights;      // the page's own rights (kept by the page)
    bool periodOn = false;  // "以往数据" or the recent-days button is selected
    QDate periodStart;      // :d1
    QDate periodEnd;        // :d2
    bool statisticsMode = false;
};

class ListPage : public QWidget {
    Q_OBJECT
public:
    explicit ListPage(QWidget *parent = nullptr) : QWidget(parent) {}
    // The page loader: builds the page's query from the context and opens it. The base keeps
    // the context; overrides call it first.
    virtual void load(const PageContext &ctx) { ctx_ = ctx; }
    // The grids of the page, for the mode switch.
    virtual QList<PageGrid *> grids() const;
    // A record command of the page tool bar ("新建", "编辑", …).
    virtual void runCommand(const QString &command) { Q_UNUSED(command); }
    // Whether a command of the page tool bar is enabled now; the page emits
    // commandsChanged() when that changes (after a load, when its list empties or fills).
    virtual bool commandEnabled(const QString &command) const { Q_UNUSED(command); return false; }
    // The caption shown above the tool bar (for example "当前功能：出口合同处理").
    virtual QString pageTitle() const { return {}; }
    // Whether the page shows the page tool bar (the statistics pages do not).
    virtual bool showsToolBar() const { return true; }
    // The rights the page acts on.
    const ItemRights &rights() const { return ctx_.rights; }
    const PageContext &context() const { return ctx_; }

signals:
    void commandsChanged();

protected:
    PageContext ctx_;
};

using PageFactory = std::function<ListPage *(QWidget *parent)>;
// Registers (or replaces) the page of a navigation caption.
void registerPage(const QString &caption, PageFactory factory);
bool hasPage(const QString &caption);
ListPage *createPage(const QString &caption, QWidget *parent);

// The page area (`pnlClient`): `pnlGrid` with the pages, `Splitter2`, `pnlDescription`.
class PageArea : public QWidget {
    Q_OBJECT
public:
    explicit PageArea(QWidget *parent = nullptr);

    // Shows the page of `caption` (created on first use; an empty page when none is
    // registered) and returns it (nullptr for the empty page).
    ListPage *showPage(const QString &caption);
    ListPage *currentPage() const;
    ListPage *page(const QString &caption) const { return pages_.value(caption); }
    bool showsEmptyPage() const;

    // Period controls and the mode box by the kind of page.
    void setControlsFor(const QString &caption);
    void setToolBarVisible(bool visible);
    // The period of the selected period button; false when "全部数据" is selected.
    bool periodOn() const;
    void periodDates(QDate *start, QDate *end, int recentDays) const;
    void setRecentDays(int days);
    bool statisticsMode() const;
    void applyMode(ListPage *page) const;
    void setTitle(const QString &title);
    // Enables the command buttons as the current page says (all off for the empty page).
    void syncCommands();

    QStackedWidget *pnlGrid = nullptr;
    QSplitter *Splitter2 = nullptr;
    QWidget *pnlDescription = nullptr;
    QLabel *Label7 = nullptr;           // page caption
    QRadioButton *RadioButton1 = nullptr; // "以往数据"
    QRadioButton *RadioButton2 = nullptr; // "全部数据"
    QRadioButton *RadioButton4 = nullptr; // "<n>天内资料"
    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QLabel *Label1 = nullptr;
    QToolButton *SpeedButton15 = nullptr; // refresh
    QGroupBox *GroupBox1 = nullptr;       // mode box
    QRadioButton *RadioButton5 = nullptr; // "编辑模式"
    QRadioButton *RadioButton6 = nullptr; // "统计模式"
    QList<QPushButton *> commandButtons;

signals:
    void periodClicked();   // a period button was chosen: reload the page
    void modeClicked();     // a mode button was chosen
    void refreshClicked();  // the refresh button (only while "以往数据" is selected)

private:
    QWidget *emptyPage_ = nullptr;
    QHash<QString, ListPage *> pages_;
};

} // namespace kv
