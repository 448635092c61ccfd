/*
 * Builds and runs the modal window for one contract line's production data, working directly on
 * the datasets that LineSideRows holds. openLineRequirements is the way in: it makes sure the line
 * has an id, loads the side rows, then constructs the window, calls prepare() and runs it, and
 * finally copies lineChanges() into the line. The form, the picture panes and the plan grid share
 * those datasets, so what is posted here is already part of the opener's record when the window
 * closes. planName_ and renaming_ link the plan grid's row signals to the moving of a plan's
 * assortments.
 */
#include "contracts/order/orderdetails.h"

#include "contracts/order/assort.h"
#include "contracts/order/sizeset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "data/picturestore.h"
#include "forms/dosmove.h"
#include "forms/editorbase.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "masterdata/pictures/picturewindow.h"
#include "platform/picture/pictureview.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// Indexed by slot - 1 and read with fromUtf8, since Latin-1 would garble the Chinese text.
// pictureBox() runs over five entries of each of these three arrays, so they must keep the same
// length and order.
const char *const kPictureCaptions[] = {"图片一", "图片二", "图片三", "图片四", "图片五"};
// The buttons of the description: insert and delete of each picture.
const char *const kInsertNames[] = {"Button6", "Button11", "Button15", "Button13", "Button17"};
// The names go by pane, not by number: the third pane has Button15 and Button16, the fourth
// Button13 and Button14.
const char *const kDeleteNames[] = {"Button8", "Button12", "Button16", "Button14", "Button18"};

// Edit and Insert are the two states in which a row holds values not posted yet; callers ask this
// before a post() that may have nothing to do.
bool editing(const Dataset &ds) { return ds.state() == DsState::Edit || ds.state() == DsState::Insert; }

} // namespace

// `sides` and its requirements dataset are borrowed and must outlive the window, while `line` is
// copied, so later changes of the contract line do not reach the facts shown here. The constructor
// reads no side rows; prepare() has to run before exec() to put the line's rows, pictures and
// starting texts in place.
TfrmOrderDetails::TfrmOrderDetails(LineSideRows *sides, const LineRef &line, bool readOnly, QWidget *parent)
    : QDialog(parent), sides_(sides), line_(line), readOnly_(readOnly), requirements_(sides->requirements())
{
    setObjectName(QStringLiteral("TfrmOrderDetails"));
    setWindowTitle(readOnly ? QStringLiteral("订单要求(只读)") : QStringLiteral("订单要求"));
    buildPages();
    resize(980, 640);
}

// The three text pages are built by one Form on the requirements row, so a single refresh() or
// setReadOnly() serves them together. Buttons that change something are gathered in changeButtons_
// while the pages are made and are switched in one loop near the end; a button added after that
// loop would miss the read-only state.
void TfrmOrderDetails::buildPages()
{
    using forms::Control;
    auto *v = new QVBoxLayout(this);
    // The line above the pages.
    auto *top = new QHBoxLayout;
    auto fact = [&](const QString &caption, const QString &value, const char *name) {
        auto *label = new QLabel(caption, this);
        auto *text = new QLabel(value, this);
        text->setObjectName(QString::fromLatin1(name));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The spoken name drops a trailing full-width colon: "公司货号：" becomes "公司货号", while "数量"
        // has none and stays as it is.
        text->setAccessibleName(caption.endsWith(QStringLiteral("：")) ? caption.chopped(1) : caption);
        label->setBuddy(text);
        top->addWidget(label);
        top->addWidget(text);
        top->addSpacing(16);
    };
    fact(QStringLiteral("公司货号："), line_.gsitem, "DBText1");
    fact(QStringLiteral("客户货号："), line_.khitem, "DBText2");
    // Up to 12 significant digits without trailing zeros: 1200 shows as "1200" and 12.5 as "12.5".
    fact(QStringLiteral("数量"), QString::number(line_.quantity, 'g', 12), "DBText3");
    fact(QStringLiteral("单位"), line_.unit, "DBText4");
    top->addStretch(1);
    v->addLayout(top);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    form_ = new forms::Form(requirements_, this);

    auto *materials = new QWidget(pages_);
    materials->setObjectName(QStringLiteral("TabSheet1"));
    auto *mv = new QVBoxLayout(materials);
    mv->addWidget(form_->build({
        {.caption = QStringLiteral("材(面)料："), .field = QStringLiteral("material"), .span = 3, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("辅料："), .field = QStringLiteral("auxmaterial"), .span = 3, .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("小样要求："), .field = QStringLiteral("sampling1"), .span = 3, .objectName = QStringLiteral("DBEdit3")},
        {.caption = QStringLiteral("大样要求："), .field = QStringLiteral("sampling2"), .span = 3, .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("船样要求："), .field = QStringLiteral("sampling3"), .span = 3, .objectName = QStringLiteral("DBEdit5")},
    }, 2, materials));
    mv->addWidget(pictureBox(materials), 1);
    pages_->addTab(materials, QStringLiteral("材(面)料/样品要求"));

    auto *marks = new QWidget(pages_);
    marks->setObjectName(QStringLiteral("TabSheet2"));
    auto *markLayout = new QVBoxLayout(marks);
    markLayout->addWidget(form_->build({
        {.caption = QStringLiteral("包装要求："), .field = QStringLiteral("packing"), .control = Control::Memo, .span = 3, .objectName = QStringLiteral("DBMemo1")},
        {.caption = QStringLiteral("正唛："), .field = QStringLiteral("shipmark"), .control = Control::Memo, .objectName = QStringLiteral("DBMemo2")},
        {.caption = QStringLiteral("侧唛："), .field = QStringLiteral("sidemark"), .control = Control::Memo, .objectName = QStringLiteral("DBMemo3")},
        {.caption = QStringLiteral("洗水唛："), .field = QStringLiteral("washmark"), .span = 3, .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("吊牌："), .field = QStringLiteral("brand"), .objectName = QStringLiteral("DBEdit7")},
        {.caption = QStringLiteral("标签："), .field = QStringLiteral("alabel"), .objectName = QStringLiteral("DBEdit8")},
    }, 2, marks));
    markLayout->addStretch(1);
    pages_->addTab(marks, QStringLiteral("包装、唛头"));

    auto *making = new QWidget(pages_);
    making->setObjectName(QStringLiteral("TabSheet3"));
    auto *rv = new QVBoxLayout(making);
    rv->addWidget(form_->build({
        {.caption = QStringLiteral("制作要求："), .field = QStringLiteral("require"), .control = Control::Memo, .objectName = QStringLiteral("DBMemo4")},
    }, 1, making), 1);
    pages_->addTab(making, QStringLiteral("制作要求"));

    // The plan.
    auto *planPage = new QWidget(pages_);
    planPage->setObjectName(QStringLiteral("TabSheet4"));
    auto *pv = new QVBoxLayout(planPage);
    // The plans' button column "配色配码" stands on a field of its own, empty.
    if (!sides_->plans()->hasField(QStringLiteral("配色配码")))
        sides_->plans()->addCalculatedField(QStringLiteral("配色配码"), FieldType::String);
    plans_ = new forms::LineGrid(planPage);
    plans_->setObjectName(QStringLiteral("DBGridEh1"));
    plans_->setColumns(sides_->plans(), {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 50},
        {.field = QStringLiteral("astname"), .caption = QStringLiteral("配码方案"), .width = 220},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .width = 90},
        {.field = QStringLiteral("配色配码"), .caption = QStringLiteral("配色配码"), .width = 80, .readOnly = true,
         .onButton = [this](int) { openAssortments(true); }},
    });
    plans_->setAccessibleCaption(QStringLiteral("配色配码方案"));
    plans_->setReadOnly(readOnly_);
    // Activating a row goes straight to the assortments, as the menu's N3 does; the button column
    // and btnAssort pass true and so ask for the line's size names first.
    connect(plans_, &forms::LineGrid::rowActivated, this, [this](int) { openAssortments(false); });
    pv->addWidget(plans_, 1);
    auto *planButtons = new QHBoxLayout;
    auto button = [this](QBoxLayout *row, const QString &text, const char *name, std::function<void()> fn, bool changes) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field
        // could then press one of them, "删除" included.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(fn));
        row->addWidget(b);
        if (changes)
            changeButtons_ << b;
        return b;
    };
    button(planButtons, QStringLiteral("增加配码方案"), "Button4", [this] { addPlan(); }, true);
    button(planButtons, QStringLiteral("删除配码方案"), "Button5", [this] { deletePlan(); }, true);
    // This button and "尺码设置" stay enabled in a read-only window, because they open further windows
    // that are given readOnly_ themselves.
    button(planButtons, QStringLiteral("配色配码"), "btnAssort", [this] { openAssortments(true); }, false);
    button(planButtons, QStringLiteral("尺码设置"), "Button10", [this] { openSizes(); }, false);
    planButtons->addStretch(1);
    pv->addLayout(planButtons);
    pages_->addTab(planPage, QStringLiteral("配色配码方案"));
    v->addWidget(pages_, 1);

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto action = [this, menu](const QString &text, const char *name, std::function<void()> fn) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, std::move(fn));
        menu->addAction(a);
        return a;
    };
    QAction *add = action(QStringLiteral("增加一行"), "N1", [this] { addPlan(); });
    QAction *remove = action(QStringLiteral("删除一行"), "N2", [this] { deletePlan(); });
    QAction *assort = action(QStringLiteral("配色配码"), "N3", [this] { openAssortments(false); });
    assort->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    // The menu's actions are not in changeButtons_, so the two that change plans are switched
    // here.
    add->setEnabled(!readOnly_);
    remove->setEnabled(!readOnly_);
    // A shortcut works through the widgets its action is added to; the popup menu belongs to no
    // menu bar, so the grid's view carries Ctrl+A.
    plans_->view()->addAction(assort);
    plans_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in the coordinates of its viewport, so it is the viewport,
    // not the view, that maps it to the screen.
    connect(plans_->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(plans_->view()->viewport()->mapToGlobal(p)); });

    auto *bottom = new QHBoxLayout;
    button(bottom, QStringLiteral("删除"), "Button9", [this] { deleteRequirements(); }, true)->setToolTip(QStringLiteral("删除本行商品的全部制作要求"));
    bottom->addStretch(1);
    button(bottom, QStringLiteral("关闭"), "btnClose", [this] { accept(); }, false);
    v->addLayout(bottom);
    for (QPushButton *b : std::as_const(changeButtons_))
        b->setEnabled(!readOnly_);
    form_->setReadOnly(readOnly_);

    Dataset *plans = sides_->plans();
    // Keeps the name the plan had when its row was entered, which planEdited() compares with the
    // edited one. Signals that arrive while a rename is moving assortments must not replace it.
    connect(plans, &Dataset::currentChanged, this, [this, plans](int) {
        if (!renaming_)
            planName_ = plans->value(QStringLiteral("astname")).toString();
    });
    connect(plans, &Dataset::rowChanged, this, [this](int) { planEdited(); });
    DosMove::install(this);
}

// Makes one column for each picture. The loop index 0 to 4 addresses the arrays and panes, while
// the slot 1 to 5 is what the picture commands take; the lambdas capture it by value so that each
// button keeps its own number. The insert and delete buttons join changeButtons_, so this has to
// be called before buildPages() switches that list.
QWidget *TfrmOrderDetails::pictureBox(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("图片（鼠标双击查看原图）"), parent);
    auto *row = new QHBoxLayout(box);
    for (int i = 0; i < 5; ++i) {
        const int slot = i + 1;
        const QString caption = QString::fromUtf8(kPictureCaptions[i]);
        auto *column = new QVBoxLayout;
        auto *pane = new picture::PicturePane(box);
        pane->setObjectName(QStringLiteral("ImageEnDBView%1").arg(slot));
        pane->setAccessibleName(caption);
        pane->setToolTip(QStringLiteral("鼠标双击查看原图"));
        pane->setMinimumSize(120, 90);
        pane->setFocusPolicy(Qt::StrongFocus);
        connect(pane, &picture::PicturePane::doubleClicked, this, [this, slot] { showPicture(slot); });
        panes_[size_t(i)] = pane;
        auto *buttons = new QHBoxLayout;
        auto *insert = new QPushButton(QStringLiteral("插入图片"), box);
        insert->setObjectName(QString::fromLatin1(kInsertNames[i]));
        insert->setAccessibleName(caption + QStringLiteral("插入图片"));
        insert->setAutoDefault(false);
        connect(insert, &QPushButton::clicked, this, [this, slot] {
            const QString file = QFileDialog::getOpenFileName(
                this, QStringLiteral("插入图片"), QString(),
                QStringLiteral("一般图像文件 (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.jp2 *.j2k);;所有文件 (*.*)"));
            // A cancelled file dialog returns an empty string, and the picture then stays as it
            // was.
            if (!file.isEmpty())
                insertPicture(slot, file);
        });
        auto *remove = new QPushButton(QStringLiteral("删除图片"), box);
        remove->setObjectName(QString::fromLatin1(kDeleteNames[i]));
        remove->setAccessibleName(caption + QStringLiteral("删除图片"));
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this, slot] { deletePicture(slot); });
        changeButtons_ << insert << remove;
        buttons->addWidget(insert);
        buttons->addWidget(remove);
        column->addWidget(new QLabel(caption, box));
        column->addWidget(pane, 1);
        column->addLayout(buttons);
        row->addLayout(column);
    }
    return box;
}

// Brings the datasets to this line and notes the state the window starts from. Read-only, it
// merely filters what is there; otherwise ensureRequirements() must succeed first, and on false
// the caller must not run the window.
bool TfrmOrderDetails::prepare()
{
    DbError err;
    if (readOnly_) {
        sides_->showLine(line_.id);
    } else {
        bool made = false;
        if (!sides_->ensureRequirements(line_, &made, &err)) {
            showMessage(parentWidget(), windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
            return false;
        }
    }
    // Read after the missing rows were made, so that texts a new row starts with do not count as
    // changes in lineChanges().
    requireAtOpen_ = requirements_->value(QStringLiteral("require")).toString();
    shipmarkAtOpen_ = requirements_->value(QStringLiteral("shipmark")).toString();
    // The name is taken directly here, so the first rename does not depend on a currentChanged
    // signal having come before it.
    sides_->plans()->first();
    planName_ = sides_->plans()->value(QStringLiteral("astname")).toString();
    form_->refresh();
    // Nothing to type into without a requirements row (read-only, none made).
    form_->setReadOnly(readOnly_ || requirements_->isEmpty());
    loadPictures();
    return true;
}

// Compares the two texts with those noted by prepare(). With "A" at the start and "B" now in
// `require`, the result holds one pair, pkdetails with "B"; a text changed and typed back gives
// none. After deleteRequirements() there is no row to read, the list is empty and the line keeps
// its own texts.
QList<QPair<QString, QVariant>> TfrmOrderDetails::lineChanges() const
{
    QList<QPair<QString, QVariant>> out;
    if (readOnly_ || requirements_->isEmpty())
        return out;
    const QString require = requirements_->value(QStringLiteral("require")).toString();
    const QString shipmark = requirements_->value(QStringLiteral("shipmark")).toString();
    if (require != requireAtOpen_)
        out.append({QStringLiteral("pkdetails"), require});
    if (shipmark != shipmarkAtOpen_)
        out.append({QStringLiteral("shipmark"), shipmark});
    return out;
}

// The panes are not bound to the dataset, so each step that changes a picture or removes the row
// calls this to fill them again from the current row.
void TfrmOrderDetails::loadPictures()
{
    const QStringList &fields = requirementPictureFields();
    for (int i = 0; i < 5; ++i) {
        if (requirements_->isEmpty())
            panes_[size_t(i)]->clear();
        else
            panes_[size_t(i)]->setPicture(requirements_->value(fields.at(i)).toByteArray());
    }
}

// ---- plans --------------------------------------------------------------------------------------------

void TfrmOrderDetails::planEdited()
{
    Dataset *plans = sides_->plans();
    if (renaming_ || plans->isEmpty())
        return;
    const QString name = plans->value(QStringLiteral("astname")).toString();
    // Blanks around the name do not make a rename: "A " after "A" leaves the assortments where
    // they are.
    if (name.trimmed() == planName_.trimmed())
        return;
    // A plan renamed takes its assortments along; a new plan has none.
    const QString old = planName_;
    // Remembered before anything moves, so the next edit compares with the new name. From
    // "ASSORTMENT A" to "SPRING", `old` is "ASSORTMENT A", planName_ becomes "SPRING" and the
    // assortments move between the two.
    planName_ = name;
    if (old.trimmed().isEmpty())
        return;
    // Keeps row signals raised during the move from entering planEdited() again or from
    // overwriting planName_ in the currentChanged handler.
    renaming_ = true;
    sides_->renamePlan(line_.id, old, name);
    renaming_ = false;
}

void TfrmOrderDetails::addPlan()
{
    if (readOnly_)
        return;
    // Text still in a cell editor has to reach its own plan before the new one becomes current.
    plans_->commitEdit();
    DbError err;
    if (!sides_->addPlan(line_, &err)) {
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    // The dataset's record number serves as the grid's row; the cursor lands on the name so that
    // the new plan can be renamed at once.
    plans_->view()->setCurrentIndex(plans_->model()->index(sides_->plans()->recNo(), plans_->columnIndex(QStringLiteral("astname"))));
    plans_->view()->setFocus();
}

void TfrmOrderDetails::deletePlan()
{
    if (readOnly_)
        return;
    // The open cell belongs to the plan about to go. Committing it instead could start a rename of
    // assortments just before they are deleted.
    plans_->cancelEdit();
    DbError err;
    if (!sides_->removeCurrentPlan(line_.id, &err))
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
}

void TfrmOrderDetails::openSizes()
{
    plans_->commitEdit();
    TfrmSizeSet dialog(sides_, line_, readOnly_, this);
    dialog.exec();
}

void TfrmOrderDetails::openAssortments(bool checkSizes)
{
    // The cell goes into the row and the row is posted below before the plan's name and quantity
    // are read, since both are handed to the assortment window.
    plans_->commitEdit();
    Dataset *plans = sides_->plans();
    if (editing(*plans))
        plans->post();
    if (plans->isEmpty()) {
        showMessage(this, windowTitle(), QStringLiteral("请先增加配码方案。"));
        return;
    }
    if (checkSizes && !sides_->hasSizes(line_.id)) {
        showMessage(this, windowTitle(), QStringLiteral("请先设置尺吗。"));
        openSizes();
    }
    // The titles: the line's metric size names over its imperial ones.
    sides_->hasSizes(line_.id);
    Dataset *sizes = sides_->sizes();
    QStringList titles;
    // Column n pairs S1 to S12 with s13 to s24, so n = 3 takes S3 and s15. With S1 "S" and s13
    // "36" the first title is "尺码搭配|S", a line break, then "36". Without a size row both halves
    // are empty, but there are still twelve titles.
    for (int n = 1; n <= 12; ++n) {
        const QString metric = sizes->isEmpty() ? QString() : sizes->str(QStringLiteral("S%1").arg(n));
        const QString imperial = sizes->isEmpty() ? QString() : sizes->str(QStringLiteral("s%1").arg(n + 12));
        titles << QStringLiteral("尺码搭配|") + metric + QStringLiteral("\r\n") + imperial;
    }
    const QString planName = plans->value(QStringLiteral("astname")).toString().trimmed();
    const QVariant planQuantity = plans->value(QStringLiteral("quantity"));
    sides_->showPlan(line_.id, planName);
    AssortContext c;
    c.mode = AssortContext::Mode::Order;
    c.rows = sides_->assortments();
    c.sizeTitles = titles;
    // The values a new assortment row starts with. `id`, `category` and `astname` tie it to this
    // line and plan; without them showPlan() and renamePlan() could not find it again.
    c.newRow = {{QStringLiteral("id"), line_.id},
                {QStringLiteral("invoice_id"), line_.number},
                {QStringLiteral("gsitem"), line_.gsitem},
                {QStringLiteral("category"), QStringLiteral("订单")},
                {QStringLiteral("xishu"), 1},
                {QStringLiteral("qty1"), planQuantity},
                {QStringLiteral("astname"), planName}};
    // The carton quantity goes in as a whole number, so 12.5 becomes 13 and 12.4 becomes 12; the
    // other carton facts pass unchanged.
    for (const auto &f : line_.carton)
        c.newRow.append({f.first, f.first == QStringLiteral("qtyctn") ? QVariant(qRound(f.second.toDouble())) : f.second});
    c.gsitem = line_.gsitem;
    c.descriptionC = line_.descriptionC;
    c.unit = line_.unit;
    c.quantity = planQuantity.toDouble();
    c.readOnly = readOnly_;
    TfrmAssort dialog(c, this);
    dialog.exec();
    // Shows the line's rows again after the single plan's view and finds the plan by name, so the
    // grid stands where the user left it.
    sides_->showLine(line_.id);
    plans->locate(QStringLiteral("astname"), planName);
}

void TfrmOrderDetails::deleteRequirements()
{
    if (readOnly_)
        return;
    plans_->cancelEdit();
    DbError err;
    if (!sides_->removeLine(line_.id, &err)) {
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    // The window stays open without a requirements row: the fields are emptied and locked because
    // there is nothing to type into, and loadPictures() clears the panes. Opening the line again
    // for editing makes a new row through prepare().
    form_->refresh();
    form_->setReadOnly(true);
    loadPictures();
}

// ---- pictures -----------------------------------------------------------------------------------------

bool TfrmOrderDetails::insertPicture(int slot, const QString &file)
{
    if (readOnly_ || slot < 1 || slot > 5 || requirements_->isEmpty())
        return false;
    // Both sizes must be set for them to count: a width of 800 with a height of 0 falls back to
    // 600 by 400.
    const QSize box = session().PictureWidth > 0 && session().PictureHeight > 0 ? QSize(session().PictureWidth, session().PictureHeight) : QSize(600, 400);
    QString error;
    if (!StoreFittedPicture(file, *requirements_, requirementPictureFields().at(slot - 1), box, &error)) {
        // A failed store may leave the row in edit; posting it closes that edit before the message
        // appears.
        if (editing(*requirements_))
            requirements_->post();
        showMessage(this, windowTitle(), error);
        return false;
    }
    requirements_->post();
    loadPictures();
    return true;
}

void TfrmOrderDetails::deletePicture(int slot)
{
    if (readOnly_ || slot < 1 || slot > 5 || requirements_->isEmpty())
        return;
    // An invalid QVariant empties the column; the row is posted before the panes read it again.
    requirements_->setValue(requirementPictureFields().at(slot - 1), QVariant());
    requirements_->post();
    loadPictures();
}

void TfrmOrderDetails::showPicture(int slot)
{
    if (slot < 1 || slot > 5 || requirements_->isEmpty() || panes_[size_t(slot - 1)]->isEmpty())
        return;
    pictures::TfrmPicture::showPicture(this, *requirements_, QString::number(slot));
}

// Close button, Escape and the window's close box all end here. The grid's cell is committed
// first, then the focused control gives up its text, and only then are the rows posted, so
// lineChanges() reads final texts once exec() returns.
void TfrmOrderDetails::done(int result)
{
    plans_->commitEdit();
    if (QWidget *w = focusWidget())
        w->clearFocus(); // the edit in progress reaches the row
    for (Dataset *ds : {requirements_, sides_->plans()})
        if (editing(*ds))
            ds->post();
    QDialog::done(result);
}

// ---- the opener ---------------------------------------------------------------------------------------

void openLineRequirements(forms::EditorBase *editor, LineSideRows *sides, Dataset *lines, const QString &number)
{
    if (lines->isEmpty() || lines->recNo() < 0) {
        showMessage(editor, editor->messageTitle(), QStringLiteral("请先增加商品明细。"));
        return;
    }
    // Posted first, so that the id, and the facts LineRef::of() copies below, come from the
    // finished row.
    if (editing(*lines))
        lines->post();
    const bool readOnly = editor->isReadOnly();
    QVariant id = lines->value(QStringLiteral("id"));
    if (!id.isValid() || id.isNull()) {
        // A line not saved yet has no id for its side rows: the record is saved first.
        if (readOnly)
            return;
        // The line's number is kept across the save, as the line has no id to be found by and the
        // save may leave another row current. With item 3, the row numbered 3 is looked up
        // afterwards and its new id read.
        const double item = lines->num(QStringLiteral("item"));
        if (!editor->save())
            return;
        lines->locate(QStringLiteral("item"), item);
        id = lines->value(QStringLiteral("id"));
        if (!id.isValid() || id.isNull())
            return;
    }
    DbError err;
    if (!sides->load(number, &err)) {
        showMessage(editor, editor->messageTitle(), err.message);
        return;
    }
    TfrmOrderDetails dialog(sides, LineRef::of(*lines, number), readOnly, editor);
    if (!dialog.prepare())
        return;
    dialog.exec();
    // The texts go into the line only after the window has closed, and the row is posted once for
    // both. Without changes the line is not touched and its record does not become dirty through
    // this.
    for (const auto &change : dialog.lineChanges())
        lines->setValue(change.first, change.second);
    if (editing(*lines))
        lines->post();
    sides->showLine(id);
}

} // namespace kv::contracts

#include "moc_orderdetails.cpp"
