/*
 * Gathers the conditions of a statistic, runs its queries and shows the rows as a grid with totals
 * or as a report. Loading the page fills the choice lists from the rights. A run turns the widgets
 * into a request and the request into a pending query, then starts the runner. When the rows
 * arrive, the pending query becomes the shown one and its table is shaped; grid, footer and report
 * are built from that same table. The pending query is kept apart from the shown one, so the grid
 * keeps matching its own query while another run is under way.
 */
#include "statistics/statpanel.h"

#include "data/databusiness.h"
#include "data/session.h"
#include "forms/messages.h"
#include "lists/printentry.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "statistics/figurerun.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::dash {

// The rows of the last run as the grid shows them.
class StatModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The model reads through this pointer and owns nothing, so the table must outlive it. The
    // reset is needed even when the address is unchanged, because the panel replaces the contents
    // of the same table for a new run.
    void setTable(const StatTable *t)
    {
        beginResetModel();
        table_ = t;
        endResetModel();
    }
    // A valid parent gives 0 because a table has no child rows; before the first run there is no
    // table and the grid is empty.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() || !table_ ? 0 : int(table_->rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() || !table_ ? 0 : int(table_->columns.size()); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!table_ || !i.isValid())
            return {};
        const StatColumn &c = table_->columns[i.column()];
        // value() gives an invalid variant when a row is shorter than the columns, and statText()
        // turns that into empty text.
        if (role == Qt::DisplayRole)
            return statText(c, table_->rows[i.row()].value(i.column()));
        if (role == Qt::TextAlignmentRole && (c.format == StatColumn::Money || c.format == StatColumn::Cost))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && table_ && section < table_->columns.size())
            return table_->columns[section].caption;
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    const StatTable *table_ = nullptr;
};

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }


// Without the data module this is a default Db, so the customer list, request() and DoCalculate()
// test isValid() before they query.
Db businessDb() { return dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db(); }

QComboBox *box(QWidget *parent, const char *name, const QString &accessible, const QStringList &items = {})
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(accessible);
    b->addItems(items);
    b->setMinimumContentsLength(8);
    return b;
}

// Replaces the list and selects its first entry, so an earlier choice is lost. An empty list gets
// index -1, which makes currentText() empty.
void fillBox(QComboBox *b, const QStringList &items, bool enabled)
{
    b->clear();
    b->addItems(items);
    b->setCurrentIndex(items.isEmpty() ? -1 : 0);
    b->setEnabled(enabled);
}

QDateEdit *dateEdit(QWidget *parent, const char *name, const QString &accessible)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setAccessibleName(accessible);
    return e;
}

} // namespace

// The two builders must run before the connections below, since they create the buttons that are
// connected.
StatPanel::StatPanel(QWidget *parent) : ListPage(parent)
{
    setObjectName(QStringLiteral("pnlYwtj"));
    auto *outer = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->addTab(buildConditions(), s("统计条件"));
    pages->addTab(buildResults(), s("统计结果"));
    outer->addWidget(pages);

    run_ = new FigureRun(this);
    connect(run_, &FigureRun::finished, this, &StatPanel::finished);
    // Neither this handler nor the one for cancelling touches query_ or table_, so the rows shown
    // before the run stay in place.
    connect(run_, &FigureRun::failed, this, [this](const QString &m) {
        runEnded(s("统计出错：") + m);
        showMessage(this, s("提示"), s("统计出错：") + m);
    });
    connect(run_, &FigureRun::cancelled, this, [this] { runEnded(s("统计已取消。")); });
    connect(cancelButton, &QPushButton::clicked, run_, &FigureRun::cancel);
    connect(statButton, &QPushButton::clicked, this, &StatPanel::showStatistics);
    connect(printButton, &QPushButton::clicked, this, &StatPanel::printStatistics);
}

QWidget *StatPanel::buildConditions()
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    auto *dates = new QHBoxLayout;
    fromDate = dateEdit(page, "DateTimePicker3", s("统计起始日期"));
    toDate = dateEdit(page, "DateTimePicker4", s("统计截止日期"));
    const QDate today = QDate::currentDate();
    // The period starts as the current year up to today.
    fromDate->setDate(QDate(today.year(), 1, 1));
    toDate->setDate(today);
    dates->addWidget(new QLabel(s("我要在"), page));
    dates->addWidget(fromDate);
    dates->addWidget(new QLabel(s("到"), page));
    dates->addWidget(toDate);
    dates->addWidget(new QLabel(s("时间段内,以所选条件进行统计："), page));
    dates->addStretch(1);
    lay->addLayout(dates);

    auto *grid = new QGridLayout;
    auto *group = new QButtonGroup(page);
    // The loop below runs over the captions, so this array needs a name for each entry of
    // statKindCaptions(), in the same order.
    static const char *radios[] = {"RadioButton3", "RadioButton7", "RadioButton9", "RadioButton10", "RadioButton11", "RadioButton12", "RadioButton13"};
    const QStringList kinds = statKindCaptions();
    for (int i = 0; i < kinds.size(); ++i) {
        auto *rb = new QRadioButton(kinds[i], page);
        rb->setObjectName(QString::fromLatin1(radios[i]));
        group->addButton(rb, i + 1);
        // The place in this list gives the kind: StatKind() returns the index plus one, so the
        // order of the captions must not change alone.
        kindButtons << rb;
        grid->addWidget(rb, i, 0);
    }
    // The label goes into the given column and the widget into the next. Anchors 1, 3 and 5
    // therefore fill columns 1 to 6, and column 7 takes the spare width.
    const auto place = [&](int row, int column, const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, page);
        l->setBuddy(w);
        grid->addWidget(l, row, column);
        grid->addWidget(w, row, column + 1);
    };
    // The blank first entry stands for no restriction: paymentKind() adds no condition for empty
    // text.
    const QStringList payments = QStringList{QString()} + statPaymentKinds();
    dealDepartBox = box(page, "ComboBox1", s("成交部门"));
    dealSalesmanBox = box(page, "ComboBox2", s("成交业务员"));
    dealKindBox = box(page, "ComboBox3", s("合同类别"), statContractKinds());
    shipDepartBox = box(page, "ComboBox6", s("出运部门"));
    shipSalesmanBox = box(page, "ComboBox7", s("出运业务员"));
    profitDepartBox = box(page, "ComboBox8", s("利润部门"));
    profitSalesmanBox = box(page, "ComboBox9", s("利润业务员"));
    ledgerDepartBox = box(page, "ComboBox10", s("流水帐部门"));
    ledgerSalesmanBox = box(page, "ComboBox11", s("流水帐业务员"));
    ledgerPaymentBox = box(page, "ComboBox4", s("流水帐款项"), payments);
    customerContentBox = box(page, "ComboBox5", s("客户统计内容"), QStringList{QString()} + statCustomerChoices());
    customerBox = box(page, "DBLookupComboBox9", s("客户"));
    // The order of the modes matters, as request() takes index 1 to mean a search by form number.
    invoiceProfitModeBox = box(page, "ComboBox13", s("单票利润查询方式"), statNumberModes());
    invoiceProfitNumberEdit = new QLineEdit(page);
    invoiceProfitNumberEdit->setObjectName(QStringLiteral("Edit1"));
    invoiceProfitNumberEdit->setAccessibleName(s("单票利润号码"));
    invoiceLedgerModeBox = box(page, "ComboBox14", s("单票流水帐查询方式"), statNumberModes());
    invoiceLedgerNumberEdit = new QLineEdit(page);
    invoiceLedgerNumberEdit->setObjectName(QStringLiteral("Edit2"));
    invoiceLedgerNumberEdit->setAccessibleName(s("单票流水帐号码"));
    invoiceLedgerPaymentBox = box(page, "ComboBox12", s("单票流水帐款项"), payments);
    // The pairs stand in the order of the first four kinds, so row i holds the boxes beside the
    // radio button of that kind.
    const QList<std::pair<QComboBox *, QComboBox *>> choices{{dealDepartBox, dealSalesmanBox}, {shipDepartBox, shipSalesmanBox}, {profitDepartBox, profitSalesmanBox}, {ledgerDepartBox, ledgerSalesmanBox}};
    for (int i = 0; i < choices.size(); ++i) {
        place(i, 1, s("部门"), choices[i].first);
        place(i, 3, s("业务员"), choices[i].second);
    }
    place(0, 5, s("类别"), dealKindBox);
    place(3, 5, s("款项"), ledgerPaymentBox);
    place(4, 1, s("内容"), customerContentBox);
    place(4, 3, s("客户"), customerBox);
    place(5, 1, s("方式"), invoiceProfitModeBox);
    place(5, 3, s("号码"), invoiceProfitNumberEdit);
    place(6, 1, s("方式"), invoiceLedgerModeBox);
    place(6, 3, s("号码"), invoiceLedgerNumberEdit);
    place(6, 5, s("款项"), invoiceLedgerPaymentBox);
    grid->setColumnStretch(7, 1);
    lay->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    statButton = new QPushButton(s("统计"), page);
    statButton->setObjectName(QStringLiteral("Button1"));
    printButton = new QPushButton(s("打印"), page);
    printButton->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(statButton);
    buttons->addWidget(printButton);
    lay->addLayout(buttons);
    lay->addStretch(1);
    return page;
}

QWidget *StatPanel::buildResults()
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    lay->setSpacing(0);
    model_ = new StatModel(this);
    resultGrid = new QTableView(page);
    resultGrid->setObjectName(QStringLiteral("DBGridEh1"));
    resultGrid->setAccessibleName(s("统计结果"));
    resultGrid->setModel(model_);
    resultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultGrid->verticalHeader()->setDefaultSectionSize(22);
    // No row numbers: the footer stands under the columns.
    resultGrid->verticalHeader()->hide();
    // The footer starts with one row and no columns; showGrid() sets the columns for each result.
    footerGrid = new QTableWidget(1, 0, page);
    footerGrid->setObjectName(QStringLiteral("footer"));
    footerGrid->setAccessibleName(s("合计"));
    footerGrid->horizontalHeader()->hide();
    footerGrid->setVerticalHeader(new QHeaderView(Qt::Vertical, footerGrid));
    footerGrid->verticalHeader()->hide();
    footerGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footerGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footerGrid->setFocusPolicy(Qt::NoFocus);
    footerGrid->setFixedHeight(26);
    footerGrid->verticalHeader()->setDefaultSectionSize(24);
    // The footer follows the grid's columns and its horizontal scrolling.
    connect(resultGrid->horizontalHeader(), &QHeaderView::sectionResized, footerGrid,
            [this](int i, int, int size) { footerGrid->setColumnWidth(i, size); });
    // The footer's own scroll bar is hidden and takes its position from the grid, so that the
    // totals stay under their columns.
    connect(resultGrid->horizontalScrollBar(), &QScrollBar::valueChanged, footerGrid->horizontalScrollBar(), &QScrollBar::setValue);
    lay->addWidget(resultGrid, 1);
    lay->addWidget(footerGrid);
    auto *bar = new QHBoxLayout;
    progress = new QProgressBar(page);
    // A range of 0 to 0 makes the bar a busy indicator, as the length of a run is not known.
    progress->setRange(0, 0);
    progress->setAccessibleName(s("统计进度"));
    progress->hide();
    cancelButton = new QPushButton(s("取消"), page);
    cancelButton->hide();
    status = new QLabel(page);
    bar->addWidget(status, 1);
    bar->addWidget(progress);
    bar->addWidget(cancelButton);
    lay->addLayout(bar);
    return page;
}

// The base page takes the context first; YwtjIni() then works from rights().
void StatPanel::load(const PageContext &ctx)
{
    ListPage::load(ctx);
    YwtjIni();
}

// Refills the department, salesman and customer boxes from the rights and the database. Their
// former choices are dropped, while dates, kind and numbers stay as the user left them.
void StatPanel::YwtjIni()
{
    const Db db = businessDb();
    const Session &se = session();
    // Without a granted right the scope becomes ScopeMissing, for which statLists() has no case.
    // Its lists then do not allow a run, and DoCalculate() refuses.
    const int scope = rights().granted ? rights().viewScope : ScopeMissing;
    const Staff staff = readStaff(db, scope, se.CurrentDepart);
    // The lists are kept because they travel with each request: scoped() checks the chosen names
    // against them.
    lists_ = statLists(scope, staff.departs, staff.persons, staff.departPersons, se.CurrentUserName, se.CurrentDepart);
    for (QComboBox *b : {dealDepartBox, shipDepartBox, profitDepartBox, ledgerDepartBox})
        fillBox(b, lists_.departs, lists_.departEnabled);
    for (QComboBox *b : {dealSalesmanBox, shipSalesmanBox, profitSalesmanBox, ledgerSalesmanBox})
        fillBox(b, lists_.persons, lists_.personEnabled);
    customerBox->clear();
    // The blank entry carries no data, so request() gets an empty partner and the customer query
    // is not narrowed.
    customerBox->addItem(QString());
    // With an invalid connection or a failed query the box keeps just its blank entry. The id is
    // stored as the item's data because the visible text joins id and name.
    if (auto q = db.isValid() ? db.exec(QStringLiteral("select cust_id, customer from customer order by cust_id")) : std::nullopt)
        while (q->next())
            customerBox->addItem(q->value(0).toString() + QStringLiteral("  ") + q->value(1).toString(), q->value(0));
}

// Returns the number of the checked kind, counted from 1, or StatNone. The builder checks no
// button, so StatNone is the answer until the user picks one.
int StatPanel::StatKind() const
{
    for (int i = 0; i < kindButtons.size(); ++i)
        if (kindButtons[i]->isChecked())
            return i + 1;
    return StatNone;
}

// Reads the widgets into one value, so that building the SQL needs no access to the page. Which
// box feeds a field depends on the kind.
StatRequest StatPanel::request() const
{
    StatRequest r;
    r.kind = StatKind();
    r.from = fromDate->date();
    r.to = toDate->date();
    r.lists = lists_;
    r.scope = rights().granted ? rights().viewScope : ScopeMissing;
    // These four kinds have department and salesman boxes. For the others both texts keep their
    // initial value, and their queries do not look at them.
    static const QList<std::pair<int, std::pair<QComboBox *StatPanel::*, QComboBox *StatPanel::*>>> boxes{
        {StatDeals, {&StatPanel::dealDepartBox, &StatPanel::dealSalesmanBox}},
        {StatShipments, {&StatPanel::shipDepartBox, &StatPanel::shipSalesmanBox}},
        {StatProfit, {&StatPanel::profitDepartBox, &StatPanel::profitSalesmanBox}},
        {StatJournal, {&StatPanel::ledgerDepartBox, &StatPanel::ledgerSalesmanBox}}};
    for (const auto &[kind, pair] : boxes)
        if (kind == r.kind) {
            r.depart = (this->*pair.first)->currentText();
            r.salesman = (this->*pair.second)->currentText();
        }
    // The field has two uses: for the customer kind it holds the content choice, which may be a
    // payment view instead of a contract type.
    r.contractKind = r.kind == StatCustomer ? customerContentBox->currentText() : dealKindBox->currentText();
    r.paymentKind = r.kind == StatInvoiceJournal ? invoiceLedgerPaymentBox->currentText() : ledgerPaymentBox->currentText();
    r.partner = customerBox->currentData().toString();
    // Index 1 is the second entry of statNumberModes(), the search by form number; index 0
    // searches by invoice.
    r.byForm = (r.kind == StatInvoiceJournal ? invoiceLedgerModeBox : invoiceProfitModeBox)->currentIndex() == 1;
    r.number = (r.kind == StatInvoiceJournal ? invoiceLedgerNumberEdit : invoiceProfitNumberEdit)->text();
    const Db db = businessDb();
    // The setting is read for shipments alone, since no other kind uses it to pick a date column.
    // The query runs here, before the runner is started.
    if (db.isValid() && r.kind == StatShipments)
        r.datechoice = db.scalar(QStringLiteral("select datechoice from yuqi")).toString();
    return r;
}

report::ReportPreview *StatPanel::preview() const { return preview_; }

void StatPanel::showStatistics() { DoCalculate(false); }

void StatPanel::printStatistics()
{
    // The right is tested before the run starts, so a refused print neither queries nor changes
    // the result shown.
    if (!rights().exportRight) {
        showMessage(this, s("提示"), s("您没有打印的权限。"));
        return;
    }
    DoCalculate(true);
}

// Checks kind, rights and connection in that order and leaves pending query, progress and status
// untouched when one fails. After that it prepares the query and starts the run.
void StatPanel::DoCalculate(bool print)
{
    if (StatKind() == StatNone) {
        showMessage(this, s("提示"), s("请选择统计条件!"));
        pages->setCurrentIndex(0);
        return;
    }
    // The flag is set by statLists() for a known view scope, so this also stops a page whose lists
    // were never loaded with rights.
    if (!lists_.runs) {
        showMessage(this, s("提示"), permitRefusedText());
        return;
    }
    const Db db = businessDb();
    if (!db.isValid())
        return;
    // The query and the print wish must be stored before start(), because finished() pairs the
    // arriving rows with them. A run that was replaced must not deliver rows, or they would be
    // read with the newer query's columns.
    pending_ = statQuery(request());
    pendingPrint_ = print;
    progress->show();
    cancelButton->show();
    status->setText(s("正在统计…"));
    // Printing stays on the current tab, as its result opens in a preview.
    if (!print)
        pages->setCurrentIndex(1);
    // The results come back as a list in the order of these statements, which statTable() relies
    // on.
    run_->start(db, statQueries(pending_));
}

void StatPanel::runEnded(const QString &text)
{
    progress->hide();
    cancelButton->hide();
    status->setText(text);
}

// Takes over a completed run. query_ has to be set first, since the table is shaped by it and both
// the grid and the report read it.
void StatPanel::finished(const QList<Rows> &rows)
{
    runEnded({});
    query_ = pending_;
    table_ = statTable(query_, rows);
    showGrid();
    if (pendingPrint_)
        showReport();
}

void StatPanel::showGrid()
{
    // The grid takes the name given by the query, for example DBGridEh4 for shipments, so one
    // widget serves the different kinds.
    resultGrid->setObjectName(query_.grid);
    // The new table must be in the model before columns are hidden or measured below, since the
    // columns come from it.
    model_->setTable(&table_);
    footerGrid->setColumnCount(int(table_.columns.size()));
    for (int c = 0; c < table_.columns.size(); ++c) {
        const StatColumn &col = table_.columns[c];
        // A column without a total finds no entry and gets empty text. The footer table owns the
        // item and deletes the one it replaces.
        auto *item = new QTableWidgetItem(table_.footers.value(col.field));
        if (col.format == StatColumn::Money || col.format == StatColumn::Cost)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        footerGrid->setItem(0, c, item);
        // The state is set for hidden and visible columns alike, so that a column hidden for the
        // last kind appears again when this one needs it.
        const bool hidden = query_.hidden.contains(col.field);
        resultGrid->setColumnHidden(c, hidden);
        footerGrid->setColumnHidden(c, hidden);
        // The resize signal tells of changes, so the starting width is copied here.
        footerGrid->setColumnWidth(c, resultGrid->columnWidth(c));
    }
}

// Builds the report from the table already shaped for the grid, without querying again. If the
// template cannot be loaded or prepared, the message is shown and the previous report and preview
// stay.
void StatPanel::showReport()
{
    report::ReportEngine engine;
    QString error;
    if (!engine.loadTemplate(lists::reportFolder() + QLatin1Char('/') + query_.templateName + QStringLiteral(".xml"), &error)) {
        showMessage(this, s("提示"), error);
        return;
    }
    auto source = std::make_shared<report::MemoryDataSource>();
    QStringList fields;
    // Names and row values both follow the order of table_.columns, so they match by position.
    // Columns hidden in the grid are passed too.
    for (const StatColumn &c : table_.columns)
        fields << c.field;
    source->setFields(fields);
    for (const QVariantList &row : table_.rows)
        source->addRow(row);
    engine.bind(query_.link, source);
    // A missing average is passed as an empty string, not as 0, which would read like a real cost.
    const auto cost = [](const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(QString()); };
    engine.setVariable(QStringLiteral("avgcost"), cost(table_.avgCost));
    engine.setVariable(QStringLiteral("avgcost1"), cost(table_.avgCost1));
    engine.setVariable(QStringLiteral("d1"), fromDate->date().toString(QStringLiteral("yyyy-MM-dd")));
    engine.setVariable(QStringLiteral("d2"), toDate->date().toString(QStringLiteral("yyyy-MM-dd")));
    // This local hides the tab widget member of the same name until the function ends.
    report::PreparedReport pages;
    if (!engine.prepare(&pages, &error)) {
        showMessage(this, s("提示"), error);
        return;
    }
    report_ = pages;
    preview_ = report::ReportPreview::showPreview(pages, report::ReportPreview::Mode::Full, s("综合统计"), this);
}

// Registers how the page is made, under its title; a StatPanel is built when that function is
// called.
void installStatPanel()
{
    registerPage(QStringLiteral("综合统计"), [](QWidget *parent) { return new StatPanel(parent); });
}

} // namespace kv::dash

#include "moc_statpanel.cpp"
