/*
 * Edits the inspection data of one list row, and the pick lists behind it, through batch datasets
 * opened for a single window. A static open() passes its SQL to editPageRow, which checks the
 * row's rights, loads the row by id, runs the window and then reads the page again. The window's
 * constructor sets its title, opens its lookup datasets, builds the fields and calls finish last.
 * The "..." handlers run a maintenance window, requery the lookup dataset and reload the field, in
 * that order.
 */
#include "contracts/quality/inspectwindows.h"

#include "contracts/quality/reports.h"
#include "data/engine/dataset.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "lists/recordcommands.h"
#include "lists/rowrights.h"
#include "masterdata/phrases/phrases.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// Returns a dataset that is still closed: the caller opens it and deals with a failure. It belongs
// to `owner`, which deletes it, and its batch mode holds posted edits in memory until updateBatch.
Dataset *ownRows(const Db &db, const QString &name, const QString &sql, QObject *owner, const QVariantMap &params = {})
{
    auto *ds = new Dataset(db, name, owner);
    ds->setBatch(true);
    ds->setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        ds->setParam(it.key(), it.value());
    return ds;
}

// The page row's refusal, shown; true when the window may open.
bool mayEdit(const lists::RecordRequest &r, const QString &title)
{
    // A page that is closed or has no row offers nothing to edit, so this case returns without a
    // message.
    if (!r.list || !r.list->isOpen() || r.list->isEmpty())
        return false;
    if (const auto refusal = lists::rowEditRefusal(r.rights, r.list->str(QStringLiteral("depart")), r.list->str(QStringLiteral("salesman")))) {
        showMessage(r.parent, title, *refusal);
        return false;
    }
    return true;
}

// Opens `row` on the page row's id and runs the window; the page is read again on its row.
template <class W>
void editPageRow(const lists::RecordRequest &r, const QString &title, const QString &name, const QString &sql)
{
    if (!mayEdit(r, title))
        return;
    // Read before the window runs, because the requery at the end can leave the page on another
    // row.
    const QVariant id = r.list->value(QStringLiteral("id"));
    // Declared outside the window's block, so that the dataset outlives the window pointing at it
    // and goes when this function returns.
    QObject owner;
    Dataset *row = ownRows(r.list->db(), name, sql, &owner, {{QStringLiteral("id"), id}});
    DbError err;
    // Two failures meet here. If the query failed, the dataset is not open and err holds the text;
    // if it opened without a row, the record has gone since the page was read.
    if (!row->open(&err) || row->isEmpty()) {
        showMessage(r.parent, title, row->isOpen() ? QStringLiteral("找不到该记录，可能已被删除。") : err.message);
        return;
    }
    {
        // The page's dataset goes along as the second argument, so that a window can show facts
        // the edited table does not hold. The block ends the window before the page is read again.
        W w(row, *r.list, r.parent);
        w.exec();
    }
    // Runs however the window was closed. A failed requery skips the search for the row.
    if (r.list->requery())
        r.list->locate(QStringLiteral("id"), id);
}

} // namespace

// ---- pick lists ---------------------------------------------------------------------------------

InspectList::InspectList(const Db &db, const QString &table, const QString &caption, QWidget *parent)
    : forms::RecordDialog(db, parent)
{
    setObjectName(QStringLiteral("frm") + caption);
    setWindowTitle(caption);
    setCloseMode(CloseMode::Save, caption, caption + QStringLiteral("未能保存。是否再次保存？"));
    // A table name cannot be bound as a parameter, so it is put into the SQL text; the two
    // subclasses pass fixed names.
    rows_ = ownRows(db, table, QStringLiteral("select * from %1 order by item").arg(table), this);
    DbError err;
    // The window is built even after a failed open: fill tests isOpen and leaves the list empty.
    if (!rows_->open(&err))
        showMessage(parent, caption, err.message);
    auto *v = new QVBoxLayout(this);
    entries = new QListWidget(this);
    entries->setAccessibleName(caption);
    v->addWidget(entries);
    auto *buttons = new QHBoxLayout;
    addButton = new QPushButton(QStringLiteral("增加"), this);
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton *b : {addButton, deleteButton, close})
        buttons->addWidget(b);
    v->addLayout(buttons);
    connect(addButton, &QPushButton::clicked, this, &InspectList::addEntry);
    connect(deleteButton, &QPushButton::clicked, this, &InspectList::deleteEntry);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    fill();
}

// Copies the dataset's entries into the widget. The two are separate stores, so whatever changes
// the rows must also change the widget or call this again.
void InspectList::fill()
{
    entries->clear();
    for (int i = 0; rows_->isOpen() && i < rows_->recordCount(); ++i)
        entries->addItem(rows_->valueAt(i, rows_->fieldIndex(QStringLiteral("item"))).toString());
}

void InspectList::addEntry()
{
    bool ok = false;
    const QString entry = QInputDialog::getText(this, windowTitle(), windowTitle(), QLineEdit::Normal, {}, &ok).trimmed();
    // Cancel leaves ok false and ends here. An empty text confirmed with OK goes on and is refused
    // with a message.
    if (!ok)
        return;
    // The check runs against the widget's entries, which include those added in this window and
    // not yet written.
    QStringList present;
    for (int i = 0; i < entries->count(); ++i)
        present << entries->item(i)->text();
    if (const auto refusal = pickEntryRefusal(present, entry)) {
        showMessage(this, windowTitle(), *refusal);
        return;
    }
    // The row is posted into the batch only; it reaches the table through writeChanges.
    rows_->append();
    rows_->setValue(QStringLiteral("item"), entry);
    rows_->post();
    // The entry stands at the end for now; its place by item comes when the table is next read.
    entries->addItem(entry);
    entries->setCurrentRow(entries->count() - 1);
}

void InspectList::deleteEntry()
{
    // currentRow is -1 when no entry is current. The dataset row is found by the entry's text, so
    // the widget's index need not match the dataset's position.
    const int at = entries->currentRow();
    if (at < 0 || !rows_->locate(QStringLiteral("item"), entries->item(at)->text()))
        return;
    rows_->remove();
    // takeItem detaches the item and hands its ownership to the caller, so it has to be deleted
    // here.
    delete entries->takeItem(at);
}

bool InspectList::hasPendingChanges() const { return rows_->hasPendingChanges(); }

bool InspectList::writeChanges(QString *failed, DbError *err)
{
    *failed = windowTitle();
    return rows_->updateBatch(err);
}

void InspectList::dropChanges()
{
    // Takes back the additions and removals in memory. The widget still shows them until it is
    // filled again.
    rows_->cancelBatch();
    fill();
}

// ---- one row ----------------------------------------------------------------------------------

void RowEditWindow::finish(QWidget *fields)
{
    // The close messages are put together from windowTitle(), so the constructor must set the
    // title before it calls finish.
    setCloseMode(CloseMode::Save, windowTitle(), windowTitle() + QStringLiteral("未能保存。是否再次保存？"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(fields);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    v->addWidget(okButton, 0, Qt::AlignRight);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- a delivery batch -----------------------------------------------------------------------------

void TfrmInspect::open(const lists::RecordRequest &r)
{
    editPageRow<TfrmInspect>(r, QStringLiteral("验货管理"), QStringLiteral("adodtstInspect"), QStringLiteral("select * from cntrdelivery where id=:id"));
}

// `batch` is the row being edited; `deliveryRow` is only read, for the facts above the fields.
TfrmInspect::TfrmInspect(Dataset *batch, const Dataset &deliveryRow, QWidget *parent) : RowEditWindow(batch, parent)
{
    setObjectName(QStringLiteral("frmInspect"));
    setWindowTitle(QStringLiteral("验货管理"));
    // Both lookup datasets are set up before the form is built, because the field specifications
    // below take pointers to them. The window owns them, so they last as long as its fields.
    ways_ = ownRows(batch->db(), QStringLiteral("adodtstInspectWay"), QStringLiteral("select * from inspectway order by item"), this);
    results_ = ownRows(batch->db(), QStringLiteral("adoInspectResult"), QStringLiteral("select * from inspectresult order by item"), this);
    ways_->open();
    results_->open();
    auto *fields = new QWidget(this);
    auto *v = new QVBoxLayout(fields);
    auto *facts = new QFormLayout;
    // Each pair is a caption and the page field that fills it. They differ for the supplier, shown
    // by its short name, and for the goods, shown by their Chinese name.
    for (const auto &[caption, field] : {std::pair{"购货合同", "购货合同"}, std::pair{"供货厂商", "厂商简称"}, std::pair{"公司货号", "公司货号"},
                                         std::pair{"商品名称", "中文商品名称"}, std::pair{"交货日期", "交货日期"}}) {
        QVariant value = deliveryRow.value(QString::fromUtf8(field));
        // When the page row has no short supplier name, it is looked up in `customer` by the
        // supplier code of the same row.
        if (QString::fromUtf8(field) == QStringLiteral("厂商简称") && value.toString().trimmed().isEmpty())
            value = batch->db().scalar(QStringLiteral("select brief from customer where cust_id=:c"),
                                       {{QStringLiteral("c"), deliveryRow.str(QStringLiteral("厂商"))}});
        // A date-time value loses its time: 2024-03-05 00:00:00 is shown as 2024-03-05. Other
        // values are shown as trimmed text.
        auto *edit = new QLineEdit(value.typeId() == QMetaType::QDateTime ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                                           : value.toString().trimmed(), fields);
        // These values come from the page's row and not from the batch, so there is nothing to
        // write them to.
        edit->setReadOnly(true);
        edit->setAccessibleName(QString::fromUtf8(caption));
        facts->addRow(QString::fromUtf8(caption), edit);
    }
    v->addLayout(facts);
    using forms::Control;
    v->addWidget(form_->build({{.caption = QStringLiteral("验货方式"), .field = QStringLiteral("inspectway"), .control = Control::Lookup,
                                .list = ways_, .listKey = QStringLiteral("item"), .button = QStringLiteral("..."),
                                .onButton = [this] { editWays(); }, .toolTip = QStringLiteral("设置验货方式")},
                               {.caption = QStringLiteral("验货时间"), .field = QStringLiteral("inspectdate"), .control = Control::Date},
                               {.caption = QStringLiteral("验货结果"), .field = QStringLiteral("inspectresult"), .control = Control::Lookup,
                                .list = results_, .listKey = QStringLiteral("item"), .button = QStringLiteral("..."),
                                .onButton = [this] { editResults(); }, .toolTip = QStringLiteral("设置验货结果")}},
                              1, fields));
    finish(fields);
}

// The list window works on a dataset of its own, so ways_ does not see its changes until the
// requery. reloadLookup comes after that, or the field would be loaded from the old rows.
void TfrmInspect::editWays()
{
    TfrmInspectway w(db(), this);
    w.exec();
    ways_->requery();
    form_->reloadLookup(QStringLiteral("inspectway"));
}

// Follows the same order as editWays, on results_.
void TfrmInspect::editResults()
{
    TfrmInspectresult w(db(), this);
    w.exec();
    results_->requery();
    form_->reloadLookup(QStringLiteral("inspectresult"));
}

// ---- a shipped line ------------------------------------------------------------------------------

namespace {
// editPageRow builds its window from three arguments: row, page dataset and parent. This adapter
// drops the page dataset, which TfrmYanhuoEdit does not take.
struct YanhuoOpen : TfrmYanhuoEdit {
    YanhuoOpen(Dataset *line, const Dataset &, QWidget *parent) : TfrmYanhuoEdit(line, parent) {}
};
} // namespace

void TfrmYanhuoEdit::open(const lists::RecordRequest &r)
{
    editPageRow<YanhuoOpen>(r, QStringLiteral("验货情况"), QStringLiteral("adodtstDetails"), QStringLiteral("select * from details where id=:id"));
}

TfrmYanhuoEdit::TfrmYanhuoEdit(Dataset *line, QWidget *parent) : RowEditWindow(line, parent)
{
    setObjectName(QStringLiteral("frmYanhuoEdit"));
    setWindowTitle(QStringLiteral("验货情况"));
    // The table is divided by category; the condition limits the lookup to the inspection entries.
    states_ = ownRows(line->db(), QStringLiteral("adoYanhuoDic"), QStringLiteral("select * from samplefrom where category='验货' order by item"), this);
    states_->open();
    using forms::Control;
    finish(form_->build({{.caption = QStringLiteral("验货情况"), .field = QStringLiteral("yhzt"), .control = Control::Lookup, .list = states_,
                          .listKey = QStringLiteral("item"), .button = QStringLiteral("..."), .onButton = [this] { editStates(); }},
                         {.caption = QStringLiteral("验货说明"), .field = QStringLiteral("yhremark"), .control = Control::Memo}},
                        1, this));
}

void TfrmYanhuoEdit::editStates()
{
    // No pick target is given, unlike in TfrmClaim::pickPhrase: the picker serves here to maintain
    // the entries, and the field is chosen from the reloaded lookup.
    forms::openPicker(QStringLiteral("TfrmSampleFrom"), this, nullptr, {{QStringLiteral("sources"), int(phrases::SourceList::Inspection)}});
    states_->requery();
    form_->reloadLookup(QStringLiteral("yhzt"));
}

} // namespace kv::contracts

#include "moc_inspectwindows.cpp"
