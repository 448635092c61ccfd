#pragma once
// The person grid of user management and of the own-rights window: number, names,
// department, position, the thirty personal flags under their group titles ("审批权",
// "审核权", "统计图表"), the password state and the identity number. The 密码 column shows
// only whether a password is set, never anything of it.
//
// For now a plain QTableView whose two-level titles are written on two lines; the shared
// line grid with banded titles and frozen columns replaces it behind makePersonGrid().
#include <QString>
#include <QStringList>
#include <functional>

class QTableView;
class QWidget;

namespace kv {

class Dataset;

struct PersonColumn {
    QString field;
    QString group;   // upper title ("审批权"), empty for a single-level column
    QString caption; // lower title
};
// Every column of the user window's grid, in order.
const std::vector<PersonColumn> &personColumns();
// The columns of the own-rights window.
const std::vector<PersonColumn> &ownRightsColumns();

struct PersonGridOptions {
    bool readOnly = false;
    std::vector<PersonColumn> columns;
    QStringList hiddenFields;            // shown columns left out of sight
    Dataset *departs = nullptr;          // offers the department names (editable grids)
    std::function<bool(const QString &personId)> passwordPending; // an initial password waits to be saved
};

// A grid over `persons` (a person dataset with the lookup field `depart`).
QTableView *makePersonGrid(QWidget *parent, Dataset *persons, const PersonGridOptions &options);
// The dataset field of a grid column (for tests).
QString personGridField(QTableView *grid, int column);

} // namespace kv
