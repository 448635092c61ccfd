#pragma once
// The page "商品成本核算" of the commodity editor: the commodity's material lines (`goods`) with
// their cost M in the footer, and its cost row (`goodscost`): the allocation method, the fee and
// profit rates or amounts, the tax rate, and the price including tax with its tax. The figures
// come from commoditylogic.h (recalculateCost); the page only binds and calls.
//
// The fees follow when the focus leaves the method, a rate, an amount or the tax rate
// (`CalculateFee`); "计算价格" works out the price from the amounts as they stand. The editor
// runs `CalculateFee` before every save as well, so a changed material line never leaves a
// stale price.
#include <QWidget>
#include <functional>

class QAction;
class QButtonGroup;
class QLabel;
class QRadioButton;

namespace kv {
class Dataset;
namespace forms {
class Form;
class LineGrid;
}
}

namespace kv::commodity {

class CostPage : public QWidget {
    Q_OBJECT
public:
    // `onMaterialButton` runs for the "…" of the material code column (the editor opens the
    // material list onto the current line).
    CostPage(Dataset *goods, Dataset *costs, std::function<void()> onMaterialButton, QWidget *parent = nullptr);

    // The commands of the page (add and delete a line, calculate, print) as buttons above the
    // grid and in its context menu; their shortcuts work on this page only.
    void addCommands(const QList<QAction *> &materialCommands, QAction *calculate, QAction *print);

    // `CalculateFee`: the amounts from their rates (unless "直接分摊"), then price and tax.
    void calculateFee();
    // "计算价格".
    void calculatePrice();
    // Shows the rate boxes unless the method is "直接分摊", and the method of the row shown.
    void showChoice();
    // The whole page follows the read-only state.
    void setReadOnly(bool readOnly);
    // Without the prices the person may see, both panels are hidden and the page says why.
    void setPricesVisible(bool visible);
    // The record's rows were read again.
    void refresh();

    forms::LineGrid *materialsGrid() const { return grid_; }
    forms::Form *form() const { return form_; }
    QRadioButton *choiceButton(bool direct) const { return direct ? direct_ : byRate_; }

private:
    void chooseMethod(const QString &choice);

    Dataset *goods_;
    Dataset *costs_;
    forms::LineGrid *grid_ = nullptr;
    forms::Form *form_ = nullptr;
    QWidget *gridPanel_ = nullptr;
    QWidget *costPanel_ = nullptr;
    QWidget *commandRow_ = nullptr;
    QLabel *hiddenNote_ = nullptr;
    QRadioButton *byRate_ = nullptr;
    QRadioButton *direct_ = nullptr;
    QButtonGroup *methods_ = nullptr;
    bool readOnly_ = false;
};

} // namespace kv::commodity
