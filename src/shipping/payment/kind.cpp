// Receipts and payments (14): rows of `sfmx`, entered in the register without a number.
#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "data/globals.h"
#include "forms/messages.h"
#include "lists/documentkind.h"

namespace kv::shipping {

lists::DocumentKind paymentKind()
{
    lists::DocumentKind k;
    k.moduleCode = 14;
    k.rightsItem = k.title = QStringLiteral("收付款登记");
    // New: a blank payment in the register's dataset, stamped with the person.
    k.newWithoutNumber = [](const lists::RecordRequest &r) {
        const QString title = QStringLiteral("操作提示");
        Dataset *pay = DataModule::find(QStringLiteral("TdtmdlDocument.adodtstPayment"));
        if (!pay)
            return false;
        pay->setSql(QStringLiteral("select * from sfmx where wdate=:d"));
        pay->setParam(QStringLiteral("d"), QDate(2999, 12, 30));
        DbError err;
        if (!pay->open(&err)) {
            showMessage(r.parent, title, err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause);
            return false;
        }
        pay->append();
        pay->setValue(QStringLiteral("salesman"), CurrentUserName);
        pay->setValue(QStringLiteral("depart"), CurrentDepart);
        pay->setValue(QStringLiteral("usdrate"), 7.4);
        if (!lists::openRecordView(lists::RecordView::Editor, r)) {
            pay->cancel();
            showMessage(r.parent, title, lists::noEditorText());
            return false;
        }
        return true;
    };
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{{QStringLiteral("TdtmdlDocument.adodtstPayment"), QStringLiteral("select * from sfmx where id=:n"),
                                        {{QStringLiteral("n"), key}}}};
    };
    return k;
}

} // namespace kv::shipping
