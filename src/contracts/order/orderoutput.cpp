// The order editor's outputs through the print hub: print (the hub, after the order is saved
// and the editor closed), template design, mail to the factory and Word. Each checks the
// export right, then the approval while the switch is on, and acts on this order.
#include "contracts/order/orderedit.h"

#include "contracts/order/orderlogic.h"
#include "forms/messages.h"
#include "platform/report/reportpages.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"

namespace kv::contracts {

using C = OrderCommand;

bool TfrmOurorderEdit::outputAllowed(OrderCommand command)
{
    commitControls();
    if (const auto r = orderCommandRefusal(command, guardContext(), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return true;
}

lists::PrintRequest TfrmOurorderEdit::printRequest() const
{
    return lists::PrintRequest::ofRecord(factoryOrderSpec().moduleCode, number(), *contract_, 1, rights());
}

bool TfrmOurorderEdit::printOrder()
{
    if (!outputAllowed(C::Print))
        return false;
    lists::PrintRequest r = printRequest();
    r.output = lists::PrintOutput::Hub;
    const QString key = r.key;
    r.reopen = [key] {
        lists::RecordRequest again;
        again.moduleCode = factoryOrderSpec().moduleCode;
        again.key = key;
        TfrmOurorderEdit::open(again);
    };
    // A read-only order holds nothing to write; a failed save prints nothing.
    if (!isReadOnly() && isDirty() && !save())
        return false;
    closeWithoutSaving();
    TfrmPrint::instance()->showFor(r);
    return true;
}

bool TfrmOurorderEdit::designTemplate()
{
    if (!outputAllowed(C::TemplateDesign))
        return false;
    lists::PrintRequest r = printRequest();
    r.output = lists::PrintOutput::Design;
    lists::TemplateChoice choice;
    QString error;
    if (!printHub || !printHub->fillReport(r, &choice, &error)) {
        showMessage(this, messageTitle(), error.isEmpty() ? QStringLiteral("打印模块尚未安装。") : error);
        return false;
    }
    if (!printing::designTemplate(r, choice.file, nullptr, &error)) {
        showMessage(this, messageTitle(), error);
        return false;
    }
    return true;
}

bool TfrmOurorderEdit::mailOrder()
{
    if (!outputAllowed(C::Email))
        return false;
    if (!isReadOnly() && isDirty() && !save())
        return false;
    lists::PrintRequest r = printRequest();
    r.output = lists::PrintOutput::Mail;
    // To the factory of this order.
    return TfrmEmailChoice::mailRequest(this, messageTitle(), r, TfrmEmailChoice::Recipients{card_->str(QStringLiteral("email"))});
}

bool TfrmOurorderEdit::exportWord()
{
    if (!outputAllowed(C::Word))
        return false;
    lists::PrintRequest r = printRequest();
    r.output = lists::PrintOutput::Word;
    const QString path = printing::askSaveFile(this, QStringLiteral("输出到WORD"), r.key, printing::FileFormat::Word);
    if (path.isEmpty())
        return false;
    if (!isReadOnly() && isDirty() && !save())
        return false;
    QString error;
    if (!printing::writeRequest(r, printing::FileFormat::Word, path, &error)) {
        showMessage(this, messageTitle(), printing::exportFailedText(printing::FileFormat::Word) + QLatin1Char('\n') + error);
        return false;
    }
    printing::openWrittenFile(path);
    return true;
}

} // namespace kv::contracts
