#pragma once
// TfrmKongbai ("空白领单登记"): registers a range of blank verification forms received on a
// day. The forms are written in one transaction after every number was checked against the
// whole table; "登记完毕" is shown only once they are written.
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kv {
class Db;
class ProgressSink;
}
namespace kv::lists { struct RecordRequest; }

namespace kv::shipping {

class TfrmKongbai : public QDialog {
    Q_OBJECT
public:
    TfrmKongbai(const Db &db, ProgressSink *progress, QWidget *parent = nullptr);

    // New on page 55: the dialog, then the page read again.
    static void run(const lists::RecordRequest &r);

    QLineEdit *startEdit = nullptr;  // 核销单起始号
    QLineEdit *endEdit = nullptr;    // 核销单末尾号
    QDateEdit *dateEdit = nullptr;   // 领单日期
    QPushButton *registerButton = nullptr; // 登记
    QPushButton *cancelButton = nullptr;   // 取消

    // "登记": true when the forms were written (the dialog then closes).
    bool registerForms();

private:
    const Db &db_;
    ProgressSink *progress_ = nullptr;
};

} // namespace kv::shipping
