#pragma once
// The "代码维护" window `TfrmSysSetup`: the company records and the code tables that editors,
// pickers and print templates look up — currencies marked "常用" with their rates, the RMB
// forward-rate forecast, countries, units, packages, price units, payment and trade modes,
// transport modes and HS codes.
//
// It edits the data modules' shared datasets (and the print hub's HS codes) in grids that take
// typing (forms::LineGrid) and a company form. Closing writes every pending table in one
// transaction: rows added and left empty are dropped, a row without its key is refused with
// the row and the field named; when a table cannot be written nothing is written, the
// message names the table and the window asks to save again, drop the edits and close, or
// stay with them (forms::RecordDialog, CloseMode::Save). "保存" of the forward rates and of the
// HS codes writes that table at once; a changed HS refund rate reaches every commodity of the
// code in the same transaction. Company pictures are the bitmap bytes as loaded.
//
// The main window's command "代码维护" (cmd::CodeTables) opens it for a person with the flag
// bCode; installCodeTables() registers that command.
#include "forms/recorddialog.h"

#include <QList>

class QLabel;
class QPushButton;
class QTabWidget;

namespace kv {

class Dataset;
class FieldBinder;
namespace forms { class LineGrid; }
namespace codetables { struct CodeTable; }

// Registers the command "代码维护" (called from installWindows()).
void installCodeTables();
// The refusal without the flag bCode.
QString codeTablesRefusedText(); // "您没有操作代码维护的权限，请与管理员联系."
// The command: the window for a person with bCode, else the refusal.
void openCodeTables(QWidget *parent);

class TfrmSysSetup : public forms::RecordDialog {
    Q_OBJECT
public:
    explicit TfrmSysSetup(QWidget *parent = nullptr);
    ~TfrmSysSetup() override;

    QTabWidget *pages() const { return pages_; }
    // The grid of a dataset ("adodtstCurency", "adoYqrate", "adoHsCode" …), or nullptr.
    forms::LineGrid *gridOf(const QString &dataset) const;
    // The command buttons by dataset and caption ("adoYqrate", "添加").
    QPushButton *button(const QString &dataset, const QString &caption) const;
    // The tables written at closing, in their order.
    const QList<codetables::CodeTable> &tables() const;

    // Company pictures: loads a file into "biaozhi" (logo) or "signature" (签字章); a file
    // that is not a bitmap gets a message and changes nothing.
    bool loadCompanyPicture(const QString &field, const QString &path);
    void clearCompanyPicture(const QString &field);
    // Writes every table; false (the table named in a message) when one failed.
    bool saveAll() { return save(); }
    bool hasPendingChanges() const override;

protected:
    bool writeChanges(QString *failed, DbError *err) override;
    void dropChanges() override;
    void afterSave() override;

private:
    struct Impl;
    Impl *d = nullptr;
    QTabWidget *pages_ = nullptr;
};

} // namespace kv
