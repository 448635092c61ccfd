#pragma once
// `TfrmMima` ("设置价格编码"): the characters of the coded price. The grid lists one row per
// digit (table mima: digit 数字, read-only; zimu 字符, typed into the grid); the check boxes "价格前增加4字符" and
// "价格后增加4字符" are the settings row's ck1 and ck2 (table mimaset). "确定" and the close
// box write both tables in one transaction; a failed write says why and keeps the dialog open
// with the changes.
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace kv {

class Dataset;
struct DbError;
namespace forms { class LineGrid; }

// Writes the digit characters and the settings row in one transaction.
bool saveCodedPriceSettings(Dataset &mima, Dataset &mimaSet, DbError *err = nullptr);

class TfrmMima : public QDialog {
    Q_OBJECT
public:
    TfrmMima(Dataset *mima, Dataset *mimaSet, QWidget *parent = nullptr);
    // Opens the main data module's settings modally.
    static void open(QWidget *parent);

    forms::LineGrid *grid() const { return grid_; }
    QCheckBox *beforeBox = nullptr; // "价格前增加4字符"
    QCheckBox *afterBox = nullptr;  // "价格后增加4字符"
    QPushButton *okButton = nullptr; // "确定"

    // Writes; false (the reason shown) when the write failed.
    bool save();

protected:
    void done(int result) override;

private:
    Dataset *mima_ = nullptr;
    Dataset *mimaSet_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
};

} // namespace kv
