#pragma once
// The inspection windows of delivered and shipped goods:
// - TfrmInspect ("验货管理"): method, date and result of one delivery batch of a purchase-
//   contract line (`cntrdelivery`, the row of the delivery page 301), with "..." to maintain
//   the methods (TfrmInspectway, "验货方式") and results (TfrmInspectresult, "验货结果");
// - TfrmYanhuoEdit ("验货情况"): the inspection state and remark of one shipped line
//   (`details`, the row of page 106), "..." maintaining the "验货" entries.
// Each edits rows of its own and writes them in one transaction when it closes; a failed write
// is shown and the window stays open. The page's modify right and scope decide, for the
// row's department and salesman, before a window opens.
#include "forms/recorddialog.h"
#include "forms/rowdialog.h"


class QListWidget;
class QPushButton;

namespace kv {
class Dataset;
}
namespace kv::lists {
struct RecordRequest;
}

namespace kv::contracts {

// A one-column pick list (`inspectway` or `inspectresult`): "增加" asks for an entry (no empty
// entry, none that is there in any letter case), "删除" removes the current one.
class InspectList : public forms::RecordDialog {
    Q_OBJECT
public:
    InspectList(const Db &db, const QString &table, const QString &caption, QWidget *parent = nullptr);
    QListWidget *entries = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    void addEntry();
    void deleteEntry();
    bool hasPendingChanges() const override;

protected:
    bool writeChanges(QString *failed, DbError *err) override;
    void dropChanges() override;

private:
    void fill();
    Dataset *rows_ = nullptr;
};

class TfrmInspectway : public InspectList {
    Q_OBJECT
public:
    explicit TfrmInspectway(const Db &db, QWidget *parent = nullptr)
        : InspectList(db, QStringLiteral("inspectway"), QStringLiteral("验货方式"), parent) {}
};

class TfrmInspectresult : public InspectList {
    Q_OBJECT
public:
    explicit TfrmInspectresult(const Db &db, QWidget *parent = nullptr)
        : InspectList(db, QStringLiteral("inspectresult"), QStringLiteral("验货结果"), parent) {}
};

// The edit window of one row of a table of its own (TfrmInspect, TfrmYanhuoEdit).
class RowEditWindow : public forms::RowDialog {
    Q_OBJECT
public:
    RowEditWindow(Dataset *row, QWidget *parent) : forms::RowDialog(row, parent) {}
    QPushButton *okButton = nullptr;

protected:
    // Lays out the fields with "确定" under them.
    void finish(QWidget *fields);
};

class TfrmInspect : public RowEditWindow {
    Q_OBJECT
public:
    // Edit of the delivery page (301) on its current batch.
    static void open(const lists::RecordRequest &r);
    TfrmInspect(Dataset *batch, const Dataset &deliveryRow, QWidget *parent = nullptr);
    Dataset *ways() const { return ways_; }
    Dataset *results() const { return results_; }
    void editWays();
    void editResults();

private:
    Dataset *ways_ = nullptr;
    Dataset *results_ = nullptr;
};

class TfrmYanhuoEdit : public RowEditWindow {
    Q_OBJECT
public:
    // Edit of the inspected-goods page (106) on its current shipped line.
    static void open(const lists::RecordRequest &r);
    TfrmYanhuoEdit(Dataset *line, QWidget *parent = nullptr);
    void editStates();

private:
    Dataset *states_ = nullptr;
};

} // namespace kv::contracts
