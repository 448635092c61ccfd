/*
 * Configures the general letter window for faxes: faxSetup supplies names, texts and print
 * behaviour, and faxFields describes the header controls. TfrmFax adds no editing logic of its
 * own; open() finds or creates the one window through openRecordEditor and theFax, loading the
 * header with the static loadHeader.
 */
#include "printing/fax/faxedit.h"

#include "data/databusiness.h"
#include "lists/editoropen.h"

namespace kv::printing {

namespace {

// A QPointer turns null when the window is destroyed, so instance() then returns null instead of a
// dangling pointer.
QPointer<TfrmFax> theFax;
const QString kTitle = QStringLiteral("传真编辑");

// Called by LetterEditor::build, when the editor's header dataset is already set; the customer
// lookup takes its database from that header.
QList<forms::FieldSpec> faxFields(LetterEditor *ed)
{
    using forms::Control;
    // The condition limits the search to customer rows whose fenlei is 客户, the same group
    // pickPartner asks for.
    const forms::LookupSource customers{ed->header()->db(), QStringLiteral("customer"), QStringLiteral("fenlei='客户'"), {}, QStringLiteral("cust_id"),
                                        {QStringLiteral("customer")}, QStringLiteral("客户")};
    return {
        {.caption = QStringLiteral("OUR REF.:"), .field = QStringLiteral("ref"), .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("DATE:"), .field = QStringLiteral("wdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateEdit1")},
        {.caption = QStringLiteral("SENDER:"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPerson,
         .listKey = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox3")},
        {.caption = QStringLiteral("FROM:"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox2")},
        {.caption = QStringLiteral("TO:"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = customers,
         .button = QStringLiteral("..."), .onButton = [ed] { ed->runCommand(int(LetterCommand::PickPartner)); },
         .objectName = QStringLiteral("DBLookupComboBox1"), .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("ATTENTION:"), .field = QStringLiteral("attn"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("OUR FAX:"), .field = QStringLiteral("companyFax"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit3")},
        {.caption = QStringLiteral("YOURFAX:"), .field = QStringLiteral("fax"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("RE:"), .field = QStringLiteral("topic"), .span = 3, .objectName = QStringLiteral("DBEdit5")},
    };
}

// Returns a fresh value on each call, but kind always points at the single object behind
// faxSpec(), which lives until the program ends.
LetterSetup faxSetup()
{
    LetterSetup s;
    s.kind = &faxSpec();
    s.title = kTitle;
    s.objectName = QStringLiteral("frmFax");
    s.category = QStringLiteral("传真");
    s.datasetName = QStringLiteral("adodtstFax");
    s.keyField = QStringLiteral("ref");
    // Adds the 全打 and 套打 buttons. printRequest turns them into layout 1 or 2, which match
    // kFaxFullPrint and kFaxOverlay and so pick fax.xml or faxa.xml.
    s.fullOrOverlay = true;
    // Makes runOutput pass a close step that does nothing, and no reopen step.
    s.closesToPrint = false;
    s.noPrintRightText = QStringLiteral("您没有打印资料的权限.");
    s.fields = faxFields;
    return s;
}

} // namespace

TfrmFax::TfrmFax(QWidget *parent, Dataset *list) : LetterEditor(faxSetup(), parent, list) {}

TfrmFax *TfrmFax::instance() { return theFax; }

TfrmFax *TfrmFax::open(const lists::RecordRequest &r)
{
    // loadHeader is static, so the loader needs no editor instance and can use the caller's window
    // as the parent for messages.
    TfrmFax *ed = lists::openRecordEditor<TfrmFax>(theFax, r, {kTitle, QStringLiteral("请先选择传真。"), QStringLiteral("ref")}, [&r](const QString &key) {
        return loadHeader(faxSetup(), r.parent, key);
    });
    // A new letter takes the file the program was started with (once per run).
    if (ed && r.newRecord)
        ed->takeCommandLineFile();
    return ed;
}

} // namespace kv::printing

#include "moc_faxedit.cpp"
