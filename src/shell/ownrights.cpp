/*
 * Two dialogs about rights: a read-only view of one person's record, permits and references, and
 * the settings that choose which kinds of document need approval. Both open their datasets before
 * building the controls and report a read error only at the end of the constructor, so the window
 * is complete behind the message. The approval dialog ties nine check boxes to fields of one
 * settings row; Button1Click saves pending changes and closes, and after a save the program's own
 * copy of that row is read again.
 */
#include "shell/ownrights.h"

#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "forms/fieldbinder.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "shell/persongrid.h"
#include "shell/rightstree.h"
#include "shell/userlogic.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {
} // namespace

TfrmMyPermission::TfrmMyPermission(const Db &db, const QString &personId, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMyPermission"));
    setWindowTitle(QStringLiteral("我的操作权限--只读"));
    auto *departs = new Dataset(db, QStringLiteral("departs"), this);
    departs->setSql(QStringLiteral("select * from depart"));
    departs->setReadOnly(true);
    departs->open();
    person = new Dataset(db, QStringLiteral("adodtstPerson"), this);
    person->setSql(QStringLiteral("select * from person where person_id=:id"));
    person->setParam(QStringLiteral("id"), personId);
    // The person row holds only depart_id; the lookup field takes the department's name from
    // `departs`, which is opened first.
    person->addLookupField(QStringLiteral("depart"), QStringLiteral("depart_id"), departs, QStringLiteral("depart_id"), QStringLiteral("depart"));
    installPersonFields(*person);
    person->setReadOnly(true);
    permits = RightsTree::rowsOf(RightsTree::Kind::Permit, db, person, false, this);
    references = RightsTree::rowsOf(RightsTree::Kind::Reference, db, person, false, this);
    DbError err;
    // `person` is opened first, since the other two datasets are built on it. The first failure
    // ends the loop, so `err` keeps the error that is shown below.
    for (Dataset *d : {person, permits, references})
        if (!d->open(&err))
            break;

    auto *lay = new QVBoxLayout(this);
    PersonGridOptions opt;
    opt.readOnly = true;
    opt.columns = ownRightsColumns();
    personGrid = makePersonGrid(this, person, opt);
    // Limits the grid to about six text lines plus 24 pixels and leaves the remaining height to
    // the rights pages, which have the stretch.
    personGrid->setMaximumHeight(personGrid->fontMetrics().height() * 6 + 24);
    lay->addWidget(personGrid);
    lay->addWidget(RightsTree::pages(this, permits, references, true, &permitTree, &referenceTree), 1);
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    bl->addWidget(close);
    lay->addLayout(bl);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 600);
    if (err.isSet())
        showMessage(this, QStringLiteral("操作提示"), err.message + QLatin1Char('\n') + err.cause);
}

const QStringList &TfrmSpSet::switchFields()
{
    // The order must match the captions in the constructor, which are paired with these fields by
    // position.
    static const QStringList l = QStringLiteral("bjsp xjsp sp ghsp jksp xssp wtsp fksp dzsp").split(QLatin1Char(' '));
    return l;
}

TfrmSpSet::TfrmSpSet(const Db &db, QWidget *parent) : forms::RecordDialog(db, parent)
{
    setObjectName(QStringLiteral("TfrmSpSet"));
    setWindowTitle(QStringLiteral("设置审批内容"));
    // The close box writes like "确定"; only a failed write (its reason shown) asks.
    setCloseMode(CloseMode::Save, QStringLiteral("操作提示"), QStringLiteral("审批设置未能保存。是否再次保存？"));
    settings = users::settingsRow(db, this);
    DbError err;
    settings->open(&err);
    binder_ = std::make_unique<FieldBinder>(settings);

    auto *lay = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("需要审批的单据"), this);
    auto *grid = new QGridLayout(box);
    const QStringList captions = QStringLiteral("报价单 询价单 出口合同 购货合同 进口合同 销售合同 委托加工合同 用款单 单证").split(QLatin1Char(' '));
    // One index picks the caption, the field and the grid cell. For i = 4 this is 进口合同, bound to
    // jksp, in row 1 and column 1. A new switch needs an entry in both lists and a higher count
    // here.
    for (int i = 0; i < 9; ++i) {
        switches[i] = new QCheckBox(captions[i], box);
        switches[i]->setObjectName(switchFields()[i]);
        binder_->bind(switches[i], switchFields()[i]);
        grid->addWidget(switches[i], i / 3, i % 3);
    }
    lay->addWidget(box);
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    // Keeps Enter in a check box from pressing the button and so closing the dialog.
    okButton->setAutoDefault(false);
    bl->addWidget(okButton);
    lay->addLayout(bl);
    connect(okButton, &QPushButton::clicked, this, &TfrmSpSet::Button1Click);
    if (err.isSet())
        showMessage(this, QStringLiteral("操作提示"), err.message + QLatin1Char('\n') + err.cause);
}

// Defined here, where fieldbinder.h is included, because destroying the unique_ptr needs the
// complete FieldBinder type.
TfrmSpSet::~TfrmSpSet() = default;

bool TfrmSpSet::hasPendingChanges() const
{
    // A row that failed to open counts as having no changes, so the button can still close the
    // dialog.
    return settings->isOpen() && settings->hasPendingChanges();
}

bool TfrmSpSet::writeChanges(QString *, DbError *err)
{
    return settings->updateBatch(err); // one row, one transaction
}

void TfrmSpSet::dropChanges() { settings->cancelBatch(); }

void TfrmSpSet::afterSave()
{
    // The program's settings row shows the switches at once.
    if (dtmdlDocument && dtmdlDocument->adodtstYuqi && !dtmdlDocument->adodtstYuqi->hasPendingChanges())
        dtmdlDocument->adodtstYuqi->requery();
}

bool TfrmSpSet::Button1Click()
{
    // Without changes nothing is written and the dialog just closes. A failed save returns false
    // and leaves it open with the entries still in place.
    if (hasPendingChanges() && !save())
        return false;
    accept();
    return true;
}

} // namespace kv

#include "moc_ownrights.cpp"
