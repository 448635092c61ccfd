/*
 * A dialog that edits a commodity's supplier rows in a dataset handed in by the opener and keeps
 * at most one of them ticked as main supplier. Adding, deleting and picking depend on an optional
 * guard, whose returned text is the reason for a refusal. A tick comes back as a queued row
 * change, which clears the flag on the other rows. On closing, the open edit is posted and the one
 * ticked supplier is copied to the commodity's own supplier field.
 */
#include "masterdata/commodity/othersupplier.h"

#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "masterdata/commodity/commoditylogic.h"
#include "forms/messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {
} // namespace

TfrmOtherSupplier::TfrmOtherSupplier(Dataset *commodity, Dataset *suppliers, const ItemRights &rights, Guard guard,
                                     QWidget *parent)
    : QDialog(parent), commodity_(commodity), suppliers_(suppliers), guard_(std::move(guard))
{
    setObjectName(QStringLiteral("TfrmOtherSupplier"));
    setWindowTitle(QStringLiteral("其他供货商价格"));
    auto *v = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("增加"), this);
    auto *del = new QPushButton(QStringLiteral("删除"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(add, &QPushButton::clicked, this, &TfrmOtherSupplier::addRow);
    connect(del, &QPushButton::clicked, this, &TfrmOtherSupplier::deleteRow);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch(1);
    buttons->addWidget(close);

    // Seeding comes before the grid is bound, so the grid starts with the finished rows. Both
    // datasets are dereferenced here and must exist when the dialog is built; the later null tests
    // cover a dataset destroyed while the dialog is open.
    seedSupplierRows(*suppliers_, *commodity_);

    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setAccessibleCaption(QStringLiteral("其他供货商价格"));
    // The supplier's name and the company item number are read-only; the supplier is changed
    // through the code column, by typing or by its button. Without the price right the price
    // column is hidden, but the field stays in the dataset.
    grid_->setColumns(suppliers_, {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 50},
        {.field = QStringLiteral("supplier_id"), .caption = QStringLiteral("供货商编号"), .width = 90, .onButton = [this](int) { pickSupplier(); }},
        {.field = QStringLiteral("supplier"), .caption = QStringLiteral("供货商"), .width = 200, .readOnly = true},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 100, .readOnly = true},
        {.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号"), .width = 100},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("工厂价格"), .width = 80, .hidden = !rights.price},
        {.field = QStringLiteral("bz"), .caption = QStringLiteral("主供货商"), .width = 70},
        {.field = QStringLiteral("remark"), .caption = QStringLiteral("备注"), .width = 200},
    });
    grid_->setFrozenColumns(1);
    auto *addRowAct = new QAction(QStringLiteral("增加一行"), grid_->view());
    auto *delRowAct = new QAction(QStringLiteral("删除一行"), grid_->view());
    connect(addRowAct, &QAction::triggered, this, &TfrmOtherSupplier::addRow);
    connect(delRowAct, &QAction::triggered, this, &TfrmOtherSupplier::deleteRow);
    grid_->view()->addActions({addRowAct, delRowAct});
    grid_->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Ticking a main supplier takes the flag from the others, once the tick is stored.
    connect(suppliers_, &Dataset::rowChanged, this, &TfrmOtherSupplier::mainSupplierTicked, Qt::QueuedConnection);

    v->addLayout(buttons);
    v->addWidget(grid_, 1);
    resize(860, 360);
}

// Asks the guard anew on each call, so a right or state that changes while the dialog is open
// takes effect. No guard means nothing is refused; a returned text is shown and stops the caller.
bool TfrmOtherSupplier::refused()
{
    if (!guard_)
        return false;
    if (const auto r = guard_()) {
        showMessage(this, windowTitle(), *r);
        return true;
    }
    return false;
}

void TfrmOtherSupplier::addRow()
{
    if (!suppliers_ || !commodity_ || refused())
        return;
    // The open cell is committed before the append, while its own row is still the current one.
    grid_->commitEdit();
    appendSupplierRow(*suppliers_, commodity_->str(QStringLiteral("bianhao")));
    suppliers_->post();
}

void TfrmOtherSupplier::deleteRow()
{
    if (!suppliers_ || suppliers_->isEmpty() || refused())
        return;
    // The open cell's text is dropped, not committed, since its row is about to go.
    grid_->cancelEdit();
    suppliers_->remove();
}

void TfrmOtherSupplier::pickSupplier()
{
    if (!suppliers_ || suppliers_->isEmpty())
        return;
    // The target is shared with the picker and carries the guard along, which is why this method
    // does not call refused() itself.
    auto target = std::make_shared<forms::FieldPickTarget>(suppliers_.data(), QStringLiteral("supplier_id"), QStringLiteral("cust_id"));
    target->setGuard(guard_);
    forms::openPicker(QStringLiteral("TfrmCustlist"), this, target, {{QStringLiteral("kind"), QStringLiteral("供应商")}, {QStringLiteral("module"), kRightsItem}});
}

// The call is queued, so the row may be gone or the dataset closed by the time it runs; hence the
// range and open tests before the row is read.
void TfrmOtherSupplier::mainSupplierTicked(int row)
{
    if (settling_ || !suppliers_ || !suppliers_->isOpen() || row < 0 || row >= suppliers_->fetchedCount())
        return;
    const int bz = suppliers_->fieldIndex(QStringLiteral("bz"));
    // Clearing the other flags raises row changes too. They end here, because their rows are no
    // longer ticked or fewer than two main suppliers remain.
    if (bz < 0 || !suppliers_->valueAt(row, bz).toBool() || mainSuppliers(*suppliers_).size() < 2)
        return;
    settling_ = true;
    keepOneMainSupplier(*suppliers_, row);
    settling_ = false;
}

// Accepting and rejecting both come through here in QDialog, so closing with Esc stores the open
// row just as the button does.
void TfrmOtherSupplier::done(int result)
{
    grid_->commitEdit();
    if (suppliers_ && suppliers_->isOpen()) {
        suppliers_->post();
        // The commodity's main supplier is the row that carries the flag.
        const QStringList main = mainSuppliers(*suppliers_);
        // With no ticked row, or with several, the commodity keeps its supplier. Codes differing
        // in letter case alone count as equal, so they do not mark the commodity as changed. The
        // guard is asked directly, not through refused(), so a refusal skips the copy without a
        // message and the dialog still closes.
        if (commodity_ && main.size() == 1 && commodity_->str(QStringLiteral("cust_id")).compare(main.first(), Qt::CaseInsensitive) != 0
            && !(guard_ && guard_()))
            commodity_->setValue(QStringLiteral("cust_id"), main.first());
    }
    QDialog::done(result);
}

} // namespace kv::commodity

#include "moc_othersupplier.cpp"
