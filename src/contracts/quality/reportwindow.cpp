/*
 * Takes one claim or inspection report from the page's request to its stored row. open checks the
 * rights, loads the row by id or appends a new one, runs the window and reads the page again.
 * Field edits stay in the batch dataset until the window closes, whereas attaching a file and
 * deleting a stored record write at once. Attaching, deleting a stored record and saving each ask
 * reportRefusal again, because the invoice that decides the scope can change in the window.
 */
#include "contracts/quality/reportwindow.h"

#include "data/attachments.h"
#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "data/engine/writegroup.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "lists/recordcommands.h"
#include "lists/rowrights.h"

#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// One chooser serves all the windows. While it is empty, attach uses Qt's file dialog.
std::function<QString(QWidget *)> &fileChooser()
{
    static std::function<QString(QWidget *)> chooser;
    return chooser;
}

// The fields stand in the order they are added; a claim gets a customer and an amount besides. The
// button lambdas keep `w`, so the form must not outlive the window.
QList<forms::FieldSpec> reportFields(const ReportSpec &s, TfrmClaim *w)
{
    using forms::Control;
    QList<forms::FieldSpec> f{
        {.caption = QStringLiteral("日    期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("外销发票"), .field = QStringLiteral("pricelist_id")},
    };
    if (s.claim)
        f << forms::FieldSpec{.caption = QStringLiteral("索赔客户"), .field = QStringLiteral("cust_id"), .control = Control::Lookup,
                              .list = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstCustomer")),
                              .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer"), .span = 3};
    // The key here is the supplier's name, so `subject` stores the name itself. The claim's
    // customer field stores the code in cust_id and only shows the name.
    f << forms::FieldSpec{.caption = s.subjectCaption, .field = QStringLiteral("subject"), .control = Control::Lookup,
                          .list = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstSupplier")),
                          .listKey = QStringLiteral("customer"), .span = 3};
    f << forms::FieldSpec{.caption = s.resultCaption, .field = QStringLiteral("checkresult"), .button = QStringLiteral("..."),
                          .onButton = [w] { w->pickPhrase(); }, .span = 3, .buttonObjectName = QStringLiteral("btnTerms")};
    if (s.claim)
        f << forms::FieldSpec{.caption = QStringLiteral("索赔金额"), .field = QStringLiteral("claim"), .control = Control::Number};
    // Read-only because name, type and content have to change together, which attach takes care
    // of.
    f << forms::FieldSpec{.caption = s.fileCaption, .field = QStringLiteral("filename"), .button = QStringLiteral("..."),
                          .onButton = [w] { w->attach(); }, .readOnly = forms::Always, .span = 3,
                          .buttonObjectName = QStringLiteral("btnFile")};
    return f;
}

} // namespace

void TfrmClaim::setFileChooser(std::function<QString(QWidget *)> chooser) { fileChooser() = std::move(chooser); }

void TfrmClaim::open(const ReportSpec &spec, const lists::RecordRequest &r)
{
    if (!r.list || !r.list->isOpen())
        return;
    if (!r.rights.modify) {
        showMessage(r.parent, spec.caption, lists::noEditRightText());
        return;
    }
    // For a new record the id -1 is meant to match no row: the query then opens empty, but with
    // the table's fields, ready for append.
    const QVariant id = r.newRecord ? QVariant(-1) : r.list->value(QStringLiteral("id"));
    if (!r.newRecord && (r.list->isEmpty() || id.isNull()))
        return;
    // A new record names no invoice yet, so its scope is tested only when it is written or a file
    // is attached.
    if (!r.newRecord)
        if (const auto refusal = reportRefusal(r.list->db(), r.list->str(QStringLiteral("pricelist_id")), r.rights)) {
            showMessage(r.parent, spec.caption, *refusal);
            return;
        }
    Dataset record(r.list->db(), QStringLiteral("adodtstPriceattch"));
    record.setBatch(true);
    record.setSql(QStringLiteral("select * from priceatch where id=:id"));
    record.setParam(QStringLiteral("id"), id);
    DbError err;
    if (!record.open(&err)) {
        showMessage(r.parent, spec.caption, err.message);
        return;
    }
    if (r.newRecord) {
        record.append();
        // Claims and inspection reports share this table, and the category tells them apart.
        record.setValue(QStringLiteral("category"), spec.category);
        record.setValue(QStringLiteral("wdate"), QDate::currentDate());
    }
    // The id to return to on the page. If the window leaves a record behind, its id is taken
    // instead, which for a new record replaces the -1.
    QVariant shown = id;
    {
        // The block destroys the window while `record`, which it points to, still exists.
        std::unique_ptr<TfrmClaim> dlg(spec.claim ? new TfrmClaim(spec, &record, r.rights, r.parent)
                                                  : new TfrmYanhuo(&record, r.rights, r.parent));
        dlg->exec();
        if (!dlg->deleted() && !record.isEmpty())
            shown = record.value(QStringLiteral("id"));
    }
    if (r.list->requery())
        r.list->locate(QStringLiteral("id"), shown);
}

// Copies the spec and the rights, since later actions in the window need them again.
TfrmClaim::TfrmClaim(const ReportSpec &spec, Dataset *record, const ItemRights &rights, QWidget *parent)
    : forms::RowDialog(record, parent), spec_(spec), rights_(rights)
{
    setObjectName(spec.objectName);
    setWindowTitle(spec.caption);
    setCloseMode(CloseMode::Save, windowTitle(), spec.caption + QStringLiteral("未能保存。是否再次保存？"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(form_->build(reportFields(spec, this), 2, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    deleteButton->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(okButton);
    buttons->addWidget(deleteButton);
    v->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmClaim::deleteRecord);
    DosMove::install(this);
    resize(560, 260);
}

void TfrmClaim::pickPhrase()
{
    // The picked phrase goes from the picker's `terms` into this row's `checkresult`. The result
    // caption serves as the phrase category, so claims and reports each get their own phrases.
    forms::openPicker(QStringLiteral("TfrmTerms"), this,
                      std::make_shared<forms::FieldPickTarget>(rows_.data(), QStringLiteral("checkresult"), QStringLiteral("terms")),
                      {{QStringLiteral("category"), spec_.resultCaption}});
    form_->refresh();
}

void TfrmClaim::attach()
{
    const QString path = fileChooser() ? fileChooser()(this)
                                       : QFileDialog::getOpenFileName(this, spec_.fileCaption, QString(), reportFileFilter());
    // An empty path means that the choice was cancelled.
    if (path.isEmpty())
        return;
    if (const auto refusal = reportRefusal(db(), rows_->str(QStringLiteral("pricelist_id")), rights_)) {
        showMessage(this, windowTitle(), *refusal);
        return;
    }
    QString message;
    // The file is checked by its full extension, and only the type to be stored is shortened.
    if (!attachFile(*rows_, path, shortAttachmentTypeOf(path), &message))
        showMessage(this, windowTitle(), message);
    // Needed after a failure too, because attachFile may have posted or cancelled edits by then.
    form_->refresh();
}

void TfrmClaim::deleteRecord()
{
    // A record that was never written has no row in the table, so dropping the batch is enough and
    // no rights are asked. The qualified QDialog::done bypasses any override in the base dialogs,
    // so closing does not start a save.
    if (rows_->isEmpty() || rows_->rowStatus() == RowStatus::Inserted) {
        rows_->cancelBatch();
        deleted_ = true;
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Tests the invoice as stored, not as edited: the stored row is the one to be deleted.
    if (const auto refusal = reportRefusal(db(), rows_->oldValue(QStringLiteral("pricelist_id")).toString(), rights_)) {
        showMessage(this, windowTitle(), *refusal);
        return;
    }
    DbError err;
    Dataset *r = rows_;
    // The removal and its batch update form one write group; if remove fails, updateBatch is not
    // run.
    if (!writeTogether(db(), {{windowTitle(), [r](DbError *e) { return r->remove(e) && r->updateBatch(e); }}}, nullptr, &err)) {
        // Puts the removed row back, and drops the unsaved field edits with it. The window stays
        // open, so the form has to show the restored values.
        rows_->cancelBatch();
        form_->refresh();
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    deleted_ = true;
    QDialog::done(QDialog::Accepted);
}

// After a deletion nothing may be saved, whatever state the dataset is in.
bool TfrmClaim::hasPendingChanges() const { return !deleted_ && RowDialog::hasPendingChanges(); }

bool TfrmClaim::writeChanges(QString *failed, DbError *err)
{
    *failed = windowTitle();
    // Tests the invoice as it stands now, so moving a record to a document outside the user's
    // scope is refused here although the window was allowed to open.
    if (const auto refusal = reportRefusal(db(), rows_->str(QStringLiteral("pricelist_id")), rights_)) {
        *err = {*refusal, {}};
        err->explained = true;
        return false;
    }
    return RowDialog::writeChanges(failed, err);
}

} // namespace kv::contracts

#include "moc_reportwindow.cpp"
