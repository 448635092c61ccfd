/*
 * Lets the user pick a quotation or inquiry and hands it to the target document. The number
 * search, the period buttons and the refresh button all end in load(), which builds the list
 * query, reopens both datasets and returns to the first tab. The lines dataset is linked to the
 * quotations dataset as its detail, so it takes its key from the current quotation.
 * exportQuotation() passes just the number to takeOverQuotation(), which reads the quotation
 * again; the datasets here are read-only and serve for display and choice.
 */
#include "linesources/myprice.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "forms/waitcursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {

const QList<QPair<const char *, const char *>> kQuotationColumns = {
    {"pricelist_id", "报价单编号"}, {"wdate", "报价日期"}, {"expiry", "报价有效期"}, {"terms", "价格条款"},
    {"customer", "客户名称"},      {"contactor", "联系人"}, {"salesman", "业务员"},
};
const QList<QPair<const char *, const char *>> kLineColumns = {
    {"gsitem", "公司货号"},       {"khitem", "客户货号"},       {"commodity", "英文商品名称"}, {"description", "英文品名描述"},
    {"MOD", "数量"},              {"unit", "单位"},             {"unitprice", "单价"},         {"amount", "金额"},
    {"description_c", "中文商品名称"}, {"commodity_c", "中文品名描述"},
};

// Sets the captions on the dataset as a side effect and returns the field names in table order,
// which becomes the column order of the grid.
QStringList fieldsOf(Dataset *ds, const QList<QPair<const char *, const char *>> &columns)
{
    QStringList fields;
    for (const auto &[field, caption] : columns) {
        fields << QString::fromUtf8(field);
        ds->setFieldCaption(QString::fromUtf8(field), QString::fromUtf8(caption));
    }
    return fields;
}

// Gives 0 when the value cannot be read or there is no row. The recent period then covers today
// alone, because its bounds run from today less 0 days up to the start of tomorrow.
int recentDaysOf(const Db &db)
{
    DbError err;
    const QVariant v = db.scalar(QStringLiteral("select mrts from yuqi"), {}, &err);
    return v.isValid() ? v.toInt() : 0;
}

} // namespace

// The target's own kind wins over the argument, which counts only without a target. The
// initializer must ask the member target_, since the parameter has been moved from by then; this
// relies on target_ being declared before documentKind_.
TfrmMyPrice::TfrmMyPrice(const Db &db, LineTargetPtr target, int documentKind, QWidget *parent)
    : QDialog(parent), db_(db), target_(std::move(target)), documentKind_(target_ ? target_->documentKind() : documentKind)
{
    setObjectName(QStringLiteral("TfrmMyPrice"));
    setWindowTitle(quotationPickerCaption(documentKind_));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(900, 560);
    // Export contracts and the two shipping kinds have a reference pair. For other kinds scope_
    // stays unset, and quotationListQuery() adds no scope filter for them.
    if (const auto ref = quotationReference(documentKind_))
        scope_ = CheckRefrence(db_, ref->first, ref->second);
    recentDays_ = recentDaysOf(db_);

    quotations_ = new Dataset(db_, QStringLiteral("TfrmMyPrice.quotations"), this);
    quotations_->setReadOnly(true);
    quotations_->setFieldFormat(QStringLiteral("wdate"), QStringLiteral("yyyy-MM-dd"));
    lines_ = new Dataset(db_, QStringLiteral("TfrmMyPrice.lines"), this);
    lines_->setReadOnly(true);
    // Just the SQL text is used here. Its :p parameter comes from the master link below, which
    // feeds it the current quotation's pricelist_id.
    const BoundQuery linesQuery = quotationLinesQuery(QString());
    lines_->setSql(linesQuery.sql);
    lines_->setMaster(quotations_, {QStringLiteral("pricelist_id")}, {QStringLiteral("p")});

    auto *layout = new QVBoxLayout(this);
    // The search and the period.
    auto *top = new QHBoxLayout;
    auto *numberLabel = new QLabel(QStringLiteral("报价单编号"), this);
    numberEdit_ = new QLineEdit(this);
    numberEdit_->setObjectName(QStringLiteral("Edit1"));
    numberEdit_->setAccessibleName(QStringLiteral("报价单编号"));
    numberEdit_->setToolTip(QStringLiteral("输入报价单编号的一部分，按回车或单击查找按钮查找"));
    numberLabel->setBuddy(numberEdit_);
    QAction *find = numberEdit_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    find->setText(QStringLiteral("查找"));
    find->setToolTip(QStringLiteral("查找"));
    connect(find, &QAction::triggered, this, &TfrmMyPrice::searchNumber);
    connect(numberEdit_, &QLineEdit::returnPressed, this, &TfrmMyPrice::searchNumber);
    top->addWidget(numberLabel);
    top->addWidget(numberEdit_, 1);
    recentButton_ = new QRadioButton(QStringLiteral("%1内报价单").arg(recentDays_), this);
    recentButton_->setObjectName(QStringLiteral("RadioButton1"));
    yearButton_ = new QRadioButton(QStringLiteral("当年报价单"), this);
    yearButton_->setObjectName(QStringLiteral("RadioButton2"));
    allButton_ = new QRadioButton(QStringLiteral("全部报价单"), this);
    allButton_->setObjectName(QStringLiteral("RadioButton3"));
    // Checked before the signals are connected. Otherwise toggled would run Iniprice() at once,
    // and load() would use pages_ while it is still null.
    recentButton_->setChecked(true);
    for (QRadioButton *b : {recentButton_, yearButton_, allButton_}) {
        top->addWidget(b);
        // Switching periods emits toggled twice, once for the button going off and once for the
        // one going on. Reacting to the second alone loads the list once.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Iniprice();
        });
    }
    layout->addLayout(top);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    quotationGrid_ = new PageGrid(QStringLiteral("TfrmMyPrice.dxDBGrid1"), quotations_, pages_);
    quotationGrid_->setObjectName(QStringLiteral("dxDBGrid1"));
    quotationGrid_->setColumns(fieldsOf(quotations_, kQuotationColumns));
    quotationGrid_->model()->setEditable(false);
    quotationGrid_->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    quotationGrid_->setAccessibleCaption(windowTitle());
    lineGrid_ = new PageGrid(QStringLiteral("TfrmMyPrice.DBGridEh2"), lines_, pages_);
    lineGrid_->setObjectName(QStringLiteral("DBGridEh2"));
    lineGrid_->setColumns(fieldsOf(lines_, kLineColumns));
    lineGrid_->model()->setEditable(false);
    lineGrid_->setAccessibleCaption(QStringLiteral("商品明细"));
    // Without the sales right the customer and the sales prices stay hidden.
    if (!hasRight(Right::xiaoshou)) {
        quotationGrid_->setColumnVisible(QStringLiteral("customer"), false);
        lineGrid_->setColumnVisible(QStringLiteral("unitprice"), false);
        lineGrid_->setColumnVisible(QStringLiteral("amount"), false);
    }
    // The tab order matters: load() returns to index 0 for the list, and the click handlers below
    // go to index 1 for the lines.
    pages_->addTab(quotationGrid_, windowTitle());
    pages_->addTab(lineGrid_, QStringLiteral("商品明细"));
    // A click on a quotation shows its lines.
    connect(quotationGrid_->view(), &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            pages_->setCurrentIndex(1);
    });
    // Covers opening a row from the keyboard, which gives no clicked signal.
    connect(quotationGrid_->view(), &QTableView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            pages_->setCurrentIndex(1);
    });
    layout->addWidget(pages_, 1);

    auto *buttons = new QHBoxLayout;
    exportButton_ = new QPushButton(QStringLiteral("导出数据"), this);
    exportButton_->setObjectName(QStringLiteral("Button1"));
    exportButton_->setToolTip(QStringLiteral("用当前报价单的条款和全部商品替换单据的明细"));
    refreshButton_ = new QPushButton(QStringLiteral("刷新"), this);
    refreshButton_->setObjectName(QStringLiteral("Button3"));
    backButton_ = new QPushButton(QStringLiteral("返回"), this);
    backButton_->setObjectName(QStringLiteral("Button2"));
    // In a QDialog, Enter presses an auto-default button. With that turned off, Enter in the
    // number field runs the search without also starting an export.
    for (QPushButton *b : {exportButton_, refreshButton_, backButton_})
        b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(exportButton_);
    buttons->addWidget(refreshButton_);
    buttons->addWidget(backButton_);
    layout->addLayout(buttons);
    connect(exportButton_, &QPushButton::clicked, this, &TfrmMyPrice::exportQuotation);
    connect(refreshButton_, &QPushButton::clicked, this, &TfrmMyPrice::Iniprice);
    connect(backButton_, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(numberEdit_, recentButton_);
    setTabOrder(recentButton_, yearButton_);
    setTabOrder(yearButton_, allButton_);
    setTabOrder(allButton_, pages_);
    setTabOrder(pages_, exportButton_);
    setTabOrder(exportButton_, refreshButton_);
    setTabOrder(refreshButton_, backButton_);

    // Set before Iniprice() so that the first open already works with the grid's row count.
    quotations_->setOpenRows(quotationGrid_->rowsOnScreen());
    Iniprice();
}

// The recent period is the fallback when neither of the other two buttons is checked.
QuotePeriod TfrmMyPrice::period() const
{
    if (yearButton_->isChecked())
        return QuotePeriod::ThisYear;
    if (allButton_->isChecked())
        return QuotePeriod::All;
    return QuotePeriod::RecentDays;
}

// Reads the day count again, so a changed setting takes effect on a refresh or a period switch
// without reopening the window. Text in the number field stays there but is not applied to this
// list.
void TfrmMyPrice::Iniprice()
{
    recentDays_ = recentDaysOf(db_);
    recentButton_->setText(QStringLiteral("%1内报价单").arg(recentDays_));
    load(QString());
}

// Blank text leaves the present list as it is. A search replaces the period filter instead of
// narrowing it: with the current-year button checked, a matching number from an earlier year is
// still found. Clicking that checked button again emits no toggled, so the refresh button is the
// way back to the period list.
void TfrmMyPrice::searchNumber()
{
    const QString text = numberEdit_->text().trimmed();
    if (text.isEmpty())
        return;
    load(text);
}

// An empty search means the list by period. With 7 recent days and today the 10th, the list runs
// from the 3rd at 00:00 up to, but not including, the 11th at 00:00, so all of today is in.
void TfrmMyPrice::load(const QString &search)
{
    QuoteListRequest r;
    r.documentKind = documentKind_;
    r.period = period();
    r.today = QDate::currentDate();
    r.recentDays = recentDays_;
    r.search = search;
    r.scope = scope_;
    const BoundQuery q = quotationListQuery(db_.kind(), r);
    quotations_->setQuery(q);
    DbError err;
    WaitCursor wait;
    // The quotations open first because the lines take their key from the current quotation. If
    // the first open fails, the second is not tried, and err holds the failure to show.
    if (!quotations_->open(&err) || !lines_->open(&err))
        showMessage(this, windowTitle(), err.message);
    pages_->setCurrentIndex(0);
}

// The checks go from cheap to final: a target, a current row, a document still alive, then the
// target's own refusal, and last the question. takeOverQuotation() tests alive() and refusal()
// again, since the document may change while the question is on screen.
void TfrmMyPrice::exportQuotation()
{
    const QString title = windowTitle();
    if (!target_) {
        showMessage(this, title, QStringLiteral("没有打开可以导入数据的单据。"));
        return;
    }
    // A negative recNo() means there is no current row to take the number from.
    if (!quotations_->isOpen() || quotations_->isEmpty() || quotations_->recNo() < 0) {
        showMessage(this, title, QStringLiteral("请先选择%1。").arg(quotationCategory(documentKind_) + QStringLiteral("单")));
        return;
    }
    if (!target_->alive()) {
        showMessage(this, title, QStringLiteral("单据已关闭，不能导入数据。"));
        return;
    }
    if (const auto refused = target_->refusal()) {
        showMessage(this, title, *refused);
        return;
    }
    const QString number = quotations_->str(QStringLiteral("pricelist_id"));
    // Counts the lines as listed here. The import reads them afresh, so the figure in the question
    // can differ if the quotation was changed meanwhile.
    const int quoted = lines_->isOpen() ? lines_->recordCount() : 0;
    const int held = targetLineCount(*target_);
    const QString kindName = quotationCategory(documentKind_) + QStringLiteral("单");
    // The first call fills %1, which occurs twice, and %2; the next two fill %3 and %4 in turn.
    // With 3 lines held and 12 quoted, the text says that 3 are deleted and 12 take their place.
    const QString question = QStringLiteral("导入%1“%2”：单据的客户和价格条款取自该%1，现有的%3行明细将被删除，换成它的%4行商品。\n"
                                            "保存单据后才写入数据库，不保存则一切照旧。是否继续？")
                                 .arg(kindName, number)
                                 .arg(held)
                                 .arg(quoted);
    if (!askYesNo(this, title, question))
        return;
    TakeOverOutcome out;
    {
        // The block ends the wait cursor before a failure message can appear.
        WaitCursor wait;
        out = takeOverQuotation(db_, *target_, number);
    }
    // On failure the window stays open, so that the user can read the reason and choose again;
    // accept() is reached only after a completed import.
    if (!out.done) {
        showMessage(this, title, out.message);
        return;
    }
    accept();
}

} // namespace kv::linesources

#include "moc_myprice.cpp"
