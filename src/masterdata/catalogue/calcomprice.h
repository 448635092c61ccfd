#pragma once
// The two export-price dialogs (modal, made for one use):
//   TfrmCalComPrice  ("调整商品出口价格"): the whole catalogue or one top-level category;
//   TfrmCalComPrice1 ("更新商品出口价格"): the commodities selected on the commodity page.
// Both check the person's flag 更新商品价格, the typed inputs (rules::repriceInputRefusal) and
// ask before the run (reprice.h: keys first, one transaction, locked and out-of-scope
// commodities skipped and counted, cancel rolls back). The date and rate typed are stored in
// the settings row when the dialog closes, whether a run took place or not; a finished run
// closes the dialog.
#include "data/rights.h"

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kv {
class Db;
}

namespace kv::catalogue {

class CalComPriceBase : public QDialog {
    Q_OBJECT
public:
    QDateEdit *dateEdit = nullptr;       // "调整日期"
    QLineEdit *rateEdit = nullptr;       // "汇率"
    QRadioButton *byRate = nullptr;      // by the exchange rate
    QRadioButton *byPercent = nullptr;   // by a percentage
    QLineEdit *percentEdit = nullptr;    // "增减百分比"
    QCheckBox *alsoFactoryPrice = nullptr; // "同时调整人民币价格"
    class ProgressPanel *progress = nullptr; // the run's progress; its cancel rolls the run back
    QPushButton *startButton = nullptr;  // "开始调整" / "开始更新"
    QPushButton *closeButton = nullptr;

    // "开始调整" / "开始更新": the checks, the question and the run; true when the run
    // committed (the dialog then closes).
    bool start();

protected:
    CalComPriceBase(const Db &db, const ItemRights &rights, bool selection, QWidget *parent);
    void done(int result) override;
    // The commodities of the run; nullopt (after a message) when there are none to take.
    virtual std::optional<QStringList> runKeys() = 0;
    QString title() const;
    void buildCommon(class QFormLayout *form);

    const Db &db_;
    ItemRights rights_;
    bool selection_;
    bool running_ = false;
};

class TfrmCalComPrice : public CalComPriceBase {
    Q_OBJECT
public:
    TfrmCalComPrice(const Db &db, const ItemRights &rights, QWidget *parent = nullptr);

    QRadioButton *allCommodities = nullptr; // "调整全部商品" (RadioButton1)
    QRadioButton *oneCategory = nullptr;    // "只调整商品类别为" (RadioButton2)
    QComboBox *categoryBox = nullptr;       // DBLookupComboBox1

protected:
    std::optional<QStringList> runKeys() override;
};

class TfrmCalComPrice1 : public CalComPriceBase {
    Q_OBJECT
public:
    // `keys`: the page's selection in selection order.
    TfrmCalComPrice1(const Db &db, const ItemRights &rights, const QStringList &keys, QWidget *parent = nullptr);

protected:
    std::optional<QStringList> runKeys() override;

private:
    QStringList keys_;
};

} // namespace kv::catalogue
