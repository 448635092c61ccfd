#pragma once
// The two dialogs "增值税发票开票日期" (invoicedates.h does the writing):
//
// `TfrmKprq`, from the shipping-document editor's purchase records: one document line (by its
// id), its VAT invoice data held in the dialog until "确定", which saves the editor's unsaved
// edits, then writes the line and spreads the dates (and with the box ticked code and number)
// over the factory's other lines in one transaction. "清空日期" empties its date in the dialog;
// "放弃" writes and keeps nothing.
//
// `TfrmKprq1`, for the goods-payable page: the lines of one purchase contract in one invoice,
// read by its own query; the opener's rights decide (modify right and scope against the
// document). "确定" and each "清空日期" are one transaction each.
#include "data/engine/db.h"
#include "data/rights.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kv::shipping {

class TfrmDocument1;

class TfrmKprq : public QDialog {
    Q_OBJECT
public:
    // On the editor's line `lineId` (its values as the editor holds them).
    TfrmKprq(TfrmDocument1 *editor, const QVariant &lineId);

    // "确定": false (after the message) when nothing was written and the dialog stays.
    bool confirm();

    QLineEdit *invoiceDateEdit = nullptr;  // kprq
    QLineEdit *toldDateEdit = nullptr;     // tzkprq
    QLineEdit *codeEdit = nullptr;         // taxinvcode
    QLineEdit *numberEdit = nullptr;       // taxinvoice
    QLineEdit *vatRateEdit = nullptr;      // addtaxrate
    QLineEdit *refundRateEdit = nullptr;   // taxrate
    QLineEdit *itemNoEdit = nullptr;       // taxinvitemno
    QCheckBox *sameFactoryBox = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *clearInvoiceDateButton = nullptr;
    QPushButton *clearToldDateButton = nullptr;

private:
    QPointer<TfrmDocument1> editor_;
    QVariant lineId_;
};

class TfrmKprq1 : public QDialog {
    Q_OBJECT
public:
    // The lines of `contract` in `invoice`, with the opener's rights snapshot.
    TfrmKprq1(QWidget *parent, const Db &db, const QString &invoice, const QString &contract, const ItemRights &rights);

    bool confirm();
    bool clearDate(bool told);
    // Why the person may not change these lines (shown in the dialog), or empty.
    QString refusal() const { return refusal_; }

    QLineEdit *invoiceDateEdit = nullptr;  // kprq
    QLineEdit *toldDateEdit = nullptr;     // tzkprq
    QLineEdit *numberEdit = nullptr;       // taxinvoice
    QLineEdit *supplierEdit = nullptr;
    QLineEdit *contractEdit = nullptr;     // ps_id
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *clearInvoiceDateButton = nullptr;
    QPushButton *clearToldDateButton = nullptr;

private:
    void load();
    bool mayChange();

    Db db_;
    QString invoice_, contract_, refusal_;
};

} // namespace kv::shipping
