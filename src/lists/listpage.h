#pragma once
// The list page of the main window's page area, one class for every module: it loads the
// page a descriptor describes (pagedescriptor.h) in the fixed order of steps, shows it in a
// page grid with the person's columns, and runs the record commands on its current row.
//
// Loader steps: ModuleCode; the partner lists; the page filter from the view scope, the
// period and the page's conditions; the page dataset opened with every value bound; the
// details of its current row; the command buttons (rows, then the page's fixed settings);
// the caption; the columns by the display rights; the footers. The details and the
// contracts' cost per dollar (CalAvgCost) follow once the first screen is painted; the cost
// is worked out on a thread and a connection of its own, so the window answers meanwhile.
#include "lists/pagedescriptor.h"
#include "lists/recordcommands.h"
#include "lists/pagebase.h"
#include "lists/pagemenu.h"

#include <QHash>
#include <vector>

class QAction;
class QCalendarWidget;
class QLabel;
class QThread;
class QStackedWidget;

namespace kv {
class Dataset;
class PageGrid;
}

namespace kv::lists {

class ThumbnailDelegate;

class GenericListPage : public ListPage {
    Q_OBJECT
public:
    // The page of a navigation caption (see descriptorFor).
    explicit GenericListPage(const QString &caption, QWidget *parent = nullptr);
    ~GenericListPage() override;

    void load(const PageContext &ctx) override;
    void runCommand(const QString &command) override;
    bool commandEnabled(const QString &command) const override;
    QString pageTitle() const override;

    // The descriptor of the last load (the commodity page has two, with and without pictures).
    const PageDescriptor &descriptor() const { return *desc_; }
    Dataset *dataset() const;
    PageGrid *grid() const;
    // Loads the page again with the context of the last load (after a record was created).
    void reload();
    // reload(), then back on the record it stood on (by the descriptor's key field).
    void reloadOnSameRow();
    // The commodity page: narrows the list to a category of the tree (level 0: none).
    void setCategory(int level, const QString &text);
    // Puts a panel left of the grids (the commodity page's category tree), with a splitter.
    void setSidePanel(QWidget *panel);
    // Every grid of the page (the commodity page has one with pictures and one without).
    QList<PageGrid *> variantGrids() const;
    // The memo page: lists the memos of a day (the calendar's click).
    void showDay(const QDate &day);
    QDate day() const { return day_; }
    // The last load's error ("" when it went well).
    QString loadError() const { return loadError_; }
    ThumbnailDelegate *thumbnails() const { return thumbs_; }

    // A search's result (the Find command's dialog): the page dataset is reopened with `sql`
    // and its bound values instead of the page query; the page's rights, lists, period and
    // columns stay. The details and footers follow the new rows (CalAvgCost on pages 4 and 5).
    // When the database refuses the query, the page reopens its previous query, keeps its
    // rows and returns false with *error.
    bool showSearchResult(const QString &sql, const QVariantMap &params, QString *error = nullptr);

    // The record commands.
    void newRecord();
    void editRecord();
    void findRecord();
    void executeContract();
    void stockUp();

private:
    struct MenuAction {
        QAction *action = nullptr;
        PageMenuItem item;
    };
    std::vector<MenuAction> menuActions_;
    struct Variant {
        const PageDescriptor *desc = nullptr;
        PageGrid *grid = nullptr;
        ThumbnailDelegate *thumbs = nullptr;
    };
    Variant &current();
    const Variant &current() const;
    // The variant the settings choose now, and making it the one shown.
    int wantedVariant() const;
    void chooseVariant();
    // A variant chosen by a setting follows a change of that setting while the page shows.
    void followSettings();
    // The grid of the variant shown takes the page's columns, visible by rights.
    void showColumns();
    void addMenuItems(PageGrid *grid, int moduleCode);
    // Shows, hides, enables and disables the registered menu items for the current row.
    void refreshMenuItems();
    void gridEventOn(GridEvent event, int row, const QString &field);
    bool loadLists(const QList<PartnerList> &lists, QString *error);
    void applyColumns();
    void fitCaptions();
    void applyFooters();
    void refreshCommands();
    RecordRequest request(bool newRecord) const;
    QVariant currentKey() const;
    bool openEditor(bool newRecord);
    void setStatus(const QString &text) const;
    // Reads the partner lookup set again (see the definition).
    void refreshPartnerNames();
    bool ChoiceDataAll(const QString &contractType, const PageLoad &in, QString *error);
    // CalAvgCost of the rows listed, off the window's thread; the footers follow when done.
    void workOutAvgCost();

    QString caption_;
    std::vector<Variant> variants_;
    int variant_ = 0;
    const PageDescriptor *desc_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QCalendarWidget *calendar_ = nullptr;
    QLabel *dayLabel_ = nullptr;
    ThumbnailDelegate *thumbs_ = nullptr;
    QHash<QString, bool> commands_;
    QDate day_;
    int categoryLevel_ = 0;
    QString categoryText_;
    QString loadError_;
    int loadSerial_ = 0; // work left for after a load's first screen belongs to its load
    int avgCostSerial_ = 0;
    std::vector<QThread *> costWorkers_;
    bool loaded_ = false;
    bool syncing_ = false;
};

// A flag of the settings row yuqi (false while the row is not there).
bool settingFlag(const QString &name);

// Registers the page of every navigation caption that has a descriptor and no page of its own.
void registerListPages();

// The cost per dollar of the contracts in a contract list (CalAvgCost); the currencies'
// dollar rates are read once. Also kept in AvgCost for the footers and statistics.
AvgCosts CalAvgCost(const Dataset &contracts);

// The pages that read their rows again after a grouping drag (4 to 7, 13, 14, 19 and the
// business summary 99: their "分组" command), on the record they stood on.
void installRegroupReloads();

} // namespace kv::lists
