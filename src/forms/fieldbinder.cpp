#include "forms/fieldbinder.h"
#include "forms/editing.h"
#include "forms/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace kv {

namespace {

// Whether `format` is one that a date edit takes from a locale when it is given none.
bool localeFormat(const QDateTimeEdit *edit, const QString &format)
{
    for (const QLocale &loc : {QLocale(), edit->locale(), QLocale::system()})
        if (format == loc.dateFormat(QLocale::ShortFormat) || format == loc.dateTimeFormat(QLocale::ShortFormat)
            || format == loc.dateFormat(QLocale::LongFormat) || format == loc.dateTimeFormat(QLocale::LongFormat))
            return true;
    return false;
}

// Gives every date edit of the process the date format when it is first polished.
class DateFormatFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *edit = qobject_cast<QDateTimeEdit *>(watched))
                useDateFormat(edit);
        return false;
    }
};

} // namespace

void useDateFormat(QDateTimeEdit *edit)
{
    if (!edit || !(edit->displayedSections() & QDateTimeEdit::DateSections_Mask)
        || !localeFormat(edit, edit->displayFormat()))
        return;
    const bool time = edit->displayedSections() & QDateTimeEdit::TimeSections_Mask;
    edit->setDisplayFormat(time ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
}

void installDateFormat()
{
    static DateFormatFilter *filter = nullptr;
    if (filter || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    filter = new DateFormatFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

FieldBinder::FieldBinder(Dataset *ds, QObject *parent) : QObject(parent), ds_(ds)
{
    forms::enterEditing(this); // a save stores what its boxes hold (commitEdits)
    connect(ds, &Dataset::currentChanged, this, &FieldBinder::refresh);
    connect(ds, &Dataset::rowsReset, this, &FieldBinder::refresh);
    // A change to the shown row shows again the fields it may have changed (a value set names
    // its field, a rule's the fields it sets, an undone edit any), not every control. It keeps
    // what the user is typing into a field whose validator does not accept it yet ("-",
    // "2026-0"): the save refuses it with the field's own message instead of losing it. Another
    // row shows its own values.
    connect(ds, &Dataset::rowChanged, this, [this](int row) {
        if (!ds_ || row != ds_->recNo())
            return;
        for (const auto &b : bindings_)
            if (ds_->toldChangeOf(ds_->fieldIndex(b.field)))
                if (auto *e = qobject_cast<QLineEdit *>(b.widget.data()); !e || e->hasAcceptableInput())
                    show(b);
    });
}

void FieldBinder::bind(QWidget *w, const QString &field, const QString &caption)
{
    bindings_.push_back({w, field, caption});
    if (auto *e = qobject_cast<QLineEdit *>(w))
        connect(e, &QLineEdit::editingFinished, this, [this, e] { store(e); });
    else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->property(kKeyedComboProperty).toBool())
            connect(c, &QComboBox::currentIndexChanged, this, [this, c] { store(c); });
        else
            connect(c, &QComboBox::currentTextChanged, this, [this, c] { store(c); });
    } else if (auto *b = qobject_cast<QCheckBox *>(w))
        connect(b, &QCheckBox::toggled, this, [this, b] { store(b); });
    else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
        useDateFormat(d);
        connect(d, &QDateTimeEdit::editingFinished, this, [this, d] { store(d); });
    }
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        connect(s, &QSpinBox::editingFinished, this, [this, s] { store(s); });
    else if (auto *s2 = qobject_cast<QDoubleSpinBox *>(w))
        connect(s2, &QDoubleSpinBox::editingFinished, this, [this, s2] { store(s2); });
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        connect(t, &QTextEdit::textChanged, this, [this, t] { store(t); });
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        connect(p, &QPlainTextEdit::textChanged, this, [this, p] { store(p); });
    show(bindings_.back());
}

void FieldBinder::setReadOnly(bool ro)
{
    readOnly_ = ro;
    for (const auto &b : bindings_) {
        if (!b.widget)
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(b.widget)) e->setReadOnly(ro);
        else if (auto *t = qobject_cast<QTextEdit *>(b.widget)) t->setReadOnly(ro);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(b.widget)) p->setReadOnly(ro);
        else if (auto *s = qobject_cast<QAbstractSpinBox *>(b.widget)) s->setReadOnly(ro);
        else b.widget->setEnabled(!ro);
    }
}

void FieldBinder::commitEdits()
{
    for (const auto &b : bindings_)
        if (auto *e = qobject_cast<QLineEdit *>(b.widget.data()); e && e->isModified()) {
            store(e);
            e->setModified(false);
        }
}

void FieldBinder::refresh()
{
    for (const auto &b : bindings_)
        show(b);
}

void FieldBinder::show(const Binding &b)
{
    if (!b.widget || !ds_)
        return;
    refreshing_ = true;
    const QVariant v = ds_->value(b.field);
    const int fi = ds_->fieldIndex(b.field);
    const QString fmt = fi >= 0 ? ds_->fieldDef(fi).displayFormat : QString();
    QWidget *w = b.widget;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // A text already shown is left alone: setting it again lays the text out anew.
        const QString text = formatValue(v, fmt).remove(fmt.contains(QLatin1Char(',')) ? QStringLiteral(",") : QString());
        if (e->text() != text)
            e->setText(text);
    }
    else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->property(kKeyedComboProperty).toBool())
            c->setCurrentIndex(v.isNull() ? -1 : c->findData(v.toString().trimmed(), Qt::UserRole, Qt::MatchFixedString));
        else if (c->isEditable()) {
            // As with a line edit: the same text is not laid out again.
            if (c->currentText() != v.toString())
                c->setCurrentText(v.toString());
        }
        else
            c->setCurrentIndex(c->findText(v.toString().trimmed()));
    }
    else if (auto *ch = qobject_cast<QCheckBox *>(w)) ch->setChecked(v.toBool());
    else if (auto *d = qobject_cast<QDateEdit *>(w)) {
        const QDate date = v.toDate().isValid() ? v.toDate() : v.toDateTime().date();
        // A date edit with a special value text shows an empty field as its minimum date.
        d->setDate(date.isValid() || d->specialValueText().isEmpty() ? date : d->minimumDate());
    }
    else if (auto *dt = qobject_cast<QDateTimeEdit *>(w)) dt->setDateTime(v.toDateTime());
    else if (auto *s = qobject_cast<QSpinBox *>(w)) s->setValue(v.toInt());
    else if (auto *s2 = qobject_cast<QDoubleSpinBox *>(w)) s2->setValue(v.toDouble());
    else if (auto *t = qobject_cast<QTextEdit *>(w)) { if (t->toPlainText() != v.toString()) t->setPlainText(v.toString()); }
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) { if (p->toPlainText() != v.toString()) p->setPlainText(v.toString()); }
    refreshing_ = false;
}

void FieldBinder::store(QWidget *w)
{
    if (refreshing_ || readOnly_ || !ds_ || !ds_->isOpen() || ds_->isEmpty())
        return;
    for (const auto &b : bindings_) {
        if (b.widget != w)
            continue;
        QVariant v;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!e->hasAcceptableInput())
                return; // a validator refuses the text: the field keeps its value
            v = e->text();
        }
        else if (auto *c = qobject_cast<QComboBox *>(w))
            v = c->property(kKeyedComboProperty).toBool() ? c->currentData() : QVariant(c->currentText());
        else if (auto *ch = qobject_cast<QCheckBox *>(w)) v = ch->isChecked();
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            v = !d->specialValueText().isEmpty() && d->date() == d->minimumDate() ? QVariant() : QVariant(d->date());
        else if (auto *dt = qobject_cast<QDateTimeEdit *>(w)) v = dt->dateTime();
        else if (auto *s = qobject_cast<QSpinBox *>(w)) v = s->value();
        else if (auto *s2 = qobject_cast<QDoubleSpinBox *>(w)) v = s2->value();
        else if (auto *t = qobject_cast<QTextEdit *>(w)) v = t->toPlainText();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) v = p->toPlainText();
        // Unchanged text (focus passing through) starts no rules.
        const QVariant cur = ds_->value(b.field);
        if (cur.toString() == v.toString() && cur.isValid() == !v.toString().isEmpty())
            return;
        if (!ds_->setValue(b.field, v) && ds_->lastError().cause == QStringLiteral("out of range")) {
            // A figure outside its range: say why, show the value kept and leave the cursor in
            // the box. (Text that is no figure is kept off by the box's validator, or answered
            // by the window's own check.)
            QString why = ds_->lastError().message;
            if (const int f = ds_->fieldIndex(b.field); !b.caption.isEmpty() && f >= 0 && ds_->fieldDef(f).caption.isEmpty())
                why.replace(QStringLiteral("“%1”").arg(ds_->fieldDef(f).name), QStringLiteral("“%1”").arg(b.caption));
            show(b);
            showMessage(w->window(), w->window()->windowTitle(), why);
            w->setFocus();
        }
        return;
    }
}

} // namespace kv

#include "moc_fieldbinder.cpp"
