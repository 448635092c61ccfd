#pragma once
// A record dialog over rows of a dataset of its own (one record, or a short list): what is
// pending is the dataset's, the write posts the current row and writes the rows in one
// transaction, the discard cancels them. The window builds its fields with `form()`.
//
//   class TfrmInspect : public forms::RowDialog { … };   // form()->build(fields) in its constructor
#include "forms/recorddialog.h"

#include <QPointer>

namespace kv {
class Dataset;
}

namespace kv::forms {

class Form;

class RowDialog : public RecordDialog {
    Q_OBJECT
public:
    RowDialog(Dataset *rows, QWidget *parent = nullptr);
    Form *form() const { return form_; }
    bool hasPendingChanges() const override;

protected:
    bool writeChanges(QString *failed, DbError *err) override;
    void dropChanges() override;

    QPointer<Dataset> rows_;
    Form *form_ = nullptr;
};

} // namespace kv::forms
