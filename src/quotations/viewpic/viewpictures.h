#pragma once
// `TfrmViewPic` ("查看当前报价单图片"): the picture rows (`pricephoto`) of the quotation its
// opener shows — by the opener's number, never by what another window left current — so that
// duplicates can be deleted. Deleting asks the opener's check (approval lock, modify right and
// scope) and "删除当前图片？"; the deletions are written when the window closes, in one
// transaction; a failed write says so and keeps the window with its rows.
#include "quotations/followup/followuppage.h"

#include <QDialog>
#include <functional>
#include <optional>

class QTableView;

namespace kv {
class Db;
class Dataset;
}

namespace kv::quotations {

// The picture rows of one quotation, by number (bound), ordered by item number.
QString viewPicturesSql();

class TfrmViewPic : public ClosingDialog {
    Q_OBJECT
public:
    // `refusal` says why the opener's record may not lose pictures now (nullopt: it may).
    TfrmViewPic(QWidget *parent, const Db &db, const QString &number, std::function<std::optional<QString>()> refusal);

    // "删除重复的图片": the current row, after the check and the question.
    bool deleteCurrent();
    // Writes the deletions; false (after the message) keeps the window open.
    bool writeDeletions();
    Dataset *rows() const { return rows_; }
    QTableView *view() const { return view_; }

protected:
    bool writeOnClose() override { return writeDeletions(); }

private:
    Dataset *rows_ = nullptr;
    QTableView *view_ = nullptr;
    std::function<std::optional<QString>()> refusal_;
};

} // namespace kv::quotations
