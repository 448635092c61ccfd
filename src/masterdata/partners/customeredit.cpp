/*
 * Shows one customer in a tabbed window, either editable or for viewing only. The constructor
 * prepares the datasets, opens the forwarder and picture queries at once, then builds the tool
 * bar, the main panel and the pages, and leaves the three history queries to deferred work. The
 * tab index ties the parts together: buildPages() fixes it by the order of its calls, and
 * deferHistories(), historyDataset() and rowDataset() repeat it as plain numbers. The picture has
 * a dataset of its own, which insertPicture() posts at once and deletePicture() empties; both
 * redraw through loadPicture().
 */
#include "masterdata/partners/customeredit.h"
#include "data/engine/datasetutil.h"

#include "data/rules/listrules.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/form.h"
#include "masterdata/partners/markgrid.h"
#include "masterdata/partners/partnerdialogs.h"
#include "platform/picture/picture.h"
#include "forms/messages.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

// The single open window. A QPointer turns null when the window is destroyed, so instance() then
// returns null instead of a dangling pointer.
QPointer<TfrmCustomerEdit> theEditor;


// The position is the mark kind less one: index 0 belongs to dataset adoMark1, kind 1 and grid
// "marks1". Reordering the captions would label the wrong marks. The literals are UTF-8 bytes,
// hence fromUtf8 wherever they are read.
const char *const kMarkCaptions[4] = {"外箱主唛", "外箱侧唛", "内盒主唛", "内盒侧唛"};

} // namespace

TfrmCustomerEdit *TfrmCustomerEdit::instance() { return theEditor; }

TfrmCustomerEdit *TfrmCustomerEdit::open(QWidget *parent, const QString &custId, Mode mode, Dataset *list)
{
    // The last argument tells openSingle whether the open window has the requested mode, since
    // mode_ is set only in the constructor and a window cannot switch between Edit and View. It is
    // false when no window is open. The factory captures the parameters by reference, so it may
    // run only during this call.
    return openSingle(theEditor, parent, custId, QStringLiteral("客户信息编辑"), [&] { return new TfrmCustomerEdit(parent, mode, list); },
                      theEditor && theEditor->mode() == mode);
}

TfrmCustomerEdit::TfrmCustomerEdit(QWidget *parent, Mode mode, Dataset *list)
    : PartnerEditor(PartnerKind::Customer, QStringLiteral("客户"), QStringLiteral("客户信息编辑"), QStringLiteral("客户管理"), parent, list), mode_(mode)
{
    setObjectName(QStringLiteral("TfrmCustomerEdit"));
    // The mark datasets belong to the business data module and are not created here; the window
    // registers each as a part under its caption and has it read again for this customer.
    for (int k = 0; k < 4; ++k) {
        marks_[k] = dtmdlBusiness->dataset(QStringLiteral("adoMark%1").arg(k + 1));
        addPart(marks_[k], QString::fromUtf8(kMarkCaptions[k]));
        readAgain(marks_[k]);
    }
    setCloseMode(mode_ == Mode::Edit ? CloseMode::Save : CloseMode::Ask);

    // The three histories start without SQL. deferHistories() supplies the text and opens them, so
    // nothing may count on their fields or rows before that.
    quoteHistory_ = ownQuery("adoHisPrice", {});
    contractHistory_ = ownQuery("adodtstCust_contract", {});
    shipmentHistory_ = ownQuery("adodtstShipment", {});
    // The left join keeps an appointed forwarder in the list even when its partner record is not
    // found; the name and contact columns are then null. The rows come in the order of
    // custagent.id.
    agents_ = ownQuery("adoAppointAgent", QStringLiteral("select a.shipagent_id, b.brief, b.customer, b.contactor, b.tel, b.fax, b.email, b.address, a.account "
                                           "from custagent a left join customer b on a.shipagent_id = b.cust_id "
                                           "where a.cust_id = :cust_id order by a.id"));
    // The base class must have set loadedKey_ by now: this query and the picture query bind it
    // once, before they open.
    agents_->setParam(QStringLiteral("cust_id"), loadedKey_);
    agents_->open();
    picture_ = new Dataset(customer_->db(), QStringLiteral("adoCustPic"), this);
    picture_->setSql(QStringLiteral("select * from custpicture where cust_id=:cust_id"));
    picture_->setParam(QStringLiteral("cust_id"), loadedKey_);
    picture_->open();

    using forms::CommandUse;
    buildToolBar(QStringLiteral("删除客户"), QStringLiteral("删除当前客户资料"), QStringLiteral("显示/隐藏客户资料"), {
        {.id = int(PartnerCommand::Print), .caption = QStringLiteral("打印"), .run = [this] { print(); }, .use = CommandUse::Always},
        // The view shows the customer only; an editable window saves (a read-only one says why not).
        {.id = int(PartnerCommand::Save), .caption = QStringLiteral("保存"), .shortcut = QKeySequence::Save, .run = [this] { save(); },
         .use = CommandUse::Always, .when = [this] { return mode_ == Mode::Edit; }},
    });
    // The order from here on matters. The main panel creates pictureView_, which loadPicture()
    // draws into, and the pages must have their indexes before deferHistories() refers to them.
    buildLayout([this](QWidget *host) { buildMainPanel(host); });
    buildPages();
    deferHistories();
    loadPicture();
    // Connected only after the pages exist, because a QTabWidget already emits currentChanged when
    // its first tab is added. That is why page 0 needs the explicit call that follows.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    pageChanged(0);
    resize(1000, 720);
}

void TfrmCustomerEdit::buildMainPanel(QWidget *host)
{
    using forms::Control;
    QList<forms::FieldSpec> fields = identityFields({QStringLiteral("客户")}, {QStringLiteral("大客户"), QStringLiteral("重要客户"), QStringLiteral("特殊客户"), QStringLiteral("潜在客户")}, false);
    fields << forms::FieldSpec{.caption = QStringLiteral("中文名称"), .field = QStringLiteral("customer_c"), .span = 2};
    fields << placeFields() << contactFields(true) << businessFields(true) << notesField(QStringLiteral("客户说明"), Control::Memo, 3);
    QVBoxLayout *side = buildMainForm(host, fields);
    auto *caption = new QLabel(QStringLiteral("图片资料"), host);
    side->addWidget(caption);
    pictureView_ = new QLabel(host);
    pictureView_->setObjectName(QStringLiteral("custpic"));
    pictureView_->setAccessibleName(QStringLiteral("图片资料"));
    pictureView_->setFixedSize(240, 160);
    pictureView_->setAlignment(Qt::AlignCenter);
    pictureView_->setFrameShape(QFrame::StyledPanel);
    side->addWidget(pictureView_);
    auto *picButtons = new QHBoxLayout;
    // `changes`: the button changes the record and follows the read-only state.
    auto picButton = [this, host, picButtons](const QString &text, const char *name, bool changes, std::function<void()> fn) {
        auto *b = new QToolButton(host);
        b->setText(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("kvChanges", changes);
        connect(b, &QToolButton::clicked, this, std::move(fn));
        picButtons->addWidget(b);
    };
    // The guard runs here so that a refused change does not open the file dialog first.
    // insertPicture() checks again because it can also be called directly.
    picButton(QStringLiteral("插入图片"), "btnInsertPicture", true, [this] {
        if (!guard())
            return;
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
            QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.ico *.jp2 *.j2k);;所有文件 (*.*)"));
        if (!file.isEmpty())
            insertPicture(file);
    });
    picButton(QStringLiteral("删除图片"), "btnDeletePicture", true, [this] { deletePicture(); });
    // Zooming changes nothing, so the button passes false and stays usable in a read-only window.
    // It hands over the stored bytes, not the reduced pixmap of the label.
    picButton(QStringLiteral("放大"), "btnZoomPicture", false, [this] {
        if (!picture_->isEmpty())
            TfrmCustPic::showPicture(this, picture_->value(QStringLiteral("custpic")).toByteArray());
    });
    side->addLayout(picButtons);
    side->addStretch(1);
}

// The order of these calls is the page numbering: activities 0, finished 1, opportunities 2, the
// histories 3 to 5, bank 6, contacts 7, complaints 8. A page inserted or moved before the end
// shifts the numbers used in deferHistories(), historyDataset() and rowDataset().
void TfrmCustomerEdit::buildPages()
{
    using forms::Footer;
    addGridPage(QStringLiteral("联系活动"), QStringLiteral("activities"), activity_, activityColumns(), true, [this](forms::LineGrid *g) { addRowMenu(g, false); });
    addGridPage(QStringLiteral("历史信息"), QStringLiteral("finished"), finished_, finishedColumns(), false);
    addGridPage(QStringLiteral("机会信息"), QStringLiteral("opportunities"), opportunity_, opportunityColumns(), true, [this](forms::LineGrid *g) { addRowMenu(g, false); });
    addGridPage(QStringLiteral("报价记录"), QStringLiteral("quoteHistory"), quoteHistory_, priceHistoryColumns(false), false);
    addGridPage(QStringLiteral("成交记录"), QStringLiteral("contractHistory"), contractHistory_, contractHistoryColumns(false), false);
    addGridPage(QStringLiteral("出货记录"), QStringLiteral("shipmentHistory"), shipmentHistory_, {
        {.field = QStringLiteral("外销发票"), .caption = QStringLiteral("外销发票"), .footer = Footer::Count},
        {.field = QStringLiteral("出口合同"), .caption = QStringLiteral("出口合同")},
        {.field = QStringLiteral("装运日期"), .caption = QStringLiteral("装运日期")},
        {.field = QStringLiteral("业务员"), .caption = QStringLiteral("业务员")},
        {.field = QStringLiteral("term"), .caption = QStringLiteral("价格条款")},
        {.field = QStringLiteral("货币"), .caption = QStringLiteral("货币")},
        {.field = QStringLiteral("应收金额"), .caption = QStringLiteral("应收金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00")},
        {.field = QStringLiteral("已收金额"), .caption = QStringLiteral("已收金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00")},
        {.field = QStringLiteral("欠收金额"), .caption = QStringLiteral("欠收金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00")},
    }, false);

    bankPage_ = pages_->addTab(buildBankPage(false), QStringLiteral("银行资料及特殊要求"));

    // Contacts pass false where the other pages with a row menu pass true; activating a row opens
    // it through editContact() instead.
    addGridPage(QStringLiteral("联系人"), QStringLiteral("contacts"), contactor_, contactColumns(), false, [this](forms::LineGrid *contacts) {
        addRowMenu(contacts, true);
        connect(contacts, &forms::LineGrid::rowActivated, this, [this](int) { editContact(); });
    });
    QList<forms::LineColumn> complaints = complaintColumns(QStringLiteral("相关供货厂商"), QStringLiteral("供应商"));
    // Renames whichever column complaintColumns() puts last, so it relies on the order of that
    // list and on the list not being empty.
    complaints.last().caption = QStringLiteral("客户反馈");
    addGridPage(QStringLiteral("投诉记录"), QStringLiteral("complaints"), complaint_, complaints, true, [this](forms::LineGrid *g) { addRowMenu(g, false); });

    // Default shipping marks, one sub-page per kind, built when the page first shows.
    pageBuilds_.add(pages_, QStringLiteral("常用唛头设置"), [this](QWidget *page) { return buildMarkPages(page); });

    addGridPage(QStringLiteral("指定货代"), QStringLiteral("agents"), agents_, {
        {.field = QStringLiteral("shipagent_id"), .caption = QStringLiteral("货代编号")},
        {.field = QStringLiteral("brief"), .caption = QStringLiteral("简称")},
        {.field = QStringLiteral("customer"), .caption = QStringLiteral("名称"), .width = 200},
        {.field = QStringLiteral("contactor"), .caption = QStringLiteral("联系人")},
        {.field = QStringLiteral("tel"), .caption = QStringLiteral("电话")},
        {.field = QStringLiteral("fax"), .caption = QStringLiteral("传真")},
        {.field = QStringLiteral("email"), .caption = QStringLiteral("电子邮件")},
        {.field = QStringLiteral("address"), .caption = QStringLiteral("地址"), .width = 200},
        {.field = QStringLiteral("account"), .caption = QStringLiteral("到付帐号")},
    }, false);
}

QWidget *TfrmCustomerEdit::buildMarkPages(QWidget *host)
{
    markPages_ = new QTabWidget(host);
    for (int k = 0; k < 4; ++k) {
        auto *page = new QWidget(markPages_);
        auto *v = new QVBoxLayout(page);
        auto *buttons = new QHBoxLayout;
        auto *add = new QToolButton(page);
        add->setText(QStringLiteral("增加一行"));
        add->setObjectName(QStringLiteral("btnAddMark%1").arg(k + 1));
        auto *del = new QToolButton(page);
        del->setText(QStringLiteral("删除一行"));
        del->setObjectName(QStringLiteral("btnDeleteMark%1").arg(k + 1));
        add->setProperty("kvChanges", true);
        del->setProperty("kvChanges", true);
        buttons->addWidget(add);
        buttons->addWidget(del);
        buttons->addStretch(1);
        v->addLayout(buttons);
        auto *grid = partners::makeMarkGrid(marks_[k], k + 1, QString::fromUtf8(kMarkCaptions[k]), page);
        grid->setProperty("kvEditable", true);
        // Registered under its object name, the key by which the read-only loop below finds it
        // again.
        grids_.insert(grid->objectName(), grid);
        v->addWidget(grid, 1);
        Dataset *marks = marks_[k];
        // The button captures its dataset and index by value, as the loop variables are gone when
        // it is clicked. The customer key is read from the master row at the click, not when the
        // page is built.
        connect(add, &QToolButton::clicked, this, [this, marks, k] {
            if (!guard())
                return;
            partners::appendMarkRow(*marks, k + 1, QStringLiteral("cust_id"), master()->value(QStringLiteral("cust_id")));
        });
        connect(del, &QToolButton::clicked, this, [this, marks] { deleteCurrent(marks); });
        markPages_->addTab(page, QString::fromUtf8(kMarkCaptions[k]));
    }
    // This page is built late, so a read-only state applied to the window earlier has not reached
    // its widgets. It is applied here to the add and delete buttons, marked by "kvChanges", and to
    // the four grids.
    const bool readOnly = isReadOnly();
    for (QWidget *w : markPages_->findChildren<QWidget *>())
        if (w->property("kvChanges").toBool())
            w->setEnabled(!readOnly);
    for (int k = 0; k < 4; ++k)
        if (forms::LineGrid *g = grids_.value(QStringLiteral("marks%1").arg(k + 1)))
            g->setReadOnly(readOnly);
    return markPages_;
}


// Gives each history page the work that fills it. The lambdas outlive this function, so they hold
// the Db by value, and CheckRefrence is asked when the work runs, not when the window opens.
void TfrmCustomerEdit::deferHistories()
{
    const Db db = customer_->db();
    deferHistory(3, quoteHistory_, [this, db] {
        openQuery(quoteHistory_, customerQuotationHistory(loadedKey_, CheckRefrence(db, QStringLiteral("报价记录"), QStringLiteral("客户"))));
        formatMoney(quoteHistory_);
    });
    deferHistory(4, contractHistory_, [this, db] {
        openQuery(contractHistory_, customerContractHistory(loadedKey_, CheckRefrence(db, QStringLiteral("成交记录"), QStringLiteral("客户"))));
        formatMoney(contractHistory_);
    });
    deferHistory(5, shipmentHistory_, [this, db] {
        // Installed before the query opens, so that the rules are in place when the rows arrive.
        rules::installReceivableRules(*shipmentHistory_);
        openQuery(shipmentHistory_, customerShipmentHistory(loadedKey_, CheckRefrence(db, QStringLiteral("出货记录"), QStringLiteral("客户"))));
        formatMoney(shipmentHistory_);
    });
}

// Answers only for pages 3 to 5; other indexes give null, so callers must test the result.
Dataset *TfrmCustomerEdit::historyDataset(int page) const
{
    switch (page) {
    case 3: return history(quoteHistory_);
    case 4: return history(contractHistory_);
    case 5: return history(shipmentHistory_);
    default: return nullptr;
    }
}

// The image stays null when the dataset is closed, has no row or holds bytes that cannot be
// decoded, and all three cases show the "无图片" text. Otherwise it is scaled into the fixed 240 x
// 160 label with its proportions kept: 600 x 400 becomes 240 x 160, 400 x 400 becomes 160 x 160,
// and a small picture is enlarged.
void TfrmCustomerEdit::loadPicture()
{
    QImage img;
    if (picture_->isOpen() && !picture_->isEmpty())
        img = picture::decode(picture_->value(QStringLiteral("custpic")).toByteArray());
    if (img.isNull()) {
        pictureView_->setPixmap({});
        pictureView_->setText(QStringLiteral("无图片"));
        return;
    }
    pictureView_->setPixmap(QPixmap::fromImage(img.scaled(pictureView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmCustomerEdit::insertPicture(const QString &file)
{
    if (!guard())
        return;
    // The file is read and fitted before the dataset is touched, so an unusable file leaves the
    // stored picture as it was.
    const picture::FittedPicture fitted = picture::fittedPicture(file, QSize(600, 400));
    if (!fitted.error.isEmpty()) {
        showMessage(this, messageTitle(), fitted.error);
        return;
    }
    // A row is appended only when there is none; otherwise the new picture replaces the one in the
    // current row. A new row needs the customer's key, or the query by cust_id would not find it
    // again.
    if (picture_->isEmpty()) {
        picture_->append();
        picture_->setValue(QStringLiteral("cust_id"), loadedKey_);
    }
    picture_->setValue(QStringLiteral("custpic"), fitted.picture);
    DbError err;
    if (!picture_->post(&err)) {
        // A failed post drops the pending change and reads the row again, so that the redraw below
        // shows the stored picture and not the rejected one.
        picture_->cancel();
        showMessage(this, messageTitle(), err.message);
        picture_->requery();
    }
    loadPicture();
}

void TfrmCustomerEdit::deletePicture()
{
    if (!guard() || picture_->isEmpty())
        return;
    if (!askYesNo(this, messageTitle(), QStringLiteral("删除当前图片资料？")))
        return;
    DbError err;
    if (!picture_->remove(&err))
        showMessage(this, messageTitle(), err.message);
    // Redrawn after a failure too, so the label follows what the dataset still holds.
    loadPicture();
}

// The dataset behind each page whose rows can be changed, by tab index. The finished activities
// and the histories have none and give null, as do the bank, marks and forwarder pages.
Dataset *TfrmCustomerEdit::rowDataset(int page) const
{
    switch (page) {
    case 0: return activity_;
    case 2: return opportunity_;
    case 7: return contactor_;
    case 8: return complaint_;
    default: return nullptr;
    }
}

void TfrmCustomerEdit::print()
{
    // Each pair is a printed title and the grid name given in buildPages(); the two must stay in
    // step. Bank data, marks and forwarders are not in the list.
    printGrids(QStringLiteral("TfrmCustPrint"), {{QStringLiteral("联系活动"), QStringLiteral("activities")}, {QStringLiteral("历史信息"), QStringLiteral("finished")},
                                   {QStringLiteral("机会信息"), QStringLiteral("opportunities")}, {QStringLiteral("报价记录"), QStringLiteral("quoteHistory")},
                                   {QStringLiteral("成交记录"), QStringLiteral("contractHistory")}, {QStringLiteral("出货记录"), QStringLiteral("shipmentHistory")},
                                   {QStringLiteral("联系人"), QStringLiteral("contacts")}, {QStringLiteral("投诉记录"), QStringLiteral("complaints")}}, 4);
}

} // namespace kv::partners

#include "moc_customeredit.cpp"
