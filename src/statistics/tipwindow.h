#pragma once
// Today's reminders (`TfrmTip`, "今日提示"): five reminder lists and the reminder settings on
// six pages. Each page shows only when the person holds its own reminder item, within that
// item's scope (tips.h builds the lists); the rights of the page that is open in the main
// window stay as they are. A page is read again each time it is shown.
//
// Closing writes the settings row in one transaction; when that fails the window says so and
// stays open with the edits. Closing also ends the start-up reminder (TipPending).
#include "data/engine/db.h"
#include "data/rights.h"
#include "data/rules/rulecontext.h"

#include <QDialog>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

namespace kv {

class Dataset;
class PageGrid;
namespace lists {
class ThumbnailDelegate;
}

class TfrmTip : public QDialog {
    Q_OBJECT
public:
    // `db` empty: the business connection. `ctx` gives the clock (tests set today).
    explicit TfrmTip(QWidget *parent = nullptr, const Db &db = {}, const rules::RuleContext &ctx = {});

    // Reads the page that is shown.
    void OpenTip();
    // "不再提醒" on the current follow-up note; false (and a message) when it failed.
    bool stopCurrentReminder();
    // "导出为EXCEL" of the page shown.
    void exportCurrentPage();

    QTabWidget *pages = nullptr;                 // the six pages
    std::array<PageGrid *, 5> grids{};           // dxDBGrid1 … dxDBGrid5, named by their layout sections
    std::array<Dataset *, 5> lists{};            // the lists of the grids
    std::array<QStackedWidget *, 5> gridRoom{};  // the grid, or the refusal text
    QWidget *settingsPanel = nullptr;            // the settings panel
    QLabel *settingsRefused = nullptr;
    QAction *exportAction = nullptr;             // ToolButton1 导出为EXCEL
    QAction *closeAction = nullptr;              // ToolButton3 关闭
    QAction *stopReminderAction = nullptr;       // 不再提醒
    QSpinBox *httipBox = nullptr, *chtipBox = nullptr, *shtipBox = nullptr;
    QCheckBox *finishBox = nullptr, *sptipBox = nullptr, *startupBox = nullptr;
    Dataset *settingsRow = nullptr;              // adodtstYuqi of this window
    lists::ThumbnailDelegate *thumbnails = nullptr; // the photos of the delivery list

protected:
    void done(int r) override;

private:
    void buildPages();
    QWidget *buildGridPage(int page);
    QWidget *buildSettingsPage();
    void bindSettings();
    void settingEdited(const QString &field, const QVariant &value);
    void followPage();
    ItemRights pageRights(int page);

    Db db_;
    rules::RuleContext ctx_;
    bool loadingSettings_ = false;
};

// Opens today's reminders modally, owned by `owner`, on the page of the reminder item `item`
// ("待付货款" …; empty: the first page). Tests replace the opener, which gets the page index.
void openTodayTips(QWidget *owner, const QString &item = {});
void setTipOpener(std::function<void(QWidget *owner, int page)> opener);
// The page index of a reminder item, -1 when `caption` is none.
int tipPageOfItem(const QString &caption);

// What "导出为EXCEL" asks and does, replaceable by tests: the file name (empty: cancelled) and
// opening the written workbook (false: it could not be opened).
struct TipExportHooks {
    std::function<QString(QWidget *parent, const QString &suggested)> fileName;
    std::function<bool(const QString &path)> open;
};
void setTipExportHooks(TipExportHooks hooks);

} // namespace kv
