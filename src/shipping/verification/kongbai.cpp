/*
 * Takes a number range and a day from the user and registers a blank form for each number of the
 * range, then has the calling list read again. The dialog itself only reads the input and reports
 * the outcome; the check for duplicates and the writing happen in the data layer.
 */
#include "shipping/verification/kongbai.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/verificationforms.h"
#include "forms/messages.h"
#include "forms/progress.h"
#include "lists/recordcommands.h"
#include "shipping/verification/verificationwidgets.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {
const QString kTitle = QStringLiteral("操作提示");
}

TfrmKongbai::TfrmKongbai(const Db &db, ProgressSink *progress, QWidget *parent) : QDialog(parent), db_(db), progress_(progress)
{
    setObjectName(QStringLiteral("frmKongbai"));
    setWindowTitle(QStringLiteral("空白领单登记"));
    setModal(true);
    auto *form = new QFormLayout;
    vwidgets::addRangeRows(form, startEdit, endEdit);
    dateEdit = vwidgets::dateEdit(QDate::currentDate());
    dateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    vwidgets::addRow(form, QStringLiteral("领单日期"), dateEdit);
    registerButton = new QPushButton(QStringLiteral("登记"));
    registerButton->setObjectName(QStringLiteral("Button1"));
    cancelButton = new QPushButton(QStringLiteral("取消"));
    cancelButton->setObjectName(QStringLiteral("Button2"));
    vwidgets::layOutDialog(this, form, registerButton, cancelButton, [this] { return registerForms(); }, {startEdit, endEdit, dateEdit});
}

bool TfrmKongbai::registerForms()
{
    const auto range = vwidgets::typedRange(this, startEdit, endEdit);
    if (!range)
        return false;
    verification::Registered result;
    DbError err;
    // A failure has three outcomes: a number already registered is named, a cancelled run stays
    // silent, and the rest shows the database error with its cause on a second line if there is
    // one. The dialog stays open with the focus on the start number, so the range can be
    // corrected.
    if (!verification::registerBlankForms(db_, *range, dateEdit->date(), &result, &err, progress_)) {
        if (!result.duplicate.isEmpty())
            showMessage(this, kTitle, QStringLiteral("号码重复!\n%1 已经登记，这一段号码都没有登记。").arg(result.duplicate));
        else if (!result.cancelled)
            showMessage(this, kTitle, err.message + (err.cause.isEmpty() ? QString() : QLatin1Char('\n') + err.cause));
        startEdit->setFocus();
        return false;
    }
    // The dialog is hidden first, so the message belongs to the parent window, which is still
    // visible.
    hide();
    showMessage(parentWidget(), kTitle, QStringLiteral("登记完毕"));
    return true;
}

void TfrmKongbai::run(const lists::RecordRequest &r)
{
    if (!dtmdlDocument)
        return;
    {
        // The block ends the dialog's life before the list is read again.
        TfrmKongbai dlg(dtmdlDocument->connection(), frmProgress, r.parent);
        dlg.exec();
    }
    // The result of the dialog is not looked at, so the list is read again after a cancel too.
    if (r.list && r.list->isOpen())
        r.list->requery();
}

} // namespace kv::shipping

#include "moc_kongbai.cpp"
