/*
 * Reads, extends and writes one level of the commodity category table through a dataset handed in
 * by the caller, first as free functions and then as a modal dialog built on them. The constructor
 * loads the level; adding a row, the save button and closing the dialog go through save(), which
 * takes over the cell being typed, posts the row, drops unnamed new rows and sends the batch.
 * After that the commodity editor's category lists are queried again. The dataset belongs to the
 * caller and may hold rows of another parent, so it is reloaded for the given level or closed.
 */
#include "masterdata/dictionaries/commoditycategory.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/rules/utils.h"
#include "forms/messages.h"
#include "forms/linegrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {


// The category lists of the commodity editor's four boxes, read again after a write.
void refreshCategoryLists(const Dataset &categories)
{
    // The dataset just written is left alone, and so are lists that are closed or hold pending
    // changes: a new query there would replace rows somebody is still editing.
    for (const char *name : {"adodtstComCategory", "adoCommodityCategory1", "adoCommodityCategory2", "adoCommodityCategory3"})
        if (Dataset *d = DataModule::find(QStringLiteral("TdtmdlBusiness.") + QLatin1String(name)))
            if (d != &categories && d->isOpen() && !d->hasPendingChanges())
                d->requery();
}

} // namespace

bool loadCategories(Dataset &categories, const dict::CategoryLevel &level, DbError *err)
{
    // The top level has no parent, so its name alone selects the rows. Below it the parent is
    // bound as well: at depth 2 with parent X the query returns the rows of that level whose
    // parent is X, not those of its siblings. Depth 0 also falls into the second branch, so
    // callers ask categoryRefusal() first.
    if (level.depth() == 1) {
        categories.setSql(QStringLiteral("select * from commoditycategory where category=:level"));
    } else {
        categories.setSql(QStringLiteral("select * from commoditycategory where category=:level and parent=:parent"));
        categories.setParam(QStringLiteral("parent"), level.parentValue());
    }
    // Trimmed exactly as in appendCategory(), so that rows written there are found again by this
    // filter.
    categories.setParam(QStringLiteral("level"), level.level.trimmed());
    return categories.open(err);
}

QString categoryRefusal(const dict::CategoryLevel &level)
{
    // A missing level is reported before a missing parent, since without a level there is no
    // parent to ask for.
    if (level.depth() == 0)
        return QStringLiteral("未指定商品类别的级别。");
    return level.missingParentText();
}

bool appendCategory(Dataset &categories, const dict::CategoryLevel &level, QString *message)
{
    // Checked before append(), so a refusal leaves no half-filled row in the dataset.
    if (const QString refused = categoryRefusal(level); !refused.isEmpty()) {
        *message = refused;
        return false;
    }
    categories.append();
    // These are the two fields loadCategories() filters on; a row without them would be gone from
    // the list at the next load.
    categories.setValue(QStringLiteral("category"), level.level.trimmed());
    categories.setValue(QStringLiteral("parent"), level.parentValue());
    return true;
}

bool saveCategories(Dataset &categories, DbError *err)
{
    // A closed dataset has nothing to write and counts as success.
    if (!categories.isOpen())
        return true;
    // The row in progress must be posted first, or the check for empty names and the batch would
    // not cover it.
    if (!categories.post(err))
        return false;
    // The constructor and addCategory() append rows before a name is typed, so an unused one is
    // normal here and has to go before the batch is sent.
    rules::dropEmptyNewRows(categories, {QStringLiteral("item")});
    return categories.updateBatch(err);
}

TfrmCommodityCategory::TfrmCommodityCategory(const dict::CategoryLevel &level, Dataset *categories, QWidget *parent)
    : QDialog(parent), level_(level), categories_(categories)
{
    setObjectName(QStringLiteral("TfrmCommodityCategory"));
    setWindowTitle(QStringLiteral("商品类别维护"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(420, 420);
    const QString level_text = level_.level.trimmed();
    auto *lay = new QVBoxLayout(this);
    parentLabel = new QLabel(this);
    parentLabel->setObjectName(QStringLiteral("parentLabel"));
    lay->addWidget(parentLabel);

    DbError err;
    bool loaded = false;
    // A refusal skips both the load and the first row; `loaded` then stays false and disables the
    // grid, "删除" and "保存" below.
    const QString missing = categoryRefusal(level_);
    if (categories_ && missing.isEmpty()) {
        loaded = loadCategories(*categories_, level_, &err);
        // An empty level under an existing parent starts with one row, ready for a name.
        if (loaded && categories_->isEmpty()) {
            // The refusal was already ruled out above, so the message is not needed.
            QString ignored;
            appendCategory(*categories_, level_, &ignored);
        }
    }
    if (!missing.isEmpty())
        parentLabel->setText(missing);
    else if (level_.depth() > 1)
        parentLabel->setText(QStringLiteral("上级类别：") + level_.parentValue());
    else
        parentLabel->setText(QStringLiteral("商品大类"));

    if (categories_)
        categories_->setFieldCaption(QStringLiteral("item"), QStringLiteral("商品") + level_text);
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    grid_->setColumns(categories_, {{.field = QStringLiteral("item"), .caption = QStringLiteral("商品") + level_text, .width = 240}});
    grid_->setAccessibleCaption(QStringLiteral("商品") + level_text);
    grid_->setEnabled(loaded);
    lay->addWidget(grid_, 1);

    addButton = new QPushButton(QStringLiteral("增加"), this);
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {addButton, deleteButton, saveButton}) {
        // Dialog buttons are auto-default in Qt; switched off, Enter in the grid does not press
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // "增加" stays open: it says which level is missing.
    deleteButton->setEnabled(loaded);
    saveButton->setEnabled(loaded);
    buttons->addStretch();
    lay->addLayout(buttons);
    connect(addButton, &QPushButton::clicked, this, &TfrmCommodityCategory::addCategory);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmCommodityCategory::deleteCategory);
    connect(saveButton, &QPushButton::clicked, this, &TfrmCommodityCategory::save);
    if (categories_ && !missing.isEmpty())
        categories_->close(); // shows no list of another parent
    if (!loaded && err.isSet())
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
}

bool TfrmCommodityCategory::addCategory()
{
    if (!categories_)
        return false;
    // Asked before isOpen(), because the constructor closes the dataset in the refused case and
    // the user would otherwise get no reason.
    if (const QString refused = categoryRefusal(level_); !refused.isEmpty()) {
        showMessage(this, QStringLiteral("提示"), refused);
        return false;
    }
    if (!categories_->isOpen())
        return false;
    // What is pending is written now, so that the commodity editor's lists offer it.
    if (!save())
        return false;
    QString message;
    if (!appendCategory(*categories_, level_, &message)) {
        showMessage(this, QStringLiteral("提示"), message);
        return false;
    }
    grid_->view()->setFocus();
    return true;
}

bool TfrmCommodityCategory::deleteCategory()
{
    // A record number below zero means that there is no current row.
    if (!categories_ || !categories_->isOpen() || categories_->recNo() < 0)
        return false;
    if (!askYesNo(this, QStringLiteral("提示"), QStringLiteral("删除一行？")))
        return false;
    // The category lists are not queried again here; the next save() does that, at the latest on
    // closing.
    return categories_->remove();
}

bool TfrmCommodityCategory::save()
{
    if (!categories_ || !categories_->isOpen())
        return true;
    // Moves the text of an open cell editor into the dataset; without it the name being typed
    // would miss the post.
    grid_->commitEdit();
    DbError err;
    if (!saveCategories(*categories_, &err)) {
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
        return false;
    }
    refreshCategoryLists(*categories_);
    return true;
}

void TfrmCommodityCategory::done(int result)
{
    // Accepting, rejecting and the title bar's close button all end in done(), so returning here
    // without the base call is what keeps the dialog open after a failed write. With a closed
    // dataset save() succeeds at once and closing is not blocked.
    if (!save())
        return;
    QDialog::done(result);
}

void TfrmCommodityCategory::open(QWidget *parent, const dict::CategoryLevel &level)
{
    if (!dtmdlBusiness)
        return;
    TfrmCommodityCategory w(level, dtmdlBusiness->dataset(QStringLiteral("adoCommodityCategory4")), parent);
    w.exec();
}

} // namespace kv

#include "moc_commoditycategory.cpp"
