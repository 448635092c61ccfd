#pragma once
// The fulfilment windows of the contract pages, each at most once, modeless, reading its rows
// again whenever it is activated (so that it follows the page when the user comes back):
//
//   TfrmCntrExecute   "履约" on the export contracts (4), the order summary (600) and the
//                     business progress (83): the contract's shipments under its header (the
//                     header hidden on 83, where the caption names the contract).
//   TfrmCntrExecute1  "履约" on the purchase contracts (5): "进仓情况" and "出运情况".
//   TfrmBeiHuo        "备货" on the export contracts (4) and the business progress (83): the
//                     purchase contracts placed for the contract, with their lines.
//
// The windows read into rows of their own with the contract number bound (fulfilment.h) and
// write nothing.
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTabWidget;

namespace kv {
class Dataset;
namespace forms {
class Form;
class LineGrid;
}
namespace lists {
struct RecordRequest;
}
}

namespace kv::contracts {

// What the three windows share: the opening page and contract, the activation that reads the
// rows again, the grids.
class FulfilmentWindow : public QWidget {
    Q_OBJECT
public:
    QString number() const { return number_; }
    int moduleCode() const { return moduleCode_; }
    // Reads the rows again (the contract of the page's current row where the window follows
    // the page); the activation calls it.
    void reload();
    QTabWidget *pages() const { return pages_; }

protected:
    FulfilmentWindow(const QString &objectName, QWidget *parent);
    // Shows the window on the request's contract (the field of its page that names it).
    void showFor(const lists::RecordRequest &r, bool followPage);
    virtual void readRows() = 0;
    forms::LineGrid *addGrid(QWidget *host, const QString &objectName, const QString &caption);
    Dataset *ownRows(const QString &name);
    bool event(QEvent *e) override;

    QTabWidget *pages_ = nullptr;

private:
    QString number_;
    int moduleCode_ = 0;
    QPointer<Dataset> list_; // the page's list, when the window follows its current row
    QString listField_;
};

class TfrmCntrExecute : public FulfilmentWindow {
    Q_OBJECT
public:
    static TfrmCntrExecute *open(const lists::RecordRequest &r);
    static TfrmCntrExecute *instance();
    Dataset *header() const { return header_; }
    Dataset *shipments() const { return shipments_; }
    QWidget *headerPanel() const { return headerPanel_; }
    forms::LineGrid *grid() const { return grid_; }

private:
    explicit TfrmCntrExecute(QWidget *parent);
    void readRows() override;
    Dataset *header_ = nullptr;
    Dataset *shipments_ = nullptr;
    QWidget *headerPanel_ = nullptr;
    forms::Form *headerForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
};

class TfrmCntrExecute1 : public FulfilmentWindow {
    Q_OBJECT
public:
    static TfrmCntrExecute1 *open(const lists::RecordRequest &r);
    static TfrmCntrExecute1 *instance();
    Dataset *receipts() const { return receipts_; }
    Dataset *shipments() const { return shipments_; }
    forms::LineGrid *receiptGrid() const { return receiptGrid_; }
    forms::LineGrid *shipmentGrid() const { return shipmentGrid_; }

private:
    explicit TfrmCntrExecute1(QWidget *parent);
    void readRows() override;
    Dataset *receipts_ = nullptr;
    Dataset *shipments_ = nullptr;
    forms::LineGrid *receiptGrid_ = nullptr;
    forms::LineGrid *shipmentGrid_ = nullptr;
};

class TfrmBeiHuo : public FulfilmentWindow {
    Q_OBJECT
public:
    static TfrmBeiHuo *open(const lists::RecordRequest &r);
    static TfrmBeiHuo *instance();
    Dataset *header() const { return header_; }
    Dataset *rows() const { return rows_; }
    forms::LineGrid *grid() const { return grid_; }

private:
    explicit TfrmBeiHuo(QWidget *parent);
    void readRows() override;
    Dataset *header_ = nullptr;
    Dataset *rows_ = nullptr;
    forms::Form *headerForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
};

// Registers "履约" of the pages 4, 5, 83 and 600 and "备货" of 4 and 83.
void installFulfilmentViews();

} // namespace kv::contracts
