#pragma once
// The line grid of the editors: a dataset's rows in a table with declared columns, frozen
// leading columns, two-level titles ("外箱|毛重"), footers computed from the rows the dataset
// holds (unsaved rows included), memo overlays for long texts, pick lists, cell buttons, and
// the keys of the editors (Enter moves to the next column and from the last to the first of
// the next line; the Down arrow never appends a line).
//
//   grid = new forms::LineGrid(this);
//   grid->setColumns(lines, {
//       {.field = "item", .caption = "序号", .footer = forms::Footer::Text, .footerText = "合计："},
//       {.field = "gsitem", .caption = "公司货号", .onButton = [this](int) { pickCommodity(); }},
//       {.field = "description", .caption = "英文品名描述", .memo = true},
//       {.field = "grsctn", .caption = "外箱|毛重(KGS)", .footer = forms::Footer::Sum},
//       {.field = "gcprice", .caption = "采购单价", .readOnly = true, .color = Qt::red},
//   });
//   grid->setFrozenColumns(4);
//   grid->setReadOnly(true);
//
// A caption with "|" is a two-level title: the part before it names a band that the adjacent
// columns with the same band share. Footer sums read every row of the dataset (a document's
// lines), once per change, not per paint. A row that was added and left empty is dropped when
// the user leaves it: it is never written with empty keys.
#include "forms/fieldshow.h"

#include <QColor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QTableView;
class QHeaderView;

namespace kv {
class Dataset;
class DatasetModel;
}

namespace kv::forms {

enum class Footer { None, Sum, Count, Text };

struct LineColumn {
    QString field;
    QString caption;           // "band|caption" for a two-level title
    int width = 0;             // pixels; 0 = from the caption and the field's width
    Footer footer = Footer::None;
    QString footerText;        // Footer::Text
    QString footerFormat;      // Footer::Sum: a display format ("#,0.00"); default the field's
    bool memo = false;         // edited in a memo overlay (Enter keeps its line break)
    bool readOnly = false;     // never edited in this grid
    QColor color;              // text colour (invalid: default)
    QStringList pickList;      // edited through a fixed list
    std::function<void(int row)> onButton; // a "…" button in the current cell (also F4)
    bool hidden = false;       // starts hidden
    QString objectName;        // the description's column name
    // A key column shown through a list (a partner's name for its number): the cell shows
    // `lookupShow` of the row of `lookupList` whose `lookupKey` is the value; an edit
    // works on the value itself.
    Dataset *lookupList = nullptr;
    QString lookupKey;
    QString lookupShow;
    // A measure column: its caption becomes `unitCaption` with the unit of the measure system
    // filled in ("外箱|毛重(%1)"), see followMeasure().
    Measure unit = Measure::None;
    QString unitCaption;
    Sight seenWith;            // what a person needs to see the column (applySight)
};

// The columns with who sees them (`seenWith`) from a table by field.
QList<LineColumn> withSights(const QHash<QString, Sight> &sights, QList<LineColumn> columns);

class LineGrid : public QWidget {
    Q_OBJECT
public:
    explicit LineGrid(QWidget *parent = nullptr);
    ~LineGrid() override;

    void setColumns(Dataset *ds, const QList<LineColumn> &columns);
    Dataset *dataset() const { return ds_; }
    const QList<LineColumn> &columns() const { return columns_; }
    // The column of a field, else the column whose objectName it is; -1 when none.
    int columnIndex(const QString &field) const;

    void setFrozenColumns(int count);
    int frozenColumns() const { return frozen_; }

    void setColumnVisible(const QString &field, bool visible);
    bool isColumnVisible(const QString &field) const;
    void setColumnCaption(const QString &field, const QString &caption);
    QString columnCaption(const QString &field) const; // as declared, "band|caption"
    // The captions of the measure columns follow the system in `field` of `source` (the
    // document's header), by the editor's rule.
    void followMeasure(Dataset *source, const QString &field, MeasureRule rule);
    // Hides the columns declared with a `seenWith` that `held` does not cover (the others keep
    // what the column settings gave them).
    void applySight(Sight held);
    // Puts a table of needs by field on the columns (withSights), for a grid that shows
    // records of several kinds whose columns need different things.
    void setSights(const QHash<QString, Sight> &sights);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    // What screen readers call the grid (its caption, "联系人"), never its object name.
    void setAccessibleCaption(const QString &caption);

    // The footer of a column as shown ("" when it has none) and its number (Sum, Count).
    QString footerText(const QString &field) const;
    double footerValue(const QString &field) const;
    void setFooterVisible(bool visible);

    // Ends the cell edit in progress, so that its value reaches the dataset; cancels it.
    void commitEdit();
    void cancelEdit();
    // Drops the row being added when every column of it is still empty (it was never
    // written); true when it did. Leaving such a row drops it too.
    bool dropEmptyNewRow();

    QTableView *view() const { return view_; }
    QTableView *frozenView() const { return frozenView_; }
    DatasetModel *model() const;

    // Keeps the column widths and order under `key` in the program's settings.
    void setLayoutKey(const QString &key);
    void saveLayout() const;

signals:
    void rowActivated(int row); // double-click or Enter on a read-only cell
    void currentRowChanged(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Model;
    class Header;
    class Delegate;
    class FooterBar;
    friend class FooterBar;
    friend class Delegate;

    void syncFrozen();
    void updateFrozenGeometry();
    void invalidateFooters();
    void computeFooters() const;
    void moveToNextCell();
    void datasetMoved(int row);
    void followRow(int row);
    void moveCell(const QModelIndex &to);
    void restoreLayout();
    bool triggerButton(const QModelIndex &index);

    QPointer<Dataset> ds_;
    QList<LineColumn> columns_;
    Model *model_ = nullptr;
    QTableView *view_ = nullptr;
    QTableView *frozenView_ = nullptr;
    Header *header_ = nullptr;
    Header *frozenHeader_ = nullptr;
    Delegate *delegate_ = nullptr;
    FooterBar *footer_ = nullptr;
    int frozen_ = 0;
    bool readOnly_ = false;
    bool syncing_ = false;
    int resetColumn_ = -1; // the current cell's column while the model is told its rows again
    bool turnFollowed_ = false; // the current cell followed a move in this turn of the event loop
    bool tellViews_ = false;    // and moved again since, the views not told yet
    QPersistentModelIndex toldCell_; // the cell the views were last told of
    mutable bool footersValid_ = false;
    mutable QHash<QString, double> footerValues_;
    QString layoutKey_;
};

} // namespace kv::forms
