#pragma once
// The page area of the main window: the list page of the chosen navigation node on top, the
// page tool bar below (record commands, period buttons, mode box). The pages and their
// registry are in lists/pagebase.h.
#include "lists/pagebase.h"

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

// The page area (`pnlClient`): `pnlGrid` with the pages, `Splitter2`, `pnlDescription`.
class PageArea : public QWidget {
    Q_OBJECT
public:
    explicit PageArea(QWidget *parent = nullptr);

    // Shows the page of `caption` (created on first use; the placeholder page when none is
    // registered) and returns it.
    ListPage *showPage(const QString &caption);
    ListPage *currentPage() const;
    ListPage *page(const QString &caption) const { return pages_.value(caption); }
    bool showsPlaceholder() const;
    PlaceholderPage *placeholder() const { return placeholder_; }

    // Period controls and the mode box by the kind of page.
    void setControlsFor(const QString &caption);
    void setToolBarVisible(bool visible);
    // The period of the selected period button; false when "全部数据" is selected.
    bool periodOn() const;
    void periodDates(QDate *start, QDate *end, int recentDays) const;
    // The caption of the recent-days button: `days` + "天内资料".
    void setRecentDays(int days);
    bool statisticsMode() const;
    void applyMode(ListPage *page) const;
    void setTitle(const QString &title);
    // Enables the command buttons as the current page says (all off for the placeholder).
    void syncCommands();
    QPushButton *commandButton(const QString &command) const;

    // Object names as the window's design gives them.
    QStackedWidget *pageStack = nullptr;       // pnlGrid
    QSplitter *splitter = nullptr;             // Splitter2
    QWidget *toolBarPanel = nullptr;           // pnlDescription
    QLabel *titleLabel = nullptr;              // the page caption ("当前功能：…")
    QRadioButton *pastPeriodButton = nullptr;  // RadioButton1 "以往数据"
    QRadioButton *allDataButton = nullptr;     // RadioButton2 "全部数据"
    QRadioButton *recentDaysButton = nullptr;  // RadioButton4 "<n>天内资料"
    QDateEdit *periodStartEdit = nullptr;      // DateTimePicker1
    QDateEdit *periodEndEdit = nullptr;        // DateTimePicker2
    QLabel *periodToLabel = nullptr;           // "至"
    QToolButton *refreshButton = nullptr;      // "刷新"
    QGroupBox *modeBox = nullptr;              // GroupBox1
    QRadioButton *editModeButton = nullptr;    // RadioButton5 "编辑模式"
    QRadioButton *statisticsModeButton = nullptr; // RadioButton6 "统计模式"
    QList<QPushButton *> commandButtons;       // cmd_<caption>

signals:
    void periodClicked();   // a period button was chosen: reload the page
    void modeClicked();     // a mode button was chosen
    void refreshClicked();  // the refresh button (only while "以往数据" is selected)
    void commandsSynced();  // the command buttons follow the current page again

protected:
    // The command panel is as high as what it shows (the period row comes and goes with the
    // page), the grid takes the rest.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PlaceholderPage *placeholder_ = nullptr;
    QHash<QString, ListPage *> pages_;
};

} // namespace kv
