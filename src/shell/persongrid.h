#pragma once
// The person grid of user management and of the own-rights window, on the shared line grid:
// number and name frozen at the left, Chinese name, department, position, the thirty
// personal flags under their two-level titles ("审批权|报价", "审核权|出口合同",
// "统计图表|默认"), the password state and the identity number. The 密码 column shows only
// whether a password is set, never anything of it.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace kv {

class Dataset;
namespace forms { class LineGrid; }

struct PersonColumn {
    QString field;
    QString caption; // "band|title" for a two-level title
};
// Every column of the user window's grid, in order.
const std::vector<PersonColumn> &personColumns();
// The columns of the own-rights window.
const std::vector<PersonColumn> &ownRightsColumns();

// The calculated fields of a person dataset that the grid shows: `permit` (the person level
// of the position) and `pwstate` (the password state; `pending` tells whether an initial
// password waits to be saved for a person id). Declare before the dataset opens.
void installPersonFields(Dataset &persons, std::function<bool(const QString &personId)> pending = {});

struct PersonGridOptions {
    bool readOnly = false;
    std::vector<PersonColumn> columns;
    QStringList hiddenFields;  // columns that start out of sight
    Dataset *departs = nullptr; // the departments a person may be given (editable grids)
};

// A line grid over `persons` (a person dataset with the lookup field `depart` and the fields
// of installPersonFields). The department is chosen from `departs` with the cell's button
// (or F4); the position from its fixed list.
forms::LineGrid *makePersonGrid(QWidget *parent, Dataset *persons, const PersonGridOptions &options);

} // namespace kv
