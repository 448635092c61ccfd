/*
 * Opens the follow-up record of one export contract and edits it on several tabs. open reads the
 * row into a batch dataset of its own, or appends an empty row in memory, decides from the rights
 * whether it may be edited, runs the dialog modally and then refreshes the list. All tabs are
 * built by the same form over that one row. Whether closing has something to save is answered by
 * hasPendingChanges, which treats new, existing and read-only records differently.
 */
#include "statistics/followup/ywtracewindow.h"

#include "data/engine/dataset.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "lists/rowrights.h"
#include "statistics/followup/followuplogic.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::statistics {

namespace {

using forms::Control;

// One tab: its caption and the fields laid out on it.
struct YwPage {
    QString caption;
    QList<forms::FieldSpec> fields;
};

// This helper and the two after it keep the table below short. They take narrow literals and
// decode them as UTF-8, which the Chinese captions depend on.
forms::FieldSpec date(const char *caption, const char *field)
{
    return {.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Date};
}
forms::FieldSpec number(const char *caption, const char *field)
{
    return {.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Number};
}
forms::FieldSpec text(const char *caption, const char *field)
{
    return {.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field)};
}

// Tabs appear in this order and their fields in the order listed. The second argument of each
// entry is a column of `ywtrace`, which open reads with `select *`, so a field added here needs a
// column of that name.
QList<YwPage> ywPages()
{
    return {
        {QStringLiteral("业务跟单"),
         {date("出S/C日期", "scDate"), date("S/C回签日期", "schqDate"), date("出生产单", "scdDate"), date("厂方交期", "gcjqDate"),
          date("确认样", "qryDate"), date("货前样", "hqyDate"), date("包装明细", "bzDate"), date("卡标订购", "kbdgDate"),
          date("卡标齐全", "kbqqDate"), date("装箱单据", "zxdjDate"), date("货前质检", "inspectDate"), text("备注", "remark")}},
        {QStringLiteral("核销"),
         {number("港杂费", "gzfee"), number("报关费", "bgfee"), date("港杂费付款日期", "payfeedate"), date("报关单回馈日期", "bgdDate"),
          date("核销单收回日期", "hxdDate")}},
        {QStringLiteral("业务帐---采购"),
         {number("应付定金", "yfamt"), date("付定金日期", "yfDate"), text("付定金渠道", "yfqd"), number("实付定金", "sfamt"),
          date("实付余额日期", "yfbalanceDate"), text("实付余额渠道", "yfbalanceqd"), number("实付余额", "yfbalance")}},
        {QStringLiteral("业务帐---出口"),
         {number("应收定金", "ysdj"), number("实收定金", "ssdj"), date("收定金日期", "ssdjDate"), text("收定金渠道", "sdqd"),
          number("实收余额", "ysbalance"), date("实收收额日期", "ssbalanceDate"), text("实收余额渠道", "ssbalanceqd")}},
        {QStringLiteral("售后客服"),
         {date("投诉日期", "claimDate"), text("投诉内容", "claim"), text("损失币种", "losscurency"), number("损失金额", "lossamt"),
          text("追偿币种", "zccurency"), number("追偿金额", "zcamt"), text("改进跟踪", "trace"), date("跟踪日期", "traceDate"),
          date("改进日期", "solveDate")}},
        {QStringLiteral("财务结算"),
         {number("结算汇率", "rate"), number("抽成金额", "ccAmt"), date("抽成日期", "ccDate"), number("退税金额", "tax"),
          date("退税日期", "taxDate"), number("管理费分摊", "managefee")}},
    };
}

} // namespace

void TfrmYwtrace::open(const lists::RecordRequest &r)
{
    const QString title = QStringLiteral("业务跟单");
    if (!r.list || !r.list->isOpen() || r.list->isEmpty())
        return;
    Dataset *list = r.list;
    // Copied before the dialog runs, because the list is queried again afterwards and its current
    // row is then no longer certain.
    const QString contract = list->str(QStringLiteral("出口合同"));
    Dataset record(list->db(), QStringLiteral("adoYwtrace"));
    // Batch mode keeps edits in memory until the dialog saves them together, which also lets an
    // appended row be abandoned without a trace in the database.
    record.setBatch(true);
    record.setSql(QStringLiteral("select * from ywtrace where cntr_id=:c"));
    record.setParam(QStringLiteral("c"), contract);
    DbError err;
    if (!record.open(&err)) {
        showMessage(r.parent, title, err.message);
        return;
    }
    const bool isNew = record.isEmpty();
    if (isNew) {
        // Kept in memory: the record is written only when something is typed into it.
        record.append();
        // Ties the new row to its contract. followUpRecordTyped skips this column, so setting it
        // does not count as typing.
        record.setValue(QStringLiteral("cntr_id"), contract);
    }
    // Department and salesman come from the contract's row in the list, not from the follow-up
    // record, which has no such values while it is new. A refusal text means read-only; the text
    // itself is not shown.
    const bool readOnly = bool(lists::rowEditRefusal(r.rights, list->str(QStringLiteral("depart")), list->str(QStringLiteral("salesman"))));
    {
        // The inner block destroys the dialog, which holds a pointer to the local `record`, before
        // the list is read again.
        TfrmYwtrace dlg(&record, isNew, readOnly, r.parent);
        dlg.exec();
    }
    // Reading again may move the current row, so the contract is looked up by number; if the query
    // fails, the row is not searched for.
    if (list->requery())
        list->locate(QStringLiteral("出口合同"), contract);
}

TfrmYwtrace::TfrmYwtrace(Dataset *record, bool isNew, bool readOnly, QWidget *parent)
    : forms::RowDialog(record, parent), isNew_(isNew), readOnly_(readOnly)
{
    setObjectName(QStringLiteral("frmYwtrace"));
    setWindowTitle(QStringLiteral("业务跟单"));
    setCloseMode(CloseMode::Save, windowTitle(), QStringLiteral("业务跟单未能保存。是否再次保存？"));
    auto *v = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    // Every tab's controls come from the same form_, so they share one row and are saved together.
    for (const YwPage &p : ywPages())
        pages_->addTab(form_->build(p.fields, 2, pages_), p.caption);
    v->addWidget(pages_);
    // Every page's tab in view, none behind scroll arrows.
    setMinimumWidth(pages_->tabBar()->sizeHint().width() + 40);
    // Comes after the loop, when the controls of all tabs exist.
    form_->setReadOnly(readOnly);
    auto *close = new QPushButton(QStringLiteral("确定"), this);
    close->setObjectName(QStringLiteral("Button1"));
    v->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// A read-only record is never pending. A new one already differs from the database through its
// appended row and `cntr_id`, so the inherited test would not do: opening and closing it untouched
// must save nothing, while a single date makes it pending. An existing record uses the inherited
// test.
bool TfrmYwtrace::hasPendingChanges() const
{
    if (readOnly_ || !rows_)
        return false;
    if (isNew_)
        return followUpRecordTyped(*rows_);
    return RowDialog::hasPendingChanges();
}

} // namespace kv::statistics

#include "moc_ywtracewindow.cpp"
