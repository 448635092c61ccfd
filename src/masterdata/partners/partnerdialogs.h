#pragma once
// The small dialogs of the partner editors: one contact person (`TfrmContactorEdit`), the
// partner's picture alone (`TfrmCustPic`), printing or exporting one grid of the editor
// (`TfrmCustPrint`, `TfrmSupplierPrint`: one dialog given its choices), the quick inquiry
// to a supplier (`TfrmXunjia`) and one customer served by a service provider (`TfrmCustAgent`).
#include "data/rights.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kv {
class Dataset;
namespace forms {
class Form;
class LineGrid;
}
}

namespace kv::partners {

// The contact row that is current in `contacts`; "增加" appends one for the same partner,
// "删除" runs the editor's modify check (`guard`) first. The dialog writes nothing itself:
// the partner editor's save writes the contacts.
class TfrmContactorEdit : public QDialog {
    Q_OBJECT
public:
    using Guard = std::function<std::optional<QString>()>;
    TfrmContactorEdit(QWidget *parent, Dataset *contacts, Guard guard);
    static void edit(QWidget *parent, Dataset *contacts, Guard guard);
    forms::Form *form() const { return form_; }
    void addContact();
    void deleteContact();

protected:
    void done(int r) override;

private:
    Dataset *contacts_;
    Dataset *countries_ = nullptr;
    Guard guard_;
    forms::Form *form_ = nullptr;
    QString custId_;
};

// "添加客户信息": the served-customer row that is current in `served` (custagent with the
// customer's short name and name): the customer by its number (typed, or chosen in the partner
// picker) and the freight-collect account. The dialog writes nothing itself: the provider
// editor's close writes the served customers with the rest of the provider.
class TfrmCustAgent : public QDialog {
    Q_OBJECT
public:
    using Guard = TfrmContactorEdit::Guard;
    TfrmCustAgent(QWidget *parent, Dataset *served, Guard guard);
    static void edit(QWidget *parent, Dataset *served, Guard guard);
    forms::Form *form() const { return form_; }

protected:
    void done(int r) override;

private:
    Dataset *served_;
    Guard guard_;
    forms::Form *form_ = nullptr;
};

// The picture alone in a resizable window; a large picture shrinks to the window.
class TfrmCustPic : public QDialog {
    Q_OBJECT
public:
    TfrmCustPic(QWidget *parent, const QByteArray &picture);
    static void showPicture(QWidget *parent, const QByteArray &picture);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QImage image_;
    QLabel *view_ = nullptr;
};

struct PartnerPrintChoice {
    QString caption;
    QPointer<forms::LineGrid> grid;
};

// "打印选项": one of the editor's grids goes to the print preview, or with "导出为EXCEL" to a
// workbook that then opens. Stays open for further choices.
class TfrmPartnerPrint : public QDialog {
    Q_OBJECT
public:
    TfrmPartnerPrint(QWidget *parent, const QString &objectName, const QList<PartnerPrintChoice> &choices, int initial);
    int choice() const;
    void setChoice(int index);
    QCheckBox *excelBox() const { return excel_; }
    // Runs the choice: preview, or the workbook written to `path` (asked for when empty).
    bool run(const QString &path = {});

private:
    QList<PartnerPrintChoice> choices_;
    QList<QRadioButton *> radios_;
    QCheckBox *excel_ = nullptr;
};

// "询价": a one-line inquiry to the supplier being edited. `rights` are those of "询价单".
class TfrmXunjia : public QDialog {
    Q_OBJECT
public:
    TfrmXunjia(QWidget *parent, const QString &supplierId, const ItemRights &rights);
    // The number of the inquiry written, empty when none was.
    QString created() const { return created_; }
    bool confirm();

    QLineEdit *numberEdit = nullptr;
    QLineEdit *itemEdit = nullptr;
    QLineEdit *descriptionEdit = nullptr;
    QLineEdit *priceEdit = nullptr;
    QComboBox *unitBox = nullptr;

private:
    QString supplierId_;
    ItemRights rights_;
    QString created_;
};

} // namespace kv::partners
