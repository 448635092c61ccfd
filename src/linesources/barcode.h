#pragma once
// `TfrmBarcode` ("用条形码扫描器读入商品资料"): reads commodity barcodes from a scanner into the
// lines of the open document, or hands a collector's text file to `TfrmFromText`.
//
// "公司条形码" (at start) and "客户条形码" read the box: each scan (a scanner ends it with
// Enter) adds a line of the commodity with that barcode through the line target (its guard,
// the catalogue fill, numbering after the highest stored or pending line) or says
// "商品库里没有公司条形玛为：…的商品"; the text stays selected so the next scan replaces it. A
// line that cannot be written is said and scanning stops. "文本文件" turns the button into
// "确定", which picks a file ("文本文件|*.txt") and shows it in TfrmFromText; the document's
// partner is never taken from the file's name or path.
//
//   linesources::TfrmBarcode::scan(this, target);   // modal
#include "linesources/linetarget.h"
#include "linesources/textlines.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv::linesources {

class TfrmBarcode : public QDialog {
    Q_OBJECT
public:
    TfrmBarcode(QWidget *parent, LineTargetPtr target);
    static void scan(QWidget *parent, LineTargetPtr target);

    QRadioButton *companyButton() const { return company_; }
    QRadioButton *customerButton() const { return customer_; }
    QRadioButton *textFileButton() const { return textFile_; }
    QLineEdit *codeEdit() const { return code_; }
    QPushButton *closeButton() const { return button_; }

    // One scan of the box's text: true when a line was added.
    bool scanCode();
    // The file dialog of "文本文件" (replaced by tests); returns the chosen path or "".
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

private:
    void choiceChanged();
    void buttonClicked();

    LineTargetPtr target_;
    QRadioButton *company_ = nullptr;
    QRadioButton *customer_ = nullptr;
    QRadioButton *textFile_ = nullptr;
    QLineEdit *code_ = nullptr;
    QPushButton *button_ = nullptr;
};

} // namespace kv::linesources
