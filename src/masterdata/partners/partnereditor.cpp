/*
 * Holds what the editor windows of customers, suppliers and service providers have in common. The
 * windows work on shared datasets of `dtmdlBusiness`, so the previous editor has to be closed and
 * `loadPartner` has to fill `adodtstCustomer` before one is constructed. A derived editor then
 * builds the tool bar, the layout and its pages; grids and history queries wait until a page is
 * first needed. Rows added or deleted on the pages stay pending in their datasets until the
 * editor's save. One read-only decision is spread over forms, grids and commands by
 * `applyReadOnly`.
 */
#include "masterdata/partners/partnereditor.h"
#include "data/engine/datasetutil.h"

#include "data/databusiness.h"
#include "data/session.h"
#include "forms/picktarget.h"
#include "masterdata/partners/partnerdialogs.h"
#include "masterdata/phrases/phrases.h"
#include "forms/dosmove.h"
#include "forms/messages.h"
#include "forms/openaddress.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace kv::partners {

namespace {
}

// ---- opening --------------------------------------------------------------------------------------

bool PartnerEditor::closeOtherPartnerEditors(QWidget *except)
{
    // Visible partner editors other than `except` are asked to close, since they work on the same
    // shared datasets. The first one that refuses ends the walk with false, and the caller should
    // not open another; windows closed before it stay closed.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *other = qobject_cast<PartnerEditor *>(w);
        if (other && other != except && other->isVisible() && !other->close())
            return false;
    }
    return true;
}

bool PartnerEditor::loadPartner(QWidget *parent, const QString &custId, const QString &title)
{
    // Makes the shared customer dataset hold the partner asked for, and reports failure to the
    // user itself. Must have returned true before an editor is constructed, as the constructor
    // reads its key from this dataset.
    Dataset *customer = dtmdlBusiness ? dtmdlBusiness->dataset(QStringLiteral("adodtstCustomer")) : nullptr;
    if (!customer)
        return false;
    // A new window reads the partner afresh (another user may have changed it since it was
    // last shown), unless the dataset holds it with changes not yet written (a new partner).
    const bool held = customer->isOpen() && customer->str(QStringLiteral("cust_id")).compare(custId.trimmed(), Qt::CaseInsensitive) == 0;
    // Keeps the rows only when this very partner is loaded and has unwritten changes. The number
    // is trimmed and compared without regard to case, so with C001 held and pending, a request for
    // c001 does not read again.
    if (!held || !customer->hasPendingChanges()) {
        // Drops changes still pending for another partner before the query is replaced, so they
        // cannot be written later along with this one.
        customer->cancelBatch();
        customer->setSql(QStringLiteral("select * from customer where cust_id=:cust_id"));
        customer->setParam(QStringLiteral("cust_id"), custId.trimmed());
        DbError err;
        if (!customer->open(&err)) {
            showMessage(parent, title, err.message);
            return false;
        }
    }
    // An opened query without a row means that the number does not exist, for example because the
    // partner has been deleted since the list was read.
    if (customer->isEmpty()) {
        showMessage(parent, title, QStringLiteral("找不到“%1”。").arg(custId.trimmed()));
        return false;
    }
    return true;
}

PartnerEditor::PartnerEditor(PartnerKind kind, const QString &rightsItem, const QString &title, const QString &stateTitle,
                             QWidget *parent, Dataset *list)
    : EditorBase(rightsItem, parent), kind_(kind), stateTitle_(stateTitle), list_(list)
{
    setWindowTitle(title);
    auto ds = [](const char *name) { return dtmdlBusiness->dataset(QString::fromLatin1(name)); };
    // These datasets belong to the data module, not to the window, and outlive it. That is why
    // they are read again below for each new editor.
    customer_ = ds("adodtstCustomer");
    activity_ = ds("adodtstActivity");
    finished_ = ds("adodtstFinish");
    opportunity_ = ds("adodtstOpportunity");
    contactor_ = ds("adodtstContactor");
    bank_ = ds("adodtstCustbank");
    complaint_ = ds("adodtstComplaint");
    // The number is remembered apart from the dataset, because deleting the partner and finding
    // its row in the list both need it later.
    loadedKey_ = customer_->str(QStringLiteral("cust_id"));

    // The master is set first and the parts follow, each with the name it goes by. `finished_` is
    // not among the parts: it is read for display but is not registered for saving.
    setMaster(customer_, kind == PartnerKind::Customer ? QStringLiteral("客户资料") : partnerWord(kind) + QStringLiteral("资料"));
    addPart(activity_, QStringLiteral("联系活动"));
    addPart(opportunity_, QStringLiteral("机会信息"));
    addPart(contactor_, QStringLiteral("联系人"));
    addPart(bank_, QStringLiteral("银行资料"));
    addPart(complaint_, QStringLiteral("投诉记录"));
    // Leaving the window saves the record, so `closeChecks` stands between typing and writing.
    setCloseMode(CloseMode::Save);
    takeRights();

    // The satellites follow the partner; each is read on this partner now.
    for (Dataset *d : {activity_, finished_, opportunity_, contactor_, bank_, complaint_})
        readAgain(d);

    // Gets no query yet: `loadCountries` sets one of two, depending on which countries are wanted.
    countries_ = ownQuery("countries", {});
    types_ = ownQuery("types", QStringLiteral("select mc from leixing order by mc"));
    sources_ = ownQuery("sources", QStringLiteral("select item from samplefrom order by item"));
    partnerNames_ = ownQuery("partnerNames", QStringLiteral("select cust_id, customer from customer"));
    partnerNames_->setOpenRows(1); // names are looked up by number, not read whole
    types_->open();
    sources_->open();
    partnerNames_->open();
    // Loads all countries, which matches the radio button that `countryChoice` checks. `form_`
    // does not exist yet at this point, so no lookup is reloaded.
    loadCountries(true);
}

// Makes a read-only helper dataset on the same connection as the partner. The window owns it; the
// caller has to open it.
Dataset *PartnerEditor::ownQuery(const char *name, const QString &sql)
{
    auto *d = new Dataset(customer_->db(), QString::fromLatin1(name), this);
    d->setSql(sql);
    d->setReadOnly(true);
    return d;
}

// Makes an editable dataset of the window's own and opens it. Batch mode holds the changes back
// until they are written together, and `table` names the one table they go to, whatever the query
// selects from.
Dataset *PartnerEditor::ownPart(const char *name, const BoundQuery &query, const QString &table)
{
    auto *d = new Dataset(customer_->db(), QString::fromLatin1(name), this);
    d->setQuery(query);
    d->setBatch(true);
    d->setUpdateTable(table);
    d->open();
    return d;
}

// Replaces the query of a dataset and opens it, telling the user if that fails, so that an empty
// page is not mistaken for a partner without rows.
void PartnerEditor::openQuery(Dataset *d, const BoundQuery &q)
{
    d->setQuery(q);
    DbError err;
    if (!d->open(&err))
        showMessage(this, messageTitle(), err.message);
}

// Gives amounts and prices two decimals and thousands separators, so 1234.5 shows as 1,234.50.
// Fields are found by name: 金额 may stand anywhere in it, while the other names have to match
// exactly, so a new price column needs its name added here. Works on the dataset's field names, so
// it has to be opened first.
void PartnerEditor::formatMoney(Dataset *d)
{
    for (const QString &f : d->fieldNames())
        if (f.contains(QStringLiteral("金额")) || f == QStringLiteral("单价") || f == QStringLiteral("ghprice") || f == QStringLiteral("unitprice") || f == QStringLiteral("amount")
            || f == QStringLiteral("amount1") || f == QStringLiteral("payamount"))
            d->setFieldFormat(f, QStringLiteral("#,0.00"));
}

void PartnerEditor::buildToolBar(const QString &deleteText, const QString &deleteTip, const QString &panelText,
                                 const QList<forms::CommandSpec> &own)
{
    using C = PartnerCommand;
    using forms::CommandUse;
    // The shared commands come first, then those of the derived editor, and the close button last.
    // Must run before `addRowMenu`, which looks up the edit command made here.
    auto *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Deleting and locking are marked as not guarded because `deletePartner` and `lockRecord` call
    // `guard` themselves, the first with the delete action. Unlocking is usable always, since a
    // locked record may not be writable; `unlockEnabled` decides when it is offered. Adding and
    // deleting rows also depend on the page shown.
    addCommands(bar, {
        {.id = int(C::DeletePartner), .caption = deleteText, .toolTip = deleteTip, .run = [this] { deletePartner(); },
         .use = CommandUse::Writable, .guarded = false},
        {.id = int(C::AddRow), .caption = QStringLiteral("增加一行"), .toolTip = QStringLiteral("增加一行记录"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .run = [this] { addRow(); }, .use = CommandUse::Writable,
         .separatorBefore = true, .when = [this] { return addsOn(currentPage()); }},
        {.id = int(C::DeleteRow), .caption = QStringLiteral("删除一行"), .toolTip = QStringLiteral("删除一行记录"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+L")), .run = [this] { deleteRow(); }, .use = CommandUse::Writable,
         .when = [this] { return deletesOn(currentPage()); }},
        {.id = int(C::Panel), .caption = panelText, .run = [this] { dataPanel_->setVisible(!dataPanel_->isVisible()); },
         .use = CommandUse::Always},
        // Locking writes at once after the change guard; unlocking is the general manager's.
        {.id = int(C::Lock), .caption = QStringLiteral("锁定"), .toolTip = QStringLiteral("锁定记录"), .run = [this] { lockRecord(); },
         .use = CommandUse::Writable, .guarded = false, .separatorBefore = true},
        {.id = int(C::Unlock), .caption = QStringLiteral("解锁"), .toolTip = QStringLiteral("解除锁定"), .run = [this] { unlockRecord(); },
         .use = CommandUse::Always, .guarded = false, .when = [this] { return state().unlockEnabled; }},
    });
    // "编辑记录" lives in the grid menus; its shortcut works in the whole window.
    addCommands(this, {{.id = int(C::EditRecord), .caption = QStringLiteral("编辑记录"), .shortcut = QKeySequence(QStringLiteral("Ctrl+E")),
                        .run = [this] { editRecord(); }, .use = CommandUse::Always}});
    // Copied because the first of the caller's commands gets a separator before it and `own` is
    // const.
    QList<forms::CommandSpec> rest = own;
    if (!rest.isEmpty())
        rest.first().separatorBefore = true;
    rest << forms::CommandSpec{.id = int(C::Close), .caption = QStringLiteral("关闭"),
                               .toolTip = QStringLiteral("关闭%1信息窗口").arg(partnerWord(kind_)), .run = [this] { close(); },
                               .use = CommandUse::Always};
    addCommands(bar, rest);
}

// Puts the data panel above the pages in a splitter. The caller fills the panel through
// `buildPanel`, and pages can be added only after this method, because `pages_` is created here.
void PartnerEditor::buildLayout(const std::function<void(QWidget *)> &buildPanel)
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(Qt::Vertical, central);
    dataPanel_ = new QWidget(split);
    dataPanel_->setObjectName(QStringLiteral("Panel1"));
    // Runs before the address lookup below, which finds the field only if the callback has created
    // `form_`, as `buildMainForm` does.
    buildPanel(dataPanel_);
    // The address takes three lines, so that the pages keep their room.
    if (QWidget *address = form_ ? form_->control(QStringLiteral("address")) : nullptr)
        address->setMaximumHeight(address->fontMetrics().lineSpacing() * 3 + 12);
    pages_ = new QTabWidget(split);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    split->addWidget(dataPanel_);
    split->addWidget(pages_);
    // Index 1 is the page area: it takes the extra height when the window grows, while the data
    // panel keeps its size.
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    setCentralWidget(central);
    // Installed last, when the fields of the panel exist.
    DosMove::install(dataPanel_);
}

// Builds the two radio buttons that switch the country list between the common countries and all
// of them.
QWidget *PartnerEditor::countryChoice(QWidget *host)
{
    auto *box = new QWidget(host);
    auto *radios = new QHBoxLayout(box);
    radios->setContentsMargins(0, 0, 0, 0);
    commonCountries_ = new QRadioButton(QStringLiteral("常用国家"), box);
    allCountries_ = new QRadioButton(QStringLiteral("全部国家"), box);
    // Checked before the signals are connected, so building the panel does not read the list a
    // second time; the constructor has already loaded all countries.
    allCountries_->setChecked(true);
    // A switch makes both buttons emit `toggled`, one with false and one with true. Acting only on
    // true reads the list once per switch.
    connect(commonCountries_, &QRadioButton::toggled, this, [this](bool on) { if (on) loadCountries(false); });
    connect(allCountries_, &QRadioButton::toggled, this, [this](bool on) { if (on) loadCountries(true); });
    radios->addWidget(commonCountries_);
    radios->addWidget(allCountries_);
    return box;
}

// Reads the countries into the same dataset with another filter, then lets the lookup of `state`
// pick up the new rows. The test of `form_` covers the call from the constructor.
void PartnerEditor::loadCountries(bool all)
{
    countries_->setSql(all ? QStringLiteral("select * from statename order by gjmc_e") : QStringLiteral("select * from statename where cybz='常用' order by gjmc_e"));
    countries_->open();
    if (form_)
        form_->reloadLookup(QStringLiteral("state"));
}

// Creates a further form and records it in `switchedForms_`. A form created without this method
// would stay writable in a locked record, because `applyReadOnly` goes through that list.
forms::Form *PartnerEditor::switchedForm(Dataset *ds)
{
    auto *f = new forms::Form(ds, this);
    switchedForms_ << f;
    return f;
}

// Registers a page whose grid is built only when the page is first shown or `grid` asks for it.
// `editable` is the grid's own limit: a history grid passes false and stays read-only even when
// the record can be changed. `ready` is for extras such as a row menu, and runs right after the
// grid is made.
void PartnerEditor::addGridPage(const QString &caption, const QString &name, Dataset *ds, const QList<forms::LineColumn> &columns,
                                bool editable, std::function<void(forms::LineGrid *)> ready)
{
    // The arguments are captured by value, because the builder runs long after this call has
    // returned.
    gridPages_.insert(name, pageBuilds_.add(pages_, caption, [=, this](QWidget *page) {
        auto *grid = new forms::LineGrid(page);
        grid->setObjectName(name);
        grid->setAccessibleCaption(caption);
        grid->setColumns(ds, columns);
        // Kept on the grid so that `applyReadOnly` can tell a grid that may be edited from one
        // that may not.
        grid->setProperty("kvEditable", editable);
        // A page built late missed earlier calls of `applyReadOnly`, which reach only the grids in
        // `grids_`, so the present state is applied here.
        grid->setReadOnly(isReadOnly() || !editable);
        grids_.insert(name, grid);
        if (ready)
            ready(grid);
        return grid;
    }));
}

// Returns the grid of that name and builds its page first if that has not happened, so callers
// need not care whether the user has opened it. A name that was not registered gives null.
forms::LineGrid *PartnerEditor::grid(const QString &name) const
{
    // Building a page's grid changes nothing a caller sees but the grid's being there.
    if (const auto page = gridPages_.constFind(name); page != gridPages_.cend())
        const_cast<PartnerEditor *>(this)->pageBuilds_.need(*page);
    return grids_.value(name);
}

// Gives a grid a context menu for adding and deleting rows, and for editing where the page has
// that.
void PartnerEditor::addRowMenu(forms::LineGrid *grid, bool withEdit)
{
    QTableView *view = grid->view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The shortcuts belong to the tool bar's commands; the menu names them.
    auto *add = new QAction(QStringLiteral("增加记录\tCtrl+A"), view);
    connect(add, &QAction::triggered, this, [this] { addRow(); });
    // The text after the tab is only displayed. Setting real shortcuts here as well would give
    // Ctrl+A and Ctrl+L two owners in one window, and Qt then treats the key as ambiguous and runs
    // neither.
    auto *del = new QAction(QStringLiteral("删除记录\tCtrl+L"), view);
    connect(del, &QAction::triggered, this, [this] { deleteRow(); });
    view->addAction(add);
    view->addAction(del);
    // The edit entry is the window's own action and not a copy, so hiding it in
    // `updateRowCommands` hides it in this menu too. It is left out if the command has not been
    // added yet.
    if (withEdit)
        if (QAction *edit = commandAction(int(PartnerCommand::EditRecord)))
            view->addAction(edit);
}

// Builds the bank page in one of two forms: with `vat` it adds the bank and number used for
// value-added tax, without it the bill-of-lading parties and the special terms.
QWidget *PartnerEditor::buildBankPage(bool vat)
{
    auto *page = new QWidget(pages_);
    auto *layout = new QVBoxLayout(page);
    // Kept in a member because `pageChanged` refreshes this form after it has appended an empty
    // bank row.
    bankForm_ = switchedForm(bank_);
    QList<forms::FieldSpec> fields{
        {.caption = QStringLiteral("开户银行"), .field = QStringLiteral("bank"), .span = 2},
        {.caption = QStringLiteral("银行帐号"), .field = QStringLiteral("account")},
        {.caption = QStringLiteral("地址"), .field = QStringLiteral("addr"), .span = 2},
        {.caption = QStringLiteral("电传"), .field = QStringLiteral("telex")},
        {.caption = QStringLiteral("SWFIT CODE"), .field = QStringLiteral("swift")},
    };
    if (vat) {
        fields << forms::FieldSpec{.caption = QStringLiteral("增值税开户银行"), .field = QStringLiteral("taxbank"), .span = 2}
               << forms::FieldSpec{.caption = QStringLiteral("增值税银行帐号"), .field = QStringLiteral("taxaccount")}
               << forms::FieldSpec{.caption = QStringLiteral("增值税开户地址"), .field = QStringLiteral("taxaddr"), .span = 2}
               << forms::FieldSpec{.caption = QStringLiteral("增值税开户电话"), .field = QStringLiteral("taxtel")}
               << forms::FieldSpec{.caption = QStringLiteral("增值税纳税编号"), .field = QStringLiteral("taxno")};
    } else {
        fields << forms::FieldSpec{.caption = QStringLiteral("提单通知人"), .field = QStringLiteral("notify"), .control = forms::Control::Memo, .span = 3}
               << forms::FieldSpec{.caption = QStringLiteral("提单抬头人"), .field = QStringLiteral("orderer"), .control = forms::Control::Memo, .span = 3};
    }
    layout->addWidget(bankForm_->build(fields, 3, page));
    if (!vat) {
        // The special terms are a field of the customer and not of the bank row, so they need a
        // second form on `customer_`. Being a switched form, it follows the read-only state as
        // well.
        forms::Form *terms = switchedForm(customer_);
        layout->addWidget(terms->build({{.caption = QStringLiteral("特殊要求"), .field = QStringLiteral("specialterms"), .control = forms::Control::Memo}},
                                       1, page), 1);
    } else {
        // With no memo to fill the rest of the page, the stretch keeps the fields together at the
        // top.
        layout->addStretch(1);
    }
    return page;
}

// ---- shared field specs -----------------------------------------------------------------------------

QVBoxLayout *PartnerEditor::buildMainForm(QWidget *host, const QList<forms::FieldSpec> &fields)
{
    // Creates the main form on the left and a narrow column on the right that starts with the
    // country choice. The column is returned so that a derived editor can add its own widgets
    // below.
    auto *h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    // Set here and used widely: `loadCountries`, the pickers and `applyReadOnly` all go through
    // `form_`, so this should be called once, from the `buildPanel` callback.
    form_ = new forms::Form(customer_, this);
    h->addWidget(form_->build(fields, 3, host), 1);
    auto *side = new QVBoxLayout;
    side->addWidget(countryChoice(host));
    h->addLayout(side);
    return side;
}

// The fields that say who the partner is and what kind it has. The choices for category and
// sub-category come from the caller, as they differ between the editors.
QList<forms::FieldSpec> PartnerEditor::identityFields(const QStringList &fenlei, const QStringList &xifeng, bool fixedKind)
{
    using forms::Control;
    // With `fixedKind` the nature and the category can never be changed; otherwise they follow the
    // record's read-only state. The sub-category is not bound by this and can be changed in both
    // cases.
    const forms::ReadOnlyRule kindRule = fixedKind ? forms::Always : forms::Switched;
    return {
        {.caption = QStringLiteral("编    号"), .field = QStringLiteral("cust_id"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("性    质"), .field = QStringLiteral("catrgory"), .control = Control::Combo, .items = {QStringLiteral("国外客户"), QStringLiteral("国内客户")},
         .readOnly = kindRule},
        {.caption = QStringLiteral("分    类"), .field = QStringLiteral("fenlei"), .control = Control::Combo, .items = fenlei, .readOnly = kindRule},
        {.caption = QStringLiteral("名    称"), .field = QStringLiteral("customer"), .span = 2},
        {.caption = QStringLiteral("细 分 类"), .field = QStringLiteral("xifeng"), .control = Control::Combo, .items = xifeng},
    };
}

QList<forms::FieldSpec> PartnerEditor::placeFields()
{
    using forms::Control;
    // The country is stored by the key `GJMC_E` and shown as `GJMC`, while the Chinese name and
    // the department are separate read-only fields that are not typed here.
    return {
        {.caption = QStringLiteral("简    称"), .field = QStringLiteral("brief")},
        {.caption = QStringLiteral("地    址"), .field = QStringLiteral("address"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("国    家"), .field = QStringLiteral("state"), .control = Control::Lookup, .list = countries_,
         .listKey = QStringLiteral("GJMC_E"), .listShow = QStringLiteral("GJMC")},
        {.caption = QStringLiteral("国家中文名"), .field = QStringLiteral("state_c"), .readOnly = forms::Always},
        {.caption = QStringLiteral("邮政编码"), .field = QStringLiteral("zip")},
        {.caption = QStringLiteral("我方联系人"), .field = QStringLiteral("salesman"), .control = Control::Lookup,
         .list = dtmdlBusiness->adodtstPerson, .listKey = QStringLiteral("name")},
        {.caption = QStringLiteral("部    门"), .field = QStringLiteral("depart"), .readOnly = forms::Always},
        {.caption = QStringLiteral("状    态"), .field = QStringLiteral("zt"), .control = Control::Combo, .items = {QStringLiteral("活跃"), QStringLiteral("停顿"), QStringLiteral("流失")}},
    };
}

QList<forms::FieldSpec> PartnerEditor::contactFields(bool withPosition)
{
    // The position is the only field that varies; it is put directly after the person it belongs
    // to.
    QList<forms::FieldSpec> f{{.caption = QStringLiteral("负 责 人"), .field = QStringLiteral("contactor")}};
    if (withPosition)
        f << forms::FieldSpec{.caption = QStringLiteral("职    务"), .field = QStringLiteral("position")};
    // The double-click handlers read the address from `customer_` when they run, so they use the
    // value present then and not the one at building. The button beside the goods passes `join`,
    // so a chosen phrase is added to the ones already there.
    f << forms::FieldSpec{.caption = QStringLiteral("电    话"), .field = QStringLiteral("tel")}
      << forms::FieldSpec{.caption = QStringLiteral("传    真"), .field = QStringLiteral("fax")}
      << forms::FieldSpec{.caption = QStringLiteral("移动电话"), .field = QStringLiteral("mobile")}
      << forms::FieldSpec{.caption = QStringLiteral("MSN "), .field = QStringLiteral("msn")}
      << forms::FieldSpec{.caption = QStringLiteral("SKYPE"), .field = QStringLiteral("skype")}
      << forms::FieldSpec{.caption = QStringLiteral("电子邮件"), .field = QStringLiteral("email"),
                          .onDoubleClick = [this] { openAddress(this, customer_->str(QStringLiteral("email")), AddressKind::Mail); },
                          .toolTip = QStringLiteral("双击鼠标左键，可以给%1发电子邮件").arg(partnerWord(kind_))}
      << forms::FieldSpec{.caption = QStringLiteral("网    址"), .field = QStringLiteral("webadd"),
                          .onDoubleClick = [this] { openAddress(this, customer_->str(QStringLiteral("webadd")), AddressKind::Web); },
                          .toolTip = QStringLiteral("双击鼠标左键，可以访问%1的网站").arg(partnerWord(kind_))}
      << forms::FieldSpec{.caption = QStringLiteral("经营商品"), .field = QStringLiteral("scope"), .button = QStringLiteral("..."),
                          .onButton = [this] { pickPhrase(QStringLiteral("TfrmScope"), QStringLiteral("scope"), {{QStringLiteral("category"), QStringLiteral("范围")}, {QStringLiteral("join"), true}}); },
                          .buttonObjectName = QStringLiteral("btnScope")};
    return f;
}

// Turnover and starting date, preceded on request by type and source, whose lists can be chosen
// from through a picker.
QList<forms::FieldSpec> PartnerEditor::businessFields(bool withTypeAndSource)
{
    using forms::Control;
    QList<forms::FieldSpec> f;
    if (withTypeAndSource) {
        // The source list of the kind: customers' (客户来源) or suppliers' (供应商来源).
        const int sources = int(kind_ == PartnerKind::Supplier ? phrases::SourceList::Supplier : phrases::SourceList::Customer);
        f << forms::FieldSpec{.caption = QStringLiteral("类    型"), .field = QStringLiteral("leixing"), .control = Control::Lookup, .list = types_,
                              .listKey = QStringLiteral("mc"), .button = QStringLiteral("..."),
                              .onButton = [this] {
                                  // The picker may have changed the list itself, so it is read
                                  // again and the lookup reloaded. Without both steps a type just
                                  // added and chosen would be missing from the drop-down.
                                  pickPhrase(QStringLiteral("TfrmLeixing"), QStringLiteral("leixing"), {});
                                  types_->requery();
                                  form_->reloadLookup(QStringLiteral("leixing"));
                              },
                              .buttonObjectName = QStringLiteral("btnLeixing")}
          << forms::FieldSpec{.caption = QStringLiteral("来    源"), .field = QStringLiteral("laiyuan"), .control = Control::Lookup, .list = sources_,
                              .listKey = QStringLiteral("item"), .button = QStringLiteral("..."),
                              .onButton = [this, sources] {
                                  // `column` names the field to take from the picked row, since
                                  // this list has `item` where `pickPhrase` expects `mc` by
                                  // default. `sources` keeps the customers' and the suppliers'
                                  // lists apart.
                                  pickPhrase(QStringLiteral("TfrmSampleFrom"), QStringLiteral("laiyuan"), {{QStringLiteral("column"), QStringLiteral("item")}, {QStringLiteral("sources"), sources}});
                                  sources_->requery();
                                  form_->reloadLookup(QStringLiteral("laiyuan"));
                              },
                              .buttonObjectName = QStringLiteral("btnSource")};
    }
    f << forms::FieldSpec{.caption = QStringLiteral("年营业额(万  元)"), .field = QStringLiteral("turnover"), .control = Control::Number}
      << forms::FieldSpec{.caption = QStringLiteral("建立日期"), .field = QStringLiteral("wdate"), .control = Control::Date,
                          .toolTip = QStringLiteral("与%1建立业务关系的日期").arg(partnerWord(kind_))};
    return f;
}

// The notes field with a phrase button. Caption, control and width are the caller's; phrases
// picked are added after the text already there and do not replace it.
forms::FieldSpec PartnerEditor::notesField(const QString &caption, forms::Control control, int span)
{
    return {.caption = caption, .field = QStringLiteral("notes"), .control = control, .button = QStringLiteral("..."),
            .onButton = [this] { pickPhrase(QStringLiteral("TfrmCust_notes"), QStringLiteral("notes"), {{QStringLiteral("join"), true}}); },
            .span = span, .buttonObjectName = QStringLiteral("btnNotes")};
}

// ---- shared satellite columns --------------------------------------------------------------------

QList<forms::LineColumn> PartnerEditor::activityColumns()
{
    // The order matters beyond the display: `finishedColumns` takes this list and removes the
    // reminder by its position and the finish flag as the last one. A column inserted before the
    // reminder, or added at the end, has to be matched there.
    return {
        {.field = QStringLiteral("subject"), .caption = QStringLiteral("活动主题")},
        {.field = QStringLiteral("category"), .caption = QStringLiteral("活动类型"), .pickList = {QStringLiteral("电话"), QStringLiteral("上门展示"), QStringLiteral("产品推介")}},
        {.field = QStringLiteral("grade"), .caption = QStringLiteral("优先级"), .pickList = {QStringLiteral("高"), QStringLiteral("中"), QStringLiteral("低")}},
        {.field = QStringLiteral("contactor"), .caption = QStringLiteral("联系人")},
        {.field = QStringLiteral("chance"), .caption = QStringLiteral("机会")},
        {.field = QStringLiteral("startdate"), .caption = QStringLiteral("开始日期")},
        {.field = QStringLiteral("starttime"), .caption = QStringLiteral("开始时间")},
        {.field = QStringLiteral("enddate"), .caption = QStringLiteral("结束日期")},
        {.field = QStringLiteral("endtime"), .caption = QStringLiteral("结束时间")},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("活动描述"), .width = 220, .memo = true},
        {.field = QStringLiteral("tixin"), .caption = QStringLiteral("提醒"), .hidden = true},
        {.field = QStringLiteral("finish"), .caption = QStringLiteral("结束")},
    };
}

// The columns of the active list without the two that make no sense for finished activities.
// Counting from 0, the reminder is at 10 and the finish flag at 11, so taking out 10 first still
// leaves the flag last.
QList<forms::LineColumn> PartnerEditor::finishedColumns()
{
    QList<forms::LineColumn> c = activityColumns();
    c.removeAt(10); // the reminder
    c.removeLast(); // the finish flag
    return c;
}

QList<forms::LineColumn> PartnerEditor::opportunityColumns()
{
    // The amount cannot be typed, unlike quantity and price. The stage is offered from a fixed
    // list that runs from 已报价 to 已成交.
    return {
        {.field = QStringLiteral("contactorv"), .caption = QStringLiteral("联系人")},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("商品")},
        {.field = QStringLiteral("duishou"), .caption = QStringLiteral("竞争对手")},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量")},
        {.field = QStringLiteral("price"), .caption = QStringLiteral("价格")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .readOnly = true},
        {.field = QStringLiteral("zt"), .caption = QStringLiteral("流程状态"), .pickList = {QStringLiteral("已报价"), QStringLiteral("对方还价"), QStringLiteral("价格谈妥"), QStringLiteral("等待签约"), QStringLiteral("已成交")}},
        {.field = QStringLiteral("ganlv"), .caption = QStringLiteral("机会概率")},
        {.field = QStringLiteral("yqrq"), .caption = QStringLiteral("预期完成日期")},
        {.field = QStringLiteral("finish"), .caption = QStringLiteral("结束标志")},
    };
}

// The same fields that `TfrmContactorEdit` shows for one contact; a field added to one of them is
// probably wanted in the other too.
QList<forms::LineColumn> PartnerEditor::contactColumns()
{
    return {
        {.field = QStringLiteral("name"), .caption = QStringLiteral("姓名")},
        {.field = QStringLiteral("sex"), .caption = QStringLiteral("称谓")},
        {.field = QStringLiteral("main"), .caption = QStringLiteral("主联系人")},
        {.field = QStringLiteral("depart"), .caption = QStringLiteral("部门")},
        {.field = QStringLiteral("title"), .caption = QStringLiteral("职务")},
        {.field = QStringLiteral("nation"), .caption = QStringLiteral("国家")},
        {.field = QStringLiteral("state"), .caption = QStringLiteral("省")},
        {.field = QStringLiteral("city"), .caption = QStringLiteral("市")},
        {.field = QStringLiteral("zip"), .caption = QStringLiteral("邮编")},
        {.field = QStringLiteral("addr"), .caption = QStringLiteral("地址")},
        {.field = QStringLiteral("htel"), .caption = QStringLiteral("公司电话")},
        {.field = QStringLiteral("otel"), .caption = QStringLiteral("家庭电话")},
        {.field = QStringLiteral("mobile"), .caption = QStringLiteral("移动电话")},
        {.field = QStringLiteral("email"), .caption = QStringLiteral("电子邮件")},
        {.field = QStringLiteral("msn"), .caption = QStringLiteral("MSN")},
        {.field = QStringLiteral("skype"), .caption = QStringLiteral("SKYPE")},
        {.field = QStringLiteral("fax"), .caption = QStringLiteral("传真")},
        {.field = QStringLiteral("hobby"), .caption = QStringLiteral("个人爱好")},
        {.field = QStringLiteral("birthday"), .caption = QStringLiteral("特别纪念日")},
    };
}

// Serves both inquiries and quotations. The word goes into the captions of number and date, giving
// 询价单号 or 报价单号, and an inquiry has two columns more: the factory's item number and the Chinese
// description.
QList<forms::LineColumn> PartnerEditor::priceHistoryColumns(bool inquiry)
{
    const QString kind = inquiry ? QStringLiteral("询价") : QStringLiteral("报价");
    QList<forms::LineColumn> c{
        {.field = QStringLiteral("pricelist_id"), .caption = kind + QStringLiteral("单号")},
        {.field = QStringLiteral("wdate"), .caption = kind + QStringLiteral("日期")},
        {.field = QStringLiteral("salesman"), .caption = QStringLiteral("业务员")},
        {.field = QStringLiteral("terms"), .caption = QStringLiteral("价格条款")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号")},
    };
    if (inquiry)
        c << forms::LineColumn{.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号")};
    c << forms::LineColumn{.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号")}
      << forms::LineColumn{.field = QStringLiteral("commodity"), .caption = QStringLiteral("英文商品名称")};
    if (inquiry)
        c << forms::LineColumn{.field = QStringLiteral("commodity_c"), .caption = QStringLiteral("中文商品描述"), .width = 160};
    c << forms::LineColumn{.field = QStringLiteral("description"), .caption = QStringLiteral("英文品名描述"), .width = 200}
      << forms::LineColumn{.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价")}
      << forms::LineColumn{.field = QStringLiteral("punit"), .caption = QStringLiteral("报价单位")}
      << forms::LineColumn{.field = QStringLiteral("unit"), .caption = QStringLiteral("单位")};
    return c;
}

// Columns of the contract lines of one partner. A supplier's list has the factory's item number
// where a customer's has the customer's own.
QList<forms::LineColumn> PartnerEditor::contractHistoryColumns(bool supplier)
{
    using forms::Footer;
    // The footer counts the rows under the contract number and adds up the amounts under the last
    // column. The count is of lines, so a contract with three goods counts as three.
    QList<forms::LineColumn> c{
        {.field = QStringLiteral("合同编号"), .caption = QStringLiteral("合同编号"), .footer = Footer::Count},
        {.field = QStringLiteral("成交日期"), .caption = QStringLiteral("成交日期")},
        {.field = QStringLiteral("合同类型"), .caption = QStringLiteral("合同类型")},
        {.field = QStringLiteral("业务员"), .caption = QStringLiteral("业务员")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号")},
        supplier ? forms::LineColumn{.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号")}
                 : forms::LineColumn{.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号")},
        {.field = QStringLiteral("商品名称"), .caption = QStringLiteral("商品名称"), .width = 200},
        {.field = QStringLiteral("中文品名"), .caption = QStringLiteral("中文品名")},
        {.field = QStringLiteral("数量"), .caption = QStringLiteral("数量")},
        {.field = QStringLiteral("单位"), .caption = QStringLiteral("单位")},
        {.field = QStringLiteral("货币"), .caption = QStringLiteral("货币")},
        {.field = QStringLiteral("单价"), .caption = QStringLiteral("单价")},
    };
    // The purchase price stands beside the selling price in the customer's list only.
    if (!supplier)
        c << forms::LineColumn{.field = QStringLiteral("ghprice"), .caption = QStringLiteral("购货单价")};
    c << forms::LineColumn{.field = QStringLiteral("金额"), .caption = QStringLiteral("金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00")};
    return c;
}

QList<forms::LineColumn> PartnerEditor::complaintColumns(const QString &partyCaption, const QString &partyKind)
{
    // The row stores the other party's number in `supplier_id`, and the grid shows the name found
    // for it in `partnerNames_`. The picker's button writes that number into the current
    // complaint, and its guard asks `refusal` at the time of writing, because the record may have
    // become unchangeable since the grid was built.
    return {
        {.field = QStringLiteral("wdate"), .caption = QStringLiteral("投诉日期")},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("投诉内容"), .width = 220, .memo = true},
        // The other party by its name; its number is what the picker writes.
        {.field = QStringLiteral("supplier_id"), .caption = partyCaption, .width = 180, .onButton = [this, partyKind](int) {
             auto target = std::make_shared<forms::FieldPickTarget>(complaint_, QStringLiteral("supplier_id"), QStringLiteral("cust_id"));
             target->setGuard([this] { return refusal(); });
             forms::openPicker(QStringLiteral("TfrmCustlist"), this, target, {{QStringLiteral("kind"), partyKind}, {QStringLiteral("module"), partnerWord(kind_)}});
         }, .lookupList = partnerNames_, .lookupKey = QStringLiteral("cust_id"), .lookupShow = QStringLiteral("customer")},
        {.field = QStringLiteral("finalresult"), .caption = QStringLiteral("处理结果"), .width = 160},
        {.field = QStringLiteral("feedback"), .caption = QStringLiteral("反馈"), .width = 160},
    };
}

// ---- commands ---------------------------------------------------------------------------------------

void PartnerEditor::showPage(int index) { pages_->setCurrentIndex(index); }

// Offers the given grids in the print dialog, each as a pair of caption and grid name. Needs the
// export right, for the preview as well as for the workbook.
void PartnerEditor::printGrids(const QString &dialogName, const QList<QPair<QString, QString>> &grids, int initial)
{
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), QStringLiteral("您没有打印的权限。"));
        return;
    }
    histories_.readAll(); // every grid offered prints its rows
    QList<PartnerPrintChoice> choices;
    // `grid` builds pages that have not been shown yet, so each one can be printed without having
    // been opened.
    for (const auto &g : grids)
        choices << PartnerPrintChoice{g.first, grid(g.second)};
    TfrmPartnerPrint dlg(this, dialogName, choices, initial);
    dlg.exec();
}

// Opens a picker that writes into one field of the customer. `options` serves twice: `column` and
// `join` set up the target here, and the whole map goes on to the picker. Without `column` the
// field `mc` is taken, and without `join` the choice replaces the text.
void PartnerEditor::pickPhrase(const QString &picker, const QString &field, const QVariantMap &options)
{
    auto target = std::make_shared<forms::FieldPickTarget>(customer_, field, options.value(QStringLiteral("column"), QStringLiteral("mc")).toString(),
                                                           options.value(QStringLiteral("join")).toBool() ? forms::JoinMode::AppendComma
                                                                                             : forms::JoinMode::Replace);
    // Missing write permission is tested first and has its own message; only then is `refusal`
    // asked whether the record may be changed now.
    target->setGuard([this]() { return isReadOnly() ? std::optional<QString>(QStringLiteral("您没有修改数据的权限。")) : refusal(); });
    forms::openPicker(picker, this, target, options);
    // The target writes to the dataset, so the form has to be told to show the new value.
    form_->refresh();
}

// Appends a row that carries the partner's number. The row is left open for typing, so the caller
// has to post it or pass it to a dialog that does.
void PartnerEditor::appendSatellite(Dataset *d)
{
    appendLinked(d, {{QStringLiteral("cust_id"), QStringLiteral("cust_id")}});
    if (d == activity_) {
        // Both flags get a definite false, so a new activity does not start with empty values in
        // them.
        d->setValue(QStringLiteral("tixin"), false);
        d->setValue(QStringLiteral("finish"), false);
    } else if (d == opportunity_) {
        d->setValue(QStringLiteral("finish"), false);
    }
}

// Adds a row on the page shown. `rowDataset` gives null for a page without rows of its own, and
// then nothing happens.
void PartnerEditor::addRow()
{
    Dataset *d = rowDataset(pages_->currentIndex());
    if (!d || !guard())
        return;
    appendSatellite(d);
    // A contact is typed in its dialog, whose `done` posts the row; the return avoids posting it a
    // second time here.
    if (d == contactor_) {
        TfrmContactorEdit::edit(this, contactor_, [this] { return refusal(); });
        return;
    }
    // The other rows are posted at once and then filled in directly in the grid.
    d->post();
}

// Removes the current row of `d` from the dataset; it leaves the database with the next save. An
// empty `question` deletes without asking. Null is accepted, so `deleteRow` can pass on the answer
// of `rowDataset` untested.
void PartnerEditor::deleteCurrent(Dataset *d, const QString &question)
{
    if (!d || !guard())
        return;
    // Comes before the question, so the user is not asked to confirm deleting nothing.
    if (d->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有数据可以删除。"));
        return;
    }
    if (!question.isEmpty() && !askYesNo(this, messageTitle(), question))
        return;
    if (!d->remove())
        showMessage(this, messageTitle(), QStringLiteral("没有数据可以删除。"));
}

void PartnerEditor::deleteRow()
{
    deleteCurrent(rowDataset(pages_->currentIndex()));
}

// Opens the current contact in its dialog. The guard is asked once here for opening and is passed
// on, because adding and deleting inside the dialog are changes of their own.
void PartnerEditor::editContact()
{
    if (contactor_->isEmpty() || !guard())
        return;
    TfrmContactorEdit::edit(this, contactor_, [this] { return refusal(); });
}

// Ctrl+E works in the whole window, so the page is tested here; on pages other than the contacts
// it does nothing.
void PartnerEditor::editRecord()
{
    if (rowDataset(pages_->currentIndex()) == contactor_)
        editContact();
}

bool PartnerEditor::editsOn(int page) const { return rowDataset(page) == contactor_; }

// Deletes the partner with its rows, but only after checking that no document names it. The key is
// the remembered one, so it does not depend on where the dataset stands now.
void PartnerEditor::deletePartner()
{
    const QString key = loadedKey_.trimmed();
    if (key.isEmpty() || !guard(forms::GuardAction::Delete))
        return;
    DbError err;
    // An empty result has two meanings that must be kept apart: no value at all means the search
    // failed, and an empty list means no document names the partner. Deleting goes on only for the
    // second.
    const auto kinds = documentsNaming(customer_->db(), key, &err, kind_);
    if (!kinds) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    if (!kinds->isEmpty()) {
        showMessage(this, messageTitle(), stillNamedText(*kinds, kind_));
        return;
    }
    // A local copy, so that the list can be refreshed after `deleteRecord` without reaching into
    // this window, which may be closing by then. As a QPointer it also turns null if the list
    // itself has gone.
    QPointer<Dataset> list = list_;
    if (deleteRecord(QStringLiteral("删除当前客户资料和相关活动记录？"),
                     [key](const Db &db, DbError *e) { return deletePartnerRows(db, key, e); })) {
        if (list)
            list->requery();
    }
}

bool PartnerEditor::locked() const { return customer_->str(QStringLiteral("lock")) == kLocked; }

// Locks the record after the guard has agreed. The value is written straight away and not with the
// next save; only when that worked is the state worked out again, which makes the window
// read-only.
void PartnerEditor::lockRecord()
{
    if (!guard())
        return;
    if (writeMasterValues({{QStringLiteral("lock"), kLocked}}))
        refreshState();
}

// Depends on the user's level and not on the guard.
void PartnerEditor::unlockRecord()
{
    if (!mayUnlock(session().CurrentUserLevel)) {
        showMessage(this, messageTitle(), unlockRefusedText());
        return;
    }
    // Clears the mark at once, as locking sets it. If the write fails, the window stays in its
    // locked state.
    if (writeMasterValues({{QStringLiteral("lock"), QString()}}))
        refreshState();
}

// Ties a history query to a page, to be run when the page is first shown; this keeps opening a
// partner from reading all its histories.
void PartnerEditor::deferHistory(int page, Dataset *d, std::function<void()> open) { histories_.defer(page, d, std::move(open)); }

// For code that needs the rows before their page was shown: runs the deferred query if necessary
// and returns the dataset.
Dataset *PartnerEditor::history(Dataset *d) const { return histories_.need(d); }

void PartnerEditor::pageChanged(int index)
{
    // The widgets are made before the query runs, so the rows arrive in a grid that is already
    // there.
    pageBuilds_.need(index); // a page's widgets the first time it shows
    histories_.pageShown(index);
    // The bank page of a partner without a bank row gets an empty one to type into; it is
    // written only when something was typed (writeRecord).
    if (index == bankPage_ && bank_->isOpen() && bank_->isEmpty() && !isReadOnly()) {
        // The row gets only the partner's number. It is not appended in a read-only record, where
        // nothing could be typed and the row would only count as a change.
        appendLinked(bank_, {{QStringLiteral("cust_id"), QStringLiteral("cust_id")}});
        bankForm_->refresh();
    }
    // Comes last, because whether rows can be added, deleted or edited depends on the new page.
    updateRowCommands();
}

// The commands ask for the page as soon as they are refreshed, which can happen before
// `buildLayout` has made `pages_`; -1 stands for no page.
int PartnerEditor::currentPage() const { return pages_ ? pages_->currentIndex() : -1; }

// The edit command is always enabled, so it is shown or hidden here and appears only on the page
// of the contacts.
void PartnerEditor::updateRowCommands()
{
    refreshCommands();
    if (QAction *a = commandAction(int(PartnerCommand::EditRecord)))
        a->setVisible(editsOn(currentPage()));
}

// ---- state ----------------------------------------------------------------------------------------

EditorState PartnerEditor::state() const
{
    // Worked out afresh at each call from rights, record, lock and view mode, with nothing stored,
    // so title, read-only state and unlock button cannot disagree.
    return editorState(guardContext(), recordFacts(), locked(), viewMode(), stateTitle_);
}

// View mode settles the matter; in other modes no value is returned, which leaves the decision
// open.
std::optional<bool> PartnerEditor::readOnlyOverride() const
{
    if (viewMode())
        return true;
    return std::nullopt;
}

bool PartnerEditor::decideReadOnly() const { return state().readOnly; }

// Carries the read-only state to everything that can change the record. Must cover forms, grids
// and marked buttons alike, as each of them writes to the datasets on its own.
void PartnerEditor::applyReadOnly(bool readOnly)
{
    setWindowTitle(state().caption);
    if (form_)
        form_->setReadOnly(readOnly);
    for (forms::Form *f : std::as_const(switchedForms_))
        f->setReadOnly(readOnly);
    // A grid becomes writable only if the record is and the grid was registered as editable;
    // histories therefore stay closed in a writable record.
    for (forms::LineGrid *g : std::as_const(grids_))
        g->setReadOnly(readOnly || !g->property("kvEditable").toBool());
    // Buttons of a page that change the record (the equipment's "增加一行", say).
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property("kvChanges").toBool())
            w->setEnabled(!readOnly);
    updateRowCommands();
}

// Returns the reasons that speak against closing, one per line, or nothing when the window may
// close.
std::optional<QString> PartnerEditor::closeChecks() const
{
    // What cannot be changed here need not be complete: a user who only looks at a partner could
    // not fill in the missing values and would be unable to leave.
    if (viewMode() || isReadOnly() || !customer_->isOpen() || customer_->isEmpty())
        return std::nullopt;
    const QStringList missing = customerCloseChecks(customer_->str(QStringLiteral("catrgory")), customer_->str(QStringLiteral("fenlei")),
                                                    customer_->str(QStringLiteral("xifeng")));
    if (missing.isEmpty())
        return std::nullopt;
    return missing.join(QStringLiteral("\n"));
}

QList<GroupWrite> PartnerEditor::recordWrites()
{
    // A bank row that was never filled in is not written.
    if (bank_->isOpen() && bank_->recordCount() == 1 && bank_->rowStatus() == RowStatus::Inserted) {
        // The number is left out of the test because `pageChanged` fills it in. A row with nothing
        // but its number is dropped, while one with just an account is kept. Only an inserted row
        // comes this far, so a stored one that has been emptied is still written.
        bool empty = true;
        for (const QString &f : bank_->fieldNames())
            if (f.compare(QStringLiteral("cust_id"), Qt::CaseInsensitive) != 0 && bank_->hasField(f) && !bank_->str(f).isEmpty())
                empty = false;
        if (empty)
            bank_->remove(); // a row never written is dropped, nothing to delete
    }
    // Called after the empty row is gone, so that it is not collected with the other writes.
    return EditorBase::recordWrites();
}

void PartnerEditor::afterSave() { refreshList(); }

// After mere viewing the list has nothing new to show, so it is not read again.
void PartnerEditor::beforeClose()
{
    if (!viewMode())
        refreshList();
}

// Shows the saved values in the list this editor was opened from. An editor opened without a list,
// or whose list is closed, skips this.
void PartnerEditor::refreshList()
{
    if (!list_ || !list_->isOpen())
        return;
    list_->requery();
    // Reading the list again can move its cursor, so the partner's row is looked up by the
    // remembered number.
    list_->locate(QStringLiteral("cust_id"), loadedKey_);
}

} // namespace kv::partners

#include "moc_partnereditor.cpp"
