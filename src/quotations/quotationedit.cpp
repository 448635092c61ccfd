/*
 * Builds and drives the single quotation editor window on top of the datasets held by
 * dtmdlBusiness. open() makes sure those datasets hold the requested record, then reuses the
 * window or creates one. The constructor builds the header form, the customer card and the line
 * grid, and from then on headerChanged() keeps the card, the exchange rate and the captions in
 * step with the header row. Commands ask the kind's rules through guardCommand() or mayChange()
 * before they change quotation data, and applyReadOnly() carries the approval state to the
 * controls. Window and list work on shared data, so saving, closing and deleting also requery the
 * list the record came from.
 */
#include "quotations/quotationedit.h"

#include "data/databusiness.h"
#include "data/datasetmodel.h"
#include "data/documentdata.h"
#include "data/globals.h"
#include "data/rules/shippingline.h"
#include "forms/form.h"
#include "forms/picktarget.h"
#include "linesources/linetarget.h"
#include "lists/pageroutines.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/phrases/phrases.h"
#include "masterdata/pictures/findpicture.h"
#include "quotations/pricecost.h"
#include "shell/business.h"
#include "shell/dosmove.h"
#include "shell/messages.h"
#include "shell/openaddress.h"
#include "shell/rights.h"

#include <QAction>
#include <QEvent>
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

// The one editor window, or null. QPointer clears itself when the window object is destroyed, so
// open() and instance() can test it without a dangling pointer.
QPointer<TfrmPriceEdit> theEditor;

// Literals are decoded as UTF-8. The Chinese captions need it, and so does the field name 预计盈亏,
// which a Latin-1 conversion would garble.
QString u(const char *s) { return QString::fromUtf8(s); }

// Gives null while the data module does not exist. open() relies on this to give up before a
// window is built on missing datasets.
Dataset *moduleDataset(const char *name)
{
    return dtmdlBusiness ? dtmdlBusiness->dataset(QString::fromLatin1(name)) : nullptr;
}

// The rows of a list dataset's column, for a grid's pick list.
QStringList listValues(Dataset *list, const char *field)
{
    QStringList out;
    if (!list || !list->isOpen())
        return out;
    const int fi = list->fieldIndex(QString::fromLatin1(field));
    // A field the list does not have gives a negative index, which ends the loop before its first
    // round. Values are trimmed, blanks dropped and repeats skipped with case respected: rows
    // "PCS", "PCS ", "" and "Pcs" give the two entries PCS and Pcs.
    for (int r = 0; fi >= 0 && r < list->recordCount(); ++r) {
        const QString v = list->valueAt(r, fi).toString().trimmed();
        if (!v.isEmpty() && !out.contains(v))
            out << v;
    }
    return out;
}

// Opens a single-click action on a control (the customer's e-mail address).
class ClickFilter : public QObject {
public:
    // The widget becomes the filter's parent, so the filter is deleted with the control it watches
    // and the caller keeps no pointer to it.
    ClickFilter(QWidget *w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The release calls the function but is still passed on, so the control keeps its normal
        // mouse handling, such as ending a text selection.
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

// Returns the editor on the requested record, null when the record cannot be loaded, or the old
// window still on its old record when the user refuses to close it. A caller must therefore not
// assume that a non-null result shows the key it asked for.
TfrmPriceEdit *TfrmPriceEdit::open(const lists::RecordRequest &r, const KindSpec &kind)
{
    Dataset *price = moduleDataset("adodtstPrice");
    if (!price)
        return nullptr;
    const QString title = u("%1编辑窗口").arg(kind.title);
    const QString key = r.key.trimmed();
    // True when the shared header dataset already holds the wanted quotation, in which case
    // nothing is loaded again. An empty key stands for whatever record is loaded; numbers are
    // compared without regard to case.
    const bool holds = price->isOpen() && !price->isEmpty()
                       && (key.isEmpty() || price->str(u("pricelist_id")).compare(key, Qt::CaseInsensitive) == 0);
    // Kinds are compared by address, not by content. Callers must pass the same KindSpec object
    // each time for the same kind, otherwise an open window would be closed on every call.
    if (theEditor && (&theEditor->kind() != &kind || !holds)) {
        // Another quotation: the open window closes first (with its question and save).
        if (!theEditor->close())
            return theEditor;
    }
    if (!holds) {
        if (key.isEmpty()) {
            showMessage(r.parent, title, u("请先选择%1。").arg(kind.title));
            return nullptr;
        }
        DbError err;
        if (!lists::runLoads(lists::editLoads(kind.moduleCode, key), &err)) {
            showMessage(r.parent, title, err.message);
            return nullptr;
        }
        // The load can succeed and still bring no row, for example when another user has deleted
        // the quotation since the list was read. Without this test the editor would open on an
        // empty header.
        if (price->isEmpty()) {
            showMessage(r.parent, title, u("找不到%1“%2”。").arg(kind.title, key));
            return nullptr;
        }
    }
    // The open window is reused on the record the datasets now hold. Its list is replaced only
    // when the request names one, so a call without a list does not cut the link that
    // refreshList() uses.
    if (theEditor) {
        if (r.list)
            theEditor->list_ = r.list;
        theEditor->loaded();
        theEditor->show();
        theEditor->raise();
        theEditor->activateWindow();
        theEditor->activate();
        return theEditor;
    }
    theEditor = new TfrmPriceEdit(r.parent, kind, r.list);
    theEditor->show();
    theEditor->activate();
    return theEditor;
}

// The order of the steps matters. The datasets come first because the forms and the grid are built
// on them, the toolbars come before the line grid because its menu borrows their actions, and the
// header signals are connected last, when everything headerChanged() touches exists.
TfrmPriceEdit::TfrmPriceEdit(QWidget *parent, const KindSpec &kind, Dataset *list)
    : EditorBase(kind.rightsItem, parent), kind_(kind), list_(list)
{
    setObjectName(kind.moduleCode == 20 ? u("frmXunjiaEdit") : u("frmPriceEdit"));
    setWindowTitle(u("报价单编辑窗口"));
    price_ = moduleDataset("adodtstPrice");
    lines_ = moduleDataset("adodtstPricelst");
    photos_ = moduleDataset("adodtstPricePhoto");
    notes_ = moduleDataset("adodtstPriceattch");
    setMaster(price_, kind.title);
    addPart(lines_, u("%1明细").arg(kind.title));
    addPart(photos_, u("商品图片"));
    addPart(notes_, u("跟进和附加信息"));
    setCloseMode(CloseMode::Confirm);
    takeRights();

    const Db db = price_->db();
    // Makes a read-only dataset belonging to this window, deleted with it as its child. The
    // customer list, the customer card and the inquiry sources can thus be queried again for this
    // record without moving the data module's datasets. The captured db is a local, so the lambda
    // is only usable inside the constructor.
    auto own = [this, &db](const char *name) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setReadOnly(true);
        return d;
    };
    customers_ = own("customers");
    card_ = own("customerCard");
    card_->setSql(u("select cust_id, customer, leixing, email from customer where cust_id=:cust_id"));
    sources_ = own("inquirySources");
    const phrases::DictionarySpec sourceSpec = phrases::sourceDictionary(kind.moduleCode);
    sources_->setSql(sourceSpec.sql);
    for (auto it = sourceSpec.params.cbegin(); it != sourceSpec.params.cend(); ++it)
        sources_->setParam(it.key(), it.value());
    sources_->open();
    // Runs before buildHeader(), so the customer lookup and the card have their rows when the
    // forms are built. form_ and cardForm_ do not exist yet, which is why loadCustomerCard() tests
    // both.
    loadCustomerCard();

    if (!photos_->isOpen())
        photos_->open();
    {
        DbError err;
        // The lines take the order stored in the header's paixv before the grid is built on them;
        // loaded() does the same when the window is reused for another record.
        SetOrder(*lines_, price_->str(u("paixv")), &err);
    }

    // Must come before buildLines(): the grid menu looks up ToolButton2 and ToolButton3 by name
    // and would get null pointers if the bars were not there yet.
    buildToolBars();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(u("PageControl1"));
    auto *first = new QWidget(pages_);
    first->setObjectName(u("TabSheet2"));
    auto *v = new QVBoxLayout(first);
    v->setContentsMargins(2, 2, 2, 2);
    auto *split = new QSplitter(Qt::Vertical, first);
    split->addWidget(buildHeader(split));
    split->addWidget(buildLines(split));
    split->setStretchFactor(1, 1);
    v->addWidget(split);
    pages_->addTab(first, kind.linesCaption);
    auto *second = new QLabel(u("跟进和附加信息的功能尚未安装，暂时不能显示。"), pages_);
    second->setObjectName(u("TabSheet1"));
    second->setAlignment(Qt::AlignCenter);
    pages_->addTab(second, u("跟进和附加信息"));
    setCentralWidget(pages_);
    statusBar()->setObjectName(u("StatusBar1"));

    // An edited field, a moved cursor and a reloaded dataset all end in headerChanged(). It
    // compares the row with the values shown last, so being called several times for one change
    // does no harm.
    connect(price_, &Dataset::rowChanged, this, [this](int) { headerChanged(); });
    connect(price_, &Dataset::currentChanged, this, [this](int) { headerChanged(); });
    connect(price_, &Dataset::rowsReset, this, [this] { headerChanged(); });
    headerChanged();
    resize(1240, 820);
}

// The number is read from the header dataset each time, not stored, so it follows whatever record
// is loaded. It is empty while the dataset is closed.
QString TfrmPriceEdit::number() const
{
    return price_ && price_->isOpen() ? price_->str(u("pricelist_id")) : QString();
}

// Finds a command by its object name. The names given in buildToolBars() and buildLines() are
// therefore keys: renaming one there without changing applyReadOnly() and the grid menu would
// break the link without a compile error.
QAction *TfrmPriceEdit::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

// ---- building ---------------------------------------------------------------------------------------

QAction *TfrmPriceEdit::addCommand(QWidget *bar, const QString &text, const QString &tip, const char *name,
                                   std::function<void()> fn)
{
    // The action belongs to the window and not to the bar, so action() finds it wherever it is
    // shown, and the same action can sit in a toolbar and in the grid menu. The bar may be null;
    // the action is then created without being placed.
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(tip);
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    if (bar)
        bar->addAction(a);
    return a;
}

// Places a command whose function is not installed: visible but disabled, with a note in its tip
// and the kvMissing property to tell it apart. applyReadOnly() names none of these actions, so it
// does not enable them when the record is unlocked.
QAction *TfrmPriceEdit::addMissing(QWidget *bar, const QString &text, const QString &tip, const char *name)
{
    QAction *a = addCommand(bar, text, tip + u("（该功能尚未安装）"), name, [this, tip] { notInstalled(tip); });
    a->setEnabled(false);
    a->setProperty("kvMissing", true);
    return a;
}

void TfrmPriceEdit::notInstalled(const QString &what)
{
    showMessage(this, messageTitle(), u("“%1”的功能尚未安装，暂时不能使用。").arg(what));
}

void TfrmPriceEdit::buildToolBars()
{
    auto *edit = addToolBar(u("编辑"));
    edit->setObjectName(u("ToolBar1"));
    edit->setMovable(false);
    // addCommand() returns the action so that a shortcut can be set on it here. The shortcut
    // belongs to the action, so disabling the action in applyReadOnly() switches off the key as
    // well as the button.
    addCommand(edit, u("保存"), u("保存"), "ToolButton9", [this] { save(); })->setShortcut(QKeySequence::Save);
    addCommand(edit, u("删除报价单"), u("删除当前%1").arg(kind_.title), "ToolButton6", [this] { deleteQuotation(); });
    edit->addSeparator();
    addCommand(edit, u("增加一行"), u("增加一行"), "ToolButton2", [this] { addLine(); })->setShortcut(QKeySequence(u("Ctrl+A")));
    addCommand(edit, u("删除一行"), u("删除一行"), "ToolButton3", [this] { deleteLine(); })->setShortcut(QKeySequence(u("Ctrl+L")));
    addCommand(edit, u("复制一行"), u("复制一行明细"), "ToolButton16", [this] { copyLine(); });
    addCommand(edit, u("商品库导入"), u("从商品库中批量导入产品"), "ToolButton15", [this] { importFromCatalogue(); });
    addMissing(edit, u("条形码"), u("用条形码扫描器读入商品资料"), "ToolButton20");
    addCommand(edit, u("批量插入图片"), u("批量插入图片"), "ToolButton13", [this] { insertPictures(); });
    addMissing(edit, u("查看图片"), u("查看图片"), "ToolButton23");
    edit->addSeparator();
    addCommand(edit, u("审批"), u("审批"), "tlbtSP", [this] { approve(); });
    addCommand(edit, u("撤消审批"), u("撤消审批"), "tlbtUnsp", [this] { withdraw(); });
    edit->addSeparator();
    addCommand(edit, u("关闭"), u("关闭%1编辑窗口").arg(kind_.title), "btnClose", [this] { close(); });

    addToolBarBreak();
    auto *output = addToolBar(u("输出及其他"));
    output->setObjectName(u("ToolBar2"));
    output->setMovable(false);
    addMissing(output, u("打印"), u("打印"), "ToolButton4");
    addMissing(output, u("预览"), u("预览"), "ToolButton12");
    addMissing(output, u("修改模版"), u("修改模版"), "ToolButton5");
    addMissing(output, u("Word"), u("导出为Word文件"), "ToolButton7");
    addMissing(output, u("PDF"), u("导出为PDF文件"), "ToolButton22");
    addMissing(output, u("邮件"), u("发送电子邮件"), "ToolButton11");
    addMissing(output, u("Excel"), u("导出为EXCEL"), "EXCEL1");
    output->addSeparator();
    addMissing(output, u("核算报价"), u("调整价格"), "ToolButton21");
    addMissing(output, u("计算出口价格"), u("计算出口价格"), "ToolButton24");
    addMissing(output, u("刷新商品资料"), u("从商品资料里重新提取数据更新当前报价单"), "ToolButton25");
    addMissing(output, u("更新商品库"), u("将所显示的商品资料更新到商品库中"), "ToolButton19");
    addMissing(output, u("定制列"), u("定制列显示"), "ToolButton18");
    addMissing(output, u("转抄"), u("转抄报价单"), "ToolButton10");
    addMissing(output, u("附加信息"), u("显示附加信息内容"), "ToolButton17");
    addMissing(output, u("附言"), u("附言"), "");
}

// Lays two forms side by side, then the remaining header fields below them. form_ edits the
// quotation row, while cardForm_ only shows the customer's own record from card_, so all its
// fields are read-only.
QWidget *TfrmPriceEdit::buildHeader(QWidget *parent)
{
    using forms::Control;
    using forms::FieldSpec;
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(u("Panel1"));
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    form_ = new forms::Form(price_, this);
    cardForm_ = new forms::Form(card_, this);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(form_->build({
        {.caption = u("报价编号"), .field = u("pricelist_id"), .readOnly = forms::Always, .objectName = u("DBEdit8")},
        {.caption = u("客户编号"), .field = u("cust_id"), .control = Control::Lookup, .list = customers_,
         .listKey = u("cust_id"), .listShow = u("brief"), .button = u("..."), .onButton = [this] { pickCustomer(); },
         .objectName = u("DBLookupComboBox3"), .buttonObjectName = u("SpeedButton1")},
    }, 1, host), 2);
    top->addWidget(cardForm_->build({
        {.caption = u("客户名称"), .field = u("customer"), .control = Control::Memo,
         .onDoubleClick = [this] { showCustomer(); }, .readOnly = forms::Always, .span = 2, .objectName = u("DBMemo2"),
         .toolTip = u("双击显示该客户详细资料")},
        {.caption = u("客户类型"), .field = u("leixing"), .readOnly = forms::Always, .objectName = u("DBEdit10")},
        {.caption = u("E-mail"), .field = u("email"), .button = u("发邮件"), .onButton = [this] { mailCustomer(); },
         .readOnly = forms::Always, .buttonFollowsReadOnly = false, .objectName = u("DBEdit4"),
         .toolTip = u("单击给客户发电子邮件"), .buttonObjectName = u("btnMail")},
    }, 2, host), 3);
    if (auto *memo = cardForm_->control(u("customer")))
        memo->setMaximumHeight(52);
    if (auto *mail = cardForm_->control(u("email"))) {
        mail->setCursor(Qt::PointingHandCursor);
        // A click on the address does the same as the button beside it. The filter needs no owner
        // here because it makes itself a child of the control.
        new ClickFilter(mail, [this] { mailCustomer(); });
    }
    layout->addLayout(top);

    // dtmdlBusiness is used without a test from here on. That holds because open() leaves early
    // when the module, and with it the header dataset, is absent.
    Dataset *persons = dtmdlBusiness->adodtstPerson;
    // The approval fields zt, spr and sprq are read-only in every state, so a user cannot type an
    // approval; it goes through approve() and withdraw(). Buttons with buttonFollowsReadOnly set
    // to false, such as the sort button, stay usable on a locked quotation.
    QList<FieldSpec> fields{
        {.caption = u("报价公司"), .field = u("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = u("company_id"), .listShow = u("name_c"), .objectName = u("DBLookupComboBox4")},
        {.caption = u("报价日期"), .field = u("wdate"), .control = Control::Date, .objectName = u("DBDateTimeEditEh1")},
        {.caption = u("报价类型"), .field = u("category"), .control = Control::Combo, .items = {u("报价"), u("询价")},
         .objectName = u("DBComboBox1")},
        {.caption = u("审批状态"), .field = u("zt"), .readOnly = forms::Always, .objectName = u("DBText1")},
        {.caption = u("价格条款"), .field = u("terms"), .button = u("..."), .onButton = [this] { pickClause(u("价格条款")); },
         .objectName = u("DBEdit9")},
        {.caption = u("付款方式"), .field = u("payment"), .button = u("..."), .onButton = [this] { pickClause(u("付款方式")); },
         .objectName = u("DBEdit3"), .buttonObjectName = u("SpeedButton6")},
        {.caption = u("装运期限"), .field = u("shipment"), .button = u("..."), .onButton = [this] { pickClause(u("装运期限")); },
         .objectName = u("DBEdit11"), .buttonObjectName = u("SpeedButton7")},
        {.caption = u("有效期(天)"), .field = u("expiry"), .control = Control::Integer, .objectName = u("DBEdit12")},
        {.caption = u("货币"), .field = u("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = u("curency"), .listShow = u("name"), .objectName = u("DBLookupComboBox5")},
        {.caption = u("装运港"), .field = u("loadport"), .button = u("..."), .onButton = [this] { pickPort(true); },
         .objectName = u("DBEdit15"), .buttonObjectName = u("SpeedButton3")},
        {.caption = u("目的港"), .field = u("destport"), .button = u("..."), .onButton = [this] { pickPort(false); },
         .objectName = u("DBEdit16"), .buttonObjectName = u("SpeedButton4")},
        {.caption = u("单价小数位"), .field = u("prcsize"), .control = Control::Integer, .objectName = u("RzDBSpinEdit1"),
         .toolTip = u("请选0--%1").arg(kind_.maxPriceDecimals)},
        {.caption = u("业务员"), .field = u("salesman"), .control = Control::Lookup, .list = persons, .listKey = u("name"),
         .objectName = u("DBLookupComboBox1")},
        {.caption = u("部门"), .field = u("depart"), .readOnly = forms::Always, .objectName = u("DBEdit6")},
        {.caption = u("审批人"), .field = u("spr"), .readOnly = forms::Always, .objectName = u("DBEdit1")},
        {.caption = u("审批日期"), .field = u("sprq"), .control = Control::Date, .readOnly = forms::Always,
         .objectName = u("DBDateTimeEditEh2")},
        {.caption = u("商品排序"), .field = u("paixv"), .control = Control::Combo, .items = {u("序号"), u("公司货号")},
         .button = u("排序"), .onButton = [this] { sortLines(); }, .buttonFollowsReadOnly = false,
         .objectName = u("DBComboBox2")},
        {.caption = u("计量单位"), .field = u("metric"), .control = Control::Combo, .items = {u("公制"), u("英制")},
         .objectName = u("DBComboBox3")},
        {.caption = u("佣金(%)"), .field = u("commission"), .control = Control::Number, .objectName = u("DBEdit2")},
        {.caption = u("交货日期"), .field = u("delivery"), .control = Control::Date, .objectName = u("DBDateTimeEditEh3"),
         .toolTip = u("改变交货日期会改变交货时汇率预测。")},
    };
    // Only kinds with a cost forecast get these two fields. For the others form_ has no such
    // controls, so code that asks for them, like applyColumns(), must accept null.
    if (kind_.costForecast) {
        fields.append({.caption = u("预计每美元盈亏"), .field = u("预计盈亏"), .button = u("..."), .onButton = [this] { showCost(); },
                       .readOnly = forms::Always, .buttonFollowsReadOnly = false, .objectName = u("dxDBButtonEdit1"),
                       .toolTip = u("单击按钮打开成本测算窗口"), .buttonObjectName = u("btnCost")});
        fields.append({.caption = u("预计每美元成本"), .field = u("yccost"), .readOnly = forms::Always, .objectName = u("DBEdit7")});
    }
    // The button stays enabled on a locked quotation because it only opens the dictionary:
    // pickInquirySource() passes no target, so nothing is written to the record from there.
    fields.append({.caption = u("询价来源"), .field = u("inquiryfrom"), .control = Control::Lookup, .list = sources_,
                   .listKey = u("item"), .button = u("..."), .onButton = [this] { pickInquirySource(); },
                   .buttonFollowsReadOnly = false, .objectName = u("DBLookupComboBox2"), .buttonObjectName = u("SpeedButton8")});
    fields.append({.caption = u("是否执行"), .field = u("zx"), .control = Control::Check, .objectName = u("DBCheckBox1")});
    fields.append({.caption = u("跟进情况"), .field = u("zxsm"), .button = u("..."), .onButton = [this] { pickFollowUp(); },
                   .span = 2, .objectName = u("DBEdit5"), .buttonObjectName = u("SpeedButton2")});
    layout->addWidget(form_->build(fields, 4, host));

    // The limit is placed inside a character class. With a maximum of 4 the pattern is ^[0-4]?$,
    // which accepts an empty field or one digit from 0 to 4 and refuses 5 and 12. This works for a
    // one-digit maximum only: 10 would give [0-10], which matches just 0 and 1.
    if (auto *e = form_->controlAs<QLineEdit>(u("prcsize")))
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(u("^[0-%1]?$").arg(kind_.maxPriceDecimals)), e));

    // The Tab order runs through the customer card between the customer and the company.
    QWidget *chain[] = {form_->button(u("cust_id")), cardForm_->control(u("customer")), cardForm_->control(u("leixing")),
                        cardForm_->control(u("email")), cardForm_->button(u("email")), form_->control(u("company_id"))};
    // Links neighbours pair by pair, five pairs for six controls. A control that does not exist
    // makes both pairs it belongs to drop out, and the Tab order there stays as it was.
    for (size_t i = 0; i + 1 < std::size(chain); ++i)
        if (chain[i] && chain[i + 1])
            QWidget::setTabOrder(chain[i], chain[i + 1]);
    DosMove::install(host);
    scroll->setWidget(host);
    return scroll;
}

QWidget *TfrmPriceEdit::buildLines(QWidget *parent)
{
    using forms::Footer;
    using forms::LineColumn;
    auto *host = new QWidget(parent);
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(0, 2, 0, 0);
    v->setSpacing(2);
    auto *bar = new QHBoxLayout;
    auto *caption = new QLabel(u("调整价格 (%)"), host);
    percentEdit_ = new QLineEdit(host);
    percentEdit_->setObjectName(u("dxButtonEdit1"));
    percentEdit_->setAccessibleName(u("调整价格 (%)"));
    percentEdit_->setMaximumWidth(90);
    percentEdit_->setToolTip(u("输入百分比（如 10 或 -5），按“调整”把所有明细的出口单价按此比例调整"));
    caption->setBuddy(percentEdit_);
    percentButton_ = new QToolButton(host);
    percentButton_->setText(u("调整"));
    percentButton_->setObjectName(u("btnReprice"));
    percentButton_->setAccessibleName(u("调整价格"));
    // The button and the Enter key in the percentage box take the same way through reprice(), so
    // both get the same checks.
    connect(percentButton_, &QToolButton::clicked, this, [this] { reprice(); });
    connect(percentEdit_, &QLineEdit::returnPressed, this, [this] { reprice(); });
    bar->addWidget(caption);
    bar->addWidget(percentEdit_);
    bar->addWidget(percentButton_);
    bar->addStretch(1);
    v->addLayout(bar);

    // The pick lists are copied once, while the grid is built. Units or packings added to the
    // dictionaries later are not offered until a new editor window is created.
    const QStringList units = listValues(dtmdlBusiness->adodtstUnit, "unit_e");
    const QStringList packings = listValues(dtmdlBusiness->adodtstPackage, "package_e");
    grid_ = new forms::LineGrid(host);
    grid_->setObjectName(u("DBGridEh1"));
    const QString money = u("#,0.00");
    // Read-only columns such as gcprice, meas, gross and net cannot be typed into. yjghamt and tax
    // are in the list so that the grid knows them and can total them, but they are hidden here and
    // applyColumns() keeps them hidden.
    grid_->setColumns(lines_, {
        {.field = u("item"), .caption = u("序号"), .width = 48, .footer = Footer::Text, .footerText = u("合计：")},
        {.field = u("gsitem"), .caption = u("公司货号"), .width = 110, .onButton = [this](int) { importFromCatalogue(); }},
        {.field = u("khitem"), .caption = u("客户货号"), .width = 100,
         .onButton = [this](int) { notInstalled(u("历史价格")); }},
        {.field = u("MOD"), .caption = u("起订数量"), .footer = Footer::Sum, .footerFormat = u("#,0.##")},
        {.field = u("unit"), .caption = u("单位"), .width = 60, .pickList = units, .objectName = u("unit_e")},
        {.field = u("hscode"), .caption = u("HS编码"), .width = 100, .onButton = [this](int) { pickHsCode(); }},
        {.field = u("commodity"), .caption = u("英文商品名称"), .width = 160},
        {.field = u("description"), .caption = u("英文品名描述"), .width = 220, .memo = true,
         .onButton = [this](int) { notInstalled(u("商品编辑窗口")); }, .objectName = u("DBMemo1")},
        {.field = u("description_c"), .caption = u("中文商品名称"), .width = 140},
        {.field = u("commodity_c"), .caption = u("中文品名描述"), .width = 200, .memo = true, .objectName = u("DBMemo3")},
        {.field = u("unitprice"), .caption = u("出口单价")},
        {.field = u("gcprice"), .caption = u("采购单价"), .readOnly = true, .color = Qt::red},
        {.field = u("punit"), .caption = u("报价单位"), .width = 64,
         .pickList = {u("一"), u("十"), u("百"), u("千"), u("万"), u("十万"), u("百万")}},
        {.field = u("packnum"), .caption = u("箱数"), .footer = Footer::Sum, .footerFormat = u("#,0.##")},
        {.field = u("packunit"), .caption = u("包装"), .width = 70, .pickList = packings, .objectName = u("package_e")},
        {.field = u("amount"), .caption = u("金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = u("color"), .caption = u("颜色")},
        {.field = u("package"), .caption = u("包装描述"), .width = 140},
        {.field = u("inner"), .caption = u("内盒数量")},
        {.field = u("outer"), .caption = u("每箱内盒")},
        {.field = u("qtyctn"), .caption = u("每箱数量")},
        {.field = u("grsctn"), .caption = u("外箱|毛重(KGS)")},
        {.field = u("netctn"), .caption = u("外箱|净重(KGS)")},
        {.field = u("length"), .caption = u("外箱|长(CM)")},
        {.field = u("width"), .caption = u("外箱|宽(CM)")},
        {.field = u("height"), .caption = u("外箱|高(CM)")},
        {.field = u("meas"), .caption = u("外箱|体积(CBM)"), .readOnly = true},
        {.field = u("gross"), .caption = u("毛重小计(KGS)"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true},
        {.field = u("net"), .caption = u("净重小计(KGS)"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true},
        {.field = u("meas1"), .caption = u("体积小计(CBM)"), .footer = Footer::Sum, .footerFormat = u("#,0.000"),
         .readOnly = true},
        {.field = u("remark"), .caption = u("备注"), .width = 140},
        {.field = u("yjghamt"), .caption = u("预计采购金额"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .hidden = true},
        {.field = u("tax"), .caption = u("预计退税"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .hidden = true},
    });
    // The first four columns, from item to MOD, stay in place while the rest scrolls. The number
    // counts positions, so a column inserted among them pushes another out of the frozen part.
    grid_->setFrozenColumns(4);
    grid_->view()->setAccessibleName(u("%1明细").arg(kind_.title));
    v->addWidget(grid_, 1);

    // The grid's own menu: the line commands and those still to come.
    auto *menu = new QMenu(grid_);
    menu->setObjectName(u("PopupMenu1"));
    // The toolbar's own action is added, not a copy, so the menu entry is enabled and disabled
    // together with the button.
    menu->addAction(action(u("ToolButton2")));
    addMissing(menu, u("打开商品编辑窗口"), u("打开商品编辑窗口"), "N13");
    menu->addAction(action(u("ToolButton3")));
    addCommand(menu, u("撤消删除"), u("撤消未保存的明细修改"), "N11", [this] { undoLineEdit(); });
    addMissing(menu, u("条形码扫描器"), u("条形码扫描器"), "N10");
    addMissing(menu, u("计算出口价格"), u("计算出口价格"), "N12");
    // The frozen columns are a view of their own, so both views need the menu. For a scrolling
    // view Qt reports the click in viewport coordinates, so it is the viewport that must map the
    // point; mapping through the view would shift the menu by the header's size.
    for (QTableView *view : {grid_->view(), grid_->frozenView()}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [menu, view](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
    }
    return host;
}

// ---- state ------------------------------------------------------------------------------------------

bool TfrmPriceEdit::settingOn(const QString &field) const
{
    // Every gap counts as off: no document module, a closed or empty settings table, or a field
    // the table does not have. Callers can thus ask for any setting without first checking that it
    // exists.
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    return y && y->isOpen() && !y->isEmpty() && y->hasField(field) && y->flag(field);
}

bool TfrmPriceEdit::approvalSwitch() const { return settingOn(kind_.switchField); }

forms::GuardTexts TfrmPriceEdit::guardTexts() const { return kind_.texts; }

// Worked out afresh on each call from the current rights, the approval switch and the record, and
// not cached. decideReadOnly() and applyReadOnly() both ask here, so the lock and the approval
// buttons follow the same rules.
forms::ApprovalState TfrmPriceEdit::approvalState() const
{
    return CheckSP(kind_, guardContext(), recordFacts(), hasRight(kind_.approverFlag));
}

bool TfrmPriceEdit::decideReadOnly() const { return approvalState().readOnly; }

// The lock follows the argument, while the two approval commands follow approvalState(). They are
// kept apart because a locked record may still offer withdrawal, so approval commands must not
// simply be disabled along with the editing ones.
void TfrmPriceEdit::applyReadOnly(bool readOnly)
{
    const forms::ApprovalState s = approvalState();
    setWindowTitle(windowCaption(kind_, readOnly, number()));
    form_->setReadOnly(readOnly);
    grid_->setReadOnly(readOnly);
    percentEdit_->setReadOnly(readOnly);
    percentButton_->setEnabled(!readOnly);
    for (const char *name : {"ToolButton2", "ToolButton3", "ToolButton16", "ToolButton15", "ToolButton13", "ToolButton6"})
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setEnabled(!readOnly);
    if (QAction *a = action(u("N11")))
        a->setEnabled(!readOnly);
    if (QAction *a = action(u("ToolButton9")))
        a->setEnabled(!readOnly);
    // These two are used without a null test, so buildToolBars() must create actions with exactly
    // these names before this runs.
    QAction *approveAct = action(u("tlbtSP"));
    QAction *withdrawAct = action(u("tlbtUnsp"));
    approveAct->setEnabled(s.approveEnabled);
    withdrawAct->setEnabled(s.withdrawEnabled);
    approveAct->setVisible(s.visible);
    withdrawAct->setVisible(s.visible);
    for (QWidget *w : {form_->control(u("zt")), static_cast<QWidget *>(form_->label(u("zt")))})
        if (w)
            w->setVisible(s.visible);
}

void TfrmPriceEdit::onActivate()
{
    ModuleCode = kind_.moduleCode;
    applyColumns();
    // The price format changes only for a prcsize that is set and within the kind's limit. With a
    // limit of 4, a value of 3 gives the format for three decimals, while 6 or an empty field
    // leaves the present format of unitprice alone.
    const QString fmt = int(price_->num(u("prcsize"))) <= kind_.maxPriceDecimals && !price_->isNull(u("prcsize"))
                            ? rules::unitPriceFormat(int(price_->num(u("prcsize"))))
                            : QString();
    if (!fmt.isEmpty())
        lines_->setFieldFormat(u("unitprice"), fmt);
    applyMetric();
    if (kind_.costForecast)
        CalculateCost();
    grid_->view()->viewport()->update();
}

// Shows first and hides afterwards, and the order must stay so: the first loop makes nearly every
// column visible, so running it after the price rules would reveal prices the user has no right to
// see.
void TfrmPriceEdit::applyColumns()
{
    // Every column shows until the column settings are installed; then the price rules.
    for (const forms::LineColumn &c : grid_->columns())
        grid_->setColumnVisible(c.field, c.field != u("yjghamt") && c.field != u("tax"));
    PriceVisibility v;
    v.priceRight = rights().price;
    v.caigou = hasRight(Right::caigou);
    v.xiaoshou = hasRight(Right::xiaoshou);
    v.yingkui = hasRight(Right::yingkui);
    v.showPurchasePrice = settingOn(u("showghprice1"));
    const HiddenPrices hidden = hiddenPrices(v);
    for (const QString &f : hidden.columns)
        grid_->setColumnVisible(f, false);
    // The profit fields in the header follow the same rights as the price columns. Label, field
    // and button are hidden together, and each may be null, since only some kinds have these
    // fields and yccost has no button.
    for (const char *f : {"预计盈亏", "yccost"}) {
        const QString field = u(f);
        for (QWidget *w : {form_->control(field), static_cast<QWidget *>(form_->label(field)),
                           static_cast<QWidget *>(form_->button(field))})
            if (w)
                w->setVisible(!hidden.profitFields);
    }
}

// Only the captions change with the unit system. The figures in the lines are not converted here.
void TfrmPriceEdit::applyMetric()
{
    for (const auto &c : measureCaptions(price_->str(u("metric"))))
        grid_->setColumnCaption(c.first, c.second);
}

// Brings a reused window onto the record just loaded, repeating the steps of the constructor that
// depend on the record. The lines are sorted and the header taken over before refreshState()
// settles what may be edited.
void TfrmPriceEdit::loaded()
{
    DbError err;
    if (!photos_->isOpen())
        photos_->open();
    SetOrder(*lines_, price_->str(u("paixv")), &err);
    headerChanged();
    refreshState();
}

void TfrmPriceEdit::headerChanged()
{
    if (!price_->isOpen() || price_->isEmpty())
        return;
    const QString key = price_->str(u("pricelist_id"));
    const QString customer = price_->str(u("cust_id"));
    const QString currency = price_->str(u("curency"));
    const QString metric = price_->str(u("metric"));
    // Tells a currency chosen by the user from one that came with another record. Going from a USD
    // quotation to a EUR one looks up no rate and keeps the one saved with it; changing EUR to GBP
    // within one quotation does. Without the test, merely opening a record would replace its
    // stored rate.
    const bool sameRecord = key.compare(shownKey_, Qt::CaseInsensitive) == 0;
    if (!sameRecord || customer.compare(shownCustomer_, Qt::CaseInsensitive) != 0)
        loadCustomerCard();
    // The rate of the currency just chosen, looked up by its code.
    if (sameRecord && currency.compare(shownCurrency_, Qt::CaseInsensitive) != 0 && !currency.isEmpty()) {
        // A currency with no known rate leaves the old usdrate standing. The rate is written only
        // when it differs or is empty, so an unchanged one does not mark the record as edited, and
        // a signal caused by the write does not lead to the same write again.
        if (const auto rate = currencyUsdRate(price_->db(), currency))
            if (price_->value(u("usdrate")).toDouble() != *rate || price_->isNull(u("usdrate")))
                price_->setValue(u("usdrate"), *rate);
    }
    if (metric != shownMetric_ && grid_)
        applyMetric();
    // Remembered only after the comparisons above; moved up, every value would equal itself and no
    // change would be noticed.
    shownKey_ = key;
    shownCustomer_ = customer;
    shownCurrency_ = currency;
    shownMetric_ = metric;
}

void TfrmPriceEdit::loadCustomerCard()
{
    const QString customer = price_->isOpen() ? price_->str(u("cust_id")) : QString();
    // The list of customers depends on the record's own customer as well as on the result of
    // CheckRefrence(), so a new query is built whenever the customer or the record changes, and
    // the lookup is then reloaded with the new rows.
    const BoundQuery q = customerListQuery(CheckRefrence(price_->db(), u("客户"), kind_.rightsItem), customer);
    customers_->setSql(q.sql);
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
        customers_->setParam(it.key(), it.value());
    customers_->open();
    if (form_)
        form_->reloadLookup(u("cust_id"));
    card_->setParam(u("cust_id"), customer);
    card_->open();
    if (cardForm_)
        cardForm_->refresh();
}

void TfrmPriceEdit::refreshList()
{
    if (!list_ || !list_->isOpen())
        return;
    // The number comes from the open quotation, not from the list's cursor, which the user may
    // have moved meanwhile. After the requery the list is put back on this quotation.
    const QString key = number();
    list_->requery();
    if (!key.isEmpty())
        list_->locate(u("pricelist_id"), key);
}

// ---- commands ---------------------------------------------------------------------------------------

std::optional<QString> TfrmPriceEdit::refusalOf(Command command) const
{
    // Only gives the reason and shows no message, so it can serve both guardCommand() and the
    // guards handed to the pick targets.
    return quotations::commandRefusal(kind_, command, guardContext(), recordFacts());
}

bool TfrmPriceEdit::guardCommand(Command command)
{
    const auto r = refusalOf(command);
    if (r)
        showMessage(this, messageTitle(), *r);
    return !r;
}

// Stricter than guardCommand(), because the window's own read-only state must also allow the
// change. On false the user has already had a message, so callers just return.
bool TfrmPriceEdit::mayChange(Command command)
{
    if (!guardCommand(command))
        return false;
    // Approved while the switch was on, then switched off: still read-only by its state.
    if (isReadOnly()) {
        showMessage(this, messageTitle(), u("当前%1是只读的，不能修改。").arg(kind_.title));
        return false;
    }
    return true;
}

void TfrmPriceEdit::addLine()
{
    if (!mayChange(Command::AddLine))
        return;
    // Text still in the cell editor is written to its line first; otherwise it would belong to no
    // row once the cursor moves to the new one.
    grid_->commitEdit();
    DbError err;
    if (!quotations::addLine(*lines_, number(), kind_.moduleCode, &err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    // The lines in their order again, the new line current.
    const QVariant id = lines_->value(u("id"));
    SetOrder(*lines_, price_->str(u("paixv")), &err);
    lines_->locate(u("id"), id);
    const int col = grid_->columnIndex(u("gsitem"));
    // Puts the cursor in the company item number of the new line, ready for typing. recNo() is
    // used directly as the model row, so the grid must show the lines in dataset order.
    grid_->view()->setCurrentIndex(grid_->model()->index(lines_->recNo(), col));
    grid_->view()->setFocus();
}

void TfrmPriceEdit::deleteLine()
{
    if (!mayChange(Command::DeleteLine))
        return;
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), u("没有数据可以删除。"));
        return;
    }
    if (!askYesNo(this, messageTitle(), u("删除一行？")))
        return;
    grid_->cancelEdit();
    // A line still being inserted has no stored row, so cancelling it is the whole deletion. A
    // line under edit only loses its pending changes here and is then deleted from the database
    // below.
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
    if (!mayChange(Command::CopyLine))
        return;
    grid_->commitEdit();
    DbError err;
    bool ok = false;
    {
        // The flag covers both the copying and the posting, and the inner block drops it before
        // any message box opens. The post is tried only if the copy succeeded.
        ScopedFlag importing(ImportingLines);
        ok = CopyALine(*lines_, kind_.moduleCode, &err) && lines_->post(&err);
    }
    if (!ok) {
        // A failed copy can leave a half-filled new line behind; it is cancelled so that it is not
        // posted later with the next row change.
        if (lines_->state() == DsState::Insert)
            lines_->cancel();
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
    }
}

// Takes back only what has not been posted yet in the current line. The cell editor is closed
// first, so that its text is not written into the line after the cancel.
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
    // Sorting moves the rows, so the current line is remembered by its id and found again
    // afterwards. With no lines there is no valid id and nothing to look for.
    const QVariant id = lines_->value(u("id"));
    if (!SetOrder(*lines_, price_->str(u("paixv")), &err)) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    if (id.isValid())
        lines_->locate(u("id"), id);
}

void TfrmPriceEdit::reprice()
{
    repriceBy(percentEdit_->text());
}

bool TfrmPriceEdit::repriceBy(const QString &text)
{
    if (!mayChange(Command::Reprice))
        return false;
    // The text is read before the cell editor is committed or a price touched, so bad input
    // changes nothing. The test asks whether a number was read at all; a percentage of 0 is not
    // treated as an error.
    const auto percent = parsePercent(text);
    if (!percent) {
        showMessage(this, messageTitle(), u("输入错误，不能调整"));
        return false;
    }
    grid_->commitEdit();
    DbError err;
    if (!repriceLines(*lines_, *percent, int(price_->num(u("prcsize"))), &err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return false;
    }
    // New unit prices change the line totals the forecast rests on, so it is worked out again at
    // once.
    if (kind_.costForecast)
        CalculateCost();
    return true;
}

void TfrmPriceEdit::deleteQuotation()
{
    const QString key = number();
    if (!guardCommand(Command::DeleteQuotation) || key.isEmpty())
        return;
    // A guarded copy of the list pointer: it becomes null if the list is destroyed while the
    // question and the deletion run, and the requery is then skipped. The key was also copied
    // beforehand, as the header row is gone afterwards.
    QPointer<Dataset> list = list_;
    grid_->cancelEdit();
    if (deleteRecord(u("删除当前%1？").arg(kind_.title),
                     [key](const Db &db, DbError *e) { return deleteQuotationRows(db, key, e); })) {
        // The data module lets go of the deleted rows; the page finds the rest.
        if (price_)
            price_->requery();
        if (list)
            list->requery();
    }
}

void TfrmPriceEdit::approve()
{
    // Values still in the controls go into the record first, so that the approval rule judges what
    // the user sees and not the state before the last entry.
    commitControls();
    if (const auto r = approveRefusal(kind_, approvalSwitch(), hasRight(kind_.approverFlag), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return;
    }
    if (writeMasterValues(approvalValues(CurrentUserName, QDate::currentDate())))
        activate();
}

void TfrmPriceEdit::withdraw()
{
    commitControls();
    // Unlike approving, withdrawing also weighs the recorded approver spr against the current
    // user, so the right to approve need not be enough.
    if (const auto r = withdrawRefusal(kind_, approvalSwitch(), hasRight(kind_.approverFlag), recordFacts(),
                                       price_->str(u("spr")), CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return;
    }
    if (writeMasterValues(withdrawalValues()))
        activate();
}

LineSums TfrmPriceEdit::sums() const { return lineSums(*lines_); }

void TfrmPriceEdit::CalculateCost()
{
    // The qualified name is needed: a plain CalculateCost would find this member and not the
    // function that takes the header and the line sums.
    quotations::CalculateCost(*price_, sums());
}

void TfrmPriceEdit::showCost()
{
    commitControls();
    // The dialog works on the same header dataset as the editor and gets a callback to repeat the
    // calculation, plus the lock so that a read-only quotation stays so. The form is refreshed
    // afterwards to show what changed there.
    TfrmPriceCost dlg(this, price_, [this] { CalculateCost(); }, isReadOnly());
    dlg.exec();
    form_->refresh();
    activate();
}

void TfrmPriceEdit::pickCustomer()
{
    if (!guardCommand(Command::PickCustomer))
        return;
    auto target = dict::partnerTarget(kind_.moduleCode);
    // The rule is checked once before the picker opens and handed to the target as well, where it
    // reads the record as it is when asked, not as it was at opening. The lambda holds this
    // window, so the target must not be used after the editor is gone; the other pickers work the
    // same way.
    target->setGuard([this] { return refusalOf(Command::PickCustomer); });
    forms::openPicker(u("TfrmCustlist"), this, target);
}

void TfrmPriceEdit::pickPort(bool loading)
{
    if (!guardCommand(Command::PickPort))
        return;
    auto target = dict::portTarget(kind_.moduleCode, loading ? u("装运港") : u("目的港"));
    target->setGuard([this] { return refusalOf(Command::PickPort); });
    forms::openPicker(u("TfrmPort"), this, target);
}

void TfrmPriceEdit::pickClause(const QString &category)
{
    if (!guardCommand(Command::PickClause))
        return;
    auto target = dict::clauseTarget(kind_.moduleCode, category);
    target->setGuard([this] { return refusalOf(Command::PickClause); });
    forms::openPicker(u("TfrmTerms"), this, target);
}

void TfrmPriceEdit::pickFollowUp()
{
    if (!guardCommand(Command::FollowUpPhrase))
        return;
    auto target = phrases::joinedFieldTarget(price_, u("zxsm"));
    target->setGuard([this] { return refusalOf(Command::FollowUpPhrase); });
    forms::openPicker(u("TfrmScope"), this, target, {{u("category"), u("执行")}});
}

void TfrmPriceEdit::pickInquirySource()
{
    forms::openPicker(u("TfrmSampleFrom"), this, nullptr, {{u("module"), kind_.moduleCode}});
    // The dictionary may have been changed in the picker, so its rows are read again before the
    // lookup is rebuilt from them.
    sources_->requery();
    form_->reloadLookup(u("inquiryfrom"));
}

void TfrmPriceEdit::pickHsCode()
{
    if (!mayChange(Command::HsCode))
        return;
    auto target = dict::hsTarget(kind_.moduleCode);
    // hsTarget() may give no target; the picker still opens then, but has nothing to write to.
    if (target)
        target->setGuard([this] { return refusalOf(Command::HsCode); });
    forms::openPicker(u("TfrmHsCode"), this, target);
}

void TfrmPriceEdit::importFromCatalogue()
{
    if (!guardCommand(Command::ImportFromCatalogue))
        return;
    grid_->commitEdit();
    // The commodity search with the library picker beside it writes through the editor's
    // line target, after the same check.
    auto target = linesources::headerLineTarget(kind_.moduleCode, price_, lines_);
    target->setGuard([this] { return refusalOf(Command::ImportFromCatalogue); });
    target->setOwner(this);
    forms::openPicker(u("TfrmMyCommodity"), this, target);
    if (photos_->isOpen())
        photos_->requery();
    activate();
}

void TfrmPriceEdit::insertPictures()
{
    if (!guardCommand(Command::InsertPictures))
        return;
    pictures::TfrmFindPicture::open(this, rights());
}

void TfrmPriceEdit::showCustomer()
{
    const QString customer = price_->str(u("cust_id"));
    if (customer.isEmpty())
        return;
    // Needs no command check because the customer opens in view mode only.
    partners::TfrmCustomerEdit::open(this, customer, partners::TfrmCustomerEdit::Mode::View);
}

void TfrmPriceEdit::mailCustomer()
{
    // The address comes from the customer card, which follows the header's customer, and not from
    // the quotation itself. Without an address the user gets a message and no mail program is
    // started.
    const QString address = card_->str(u("email"));
    if (address.isEmpty()) {
        showMessage(this, messageTitle(), u("该客户没有电子邮件地址。"));
        return;
    }
    openAddress(this, address, AddressKind::Mail, mailSubject(number()));
}

// ---- save and close ---------------------------------------------------------------------------------

std::optional<QString> TfrmPriceEdit::closeQuestion() const
{
    // No value means that the window closes without asking. The question is there only while
    // ConfirmEditorClose is on.
    if (!ConfirmEditorClose)
        return std::nullopt;
    return u("确认退出吗？");
}

void TfrmPriceEdit::prepareSave()
{
    // The forecast is brought up to date with the lines just before writing, so the stored figures
    // match them. A read-only record is left out, because the calculation works on its header row.
    if (!isReadOnly() && kind_.costForecast)
        CalculateCost();
}

bool TfrmPriceEdit::writeRecord(DbError *err, QString *failedPart)
{
    // Header, pictures and notes are handed over in one call, so there is one result for all. On
    // failure the message names the quotation as a whole, whichever of them failed; failedPart is
    // left alone on success.
    if (!dtmdlBusiness->saveRecord(TdtmdlBusiness::Record::Quotation, {price_, photos_, notes_}, err)) {
        *failedPart = kind_.title;
        return false;
    }
    return true;
}

void TfrmPriceEdit::discardRecord()
{
    EditorBase::discardRecord();
    dtmdlBusiness->cancelRecord(TdtmdlBusiness::Record::Quotation, {});
}

void TfrmPriceEdit::afterSave()
{
    refreshList();
    statusBar()->showMessage(u("数据已保存。"), 3000);
}

void TfrmPriceEdit::beforeClose()
{
    // The list is read again on closing too, not only after a save, so it also shows changes that
    // were written by the commands themselves.
    refreshList();
}

// ---- registration -------------------------------------------------------------------------------------

void installQuotationEditor()
{
    // ByEditor fits open(), which runs the loads itself and skips them when the record is already
    // held.
    lists::registerEditor(2, [](const lists::RecordRequest &r) { TfrmPriceEdit::open(r, quotationKind()); },
                          lists::EditorLoad::ByEditor);
}

} // namespace kv::quotations
