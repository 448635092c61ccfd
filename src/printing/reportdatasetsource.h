#pragma once
// A data link over a dataset of the data layer. The dataset stays the caller's; the report
// reads its visible rows. When the report reads the details of a row, the dataset moves to
// that row, so detail datasets linked to it as their master reopen for it.
//
// Header only: the report engine (platform/report) knows no dataset; the print hub and the
// outputs above it bind datasets to reports through this.
#include "data/engine/dataset.h"
#include "platform/report/reportdata.h"

#include <QPointer>

namespace kv::report {

class DatasetSource : public DataSource {
public:
    explicit DatasetSource(Dataset *ds) : ds_(ds) {}
    int rowCount() const override { return ds_ ? ds_->recordCount() : 0; }
    int fieldIndex(const QString &name) const override { return ds_ ? ds_->fieldIndex(name) : -1; }
    QVariant value(int row, int field) const override { return ds_ ? ds_->valueAt(row, field) : QVariant(); }
    QStringList fieldNames() const override { return ds_ ? ds_->fieldNames() : QStringList(); }
    void setCurrentRow(int row) override
    {
        if (ds_ && ds_->recNo() != row)
            ds_->moveTo(row);
    }

private:
    QPointer<Dataset> ds_;
};

} // namespace kv::report
