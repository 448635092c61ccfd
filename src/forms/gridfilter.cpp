#include "forms/gridfilter.h"

#include "data/engine/dataset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kv {

GridFilter::GridFilter(Dataset *ds, const QStringList &fields, const QStringList &captions, QWidget *parent)
    : QWidget(parent), ds_(ds), fields_(fields)
{
    setObjectName(QStringLiteral("filterRow"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *columnLabel = new QLabel(QStringLiteral("筛选列："), this);
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("filterColumn"));
    column_->addItem(QStringLiteral("全部列"));
    column_->addItems(captions);
    columnLabel->setBuddy(column_);
    auto *textLabel = new QLabel(QStringLiteral("包含："), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("filterText"));
    text_->setClearButtonEnabled(true);
    text_->setPlaceholderText(QStringLiteral("输入文字筛选，不区分大小写"));
    textLabel->setBuddy(text_);
    lay->addWidget(columnLabel);
    lay->addWidget(column_);
    lay->addWidget(textLabel);
    lay->addWidget(text_, 1);
    connect(text_, &QLineEdit::textChanged, this, &GridFilter::apply);
    connect(column_, &QComboBox::currentIndexChanged, this, &GridFilter::apply);
    if (ds)
        connect(ds, &Dataset::opened, this, &GridFilter::forgetTexts);
}

GridFilter::~GridFilter()
{
    if (active_ && ds_)
        ds_->clearFilter();
}

void GridFilter::setFilter(const QString &text, int column)
{
    {
        const QSignalBlocker b1(text_), b2(column_);
        text_->setText(text);
        column_->setCurrentIndex(column + 1);
    }
    apply();
}

void GridFilter::clear()
{
    if (!text_->text().isEmpty() || active_)
        setFilter({}, column_->currentIndex() - 1);
}

void GridFilter::forgetTexts()
{
    kept_.clear();
}

bool GridFilter::matches(const Dataset &ds, int row, int column)
{
    const int idx = fieldIdx_[size_t(column)];
    if (idx < 0)
        return false;
    if (!keep_)
        return ds.valueAt(row, idx).toString().contains(needle_, Qt::CaseInsensitive);
    auto &texts = kept_[size_t(column)];
    if (row >= int(texts.size()))
        texts.resize(size_t(row) + 1);
    QString &t = texts[size_t(row)];
    if (t.isNull()) {
        t = ds.valueAt(row, idx).toString().toLower();
        if (t.isNull())
            t = QLatin1String("");
    }
    return t.contains(needle_);
}

void GridFilter::apply()
{
    if (!ds_ || !ds_->isOpen())
        return;
    const QString text = text_->text().trimmed();
    if (text.isEmpty()) {
        if (active_) {
            active_ = false;
            ds_->clearFilter();
        }
        return;
    }
    needle_ = keep_ ? text.toLower() : text;
    fieldIdx_.clear();
    for (const QString &f : std::as_const(fields_))
        fieldIdx_.push_back(ds_->fieldIndex(f));
    if (kept_.size() != size_t(fields_.size()))
        kept_.assign(size_t(fields_.size()), {});
    const int column = column_->currentIndex() - 1;
    active_ = true;
    // The predicate is given each row's index among all rows read, in the order read.
    ds_->setFilter([this, column](const Dataset &ds, int row) {
        if (column >= 0)
            return matches(ds, row, column);
        for (int c = 0; c < int(fieldIdx_.size()); ++c)
            if (matches(ds, row, c))
                return true;
        return false;
    });
}

} // namespace kv
