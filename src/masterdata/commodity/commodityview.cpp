/*
 * Shows one commodity in a tabbed dialog whose forms are read-only while its pictures, supplier
 * prices and cost lines still have commands. The create function reads the commodity and photo
 * rows by code, and the constructor then builds the tabs on those two datasets plus further ones
 * opened for the same code. Build order matters: the packing page opens the supplier list that the
 * cost page later uses for its name lookup. Commands that change pictures, supplier prices or
 * material lines go through one shared refusal check. Closing by button, window frame or Esc ends
 * in closeEvent, which asks first and then saves the grid layouts.
 */
#include "masterdata/commodity/commodityview.h"

#include "data/engine/dataset.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "forms/changeguard.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "masterdata/commodity/commodityfields.h"
#include "masterdata/commodity/commoditylogic.h"
#include "masterdata/commodity/comprint.h"
#include "masterdata/commodity/costpage.h"
#include "masterdata/commodity/historypage.h"
#include "masterdata/commodity/othersupplier.h"
#include "masterdata/commodity/recordpages.h"
#include "data/rules/samplerules.h"
#include "platform/picture/pictureview.h"
#include "platform/rtf/richtexteditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>

namespace kv::commodity {

namespace {

const QString kTitle = QStringLiteral("商品资料查看");

// A function-local static is built on first use, so it does not depend on static initialisation
// order across source files. One chooser is shared by the whole process, not held per view. While
// it is empty, the insert button falls back to the normal file dialog.
std::function<QString()> &fileChooser()
{
    static std::function<QString()> f;
    return f;
}

// Works like fileChooser: one shared function, and while it is empty openPath hands the file to
// the desktop instead.
std::function<void(const QString &)> &fileOpener()
{
    static std::function<void(const QString &)> f;
    return f;
}

// Both session sizes must be positive, or both are dropped. A width of 800 with a height of 0
// gives 600 x 400, not 800 x 400.
QSize pictureBox()
{
    return session().PictureWidth > 0 && session().PictureHeight > 0 ? QSize(session().PictureWidth, session().PictureHeight)
                                                                      : QSize(600, 400);
}

// Null means that the query failed, with the reason in err. A code that matches no row still
// returns an open but empty dataset, so callers must test isEmpty themselves.
std::unique_ptr<Dataset> rowOf(const Db &db, const char *table, const QString &code, DbError *err)
{
    auto ds = std::make_unique<Dataset>(db, QStringLiteral("commodityView_") + QString::fromUtf8(table));
    // A table name cannot be a bound parameter, so it is pasted into the SQL text and must stay a
    // fixed name from the code. The commodity code comes from outside and is bound.
    ds->setSql(QStringLiteral("select * from %1 where bianhao=:bianhao").arg(QString::fromUtf8(table)));
    ds->setParam(QStringLiteral("bianhao"), code);
    if (!ds->open(err))
        return nullptr;
    return ds;
}

// Builds the flag set that applySight compares with each field's seenWith. The three flags are
// independent: the price flag comes from the rights passed to the view, purchase and sales from
// hasRight. With none of them the set stays empty.
forms::Sight sightOf(const ItemRights &rights)
{
    forms::Sight s;
    if (rights.price)
        s |= forms::Sees::Prices;
    if (hasRight(Right::caigou))
        s |= forms::Sees::Purchase;
    if (hasRight(Right::xiaoshou))
        s |= forms::Sees::Sales;
    return s;
}

} // namespace

// Replaces the chooser for views already open as well, since it is looked up at each click.
// Passing an empty function brings the file dialog back.
void TfrmCommodityEditView::setFileChooser(std::function<QString()> chooser) { fileChooser() = std::move(chooser); }
void TfrmCommodityEditView::setFileOpener(std::function<void(const QString &)> opener) { fileOpener() = std::move(opener); }

// Returns null after it has already told the user why, so callers need no message of their own.
// The result is owned by the unique_ptr and also has a Qt parent, so it must be destroyed before
// that parent is.
std::unique_ptr<TfrmCommodityEditView> TfrmCommodityEditView::create(QWidget *parent, const Db &db, const QString &code,
                                                                     const ItemRights &rights)
{
    DbError err;
    std::unique_ptr<Dataset> commodity = rowOf(db, "commodity", code.trimmed(), &err);
    // The photo row is read only if the commodity query succeeded. Otherwise a second query on the
    // same err could replace the message of the first failure.
    std::unique_ptr<Dataset> photo = commodity ? rowOf(db, "photo", code.trimmed(), &err) : nullptr;
    if (!commodity || !photo) {
        showMessage(parent, kTitle, err.message + QLatin1Char('\n') + err.cause);
        return nullptr;
    }
    // A blank code gets the same message as an unknown one. An empty photo dataset is not an
    // error: the commodity opens without pictures, and later code tests photo_->isEmpty() before
    // reading from it.
    if (code.trimmed().isEmpty() || commodity->isEmpty()) {
        showMessage(parent, kTitle, QStringLiteral("商品库里没有该产品."));
        return nullptr;
    }
    // What a dialog of the view changes in the commodity row stays in memory.
    commodity->setBatch(true);
    return std::unique_ptr<TfrmCommodityEditView>(new TfrmCommodityEditView(parent, std::move(commodity), std::move(photo), rights));
}

TfrmCommodityEditView::TfrmCommodityEditView(QWidget *parent, std::unique_ptr<Dataset> commodity, std::unique_ptr<Dataset> photo,
                                             const ItemRights &rights)
    : QDialog(parent), commodity_(std::move(commodity)), photo_(std::move(photo)), rights_(rights)
{
    setObjectName(QStringLiteral("TfrmCommodityEditView"));
    // The code is taken from the row that was found, not from the text searched for. It must be
    // set before build(), because ownRows and the history page use it there.
    code_ = commodity_->str(QStringLiteral("bianhao"));
    build();
    setWindowTitle(QStringLiteral("商品资料--(只读)"));
    // Comes after build(), which creates the two panes that this fills.
    showPictures();
}

TfrmCommodityEditView::~TfrmCommodityEditView() = default;

void TfrmCommodityEditView::build()
{
    using forms::Control;
    auto *outer = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(pages_, 1);
    auto *record = new QWidget(pages_);
    auto *v = new QVBoxLayout(record);
    pages_->addTab(record, QStringLiteral("商品资料"));
    // This form and the packing form share the one commodity dataset, so both show the same row.
    form_ = new forms::Form(commodity_.get(), this);
    const QList<forms::FieldSpec> fields{
        {.caption = QStringLiteral("公司货号"), .field = QStringLiteral("bianhao")},
        {.caption = QStringLiteral("客户货号"), .field = QStringLiteral("khItem")},
        {.caption = QStringLiteral("工厂货号"), .field = QStringLiteral("gcItem")},
        {.caption = QStringLiteral("商品类别"), .field = QStringLiteral("category")},
        {.caption = QStringLiteral("HS  编码"), .field = QStringLiteral("hscode")},
        {.caption = QStringLiteral("规格型号"), .field = QStringLiteral("型号")},
        {.caption = QStringLiteral("中文名称"), .field = QStringLiteral("description_c")},
        {.caption = QStringLiteral("英文名称"), .field = QStringLiteral("commodity"), .span = 2},
        {.caption = QStringLiteral("中文品名描述"), .field = QStringLiteral("commodity_c"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("英文品名描述"), .field = QStringLiteral("description"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("单    位"), .field = QStringLiteral("unit")},
        {.caption = QStringLiteral("颜    色"), .field = QStringLiteral("color")},
        {.caption = QStringLiteral("度量制度"), .field = QStringLiteral("metric")},
        {.caption = QStringLiteral("工厂价格"), .field = QStringLiteral("rmbprice"), .control = Control::Number,
         .seenWith = forms::Sees::Prices | forms::Sees::Purchase},
        {.caption = QStringLiteral("出口币种"), .field = QStringLiteral("curency"), .seenWith = forms::Sees::Prices | forms::Sees::Sales},
        {.caption = QStringLiteral("出口单价"), .field = QStringLiteral("usdprice"), .control = Control::Number,
         .seenWith = forms::Sees::Prices | forms::Sees::Sales},
        {.caption = QStringLiteral("主供货商"), .field = QStringLiteral("cust_id"), .seenWith = forms::Sees::Purchase},
        {.caption = QStringLiteral("退 税 率 (%)"), .field = QStringLiteral("taxrate"), .control = Control::Number},
        {.caption = QStringLiteral("业 务 员"), .field = QStringLiteral("salesman")},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .control = Control::Memo, .span = 3},
    };
    v->addWidget(form_->build(fields, 3, this));
    // Fields with no seenWith, such as the unit or the colour, carry no sight condition. The
    // price, currency and main supplier fields do, and are judged by the flags from sightOf.
    form_->applySight(sightOf(rights_));
    form_->setReadOnly(true);

    auto *pictures = new QHBoxLayout;
    const char *const captions[2] = {"主图片", "图片二"};
    for (int i = 0; i < 2; ++i) {
        // Slots count from 1 while the arrays count from 0, so panes_[0] is slot 1 and is named
        // Image1. The lambdas capture slot by value, so each button keeps its own number after the
        // loop has moved on.
        const int slot = i + 1;
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf8(captions[i]), this));
        panes_[i] = new picture::PicturePane(this);
        panes_[i]->setObjectName(QStringLiteral("Image%1").arg(slot));
        panes_[i]->setAccessibleName(QString::fromUtf8(captions[i]));
        panes_[i]->setMinimumSize(200, 150);
        column->addWidget(panes_[i], 1);
        auto *buttons = new QHBoxLayout;
        auto *insert = new QPushButton(QStringLiteral("插图片"), this);
        insert->setObjectName(QStringLiteral("btnInsertPicture%1").arg(slot));
        insert->setAccessibleName(QString::fromUtf8(captions[i]) + QStringLiteral(" 插图片"));
        connect(insert, &QPushButton::clicked, this, [this, slot] {
            // The first pair of parentheses fetches the shared function, the second calls it. An
            // empty result means that the user cancelled, and nothing happens.
            const QString file = fileChooser() ? fileChooser()()
                                               : QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                                                              QStringLiteral("Jpg (*.jpg *.jpeg);;所有图片 (*.png *.bmp *.gif *.tif *.tiff)"));
            if (!file.isEmpty())
                insertPicture(slot, file);
        });
        auto *remove = new QPushButton(QStringLiteral("删图片"), this);
        remove->setObjectName(QStringLiteral("btnDeletePicture%1").arg(slot));
        remove->setAccessibleName(QString::fromUtf8(captions[i]) + QStringLiteral(" 删图片"));
        connect(remove, &QPushButton::clicked, this, [this, slot] { deletePicture(slot); });
        buttons->addWidget(insert);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        column->addLayout(buttons);
        pictures->addLayout(column);
    }
    v->addLayout(pictures, 1);

    auto *pathRow = new QHBoxLayout;
    auto *pathCaption = new QLabel(QStringLiteral("图片路径"), this);
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("lblPhotoFile"));
    path_->setAccessibleName(QStringLiteral("图片路径"));
    path_->setTextInteractionFlags(Qt::NoTextInteraction);
    path_->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so mouse events on the path label are caught in eventFilter.
    path_->installEventFilter(this);
    auto *load = new QToolButton(this);
    load->setObjectName(QStringLiteral("btnLoadPhotoFile"));
    load->setText(QStringLiteral("载入"));
    load->setToolTip(QStringLiteral("将图片路径所指向的图片加载到数据库"));
    load->setAccessibleName(QStringLiteral("将图片路径所指向的图片加载到数据库"));
    connect(load, &QToolButton::clicked, this, [this] { loadPathPicture(); });
    auto *open = new QToolButton(this);
    open->setObjectName(QStringLiteral("btnOpenPhotoFile"));
    open->setText(QStringLiteral("打开"));
    open->setAccessibleName(QStringLiteral("打开图片文件"));
    connect(open, &QToolButton::clicked, this, [this] { openPath(); });
    pathRow->addWidget(pathCaption);
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(open);
    pathRow->addWidget(load);
    v->addLayout(pathRow);

    buildPackingPage();
    buildTechPage();

    // The price histories, each read by its own query within the person's reference scope
    // when its tab is first shown; the page is there when any of them may be seen.
    const HistoryPrices prices{rights_.price, hasRight(Right::caigou), hasRight(Right::xiaoshou)};
    // The page is built even when no history may be seen, because grids() later asks it for its
    // grids.
    histories_ = new HistoryPages(commodity_->db(), prices, pages_, QStringLiteral("TfrmCommodityEditView"));
    histories_->setCommodity(code_);
    // The index stays valid because the later cost page is added at the end. The tabs run record
    // 0, packing 1, technical 2, history 3, cost 4, and hiding a tab does not renumber the others.
    const int history = pages_->addTab(histories_, QStringLiteral("以往价格情况"));
    bool anyHistory = false;
    for (History h : kHistories)
        anyHistory = anyHistory || historyVisible(h, prices);
    pages_->setTabVisible(history, anyHistory);
    connect(pages_, &QTabWidget::currentChanged, this, [this, history](int index) {
        if (index == history)
            histories_->loadCurrent();
    });

    // Must come after buildPackingPage, whose supplierList_ serves as the lookup source for the
    // material lines.
    buildCostPage();

    auto *closeRow = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    closeRow->addStretch(1);
    closeRow->addWidget(close);
    outer->addLayout(closeRow);
    path_->setText(commodity_->str(QStringLiteral("photofile")));
    resize(900, 640);
}

// Returns the dataset unopened, so that callers can still set it read-only or add lookup fields
// and rules before they open it. Batch mode keeps later edits in memory.
std::unique_ptr<Dataset> TfrmCommodityEditView::ownRows(const char *name, const QString &sql) const
{
    auto ds = std::make_unique<Dataset>(commodity_->db(), QStringLiteral("commodityView_") + QString::fromUtf8(name));
    ds->setSql(sql);
    ds->setBatch(true);
    // The supplier list query has no :bianhao in its text, so the parameter is bound only where
    // the SQL names it.
    if (sql.contains(QStringLiteral(":bianhao")))
        ds->setParam(QStringLiteral("bianhao"), code_);
    return ds;
}

void TfrmCommodityEditView::buildPackingPage()
{
    // The view's own rows of the commodity's suppliers, with the supplier's name and addresses.
    supplierList_ = ownRows("suppliers", QStringLiteral("select cust_id, customer, tel, fax, email, webadd from customer where fenlei='供应商'"));
    supplierList_->setReadOnly(true);
    // Opened before the rows that look names up in it. Those datasets get a raw pointer to this
    // one, so it must stay alive for as long as they use it.
    supplierList_->open();
    otherSuppliers_ = ownRows("othersupplier", QStringLiteral("select * from othersupplier where gsitem=:bianhao order by item"));
    // Each lookup matches supplier_id with cust_id in the supplier list. Four of the fields have
    // the same name on both sides, while supplier reads the customer column. The names are char
    // pointers, so strcmp is needed to compare their text rather than their addresses.
    for (const char *f : {"supplier", "tel", "fax", "email", "webadd"})
        otherSuppliers_->addLookupField(QString::fromUtf8(f), QStringLiteral("supplier_id"), supplierList_.get(), QStringLiteral("cust_id"),
                                        QString::fromUtf8(std::strcmp(f, "supplier") == 0 ? "customer" : f));
    otherSuppliers_->open();

    auto *page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    packingForm_ = new forms::Form(commodity_.get(), this);
    // The measure system sits on the record page; the packing picker has no target from here.
    QList<forms::FieldSpec> fields = packingFields({});
    fields.removeIf([](const forms::FieldSpec &f) { return f.field == QStringLiteral("metric"); });
    v->addWidget(packingForm_->build(fields, 3, page));
    // The metric field is no longer among this form's own fields, so the unit captions are tied to
    // the dataset's field instead.
    packingForm_->followMeasure(commodity_.get(), QStringLiteral("metric"), unitCaptions);
    packingForm_->setReadOnly(true);
    limitMemoHeights(page);

    auto *commands = new QHBoxLayout;
    auto *prices = new QToolButton(page);
    prices->setText(QStringLiteral("输入供货商价格"));
    prices->setObjectName(QStringLiteral("btnSupplierPrices"));
    connect(prices, &QToolButton::clicked, this, &TfrmCommodityEditView::enterSupplierPrices);
    commands->addWidget(prices);
    commands->addStretch(1);
    v->addLayout(commands);
    suppliersGrid_ = supplierPriceGrid(otherSuppliers_.get(), page);
    // The view's name in front of the key keeps this grid's saved layout apart from that of a grid
    // with the same object name in another window.
    suppliersGrid_->setLayoutKey(QStringLiteral("TfrmCommodityEditView/") + suppliersGrid_->objectName());
    // The suppliers and their prices by the editor's rule, with the goods-list page's price right.
    const PriceVisibility shown = priceVisibility(rights_.price, hasRight(Right::caigou), hasRight(Right::xiaoshou));
    suppliersGrid_->setVisible(shown.supplierGrid);
    suppliersGrid_->setColumnVisible(QStringLiteral("unitprice"), shown.supplierPrices);
    prices->setVisible(shown.supplierPrices);
    v->addWidget(suppliersGrid_, 1);
    pages_->addTab(page, QStringLiteral("包装及供货商价格"));
}

void TfrmCommodityEditView::buildTechPage()
{
    const TechTabs t = techTabs(commodity_.get(), this, pages_);
    techText_ = t.text;
    techPane_ = t.pane;
    techText_->setReadOnly(true);
    // The technical text is stored in the photo row, not in the commodity row. Without a photo row
    // the pane gets empty bytes.
    const QByteArray stored = photo_->isEmpty() ? QByteArray() : photo_->value(QStringLiteral("tech")).toByteArray();
    const rtf::ReadResult r = techPane_->setRtf(stored);
    // Text that cannot be read does not stop the view from opening. The reason appears as a
    // tooltip on the pane.
    if (!r.ok)
        techPane_->setToolTip(QStringLiteral("技术标准：") + r.message());
    techPane_->setReadOnly(true);
    pages_->addTab(t.tabs, QStringLiteral("技术标准"));
}

void TfrmCommodityEditView::enterSupplierPrices()
{
    // The check is passed as a function, so the dialog can ask for the current answer instead of
    // one fixed at opening. Edits go to otherSuppliers_, the dataset that the grid on the packing
    // page also shows.
    TfrmOtherSupplier dlg(commodity_.get(), otherSuppliers_.get(), rights_, [this] { return refusal(); }, this);
    dlg.exec();
}

void TfrmCommodityEditView::buildCostPage()
{
    // The view's own rows, read once and kept in memory (batch): nothing here is written, and
    // the rows go with the window.
    goods_ = ownRows("goods", QStringLiteral("select * from goods where bianhao=:bianhao order by xh"));
    costs_ = ownRows("goodscost", QStringLiteral("select * from goodscost where bianhao=:bianhao"));
    // The lookup field and the component rules are put in place before goods_ is opened, so they
    // are there when the rows load.
    goods_->addLookupField(QStringLiteral("supplier"), QStringLiteral("supplier_id"), supplierList_.get(), QStringLiteral("cust_id"),
                           QStringLiteral("customer"));
    rules::installCostComponentRules(*goods_);
    goods_->open();
    costs_->open();
    // Runs on the opened dataset and before CostPage receives it, so that the page starts from the
    // result.
    ensureCostRow(*costs_, code_);

    // The empty callback means that the view does nothing when the page reports back.
    costPage_ = new CostPage(goods_.get(), costs_.get(), [] {}, pages_);
    auto *add = new QAction(QStringLiteral("增加一行材料"), costPage_);
    add->setObjectName(QStringLiteral("actAddMaterial"));
    add->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    connect(add, &QAction::triggered, this, &TfrmCommodityEditView::addMaterial);
    auto *remove = new QAction(QStringLiteral("删除一行材料"), costPage_);
    remove->setObjectName(QStringLiteral("actDeleteMaterial"));
    remove->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    connect(remove, &QAction::triggered, this, &TfrmCommodityEditView::deleteMaterial);
    auto *calculate = new QAction(QStringLiteral("计算价格"), costPage_);
    calculate->setObjectName(QStringLiteral("actCalculatePrice"));
    connect(calculate, &QAction::triggered, this, [this] { costPage_->calculatePrice(); });
    auto *print = new QAction(QStringLiteral("打印"), costPage_);
    print->setObjectName(QStringLiteral("actPrintCost"));
    connect(print, &QAction::triggered, this, [this] { showCostSheet(this, goods_.get(), costs_.get(), commodity_.get()); });
    costPage_->addCommands({add, remove}, calculate, print);
    costPage_->materialsGrid()->setLayoutKey(QStringLiteral("TfrmCommodityEditView/") + costPage_->materialsGrid()->objectName());
    costPage_->setPricesVisible(priceVisibility(rights_.price, hasRight(Right::caigou), hasRight(Right::xiaoshou)).costPanels);
    costPage_->refresh();
    pages_->addTab(costPage_, QStringLiteral("商品成本核算"));
}

// Slot 1 gives panes_[0] and slot 2 gives panes_[1]. Any other number gives null, which callers
// must check.
picture::PicturePane *TfrmCommodityEditView::picturePane(int slot) const
{
    return slot == 1 || slot == 2 ? panes_[slot - 1] : nullptr;
}

// Redraws both panes from the photo row, so it can be called after any picture command, failed or
// not. An empty field clears its pane; otherwise a deleted picture would stay on screen.
void TfrmCommodityEditView::showPictures()
{
    for (int i = 0; i < 2; ++i) {
        const QByteArray bytes = photo_->isEmpty() ? QByteArray() : photo_->value(QString::fromUtf8(kPictureFields[i])).toByteArray();
        if (bytes.isEmpty())
            panes_[i]->clear();
        else
            panes_[i]->setPicture(bytes);
    }
}

// The goods-list page's change guard: its modify right and scope over the record, then the lock.
std::optional<QString> TfrmCommodityEditView::refusal() const
{
    // The lock is read from the row at each call, so the answer follows the zt value now in the
    // dataset. An empty result from this method means that the command may go ahead.
    const bool locked = commodity_->str(QStringLiteral("zt")) == kLocked;
    return commandRefusal(forms::GuardContext::current(rights_), forms::RecordFacts::of(*commodity_), locked);
}

// Shows the refusal itself, so callers just return. They test for cases with nothing to do first,
// so that no refusal appears for a command that would have had no effect.
bool TfrmCommodityEditView::allowed()
{
    if (const auto why = refusal()) {
        showMessage(this, kTitle, *why);
        return false;
    }
    return true;
}

// A material line of the commodity, in memory only.
void TfrmCommodityEditView::addMaterial()
{
    if (!allowed())
        return;
    // Finishes a cell edit that is still open before append moves the dataset to a new row, so
    // that the typed value belongs to the line it was typed in.
    costPage_->materialsGrid()->commitEdit();
    goods_->append();
    // The material lines are selected by this code, so a new line has to carry it to belong to the
    // commodity.
    goods_->setValue(QStringLiteral("bianhao"), code_);
    goods_->post();
}

void TfrmCommodityEditView::deleteMaterial()
{
    if (goods_->isEmpty() || !allowed())
        return;
    // The row is about to go, so an unfinished edit in it is dropped rather than committed.
    costPage_->materialsGrid()->cancelEdit();
    goods_->remove();
}

// Gathers the grids whose layouts are saved on closing. It needs the packing, history and cost
// pages to be built, and saveLayouts uses each pointer without a null check, so each history must
// have a grid.
QList<forms::LineGrid *> TfrmCommodityEditView::grids() const
{
    QList<forms::LineGrid *> out{costPage_->materialsGrid(), suppliersGrid_};
    for (History h : kHistories)
        out << histories_->grid(h);
    return out;
}

void TfrmCommodityEditView::saveLayouts() const
{
    for (const forms::LineGrid *g : grids())
        g->saveLayout();
}

// A wrong slot returns false without a message, while a refusal or a failed store tells the user.
// The new picture appears because showPictures reads the row again, not because the file is handed
// to the pane.
bool TfrmCommodityEditView::insertPicture(int slot, const QString &file)
{
    if ((slot != 1 && slot != 2) || !allowed())
        return false;
    QString error;
    const bool stored = storePicture(*photo_, slot, file, code_, pictureBox(), &error);
    if (!stored)
        showMessage(this, kTitle, error);
    showPictures();
    return stored;
}

void TfrmCommodityEditView::deletePicture(int slot)
{
    // Without a photo row there is nothing to clear, so this ends quietly before the rights are
    // asked.
    if ((slot != 1 && slot != 2) || photo_->isEmpty() || !allowed())
        return;
    QString error;
    if (!clearPicture(*photo_, slot, &error))
        showMessage(this, kTitle, error);
    showPictures();
}

bool TfrmCommodityEditView::loadPathPicture()
{
    const QString path = commodity_->str(QStringLiteral("photofile"));
    // isFile is false for a folder as well as for a missing path, so both get this message.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(this, kTitle, QStringLiteral("图片文件不存在."));
        return false;
    }
    // The picture from the path goes into slot 1, the main picture. The rights check happens
    // inside insertPicture, so a missing file is reported before any refusal.
    return insertPicture(1, path);
}

// Opening the file changes nothing in the record, so no rights are asked. An empty path is ignored
// silently here, whereas loadPathPicture reports it.
void TfrmCommodityEditView::openPath()
{
    const QString path = commodity_->str(QStringLiteral("photofile"));
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        showMessage(this, kTitle, QStringLiteral("文件:'") + path + QStringLiteral("'不已存在。"));
        return;
    }
    // fromLocalFile is needed because a plain path is not a URL: in C:/a.jpg the drive letter
    // would be taken as the scheme.
    if (fileOpener())
        fileOpener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TfrmCommodityEditView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed on to the base class afterwards, so the label handles it as usual.
    if (watched == path_ && event->type() == QEvent::MouseButtonRelease)
        openPath();
    return QDialog::eventFilter(watched, event);
}

void TfrmCommodityEditView::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the dialog open when the user answers no, and no layout is saved.
    if (!askYesNo(this, kTitle, QStringLiteral("确认退出吗？"))) {
        event->ignore();
        return;
    }
    // Nothing of the record is written: the view's own datasets go with it. The grids keep
    // their layouts.
    saveLayouts();
    // QDialog::closeEvent calls reject() on a visible dialog. The flag tells the override below
    // that the question has been answered; without it, reject() would call close() again instead
    // of ending the dialog.
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
}

// Esc arrives here with closing_ false and goes to close(). After a yes, closeEvent sets the flag
// and the base class calls this again, and that second call reaches QDialog::reject, which ends
// exec().
void TfrmCommodityEditView::reject()
{
    // Esc closes as the close button does, with its question.
    if (closing_)
        QDialog::reject();
    else
        close();
}

void installCommodityView()
{
    // The four codes share one handler. The view runs modally and is destroyed when exec()
    // returns. If create fails it has already shown its message, so the null result just skips
    // exec().
    for (int code : {102, 103, 104, 105})
        lists::registerEditor(
            code,
            [](const lists::RecordRequest &r) {
                // A request may come without a list; a default Db is used then.
                const Db db = r.list ? r.list->db() : Db();
                if (auto view = TfrmCommodityEditView::create(r.parent, db, r.key, r.rights))
                    view->exec();
            },
            lists::EditorLoad::ByEditor);
}

} // namespace kv::commodity

#include "moc_commodityview.cpp"
