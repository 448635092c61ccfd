#include "masterdata/commodity/othersupplier.h"

#include "data/dataset.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "masterdata/commodity/commoditylogic.h"
#include "shell/messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
} // namespace

TfrmOtherSupplier::TfrmOtherSupplier(Dataset *commodity, Dataset *suppliers, const ItemRights &rights, Guard guard,
                                     QWidget *parent)
    : QDialog(parent), commodity_(commodity), suppliers_(suppliers), guard_(std::move(guard))
{
    setObjectName(u("TfrmOtherSupplier"));
    setWindowTitle(u("其他供货商价格"));
    auto *v = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(u("增加"), this);
    auto *del = new QPushButton(u("删除"), this);
    auto *close = new QPushButton(u("关闭"), this);
    close->setObjectName(u("btnClose"));
    connect(add, &QPushButton::clicked, this, &TfrmOtherSupplier::addRow);
    connect(del, &QPushButton::clicked, this, &TfrmOtherSupplier::deleteRow);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch(1);
    buttons->addWidget(close);

    seedSupplierRows(*suppliers_, *commodity_);

    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(u("DBGridEh1"));
    grid_->setColumns(suppliers_, {
        {.field = u("item"), .caption = u("序号"), .width = 50},
        {.field = u("supplier_id"), .caption = u("供货商编号"), .width = 90, .onButton = [this](int) { pickSupplier(); }},
        {.field = u("supplier"), .caption = u("供货商"), .width = 200, .readOnly = true},
        {.field = u("gsitem"), .caption = u("公司货号"), .width = 100, .readOnly = true},
        {.field = u("gcitem"), .caption = u("工厂货号"), .width = 100},
        {.field = u("unitprice"), .caption = u("工厂价格"), .width = 80, .hidden = !rights.price},
        {.field = u("bz"), .caption = u("主供货商"), .width = 70},
        {.field = u("remark"), .caption = u("备注"), .width = 200},
    });
    grid_->setFrozenColumns(1);
    auto *addRowAct = new QAction(u("增加一行"), grid_->view());
    auto *delRowAct = new QAction(u("删除一行"), grid_->view());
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
    grid_->commitEdit();
    appendSupplierRow(*suppliers_, commodity_->str(u("bianhao")));
    suppliers_->post();
}

void TfrmOtherSupplier::deleteRow()
{
    if (!suppliers_ || suppliers_->isEmpty() || refused())
        return;
    grid_->cancelEdit();
    suppliers_->remove();
}

void TfrmOtherSupplier::pickSupplier()
{
    if (!suppliers_ || suppliers_->isEmpty())
        return;
    auto target = std::make_shared<forms::FieldPickTarget>(suppliers_.data(), u("supplier_id"), u("cust_id"));
    target->setGuard(guard_);
    forms::openPicker(u("TfrmCustlist"), this, target, {{u("kind"), u("供应商")}, {u("module"), kRightsItem}});
}

void TfrmOtherSupplier::mainSupplierTicked(int row)
{
    if (settling_ || !suppliers_ || !suppliers_->isOpen() || row < 0 || row >= suppliers_->fetchedCount())
        return;
    const int bz = suppliers_->fieldIndex(u("bz"));
    if (bz < 0 || !suppliers_->valueAt(row, bz).toBool() || mainSuppliers(*suppliers_).size() < 2)
        return;
    settling_ = true;
    keepOneMainSupplier(*suppliers_, row);
    settling_ = false;
}

void TfrmOtherSupplier::done(int result)
{
    grid_->commitEdit();
    if (suppliers_ && suppliers_->isOpen()) {
        suppliers_->post();
        // The commodity's main supplier is the row that carries the flag.
        const QStringList main = mainSuppliers(*suppliers_);
        if (commodity_ && main.size() == 1 && commodity_->str(u("cust_id")).compare(main.first(), Qt::CaseInsensitive) != 0
            && !(guard_ && guard_()))
            commodity_->setValue(u("cust_id"), main.first());
    }
    QDialog::done(result);
}

} // namespace kv::commodity
