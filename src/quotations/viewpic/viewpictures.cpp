/*
 * Shows the pictures of one quotation in a table and lets rows be removed from a batch dataset.
 * The constructor reads the rows by number, a delegate paints the stored bytes in the first two
 * columns, and selecting a row moves the dataset, so deleteCurrent acts on the row marked in the
 * view. Removals wait in the batch until writeDeletions sends them, called by writeOnClose.
 */
#include "quotations/viewpic/viewpictures.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/messages.h"
#include "platform/picture/picture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("查看当前报价单图片");
// Used both for the view's row height and for the delegate's size hint, which should stay equal.
constexpr int kRowHeight = 96;

// Draws a picture column's bytes fitted into the cell.
class PictureCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain(option);
        initStyleOption(&plain, index);
        // The text is cleared so that the bytes are not drawn as characters; the style still
        // paints background and selection.
        plain.text.clear();
        QStyle *style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        // Decoded again at each paint. Bytes that give no image leave just the cell background.
        const QImage image = picture::decode(index.data(Qt::EditRole).toByteArray());
        if (image.isNull())
            return;
        const QRect area = option.rect.adjusted(2, 2, -2, -2);
        // The picture keeps its proportions and is centred: a 140 by 96 cell leaves 136 by 92, so
        // a 400 by 200 image becomes 136 by 68 and starts 12 pixels lower.
        const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
        const QRect target(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
        painter->drawImage(target, image);
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {130, kRowHeight}; }
};

} // namespace

// Sorting by item number first puts the pictures of one item next to each other, where duplicates
// are easy to see.
QString viewPicturesSql() { return QStringLiteral("select * from pricephoto where pricelist_id=:key order by gsitem, id"); }

TfrmViewPic::TfrmViewPic(QWidget *parent, const Db &db, const QString &number, std::function<std::optional<QString>()> refusal)
    : ClosingDialog(parent), refusal_(std::move(refusal))
{
    setObjectName(QStringLiteral("TfrmViewPic"));
    setWindowTitle(kTitle);
    rows_ = new Dataset(db, QStringLiteral("adoViewPic"), this);
    rows_->setBatch(true);
    rows_->setSql(viewPicturesSql());
    rows_->setParam(QStringLiteral("key"), number);
    DbError err;
    // The message belongs to the opener, as this window is not shown yet. The window is built all
    // the same, and deleteCurrent tests isOpen() for this case.
    if (!rows_->open(&err))
        showMessage(parent, kTitle, err.message);

    auto *v = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    auto *remove = new QToolButton(bar);
    remove->setText(QStringLiteral("删除重复的图片"));
    remove->setObjectName(QStringLiteral("ToolButton1"));
    connect(remove, &QToolButton::clicked, this, [this] { deleteCurrent(); });
    auto *close = new QToolButton(bar);
    close->setText(QStringLiteral("关闭窗口"));
    close->setObjectName(QStringLiteral("ToolButton2"));
    connect(close, &QToolButton::clicked, this, [this] { this->close(); });
    bar->addWidget(remove);
    bar->addWidget(close);
    v->addWidget(bar);

    rows_->setFieldCaption(QStringLiteral("photo"), QStringLiteral("图片一"));
    rows_->setFieldCaption(QStringLiteral("gsitem"), QStringLiteral("公司货号"));
    auto *model = new DatasetModel(rows_, this);
    // The order matters: the picture delegate is set below for columns 0 and 1 by position.
    model->setColumns({QStringLiteral("photo"), QStringLiteral("图片二"), QStringLiteral("gsitem")});
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("DBGridEh1"));
    view_->setAccessibleName(kTitle);
    view_->setModel(model);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *pictures = new PictureCellDelegate(view_);
    view_->setItemDelegateForColumn(0, pictures);
    view_->setItemDelegateForColumn(1, pictures);
    view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view_->setColumnWidth(0, 140);
    view_->setColumnWidth(1, 140);
    view_->horizontalHeader()->setStretchLastSection(true);
    // Connected after setModel, which creates the selection model. An invalid index, as when no
    // row is left, does not move the dataset.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) { if (i.isValid()) rows_->moveTo(i.row()); });
    v->addWidget(view_, 1);
    resize(520, 520);
}

bool TfrmViewPic::deleteCurrent()
{
    if (!rows_->isOpen() || rows_->isEmpty()) {
        showMessage(this, kTitle, QStringLiteral("没有图片可以删除。"));
        return false;
    }
    // The check is asked again for each deletion, before the question. With no check given the
    // deletion is refused; only a check that returns nullopt lets it go on.
    if (const auto why = refusal_ ? refusal_() : std::optional<QString>(QStringLiteral("您没有修改数据的权限。"))) {
        showMessage(this, kTitle, *why);
        return false;
    }
    if (!askYesNo(this, kTitle, QStringLiteral("删除当前图片？")))
        return false;
    DbError err;
    // Only marks the row in the batch; the table changes when writeDeletions runs.
    if (!rows_->remove(&err)) {
        showMessage(this, kTitle, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return false;
    }
    return true;
}

bool TfrmViewPic::writeDeletions()
{
    DbError err;
    // Runs also when nothing was deleted. On failure the general update text stands in for an
    // empty message.
    if (!rows_->updateBatch(&err)) {
        showMessage(this, kTitle, QStringLiteral("删除的图片没有保存：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
        return false;
    }
    return true;
}

} // namespace kv::quotations

#include "moc_viewpictures.cpp"
