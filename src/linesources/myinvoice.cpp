#include "linesources/myinvoice.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/rights.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "forms/waitcursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {

const QString kTitle = QStringLiteral("我的外销发票");

// The line grid's columns: field and title; the tick first.
const QList<QPair<const char *, const char *>> kLineColumns = {
    {"update_new", "选定"}, {"gsitem", "公司货号"}, {"客户货号", "客户货号"}, {"quantity", "发票数量"},
    {"commodity", "英文商品名称"}, {"description_c", "中文商品名称"},
};
constexpr int kTick = 0;

const QList<QPair<const char *, const char *>> kInvoiceColumns = {
    {"invoice_id", "外销发票"}, {"invoicedate", "发票日期"}, {"cust_id", "客户编号"}, {"cntr_id", "出口合同"},
    {"shipment", "装运日期"},   {"depart", "部门"},         {"salesman", "业务员"},
};

} // namespace

TfrmMyInvoice::TfrmMyInvoice(const Db &db, LineTargetPtr target, QWidget *parent) : QDialog(parent), db_(db), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmMyInvoice"));
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(900, 560);
    // The person's view of the shipping documents (a failed read shows none).
    viewScope_ = permitFor(db_, QStringLiteral("单证处理")).viewScope;
    invoices_ = new Dataset(db_, QStringLiteral("TfrmMyInvoice.invoices"), this);
    invoices_->setReadOnly(true);
    for (const char *f : {"invoicedate", "shipment"})
        invoices_->setFieldFormat(QString::fromLatin1(f), QStringLiteral("yyyy-MM-dd"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("外销发票"), this);
    searchEdit_ = new QLineEdit(this);
    searchEdit_->setObjectName(QStringLiteral("Edit1"));
    searchEdit_->setAccessibleName(QStringLiteral("外销发票"));
    label->setBuddy(searchEdit_);
    connect(searchEdit_, &QLineEdit::returnPressed, this, &TfrmMyInvoice::searchInvoice);
    top->addWidget(label);
    top->addWidget(searchEdit_);
    auto *find = new QPushButton(QStringLiteral("查找"), this);
    connect(find, &QPushButton::clicked, this, &TfrmMyInvoice::searchInvoice);
    exportButton_ = new QPushButton(QStringLiteral("导出数据"), this);
    exportButton_->setToolTip(QStringLiteral("导出所选定的数据"));
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton *b : {find, exportButton_, quit}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    connect(exportButton_, &QPushButton::clicked, this, &TfrmMyInvoice::exportLines);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    monthButton_ = new QRadioButton(QStringLiteral("当月发票"), this);
    yearButton_ = new QRadioButton(QStringLiteral("当年发票"), this);
    allButton_ = new QRadioButton(QStringLiteral("全部发票"), this);
    monthButton_->setChecked(true);
    for (QRadioButton *b : {monthButton_, yearButton_, allButton_}) {
        top->addWidget(b);
        connect(b, &QRadioButton::clicked, this, &TfrmMyInvoice::loadInvoices);
    }
    top->addStretch(1);
    layout->addLayout(top);

    pages_ = new QTabWidget(this);
    invoiceGrid_ = new PageGrid(QStringLiteral("TfrmMyInvoice.dxDBGrid1"), invoices_, pages_);
    QStringList fields;
    for (const auto &[field, caption] : kInvoiceColumns) {
        fields << QString::fromUtf8(field);
        invoices_->setFieldCaption(QString::fromUtf8(field), QString::fromUtf8(caption));
    }
    invoiceGrid_->setColumns(fields);
    invoiceGrid_->model()->setEditable(false);
    invoiceGrid_->setAccessibleCaption(QStringLiteral("外销发票概况"));
    pages_->addTab(invoiceGrid_, QStringLiteral("外销发票概况"));
    lineGrid_ = new QTableWidget(this);
    lineGrid_->setObjectName(QStringLiteral("DBGridEh1"));
    lineGrid_->setAccessibleName(QStringLiteral("商品明细"));
    lineGrid_->setColumnCount(int(kLineColumns.size()));
    QStringList titles;
    for (const auto &c : kLineColumns)
        titles << QString::fromUtf8(c.second);
    lineGrid_->setHorizontalHeaderLabels(titles);
    lineGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages_->addTab(lineGrid_, QStringLiteral("商品明细"));
    layout->addWidget(pages_, 1);
    connect(lineGrid_, &QTableWidget::cellClicked, this, &TfrmMyInvoice::lineClicked);
    connect(invoiceGrid_->view(), &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            loadLines();
    });
    // Back on the lines of the invoice already listed, its ticks stay as the user left them.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1 && !filling_ && chosenNumber() != listedNumber_)
            loadLines();
    });
    loadInvoices();
}

QString TfrmMyInvoice::chosenNumber() const
{
    return invoices_->isOpen() && !invoices_->isEmpty() && invoices_->recNo() >= 0 ? invoices_->str(QStringLiteral("invoice_id")).trimmed()
                                                                                       : QString();
}

void TfrmMyInvoice::loadInvoices()
{
    InvoiceListRequest r;
    r.period = yearButton_->isChecked() ? ListPeriod::Year : allButton_->isChecked() ? ListPeriod::All : ListPeriod::Month;
    r.today = QDate::currentDate();
    r.viewScope = viewScope_;
    invoices_->setQuery(invoiceListQuery(db_.kind(), r));
    DbError err;
    WaitCursor wait;
    if (!invoices_->open(&err))
        showMessage(this, kTitle, err.message);
    loadLines();
}

void TfrmMyInvoice::searchInvoice()
{
    if (searchEdit_->text().trimmed().isEmpty()) {
        loadInvoices();
        return;
    }
    InvoiceListRequest r;
    r.search = searchEdit_->text();
    r.viewScope = viewScope_;
    invoices_->setQuery(invoiceListQuery(db_.kind(), r));
    DbError err;
    if (!invoices_->open(&err))
        showMessage(this, kTitle, err.message);
    pages_->setCurrentIndex(0);
    loadLines();
}

void TfrmMyInvoice::loadLines()
{
    const QString number = chosenNumber();
    DbError err;
    auto read = number.isEmpty() ? std::optional<ContractLines>(ContractLines{}) : readInvoiceLines(db_, number, &err);
    if (!read && !err.message.isEmpty())
        showMessage(this, kTitle, err.message);
    lines_ = read ? std::move(*read) : ContractLines{};
    listedNumber_ = number;
    showLines();
}

void TfrmMyInvoice::showLines()
{
    filling_ = true;
    lineGrid_->setRowCount(int(lines_.rows.size()));
    for (int r = 0; r < lines_.rows.size(); ++r)
        for (int c = 0; c < kLineColumns.size(); ++c) {
            auto *item = new QTableWidgetItem;
            if (c == kTick) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setCheckState(lines_.ticked.value(r) ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(lines_.value(r, QString::fromUtf8(kLineColumns.at(c).first)).toString());
            }
            lineGrid_->setItem(r, c, item);
        }
    filling_ = false;
}

void TfrmMyInvoice::lineClicked(int row, int column)
{
    if (column != kTick || row < 0 || row >= lines_.rows.size())
        return;
    lines_.ticked[row] = !lines_.ticked[row];
    showLines();
}

void TfrmMyInvoice::exportLines()
{
    if (!target_ || chosenNumber().isEmpty()) {
        showMessage(this, kTitle, QStringLiteral("请先选择外销发票。"));
        return;
    }
    ContractExportOutcome out;
    {
        WaitCursor wait;
        out = target_->kind() == LineKind::Warehouse ? exportInvoiceToSlip(db_, *target_, chosenNumber(), lines_)
                                                     : exportInvoiceLines(db_, *target_, chosenNumber(), lines_);
    }
    if (!out.message.isEmpty())
        showMessage(this, kTitle, out.message);
}

} // namespace kv::linesources

#include "moc_myinvoice.cpp"
