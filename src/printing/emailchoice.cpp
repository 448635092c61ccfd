/*
 * Prepares a record's report, then lets the user choose a format, writes the file and passes it to
 * the mail client. mailRequest does the preparing and settles address and subject before the
 * dialog exists; send() does the rest when OK is pressed. Each step of send() stops the sequence
 * on failure and leaves the dialog open, so the user can choose again with the same prepared
 * pages. recipients() is static and needs no dialog, so other mail commands can share its address
 * check.
 */
#include "printing/emailchoice.h"

#include "forms/messages.h"
#include "lists/documentkind.h"
#include "printing/printhub.h"
#include "forms/openaddress.h"
#include "platform/mail/mailhandoff.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// The hook sits in a function-local static, built on first use and shared by the whole process.
// While it is empty, recipients() asks with an input box.
std::function<std::optional<QString>()> &addressHook()
{
    static std::function<std::optional<QString>()> h;
    return h;
}

const QString &title()
{
    static const QString t = QStringLiteral("请选择EMAIL附件格式");
    return t;
}

} // namespace

bool TfrmEmailChoice::mailRequest(QWidget *parent, const QString &title, const lists::PrintRequest &request,
                                  const std::optional<Recipients> &to)
{
    report::PreparedReport pages;
    QString error;
    if (!printing::prepareRequest(request, &pages, &error)) {
        showMessage(parent, title, error);
        return false;
    }
    // A caller's Recipients win even when their address is empty: the hub's customer is then not
    // consulted, and recipients() asks the user instead.
    QString address = to ? to->address : QString();
    if (!to && printHub && printHub->adoReportCustomer->isOpen())
        address = printHub->adoReportCustomer->str(QStringLiteral("email"));
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    // A subject given by the caller is used even if it is an empty string; only a missing one
    // falls back to the kind's. A module code without a registered kind gives no subject.
    const QString subject = to && to->subject ? *to->subject : kind ? kind->print.mailSubject : QString();
    TfrmEmailChoice dialog(std::move(pages), address, subject, request.key.trimmed(), parent);
    if (to)
        dialog.setAlsoTo(to->alsoTo);
    // The OK handler accepts only after send() succeeded, so Accepted means the hand-off went
    // through.
    return dialog.exec() == QDialog::Accepted;
}

void TfrmEmailChoice::setAddressHook(std::function<std::optional<QString>()> hook) { addressHook() = std::move(hook); }

TfrmEmailChoice::TfrmEmailChoice(report::PreparedReport pages, const QString &address, const QString &subject,
                                 const QString &name, QWidget *parent)
    : QDialog(parent), pages_(std::move(pages)), address_(address.trimmed()), subject_(subject), name_(name.trimmed())
{
    using printing::FileFormat;
    setObjectName(QStringLiteral("frmEmailChoice"));
    setWindowTitle(title());
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("附件格式"), this);
    auto *column = new QVBoxLayout(group);
    const QList<QPair<FileFormat, QString>> formats = {
        {FileFormat::Word, QStringLiteral("WORD格式")},  {FileFormat::Excel, QStringLiteral("EXCEL格式")},
        {FileFormat::Html, QStringLiteral("HTML格式")},  {FileFormat::Report, QStringLiteral("报表文件格式")},
        {FileFormat::Pdf, QStringLiteral("PDF格式")},
    };
    for (const auto &[f, caption] : formats) {
        auto *b = new QRadioButton(caption, group);
        column->addWidget(b);
        buttons_ << qMakePair(f, b);
    }
    button(FileFormat::Pdf)->setChecked(true);
    layout->addWidget(group);
    statusNote = new QLabel(this);
    statusNote->setObjectName(QStringLiteral("statusNote"));
    statusNote->setWordWrap(true);
    if (address_.contains(QLatin1Char('?'))) // a stored link: only its addresses are used
        statusNote->setText(QStringLiteral("邮件地址中“?”之后的内容（抄送、正文、附件等）已略去，只发给其中的地址。"));
    statusNote->setVisible(!statusNote->text().isEmpty());
    layout->addWidget(statusNote);
    auto *box = new QDialogButtonBox(this);
    okButton = box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    cancelButton = box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(box);
    // A failed or cancelled send keeps the dialog open for another try.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (send())
            accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton *TfrmEmailChoice::button(printing::FileFormat f) const
{
    for (const auto &[format, b] : buttons_)
        if (format == f)
            return b;
    return nullptr;
}

printing::FileFormat TfrmEmailChoice::format() const
{
    // The buttons share one group box and exclude each other, so the first checked one is the
    // choice; the PDF fallback covers the case of none being checked.
    for (const auto &[format, b] : buttons_)
        if (b->isChecked())
            return format;
    return printing::FileFormat::Pdf;
}

QStringList TfrmEmailChoice::recipients(QWidget *parent, const QString &stored)
{
    QString address = stored.trimmed();
    if (address.isEmpty()) {
        std::optional<QString> answer;
        // A hook replaces the input box entirely, and its nullopt counts as a cancelled box.
        if (addressHook()) {
            answer = addressHook()();
        } else {
            bool ok = false;
            const QString typed = QInputDialog::getText(parent, title(), QStringLiteral("请输入收件人EMAIL地址"),
                                                        QLineEdit::Normal, {}, &ok);
            if (ok)
                answer = typed;
        }
        // Cancelling and answering with blanks both become an empty address here, so both end in
        // the same message below.
        address = answer.value_or(QString()).trimmed();
    }
    // The checked addresses rebuilt from their parts, never the stored text: a link's query
    // (cc=, body=, attach=) is dropped, and nothing can pass for an option.
    const QStringList addresses = mailAddresses(address);
    if (addresses.isEmpty())
        showMessage(parent, title(), QStringLiteral("收件人EMAIL地址不正确."));
    return addresses;
}

// Both questions, file name and recipient, come before the export, so cancelling either one leaves
// no file behind. The export must precede the hand-off, which attaches the file by its path.
bool TfrmEmailChoice::send()
{
    const printing::FileFormat f = format();
    const QString path = printing::askSaveFile(this, title(), name_.isEmpty() ? QStringLiteral("attachment") : name_, f);
    if (path.isEmpty())
        return false;
    const QStringList addresses = recipients(this, address_);
    if (addresses.isEmpty())
        return false;
    QString error;
    if (!printing::writeReport(pages_, f, path, &error)) {
        showMessage(this, title(), printing::exportFailedText(f) + QLatin1Char('\n') + error);
        return false;
    }
    // Recorded before the hand-off, so writtenFile() names the file even when the mail client
    // refuses it.
    written_ = path;
    const mail::MailResult sent = mail::sendAttachment({addresses, subject_, path, alsoTo_});
    if (!sent.ok) {
        // The exported file is kept after a failed hand-off; the message gives its path so that
        // the user can attach it by hand.
        showMessage(this, title(), sent.error + QStringLiteral("\n附件已保存在：") + path);
        printing::openWrittenFile(QFileInfo(path).absolutePath());
        return false;
    }
    return true;
}

} // namespace kv

#include "moc_emailchoice.cpp"
