#pragma once
// The commodity card TfrmCommdata ("产品资料"): one catalogue commodity on one read-only page
// "详细资料" with its main picture. The picker opens it from the button of its column
// "英文品名描述"; the card is modal to the picker, stays on top and is freed when closed.
//
//   TfrmCommdata *card = TfrmCommdata::showCard(picker, db, "G1");
//
// It reads the commodity through its own query (with the names of its company, customer,
// supplier, unit and carton), so a commodity editor that is open meanwhile keeps its rows.
#include "data/engine/db.h"

#include <QDialog>

namespace kv {
class Dataset;
namespace forms {
class Form;
}
namespace picture {
class PicturePane;
}
}

namespace kv::linesources {

class TfrmCommdata : public QDialog {
    Q_OBJECT
public:
    TfrmCommdata(const Db &db, const QString &bianhao, QWidget *parent = nullptr);
    // A new card, shown modal to `parent` (without blocking the caller).
    static TfrmCommdata *showCard(QWidget *parent, const Db &db, const QString &bianhao);

    Dataset *commodity() const { return commodity_; }
    forms::Form *form() const { return form_; }
    picture::PicturePane *picturePane() const { return picture_; }
    // The read of the commodity failed or found nothing ("" when it went well).
    QString loadError() const { return error_; }

private:
    Dataset *commodity_ = nullptr;
    forms::Form *form_ = nullptr;
    picture::PicturePane *picture_ = nullptr;
    QString error_;
};

} // namespace kv::linesources
