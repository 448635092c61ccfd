#include "masterdata/commodity/commodityedit.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/globals.h"
#include "data/picturestore.h"
#include "data/rules/commodityrules.h"
#include "data/rules/utils.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "lists/recordcommands.h"
#include "masterdata/commodity/othersupplier.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/pictures/picturewindow.h"
#include "platform/picture/pictureview.h"
#include "platform/rtf/richtexteditor.h"
#include "forms/dosmove.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/openaddress.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {

QPointer<TfrmCommodityEdit> theEditor;


// The picture fields of the photo row, pictures 1 to 5.
const char *const kPictureFields[5] = {"photo", "图片二", "图片三", "图片四", "图片五"};
const char *const kPictureCaptions[5] = {"图片一", "图片二", "图片三", "图片四", "图片五"};
const char *const kCategoryFields[4] = {"category", "category1", "category2", "category3"};
const char *const kCategoryLevels[4] = {"大类", "小类", "子类", "细类"};

QString notInstalledText(const QString &what)
{
    return QStringLiteral("“%1”尚未安装，暂时不能使用。").arg(what);
}

// The filter of the picture open dialog.
QString pictureFilter()
{
    return QStringLiteral("一般图像文件 (*.tif *.tiff *.gif *.jpg *.jpeg *.pcx *.bmp *.ico *.cur *.png *.dcm *.wmf *.emf *.tga "
             "*.pxm *.wbmp *.jp2 *.j2k *.dcx *.crw *.psd *.iev *.lyr *.all *.avi *.mpg *.wmv);;所有文件 (*.*);;"
             "JPEG (*.jpg *.jpeg);;PNG (*.png);;TIFF (*.tif *.tiff);;BMP (*.bmp);;GIF (*.gif);;JPEG 2000 (*.jp2 *.j2k)");
}

void setFieldVisible(forms::Form *form, const QString &field, bool visible)
{
    if (QWidget *c = form->control(field)) {
        // A control with a button sits in a cell of its own.
        QWidget *cell = form->button(field) ? c->parentWidget() : c;
        cell->setVisible(visible);
    }
    if (QLabel *l = form->label(field))
        l->setVisible(visible);
}

// Memos of a page full of fields take a few lines, so that the pictures and grids below keep
// their room.
void limitMemoHeights(QWidget *host)
{
    for (QPlainTextEdit *m : host->findChildren<QPlainTextEdit *>())
        m->setMaximumHeight(m->fontMetrics().lineSpacing() * 4 + 12);
}

} // namespace

TfrmCommodityEdit *TfrmCommodityEdit::instance() { return theEditor; }

TfrmCommodityEdit *TfrmCommodityEdit::open(QWidget *parent, const QString &code, Dataset *list, bool modal)
{
    const QString key = code.trimmed();
    if (theEditor) {
        if (theEditor->code().compare(key, Qt::CaseInsensitive) == 0) {
            theEditor->show();
            theEditor->raise();
            theEditor->activateWindow();
            return theEditor;
        }
        if (!theEditor->close())
            return theEditor;
        theEditor = nullptr;
    }
    if (!dtmdlBusiness || key.isEmpty())
        return nullptr;
    auto *editor = new TfrmCommodityEdit(parent, list);
    if (!editor->loadRecord(key)) {
        editor->deleteLater();
        return nullptr;
    }
    if (list && list->isOpen() && list->str(QStringLiteral("bianhao")).compare(key, Qt::CaseInsensitive) != 0)
        list->locate(QStringLiteral("bianhao"), key);
    theEditor = editor;
    if (modal)
        editor->setWindowModality(Qt::ApplicationModal);
    editor->show();
    editor->refreshState();
    editor->updateNavigation();
    return editor;
}

TfrmCommodityEdit::TfrmCommodityEdit(QWidget *parent, Dataset *list)
    : EditorBase(kRightsItem, parent), list_(list)
{
    setObjectName(QStringLiteral("TfrmCommodityEdit"));
    setWindowTitle(QStringLiteral("商品资料编辑"));
    auto ds = [](const char *name) { return dtmdlBusiness->dataset(QString::fromLatin1(name)); };
    commodity_ = ds("adodtstCommodity");
    photo_ = ds("adodtstPhoto");
    tiers_ = ds("adoMinqty");
    suppliers_ = ds("adoOtherSupplier");
    goods_ = ds("adodtstGoods");
    costs_ = ds("adodtstGoodsCost");

    // The record buffer, written in this order by one transaction. The material lines and the
    // cost sheet take part once their page opens them.
    setMaster(commodity_, QStringLiteral("商品资料"));
    addPart(tiers_, QStringLiteral("数量价格"));
    addPart(suppliers_, QStringLiteral("供货商价格"));
    addPart(goods_, QStringLiteral("材料清单"));
    addPart(costs_, QStringLiteral("成本核算"));
    // Closing asks "确认退出吗？" and then writes the record.
    setCloseMode(CloseMode::Confirm);
    takeRights();
    prices_ = priceVisibility(rights().price, hasRight(Right::caigou), hasRight(Right::xiaoshou));

    // The window's own lists.
    const Db db = commodity_->db();
    auto own = [this, &db](const char *name, const QString &sql) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setSql(sql);
        d->setReadOnly(true);
        return d;
    };
    const SqlFilter buyerScope = referenceFilter(CheckRefrence(db, QStringLiteral("客户"), kRightsItem), QStringLiteral("c."));
    // The customers in scope, typed and looked up: never read as a whole list.
    buyers_ = forms::LookupSource{db, QStringLiteral("customer c"), QStringLiteral("c.fenlei='客户'") + buyerScope.sql,
                                  buyerScope.params, QStringLiteral("c.cust_id"),
                                  {QStringLiteral("c.brief"), QStringLiteral("c.customer")}, QStringLiteral("所属客户")};
    sources_ = own("sources", QStringLiteral("select item from samplefrom where category='商品' order by item"));
    sources_->open();
    categories_[0] = own("categories0", QStringLiteral("select item from commoditycategory where category=:level order by item"));
    categories_[0]->setParam(QStringLiteral("level"), QStringLiteral("大类"));
    categories_[0]->open();
    for (int i = 1; i < 4; ++i)
        categories_[i] = own(qPrintable(QStringLiteral("categories%1").arg(i)),
                             QStringLiteral("select item from commoditycategory where parent=:parent order by item"));

    for (Dataset *d : {tiers_, photo_})
        if (d && !d->isOpen())
            d->open();

    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildMainPage(), QStringLiteral("商品资料"));
    pages_->addTab(buildPackingPage(), QStringLiteral("包装及供货商价格"));
    pages_->addTab(buildTechPage(), QStringLiteral("技术标准"));
    pages_->addTab(notInstalledPage(QStringLiteral("以往价格情况")), QStringLiteral("以往价格情况"));
    pages_->addTab(notInstalledPage(QStringLiteral("商品成本核算")), QStringLiteral("商品成本核算"));
    for (int i : {3, 4}) {
        pages_->setTabEnabled(i, false);
        pages_->setTabToolTip(i, notInstalledText(pages_->tabText(i)));
    }
    pages_->setTabVisible(3, prices_.history);
    setCentralWidget(pages_);
    positionLabel_ = new QLabel(this);
    statusBar()->addWidget(positionLabel_, 1);
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmCommodityEdit::pageChanged);
    // The category lists follow the record's category of the level above; the main-supplier
    // list follows the supplier rows, saved or not, and the record's supplier.
    connect(commodity_, &Dataset::rowChanged, this, [this] {
        reloadCategoryLists();
        const QString supplier = commodity_->str(QStringLiteral("cust_id"));
        if (QComboBox *box = mainSupplierBox(); box && !supplier.isEmpty()
            && box->findData(supplier, Qt::UserRole, Qt::MatchFixedString) < 0)
            reloadMainSupplierList();
    });
    for (auto signal : {&Dataset::rowChanged, &Dataset::rowInserted, &Dataset::rowRemoved})
        connect(suppliers_, signal, this, [this] { reloadMainSupplierList(); });
    connect(suppliers_, &Dataset::rowsReset, this, [this] { reloadMainSupplierList(); });
    applyPriceVisibility();
    resize(1180, 860);
}

QAction *TfrmCommodityEdit::action(const QString &objectName) const { return findChild<QAction *>(objectName); }

picture::PicturePane *TfrmCommodityEdit::picturePane(int slot) const
{
    return slot >= 1 && slot <= 5 ? pictures_[slot - 1] : nullptr;
}

QComboBox *TfrmCommodityEdit::mainSupplierBox() const { return form_->controlAs<QComboBox>(QStringLiteral("cust_id")); }

QString TfrmCommodityEdit::unitCaption(const QString &which) const
{
    if (which == QStringLiteral("weight"))
        return weightUnits_[0]->text();
    if (which == QStringLiteral("length"))
        return lengthUnit_->text();
    return volumeUnits_[0]->text();
}

// ---- building -------------------------------------------------------------------------------

void TfrmCommodityEdit::buildToolBar()
{
    auto *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this, bar](const QString &text, const QString &tip, const char *name, std::function<void()> fn) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, std::move(fn));
        return a;
    };
    auto missing = [this, bar](const QString &text, const char *name) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(notInstalledText(text));
        a->setEnabled(false);
        return a;
    };
    add(QStringLiteral("第一条记录"), QStringLiteral("第一条记录"), "tlbtnTop", [this] { navigate(Move::First); });
    add(QStringLiteral("前一条记录"), QStringLiteral("前一条记录"), "tlbtnprevious", [this] { navigate(Move::Prior); });
    add(QStringLiteral("下一条记录"), QStringLiteral("下一条记录"), "tlbtnNext", [this] { navigate(Move::Next); });
    add(QStringLiteral("最后一条记录"), QStringLiteral("最后一条记录"), "tlbtnEnd", [this] { navigate(Move::Last); });
    bar->addSeparator();
    add(QStringLiteral("存盘"), QStringLiteral("保存"), "ToolButton10", [this] { save(); })->setShortcut(QKeySequence::Save);
    add(QStringLiteral("锁定资料"), QStringLiteral("锁定资料"), "ToolButton15", [this] { lockRecord(); });
    add(QStringLiteral("解除锁定"), QStringLiteral("解除锁定"), "ToolButton16", [this] { unlockRecord(); });
    add(QStringLiteral("删除当前资料"), QStringLiteral("删除当前资料"), "ToolButton2", [this] { deleteCommodity(); });
    missing(QStringLiteral("转抄资料"), "ToolButton1");
    bar->addSeparator();
    missing(QStringLiteral("打印"), "ToolButton4");
    missing(QStringLiteral("修改模板"), "ToolButton3");
    missing(QStringLiteral("发送电子邮件"), "ToolButton5");
    missing(QStringLiteral("保存为WORD格式"), "ToolButton6");
    missing(QStringLiteral("输出为PDF文件"), "ToolButton14");
    bar->addSeparator();
    add(QStringLiteral("关闭"), QStringLiteral("关闭"), "ToolButton7", [this] { close(); });
}

void TfrmCommodityEdit::attachUnitLabel(forms::Form *form, const QString &field, QLabel *unit)
{
    QWidget *control = form->control(field);
    for (QWidget *w = control; w && w->parentWidget(); w = w->parentWidget()) {
        auto *grid = qobject_cast<QGridLayout *>(w->parentWidget()->layout());
        const int index = grid ? grid->indexOf(w) : -1;
        if (index < 0)
            continue;
        int row = 0, column = 0, rows = 1, columns = 1;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        delete grid->takeAt(index);
        auto *cell = new QWidget(w->parentWidget());
        auto *h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        w->setParent(cell);
        h->addWidget(w, 1);
        h->addWidget(unit);
        grid->addWidget(cell, row, column, rows, columns);
        break;
    }
}

QWidget *TfrmCommodityEdit::buildMainPage()
{
    using forms::Control;
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    form_ = new forms::Form(commodity_, this);
    auto categoryField = [this](int level) {
        static const char *const captions[4] = {"商品大类", "商品小类", "商品子类", "商品细类"};
        return forms::FieldSpec{.caption = QString::fromUtf8(captions[level]), .field = QString::fromUtf8(kCategoryFields[level]),
                                .control = Control::Lookup, .list = categories_[level], .listKey = QStringLiteral("item"),
                                .button = QStringLiteral("..."), .onButton = [this, level] { pickCategory(level); }};
    };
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
        {.caption = QStringLiteral("工厂价格"), .field = QStringLiteral("rmbprice"), .control = Control::Number},
        {.caption = QStringLiteral("出口币种"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name")},
        {.caption = QStringLiteral("出口单价"), .field = QStringLiteral("usdprice"), .control = Control::Number},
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
    QWidget *formHost = form_->build(fields, 3, page);
    limitMemoHeights(formHost);
    // The buttons' own captions for screen readers and tool tips.
    const QList<QPair<QString, QString>> buttonNames{
        {QStringLiteral("buyer_id"), QStringLiteral("删除所属客户")}, {QStringLiteral("hscode"), QStringLiteral("HS编码维护")}, {QStringLiteral("laiyuan"), QStringLiteral("产品来源维护")},
        {QStringLiteral("color"), QStringLiteral("颜色维护")}, {QStringLiteral("cust_id"), QStringLiteral("查找供货商")}, {QStringLiteral("category"), QStringLiteral("商品类别维护")},
        {QStringLiteral("category1"), QStringLiteral("商品类别维护")}, {QStringLiteral("category2"), QStringLiteral("商品类别维护")}, {QStringLiteral("category3"), QStringLiteral("商品类别维护")}};
    for (const auto &b : buttonNames)
        if (QAbstractButton *button = form_->button(b.first)) {
            button->setToolTip(b.second);
            button->setAccessibleName(b.second);
        }
    auto *supplierDetails = new QToolButton(this);
    supplierDetails->setText(QStringLiteral("供货商详细资料"));
    supplierDetails->setObjectName(QStringLiteral("SpeedButton3"));
    supplierDetails->setAccessibleName(supplierDetails->text());
    connect(supplierDetails, &QToolButton::clicked, this, &TfrmCommodityEdit::showSupplier);
    if (QAbstractButton *find = form_->button(QStringLiteral("cust_id"))) {
        find->parentWidget()->layout()->addWidget(supplierDetails);
        QWidget::setTabOrder(find, supplierDetails);
    }
    auto *codedPrice = new QToolButton(this);
    codedPrice->setText(QStringLiteral("设置价格编码"));
    codedPrice->setObjectName(QStringLiteral("SpeedButton4"));
    connect(codedPrice, &QToolButton::clicked, this, &TfrmCommodityEdit::setPriceCodes);
    v->addWidget(formHost);

    // Pictures, price summary and quantity price tiers.
    auto *lower = new QHBoxLayout;
    auto *picturesBox = new QGroupBox(QStringLiteral("商品图片"), page);
    auto *pictureRow = new QHBoxLayout(picturesBox);
    for (int i = 0; i < 5; ++i) {
        const int slot = i + 1;
        auto *column = new QVBoxLayout;
        auto *caption = new QLabel(QString::fromUtf8(kPictureCaptions[i]), picturesBox);
        auto *pane = new picture::PicturePane(picturesBox);
        pane->setObjectName(QStringLiteral("ImageEnDBView%1").arg(slot));
        pane->setAccessibleName(QString::fromUtf8(kPictureCaptions[i]));
        pane->setMinimumSize(140, 110);
        pane->setFocusPolicy(Qt::StrongFocus);
        pictures_[i] = pane;
        auto *saveAs = new QAction(QStringLiteral("图片另存为"), pane);
        auto *copy = new QAction(QStringLiteral("复制图片"), pane);
        connect(saveAs, &QAction::triggered, this, [this, i] { pictures::savePictureCommand(this, pictures_[i]->pictureData()); });
        connect(copy, &QAction::triggered, this, [this, i] { pictures::copyPictureCommand(this, pictures_[i]->pictureData()); });
        pane->addActions({saveAs, copy});
        pane->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(pane, &picture::PicturePane::doubleClicked, this, [this, slot] { enlargePicture(slot); });
        auto *buttons = new QHBoxLayout;
        auto button = [&](const QString &text, const QString &name, std::function<void()> fn) {
            auto *b = new QToolButton(picturesBox);
            b->setText(text);
            b->setObjectName(name);
            b->setAccessibleName(QString::fromUtf8(kPictureCaptions[i]) + text);
            connect(b, &QToolButton::clicked, this, std::move(fn));
            buttons->addWidget(b);
            return b;
        };
        pictureButtons_ << button(QStringLiteral("插图片"), QStringLiteral("btnInsertPicture%1").arg(slot), [this, slot] {
            if (!commandAllowed())
                return;
            const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(), pictureFilter());
            if (!file.isEmpty())
                insertPicture(slot, file);
        });
        pictureButtons_ << button(QStringLiteral("删图片"), QStringLiteral("btnDeletePicture%1").arg(slot), [this, slot] { deletePicture(slot); });
        button(QStringLiteral("放大"), QStringLiteral("btnEnlargePicture%1").arg(slot), [this, slot] { enlargePicture(slot); });
        column->addWidget(caption);
        column->addWidget(pane, 1);
        column->addLayout(buttons);
        pictureRow->addLayout(column);
    }
    lower->addWidget(picturesBox, 3);

    auto *side = new QVBoxLayout;
    summaryBox_ = new QGroupBox(QStringLiteral("价格汇总"), page);
    summaryBox_->setObjectName(QStringLiteral("pnlPriceSummary"));
    auto *summary = new QGridLayout(summaryBox_);
    const char *const summaryCaptions[4] = {"最 高 价", "最低价", "平 均 价", "最 新 价"};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromUtf8(summaryCaptions[i]), summaryBox_);
        auto *edit = new QLineEdit(summaryBox_);
        edit->setReadOnly(true);
        edit->setEnabled(false);
        edit->setAccessibleName(forms::Form::accessibleCaption(label->text()));
        label->setBuddy(edit);
        summary->addWidget(label, i / 2, (i % 2) * 2);
        summary->addWidget(edit, i / 2, (i % 2) * 2 + 1);
    }
    summaryBox_->setToolTip(notInstalledText(QStringLiteral("价格汇总")));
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
    auto *addTierAct = new QAction(QStringLiteral("增加一行"), tiersGrid_->view());
    addTierAct->setObjectName(QStringLiteral("actAddTier"));
    auto *deleteTierAct = new QAction(QStringLiteral("删除一行"), tiersGrid_->view());
    deleteTierAct->setObjectName(QStringLiteral("actDeleteTier"));
    connect(addTierAct, &QAction::triggered, this, &TfrmCommodityEdit::addTier);
    connect(deleteTierAct, &QAction::triggered, this, &TfrmCommodityEdit::deleteTier);
    tiersGrid_->view()->addActions({addTierAct, deleteTierAct});
    tiersGrid_->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    tiersLayout->addWidget(tiersGrid_);
    side->addWidget(tiersBox_, 1);
    lower->addLayout(side, 2);
    v->addLayout(lower, 1);
    DosMove::install(formHost);
    return page;
}

QWidget *TfrmCommodityEdit::buildPackingPage()
{
    using forms::Control;
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    packingForm_ = new forms::Form(commodity_, this);
    const QList<forms::FieldSpec> fields{
        {.caption = QStringLiteral("包装描述"), .field = QStringLiteral("package"), .button = QStringLiteral("..."), .onButton = [this] { pickPacking(); }, .span = 2,
         .buttonObjectName = QStringLiteral("SpeedButton7")},
        {.caption = QStringLiteral("外    箱"), .field = QStringLiteral("packunit"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPackage,
         .listKey = QStringLiteral("package_e"), .listShow = QStringLiteral("package_c")},
        {.caption = QStringLiteral("度量制度"), .field = QStringLiteral("metric"), .control = Control::Combo, .items = {QStringLiteral("公制"), QStringLiteral("英制")}},
        {.caption = QStringLiteral("每箱毛重"), .field = QStringLiteral("grsctn"), .control = Control::Number},
        {.caption = QStringLiteral("每箱净重"), .field = QStringLiteral("netctn"), .control = Control::Number},
        {.caption = QStringLiteral("外箱长"), .field = QStringLiteral("length"), .control = Control::Number},
        {.caption = QStringLiteral("外箱宽"), .field = QStringLiteral("width"), .control = Control::Number},
        {.caption = QStringLiteral("外箱高"), .field = QStringLiteral("height"), .control = Control::Number},
        {.caption = QStringLiteral("内盒数量"), .field = QStringLiteral("inner"), .control = Control::Number, .toolTip = QStringLiteral("每个内包装数量")},
        {.caption = QStringLiteral("每箱内盒"), .field = QStringLiteral("outer"), .control = Control::Number, .toolTip = QStringLiteral("每个外箱所装内包装盒数")},
        {.caption = QStringLiteral("每箱数量"), .field = QStringLiteral("qtyctn"), .control = Control::Number, .toolTip = QStringLiteral("每箱数量=每盒数量X每箱盒数")},
        {.caption = QStringLiteral("单  位"), .field = QStringLiteral("unit"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstUnit,
         .listKey = QStringLiteral("unit_e"), .listShow = QStringLiteral("unit_c")},
        {.caption = QStringLiteral("最小订单数"), .field = QStringLiteral("mod"), .control = Control::Number, .span = 2},
        {.caption = QStringLiteral("20'容积"), .field = QStringLiteral("c20"), .control = Control::Number},
        {.caption = QStringLiteral("40'容积"), .field = QStringLiteral("c40"), .control = Control::Number},
        {.caption = QStringLiteral("40'HQ容积"), .field = QStringLiteral("c40hq"), .control = Control::Number},
        {.caption = QStringLiteral("20'重量(吨)"), .field = QStringLiteral("c20wt"), .control = Control::Integer},
        {.caption = QStringLiteral("40'重量(吨)"), .field = QStringLiteral("c40wt"), .control = Control::Integer},
        {.caption = QStringLiteral("40'HQ重量(吨)"), .field = QStringLiteral("c40hqwt"), .control = Control::Integer},
        {.caption = QStringLiteral("集 装 箱装 箱 数"), .field = QStringLiteral("cnterqty"), .control = Control::Memo, .span = 3},
    };
    QWidget *formHost = packingForm_->build(fields, 3, page);
    limitMemoHeights(formHost);
    if (QAbstractButton *b = packingForm_->button(QStringLiteral("package"))) {
        b->setToolTip(QStringLiteral("包装要求维护"));
        b->setAccessibleName(QStringLiteral("包装要求维护"));
    }
    auto unitLabel = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(36);
        return l;
    };
    weightUnits_[0] = unitLabel("lblGrs");
    weightUnits_[1] = unitLabel("lblNet");
    lengthUnit_ = unitLabel("lblMetric");
    volumeUnits_[0] = unitLabel("Label65");
    volumeUnits_[1] = unitLabel("Label64");
    volumeUnits_[2] = unitLabel("Label63");
    attachUnitLabel(packingForm_, QStringLiteral("grsctn"), weightUnits_[0]);
    attachUnitLabel(packingForm_, QStringLiteral("netctn"), weightUnits_[1]);
    attachUnitLabel(packingForm_, QStringLiteral("height"), lengthUnit_);
    attachUnitLabel(packingForm_, QStringLiteral("c20"), volumeUnits_[0]);
    attachUnitLabel(packingForm_, QStringLiteral("c40"), volumeUnits_[1]);
    attachUnitLabel(packingForm_, QStringLiteral("c40hq"), volumeUnits_[2]);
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

    suppliersGrid_ = new forms::LineGrid(page);
    suppliersGrid_->setObjectName(QStringLiteral("DBGridEh1"));
    suppliersGrid_->setAccessibleCaption(QStringLiteral("供货商价格"));
    suppliersGrid_->setColumns(suppliers_, {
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
    suppliersGrid_->setReadOnly(true);
    suppliersGrid_->view()->setAccessibleName(QStringLiteral("供货商价格"));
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

QWidget *TfrmCommodityEdit::buildTechPage()
{
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl3"));
    textForm_ = new forms::Form(commodity_, this);
    tabs->addTab(textForm_->build({
        {.caption = QStringLiteral("技术标准"), .field = QStringLiteral("standard"), .control = forms::Control::Memo},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .control = forms::Control::Memo},
    }, 1, tabs), QStringLiteral("文本格式"));
    techPane_ = new rtf::RichTextEditor(tabs);
    techPane_->setObjectName(QStringLiteral("wwDBRichEdit1"));
    techPane_->setEditingWindowTitle(QStringLiteral("技术标准"));
    techPane_->textEdit()->setAccessibleName(QStringLiteral("技术标准（多媒体格式）"));
    // "插入对象" stores the standard at once, as the pictures are.
    connect(techPane_, &rtf::RichTextEditor::pictureInserted, this, &TfrmCommodityEdit::storeTechNow);
    tabs->addTab(techPane_, QStringLiteral("多媒体格式"));
    return tabs;
}

QWidget *TfrmCommodityEdit::notInstalledPage(const QString &caption)
{
    auto *l = new QLabel(QStringLiteral("当前页面：") + caption + QStringLiteral("\n该页面尚未安装，暂时不能显示。"), this);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// ---- loading a record -----------------------------------------------------------------------

bool TfrmCommodityEdit::loadRecord(const QString &code)
{
    for (Dataset *d : {commodity_, tiers_, suppliers_, photo_}) {
        if (!d->isOpen())
            continue;
        d->cancel();
        d->cancelBatch();
    }
    commodity_->setSql(QStringLiteral("select * from commodity where bianhao=:bianhao"));
    commodity_->setParam(QStringLiteral("bianhao"), code.trimmed());
    DbError err;
    if (!commodity_->open(&err)) {
        showMessage(this, messageTitle(), err.message);
        return false;
    }
    if (commodity_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("商品库里没有该产品."));
        return false;
    }
    loadedKey_ = commodity_->str(QStringLiteral("bianhao"));
    for (Dataset *d : {tiers_, photo_})
        if (!d->isOpen())
            d->open();
    suppliers_->setSql(QStringLiteral("select * from othersupplier where gsitem=:gsitem order by item"));
    suppliers_->setParam(QStringLiteral("gsitem"), loadedKey_);
    if (!suppliers_->open(&err))
        showMessage(this, messageTitle(), err.message);
    showRecord();
    return true;
}

void TfrmCommodityEdit::showRecord()
{
    shownMetric_ = commodity_->value(QStringLiteral("metric")).toString();
    reloadCategoryLists();
    reloadMainSupplierList();
    loadPictures();
    loadTech();
    applyUnitCaptions();
    refreshState();
    updateNavigation();
}

void TfrmCommodityEdit::loadPictures()
{
    const bool hasRow = photo_->isOpen() && !photo_->isEmpty();
    for (int i = 0; i < 5; ++i)
        pictures_[i]->setPicture(hasRow ? photo_->value(QString::fromUtf8(kPictureFields[i])).toByteArray() : QByteArray());
}

void TfrmCommodityEdit::loadTech()
{
    // The standard of the record shown; an empty one clears the editor.
    const bool hasRow = photo_->isOpen() && !photo_->isEmpty();
    const QByteArray stored = hasRow ? photo_->value(QStringLiteral("tech")).toByteArray() : QByteArray();
    const rtf::ReadResult r = techPane_->setRtf(stored);
    if (!r.ok)
        statusBar()->showMessage(QStringLiteral("技术标准：") + r.message(), 10000);
}

void TfrmCommodityEdit::reloadCategoryLists()
{
    if (!commodity_->isOpen() || commodity_->isEmpty())
        return;
    for (int level = 1; level < 4; ++level) {
        const QString parent = commodity_->str(QString::fromUtf8(kCategoryFields[level - 1]));
        if (parent == categoryParents_[level - 1] && categories_[level]->isOpen())
            continue;
        categoryParents_[level - 1] = parent;
        categories_[level]->setParam(QStringLiteral("parent"), parent);
        categories_[level]->open();
        form_->reloadLookup(QString::fromUtf8(kCategoryFields[level]));
    }
}

void TfrmCommodityEdit::reloadOwnList(Dataset *list, const QString &field, forms::Form *form)
{
    list->requery();
    form->reloadLookup(field);
}

void TfrmCommodityEdit::reloadMainSupplierList()
{
    // The commodity's main suppliers as its rows hold them now, saved or not.
    QComboBox *box = mainSupplierBox();
    if (!box)
        return;
    {
        const QSignalBlocker block(box);
        box->clear();
        const int n = suppliers_->isOpen() ? suppliers_->recordCount() : 0;
        const int flag = suppliers_->fieldIndex(QStringLiteral("bz")), key = suppliers_->fieldIndex(QStringLiteral("supplier_id")),
                  name = suppliers_->fieldIndex(QStringLiteral("supplier"));
        for (int r = 0; r < n && flag >= 0 && key >= 0; ++r) {
            if (!suppliers_->valueAt(r, flag).toBool())
                continue;
            const QString id = suppliers_->valueAt(r, key).toString().trimmed();
            const QString shown = name >= 0 ? suppliers_->valueAt(r, name).toString().trimmed() : QString();
            if (!id.isEmpty() && box->findData(id, Qt::UserRole, Qt::MatchFixedString) < 0)
                box->addItem(shown.isEmpty() ? id : id + QStringLiteral("  ") + shown, id);
        }
        // A supplier of older data that no row marks still shows.
        const QString current = commodity_->str(QStringLiteral("cust_id"));
        if (!current.isEmpty() && box->findData(current, Qt::UserRole, Qt::MatchFixedString) < 0)
            box->addItem(current, current);
        box->setCurrentIndex(current.isEmpty() ? -1 : box->findData(current, Qt::UserRole, Qt::MatchFixedString));
    }
}

void TfrmCommodityEdit::applyUnitCaptions()
{
    const auto c = unitCaptions(commodity_->value(QStringLiteral("metric")).toString());
    if (!c)
        return;
    for (QLabel *l : weightUnits_)
        l->setText(c->weight);
    lengthUnit_->setText(c->length);
    for (QLabel *l : volumeUnits_)
        l->setText(c->volume);
    for (const char *f : {"grsctn", "netctn"})
        if (QWidget *w = packingForm_->control(QString::fromLatin1(f)))
            w->setAccessibleDescription(c->weight);
    for (const char *f : {"length", "width", "height"})
        if (QWidget *w = packingForm_->control(QString::fromLatin1(f)))
            w->setAccessibleDescription(c->length);
    for (const char *f : {"c20", "c40", "c40hq"})
        if (QWidget *w = packingForm_->control(QString::fromLatin1(f)))
            w->setAccessibleDescription(c->volume);
}

void TfrmCommodityEdit::applyPriceVisibility()
{
    setFieldVisible(form_, QStringLiteral("rmbprice"), prices_.factoryPrice);
    setFieldVisible(form_, QStringLiteral("usdprice"), prices_.exportPrice);
    setFieldVisible(form_, QStringLiteral("curency"), prices_.exportPrice);
    summaryBox_->setVisible(prices_.summary || prices_.codedPrice);
    for (QLineEdit *e : summaryBox_->findChildren<QLineEdit *>())
        e->setVisible(prices_.summary);
    for (QLabel *l : summaryBox_->findChildren<QLabel *>())
        l->setVisible(prices_.summary);
    if (auto *coded = findChild<QToolButton *>(QStringLiteral("SpeedButton4")))
        coded->setVisible(prices_.codedPrice);
    tiersBox_->setVisible(prices_.tiers);
    suppliersGrid_->setVisible(prices_.supplierGrid);
    suppliersGrid_->setColumnVisible(QStringLiteral("unitprice"), prices_.supplierPrices);
    supplierPricesButton_->setVisible(prices_.supplierPrices);
}

void TfrmCommodityEdit::updateNavigation()
{
    // The page's rows are read only as far as needed: a list with rows still to read has one
    // after the current row at least.
    const bool haveList = list_ && list_->isOpen();
    const int row = haveList ? list_->recNo() : -1;
    const bool more = haveList && list_->canFetchMore();
    const int read = haveList ? list_->fetchedCount() : 0;
    const int count = more ? std::max(read, row + 2) : read;
    const NavigationButtons b = navigationButtons(row, count, pages_->currentIndex() == 0);
    action(QStringLiteral("tlbtnTop"))->setEnabled(b.first);
    action(QStringLiteral("tlbtnprevious"))->setEnabled(b.prior);
    action(QStringLiteral("tlbtnNext"))->setEnabled(b.next);
    action(QStringLiteral("tlbtnEnd"))->setEnabled(b.last);
    QString text = QStringLiteral("公司货号：") + loadedKey_;
    if (row >= 0)
        text += more ? QStringLiteral("    第 %1 条").arg(row + 1) : QStringLiteral("    第 %1 条，共 %2 条").arg(row + 1).arg(count);
    positionLabel_->setText(text);
}

void TfrmCommodityEdit::pageChanged(int) { updateNavigation(); }

// ---- state -------------------------------------------------------------------------------------

EditorState TfrmCommodityEdit::state() const
{
    const bool locked = commodity_->isOpen() && commodity_->str(QStringLiteral("zt")) == kLocked;
    return editorState(guardContext(), recordFacts(), locked, loadedKey_);
}

std::optional<QString> TfrmCommodityEdit::commandGuard() const
{
    const bool locked = commodity_->isOpen() && commodity_->str(QStringLiteral("zt")) == kLocked;
    return commodity::commandRefusal(guardContext(), recordFacts(), locked);
}

bool TfrmCommodityEdit::commandAllowed()
{
    if (const auto r = commandGuard()) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return true;
}

forms::PickTargetPtr TfrmCommodityEdit::guardedTarget(forms::PickTargetPtr target)
{
    QPointer<TfrmCommodityEdit> self(this);
    target->setGuard([self]() -> std::optional<QString> {
        if (!self)
            return QStringLiteral("商品资料编辑窗口已关闭。");
        return self->commandGuard();
    });
    return target;
}

bool TfrmCommodityEdit::decideReadOnly() const { return state().readOnly; }

void TfrmCommodityEdit::applyReadOnly(bool readOnly)
{
    const EditorState s = state();
    setWindowTitle(s.caption);
    for (forms::Form *f : {form_, packingForm_, textForm_})
        f->setReadOnly(readOnly);
    tiersGrid_->setReadOnly(readOnly);
    techPane_->setReadOnly(readOnly);
    for (QToolButton *b : std::as_const(pictureButtons_))
        b->setEnabled(!readOnly);
    for (QAction *a : tiersGrid_->view()->actions())
        a->setEnabled(!readOnly);
    containerButton_->setEnabled(!readOnly);
    supplierPricesButton_->setEnabled(!readOnly);
    if (auto *b = findChild<QToolButton *>(QStringLiteral("SpeedButton3")))
        b->setEnabled(!readOnly);
    action(QStringLiteral("ToolButton15"))->setEnabled(s.lockEnabled);
    action(QStringLiteral("ToolButton16"))->setEnabled(s.unlockEnabled);
    action(QStringLiteral("ToolButton2"))->setEnabled(!readOnly);
}

void TfrmCommodityEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ModuleCode = 1;
    EditorBase::changeEvent(event);
}

// ---- unsaved changes, save, discard ----------------------------------------------------------

bool TfrmCommodityEdit::isDirty() const
{
    return EditorBase::isDirty() || (techPane_ && techPane_->isModified());
}

std::optional<QString> TfrmCommodityEdit::validate() const
{
    if (!commodity_->isOpen() || commodity_->isEmpty() || commodity_->str(QStringLiteral("bianhao")).isEmpty())
        return emptyCodeText();
    return std::nullopt;
}

bool TfrmCommodityEdit::stageTech(DbError *err)
{
    // The standard goes into the photo row of the record it was loaded for.
    if (photo_->isEmpty()) {
        photo_->append();
        photo_->setValue(QStringLiteral("bianhao"), loadedKey_);
    } else if (photo_->str(QStringLiteral("bianhao")).compare(loadedKey_, Qt::CaseInsensitive) != 0) {
        *err = {QStringLiteral("技术标准不属于当前商品，未保存。"), {}};
        return false;
    }
    photo_->setValue(QStringLiteral("tech"), techPane_->isEmpty() ? QVariant() : QVariant(techPane_->rtf()));
    return photo_->post(err);
}

QList<GroupWrite> TfrmCommodityEdit::recordWrites()
{
    QList<GroupWrite> writes = EditorBase::recordWrites();
    if (techPane_->isModified())
        writes.append({QStringLiteral("技术标准"), [this](DbError *e) { return stageTech(e) && photo_->updateBatch(e); }});
    return writes;
}

void TfrmCommodityEdit::storeTechNow()
{
    if (isReadOnly() || !techPane_->isModified())
        return;
    DbError err;
    if (stageTech(&err) && photo_->updateBatch(&err)) {
        techPane_->setModified(false);
        return;
    }
    photo_->cancel();
    photo_->cancelBatch();
    photo_->requery();
    showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
}

void TfrmCommodityEdit::discardRecord()
{
    EditorBase::discardRecord();
    if (photo_->isOpen()) {
        photo_->cancel();
        photo_->cancelBatch();
    }
    shownMetric_ = commodity_->value(QStringLiteral("metric")).toString();
    reloadCategoryLists();
    reloadMainSupplierList();
    loadTech();
    applyUnitCaptions();
}

bool TfrmCommodityEdit::reloadRecord()
{
    if (!loadRecord(loadedKey_)) // says so when the commodity is gone
        return false;
    for (Dataset *d : {tiers_, photo_, goods_, costs_})
        if (d->isOpen())
            d->requery();
    loadPictures();
    loadTech();
    return true;
}

bool TfrmCommodityEdit::mendConflict()
{
    // A refund rate that the HS codes spread over the catalogue while this record was open
    // is the program's own change: when it is the only one, the record takes the stored rate
    // and keeps every edit of the user (a rate the user typed too).
    if (!commodity_->post())
        return false;
    const auto changed = rules::storedChanges(*commodity_, QStringLiteral("commodity"), QStringLiteral("bianhao"));
    if (!changed || *changed != QStringList{QStringLiteral("taxrate")})
        return false;
    const QList<QPair<QString, QVariant>> edits = rules::editedFields(*commodity_);
    if (!commodity_->requery() || commodity_->isEmpty())
        return false;
    for (const auto &[field, value] : edits)
        commodity_->setCalc(field, value);
    return commodity_->post();
}

QString TfrmCommodityEdit::saveErrorText(const QString &failedPart, const DbError &err) const
{
    // The commodity's own wording, then what failed and why.
    return QStringLiteral("数据保存出错，你所做的修改未被保存.\n") + EditorBase::saveErrorText(failedPart, err);
}

void TfrmCommodityEdit::afterSave()
{
    techPane_->setModified(false);
    reloadMainSupplierList();
    refreshList();
    refreshState();
}

void TfrmCommodityEdit::beforeClose()
{
    refreshList();
}

void TfrmCommodityEdit::refreshList()
{
    if (!list_ || !list_->isOpen())
        return;
    list_->requery();
    list_->locate(QStringLiteral("bianhao"), loadedKey_);
}

bool TfrmCommodityEdit::settleChanges()
{
    commitControls();
    if (!isDirty())
        return true;
    switch (askSaveDiscardCancel(this, messageTitle(), QStringLiteral("资料已修改，是否保存？"))) {
    case SaveChoice::Save:
        return save();
    case SaveChoice::Discard:
        discard();
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

// ---- commands ---------------------------------------------------------------------------------

bool TfrmCommodityEdit::navigate(Move move)
{
    if (!list_ || !list_->isOpen() || list_->isEmpty())
        return false;
    if (!settleChanges())
        return false;
    switch (move) {
    case Move::First: list_->first(); break;
    case Move::Prior: list_->prior(); break;
    case Move::Next: list_->next(); break;
    case Move::Last: list_->last(); break;
    }
    const QString key = list_->str(QStringLiteral("bianhao"));
    if (key.compare(loadedKey_, Qt::CaseInsensitive) != 0 && !key.isEmpty())
        loadRecord(key);
    updateNavigation();
    return true;
}

void TfrmCommodityEdit::lockRecord()
{
    if (!state().lockEnabled)
        return;
    // The lock is written at once, with what the record holds.
    writeMasterValues({{QStringLiteral("zt"), kLocked}});
    refreshState();
}

void TfrmCommodityEdit::unlockRecord()
{
    if (!state().unlockEnabled)
        return;
    writeMasterValues({{QStringLiteral("zt"), QVariant()}});
    refreshState();
}

void TfrmCommodityEdit::deleteCommodity()
{
    if (!commandAllowed())
        return;
    const QString key = loadedKey_;
    deleteRecord(QStringLiteral("删除当前资料？"), [key](const Db &db, DbError *e) { return deleteCommodityRows(db, key, e); });
}

bool TfrmCommodityEdit::writePhotoRow(QString *error)
{
    DbError err;
    if (photo_->post(&err) && photo_->updateBatch(&err))
        return true;
    photo_->cancel();
    photo_->cancelBatch();
    photo_->requery();
    *error = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
    return false;
}

bool TfrmCommodityEdit::insertPicture(int slot, const QString &file)
{
    if (slot < 1 || slot > 5 || !commandAllowed())
        return false;
    const QSize box = PictureWidth > 0 && PictureHeight > 0 ? QSize(PictureWidth, PictureHeight) : QSize(600, 400);
    if (photo_->isEmpty()) {
        photo_->append();
        photo_->setValue(QStringLiteral("bianhao"), loadedKey_);
    }
    QString error;
    const bool stored = slot == 1 ? StoreMainPicture(file, *photo_, box, &error)
                                  : StoreFittedPicture(file, *photo_, QString::fromUtf8(kPictureFields[slot - 1]), box, &error);
    if (!stored) {
        photo_->cancel();
        showMessage(this, messageTitle(), error);
        return false;
    }
    if (photo_->str(QStringLiteral("bianhao")) != loadedKey_)
        photo_->setValue(QStringLiteral("bianhao"), loadedKey_);
    if (!writePhotoRow(&error)) {
        showMessage(this, messageTitle(), error);
        loadPictures();
        return false;
    }
    if (slot == 1)
        commodity_->setValue(QStringLiteral("photofile"), QFileInfo(file).absoluteFilePath());
    loadPictures();
    return true;
}

void TfrmCommodityEdit::deletePicture(int slot)
{
    if (slot < 1 || slot > 5 || !commandAllowed() || photo_->isEmpty())
        return;
    photo_->setValue(QString::fromUtf8(kPictureFields[slot - 1]), QVariant());
    if (slot == 1)
        photo_->setValue(QStringLiteral("smallphoto"), QVariant());
    QString error;
    if (!writePhotoRow(&error))
        showMessage(this, messageTitle(), error);
    loadPictures();
}

void TfrmCommodityEdit::enlargePicture(int slot)
{
    if (slot < 1 || slot > 5 || photo_->isEmpty())
        return;
    pictures::TfrmPicture::showPicture(this, *photo_, QString::number(slot));
}

void TfrmCommodityEdit::addTier()
{
    if (!commandAllowed())
        return;
    tiersGrid_->commitEdit();
    appendLinked(tiers_, {{QStringLiteral("bianhao"), QStringLiteral("bianhao")}});
    tiers_->post();
}

void TfrmCommodityEdit::deleteTier()
{
    if (!commandAllowed())
        return;
    if (tiers_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有数据可以删除。"));
        return;
    }
    if (!askYesNo(this, messageTitle(), QStringLiteral("删除当前资料？")))
        return;
    tiersGrid_->cancelEdit();
    tiers_->remove();
}

void TfrmCommodityEdit::pickCategory(int level)
{
    if (level < 0 || level > 3 || !commandAllowed())
        return;
    QVariantMap options{{QStringLiteral("level"), QString::fromUtf8(kCategoryLevels[level])}};
    if (level > 0)
        options.insert(QStringLiteral("parent"), commodity_->str(QString::fromUtf8(kCategoryFields[level - 1])));
    forms::openPicker(QStringLiteral("TfrmCommodityCategory"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QString::fromUtf8(kCategoryFields[level]), QStringLiteral("item"))),
                      options);
    // The window maintains the categories: every level is read again.
    categories_[0]->requery();
    form_->reloadLookup(QStringLiteral("category"));
    for (QString &p : categoryParents_)
        p = QStringLiteral("\x01");
    reloadCategoryLists();
}

void TfrmCommodityEdit::pickHsCode()
{
    if (!commandAllowed())
        return;
    forms::openPicker(QStringLiteral("TfrmHsCode"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(
                          commodity_, QList<forms::FieldPickTarget::Mapping>{{QStringLiteral("hscode"), QStringLiteral("hscode")}, {QStringLiteral("taxrate"), QStringLiteral("taxrate")}})));
}

void TfrmCommodityEdit::pickColour()
{
    // The commodity picks its colour by a double click; "选取颜色" stays hidden.
    forms::openPicker(QStringLiteral("TfrmColorset"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QStringLiteral("color"), QStringLiteral("color_e"))),
                      {{QStringLiteral("pickButton"), false}});
}

void TfrmCommodityEdit::pickSource()
{
    forms::openPicker(QStringLiteral("TfrmSampleFrom"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QStringLiteral("laiyuan"), QStringLiteral("item"))),
                      {{QStringLiteral("category"), QStringLiteral("商品")}});
    reloadOwnList(sources_, QStringLiteral("laiyuan"), form_);
}

void TfrmCommodityEdit::findSupplier()
{
    if (!commandAllowed())
        return;
    // The chosen supplier becomes the commodity's only main supplier; the rows go with the
    // record's save.
    const forms::PickTargetPtr target = dict::mainSupplierTarget(commodity_, suppliers_);
    forms::openPicker(QStringLiteral("TfrmCustlist"), this, guardedTarget(target), {{QStringLiteral("kind"), QStringLiteral("供应商")}, {QStringLiteral("module"), kRightsItem}});
}

void TfrmCommodityEdit::showSupplier()
{
    if (!commandAllowed())
        return;
    const QString supplier = commodity_->str(QStringLiteral("cust_id"));
    if (supplier.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("该商品没有主供货商。"));
        return;
    }
    constexpr int kSupplierPage = 35;
    if (!lists::hasRecordView(lists::RecordView::Editor, kSupplierPage)) {
        showMessage(this, messageTitle(), lists::noEditorText());
        return;
    }
    lists::RecordRequest r;
    r.moduleCode = kSupplierPage;
    r.key = supplier;
    r.parent = this;
    r.rights = permitFor(commodity_->db(), QStringLiteral("供应商信息"));
    lists::runLoads(lists::editLoads(kSupplierPage, supplier));
    lists::openRecordView(lists::RecordView::Editor, r);
}

void TfrmCommodityEdit::clearBuyer()
{
    if (!commandAllowed())
        return;
    commodity_->setValue(QStringLiteral("buyer_id"), QVariant());
}

void TfrmCommodityEdit::pickPacking()
{
    if (!commandAllowed())
        return;
    forms::openPicker(QStringLiteral("TfrmTerms"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QStringLiteral("package"), QStringLiteral("terms"))),
                      {{QStringLiteral("category"), QStringLiteral("包装要求")}});
}

void TfrmCommodityEdit::setPriceCodes()
{
    if (!commandAllowed())
        return;
    forms::openPicker(QStringLiteral("TfrmMima"), this, nullptr);
}

void TfrmCommodityEdit::enterSupplierPrices()
{
    if (!commandAllowed())
        return;
    suppliersGrid_->commitEdit();
    TfrmOtherSupplier dlg(commodity_, suppliers_, rights(), [this] { return commandGuard(); }, this);
    dlg.exec();
    reloadMainSupplierList();
}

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
    switchMeasurement(*commodity_, shownMetric_, metric);
    shownMetric_ = metric;
    applyUnitCaptions();
}

void TfrmCommodityEdit::mailSupplier()
{
    if (!suppliers_->isEmpty())
        openAddress(this, suppliers_->value(QStringLiteral("email")).toString(), AddressKind::Mail);
}

void TfrmCommodityEdit::visitSupplierSite()
{
    if (!suppliers_->isEmpty())
        openAddress(this, suppliers_->value(QStringLiteral("webadd")).toString(), AddressKind::Web);
}

} // namespace kv::commodity
