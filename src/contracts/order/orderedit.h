#pragma once
// `TfrmOurorderEdit` ("订单", "订单(只读)"): one factory order — the header of `contract`
// ("我的订单"), its lines in `cdetails` and each line's production side (requirements,
// plans, sizes, assortments; linesides.h) — with approval and the order print. One window at
// a time, modeless; it shares the main data module's contract datasets with the other
// contract editors, so opening one settles the other's changes.
//
// Everything stays in memory until the save, which writes in one transaction the header (its
// `amount` the sum of the lines held), the lines, the side rows edited in the requirements
// windows, the side rows of deleted lines (by line id), the side rows of lines whose item
// changed (they follow their line), and what the rules queued. Closing saves without asking;
// a failed save names the part and keeps the window and every edit. Approval and withdrawal
// write the record at once. Deleting removes the order with every side row of its lines in
// one transaction.
//
// The approval switch is `yuqi.sp`: an approved order reads only while it is on.
#include "contracts/order/kind.h"
#include "contracts/order/linesides.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "lists/documenteditor.h"

#include <QPointer>

class QLabel;
class QTabWidget;

namespace kv {
namespace forms {
class Form;
}
namespace lists {
struct RecordRequest;
}
}

namespace kv::contracts {

class TfrmOurorderEdit : public lists::DocumentEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;
public:
    // Shows the editor on order `r.key` (loaded into the data module by the page's Edit); the
    // one open window shows it when it is open already.
    static TfrmOurorderEdit *open(const lists::RecordRequest &r);
    static TfrmOurorderEdit *instance();

    const lists::DocumentKind &documentKind() const override { return factoryOrderSpec(); }
    QString number() const;

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addLine();
    void deleteLine();
    void deleteOrder();
    bool approveOrder();
    bool withdrawOrder();
    void importFromCatalogue();
    // "制作要求": the requirements of the current line (saved first when the line is new).
    void openRequirements();
    bool printOrder();
    bool designTemplate();
    bool mailOrder();
    bool exportWord();

    forms::Form *form() const { return form_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    QLabel *stateLabel() const { return stateLabel_; }
    LineSideRows *sideRows() const { return sides_; }

    bool showRecord(const QString &key) override;
    bool isDirty() const override;

protected:
    bool decideReadOnly() const override;
    void applyReadOnly(bool readOnly) override;
    void onActivate() override;
    void prepareSave() override;
    QList<GroupWrite> recordWrites() override;
    void discardRecord() override;
    void afterSave() override;

private:
    explicit TfrmOurorderEdit(QWidget *parent, Dataset *list);
    void build();
    void buildToolBar();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    void loaded();
    void loadFactory();
    bool outputAllowed(OrderCommand command);
    lists::PrintRequest printRequest() const;

    Dataset *contract_ = nullptr;
    Dataset *lines_ = nullptr;
    Dataset *factories_ = nullptr; // the factories the header offers
    Dataset *card_ = nullptr;      // the header's factory: name, address, tel, fax, e-mail
    forms::Form *form_ = nullptr;
    forms::Form *cardForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QLabel *stateLabel_ = nullptr;
    LineSideRows *sides_ = nullptr;
    // Stored lines deleted since the last save: their side rows go with the save.
    QList<QVariant> removedLines_;
    QString shownFactory_;
};

} // namespace kv::contracts
