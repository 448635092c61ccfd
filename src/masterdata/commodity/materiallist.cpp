/*
 * A dialog to search, edit and import the list of materials and, when opened for a target, to hand
 * the chosen one back. All edits collect in one batch dataset and reach the database only through
 * writeList, which runs before a new search, before and after an import, and on closing. A failed
 * write stops whichever of these asked for it, so the edits are not silently lost. During an
 * import the dialog also serves as the progress receiver, and its event processing lets the user
 * cancel.
 */
#include "masterdata/commodity/materiallist.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/logincontext.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "masterdata/commodity/materials.h"
#include "masterdata/dictionaries/makesort.h"
#include "platform/excel/workbook.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {
const QString kTitle = QStringLiteral("材料列表");
}

// A null target opens the list for maintenance only; the pick button is then hidden and
// pickCurrent returns false.
TfrmMaterial::TfrmMaterial(forms::PickTargetPtr target, QWidget *parent) : QDialog(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmMaterial"));
    setWindowTitle(kTitle);
    materials_ = new Dataset(dtmdlBusiness->connection(), QStringLiteral("adodtstMaterial"), this);
    // In batch mode a posted row stays in memory until updateBatch writes it. This is what lets a
    // cancelled import be dropped as a whole by cancelBatch.
    materials_->setBatch(true);
    auto *v = new QVBoxLayout(this);

    auto *find = new QGroupBox(QStringLiteral("查找材料"), this);
    auto *findRow = new QHBoxLayout(find);
    byCode = new QRadioButton(QStringLiteral("按材料代码"), find);
    byCode->setObjectName(QStringLiteral("RadioButton1"));
    byName = new QRadioButton(QStringLiteral("按材料名称"), find);
    byName->setObjectName(QStringLiteral("RadioButton2"));
    all = new QRadioButton(QStringLiteral("全部"), find);
    all->setObjectName(QStringLiteral("RadioButton3"));
    // Has to be set before the first search further down, which reads the radio buttons and the
    // still empty search box.
    byName->setChecked(true);
    searchEdit = new QLineEdit(find);
    searchEdit->setObjectName(QStringLiteral("dxButtonEdit1"));
    searchEdit->setAccessibleName(QStringLiteral("查找内容"));
    auto *findButton = new QPushButton(QStringLiteral("查找"), find);
    for (QWidget *w : {static_cast<QWidget *>(byCode), static_cast<QWidget *>(byName), static_cast<QWidget *>(all),
                       static_cast<QWidget *>(searchEdit), static_cast<QWidget *>(findButton)})
        findRow->addWidget(w);
    connect(findButton, &QPushButton::clicked, this, &TfrmMaterial::search);
    connect(searchEdit, &QLineEdit::returnPressed, this, &TfrmMaterial::search);
    v->addWidget(find);

    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    grid_->setAccessibleCaption(kTitle);
    // The unit list is shared through dtmdlBusiness and opened only if it is not open yet. The
    // unit column and pickCurrent both look names up in it.
    if (!dtmdlBusiness->adodtstUnit->isOpen())
        dtmdlBusiness->adodtstUnit->open();
    // Search first (the columns need the dataset's fields).
    search();
    // The unit column stores the unit_e value but shows unit_c, so the dataset's own unit field is
    // never the text seen in the grid unless the two are equal.
    grid_->setColumns(materials_, {
        {.field = QStringLiteral("dm"), .caption = QStringLiteral("材料代码"), .width = 110},
        {.field = QStringLiteral("item"), .caption = QStringLiteral("材料名称"), .width = 200},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 70, .lookupList = dtmdlBusiness->adodtstUnit,
         .lookupKey = QStringLiteral("unit_e"), .lookupShow = QStringLiteral("unit_c")},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价"), .width = 90},
        {.field = QStringLiteral("category"), .caption = QStringLiteral("材料类别"), .width = 120},
    });
    grid_->setLayoutKey(QStringLiteral("TfrmMaterial/dxDBGrid1"));
    installMakeSort(grid_->view(), grid_->model());
    v->addWidget(grid_, 1);

    auto *buttons = new QHBoxLayout;
    // Each button made here also joins listControls_, the widgets that are switched off while an
    // import runs.
    auto button = [this, buttons](const QString &text, const char *name, auto fn) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b);
        listControls_ << b;
        return b;
    };
    button(QStringLiteral("增加一行"), "Button1", [this] { addMaterial(); });
    button(QStringLiteral("删除一行"), "Button2", [this] { deleteMaterial(); });
    pickButton = button(QStringLiteral("选取"), "Button3", [this] { pickCurrent(); });
    pickButton->setVisible(target_ != nullptr);
    button(QStringLiteral("从EXCEL导入"), "Button5", [this] { showImport(); });
    buttons->addStretch(1);
    // QDialog turns close() into reject(), so this button also writes the pending edits first.
    button(QStringLiteral("关闭"), "Button4", [this] { close(); });
    v->addLayout(buttons);
    // The import panel is deliberately absent from this list: its cancel button has to stay usable
    // while the rest is disabled.
    listControls_ << find << grid_;

    importPanel_ = new QGroupBox(QStringLiteral("从EXCEL导入"), this);
    importPanel_->setObjectName(QStringLiteral("Panel2"));
    auto *panel = new QVBoxLayout(importPanel_);
    panel->addWidget(new QLabel(QStringLiteral("请按下列格式先设置好EXCEL"), importPanel_));
    auto *layoutNote = new QLabel(QStringLiteral("第一行为标题，从第二行起每行一种材料：\n"
                                                 "A 列：材料代码　B 列：材料名称　C 列：单位　D 列：单价（数字）　E 列：材料类别"),
                                  importPanel_);
    layoutNote->setFrameShape(QFrame::StyledPanel);
    panel->addWidget(layoutNote);
    auto *fields = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    fileEdit = new QLineEdit(importPanel_);
    fileEdit->setObjectName(QStringLiteral("dxButtonEdit2"));
    auto *browse = new QPushButton(QStringLiteral("..."), importPanel_);
    browse->setAccessibleName(QStringLiteral("选择EXCEL文件"));
    browse->setMaximumWidth(36);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("选择EXCEL文件"), QString(),
                                                       QStringLiteral("Excel (*.xlsx *.xls)"));
        if (!f.isEmpty())
            fileEdit->setText(f);
    });
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browse);
    auto *fileLabel = new QLabel(QStringLiteral("EXCEL文件"), importPanel_);
    fileLabel->setBuddy(fileEdit);
    fields->addRow(fileLabel, fileRow);
    lastRowEdit = new QLineEdit(importPanel_);
    lastRowEdit->setObjectName(QStringLiteral("Edit1"));
    fields->addRow(QStringLiteral("末尾行号"), lastRowEdit);
    panel->addLayout(fields);
    bar_ = new QProgressBar(importPanel_);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    position_ = new QLabel(importPanel_);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(bar_, 1);
    progressRow->addWidget(position_);
    panel->addLayout(progressRow);
    bar_->hide();
    position_->hide();
    auto *importButtons = new QHBoxLayout;
    auto *run = new QPushButton(QStringLiteral("导入"), importPanel_);
    run->setObjectName(QStringLiteral("Button6"));
    cancelImportButton = new QPushButton(QStringLiteral("取消导入"), importPanel_);
    cancelImportButton->setEnabled(false);
    auto *leave = new QPushButton(QStringLiteral("退出"), importPanel_);
    leave->setObjectName(QStringLiteral("Button7"));
    connect(run, &QPushButton::clicked, this, [this] { importFile(); });
    // Only raises a flag. The import stops when step() next returns it, so no row is cut off
    // halfway by the click itself.
    connect(cancelImportButton, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
    connect(leave, &QPushButton::clicked, importPanel_, &QWidget::hide);
    importButtons->addStretch(1);
    importButtons->addWidget(run);
    importButtons->addWidget(cancelImportButton);
    importButtons->addWidget(leave);
    panel->addLayout(importButtons);
    importPanel_->hide();
    v->addWidget(importPanel_);
    resize(760, 560);
}

// The dialog lives on the stack and exec() blocks, so it is destroyed as soon as it closes;
// results leave it only through the target.
void TfrmMaterial::pick(QWidget *parent, forms::PickTargetPtr target)
{
    TfrmMaterial w(std::move(target), parent);
    w.exec();
}

void TfrmMaterial::search()
{
    // Opening the new query replaces the rows, so unwritten edits are saved first. If that fails,
    // the search is given up and the rows stay as they are. On the call from the constructor the
    // dataset is not open yet, and this test is skipped before the grid is touched.
    if (materials_->isOpen() && materials_->hasPendingChanges() && !writeList())
        return;
    const MaterialSearch by = byCode->isChecked() ? MaterialSearch::ByCode : byName->isChecked() ? MaterialSearch::ByName : MaterialSearch::All;
    const BoundQuery q = materialQuery(materials_->db().kind(), by, searchEdit->text());
    materials_->setQuery(q);
    DbError err;
    if (!materials_->open(&err))
        showMessage(this, kTitle, err.message);
}

void TfrmMaterial::addMaterial()
{
    // Commits first, so that a value still being typed goes into the row it belongs to and not
    // into the new one.
    grid_->commitEdit();
    materials_->append();
    grid_->view()->setFocus();
}

void TfrmMaterial::deleteMaterial()
{
    // The text being typed is dropped, not committed, since its row is about to go. The deletion
    // itself stays in the batch until the list is written.
    grid_->cancelEdit();
    if (materials_->isOpen() && !materials_->isEmpty())
        materials_->remove();
}

bool TfrmMaterial::pickCurrent()
{
    grid_->commitEdit();
    if (!target_ || !materials_->isOpen() || materials_->isEmpty())
        return false;
    const QString unit = materials_->str(QStringLiteral("unit"));
    // The target receives the unit's display name. If the code has no entry in the unit list, or
    // an empty name, the code itself is passed on, so the unit is not lost.
    const QVariant unitName = dtmdlBusiness->adodtstUnit->lookup(QStringLiteral("unit_e"), unit, QStringLiteral("unit_c"));
    const forms::PickRow row{{QStringLiteral("dm"), materials_->value(QStringLiteral("dm"))},
                             {QStringLiteral("item"), materials_->value(QStringLiteral("item"))},
                             {QStringLiteral("unit_c"), unitName.isValid() && !unitName.toString().isEmpty() ? unitName : QVariant(unit)},
                             {QStringLiteral("unitprice"), materials_->value(QStringLiteral("unitprice"))}};
    QString message;
    // A refused pick keeps the dialog open so that another row can be chosen; a message appears
    // only if the target gave one.
    if (!forms::deliverPick(target_, row, &message)) {
        if (!message.isEmpty())
            showMessage(this, kTitle, message);
        return false;
    }
    // Closing comes after the delivery and passes through reject(), which still has to write any
    // pending edits.
    close();
    return true;
}

void TfrmMaterial::showImport()
{
    if (!hasRight(Right::updt)) {
        showMessage(this, kTitle, QStringLiteral("你没有导入的权限。"));
        return;
    }
    importPanel_->show();
    fileEdit->setFocus();
}

bool TfrmMaterial::importFile()
{
    // Checked again although showImport already did, so the import does not depend on how it was
    // started.
    if (!hasRight(Right::updt)) {
        showMessage(this, kTitle, QStringLiteral("你没有导入的权限。"));
        return false;
    }
    const QString path = fileEdit->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(this, kTitle, QStringLiteral("Excel 文件不存在."));
        return false;
    }
    bool isNumber = false;
    // Blank text, "12a" and "3.5" all fail here. Only the form is tested; the number itself goes
    // on to importMaterialRows.
    const int last = lastRowEdit->text().trimmed().toInt(&isNumber);
    if (!isNumber) {
        showMessage(this, kTitle, QStringLiteral("末尾行号必须是数字!"));
        return false;
    }
    // What the list holds unwritten goes first, so that a cancelled import drops only its own rows.
    if (materials_->hasPendingChanges() && !writeList())
        return false;
    // The file is opened before the list is re-read, so an unreadable workbook leaves the current
    // search result on screen.
    excel::Workbook book;
    QString error;
    if (!book.load(path, &error)) {
        showMessage(this, kTitle, QStringLiteral("EXCEL文件有错，打不开文件。\n") + error);
        return false;
    }
    if (book.sheetCount() == 0) {
        showMessage(this, kTitle, QStringLiteral("EXCEL文件有错，打不开文件。"));
        return false;
    }
    // The whole list, so that a code is found whatever the search showed.
    materials_->setSql(QStringLiteral("select * from material order by dm"));
    if (!materials_->open()) {
        showMessage(this, kTitle, materials_->lastError().message);
        return false;
    }
    // step() processes events during the import, so clicks would otherwise get through and could
    // search, edit or close in the middle of the loop. The same widgets are enabled again right
    // after it, whether it was cancelled or not.
    for (QWidget *w : std::as_const(listControls_))
        w->setEnabled(false);
    // The dialog passes itself as the progress receiver; start(), step() and finish() below update
    // the bar, and step() carries the cancel request back.
    const MaterialImport result = importMaterialRows(*materials_, book.activeSheet(), last, this);
    for (QWidget *w : std::as_const(listControls_))
        w->setEnabled(true);
    if (result.cancelled) {
        // The row still being edited is dropped first, then the rows already posted to the batch.
        materials_->cancel();
        materials_->cancelBatch();
        showMessage(this, kTitle, QStringLiteral("导入已取消，材料列表未改变。"));
        return false;
    }
    // On a failed write the panel stays open and the list is not re-read, so the imported rows are
    // not replaced by the stored ones.
    if (!writeList())
        return false;
    // Re-reads with the full-list query set above, so the list now shows all materials sorted by
    // dm, not the earlier search result.
    materials_->requery();
    importPanel_->hide();
    showMessage(this, kTitle, materialImportText(result));
    return true;
}

// The order matters: the open cell goes into its row, an added row left blank is dropped, the
// current row is posted, and only then is the batch written. If the post fails, the batch is not
// attempted. Callers must stop on false, because the changes are still unwritten.
bool TfrmMaterial::writeList()
{
    grid_->commitEdit();
    grid_->dropEmptyNewRow();
    DbError err;
    if (materials_->post(&err) && materials_->updateBatch(&err))
        return true;
    // Falls back to the general update text when the database gave no message.
    showMessage(this, kTitle, QStringLiteral("材料列表保存出错，修改未保存：\n") + (err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
    return false;
}

void TfrmMaterial::start(const QString &, int count)
{
    // The count excludes the heading in sheet row 1, so 10 materials end at row 11 and the bar
    // runs from 2 to 11. With no materials last_ is 1, and the maximum keeps the range at 2 to 2.
    last_ = count + 1;
    cancelRequested_ = false;
    bar_->setRange(2, std::max(2, last_));
    bar_->setValue(2);
    bar_->show();
    position_->show();
    cancelImportButton->setEnabled(true);
}

bool TfrmMaterial::step(int row)
{
    // Data row 1 stands in sheet row 2, so with 10 materials the tenth shows as "11/11".
    const int sheetRow = row + 1;
    bar_->setValue(sheetRow);
    position_->setText(QStringLiteral("%1/%2").arg(sheetRow).arg(last_));
    // Events are handled only on every fiftieth row, which keeps the import quick. A click on
    // cancel therefore takes effect at the next multiple of 50, and an import with fewer rows may
    // finish before it is noticed.
    if (row % 50 == 0)
        QCoreApplication::processEvents();
    return !cancelRequested_;
}

void TfrmMaterial::finish()
{
    bar_->hide();
    position_->hide();
    cancelImportButton->setEnabled(false);
}

// Escape and the close button both end here. Returning without the base call keeps the dialog open
// when the list cannot be written, so the user can correct the rows; the grid layout is saved only
// when it really closes.
void TfrmMaterial::reject()
{
    if (!writeList())
        return;
    grid_->saveLayout();
    QDialog::reject();
}

} // namespace kv::commodity

#include "moc_materiallist.cpp"
