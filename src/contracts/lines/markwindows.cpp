/*
 * Lets the user edit a contract's marks in two modal windows: the four mark texts of the current
 * line, and the contract's mark rows on four tabs with a chosen partner's default marks below
 * them. Both post into the opener's datasets and stay open while a row cannot be posted. In the
 * second window tab, grid and dataset share one index, and leibie is that index plus one. Choosing
 * a partner rereads the lower grids; takeOver() then reads that partner's rows afresh and hands
 * them to replaceContractMarks().
 */
#include "contracts/lines/markwindows.h"

#include "contracts/kinds.h"
#include "data/engine/dataset.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "masterdata/partners/markgrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// True means nothing stands in the way of closing: the set is null, has no row in edit or insert,
// or has just been posted. On a failure the user has already seen the message, so callers simply
// stop.
bool postPending(Dataset *ds, QWidget *parent, const QString &title)
{
    if (!ds || (ds->state() != DsState::Edit && ds->state() != DsState::Insert))
        return true;
    DbError err;
    if (ds->post(&err))
        return true;
    showMessage(parent, title, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
    return false;
}

} // namespace

// ---- the line's marks ---------------------------------------------------------------------------

TfrmMatou::TfrmMatou(const ContractLineOpener &opener) : QDialog(opener.editor), opener_(opener)
{
    setObjectName(QStringLiteral("TfrmMatou"));
    setWindowTitle(QStringLiteral("唛头"));
    auto *v = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // Bound to the opener's lines dataset itself, so the memos show and change the line that is
    // current there.
    form_ = new forms::Form(opener.lines, this);
    const QList<QPair<QString, QString>> tabs{{QStringLiteral("主唛"), QStringLiteral("shipmark")},
                                              {QStringLiteral("侧唛"), QStringLiteral("shipmark1")},
                                              {QStringLiteral("内盒主唛"), QStringLiteral("shipmark2")},
                                              {QStringLiteral("内盒侧唛"), QStringLiteral("shipmark3")}};
    for (int i = 0; i < tabs.size(); ++i) {
        // Each memo gets a page of its own, named by its position: shipmark is DBMemo1 and
        // shipmark3 is DBMemo4.
        QWidget *page = form_->build({{.caption = tabs[i].first, .field = tabs[i].second, .control = forms::Control::Memo,
                                       .objectName = QStringLiteral("DBMemo%1").arg(i + 1)}},
                                     1, pages_);
        pages_->addTab(page, tabs[i].first);
    }
    form_->setReadOnly(opener.readOnly());
    v->addWidget(pages_, 1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(close);
    v->addLayout(bar);
    resize(520, 360);
}

// Does nothing, without a message, when there is no line. There is no lineStored() step as in the
// row windows, because the texts are fields of the line itself and not rows that need its id.
void TfrmMatou::open(const ContractLineOpener &opener)
{
    if (!opener.lines || opener.lines->isEmpty())
        return;
    TfrmMatou window(opener);
    window.exec();
}

// The memo text must reach the dataset before the post, or the last typing would be left out. A
// failed post returns before QDialog::done(), so the window stays open with the text.
void TfrmMatou::done(int result)
{
    // The texts stay with the line, written by the opener's save.
    form_->binder()->commitEdits();
    if (!postPending(opener_.lines, this, windowTitle()))
        return;
    QDialog::done(result);
}

// ---- the contract's mark rows -------------------------------------------------------------------

TfrmCntrMark::TfrmCntrMark(const ContractLineOpener &opener) : QDialog(opener.editor), opener_(opener)
{
    setObjectName(QStringLiteral("TfrmCntrMark"));
    setWindowTitle(QStringLiteral("唛头调用"));
    const Db db = opener.contract->db();
    auto *v = new QVBoxLayout(this);

    // The contract's rows, one tab per kind.
    markPages_ = new QTabWidget(this);
    markPages_->setObjectName(QStringLiteral("PageControl1"));
    const QStringList captions = contractMarkCaptions();
    for (int k = 0; k < 4; ++k) {
        // An opener with fewer than four mark sets still gets four tabs; the missing ones are
        // built on a null set, and shownMarks() returns null for them.
        Dataset *set = k < opener.marks.size() ? opener.marks.at(k) : nullptr;
        forms::LineGrid *grid = partners::makeMarkGrid(set, k + 1, captions.at(k), markPages_);
        grid->setReadOnly(opener.readOnly());
        // Appended in tab order, so that markGrids_.at(i) is the grid on tab i; addRow(),
        // deleteRow() and markGrid() count on this.
        markGrids_ << grid;
        markPages_->addTab(grid, captions.at(k));
    }
    v->addWidget(markPages_, 3);
    auto *rowButtons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("增加一行"), this);
    add->setObjectName(QStringLiteral("btnAdd"));
    auto *remove = new QPushButton(QStringLiteral("删除一行"), this);
    remove->setObjectName(QStringLiteral("btnDelete"));
    connect(add, &QPushButton::clicked, this, &TfrmCntrMark::addRow);
    connect(remove, &QPushButton::clicked, this, &TfrmCntrMark::deleteRow);
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch(1);
    v->addLayout(rowButtons);

    // The partner box: customers, typed by number or name; it starts on the contract's buyer.
    partnerRow_ = new Dataset(db, QStringLiteral("markPartner"), this);
    partnerRow_->setBatch(true); // held in memory, never written
    // Selects a constant and no table, which yields exactly one row with the starting partner in
    // cust_id for the search box to edit.
    partnerRow_->setSql(QStringLiteral("select cast(:c as varchar(50)) as cust_id"));
    // The parameter has to be set before open(), as the row's only value comes from it.
    partnerRow_->setParam(QStringLiteral("c"), markPartnerOf(contractKindOf(opener.moduleCode), *opener.contract));
    partnerRow_->open();
    partnerForm_ = new forms::Form(partnerRow_, this);
    // The condition on fenlei limits the search to customers, while the packing window's factory
    // list takes the suppliers from the same table.
    forms::LookupSource customers{db, QStringLiteral("customer"), QStringLiteral("fenlei='客户'"), {}, QStringLiteral("cust_id"),
                                  {QStringLiteral("customer"), QStringLiteral("brief")}, QStringLiteral("唛头调用")};
    auto *partnerBar = new QHBoxLayout;
    partnerBar->addWidget(partnerForm_->build({{.caption = QStringLiteral("客户编号"), .field = QStringLiteral("cust_id"),
                                                .control = forms::Control::Search, .search = customers, .readOnly = forms::Never,
                                                .objectName = QStringLiteral("DBLookupComboBox1")}},
                                              1, this),
                          1);
    auto *take = new QPushButton(QStringLiteral("调用"), this);
    take->setObjectName(QStringLiteral("btnTakeOver"));
    take->setToolTip(QStringLiteral("用所选客户的常用唛头替换本合同的唛头"));
    connect(take, &QPushButton::clicked, this, &TfrmCntrMark::takeOver);
    partnerBar->addWidget(take);
    v->addLayout(partnerBar);

    // The chosen partner's default marks, read only: outer cartons and inner boxes.
    partnerPages_ = new QTabWidget(this);
    partnerPages_->setObjectName(QStringLiteral("PageControl2"));
    const char *const groups[2] = {"外箱唛头", "内盒唛头"};
    // Page g covers two neighbouring kinds, 2g + 1 and 2g + 2: page 0 reads leibie 1 and 2 for the
    // outer cartons, page 1 reads 3 and 4 for the inner boxes.
    for (int g = 0; g < 2; ++g) {
        Dataset *ds = new Dataset(db, QStringLiteral("partnerMarks%1").arg(g + 1), this);
        ds->setReadOnly(true);
        // The case turns leibie into the same words as contractMarkCaptions(), so the two must be
        // changed together. Its else stands for 4, the only other value the where clause lets
        // through.
        ds->setSql(QStringLiteral("select case leibie when 1 then '外箱正唛' when 2 then '外箱侧唛' when 3 then '内盒正唛' else '内盒侧唛' end as kind,"
                                  " xh, description, category from custmark where cust_id=:c and leibie in (%1, %2) order by leibie, xh")
                       .arg(2 * g + 1)
                       .arg(2 * g + 2));
        // Not opened yet, since :c has no value; showPartnerMarks() sets it and opens the set on
        // its first call.
        partnerMarks_[g] = ds;
        auto *grid = new forms::LineGrid(partnerPages_);
        grid->setObjectName(QStringLiteral("partnerMarks%1").arg(g + 1));
        grid->setColumns(ds, {{.field = QStringLiteral("kind"), .caption = QStringLiteral("唛头类别"), .width = 80, .readOnly = true},
                              {.field = QStringLiteral("xh"), .caption = QStringLiteral("行号"), .width = 50, .readOnly = true},
                              {.field = QStringLiteral("description"), .caption = QStringLiteral("文字描述"), .width = 300, .readOnly = true},
                              {.field = QStringLiteral("category"), .caption = QStringLiteral("对应数据"), .width = 120, .readOnly = true}});
        grid->setFooterVisible(false);
        grid->setReadOnly(true);
        grid->setAccessibleCaption(QString::fromUtf8(groups[g]));
        partnerGrids_ << grid;
        partnerPages_->addTab(grid, QString::fromUtf8(groups[g]));
    }
    v->addWidget(partnerPages_, 2);
    // Connected only after both partnerMarks_ sets exist, because the slot goes through them.
    // partnerRow_ was opened before the connection, so the direct call below does the first load.
    connect(partnerRow_, &Dataset::rowChanged, this, [this](int) { showPartnerMarks(); });
    showPartnerMarks();

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(close);
    v->addLayout(bar);
    // Keeps Enter, for instance in the partner box, from clicking a button such as "调用".
    for (QPushButton *b : {add, remove, take, close})
        b->setAutoDefault(false);
    resize(720, 620);
}

// Sets that are already open are not opened again, so mark rows still pending there appear as they
// were left.
void TfrmCntrMark::open(const ContractLineOpener &opener)
{
    for (Dataset *set : opener.marks)
        if (set && !set->isOpen())
            set->open();
    TfrmCntrMark window(opener);
    window.exec();
}

// Takes leibie from 1, so 3 gives the third grid. value() returns null for a number outside 1 to
// 4, where at() would not be allowed.
forms::LineGrid *TfrmCntrMark::markGrid(int leibie) const { return markGrids_.value(leibie - 1); }

forms::LineGrid *TfrmCntrMark::partnerGrid(int page) const { return partnerGrids_.value(page); }

QString TfrmCntrMark::partner() const { return partnerRow_->str(QStringLiteral("cust_id")); }

// Does from code what choosing in the box does. The row is changed first, then the box is
// refreshed to show it, and the lower grids are reloaded by a direct call instead of relying on
// rowChanged.
void TfrmCntrMark::setPartner(const QString &custId)
{
    partnerRow_->edit();
    partnerRow_->setValue(QStringLiteral("cust_id"), custId);
    partnerRow_->post();
    partnerForm_->refresh();
    showPartnerMarks();
}

// The new parameter takes effect only when the query runs again, so an open set is requeried and a
// closed one is opened. An error on one page is shown and the loop still goes on to the other.
void TfrmCntrMark::showPartnerMarks()
{
    for (Dataset *ds : partnerMarks_) {
        ds->setParam(QStringLiteral("c"), partner());
        DbError err;
        if (!(ds->isOpen() ? ds->requery(&err) : ds->open(&err)))
            showMessage(this, windowTitle(), err.message);
    }
}

// Null when the opener has no set for this tab, which addRow() and deleteRow() check before they
// use it.
Dataset *TfrmCntrMark::shownMarks() const { return opener_.marks.value(markPages_->currentIndex()); }

// The new row takes its leibie from the tab shown: on the second tab, index 1, it is 2. The
// missing set is checked first, so such a tab does nothing and the opener is not even asked.
void TfrmCntrMark::addRow()
{
    const int leibie = markPages_->currentIndex() + 1;
    Dataset *set = shownMarks();
    if (!set || !opener_.mayChange(this))
        return;
    forms::LineGrid *grid = markGrids_.at(leibie - 1);
    // Finishes the cell being typed in before the append moves the current row.
    grid->commitEdit();
    if (!partners::appendMarkRow(*set, leibie, QStringLiteral("cntr_id"), opener_.contract->str(QStringLiteral("cntr_id"))))
        showMessage(this, windowTitle(), Dataset::updateErrorText());
    grid->view()->setFocus();
}

void TfrmCntrMark::deleteRow()
{
    Dataset *set = shownMarks();
    if (!set || !opener_.mayChange(this))
        return;
    // The open editor belongs to the tab shown, so only that grid drops its text before its row
    // goes.
    markGrids_.at(markPages_->currentIndex())->cancelEdit();
    removeCurrentRow(*set, this);
}

// The contract's rows are not touched until the guard, the check for an empty partner and the
// question have all passed; each earlier way out returns false with the marks as they were.
bool TfrmCntrMark::takeOver()
{
    // Comes first so that partner() below returns a number just typed in the box, not the one
    // before it.
    partnerForm_->binder()->commitEdits();
    if (!opener_.mayChange(this))
        return false;
    const QString custId = partner();
    if (custId.isEmpty()) {
        showMessage(this, windowTitle(), QStringLiteral("请先选择客户编号。"));
        return false;
    }
    if (!askYesNo(this, windowTitle(), QStringLiteral("用客户“%1”的常用唛头替换本合同的唛头？").arg(custId)))
        return false;
    // Open editors on all four tabs are dropped, since the rows they belong to are about to be
    // removed.
    for (forms::LineGrid *g : markGrids_)
        g->cancelEdit();
    DbError err;
    const QList<PartnerMark> rows = partnerMarks(opener_.contract->db(), custId, &err);
    // The partner's rows are read before any contract row is removed, and a read error stops the
    // condition before replaceContractMarks() is called. A failed read therefore leaves the
    // contract's marks alone instead of replacing them with an empty list.
    if (err.isSet() || !replaceContractMarks(opener_.marks, opener_.contract->str(QStringLiteral("cntr_id")), rows, &err)) {
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return false;
    }
    return true;
}

// All four tabs are handled, not just the one shown, because a row may be unfinished on a hidden
// tab. The first set that fails to post shows its message and keeps the window open; sets before
// it stay posted.
void TfrmCntrMark::done(int result)
{
    // What is typed stays pending with the contract.
    for (forms::LineGrid *g : markGrids_)
        g->commitEdit();
    for (Dataset *set : opener_.marks)
        if (!postPending(set, this, windowTitle()))
            return;
    QDialog::done(result);
}

} // namespace kv::contracts

#include "moc_markwindows.cpp"
