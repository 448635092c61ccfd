#pragma once
// TfrmDataEdit ("核销单处理", "核销单处理(只读)"): the editor of one verification form, opened
// by Edit on pages 21 to 28 on the page's current row. It reads the form through its own
// query and writes it in one transaction: "确定" moves the form to the state of its page,
// "删除当前核销单" deletes it, "批量删除" opens TfrmHxdDelete, closing writes what was edited.
// A failed write keeps the window open with the edits.
//
// TfrmHxdDelete ("删除核销单"): deletes the forms of a number range within the person's
// modify scope, after naming how many of each state it will delete.
#include "data/rights.h"
#include "data/verificationforms.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace kv {
class Dataset;
class Db;
}
namespace kv::forms { class Form; }
namespace kv::lists { struct RecordRequest; }

namespace kv::shipping {

class TfrmDataEdit : public QDialog {
    Q_OBJECT
public:
    // The editor of the form `number` for page `moduleCode`; `list` is the page's list, read
    // again after a write.
    TfrmDataEdit(const Db &db, int moduleCode, const QString &number, const verification::Actor &actor, Dataset *list,
                 QWidget *parent = nullptr);
    ~TfrmDataEdit() override;

    // Edit on pages 21 to 28: one editor, moved to the page's row.
    static void open(const lists::RecordRequest &r);
    static TfrmDataEdit *instance();

    Dataset *form() const { return form_; }
    forms::Form *fields() const { return fields_; }
    bool isReadOnlyForm() const { return readOnly_; }
    QButtonGroup *choices = nullptr; // 已收汇, 已交单, 遗失, 退关
    QPushButton *confirmButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *rangeDeleteButton = nullptr;
    QPushButton *closeButton = nullptr;

    bool confirmState();   // "确定"
    bool deleteCurrent();  // "删除当前核销单"
    void deleteRange();    // "批量删除"
    // Writes pending edits in one transaction; false (message shown) when it failed.
    bool writeEdits();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool load(const QString &number);
    std::optional<QString> refusal() const;
    void rereadList(const QString &number);
    QString choice() const;

    const Db &db_;
    int moduleCode_ = 0;
    verification::Actor actor_;
    QPointer<Dataset> list_;
    Dataset *form_ = nullptr;
    forms::Form *fields_ = nullptr;
    bool readOnly_ = true;
};

class TfrmHxdDelete : public QDialog {
    Q_OBJECT
public:
    TfrmHxdDelete(const Db &db, const verification::Actor &actor, QWidget *parent = nullptr);

    QLineEdit *startEdit = nullptr;
    QLineEdit *endEdit = nullptr;
    QPushButton *deleteButton = nullptr; // 删除
    QPushButton *exitButton = nullptr;   // 退出

    // "删除": true when forms were deleted (the dialog then closes).
    bool deleteForms();

private:
    const Db &db_;
    verification::Actor actor_;
};

} // namespace kv::shipping
