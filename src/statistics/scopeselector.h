#pragma once
// The scope controls of a chart quadrant: the radio buttons "部门" and "个人" and the scope box.
// The box is filled by BindComboBox from the rights of the quadrant's own item, read as a
// value (the rights of the page or editor that is open stay as they are); the box is not
// editable, and its text becomes a bound filter (scopeBoxFilter).
//
// A click on either radio button fills the box again for that view, selects its first item
// and announces scopeChanged(); so does the user's choice of another text. bind() (the
// dashboard's loader) fills the box and selects its first item without announcing it.
#include "data/engine/boundquery.h"
#include "data/engine/db.h"
#include "statistics/dashboardrules.h"

#include <QWidget>

class QComboBox;
class QRadioButton;

namespace kv::dash {

class ScopeSelector : public QWidget {
    Q_OBJECT
public:
    // `item` names the permit item ("出口合同", "报价单", "已托运单证", "商品资料");
    // `comparison` puts "个人对比" in front of the persons (the marketing feedback box).
    ScopeSelector(const QString &item, bool comparison = false, QWidget *parent = nullptr);

    // Reads the item's rights of the signed-in person and the departments and persons, fills
    // the box for the view selected and selects its first item.
    void bind(const Db &db);
    // The filter of the box's text for the query of the quadrant; " and 1=0" while the box is
    // empty (no permit row, no enter right, an unknown scope).
    BoundQuery filter(const QString &column = {}) const;

    const QString &item() const { return item_; }
    const ScopeBox &scope() const { return scope_; }

    QRadioButton *departButton = nullptr; // "部门"
    QRadioButton *personButton = nullptr; // "个人"
    QComboBox *box = nullptr;

signals:
    // The user changed the view or the box's text: the quadrant reads its figures again.
    void scopeChanged();

private:
    void fill(bool personView);
    void viewClicked(bool personView);

    QString item_;
    bool comparison_ = false;
    Db db_;
    ScopeBox scope_;
    bool filling_ = false;
};

} // namespace kv::dash
