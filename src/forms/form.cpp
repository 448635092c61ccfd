/*
 * Turns declared field lists into laid-out, labelled and bound controls, and keeps them in step
 * with the dataset's current row. build() makes each control, places it in the grid, records it in
 * built_ and byField_, then binds it; the later calls by field name or over the whole form work
 * from those two records. Values pass through the binder, except that a search control binds
 * itself to the dataset. Fixed combo lists are completed with the stored value before the binder
 * shows a row, and lookup lists are refilled from their own dataset. Read-only state, sight,
 * captions and measure units are applied to controls that already exist, so build() comes first.
 */
#include "forms/form.h"

#include "data/engine/dataset.h"
#include "forms/numberedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QtMath>

#include <algorithm>

namespace kv::forms {

namespace {

// Accepts a whole date yyyy-MM-dd or nothing; anything in between is still being typed.
class DateValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Blanks around the date are ignored for the test only; the text in the box is left as typed.
    State validate(QString &input, int &) const override
    {
        const QString t = input.trimmed();
        if (t.isEmpty())
            return Acceptable;
        // Every part may be short or absent, so "2024", "2024-" and "2024-1" can be typed on,
        // while "2024/1" or a letter is refused at the keystroke.
        static const QRegularExpression partial(QStringLiteral("^\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?$"));
        if (!partial.match(t).hasMatch())
            return Invalid;
        // The pattern checks only the shape: "2024-02-30" matches it but is no date, so it stays
        // Intermediate and is not accepted.
        return QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid() ? Acceptable : Intermediate;
    }
};

// Marks a line edit whose text its validator does not accept yet, so that a value that was
// not taken is visible before the focus leaves.
void markUnaccepted(QLineEdit *e)
{
    // The edit is also the context object, so the connection ends with it. textChanged fires for
    // text set by the program as well as for typing, so a stored value the validator refuses is
    // marked too.
    QObject::connect(e, &QLineEdit::textChanged, e, [e] {
        e->setStyleSheet(e->hasAcceptableInput() ? QString() : QStringLiteral("QLineEdit { background: #ffe0e0; }"));
    });
}

// The combo box of a lookup list. It is sized as QComboBox::AdjustToMinimumContentsLengthWithIcon
// sizes one (a list of thousands of partners is not measured item by item for the box's
// width), without setting that policy: setting it makes the popup at once, and a window of
// many lookups would make every popup while it opens. The popup is made when it first shows.
class LookupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    QSize sizeHint() const override { return contentsLengthHint(); }
    QSize minimumSizeHint() const override { return contentsLengthHint(); }

private:
    // The minimum contents length in "X"s with room for an icon, the height of a line or an
    // icon, and what the style adds.
    QSize contentsLengthHint() const
    {
        // With 8 characters, an "X" 8 pixels wide and a 16 pixel icon, the text area is 8 * 8 + 16
        // + 4 = 84 pixels wide. The height is the larger of the line (at least 14) and the icon,
        // plus 2. The style then adds its frame and arrow.
        const QFontMetrics &fm = fontMetrics();
        const QSize icon = iconSize();
        const QSize text(minimumContentsLength() * fm.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4,
                         std::max(std::max(qCeil(QFontMetricsF(fm).height()), 14) + 2, icon.height() + 2));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, this);
    }
};

// 0x2e80 is where the CJK blocks begin; Latin, Greek and Cyrillic letters lie below it. Full-width
// punctuation such as U+FF1A lies above and counts as well.
bool hasCjk(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x2e80)
            return true;
    return false;
}

} // namespace

QString Form::accessibleCaption(const QString &caption)
{
    // The mnemonic mark goes first. Blanks are dropped entirely only in a caption with CJK
    // characters, where they merely align; elsewhere they separate words, and simplified() just
    // reduces runs of them to one.
    QString c = caption;
    c.remove(QLatin1Char('&'));
    if (hasCjk(c))
        c.remove(QLatin1Char(' '));
    c = c.simplified();
    // Both the ASCII and the full-width colon are cut, however many end the caption.
    while (c.endsWith(QLatin1Char(':')) || c.endsWith(QChar(0xff1a)))
        c.chop(1);
    return c;
}

Form::Form(Dataset *ds, QObject *parent) : QObject(parent), ds_(ds)
{
    // Fixed lists learn a stored value they do not hold before the binder shows the row.
    connect(ds, &Dataset::currentChanged, this, &Form::keepFixedItems);
    connect(ds, &Dataset::rowsReset, this, &Form::keepFixedItems);
    // Qt calls slots in the order they were connected, so the binder has to be made after the two
    // connections above; otherwise it could show a row before the combo has an item for its value.
    binder_ = new FieldBinder(ds, this);
}

QWidget *Form::makeControl(const FieldSpec &spec, QWidget *parent)
{
    // An unknown field or a dataset already destroyed gives width 0, and the text box then keeps
    // the default length limit of QLineEdit.
    const int fi = ds_ ? ds_->fieldIndex(spec.field) : -1;
    const int width = fi >= 0 ? ds_->fieldDef(fi).size : 0;
    switch (spec.control) {
    case Control::Memo: {
        auto *m = new QPlainTextEdit(parent);
        // Without this, Tab would type a tab character into the memo and the Tab chain would stop
        // there.
        m->setTabChangesFocus(true);
        m->setMinimumHeight(48);
        return m;
    }
    case Control::Combo:
    case Control::EditableCombo: {
        auto *c = new QComboBox(parent);
        c->setEditable(spec.control == Control::EditableCombo);
        c->addItems(spec.items);
        return c;
    }
    case Control::Lookup: {
        auto *c = new LookupCombo(parent);
        c->setProperty(kKeyedComboProperty, true);
        c->setMinimumContentsLength(8);
        return c;
    }
    case Control::Search:
        return new LookupSearch(spec.search, parent);
    case Control::Check:
        // The box carries its caption itself, which is why build() gives it no separate label.
        return new QCheckBox(spec.caption, parent);
    case Control::Date: {
        auto *e = new QLineEdit(parent);
        e->setValidator(new DateValidator(e));
        e->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
        e->setMaxLength(10);
        markUnaccepted(e);
        return e;
    }
    case Control::Number:
    case Control::Integer: {
        QLineEdit *e = newNumberEdit(parent, spec.control == Control::Integer);
        markUnaccepted(e);
        return e;
    }
    case Control::Text:
        break;
    }
    auto *e = new QLineEdit(parent);
    if (width > 0)
        e->setMaxLength(width);
    return e;
}

QWidget *Form::build(const QList<FieldSpec> &fields, int columns, QWidget *parent)
{
    // Each label-control pair takes two grid columns: pair `col` has its label in col * 2 and its
    // control in col * 2 + 1.
    auto *host = new QWidget(parent);
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    columns = std::max(1, columns);
    int row = 0, col = 0; // col counts label-control pairs
    // The chain goes on from the controls built before when they already sit in the same
    // window; a page not yet placed in the window starts its own.
    QWidget *previous = controls().isEmpty() ? nullptr : controls().constLast();
    if (previous && previous->window() != host->window())
        previous = nullptr;
    for (const FieldSpec &spec : fields) {
        Built b;
        b.spec = spec;
        QWidget *control = makeControl(spec, host);
        control->setObjectName(spec.objectName.isEmpty() ? spec.field : spec.objectName);
        control->setAccessibleName(accessibleCaption(spec.caption));
        if (!spec.toolTip.isEmpty())
            control->setToolTip(spec.toolTip);
        b.control = control;

        // A span wider than the grid is cut to it: 3 in a form of 2 columns becomes 2, so it fits
        // once a new row is begun.
        const int span = std::min(std::max(1, spec.span), columns);
        // With 2 columns, a field of span 2 met at col 1 gives 1 + 2 > 2 and starts the next row,
        // leaving the rest of this one empty.
        if (col + span > columns) {
            ++row;
            col = 0;
        }
        QWidget *cell = control;
        auto *search = qobject_cast<LookupSearch *>(control);
        // Anything that sits beside the control needs a shared cell with a horizontal layout. The
        // casts to QHBoxLayout for the button and the unit below rely on this condition covering
        // both cases.
        if (!spec.button.isEmpty() || search || spec.unit != Measure::None) {
            cell = new QWidget(host);
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            control->setParent(cell);
            h->addWidget(control, 1);
            if (search) { // the chosen row's name beside its key
                search->nameLabel()->setParent(cell);
                h->addWidget(search->nameLabel(), 1);
            }
        }
        if (!spec.button.isEmpty()) {
            auto *h = static_cast<QHBoxLayout *>(cell->layout());
            auto *btn = new QToolButton(cell);
            btn->setText(spec.button);
            btn->setObjectName(spec.buttonObjectName);
            btn->setAccessibleName(accessibleCaption(spec.caption) + QLatin1Char(' ') + spec.button);
            btn->setToolTip(accessibleCaption(spec.caption));
            if (spec.onButton)
                connect(btn, &QToolButton::clicked, this, [fn = spec.onButton] { fn(); });
            h->addWidget(btn, 0, Qt::AlignTop);
            b.button = btn;
        }
        if (spec.unit != Measure::None) { // its text follows the measure system
            auto *unit = new QLabel(cell);
            unit->setMinimumWidth(36);
            static_cast<QHBoxLayout *>(cell->layout())->addWidget(unit);
            b.unit = unit;
        }
        if (spec.control == Control::Check) {
            // The label's column stays empty, so boxes line up with the other controls. A span of
            // 2 covers span * 2 - 1 = 3 grid columns: its own control column and the next pair.
            grid->addWidget(cell, row, col * 2 + 1, 1, span * 2 - 1);
        } else {
            auto *label = new QLabel(spec.caption, host);
            label->setBuddy(control);
            label->setAlignment(Qt::AlignRight | (spec.control == Control::Memo ? Qt::AlignTop : Qt::AlignVCenter));
            grid->addWidget(label, row, col * 2);
            grid->addWidget(cell, row, col * 2 + 1, 1, span * 2 - 1);
            b.label = label;
        }
        col += span;
        if (col >= columns) {
            ++row;
            col = 0;
        }
        if (spec.onClick) {
            control->setCursor(Qt::PointingHandCursor);
            control->installEventFilter(this);
        }
        if (spec.onDoubleClick) {
            // Installing the same filter a second time only moves it to the front, so a field with
            // both handlers still gets each event once.
            control->installEventFilter(this);
            // Mouse events over a memo go to its viewport rather than to the scroll area itself,
            // so the viewport is watched as well.
            if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
                area->viewport()->installEventFilter(this);
        }
        if (spec.control == Control::Lookup)
            control->setProperty("kvLookupIndex", int(built_.size()));
        // The index is the size before push_back, so these two lines keep their order. If a field
        // is declared twice, its name leads to the later control, while loops over built_ still
        // reach both.
        byField_.insert(spec.field.toLower(), int(built_.size()));
        built_.push_back(b);
        // Finds the control through byField_ and built_, so it can run only after the field is
        // recorded.
        if (spec.control == Control::Lookup)
            reloadLookup(spec.field);
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
        if (b.button) {
            QWidget::setTabOrder(control, b.button);
            previous = b.button;
        }
        // Walks built_, so it follows push_back, and it precedes the binding so that a stored
        // value outside the fixed list already has its item.
        keepFixedItems();
        if (search)
            search->bind(ds_, spec.field);
        else
            binder_->bind(control, spec.field, spec.caption);
        // A piece built after setReadOnly(true) takes up the form's present state here.
        applyReadOnly(built_.back());
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    // The empty row below the last field takes the spare height and keeps the fields together at
    // the top.
    grid->setRowStretch(row + 1, 1);
    return host;
}

// Field names are matched without regard to case. The result is also null when the control was
// built but has since been destroyed, since built_ does not own it.
QWidget *Form::control(const QString &field) const
{
    const auto it = byField_.constFind(field.toLower());
    return it == byField_.constEnd() ? nullptr : built_[size_t(*it)].control.data();
}

QLabel *Form::label(const QString &field) const
{
    const auto it = byField_.constFind(field.toLower());
    return it == byField_.constEnd() ? nullptr : built_[size_t(*it)].label.data();
}

QAbstractButton *Form::button(const QString &field) const
{
    const auto it = byField_.constFind(field.toLower());
    return it == byField_.constEnd() ? nullptr : built_[size_t(*it)].button.data();
}

void Form::setFieldVisible(const QString &field, bool visible)
{
    const auto it = byField_.constFind(field.toLower());
    if (it == byField_.constEnd())
        return;
    const Built &b = built_[size_t(*it)];
    for (QWidget *w : {static_cast<QWidget *>(b.control), static_cast<QWidget *>(b.label), static_cast<QWidget *>(b.button),
                       static_cast<QWidget *>(b.unit)})
        if (w)
            w->setVisible(visible);
}

void Form::followMeasure(Dataset *source, const QString &field, MeasureRule rule)
{
    // The follower is a child of the form, so it ends with it and the captured `this` stays valid.
    // It walks built_ each time captions arrive, so fields built later join at the next change.
    new MeasureFollower(source, field, std::move(rule), [this](const std::optional<MeasureCaptions> &captions) {
        if (!captions)
            return;
        for (const Built &b : built_) {
            if (!b.unit)
                continue;
            b.unit->setText(captions->of(b.spec.unit));
            if (b.control)
                b.control->setAccessibleDescription(b.unit->text());
        }
    }, this);
}

QString Form::unitCaption(const QString &field) const
{
    const auto it = byField_.constFind(field.toLower());
    return it == byField_.constEnd() || !built_[size_t(*it)].unit ? QString() : built_[size_t(*it)].unit->text();
}

void Form::applySight(Sight held)
{
    // Fields without needs are skipped, so one hidden by setFieldVisible() stays hidden. A field
    // needing Prices | Purchase (0x03) is hidden from someone holding only Prices (0x01) and shown
    // to someone holding 0x07.
    for (const Built &b : built_)
        if (b.spec.seenWith)
            setFieldVisible(b.spec.field, sees(held, b.spec.seenWith));
}

void Form::applyCaptions(const QHash<QString, QString> &captions)
{
    for (const Built &b : built_) {
        // The key must be spelled exactly as the declared field, case included, unlike the lookups
        // through byField_.
        const QString caption = captions.value(b.spec.field, b.spec.caption);
        if (b.label)
            b.label->setText(caption);
        if (b.control)
            b.control->setAccessibleName(accessibleCaption(caption));
    }
}

QList<QWidget *> Form::controls() const
{
    QList<QWidget *> out;
    for (const Built &b : built_)
        if (b.control)
            out << b.control;
    return out;
}

void Form::applyReadOnly(Built &b)
{
    // A Never field yields false in both parts and stays editable whatever the form's state.
    const bool ro = b.spec.readOnly == Always || (b.spec.readOnly == Switched && readOnly_);
    QWidget *w = b.control;
    // Text boxes become read-only rather than disabled, so their text can still be selected and
    // copied; the other controls are disabled.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(ro);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setReadOnly(ro);
    else if (w)
        w->setEnabled(!ro);
    if (b.button)
        // A box never typed into can still have a working button (a picker): the button
        // follows the form's state, not the box's.
        b.button->setEnabled(!(b.spec.buttonFollowsReadOnly && readOnly_));
}

void Form::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    for (Built &b : built_)
        applyReadOnly(b);
}

void Form::refresh()
{
    // As in build(), the fixed lists are completed before the binder looks for the row's value in
    // them.
    keepFixedItems();
    binder_->refresh();
}

void Form::reloadLookup(const QString &field)
{
    const auto it = byField_.constFind(field.toLower());
    if (it == byField_.constEnd())
        return;
    const Built &b = built_[size_t(*it)];
    // Meant for Lookup fields: the cast lets the other combo boxes through too, and clear() would
    // drop their declared items.
    auto *c = qobject_cast<QComboBox *>(b.control.data());
    if (!c)
        return;
    // Clearing and refilling move the current index, and a listener could take that for a choice
    // by the user. The block lasts to the end of the function, so it covers the refresh as well.
    const QSignalBlocker block(c);
    c->clear();
    Dataset *list = b.spec.list;
    if (list && list->isOpen()) {
        const int n = list->recordCount();
        const int keyIdx = list->fieldIndex(b.spec.listKey);
        const int showIdx = b.spec.listShow.isEmpty() ? -1 : list->fieldIndex(b.spec.listShow);
        // An unknown key column leaves the list empty.
        for (int r = 0; r < n && keyIdx >= 0; ++r) {
            const QString key = list->valueAt(r, keyIdx).toString().trimmed();
            const QString shown = showIdx >= 0 ? list->valueAt(r, showIdx).toString().trimmed() : QString();
            // Key "01" with name "Paris" reads "01  Paris"; an empty name, or one equal to the
            // key, leaves just "01". The item's data is the bare key in either case.
            c->addItem(shown.isEmpty() || shown == key ? key : key + QStringLiteral("  ") + shown, key);
        }
    }
    // The refill lost the selection, so the row's value is shown again, also when the list dataset
    // is closed and the box is now empty.
    binder_->refresh();
}

void Form::keepFixedItems()
{
    if (!ds_ || !ds_->isOpen())
        return;
    for (const Built &b : built_) {
        auto *c = qobject_cast<QComboBox *>(b.control.data());
        if (!c || b.spec.control != Control::Combo)
            continue;
        const QString v = ds_->str(b.spec.field);
        // The comparison is exact and case-sensitive. An added value stays in the list for the
        // rows shown later.
        if (!v.isEmpty() && c->findText(v) < 0) {
            // Adding the first item to an empty combo box selects it, which would otherwise be
            // signalled as a change.
            const QSignalBlocker block(c);
            c->addItem(v);
        }
    }
}

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    // The release is not consumed, so the control still handles the click itself. The loop goes on
    // after the handler returns, so a handler must neither build more fields into this form nor
    // delete it.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (const Built &b : built_)
            if (b.control == watched && b.spec.onClick)
                b.spec.onClick();
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The parent is compared because a double click in a memo arrives from its viewport, whose
        // parent is the control.
        for (const Built &b : built_)
            if (b.control && (b.control == watched || b.control == watched->parent()) && b.spec.onDoubleClick) {
                b.spec.onDoubleClick();
                // Consumes the event, so the control does not also act on it, for instance by
                // selecting a word.
                return true;
            }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kv::forms

#include "moc_form.cpp"
