#pragma once
// TfrmCost ("成本测算", "成本测算(只读)"): the cost sheet of one shipment, one `cost` row read
// by its bound number into a dataset of the window's own, with every figure calculated by
// the sheet's rules (costsheetrules.h). One modeless window: the cost page's Edit and New,
// and the shipping document's "查看成本测算详细情况", open it.
//
// Editable with the modify right inside the modify scope (by the sheet's `depart` and
// `salesman`); otherwise read-only, "删除" disabled. The export mode shows the principal,
// its profit, the settlement mode and its rate for "代理出口" only (hidden values are kept).
// "打印" previews the sheet as it is shown (cost.xml, cost_daili.xml for agency), "WORD"
// writes the sheet and exports cost.xml to RTF; both need the export right. "删除" asks
// and removes the sheet with the close. Closing a writable sheet stores the exchange cost
// after the refund in `usdcost1` and writes the sheet in one transaction; a failure keeps the
// window open. A read-only sheet closes without writing.
#include "data/engine/dataset.h"
#include "lists/documenteditor.h"

#include <QPointer>

class QAbstractButton;
class QRadioButton;

namespace kv::forms {
class Form;
}

namespace kv::shipping {

class TfrmCost : public lists::DocumentEditor {
    Q_OBJECT
public:
    // The cost page's Edit and New: the page's row by its number, with the page's rights.
    static TfrmCost *open(const lists::RecordRequest &request);
    // The sheet `number` with the rights of the person's "成本测算" (the shipping document).
    static TfrmCost *openSheet(const QString &number, QWidget *parent);
    // The open window, or nullptr.
    static TfrmCost *window();

    Dataset *sheet() const { return cost_; }
    forms::Form *form() const { return form_; }
    QRadioButton *modeButton(bool agency) const { return agency ? agency_ : own_; }
    QAbstractButton *clearPrincipalButton() const;

    // The commands.
    bool print();          // "打印"
    bool exportWord();     // "WORD"
    void deleteSheet();    // "删除"
    void clearPrincipal(); // the button beside "委 托 方"

    QString recordKey() const override;
    bool showRecord(const QString &key) override;

protected:
    const lists::DocumentKind &documentKind() const override;
    void applyReadOnly(bool readOnly) override;
    void prepareSave() override;
    QString saveErrorText(const QString &failedPart, const DbError &err) const override;
    void closeEvent(QCloseEvent *event) override;

private:
    TfrmCost(const ItemRights &rights, QWidget *parent);
    bool load(const QString &number);
    void build();
    QWidget *buildMode(QWidget *parent);
    void showMode();
    void modeChosen(bool agency);
    bool runOutput(bool word);
    void storeExchangeCost();

    Dataset *cost_ = nullptr;
    Dataset *currencies_ = nullptr;
    forms::Form *form_ = nullptr;
    QRadioButton *own_ = nullptr;
    QRadioButton *agency_ = nullptr;
};

} // namespace kv::shipping
