#include "linesources/mycontract.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/logincontext.h"
#include "data/rights.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "forms/waitcursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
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

// The line grid's columns by position: field and title (two-row titles split at "|").
const QList<QPair<const char *, const char *>> kLineColumns = {
    {"item", "序号"},          {"update_new", "选定"},       {"order_id", "客户订单"},   {"gsitem", "公司货号"},
    {"khitem", "客户货号"},    {"quantity", "购货合同数量"}, {"qty3", "已出货数量"},     {"qtybalance", "未出货数量"},
    {"unit", "单位"},          {"ps_id", "已关联购货合同"},  {"supplier_id", "已关联供货商"}, {"yjcgdj", "出口合同预计采购单价"},
    {"ghs_id", "其他工厂价格\n供货厂商"}, {"rmbprice", "其他工厂价格\n价格"}, {"gcprice1", "商品库默认价"},
    {"commodity", "英文商品名称"}, {"description", "英文品名描述"}, {"description_c", "中文商品名称"},
};
constexpr int kTick = 1;

const QList<QPair<const char *, const char *>> kContractColumns = {
    {"cntr_id", "合同编号"}, {"order_id", "客户总订单"}, {"cntr_type", "合同类型"}, {"sdate", "签约日期"},
    {"curency", "货币"},     {"amount", "金额"},         {"terms", "价格条款"},   {"customer", "客户名称"},
};

int recentDaysOf(const Db &db)
{
    DbError err;
    const QVariant v = db.scalar(QStringLiteral("select mrts from yuqi"), {}, &err);
    return v.isValid() ? v.toInt() : 0;
}

} // namespace

TfrmMyContract::TfrmMyContract(const Db &db, LineTargetPtr target, QWidget *parent)
    : QDialog(parent), db_(db), target_(std::move(target)), kind_(target_ ? target_->documentKind() : 0),
      spec_(contractSourceKind(kind_).value_or(ContractSourceKind{}))
{
    setObjectName(QStringLiteral("TfrmMyContract"));
    setWindowTitle(QStringLiteral("我的合同"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1000, 600);
    if (!spec_.refItem.isEmpty())
        scope_ = CheckRefrence(db_, spec_.refItem, spec_.refCategory);
    recentDays_ = recentDaysOf(db_);
    contracts_ = new Dataset(db_, QStringLiteral("TfrmMyContract.contracts"), this);
    contracts_->setReadOnly(true);
    contracts_->setFieldFormat(QStringLiteral("sdate"), QStringLiteral("yyyy-MM-dd"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto addEdit = [&](const QString &caption, const char *name, QLineEdit *&edit, void (TfrmMyContract::*run)()) {
        auto *label = new QLabel(caption, this);
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(caption);
        label->setBuddy(edit);
        connect(edit, &QLineEdit::returnPressed, this, run);
        top->addWidget(label);
        top->addWidget(edit);
    };
    addEdit(QStringLiteral("合同编号"), "Edit1", numberEdit_, &TfrmMyContract::searchContract);
    addEdit(QStringLiteral("公司货号"), "Edit2", itemEdit_, &TfrmMyContract::searchItem);
    itemEdit_->setToolTip(QStringLiteral("查找公司货号"));
    exportButton_ = new QPushButton(QStringLiteral("导出数据"), this);
    exportButton_->setToolTip(QStringLiteral("导出所选定的数据"));
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton *b : {exportButton_, quit}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    connect(exportButton_, &QPushButton::clicked, this, &TfrmMyContract::exportLines);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(top);

    auto *choices = new QHBoxLayout;
    auto *modes = new QWidget(this);
    auto *modeLayout = new QHBoxLayout(modes);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    addButton_ = new QRadioButton(QStringLiteral("添加"), modes);
    addButton_->setToolTip(QStringLiteral("以添加方式导出数据"));
    overwriteButton_ = new QRadioButton(QStringLiteral("覆盖"), modes);
    overwriteButton_->setToolTip(QStringLiteral("以覆盖方式导出数据"));
    overwriteButton_->setChecked(true);
    modeLayout->addWidget(addButton_);
    modeLayout->addWidget(overwriteButton_);
    modes->setEnabled(spec_.chooseMode);
    choices->addWidget(modes);
    auto *periods = new QWidget(this);
    auto *periodLayout = new QHBoxLayout(periods);
    periodLayout->setContentsMargins(0, 0, 0, 0);
    recentButton_ = new QRadioButton(QStringLiteral("%1内合同").arg(recentDays_), periods);
    yearButton_ = new QRadioButton(QStringLiteral("当年合同"), periods);
    allButton_ = new QRadioButton(QStringLiteral("全部合同"), periods);
    recentButton_->setChecked(true);
    for (QRadioButton *b : {recentButton_, yearButton_, allButton_}) {
        periodLayout->addWidget(b);
        connect(b, &QRadioButton::clicked, this, &TfrmMyContract::loadContracts);
    }
    choices->addWidget(periods);
    allowZero_ = new QCheckBox(QStringLiteral("允许导入数量为零的商品"), this);
    connect(allowZero_, &QCheckBox::clicked, this, &TfrmMyContract::loadLines);
    choices->addWidget(allowZero_);
    auto *all = new QPushButton(QStringLiteral("全选"), this);
    auto *none = new QPushButton(QStringLiteral("全不选"), this);
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    choices->addWidget(all);
    choices->addWidget(none);
    choices->addStretch(1);
    layout->addLayout(choices);

    pages_ = new QTabWidget(this);
    contractGrid_ = new PageGrid(QStringLiteral("TfrmMyContract.dxDBGrid1"), contracts_, pages_);
    QStringList fields;
    for (const auto &[field, caption] : kContractColumns) {
        fields << QString::fromUtf8(field);
        contracts_->setFieldCaption(QString::fromUtf8(field), QString::fromUtf8(caption));
    }
    contractGrid_->setColumns(fields);
    contractGrid_->model()->setEditable(false);
    contractGrid_->setAccessibleCaption(QStringLiteral("合同概况"));
    if (!hasRight(Right::xiaoshou) || !hasRight(Right::showjhamt)) {
        contractGrid_->setColumnVisible(QStringLiteral("amount"), false);
        contractGrid_->setColumnVisible(QStringLiteral("curency"), false);
    }
    pages_->addTab(contractGrid_, QStringLiteral("合同概况"));
    lineGrid_ = new QTableWidget(this);
    lineGrid_->setObjectName(QStringLiteral("DBGridEh1"));
    lineGrid_->setAccessibleName(QStringLiteral("商品明细"));
    lineGrid_->setColumnCount(int(kLineColumns.size()));
    QStringList titles;
    for (const auto &c : kLineColumns)
        titles << QString::fromUtf8(c.second);
    titles[5] = spec_.quantityTitle.isEmpty() ? titles[5] : spec_.quantityTitle;
    if (!spec_.drawnTitle.isEmpty()) {
        titles[6] = spec_.drawnTitle;
        titles[7] = spec_.balanceTitle;
    }
    lineGrid_->setHorizontalHeaderLabels(titles);
    lineGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without the purchase flag: the factories and their prices hide.
    for (int c = 10; c <= 14; ++c)
        lineGrid_->setColumnHidden(c, !hasRight(Right::caigou) || kind_ == rules::DocKind::ProcessingContract);
    if (kind_ == rules::DocKind::PurchaseContract || kind_ == rules::DocKind::ProcessingContract) {
        lineGrid_->setColumnHidden(9, true);
        lineGrid_->setColumnHidden(10, true);
    }
    // A warehouse slip shows a purchase contract's quantities only.
    if (kind_ == 16)
        for (int c : {6, 7, 9, 10, 11, 12, 13, 14})
            lineGrid_->setColumnHidden(c, true);
    pages_->addTab(lineGrid_, QStringLiteral("商品明细"));
    layout->addWidget(pages_, 1);
    connect(lineGrid_, &QTableWidget::cellClicked, this, &TfrmMyContract::lineClicked);
    connect(contractGrid_->view(), &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid()) {
            loadLines();
            pages_->setCurrentIndex(1);
        }
    });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1 && !filling_)
            loadLines();
    });
    loadContracts();
}

QString TfrmMyContract::chosenNumber() const
{
    return contracts_->isOpen() && !contracts_->isEmpty() && contracts_->recNo() >= 0 ? contracts_->str(QStringLiteral("cntr_id")).trimmed()
                                                                                         : QString();
}

void TfrmMyContract::loadContracts()
{
    recentDays_ = recentDaysOf(db_);
    recentButton_->setText(QStringLiteral("%1内合同").arg(recentDays_));
    ContractListRequest r;
    r.documentKind = kind_;
    r.period = yearButton_->isChecked() ? QuotePeriod::ThisYear : allButton_->isChecked() ? QuotePeriod::All : QuotePeriod::RecentDays;
    r.today = QDate::currentDate();
    r.recentDays = recentDays_;
    r.scope = scope_;
    contracts_->setQuery(contractListQuery(db_.kind(), r));
    DbError err;
    WaitCursor wait;
    if (!contracts_->open(&err))
        showMessage(this, windowTitle(), err.message);
    loadLines();
}

void TfrmMyContract::searchContract()
{
    const QString text = numberEdit_->text().trimmed();
    if (text.isEmpty())
        return;
    ContractListRequest r;
    r.documentKind = kind_;
    r.search = text;
    r.scope = scope_;
    contracts_->setQuery(contractListQuery(db_.kind(), r));
    DbError err;
    if (!contracts_->open(&err))
        showMessage(this, windowTitle(), err.message);
    pages_->setCurrentIndex(0);
    loadLines();
}

void TfrmMyContract::loadLines()
{
    const QString number = chosenNumber();
    setWindowTitle(QStringLiteral("当前合同号：") + number);
    const QString supplier = kind_ == rules::DocKind::PurchaseContract && target_ && target_->header()
        ? target_->header()->str(QStringLiteral("cust_id")) : QString();
    DbError err;
    auto read = readContractLines(db_, kind_, number, supplier, &err);
    if (!read) {
        if (!err.message.isEmpty())
            showMessage(this, QStringLiteral("我的合同"), err.message);
        lines_ = {};
    } else {
        lines_ = std::move(*read);
    }
    setInitialTicks(lines_, kind_, allowZero_->isChecked());
    showLines();
}

void TfrmMyContract::showLines()
{
    filling_ = true;
    lineGrid_->setRowCount(int(lines_.rows.size()));
    for (int r = 0; r < lines_.rows.size(); ++r) {
        const bool red = !lines_.ticked.value(r) && lines_.balance(r) <= 0 && kind_ != rules::DocKind::Sample;
        for (int c = 0; c < kLineColumns.size(); ++c) {
            auto *item = new QTableWidgetItem;
            if (c == kTick) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setCheckState(lines_.ticked.value(r) ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(lines_.value(r, QString::fromUtf8(kLineColumns.at(c).first)).toString());
            }
            if (red)
                item->setForeground(Qt::red);
            lineGrid_->setItem(r, c, item);
        }
    }
    filling_ = false;
}

void TfrmMyContract::lineClicked(int row, int column)
{
    if (column != kTick || row < 0 || row >= lines_.rows.size())
        return;
    if (auto refused = tickRefusal(kind_, lines_, row)) {
        showMessage(this, QStringLiteral("我的合同"), *refused);
        return;
    }
    lines_.ticked[row] = !lines_.ticked[row];
    showLines();
}

void TfrmMyContract::tickAll(bool on)
{
    for (int r = 0; r < lines_.rows.size(); ++r)
        if (kind_ == rules::DocKind::Sample || lines_.balance(r) > 0)
            lines_.ticked[r] = on;
    showLines();
}

void TfrmMyContract::searchItem()
{
    const QString text = itemEdit_->text().trimmed();
    for (int r = 0; r < lines_.rows.size(); ++r)
        if (lines_.value(r, QStringLiteral("gsitem")).toString().trimmed().compare(text, Qt::CaseInsensitive) == 0) {
            pages_->setCurrentIndex(1);
            lineGrid_->setCurrentCell(r, 3);
            return;
        }
    showMessage(this, QStringLiteral("我的合同"),
                QStringLiteral("合同：") + chosenNumber() + QStringLiteral("没有公司货号为") + itemEdit_->text() + QStringLiteral("的商品"));
}

void TfrmMyContract::exportLines()
{
    const QString title = QStringLiteral("我的合同");
    if (!target_ || chosenNumber().isEmpty()) {
        showMessage(this, title, QStringLiteral("请先选择合同。"));
        return;
    }
    const ExportMode mode = addButton_->isChecked() ? ExportMode::Add : ExportMode::Overwrite;
    const auto ask = [this, &title](const QString &q) { return askYesNo(this, title, q); };
    ContractExportOutcome out;
    {
        WaitCursor wait;
        switch (target_->kind()) {
        case LineKind::Shipping: out = exportToShipping(db_, *target_, chosenNumber(), lines_, mode, ask); break;
        case LineKind::Sample: out = exportToSample(db_, *target_, chosenNumber(), lines_, mode, ask); break;
        case LineKind::Warehouse: out = exportToWarehouse(db_, *target_, chosenNumber(), lines_, mode); break;
        case LineKind::Contract: out = exportToContract(db_, *target_, chosenNumber(), lines_, mode, ask); break;
        default: out.message = QStringLiteral("合同明细只能导入合同、出运单据、进出仓单或样品。"); break;
        }
    }
    if (!out.message.isEmpty())
        showMessage(this, title, out.message);
}

} // namespace kv::linesources

#include "moc_mycontract.cpp"
