#include "masterdata/partners/customeredit.h"

#include "data/databusiness.h"
#include "data/dataset.h"
#include "data/globals.h"
#include "forms/form.h"
#include "masterdata/partners/partnerdialogs.h"
#include "platform/picture/picture.h"
#include "shell/messages.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

QPointer<TfrmCustomerEdit> theEditor;

QString u(const char *s) { return QString::fromUtf8(s); }

// The fourteen data items a shipping-mark line may stand for.
const QStringList &markItems()
{
    static const QStringList items{u("无"), u("客户订单"), u("公司货号"), u("客户货号"), u("英文商品名称"),
                                   u("英文品名描述"), u("每箱毛重"), u("每箱净重"), u("长X宽X高"), u("内盒数量"),
                                   u("每箱数量"), u("件数"), u("颜色"), u("条形码")};
    return items;
}

const char *const kMarkCaptions[4] = {"外箱主唛", "外箱侧唛", "内盒主唛", "内盒侧唛"};

} // namespace

TfrmCustomerEdit *TfrmCustomerEdit::instance() { return theEditor; }

TfrmCustomerEdit *TfrmCustomerEdit::open(QWidget *parent, const QString &custId, Mode mode, Dataset *list)
{
    return openSingle(theEditor, parent, custId, u("客户信息编辑"), [&] { return new TfrmCustomerEdit(parent, mode, list); },
                      theEditor && theEditor->mode() == mode);
}

TfrmCustomerEdit::TfrmCustomerEdit(QWidget *parent, Mode mode, Dataset *list)
    : PartnerEditor(PartnerKind::Customer, u("客户"), u("客户信息编辑"), u("客户管理"), parent, list), mode_(mode)
{
    setObjectName(u("TfrmCustomerEdit"));
    for (int k = 0; k < 4; ++k) {
        marks_[k] = dtmdlBusiness->dataset(QStringLiteral("adoMark%1").arg(k + 1));
        addPart(marks_[k], u(kMarkCaptions[k]));
        if (!marks_[k]->isOpen())
            marks_[k]->open();
    }
    setCloseMode(mode_ == Mode::Edit ? CloseMode::Save : CloseMode::Ask);

    quoteHistory_ = ownQuery("adoHisPrice", {});
    contractHistory_ = ownQuery("adodtstCust_contract", {});
    shipmentHistory_ = ownQuery("adodtstShipment", {});
    agents_ = ownQuery("adoAppointAgent", u("select a.shipagent_id, b.brief, b.customer, b.contactor, b.tel, b.fax, b.email, b.address "
                                           "from custagent a left join customer b on a.shipagent_id = b.cust_id "
                                           "where a.cust_id = :cust_id order by a.id"));
    agents_->setParam(u("cust_id"), loadedKey_);
    agents_->open();
    picture_ = new Dataset(customer_->db(), u("adoCustPic"), this);
    picture_->setSql(u("select * from custpicture where cust_id=:cust_id"));
    picture_->setParam(u("cust_id"), loadedKey_);
    picture_->open();

    buildToolBar(u("删除客户"), u("删除当前客户资料"), u("显示/隐藏客户资料"), [this](QToolBar *bar) {
        addTool(bar, u("锁定"), u("锁定记录"), "tlbtSP", [this] { lockRecord(); });
        addTool(bar, u("解锁"), u("解除锁定"), "tlbtUnSP", [this] { unlockRecord(); });
        bar->addSeparator();
        addTool(bar, u("打印"), u("打印"), "btnPrint", [this] { print(); });
        addTool(bar, u("保存"), u("保存"), "btnSave", [this] { save(); })->setShortcut(QKeySequence::Save);
    });
    buildLayout([this](QWidget *host) { buildMainPanel(host); });
    buildPages();
    openHistories();
    loadPicture();
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    pageChanged(0);
    resize(1000, 720);
}

void TfrmCustomerEdit::buildMainPanel(QWidget *host)
{
    using forms::Control;
    QList<forms::FieldSpec> fields = identityFields({u("客户")}, {u("大客户"), u("重要客户"), u("特殊客户"), u("潜在客户")}, false);
    fields << forms::FieldSpec{.caption = u("中文名称"), .field = u("customer_c"), .span = 2};
    fields << placeFields() << contactFields(true) << businessFields(true) << notesField(u("客户说明"), Control::Memo, 3);
    QVBoxLayout *side = buildMainForm(host, fields);
    auto *caption = new QLabel(u("图片资料"), host);
    side->addWidget(caption);
    pictureView_ = new QLabel(host);
    pictureView_->setObjectName(u("custpic"));
    pictureView_->setAccessibleName(u("图片资料"));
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
    picButton(u("插入图片"), "btnInsertPicture", true, [this] {
        if (!guard())
            return;
        const QString file = QFileDialog::getOpenFileName(this, u("插入图片"), QString(),
            u("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.ico *.jp2 *.j2k);;所有文件 (*.*)"));
        if (!file.isEmpty())
            insertPicture(file);
    });
    picButton(u("删除图片"), "btnDeletePicture", true, [this] { deletePicture(); });
    picButton(u("放大"), "btnZoomPicture", false, [this] {
        if (!picture_->isEmpty())
            TfrmCustPic::showPicture(this, picture_->value(u("custpic")).toByteArray());
    });
    side->addLayout(picButtons);
    side->addStretch(1);
}

void TfrmCustomerEdit::buildPages()
{
    using forms::Footer;
    addRowMenu(addGridPage(u("联系活动"), u("activities"), activity_, activityColumns(), true), false);
    addGridPage(u("历史信息"), u("finished"), finished_, finishedColumns(), false);
    addRowMenu(addGridPage(u("机会信息"), u("opportunities"), opportunity_, opportunityColumns(), true), false);
    addGridPage(u("报价记录"), u("quoteHistory"), quoteHistory_, priceHistoryColumns(false), false);
    addGridPage(u("成交记录"), u("contractHistory"), contractHistory_, contractHistoryColumns(false), false);
    addGridPage(u("出货记录"), u("shipmentHistory"), shipmentHistory_, {
        {.field = u("外销发票"), .caption = u("外销发票"), .footer = Footer::Count},
        {.field = u("出口合同"), .caption = u("出口合同")},
        {.field = u("装运日期"), .caption = u("装运日期")},
        {.field = u("业务员"), .caption = u("业务员")},
        {.field = u("term"), .caption = u("价格条款")},
        {.field = u("货币"), .caption = u("货币")},
        {.field = u("应收金额"), .caption = u("应收金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")},
        {.field = u("已收金额"), .caption = u("已收金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")},
        {.field = u("欠收金额"), .caption = u("欠收金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")},
    }, false);

    bankPage_ = pages_->addTab(buildBankPage(false), u("银行资料及特殊要求"));

    auto *contacts = addGridPage(u("联系人"), u("contacts"), contactor_, contactColumns(), false);
    addRowMenu(contacts, true);
    connect(contacts, &forms::LineGrid::rowActivated, this, [this](int) { editContact(); });
    QList<forms::LineColumn> complaints = complaintColumns(u("相关供货厂商"), u("供应商"));
    complaints.last().caption = u("客户反馈");
    addRowMenu(addGridPage(u("投诉记录"), u("complaints"), complaint_, complaints, true), false);

    // Default shipping marks, one sub-page per kind.
    auto *markPage = new QWidget(pages_);
    auto *markLayout = new QVBoxLayout(markPage);
    markPages_ = new QTabWidget(markPage);
    for (int k = 0; k < 4; ++k) {
        auto *page = new QWidget(markPages_);
        auto *v = new QVBoxLayout(page);
        auto *buttons = new QHBoxLayout;
        auto *add = new QToolButton(page);
        add->setText(u("增加一行"));
        add->setObjectName(QStringLiteral("btnAddMark%1").arg(k + 1));
        auto *del = new QToolButton(page);
        del->setText(u("删除一行"));
        del->setObjectName(QStringLiteral("btnDeleteMark%1").arg(k + 1));
        add->setProperty("kvChanges", true);
        del->setProperty("kvChanges", true);
        buttons->addWidget(add);
        buttons->addWidget(del);
        buttons->addStretch(1);
        v->addLayout(buttons);
        auto *grid = new forms::LineGrid(page);
        grid->setObjectName(QStringLiteral("marks%1").arg(k + 1));
        grid->setColumns(marks_[k], {
            {.field = u("xh"), .caption = u("行号"), .width = 60},
            {.field = u("description"), .caption = u("文字描述"), .width = 320, .memo = true},
            {.field = u("category"), .caption = u("对应数据"), .width = 140, .pickList = markItems()},
        });
        grid->setProperty("kvEditable", true);
        grids_.insert(grid->objectName(), grid);
        v->addWidget(grid, 1);
        Dataset *marks = marks_[k];
        connect(add, &QToolButton::clicked, this, [this, marks, k] {
            if (!guard())
                return;
            appendLinked(marks, {{u("cust_id"), u("cust_id")}});
            marks->setValue(u("leibie"), k + 1);
            marks->setValue(u("xh"), QString::number(marks->recordCount()));
            marks->post();
        });
        connect(del, &QToolButton::clicked, this, [this, marks] { deleteCurrent(marks); });
        markPages_->addTab(page, u(kMarkCaptions[k]));
    }
    markLayout->addWidget(markPages_);
    pages_->addTab(markPage, u("常用唛头设置"));

    addGridPage(u("指定货代"), u("agents"), agents_, {
        {.field = u("shipagent_id"), .caption = u("货代编号")},
        {.field = u("brief"), .caption = u("简称")},
        {.field = u("customer"), .caption = u("名称"), .width = 200},
        {.field = u("contactor"), .caption = u("联系人")},
        {.field = u("tel"), .caption = u("电话")},
        {.field = u("fax"), .caption = u("传真")},
        {.field = u("email"), .caption = u("电子邮件")},
        {.field = u("address"), .caption = u("地址"), .width = 200},
    }, false);
}

void TfrmCustomerEdit::openHistories()
{
    const Db db = customer_->db();
    openQuery(quoteHistory_, customerQuotationHistory(loadedKey_, CheckRefrence(db, u("报价记录"), u("客户"))));
    openQuery(contractHistory_, customerContractHistory(loadedKey_, CheckRefrence(db, u("成交记录"), u("客户"))));
    shipmentHistory_->addCalculatedField(u("欠收金额"));
    shipmentHistory_->setCalcRule([](Dataset &d) { d.setCalc(u("欠收金额"), d.num(u("应收金额")) - d.num(u("已收金额"))); });
    openQuery(shipmentHistory_, customerShipmentHistory(loadedKey_, CheckRefrence(db, u("出货记录"), u("客户"))));
    for (Dataset *d : {quoteHistory_, contractHistory_, shipmentHistory_})
        formatMoney(d);
}

Dataset *TfrmCustomerEdit::historyDataset(int page) const
{
    switch (page) {
    case 3: return quoteHistory_;
    case 4: return contractHistory_;
    case 5: return shipmentHistory_;
    default: return nullptr;
    }
}

void TfrmCustomerEdit::loadPicture()
{
    QImage img;
    if (picture_->isOpen() && !picture_->isEmpty())
        img = picture::decode(picture_->value(u("custpic")).toByteArray());
    if (img.isNull()) {
        pictureView_->setPixmap({});
        pictureView_->setText(u("无图片"));
        return;
    }
    pictureView_->setPixmap(QPixmap::fromImage(img.scaled(pictureView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmCustomerEdit::insertPicture(const QString &file)
{
    if (!guard())
        return;
    const picture::FittedPicture fitted = picture::fittedPicture(file, QSize(600, 400));
    if (!fitted.error.isEmpty()) {
        showMessage(this, messageTitle(), fitted.error);
        return;
    }
    if (picture_->isEmpty()) {
        picture_->append();
        picture_->setValue(u("cust_id"), loadedKey_);
    }
    picture_->setValue(u("custpic"), fitted.picture);
    DbError err;
    if (!picture_->post(&err)) {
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
    if (!askYesNo(this, messageTitle(), u("删除当前图片资料？")))
        return;
    DbError err;
    if (!picture_->remove(&err))
        showMessage(this, messageTitle(), err.message);
    loadPicture();
}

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

void TfrmCustomerEdit::lockRecord()
{
    if (!guard())
        return;
    customer_->setValue(u("lock"), kLocked);
    refreshState();
}

void TfrmCustomerEdit::unlockRecord()
{
    if (!mayUnlock(CurrentUserLevel)) {
        showMessage(this, messageTitle(), unlockRefusedText());
        return;
    }
    customer_->setValue(u("lock"), QString());
    refreshState();
}

void TfrmCustomerEdit::print()
{
    printGrids(u("TfrmCustPrint"), {{u("联系活动"), u("activities")}, {u("历史信息"), u("finished")},
                                   {u("机会信息"), u("opportunities")}, {u("报价记录"), u("quoteHistory")},
                                   {u("成交记录"), u("contractHistory")}, {u("出货记录"), u("shipmentHistory")},
                                   {u("联系人"), u("contacts")}, {u("投诉记录"), u("complaints")}}, 4);
}

bool TfrmCustomerEdit::locked() const { return customer_->str(u("lock")) == kLocked; }

void TfrmCustomerEdit::applyReadOnly(bool readOnly)
{
    PartnerEditor::applyReadOnly(readOnly);
    const EditorState s = state();
    if (QAction *a = action(u("tlbtSP")))
        a->setEnabled(s.lockEnabled);
    if (QAction *a = action(u("tlbtUnSP")))
        a->setEnabled(s.unlockEnabled);
    if (QAction *a = action(u("btnSave")))
        a->setEnabled(mode_ == Mode::Edit);
}

} // namespace kv::partners
