#pragma once
// A page grid: a QTableView over a DatasetModel with multi-select, select all and invert,
// column widths kept per grid in the settings, and in statistics mode the group panel and a
// footer with the sums of chosen columns.
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QTableView;
class QTableWidget;

namespace kv {

class Dataset;
class DatasetModel;

class PageGrid : public QWidget {
    Q_OBJECT
public:
    // `name` names the grid in the settings (its object name, for example "dxDBGrid5").
    PageGrid(const QString &name, Dataset *ds, QWidget *parent = nullptr);

    QTableView *view() const { return view_; }
    DatasetModel *model() const { return model_; }
    Dataset *dataset() const;

    void setColumns(const QStringList &fields);
    // Columns whose sums the footer shows.
    void setFooterSums(const QStringList &fields);
    // A footer text of one column computed by the page: receives the text the grid would
    // show (the sum, or "") and returns the text to show. An empty function removes it.
    using FooterText = std::function<QString(const QString &gridText)>;
    void setFooterText(const QString &field, FooterText text);
    // Hides or shows a column by field name.
    void setColumnVisible(const QString &field, bool visible);

    // Statistics mode shows the group panel and the footer; edit mode hides them.
    void setStatisticsMode(bool on);
    bool statisticsMode() const { return statistics_; }

    void selectAll();
    void invertSelection();
    // Dataset rows of the selected grid rows, in ascending order.
    QList<int> selectedRows() const;

    // The footer's text of a column ("" when it shows no sum).
    QString footerText(const QString &field) const;
    void refreshFooter();

private:
    void restoreWidths();
    void saveWidth(int section, int size);
    void syncFooterWidths();

    QLabel *groupPanel_ = nullptr;
    QTableView *view_ = nullptr;
    QTableWidget *footer_ = nullptr;
    DatasetModel *model_ = nullptr;
    QStringList sums_;
    QHash<QString, FooterText> footerTexts_; // lower-case field → text
    bool statistics_ = false;
    bool restoring_ = false;
};

} // namespace kv
