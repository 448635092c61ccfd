#pragma once
// The pages of the main window's page area and their registry.
//
// Pages are registered by caption:
//   registerPage(QStringLiteral("出口合同"), [](QWidget *parent) { return new ContractPage(parent); });
// The main window creates a page the first time its node is chosen, keeps it for the run and
// calls load() on every dispatch with the rights the page's own check granted. A caption
// without a registered page shows the placeholder page: its caption and one line saying that
// the page is not installed yet, without the page tool bar. Registering the page replaces it.
#include "data/rights.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QLabel;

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
    // Why a command of the page tool bar does nothing on this page (the disabled button's
    // hint); empty when it works. An output command ("打印", "邮件", "WORD", "PDF") works
    // where a subsystem registered it for the page's module code.
    virtual QString commandRefusal(const QString &command) const;
    // The caption shown above the tool bar (for example "当前功能：出口合同处理").
    virtual QString pageTitle() const { return {}; }
    // Whether the page shows the page tool bar (the statistics pages do not).
    virtual bool showsToolBar() const { return true; }
    // The rights the page acts on.
    const ItemRights &rights() const { return ctx_.rights; }
    const PageContext &context() const { return ctx_; }

signals:
    void commandsChanged();
    // The page's title changed after its load (the commodity page's tree node).
    void titleChanged(const QString &title);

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

// An output command of the page tool bar ("打印", "WORD", …) handled for one module code by
// the subsystem that prints that kind; it is given the page (its list and rights). It goes
// before the command registry's handler of the command.
using PageCommandHandler = std::function<void(ListPage *page)>;
void registerPageCommand(const QString &command, int moduleCode, PageCommandHandler handler);
// Whether an output command is registered for a module code (or for every page).
bool hasPageCommand(const QString &command, int moduleCode);

using PageFactory = std::function<ListPage *(QWidget *parent)>;
// Registers (or replaces) the page of a navigation caption.
void registerPage(const QString &caption, PageFactory factory);
bool hasPage(const QString &caption);
ListPage *createPage(const QString &caption, QWidget *parent);

} // namespace kv
