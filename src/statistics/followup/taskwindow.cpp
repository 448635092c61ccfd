/*
 * Keeps one modeless memo window and shows it on the current row of a memo list. open reuses the
 * window while it belongs to the same dataset; for another dataset it closes the old window and
 * builds a new one. The constructor lays out the fields of memoFields through the inherited form
 * and adds the topic action. The window works on the caller's dataset itself, so the list and the
 * window share the current row.
 */
#include "statistics/followup/taskwindow.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "lists/recordcommands.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::statistics {

namespace {

// The window deletes itself when closed, and a QPointer then turns null by itself, so the next
// open sees that it has to build a new one instead of touching a dead pointer.
QPointer<TfrmTask> &shared()
{
    static QPointer<TfrmTask> window;
    return window;
}

// The customer and person lists are looked up by name in the data module when the window is built.
// The customer field is keyed by `cust_id` but shows `customer`, whereas the person field uses
// `name` alone.
QList<forms::FieldSpec> memoFields()
{
    using forms::Control;
    Dataset *customers = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstCustomer"));
    Dataset *persons = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstPerson"));
    return {
        {.caption = QStringLiteral("活动主题"), .field = QStringLiteral("topic"), .control = Control::EditableCombo,
         .items = {QStringLiteral("约会"), QStringLiteral("确认定单"), QStringLiteral("报价"), QStringLiteral("验货"), QStringLiteral("接客户"),
                   QStringLiteral("签约"), QStringLiteral("订舱"), QStringLiteral("催开信用证"), QStringLiteral("去工厂"),
                   QStringLiteral("定车（机）票"), QStringLiteral("赴宴")}},
        {.caption = QStringLiteral("日    期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("开始时间"), .field = QStringLiteral("StartTime")},
        {.caption = QStringLiteral("结束时间"), .field = QStringLiteral("EndTime")},
        {.caption = QStringLiteral("相关客户"), .field = QStringLiteral("cust_id"), .control = Control::Lookup, .list = customers,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer"), .span = 3},
        {.caption = QStringLiteral("活动描述"), .field = QStringLiteral("remark"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("是否提醒"), .field = QStringLiteral("tixin"), .control = Control::Check},
        {.caption = QStringLiteral("提醒时间"), .field = QStringLiteral("reminder")},
        {.caption = QStringLiteral("经 办 人"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = persons,
         .listKey = QStringLiteral("name")},
        {.caption = QStringLiteral("完成"), .field = QStringLiteral("zt"), .control = Control::Check},
        {.caption = QStringLiteral("部门："), .field = QStringLiteral("depart"), .readOnly = forms::Always},
    };
}

} // namespace

TfrmTask *TfrmTask::instance() { return shared(); }

void TfrmTask::open(const lists::RecordRequest &r)
{
    if (!r.list || !r.list->isOpen() || r.list->isEmpty())
        return;
    TfrmTask *w = shared();
    // A live window bound to another dataset cannot be pointed at this list, because its dataset
    // was given to it at construction.
    if (!w || w->rows_ != r.list) {
        if (w)
            w->close();
        w = new TfrmTask(r.list, r.parent ? r.parent->window() : nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Deletion on close is deferred to the event loop, so the pointer may still hold the old
        // window here; it is overwritten rather than expected to be null.
        shared() = w;
    }
    // A reused window may still show the memo from the previous call, so its controls are filled
    // again from the row that is current now.
    w->form_->refresh();
    w->show();
    w->raise();
    w->activateWindow();
}

TfrmTask::TfrmTask(Dataset *task, QWidget *parent) : forms::RowDialog(task, parent)
{
    setObjectName(QStringLiteral("frmTask"));
    setWindowTitle(QStringLiteral("备忘录"));
    setCloseMode(CloseMode::Save, windowTitle(), QStringLiteral("备忘录未能保存。是否再次保存？"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(form_->build(memoFields(), 2, this));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Buttons in a QDialog are auto-default, so Enter in a field would press this one and close
    // the window instead of moving to the next field.
    close->setAutoDefault(false);
    v->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    addTopicAction = new QAction(QStringLiteral("添加主题"), this);
    addTopicAction->setObjectName(QStringLiteral("N1"));
    connect(addTopicAction, &QAction::triggered, this, &TfrmTask::addTopic);
    // The action goes on the topic box as well as on the window, since the box would otherwise
    // offer its line edit's own context menu.
    if (QComboBox *topic = topicBox()) {
        topic->setContextMenuPolicy(Qt::ActionsContextMenu);
        topic->addAction(addTopicAction);
    }
    addAction(addTopicAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    DosMove::install(this);
    resize(560, 360);
}

QComboBox *TfrmTask::topicBox() const { return form_->controlAs<QComboBox>(QStringLiteral("topic")); }

void TfrmTask::addTopic()
{
    bool ok = false;
    const QString topic = QInputDialog::getText(this, QStringLiteral("添加主题"), QStringLiteral("主题"), QLineEdit::Normal, {}, &ok).trimmed();
    QComboBox *box = topicBox();
    // Cancel, blank input and a topic already listed change nothing. findText matches exactly and
    // by case here, so "Visit" and "visit" count as two topics. The new entry lives in this combo
    // box and goes with the window.
    if (!ok || topic.isEmpty() || !box || box->findText(topic) >= 0)
        return;
    box->addItem(topic);
}

} // namespace kv::statistics

#include "moc_taskwindow.cpp"
