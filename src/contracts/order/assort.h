#pragma once
// `TfrmAssort` ("配色配码处理"): the colour and size assortment of one document line — how many
// pieces of each size go into a carton of each colour, which cartons carry that mix and how
// many there are (table `assort`). The opener chooses the mode:
//   - order mode (the requirements window): rows of category "订单" of one plan of a contract
//     line, titled by the line's size names (metric over imperial); carton number, cartons and
//     factor hidden; held with the opener's record and written by its save;
//   - shipping mode (the shipping-document editor): rows of category "发票" of a document line,
//     titled "尺码搭配|" + the document's size names, a size without a name hidden; written by
//     the document's save (SaveData).
// The rows are the opener's dataset, already showing the line's (or plan's) rows. Leaving a
// carton-number cell counts its cartons ("a-b" or "n"; a text that is no range is refused with
// a message and the count kept); leaving the cartons, colour or a size sets the factor to the
// row's own cartons, else to the count remembered for the shipping document (kept by the
// document's editor while it is open; an order remembers none).
#include "contracts/order/orderlogic.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class QLabel;

namespace kv::contracts {

struct AssortContext {
    enum class Mode { Order, Shipping };
    Mode mode = Mode::Order;
    Dataset *rows = nullptr;       // the line's (plan's) rows, shown
    QStringList sizeTitles;        // twelve column titles; an empty title hides its column (shipping)
    QList<QPair<QString, QVariant>> newRow; // what a new row takes (keys, category, the line's carton facts)
    QString gsitem;                // "产品货号"
    QString description, descriptionC, unit;
    double quantity = 0;
    // Shipping mode: the editor that keeps the document's remembered count, and the document.
    QPointer<QObject> memoryOwner;
    QString document;
    bool readOnly = false;
};

// The carton count remembered for a shipping document while its editor (`owner`) is open.
std::optional<int> rememberedCartons(const QObject *owner, const QString &document);
void rememberCartons(QObject *owner, const QString &document, int cartons);
// What opening the rows remembers: walking back from the last row, the first row with cartons.
std::optional<int> lastCountedCartons(const Dataset &rows);

class TfrmAssort : public QDialog {
    Q_OBJECT
public:
    TfrmAssort(AssortContext context, QWidget *parent = nullptr);

    forms::LineGrid *grid() const { return grid_; }
    void addRow();
    void deleteRow();
    void pickColour();
    // What leaving a column does to the current row (the grid calls it as the cell is left).
    void leaveColumn(const QString &field);

    void done(int result) override;

private:
    std::optional<int> remembered() const;
    AssortContext c_;
    forms::LineGrid *grid_ = nullptr;
};

} // namespace kv::contracts
