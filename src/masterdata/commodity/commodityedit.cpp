#include "masterdata/commodity/commodityedit.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/picturestore.h"
#include "data/rules/commodityrules.h"
#include "data/rules/utils.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "lists/doccopy.h"
#include "lists/recordcommands.h"
#include "data/pricehistory.h"
#include "masterdata/commodity/commodityfields.h"
#include "masterdata/commodity/comprint.h"
#include "masterdata/commodity/costpage.h"
#include "masterdata/commodity/historypage.h"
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
#include <QLocale>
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


const char *const kCategoryLevels[4] = {"大类", "小类", "子类", "细类"};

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
    const BoundQuery buyerScope = referenceFilter(CheckRefrence(db, QStringLiteral("客户"), kRightsItem), QStringLiteral("c."));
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

    for (Dataset *d : {tiers_, photo_, goods_, costs_})
        if (d && !d->isOpen())
            d->open();

    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildMainPage(), QStringLiteral("商品资料"));
    pages_->addTab(buildPackingPage(), QStringLiteral("包装及供货商价格"));
    pages_->addTab(buildTechPage(), QStringLiteral("技术标准"));
    histories_ = new HistoryPages(db, {rights().price, hasRight(Right::caigou), hasRight(Right::xiaoshou)}, this);
    pages_->addTab(histories_, QStringLiteral("以往价格情况"));
    costPage_ = new CostPage(goods_, costs_, [this] { pickMaterial(); }, this);
    costPage_->addCommands(addCommands(nullptr, {
        {.id = int(Command::AddMaterial), .caption = QStringLiteral("增加一行材料"), .shortcut = QKeySequence(QStringLiteral("Ctrl+A")),
         .run = [this] { addMaterial(); }, .use = forms::CommandUse::Writable},
        {.id = int(Command::DeleteMaterial), .caption = QStringLiteral("删除一行材料"), .shortcut = QKeySequence(QStringLiteral("Ctrl+L")),
         .run = [this] { deleteMaterial(); }, .use = forms::CommandUse::Writable},
    }), addCommands(nullptr, {{.id = int(Command::CostPrice), .caption = QStringLiteral("计算价格"), .run = [this] { costPage_->calculatePrice(); },
                              .use = forms::CommandUse::Writable}}).constFirst(),
        addCommands(nullptr, {{.id = int(Command::CostPrint), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印成本核算"),
                              .run = [this] { showCostSheet(this, goods_, costs_, commodity_); }, .use = forms::CommandUse::Always}}).constFirst());
    pages_->addTab(costPage_, QStringLiteral("商品成本核算"));
    pages_->setTabVisible(3, prices_.history);
    costPage_->setPricesVisible(prices_.costPanels);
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
    add(QStringLiteral("第一条记录"), QStringLiteral("第一条记录"), "tlbtnTop", [this] { navigate(Move::First); });
    add(QStringLiteral("前一条记录"), QStringLiteral("前一条记录"), "tlbtnprevious", [this] { navigate(Move::Prior); });
    add(QStringLiteral("下一条记录"), QStringLiteral("下一条记录"), "tlbtnNext", [this] { navigate(Move::Next); });
    add(QStringLiteral("最后一条记录"), QStringLiteral("最后一条记录"), "tlbtnEnd", [this] { navigate(Move::Last); });
    bar->addSeparator();
    add(QStringLiteral("存盘"), QStringLiteral("保存"), "ToolButton10", [this] { save(); })->setShortcut(QKeySequence::Save);
    add(QStringLiteral("锁定资料"), QStringLiteral("锁定资料"), "ToolButton15", [this] { lockRecord(); });
    add(QStringLiteral("解除锁定"), QStringLiteral("解除锁定"), "ToolButton16", [this] { unlockRecord(); });
    add(QStringLiteral("删除当前资料"), QStringLiteral("删除当前资料"), "ToolButton2", [this] { deleteCommodity(); });
    // Copying and the outputs check their rights themselves; they work on a read-only record.
    auto output = [this](DataSheetOutput o) { return [this, o] { runDataSheetOutput(o, outputContext()); }; };
    addCommands(bar, {
        {.id = int(Command::Copy), .caption = QStringLiteral("转抄资料"), .run = [this] {
             // The editor goes on with the copy.
             if (const auto copied = lists::runCopyCommand(*this, 1, loadedKey_))
                 loadRecord(*copied);
         }, .use = forms::CommandUse::Always},
        {.id = int(Command::Print), .caption = QStringLiteral("打印"), .run = [this] {
             if (const auto refused = dataSheetRefusal(DataSheetOutput::Preview, rights())) {
                 showMessage(this, messageTitle(), *refused);
                 return;
             }
             TfrmComPrint dialog(outputContext(), histories_, {rights().price, hasRight(Right::caigou), hasRight(Right::xiaoshou)}, this);
             dialog.exec();
         }, .use = forms::CommandUse::Always, .separatorBefore = true},
        {.id = int(Command::TemplateDesign), .caption = QStringLiteral("修改模板"), .run = output(DataSheetOutput::Design), .use = forms::CommandUse::Always},
        {.id = int(Command::Email), .caption = QStringLiteral("发送电子邮件"), .run = output(DataSheetOutput::Mail), .use = forms::CommandUse::Always},
        {.id = int(Command::Word), .caption = QStringLiteral("保存为WORD格式"), .run = output(DataSheetOutput::Word), .use = forms::CommandUse::Always},
        {.id = int(Command::Pdf), .caption = QStringLiteral("输出为PDF文件"), .run = output(DataSheetOutput::Pdf), .use = forms::CommandUse::Always},
    });
    bar->addSeparator();
    add(QStringLiteral("关闭"), QStringLiteral("关闭"), "ToolButton7", [this] { close(); });
}

// ---- loading a record -----------------------------------------------------------------------

bool TfrmCommodityEdit::loadRecord(const QString &code)
{
    for (Dataset *d : {commodity_, tiers_, suppliers_, photo_, goods_, costs_}) {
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
    for (Dataset *d : {tiers_, photo_, goods_, costs_})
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
    loadSummary();
    histories_->setCommodity(loadedKey_);
    costPage_->refresh();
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
    form_->setFieldVisible(QStringLiteral("rmbprice"), prices_.factoryPrice);
    form_->setFieldVisible(QStringLiteral("usdprice"), prices_.exportPrice);
    form_->setFieldVisible(QStringLiteral("curency"), prices_.exportPrice);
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

void TfrmCommodityEdit::pageChanged(int index)
{
    updateNavigation();
    if (pages_->widget(index) == histories_) {
        histories_->loadCurrent();
    } else if (pages_->widget(index) == costPage_) {
        // A commodity without a cost sheet gets its defaults, written with the next save.
        if (!isReadOnly())
            ensureCostRow(*costs_, loadedKey_);
        costPage_->refresh();
    }
}

void TfrmCommodityEdit::loadSummary()
{
    // A person who may not see the summary does not read it either.
    const PriceSummary s = prices_.summary ? priceSummary(commodity_->db(), loadedKey_) : PriceSummary{};
    const std::optional<double> values[4] = {s.highest, s.lowest, s.average, s.latest};
    for (int i = 0; i < 4; ++i)
        summaryEdits_[i]->setText(values[i] ? QLocale(QLocale::English).toString(*values[i], 'f', 4) : QString());
}

QString TfrmCommodityEdit::summaryText(int index) const
{
    return index >= 0 && index < 4 ? summaryEdits_[index]->text() : QString();
}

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
    costPage_->setReadOnly(readOnly);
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
        session().ModuleCode = 1;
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

void TfrmCommodityEdit::prepareSave()
{
    // The cost sheet is stored with figures that follow the material lines as saved: a line
    // changed without "计算价格" never leaves a stale price.
    ensureCostRow(*costs_, loadedKey_);
    recalculateCost(*costs_, *goods_, true);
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
    const QSize box = session().PictureWidth > 0 && session().PictureHeight > 0 ? QSize(session().PictureWidth, session().PictureHeight) : QSize(600, 400);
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

void TfrmCommodityEdit::addMaterial()
{
    if (!commandAllowed())
        return;
    costPage_->materialsGrid()->commitEdit();
    appendLinked(goods_, {{QStringLiteral("bianhao"), QStringLiteral("bianhao")}});
    goods_->post();
}

void TfrmCommodityEdit::deleteMaterial()
{
    if (!commandAllowed() || goods_->isEmpty())
        return;
    costPage_->materialsGrid()->cancelEdit();
    goods_->remove();
}

void TfrmCommodityEdit::pickMaterial()
{
    if (goods_->isEmpty() || !commandAllowed())
        return;
    // The chosen material's code, name, Chinese unit and unit price go into the current line,
    // which recomputes its amount.
    QPointer<Dataset> goods(goods_);
    const QString code = loadedKey_;
    auto target = std::make_shared<forms::FunctionPickTarget>(
        [goods, code](const forms::PickRow &row, QString *) {
            if (!goods || goods->isEmpty())
                return false;
            goods->setValue(QStringLiteral("dm"), row.value(QStringLiteral("dm")));
            goods->setValue(QStringLiteral("item"), row.value(QStringLiteral("item")));
            goods->setValue(QStringLiteral("unit"), row.value(QStringLiteral("unit_c")));
            goods->setValue(QStringLiteral("unitprice"), row.value(QStringLiteral("unitprice")));
            goods->setValue(QStringLiteral("bianhao"), code);
            return goods->post();
        },
        [goods] { return !goods.isNull(); });
    forms::openPicker(QStringLiteral("TfrmMaterial"), this, guardedTarget(target));
}

DataSheetContext TfrmCommodityEdit::outputContext()
{
    DataSheetContext c;
    c.parent = this;
    c.code = loadedKey_;
    c.rights = rights();
    // A read-only editor writes nothing; otherwise what is shown is saved first.
    c.save = [this] { return isReadOnly() || save(); };
    c.hide = [this] { hide(); };
    c.show = [this] { show(); };
    return c;
}

} // namespace kv::commodity
