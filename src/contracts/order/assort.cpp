/*
 * Shows the colour and size rows of one document line in a grid and edits them directly in the
 * dataset the opener passes in. When a cell is left, leaveColumn derives the carton count or the
 * factor from the row; done runs it once more for the cell that is still current and posts what is
 * open. In shipping mode the last known carton count is kept as a dynamic property on the opener's
 * object, so it outlives the dialog and can serve rows without a count of their own. With readOnly
 * set, the methods that change rows return at once.
 */
#include "contracts/order/assort.h"

#include "forms/messages.h"
#include "forms/picktarget.h"

#include <QAction>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// The pointer leads into a thread-local buffer that the next call on the same thread overwrites,
// so use it at once and do not hold on to it. Trimming and upper-casing let " ab12 " and "AB12"
// share the property kvAssortCartons:AB12.
const char *memoryKey(const QString &document)
{
    static thread_local QByteArray key;
    key = QByteArrayLiteral("kvAssortCartons:") + document.trimmed().toUpper().toUtf8();
    return key.constData();
}

// Names match regardless of case, and a size must be S followed by a number from 1 to 12. So "s3"
// gives Size, while "S13" is out of range and "sdate" has no number, and both end as Other.
AssortColumn columnOf(const QString &field)
{
    if (field.compare(QStringLiteral("ctnnum"), Qt::CaseInsensitive) == 0)
        return AssortColumn::CartonNumber;
    if (field.compare(QStringLiteral("packnum"), Qt::CaseInsensitive) == 0)
        return AssortColumn::Cartons;
    if (field.compare(QStringLiteral("colorno"), Qt::CaseInsensitive) == 0)
        return AssortColumn::Colour;
    if (field.size() >= 2 && field.at(0).toUpper() == QLatin1Char('S')) {
        bool ok = false;
        const int n = field.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12)
            return AssortColumn::Size;
    }
    return AssortColumn::Other;
}

QString sizeField(int n) { return QStringLiteral("S%1").arg(n); }

} // namespace

// QObject::property gives an invalid QVariant for a name that was not set, which keeps "nothing
// remembered" apart from a remembered 0.
std::optional<int> rememberedCartons(const QObject *owner, const QString &document)
{
    if (!owner)
        return std::nullopt;
    const QVariant v = owner->property(memoryKey(document));
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

// Setting an undeclared property name creates a dynamic property, so the count lives exactly as
// long as the owner. A later call for the same document replaces it.
void rememberCartons(QObject *owner, const QString &document, int cartons)
{
    if (owner)
        owner->setProperty(memoryKey(document), cartons);
}

// Empty and zero counts are passed over: with packnum 4, 7, 0 from top to bottom the result is 7.
// If the field is missing, f is negative and the loop does not run.
std::optional<int> lastCountedCartons(const Dataset &rows)
{
    const int f = rows.fieldIndex(QStringLiteral("packnum"));
    for (int r = rows.recordCount() - 1; r >= 0 && f >= 0; --r)
        if (const int n = rows.valueAt(r, f).toInt(); n != 0)
            return n;
    return std::nullopt;
}

// The grid must exist before the handlers are connected, because they reach its view and selection
// model. The context's rows pointer is used without a null check, so the opener must supply a
// dataset that lives as long as the dialog.
TfrmAssort::TfrmAssort(AssortContext context, QWidget *parent) : QDialog(parent), c_(std::move(context))
{
    setObjectName(QStringLiteral("TfrmAssort"));
    setWindowTitle(QStringLiteral("配色配码处理"));
    const bool shipping = c_.mode == AssortContext::Mode::Shipping;

    // The line above the grid.
    auto *v = new QVBoxLayout(this);
    auto *facts = new QGridLayout;
    auto fact = [&](int row, int col, const QString &caption, const QString &value, const char *name) {
        auto *label = new QLabel(caption, this);
        auto *text = new QLabel(value, this);
        text->setObjectName(QString::fromLatin1(name));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Drops the closing colon, so "单位：" is announced as "单位".
        text->setAccessibleName(caption.chopped(1));
        label->setBuddy(text);
        facts->addWidget(label, row, col);
        facts->addWidget(text, row, col + 1);
    };
    fact(0, 0, QStringLiteral("产品货号："), c_.gsitem, "DBText1");
    fact(0, 2, QStringLiteral("数量："), QString::number(c_.quantity, 'f', 0), "DBText4");
    fact(0, 4, QStringLiteral("单位："), c_.unit, "DBText5");
    fact(1, 0, QStringLiteral("中文品名："), c_.descriptionC, "DBText3");
    fact(1, 2, QStringLiteral("英文品名："), c_.description, "DBText2");
    facts->setColumnStretch(6, 1);
    v->addLayout(facts);

    // The rows.
    QList<forms::LineColumn> columns{
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 44},
        {.field = QStringLiteral("ctnnum"), .caption = QStringLiteral("箱号"), .width = 70, .footer = forms::Footer::Text,
         .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("lotno"), .caption = QStringLiteral("批号"), .width = 70},
        {.field = QStringLiteral("客户订单"), .caption = QStringLiteral("客户订单"), .width = 80},
        {.field = QStringLiteral("packnum"), .caption = QStringLiteral("箱数"), .width = 50, .footer = forms::Footer::Sum,
         .footerFormat = QStringLiteral("0")},
        {.field = QStringLiteral("colorno"), .caption = QStringLiteral("颜色"), .width = 90, .onButton = [this](int) { pickColour(); }},
    };
    // value(n - 1) gives an empty title past the end of the list, so fewer than twelve titles are
    // no error.
    for (int n = 1; n <= 12; ++n)
        columns.append({.field = sizeField(n), .caption = c_.sizeTitles.value(n - 1), .width = 52});
    columns.append({.field = QStringLiteral("xishu"), .caption = QStringLiteral("数量系数"), .width = 60});
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setColumns(c_.rows, columns);
    grid_->setAccessibleCaption(QStringLiteral("配色配码"));
    grid_->setFrozenColumns(2);
    // With ten titles in shipping mode, S11 and S12 are hidden; order mode shows all twelve,
    // titled or not.
    for (int n = 1; n <= 12; ++n)
        grid_->setColumnVisible(sizeField(n), !shipping || !c_.sizeTitles.value(n - 1).isEmpty());
    if (!shipping)
        for (const char *f : {"ctnnum", "packnum", "xishu"})
            grid_->setColumnVisible(QString::fromLatin1(f), false);
    grid_->setReadOnly(c_.readOnly);
    v->addWidget(grid_, 1);
    // The selection has already changed when this runs, so the cell to settle is the previous one.
    // The dataset may already stand on the new row: going from row 2 to row 5 with the record on
    // 5, it moves to 2, settles that row and returns to 5. Without the detour the count or factor
    // would be written to the row just entered.
    connect(grid_->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (!previous.isValid() || (current.isValid() && current.column() == previous.column() && current.row() == previous.row()))
                    return;
                const QString field = grid_->columns().value(previous.column()).field;
                const int back = c_.rows->recNo();
                if (previous.row() != back && !c_.rows->moveTo(previous.row()))
                    return;
                leaveColumn(field);
                if (c_.rows->recNo() != back && back >= 0)
                    c_.rows->moveTo(back);
            });

    // The commands.
    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &text, const char *name, const QString &tip, std::function<void()> fn, bool changes) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of them.
        b->setAutoDefault(false);
        b->setEnabled(!changes || !c_.readOnly);
        connect(b, &QPushButton::clicked, this, std::move(fn));
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("增加一行"), "Button1", QStringLiteral("增加一行 (F2)"), [this] { addRow(); }, true);
    button(QStringLiteral("删除一行"), "Button2", QStringLiteral("删除一行 (Ctrl+D)"), [this] { deleteRow(); }, true);
    button(QStringLiteral("颜色管理"), "Button4", QStringLiteral("设置颜色英文名称"), [this] { pickColour(); }, true);
    buttons->addStretch(1);
    button(QStringLiteral("返回"), "Button3", QString(), [this] { accept(); }, false);
    v->addLayout(buttons);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto *add = new QAction(QStringLiteral("增加一行"), this);
    add->setObjectName(QStringLiteral("N1"));
    add->setShortcut(QKeySequence(Qt::Key_F2));
    connect(add, &QAction::triggered, this, [this] { addRow(); });
    auto *remove = new QAction(QStringLiteral("删除一行"), this);
    remove->setObjectName(QStringLiteral("N2"));
    remove->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(remove, &QAction::triggered, this, [this] { deleteRow(); });
    menu->addAction(add);
    menu->addAction(remove);
    add->setEnabled(!c_.readOnly);
    remove->setEnabled(!c_.readOnly);
    grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view reports the point in viewport coordinates, so the viewport has to map it to the
    // screen.
    connect(grid_->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(grid_->view()->viewport()->mapToGlobal(p)); });
    // Actions that sit only in a closed popup menu do not answer their shortcuts; adding them to
    // the dialog makes F2 and Ctrl+D work in its window.
    addActions({add, remove});
    resize(1000, 460);

    // A line without rows gets its first row; a shipping document remembers its last count.
    if (!c_.readOnly && c_.rows->isEmpty())
        addRow();
    // If no row has a count, a value remembered earlier stays as it is.
    if (shipping)
        if (const auto n = lastCountedCartons(*c_.rows))
            rememberCartons(c_.memoryOwner, c_.document, *n);
    c_.rows->last();
}

std::optional<int> TfrmAssort::remembered() const
{
    if (c_.mode != AssortContext::Mode::Shipping)
        return std::nullopt;
    return rememberedCartons(c_.memoryOwner, c_.document);
}

// Settles the open cell and posts the open row before appending; if that post fails, no row is
// added.
void TfrmAssort::addRow()
{
    if (c_.readOnly)
        return;
    grid_->commitEdit();
    Dataset &rows = *c_.rows;
    if ((rows.state() == DsState::Edit || rows.state() == DsState::Insert) && !rows.post())
        return;
    // Reads the row that is current before the append, so the new row's factor can fall back on
    // the cartons of the row the user came from.
    if (c_.mode == AssortContext::Mode::Shipping && !rows.isEmpty())
        if (const int n = rows.value(QStringLiteral("packnum")).toInt(); n != 0)
            rememberCartons(c_.memoryOwner, c_.document, n);
    // The next free number of the line's rows.
    int last = 0;
    const int f = rows.fieldIndex(QStringLiteral("item"));
    // Takes the highest number plus one and does not fill gaps: items 1, 2 and 5 lead to 6.
    for (int r = 0; r < rows.recordCount(); ++r)
        last = std::max(last, int(rows.valueAt(r, f).toDouble()));
    rows.append();
    for (const auto &v : std::as_const(c_.newRow))
        rows.setValue(v.first, v.second);
    // Set after the newRow values, so an item among them cannot override the number.
    rows.setValue(QStringLiteral("item"), last + 1);
    DbError err;
    // A refused row is cancelled so that no half-filled one stays open; the general error text
    // stands in when the error carries none.
    if (!rows.post(&err)) {
        rows.cancel();
        showMessage(this, windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    grid_->view()->setFocus();
}

void TfrmAssort::deleteRow()
{
    if (c_.readOnly || c_.rows->isEmpty())
        return;
    grid_->cancelEdit();
    // A row still being inserted has not been posted, so cancelling it is enough.
    if (c_.rows->state() == DsState::Insert) {
        c_.rows->cancel();
        return;
    }
    c_.rows->remove();
}

void TfrmAssort::pickColour()
{
    if (c_.readOnly || c_.rows->isEmpty())
        return;
    // Ends the cell's editing first, so typed text is in the dataset before the picker writes
    // colorno and color_e.
    grid_->commitEdit();
    forms::openPicker(QStringLiteral("TfrmColorset"), this,
                      std::make_shared<forms::FieldPickTarget>(c_.rows, QStringLiteral("colorno"), QStringLiteral("color_e")));
}

// Works on the dataset's current row, so the caller must move there first. A carton-number cell
// only updates packnum and returns before the factor is looked at; the other columns go through
// assortFactor, and an empty result leaves xishu alone.
void TfrmAssort::leaveColumn(const QString &field)
{
    Dataset &rows = *c_.rows;
    if (c_.readOnly || rows.isEmpty() || rows.recNo() < 0)
        return;
    const AssortColumn column = columnOf(field);
    if (column == AssortColumn::CartonNumber) {
        const QString text = rows.value(QStringLiteral("ctnnum")).toString();
        if (text.trimmed().isEmpty())
            return;
        const CartonCount count = cartonCount(text);
        if (!count.count) {
            showMessage(this, windowTitle(), count.error);
            return;
        }
        // Writing only on a difference keeps a row unmodified when the user merely passes through
        // the cell: packnum 5 with a count of 5 causes no edit.
        if (rows.value(QStringLiteral("packnum")).toInt() != *count.count) {
            rows.setValue(QStringLiteral("packnum"), *count.count);
            rows.post();
        }
        return;
    }
    const auto factor = assortFactor(column, rows.value(QStringLiteral("packnum")).toInt(), remembered());
    // A null xishu reads as 0 through toInt, so without the isNull test a factor of 0 would look
    // already stored.
    if (factor && (rows.isNull(QStringLiteral("xishu")) || rows.value(QStringLiteral("xishu")).toInt() != *factor)) {
        rows.setValue(QStringLiteral("xishu"), *factor);
        rows.post();
    }
}

// Accepting, rejecting and closing a QDialog all come through here. The current cell has had no
// change of selection to settle it, so leaveColumn is called for it by hand, after the editor's
// text is committed and before the row is posted.
void TfrmAssort::done(int result)
{
    grid_->commitEdit();
    const QModelIndex cur = grid_->view()->currentIndex();
    if (cur.isValid())
        leaveColumn(grid_->columns().value(cur.column()).field);
    if (c_.rows->state() == DsState::Edit || c_.rows->state() == DsState::Insert)
        c_.rows->post();
    QDialog::done(result);
}

} // namespace kv::contracts

#include "moc_assort.cpp"
