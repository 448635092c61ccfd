/*
 * Carries a picked row from a picker into a dataset's current row or a text control, and keeps the
 * table of pickers by name. openPicker hands the caller's target to the registered opener; a
 * choice passed to deliverPick then goes through the target's checks to its pick. Both target
 * kinds here merge text with joinPicked.
 */
#include "forms/picktarget.h"

#include "data/engine/dataset.h"
#include "forms/commands.h"
#include "forms/messages.h"

#include <QHash>

#include <QLineEdit>
#include <QPlainTextEdit>

namespace kv::forms {

bool deliverPick(const PickTargetPtr &target, const PickRow &row, QString *message)
{
    // Cleared first, so a dead target returns false with an empty text, not one left from an
    // earlier call.
    if (message)
        message->clear();
    if (!target || !target->alive())
        return false;
    if (const auto refused = target->refusal()) {
        if (message)
            *message = *refused;
        return false;
    }
    return target->pick(row, message);
}

QString joinPicked(const QString &existing, const QString &picked, JoinMode mode)
{
    // Blank text counts as empty: "  " and "A" give "A", without a leading separator. In Replace
    // mode an empty pick clears the text.
    if (mode == JoinMode::Replace || existing.trimmed().isEmpty())
        return picked;
    if (picked.isEmpty())
        return existing;
    if (mode == JoinMode::AppendComma) {
        // Trailing spaces go before the comma test, so "a, " and "b" give "a,b", not "a, ,b".
        QString base = existing;
        while (base.endsWith(QLatin1Char(' ')))
            base.chop(1);
        return base.endsWith(QLatin1Char(',')) ? base + picked : base + QLatin1Char(',') + picked;
    }
    return existing.endsWith(QLatin1Char('\n')) ? existing + picked : existing + QLatin1Char('\n') + picked;
}

FieldPickTarget::FieldPickTarget(Dataset *ds, QList<Mapping> mappings)
    : ds_(ds), mappings_(std::move(mappings))
{
}

Dataset *FieldPickTarget::dataset() const { return ds_; }

bool FieldPickTarget::alive() const { return ds_ && ds_->isOpen(); }

bool FieldPickTarget::pick(const PickRow &row, QString *message)
{
    // Checked again here because pick can be called without deliverPick.
    if (!alive() || ds_->recNo() < 0) {
        if (message)
            *message = QStringLiteral("没有可以写入的当前记录。");
        return false;
    }
    // Mappings run in order and read the field afresh, so a later append sees what earlier ones
    // wrote.
    for (const Mapping &m : mappings_) {
        const QVariant v = row.value(m.column);
        if (m.mode == JoinMode::Replace)
            ds_->setValue(m.field, v);
        else
            ds_->setValue(m.field, joinPicked(ds_->value(m.field).toString(), v.toString(), m.mode));
    }
    return true;
}

TextPickTarget::TextPickTarget(QLineEdit *edit, const QString &column, JoinMode mode)
    : line_(edit), column_(column), mode_(mode)
{
}

TextPickTarget::TextPickTarget(QPlainTextEdit *edit, const QString &column, JoinMode mode)
    : plain_(edit), column_(column), mode_(mode)
{
}

bool TextPickTarget::alive() const { return line_ || plain_; }

bool TextPickTarget::pick(const PickRow &row, QString *message)
{
    // A column missing from the row gives "", which empties the control in Replace mode.
    const QString picked = row.value(column_).toString();
    if (line_) {
        line_->setText(joinPicked(line_->text(), picked, mode_));
        return true;
    }
    if (plain_) {
        plain_->setPlainText(joinPicked(plain_->toPlainText(), picked, mode_));
        return true;
    }
    return false;
}

static QHash<QString, PickerOpener> &pickers()
{
    // Built on first use, so registration during static initialisation works in any order.
    static QHash<QString, PickerOpener> p;
    return p;
}

void registerPicker(const QString &name, PickerOpener opener)
{
    if (opener)
        pickers().insert(name, std::move(opener));
    else
        pickers().remove(name);
}

bool hasPicker(const QString &name) { return pickers().contains(name); }

bool openPicker(const QString &name, QWidget *parent, PickTargetPtr target, const QVariantMap &options)
{
    const auto it = pickers().constFind(name);
    if (it == pickers().constEnd() || !*it) {
        showMessage(parent, QStringLiteral("提示"), commandMissingText());
        return false;
    }
    // Copied so that the opener can change the table while it runs without destroying the function
    // being called.
    const PickerOpener open = *it;
    open(parent, std::move(target), options);
    return true;
}

} // namespace kv::forms
