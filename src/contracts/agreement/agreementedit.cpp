/*
 * Describes the agency agreement to the shared letter editor and keeps track of its window. A
 * setup record names the document kind, the dataset, the key and a function that builds the field
 * list, and the base class works from that record. An open builds the setup to load the header row
 * by its key, and the constructor builds it again for the window itself. Data modules must exist
 * before the field list is built, since two fields take their lists from them.
 */
#include "contracts/agreement/agreementedit.h"

#include "contracts/agreement/kind.h"
#include "data/databusiness.h"
#include "lists/editoropen.h"

namespace kv::contracts {

namespace {

// A QPointer turns null by itself when the window is destroyed, so instance() then returns null
// instead of a dangling address.
QPointer<TfrmAgreement> theAgreement;
const QString kTitle = QStringLiteral("协议书");

QList<forms::FieldSpec> agreementFields(printing::LetterEditor *ed)
{
    using forms::Control;
    const forms::LookupSource partners{ed->header()->db(), QStringLiteral("customer"), {}, {}, QStringLiteral("cust_id"),
                                       {QStringLiteral("customer")}, QStringLiteral("签约方")};
    return {
        {.caption = QStringLiteral("协议编号"), .field = QStringLiteral("cntr_id"), .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("签约日期"), .field = QStringLiteral("sdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateEdit1")},
        {.caption = QStringLiteral("签约地点"), .field = QStringLiteral("place"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("签约公司"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("签 约 人"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPerson,
         .listKey = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox2")},
        {.caption = QStringLiteral("签 约 方"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = partners,
         .button = QStringLiteral("..."), .onButton = [ed] { ed->runCommand(int(printing::LetterCommand::PickPartner)); },
         .objectName = QStringLiteral("DBLookupComboBox3"), .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("协议主题"), .field = QStringLiteral("topic"), .span = 3, .objectName = QStringLiteral("DBEdit3")},
    };
}

printing::LetterSetup agreementSetup()
{
    printing::LetterSetup s;
    // Only the address is stored. It stays valid because agreementSpec() returns an object that
    // lives until the program ends.
    s.kind = &agreementSpec();
    s.title = kTitle;
    s.objectName = QStringLiteral("frmAgreement");
    s.category = QStringLiteral("协议");
    s.datasetName = QStringLiteral("adodtstAgreementEdit");
    s.keyField = QStringLiteral("cntr_id");
    s.closesToPrint = true;
    s.noPrintRightText = QStringLiteral("您没有打印合同的权限。");
    // The function itself is stored, not its result: the list needs an editor with a header
    // dataset, for the search's connection and the button's command, and no editor exists while
    // the setup is built.
    s.fields = agreementFields;
    return s;
}

} // namespace

TfrmAgreement::TfrmAgreement(QWidget *parent, Dataset *list) : LetterEditor(agreementSetup(), parent, list) {}

TfrmAgreement *TfrmAgreement::instance() { return theAgreement; }

TfrmAgreement *TfrmAgreement::open(const lists::RecordRequest &r)
{
    // The key column named here has to stay the same as keyField in agreementSetup(), because the
    // key found in the request is what loadHeader() gets together with that setup.
    TfrmAgreement *ed = lists::openRecordEditor<TfrmAgreement>(
        theAgreement, r, {kTitle, QStringLiteral("请先选择协议书。"), QStringLiteral("cntr_id")}, [&r](const QString &key) { return loadHeader(agreementSetup(), r.parent, key); });
    // A new letter takes the file the program was started with (once per run).
    if (ed && r.newRecord)
        ed->takeCommandLineFile();
    // Null when no editor was opened, so a caller has to test the result before using it.
    return ed;
}

} // namespace kv::contracts

#include "moc_agreementedit.cpp"
