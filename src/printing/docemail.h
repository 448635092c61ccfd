#pragma once
// `TfrmDocEmail` ("请选择要发送的单证"): several templates of one shipping document sent in one
// mail. The grid lists the enabled templates of the template table `report` ("单证名称",
// "选定", "附件名"); the attachment format is "WORD格式", "网页格式", "PDF格式" (checked) or
// "报表格式". "发送" prepares the document's print data once (PrintCalculate; the custom
// packing list reads its own lines), lays out each ticked template in full print and writes
// it as its "附件名" with the format's extension into a fresh private temporary folder, then
// hands all of them in one mail to the document's customer (its address read by key, asked
// for when empty) with the subject "Documents". Nothing ticked: "请选择要发送的单证"; a
// template that fails is named and nothing is sent. No shared dataset is narrowed.
#include "lists/printentry.h"
#include "printing/reportoutput.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QRadioButton;
class QTableWidget;

namespace kv {

class TfrmDocEmail : public QDialog {
    Q_OBJECT
public:
    // `request`: the document of the page's row (key, company, customer, rights).
    explicit TfrmDocEmail(const lists::PrintRequest &request, QWidget *parent = nullptr);

    // "发送": true when the mail client got the attachments.
    bool send();
    // The files of the last send, in the grid's order.
    QStringList writtenFiles() const { return written_; }
    printing::FileFormat format() const;
    QRadioButton *button(printing::FileFormat format) const;

    QTableWidget *templateGrid = nullptr; // 单证名称, 选定, 附件名
    QPushButton *sendButton = nullptr;    // "发送"
    QPushButton *exitButton = nullptr;    // "退出"

private:
    struct Ticked {
        QString name, file, attachment;
        bool customPacking = false;
    };
    void loadTemplates();
    QList<Ticked> ticked() const;
    bool writeAttachments(const QList<Ticked> &rows, const QString &folder, QString *email);
    // Names the template that failed; nothing is sent.
    bool fail(const QString &name, const QString &error);

    lists::PrintRequest request_;
    QList<QPair<printing::FileFormat, QRadioButton *>> formats_;
    QStringList written_;
};

} // namespace kv
