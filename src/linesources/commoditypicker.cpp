/*
 * Keeps a read-only commodity list in a single window, from which rows are exported to the lines
 * of a document. Rows enter through showRows, whether for a search, a reload of the catalogue or a
 * repeat of the last query, and it reopens the previous query if the new one fails. The list is
 * the master of the history pages, so its current row decides what they show. An export of several
 * rows processes events as it runs, and exporting_ holds off a second export or a close meanwhile.
 */
#include "linesources/commoditypicker.h"

#include "forms/gridfilter.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "linesources/commoditycard.h"
#include "linesources/commoditylines.h"
#include "linesources/commoditylocate.h"
#include "linesources/commoditysearch.h"
#include "lists/pageroutines.h"
#include "masterdata/pictures/picturebrowser.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/waitcursor.h"
#include "forms/pagegrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {

const QString kTitle = QStringLiteral("我的商品库");

// The window deletes itself on closing and the QPointer then turns null of its own accord, so the
// next instance() call builds a new one instead of using a dead pointer.
QPointer<TfrmMyCommodity> &theInstance()
{
    static QPointer<TfrmMyCommodity> p;
    return p;
}

// The last search that filled a picker, for the picker opened alone.
BoundQuery &lastQuery()
{
    static BoundQuery q;
    return q;
}

Db connectionOf(const LineTargetPtr &target)
{
    if (target && target->lines())
        return target->lines()->db();
    return dtmdlBusiness ? dtmdlBusiness->connection() : Db();
}

// A "…" button at the right edge of the cells of some columns; a click on it (or F4 in such
// a column) calls the column's command with the row.
class CellButtons : public QStyledItemDelegate {
public:
    CellButtons(QTableView *view, QHash<int, std::function<void(int)>> commands)
        : QStyledItemDelegate(view), view_(view), commands_(std::move(commands))
    {
        view->installEventFilter(this);
    }
    void setCommands(QHash<int, std::function<void(int)>> commands) { commands_ = std::move(commands); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!commands_.contains(index.column()))
            return;
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && commands_.contains(index.column())) {
            const auto *m = static_cast<QMouseEvent *>(event);
            // The hit test uses the same rectangle as paint(), so the button reacts exactly where
            // it is drawn; a click elsewhere in the cell falls through to the usual handling.
            if (buttonRect(option.rect).contains(m->position().toPoint())) {
                commands_.value(index.column())(index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == view_ && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4) {
            const QModelIndex i = view_->currentIndex();
            if (i.isValid() && commands_.contains(i.column())) {
                commands_.value(i.column())(i.row());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    static QRect buttonRect(const QRect &cell)
    {
        // A cell 100 wide from x 0 gives w = 20 and a button over x 80 to 98; one 30 wide gives w
        // = 15, so the button never takes more than half of the cell. One pixel stays free at the
        // top, right and bottom.
        const int w = std::min(20, cell.width() / 2);
        return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
    }
    QTableView *view_;
    QHash<int, std::function<void(int)>> commands_;
};

struct Column {
    const char *field, *caption;
};

// The list's columns in their order.
const Column kListColumns[] = {
    {"bianhao", "公司货号"},       {"commodity", "英文商品名称"}, {"description", "英文品名描述"},
    {"description_c", "中文商品名称"}, {"commodity_c", "中文品名描述"}, {"hscode", "商品编码"},
    {"category", "商品类别"},      {"wdate", "建档日期"},       {"khitem", "客户货号"},
    {"buyer", "客户简称"},         {"gcitem", "工厂货号"},      {"customer", "工厂简称"},
    {"salesman", "业务员"},
};

struct HistoryPage {
    const char *title, *grid, *sql;
    QList<Column> columns;
    QStringList sales; // columns shown only with 显示销售信息
};

// The history pages of the current commodity, each read by its own query.
QList<HistoryPage> historyPageList()
{
    // Built anew on each call, in the order in which buildHistory fills historySets_ and
    // historyGrids_; code that pairs them goes by index. Each query takes :bianhao, the first also
    // :category and the second :kind. The left outer join to customer keeps a price whose customer
    // has no record.
    return {
        {"以往报价价格", "dxDBGrid82",
         "select a.pricelist_id, a.cust_id, a.wdate, a.curency, a.salesman, b.description, b.gsitem as bianhao,"
         " b.unitprice, b.unit, b.khitem, b.gcitem, b.punit, c.brief as customer"
         " from price a inner join pricelst b on a.pricelist_id=b.pricelist_id"
         " left outer join customer c on c.cust_id=a.cust_id"
         " where b.gsitem=:bianhao and a.category=:category order by a.wdate desc",
         {{"bianhao", "公司货号"}, {"khitem", "客户货号"}, {"wdate", "报价日期"}, {"pricelist_id", "报价单号"},
          {"unitprice", "单价"}, {"unit", "单位"}, {"punit", "报价单位"}, {"description", "英文品名描述"},
          {"curency", "货币"}, {"customer", "客户"}, {"salesman", "业务员"}},
         {QStringLiteral("unitprice"), QStringLiteral("customer")}},
        {"以往出口合同价格", "dxDBGrid83",
         "select a.sdate, a.cntr_id, a.cust_id, a.curency, a.salesman, b.khitem, b.gcitem, b.gsitem, b.unitprice,"
         " b.quantity, b.unit, b.punit, b.description, c.brief as customer"
         " from contract a inner join cdetails b on a.cntr_id=b.cntr_id"
         " left outer join customer c on c.cust_id=a.cust_id"
         " where b.gsitem=:bianhao and a.cntr_type=:kind order by a.cust_id, a.sdate",
         {{"cntr_id", "出口合同"}, {"sdate", "合同日期"}, {"gsitem", "公司货号"}, {"khitem", "客户货号"},
          {"curency", "货币"}, {"unitprice", "单价"}, {"quantity", "数量"}, {"unit", "单位"}, {"punit", "报价单位"},
          {"description", "英文品名描述"}, {"customer", "客户"}, {"salesman", "业务员"}},
         {QStringLiteral("unitprice"), QStringLiteral("customer")}},
        {"以往出货价格", "dxDBGrid84",
         "select b.gsitem, b.id, b.punit, b.unit, a.curency, b.description, b.quantity, b.unitprice, b.amount,"
         " a.cust_id, a.invoice_id, a.shipment, a.salesman, c.brief as customer"
         " from details b inner join document a on a.invoice_id=b.invoice_id"
         " left outer join customer c on c.cust_id=a.cust_id"
         " where b.gsitem=:bianhao order by a.shipment desc",
         {{"gsitem", "公司货号"}, {"invoice_id", "外销发票"}, {"shipment", "装船日期"}, {"curency", "货币"},
          {"unitprice", "单价"}, {"punit", "报价单位"}, {"quantity", "数量"}, {"unit", "单位"}, {"amount", "金额"},
          {"description", "英文品名描述"}, {"customer", "客户"}, {"salesman", "业务员"}},
         {QStringLiteral("unitprice"), QStringLiteral("customer"), QStringLiteral("amount")}},
        {"订单数量价格表", "dxDBGrid85",
         "select qty1, qty2, unitprice from minqty where bianhao=:bianhao order by qty1",
         {{"qty1", "订单数量"}, {"qty2", "订单数量"}, {"unitprice", "单价"}},
         {}},
    };
}

QStringList fieldsOf(const QList<Column> &columns)
{
    QStringList out;
    for (const Column &c : columns)
        out << QString::fromUtf8(c.field);
    return out;
}

} // namespace

// The owner and the connection count only when the window is created; a picker already open keeps
// its parent and database and just gets the new target and rights. connectionOf reads target
// before the later move empties it.
TfrmMyCommodity *TfrmMyCommodity::instance(QWidget *owner, LineTargetPtr target, const ItemRights &catalogue)
{
    QPointer<TfrmMyCommodity> &p = theInstance();
    if (!p)
        p = new TfrmMyCommodity(owner, connectionOf(target));
    p->setTarget(std::move(target));
    p->setCatalogueRights(catalogue);
    return p;
}

TfrmMyCommodity *TfrmMyCommodity::existing() { return theInstance(); }

TfrmMyCommodity::TfrmMyCommodity(QWidget *owner, const Db &db) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmMyCommodity"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setModal(false);

    // The list: every commodity column and the partners' short names; held, never written.
    // Its rows are read as the grid scrolls, on a read connection of the dataset's own, so the
    // history pages, the exports and the rules, which query the document's connection, never
    // wait for them.
    db_ = db;
    list_ = new Dataset(db, QStringLiteral("adodtstMyCommodity"), this);
    list_->setBatch(true);
    list_->setReadOnly(true);
    for (const Column &c : kListColumns)
        list_->setFieldCaption(QString::fromUtf8(c.field), QString::fromUtf8(c.caption));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);
    exportCurrentButton_ = new QPushButton(QStringLiteral("将选定的单个产品导出"), this);
    connect(exportCurrentButton_, &QPushButton::clicked, this, &TfrmMyCommodity::exportCurrent);
    bar->addWidget(exportCurrentButton_);
    exportSelectedButton_ = command(QStringLiteral("导出所选定的商品"), "ToolButton2", &TfrmMyCommodity::exportSelected);
    bar->addWidget(exportSelectedButton_);
    bar->addWidget(command(QStringLiteral("排除一行"), "ToolButton3", &TfrmMyCommodity::excludeRow));
    bar->addWidget(command(QStringLiteral("重新提取数据"), "ToolButton4", &TfrmMyCommodity::reloadCatalogue));
    bar->addWidget(command(QStringLiteral("查看图片"), "ToolButton5", &TfrmMyCommodity::showPictures));
    standardMode_ = new QRadioButton(QStringLiteral("标准模式"), this);
    standardMode_->setObjectName(QStringLiteral("RadioButton1"));
    findMode_ = new QRadioButton(QStringLiteral("查找模式"), this);
    findMode_->setObjectName(QStringLiteral("RadioButton2"));
    standardMode_->setChecked(true);
    // The two radio buttons share a parent and so exclude each other; toggled of this one alone
    // reports both directions of the switch.
    connect(findMode_, &QRadioButton::toggled, this, &TfrmMyCommodity::setFindMode);
    bar->addWidget(standardMode_);
    bar->addWidget(findMode_);
    bar->addStretch(1);
    auto *closeButton = new QPushButton(QStringLiteral("关闭窗口"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    bar->addWidget(closeButton);

    QStringList filterFields, filterCaptions;
    for (const Column &c : kListColumns) {
        filterFields << QString::fromUtf8(c.field);
        filterCaptions << QString::fromUtf8(c.caption);
    }
    filter_ = new GridFilter(list_, filterFields, filterCaptions, this);
    filter_->setVisible(false);
    layout->addWidget(filter_);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *listPages = new QTabWidget(split);
    grid_ = new PageGrid(QStringLiteral("dxDBGrid81"), list_, listPages);
    grid_->setAccessibleCaption(QStringLiteral("商品列表"));
    listPages->addTab(grid_, QStringLiteral("商品列表"));
    history_ = new QTabWidget(split);
    history_->setObjectName(QStringLiteral("PageControl2"));
    split->addWidget(listPages);
    split->addWidget(history_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto *statusRow = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setAccessibleName(QStringLiteral("导出进度"));
    progress_->setVisible(false);
    stopButton_ = new QPushButton(QStringLiteral("停止"), this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setVisible(false);
    connect(stopButton_, &QPushButton::clicked, this, &TfrmMyCommodity::stopExport);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(progress_, 1);
    statusRow->addWidget(stopButton_);
    layout->addLayout(statusRow);

    QTableView *view = grid_->view();
    // exportCurrent works on the current record, so the clicked row has to become current first;
    // if moveTo fails, nothing is exported.
    connect(grid_, &PageGrid::rowDoubleClicked, this, [this](int row) {
        if (list_->moveTo(row))
            exportCurrent();
    });
    // The pop-up menu of the list.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("导入所选商品"), this, &TfrmMyCommodity::exportSelected)->setObjectName(QStringLiteral("N1"));
        menu.addAction(QStringLiteral("全部选定"), this, &TfrmMyCommodity::selectAll)->setObjectName(QStringLiteral("N2"));
        menu.addAction(QStringLiteral("反向选定"), this, &TfrmMyCommodity::invertSelection)->setObjectName(QStringLiteral("N3"));
        menu.exec(view->viewport()->mapToGlobal(pos));
    });

    buildHistory();
    resize(980, 640);
}

TfrmMyCommodity::~TfrmMyCommodity()
{
    // The history datasets go before their master list_; the parent's own clean-up deletes
    // children in the order they were added, which would take list_ first. Deleting an object also
    // removes it from its parent's children, so nothing is freed twice.
    qDeleteAll(historySets_);
    historySets_.clear();
    delete list_;
    list_ = nullptr;
}

QToolButton *TfrmMyCommodity::command(const QString &text, const char *name, void (TfrmMyCommodity::*slot)())
{
    auto *b = new QToolButton(this);
    b->setText(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(b, &QToolButton::clicked, this, slot);
    return b;
}

// Makes a dataset, a grid and a tab for each history page. The datasets are not opened here, as
// the list has no rows yet; showRows opens them after its first successful read.
void TfrmMyCommodity::buildHistory()
{
    const Db db = db_;
    for (const HistoryPage &page : historyPageList()) {
        auto *ds = new Dataset(db, QString::fromUtf8(page.grid), this);
        ds->setReadOnly(true);
        ds->setSql(QString::fromUtf8(page.sql));
        // Set for all pages alike, though just the first query has :category and the second :kind.
        // :bianhao is not set here, since it follows the current row of list_ through setMaster.
        ds->setParam(QStringLiteral("category"), QStringLiteral("报价"));
        ds->setParam(QStringLiteral("kind"), QStringLiteral("出口合同"));
        for (const Column &c : page.columns)
            ds->setFieldCaption(QString::fromUtf8(c.field), QString::fromUtf8(c.caption));
        ds->setMaster(list_, {QStringLiteral("bianhao")});
        auto *g = new PageGrid(QString::fromUtf8(page.grid), ds, history_);
        g->setAccessibleCaption(QString::fromUtf8(page.title));
        history_->addTab(g, QString::fromUtf8(page.title));
        historySets_ << ds;
        historyGrids_ << g;
    }
}

// The field customer falls under two rights: in the list it is the factory's short name (工厂简称) and
// needs caigou, in the history pages it is the customer (客户) and needs xiaoshou. The last page
// names no sales columns, so none of its columns is touched.
void TfrmMyCommodity::applyDisplayRights()
{
    const bool sales = hasRight(Right::xiaoshou);
    grid_->setColumnVisible(QStringLiteral("buyer"), sales);
    grid_->setColumnVisible(QStringLiteral("customer"), hasRight(Right::caigou));
    const QList<HistoryPage> pages = historyPageList();
    for (int i = 0; i < pages.size() && i < historyGrids_.size(); ++i)
        for (const QString &f : pages[i].sales)
            historyGrids_[i]->setColumnVisible(f, sales);
}

// Replaces the rows of the list, or returns false with the reason in error if the query cannot be
// opened. The old SQL and parameters are saved first, since openWith overwrites them, and are
// opened again after a failure.
bool TfrmMyCommodity::showRows(const QString &sql, const QVariantMap &params, QString *error)
{
    const QString oldSql = list_->sql();
    const QVariantMap oldParams = list_->params();
    auto openWith = [this](const QString &text, const QVariantMap &values, DbError *err) {
        list_->close();
        list_->clearFilter();
        list_->setSql(text);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            list_->setParam(it.key(), it.value());
        return list_->open(err);
    };
    DbError err;
    WaitCursor wait;
    if (!openWith(sql, params, &err)) {
        if (error)
            *error = err.message + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause);
        // Before the first fill there is no old query to go back to. An error of this second open
        // is dropped, as the caller has to learn about the first one.
        if (!oldSql.isEmpty())
            openWith(oldSql, oldParams, nullptr);
        return false;
    }
    // Recorded only after a successful open, so that a picker opened alone later does not repeat a
    // query that failed.
    lastQuery() = {sql, params};
    // Columns and buttons are set up once, at the first successful fill; a second pass would leave
    // another delegate and another event filter on the view.
    if (!columnsSet_) {
        columnsSet_ = true;
        grid_->setColumns(fieldsOf(QList<Column>(kListColumns, kListColumns + std::size(kListColumns))));
        const QList<HistoryPage> pages = historyPageList();
        for (int i = 0; i < pages.size(); ++i)
            historyGrids_[i]->setColumns(fieldsOf(pages[i].columns));
        // The item number and the description have buttons: the picture and the card.
        auto *buttons = new CellButtons(grid_->view(), {{0, [this](int r) { openPicture(r); }},
                                                         {2, [this](int r) { openCard(r); }}});
        // The keys 0 and 2 are positions in kListColumns, those of bianhao and description; moving
        // a column there means changing the keys here.
        grid_->view()->setItemDelegate(buttons);
    }
    for (Dataset *h : std::as_const(historySets_))
        if (!h->isOpen())
            h->open();
    applyDisplayRights();
    // openWith has cleared the filter and the new rows may be read only in part, so find mode
    // reads them all and applies the filter again.
    if (findMode_->isChecked()) {
        list_->fetchAll();
        filter_->apply();
    }
    // With rows still to come the exact total is not known, so the count fetched so far is given
    // as a lower bound: 200 fetched with more to read shows as 200 个以上.
    setStatus(QStringLiteral("共 %1 个商品").arg(findMode_->isChecked() || !list_->canFetchMore() ? QString::number(list_->recordCount())
                                                                                   : QStringLiteral("%1 个以上").arg(list_->fetchedCount())));
    return true;
}

void TfrmMyCommodity::setStatus(const QString &text) { status_->setText(text); }

void TfrmMyCommodity::exportCurrent()
{
    if (exporting_)
        return;
    if (!target_) {
        showMessage(this, kTitle, targetGoneText());
        return;
    }
    if (!list_->isOpen() || list_->isEmpty() || list_->recNo() < 0) {
        showMessage(this, kTitle, noSelectionText());
        return;
    }
    const ExportOutcome out = exportToCurrentLine(*target_, commodityOf(*list_));
    // An outcome with a message keeps the window open so that the user can choose again; without
    // one the window closes, which also deletes it.
    if (!out.message.isEmpty()) {
        showMessage(this, kTitle, out.message);
        return;
    }
    close();
}

void TfrmMyCommodity::exportSelected()
{
    if (exporting_)
        return;
    if (!target_) {
        showMessage(this, kTitle, targetGoneText());
        return;
    }
    // The chosen commodities are copied out before the export starts. The export processes events,
    // so the rows of the list could change meanwhile, and row numbers kept for later would then
    // point elsewhere.
    const QList<int> rows = list_->isOpen() ? grid_->selectedRows() : QList<int>{};
    QList<Commodity> chosen;
    for (int r : rows)
        chosen << commodityOf(*list_, r);
    exporting_ = true;
    // Without the reset, a stop from the last export would end this one at its first progress
    // call.
    stopRequested_ = false;
    progress_->setRange(0, int(chosen.size()));
    progress_->setValue(0);
    progress_->setVisible(!chosen.isEmpty());
    stopButton_->setVisible(!chosen.isEmpty());
    // Events are processed before stopRequested_ is read, so a click on the stop button counts at
    // this same step; returning false asks the export to end. exporting_ is already set, so a
    // second export started by one of these events returns at once.
    const ExportOutcome out = exportCommodities(*target_, chosen, [this](int done, int) {
        progress_->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents(); // the stop button
        return !stopRequested_;
    });
    progress_->setVisible(false);
    stopButton_->setVisible(false);
    exporting_ = false;
    // Lines exported before a stop are still reported: with 3 lines done and cancelled set, the
    // status says that 3 were exported and the rest stopped. With 0 lines the old status stays.
    if (out.lines > 0)
        setStatus(out.cancelled ? QStringLiteral("已导出 %1 个商品，其余的已停止导出。").arg(out.lines)
                                : QStringLiteral("已导出 %1 个商品。").arg(out.lines));
    if (!out.message.isEmpty())
        showMessage(this, kTitle, out.message);
}

void TfrmMyCommodity::selectAll() { grid_->selectAll(); }

void TfrmMyCommodity::invertSelection() { InvertSelection(*grid_); }

void TfrmMyCommodity::excludeRow()
{
    if (list_->isOpen() && !list_->isEmpty() && list_->recNo() >= 0)
        list_->remove(); // out of the list only: the list is never written
}

void TfrmMyCommodity::reloadCatalogue()
{
    // The whole catalogue within the view scope of "商品资料".
    if (const auto refusal = catalogueRightsRefusal(catalogue_)) {
        showMessage(this, kTitle, *refusal);
        return;
    }
    // If showRows succeeds, this query takes the place of the last search, also for a picker
    // opened alone later.
    const auto b = wholeCatalogue(catalogue_.viewScope, db_.kind());
    QString error;
    if (!b.query) {
        showMessage(this, kTitle, b.error);
        return;
    }
    if (!showRows(b.query->sql, b.query->params, &error))
        showMessage(this, kTitle, QStringLiteral("商品资料读取出错：") + error);
}

void TfrmMyCommodity::showPictures()
{
    // The one picture window, beside the picker (usable while the search is modal).
    pictures::TfrmPic *w = pictures::TfrmPic::instance(this);
    // The picture window may still belong to another parent. setParent without flags would turn it
    // into an embedded child, so its own flags are passed on; reparenting also hides it, which is
    // one reason why show() follows.
    if (w->parentWidget() != this)
        w->setParent(this, w->windowFlags());
    w->GetPicture1(pictures::catalogueSource(list_, QStringLiteral("bianhao")));
    w->show();
    w->raise();
}

void TfrmMyCommodity::openPicture(int row)
{
    // The row is made current first because the picture source is given list_ and no row number.
    if (list_->moveTo(row))
        showPictures();
}

void TfrmMyCommodity::openCard(int row)
{
    if (list_->moveTo(row))
        TfrmCommdata::showCard(this, db_, list_->str(QStringLiteral("bianhao")));
}

void TfrmMyCommodity::setFindMode(bool on)
{
    if (findMode_->isChecked() != on)
        findMode_->setChecked(on);
    filter_->setVisible(on);
    // The list reads its rows as the grid scrolls, so a filter set on it now could miss those not
    // yet fetched. Leaving find mode clears the filter, and the whole list shows again.
    if (on) {
        WaitCursor wait;
        list_->fetchAll();
    } else {
        filter_->clear();
    }
    grid_->setStatisticsMode(on);
}

QLineEdit *TfrmMyCommodity::filterEdit() const { return filter_->textEdit(); }

void TfrmMyCommodity::closeEvent(QCloseEvent *event)
{
    // A close during an export only asks it to stop, because exportSelected is still running on
    // this object and closing would delete it. The window stays open and has to be closed again
    // once the export has ended.
    if (exporting_) {
        stopRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- opening ---------------------------------------------------------------------------------

void openCommoditySearch(QWidget *parent, LineTargetPtr target)
{
    // exec() returns when the user is done. A picker created by the search is a child of dlg, so
    // it is destroyed with dlg at the end of this function.
    TfrmCommodityLocate dlg(std::move(target), parent);
    dlg.exec();
}

void openCommodityPicker(QWidget *parent, LineTargetPtr target)
{
    const Db db = connectionOf(target);
    const ItemRights catalogue = permitFor(db, QStringLiteral("商品资料"));
    TfrmMyCommodity *p = TfrmMyCommodity::instance(parent, std::move(target), catalogue);
    // After a refusal, a failed repeat or when there was no earlier search, the picker still
    // opens; the refusal just keeps the last query from being run.
    if (const auto refusal = catalogueRightsRefusal(catalogue)) {
        showMessage(parent, kTitle, *refusal);
    } else if (!lastQuery().sql.isEmpty()) {
        QString error;
        if (!p->showRows(lastQuery().sql, lastQuery().params, &error))
            showMessage(parent, kTitle, error);
    }
    // exec() runs the window modally although the constructor set it non-modal. As
    // WA_DeleteOnClose is set, QDialog deletes the window before exec() returns, so p must not be
    // used after this line.
    p->exec();
}

} // namespace kv::linesources

#include "moc_commoditypicker.cpp"
