// The pages of the commodity editor that hold the record's own fields — "商品资料" (fields,
// five pictures, price summary, quantity price tiers), "包装及供货商价格" and "技术标准" — and
// the commands of their pictures, tiers, packing and technical standard.
#include "masterdata/commodity/commodityedit.h"

#include "data/databusiness.h"
#include "data/session.h"
#include "data/rules/commodityrules.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "data/engine/dataset.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "masterdata/commodity/commodityfields.h"
#include "masterdata/commodity/kind.h"
#include "masterdata/commodity/recordpages.h"
#include "masterdata/pictures/picturewindow.h"
#include "platform/picture/pictureview.h"
#include "platform/rtf/richtexteditor.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {

// Captions by position, parallel to kPictureFields. The two differ at the first entry, whose field
// is `photo`, so a caption cannot stand in for a field name.
const char *const kPictureCaptions[5] = {"图片一", "图片二", "图片三", "图片四", "图片五"};

// The filter of the picture open dialog.
QString pictureFilter()
{
    // QFileDialog splits the groups at ";;" and starts with the first. The list just narrows what
    // is offered: "所有文件" lets other files through, and a file that cannot be stored is refused
    // later by storePicture.
    return QStringLiteral("一般图像文件 (*.tif *.tiff *.gif *.jpg *.jpeg *.pcx *.bmp *.ico *.cur *.png *.dcm *.wmf *.emf *.tga "
             "*.pxm *.wbmp *.jp2 *.j2k *.dcx *.crw *.psd *.iev *.lyr *.all *.avi *.mpg *.wmv);;所有文件 (*.*);;"
             "JPEG (*.jpg *.jpeg);;PNG (*.png);;TIFF (*.tif *.tiff);;BMP (*.bmp);;GIF (*.gif);;JPEG 2000 (*.jp2 *.j2k)");
}

} // namespace

// Caps the memos at four text lines plus 12 pixels, so a line spacing of 16 gives 76. It looks for
// memos that exist already, so it has to run after the form is built.
void limitMemoHeights(QWidget *host)
{
    for (QPlainTextEdit *m : host->findChildren<QPlainTextEdit *>())
        m->setMaximumHeight(m->fontMetrics().lineSpacing() * 4 + 12);
}

// Lays the record's form on top, with the pictures at the lower left and the price summary and
// quantity tiers at the lower right. It also fills the members that other methods work with:
// form_, pictures_, pictureButtons_, summaryBox_, summaryEdits_, tiersBox_ and tiersGrid_.
// loadPictures writes into pictures_ without testing them, so this page has to be built before the
// first record's pictures are loaded.
QWidget *TfrmCommodityEdit::buildMainPage()
{
    using forms::Control;
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    form_ = new forms::Form(commodity_, this);
    // Describes one category level, 0 for the top one to 3. The caption, the field and the list of
    // choices are taken by the same index, so kCategoryFields, categories_ and the captions must
    // keep the same order. `level` is captured by value, because the button's handler runs long
    // after this call.
    auto categoryField = [this](int level) {
        static const char *const captions[4] = {"商品大类", "商品小类", "商品子类", "商品细类"};
        return forms::FieldSpec{.caption = QString::fromUtf8(captions[level]), .field = QString::fromUtf8(kCategoryFields[level]),
                                .control = Control::Lookup, .list = categories_[level], .listKey = QStringLiteral("item"),
                                .button = QStringLiteral("..."), .onButton = [this, level] { pickCategory(level); }};
    };
    // The form takes its fields in this order, three columns wide, so moving an entry moves its
    // control. `seenWith` ties the price fields to the person's rights: the factory price needs
    // prices and purchase, the export currency and price need prices and sales, which agrees with
    // priceVisibility. `cust_id` names no list here, because its choices depend on the record's
    // own supplier rows (mainSupplierItems).
    const QList<forms::FieldSpec> fields{
        {.caption = QStringLiteral("公司货号"), .field = QStringLiteral("bianhao"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("归档公司"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c")},
        {.caption = QStringLiteral("所属客户"), .field = QStringLiteral("buyer_id"), .control = Control::Search, .search = buyers_, .button = QStringLiteral("删除"), .onButton = [this] { clearBuyer(); },
         .buttonObjectName = QStringLiteral("SpeedButton9")},
        {.caption = QStringLiteral("建档日期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("更新日期"), .field = QStringLiteral("updatedate"), .control = Control::Date},
        {.caption = QStringLiteral("HS  编码"), .field = QStringLiteral("hscode"), .button = QStringLiteral("..."), .onButton = [this] { pickHsCode(); },
         .buttonObjectName = QStringLiteral("SpeedButton6")},
        {.caption = QStringLiteral("客户货号"), .field = QStringLiteral("khItem")},
        {.caption = QStringLiteral("工厂货号"), .field = QStringLiteral("gcItem")},
        {.caption = QStringLiteral("产品来源"), .field = QStringLiteral("laiyuan"), .control = Control::Lookup, .list = sources_, .listKey = QStringLiteral("item"),
         .button = QStringLiteral("..."), .onButton = [this] { pickSource(); }, .buttonObjectName = QStringLiteral("SpeedButton11")},
        categoryField(0), categoryField(1), categoryField(2), categoryField(3),
        {.caption = QStringLiteral("公司条形码"), .field = QStringLiteral("codebar1")},
        {.caption = QStringLiteral("客户条形码"), .field = QStringLiteral("codebar2")},
        {.caption = QStringLiteral("中文名称"), .field = QStringLiteral("description_c")},
        {.caption = QStringLiteral("英文名称"), .field = QStringLiteral("commodity")},
        {.caption = QStringLiteral("中文报关品名"), .field = QStringLiteral("中文报关品名")},
        {.caption = QStringLiteral("英文报关品名"), .field = QStringLiteral("英文报关品名")},
        {.caption = QStringLiteral("中文品名描述"), .field = QStringLiteral("commodity_c"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("英文品名描述"), .field = QStringLiteral("description"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("规格型号"), .field = QStringLiteral("型号")},
        {.caption = QStringLiteral("重    量"), .field = QStringLiteral("weight")},
        {.caption = QStringLiteral("材    料"), .field = QStringLiteral("material")},
        {.caption = QStringLiteral("单    位"), .field = QStringLiteral("unit"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstUnit,
         .listKey = QStringLiteral("unit_e"), .listShow = QStringLiteral("unit_c")},
        {.caption = QStringLiteral("颜    色"), .field = QStringLiteral("color"), .button = QStringLiteral("..."), .onButton = [this] { pickColour(); },
         .buttonObjectName = QStringLiteral("SpeedButton8")},
        {.caption = QStringLiteral("工厂价格"), .field = QStringLiteral("rmbprice"), .control = Control::Number,
         .seenWith = forms::Sees::Prices | forms::Sees::Purchase},
        {.caption = QStringLiteral("出口币种"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name"), .seenWith = forms::Sees::Prices | forms::Sees::Sales},
        {.caption = QStringLiteral("出口单价"), .field = QStringLiteral("usdprice"), .control = Control::Number,
         .seenWith = forms::Sees::Prices | forms::Sees::Sales},
        {.caption = QStringLiteral("汇    率"), .field = QStringLiteral("rate"), .control = Control::Number, .toolTip = QStringLiteral("1美元折人民币")},
        {.caption = QStringLiteral("主供货商"), .field = QStringLiteral("cust_id"), .control = Control::Lookup, .button = QStringLiteral("查找供货商"),
         .onButton = [this] { findSupplier(); }, .span = 2, .buttonObjectName = QStringLiteral("SpeedButton2")},
        {.caption = QStringLiteral("单价小数位数"), .field = QStringLiteral("prcsize"), .control = Control::Combo,
         .items = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}},
        {.caption = QStringLiteral("增值税率(%)"), .field = QStringLiteral("addtaxrate"), .control = Control::Number},
        {.caption = QStringLiteral("退 税 率 (%)"), .field = QStringLiteral("taxrate"), .control = Control::Number},
        {.caption = QStringLiteral("报价单位"), .field = QStringLiteral("punit"), .control = Control::Combo,
         .items = {QStringLiteral("一"), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("十万"), QStringLiteral("百万")}},
        {.caption = QStringLiteral("业 务 员"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPerson,
         .listKey = QStringLiteral("name")},
        {.caption = QStringLiteral("部    门"), .field = QStringLiteral("depart")},
    };
    // Creates the controls and buttons, so the button lookups below work from here on and not
    // earlier.
    QWidget *formHost = form_->build(fields, 3, page);
    limitMemoHeights(formHost);
    // The buttons' own captions for screen readers and tool tips.
    const QList<QPair<QString, QString>> buttonNames{
        {QStringLiteral("buyer_id"), QStringLiteral("删除所属客户")}, {QStringLiteral("hscode"), QStringLiteral("HS编码维护")}, {QStringLiteral("laiyuan"), QStringLiteral("产品来源维护")},
        {QStringLiteral("color"), QStringLiteral("颜色维护")}, {QStringLiteral("cust_id"), QStringLiteral("查找供货商")}, {QStringLiteral("category"), QStringLiteral("商品类别维护")},
        {QStringLiteral("category1"), QStringLiteral("商品类别维护")}, {QStringLiteral("category2"), QStringLiteral("商品类别维护")}, {QStringLiteral("category3"), QStringLiteral("商品类别维护")}};
    // A field without a button is skipped, so taking a button out of the field list does not break
    // this loop.
    for (const auto &b : buttonNames)
        if (QAbstractButton *button = form_->button(b.first)) {
            button->setToolTip(b.second);
            button->setAccessibleName(b.second);
        }
    // A second button for the supplier field, which has room for one in its description. It is
    // therefore put into the layout that holds the find button, and the tab order is set by hand
    // so that the keyboard reaches it right after that button.
    auto *supplierDetails = new QToolButton(this);
    supplierDetails->setText(QStringLiteral("供货商详细资料"));
    supplierDetails->setObjectName(QStringLiteral("SpeedButton3"));
    supplierDetails->setAccessibleName(supplierDetails->text());
    connect(supplierDetails, &QToolButton::clicked, this, &TfrmCommodityEdit::showSupplier);
    if (QAbstractButton *find = form_->button(QStringLiteral("cust_id"))) {
        find->parentWidget()->layout()->addWidget(supplierDetails);
        QWidget::setTabOrder(find, supplierDetails);
    }
    // Made here but placed further down, in the price summary box, which does not exist yet.
    auto *codedPrice = new QToolButton(this);
    codedPrice->setText(QStringLiteral("设置价格编码"));
    codedPrice->setObjectName(QStringLiteral("SpeedButton4"));
    connect(codedPrice, &QToolButton::clicked, this, &TfrmCommodityEdit::setPriceCodes);
    v->addWidget(formHost);

    // Pictures, price summary and quantity price tiers.
    auto *lower = new QHBoxLayout;
    auto *picturesBox = new QGroupBox(QStringLiteral("商品图片"), page);
    auto *pictureRow = new QHBoxLayout(picturesBox);
    // Two countings run side by side: `i` from 0 indexes pictures_ and the captions, `slot` from 1
    // goes to the picture commands and into the object names, so the third pane has i = 2 and is
    // named ImageEnDBView3. The handlers capture them by value, because they run after the loop
    // has ended.
    for (int i = 0; i < 5; ++i) {
        const int slot = i + 1;
        auto *column = new QVBoxLayout;
        auto *caption = new QLabel(QString::fromUtf8(kPictureCaptions[i]), picturesBox);
        auto *pane = new picture::PicturePane(picturesBox);
        pane->setObjectName(QStringLiteral("ImageEnDBView%1").arg(slot));
        pane->setAccessibleName(QString::fromUtf8(kPictureCaptions[i]));
        pane->setMinimumSize(140, 110);
        // Lets the pane take the focus by Tab as well as by click, so its context menu can be
        // opened from the keyboard.
        pane->setFocusPolicy(Qt::StrongFocus);
        pictures_[i] = pane;
        auto *saveAs = new QAction(QStringLiteral("图片另存为"), pane);
        auto *copy = new QAction(QStringLiteral("复制图片"), pane);
        // The data is read from the pane at the moment of the command, so it is the picture of the
        // record shown then. Saving and copying change nothing in the record, so they do not ask
        // commandAllowed().
        connect(saveAs, &QAction::triggered, this, [this, i] { pictures::savePictureCommand(this, pictures_[i]->pictureData()); });
        connect(copy, &QAction::triggered, this, [this, i] { pictures::copyPictureCommand(this, pictures_[i]->pictureData()); });
        pane->addActions({saveAs, copy});
        // With this policy Qt builds the context menu from the pane's own actions, so another
        // action added to the pane appears there without further code.
        pane->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(pane, &picture::PicturePane::doubleClicked, this, [this, slot] { enlargePicture(slot); });
        auto *buttons = new QHBoxLayout;
        // Builds one button under the current picture and returns it, so that the caller decides
        // whether it joins pictureButtons_. It captures by reference, which holds because it is
        // called within the same pass of the loop. The accessible name puts the picture's caption
        // in front, for example "图片二插图片", since the texts repeat under the five pictures.
        auto button = [&](const QString &text, const QString &name, std::function<void()> fn) {
            auto *b = new QToolButton(picturesBox);
            b->setText(text);
            b->setObjectName(name);
            b->setAccessibleName(QString::fromUtf8(kPictureCaptions[i]) + text);
            connect(b, &QToolButton::clicked, this, std::move(fn));
            buttons->addWidget(b);
            return b;
        };
        // The guard runs before the dialog, so a person is refused before choosing a file and not
        // afterwards. insertPicture asks again, as it can also be called without this button. A
        // cancelled dialog returns an empty name and nothing happens.
        pictureButtons_ << button(QStringLiteral("插图片"), QStringLiteral("btnInsertPicture%1").arg(slot), [this, slot] {
            if (!commandAllowed())
                return;
            const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(), pictureFilter());
            if (!file.isEmpty())
                insertPicture(slot, file);
        });
        pictureButtons_ << button(QStringLiteral("删图片"), QStringLiteral("btnDeletePicture%1").arg(slot), [this, slot] { deletePicture(slot); });
        // Enlarging just shows the picture, so this button stays out of pictureButtons_, which
        // holds the inserting and deleting ones.
        button(QStringLiteral("放大"), QStringLiteral("btnEnlargePicture%1").arg(slot), [this, slot] { enlargePicture(slot); });
        column->addWidget(caption);
        column->addWidget(pane, 1);
        column->addLayout(buttons);
        pictureRow->addLayout(column);
    }
    // Stretch 3 here against 2 for the side column: the pictures get about three fifths of the
    // width.
    lower->addWidget(picturesBox, 3);

    auto *side = new QVBoxLayout;
    summaryBox_ = new QGroupBox(QStringLiteral("价格汇总"), page);
    summaryBox_->setObjectName(QStringLiteral("pnlPriceSummary"));
    auto *summary = new QGridLayout(summaryBox_);
    const char *const summaryCaptions[4] = {"最 高 价", "最低价", "平 均 价", "最 新 价"};
    // Two pairs of label and box per row: i = 3 gives row 1, with the label in column 2 and the
    // box in column 3.
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromUtf8(summaryCaptions[i]), summaryBox_);
        auto *edit = new QLineEdit(summaryBox_);
        // Shows calculated figures, which are not for typing over.
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        summaryEdits_[i] = edit;
        edit->setAccessibleName(forms::Form::accessibleCaption(label->text()));
        label->setBuddy(edit);
        summary->addWidget(label, i / 2, (i % 2) * 2);
        summary->addWidget(edit, i / 2, (i % 2) * 2 + 1);
    }
    // As a child of the summary box the button disappears together with it. That fits
    // priceVisibility, where both depend on the price right and the sales flag.
    summary->addWidget(codedPrice, 2, 0, 1, 4);
    side->addWidget(summaryBox_);

    tiersBox_ = new QGroupBox(QStringLiteral("数量价格"), page);
    auto *tiersLayout = new QVBoxLayout(tiersBox_);
    tiersGrid_ = new forms::LineGrid(tiersBox_);
    tiersGrid_->setObjectName(QStringLiteral("DBGridEh2"));
    tiersGrid_->setAccessibleCaption(QStringLiteral("数量价格"));
    tiersGrid_->setColumns(tiers_, {
        {.field = QStringLiteral("qty1"), .caption = QStringLiteral("订量|从"), .width = 70},
        {.field = QStringLiteral("qty2"), .caption = QStringLiteral("订量|到"), .width = 70},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("价格"), .width = 70},
        {.field = QStringLiteral("remark"), .caption = QStringLiteral("备注"), .width = 120},
    });
    tiersGrid_->view()->setAccessibleName(QStringLiteral("数量价格"));
    // The handlers are matched to the declared tier commands by their Command value, not by
    // position, and the resulting actions become the grid's context menu.
    tiersGrid_->view()->addActions(addCommands(nullptr, tierCommands(), {{int(Command::AddTier), [this] { addTier(); }},
                                                                         {int(Command::DeleteTier), [this] { deleteTier(); }}}));
    tiersGrid_->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    tiersLayout->addWidget(tiersGrid_);
    side->addWidget(tiersBox_, 1);
    lower->addLayout(side, 2);
    v->addLayout(lower, 1);
    // Installed on the field form alone; the pictures and the tiers grid are left out.
    DosMove::install(formHost);
    return page;
}

// Describes the packing form without touching the editor: the one command it needs comes in as
// `onPackingButton`, which is moved into the first field. `unit` marks the fields whose caption
// follows the measurement system. The length unit stands after the height alone, as the last of
// the three carton sizes. The field `unit` is also on the main page, where it edits the same
// column of the same record.
QList<forms::FieldSpec> packingFields(std::function<void()> onPackingButton)
{
    using forms::Control;
    using forms::Measure;
    return {
        {.caption = QStringLiteral("包装描述"), .field = QStringLiteral("package"), .button = QStringLiteral("..."), .onButton = std::move(onPackingButton), .span = 2,
         .buttonObjectName = QStringLiteral("SpeedButton7")},
        {.caption = QStringLiteral("外    箱"), .field = QStringLiteral("packunit"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPackage,
         .listKey = QStringLiteral("package_e"), .listShow = QStringLiteral("package_c")},
        {.caption = QStringLiteral("度量制度"), .field = QStringLiteral("metric"), .control = Control::Combo, .items = {QStringLiteral("公制"), QStringLiteral("英制")}},
        {.caption = QStringLiteral("每箱毛重"), .field = QStringLiteral("grsctn"), .control = Control::Number, .unit = Measure::Weight},
        {.caption = QStringLiteral("每箱净重"), .field = QStringLiteral("netctn"), .control = Control::Number, .unit = Measure::Weight},
        {.caption = QStringLiteral("外箱长"), .field = QStringLiteral("length"), .control = Control::Number},
        {.caption = QStringLiteral("外箱宽"), .field = QStringLiteral("width"), .control = Control::Number},
        {.caption = QStringLiteral("外箱高"), .field = QStringLiteral("height"), .control = Control::Number, .unit = Measure::Length},
        {.caption = QStringLiteral("内盒数量"), .field = QStringLiteral("inner"), .control = Control::Number, .toolTip = QStringLiteral("每个内包装数量")},
        {.caption = QStringLiteral("每箱内盒"), .field = QStringLiteral("outer"), .control = Control::Number, .toolTip = QStringLiteral("每个外箱所装内包装盒数")},
        {.caption = QStringLiteral("每箱数量"), .field = QStringLiteral("qtyctn"), .control = Control::Number, .toolTip = QStringLiteral("每箱数量=每盒数量X每箱盒数")},
        {.caption = QStringLiteral("单  位"), .field = QStringLiteral("unit"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstUnit,
         .listKey = QStringLiteral("unit_e"), .listShow = QStringLiteral("unit_c")},
        {.caption = QStringLiteral("最小订单数"), .field = QStringLiteral("mod"), .control = Control::Number, .span = 2},
        {.caption = QStringLiteral("20'容积"), .field = QStringLiteral("c20"), .control = Control::Number, .unit = Measure::Volume},
        {.caption = QStringLiteral("40'容积"), .field = QStringLiteral("c40"), .control = Control::Number, .unit = Measure::Volume},
        {.caption = QStringLiteral("40'HQ容积"), .field = QStringLiteral("c40hq"), .control = Control::Number, .unit = Measure::Volume},
        {.caption = QStringLiteral("20'重量(吨)"), .field = QStringLiteral("c20wt"), .control = Control::Integer},
        {.caption = QStringLiteral("40'重量(吨)"), .field = QStringLiteral("c40wt"), .control = Control::Integer},
        {.caption = QStringLiteral("40'HQ重量(吨)"), .field = QStringLiteral("c40hqwt"), .control = Control::Integer},
        {.caption = QStringLiteral("集 装 箱装 箱 数"), .field = QStringLiteral("cnterqty"), .control = Control::Memo, .span = 3},
    };
}

// The grid belongs to `parent` through Qt's ownership. The caller adds the context menu, so the
// grid itself knows no commands.
forms::LineGrid *supplierPriceGrid(Dataset *suppliers, QWidget *parent)
{
    auto *grid = new forms::LineGrid(parent);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setAccessibleCaption(QStringLiteral("供货商价格"));
    grid->setColumns(suppliers, {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 50},
        {.field = QStringLiteral("supplier"), .caption = QStringLiteral("供货商"), .width = 180},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 100},
        {.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号"), .width = 100},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("工厂价格"), .width = 80},
        {.field = QStringLiteral("bz"), .caption = QStringLiteral("主供货商"), .width = 70},
        {.field = QStringLiteral("tel"), .caption = QStringLiteral("电话"), .width = 110},
        {.field = QStringLiteral("fax"), .caption = QStringLiteral("传真"), .width = 110},
        {.field = QStringLiteral("email"), .caption = QStringLiteral("电子邮件"), .width = 150},
        {.field = QStringLiteral("webadd"), .caption = QStringLiteral("网址"), .width = 150},
        {.field = QStringLiteral("remark"), .caption = QStringLiteral("备注"), .width = 150},
    });
    // Prices are not typed here; the packing page has a button of its own for entering them.
    grid->setReadOnly(true);
    grid->view()->setAccessibleName(QStringLiteral("供货商价格"));
    return grid;
}

// Builds both forms of the technical standard and returns the pieces the caller has to keep. The
// plain text tab is a form bound to the commodity's `standard` and `remark`. The rich text tab is
// bound to no dataset: loadTech fills it from the photo row's `tech`, and stageTech carries it
// back. The form object belongs to `owner`, the widgets to `parent`.
TechTabs techTabs(Dataset *commodity, QObject *owner, QWidget *parent)
{
    TechTabs t;
    t.tabs = new QTabWidget(parent);
    t.tabs->setObjectName(QStringLiteral("PageControl3"));
    t.text = new forms::Form(commodity, owner);
    t.tabs->addTab(t.text->build({
        {.caption = QStringLiteral("技术标准"), .field = QStringLiteral("standard"), .control = forms::Control::Memo},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .control = forms::Control::Memo},
    }, 1, t.tabs), QStringLiteral("文本格式"));
    t.pane = new rtf::RichTextEditor(t.tabs);
    t.pane->setObjectName(QStringLiteral("wwDBRichEdit1"));
    t.pane->setEditingWindowTitle(QStringLiteral("技术标准"));
    t.pane->textEdit()->setAccessibleName(QStringLiteral("技术标准（多媒体格式）"));
    t.tabs->addTab(t.pane, QStringLiteral("多媒体格式"));
    return t;
}

// Takes its parent from outside and sets packingForm_, containerButton_, supplierPricesButton_ and
// suppliersGrid_. The form works on the same commodity_ dataset as the main page, so both pages
// edit one row and are saved together.
QWidget *TfrmCommodityEdit::buildPackingPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    packingForm_ = new forms::Form(commodity_, this);
    QWidget *formHost = packingForm_->build(packingFields([this] { pickPacking(); }), 3, page);
    limitMemoHeights(formHost);
    // The button shows just "...", so its purpose is given as a tool tip and as a name for screen
    // readers.
    if (QAbstractButton *b = packingForm_->button(QStringLiteral("package"))) {
        b->setToolTip(QStringLiteral("包装要求维护"));
        b->setAccessibleName(QStringLiteral("包装要求维护"));
    }
    // Lets the unit captions follow the record's `metric`. For a value that is neither system
    // unitCaptions returns nullopt, and the captions stay as they were.
    packingForm_->followMeasure(commodity_, QStringLiteral("metric"), unitCaptions);
    // QComboBox sends `activated` for a choice made by the user and not when the program sets the
    // index. Loading a record therefore cannot set off a conversion of its capacities.
    if (auto *metric = packingForm_->controlAs<QComboBox>(QStringLiteral("metric")))
        connect(metric, &QComboBox::activated, this, [this, metric](int index) { chooseMeasurement(metric->itemText(index)); });
    v->addWidget(formHost);

    auto *commands = new QHBoxLayout;
    containerButton_ = new QToolButton(page);
    containerButton_->setText(QStringLiteral("计算所有商品的集装箱装箱数"));
    containerButton_->setObjectName(QStringLiteral("btnContainer"));
    containerButton_->setToolTip(QStringLiteral("按当前包装重新计算本商品的集装箱装箱数"));
    connect(containerButton_, &QToolButton::clicked, this, &TfrmCommodityEdit::recalculateContainer);
    supplierPricesButton_ = new QToolButton(page);
    supplierPricesButton_->setText(QStringLiteral("输入供货商价格"));
    supplierPricesButton_->setObjectName(QStringLiteral("btnSupplierPrices"));
    connect(supplierPricesButton_, &QToolButton::clicked, this, &TfrmCommodityEdit::enterSupplierPrices);
    commands->addWidget(containerButton_);
    commands->addWidget(supplierPricesButton_);
    commands->addStretch(1);
    v->addLayout(commands);

    // The two actions sit on the grid's view and work on the current row of suppliers_, so the row
    // selected in the grid decides whom they address.
    suppliersGrid_ = supplierPriceGrid(suppliers_, page);
    auto *mail = new QAction(QStringLiteral("发送电子邮件"), suppliersGrid_->view());
    auto *web = new QAction(QStringLiteral("访问网站"), suppliersGrid_->view());
    connect(mail, &QAction::triggered, this, &TfrmCommodityEdit::mailSupplier);
    connect(web, &QAction::triggered, this, &TfrmCommodityEdit::visitSupplierSite);
    suppliersGrid_->view()->addActions({mail, web});
    suppliersGrid_->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    v->addWidget(suppliersGrid_, 1);
    DosMove::install(formHost);
    return page;
}

QWidget *TfrmCommodityEdit::buildTechPage(QWidget *parent)
{
    // Until this has run, techPane_ is null, and loadTech and storeTechNow take that as the sign
    // that there is nothing to show or store. Once the page is built, loadTech has to be called
    // again to bring in the standard of the record shown.
    const TechTabs t = techTabs(commodity_, this, parent);
    textForm_ = t.text;
    techPane_ = t.pane;
    // "插入对象" stores the standard at once, as the pictures are.
    connect(techPane_, &rtf::RichTextEditor::pictureInserted, this, &TfrmCommodityEdit::storeTechNow);
    return t.tabs;
}

// ---- the pages' commands ------------------------------------------------------------------------

void TfrmCommodityEdit::loadPictures()
{
    // Without a photo row the five panes are emptied, so the pictures of the record shown before
    // do not stay on screen.
    const bool hasRow = photo_->isOpen() && !photo_->isEmpty();
    for (int i = 0; i < 5; ++i)
        pictures_[i]->setPicture(hasRow ? photo_->value(QString::fromUtf8(kPictureFields[i])).toByteArray() : QByteArray());
}

void TfrmCommodityEdit::loadTech()
{
    // The standard of the record shown; an empty one clears the editor. Until its page is
    // built the standard stays in the photo row.
    if (!techPane_)
        return;
    const bool hasRow = photo_->isOpen() && !photo_->isEmpty();
    const QByteArray stored = hasRow ? photo_->value(QStringLiteral("tech")).toByteArray() : QByteArray();
    // A standard that cannot be read is reported in the status bar for ten seconds, so moving on
    // through the records is not held up by a dialog.
    const rtf::ReadResult r = techPane_->setRtf(stored);
    if (!r.ok)
        statusBar()->showMessage(QStringLiteral("技术标准：") + r.message(), 10000);
}

// Stores one picture and writes it to the database at once, without waiting for the record's save.
// True means that the picture is stored. A slot outside 1 to 5 is refused silently.
bool TfrmCommodityEdit::insertPicture(int slot, const QString &file)
{
    if (slot < 1 || slot > 5 || !commandAllowed())
        return false;
    // Both session sizes must be positive to count: a width of 800 with a height of 0 gives the
    // default of 600 by 400, not a mixture.
    const QSize box = session().PictureWidth > 0 && session().PictureHeight > 0 ? QSize(session().PictureWidth, session().PictureHeight) : QSize(600, 400);
    QString error;
    // The row is tied to loadedKey_, the key of the record that was loaded, and not to what the
    // form holds at the moment.
    const bool stored = storePicture(*photo_, slot, file, loadedKey_, box, &error);
    // Just the first picture leaves its path in the commodity row. Unlike the picture itself, that
    // path is an ordinary edit here and is not written at once.
    if (!stored)
        showMessage(this, messageTitle(), error);
    else if (slot == 1)
        commodity_->setValue(QStringLiteral("photofile"), QFileInfo(file).absoluteFilePath());
    // Runs after a failure too, so the panes show what the photo row holds and not what was
    // attempted.
    loadPictures();
    return stored;
}

void TfrmCommodityEdit::deletePicture(int slot)
{
    // The test for a photo row is what clearPicture relies on, since it sets fields without
    // looking for a row first.
    if (slot < 1 || slot > 5 || !commandAllowed() || photo_->isEmpty())
        return;
    QString error;
    if (!clearPicture(*photo_, slot, &error))
        showMessage(this, messageTitle(), error);
    // Reloads the panes after success and failure alike, because a failed write has read the row
    // again.
    loadPictures();
}

void TfrmCommodityEdit::enlargePicture(int slot)
{
    // No commandAllowed() here: looking at a picture changes nothing, so it also works on a
    // read-only or locked record.
    if (slot < 1 || slot > 5 || photo_->isEmpty())
        return;
    pictures::TfrmPicture::showPicture(this, *photo_, QString::number(slot));
}

void TfrmCommodityEdit::addTier()
{
    if (!commandAllowed())
        return;
    // Closes the open cell first, so that what was typed there goes into its own tier and not into
    // the row about to be added.
    tiersGrid_->commitEdit();
    // The pair links the tier's `bianhao` to the record's `bianhao`, which makes the new row
    // belong to the commodity shown.
    appendLinked(tiers_, {{QStringLiteral("bianhao"), QStringLiteral("bianhao")}});
    // Posts the row into the dataset; there is no batch write here, unlike with the pictures.
    tiers_->post();
}

void TfrmCommodityEdit::deleteTier()
{
    if (!commandAllowed())
        return;
    // Asked before anything is dropped, so declining leaves the open cell as it was.
    if (!confirmDelete(*tiers_, QStringLiteral("删除当前资料？")))
        return;
    // Drops the open cell's text, which would otherwise be left to be written into a row that is
    // being removed.
    tiersGrid_->cancelEdit();
    tiers_->remove();
}

// Puts the editor's text into the photo row and posts it, but does not write it to the database;
// the caller follows with updateBatch, as storeTechNow does. It uses techPane_ without a test, so
// the page must have been built. On false the reason is in `err`, and dropping the pending change
// is up to the caller.
bool TfrmCommodityEdit::stageTech(DbError *err)
{
    // The standard goes into the photo row of the record it was loaded for.
    if (photo_->isEmpty()) {
        // A commodity without pictures has no photo row yet, so the standard makes one under the
        // loaded key. An existing row must carry that key, ignoring letter case: "ab-01" matches
        // "AB-01", while another code is refused, which keeps one commodity's standard from
        // overwriting that of another.
        photo_->append();
        photo_->setValue(QStringLiteral("bianhao"), loadedKey_);
    } else if (photo_->str(QStringLiteral("bianhao")).compare(loadedKey_, Qt::CaseInsensitive) != 0) {
        *err = {QStringLiteral("技术标准不属于当前商品，未保存。"), {}};
        return false;
    }
    // An empty editor stores null and not the RTF of an empty document, so the field tells plainly
    // that there is no standard.
    photo_->setValue(QStringLiteral("tech"), techPane_->isEmpty() ? QVariant() : QVariant(techPane_->rtf()));
    return photo_->post(err);
}

// Runs when a picture is put into the rich text and writes the whole standard at once, including
// text typed before it. An unmodified editor is left alone, so no needless write takes place.
void TfrmCommodityEdit::storeTechNow()
{
    if (isReadOnly() || !techPane_ || !techPane_->isModified())
        return;
    DbError err;
    if (stageTech(&err) && photo_->updateBatch(&err)) {
        // Cleared just after a successful write, so the next call does not store the same text
        // again.
        techPane_->setModified(false);
        return;
    }
    // The same steps back as in writePhotoRow: drop the open edit, drop the pending batch, read
    // the stored row. The editor keeps its text and its modified mark, so what was typed is not
    // lost and can be stored later.
    photo_->cancel();
    photo_->cancelBatch();
    photo_->requery();
    showWriteError(err);
}

// Works on the commodity shown, using the packing figures in its row at that moment, unsaved ones
// included. The result is put into the same row and is not written to the database here.
void TfrmCommodityEdit::recalculateContainer()
{
    if (isReadOnly() || !commodity_->isOpen() || commodity_->isEmpty())
        return;
    rules::calculateContainer(*commodity_);
}

void TfrmCommodityEdit::chooseMeasurement(const QString &metric)
{
    if (isReadOnly() || !commodity_->isOpen() || commodity_->isEmpty())
        return;
    // shownMetric_ is the system shown before this choice. It is passed on because the field may
    // already hold the new one by the time this runs, and the conversion must start from the old
    // one.
    switchMeasurement(*commodity_, shownMetric_, metric);
    // Remembered for the next switch. Choosing the same system again then passes equal values for
    // old and new, so the capacities are not converted a second time.
    shownMetric_ = metric;
}

// Takes the address from the current supplier row; without rows nothing is opened.
void TfrmCommodityEdit::mailSupplier()
{
    if (!suppliers_->isEmpty())
        openAddress(this, suppliers_->value(QStringLiteral("email")).toString(), AddressKind::Mail);
}

// Like mailSupplier, but opens `webadd` of the current row as a web address. Neither asks
// commandAllowed(), since the record is not changed.
void TfrmCommodityEdit::visitSupplierSite()
{
    if (!suppliers_->isEmpty())
        openAddress(this, suppliers_->value(QStringLiteral("webadd")).toString(), AddressKind::Web);
}

} // namespace kv::commodity
