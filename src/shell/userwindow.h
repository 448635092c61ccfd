#pragma once
// User management `TfrmUser` ("用户管理"): departments and the shared options ("部门及选项"),
// persons with their flags and rights trees ("人员"), and handing records from one person to
// another ("业务调整"). Its person, department, settings and numbering lists are its own
// datasets. Edits stay in the window until "保存" or closing writes them all in one
// transaction; when that write fails the window says why and asks whether to try again,
// discard or stay. The rights commands, the
// copy of rights and the reassignment each run in one transaction of their own, after the
// pending edits are saved or discarded.
#include "data/engine/db.h"
#include "forms/recorddialog.h"
#include "shell/userlogic.h"

#include <QDialog>
#include <map>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kv {

class Dataset;
class FieldBinder;
class RightsTree;
namespace forms { class LineGrid; }

class TfrmUser : public forms::RecordDialog {
    Q_OBJECT
public:
    explicit TfrmUser(const Db &db, QWidget *parent = nullptr);
    ~TfrmUser() override;

    // ---- the window's own datasets
    Dataset *departs = nullptr;    // adodtstDepart
    Dataset *persons = nullptr;    // adodtstPerson
    Dataset *settings = nullptr;   // adodtstYuqi: the settings row
    Dataset *numbering = nullptr;  // adodtstBianma
    Dataset *permits = nullptr;    // adodtstPermit: the current person's rights
    Dataset *references = nullptr; // adodtstReference

    QTabWidget *pages = nullptr;
    // 部门及选项
    QTableView *departGrid = nullptr;
    QTableView *numberingGrid = nullptr;
    QPushButton *addDepartButton = nullptr;    // 添加部门
    QPushButton *deleteDepartButton = nullptr; // 删除部门
    // 人员
    forms::LineGrid *personGrid = nullptr;
    QPushButton *addPersonButton = nullptr;    // 添加人员
    QPushButton *deletePersonButton = nullptr; // 删除人员
    QPushButton *passwordButton = nullptr;     // 设置初始密码
    QPushButton *clearFailuresButton = nullptr; // 清除密码错误次数: the person may sign in again at once
    QPushButton *grantButton = nullptr;        // 设置操作权限
    QPushButton *revokeButton = nullptr;       // 删除操作权限
    QPushButton *copyButton = nullptr;         // 复制权限
    QLabel *rightsOwnerLabel = nullptr;        // "<name>的权限"
    RightsTree *permitTree = nullptr;
    RightsTree *referenceTree = nullptr;
    // 业务调整
    QButtonGroup *kindChoice = nullptr;        // id: users::RecordKind
    QCheckBox *moveSalesmanBox = nullptr;      // 调整业务员
    QComboBox *oldSalesmanBox = nullptr;       // 原业务员
    QComboBox *newSalesmanBox = nullptr;       // 现业务员
    QLabel *newDepartLabel = nullptr;
    QCheckBox *moveApproverBox = nullptr;      // 调整审批人
    QComboBox *oldApproverBox = nullptr;       // 原审批人
    QComboBox *newApproverBox = nullptr;       // 现审批人
    QPushButton *adjustButton = nullptr;       // 调整
    // bottom
    QPushButton *saveButton = nullptr;         // 保存
    QPushButton *closeButton = nullptr;        // 关闭

    // ---- commands (the buttons call these; tests too)
    void addDepartment();
    void deleteDepartment();
    // Adds a person with an initial password that he changes at his first sign-in; false
    // with the reason shown.
    bool addPerson(const QString &id, const QString &name, const QString &password, const QString &confirm);
    bool deleteCurrentPerson();
    // A new initial password for the current person (saved with the window).
    bool setInitialPassword(const QString &password, const QString &confirm);
    // Sets the current person's count of wrong passwords back to 0 (saved with the rest).
    bool clearPasswordFailures();
    void grantRights();
    void revokeRights();
    void copyRights();
    void chooseKind(users::RecordKind kind);
    void adjust();
    // save() writes every pending edit in one transaction (false with the message shown);
    // closing writes the pending edits, and a failed write asks whether to save, discard or
    // stay (forms::RecordDialog, CloseMode::Save).
    bool hasPendingChanges() const override;

protected:
    bool writeChanges(QString *failed, DbError *err) override;
    void dropChanges() override;
    void afterSave() override;

private:
    void buildDepartmentsPage(QWidget *page);
    void buildPersonsPage(QWidget *page);
    void buildAdjustPage(QWidget *page);
    QWidget *buildOptions(QWidget *parent);
    users::AdminData data() const;
    // Before a command that writes by itself: save or discard the pending edits, or stop.
    bool settlePending(const QString &what);
    QString currentPersonId() const;
    void personMoved();
    void refreshNames();
    void refreshOldNames();
    void showNewDepart();
    void refreshShared();
    void runPersonDialog(bool newPerson);
    // The salted hash of an initial password typed twice; "" with the reason shown.
    QString initialHash(const QString &password, const QString &confirm);

    std::unique_ptr<FieldBinder> settingsBinder_;
    std::map<QString, QString> pendingHashes_; // person id → salted hash of the initial password
    QStringList deletedPersonIds_;
    int storedDepartRows_ = 0;
};

} // namespace kv
