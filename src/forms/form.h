#pragma once
// Declared forms: an editor lists its fields as data and one builder makes the labelled,
// bound, accessible controls.
//
//   const QList<forms::FieldSpec> fields{
//       {.caption = "编    号", .field = "cust_id", .readOnly = forms::Always, .objectName = "DBEdit1"},
//       {.caption = "性    质", .field = "catrgory", .control = forms::Control::Combo,
//        .items = {"国外客户", "国内客户"}},
//       {.caption = "经营商品", .field = "scope", .button = "...", .onButton = [this] { pickScope(); }},
//       {.caption = "地    址", .field = "address", .control = forms::Control::Memo, .span = 3},
//   };
//   form = new forms::Form(customer, this);
//   layout->addWidget(form->build(fields, 2));   // two label-control pairs a row
//   form->setReadOnly(true);                      // the switchable controls follow
//
// Every control gets its caption as a buddy label and as its accessible name, the Tab order
// follows the declaration, and the values go through the dataset's field rules (FieldBinder).
// Dates are typed and shown as yyyy-MM-dd; an empty date is empty. Number fields accept only
// numbers. A form may be built in several pieces (one per page or group) over one dataset.
#include "forms/fieldbinder.h"
#include "forms/fieldshow.h"
#include "forms/lookupsearch.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace kv {
class Dataset;
}

namespace kv::forms {

enum class Control {
    Text,          // one line of text
    Memo,          // several lines (Enter keeps its line break)
    Combo,         // a fixed list (`items`); a stored value outside it is still shown
    EditableCombo, // a list to choose from or type into
    Lookup,        // rows of a short list dataset: `listKey` stored, `listShow` shown beside it
    Search,        // a key of a long list, typed with a completer (`search`, lookupsearch.h)
    Date,          // yyyy-MM-dd, may be empty
    Number,        // a decimal number, may be empty
    Integer,       // a whole number, may be empty
    Check,         // a check box carrying the caption as its text
};

// Which controls the read-only switch affects.
enum ReadOnlyRule {
    Switched, // follows Form::setReadOnly (the default)
    Always,   // never editable (a record number)
    Never,    // stays editable (its commands make their own checks)
};

struct FieldSpec {
    QString caption;
    QString field;
    Control control = Control::Text;
    QStringList items;                   // Combo, EditableCombo
    Dataset *list = nullptr;             // Lookup: the rows offered
    QString listKey;                     // Lookup: the column stored in `field`
    QString listShow;                    // Lookup: a column shown beside the key (optional)
    LookupSource search;                 // Search: the rows offered
    QString button;                      // a button beside the control ("..."), empty for none
    std::function<void()> onButton;
    std::function<void()> onDoubleClick; // e.g. open an e-mail address
    ReadOnlyRule readOnly = Switched;
    bool buttonFollowsReadOnly = true;   // the button is disabled while the form is read-only
    int span = 1;                        // grid columns the control takes (label excluded)
    QString objectName;                  // the component name the description gives
    QString toolTip;
    QString buttonObjectName;
    Measure unit = Measure::None;        // a unit caption beside the control (followMeasure)
    Sight seenWith;                      // what a person needs to see the field (applySight)
    std::function<void()> onClick;       // a single click (an e-mail address), with a pointing cursor
};

class Form : public QObject {
    Q_OBJECT
public:
    Form(Dataset *ds, QObject *parent = nullptr);

    // Builds the controls of `fields` into a new widget: `columns` label-control pairs per
    // row; a control with a span takes more columns (a memo usually the whole row).
    QWidget *build(const QList<FieldSpec> &fields, int columns = 2, QWidget *parent = nullptr);

    Dataset *dataset() const { return ds_; }
    FieldBinder *binder() const { return binder_; }
    // The control, its label and its button by field name (nullptr when not built).
    QWidget *control(const QString &field) const;
    QLabel *label(const QString &field) const;
    QAbstractButton *button(const QString &field) const;
    template <class T> T *controlAs(const QString &field) const { return qobject_cast<T *>(control(field)); }
    // Shows or hides a field with its label and button (a figure the person may not see).
    void setFieldVisible(const QString &field, bool visible);
    // The controls in declaration order (the Tab chain).
    QList<QWidget *> controls() const;

    // The unit captions beside the fields declared with a `unit` follow the measure system in
    // `field` of `source` (the form's own record or its header), by the editor's rule.
    void followMeasure(Dataset *source, const QString &field, MeasureRule rule);
    // The unit caption shown beside a field (empty when it has none).
    QString unitCaption(const QString &field) const;
    // Shows the fields declared with a `seenWith` that `held` covers, hides the others.
    void applySight(Sight held);
    // Captions the labels of the fields in `captions` with theirs and every other field with
    // its declared caption (an editor shared by document kinds that name a field differently).
    void applyCaptions(const QHash<QString, QString> &captions);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    // Shows the current row again (after the list of a lookup was reloaded, say).
    void refresh();
    // Reloads the rows a lookup control offers from its list dataset.
    void reloadLookup(const QString &field);

    // The accessible name of a caption: its words without the blanks that align captions
    // ("名    称" → "名称", "SWIFT CODE" stays).
    static QString accessibleCaption(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Built {
        FieldSpec spec;
        QPointer<QWidget> control;
        QPointer<QLabel> label;
        QPointer<QAbstractButton> button;
        QPointer<QLabel> unit;
    };
    QWidget *makeControl(const FieldSpec &spec, QWidget *parent);
    void applyReadOnly(Built &b);
    void keepFixedItems();

    QPointer<Dataset> ds_;
    FieldBinder *binder_ = nullptr;
    std::vector<Built> built_;
    QHash<QString, int> byField_; // lower-case field → index in built_
    bool readOnly_ = false;
};

} // namespace kv::forms
