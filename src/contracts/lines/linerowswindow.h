#pragma once
// The contract line's side-row windows: `TfrmCntrdelivery` ("交货日期安排", the delivery
// batches of the line, by its `line_id`) and `TfrmPkdetails` (the line's inner packing
// materials, by its `id`). Both are modal grids over a dataset of the opener's record with
// "添加一行" and "删除一行" (buttons and the grid's menu) and "关闭". The rows stay pending
// with the opener's record: its save writes them in its one transaction, its discard drops
// them; closing a window writes nothing. A line added since the last save makes the opener
// save its record first (a failed save opens nothing). A read-only opener's rows take no
// typing and its refusal answers the commands.
//
//   TfrmCntrdelivery::open(editor->lineOpener());
#include "contracts/lines/lineopener.h"

#include <QDialog>

class QPushButton;

namespace kv::forms {
class LineGrid;
struct LineColumn;
}

namespace kv::contracts {

class LineRowsWindow : public QDialog {
    Q_OBJECT
public:
    forms::LineGrid *grid() const { return grid_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *deleteButton() const { return delete_; }

    // "添加一行" and "删除一行": the opener's refusal first.
    void addRow();
    void deleteRow();

protected:
    LineRowsWindow(const ContractLineOpener &opener, Dataset *rows, const QString &objectName);
    void build(const QList<forms::LineColumn> &columns, const QString &caption);
    // Appends one row of the line (pending).
    virtual bool appendRow(DbError *err) = 0;
    void done(int result) override;

    ContractLineOpener opener_;
    Dataset *rows_ = nullptr;

private:
    forms::LineGrid *grid_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *delete_ = nullptr;
};

class TfrmCntrdelivery : public LineRowsWindow {
    Q_OBJECT
public:
    explicit TfrmCntrdelivery(const ContractLineOpener &opener);
    // Opens the delivery schedule of the opener's current line (modal); false when it could
    // not open (no line, the save before it failed).
    static bool open(const ContractLineOpener &opener);
    // A line without batches gets one: the contract's default delivery, the whole quantity.
    bool ensureBatch(DbError *err);

protected:
    bool appendRow(DbError *err) override;
};

class TfrmPkdetails : public LineRowsWindow {
    Q_OBJECT
public:
    explicit TfrmPkdetails(const ContractLineOpener &opener);
    static bool open(const ContractLineOpener &opener);

protected:
    bool appendRow(DbError *err) override;
    void changeEvent(QEvent *event) override;

private:
    Dataset *factories_ = nullptr; // the suppliers the 工厂 column names
    QString caption_;
};

} // namespace kv::contracts
