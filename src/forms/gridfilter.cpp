/*
 * Turns the text box and the column choice into a row predicate that the dataset applies. Changes
 * to either box lead to apply(), which trims the text, sets or narrows the dataset's filter and
 * leaves the judging of a row to matches(). With kept texts, matches() searches rowTexts_, which
 * prepareSome() fills in row order, in steps from a timer or to the end when a filter needs it;
 * otherwise it reads the dataset's values. forgetTexts() empties that store when the dataset opens
 * or closes.
 */
#include "forms/gridfilter.h"

#include "data/engine/dataset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <limits>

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
    // The captions must run parallel to the fields: entry 0 is the choice of all columns, so entry
    // n stands for fields_[n - 1].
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
    preparing_ = new QTimer(this);
    preparing_->setInterval(0);
    connect(preparing_, &QTimer::timeout, this, [this] { prepareSome(kPrepareStep); });
    if (ds) {
        connect(ds, &Dataset::opened, this, &GridFilter::forgetTexts);
        connect(ds, &Dataset::closed, this, &GridFilter::forgetTexts);
    }
}

GridFilter::~GridFilter()
{
    // The predicate holds this object's pointer, so it has to leave the dataset before the object
    // is gone. ds_ is null if the dataset went first.
    if (active_ && ds_)
        ds_->clearFilter();
}

void GridFilter::setFilter(const QString &text, int column)
{
    {
        // Both boxes change with their signals blocked, so apply() runs once, with the new text
        // and the new column together.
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
    rowTexts_.clear();
    // The box's entries give columns from -1 up, so -2 matches none of them and the next apply()
    // sets the filter anew instead of narrowing.
    needleColumn_ = -2;
    fieldIdx_.clear();
    // The texts are made again while the window waits for the user.
    if (keep_ && ds_ && ds_->isOpen() && QCoreApplication::instance())
        preparing_->start();
}

bool GridFilter::prepared() const
{
    return ds_ && ds_->isOpen() && !ds_->canFetchMore() && rowTexts_.size() == size_t(ds_->readCount());
}

void GridFilter::prepareSome(int rows)
{
    if (!keep_ || !ds_ || !ds_->isOpen()) {
        preparing_->stop();
        return;
    }
    if (fieldIdx_.empty())
        for (const QString &f : std::as_const(fields_))
            fieldIdx_.push_back(ds_->fieldIndex(f));
    int left = rows < 0 ? std::numeric_limits<int>::max() : rows;
    while (left > 0) {
        if (rowTexts_.size() >= size_t(ds_->readCount())) {
            if (!ds_->canFetchMore())
                break;
            ds_->fetchMore(rows < 0 ? 65536 : std::min(left, kPrepareStep));
            continue;
        }
        const int r = int(rowTexts_.size());
        QString t;
        for (int idx : fieldIdx_) {
            if (idx >= 0)
                t += ds_->readValue(r, idx).toString().toLower();
            // Written for a missing field too, so that line n stays column n. It also keeps a
            // search from running across columns: "ab" and "cd" are kept as "ab\ncd\n", in which
            // "bc" is not found.
            t += QLatin1Char('\n');
        }
        rowTexts_.push_back(std::move(t));
        --left;
    }
    if (prepared())
        preparing_->stop();
}

bool GridFilter::matches(const Dataset &ds, int row, int column)
{
    if (keep_) {
        // The row's texts, one a line: all of them, or the line of the column.
        if (size_t(row) >= rowTexts_.size())
            return false;
        QStringView t(rowTexts_[size_t(row)]);
        if (column < 0)
            return t.contains(needle_);
        qsizetype from = 0;
        // For column 2 of "a\nb\nc\n", from moves to 2 and then to 4; the next line end is at 5,
        // which leaves "c".
        for (int c = 0; c < column && from >= 0; ++c)
            from = t.indexOf(QLatin1Char('\n'), from) + 1;
        const qsizetype to = t.indexOf(QLatin1Char('\n'), from);
        return from >= 0 && to >= from && t.sliced(from, to - from).contains(needle_);
    }
    const int idx = fieldIdx_[size_t(column)];
    return idx >= 0 && ds.valueAt(row, idx).toString().contains(needle_, Qt::CaseInsensitive);
}

void GridFilter::apply()
{
    if (!ds_ || !ds_->isOpen())
        return;
    const QString text = text_->text().trimmed();
    if (text.isEmpty()) {
        if (active_) {
            active_ = false;
            needleColumn_ = -2;
            ds_->clearFilter();
        }
        return;
    }
    const int column = column_->currentIndex() - 1;
    const QString needle = keep_ ? text.toLower() : text;
    // A text that grew by what was typed keeps a part of the rows kept now.
    const bool narrower = keep_ && active_ && column == needleColumn_ && needle.contains(needle_) && prepared();
    // Replaced only after the test above, which needs the previous needle: going from "12" to
    // "123" can narrow, since a row with "123" also has "12", but going back cannot.
    // prepareSome(-1) must follow the test as well, because it would make prepared() true by
    // itself.
    needle_ = needle;
    needleColumn_ = column;
    if (keep_)
        prepareSome(-1);
    if (fieldIdx_.size() != size_t(fields_.size())) {
        fieldIdx_.clear();
        for (const QString &f : std::as_const(fields_))
            fieldIdx_.push_back(ds_->fieldIndex(f));
    }
    active_ = true;
    // The predicate is given each row's place among all rows read, in the order read.
    auto pred = [this, column](const Dataset &ds, int row) {
        if (keep_ || column >= 0)
            return matches(ds, row, column);
        for (int c = 0; c < int(fieldIdx_.size()); ++c)
            if (matches(ds, row, c))
                return true;
        return false;
    };
    if (narrower)
        ds_->narrowFilter(pred);
    else
        ds_->setFilter(pred);
}

} // namespace kv

#include "moc_gridfilter.cpp"
