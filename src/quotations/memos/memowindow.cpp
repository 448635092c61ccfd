/*
 * Edits one text field of a dataset's current row in a shared, modeless window, and lists the
 * earlier prices of one customer item number in a dialog. load copies the row's field into the
 * text box, on opening and again whenever the dataset signals another row or a reset. Typing flows
 * back through typed, which puts the row into edit state, and reject posts it on closing. The
 * loading_ flag keeps the two directions apart, so text set by load is not taken for typing. The
 * price dialog does all its reading in its constructor.
 */
#include "quotations/memos/memowindow.h"

#include "data/engine/dataset.h"
#include "data/pricehistory.h"
#include "forms/gridfilter.h"
#include "forms/linegrid.h"
#include "forms/messages.h"

#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

// A function-local static, made on first use. Each entry is a QPointer, so it turns null by itself
// when its window is deleted on close, and the next showFor makes a new window under the same
// name.
QHash<QString, QPointer<MemoWindow>> &openMemos()
{
    static QHash<QString, QPointer<MemoWindow>> memos;
    return memos;
}

} // namespace

MemoSpec postscriptMemo() { return {QStringLiteral("TfrmFuye"), QStringLiteral("报价单附言"), QStringLiteral("fuye")}; }
MemoSpec descriptionMemo() { return {QStringLiteral("TfrmDescription"), QStringLiteral("英文品名描述"), QStringLiteral("description")}; }

// value() inserts nothing for an unknown name, so the caller gets nullptr both for a name never
// shown and for a window since deleted.
MemoWindow *MemoWindow::instance(const QString &objectName) { return openMemos().value(objectName); }

MemoWindow *MemoWindow::showFor(QWidget *opener, Dataset *record, const MemoSpec &spec, std::function<std::optional<QString>()> refusal)
{
    QPointer<MemoWindow> &slot = openMemos()[spec.objectName];
    // A window stays tied to one record, because its signal connections are made in the
    // constructor; another record therefore needs a new window.
    if (slot && slot->record_ != record) {
        slot->close();
        slot = nullptr;
    }
    if (!slot) {
        slot = new MemoWindow(opener, record, spec, std::move(refusal));
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A reused window keeps the refusal it was made with, but load runs it again here, so the
    // read-only state is renewed at each showing.
    slot->load();
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

MemoWindow::MemoWindow(QWidget *opener, Dataset *record, const MemoSpec &spec, std::function<std::optional<QString>()> refusal)
    : QDialog(opener, Qt::Window | Qt::WindowStaysOnTopHint), record_(record), spec_(spec), refusal_(std::move(refusal))
{
    setObjectName(spec.objectName);
    setWindowTitle(spec.caption);
    setModal(false);
    auto *v = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("DBMemo1"));
    text_->setAccessibleName(spec.caption);
    v->addWidget(text_, 1);
    resize(520, 320);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { typed(); });
    if (record_) {
        connect(record_, &Dataset::currentChanged, this, [this](int) { load(); });
        connect(record_, &Dataset::rowsReset, this, [this] { load(); });
    }
}

void MemoWindow::load()
{
    loading_ = true;
    const bool has = record_ && record_->isOpen() && !record_->isEmpty();
    const QString text = has ? record_->value(spec_.field).toString() : QString();
    // Setting equal text would still reset the cursor and the undo history, so it is left alone.
    if (text_->toPlainText() != text)
        text_->setPlainText(text);
    std::optional<QString> why;
    // A value in why, even an empty one, makes the box read-only: no row gives no tooltip, a
    // refusal gives its reason.
    if (!has)
        why = QString();
    else if (refusal_)
        why = refusal_();
    text_->setReadOnly(why.has_value());
    text_->setToolTip(why.value_or(QString()));
    loading_ = false;
}

void MemoWindow::typed()
{
    if (loading_ || !record_ || record_->isEmpty() || text_->isReadOnly())
        return;
    const QString text = text_->toPlainText();
    // Equal text must not put the row into edit state, or closing would post a row nobody changed.
    if (record_->value(spec_.field).toString() == text)
        return;
    record_->edit();
    record_->setValue(spec_.field, text);
}

void MemoWindow::reject()
{
    // The row keeps what was typed; it is written with its record's save.
    if (record_ && (record_->state() == DsState::Edit || record_->state() == DsState::Insert)) {
        DbError err;
        if (!record_->post(&err)) {
            showMessage(this, spec_.caption, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
            return;
        }
    }
    QDialog::reject();
}

QString priceHistorySql()
{
    // The left join keeps prices that match no customer, with an empty customer name; id settles
    // the order within one date.
    return QStringLiteral("select c.brief as customer, a.category, a.inv_id, a.wdate, a.khitem, a.gsitem, a.unitprice, a.quantity, a.amount"
                          " from avgprice a left join customer c on c.cust_id=a.cust_id"
                          " where upper(trim(a.khitem))=:khitem order by a.wdate, a.id");
}

TfrmHisPrice::TfrmHisPrice(QWidget *parent, const Db &db, const QString &khitem) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmHisPrice"));
    setWindowTitle(QStringLiteral("以往价格"));
    auto *v = new QVBoxLayout(this);
    rows_ = new Dataset(db, QStringLiteral("adoHisPrice"), this);
    rows_->setReadOnly(true);
    DbError err;
    // The rebuild must succeed before the rows are read; err carries the reason of whichever step
    // failed down to the message at the end.
    ok_ = CalculateAvgPrice(db, &err);
    if (ok_) {
        rows_->setSql(priceHistorySql());
        // Item numbers compare without regard to case or surrounding blanks.
        rows_->setParam(QStringLiteral("khitem"), khitem.trimmed().toUpper());
        ok_ = rows_->open(&err);
    }
    const QStringList fields{QStringLiteral("customer"), QStringLiteral("category"), QStringLiteral("inv_id"), QStringLiteral("wdate"), QStringLiteral("khitem"),
                             QStringLiteral("gsitem"), QStringLiteral("unitprice"), QStringLiteral("quantity"), QStringLiteral("amount")};
    const QStringList captions{QStringLiteral("客户简称"), QStringLiteral("类型"), QStringLiteral("编号"), QStringLiteral("日期"), QStringLiteral("客户货号"),
                               QStringLiteral("公司货号"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额")};
    filter_ = new GridFilter(rows_, fields, captions, this);
    v->addWidget(filter_);
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    // Runs parallel to fields and captions, nine entries each: index 3 is wdate, 日期, 96 wide. A
    // new column needs an entry in all three.
    const int widths[] = {130, 56, 110, 96, 110, 110, 80, 80, 96};
    QList<forms::LineColumn> columns;
    for (qsizetype i = 0; i < fields.size(); ++i)
        columns.append({.field = fields[i], .caption = captions[i], .width = widths[i], .readOnly = true});
    grid_->setColumns(rows_, columns);
    grid_->setReadOnly(true);
    grid_->setFooterVisible(false);
    grid_->view()->setAccessibleName(QStringLiteral("以往价格：%1").arg(khitem));
    v->addWidget(grid_, 1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(close, 0, Qt::AlignRight);
    resize(960, 420);
    if (!ok_)
        showMessage(parent, windowTitle(), QStringLiteral("不能读取以往价格：%1").arg(err.message));
}

} // namespace kv::quotations

#include "moc_memowindow.cpp"
