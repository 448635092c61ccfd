#pragma once
// `TfrmOtherSupplier` ("其他供货商价格"): the factories that can supply the commodity shown in
// the commodity editor, each with its own item number, factory price and remark, one of them
// the main supplier. It edits the editor's rows of `othersupplier` (the data module's
// `adoOtherSupplier`, loaded by the commodity's code); nothing is written when it closes —
// the rows are part of the commodity's record and go with the editor's save.
//
//   TfrmOtherSupplier dlg(commodity, suppliers, rights(), [this] { return refusal(); }, this);
//   dlg.exec();
#include "data/rights.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QPushButton;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}
}

namespace kv::commodity {

class TfrmOtherSupplier : public QDialog {
    Q_OBJECT
public:
    using Guard = std::function<std::optional<QString>()>;
    // A commodity without rows gets its first row from the commodity itself (its supplier and
    // factory price, marked as main supplier). The factory prices show with the price right.
    TfrmOtherSupplier(Dataset *commodity, Dataset *suppliers, const ItemRights &rights, Guard guard,
                      QWidget *parent = nullptr);

    // "增加" / "增加一行": a row with the next free number, not the main supplier.
    void addRow();
    // "删除" / "删除一行": the current row, without a question.
    void deleteRow();
    // The supplier picker for the current row.
    void pickSupplier();

    forms::LineGrid *grid() const { return grid_; }

protected:
    void done(int result) override;

private:
    void mainSupplierTicked(int row);
    bool refused();

    QPointer<Dataset> commodity_;
    QPointer<Dataset> suppliers_;
    Guard guard_;
    forms::LineGrid *grid_ = nullptr;
    bool settling_ = false;
};

} // namespace kv::commodity
