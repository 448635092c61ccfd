#pragma once
// Binds single-field controls (line edits, combo boxes, check boxes, date edits, spin boxes,
// plain and rich text edits) to fields of a dataset: the control shows the current row's
// value and writes what the user enters back through the field rules.
#include "data/engine/dataset.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QDateTimeEdit;
class QWidget;

namespace kv {

// Dates are shown and typed as year-month-day with "-" (2024-03-05) in every date edit,
// whatever the locale. A date edit that has not chosen a display format of its own gets
// "yyyy-MM-dd" ("yyyy-MM-dd HH:mm" when it edits a time as well): the binder sets it on the
// edits it binds, and installDateFormat() on every other date edit of the process before it
// first shows. prepareProcess() installs it.
void useDateFormat(QDateTimeEdit *edit);
void installDateFormat();

// A combo box with this property set to true offers rows whose item data (Qt::UserRole) is
// the key stored in the field, while its text shows something else (a name beside a code);
// the key is matched ignoring letter case.
inline constexpr const char *kKeyedComboProperty = "kvKeyedCombo";

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(Dataset *ds, QObject *parent = nullptr);

    // Binds `w` to `field`; the control is refreshed at once. A date edit shows and takes
    // dates as yyyy-MM-dd (useDateFormat). `caption` (the control's label) names the field in
    // the message when a typed figure is refused.
    void bind(QWidget *w, const QString &field, const QString &caption = {});
    // Makes every bound control read-only (or writable again).
    void setReadOnly(bool ro);
    // Shows the current row's values in every bound control.
    void refresh();
    // Stores the text of every box typed into since it was last shown: ends an edit still
    // under way without relying on the focus leaving the box (a window that is not the
    // active one never sees its focus leave). Other controls store as they change.
    void commitEdits();

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        QString caption;
    };
    void show(const Binding &b);
    void store(QWidget *w);

    QPointer<Dataset> ds_;
    std::vector<Binding> bindings_;
    bool refreshing_ = false;
    bool readOnly_ = false;
};

} // namespace kv
