#pragma once
// The shared dictionaries (clause phrases, HS codes, ports) are one window with a setup each.
//
// DictionaryWindow: a grid of the dictionary's rows with a filter row, "增加一行" (a new row
// with the setup's defaults, then the edit dialog), "删除一行", "编辑" (the edit dialog on
// the current row) and "选取" (the current row into the opener's pick target, then close, also
// when the opener's kind takes nothing from this list; only the opener's refusal keeps it open;
// a double click does the same). Without a target the pick button is hidden and a double click
// edits. DictionaryEditDialog edits one row with "确定" (the setup's save; a failed save shows
// why and keeps the dialog open) and "放弃" (the setup's abandon). What differs between the
// dictionaries is data in a DictionarySetup:
//
//   TfrmTerms::pick(this, dict::clauseTarget(2, QStringLiteral("付款方式")));   // clause phrases
//   TfrmHsCode::pick(this, dict::hsTarget(4));                                   // HS codes
//   TfrmPort::pick(this, dict::portTarget(20, QStringLiteral("目的港")));         // ports
//
// The datasets are the print hub's (printing/printhub.h). The windows never change the
// opener's rights: the HS window takes the person's code-maintenance flag when it opens.
#include "forms/picktarget.h"
#include "masterdata/dictionaries/picktargets.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kv {

class Dataset;
struct DbError;
class GridFilter;
class PageGrid;

struct DictionaryField {
    QString field;
    QString caption;
    bool multiline = false;
};

struct DictionarySetup {
    QString name;            // the window's object name ("TfrmTerms")
    QString title;           // window title
    QString editName;        // the edit dialog's object name ("TfrmTermsEdit")
    QString editTitle;
    QString editLabel;       // a text above the edit dialog's fields (may be empty)
    QPointer<Dataset> dataset;
    QList<DictionaryField> columns;    // the grid
    QList<DictionaryField> editFields; // the edit dialog
    // Reads the list when the window opens (nothing: the dataset is shown as it is).
    std::function<bool(Dataset &, DbError *)> load;
    // Defaults of a row that "增加一行" appends.
    std::function<void(Dataset &)> newRow;
    // Writes the edited row after "确定"; the default posts it.
    std::function<bool(Dataset &, DbError *)> save;
    // Drops the edit after "放弃"; the default cancels it.
    std::function<void(Dataset &)> abandon;
    // A refusal of "删除一行" for the current row, or nullopt.
    std::function<std::optional<QString>(const Dataset &)> deleteRefusal;
    QString deleteQuestion;  // asked before deleting; empty: no question
    // Deletes the current row and writes; the default removes it (written at once by
    // immediate datasets).
    std::function<bool(Dataset &, DbError *)> remove;
    // Fields that the edit dialog shows read-only for the current row.
    std::function<bool(const Dataset &, const QString &field)> readOnlyField;
};

class DictionaryEditDialog : public QDialog {
    Q_OBJECT
public:
    DictionaryEditDialog(const DictionarySetup &setup, QWidget *parent = nullptr);

    QPushButton *okButton = nullptr;     // "确定"
    QPushButton *cancelButton = nullptr; // "放弃"
    // The edit control of a field (a QLineEdit or QPlainTextEdit).
    QWidget *editor(const QString &field) const;

    // "确定": stores what the controls hold, saves; false (with a message) when it failed.
    bool confirm();
    // "放弃".
    void abandon();

protected:
    void reject() override;

private:
    const DictionarySetup &setup_;
    QList<QPair<QString, QWidget *>> editors_;
};

class DictionaryWindow : public QDialog {
    Q_OBJECT
public:
    DictionaryWindow(DictionarySetup setup, forms::PickTargetPtr target, QWidget *parent = nullptr);

    const DictionarySetup &setup() const { return setup_; }
    PageGrid *grid() const { return grid_; }
    GridFilter *filter() const { return filter_; }
    QPushButton *addButton = nullptr;    // "增加一行"
    QPushButton *deleteButton = nullptr; // "删除一行"
    QPushButton *editButton = nullptr;   // "编辑"
    QPushButton *pickButton = nullptr;   // "选取"

    // The commands (the buttons call them). addRow and editRow show the edit dialog modally.
    void addRow();
    void editRow();
    bool deleteRow();
    // Writes the current row into the target and closes; false (the reason shown) when
    // nothing was written.
    bool pickRow();
    // The current row as a pick row (every field of the dataset).
    forms::PickRow currentRow() const;

protected:
    void done(int result) override;

private:
    void runEditor();
    void updateButtons();

    DictionarySetup setup_;
    forms::PickTargetPtr target_;
    PageGrid *grid_ = nullptr;
    GridFilter *filter_ = nullptr;
};

// ---- the three dictionaries ------------------------------------------------------------------

// Clause phrases of one category (table terms): caption category + "编辑", list sorted by text;
// a new phrase belongs to the category.
DictionarySetup termsSetup(Dataset *terms, const QString &category);
// HS codes (table hscode): a new code starts with the settings' default rate; "确定" saves with
// rules::saveHsCodes. Without `mayMaintain` (the flag bCode) an existing code's rate is
// read-only and codes cannot be deleted.
DictionarySetup hsCodeSetup(Dataset *hs, bool mayMaintain);
// Ports of one list ("装运港" or "目的港", table portname).
DictionarySetup portSetup(Dataset *ports, const QString &portList);

class TfrmTerms : public DictionaryWindow {
    Q_OBJECT
public:
    TfrmTerms(const QString &category, forms::PickTargetPtr target, QWidget *parent = nullptr);
    // Opens the phrases of the target's category modally.
    static void pick(QWidget *parent, const dict::ListTargetPtr &target);
};

class TfrmHsCode : public DictionaryWindow {
    Q_OBJECT
public:
    TfrmHsCode(forms::PickTargetPtr target, QWidget *parent = nullptr);
    static void pick(QWidget *parent, const forms::PickTargetPtr &target);
};

class TfrmPort : public DictionaryWindow {
    Q_OBJECT
public:
    TfrmPort(const QString &portList, forms::PickTargetPtr target, QWidget *parent = nullptr);
    // Opens the port list of the target modally.
    static void pick(QWidget *parent, const dict::ListTargetPtr &target);
};

} // namespace kv
