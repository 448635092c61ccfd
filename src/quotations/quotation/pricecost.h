#pragma once
// `TfrmPriceCost` (" 成本测算"): the cost forecast of the open quotation — its amount in RMB
// at the rate expected for the delivery month, refund, commission, freight, other fees,
// management fee and expected purchase amount, and from them the cost and profit per US
// dollar — beside the forward-rate table. It edits the quotation header's fields; the header
// is written with the editor's save or close. Modal.
//
// "计算成本" runs CalculateCost with the editor's line sums. Closing checks that a freight or
// other fee has its RMB value and currency (each missing one is named, the window stays open
// and the focus goes to the first); a read-only quotation closes without checks.
#include <QDialog>
#include <QList>

class QGroupBox;
#include <QPointer>
#include <functional>

namespace kv {
class Dataset;
class Db;
namespace forms {
struct FieldSpec;
class Form;
class LineGrid;
}
}

namespace kv::quotations {

// What the cost windows show beside their figures, as read-only datasets of `owner`: the
// currencies a fee is in (curency, name) and the forward rates (yqrate by year and month).
Dataset *openFeeCurrencies(QObject *owner, const Db &db);
Dataset *openForwardRates(QObject *owner, const Db &db);
// A titled group of `form`'s fields in `columns` label-control pairs, for a cost window.
QGroupBox *costGroup(QWidget *parent, forms::Form *form, const QString &caption, const QList<forms::FieldSpec> &fields, int columns);

// The close checks of a cost window on `header`: every missing RMB value or currency of a
// freight or other fee is shown (titled `title`) and the focus goes to the first one's control
// in `form`; true when none is missing.
bool passCostCloseChecks(QWidget *parent, const QString &title, const Dataset &header, forms::Form *form);

class TfrmPriceCost : public QDialog {
    Q_OBJECT
public:
    // `calculateCost` runs the editor's CalculateCost.
    TfrmPriceCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly);

    forms::Form *form() const { return form_; }
    forms::LineGrid *rates() const { return rates_; }
    void calculate();

public slots:
    void done(int result) override;

private:
    QPointer<Dataset> header_;
    std::function<void()> calculate_;
    bool readOnly_;
    forms::Form *form_ = nullptr;
    forms::LineGrid *rates_ = nullptr;
    Dataset *yqrate_ = nullptr;
    Dataset *currencies_ = nullptr;
};

} // namespace kv::quotations
