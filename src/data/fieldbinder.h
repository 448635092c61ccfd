#pragma once
// Binds single-field controls (line edits, combo boxes, check boxes, date edits, spin boxes,
// plain and rich text edits) to fields of a dataset: the control shows the current row's
// value and writes what the user enters back through the field rules.
#include "data/dataset.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace kv {

// A combo box with this property set to true offers rows whose item data (Qt::UserRole) is
// the key stored in the field, while its text shows something else (a name beside a code);
// the key is matched ignoring letter case.
inline constexpr const char *kKeyedComboProperty = "kvKeyedCombo";

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(Dataset *ds, QObject *parent = nullptr);

    // Binds `w` to `field`; the control is refreshed at once.
    void bind(QWidget *w, const QString &field);
    // Makes every bound control read-only (or writable again).
    void setReadOnly(bool ro);
    // Shows the current row's values in every bound control.
    void refresh();

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
    };
    void show(const Binding &b);
    void store(QWidget *w);

    QPointer<Dataset> ds_;
    std::vector<Binding> bindings_;
    bool refreshing_ = false;
    bool readOnly_ = false;
};

} // namespace kv
