/*
 * Shows the rows that hang on one contract line, its delivery batches or its packing materials, in
 * modal grids where they can be added, edited and deleted. Each static open() first runs
 * openRows(), which checks the line, has it stored and opens the dataset; only then is the window
 * built, because the constructors and appendRow() read the current line. The base class holds the
 * grid, the commands and the closing step, and calls the subclass's appendRow() for a new row.
 * rows_ is the opener's own dataset, not a copy, so what is posted there outlives the window.
 */
#include "contracts/lines/linerowswindow.h"

#include "contracts/kinds.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "quotations/quotation/quotationlogic.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// Opens a line's rows for a window: the opener's line stored first, the rows of that line read
// (a dataset that follows the lines keeps what is pending for every line).
bool openRows(const ContractLineOpener &o, Dataset *rows, const QString &title)
{
    // Without a line there is no id for the rows to hang on, so the user is told to add one first.
    if (!o.lines || o.lines->isEmpty()) {
        showMessage(o.editor, title, QStringLiteral("请先增加商品明细。"));
        return false;
    }
    // When lineStored() returns false this function adds no message of its own. It runs before the
    // rows are read, since they belong to the line by its id.
    if (!rows || !o.lineStored())
        return false;
    DbError err;
    // A dataset that is already open is left alone, so rows still pending from an earlier window
    // are not read over.
    if (!rows->isOpen() && !rows->open(&err)) {
        showMessage(o.editor, title, err.message);
        return false;
    }
    return true;
}

} // namespace

// The opener is copied by value, while rows stays a plain pointer and must outlive the window. The
// grid and button pointers are null until build() runs, so a subclass constructor has to call it
// before any command or done() can be used.
LineRowsWindow::LineRowsWindow(const ContractLineOpener &opener, Dataset *rows, const QString &objectName)
    : QDialog(opener.editor), opener_(opener), rows_(rows)
{
    setObjectName(objectName);
}

// Called from the subclass constructors, because the columns need what those gather first: the
// unit list or the factories_ dataset. The buttons and the context menu lead to the same addRow()
// and deleteRow(), so the checks there cover both ways in.
void LineRowsWindow::build(const QList<forms::LineColumn> &columns, const QString &caption)
{
    auto *v = new QVBoxLayout(this);
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setColumns(rows_, columns);
    grid_->setAccessibleCaption(caption);
    grid_->setFooterVisible(false);
    // Asked once, when the window is built; the commands ask the opener again through mayChange()
    // each time.
    grid_->setReadOnly(opener_.readOnly());
    v->addWidget(grid_, 1);

    add_ = new QPushButton(QStringLiteral("添加一行"), this);
    add_->setObjectName(QStringLiteral("btnAdd"));
    delete_ = new QPushButton(QStringLiteral("删除一行"), this);
    delete_->setObjectName(QStringLiteral("btnDelete"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(add_, &QPushButton::clicked, this, &LineRowsWindow::addRow);
    connect(delete_, &QPushButton::clicked, this, &LineRowsWindow::deleteRow);
    // accept() ends in done(), as Esc and the title bar's close do through reject(), so typed text
    // is handled the same way however the window is left.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bar = new QHBoxLayout;
    bar->addWidget(add_);
    bar->addWidget(delete_);
    bar->addStretch(1);
    bar->addWidget(close);
    // Push buttons in a QDialog are auto-default; left so, Enter pressed in the window could click
    // one, for instance adding a row.
    for (QPushButton *b : {add_, delete_, close})
        b->setAutoDefault(false);
    v->addLayout(bar);

    auto *menu = new QMenu(grid_);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("添加一行"), this, &LineRowsWindow::addRow);
    menu->addAction(QStringLiteral("删除一行"), this, &LineRowsWindow::deleteRow);
    QTableView *view = grid_->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area such as QTableView reports this point in viewport coordinates, so the viewport
    // has to map it to the screen; mapped by the view, the menu would be off by the size of the
    // headers.
    connect(view, &QWidget::customContextMenuRequested, this, [menu, view](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
}

void LineRowsWindow::addRow()
{
    if (!opener_.mayChange(this))
        return;
    // A cell still being typed in is written to its own row before the new row becomes the current
    // one.
    grid_->commitEdit();
    DbError err;
    if (!appendRow(&err)) {
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    grid_->view()->setFocus();
}

void LineRowsWindow::deleteRow()
{
    if (!opener_.mayChange(this))
        return;
    // The cell editor is dropped, not committed: its row is the one to be removed.
    grid_->cancelEdit();
    removeCurrentRow(*rows_, this);
}

// Closing can be refused: if the current row fails to post, QDialog::done() is not reached and the
// window stays open for a correction. The order matters: the grid hands its cell to the row, the
// row is posted, and only then does hasPendingChanges() give the right answer on whether the
// dataset can be closed.
void LineRowsWindow::done(int result)
{
    // What is typed stays pending with the opener's record.
    grid_->commitEdit();
    if (rows_->state() == DsState::Edit || rows_->state() == DsState::Insert) {
        DbError err;
        if (!rows_->post(&err)) {
            showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
            return;
        }
    }
    QDialog::done(result);
    // Rows that hold nothing pending need not follow the lines as the user moves on.
    if (!rows_->hasPendingChanges())
        rows_->close();
}

// ---- delivery schedule ------------------------------------------------------------------------

TfrmCntrdelivery::TfrmCntrdelivery(const ContractLineOpener &opener)
    : LineRowsWindow(opener, opener.deliveries, QStringLiteral("TfrmCntrdelivery"))
{
    setWindowTitle(QStringLiteral("交货日期安排"));
    // dtmdlBusiness may be null, in which case a null source is passed on instead of reading
    // through the pointer.
    const QStringList units = quotations::columnValues(dtmdlBusiness ? dtmdlBusiness->adodtstUnit : nullptr, QStringLiteral("unit_e"));
    build({
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 120, .readOnly = true},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("交货数量"), .width = 90},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 70, .pickList = units},
        {.field = QStringLiteral("delivery"), .caption = QStringLiteral("交货时间"), .width = 110},
    }, QStringLiteral("交货日期安排"));
    resize(480, 300);
}

bool TfrmCntrdelivery::open(const ContractLineOpener &opener)
{
    const QString title = QStringLiteral("交货日期安排");
    if (!openRows(opener, opener.deliveries, title))
        return false;
    TfrmCntrdelivery window(opener);
    DbError err;
    // Runs before exec(), so a line without batches already shows its first row when the window
    // appears. If that row cannot be posted, the window is not shown at all.
    if (!window.ensureBatch(&err)) {
        showMessage(opener.editor, title, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return false;
    }
    window.exec();
    return true;
}

// Having nothing to do counts as success. For a line of 500 without batches, one row of 500 is
// appended.
bool TfrmCntrdelivery::ensureBatch(DbError *err)
{
    // Only a record that may change gets the line's first batch.
    if (!rows_->isEmpty() || opener_.readOnly())
        return true;
    return appendRow(err);
}

// Batches already there are not subtracted: with a line of 500 and one batch of 500, adding a row
// gives a second one of 500, for the user to adjust.
bool TfrmCntrdelivery::appendRow(DbError *err)
{
    // Every new batch starts as the whole line on the default date.
    return appendDeliveryBatch(*rows_, deliveryBatchOf(*opener_.contract, *opener_.lines), err);
}

// ---- packing materials ------------------------------------------------------------------------

TfrmPkdetails::TfrmPkdetails(const ContractLineOpener &opener)
    : LineRowsWindow(opener, opener.packings, QStringLiteral("TfrmPkdetails"))
{
    // Has to exist before build(), because the cust_id column looks its names up in it. The window
    // is its parent and deletes it.
    factories_ = new Dataset(opener.contract->db(), QStringLiteral("packingFactories"), this);
    factories_->setReadOnly(true);
    factories_->setSql(QStringLiteral("select cust_id, customer from customer where fenlei='供应商' order by cust_id"));
    factories_->open();
    // Kept in a field because changeEvent() switches the title back and forth. Item A12 gives
    // "货号:A12的内包装材料明细". The current line is read here, which is why openRows() must have found
    // one.
    caption_ = QStringLiteral("货号:%1的内包装材料明细").arg(opener.lines->str(QStringLiteral("gsitem")));
    setWindowTitle(caption_);
    // Prices as the opener shows them on the line.
    const QStringList hidden = contractLineHiddenFields(contractKindOf(opener.moduleCode), opener.prices);
    build({
        {.field = QStringLiteral("description"), .caption = QStringLiteral("品名描述"), .width = 200},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .width = 80},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 60},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价"), .width = 80, .hidden = hidden.contains(QStringLiteral("unitprice"))},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 90, .readOnly = true,
         .hidden = hidden.contains(QStringLiteral("amount"))},
        {.field = QStringLiteral("cust_id"), .caption = QStringLiteral("工厂"), .width = 180, .lookupList = factories_,
         .lookupKey = QStringLiteral("cust_id"), .lookupShow = QStringLiteral("customer")},
    }, caption_);
    resize(760, 320);
}

bool TfrmPkdetails::open(const ContractLineOpener &opener)
{
    if (!openRows(opener, opener.packings, QStringLiteral("内包装材料")))
        return false;
    // Unlike the delivery window, no first row is made here, so a line without materials opens on
    // an empty grid.
    TfrmPkdetails window(opener);
    window.exec();
    return true;
}

// The row's id takes the contract line's id, which is what ties the material to its line; the
// delivery rows use line_id for that. The remaining columns are not filled here.
bool TfrmPkdetails::appendRow(DbError *err)
{
    rows_->append();
    rows_->setValue(QStringLiteral("id"), opener_.lines->value(QStringLiteral("id")));
    rows_->setValue(QStringLiteral("cntr_id"), opener_.contract->str(QStringLiteral("cntr_id")));
    if (rows_->post(err))
        return true;
    // Takes the refused row back, so that the dataset does not stay in an unfinished insert that
    // done() would try to post again.
    rows_->cancel();
    return false;
}

// ActivationChange arrives both when the window becomes active and when it stops being so, hence
// the question to isActiveWindow(). Every event still goes on to the base class.
void TfrmPkdetails::changeEvent(QEvent *event)
{
    // The line's item number in the title while the window is the active one.
    if (event->type() == QEvent::ActivationChange)
        setWindowTitle(isActiveWindow() ? caption_ : QStringLiteral("内包装材料"));
    LineRowsWindow::changeEvent(event);
}

} // namespace kv::contracts

#include "moc_linerowswindow.cpp"
