#pragma once
// The cost forecast window of a contract (" 成本测算"): groups of the contract header's fields
// (income, expenses, the forecast) beside the forward-rate table, "计算成本" (the editor's
// CalculateCost), "打印" (the kind's cost layout with the figures the person may see) and
// "关闭", which checks that a freight or other fee has its RMB value and currency. It edits
// the header's fee fields; the header is written with the editor's save or close. Modal.
// The export and the purchase editors configure it (TfrmCntrCost, TfrmPurchaseCost).
#include "forms/form.h"
#include "platform/report/reportpages.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <functional>

class QGroupBox;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}
}

namespace kv::contracts {

struct CostGroup {
    QString caption;
    QList<forms::FieldSpec> fields;
    bool shown = true;
};

struct CostWindowSpec {
    QString objectName;
    QString templateFile;                // in the report folder ("purchasecost.xml")
    // The groups, made with the window's list of fee currencies.
    std::function<QList<CostGroup>(Dataset *currencies)> groups;
    QStringList hiddenFields;            // fields (with their captions) the person may not see
    QMap<QString, QString> variables;    // of the print: what it may show
};

// The cost report: the layout `templatePath` over the contract `header` with `variables`.
// False with `error` when the layout cannot be read or laid out.
bool prepareContractCost(const QString &templatePath, Dataset *header, const QMap<QString, QString> &variables,
                         report::PreparedReport *pages, QString *error);

class ContractCostWindow : public QDialog {
    Q_OBJECT
public:
    ContractCostWindow(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly, CostWindowSpec spec);

    forms::Form *form() const { return form_; }
    // The group of that caption ("收入", "支出", …).
    QGroupBox *group(const QString &caption) const { return groups_.value(caption); }
    void calculate();
    // "打印": the preview of the kind's layout with the figures the person may see.
    void print();

public slots:
    void done(int result) override;

private:
    QPointer<Dataset> header_;
    std::function<void()> calculate_;
    bool readOnly_;
    CostWindowSpec spec_;
    forms::Form *form_ = nullptr;
    forms::LineGrid *rates_ = nullptr;
    QMap<QString, QGroupBox *> groups_;
    Dataset *yqrate_ = nullptr;
    Dataset *currencies_ = nullptr;
};

} // namespace kv::contracts
