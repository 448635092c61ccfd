/*
 * Runs the shared dialog behind the three commodity lists. The constructor reads the reference
 * scope and the sales right once, builds the widgets round one read-only dataset and loads the
 * current month. Period clicks and searches both end in load(), which packs the window's state
 * into a ListRequest and reopens that dataset with the resulting query. An export turns the
 * selected rows into line ids and passes them to exportListLines with a callback that moves the
 * bar and lets the user stop.
 */
#include "linesources/documentlistwindow.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/logincontext.h"
#include "data/rights.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "forms/waitcursor.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {

// The search box's label: what its text is matched against.
QString searchCaption(DocumentList which)
{
    switch (which) {
    case DocumentList::Contract: return QStringLiteral("出口合同");
    case DocumentList::Shipped: return QStringLiteral("外销发票");
    case DocumentList::Quoted: break;
    }
    return QStringLiteral("报价单号");
}

QString exportCaption(DocumentList which)
{
    return which == DocumentList::Shipped ? QStringLiteral("将所选商品导出") : QStringLiteral("将选定商品导出");
}

} // namespace

// documentKind_ is read from the member, because the parameter has been moved from by then; this
// relies on target_ being declared before documentKind_ in the class. Without a target the kind is
// 0 and the window still lists, while exportSelected refuses.
DocumentListWindow::DocumentListWindow(DocumentList which, const Db &db, LineTargetPtr target, QWidget *parent)
    : QDialog(parent), which_(which), db_(db), target_(std::move(target)), documentKind_(target_ ? target_->documentKind() : 0)
{
    setObjectName(documentListPicker(which));
    setWindowTitle(documentListCaption(which));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1000, 600);
    // Only the item differs between the three lists; the kind passed is 出口合同 for each. Scope and
    // right are kept for the window's life, so the columns built once in buildControls keep
    // matching every later query.
    scope_ = CheckRefrence(db_, documentListCaption(which), QStringLiteral("出口合同"));
    salesRight_ = hasRight(Right::xiaoshou);

    list_ = new Dataset(db_, objectName() + QStringLiteral(".list"), this);
    list_->setReadOnly(true);
    for (const char *date : {"sdate", "invoiceDate", "wdate"})
        list_->setFieldFormat(QString::fromLatin1(date), QStringLiteral("yyyy-MM-dd"));
    // The order matters: the grid needs list_, the row count for opening comes from the grid, and
    // the first load reads the period from the radio buttons.
    buildControls();
    list_->setOpenRows(grid_->rowsOnScreen());
    listPeriod();
}

void DocumentListWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *searchLabel = new QLabel(searchCaption(which_), this);
    searchEdit_ = new QLineEdit(this);
    searchEdit_->setObjectName(QStringLiteral("Edit1"));
    searchEdit_->setAccessibleName(searchCaption(which_));
    searchLabel->setBuddy(searchEdit_);
    QAction *find = searchEdit_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    find->setText(QStringLiteral("查找"));
    find->setToolTip(QStringLiteral("查找"));
    connect(find, &QAction::triggered, this, &DocumentListWindow::search);
    connect(searchEdit_, &QLineEdit::returnPressed, this, &DocumentListWindow::search);
    top->addWidget(searchLabel);
    top->addWidget(searchEdit_, 1);
    monthButton_ = new QRadioButton(QStringLiteral("当月数据"), this);
    monthButton_->setObjectName(QStringLiteral("RadioButton1"));
    yearButton_ = new QRadioButton(QStringLiteral("当年数据"), this);
    yearButton_->setObjectName(QStringLiteral("RadioButton2"));
    allButton_ = new QRadioButton(QStringLiteral("全部数据"), this);
    allButton_->setObjectName(QStringLiteral("RadioButton3"));
    // Checked before the signals are connected, so this does not start a query; the constructor
    // makes the first load once the grid is ready.
    monthButton_->setChecked(true);
    for (QRadioButton *b : {monthButton_, yearButton_, allButton_}) {
        top->addWidget(b);
        // A switch from month to year fires toggled twice, off for month and on for year; acting
        // on the second alone loads the list once.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                listPeriod();
        });
    }
    layout->addLayout(top);

    grid_ = new PageGrid(objectName() + QStringLiteral(".dxDBGrid1"), list_, this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    grid_->setAccessibleCaption(windowTitle());
    grid_->model()->setEditable(false);
    grid_->setStatisticsMode(true); // the group panel
    QStringList fields;
    for (const ListColumn &c : documentListColumns(which_, documentKind_, salesRight_)) {
        fields << c.field;
        list_->setFieldCaption(c.field, c.caption);
    }
    grid_->setColumns(fields);
    QTableView *view = grid_->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(exportCaption(which_), this, &DocumentListWindow::exportSelected)->setObjectName(QStringLiteral("N1"));
        menu.exec(view->viewport()->mapToGlobal(pos));
    });
    layout->addWidget(grid_, 1);

    auto *bottom = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setAccessibleName(QStringLiteral("导出进度"));
    progress_->setVisible(false);
    stopButton_ = new QPushButton(QStringLiteral("停止"), this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setVisible(false);
    connect(stopButton_, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
    exportButton_ = new QPushButton(QStringLiteral("导出"), this);
    exportButton_->setObjectName(QStringLiteral("Button1"));
    exportButton_->setToolTip(exportCaption(which_));
    closeButton_ = new QPushButton(QStringLiteral("关闭"), this);
    closeButton_->setObjectName(QStringLiteral("Button2"));
    // Return presses an auto-default button of a dialog, so without this a search started by
    // Return would also press one of these.
    for (QPushButton *b : {stopButton_, exportButton_, closeButton_})
        b->setAutoDefault(false);
    connect(exportButton_, &QPushButton::clicked, this, &DocumentListWindow::exportSelected);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(stopButton_);
    bottom->addStretch(1);
    bottom->addWidget(exportButton_);
    bottom->addWidget(closeButton_);
    layout->addLayout(bottom);

    setTabOrder(searchEdit_, monthButton_);
    setTabOrder(monthButton_, yearButton_);
    setTabOrder(yearButton_, allButton_);
    setTabOrder(allButton_, grid_);
    setTabOrder(grid_, exportButton_);
    setTabOrder(exportButton_, closeButton_);
}

ListPeriod DocumentListWindow::period() const
{
    if (yearButton_->isChecked())
        return ListPeriod::Year;
    if (allButton_->isChecked())
        return ListPeriod::All;
    return ListPeriod::Month;
}

// Passes no search text whatever stands in the search box, so a click on a period leads from a
// search back to the period's list.
void DocumentListWindow::listPeriod() { load(QString()); }

void DocumentListWindow::search()
{
    const QString text = searchEdit_->text().trimmed();
    if (!text.isEmpty())
        load(text);
}

void DocumentListWindow::load(const QString &search)
{
    ListRequest r;
    r.list = which_;
    r.documentKind = documentKind_;
    r.period = period();
    // Read afresh for each load, so a window left open past midnight on the last day of a month
    // lists the new month at its next load.
    r.today = QDate::currentDate();
    r.search = search;
    r.scope = scope_;
    r.salesRight = salesRight_;
    list_->setQuery(documentListQuery(db_.kind(), r));
    DbError err;
    WaitCursor wait;
    if (!list_->open(&err))
        showMessage(this, windowTitle(), err.message);
}

void DocumentListWindow::exportSelected()
{
    // The callback below processes events, so a second export command from the button or the menu
    // can arrive here in mid-export; the flag turns it away.
    if (exporting_)
        return;
    const QString title = windowTitle();
    const QList<int> rows = list_->isOpen() ? grid_->selectionOrder() : QList<int>{};
    if (rows.isEmpty()) {
        showMessage(this, title, QStringLiteral("请选定要导出的商品"));
        return;
    }
    if (!target_) {
        showMessage(this, title, targetGoneText());
        return;
    }
    // Collected before the export starts: a period click handled during it can reload the list,
    // after which the row numbers would mean other lines.
    QVariantList ids;
    const int idColumn = list_->fieldIndex(QStringLiteral("id"));
    for (int r : rows)
        ids << list_->valueAt(r, idColumn);
    exporting_ = true;
    stopRequested_ = false;
    progress_->setRange(0, int(ids.size()));
    progress_->setValue(0);
    progress_->setVisible(true);
    stopButton_->setVisible(true);
    // The export runs on the interface thread, so a click on the stop button is delivered only
    // when this callback processes events. It reads the flag after that, and false asks the export
    // to stop.
    const ExportOutcome out = exportListLines(db_, *target_, which_, ids, [this](int done, int) {
        progress_->setValue(done);
        QCoreApplication::processEvents(); // the stop button
        return !stopRequested_;
    });
    progress_->setVisible(false);
    stopButton_->setVisible(false);
    exporting_ = false;
    // A message takes precedence over both closing texts. Without one, a stopped run with
    // out.lines at 3 reads "已导出 3 个商品…".
    if (!out.message.isEmpty()) {
        showMessage(this, title, out.message);
        return;
    }
    showMessage(this, title, out.cancelled ? QStringLiteral("已导出 %1 个商品，其余的已停止导出。").arg(out.lines)
                                           : QStringLiteral("数据已导出。"));
}

TfrmContractList::TfrmContractList(const Db &db, LineTargetPtr target, QWidget *parent)
    : DocumentListWindow(DocumentList::Contract, db, std::move(target), parent)
{
}

TfrmShipList::TfrmShipList(const Db &db, LineTargetPtr target, QWidget *parent)
    : DocumentListWindow(DocumentList::Shipped, db, std::move(target), parent)
{
}

TfrmCommodityList::TfrmCommodityList(const Db &db, LineTargetPtr target, QWidget *parent)
    : DocumentListWindow(DocumentList::Quoted, db, std::move(target), parent)
{
}

void openDocumentList(DocumentList which, QWidget *parent, LineTargetPtr target)
{
    // Dereferenced at once, so the caller must pass a live target.
    const Db db = target->lines()->db();
    // The unique_ptr deletes the window when exec() returns instead of leaving it to the parent;
    // Qt takes a deleted child off its parent, so it is not freed twice.
    std::unique_ptr<DocumentListWindow> window;
    switch (which) {
    case DocumentList::Contract: window = std::make_unique<TfrmContractList>(db, target, parent); break;
    case DocumentList::Shipped: window = std::make_unique<TfrmShipList>(db, target, parent); break;
    case DocumentList::Quoted: window = std::make_unique<TfrmCommodityList>(db, target, parent); break;
    }
    window->exec();
}

} // namespace kv::linesources

#include "moc_documentlistwindow.cpp"
