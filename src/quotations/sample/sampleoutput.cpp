// The sample editor's outputs through the print hub: the chosen option is the layout of the
// kind's one print entry, so print, preview, mail, Word and design take the same file. Each
// checks the option, the approval and the export right (samplelogic.h), and the outputs that
// read the database save the sample first (a failed save stops them).
#include "quotations/sample/sampleedit.h"

#include "data/session.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "platform/report/reportpages.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/reportoutput.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QSqlQuery>

namespace kv::quotations {

namespace {

using C = SampleCommand;

std::function<QString(const QString &)> &addressHook()
{
    static std::function<QString(const QString &)> hook;
    return hook;
}

} // namespace

void TfrmSample::setAddressHook(std::function<QString(const QString &who)> hook) { addressHook() = std::move(hook); }

bool TfrmSample::outputAllowed(SampleCommand command)
{
    commitControls();
    const bool approved = forms::isApproved(recordFacts());
    if (const auto r = sampleOutputRefusal(command, printOption(), approved, rights().exportRight)) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return true;
}

lists::PrintRequest TfrmSample::printRequest() const
{
    return lists::PrintRequest::ofRecord(sampleSpec().moduleCode, number(), *sample_, printOption(), rights());
}

bool TfrmSample::runOutput(SampleCommand command)
{
    if (!outputAllowed(command))
        return false;
    const lists::PrintOutput output = command == C::PrintEnvelope ? lists::PrintOutput::Hub
                                      : command == C::Preview     ? lists::PrintOutput::Preview
                                      : command == C::Word        ? lists::PrintOutput::Word
                                                                  : lists::PrintOutput::Design;
    const QString key = number();
    const int option = printOption();
    printing::EditorOutput e;
    e.parent = this;
    e.title = messageTitle();
    // A read-only sample holds nothing to write.
    e.save = [this] { return isReadOnly() || !isDirty() || save(); };
    e.closeForPrint = [this] { closeWithoutSaving(); };
    e.reopen = [key, option] {
        lists::RecordRequest again;
        again.moduleCode = sampleSpec().moduleCode;
        again.key = key;
        if (TfrmSample *ed = TfrmSample::open(again))
            ed->setPrintOption(option);
    };
    e.hide = [this] { hide(); };
    e.show = [this] { show(); };
    return printing::runEditorOutput(output, printRequest(), e);
}

bool TfrmSample::printEnvelope() { return runOutput(C::PrintEnvelope); }
bool TfrmSample::preview() { return runOutput(C::Preview); }
bool TfrmSample::exportWord() { return runOutput(C::Word); }
bool TfrmSample::designTemplate() { return runOutput(C::TemplateDesign); }

bool TfrmSample::mailNotice()
{
    if (!outputAllowed(C::Email))
        return false;
    // The recipients by key from the partner tables: the customer's and the factory's address,
    // each asked for when none is stored.
    QStringList addresses;
    for (const Recipient who : sampleMailRecipients(printOption())) {
        const bool customer = who == Recipient::Customer;
        const QString key = sample_->str(customer ? QStringLiteral("cust_id") : QStringLiteral("supplier_id"));
        DbError err;
        QString address;
        if (!key.isEmpty())
            if (auto q = sample_->db().exec(QStringLiteral("select email from customer where upper(cust_id)=upper(:k)"), {{QStringLiteral("k"), key}}, &err);
                q && q->next())
                address = q->value(0).toString().trimmed();
        const QString whoText = customer ? QStringLiteral("客户") : QStringLiteral("工厂");
        if (address.isEmpty()) {
            if (addressHook()) {
                address = addressHook()(whoText).trimmed();
            } else {
                bool ok = false;
                address = QInputDialog::getText(this, messageTitle(), QStringLiteral("请输入%1的EMAIL地址").arg(whoText), QLineEdit::Normal, {}, &ok)
                              .trimmed();
            }
        }
        if (address.isEmpty() || address.startsWith(QLatin1Char('-')) || !addressUrl(address, AddressKind::Mail)) {
            showMessage(this, messageTitle(), QStringLiteral("收件人EMAIL地址不正确."));
            return false;
        }
        addresses << address;
    }
    if (addresses.isEmpty())
        return false;
    if (!isReadOnly() && isDirty() && !save())
        return false;
    lists::PrintRequest r = printRequest();
    r.output = lists::PrintOutput::Mail;
    const QString first = addresses.takeFirst();
    return TfrmEmailChoice::mailRequest(this, messageTitle(), r, TfrmEmailChoice::Recipients{first, sampleMailSubject(printOption()), addresses});
}

} // namespace kv::quotations
