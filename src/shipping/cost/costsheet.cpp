/*
 * Runs the single cost sheet window from opening to the final write. open() and openSheet() share
 * one window slot; a new window is constructed, loaded and only then built, so a number that
 * cannot be read never gets controls. The fields work on cost_ through form_, the sheet's rules
 * supply the figures, and the export mode in ckfs drives the radio buttons and the agency fields
 * through showMode(). Prints reach unsaved edits through the function that holdOpenSheet()
 * registers. Saving and closing both pass through storeExchangeCost(), so usdcost1 is brought up
 * to date before the write.
 */
#include "shipping/cost/costsheet.h"

#include "data/documentdata.h"
#include "data/rules/costsheet.h"
#include "data/rules/costsheetrules.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "printing/reportoutput.h"
#include "shipping/cost/costlogic.h"
#include "shipping/cost/kind.h"
#include "shipping/windowparts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::shipping {

using forms::Control;
using forms::FieldSpec;

namespace {

QPointer<TfrmCost> &slot()
{
    // The window deletes itself on close; QPointer then turns null by itself, so window() and the
    // print lookup never see a dangling pointer.
    static QPointer<TfrmCost> s;
    return s;
}

// Prints read the row of the open window when it holds the sheet asked for.
void holdOpenSheet()
{
    setHeldSheet([](const QString &number) -> Dataset * {
        TfrmCost *w = slot();
        // The comparison ignores case and outer blanks of the number, as the SQL ignores case with
        // upper(): "ab12 " finds the open sheet "AB12". For another number the nullptr sends the
        // print to the stored row.
        return w && w->sheet() && w->recordKey().compare(number.trimmed(), Qt::CaseInsensitive) == 0 ? w->sheet() : nullptr;
    });
}

FieldSpec number(const char *caption, const char *field)
{
    return {.caption = QString::fromUtf8(caption), .field = QString::fromLatin1(field), .control = Control::Number};
}

// A calculated figure: shown, never typed.
FieldSpec figure(const char *caption, const char *field)
{
    FieldSpec f = number(caption, field);
    f.readOnly = forms::Always;
    return f;
}

} // namespace

// ---- opening ------------------------------------------------------------------------------------

TfrmCost *TfrmCost::window() { return slot(); }

TfrmCost *TfrmCost::open(const lists::RecordRequest &r)
{
    if (!dtmdlDocument)
        return nullptr;
    holdOpenSheet();
    const QString key = r.key.trimmed();
    // The factory captures `r` by reference, so it may only run while open() is still on the
    // stack. load() comes before build(): when it fails, the reason has been shown and the
    // half-made window is closed without a write.
    TfrmCost *w = forms::EditorBase::openSingle<TfrmCost>(slot(), key, [&r, key]() -> TfrmCost * {
        auto *e = new TfrmCost(r.rights, r.parent);
        if (!e->load(key)) {
            e->closeWithoutSaving();
            return nullptr;
        }
        e->build();
        return e;
    });
    // Done outside the factory, so the list is set on whichever window openSingle() returns, not
    // just on a newly created one.
    if (w && r.list)
        w->setList(r.list, QStringLiteral("bianhao"));
    return w;
}

TfrmCost *TfrmCost::openSheet(const QString &number, QWidget *parent)
{
    if (!dtmdlDocument)
        return nullptr;
    holdOpenSheet();
    return forms::EditorBase::openSingle<TfrmCost>(slot(), number.trimmed(), [number, parent]() -> TfrmCost * {
        auto *e = new TfrmCost({}, parent);
        // The constructor got empty rights here, since this caller has no page to pass them; they
        // are filled in before the sheet is loaded and the controls are built.
        e->takeRights();
        if (!e->load(number.trimmed())) {
            e->closeWithoutSaving();
            return nullptr;
        }
        e->build();
        return e;
    });
}

TfrmCost::TfrmCost(const ItemRights &rights, QWidget *parent)
    : DocumentEditor(QStringLiteral("成本测算"), parent)
{
    setObjectName(QStringLiteral("frmCost"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("成本测算"));
    // Dereferences dtmdlDocument without a test; open() and openSheet() return before constructing
    // the window when it is null.
    cost_ = new Dataset(dtmdlDocument->ADOConnection1, QStringLiteral("adodtstCost"), this);
    // Batch mode keeps edits and a deletion pending in the dataset until the sheet is written,
    // which deleteSheet() and the save on close depend on.
    cost_->setBatch(true);
    cost_->setSql(QStringLiteral("select * from cost where upper(bianhao)=upper(:key)"));
    rules::installCostSheetRules(*cost_, documentRules());
    // Money in the figures' two decimals; the per-dollar figures as the rules round them.
    for (const char *f : {"rmb_cjzj", "rmb_yj", "rmb_hyf", "rmb_bxf", "rmb_yhfy", "rmb_pef", "rmb_lx", "rmb_jsh", "usdamount",
                          "net_shouhui", "netamount", "rmbinterest", "taxinterest", "managefee", "totalcost", "wtf_profit",
                          "totalincome0", "totalincome", "profit0", "profit"})
        cost_->setFieldFormat(QString::fromLatin1(f), QStringLiteral("#,0.00"));
    for (const char *f : {"usdcost0", "usdprofit0"})
        cost_->setFieldFormat(QString::fromLatin1(f), QStringLiteral("0.000"));
    // Every currency, not only the common ones: the window's own list.
    currencies_ = new Dataset(dtmdlDocument->ADOConnection1, QStringLiteral("adodtstCurency"), this);
    currencies_->setSql(QStringLiteral("select * from curency order by curency"));
    setMaster(cost_, QStringLiteral("成本测算"));
    setCloseMode(CloseMode::Save);
    setRights(rights);
}

bool TfrmCost::load(const QString &number)
{
    // Serves both the first load and a later change of sheet in the same window. Messages go to
    // the parent widget because on the first load this window is not built yet.
    cost_->setParam(QStringLiteral("key"), number);
    DbError err;
    if (!cost_->open(&err)) {
        showMessage(parentWidget(), QStringLiteral("成本测算"), err.message);
        return false;
    }
    if (cost_->isEmpty()) {
        showMessage(parentWidget(), QStringLiteral("成本测算"), QStringLiteral("找不到成本测算表“%1”。").arg(number));
        return false;
    }
    // On the first load form_ is still null and build() calls showMode() itself; on a later load
    // the new sheet may have another export mode, so the buttons and agency fields must follow.
    if (form_)
        showMode();
    return true;
}

bool TfrmCost::showRecord(const QString &key)
{
    if (!load(key.trimmed()))
        return false;
    activate();
    return true;
}

QString TfrmCost::recordKey() const
{
    // An empty string means no sheet is loaded, including after its row was removed. The print
    // lookup, the print request and the window caption all use this key.
    return cost_ && cost_->isOpen() && !cost_->isEmpty() ? cost_->str(QStringLiteral("bianhao")) : QString();
}

const lists::DocumentKind &TfrmCost::documentKind() const { return costKind(); }

// ---- the window -----------------------------------------------------------------------------------

void TfrmCost::build()
{
    // Opened before the form is built, because the currency field takes its choices from this
    // dataset.
    currencies_->open();
    auto *bar = addToolBar(QStringLiteral("成本测算"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const forms::CommandUse always = forms::CommandUse::Always;
    addCommands(bar, {
        {.id = int(CostCommand::Print), .caption = QStringLiteral("打印"), .run = [this] { print(); }, .use = always},
        {.id = int(CostCommand::Word), .caption = QStringLiteral("WORD"), .toolTip = QStringLiteral("输出到WORD格式"),
         .run = [this] { exportWord(); }, .use = always},
        {.id = int(CostCommand::Delete), .caption = QStringLiteral("删除"), .run = [this] { deleteSheet(); }},
        {.id = int(CostCommand::Exit), .caption = QStringLiteral("退出"), .run = [this] { close(); }, .use = always},
    });
    // Registered without a toolbar: the "×" button beside the principal runs it by its id through
    // runCommand(), so it is a command with a rule of its own like the toolbar's, not a direct
    // call.
    addCommands(nullptr, {{.id = int(CostCommand::ClearPrincipal), .caption = QStringLiteral("删除委托方"),
                           .run = [this] { clearPrincipal(); }, .use = forms::CommandUse::Writable}});

    // Must exist before buildMode(), which adds the agency fields to this same form; showMode()
    // later hides them there by field name.
    form_ = new forms::Form(cost_, this);
    const forms::LookupSource partners{cost_->db(), QStringLiteral("customer c"), {}, {}, QStringLiteral("c.cust_id"),
                                       {QStringLiteral("c.brief"), QStringLiteral("c.customer")}, QStringLiteral("成本测算")};
    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    QWidget *basics = form_->build({
        {.caption = QStringLiteral("编    号"), .field = QStringLiteral("bianhao"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("制单日期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("外销发票号"), .field = QStringLiteral("invoice_id")},
        {.caption = QStringLiteral("业 务 员"), .field = QStringLiteral("salesman")},
        {.caption = QStringLiteral("商品名称"), .field = QStringLiteral("commodity"), .span = 3},
        {.caption = QStringLiteral("客    户"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = partners, .span = 3},
        {.caption = QStringLiteral("付款方式"), .field = QStringLiteral("payment")},
        {.caption = QStringLiteral("价格条款"), .field = QStringLiteral("terms")},
    }, 2, central);
    grid->addWidget(groupBox(QStringLiteral("基本资料"), basics, central), 0, 0);
    grid->addWidget(groupBox(QStringLiteral("经营方式"), buildMode(central), central), 1, 0);
    QWidget *rates = form_->build({
        {.caption = QStringLiteral("原币币种"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = currencies_,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name")},
        number("原币兑人民币汇率", "rmbrate"), number("美元兑人民币汇率", "rmbusdrate"),
        number("年资金利率%", "inrate"), number("管理费率%", "managefeerate"),
    }, 1, central);
    grid->addWidget(groupBox(QStringLiteral("汇率及利率"), rates, central), 2, 0);
    // Entries mostly alternate between a typed amount and its RMB figure, so that in two columns
    // each pair shares a row. An entry added in the middle of a pair shifts the pairs after it.
    QWidget *foreign = form_->build({
        number("成交总价", "amount"), figure("成交总价折人民币", "rmb_cjzj"),
        number("佣金及扣减费用", "commission"), figure("佣金折人民币", "rmb_yj"),
        number("海运费(美元)", "usdfreight"), figure("海运费折人民币", "rmb_hyf"),
        number("保险费(美元)", "usdinsur"), figure("保险费折人民币", "rmb_bxf"),
        number("银行费用(美元)", "usdbankfee"), figure("银行费用折人民币", "rmb_yhfy"),
        number("其他费用(美元)", "quote"), figure("其他费用折人民币", "rmb_pef"),
        number("押汇利息(美元)", "negoinst"), figure("押汇利息折人民币", "rmb_lx"),
        figure("成交净价折美元", "usdamount"), figure("净收汇", "net_shouhui"),
        figure("净收汇折美元", "netamount"), figure("净收汇折人民币", "rmb_jsh"),
    }, 2, central);
    // Covers rows 0 and 1, beside the basic data and the export mode; the results box sits under
    // it in row 2, and the RMB expenses fill all three rows on the right.
    grid->addWidget(groupBox(QStringLiteral("外币收入及费用"), foreign, central), 0, 1, 2, 1);
    QWidget *results = form_->build({
        figure("退税前净收入", "totalincome0"), figure("退税后净收入", "totalincome"),
        figure("退税前盈  亏", "profit0"), figure("退税后盈  亏", "profit"),
        figure("退税前每美元赢利", "usdprofit0"), figure("退税后每美元赢利", "usdprofit"),
        figure("退税前换汇成本", "usdcost0"), figure("退税后换汇成本", "usdcost"),
    }, 2, central);
    grid->addWidget(groupBox(QStringLiteral("盈亏及换汇成本"), results, central), 2, 1);
    QWidget *rmb = form_->build({
        number("货    款", "cost"), number("占用资金天数", "rmbday"), figure("资金利息", "rmbinterest"),
        number("退    税", "tax"), number("退税天数", "taxday"), figure("退税利息", "taxinterest"),
        number("国内运杂费", "rmbfreight"), number("报 关 费", "customfee"), number("检验检疫费", "inspectfee"),
        number("熏 蒸 费", "xunzhengfee"), number("银行人民币费用", "rmbbankfee"), number("港 口 费", "portfee"),
        number("包 干 费", "baoganfee"), number("其他费用", "jjfee"), figure("管 理 费", "managefee"),
        figure("人民币总支出", "totalcost"),
    }, 1, central);
    grid->addWidget(groupBox(QStringLiteral("人民币支出"), rmb, central), 0, 2, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    setCentralWidget(central);
    for (QAction *a : bar->actions())
        addAction(a);
    DosMove::install(central);
    // The sheet was loaded before any control existed, so its export mode is applied only now.
    showMode();
    resize(1180, 640);
}

// "经营方式" with the agency fields beneath it.
QWidget *TfrmCost::buildMode(QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(0, 0, 0, 0);
    auto *radios = new QHBoxLayout;
    own_ = new QRadioButton(rules::kOwnExport, host);
    agency_ = new QRadioButton(rules::kAgencyExport, host);
    own_->setObjectName(QStringLiteral("RadioOwn"));
    agency_->setObjectName(QStringLiteral("RadioAgency"));
    auto *modes = new QButtonGroup(host);
    modes->setObjectName(QStringLiteral("DBRadioGroup1"));
    modes->addButton(own_);
    modes->addButton(agency_);
    radios->addWidget(own_);
    radios->addWidget(agency_);
    radios->addStretch(1);
    v->addLayout(radios);
    // clicked() fires for the person's click but not for setChecked(), so showMode() can set the
    // buttons without writing ckfs back through modeChosen().
    connect(own_, &QRadioButton::clicked, this, [this] { modeChosen(false); });
    connect(agency_, &QRadioButton::clicked, this, [this] { modeChosen(true); });
    const forms::LookupSource partners{cost_->db(), QStringLiteral("customer c"), {}, {}, QStringLiteral("c.cust_id"),
                                       {QStringLiteral("c.brief"), QStringLiteral("c.customer")}, QStringLiteral("成本测算")};
    v->addWidget(form_->build({
        {.caption = QStringLiteral("委 托 方"), .field = QStringLiteral("trust_id"), .control = Control::Search, .search = partners,
         .button = QStringLiteral("×"), .onButton = [this] { runCommand(int(CostCommand::ClearPrincipal)); },
         .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("结算方式"), .field = QStringLiteral("jsfs"), .control = Control::Combo,
         .items = {rules::kSettleByRate, rules::kSettleByFee, rules::kSettleByPercent}},
        number("结算标准", "jurate"),
        figure("委托方利润", "wtf_profit"),
    }, 1, host));
    // The form creates this button along with the trust_id field, so it can be looked up only
    // after the build above.
    if (QAbstractButton *clear = clearPrincipalButton()) {
        clear->setToolTip(QStringLiteral("删除委托方"));
        clear->setAccessibleName(QStringLiteral("删除委托方"));
    }
    return host;
}

QAbstractButton *TfrmCost::clearPrincipalButton() const { return form_ ? form_->button(QStringLiteral("trust_id")) : nullptr; }

// The radio buttons and the agency fields follow the sheet's export mode.
void TfrmCost::showMode()
{
    // Needs form_ to be set; load() tests for it, and the other callers run once it exists. Only
    // visibility changes here, so the agency values stay in the row and reappear when the mode is
    // switched back.
    const QString ckfs = cost_->str(QStringLiteral("ckfs"));
    const bool agency = agencyFieldsShown(ckfs);
    if (own_ && agency_) {
        const QSignalBlocker a(own_), b(agency_);
        own_->setChecked(ckfs == rules::kOwnExport);
        agency_->setChecked(agency);
    }
    for (const QString &f : agencyFields())
        form_->setFieldVisible(f, agency);
}

void TfrmCost::modeChosen(bool agency)
{
    // The clicked button is already checked when this runs, so on a read-only sheet showMode()
    // puts the buttons back to the stored mode.
    if (isReadOnly()) {
        showMode();
        return;
    }
    cost_->setValue(QStringLiteral("ckfs"), agency ? rules::kAgencyExport : rules::kOwnExport);
    showMode();
}

void TfrmCost::applyReadOnly(bool readOnly)
{
    // The tests allow a call before build() has created the form and the radio buttons; the
    // caption is set in either case.
    if (form_)
        form_->setReadOnly(readOnly);
    if (own_)
        own_->setEnabled(!readOnly);
    if (agency_)
        agency_->setEnabled(!readOnly);
    setWindowTitle(costKind().windowCaption(readOnly, recordKey()));
}

// ---- commands -------------------------------------------------------------------------------------

// After the export right: "打印" previews the sheet as shown, unsaved edits included, and
// writes nothing; "WORD" writes the sheet first (a failed write stops the export and keeps
// the window) and always takes the own-export layout.
bool TfrmCost::runOutput(bool word)
{
    // Comes first so that a value still being typed is in the dataset before the sheet is printed
    // or saved.
    commitControls();
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), noPrintRightText());
        return false;
    }
    printing::EditorOutput e;
    e.parent = this;
    e.title = messageTitle();
    // For WORD, a read-only or unchanged sheet counts as saved without a write; otherwise the
    // result of save() decides. The preview needs no save, because the print data comes from the
    // row this window holds.
    if (word)
        e.save = [this] { return isReadOnly() || !isDirty() || save(); };
    else
        e.save = [] { return true; };
    return printing::runEditorOutput(word ? lists::PrintOutput::Word : lists::PrintOutput::Preview,
                                     costPrintRequest(cost_->db(), recordKey(), rights(), word), e);
}

bool TfrmCost::print() { return runOutput(false); }
bool TfrmCost::exportWord() { return runOutput(true); }

void TfrmCost::deleteSheet()
{
    if (cost_->isEmpty() || !askYesNo(this, messageTitle(), QStringLiteral("删除当前测算表？")))
        return;
    // The deletion waits for the close, which writes it with the rest of the sheet.
    DbError err;
    if (!cost_->remove(&err)) {
        showWriteError(err);
        return;
    }
    // With the row gone, storeExchangeCost() finds an empty dataset and does nothing, and the
    // close goes on to write the pending deletion.
    close();
}

void TfrmCost::clearPrincipal()
{
    // Stores null, not an empty text. The settlement mode and its rate stay as they are.
    cost_->setValue(QStringLiteral("trust_id"), QVariant());
    if (form_)
        form_->refresh();
}

// ---- writing ----------------------------------------------------------------------------------------

// The exchange cost after the refund is kept with the sheet (lists and fee reports read it).
void TfrmCost::storeExchangeCost()
{
    if (isReadOnly() || !cost_->isOpen() || cost_->isEmpty())
        return;
    const QVariant now = cost_->value(QStringLiteral("usdcost"));
    const QVariant stored = cost_->value(QStringLiteral("usdcost1"));
    // Null matches only null, and numbers match within 1e-9: a stored 6.5 against 6.5000000001 is
    // left alone, against 6.501 it is replaced. Skipping equal values keeps an untouched sheet
    // from becoming changed just by being closed.
    const bool same = now.isNull() ? stored.isNull() : !stored.isNull() && qAbs(now.toDouble() - stored.toDouble()) < 1e-9;
    if (!same)
        cost_->setValue(QStringLiteral("usdcost1"), now);
}

void TfrmCost::prepareSave() { storeExchangeCost(); }

QString TfrmCost::saveErrorText(const QString &, const DbError &err) const
{
    // The message is preferred, then the cause; when both are empty only the fixed sentence is
    // shown, without a trailing line break.
    const QString cause = err.message.isEmpty() ? err.cause : err.message;
    return QStringLiteral("数据更新出错，最后所做的修改未被保存.") + (cause.isEmpty() ? QString() : QStringLiteral("\n") + cause);
}

void TfrmCost::closeEvent(QCloseEvent *event)
{
    commitControls();
    // Must run before the base class handles the close, so that a changed usdcost1 is among the
    // edits it writes, even when the person changed nothing else.
    storeExchangeCost();
    DocumentEditor::closeEvent(event);
}

} // namespace kv::shipping

#include "moc_costsheet.cpp"
