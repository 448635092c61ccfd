#pragma once
// TfrmTuishui ("输入退税金额"): the refund date and amount of one shipping document, opened by
// Edit on page 503 on the page's row, or the refunds of many documents read from the files of
// the outside tax-refund system ("磁盘输入"). The document is read and written through the
// dialog's own query; "确定" writes it in one transaction.
#include "data/verificationforms.h"

#include <QDialog>
#include <functional>

class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kv { class Db; }
namespace kv::lists { struct RecordRequest; }

namespace kv::shipping {

class TfrmTuishui : public QDialog {
    Q_OBJECT
public:
    // `expected`: the page row's 预计退税, which an amount of 0 starts from.
    TfrmTuishui(const Db &db, const QString &invoice, double expected, const verification::Actor &actor, QWidget *parent = nullptr);

    // Edit on page 503: the modify right and scope against the row, the dialog, the page
    // read again on its row.
    static void open(const lists::RecordRequest &r);
    // The folder picker of "磁盘输入" (tests put their own).
    static void setFolderChooser(std::function<QString(QWidget *, const QString &caption)> chooser);

    QLineEdit *invoiceEdit = nullptr;
    QDateEdit *dateEdit = nullptr;
    QPushButton *clearDateButton = nullptr;
    QLineEdit *amountEdit = nullptr;
    QPushButton *okButton = nullptr;       // 确定
    QPushButton *cancelButton = nullptr;   // 放弃
    QPushButton *importButton = nullptr;   // 磁盘输入
    QProgressBar *progressBar = nullptr;

    bool dateCleared() const { return dateCleared_; }
    bool save();          // "确定": true when written (the dialog then closes)
    bool importFiles();   // "磁盘输入": true when imported (the dialog then closes)

private:
    bool load(double expected);

    const Db &db_;
    QString invoice_;
    verification::Actor actor_;
    bool dateCleared_ = false;
};

} // namespace kv::shipping
