/*
 * Runs the one editor window for a quotation, or for whatever other document the KindSpec
 * describes. open() either reuses the live window or makes a new one, which loads its record into
 * the data module's datasets first and builds its widgets second, because building reads the
 * loaded row. Showing another record in the same window goes through loadRecord() and loaded() and
 * keeps the widgets. Edits to the header come back as dataset signals to headerChanged(), which
 * compares them with the values shown last. Follow-up rows and their page are put off until they
 * are needed, and saving collects header, pictures and follow-up rows as one list of writes.
 */
#include "quotations/quotation/quotationedit.h"

#include "data/rules/contractrules.h"

#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rules/quotationrules.h"
#include "forms/form.h"
#include "lists/doccopy.h"
#include "lists/recordcommands.h"
#include "masterdata/phrases/phrases.h"
#include "quotations/followup/followuppage.h"
#include "quotations/quotation/editorlayout.h"
#include "forms/dosmove.h"
#include "forms/messages.h"
#include "data/rights.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

// A QPointer turns null by itself when the window is destroyed, so a non-null value means that the
// window object still exists.
QPointer<TfrmPriceEdit> theEditor;

Dataset *moduleDataset(const char *name)
{
    return dtmdlBusiness ? dtmdlBusiness->dataset(QString::fromLatin1(name)) : nullptr;
}

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmPriceEdit *TfrmPriceEdit::instance() { return theEditor; }

// Kinds are compared by address, and the window keeps a reference to its KindSpec, so each kind
// must be one object that outlives the window. The result may be null, or a window that still
// shows another kind because it refused to close; a caller must not assume that it got the record
// it asked for.
TfrmPriceEdit *TfrmPriceEdit::open(const lists::RecordRequest &r, const KindSpec &kind)
{
    const QString key = r.key.trimmed();
    if (theEditor && &theEditor->kind() != &kind && !theEditor->close())
        return theEditor; // the other kind's window stays with its record
    // An empty key is refused only while no window exists. With one open, the request goes on to
    // openSingle, which is handed the existing window.
    if (!theEditor && key.isEmpty()) {
        showMessage(r.parent, QStringLiteral("%1编辑窗口").arg(kind.title), QStringLiteral("请先选择%1。").arg(kind.title));
        return nullptr;
    }
    // The factory returns a window only when its record has loaded. build() has to come after
    // loadRecord() because it reads the customer, currency and line order from the header row. A
    // failed load has already shown its message, so here the half-made window is just closed
    // without saving.
    TfrmPriceEdit *ed = openSingle<TfrmPriceEdit>(theEditor, key, [&r, &kind, &key]() -> TfrmPriceEdit * {
        auto *e = new TfrmPriceEdit(r.parent, kind, r.list);
        if (!e->loadRecord(key)) {
            e->closeWithoutSaving();
            return nullptr;
        }
        e->build();
        return e;
    });
    // A window made just now got this list in its constructor; the call matters for a window that
    // was already open and is now asked for from another list. A request without a list leaves the
    // earlier one in place.
    if (ed && r.list)
        ed->setList(r.list, QStringLiteral("pricelist_id"));
    return ed;
}

// On failure nothing after the load runs, so the follow-up key, the shown header values and the
// window state are not renewed. The user has already seen the message from loadRecord().
bool TfrmPriceEdit::showRecord(const QString &key)
{
    if (!loadRecord(key))
        return false;
    loaded();
    return true;
}

// The line order is passed as a callback instead of a finished string, because it depends on paixv
// in the header row, which is itself part of this load. While price_ is not open, the callback
// asks for the order of an empty paixv.
bool TfrmPriceEdit::loadRecord(const QString &key)
{
    const QString title = QStringLiteral("%1编辑窗口").arg(kind_.title);
    DbError err;
    // The lines are read once, in the order the quotation asks.
    if (!lists::runRecordLoads(kind_.loads(key), lines_, [this] { return lineOrderSql(price_->isOpen() ? price_->str(QStringLiteral("paixv")) : QString()); },
                               &err)) {
        showMessage(parentWidget(), title, err.message);
        return false;
    }
    // A load can succeed and still find no row, for example when the key matches no quotation.
    // That counts as a failure too, with its own message naming the key.
    if (price_->isEmpty()) {
        showMessage(parentWidget(), title, QStringLiteral("找不到%1“%2”。").arg(kind_.title, key));
        return false;
    }
    // Taken from the loaded row and not from the argument, so it holds the number as the database
    // spells it. It changes only after a successful load, and deferFollowUps() reads the follow-up
    // rows by it.
    loadedKey_ = number();
    return true;
}

// Only binds the datasets and registers them as master and parts; no widgets are made here, since
// the record is not loaded yet. The header, lines and pictures belong to the data module, while
// the line summary and the follow-up rows are made for this window.
TfrmPriceEdit::TfrmPriceEdit(QWidget *parent, const KindSpec &kind, Dataset *list)
    : DocumentEditor(kind.rightsItem, parent), kind_(kind)
{
    setList(list, QStringLiteral("pricelist_id"));
    setObjectName(kind.windowName);
    // A provisional title: applyReadOnly() replaces it with the caption of the kind, which
    // includes the number and the read-only state.
    setWindowTitle(QStringLiteral("报价单编辑窗口"));
    price_ = moduleDataset("adodtstPrice");
    lines_ = moduleDataset("adodtstPricelst");
    if (dtmdlBusiness)
        lineRules_ = dtmdlBusiness->ruleContext();
    // The summary works on the lines dataset by reference, so lines_ must be set before this.
    // Parenting it to the window on the next line is what frees it.
    lineSums_ = new rules::QuotationLineSummary(*lines_, lineRules_);
    lineSums_->setParent(this);
    photos_ = moduleDataset("adodtstPricePhoto");
    // The follow-up rows are the window's own, keyed to the quotation it shows.
    notes_ = makeFollowUpRows(price_->db(), this, [this] { return followUpOwner(); });
    setMaster(price_, kind.title);
    addPart(lines_, QStringLiteral("%1明细").arg(kind.title));
    addPart(photos_, QStringLiteral("商品图片"));
    addPart(notes_, QStringLiteral("跟进和附加信息"));
    setCloseMode(CloseMode::Confirm);
    takeRights();
}

// Runs once per window, after loadRecord(). The order inside matters: lookup datasets come before
// the header form that uses them, the page index comes before deferFollowUps(), and the header
// signals are connected last, so that filling the form does not set off headerChanged().
void TfrmPriceEdit::build()
{
    const KindSpec &kind = kind_;

    const Db db = price_->db();
    // Makes a read-only query owned by the window. It captures the local db by reference, so the
    // lambda must not be kept beyond build().
    auto own = [this, &db](const char *name) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setReadOnly(true);
        return d;
    };
    // The customers in scope, typed and looked up: never read as a whole list.
    const BoundQuery inScope = customerCondition(CheckRefrence(db, kind.partners.referenceCategory, kind.rightsItem), kind.partners);
    // The same scope condition limits what the customer field can find: its SQL and its bound
    // parameters travel together and must not be separated.
    customers_ = forms::LookupSource{db, QStringLiteral("customer"), inScope.sql, inScope.params, QStringLiteral("cust_id"),
                                     {QStringLiteral("brief"), QStringLiteral("customer")}, QStringLiteral("客户编号")};
    card_ = own("customerCard");
    card_->setSql(QStringLiteral("select cust_id, customer, leixing, email from customer where cust_id=:cust_id"));
    sources_ = own("inquirySources");
    const phrases::DictionarySpec sourceSpec = phrases::sourceDictionary(phrases::SourceList::Inquiry);
    sources_->setQuery({sourceSpec.sql, sourceSpec.params});
    sources_->open();
    categories_ = own("categories");
    categories_->setSql(QStringLiteral("select item from commoditycategory where category='大类' order by item"));
    categories_->open();
    // The card form does not exist yet at this point, so this call only reads the customer row;
    // buildHeader() then builds the form on data that is already there.
    loadCustomerCard();
    // The header as the card was read for it: headerChanged reads again only what changes.
    shownKey_ = number();
    shownCustomer_ = price_->str(QStringLiteral("cust_id"));
    shownCurrency_ = price_->str(QStringLiteral("curency"));

    if (!photos_->isOpen())
        photos_->open();
    {
        DbError err;
        orderLoadedLines(*lines_, price_->str(QStringLiteral("paixv")), &err);
    }

    buildToolBars();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    auto *first = new QWidget(pages_);
    first->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(first);
    v->setContentsMargins(2, 2, 2, 2);
    auto *split = new QSplitter(Qt::Vertical, first);
    v->addWidget(split);
    // The page, the header and the lines are in place before they are filled: a page added to
    // the tabs or a part added to (or made in) the splitter makes it measure what it holds,
    // which filled would be the whole header and grid, measured again when the window shows.
    pages_->addTab(first, kind.linesCaption);
    auto *header = new QScrollArea;
    auto *lines = new QWidget;
    split->addWidget(header);
    split->addWidget(lines);
    // Index 1 is the lines part, so extra height goes to the grid and not to the header. The
    // factor is set by index and therefore comes after both parts are added.
    split->setStretchFactor(1, 1);
    buildHeader(header);
    buildLines(lines);
    // The follow-up page is built when it first shows.
    followUpPage_ = pageBuilds_.add(pages_, QStringLiteral("跟进和附加信息"), [this, phrases = kind.followUpPhrases](QWidget *page) {
        followUps_ = new FollowUpPage(notes_, [this] { return followUpOwner(); }, attachmentOpener(), page, phrases);
        followUps_->setReadOnly(isReadOnly());
        return followUps_;
    });
    // Building comes before reading: the page is made on its first showing, and then the rows
    // deferred for it are fetched.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        pageBuilds_.need(page);
        pageReads_.pageShown(page);
    });
    // Must follow the adding of the follow-up page, because the deferral is registered under
    // followUpPage_ and checks which tab is current.
    deferFollowUps();
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // An edited value, a move to another row and a reload arrive as three different signals. They
    // can share one handler because it compares the header with what was shown last and does
    // nothing for an unchanged one.
    connect(price_, &Dataset::rowChanged, this, [this](int) { headerChanged(); });
    connect(price_, &Dataset::currentChanged, this, [this](int) { headerChanged(); });
    connect(price_, &Dataset::rowsReset, this, [this] { headerChanged(); });
    headerChanged();
    resize(1240, 820);
}

// Gives an empty string while the header is not open, so it can be called before anything is
// loaded.
QString TfrmPriceEdit::number() const
{
    return price_ && price_->isOpen() ? price_->str(QStringLiteral("pricelist_id")) : QString();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmPriceEdit::buildToolBars()
{
    auto bar = [this](const QString &title) {
        QToolBar *b = addToolBar(title);
        b->setMovable(false);
        return b;
    };
    // Returns a handler for one command. The command is captured by value, so each action keeps
    // its own after buildToolBars() has returned; the success flag of outputCommand() is dropped
    // here.
    auto output = [this](Command c) { return [this, c] { outputCommand(c); }; };
    const QHash<int, std::function<void()>> handlers{
        {int(Command::Save), [this] { save(); }},
        {int(Command::DeleteQuotation), [this] { deleteQuotation(); }},
        {int(Command::AddLine), [this] { addLine(); }},
        {int(Command::DeleteLine), [this] { deleteLine(); }},
        {int(Command::CopyLine), [this] { copyLine(); }},
        {int(Command::ImportFromCatalogue), [this] { importFromCatalogue(); }},
        {int(Command::UpdateCatalogue), [this] { updateCatalogue(); }},
        {int(Command::Barcode), [this] { openBarcode(); }},
        {int(Command::InsertPictures), [this] { insertPictures(); }},
        {int(Command::ViewPictures), [this] { viewPictures(); }},
        {int(Command::Approve), [this] { approve(); }},
        {int(Command::Withdraw), [this] { withdraw(); }},
        {int(Command::Close), [this] { close(); }},
        {int(Command::Print), output(Command::Print)},
        {int(Command::Preview), output(Command::Preview)},
        {int(Command::TemplateDesign), output(Command::TemplateDesign)},
        {int(Command::Word), output(Command::Word)},
        {int(Command::Pdf), output(Command::Pdf)},
        {int(Command::Email), output(Command::Email)},
        {int(Command::ExcelExport), [this] { excelCommand(ExcelCommand::Export); }},
        {int(Command::PriceCheck), [this] { priceCheck(); }},
        {int(Command::PriceCalculator), [this] { priceCalculator(); }},
        {int(Command::RefreshFromCatalogue), [this] { refreshFromCatalogue(); }},
        {int(Command::Columns), [this] {
             // The dialog works on the settings last applied by applyColumns(). After a change the
             // price rules must run again, otherwise a column switched on there could show figures
             // that the user's rights hide.
             if (forms::runColumnDialog(this, columns_, *grid_))
                 hidePrices();
         }},
        {int(Command::CopyRecord), [this] {
             // The window goes on with the copy, its state decided again.
             if (const auto copied = lists::runCopyCommand(*this, kind_.moduleCode, number()))
                 showRecord(*copied);
         }},
        {int(Command::ShowAttachment), [this] {
             // The attachment command may be used before the follow-up tab was ever opened. The
             // rows are therefore read now, and followUps() builds the page if needed, before a
             // file is opened from it.
             pageReads_.need(notes_);
             followUps()->openFile();
         }},
        {int(Command::Postscript), [this] { showPostscript(); }},
        {int(Command::UndoLineEdit), [this] { undoLineEdit(); }},
        {int(Command::LineEditor), [this] { showLineWindow(true); }},
        {int(Command::CommodityDetails), [this] { showCommodityDetails(); }},
        {int(Command::PriceHistory), [this] { showPriceHistory(); }},
    };
    addCommands(bar(QStringLiteral("编辑")), editCommands(kind_), handlers);
    addToolBarBreak();
    QToolBar *outputBar = bar(QStringLiteral("输出及其他"));
    QList<forms::CommandSpec> outputs = outputCommands(kind_);
    // Relies on outputCommands() listing the Excel export last. It is taken out of the plain
    // buttons because it gets a button with a menu below; putting another command at the end of
    // that list would turn that one into the Excel button.
    const forms::CommandSpec excelExport = outputs.takeLast();
    addCommands(outputBar, outputs, handlers);
    outputBar->addWidget(buildLayoutBox(outputBar));
    addExcelButton(this, outputBar, addCommands(nullptr, {excelExport}, handlers).constFirst(), [this](ExcelCommand c) { excelCommand(c); });
    addCommands(outputBar, toolCommands(kind_), handlers);
    addCommands(nullptr, lineMenuCommands(), handlers); // the grid's own menu only
}

void TfrmPriceEdit::buildHeader(QScrollArea *scroll)
{
    using forms::Control;
    using forms::FieldSpec;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("Panel1"));
    // Given to the scroll area empty: filled, it would be measured now and again when shown.
    scroll->setWidget(host);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Two forms share the header: form_ edits the quotation row, while cardForm_ shows the
    // customer row that loadCustomerCard() reads.
    form_ = new forms::Form(price_, this);
    cardForm_ = new forms::Form(card_, this);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(form_->build(ownFields(kind_, {
        {.caption = QStringLiteral("报价编号"), .field = QStringLiteral("pricelist_id"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit8")},
        {.caption = QStringLiteral("客户编号"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = customers_,
         .button = QStringLiteral("..."), .onButton = [this] { pickCustomer(); },
         .objectName = QStringLiteral("DBLookupComboBox3"), .buttonObjectName = QStringLiteral("SpeedButton1")},
    }), 1, host), 2);
    // The card's fields are read-only at all times, but the mail button has buttonFollowsReadOnly
    // off, so mail can be sent from a quotation that cannot be edited. The double click on the
    // name is wired only for kinds whose partner card can be opened, and the tooltip follows the
    // same test.
    top->addWidget(cardForm_->build(ownFields(kind_, {
        {.caption = QStringLiteral("客户名称"), .field = QStringLiteral("customer"), .control = Control::Memo,
         .onDoubleClick = kind_.partnerCardOpens ? std::function<void()>([this] { showCustomer(); }) : std::function<void()>(),
         .readOnly = forms::Always, .span = 2, .objectName = QStringLiteral("DBMemo2"),
         .toolTip = kind_.partnerCardOpens ? QStringLiteral("双击显示该客户详细资料") : QString()},
        {.caption = QStringLiteral("客户类型"), .field = QStringLiteral("leixing"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit10")},
        {.caption = QStringLiteral("E-mail"), .field = QStringLiteral("email"), .button = QStringLiteral("发邮件"), .onButton = [this] { mailCustomer(); },
         .readOnly = forms::Always, .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBEdit4"),
         .toolTip = QStringLiteral("单击给客户发电子邮件"), .buttonObjectName = QStringLiteral("btnMail"), .onClick = [this] { mailCustomer(); }},
    }), 2, host), 3);
    // The control is looked up and tested because a kind can leave the field out.
    if (auto *memo = cardForm_->control(QStringLiteral("customer")))
        memo->setMaximumHeight(52);
    layout->addLayout(top);

    layout->addWidget(form_->build(headerFields(kind_, {.persons = dtmdlBusiness->adodtstPerson, .companies = dtmdlBusiness->adodtstCompany,
                                                        .currencies = dtmdlBusiness->adodtstCurency, .sources = sources_,
                                                        .categories = categories_,
                                                        .pickClause = [this](const QString &c) { pickClause(c); },
                                                        .pickPort = [this](bool loading) { pickPort(loading); },
                                                        .sortLines = [this] { sortLines(); }, .showCost = [this] { showCost(); },
                                                        .pickSource = [this] { pickInquirySource(); },
                                                        .pickFollowUp = [this] { pickFollowUp(); },
                                                        .pickCategory = [this] { pickCategory(); }}),
                                   4, host));

    // Allows one digit up to the kind's limit, or nothing. With a limit of 4 the pattern is
    // ^[0-4]?$, so "3" and an empty field pass while "5" and "12" do not. The limit must be a
    // single digit: it is pasted into a character class, where 10 would read as "0 to 1, or 0".
    if (auto *e = form_->controlAs<QLineEdit>(QStringLiteral("prcsize")))
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-%1]?$").arg(kind_.maxPriceDecimals)), e));

    // The Tab order runs through the customer card between the customer and the company.
    // (A field the kind does not show is left out of the chain.)
    QList<QWidget *> chain{form_->button(QStringLiteral("cust_id")), cardForm_->control(QStringLiteral("customer")), cardForm_->control(QStringLiteral("leixing")),
                           cardForm_->control(QStringLiteral("email")), cardForm_->button(QStringLiteral("email")), form_->control(QStringLiteral("company_id"))};
    // Missing controls come back as null and have to go before the pairs are linked. Six widgets
    // make five links; if the customer type is not shown, five widgets make four, and the name
    // leads straight to the e-mail.
    chain.removeAll(nullptr);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    DosMove::install(host);
}

void TfrmPriceEdit::buildLines(QWidget *host)
{
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(0, 2, 0, 0);
    v->setSpacing(2);
    auto *bar = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("调整价格 (%)"), host);
    percentEdit_ = new QLineEdit(host);
    percentEdit_->setObjectName(QStringLiteral("dxButtonEdit1"));
    percentEdit_->setAccessibleName(QStringLiteral("调整价格 (%)"));
    percentEdit_->setMaximumWidth(90);
    percentEdit_->setToolTip(QStringLiteral("输入百分比（如 10 或 -5），按“调整”把所有明细的出口单价按此比例调整"));
    caption->setBuddy(percentEdit_);
    percentButton_ = new QToolButton(host);
    percentButton_->setText(QStringLiteral("调整"));
    percentButton_->setObjectName(QStringLiteral("btnReprice"));
    percentButton_->setAccessibleName(QStringLiteral("调整价格"));
    // The button and the Return key in the percentage box start the same repricing.
    connect(percentButton_, &QToolButton::clicked, this, [this] { reprice(); });
    connect(percentEdit_, &QLineEdit::returnPressed, this, [this] { reprice(); });
    bar->addWidget(caption);
    bar->addWidget(percentEdit_);
    bar->addWidget(percentButton_);
    bar->addStretch(1);
    v->addLayout(bar);

    grid_ = new forms::LineGrid(host);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setAccessibleCaption(QStringLiteral("商品明细"));
    grid_->setColumns(lines_, lineColumns(kind_, {.units = columnValues(dtmdlBusiness->adodtstUnit, QStringLiteral("unit_e")),
                                                  .packings = columnValues(dtmdlBusiness->adodtstPackage, QStringLiteral("package_e")),
                                                  .catalogue = [this](int) { importFromCatalogue(); },
                                                  .priceHistory = [this](int) { runCommand(int(Command::PriceHistory)); },
                                                  .hsCode = [this](int) { pickHsCode(); },
                                                  .lineEditor = [this](int) { runCommand(int(Command::LineEditor)); }}));
    grid_->setFrozenColumns(4);
    grid_->followMeasure(price_, QStringLiteral("metric"), documentUnits);
    // The stamp happens only when the cursor leaves the description sideways. Going from the
    // description to another column of row 3 stamps that line; going down from row 3 to row 4 does
    // not, and neither does any move in a read-only document.
    if (kind_.stampsMetric)
        connect(grid_->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &now, const QModelIndex &before) {
                    // Leaving a line's description for another column of the line.
                    const int description = grid_->columnIndex(QStringLiteral("description"));
                    if (before.column() == description && now.column() != description && now.row() == before.row() && !isReadOnly())
                        stampMetric(*lines_);
                });
    // Activating a row opens the line window that stays on top, whereas the LineEditor command
    // opens it as a modal one.
    connect(grid_, &forms::LineGrid::rowActivated, this, [this] { showLineWindow(false); });
    grid_->view()->setAccessibleName(QStringLiteral("%1明细").arg(kind_.title));
    v->addWidget(grid_, 1);

    addGridMenu(grid_, lineMenu()); // the line commands and those still to come
}

// ---- state ------------------------------------------------------------------------------------------

void TfrmPriceEdit::applyReadOnly(bool readOnly)
{
    // The state is asked for afresh on each call, so the title, the locked controls and the
    // approval field change together.
    const forms::ApprovalState s = approvalStateNow();
    setWindowTitle(kind_.windowCaption(readOnly, number()));
    form_->setReadOnly(readOnly);
    grid_->setReadOnly(readOnly);
    // The follow-up page may not have been built yet. Its builder takes the current read-only
    // state itself, so nothing is lost by skipping it here.
    if (followUps_)
        followUps_->setReadOnly(readOnly);
    percentEdit_->setReadOnly(readOnly);
    percentButton_->setEnabled(!readOnly);
    // The approval state shows with the approval buttons.
    form_->setFieldVisible(QStringLiteral("zt"), s.visible);
}

// The module code belongs to the whole session, so it is set again each time this window becomes
// active. The column settings are read again as well, and the unit price format follows the
// header's prcsize; without a value there, the format in use stays.
void TfrmPriceEdit::onActivate()
{
    session().ModuleCode = kind_.moduleCode;
    applyColumns();
    const QString fmt = price_->isNull(QStringLiteral("prcsize"))
                            ? QString()
                            : rules::linePriceFormat(kind_.moduleCode, int(price_->num(QStringLiteral("prcsize"))));
    if (!fmt.isEmpty())
        lines_->setFieldFormat(QStringLiteral("unitprice"), fmt);
    // Comes after the columns and the format are settled, and only for kinds that carry a cost
    // forecast.
    if (kind_.costForecast)
        CalculateCost();
    grid_->view()->viewport()->update();
}

// The three steps override one another in order, so the price rules must stay last. Starting from
// a fixed visibility keeps an earlier choice from surviving when the settings are read again.
void TfrmPriceEdit::applyColumns()
{
    // The purchase figures after the listed columns stay hidden; the listed ones show as the
    // installation's settings say; then the price rules.
    for (const forms::LineColumn &c : grid_->columns())
        grid_->setColumnVisible(c.field, c.field != QStringLiteral("yjghamt") && c.field != QStringLiteral("tax"));
    // Kept as a member because the column dialog works on the settings that this window applied.
    columns_ = forms::ColumnSettings(kind_.columnKeys);
    columns_.read(kind_.columnSection);
    columns_.apply(*grid_);
    hidePrices();
}

void TfrmPriceEdit::hidePrices()
{
    // The price columns and profit figures by their declarations.
    grid_->applySight(sight());
    form_->applySight(sight());
}

// The counterpart of build() for a window that already has its widgets. It needs loadedKey_ from
// loadRecord() for the follow-up rows, and it renews the state at the end, when header and lines
// are those of the new record.
void TfrmPriceEdit::loaded()
{
    DbError err;
    if (!photos_->isOpen())
        photos_->open();
    orderLoadedLines(*lines_, price_->str(QStringLiteral("paixv")), &err);
    deferFollowUps();
    headerChanged();
    refreshState();
}

void TfrmPriceEdit::deferFollowUps()
{
    // Each record's notes when their page first shows (at once when it is shown).
    pageReads_.defer(followUpPage_, notes_, [this, key = loadedKey_] {
        DbError e;
        if (!loadFollowUpRows(*notes_, key, kind_.followUpCategory, &e))
            statusBar()->showMessage(e.message, 5000);
    });
    pageReads_.pageShown(pages_->currentIndex());
}

// Tells apart a change of record, of customer and of currency by comparing with the shown values,
// ignoring case. With no row present it returns early and leaves those values as they were.
void TfrmPriceEdit::headerChanged()
{
    if (!price_->isOpen() || price_->isEmpty())
        return;
    const QString key = price_->str(QStringLiteral("pricelist_id"));
    const QString customer = price_->str(QStringLiteral("cust_id"));
    const QString currency = price_->str(QStringLiteral("curency"));
    // Keeps the stored rate when another quotation is shown. Going from one in USD to one in EUR
    // changes the currency, but the record differs, so no rate is written; changing USD to EUR
    // within one quotation looks the rate up.
    const bool sameRecord = key.compare(shownKey_, Qt::CaseInsensitive) == 0;
    if (!sameRecord || customer.compare(shownCustomer_, Qt::CaseInsensitive) != 0)
        loadCustomerCard();
    // The rate of the currency just chosen, looked up by its code.
    if (sameRecord && currency.compare(shownCurrency_, Qt::CaseInsensitive) != 0 && !currency.isEmpty()) {
        // Writes only a rate that differs. If setting the value signals a row change, this method
        // runs again before shownCurrency_ is updated; by then the stored rate equals the one
        // found, nothing is written, and the nesting ends. The null test is needed because a null
        // reads as 0 and would pass for a real rate of 0.
        if (const auto rate = currencyUsdRate(price_->db(), currency))
            if (price_->value(QStringLiteral("usdrate")).toDouble() != *rate || price_->isNull(QStringLiteral("usdrate")))
                price_->setValue(QStringLiteral("usdrate"), *rate);
    }
    // Updated last, since the comparisons above need the previous values.
    shownKey_ = key;
    shownCustomer_ = customer;
    shownCurrency_ = currency;
}

void TfrmPriceEdit::loadCustomerCard()
{
    const QString customer = price_->isOpen() ? price_->str(QStringLiteral("cust_id")) : QString();
    card_->setParam(QStringLiteral("cust_id"), customer);
    card_->open();
    // Null during the first call from build(), which comes before the header is built.
    if (cardForm_)
        cardForm_->refresh();
}

// ---- save and close ---------------------------------------------------------------------------------

std::optional<QString> TfrmPriceEdit::closeQuestion() const
{
    if (!session().ConfirmEditorClose)
        return std::nullopt;
    return QStringLiteral("确认退出吗？");
}

// Brings the forecast up to date with the lines before the header is written. A read-only document
// is left alone, so saving does not alter its figures.
void TfrmPriceEdit::prepareSave()
{
    if (!isReadOnly() && kind_.costForecast)
        CalculateCost();
}

// The lines are not among the datasets handed over here; the list covers the header, the pictures
// and the follow-up rows.
QList<GroupWrite> TfrmPriceEdit::recordWrites()
{
    // The quotation with what its rules queued (the pictures of new lines), named by the kind.
    QList<GroupWrite> writes = dtmdlBusiness->recordWrites(TdtmdlBusiness::Record::Quotation, {price_, photos_, notes_});
    for (GroupWrite &w : writes)
        w.name = kind_.title;
    return writes;
}

// The base class drops its part first, then the data module cancels the same kind of record that
// recordWrites() collects, so what the rules had queued for it is not left for a later save.
void TfrmPriceEdit::discardRecord()
{
    EditorBase::discardRecord();
    dtmdlBusiness->cancelRecord(TdtmdlBusiness::Record::Quotation, {});
}

void TfrmPriceEdit::afterSave()
{
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

} // namespace kv::quotations

#include "moc_quotationedit.cpp"
