#pragma once
// The signed-in person's own flags and rights, read-only: `TfrmMyPermission`
// ("我的操作权限--只读"), and the approval switches of the settings row: `TfrmSpSet`
// ("设置审批内容"). Both read into datasets of their own; neither narrows a shared list.
#include "data/engine/db.h"
#include "forms/recorddialog.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QPushButton;
class QTableView;

namespace kv {

class Dataset;
class FieldBinder;
class RightsTree;
namespace forms { class LineGrid; }

class TfrmMyPermission : public QDialog {
    Q_OBJECT
public:
    TfrmMyPermission(const Db &db, const QString &personId, QWidget *parent = nullptr);

    Dataset *person = nullptr;
    Dataset *permits = nullptr;
    Dataset *references = nullptr;
    forms::LineGrid *personGrid = nullptr;
    RightsTree *permitTree = nullptr;
    RightsTree *referenceTree = nullptr;
};

class TfrmSpSet : public forms::RecordDialog {
    Q_OBJECT
public:
    explicit TfrmSpSet(const Db &db, QWidget *parent = nullptr);
    ~TfrmSpSet() override;

    Dataset *settings = nullptr;
    QCheckBox *switches[9] = {}; // 报价单 … 单证, in the order of switchFields()
    QPushButton *okButton = nullptr; // 确定
    static const QStringList &switchFields();

    // Writes the switches in one transaction and closes; stays open with a message on failure.
    // Closing writes them the same way; a failed write asks whether to save, discard or stay
    // (forms::RecordDialog, CloseMode::Save).
    bool Button1Click();
    bool hasPendingChanges() const override;

protected:
    bool writeChanges(QString *failed, DbError *err) override;
    void dropChanges() override;
    void afterSave() override;

private:
    std::unique_ptr<FieldBinder> binder_;
};

} // namespace kv
