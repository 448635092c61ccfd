/*
 * Edits the refund date and amount of one document, or imports the refunds of many documents from
 * a folder of files. Opening from a list row checks the person's rights, builds the dialog, which
 * loads the stored values, and reads the list again only if the dialog was accepted. Both save and
 * the import return true only after a successful write, and the buttons close the dialog on that
 * result alone. A cleared date cannot be held by the date edit itself, so a separate flag carries
 * it from the clear button to save.
 */
#include "shipping/verification/tuishui.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/engine/progresssink.h"
#include "data/refundimport.h"
#include "data/session.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "shipping/verification/verificationwidgets.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("操作提示");

// Holds the replacement folder picker for the whole run; empty means the system dialog is used.
std::function<QString(QWidget *, const QString &)> &folderOverride()
{
    static std::function<QString(QWidget *, const QString &)> chooser;
    return chooser;
}

QString chooseFolder(QWidget *parent, const QString &caption)
{
    if (folderOverride())
        return folderOverride()(parent, caption);
    return QFileDialog::getExistingDirectory(parent, caption, QDir::homePath());
}

// The cause goes on a second line, and no blank line is left when there is none.
QString errorText(const DbError &err)
{
    return err.message + (err.cause.isEmpty() ? QString() : QLatin1Char('\n') + err.cause);
}

// The dialog's progress bar as the import's progress; cancel is Esc on the dialog.
class BarProgress : public ProgressSink {
public:
    // Both pointers are borrowed, so the bar and the flag must outlive this object. In importFiles
    // the bar belongs to the dialog and the flag is a local declared earlier.
    BarProgress(QProgressBar *bar, const bool *stop) : bar_(bar), stop_(stop) {}
    void start(const QString &, int count) override
    {
        // A QProgressBar with the range 0 to 0 shows a busy animation. For a count of 0 the
        // maximum becomes 1, so the bar stays an ordinary empty one.
        bar_->setRange(0, std::max(1, count));
        bar_->setValue(0);
        bar_->show();
    }
    bool step(int row) override
    {
        bar_->setValue(row);
        // The import runs on the thread of the window, so pending events are handled here to let
        // the bar repaint between rows.
        QApplication::processEvents();
        return !*stop_;
    }
    // The bar stays visible here because reading the files and writing the refunds share it;
    // importFiles hides it on each way out after the reading.
    void finish() override {}

private:
    QProgressBar *bar_;
    const bool *stop_;
};

} // namespace

void TfrmTuishui::setFolderChooser(std::function<QString(QWidget *, const QString &)> chooser)
{
    folderOverride() = std::move(chooser);
}

// The invoice number is trimmed once here, and the same trimmed value is shown, looked up and used
// as the key of the update.
TfrmTuishui::TfrmTuishui(const Db &db, const QString &invoice, double expected, const verification::Actor &actor, QWidget *parent)
    : QDialog(parent), db_(db), invoice_(invoice.trimmed()), actor_(actor)
{
    setObjectName(QStringLiteral("frmTuishui"));
    setWindowTitle(QStringLiteral("输入退税金额"));
    setModal(true);
    auto *form = new QFormLayout;
    invoiceEdit = new QLineEdit(invoice_);
    invoiceEdit->setReadOnly(true);
    invoiceEdit->setObjectName(QStringLiteral("DBEdit1"));
    dateEdit = vwidgets::dateEdit(QDate::currentDate());
    dateEdit->setObjectName(QStringLiteral("DBDateEdit1"));
    clearDateButton = new QPushButton(QStringLiteral("清空"));
    clearDateButton->setAccessibleName(QStringLiteral("清空退税日期"));
    auto *dateRow = new QWidget;
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(dateEdit, 1);
    dateLayout->addWidget(clearDateButton);
    amountEdit = new QLineEdit;
    amountEdit->setObjectName(QStringLiteral("DBEdit2"));
    amountEdit->setValidator(new QDoubleValidator(amountEdit));
    vwidgets::addRow(form, QStringLiteral("外销发票"), invoiceEdit);
    auto *dateLabel = new QLabel(QStringLiteral("退税日期"));
    dateLabel->setBuddy(dateEdit);
    dateEdit->setAccessibleName(QStringLiteral("退税日期"));
    form->addRow(dateLabel, dateRow); // the date edit with its clear button
    vwidgets::addRow(form, QStringLiteral("退税金额"), amountEdit);
    okButton = new QPushButton(QStringLiteral("确定"));
    cancelButton = new QPushButton(QStringLiteral("放弃"));
    importButton = new QPushButton(QStringLiteral("磁盘输入"));
    progressBar = new QProgressBar;
    progressBar->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(progressBar);
    top->addLayout(buttons);
    vwidgets::enterMovesFocus(this, {dateEdit, amountEdit});
    // Choosing a date takes back an earlier clear, and removing the special text makes the edit
    // show its date again even at the minimum.
    connect(dateEdit, &QDateEdit::dateChanged, this, [this] { dateCleared_ = false; dateEdit->setSpecialValueText(QString()); });
    connect(clearDateButton, &QPushButton::clicked, this, [this] {
        dateCleared_ = true;
        // A date edit shows its special text in place of the date when it stands at its minimum. A
        // single space makes it look empty, while an empty string would switch the feature off.
        dateEdit->setSpecialValueText(QStringLiteral(" "));
        // Without the blocker the next line would emit dateChanged, whose handler would set
        // dateCleared_ back to false at once.
        const QSignalBlocker block(dateEdit);
        dateEdit->setDate(dateEdit->minimumDate());
    });
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(importButton, &QPushButton::clicked, this, [this] {
        if (importFiles())
            accept();
    });
    // Comes last because it fills the edits and may disable okButton, so all of them must exist.
    load(expected);
}

bool TfrmTuishui::load(double expected)
{
    DbError err;
    auto q = db_.exec(QStringLiteral("SELECT taxdate, taxamt FROM document WHERE invoice_id = :inv"), {{QStringLiteral("inv"), invoice_}}, &err);
    // Without the document's row there is nothing to update, so the OK button is disabled. The
    // file import does not depend on this row and stays available.
    if (!q || !q->next()) {
        okButton->setEnabled(false);
        return false;
    }
    // An empty refund date starts at today, an amount of 0 at the expected refund.
    const QDate date = q->value(0).toDate();
    dateEdit->setDate(date.isValid() ? date : QDate::currentDate());
    // A NULL amount converts to 0 and is treated alike. With an expected refund of 1234.5, a
    // stored 0 shows 1234.50, while a stored 980 shows 980.00 whatever was expected.
    const double amount = q->value(1).toDouble();
    amountEdit->setText(QString::number(amount != 0 ? amount : expected, 'f', 2));
    return true;
}

bool TfrmTuishui::save()
{
    bool ok = false;
    const QString text = amountEdit->text().trimmed();
    const double amount = text.toDouble(&ok);
    // An empty text also fails the conversion, so it is let through explicitly: it is stored as
    // NULL, and the next load then offers the expected refund again.
    if (!text.isEmpty() && !ok) {
        showMessage(this, kTitle, QStringLiteral("退税金额应为数字。"));
        return false;
    }
    Transaction tx(db_);
    DbError err;
    // A cleared date is written as NULL, not as the minimum date that the edit holds at that
    // moment.
    const QVariant date = dateCleared_ ? QVariant() : db_.toDb(dateEdit->date());
    // The chain stops at the first failure: the update runs only in an open transaction, and the
    // commit only follows a successful update.
    const bool written = tx.ok()
        && db_.exec(QStringLiteral("UPDATE document SET taxdate = :d, taxamt = :a WHERE invoice_id = :inv"),
                    {{QStringLiteral("d"), date}, {QStringLiteral("a"), text.isEmpty() ? QVariant() : QVariant(amount)}, {QStringLiteral("inv"), invoice_}}, &err)
        && tx.commit();
    if (!written) {
        // Only the update fills err. If it is not set, the transaction failed to start or to
        // commit, and the reason is taken from tx.
        showMessage(this, kTitle, Dataset::updateErrorText() + QLatin1Char('\n') + (err.isSet() ? errorText(err) : errorText(tx.error())));
        return false;
    }
    return true;
}

// Works in three steps: the files are read into a plan, the plan is compared with the database,
// and then it is applied. Nothing is written before the last step, so a missing folder choice or
// unreadable files leave the documents as they were.
bool TfrmTuishui::importFiles()
{
    const QString folder = chooseFolder(this, QStringLiteral("请选择退税资料存放的目录"));
    if (folder.isEmpty())
        return false;
    bool stop = false;
    BarProgress progress(progressBar, &stop);
    QString error;
    bool cancelled = false;
    const auto plan = refunds::readRefundFiles(folder, &error, &progress, &cancelled);
    if (!plan) {
        progressBar->hide();
        if (!cancelled)
            showMessage(this, kTitle, error);
        return false;
    }
    DbError err;
    const refunds::RefundSurvey survey = refunds::surveyRefunds(db_, *plan, actor_, &err);
    // With no amounts entered by hand there is nothing to ask, and the value stays true. Answering
    // no does not stop the import; it is passed on so that those amounts can be kept.
    bool overwrite = true;
    if (survey.handEntered > 0)
        overwrite = askYesNo(this, kTitle, QStringLiteral("有 %1 张单证已经输入了退税金额，是否用退税资料中的金额替换？").arg(survey.handEntered));
    refunds::RefundResult result;
    if (!refunds::applyRefunds(db_, *plan, actor_, QDate::currentDate(), overwrite, &result, &err, &progress)) {
        progressBar->hide();
        if (!result.cancelled)
            showMessage(this, kTitle, errorText(err));
        return false;
    }
    progressBar->hide();
    // The counts have two sources: written and kept amounts come from the result of the write,
    // while documents outside the scope and unknown invoices come from the survey made before it.
    // Counts of zero add no line.
    QString text = QStringLiteral("退税资料导入完成\n共 %1 份报关单，写入 %2 张单证的退税金额。").arg(plan->declarations).arg(result.written);
    if (result.keptEntered)
        text += QStringLiteral("\n保留手工输入的金额：%1 张。").arg(result.keptEntered);
    if (survey.outsideScope)
        text += QStringLiteral("\n不在您的修改范围内，没有写入：%1 张。").arg(survey.outsideScope);
    if (survey.missing)
        text += QStringLiteral("\n系统中没有的发票：%1 张。").arg(survey.missing);
    if (!plan->severalInvoices.isEmpty())
        text += QStringLiteral("\n以下报关单对应多张发票，退税额记入号码最大的发票：\n") + plan->severalInvoices.join(QLatin1Char('\n'));
    showMessage(this, kTitle, text);
    return true;
}

void TfrmTuishui::open(const lists::RecordRequest &r)
{
    if (!dtmdlDocument || !r.list || !r.list->isOpen() || r.list->isEmpty())
        return;
    Dataset *list = r.list;
    const verification::Actor actor{r.rights.modify, r.rights.modifyScope, session().CurrentDepart, session().CurrentUserName};
    // The modify right alone is not enough: the row's department and salesman must also lie within
    // the person's scope.
    if (!actor.modify || !verification::withinScope(actor, list->str(QStringLiteral("部门")), list->str(QStringLiteral("业务员")))) {
        showMessage(r.parent, kTitle, QStringLiteral("你没有编辑的权限，请与管理员联系。"));
        return;
    }
    // Copied before the dialog opens, because it is needed to find the row again after the list
    // has been read anew.
    const QVariant key = list->value(QStringLiteral("外销发票"));
    {
        TfrmTuishui dlg(dtmdlDocument->connection(), key.toString(), list->num(QStringLiteral("预计退税")), actor, r.parent);
        // A cancelled dialog leaves the list as it is, on the same row.
        if (dlg.exec() != QDialog::Accepted)
            return;
    }
    if (list->requery())
        list->locate(QStringLiteral("外销发票"), key);
}

} // namespace kv::shipping

#include "moc_tuishui.cpp"
