#pragma once
// `TfrmCommodityDetails` ("商品资料编辑"): the current quotation or inquiry line as a form, with
// the line's picture and the switch between metric and imperial measures. Opened by the line
// grid's command "商品资料编辑" on its opener's lines; the opener's read-only state holds here
// too. Switching the measure system converts the carton sizes and weights only when the choice
// differs from the line's `metric` (rules/measures.h). "插图片" stores any accepted picture
// fitted into 600 × 400 in the line's `pricephoto` row, "删图片" clears it; both are written at
// once, and a failed write says so and keeps what was there.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace kv {
class Dataset;
namespace forms {
class Form;
}
namespace picture {
class PicturePane;
}
}

namespace kv::quotations {

class LinePhotos;

// The fields the details window hides: without `xiaoshou` the export price and the rate,
// without `caigou` the factory price and the supplier.
QStringList detailsHiddenFields(bool xiaoshou, bool caigou);

class TfrmCommodityDetails : public QDialog {
    Q_OBJECT
public:
    // `lines` positioned on the line shown; `refusal` says why the opener's record may not
    // change now (nullopt: it may).
    TfrmCommodityDetails(QWidget *parent, Dataset *lines, const QString &number, bool xiaoshou, bool caigou,
                         std::function<std::optional<QString>()> refusal);

    // The measure switch: converts when `system` differs from the line's; false when refused.
    bool switchTo(const QString &system);
    bool insertPicture(const QString &file);
    bool deletePicture();

    forms::Form *form() const { return form_; }
    QComboBox *metricBox() const { return metric_; }
    Dataset *photoRow() const;
    picture::PicturePane *picture() const { return picture_; }

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (Esc, the title bar, the main window closing) posts the line first
    // (QDialog's close event rejects); a refused post keeps the window.
    void reject() override;

private:
    void loadLine();
    void showUnits();
    bool mayChange();

    QPointer<Dataset> lines_;
    QString number_;
    std::function<std::optional<QString>()> refusal_;
    LinePhotos *photos_ = nullptr;
    forms::Form *form_ = nullptr;
    QComboBox *metric_ = nullptr;
    picture::PicturePane *picture_ = nullptr;
    QLabel *lengthUnit_ = nullptr;
    QLabel *weightUnit_ = nullptr;
};

} // namespace kv::quotations
