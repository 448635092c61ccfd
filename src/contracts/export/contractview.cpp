/*
 * Shows one export contract at a time in a single read-only window. open() raises the live window
 * when there is one, reading a different contract into it through showRecord(); otherwise
 * readContract() fills a fresh set of dataset copies and the window is built over them. A blank
 * number or a failed load gives nullptr, so the result must be tested.
 */
#include "contracts/export/contractview.h"

#include "contracts/export/kind.h"
#include "data/databusiness.h"
#include "data/datasetcopies.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"

namespace kv::contracts {

namespace {

// A QPointer turns null when the window is destroyed, which closing does, so the next open()
// builds a new one.
QPointer<TfrmContractEdit1> theView;

const QString &title()
{
    static const QString t = QStringLiteral("合同管理");
    return t;
}

// What the editor reads and shows of a contract: the header, lines, their side rows and the
// attachments.
const QStringList &copiedSets()
{
    static const QStringList names{QStringLiteral("adodtstContract"),     QStringLiteral("adodtstCdetails"),   QStringLiteral("adodtstCntrdelivery"),
                                   QStringLiteral("adodtstPkdetails"),    QStringLiteral("adoCntrmark1"),      QStringLiteral("adoCntrMark2"),
                                   QStringLiteral("adoCntrMark3"),        QStringLiteral("adoCntrMark4"),      QStringLiteral("adodtstOrderDetails"),
                                   QStringLiteral("adodtstAstPlan"),      QStringLiteral("adodtstSizeSet"),    QStringLiteral("adodtstPriceattch")};
    return names;
}

} // namespace

TfrmContractEdit1 *TfrmContractEdit1::instance() { return theView; }

DataModule *TfrmContractEdit1::readContract(QWidget *parent, const QString &key)
{
    if (!dtmdlBusiness)
        return nullptr;
    // Has no parent yet: a failed load must delete it here, while after success the window's
    // constructor ties its deletion to the window's.
    auto *rows = new DatasetCopies(QStringLiteral("TfrmContractEdit1"), *dtmdlBusiness, copiedSets());
    if (!loadContract(parent, title(), exportContractSpec().loads(key), key, rows)) {
        delete rows;
        return nullptr;
    }
    return rows;
}

TfrmContractEdit1 *TfrmContractEdit1::open(const lists::RecordRequest &r)
{
    const QString key = r.key.trimmed();
    if (key.isEmpty()) {
        showMessage(r.parent, title(), QStringLiteral("请先选择合同。"));
        return nullptr;
    }
    // Numbers differing only in case count as the same contract and just raise the window.
    if (theView && theView->number().compare(key, Qt::CaseInsensitive) != 0 && !theView->showRecord(key))
        return nullptr;
    if (!theView) {
        DataModule *rows = readContract(r.parent, key);
        if (!rows)
            return nullptr;
        theView = new TfrmContractEdit1(r.parent, rows);
        // Called once construction is complete, so virtual calls made from it reach this class's
        // overrides.
        theView->build();
    }
    theView->show();
    theView->raise();
    theView->activateWindow();
    theView->activate();
    return theView;
}

TfrmContractEdit1::TfrmContractEdit1(QWidget *parent, DataModule *rows) : TfrmContractEdit(parent, nullptr, rows), rows_(rows)
{
    // The copies go after the window and everything that shows them.
    connect(this, &QObject::destroyed, rows_, &QObject::deleteLater);
    setObjectName(QStringLiteral("frmContractEdit1"));
    setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace kv::contracts

#include "moc_contractview.cpp"
