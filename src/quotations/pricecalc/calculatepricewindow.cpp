/*
 * Runs the modal price calculator over an editor's own header and lines, so edits made here land
 * directly in those datasets. The constructor puts the lines on hold, prepares them and builds two
 * forms, the line grid and an empty history page. Moving to another line leads through lineMoved
 * to showHistory, which reads that item's earlier prices if the history page is in front.
 * calculate checks, asks, applies the prices and writes the held lines. Every handler that moves
 * or calculates commits open editors first, and done writes what is left and releases the hold.
 */
#include "quotations/pricecalc/calculatepricewindow.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "quotations/pricecalc/heldlines.h"
#include "forms/bandedpaint.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/griddelegate.h"
#include "forms/groupmodel.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/thumbnails.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::quotations {

using forms::Control;
using forms::Measure;
using forms::Sees;

namespace {

const QString kTitle = QStringLiteral("计算价格");
const QString kPhoto = QStringLiteral("photo");

// "KGS", "CM", "CBM" for every system but "英制", which weighs in "LBS" and measures in "IN"
// and "CUFT".
std::optional<forms::MeasureCaptions> calculatorUnits(const QString &metric)
{
    // A value is returned in both cases; an empty or unknown metric falls to the second set of
    // units.
    if (metric.trimmed() == QStringLiteral("英制"))
        return forms::MeasureCaptions{QStringLiteral("LBS"), QStringLiteral("IN"), QStringLiteral("CUFT")};
    return forms::MeasureCaptions{QStringLiteral("KGS"), QStringLiteral("CM"), QStringLiteral("CBM")};
}

} // namespace

// One history tab: its rows (read for the item shown), grouped and fully expanded.
struct TfrmCalculatePrice::HistoryTab {
    CalculatorHistoryTab spec;
    Dataset *rows = nullptr;
    DatasetModel *model = nullptr;
    GroupModel *groups = nullptr;
    QTreeView *view = nullptr;
    lists::ThumbnailDelegate *thumbs = nullptr; // the item's picture on each row (shipments)
    QString readFor;        // the item whose rows it holds
    // Set by the first successful read, whether or not a layout was stored. saveLayouts goes by
    // it, so a tab never read does not overwrite its stored layout.
    bool layoutRestored = false;
};

// Blocks until the dialog closes. The result is true once a calculation was written, even if every
// ticked line was skipped; edits made without calculating do not count.
bool TfrmCalculatePrice::run(QWidget *parent, const CalculatorRequest &request)
{
    TfrmCalculatePrice dialog(parent, request);
    dialog.exec();
    return dialog.updated_;
}

TfrmCalculatePrice::TfrmCalculatePrice(QWidget *parent, const CalculatorRequest &request)
    : QDialog(parent), request_(request), spec_(*request.spec), header_(request.header), lines_(request.lines)
{
    setObjectName(spec_.formName);
    setWindowTitle(kTitle);
    // The lines as the editor holds them: posts kept pending while the window is open, the
    // catalogue look-ups of their rules waiting.
    held_ = std::make_unique<HeldLines>(*lines_, HeldLines::CatalogueWaits);
    // Comes after the lines are put on hold, so the ticks and trims it sets are already covered by
    // that hold.
    prepareCalculatorLines(*lines_);

    auto *v = new QVBoxLayout(this);
    v->addWidget(buildFields());
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildLinesPage(), spec_.linesPage);
    // The histories are made when their page is first shown: the window opens on the lines.
    historyPage_ = new QWidget(this);
    auto *historyLayout = new QVBoxLayout(historyPage_);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    // Becomes page 1, the index that showHistory tests; a page added before it would shift that
    // number.
    pages_->addTab(historyPage_, QStringLiteral("以往价格情况"));
    v->addWidget(pages_, 1);
    auto *buttons = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("上一个"), this);
    previous_->setObjectName(QStringLiteral("SpeedButton1"));
    next_ = new QPushButton(QStringLiteral("下一个"), this);
    next_->setObjectName(QStringLiteral("SpeedButton2"));
    calculate_ = new QPushButton(QStringLiteral("计算"), this);
    calculate_->setObjectName(QStringLiteral("Button1"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addStretch();
    buttons->addWidget(calculate_);
    buttons->addWidget(close);
    // In a QDialog push buttons are auto-default, so Enter in a field could press one of them.
    for (QPushButton *b : {previous_, next_, calculate_, close})
        b->setAutoDefault(false);
    v->addLayout(buttons);
    connect(previous_, &QPushButton::clicked, this, &TfrmCalculatePrice::previousLine);
    connect(next_, &QPushButton::clicked, this, &TfrmCalculatePrice::nextLine);
    connect(calculate_, &QPushButton::clicked, this, [this] { calculate(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(lines_.data(), &Dataset::currentChanged, this, [this](int) { lineMoved(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int) { showHistory(); });
    connect(grid_->view(), &QTableView::clicked, this, [this] { showHistory(); });

    // The rights of the request become one set of flags, applied alike to both forms and the grid:
    // without Purchase, for example, the fields marked seenWith Purchase are affected in the line
    // form and the list together.
    forms::Sight held;
    if (request_.purchase)
        held |= Sees::Purchase;
    if (request_.sales)
        held |= Sees::Sales;
    headerForm_->applySight(held);
    lineForm_->applySight(held);
    grid_->applySight(held);
    headerForm_->followMeasure(header_, QStringLiteral("metric"), calculatorUnits);
    // The line form also follows the header's metric, so weights, lengths and volumes of the lines
    // are labelled in the units of their document.
    lineForm_->followMeasure(header_, QStringLiteral("metric"), calculatorUnits);
    // The line already current sends no signal of its own, so the buttons and lineShown_ get their
    // first state by this direct call.
    lineMoved();
    resize(980, 760);
    forms::paintInBands(this); // the page frame and the list's scroll bar off the painting threads
}

// Defined here because HistoryTab is complete only in this file, and the unique_ptrs in histories_
// need the complete type to delete it.
TfrmCalculatePrice::~TfrmCalculatePrice() = default;

QWidget *TfrmCalculatePrice::buildFields()
{
    auto *host = new QWidget(this);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // takesFreight doubles as the mark of a contract, which has two fields more than a quotation:
    // quantity on the line and terms on the header.
    const bool contract = spec_.takesFreight;
    lineForm_ = new forms::Form(lines_, this);
    QList<forms::FieldSpec> line{
        {.caption = QStringLiteral("公司货号"), .field = QStringLiteral("gsitem"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("客户货号"), .field = QStringLiteral("khitem"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("英文商品名称"), .field = QStringLiteral("commodity"), .objectName = QStringLiteral("DBEdit3")},
        {.caption = QStringLiteral("中文商品名称"), .field = QStringLiteral("commodity_c"), .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("英文品名描述"), .field = QStringLiteral("description"), .span = 3, .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("每箱数量"), .field = QStringLiteral("qtyctn"), .control = Control::Number, .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("每箱毛重"), .field = QStringLiteral("grsctn"), .control = Control::Number, .objectName = QStringLiteral("DBEdit7"),
         .unit = Measure::Weight},
        {.caption = QStringLiteral("外箱尺码 长"), .field = QStringLiteral("length"), .control = Control::Number, .objectName = QStringLiteral("DBEdit8"),
         .unit = Measure::Length},
        {.caption = QStringLiteral("宽"), .field = QStringLiteral("width"), .control = Control::Number, .objectName = QStringLiteral("DBEdit9"),
         .unit = Measure::Length},
        {.caption = QStringLiteral("高"), .field = QStringLiteral("height"), .control = Control::Number, .objectName = QStringLiteral("DBEdit10"),
         .unit = Measure::Length},
        {.caption = QStringLiteral("体积"), .field = spec_.volumeField, .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit11"), .unit = Measure::Volume},
        {.caption = QStringLiteral("采购单价"), .field = QStringLiteral("gcprice"), .control = Control::Number, .objectName = QStringLiteral("DBEdit13"),
         .seenWith = Sees::Purchase},
        {.caption = QStringLiteral("成本单价"), .field = QStringLiteral("fob"), .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit14"), .seenWith = Sees::Sales},
        {.caption = QStringLiteral("费用"), .field = QStringLiteral("fee"), .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit15")},
        {.caption = QStringLiteral("利润"), .field = QStringLiteral("profit"), .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit16")},
        {.caption = QStringLiteral("海运费"), .field = QStringLiteral("freight"), .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit17"), .toolTip = QStringLiteral("折成成交货币的海运费")},
        {.caption = QStringLiteral("保险费"), .field = QStringLiteral("premium"), .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit18"), .toolTip = QStringLiteral("折成成交货币的保险费")},
        {.caption = QStringLiteral("佣金"), .field = QStringLiteral("commission"), .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit19")},
        {.caption = QStringLiteral("预估出口单价"), .field = QStringLiteral("price"), .control = Control::Number, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit20"), .toolTip = QStringLiteral("出口单价=FOB单价+海运费+保险费"), .seenWith = Sees::Sales},
    };
    // Index 5 is the place after description and before qtyctn. Adding or removing a field above
    // shifts it.
    if (contract)
        line.insert(5, {.caption = QStringLiteral("数量"), .field = QStringLiteral("quantity"), .control = Control::Number,
                        .objectName = QStringLiteral("DBEdit12")});
    headerForm_ = new forms::Form(header_, this);
    QList<forms::FieldSpec> head{
        {.caption = QStringLiteral("装运港"), .field = QStringLiteral("loadport"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit21")},
        {.caption = QStringLiteral("目的港"), .field = QStringLiteral("destport"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit22")},
        {.caption = QStringLiteral("成交货币"), .field = QStringLiteral("curency"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit23")},
        {.caption = QStringLiteral("成交货币对美元汇率"), .field = QStringLiteral("usdrate1"), .control = Control::Number,
         .objectName = QStringLiteral("DBEdit24")},
        {.caption = QStringLiteral("换汇率"), .field = QStringLiteral("rate"), .control = Control::Number, .objectName = QStringLiteral("dxDBButtonEdit2"),
         .toolTip = QStringLiteral("美元对人民币的换汇率"), .seenWith = Sees::Purchase | Sees::Sales},
        {.caption = QStringLiteral("费用率 %"), .field = QStringLiteral("feerate"), .control = Control::Number, .objectName = QStringLiteral("DBEdit25")},
        {.caption = QStringLiteral("利润率 %"), .field = QStringLiteral("lrrate"), .control = Control::Number, .objectName = QStringLiteral("DBEdit26")},
        {.caption = QStringLiteral("运费计价方式"), .field = QStringLiteral("frtway"), .control = Control::Combo,
         .items = {QStringLiteral("体积"), QStringLiteral("重量")}, .objectName = QStringLiteral("DBRadioGroup1")},
        {.caption = QStringLiteral("运费率"), .field = QStringLiteral("frate"), .control = Control::Number, .objectName = QStringLiteral("DBEdit27"),
         .toolTip = QStringLiteral("以美元计价的海运费率")},
        {.caption = QStringLiteral("保险费率 %"), .field = QStringLiteral("irate"), .control = Control::Number, .objectName = QStringLiteral("DBEdit28")},
        {.caption = QStringLiteral("佣金率 %"), .field = spec_.commissionField, .control = Control::Number, .objectName = QStringLiteral("DBEdit29")},
    };
    // Index 3 puts the terms between curency and usdrate1.
    if (contract)
        head.insert(3, {.caption = QStringLiteral("价格条款"), .field = QStringLiteral("terms"), .readOnly = forms::Always,
                        .objectName = QStringLiteral("DBEdit30")});
    layout->addWidget(lineForm_->build(line, 4, host));
    layout->addWidget(headerForm_->build(head, 4, host));
    DosMove::install(host);
    return host;
}

QWidget *TfrmCalculatePrice::buildLinesPage()
{
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setAccessibleCaption(spec_.linesPage);
    // The tick column stays editable, since update_new is what decides which lines calculate
    // touches. The two prices can be changed here as well; item and gsitem cannot.
    grid_->setColumns(lines_, {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .readOnly = true},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .readOnly = true},
        {.field = QStringLiteral("gcprice"), .caption = QStringLiteral("采购单价"), .seenWith = Sees::Purchase},
        {.field = QStringLiteral("unitprice"), .caption = spec_.exportPriceCaption, .seenWith = Sees::Sales},
        {.field = QStringLiteral("update_new"), .caption = QStringLiteral("选定")},
    });
    return grid_;
}

// Works once; later calls return at the first test. showHistory and the accessors below call it
// first, so whichever comes first builds the tabs.
void TfrmCalculatePrice::buildHistoryPage()
{
    if (historyTabs_)
        return;
    historyTabs_ = new QTabWidget(historyPage_);
    historyTabs_->setObjectName(QStringLiteral("PageControl2"));
    int n = 0;
    // The order of spec_.tabs becomes both the tab index and the index in histories_. showHistory
    // looks up one by the other, so the two must be filled in step.
    for (const CalculatorHistoryTab &t : spec_.tabs) {
        auto h = std::make_unique<HistoryTab>();
        h->spec = t;
        // Each tab has a dataset of its own on the lines' connection, so reading a history does
        // not disturb the lines.
        h->rows = new Dataset(lines_->db(), QString(), this);
        h->rows->setReadOnly(true);
        h->model = new DatasetModel(h->rows, this);
        h->groups = new GroupModel(this);
        h->groups->setSourceModel(h->model);
        h->view = new QTreeView(historyTabs_);
        h->view->setObjectName(QStringLiteral("dxDBGrid%1").arg(++n));
        h->view->setModel(h->groups);
        h->view->setItemDelegate(new GridItemDelegate(h->view));
        h->view->setAccessibleName(historyKind(t.history).title);
        h->view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Rows of text, groups and lines alike, are of one height: the tree lays out thousands
        // of them without asking each; shipped lines carry a thumbnail and are measured.
        h->view->setUniformRowHeights(t.history != History::Shipment);
        QTreeView *view = h->view;
        GroupModel *groups = h->groups;
        // Connected after setModel, so the view has already reset itself when this slot runs;
        // expanding earlier would be undone by that reset.
        connect(groups, &QAbstractItemModel::modelReset, view, [view, groups] { showGroupsExpanded(view, *groups); });
        if (t.history == History::Shipment) {
            // Each shipped line shows its item's thumbnail, read as its row is painted.
            h->rows->addCalculatedField(kPhoto, FieldType::Blob);
            h->rows->setFieldCaption(kPhoto, QStringLiteral("图片"));
            lists::ThumbnailSource source;
            source.fields = {QStringLiteral("gsitem")};
            h->thumbs = new lists::ThumbnailDelegate(h->rows, source, view);
            // Group headings take up rows in the tree, so a row number there is not a row of the
            // dataset; the group model translates it.
            h->thumbs->setRowOf([groups](const QModelIndex &i) { return groups->sourceRow(i); });
        }
        historyTabs_->addTab(view, historyKind(t.history).title);
        histories_.push_back(std::move(h));
    }
    historyPage_->layout()->addWidget(historyTabs_);
    // Connected after the tabs are added. The first addTab changes the current index from -1 to 0
    // and would otherwise call showHistory before the build is finished.
    connect(historyTabs_, &QTabWidget::currentChanged, this, [this](int) { showHistory(); });
}

QTabWidget *TfrmCalculatePrice::historyTabs()
{
    buildHistoryPage();
    return historyTabs_;
}

// Builds the tabs if need be; an index outside the list gives nullptr.
QTreeView *TfrmCalculatePrice::historyView(int tab)
{
    buildHistoryPage();
    return tab >= 0 && tab < int(histories_.size()) ? histories_[size_t(tab)]->view : nullptr;
}

Dataset *TfrmCalculatePrice::historyRows(int tab)
{
    buildHistoryPage();
    return tab >= 0 && tab < int(histories_.size()) ? histories_[size_t(tab)]->rows : nullptr;
}

void TfrmCalculatePrice::lineMoved()
{
    const int row = lines_->recNo();
    const int count = lines_->recordCount();
    // With three lines, row 0 turns off only previous_ and row 2 only next_. A recNo below 0, no
    // current line, turns off both.
    previous_->setEnabled(row > 0);
    next_->setEnabled(row >= 0 && row < count - 1);
    // Work that steps over every line ("计算", the opening's tick) tells the current line
    // again when it ends: the same line is no move, and its history is not read again.
    const Dataset::RowToken at = lines_->rowToken();
    // An empty token never counts as the same line, so without a current row the code goes on and
    // the history is read for an empty item.
    if (at && at == lineShown_)
        return;
    lineShown_ = at;
    showHistory();
}

// Values still being typed sit in the editors of the grid and the two forms. Checks, moves and
// writes read the datasets, so they call this first or would work with the old values.
void TfrmCalculatePrice::commitEdits()
{
    grid_->commitEdit();
    lineForm_->binder()->commitEdits();
    headerForm_->binder()->commitEdits();
}

// Commits while the line the values were typed for is still current, and only then moves.
void TfrmCalculatePrice::previousLine()
{
    commitEdits();
    lines_->prior();
}

void TfrmCalculatePrice::nextLine()
{
    commitEdits();
    // Stops at the last line instead of stepping past it.
    if (lines_->recNo() < lines_->recordCount() - 1)
        lines_->next();
}

// Called on line moves and on changes of page or tab. It returns early while the history page is
// hidden, so stepping through lines costs no query; the rows are read when the page comes to the
// front.
void TfrmCalculatePrice::showHistory()
{
    if (!pages_ || pages_->currentIndex() != 1 || !lines_)
        return;
    buildHistoryPage();
    const int tab = historyTabs_->currentIndex();
    if (tab < 0 || tab >= int(histories_.size()))
        return;
    HistoryTab &h = *histories_[size_t(tab)];
    const QString item = lines_->isEmpty() ? QString() : lines_->str(QStringLiteral("gsitem"));
    // The rows of another item, or the same item read again: what others stored meanwhile.
    const HistoryPrices prices{.priceRight = true, .purchase = request_.purchase, .sales = true};
    // The item, the view scope and the price rights all go into the query, which is set anew on
    // each call. purchase follows the request, while sales is passed as true.
    h.rows->setQuery(historyQuery(h.spec.history, item, calculatorHistoryScope(request_.viewScope), prices));
    for (const HistoryColumn &c : historyColumns(h.spec.history, prices))
        h.rows->setFieldCaption(c.field, c.caption);
    // The groups are made once, when the rows are read and their grouping set: the grouping
    // stands apart from the rows while they are read (each regrouping would read them all and
    // lay the whole tree out again).
    h.groups->setSourceModel(nullptr);
    DbError err;
    // The result is kept and not acted on at once: the model has to be attached to the groups
    // again even after a failed read, or the tree would stay without a source.
    const bool opened = h.rows->open(&err);
    QList<int> groupColumns;
    // Outermost group first: a shipment nests description, salesman, brief. A field that the rows
    // do not have gives a negative index and its level is left out.
    for (const QString &f : h.spec.groupFields)
        if (const int c = h.rows->fieldIndex(f); c >= 0)
            groupColumns << c;
    h.groups->setGroupColumns(groupColumns);
    h.groups->setSourceModel(h.model); // regrouped and expanded (modelReset)
    if (!opened) {
        showMessage(this, kTitle, err.message);
        return;
    }
    // The picture's column is looked up after each read, as its position depends on the columns
    // the model then has. thumbs is set for shipments only, so the other tabs skip this.
    if (const int photo = h.model->columns().indexOf(kPhoto); h.thumbs && photo >= 0) {
        h.thumbs->clear();
        h.view->setItemDelegateForColumn(photo, h.thumbs);
    }
    h.readFor = item;
    // Done after the rows are read, when the header has its columns, and only once per window, so
    // a later read does not undo widths the user has changed since.
    if (!h.layoutRestored) {
        h.layoutRestored = true;
        QSettings ini(MainIniPath(), QSettings::IniFormat);
        const QByteArray state = ini.value(h.spec.layoutSection + QStringLiteral("/layout")).toByteArray();
        if (!state.isEmpty()) {
            h.view->header()->restoreState(state);
            fitFirstColumn(h.view);
        }
    }
}

// Skips tabs whose rows were never read successfully, leaving their stored layout as it was.
void TfrmCalculatePrice::saveLayouts()
{
    QSettings ini(MainIniPath(), QSettings::IniFormat);
    for (const auto &h : histories_)
        if (h->layoutRestored)
            ini.setValue(h->spec.layoutSection + QStringLiteral("/layout"), h->view->header()->saveState());
}

// Returns true only when at least one line took its price. The tests run from cheap to final:
// lines present, current line sound, something ticked, the user agrees. Up to that answer no price
// has been replaced.
bool TfrmCalculatePrice::calculate()
{
    commitEdits();
    if (lines_->isEmpty()) {
        showMessage(this, kTitle, QStringLiteral("没有商品明细，不能计算。"));
        return false;
    }
    // Tests the current line alone, ticked or not, so the user can mend the line in view. The
    // other ticked lines are tested one by one in applyCalculatedPrices and listed as skipped.
    if (const auto problem = firstProblem(calculatorInputs(*header_, *lines_, spec_))) {
        showMessage(this, kTitle, problem->message);
        forms::Form *form = problem->onHeader ? headerForm_ : lineForm_;
        // The field may have no control or a hidden one, for instance by the rights applied; then
        // only the message is shown.
        if (QWidget *w = form->control(problem->field); w && w->isVisible())
            w->setFocus();
        return false;
    }
    if (tickedLines(*lines_) == 0) {
        showMessage(this, kTitle, QStringLiteral("没有选定的商品，出口单价未更新。"));
        return false;
    }
    if (!askYesNo(this, kTitle, spec_.question))
        return false;
    const CalculatorResult result = applyCalculatedPrices(*header_, *lines_, spec_);
    // On a failed write writeHeld has already told the user, so neither result message follows and
    // updated_ is not set.
    if (!writeHeld())
        return false;
    updated_ = true;
    if (result.updated > 0)
        showMessage(this, kTitle, QStringLiteral("已更新完当前合同出口单价."));
    // May follow the message above: with five lines ticked and two failing, the first tells of the
    // update and this one names the two.
    if (!result.skipped.isEmpty())
        showMessage(this, kTitle, skippedText(result.skipped));
    return result.updated > 0;
}

// Shows the failure itself, with the general update text when the error carries none, so callers
// only need the result.
bool TfrmCalculatePrice::writeHeld()
{
    DbError err;
    if (held_->write(&err))
        return true;
    showMessage(this, kTitle, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
    return false;
}

// QDialog's accept, reject and close all end here, which makes it the one place for the last
// write. The result of writeHeld is not tested: a failure is shown, and the window still closes.
void TfrmCalculatePrice::done(int result)
{
    commitEdits();
    // Quotation lines are written when posted: what the window changed is written now (a
    // failure leaves them pending for the editor's save).
    if (held_)
        writeHeld();
    saveLayouts();
    // Ends the hold before QDialog::done lets exec return, so the editor has its lines back in
    // their normal state when run gives its answer.
    held_.reset();
    QDialog::done(result);
}

} // namespace kv::quotations
