/*
 * Ties the record dialog's pending, write and discard steps to one dataset, held by a guarded
 * pointer: once the dataset is deleted, nothing counts as pending.
 */
#include "forms/rowdialog.h"

#include "data/engine/dataset.h"
#include "forms/form.h"

namespace kv::forms {

RowDialog::RowDialog(Dataset *rows, QWidget *parent) : RecordDialog(rows->db(), parent), rows_(rows)
{
    form_ = new Form(rows, this);
}

bool RowDialog::hasPendingChanges() const { return rows_ && rows_->hasPendingChanges(); }

bool RowDialog::writeChanges(QString *failed, DbError *err)
{
    *failed = windowTitle();
    // A failed post skips the batch write, and `err` keeps its reason.
    return rows_ && rows_->post(err) && rows_->updateBatch(err);
}

void RowDialog::dropChanges()
{
    if (rows_)
        rows_->cancelBatch();
}

} // namespace kv::forms

#include "moc_rowdialog.cpp"
