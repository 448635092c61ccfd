/*
 * A dialog that searches, edits and picks colours directly on a dataset it does not own. A search
 * swaps the dataset's statement, so the constructor remembers the first one and closing puts it
 * back. Pending input is posted before a search, an add, a pick or the close, and a failed post
 * stops that action with a message. Picking hands the current row to the target and closes through
 * the same path as the exit button.
 */
#include "masterdata/dictionaries/colorset.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "masterdata/dictionaries/makesort.h"
#include "forms/dosmove.h"
#include "forms/messages.h"
#include "forms/linegrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {


// Serves both as the list's default statement and as the one to restore when the dataset came
// without any.
const QString AllColours = QStringLiteral("select * from color order by colorno");

} // namespace

// The column name comes from a fixed choice of three and is put into the statement; the typed text
// is bound. Both sides are lowered, so " Red " searched by English name binds "%red%" and finds
// "Dark RED". A text of blanks alone lists all colours, whichever kind is chosen.
BoundQuery colourSearchQuery(ColourSearch by, const QString &text)
{
    const QString t = text.trimmed();
    if (by == ColourSearch::All || t.isEmpty())
        return {AllColours, {}};
    const char *column = by == ColourSearch::Number ? "colorno" : by == ColourSearch::Chinese ? "color_c" : "color_e";
    return {QStringLiteral("select * from color where lower(%1) like :pattern escape '\\' order by colorno")
                .arg(QLatin1String(column)),
            {{QStringLiteral("pattern"), QLatin1Char('%') + sql::likeLiteral(t.toLower()) + QLatin1Char('%')}}};
}

TfrmColorset::TfrmColorset(Dataset *colours, forms::PickTargetPtr target, QWidget *parent, bool withPickButton)
    : QDialog(parent), colours_(colours), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmColorset"));
    setWindowTitle(QStringLiteral("颜色管理"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(560, 480);
    if (colours_) {
        // Must be read before the default statement is set below, or closing would restore the
        // default in place of the dataset's own statement. A dataset that is already open keeps
        // its rows and statement.
        originalSql_ = colours_->sql();
        if (!colours_->isOpen()) {
            colours_->setSql(AllColours);
            colours_->open();
        }
        colours_->setFieldCaption(QStringLiteral("colorno"), QStringLiteral("色号"));
        colours_->setFieldCaption(QStringLiteral("color_c"), QStringLiteral("中文名称"));
        colours_->setFieldCaption(QStringLiteral("color_e"), QStringLiteral("英文名称"));
    }
    auto *lay = new QVBoxLayout(this);

    auto *searchBox = new QGroupBox(QStringLiteral("查找颜色"), this);
    searchBox->setObjectName(QStringLiteral("GroupBox1"));
    auto *searchLay = new QHBoxLayout(searchBox);
    byNumber = new QRadioButton(QStringLiteral("按色号"), searchBox);
    byChinese = new QRadioButton(QStringLiteral("按中文颜色名称"), searchBox);
    byEnglish = new QRadioButton(QStringLiteral("按英文颜色名称"), searchBox);
    byAll = new QRadioButton(QStringLiteral("全部"), searchBox);
    // One button starts checked, and radio buttons in the same box exclude each other, so
    // searchKind() has a definite answer from the start.
    byEnglish->setChecked(true);
    searchEdit = new QLineEdit(searchBox);
    searchEdit->setObjectName(QStringLiteral("dxButtonEdit1"));
    searchEdit->setAccessibleName(QStringLiteral("查找内容"));
    searchButton = new QPushButton(QStringLiteral("查找"), searchBox);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    // In a QDialog a push button is an auto-default by default, and Enter in the search field
    // would click it. Switching that off leaves Enter to the movement between controls.
    searchButton->setAutoDefault(false);
    for (QWidget *w : std::initializer_list<QWidget *>{byNumber, byChinese, byEnglish, byAll, searchEdit, searchButton})
        searchLay->addWidget(w);
    lay->addWidget(searchBox);

    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setColumns(colours_, {{.field = QStringLiteral("colorno"), .caption = QStringLiteral("色号"), .width = 120},
                                 {.field = QStringLiteral("color_c"), .caption = QStringLiteral("中文名称"), .width = 160},
                                 {.field = QStringLiteral("color_e"), .caption = QStringLiteral("英文名称"), .width = 200}});
    grid_->setAccessibleCaption(QStringLiteral("颜色"));
    grid_->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->view()->installEventFilter(this);
    // With a target a double click picks; typing and F2 still edit.
    if (target_)
        grid_->view()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    installMakeSort(grid_->view(), grid_->model());
    lay->addWidget(grid_, 1);

    addButton = new QPushButton(QStringLiteral("增加颜色"), this);
    deleteButton = new QPushButton(QStringLiteral("删除颜色"), this);
    pickButton = new QPushButton(QStringLiteral("选取颜色"), this);
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    // Hiding the button does not switch picking off: with a target, a double click in the grid
    // still picks.
    pickButton->setVisible(target_ != nullptr && withPickButton);
    auto *buttons = new QHBoxLayout;
    // As with the search button, Enter must not trigger one of these, least of all the delete,
    // which asks no question.
    for (QPushButton *b : {addButton, deleteButton, pickButton, exitButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);

    connect(searchButton, &QPushButton::clicked, this, &TfrmColorset::search);
    connect(addButton, &QPushButton::clicked, this, &TfrmColorset::addColour);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmColorset::deleteColour);
    connect(pickButton, &QPushButton::clicked, this, &TfrmColorset::pickColour);
    // Rejecting also ends in done(), so leaving by this button stores the open row and restores
    // the statement.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (target_)
            pickColour();
    });
    // Enter moves between the search controls (the grid has its own keys).
    DosMove::install(searchBox);
}

ColourSearch TfrmColorset::searchKind() const
{
    if (byNumber->isChecked())
        return ColourSearch::Number;
    if (byChinese->isChecked())
        return ColourSearch::Chinese;
    if (byEnglish->isChecked())
        return ColourSearch::English;
    return ColourSearch::All;
}

bool TfrmColorset::search()
{
    if (!colours_)
        return false;
    DbError err;
    // The current row is posted while the old result is still loaded. If that fails the search is
    // given up, and the statement and the rows stay as they are.
    if (!colours_->post(&err)) {
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
        return false;
    }
    const BoundQuery q = colourSearchQuery(searchKind(), searchEdit->text());
    colours_->setQuery(q);
    if (!colours_->open(&err)) {
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
        return false;
    }
    return true;
}

void TfrmColorset::addColour()
{
    if (!colours_ || !colours_->isOpen())
        return;
    // Committed first, so that text still in the cell editor counts when the new row is tested for
    // being empty.
    grid_->commitEdit();
    // A new row left empty is replaced, not posted: pressing the button twice leaves one blank row
    // instead of storing a colour without a number.
    if (colours_->state() == DsState::Insert && grid_->dropEmptyNewRow()) {
        colours_->append(); // still one empty row to type into
        grid_->view()->setFocus();
        return;
    }
    DbError err;
    if (!colours_->post(&err)) {
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
        return;
    }
    colours_->append();
    grid_->view()->setFocus();
}

// A negative record number means there is no current row to delete. A failed removal is reported
// and returned as false; the focus goes back to the grid either way.
bool TfrmColorset::deleteColour()
{
    if (!colours_ || !colours_->isOpen() || colours_->recNo() < 0)
        return false;
    DbError err;
    const bool removed = colours_->remove(&err);
    if (!removed)
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
    grid_->view()->setFocus();
    return removed;
}

bool TfrmColorset::pickColour()
{
    if (!target_ || !colours_ || !colours_->isOpen() || colours_->recNo() < 0)
        return false;
    // The row is stored before it is handed over, so the target does not receive a colour that the
    // list then fails to save.
    grid_->commitEdit();
    DbError err;
    if (!colours_->post(&err)) {
        showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
        return false;
    }
    // The values travel under their field names, which the target uses to look them up.
    forms::PickRow row;
    for (const char *f : {"colorno", "color_c", "color_e"})
        row.insert(QString::fromLatin1(f), colours_->value(QString::fromLatin1(f)));
    QString message;
    // The message is shown whether or not the pick was written; the window closes only when it
    // was. After a refusal the user can choose another row.
    const bool written = forms::deliverPick(target_, row, &message);
    if (!message.isEmpty())
        showMessage(this, QStringLiteral("提示"), message);
    if (written)
        accept();
    return written;
}

// Accept, reject and the title bar all end here. Returning before QDialog::done() keeps the window
// open, so a row that cannot be stored stays on screen to be corrected. The order matters: the
// cell is committed, an empty new row dropped, the rest posted, and only then may the statement
// change.
void TfrmColorset::done(int result)
{
    if (colours_ && colours_->isOpen()) {
        grid_->commitEdit();
        grid_->dropEmptyNewRow(); // a colour added and left empty is no colour
        DbError err;
        if (!colours_->post(&err)) {
            showMessage(this, QStringLiteral("提示"), err.message + QLatin1Char('\n') + err.cause);
            return;
        }
        // The other users of the list see every colour again.
        const QString whole = originalSql_.isEmpty() ? AllColours : originalSql_;
        // After a search the dataset still holds the narrowed statement and is opened again with
        // the whole one. When the statement is unchanged, the reload is spared.
        if (colours_->sql() != whole) {
            colours_->setSql(whole);
            colours_->open();
        }
    }
    QDialog::done(result);
}

bool TfrmColorset::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid moves to the next column, from the last back to the first.
    if (watched == grid_->view() && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        // With three columns the current cell goes 0, 1, 2 and then (2 + 1) % 3 = 0, staying in
        // the same row. The key is consumed even without a current cell, so it reaches neither the
        // view nor the dialog's default handling.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            QTableView *v = grid_->view();
            const QModelIndex cur = v->currentIndex();
            if (cur.isValid()) {
                const int columns = v->model()->columnCount();
                v->setCurrentIndex(v->model()->index(cur.row(), (cur.column() + 1) % columns));
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Does nothing without the data module. The dataset is the module's own and is shared, which is
// why done() has to put its statement back. exec() blocks until the window closes, so the local
// object outlives its use.
void TfrmColorset::pick(QWidget *parent, const forms::PickTargetPtr &target, bool pickButton)
{
    if (!dtmdlBusiness)
        return;
    TfrmColorset w(dtmdlBusiness->dataset(QStringLiteral("adodtstColor")), target, parent, pickButton);
    w.exec();
}

} // namespace kv

#include "moc_colorset.cpp"
