#pragma once
// Memo windows: one long text of a record's current row in a window of its own, and the price
// history of a customer item number.
//
// MemoWindow binds a plain-text box to one field of a dataset's current row: what is typed goes
// into the row (which is written with that dataset's next save), the text follows the row when
// it moves, and it is read-only while the opener's record may not be changed. One shared window
// per use, modeless and on top: `TfrmFuye` ("报价单附言", the quotation's `fuye`) and
// `TfrmDescription` ("英文品名描述", a contract line's `description`).
//
// TfrmHisPrice ("以往价格") rebuilds the session's price history (CalculateAvgPrice) and lists
// the rows of one customer item number (compared without regard to case, bound), with a
// filter row over every column (GridFilter).
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QPlainTextEdit;

namespace kv {
class Dataset;
class Db;
class GridFilter;
namespace forms {
class LineGrid;
}
}

namespace kv::quotations {

struct MemoSpec {
    QString objectName;  // "TfrmFuye"
    QString caption;     // window title and the text box's accessible name
    QString field;
};

class MemoWindow : public QDialog {
    Q_OBJECT
public:
    // The one window of `spec.objectName`, shown on `record`'s current row (made when none is
    // open). `refusal` says why the record may not be changed now (nullopt: it may).
    static MemoWindow *showFor(QWidget *opener, Dataset *record, const MemoSpec &spec,
                            std::function<std::optional<QString>()> refusal);
    static MemoWindow *instance(const QString &objectName);

    QPlainTextEdit *textEdit() const { return text_; }

protected:
    // Every way of closing (Esc, the title bar, the main window closing) posts the typed text
    // first (QDialog's close event rejects); a refused post keeps the window.
    void reject() override;

private:
    MemoWindow(QWidget *opener, Dataset *record, const MemoSpec &spec, std::function<std::optional<QString>()> refusal);
    void load();
    void typed();

    QPointer<Dataset> record_;
    MemoSpec spec_;
    std::function<std::optional<QString>()> refusal_;
    QPlainTextEdit *text_ = nullptr;
    bool loading_ = false;
};

MemoSpec postscriptMemo();   // TfrmFuye
MemoSpec descriptionMemo();  // TfrmDescription

// The price history select of one customer item number: customer short name, category,
// number, date, item numbers, price, quantity and amount, oldest first (`khitem` bound, in
// upper case and trimmed).
QString priceHistorySql();

class TfrmHisPrice : public QDialog {
    Q_OBJECT
public:
    // Rebuilds the history on `db` and lists `khitem`; a message when it cannot be built.
    TfrmHisPrice(QWidget *parent, const Db &db, const QString &khitem);

    Dataset *rows() const { return rows_; }
    GridFilter *filter() const { return filter_; }
    forms::LineGrid *grid() const { return grid_; }
    bool ok() const { return ok_; }

private:
    Dataset *rows_ = nullptr;
    GridFilter *filter_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    bool ok_ = false;
};

} // namespace kv::quotations
