/*
 * Builds the grids in which shipping-mark rows are typed and appends such rows from code. A row
 * belongs to a grid by its `leibie`, which has no column of its own, so both ways of creating a
 * row have to set it. `makeMarkGrid` does so when the cursor leaves the number column,
 * `appendMarkRow` before it posts.
 */
#include "masterdata/partners/markgrid.h"

#include "data/engine/dataset.h"
#include "forms/linegrid.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace kv::partners {

const QStringList &markItems()
{
    static const QStringList items{QStringLiteral("无"), QStringLiteral("客户订单"), QStringLiteral("公司货号"), QStringLiteral("客户货号"), QStringLiteral("英文商品名称"),
                                   QStringLiteral("英文品名描述"), QStringLiteral("每箱毛重"), QStringLiteral("每箱净重"), QStringLiteral("长X宽X高"), QStringLiteral("内盒数量"),
                                   QStringLiteral("每箱数量"), QStringLiteral("件数"), QStringLiteral("颜色"), QStringLiteral("条形码")};
    return items;
}

forms::LineGrid *makeMarkGrid(Dataset *marks, int leibie, const QString &caption, QWidget *parent)
{
    auto *grid = new forms::LineGrid(parent);
    // Includes the kind, so the grid of kind 2 is named marks2 and can be told from its siblings.
    grid->setObjectName(QStringLiteral("marks%1").arg(leibie));
    grid->setAccessibleCaption(caption);
    grid->setColumns(marks, {
        {.field = QStringLiteral("xh"), .caption = QStringLiteral("行号"), .width = 60},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("文字描述"), .width = 320, .memo = true},
        {.field = QStringLiteral("category"), .caption = QStringLiteral("对应数据"), .width = 140, .pickList = markItems()},
    });
    grid->setFooterVisible(false);
    const int numberColumn = grid->columnIndex(QStringLiteral("xh"));
    // Qt gives a view a new selection model when its model is set, so this connection is made
    // after the columns are in place.
    QObject::connect(grid->view()->selectionModel(), &QItemSelectionModel::currentChanged, grid,
                     [grid, leibie, numberColumn](const QModelIndex &current, const QModelIndex &previous) {
                         Dataset *ds = grid->dataset();
                         if (!ds || !previous.isValid() || previous.column() != numberColumn || current.column() == numberColumn
                             || ds->isEmpty())
                             return;
                         // A row that already has this kind is left alone; otherwise merely moving
                         // through the grid would put rows into edit state and mark them as
                         // changed.
                         if (!ds->isNull(QStringLiteral("leibie")) && ds->value(QStringLiteral("leibie")).toInt() == leibie)
                             return;
                         if (ds->state() != DsState::Edit && ds->state() != DsState::Insert)
                             ds->edit();
                         ds->setValue(QStringLiteral("leibie"), leibie);
                     });
    return grid;
}

bool appendMarkRow(Dataset &marks, int leibie, const QString &linkField, const QVariant &link)
{
    // Counted before the append so that the new row is not included: with 3 rows held the new one
    // gets number 4.
    const int held = marks.recordCount();
    marks.append();
    marks.setValue(linkField, link);
    marks.setValue(QStringLiteral("leibie"), leibie);
    marks.setValue(QStringLiteral("xh"), QString::number(held + 1));
    if (marks.post())
        return true;
    // A refused row is withdrawn, so the dataset is not left in the middle of an insert.
    marks.cancel();
    return false;
}

} // namespace kv::partners
