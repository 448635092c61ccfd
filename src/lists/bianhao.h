#pragma once
// The number dialog `TfrmBianhao`: a new record of a numbered kind gets its key here.
//
// The dialog proposes the kind's next number when automatic numbering is on, offers a number
// linked to another document's number for purchase contracts and shipping documents, and on
// "确定" creates the record with its kind's default values (numbering.h does the work). The
// proposal is made once, when the dialog first becomes active, and only into an empty field:
// what the user typed is never replaced.
#include "data/engine/db.h"
#include "data/numbering.h"
#include "data/oneproposal.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kv {

namespace rules { struct RuleContext; }
class DosMove;

// The path of the commodity category selected in the catalogue tree (top level first; empty
// at the root). The commodity page keeps it current; new commodities take it as their
// category columns.
extern QStringList CommodityTreePath;

// Shows the number dialog for the kind of `moduleCode` (modal, owned by `parent`). On
// "确定" with a valid number the record is created with its kind's default values and
// written; the result is its key. nullopt when the user gives up or nothing was created.
std::optional<QString> showNumberDialog(QWidget *parent, int moduleCode);

class TfrmBianhao : public QDialog {
    Q_OBJECT
public:
    TfrmBianhao(const Db &db, int moduleCode, QWidget *parent = nullptr);

    // The field-rule lookups under which the new record's defaults are set (optional).
    void setRuleContext(const rules::RuleContext *ctx) { rules_ = ctx; }
    // The day that numbers and defaults are made for; today when not set.
    void setToday(const QDate &day) { today_ = day; }
    // The key of the record created by "确定"; nullopt until then.
    std::optional<QString> createdKey() const { return created_; }

    QLabel *linkLabel = nullptr;          // caption of the link field
    QRadioButton *linkButton = nullptr;   // RadioButton1 "关联"
    QRadioButton *noLinkButton = nullptr; // RadioButton2 "不关联"
    QLineEdit *linkEdit = nullptr;        // edit2: the number to link to
    QLabel *numberLabel = nullptr;        // caption of the number field
    QLineEdit *numberEdit = nullptr;      // the new number
    QLabel *emptyNumberLabel = nullptr;   // "编号不能为空" while the number field is empty
    QPushButton *okButton = nullptr;      // "确定"
    QPushButton *cancelButton = nullptr;  // "放弃"

    // What each activation does: reads the settings, sets the controls for linking and the
    // number's caption; the first activation also proposes the number.
    void FormActivate();
    // Puts the number linked to linkEdit's number into numberEdit (when linkEdit loses the focus).
    void MakeBianhao();
    // "确定" (Button1Click): checks the number and creates the record; the dialog closes on
    // success. A record under the proposed number keeps the proposal's sequence; one under
    // another number keeps none.
    void createRecord();

    // Closing the dialog without using the proposal gives its number back (see
    // numbering::giveBack); "放弃", the window's close and a record under a typed number all do.
    void done(int result) override;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void applyLinkMode();
    void numberEdited(const QString &text);
    void message(const QString &text);
    QDate today() const { return today_.isValid() ? today_ : QDate::currentDate(); }

    Db db_;
    int moduleCode_;
    const rules::RuleContext *rules_ = nullptr;
    QDate today_;
    bool centred_ = false;
    std::optional<QString> created_;
    numbering::OneProposal proposal_;
    DosMove *dosMove_ = nullptr;
};

} // namespace kv
