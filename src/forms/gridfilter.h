#pragma once
// A filter row above a grid: a text box and a column choice ("全部列" or one column). The
// dataset keeps the rows whose chosen column (or any of the columns) contains the text,
// ignoring letter case; an empty text shows every row.
//
// For a dataset that only the grid's window reads and never edits (the partner picker's own
// list), the column texts can be kept once read (setKeepTexts(true)), so that each keystroke
// only compares; reloading the dataset drops them. They are then prepared while the window
// waits for the user (the rest of the rows read and their texts made, a few thousand at a
// time), and a text that grows by a keystroke only tests the rows that the shorter one kept.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

class QComboBox;
class QLineEdit;

namespace kv {

class Dataset;

class GridFilter : public QWidget {
    Q_OBJECT
public:
    // `fields` and `captions` name the columns that the filter looks at, in the grid's order.
    GridFilter(Dataset *ds, const QStringList &fields, const QStringList &captions, QWidget *parent = nullptr);
    // Shows every row of the dataset again: a filter never outlives its row.
    ~GridFilter() override;

    QLineEdit *textEdit() const { return text_; }
    QComboBox *columnBox() const { return column_; }
    void setKeepTexts(bool keep) { keep_ = keep; }

    // Filters by `text` in column `column` (-1: every column).
    void setFilter(const QString &text, int column = -1);
    bool isActive() const { return active_; }
    // Shows every row again (the text box is emptied).
    void clear();
    // Filters again by the text and column shown (after the dataset was read again).
    void apply();
    // Drops the kept texts (after the dataset was read again).
    void forgetTexts();
    // True once every row is read and its texts kept (setKeepTexts).
    bool prepared() const;

    static constexpr int kPrepareStep = 4000; // rows prepared at a time while the window waits

private:
    bool matches(const Dataset &ds, int row, int column);
    void prepareSome(int rows); // reads on and keeps the texts of up to `rows` more rows (-1: all)

    QPointer<Dataset> ds_;
    QStringList fields_;
    QLineEdit *text_ = nullptr;
    QComboBox *column_ = nullptr;
    bool keep_ = false;
    bool active_ = false;
    QString needle_;
    int needleColumn_ = -2;                  // the column of the filter in force
    std::vector<int> fieldIdx_;
    std::vector<QString> rowTexts_;          // per row: its columns' texts, lower case, one a line
    class QTimer *preparing_ = nullptr;
};

} // namespace kv
