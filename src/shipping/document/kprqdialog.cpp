/*
 * Two modal dialogs edit VAT invoice data of shipping lines as text and pass it to the writers in
 * invoicedates.h. TfrmKprq works on one line inside an open editor: it fills itself from the
 * editor's dataset, and on confirm lets the editor save first, writes, then has the editor reload
 * its lines. TfrmKprq1 has no editor: it keeps its own Db, queries the lines of one contract, and
 * works out once, in its constructor, whether changes are refused. In both, dates are parsed
 * before anything is written, and a failed confirm leaves the dialog open with its input.
 */
#include "shipping/document/kprqdialog.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/changeguard.h"
#include "forms/messages.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/invoicedates.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("增值税发票开票日期");

// A labelled edit in the grid: the label is its buddy (the screen reader's name), Tab follows
// the rows.
QLineEdit *addEdit(QGridLayout *grid, int row, int col, const QString &caption, const QString &objectName, bool readOnly = false)
{
    auto *label = new QLabel(caption);
    // Label and edit start without a parent. They become children of the dialog when the grid is
    // added to the dialog's own layout, so a grid built here has to end up in one.
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setReadOnly(readOnly);
    edit->setAccessibleName(caption);
    label->setBuddy(edit);
    grid->addWidget(label, row, col);
    grid->addWidget(edit, row, col + 1);
    return edit;
}

QPushButton *clearButton(QGridLayout *grid, int row, const QString &objectName, const QString &forWhat)
{
    auto *b = new QPushButton(QStringLiteral("清空日期"));
    b->setObjectName(objectName);
    // Both clear buttons of a dialog carry the same visible text, so the accessible name adds
    // which date is meant.
    b->setAccessibleName(QStringLiteral("清空") + forWhat);
    grid->addWidget(b, row, 2);
    return b;
}

QString dateText(const QVariant &v)
{
    // The format is the year-month-day form that parseInvoiceDate reads, so an untouched date
    // survives the round trip: 5 March 2024 shows as 2024-03-05 and parses to the same day. A null
    // shows as empty, which parses back to no date.
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant numberOrNull(const QLineEdit *edit)
{
    // Empty or unreadable text becomes a null value, not 0: " 9.5 " gives 9.5, "0" gives 0, ""
    // gives null.
    bool ok = false;
    const double d = edit->text().trimmed().toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

// "确定" (closes the dialog when `confirm` wrote) and "放弃" at the foot of a dialog.
QHBoxLayout *okCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, const std::function<bool()> &confirm)
{
    // The buttons are returned through the references, which point at the dialog's members, so
    // okButton and cancelButton are usable only after this call. Being the default button, it also
    // answers Enter pressed in an edit.
    ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("放弃"));
    cancel->setObjectName(QStringLiteral("Button4"));
    // The lambda holds its own copy of `confirm`, because the parameter is gone by the time of a
    // click. Accepting only on true is what keeps the dialog open after a message.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, confirm] {
        if (confirm())
            dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// ---- TfrmKprq ---------------------------------------------------------------------------------------

TfrmKprq::TfrmKprq(TfrmDocument1 *editor, const QVariant &lineId) : QDialog(editor), editor_(editor), lineId_(lineId)
{
    setObjectName(QStringLiteral("frmKprq"));
    setWindowTitle(kTitle);
    setModal(true);
    auto *grid = new QGridLayout;
    invoiceDateEdit = addEdit(grid, 0, 0, QStringLiteral("增值税开票日期"), QStringLiteral("DBEdit1"));
    clearInvoiceDateButton = clearButton(grid, 0, QStringLiteral("Button2"), QStringLiteral("增值税开票日期"));
    QLineEdit *factory = addEdit(grid, 1, 0, QStringLiteral("增值税开票工厂"), QStringLiteral("DBEdit2"), true);
    QLineEdit *item = addEdit(grid, 2, 0, QStringLiteral("公司货号"), QStringLiteral("DBEdit3"), true);
    toldDateEdit = addEdit(grid, 3, 0, QStringLiteral("通知开票日期"), QStringLiteral("DBEdit4"));
    clearToldDateButton = clearButton(grid, 3, QStringLiteral("Button3"), QStringLiteral("通知开票日期"));
    numberEdit = addEdit(grid, 4, 0, QStringLiteral("增值税发票号"), QStringLiteral("DBEdit5"));
    codeEdit = addEdit(grid, 5, 0, QStringLiteral("发票代码"), QStringLiteral("DBEdit6"));
    QLineEdit *reference = addEdit(grid, 6, 0, QStringLiteral("进货凭证号"), QStringLiteral("DBEdit7"), true);
    vatRateEdit = addEdit(grid, 7, 0, QStringLiteral("增值税率%"), QStringLiteral("DBEdit8"));
    refundRateEdit = addEdit(grid, 8, 0, QStringLiteral("退税率%"), QStringLiteral("DBEdit9"));
    itemNoEdit = addEdit(grid, 9, 0, QStringLiteral("序号"), QStringLiteral("DBEdit10"));
    for (QLineEdit *e : {vatRateEdit, refundRateEdit})
        e->setValidator(new QDoubleValidator(0, 100, 4, e));
    itemNoEdit->setValidator(new QIntValidator(0, 99999, itemNoEdit));
    // The limit also cuts text set by code, so it applies to the values filled in below as well as
    // to typing.
    for (QLineEdit *e : {codeEdit, numberEdit})
        e->setMaxLength(30);
    sameFactoryBox = new QCheckBox(QStringLiteral("同一工厂开票资料相同"));
    sameFactoryBox->setObjectName(QStringLiteral("CheckBox1"));
    // Ticked from the start, so code and number reach the factory's other lines of this invoice
    // unless the user unticks it, provided a told-to-invoice date is given.
    sameFactoryBox->setChecked(true);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(sameFactoryBox);
    v->addLayout(okCancel(this, okButton, cancelButton, [this] { return confirm(); }));

    // The line's values as the editor holds them; they stay in the dialog until "确定".
    Dataset *lines = editor->lineGrid()->dataset();
    // If the line is not in the editor's dataset, the edits stay empty and the dialog still opens;
    // the write in confirm then reports the missing line.
    if (lines->locate(QStringLiteral("id"), lineId)) {
        invoiceDateEdit->setText(dateText(lines->value(QStringLiteral("kprq"))));
        toldDateEdit->setText(dateText(lines->value(QStringLiteral("tzkprq"))));
        factory->setText(lines->value(QStringLiteral("供货厂商")).toString());
        item->setText(lines->str(QStringLiteral("gsitem")));
        numberEdit->setText(lines->str(QStringLiteral("taxinvoice")));
        codeEdit->setText(lines->str(QStringLiteral("taxinvcode")));
        reference->setText(lines->str(QStringLiteral("jinhuono")));
        for (const auto &[edit, field] : {std::pair{vatRateEdit, "addtaxrate"}, std::pair{refundRateEdit, "taxrate"},
                                          std::pair{itemNoEdit, "taxinvitemno"}})
            if (!lines->isNull(QString::fromLatin1(field)))
                edit->setText(QString::number(lines->num(QString::fromLatin1(field))));
    }
    // Clearing touches only the edit. On confirm an empty date empties this line's own date, while
    // the other lines keep theirs, since only given dates are spread.
    connect(clearInvoiceDateButton, &QPushButton::clicked, invoiceDateEdit, &QLineEdit::clear);
    connect(clearToldDateButton, &QPushButton::clicked, toldDateEdit, &QLineEdit::clear);
}

// Steps run from harmless to final: parse both dates, save the editor, write, reload. Each failure
// returns false before the next step starts.
bool TfrmKprq::confirm()
{
    LineInvoiceData data;
    // The pairs hold pointers into `data`, so parsing fills it directly. The first bad date stops
    // the loop, and its edit gets the focus.
    for (const auto &[edit, date] : {std::pair{invoiceDateEdit, &data.kprq}, std::pair{toldDateEdit, &data.tzkprq}})
        if (const auto bad = parseInvoiceDate(edit->text(), date)) {
            showMessage(this, kTitle, *bad);
            edit->setFocus();
            return false;
        }
    data.code = codeEdit->text();
    data.number = numberEdit->text();
    data.addtaxrate = numberOrNull(vatRateEdit);
    data.taxrate = numberOrNull(refundRateEdit);
    // An empty position is stored as null, while a typed 0 stays 0.
    data.itemNo = itemNoEdit->text().trimmed().isEmpty() ? QVariant() : QVariant(itemNoEdit->text().trimmed().toInt());
    // The QPointer turns null when the editor is destroyed, so this test has to come before the
    // uses of editor_ below.
    if (!editor_)
        return false;
    // The editor's unsaved edits first (a reviewed document has nothing of its own to write).
    if (!editor_->isReadOnly() && editor_->isDirty() && !editor_->SaveData())
        return false;
    // The write is a transaction apart from SaveData: if it fails, the editor's edits remain saved
    // and only the invoice data is missing.
    DbError err;
    if (!writeLineInvoiceData(editor_->lineGrid()->dataset()->db(), lineId_, data, sameFactoryBox->isChecked(), &err)) {
        showMessage(this, kTitle, QStringLiteral("开票资料没有保存：") + err.message);
        return false;
    }
    // The write goes to the database past the editor's dataset and may change other lines too, so
    // without the reload the grid would show the old values.
    editor_->reloadLines();
    return true;
}

// ---- TfrmKprq1 --------------------------------------------------------------------------------------

TfrmKprq1::TfrmKprq1(QWidget *parent, const Db &db, const QString &invoice, const QString &contract, const ItemRights &rights)
    : QDialog(parent), db_(db), invoice_(invoice), contract_(contract)
{
    setObjectName(QStringLiteral("frmKprq1"));
    setWindowTitle(kTitle);
    setModal(true);
    auto *grid = new QGridLayout;
    invoiceDateEdit = addEdit(grid, 0, 0, QStringLiteral("实际开票日期"), QStringLiteral("DBEdit1"));
    clearInvoiceDateButton = clearButton(grid, 0, QStringLiteral("Button2"), QStringLiteral("实际开票日期"));
    supplierEdit = addEdit(grid, 1, 0, QStringLiteral("增值税开票工厂"), QStringLiteral("DBEdit2"), true);
    contractEdit = addEdit(grid, 2, 0, QStringLiteral("购货合同"), QStringLiteral("DBEdit3"), true);
    toldDateEdit = addEdit(grid, 3, 0, QStringLiteral("通知开票日期"), QStringLiteral("DBEdit4"));
    clearToldDateButton = clearButton(grid, 3, QStringLiteral("Button3"), QStringLiteral("通知开票日期"));
    numberEdit = addEdit(grid, 4, 0, QStringLiteral("增值税发票号"), QStringLiteral("DBEdit5"));
    numberEdit->setMaxLength(30);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    auto *why = new QLabel(this);
    why->setObjectName(QStringLiteral("refusal"));
    why->setStyleSheet(QStringLiteral("color: #b00000"));
    v->addWidget(why);
    v->addLayout(okCancel(this, okButton, cancelButton, [this] { return confirm(); }));

    // The opener's rights against the document: the modify right, then its scope.
    const auto doc = db_.firstRow(QStringLiteral("select zt, depart, salesman from document where invoice_id=:n"),
                                  {{QStringLiteral("n"), invoice_}});
    forms::GuardTexts texts;
    texts.otherDepart = texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    const forms::RecordFacts facts{QString(), doc ? doc->value(QStringLiteral("depart")).toString() : QString(),
                                   doc ? doc->value(QStringLiteral("salesman")).toString() : QString()};
    // An empty refusal_ means changes are allowed; mayChange and the widget states below depend on
    // it. The missing document is tested first because the facts are then blank and no basis for a
    // rights decision.
    if (!doc)
        refusal_ = QStringLiteral("找不到单证“%1”。").arg(invoice_);
    else if (const auto r = forms::commandRefusal(forms::GuardContext::current(rights), facts,
                                                  {forms::ApprovalCheck::None, {}, forms::RightsCheck::Scope}, texts))
        refusal_ = *r;
    why->setText(refusal_);
    why->setVisible(!refusal_.isEmpty());
    for (QLineEdit *e : {invoiceDateEdit, toldDateEdit, numberEdit})
        e->setReadOnly(!refusal_.isEmpty());
    for (QPushButton *b : {okButton, clearInvoiceDateButton, clearToldDateButton})
        b->setEnabled(refusal_.isEmpty());
    // Loading happens even after a refusal, so the data can still be read.
    load();
    connect(clearInvoiceDateButton, &QPushButton::clicked, this, [this] { clearDate(false); });
    connect(clearToldDateButton, &QPushButton::clicked, this, [this] { clearDate(true); });
}

void TfrmKprq1::load()
{
    // The first of the contract's lines in the invoice, with its factory's name.
    const auto line = db_.firstRow(QStringLiteral("select d.kprq, d.tzkprq, d.taxinvoice, d.ps_id, c.customer from details d"
                                                  " left outer join customer c on c.cust_id=d.supplier_id"
                                                  " where d.invoice_id=:n and lower(d.ps_id)=lower(:c) order by d.item, d.id"),
                                   {{QStringLiteral("n"), invoice_}, {QStringLiteral("c"), contract_}});
    // Matching ignores case, so opening with "ab-1" finds a line stored as "AB-1" and shows the
    // stored spelling. Only the first line by item is shown, though confirm writes to all lines of
    // the contract in the invoice.
    contractEdit->setText(line ? line->value(QStringLiteral("ps_id")).toString() : contract_);
    if (!line)
        return;
    invoiceDateEdit->setText(dateText(line->value(QStringLiteral("kprq"))));
    toldDateEdit->setText(dateText(line->value(QStringLiteral("tzkprq"))));
    numberEdit->setText(line->value(QStringLiteral("taxinvoice")).toString().trimmed());
    supplierEdit->setText(line->value(QStringLiteral("customer")).toString());
}

// confirm and clearDate are public and can be called without their buttons, so disabling those is
// not enough; both ask here before they write.
bool TfrmKprq1::mayChange()
{
    if (!refusal_.isEmpty())
        showMessage(this, kTitle, refusal_);
    return refusal_.isEmpty();
}

bool TfrmKprq1::confirm()
{
    if (!mayChange())
        return false;
    std::optional<QDate> kprq, tzkprq;
    for (const auto &[edit, date] : {std::pair{invoiceDateEdit, &kprq}, std::pair{toldDateEdit, &tzkprq}})
        if (const auto bad = parseInvoiceDate(edit->text(), date)) {
            showMessage(this, kTitle, *bad);
            edit->setFocus();
            return false;
        }
    DbError err;
    // An empty date means leave unchanged, not erase; erasing is clearDate's job. The number
    // travels only with the invoice date: with just a told-to-invoice date of 2024-05-10, the
    // lines take that date and a typed number is not written.
    if (!writeContractInvoiceData(db_, invoice_, contract_, kprq, numberEdit->text(), tzkprq, &err)) {
        showMessage(this, kTitle, QStringLiteral("开票资料没有保存：") + err.message);
        return false;
    }
    return true;
}

// Unlike the clear buttons of TfrmKprq, this writes at once, so cancelling afterwards does not
// bring the date back. The edit is emptied only after the write succeeds, and the dialog stays
// open either way.
bool TfrmKprq1::clearDate(bool told)
{
    if (!mayChange())
        return false;
    DbError err;
    if (!clearContractDate(db_, invoice_, contract_, told, &err)) {
        showMessage(this, kTitle, QStringLiteral("开票日期没有清空：") + err.message);
        return false;
    }
    (told ? toldDateEdit : invoiceDateEdit)->clear();
    return true;
}

} // namespace kv::shipping

#include "moc_kprqdialog.cpp"
