#pragma once
// `TfrmComEdit` ("商品信息编辑窗口"): the current line of the shipping-document editor as a
// form, with the list of the lines beside it. A line window (quotations/lineeditor/
// linewindow.h) over the editor's own lines: what is typed goes through the line rules and is
// written with the editor's save; "增加一行" runs that editor's add-line command, the HS-code
// button its HS-code picker. The prices and amounts a person may not see are left out
// (documentLineHiddenFields). Fixed size; modeless and on top when the add command opens it
// (one per editor), modal from "打开编辑窗口" and a double click.
#include "quotations/lineeditor/linewindow.h"

#include <QStringList>

namespace kv::shipping {

class TfrmComEdit : public quotations::LineWindow {
    Q_OBJECT
public:
    TfrmComEdit(const quotations::LineWindowHost &host, const QStringList &hidden);

    // The editor's modeless window on its current line (made or raised).
    static TfrmComEdit *showShared(const quotations::LineWindowHost &host, const QStringList &hidden);
    // The open line window of `editor`, or nullptr.
    static TfrmComEdit *of(const QWidget *editor);
};

} // namespace kv::shipping
