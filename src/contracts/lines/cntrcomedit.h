#pragma once
// `TfrmCntrComEdit` ("商品信息编辑窗口"): the current contract line as a form, with the list of
// the lines beside it, for the export-side and purchase-side contract editors. It is a line
// window (quotations/lineeditor/linewindow.h) over the opener's lines: what is typed goes
// through the lines' field rules and is written with the opener's save. Which fields show
// is the table contractLineHiddenFields() of the record's kind and the opener's rights; a
// read-only opener makes every field read-only. "增加一行" runs the opener's add-line command.
// Fixed size, stays on top when modeless (one per opener).
#include "contracts/lines/lineopener.h"
#include "quotations/lineeditor/linewindow.h"

namespace kv::contracts {

class TfrmCntrComEdit : public quotations::LineWindow {
    Q_OBJECT
public:
    explicit TfrmCntrComEdit(const ContractLineOpener &opener);

    // The opener's modeless window on its current line (made or raised).
    static TfrmCntrComEdit *showShared(const ContractLineOpener &opener);
    // The open line window of `editor`, or nullptr.
    static TfrmCntrComEdit *of(const QWidget *editor);

private:
    ContractLineOpener opener_;
};

} // namespace kv::contracts
