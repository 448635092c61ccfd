#include "quotations/quotation/quotationedit.h"

#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rules/quotationrules.h"
#include "data/rules/shippingline.h"
#include "forms/form.h"
#include "forms/picktarget.h"
#include "linesources/barcode.h"
#include "linesources/linetarget.h"
#include "lists/doccopy.h"
#include "lists/pageroutines.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/phrases/phrases.h"
#include "masterdata/pictures/findpicture.h"
#include "quotations/followup/followuppage.h"
#include "quotations/details/commoditydetails.h"
#include "quotations/lineeditor/prcecomedit.h"
#include "quotations/pricecheck/checkpricewindow.h"
#include "quotations/memos/memowindow.h"
#include "quotations/viewpic/viewpictures.h"
#include "quotations/quotation/pricecost.h"
#include "quotations/quotation/editorlayout.h"
#include "quotations/quotation/quotationprint.h"
#include "forms/dosmove.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "data/rights.h"

#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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

QPointer<TfrmPriceEdit> theEditor;


Dataset *moduleDataset(const char *name)
{
    return dtmdlBusiness ? dtmdlBusiness->dataset(QString::fromLatin1(name)) : nullptr;
}

// Opens a single-click action on a control (the customer's e-mail address).
class ClickFilter : public QObject {
public:
    ClickFilter(QWidget *w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            fn_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fn_;
};

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmPriceEdit *TfrmPriceEdit::instance() { return theEditor; }

TfrmPriceEdit *TfrmPriceEdit::open(const lists::RecordRequest &r, const KindSpec &kind)
{
    const QString key = r.key.trimmed();
    if (theEditor && &theEditor->kind() != &kind && !theEditor->close())
        return theEditor; // the other kind's window stays with its record
    if (!theEditor && key.isEmpty()) {
        showMessage(r.parent, QStringLiteral("%1编辑窗口").arg(kind.title), QStringLiteral("请先选择%1。").arg(kind.title));
        return nullptr;
    }
    TfrmPriceEdit *ed = openSingle<TfrmPriceEdit>(theEditor, key, [&r, &kind, &key]() -> TfrmPriceEdit * {
        auto *e = new TfrmPriceEdit(r.parent, kind, r.list);
        if (!e->loadRecord(key)) {
            e->closeWithoutSaving();
            return nullptr;
        }
        e->build();
        return e;
    });
    if (ed && r.list)
        ed->setList(r.list, QStringLiteral("pricelist_id"));
    return ed;
}

bool TfrmPriceEdit::showRecord(const QString &key)
{
    if (!loadRecord(key))
        return false;
    loaded();
    return true;
}

bool TfrmPriceEdit::loadRecord(const QString &key)
{
    const QString title = QStringLiteral("%1编辑窗口").arg(kind_.title);
    DbError err;
    if (!lists::runLoads(kind_.loads(key), &err)) {
        showMessage(parentWidget(), title, err.message);
        return false;
    }
    if (price_->isEmpty()) {
        showMessage(parentWidget(), title, QStringLiteral("找不到%1“%2”。").arg(kind_.title, key));
        return false;
    }
    if (!loadFollowUpRows(*notes_, number(), kind_.followUpCategory, &err)) {
        showMessage(parentWidget(), title, err.message);
        return false;
    }
    loadedKey_ = number();
    return true;
}

TfrmPriceEdit::TfrmPriceEdit(QWidget *parent, const KindSpec &kind, Dataset *list)
    : DocumentEditor(kind.rightsItem, parent), kind_(kind)
{
    setList(list, QStringLiteral("pricelist_id"));
    setObjectName(kind.windowName);
    setWindowTitle(QStringLiteral("报价单编辑窗口"));
    price_ = moduleDataset("adodtstPrice");
    lines_ = moduleDataset("adodtstPricelst");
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

void TfrmPriceEdit::build()
{
    const KindSpec &kind = kind_;

    const Db db = price_->db();
    auto own = [this, &db](const char *name) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setReadOnly(true);
        return d;
    };
    customers_ = own("customers");
    card_ = own("customerCard");
    card_->setSql(QStringLiteral("select cust_id, customer, leixing, email from customer where cust_id=:cust_id"));
    sources_ = own("inquirySources");
    const phrases::DictionarySpec sourceSpec = phrases::sourceDictionary(kind.moduleCode);
    sources_->setQuery({sourceSpec.sql, sourceSpec.params});
    sources_->open();
    categories_ = own("categories");
    categories_->setSql(QStringLiteral("select item from commoditycategory where category='大类' order by item"));
    categories_->open();
    loadCustomerCard();

    if (!photos_->isOpen())
        photos_->open();
    {
        DbError err;
        SetOrder(*lines_, price_->str(QStringLiteral("paixv")), &err);
    }

    buildToolBars();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    auto *first = new QWidget(pages_);
    first->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(first);
    v->setContentsMargins(2, 2, 2, 2);
    auto *split = new QSplitter(Qt::Vertical, first);
    split->addWidget(buildHeader(split));
    split->addWidget(buildLines(split));
    split->setStretchFactor(1, 1);
    v->addWidget(split);
    pages_->addTab(first, kind.linesCaption);
    followUps_ = new FollowUpPage(notes_, [this] { return followUpOwner(); }, attachmentOpener(), pages_, kind.followUpPhrases);
    pages_->addTab(followUps_, QStringLiteral("跟进和附加信息"));
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    connect(price_, &Dataset::rowChanged, this, [this](int) { headerChanged(); });
    connect(price_, &Dataset::currentChanged, this, [this](int) { headerChanged(); });
    connect(price_, &Dataset::rowsReset, this, [this] { headerChanged(); });
    headerChanged();
    resize(1240, 820);
}

QString TfrmPriceEdit::number() const
{
    return price_ && price_->isOpen() ? price_->str(QStringLiteral("pricelist_id")) : QString();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmPriceEdit::buildToolBars()
{
    using forms::CommandUse;
    auto bar = [this](const QString &title) {
        QToolBar *b = addToolBar(title);
        b->setMovable(false);
        return b;
    };
    const QString title = kind_.title;
    // The kind's own commands only.
    auto own = [this](QList<forms::CommandSpec> specs) {
        specs.removeIf([this](const forms::CommandSpec &c) { return kind_.omittedCommands.contains(c.id); });
        return specs;
    };
    addCommands(bar(QStringLiteral("编辑")), {
        {.id = int(Command::Save), .caption = QStringLiteral("保存"), .shortcut = QKeySequence::Save, .run = [this] { save(); }},
        {.id = int(Command::DeleteQuotation), .caption = QStringLiteral("删除%1").arg(title), .toolTip = QStringLiteral("删除当前%1").arg(title),
         .run = [this] { deleteQuotation(); }},
        {.id = int(Command::AddLine), .caption = QStringLiteral("增加一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+A")),
         .run = [this] { addLine(); }, .separatorBefore = true},
        {.id = int(Command::DeleteLine), .caption = QStringLiteral("删除一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+L")),
         .run = [this] { deleteLine(); }},
        {.id = int(Command::CopyLine), .caption = QStringLiteral("复制一行"), .toolTip = QStringLiteral("复制一行明细"), .run = [this] { copyLine(); }},
        {.id = int(Command::ImportFromCatalogue), .caption = QStringLiteral("商品库导入"), .toolTip = QStringLiteral("从商品库中批量导入产品"),
         .run = [this] { importFromCatalogue(); }},
        {.id = int(Command::Barcode), .caption = QStringLiteral("条形码"), .toolTip = QStringLiteral("用条形码扫描器读入商品资料"),
         .run = [this] { openBarcode(); }, .guarded = false},
        {.id = int(Command::InsertPictures), .caption = QStringLiteral("批量插入图片"), .run = [this] { insertPictures(); }},
        {.id = int(Command::ViewPictures), .caption = QStringLiteral("查看图片"), .toolTip = QStringLiteral("查看当前报价单图片"),
         .run = [this] { viewPictures(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::Approve), .caption = QStringLiteral("审批"), .run = [this] { approve(); }, .use = CommandUse::Approve,
         .guarded = false, .separatorBefore = true},
        {.id = int(Command::Withdraw), .caption = QStringLiteral("撤消审批"), .run = [this] { withdraw(); }, .use = CommandUse::Withdraw,
         .guarded = false},
        {.id = int(Command::Close), .caption = QStringLiteral("关闭"), .toolTip = QStringLiteral("关闭%1编辑窗口").arg(title),
         .run = [this] { close(); }, .use = CommandUse::Always, .separatorBefore = true},
    });
    addToolBarBreak();
    QToolBar *output = bar(QStringLiteral("输出及其他"));
    addCommands(output, {
        // The output commands check rights, approval and category themselves, in that order.
        {.id = int(Command::Print), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印%1").arg(title),
         .run = [this] { outputCommand(Command::Print); }, .guarded = false},
        {.id = int(Command::Preview), .caption = QStringLiteral("预览"), .run = [this] { outputCommand(Command::Preview); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::TemplateDesign), .caption = QStringLiteral("修改模版"),
         .run = [this] { outputCommand(Command::TemplateDesign); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::Word), .caption = QStringLiteral("Word"), .toolTip = QStringLiteral("输出到WORD"),
         .run = [this] { outputCommand(Command::Word); }, .guarded = false},
        {.id = int(Command::Pdf), .caption = QStringLiteral("PDF"), .toolTip = QStringLiteral("输出为PDF格式"),
         .run = [this] { outputCommand(Command::Pdf); }, .guarded = false},
        {.id = int(Command::Email), .caption = QStringLiteral("邮件"), .toolTip = QStringLiteral("将%1作为电子邮件的附件发给客户。").arg(title),
         .run = [this] { outputCommand(Command::Email); }, .guarded = false},
    });
    output->addWidget(buildLayoutBox(output));
    // 导出EXCEL runs its own checks: the export right, then the kind's rule (excelExportRefusal).
    QAction *excelExport = addCommands(nullptr, {
        {.id = int(Command::ExcelExport), .caption = QStringLiteral("导出EXCEL"), .run = [this] { excelCommand(ExcelCommand::Export); },
         .guarded = false},
    }).constFirst();
    addExcelButton(this, output, excelExport, [this](ExcelCommand c) { excelCommand(c); });
    addCommands(output, own({
        {.id = int(Command::PriceCheck), .caption = QStringLiteral("核算报价"), .toolTip = QStringLiteral("调整价格"), .run = [this] { priceCheck(); },
         .separatorBefore = true},
        {.id = int(Command::PriceCalculator), .caption = QStringLiteral("计算出口价格")},
        {.id = int(Command::RefreshFromCatalogue), .caption = QStringLiteral("刷新商品资料"),
         .toolTip = QStringLiteral("从商品资料里重新提取数据更新当前报价单")},
        {.id = int(Command::UpdateCatalogue), .caption = QStringLiteral("更新商品库"), .toolTip = QStringLiteral("将所显示的商品资料更新到商品库中")},
        {.id = int(Command::Columns), .caption = QStringLiteral("定制列"), .toolTip = QStringLiteral("定制列显示"), .run = [this] {
             if (forms::runColumnDialog(this, columns_, *grid_))
                 hidePrices();
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::CopyRecord), .caption = QStringLiteral("转抄"), .toolTip = QStringLiteral("转抄%1").arg(title), .run = [this] {
             // The window goes on with the copy, its state decided again.
             if (const auto copied = lists::runCopyCommand(*this, kind_.moduleCode, number()))
                 showRecord(*copied);
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::ShowAttachment), .caption = QStringLiteral("附加信息"), .toolTip = QStringLiteral("显示附加信息内容"),
         .run = [this] { showAttachment(); }, .use = CommandUse::Always},
        {.id = int(Command::Postscript), .caption = QStringLiteral("附言"), .toolTip = QStringLiteral("报价单附言"),
         .run = [this] { showPostscript(); }, .use = CommandUse::Always, .guarded = false},
    }));
    // Commands of the grid's own menu only.
    addCommands(nullptr, {
        {.id = int(Command::UndoLineEdit), .caption = QStringLiteral("撤消删除"), .toolTip = QStringLiteral("撤消未保存的明细修改"),
         .run = [this] { undoLineEdit(); }, .use = CommandUse::Writable},
        {.id = int(Command::LineEditor), .caption = QStringLiteral("打开商品编辑窗口"), .toolTip = QStringLiteral("在商品信息编辑窗口中编辑当前商品"),
         .run = [this] { showLineWindow(true); }},
        {.id = int(Command::CommodityDetails), .caption = QStringLiteral("商品资料编辑"), .toolTip = QStringLiteral("当前商品的资料、图片和度量制度"),
         .run = [this] { showCommodityDetails(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::PriceHistory), .caption = QStringLiteral("历史价格"), .run = [this] { showPriceHistory(); },
         .use = forms::CommandUse::Always},
    });
}

QWidget *TfrmPriceEdit::buildHeader(QWidget *parent)
{
    using forms::Control;
    using forms::FieldSpec;
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("Panel1"));
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    form_ = new forms::Form(price_, this);
    cardForm_ = new forms::Form(card_, this);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(form_->build(ownFields(kind_, {
        {.caption = QStringLiteral("报价编号"), .field = QStringLiteral("pricelist_id"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit8")},
        {.caption = QStringLiteral("客户编号"), .field = QStringLiteral("cust_id"), .control = Control::Lookup, .list = customers_,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("brief"), .button = QStringLiteral("..."), .onButton = [this] { pickCustomer(); },
         .objectName = QStringLiteral("DBLookupComboBox3"), .buttonObjectName = QStringLiteral("SpeedButton1")},
    }), 1, host), 2);
    top->addWidget(cardForm_->build(ownFields(kind_, {
        {.caption = QStringLiteral("客户名称"), .field = QStringLiteral("customer"), .control = Control::Memo,
         .onDoubleClick = kind_.partnerCardOpens ? std::function<void()>([this] { showCustomer(); }) : std::function<void()>(),
         .readOnly = forms::Always, .span = 2, .objectName = QStringLiteral("DBMemo2"),
         .toolTip = kind_.partnerCardOpens ? QStringLiteral("双击显示该客户详细资料") : QString()},
        {.caption = QStringLiteral("客户类型"), .field = QStringLiteral("leixing"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit10")},
        {.caption = QStringLiteral("E-mail"), .field = QStringLiteral("email"), .button = QStringLiteral("发邮件"), .onButton = [this] { mailCustomer(); },
         .readOnly = forms::Always, .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBEdit4"),
         .toolTip = QStringLiteral("单击给客户发电子邮件"), .buttonObjectName = QStringLiteral("btnMail")},
    }), 2, host), 3);
    if (auto *memo = cardForm_->control(QStringLiteral("customer")))
        memo->setMaximumHeight(52);
    if (auto *mail = cardForm_->control(QStringLiteral("email"))) {
        mail->setCursor(Qt::PointingHandCursor);
        new ClickFilter(mail, [this] { mailCustomer(); });
    }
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

    if (auto *e = form_->controlAs<QLineEdit>(QStringLiteral("prcsize")))
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-%1]?$").arg(kind_.maxPriceDecimals)), e));

    // The Tab order runs through the customer card between the customer and the company.
    // (A field the kind does not show is left out of the chain.)
    QList<QWidget *> chain{form_->button(QStringLiteral("cust_id")), cardForm_->control(QStringLiteral("customer")), cardForm_->control(QStringLiteral("leixing")),
                           cardForm_->control(QStringLiteral("email")), cardForm_->button(QStringLiteral("email")), form_->control(QStringLiteral("company_id"))};
    chain.removeAll(nullptr);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    DosMove::install(host);
    scroll->setWidget(host);
    return scroll;
}

QWidget *TfrmPriceEdit::buildLines(QWidget *parent)
{
    auto *host = new QWidget(parent);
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
    if (kind_.stampsMetric)
        connect(grid_->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &now, const QModelIndex &before) {
                    // Leaving a line's description for another column of the line.
                    const int description = grid_->columnIndex(QStringLiteral("description"));
                    if (before.column() == description && now.column() != description && now.row() == before.row() && !isReadOnly())
                        stampMetric(*lines_);
                });
    connect(grid_, &forms::LineGrid::rowActivated, this, [this] { showLineWindow(false); });
    grid_->view()->setAccessibleName(QStringLiteral("%1明细").arg(kind_.title));
    v->addWidget(grid_, 1);

    // The grid's own menu: the line commands and those still to come.
    auto *menu = new QMenu(grid_);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    for (Command c : {Command::AddLine, Command::LineEditor, Command::CommodityDetails, Command::DeleteLine, Command::UndoLineEdit, Command::Barcode,
                      Command::PriceCalculator})
        if (QAction *a = commandAction(int(c)))
            menu->addAction(a);
    for (QTableView *view : {grid_->view(), grid_->frozenView()}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [menu, view](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
    }
    return host;
}

// ---- state ------------------------------------------------------------------------------------------

void TfrmPriceEdit::applyReadOnly(bool readOnly)
{
    const forms::ApprovalState s = approvalStateNow();
    setWindowTitle(windowCaption(kind_, readOnly, number()));
    form_->setReadOnly(readOnly);
    grid_->setReadOnly(readOnly);
    followUps_->setReadOnly(readOnly);
    percentEdit_->setReadOnly(readOnly);
    percentButton_->setEnabled(!readOnly);
    // The approval state shows with the approval buttons.
    form_->setFieldVisible(QStringLiteral("zt"), s.visible);
}

void TfrmPriceEdit::onActivate()
{
    session().ModuleCode = kind_.moduleCode;
    applyColumns();
    const QString fmt = price_->isNull(QStringLiteral("prcsize"))
                            ? QString()
                            : rules::linePriceFormat(kind_.moduleCode, int(price_->num(QStringLiteral("prcsize"))));
    if (!fmt.isEmpty())
        lines_->setFieldFormat(QStringLiteral("unitprice"), fmt);
    applyMetric();
    if (kind_.costForecast)
        CalculateCost();
    grid_->view()->viewport()->update();
}

void TfrmPriceEdit::applyColumns()
{
    // The purchase figures after the listed columns stay hidden; the listed ones show as the
    // installation's settings say; then the price rules.
    for (const forms::LineColumn &c : grid_->columns())
        grid_->setColumnVisible(c.field, c.field != QStringLiteral("yjghamt") && c.field != QStringLiteral("tax"));
    columns_ = forms::ColumnSettings(kind_.columnKeys);
    columns_.read(kind_.columnSection);
    columns_.apply(*grid_);
    hidePrices();
}

void TfrmPriceEdit::hidePrices()
{
    PriceVisibility v;
    v.priceRight = rights().price;
    v.caigou = hasRight(Right::caigou);
    v.xiaoshou = hasRight(Right::xiaoshou);
    v.yingkui = hasRight(Right::yingkui);
    v.showPurchasePrice = settingOn(QStringLiteral("showghprice1"));
    const HiddenPrices hidden = hiddenPrices(v, kind_.priceRule);
    for (const QString &f : hidden.columns)
        if (grid_->columnIndex(f) >= 0)
            grid_->setColumnVisible(f, false);
    if (kind_.costForecast)
        for (const char *f : {"预计盈亏", "yccost"})
            form_->setFieldVisible(QString::fromUtf8(f), !hidden.profitFields);
}

void TfrmPriceEdit::applyMetric()
{
    for (const auto &c : measureCaptions(price_->str(QStringLiteral("metric"))))
        grid_->setColumnCaption(c.first, c.second);
}

void TfrmPriceEdit::loaded()
{
    DbError err;
    if (!photos_->isOpen())
        photos_->open();
    SetOrder(*lines_, price_->str(QStringLiteral("paixv")), &err);
    headerChanged();
    refreshState();
}

void TfrmPriceEdit::headerChanged()
{
    if (!price_->isOpen() || price_->isEmpty())
        return;
    const QString key = price_->str(QStringLiteral("pricelist_id"));
    const QString customer = price_->str(QStringLiteral("cust_id"));
    const QString currency = price_->str(QStringLiteral("curency"));
    const QString metric = price_->str(QStringLiteral("metric"));
    const bool sameRecord = key.compare(shownKey_, Qt::CaseInsensitive) == 0;
    if (!sameRecord || customer.compare(shownCustomer_, Qt::CaseInsensitive) != 0)
        loadCustomerCard();
    // The rate of the currency just chosen, looked up by its code.
    if (sameRecord && currency.compare(shownCurrency_, Qt::CaseInsensitive) != 0 && !currency.isEmpty()) {
        if (const auto rate = currencyUsdRate(price_->db(), currency))
            if (price_->value(QStringLiteral("usdrate")).toDouble() != *rate || price_->isNull(QStringLiteral("usdrate")))
                price_->setValue(QStringLiteral("usdrate"), *rate);
    }
    if (metric != shownMetric_ && grid_)
        applyMetric();
    shownKey_ = key;
    shownCustomer_ = customer;
    shownCurrency_ = currency;
    shownMetric_ = metric;
}

void TfrmPriceEdit::loadCustomerCard()
{
    const QString customer = price_->isOpen() ? price_->str(QStringLiteral("cust_id")) : QString();
    openCustomerList(*customers_, CheckRefrence(price_->db(), kind_.partners.referenceCategory, kind_.rightsItem), customer, kind_.partners);
    if (form_)
        form_->reloadLookup(QStringLiteral("cust_id"));
    card_->setParam(QStringLiteral("cust_id"), customer);
    card_->open();
    if (cardForm_)
        cardForm_->refresh();
}

// ---- commands ---------------------------------------------------------------------------------------

std::optional<rules::AttachmentOwner> TfrmPriceEdit::followUpOwner() const
{
    // The quotation this window loaded, whatever another window did to the shared header.
    if (loadedKey_.isEmpty())
        return std::nullopt;
    return rules::AttachmentOwner{kind_.moduleCode, loadedKey_, {}};
}

bool TfrmPriceEdit::onFollowUps() const { return pages_ && followUps_ && pages_->currentWidget() == followUps_; }

AttachmentOpener TfrmPriceEdit::attachmentOpener()
{
    return {.parent = this,
            .refusal = [this]() -> std::optional<QString> {
                if (isReadOnly())
                    return readOnlyText();
                return commandRefusal(int(Command::AddLine));
            },
            .status = [this](const QString &text) { statusBar()->showMessage(text); }};
}

void TfrmPriceEdit::showPostscript()
{
    commitControls();
    MemoWindow::showFor(this, price_, postscriptMemo(), [this]() -> std::optional<QString> {
        if (isReadOnly())
            return readOnlyText();
        return commandRefusal(int(Command::Postscript));
    });
}

void TfrmPriceEdit::showPriceHistory()
{
    grid_->commitEdit();
    const QString item = lines_->isEmpty() ? QString() : lines_->str(QStringLiteral("khitem"));
    if (item.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("请先输入客户货号。"));
        return;
    }
    TfrmHisPrice dlg(this, price_->db(), item);
    if (dlg.ok())
        dlg.exec();
}

void TfrmPriceEdit::viewPictures()
{
    commitControls();
    TfrmViewPic dlg(this, price_->db(), loadedKey_, [this] { return commandRefusal(int(Command::ViewPictures)); });
    dlg.exec();
    // The rows the viewer deleted leave the editor's pictures too (its own new ones stay).
    if (photos_->isOpen() && !photos_->hasPendingChanges())
        photos_->requery();
}

void TfrmPriceEdit::showCommodityDetails()
{
    grid_->commitEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有商品资料可以显示。"));
        return;
    }
    TfrmCommodityDetails dlg(this, lines_, loadedKey_, hasRight(Right::xiaoshou), hasRight(Right::caigou), [this]() -> std::optional<QString> {
        if (isReadOnly())
            return readOnlyText();
        return commandRefusal(int(Command::LineEditor));
    });
    dlg.exec();
    if (photos_->isOpen() && !photos_->hasPendingChanges())
        photos_->requery();
    activate();
}

void TfrmPriceEdit::showLineWindow(bool modal)
{
    grid_->commitEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有商品资料可以显示。"));
        return;
    }
    const bool inquiry = kind_.moduleCode != 2;
    LineWindowOpener opener{
        .editor = this,
        .lines = lines_,
        .number = loadedKey_,
        .inquiry = inquiry,
        .hidden = lineWindowHiddenFields(inquiry, rights().price, hasRight(Right::xiaoshou), hasRight(Right::caigou)),
        .refusal = [this]() -> std::optional<QString> {
            if (isReadOnly())
                return readOnlyText();
            return commandRefusal(int(Command::LineEditor));
        },
        .addLine =
            [this] {
                // A line, not a follow-up note: the editor shows its lines first.
                if (pages_ && onFollowUps())
                    pages_->setCurrentIndex(0);
                runCommand(int(Command::AddLine));
            },
        .pickHsCode = [this] { pickHsCode(); },
    };
    if (!modal || LineWindow::openFor(this)) {
        TfrmPrceComEdit::showShared(opener);
        return;
    }
    TfrmPrceComEdit window(opener);
    window.exec();
    if (photos_->isOpen() && !photos_->hasPendingChanges())
        photos_->requery();
    activate();
}

void TfrmPriceEdit::showAttachment()
{
    followUps_->openFile();
}

void TfrmPriceEdit::addLine()
{
    if (onFollowUps()) {
        followUps_->addNote();
        return;
    }
    grid_->commitEdit();
    DbError err;
    if (!quotations::addLine(*lines_, number(), &err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    // The lines in their order again, the new line current.
    const QVariant id = lines_->value(QStringLiteral("id"));
    SetOrder(*lines_, price_->str(QStringLiteral("paixv")), &err);
    lines_->locate(QStringLiteral("id"), id);
    const int col = grid_->columnIndex(QStringLiteral("gsitem"));
    grid_->view()->setCurrentIndex(grid_->model()->index(lines_->recNo(), col));
    grid_->view()->setFocus();
    if (settingOn(QStringLiteral("comedit")))
        showLineWindow(false);
}

void TfrmPriceEdit::deleteLine()
{
    if (onFollowUps()) {
        followUps_->deleteNote(FollowUpPage::Ask::Yes);
        return;
    }
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有数据可以删除。"));
        return;
    }
    if (!askYesNo(this, messageTitle(), QStringLiteral("删除一行？")))
        return;
    grid_->cancelEdit();
    if (lines_->state() == DsState::Insert) {
        lines_->cancel();
        return;
    }
    if (lines_->state() == DsState::Edit)
        lines_->cancel();
    DbError err;
    if (!quotations::deleteLine(*lines_, number(), &err))
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
    if (photos_->isOpen())
        photos_->requery();
}

void TfrmPriceEdit::copyLine()
{
    if (onFollowUps()) {
        showMessage(this, messageTitle(), QStringLiteral("跟进和附加信息不能复制。"));
        return;
    }
    grid_->commitEdit();
    DbError err;
    bool ok = false;
    {
        ImportingRows importing(*lines_);
        ok = CopyALine(*lines_, *kind_.lineKind, &err, kind_.lineCopyFields) && lines_->post(&err);
    }
    if (!ok) {
        if (lines_->state() == DsState::Insert)
            lines_->cancel();
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
    }
}

void TfrmPriceEdit::undoLineEdit()
{
    grid_->cancelEdit();
    if (lines_->state() == DsState::Edit || lines_->state() == DsState::Insert)
        lines_->cancel();
}

void TfrmPriceEdit::sortLines()
{
    grid_->commitEdit();
    DbError err;
    const QVariant id = lines_->value(QStringLiteral("id"));
    if (!SetOrder(*lines_, price_->str(QStringLiteral("paixv")), &err)) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    if (id.isValid())
        lines_->locate(QStringLiteral("id"), id);
}

void TfrmPriceEdit::reprice()
{
    repriceBy(percentEdit_->text());
}

bool TfrmPriceEdit::repriceBy(const QString &text)
{
    if (!mayChange(int(Command::Reprice)))
        return false;
    const auto percent = parsePercent(text);
    if (!percent) {
        showMessage(this, messageTitle(), QStringLiteral("输入错误，不能调整"));
        return false;
    }
    grid_->commitEdit();
    DbError err;
    if (!repriceLines(*lines_, *percent, int(price_->num(QStringLiteral("prcsize"))), &err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return false;
    }
    if (kind_.costForecast)
        CalculateCost();
    return true;
}

void TfrmPriceEdit::deleteQuotation()
{
    const QString key = number();
    if (key.isEmpty())
        return;
    QPointer<Dataset> list = this->list();
    grid_->cancelEdit();
    if (deleteRecord(QStringLiteral("删除当前%1？").arg(kind_.title),
                     [key](const Db &db, DbError *e) { return deleteQuotationRows(db, key, e); })) {
        // The data module lets go of the deleted rows; the page finds the rest.
        if (price_)
            price_->requery();
        if (list)
            list->requery();
    }
}

void TfrmPriceEdit::priceCheck()
{
    // Quotations need the sales flag, inquiries the purchasing flag.
    if (!hasRight(kind_.moduleCode == 2 ? Right::xiaoshou : Right::caigou)) {
        showMessage(this, messageTitle(), QStringLiteral("你没有计算价格的权限，请与系统管理员联系."));
        return;
    }
    grid_->commitEdit();
    CheckPriceRequest r;
    r.heading = kind_.moduleCode == 2 ? QStringLiteral("当前报价单:") : QStringLiteral("当前询价单:");
    r.number = number();
    r.lines = lines_;
    r.quantityField = QStringLiteral("MOD");
    r.volume = grid_->footerValue(QStringLiteral("meas1"));
    r.gross = grid_->footerValue(QStringLiteral("gross"));
    r.net = grid_->footerValue(QStringLiteral("net"));
    r.volumeUnit = price_->str(QStringLiteral("体积单位"));
    r.weightUnit = price_->str(QStringLiteral("重量单位"));
    r.loadPort = price_->str(QStringLiteral("loadport"));
    r.destPort = price_->str(QStringLiteral("destport"));
    r.terms = price_->str(QStringLiteral("terms"));
    r.priceDecimals = int(price_->num(QStringLiteral("prcsize")));
    if (TfrmCheckPrice::run(this, r) && kind_.costForecast)
        CalculateCost();
}

LineSums TfrmPriceEdit::sums() const { return lineSums(*lines_); }

void TfrmPriceEdit::CalculateCost()
{
    quotations::CalculateCost(*price_, sums());
}

void TfrmPriceEdit::showCost()
{
    commitControls();
    TfrmPriceCost dlg(this, price_, [this] { CalculateCost(); }, isReadOnly());
    dlg.exec();
    form_->refresh();
    activate();
}

void TfrmPriceEdit::pickCustomer()
{
    if (!guardCommand(int(Command::PickCustomer)))
        return;
    auto target = dict::partnerTarget(kind_.moduleCode);
    target->setGuard([this] { return commandRefusal(int(Command::PickCustomer)); });
    forms::openPicker(QStringLiteral("TfrmCustlist"), this, target);
}

void TfrmPriceEdit::pickPort(bool loading)
{
    if (!guardCommand(int(Command::PickPort)))
        return;
    auto target = dict::portTarget(kind_.moduleCode, loading ? QStringLiteral("装运港") : QStringLiteral("目的港"));
    target->setGuard([this] { return commandRefusal(int(Command::PickPort)); });
    forms::openPicker(QStringLiteral("TfrmPort"), this, target);
}

void TfrmPriceEdit::pickClause(const QString &category)
{
    if (!guardCommand(int(Command::PickClause)))
        return;
    auto target = dict::clauseTarget(kind_.moduleCode, category);
    target->setGuard([this] { return commandRefusal(int(Command::PickClause)); });
    forms::openPicker(QStringLiteral("TfrmTerms"), this, target);
}

void TfrmPriceEdit::pickFollowUp()
{
    if (!guardCommand(int(Command::FollowUpPhrase)))
        return;
    auto target = phrases::joinedFieldTarget(price_, QStringLiteral("zxsm"));
    target->setGuard([this] { return commandRefusal(int(Command::FollowUpPhrase)); });
    forms::openPicker(QStringLiteral("TfrmScope"), this, target, {{QStringLiteral("category"), QStringLiteral("执行")}});
}

void TfrmPriceEdit::pickInquirySource()
{
    forms::openPicker(QStringLiteral("TfrmSampleFrom"), this, nullptr, {{QStringLiteral("module"), kind_.moduleCode}});
    sources_->requery();
    form_->reloadLookup(QStringLiteral("inquiryfrom"));
}

void TfrmPriceEdit::pickHsCode()
{
    if (!mayChange(int(Command::HsCode)))
        return;
    auto target = dict::hsTarget(kind_.moduleCode);
    if (target)
        target->setGuard([this] { return commandRefusal(int(Command::HsCode)); });
    forms::openPicker(QStringLiteral("TfrmHsCode"), this, target);
}

linesources::LineTargetPtr TfrmPriceEdit::lineTarget(Command command)
{
    auto target = linesources::headerLineTarget(kind_.moduleCode, price_, lines_);
    target->setGuard([this, command]() -> std::optional<QString> {
        if (auto refusal = commandRefusal(int(command)))
            return refusal;
        if (isReadOnly())
            return readOnlyText();
        return std::nullopt;
    });
    target->setOwner(this);
    return target;
}

void TfrmPriceEdit::importFromCatalogue()
{
    grid_->commitEdit();
    // The commodity search with the library picker beside it writes through the editor's
    // line target, after the same check.
    forms::openPicker(QStringLiteral("TfrmMyCommodity"), this, lineTarget(Command::ImportFromCatalogue));
    if (photos_->isOpen())
        photos_->requery();
    activate();
}

void TfrmPriceEdit::openBarcode()
{
    if (!mayChange(int(Command::Barcode)))
        return;
    grid_->commitEdit();
    if (lines_->recordCount() == 1 && lines_->first() && lines_->str(QStringLiteral("gsitem")).isEmpty()) {
        DbError err;
        if (!quotations::deleteLine(*lines_, number(), &err)) {
            showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
            return;
        }
    }
    linesources::TfrmBarcode::scan(this, lineTarget(Command::Barcode));
    if (photos_->isOpen() && !photos_->hasPendingChanges())
        photos_->requery();
    activate();
}

void TfrmPriceEdit::pickCategory()
{
    // The top level, whatever level another window opened last; no commodity is written.
    forms::openPicker(QStringLiteral("TfrmCommodityCategory"), this, nullptr, {{QStringLiteral("level"), QStringLiteral("大类")}});
    categories_->requery();
    form_->reloadLookup(QStringLiteral("comcategory"));
}

void TfrmPriceEdit::insertPictures()
{
    pictures::TfrmFindPicture::open(this, rights());
}

void TfrmPriceEdit::showCustomer()
{
    const QString customer = price_->str(QStringLiteral("cust_id"));
    if (customer.isEmpty())
        return;
    partners::TfrmCustomerEdit::open(this, customer, partners::TfrmCustomerEdit::Mode::View);
}

void TfrmPriceEdit::mailCustomer()
{
    const QString address = card_->str(QStringLiteral("email"));
    if (address.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("该客户没有电子邮件地址。"));
        return;
    }
    openAddress(this, address, AddressKind::Mail, mailSubject(number()));
}

// ---- layout box and Excel output ----------------------------------------------------------------

QWidget *TfrmPriceEdit::buildLayoutBox(QWidget *parent)
{
    // The layout is a choice of the window, not of the record: a row of its own, never written.
    layout_ = new Dataset(price_->db(), QStringLiteral("outputLayout"), this);
    layout_->setSql(QStringLiteral("select cast(:layout as varchar(20)) as layout"));
    layout_->setParam(QStringLiteral("layout"), kind_.layouts.value(0).caption);
    layout_->open();
    QStringList captions;
    for (const OutputLayout &l : kind_.layouts)
        captions << l.caption;
    layoutForm_ = new forms::Form(layout_, this);
    QWidget *box = layoutForm_->build({{.caption = QStringLiteral("%1格式").arg(kind_.title), .field = QStringLiteral("layout"),
                                        .control = forms::Control::Combo, .items = captions, .readOnly = forms::Never,
                                        .objectName = QStringLiteral("ComboBox1"), .toolTip = kind_.layoutHint}},
                                      1, parent);
    // As wide as its captions, not the rest of the tool bar.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    box->setMaximumWidth(box->sizeHint().width() + 120);
    return box;
}

int TfrmPriceEdit::layoutIndex() const
{
    const QString chosen = layout_ ? layout_->str(QStringLiteral("layout")) : QString();
    for (int i = 0; i < kind_.layouts.size(); ++i)
        if (kind_.layouts.at(i).caption == chosen)
            return i;
    return 0;
}

void TfrmPriceEdit::excelCommand(ExcelCommand command)
{
    ExcelCommandContext c;
    c.parent = this;
    c.kind = &kind_;
    c.header = price_;
    c.layout = layoutIndex();
    c.visibility = {rights().price && hasRight(Right::xiaoshou), hasRight(Right::caigou)};
    c.refusal = [this] { return excelExportRefusal(kind_, guardContext(), recordFacts()); };
    c.saveFirst = [this] {
        grid_->commitEdit();
        commitControls();
        return isReadOnly() || save();
    };
    runExcelCommand(command, c);
}

// ---- output through the print hub -------------------------------------------------------------------

bool TfrmPriceEdit::outputCommand(Command command)
{
    grid_->commitEdit();
    commitControls();
    OutputContext c;
    c.parent = this;
    c.kind = &kind_;
    c.header = price_;
    c.layout = outputLayout();
    c.guard = guardContext();
    c.facts = recordFacts();
    c.save = [this] { return isReadOnly() || save(); };
    c.closeForPrint = [this] { closeWithoutSaving(); };
    const lists::RecordRequest again{.moduleCode = kind_.moduleCode, .key = number(), .list = list()};
    const KindSpec *kind = &kind_;
    c.reopen = [again, kind] { TfrmPriceEdit::open(again, *kind); };
    c.hide = [this] { hide(); };
    c.show = [this] { show(); };
    return runOutputCommand(command, c);
}

// ---- save and close ---------------------------------------------------------------------------------

std::optional<QString> TfrmPriceEdit::closeQuestion() const
{
    if (!session().ConfirmEditorClose)
        return std::nullopt;
    return QStringLiteral("确认退出吗？");
}

void TfrmPriceEdit::prepareSave()
{
    if (!isReadOnly() && kind_.costForecast)
        CalculateCost();
}

QList<GroupWrite> TfrmPriceEdit::recordWrites()
{
    // The quotation with what its rules queued (the pictures of new lines), named by the kind.
    QList<GroupWrite> writes = dtmdlBusiness->recordWrites(TdtmdlBusiness::Record::Quotation, {price_, photos_, notes_});
    for (GroupWrite &w : writes)
        w.name = kind_.title;
    return writes;
}

void TfrmPriceEdit::discardRecord()
{
    EditorBase::discardRecord();
    dtmdlBusiness->cancelRecord(TdtmdlBusiness::Record::Quotation, {});
}

void TfrmPriceEdit::afterSave()
{
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

// ---- registration -------------------------------------------------------------------------------------

} // namespace kv::quotations
