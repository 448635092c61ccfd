#pragma once
// `TfrmWarehouse` ("进出仓单", "进出仓单(只读)"): one warehouse slip — the row of `warehouse`
// and its lines in `whdetails` (the data module's adodtstWarehouse and adodtstWhdetails). One
// modeless window; the list page's New (after the number dialog) and Edit show it on their
// slip.
//
// Everything stays in memory until "保存" or closing, which write the slip, its lines and the
// slip's `amount` (the sum of its lines; no lines: empty) in one transaction. A failed write
// names the part, keeps the window open with every edit. Deleting the slip removes its lines
// and the slip in one transaction.
//
// The rights are the editor's own snapshot of "进出仓单" taken when it opens: without the modify
// right, or outside the modify scope ("本部门" by `depart`, "本人" by `salesman`) the slip reads
// only. Printing and the template designer need the export right.
#include "data/engine/dataset.h"
#include "lists/documenteditor.h"
#include "shipping/warehouse/kind.h"

#include <QPointer>

class QRadioButton;
class QTabWidget;

namespace kv {
namespace forms {
class Form;
class LineGrid;
}
namespace lists {
struct RecordRequest;
struct PrintRequest;
}
}

namespace kv::shipping {

class TfrmWarehouse : public lists::DocumentEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;
public:
    // Shows the editor on slip `r.key`; the one open window shows it when it is open already.
    static TfrmWarehouse *open(const lists::RecordRequest &r);
    static TfrmWarehouse *instance();

    const lists::DocumentKind &documentKind() const override { return warehouseSlipSpec(); }
    QString number() const;

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addLine();
    void deleteLine();
    void deleteSlip();
    void pickLines(int command, const QString &picker);
    bool print();
    bool designTemplate();

    // The print layout of the radio buttons.
    WarehouseLayout layout() const;
    void setLayout(WarehouseLayout layout);
    lists::PrintRequest printRequest() const;

    forms::Form *form() const { return form_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    Dataset *slip() const { return slip_; }
    Dataset *lines() const { return lines_; }

    bool showRecord(const QString &key) override;

protected:
    void applyReadOnly(bool readOnly) override;
    void prepareSave() override;
    void afterSave() override;

private:
    explicit TfrmWarehouse(QWidget *parent, Dataset *list);
    void build();
    void buildToolBar();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    bool runOutput(lists::PrintOutput output);

    Dataset *slip_ = nullptr;
    Dataset *lines_ = nullptr;
    forms::Form *form_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QRadioButton *noticeButton_ = nullptr;
    QRadioButton *slipButton_ = nullptr;
};

} // namespace kv::shipping
