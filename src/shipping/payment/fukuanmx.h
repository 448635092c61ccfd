#pragma once
// TfrmFukuanMX: the payment details of one export invoice, read-only. Three pages, each read
// by a query of its own for the invoice handed over (every value bound):
//
//   "支付货款明细"  the goods payable per supplier and purchase contract (the payable goods
//                  with what has been paid of the same invoice, supplier and contract, any
//                  kind), with the amount still to pay, its due date and the days overdue
//   "收汇明细"      the invoice's "结汇款" rows
//   "支付费用明细"  the freight, insurance and fee payables of the invoice (this session's fee
//                  table, rebuilt from the cost sheet, with what has been paid of each kind)
//
// "打印" writes the active page to an .xlsx file that the user chooses (the export right is
// needed) and opens it; "关闭" closes. The caption ends in "(只读)" when the page's modify
// right and scope do not reach the business-summary row.
#include "data/rights.h"
#include "data/rules/rulecontext.h"

#include <QDialog>
#include <functional>

class QTabWidget;

namespace kv {
class Dataset;
}
namespace kv::forms {
class LineGrid;
}

namespace kv::shipping {

class TfrmFukuanMX : public QDialog {
    Q_OBJECT
public:
    struct Opening {
        QString invoice;         // the business-summary row's "外销发票"
        QString depart, salesman; // its "部门" and "业务员"
        ItemRights rights;       // the page's rights
    };
    TfrmFukuanMX(const Opening &opening, const rules::RuleContext &ctx, QWidget *parent = nullptr);

    Dataset *payables() const { return payables_; }
    Dataset *receipts() const { return receipts_; }
    Dataset *fees() const;
    QTabWidget *pages() const { return pages_; }
    forms::LineGrid *grid(int page) const;
    // "打印": the active page to a workbook.
    void exportPage();

    // Where "打印" writes (tests answer; empty: the save dialog) and how the file is opened
    // (empty: the desktop). A chooser returning "" cancels.
    static void setSaveFileChooser(std::function<QString(QWidget *, const QString &suggested)> chooser);
    static void setFileOpener(std::function<bool(const QString &path)> opener);

    // The caption's text after the invoice number: "收付款明细" or "收付款明细(只读)".
    static QString captionFor(const ItemRights &rights, const QString &depart, const QString &salesman,
                              const QString &currentDepart, const QString &currentUser);

private:
    void buildPayables(const rules::RuleContext &ctx);
    void buildReceipts();
    void buildFees();

    QString invoice_;
    QTabWidget *pages_ = nullptr;
    Dataset *payables_ = nullptr;
    Dataset *receipts_ = nullptr;
    QList<forms::LineGrid *> grids_;
};

// Opens the window for the business-summary page's row ("履约", the double click and the
// edit buttons of the page): without the price right "您没有查看的权限"; afterwards the page
// is read again on the same invoice.
void showPaymentDetails(Dataset *summary, const ItemRights &rights, QWidget *parent);

} // namespace kv::shipping
