#pragma once
// `TfrmPrintChoice` ("请选择单证模版---当前发票号：" + number): the one road from a shipping
// document to a report. One modeless window on top; a print command hands it a PrintRequest
// (showFor): the invoice, the editor to reopen (or a list), the output format, the caller's
// print right and cg/xs.
//
// Page "单证模版": the enabled rows of the template table `report` in `item` order; "套打"/
// "全打" only for a template with an overlay file, "分页" only for the two detailed packing
// lists, the output format ("报表格式", "WORD文档", "PDF文档"). Page "排序和汇总设置": the
// document's `paixv`, `hzfs`, `fphz`, `zxdhz`; a changed choice is written at once when the
// person may change the document, put into the editor's header while an editor holds it,
// and otherwise holds for this print only.
//
// "确定" (or a double-click): the report is prepared through the print hub (PrintCalculate)
// with progress; "报表格式" shows it in the report viewer from a per-process temporary file
// removed afterwards (the archived forms offer "保存修改" into their archive folder);
// "WORD文档"/"PDF文档" ask for the file, write it and open it. "电子邮件" hands the prepared
// report to TfrmEmailChoice. "退出" hides the window and reopens the editor that closed
// itself to print.
#include "data/rules/shipprint.h"
#include "lists/printentry.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kv {

class TfrmPrintChoice : public QDialog {
    Q_OBJECT
public:
    enum class Output { Report, Word, Pdf };

    static TfrmPrintChoice *instance();

    // Shows the chooser for the request (reads the template list and the document's choices).
    void showFor(lists::PrintRequest request);
    // "确定": the selected template in the chosen output; false when nothing was shown or
    // written (the reason in a message, or a cancel).
    bool printSelected();
    // "电子邮件"
    bool mailSelected();
    // "退出"
    void leave();

    const lists::PrintRequest &request() const { return request_; }
    // The request of the current choices (template file, overlay, settings).
    lists::PrintRequest currentRequest() const;
    const QList<rules::ReportRow> &templates() const { return rows_; }
    Output output() const;

    // The viewer of a prepared report file (tests look at the file instead; modal).
    static void setViewerHook(std::function<void(const QString &file, const QString &archive)> hook);

    QTabWidget *pages = nullptr;
    QListWidget *templateList = nullptr;
    QRadioButton *overlayButton = nullptr;   // "套打"
    QRadioButton *fullButton = nullptr;      // "全打"
    QCheckBox *pagedBox = nullptr;           // "分页"
    QRadioButton *reportButton = nullptr;    // "报表格式"
    QRadioButton *wordButton = nullptr;      // "WORD文档"
    QRadioButton *pdfButton = nullptr;       // "PDF文档"
    QComboBox *orderBox = nullptr;           // paixv
    QComboBox *summaryBox = nullptr;         // hzfs
    QComboBox *invoiceBox = nullptr;         // fphz
    QComboBox *packingBox = nullptr;         // zxdhz
    QPushButton *okButton = nullptr;
    QPushButton *exitButton = nullptr;
    QPushButton *mailButton = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    explicit TfrmPrintChoice(QWidget *parent = nullptr);
    void loadTemplates();
    void loadSettings();
    void templateChanged();
    void settingChanged(const QString &field, const QString &value);
    const rules::ReportRow *selectedRow() const;
    bool fail(const QString &text);

    lists::PrintRequest request_;
    QList<rules::ReportRow> rows_;
    bool loading_ = false;
};

} // namespace kv
