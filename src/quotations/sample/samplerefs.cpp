/*
 * Runs two dialogs over datasets: one picks a number for a sample, the other edits a list of
 * destinations. The picker opens a read-only dataset for each page description and puts the chosen
 * number into the caller's sample dataset, without posting it. The destination dialog works in
 * batch mode: rows added or deleted wait in its dataset until writeChanges sends the batch or
 * dropChanges cancels it.
 */
#include "quotations/sample/samplerefs.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/engine/writegroup.h"
#include "forms/linegrid.h"
#include "forms/messages.h"

#include <QDialogButtonBox>
#include <QSqlQuery>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

// The pages of the reference dialog: the query (the customer bound), the sample's field the
// chosen number goes to, the number's column and the columns shown.
struct RefPage {
    QString title;
    QString sql;
    // Written on the sample, while numberField is read from the page's row; the two agree in the
    // present pages but are looked up in different datasets.
    QString sampleField;
    QString numberField;
    QList<forms::LineColumn> columns;
};

// The order must follow SampleRefKind, because the enum value, the tab index and the position in
// rows_ and grids_ are used as one number: Invoice is 2, the third entry.
QList<RefPage> refPages()
{
    auto col = [](const char *field, const char *caption) {
        return forms::LineColumn{.field = QString::fromUtf8(field), .caption = QString::fromUtf8(caption)};
    };
    return {
        {QStringLiteral("出口合同"), QStringLiteral("select * from contract where cust_id=:c and cntr_type='出口合同' order by cntr_id"),
         QStringLiteral("cntr_id"), QStringLiteral("cntr_id"),
         {col("cntr_id", "出口合同"), col("sdate", "签约日期"), col("curency", "币种"), col("amount", "金额"), col("loadport", "装运港"),
          col("destport", "目的港"), col("shipment", "交货日期"), col("salesman", "业务员")}},
        {QStringLiteral("报价单"), QStringLiteral("select * from price where cust_id=:c order by pricelist_id"), QStringLiteral("pricelist_id"),
         QStringLiteral("pricelist_id"),
         {col("pricelist_id", "报价单号"), col("wdate", "报价日期"), col("expiry", "有效期"), col("salesman", "业务员")}},
        {QStringLiteral("外销发票"), QStringLiteral("select * from document where cust_id=:c order by invoice_id"), QStringLiteral("invoice_id"),
         QStringLiteral("invoice_id"),
         {col("invoice_id", "发票号码"), col("doc_id", "海运编号"), col("invoicedate", "发票日期"), col("curency", "币种"),
          col("totalamt", "金额"), col("loadport", "装运港"), col("destport", "目的港"), col("shipment", "装船期"),
          col("salesman", "业务员")}},
    };
}

} // namespace

// ---- TfrmSampleCust -------------------------------------------------------------------------------

TfrmSampleCust::TfrmSampleCust(Dataset *sample, SampleRefKind first, QWidget *parent) : QDialog(parent), sample_(sample)
{
    setObjectName(QStringLiteral("TfrmSampleCust"));
    // The customer's short name read by the key just chosen, never from a shared list.
    QString brief;
    if (auto q = sample->db().exec(QStringLiteral("select brief from customer where cust_id=:c"), {{QStringLiteral("c"), sample->str(QStringLiteral("cust_id"))}});
        q && q->next())
        brief = q->value(0).toString().trimmed();
    // When no customer row is found the short name stays empty and the title is still set.
    setWindowTitle(QStringLiteral("客户:") + brief + QStringLiteral("交易情况"));
    auto *v = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    // Read once, so all pages list the customer the sample had when the dialog was made.
    const QString customer = sample->str(QStringLiteral("cust_id"));
    for (const RefPage &p : refPages()) {
        auto *rows = new Dataset(sample->db(), p.title, this);
        rows->setReadOnly(true);
        rows->setSql(p.sql);
        rows->setParam(QStringLiteral("c"), customer);
        DbError err;
        // A page that fails to open still gets its grid and tab below; leaving it out would shift
        // the positions of the pages after it.
        if (!rows->open(&err))
            showMessage(this, windowTitle(), err.message);
        auto *grid = new forms::LineGrid(pages_);
        grid->setColumns(rows, p.columns);
        grid->setReadOnly(true);
        grid->setAccessibleCaption(p.title);
        // The row number is ignored, since choose() reads the dataset's current record.
        connect(grid, &forms::LineGrid::rowActivated, this, [this](int) { choose(); });
        pages_->addTab(grid, p.title);
        rows_ << rows;
        grids_ << grid;
    }
    // Set after the loop, because a tab index has no effect before its tab exists.
    pages_->setCurrentIndex(int(first));
    v->addWidget(pages_, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("选定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TfrmSampleCust::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    resize(820, 420);
}

// value() gives a null pointer for a position outside the list, where at() would assert.
forms::LineGrid *TfrmSampleCust::grid(SampleRefKind kind) const { return grids_.value(int(kind)); }
Dataset *TfrmSampleCust::rows(SampleRefKind kind) const { return rows_.value(int(kind)); }

void TfrmSampleCust::choose()
{
    // The tab showing decides both the description and the dataset: on tab 1 with Q7 current, the
    // sample's pricelist_id becomes Q7.
    const int page = pages_->currentIndex();
    const RefPage p = refPages().at(page);
    Dataset *rows = rows_.at(page);
    // An empty page writes an empty number.
    const QVariant number = rows->isEmpty() ? QVariant(QString()) : QVariant(rows->str(p.numberField));
    // The sample is put into edit state before the value is set, and is not posted here, so
    // cancelling its edit elsewhere still drops the number.
    sample_->edit();
    sample_->setValue(p.sampleField, number);
    accept();
}

// ---- TfrmSampleTo ---------------------------------------------------------------------------------

TfrmSampleTo::TfrmSampleTo(const Db &db, QWidget *parent) : RecordDialog(db, parent)
{
    setObjectName(QStringLiteral("TfrmSampleTo"));
    setWindowTitle(QStringLiteral("样品去向"));
    // The title is passed on as text, so it has to be set before this call.
    setCloseMode(CloseMode::Save, windowTitle());
    rows_ = new Dataset(db, QStringLiteral("adoSampleTo"), this);
    // Batch mode is chosen before the rows are opened; deleteRow and addRow rely on it to leave
    // the table alone until the dialog writes.
    rows_->setBatch(true);
    rows_->setSql(QStringLiteral("select * from sampleto order by item"));
    // The batch is written back to this table by the key item, which is also the one column the
    // grid shows.
    rows_->setUpdateTable(QStringLiteral("sampleto"), {QStringLiteral("item")});
    DbError err;
    if (!rows_->open(&err))
        showMessage(this, windowTitle(), err.message);
    auto *v = new QVBoxLayout(this);
    grid_ = new forms::LineGrid(this);
    grid_->setColumns(rows_, {{.field = QStringLiteral("item"), .caption = QStringLiteral("样品去向"), .width = 240}});
    grid_->setAccessibleCaption(QStringLiteral("样品去向"));
    v->addWidget(grid_, 1);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("增加"), this);
    auto *remove = new QPushButton(QStringLiteral("删除"), this);
    connect(add, &QPushButton::clicked, this, &TfrmSampleTo::addRow);
    connect(remove, &QPushButton::clicked, this, &TfrmSampleTo::deleteRow);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    v->addLayout(buttons);
    resize(320, 380);
}

void TfrmSampleTo::addRow()
{
    // Text still in the cell editor belongs to the row now current, so it is stored before
    // append() moves to the new one.
    grid_->commitEdit();
    rows_->append();
    // The dataset's record number serves directly as the model's row; with the focus set too, the
    // user can type the new destination at once.
    grid_->view()->setCurrentIndex(grid_->model()->index(rows_->recNo(), 0));
    grid_->view()->setFocus();
}

void TfrmSampleTo::deleteRow()
{
    // Unlike addRow, the open editor's text is thrown away, since its row is about to go.
    grid_->cancelEdit();
    if (rows_->isEmpty())
        return;
    // A row just appended and not yet posted is only taken back; there is nothing to mark for
    // deletion.
    if (rows_->state() == DsState::Insert) {
        rows_->cancel();
        return;
    }
    DbError err;
    if (!rows_->remove(&err))
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
}

bool TfrmSampleTo::hasPendingChanges() const { return rows_->hasPendingChanges(); }

bool TfrmSampleTo::writeChanges(QString *failed, DbError *err)
{
    // The batch is the single step of the group, named by the window title; its error comes back
    // through e.
    return writeTogether(rows_->db(), {{windowTitle(), [this](DbError *e) { return rows_->updateBatch(e); }}}, failed, err);
}

void TfrmSampleTo::dropChanges() { rows_->cancelBatch(); }

} // namespace kv::quotations
