/*
 * Shows the size names of one contract line as two rows of thirteen edits, a series name and
 * twelve sizes each, bound to the dataset that LineSideRows supplies. The constructor first finds
 * or makes the line's row, then binds the edits to it, so the order of these steps matters.
 * Accepting ends the pending edit and posts the row to the dataset, without saving to the database
 * here.
 */
#include "contracts/order/sizeset.h"

#include "forms/dosmove.h"
#include "forms/fieldbinder.h"
#include "forms/messages.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::contracts {

TfrmSizeSet::TfrmSizeSet(LineSideRows *sides, const LineRef &line, bool readOnly, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSizeSet"));
    setWindowTitle(QStringLiteral("尺码设置"));
    sizes_ = sides->sizes();
    DbError err;
    if (readOnly)
        sides->hasSizes(line.id); // shows the line's row, makes none
    else if (!sides->ensureSizes(line, &err))
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);

    auto *v = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("尺码系列"), this), 0, 0);
    for (int n = 1; n <= 12; ++n) {
        auto *head = new QLabel(QStringLiteral("尺码%1").arg(n), this);
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, n);
    }
    binder_ = new FieldBinder(sizes_, this);
    const QStringList series{QStringLiteral("第一系列"), QStringLiteral("第二系列")};
    for (int s = 0; s < 2; ++s) {
        for (int n = 0; n <= 12; ++n) {
            // Column 0 holds the series name. For n=3 the first series gives S3 and the second s15
            // (3 + 12).
            const QString field = n == 0 ? QStringLiteral("sizename%1").arg(s + 1)
                                         : (s == 0 ? QStringLiteral("S%1").arg(n) : QStringLiteral("s%1").arg(n + 12));
            auto *e = new QLineEdit(this);
            e->setObjectName(field);
            e->setMaxLength(n == 0 ? 10 : 6);
            e->setMinimumWidth(n == 0 ? 70 : 48);
            e->setAccessibleName(n == 0 ? series.at(s) + QStringLiteral("名称") : series.at(s) + QStringLiteral("尺码%1").arg(n));
            grid->addWidget(e, s + 1, n);
            binder_->bind(e, field);
            edits_ << e;
        }
    }
    // Without a row, as when making it failed or a read-only line has none, there is nothing to
    // type into, so the edits are locked too.
    binder_->setReadOnly(readOnly || sizes_->isEmpty());
    v->addLayout(grid);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addWidget(buttons);
    DosMove::install(this);
}

// The object name set in the constructor is the field name, and the comparison is case-sensitive:
// "S1" is found, "s1" is not. An unknown name gives null.
QLineEdit *TfrmSizeSet::edit(const QString &field) const
{
    for (QLineEdit *e : edits_)
        if (e->objectName() == field)
            return e;
    return nullptr;
}

void TfrmSizeSet::accept()
{
    // The typed names stay in the row; the opener's save writes them.
    for (QLineEdit *e : edits_)
        if (e->hasFocus())
            e->clearFocus();
    // Runs after the focus is cleared, so that text still being typed reaches the row first. A
    // dataset in any other state has no pending change to post.
    if (sizes_->state() == DsState::Edit || sizes_->state() == DsState::Insert)
        sizes_->post();
    QDialog::accept();
}

} // namespace kv::contracts

#include "moc_sizeset.cpp"
