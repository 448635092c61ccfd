#pragma once
// A page grid: a QTableView over a DatasetModel with multi-select, select all and invert,
// column widths kept per grid in the settings, and in statistics mode the group panel and a
// footer with the sums of chosen columns.
//
// Grouping (statistics mode): dragging a column header onto the group panel, or the header's
// menu item "按此列分组", groups the rows by that column; the grid then shows a tree
// (GroupModel) with a header row per group and the number of its rows, and a subtotal row
// with the group's sums of the footer's columns. Dragging a group button back onto the
// column headers, or its menu item "取消分组", removes that grouping. Edit mode always shows
// the plain rows; the grouping returns with statistics mode.
//
// The dataset's current row follows the row the user makes current in either view.
#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QHeaderView;
class QLabel;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTreeView;

namespace kv {

// The program's main.ini in the user's settings folder: grid layouts of the windows that keep
// them in a section of their own.
QString MainIniPath();

class Dataset;
class DatasetModel;
class GroupModel;
class GroupPanel;

// Inverts which rows of a multi-select view are selected: every selectable row, also the
// rows under group rows (collapsed or not); the focused row stays focused. Does nothing
// when the view has no rows.
void invertRowSelection(QAbstractItemView *view);

class PageGrid : public QWidget {
    Q_OBJECT
public:
    // `name` names the grid in the settings (its object name, for example "dxDBGrid5").
    PageGrid(const QString &name, Dataset *ds, QWidget *parent = nullptr);
    // Disconnects what the grid listens to before its parts go: the views' headers and scroll
    // bars signal while QWidget's destructor deletes them, when the grid is half destroyed.
    ~PageGrid() override;
    // What screen readers call the grid (the page's caption, "商品列表"); never its name.
    void setAccessibleCaption(const QString &caption);

    // The plain view (edit mode, and statistics mode without grouping).
    QTableView *view() const { return view_; }
    // The grouped view (statistics mode with grouping).
    QTreeView *groupView() const { return tree_; }
    // The view that is shown.
    QAbstractItemView *activeView() const;
    DatasetModel *model() const { return model_; }
    GroupModel *groupModel() const { return groups_; }
    Dataset *dataset() const;
    // The rows that fill the plain view however tall it gets on its screen (and one more):
    // what a page reads when it opens, so that its first screen is full without reading more.
    int rowsOnScreen() const;

    void setColumns(const QStringList &fields);
    // Columns whose sums the footer (and the subtotal rows) show.
    void setFooterSums(const QStringList &fields);
    // A footer text of one column computed by the page: receives the text the grid would
    // show (the sum, or "") and returns the text to show. An empty function removes it.
    using FooterText = std::function<QString(const QString &gridText)>;
    void setFooterText(const QString &field, FooterText text);
    // Hides or shows a column by field name.
    void setColumnVisible(const QString &field, bool visible);
    // Keeps the column widths in `section` of main.ini (MainIniPath) instead of under the
    // grid's name in the user's settings; the widths kept there are applied at once.
    void keepLayoutInMainIni(const QString &section);

    // Statistics mode shows the group panel, the grouping and the footer; edit mode hides them.
    void setStatisticsMode(bool on);
    bool statisticsMode() const { return statistics_; }

    // Grouping fields, outermost first. Unknown fields are ignored.
    void setGroupFields(const QStringList &fields);
    QStringList groupFields() const { return groupFields_; }
    // Adds a grouping at `position` (-1: innermost); a field already grouped moves there.
    void groupBy(const QString &field, int position = -1);
    void ungroup(const QString &field);
    bool isGrouped() const { return statistics_ && !groupFields_.isEmpty(); }
    void expandAll();
    void collapseAll();

    void selectAll();
    void invertSelection();
    // Dataset rows of the selected grid rows, in ascending order.
    QList<int> selectedRows() const;
    // The same rows in the order the user selected them (rows selected together, by a range
    // or "全部选定", ascending among themselves); the grouped view gives ascending order.
    QList<int> selectionOrder() const;

    // The footer's text of a column ("" when it shows no sum).
    QString footerText(const QString &field) const;
    // Works the footer out again; only in statistics mode, where it shows (edit mode reads
    // nothing for it). Sums come from Dataset::columnSum.
    void refreshFooter();

signals:
    // The user grouped or ungrouped a column (pages that reload on it connect here).
    void groupingChanged();
    // A data row was double-clicked (its dataset row).
    void rowDoubleClicked(int row);
    // A data cell was clicked or double-clicked: its dataset row and the field of its column
    // ("" for a column that shows no field).
    void cellClicked(int row, const QString &field);
    void cellDoubleClicked(int row, const QString &field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int columnOf(const QString &field) const;
    QString fieldAtColumn(int column) const;
    void applyGrouping();
    void afterRegroup();
    void showActiveView();
    void restoreWidths();
    void saveWidth(int section, int size);
    void syncFooterWidths();
    void headerMenu(QHeaderView *header, const QPoint &pos);
    void followCurrent(int datasetRow);
    void datasetMoved(int row);

    GroupPanel *groupPanel_ = nullptr;
    QStackedWidget *views_ = nullptr;
    QTableView *view_ = nullptr;
    QTreeView *tree_ = nullptr;
    QTableWidget *footer_ = nullptr;
    QWidget *footerRoom_ = nullptr; // beside the footer: the room of the grid's scroll bar
    DatasetModel *model_ = nullptr;
    GroupModel *groups_ = nullptr;
    QStringList sums_;
    QList<QPersistentModelIndex> picked_; // selected rows of the plain view, in selection order
    QStringList groupFields_;
    QHash<QString, FooterText> footerTexts_; // lower-case field → text
    bool statistics_ = false;
    bool restoring_ = false;
    QString iniSection_; // non-empty: the widths live in main.ini under this section
    QHash<QString, int> keptWidths_; // field → width as read from the settings or set since (0: none)
    bool syncing_ = false;
    // Header drag: the section pressed and where.
    int pressSection_ = -1;
    QPoint pressPos_;
};

} // namespace kv
