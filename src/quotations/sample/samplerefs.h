#pragma once
// The two small dialogs of the sample editor, both modal and made for each use:
//
// `TfrmSampleCust` ("客户:" + the customer's short name + "交易情况") lists the sample customer's
// export contracts, quotations and export invoices, each read by a query of its own with the
// customer bound; "选定" (or a double click) writes the number of the page showing into the
// sample's field (pending: the editor's save writes it).
//
// `TfrmSampleTo` ("样品去向") keeps the destinations (`SampleTo`): "增加" appends a row to type
// into, "删除" marks the current one; closing writes all in one transaction (a failure is shown
// and the dialog stays open).
#include "data/engine/db.h"
#include "forms/recorddialog.h"

#include <QDialog>

class QTabWidget;
class QTableView;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
class PageGrid;
}
}

namespace kv::quotations {

enum class SampleRefKind { Contract = 0, Quotation = 1, Invoice = 2 };

class TfrmSampleCust : public QDialog {
    Q_OBJECT
public:
    TfrmSampleCust(Dataset *sample, SampleRefKind first, QWidget *parent = nullptr);

    // Writes the current row's number of the page showing into the sample and closes.
    void choose();
    QTabWidget *pages() const { return pages_; }
    forms::LineGrid *grid(SampleRefKind kind) const;
    Dataset *rows(SampleRefKind kind) const;

private:
    Dataset *sample_;
    QTabWidget *pages_ = nullptr;
    QList<Dataset *> rows_;
    QList<forms::LineGrid *> grids_;
};

class TfrmSampleTo : public forms::RecordDialog {
    Q_OBJECT
public:
    explicit TfrmSampleTo(const Db &db, QWidget *parent = nullptr);

    void addRow();
    void deleteRow();
    Dataset *rows() const { return rows_; }
    forms::LineGrid *grid() const { return grid_; }

protected:
    bool hasPendingChanges() const override;
    bool writeChanges(QString *failed, DbError *err) override;
    void dropChanges() override;

private:
    Dataset *rows_;
    forms::LineGrid *grid_ = nullptr;
};

} // namespace kv::quotations
