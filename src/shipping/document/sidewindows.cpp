/*
 * Builds four dialogs over the editor's own datasets and carries typed values back into them on
 * closing. The window constructors assemble their forms through buildForm, which records them in
 * forms_, and done() later walks that list to commit edits and post batch rows. The order of
 * forms_ matters, because code that needs a particular form takes the first or the last one.
 * TfrmQuota differs in being modeless and in making its row when the user starts typing.
 */
#include "shipping/document/sidewindows.h"

#include "data/engine/dataset.h"
#include "forms/dosmove.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "shipping/document/sidelogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::shipping {

using forms::Control;

// ---- the shared frame ---------------------------------------------------------------------------

DocumentSideDialog::DocumentSideDialog(const DocumentSides &sides, const QString &objectName, const QString &title)
    : QDialog(sides.editor), sides_(sides)
{
    setObjectName(objectName);
    setWindowTitle(title);
}

// The form is a child of the dialog even when its host sits in a tab page. It must join forms_,
// since done() commits the forms found there and no others.
QWidget *DocumentSideDialog::buildForm(Dataset *ds, const QList<forms::FieldSpec> &fields, int columns, QWidget *parent)
{
    auto *form = new forms::Form(ds, this);
    forms_ << form;
    QWidget *host = form->build(fields, columns, parent);
    // Read once, here; startRow asks again for itself before it makes a row.
    form->setReadOnly(sides_.readOnly());
    DosMove::install(host);
    return host;
}

void DocumentSideDialog::addCloseButton(QBoxLayout *layout, const QString &caption)
{
    close_ = new QPushButton(caption, this);
    close_->setObjectName(QStringLiteral("btnClose"));
    // Qt presses an auto-default button of a dialog on Enter; without this, Enter in a field could
    // close the window instead of moving on.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(close_);
    layout->addLayout(bar);
}

// Qt brings accept(), reject() and the title-bar close through done(), so Escape commits the
// typing as well. A failed post stops the walk, and rows posted before it stay in their batch.
void DocumentSideDialog::done(int result)
{
    for (forms::Form *f : forms_) {
        f->binder()->commitEdits();
        // The document row waits in its edit for the editor's save; rows of a batch are posted
        // into it, written with the same save.
        Dataset *ds = f->dataset();
        // Several forms may share one dataset, as those over the lines do in TfrmPkDetail. The
        // state is tested after each form's own commit, so a later form posts only if the row is
        // in edit or insert at that point.
        if (!ds || !ds->isBatch() || (ds->state() != DsState::Edit && ds->state() != DsState::Insert))
            continue;
        DbError err;
        if (!ds->post(&err)) {
            showMessage(this, windowTitle(),
                        QStringLiteral("输入的内容没有保存：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
            // Leaving without QDialog::done is what keeps the window open.
            return;
        }
    }
    QDialog::done(result);
}

// ---- marks -----------------------------------------------------------------------------------------

TfrmMark::TfrmMark(const DocumentSides &sides) : DocumentSideDialog(sides, QStringLiteral("TfrmMark"), QStringLiteral("唛头"))
{
    auto *v = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildForm(sides_.header, {{.caption = QStringLiteral("单唛头"), .field = QStringLiteral("shipmark"), .control = Control::Memo,
                                               .objectName = QStringLiteral("DBMemo1")}},
                             1, pages_),
                   QStringLiteral("单唛头"));
    QList<forms::FieldSpec> several;
    // DBMemo1 is the single mark above, so the object names run one ahead of the fields: n=1 gives
    // shipmark1 in DBMemo2, n=3 gives shipmark3 in DBMemo4.
    for (int n = 1; n <= 3; ++n)
        several << forms::FieldSpec{.caption = QStringLiteral("唛头%1").arg(n), .field = QStringLiteral("shipmark%1").arg(n),
                                    .control = Control::Memo, .objectName = QStringLiteral("DBMemo%1").arg(n + 1)};
    pages_->addTab(buildForm(sides_.header, several, 3, pages_), QStringLiteral("多唛头"));
    v->addWidget(pages_, 1);
    addCloseButton(v, QStringLiteral("关闭"));
    resize(720, 380);
}

// ---- size names --------------------------------------------------------------------------------------

TfrmSizeSet1::TfrmSizeSet1(const DocumentSides &sides)
    : DocumentSideDialog(sides, QStringLiteral("TfrmSizeSet1"), QStringLiteral("尺码设置"))
{
    auto *v = new QVBoxLayout(this);
    QList<forms::FieldSpec> names;
    // Caption, field and object name share the counter, so n=12 gives 尺码12 over field s12 in
    // DBEdit12.
    for (int n = 1; n <= 12; ++n)
        names << forms::FieldSpec{.caption = QStringLiteral("尺码%1").arg(n), .field = QStringLiteral("s%1").arg(n),
                                  .objectName = QStringLiteral("DBEdit%1").arg(n)};
    v->addWidget(buildForm(sides_.header, names, 3, this));
    auto *hint = new QLabel(QStringLiteral("尺码名称作为配色配码的列标题，每个最多8个字符。"), this);
    hint->setWordWrap(true);
    v->addWidget(hint);
    addCloseButton(v, QStringLiteral("确定"));
}

// ---- quota data ---------------------------------------------------------------------------------------

namespace {
// Caption and field name of the quota inputs, in display order. The constructor reads the table
// twice, to build the form and to connect the typing, so a field added here gets both.
const QList<QPair<const char *, const char *>> kQuotaFields{
    {"M.I.D.NAME", "midname"}, {"ADDR", "addr"},         {"CITY", "city"},           {"CODE", "midcode"},          {"申领日期", "licencedate"},
    {"配额类别", "category"},  {"拟出运日期", "shiptime"}, {"签发机关", "authority"}, {"签发地（省）", "province"}};
}

TfrmQuota::TfrmQuota(const DocumentSides &sides)
    : DocumentSideDialog(sides, QStringLiteral("TfrmQuota"), QStringLiteral("纺织品配额相关资料"))
{
    // Qt deletes the window once it closes, after which of() finds nothing and showFor() makes a
    // fresh one. A pointer to the window must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    auto *v = new QVBoxLayout(this);
    QList<forms::FieldSpec> fields;
    for (const auto &[caption, field] : kQuotaFields)
        fields << forms::FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromLatin1(field)};
    v->addWidget(buildForm(sides_.quota, fields, 1, this));
    addCloseButton(v, QStringLiteral("OK"));
    // The first letter typed into a document without a quota row makes its row.
    for (const auto &[caption, field] : kQuotaFields) {
        const QString name = QString::fromLatin1(field);
        // textEdited is sent for the user's typing and not for setText, so the refresh in startRow
        // does not set it off again.
        if (auto *e = forms().constFirst()->controlAs<QLineEdit>(name))
            connect(e, &QLineEdit::textEdited, this, [this, name](const QString &text) { startRow(name, text); });
    }
    resize(460, sizeHint().height());
}

// Works for the first keystroke alone, since isEmpty() is false once the row exists. Typing A into
// midname appends a row with the document's number, writes A to midname, refreshes the form and
// puts the cursor back at 1.
void TfrmQuota::startRow(const QString &field, const QString &text)
{
    Dataset *quota = sides_.quota;
    if (!quota || !quota->isOpen() || !quota->isEmpty() || sides_.readOnly())
        return;
    forms::Form *form = forms().constFirst();
    auto *e = form->controlAs<QLineEdit>(field);
    // Taken before the refresh, because setting a line edit's text moves its cursor to the end.
    const int at = e ? e->cursorPosition() : 0;
    if (!ensureQuotaRow(*quota, sides_.number))
        return;
    // Written before the refresh, so that the form is reloaded from a row that already holds the
    // typed text.
    quota->setValue(field, text);
    form->refresh();
    if (e)
        e->setCursorPosition(at);
}

// The base constructor makes the editor the parent, so searching its direct children is enough and
// leaves out windows nested deeper. A null editor gives null.
TfrmQuota *TfrmQuota::of(const QWidget *editor)
{
    return editor ? editor->findChild<TfrmQuota *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The sides passed here serve a new window; one already open keeps the copy it was built with.
TfrmQuota *TfrmQuota::showFor(const DocumentSides &sides)
{
    TfrmQuota *w = of(sides.editor);
    if (!w)
        w = new TfrmQuota(sides);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

// ---- the custom packing list ------------------------------------------------------------------------

TfrmPkDetail::TfrmPkDetail(const DocumentSides &sides, const QString &companyId)
    : DocumentSideDialog(sides, QStringLiteral("TfrmPkDetail"), QStringLiteral("自定义包装清单"))
{
    auto *v = new QVBoxLayout(this);
    // The heading: the document's company, the titles.
    DbError err;
    const PackingListCompany company = packingListCompany(sides_.header->db(), companyId, &err);
    // Returns the label so that the company lines can be kept for companyTexts(); the two titles
    // below need no such handle.
    auto centred = [this, v](const QString &text, int points, bool bold) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignHCenter);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont f = l->font();
        f.setPointSize(points);
        f.setBold(bold);
        l->setFont(f);
        v->addWidget(l);
        return l;
    };
    company_ << centred(company.nameC, 13, true) << centred(company.nameE, 12, true) << centred(company.addrE, 10, false);
    centred(QStringLiteral("PACKING LIST"), 14, true);
    centred(QStringLiteral("装箱单"), 12, true);

    // Two forms share this row at a ratio of 2 to 1, because a form serves one dataset and the
    // order number comes from the lines.
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(buildForm(sides_.header,
                                 {{.caption = QStringLiteral("INV NO.:"), .field = QStringLiteral("invoice_id"), .readOnly = forms::Always,
                                   .objectName = QStringLiteral("DBEdit1")},
                                  {.caption = QStringLiteral("DATE:"), .field = QStringLiteral("invoiceDate"), .control = Control::Date,
                                   .objectName = QStringLiteral("DBEdit2")}},
                                 2, this),
                       2);
    numbers->addWidget(buildForm(sides_.lines,
                                 {{.caption = QStringLiteral("ORDER NO.:"), .field = QStringLiteral("order_id"), .readOnly = forms::Always,
                                   .objectName = QStringLiteral("DBEdit3")}},
                                 1, this),
                       1);
    v->addLayout(numbers);
    v->addWidget(buildForm(sides_.lines,
                           {{.caption = QStringLiteral("MARK："), .field = QStringLiteral("shipmark"), .control = Control::Memo,
                             .objectName = QStringLiteral("DBMemo1")}},
                           1, this));
    // constLast() is the marks form just built, so this has to stay ahead of the next buildForm.
    // The cap leaves spare height to the packing-list text.
    if (QWidget *marks = forms().constLast()->control(QStringLiteral("shipmark")))
        marks->setMaximumHeight(110);

    // The column heads over the packing-list text.
    auto *heads = new QHBoxLayout;
    heads->setContentsMargins(6, 6, 6, 0);
    const std::pair<const char *, int> columns[] = {{"NOS. ", 1}, {"DESCRIPTION", 3}, {"PACKAGES ", 1}, {"QUANTITY", 1},
                                                    {"G.W.", 1},   {"N.W.", 1},         {"MEAS.", 1}};
    // The stretches add up to 9, so DESCRIPTION gets about a third of the row and the other heads
    // a ninth each.
    for (const auto &[head, stretch] : columns) {
        auto *l = new QLabel(QString::fromLatin1(head), this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        heads->addWidget(l, stretch);
    }
    v->addLayout(heads);
    QWidget *text = buildForm(sides_.lines,
                              {{.caption = QStringLiteral("包装清单"), .field = QStringLiteral("pkdetails"), .control = Control::Memo,
                                .objectName = QStringLiteral("DBMemo2")}},
                              1, this);
    // The heads above name the text's columns; its caption stays for screen readers.
    if (QLabel *caption = forms().constLast()->label(QStringLiteral("pkdetails")))
        caption->hide();
    v->addWidget(text, 1);
    addCloseButton(v, QStringLiteral("关闭"));
    resize(760, 600);
}

QStringList TfrmPkDetail::companyTexts() const
{
    QStringList texts;
    for (const QLabel *l : company_)
        texts << l->text();
    return texts;
}

} // namespace kv::shipping

#include "moc_sidewindows.cpp"
