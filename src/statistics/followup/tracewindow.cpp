/*
 * Edits a quotation's note in a modal dialog whose closing is also its saving. edit reads the note
 * and checks the rights before showing anything, and the dialog then writes through writeTraceNote
 * from done. The caller learns from written whether anything reached the database.
 */
#include "statistics/followup/tracewindow.h"

#include "forms/messages.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::statistics {

TfrmTrace::TfrmTrace(const Db &db, const TraceNote &note, const ItemRights &rights, QWidget *parent)
    : QDialog(parent), db_(db), note_(note), rights_(rights)
{
    setObjectName(QStringLiteral("frmTrace"));
    setWindowTitle(QStringLiteral("编辑跟进中说明"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    noteEdit = new QLineEdit(note.note, this);
    noteEdit->setObjectName(QStringLiteral("Edit1"));
    noteEdit->setAccessibleName(QStringLiteral("跟进中说明"));
    noteEdit->setMinimumWidth(420);
    form->addRow(QStringLiteral("跟进中说明"), noteEdit);
    v->addLayout(form);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setDefault(true);
    v->addWidget(okButton, 0, Qt::AlignRight);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

// QDialog sends the button, Escape and the title bar's close through done, so saving here covers
// them all. Returning without QDialog::done keeps the dialog open with the typed text.
void TfrmTrace::done(int result)
{
    QString message;
    bool written = false;
    if (!writeTraceNote(db_, note_, noteEdit->text(), rights_, &message, &written)) {
        showMessage(this, windowTitle(), message);
        return;
    }
    // Accumulates, so a later pass that finds nothing changed cannot erase an earlier write.
    written_ = written_ || written;
    // The stored copy follows the write, so another pass through done compares with what the
    // database now holds.
    if (written)
        note_.note = noteEdit->text();
    QDialog::done(result);
}

bool TfrmTrace::edit(const Db &db, const QString &pricelistId, const ItemRights &rights, QWidget *parent)
{
    const QString title = QStringLiteral("编辑跟进中说明");
    QString message;
    const auto note = readTraceNote(db, pricelistId, &message);
    if (!note) {
        showMessage(parent, title, message);
        return false;
    }
    if (const auto refusal = traceNoteRefusal(*note, rights)) {
        showMessage(parent, title, *refusal);
        return false;
    }
    TfrmTrace dlg(db, *note, rights, parent);
    dlg.exec();
    return dlg.written();
}

} // namespace kv::statistics

#include "moc_tracewindow.cpp"
