#pragma once
// `TfrmCheckPrice` ("核算报价"): the price check of the open quotation, inquiry or export-side
// contract. The page "核算价格规则" takes the rules (rise or fall, freight, insurance) beside the
// document's totals, ports and terms; "核算价格" works the adjusted prices out from the lines
// as the editor holds them now and shows them on "价格明细"; "调整价格" asks, writes them into
// the editor's lines (checkprice.h) and closes. Nothing is written before that.
//
//   CheckPriceRequest r{.heading = "当前报价单:", .number = no, .lines = lines, ...};
//   TfrmCheckPrice::run(this, r);   // modal; true when prices were replaced
#include "quotations/pricecheck/checkprice.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace kv::quotations {

// What the opener hands the dialog: its document and its lines.
struct CheckPriceRequest {
    QString heading;        // "当前报价单:", "当前询价单:" or "当前出口合同:"
    QString number;
    Dataset *lines = nullptr;
    QString quantityField;  // "MOD" (quotation and inquiry lines) or "quantity" (contract lines)
    double volume = 0, gross = 0, net = 0; // the line grid's totals
    QString volumeUnit, weightUnit;
    QString loadPort, destPort, terms;
    int priceDecimals = 2;

    // Takes the units, ports, terms and price decimals from the document's head (the fields
    // that quotations and contracts share: 体积单位, 重量单位, loadport, destport, terms, prcsize).
    void readHeader(const Dataset &header);
};

class TfrmCheckPrice : public QDialog {
    Q_OBJECT
public:
    TfrmCheckPrice(QWidget *parent, CheckPriceRequest request);
    static bool run(QWidget *parent, const CheckPriceRequest &request);

    // "核算价格": false when a step ended the check (the page stays).
    bool calculate();
    // "调整价格": true when the lines took the prices.
    bool adjust();
    CheckRules rules() const;
    const QVector<CheckRow> &rows() const { return rows_; }

    QTabWidget *pages() const { return pages_; }
    QTableWidget *detailGrid() const { return grid_; }
    QPushButton *calculateButton() const { return calculate_; }
    QPushButton *adjustButton() const { return adjust_; }
    QCheckBox *changeBox() const { return change_; }
    QLineEdit *changePercentEdit() const { return changePercent_; }
    QLineEdit *changeAmountEdit() const { return changeAmount_; }
    QCheckBox *freightBox() const { return freight_; }
    QRadioButton *percentFreightButton() const { return byPercent_; }
    QRadioButton *containerFreightButton() const { return byContainer_; }
    QRadioButton *cubicFreightButton() const { return byCubic_; }
    QLineEdit *perContainerEdit() const { return perContainer_; }
    QLineEdit *containersEdit() const { return containers_; }
    QLineEdit *perCubicMetreEdit() const { return perCubic_; }
    QLineEdit *freightPercentEdit() const { return freightPercent_; }
    QLineEdit *freightAmountEdit() const { return freightAmount_; }
    QCheckBox *insuranceBox() const { return insurance_; }
    QLineEdit *insuredEdit() const { return insured_; }
    QLineEdit *premiumEdit() const { return premium_; }

private:
    QWidget *buildRules();
    QWidget *buildDetails();
    void pageChanged(int page);
    void freightToggled();
    void showRows();

    CheckPriceRequest request_;
    QPointer<Dataset> lines_;
    QVector<CheckRow> rows_;
    QTabWidget *pages_ = nullptr;
    QTableWidget *grid_ = nullptr;
    QPushButton *calculate_ = nullptr;
    QPushButton *adjust_ = nullptr;
    QCheckBox *change_ = nullptr;
    QLineEdit *changePercent_ = nullptr;
    QLineEdit *changeAmount_ = nullptr;
    QCheckBox *freight_ = nullptr;
    QRadioButton *byPercent_ = nullptr;
    QRadioButton *byContainer_ = nullptr;
    QRadioButton *byCubic_ = nullptr;
    QLineEdit *freightPercent_ = nullptr;
    QLineEdit *freightAmount_ = nullptr;
    QComboBox *containerKind_ = nullptr;
    QLineEdit *perContainer_ = nullptr;
    QLineEdit *containers_ = nullptr;
    QLineEdit *perCubic_ = nullptr;
    QCheckBox *insurance_ = nullptr;
    QLineEdit *insured_ = nullptr;
    QLineEdit *premium_ = nullptr;
};

} // namespace kv::quotations
