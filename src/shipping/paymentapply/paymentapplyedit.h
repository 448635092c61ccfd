#pragma once
// `TfrmPaymentApply` ("用款单", "用款单(只读)"): one payment application, the row of
// `paymentapply` in the data module's adodtstPaymentApply. One modeless window; the list
// page's New (after the number dialog) and Edit show it on their application.
//
// Edits stay in memory until "保存" or closing, which write the row in one transaction; a
// failed write keeps the window open with the edits. Approval and its withdrawal (`fksp`,
// shown while `yuqi.fksp` is on) and review and its undo are each written at once with the
// row, its read values checked. "删除" removes the application after the question; answered
// No, the window stays.
#include "data/engine/dataset.h"
#include "lists/documenteditor.h"
#include "shipping/paymentapply/kind.h"
#include "shipping/paymentapply/paymentapplylogic.h"

#include <QPointer>

class QLineEdit;
class QLabel;

namespace kv {
namespace forms {
class Form;
}
namespace lists {
struct RecordRequest;
struct PrintRequest;
}
}

namespace kv::shipping {

class TfrmPaymentApply : public lists::DocumentEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;
public:
    static TfrmPaymentApply *open(const lists::RecordRequest &r);
    static TfrmPaymentApply *instance();

    const lists::DocumentKind &documentKind() const override { return paymentApplicationSpec(); }
    QString number() const;

    // ---- commands (public for the tests) ---------------------------------------------------------
    bool print();
    bool preview();
    bool designTemplate();
    void deleteApplication();
    bool review();
    bool undoReview();
    void pickPayee();

    PaymentApplyState state() const;
    lists::PrintRequest printRequest() const;
    forms::Form *form() const { return form_; }
    Dataset *application() const { return apply_; }
    QLineEdit *bankEdit() const { return bank_; }
    QLineEdit *accountEdit() const { return account_; }
    QLabel *stateLabel() const { return stateLabel_; }

    bool showRecord(const QString &key) override;

protected:
    void applyReadOnly(bool readOnly) override;
    void afterSave() override;

private:
    explicit TfrmPaymentApply(QWidget *parent, Dataset *list);
    void build();
    void buildToolBar();
    QWidget *buildForm(QWidget *parent);
    void showPayeeBank();
    bool runOutput(lists::PrintOutput output);

    Dataset *apply_ = nullptr;
    forms::Form *form_ = nullptr;
    QLineEdit *bank_ = nullptr;
    QLineEdit *account_ = nullptr;
    QLabel *stateLabel_ = nullptr;
};

} // namespace kv::shipping
