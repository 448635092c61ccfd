/*
 * Lets the user pick two persons and copies the rights of the first onto the second. Both lists
 * are filled once, when the dialog is built, and each entry carries its person_id as data; the
 * copy works with these ids and the names are only for display. A click checks the pair, asks for
 * confirmation and then hands the write to the users functions, and each of these steps can end
 * the run. The dialog stays open after a copy, so another can follow.
 */
#include "shell/copypermit.h"

#include "forms/messages.h"
#include "shell/userlogic.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

TfrmCopyPermit::TfrmCopyPermit(const Db &db, QWidget *parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("TfrmCopyPermit"));
    setWindowTitle(QStringLiteral("复制权限"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    sourceBox = new QComboBox(this);
    targetBox = new QComboBox(this);
    sourceBox->setObjectName(QStringLiteral("DBLookupComboBox1"));
    targetBox->setObjectName(QStringLiteral("DBLookupComboBox2"));
    sourceBox->setAccessibleName(QStringLiteral("把该业务员的权限"));
    targetBox->setAccessibleName(QStringLiteral("复制给"));
    for (QComboBox *box : {sourceBox, targetBox}) {
        box->setMinimumContentsLength(10);
        box->setPlaceholderText(QStringLiteral("请选择"));
        // If the query fails, the box stays empty and the dialog still opens.
        if (auto q = db_.exec(QStringLiteral("SELECT name, person_id FROM person ORDER BY person_id")))
            while (q->next())
                box->addItem(q->value(0).toString().trimmed(), q->value(1).toString().trimmed());
        box->setCurrentIndex(-1); // no person is taken by default
    }
    auto *from = new QLabel(QStringLiteral("把该业务员的权限"), this);
    auto *to = new QLabel(QStringLiteral("复制给"), this);
    from->setBuddy(sourceBox);
    to->setBuddy(targetBox);
    row->addWidget(from);
    row->addWidget(sourceBox);
    row->addWidget(to);
    row->addWidget(targetBox);
    lay->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    copyButton = new QPushButton(QStringLiteral("复制"), this);
    // An auto-default button in a QDialog can be pressed by Enter from another field.
    copyButton->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    buttons->addWidget(copyButton);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(copyButton, &QPushButton::clicked, this, &TfrmCopyPermit::Button1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmCopyPermit::choose(QComboBox *box, const QString &personId)
{
    // An unknown id gives -1, which clears the box instead of leaving the former person chosen.
    const int i = box->findData(personId);
    box->setCurrentIndex(i);
    return i >= 0;
}

bool TfrmCopyPermit::Button1Click()
{
    // An unchosen box yields an empty id, which copyRefusal is left to judge.
    const QString source = sourceBox->currentIndex() >= 0 ? sourceBox->currentData().toString() : QString();
    const QString target = targetBox->currentIndex() >= 0 ? targetBox->currentData().toString() : QString();
    const QString refusal = users::copyRefusal(db_, source, target);
    if (!refusal.isEmpty()) {
        showMessage(this, QStringLiteral("操作提示"), refusal);
        return false;
    }
    // The target's name fills both places of %2, so the question names the person whose rights are
    // replaced.
    if (!askYesNo(this, QStringLiteral("操作提示"),
                  QStringLiteral("把 %1 的权限复制给 %2 吗？%2 原有的权限将被替换。").arg(sourceBox->currentText(), targetBox->currentText())))
        return false;
    DbError err;
    if (!users::copyRights(db_, source, target, nullptr, &err)) {
        showMessage(this, QStringLiteral("操作提示"), err.message + QLatin1Char('\n') + err.cause);
        return false;
    }
    showMessage(this, QStringLiteral("操作提示"), QStringLiteral("复制完成."));
    return true;
}

} // namespace kv

#include "moc_copypermit.cpp"
