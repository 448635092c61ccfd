#pragma once
// `TfrmPurchaseCost` (" 成本测算"): what the open purchase contract costs and earns against
// the export contract it serves — income (the export amount in RMB, refund), expenses
// (commission, freight, other fees, management fee, RMB fees, the purchase amount) and the
// forecast (cost and profit per export dollar) — beside the forward-rate table. It edits
// the contract header's fee fields; the header is written with the editor's save or close.
// Modal.
//
// "计算成本" runs the editor's CalculateCost; "打印" previews the `purchasecost` layout.
// The income is hidden without the person's xiaoshou flag, the expenses without yingkui (on
// screen and in print). Closing checks that a freight or other fee has its RMB value and
// currency; a read-only contract closes without checks.
#include "platform/report/reportpages.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QGroupBox;

namespace kv {
class Dataset;
namespace forms {
class Form;
class LineGrid;
}
}

namespace kv::contracts {

// The cost report: the layout `templatePath` (purchasecost.xml) over the contract `header`,
// the income and the expenses shown only as the window shows them. False with `error` when
// the layout cannot be read or laid out.
bool preparePurchaseCost(const QString &templatePath, Dataset *header, bool income, bool expenses, report::PreparedReport *pages,
                         QString *error);

class TfrmPurchaseCost : public QDialog {
    Q_OBJECT
public:
    TfrmPurchaseCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly);

    forms::Form *form() const { return form_; }
    QGroupBox *incomeGroup() const { return income_; }
    QGroupBox *expenseGroup() const { return expenses_; }
    void calculate();
    // "打印": the preview of the layout with the figures the person may see.
    void print();

public slots:
    void done(int result) override;

private:
    QPointer<Dataset> header_;
    std::function<void()> calculate_;
    bool readOnly_;
    forms::Form *form_ = nullptr;
    forms::LineGrid *rates_ = nullptr;
    QGroupBox *income_ = nullptr;
    QGroupBox *expenses_ = nullptr;
    Dataset *yqrate_ = nullptr;
    Dataset *currencies_ = nullptr;
};

} // namespace kv::contracts
