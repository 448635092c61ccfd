#pragma once
// `TfrmDataChoice` ("数据来自..."): the sources from which the lines of an open document can
// be filled, enabled by the document's kind, each opening its picker by name with the
// document's line target. The chooser writes nothing itself; the editor checked its rights
// before it opened the chooser, and each source runs the target's guard before it writes.
//
//   forms::openPicker("TfrmDataChoice", editor, target);   // target: the editor's LineTarget
#include "linesources/linetarget.h"

#include <QDialog>
#include <QList>

class QRadioButton;
class QPushButton;

namespace kv::linesources {

// The nine sources in the chooser's order.
enum class LineSource {
    ExportContract,   // "出口合同"
    TextFile,         // "文本文件"
    Quotation,        // "报价单" ("询价单" for purchase and processing contracts)
    ImportContract,   // "进口合同"
    Excel,            // "Excel表格"
    ExportInvoice,    // "外销发票"
    QuotedList,       // "报价商品列表"
    ShippedList,      // "出运商品列表"
    ContractList,     // "出口合同商品列表"
};
inline constexpr int LineSourceCount = 9;

struct SourceChoice {
    LineSource source;
    QString caption;
    QString picker;      // the window's class name, opened by forms::openPicker
    QVariantMap options; // what that picker is told
    bool enabled = false;
};
// The chooser's choices for a document kind, in their order: caption, picker and whether the
// kind may take lines from it. A kind not served here gets every choice disabled.
QList<SourceChoice> sourceChoices(int documentKind);

class TfrmDataChoice : public QDialog {
    Q_OBJECT
public:
    TfrmDataChoice(LineTargetPtr target, QWidget *parent = nullptr);

    QRadioButton *choiceButton(LineSource source) const { return buttons_.value(int(source)); }
    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

    // "确定": opens the chosen source's window (modal); nothing chosen closes the chooser.
    void openChosen();

private:
    LineTargetPtr target_;
    QList<SourceChoice> choices_;
    QList<QRadioButton *> buttons_;
    QPushButton *okButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
};

} // namespace kv::linesources
