#pragma once
// The page area of the main window: the list page of the chosen navigation node on top, the
// page tool bar below (record commands, period buttons, mode box).
//
// Pages are registered by caption:
//   registerPage(QStringLiteral("出口合同"), [](QWidget *parent) { return new ContractPage(parent); });
// The main window creates a page the first time its node is chosen, keeps it for the run and
// calls load() on every dispatch with the rights the page's own check granted. A caption
// without a registered page shows the placeholder page: its caption and one line saying that
// the page is not installed yet, without the page tool bar. Registering the page replaces it.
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
    // A command of the page tool bar ("新建", "编辑", …). The output commands ("打印",
    // "邮件", "WORD", "PDF", "图片", "新建模版") go to the command registry
    // (pageCommandId()) unless a page handles them itself.
    virtual void runCommand(const QString &command);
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

// The page shown for a caption whose page is not installed yet.
class PlaceholderPage : public ListPage {
    Q_OBJECT
public:
    explicit PlaceholderPage(QWidget *parent = nullptr);
    void setCaption(const QString &caption);
    QString pageTitle() const override;
    bool showsToolBar() const override { return false; }
    static QString notInstalledText(); // "该功能的页面尚未安装，暂时不能显示。"

    QLabel *titleLabel = nullptr;
    QLabel *messageLabel = nullptr;
};

// The commands of the page tool bar, in their order.
const QStringList &pageCommandNames();
// The registry id of an output command of the page tool bar ("打印" → cmd::PagePrint); empty
// for the record commands that the pages run themselves.
QString pageCommandId(const QString &command);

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
