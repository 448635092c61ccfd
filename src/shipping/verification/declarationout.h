#pragma once
// TfrmOut ("报盘输出"): writes the pre-audited verification forms of a period to the
// declaration file (hx.dbf in the program's dBase folder and <company code>h.dbf in a folder
// the user chooses, the former diskette). Opened by the page "核销报盘" (56) after it loads.
#include "platform/report/reportpages.h"

#include <QDialog>
#include <functional>

class QDateEdit;
class QPushButton;

namespace kv { class Db; }

namespace kv::shipping {

class TfrmOut : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOut(const Db &db, QWidget *parent = nullptr);

    // The folder picker of "报盘" (tests put their own); starts at the last folder chosen.
    static void setFolderChooser(std::function<QString(QWidget *, const QString &caption, const QString &start)> chooser);

    QDateEdit *fromEdit = nullptr;  // 开始日期
    QDateEdit *toEdit = nullptr;    // 结束日期
    QPushButton *writeButton = nullptr; // 报盘
    QPushButton *listButton = nullptr;  // 打印清单
    QPushButton *exitButton = nullptr;  // 退出

    bool writeFile(); // "报盘"
    // "打印清单": the preview of the forms "报盘" would write (template hx); no file touched.
    bool printList();
    const report::PreparedReport &lastReport() const { return lastReport_; }

private:
    bool periodValid();
    const Db &db_;
    report::PreparedReport lastReport_;
};

// Registers the page "核销报盘".
void installDeclarationPage();

} // namespace kv::shipping
