/*
 * Runs a modal dialog with two roads into the same document, both ending in target_. With a
 * barcode choice, Enter in the box looks the code up in the database behind the target's lines and
 * appends the commodity found, one scan at a time while the dialog stays open. With the text file
 * choice the box is off, and the button picks a file, hides the dialog and gives file and target
 * to TfrmFromText. The radio buttons hold the mode: the slots read them afresh and keep no copy.
 */
#include "linesources/barcode.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"
#include "linesources/fromtext.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {

const QString kTitle = QStringLiteral("用条形码扫描器读入商品资料");

// One chooser for the whole process, created at first use. It is looked up at each click, so a
// replacement reaches dialogs that are already open.
TfrmBarcode::FileChooser &fileChooser()
{
    static TfrmBarcode::FileChooser chooser = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("文本文件"), {}, QStringLiteral("文本文件 (*.txt)"));
    };
    return chooser;
}

} // namespace

// The chooser must be callable: buttonClicked calls it untested, and an empty std::function
// throws.
void TfrmBarcode::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

TfrmBarcode::TfrmBarcode(QWidget *parent, LineTargetPtr target) : QDialog(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmBarcode"));
    setWindowTitle(kTitle);
    auto *v = new QVBoxLayout(this);
    auto *choices = new QGroupBox(QStringLiteral("读入方式"), this);
    auto *h = new QHBoxLayout(choices);
    company_ = new QRadioButton(QStringLiteral("公司条形码"), choices);
    company_->setObjectName(QStringLiteral("RadioButton1"));
    customer_ = new QRadioButton(QStringLiteral("客户条形码"), choices);
    customer_->setObjectName(QStringLiteral("RadioButton2"));
    textFile_ = new QRadioButton(QStringLiteral("文本文件"), choices);
    textFile_->setObjectName(QStringLiteral("RadioButton3"));
    textFile_->setToolTip(QStringLiteral("适合数据采集器或其他设备导出的包含'公司货号',',数量','单价'三列数据文本文件。包含公司货号,数量,单价三列数据"));
    // Checked before the signals are connected, so choiceChanged does not run while code_ and
    // button_ are still null.
    company_->setChecked(true);
    for (QRadioButton *b : {company_, customer_, textFile_}) {
        h->addWidget(b);
        // A change of choice toggles two buttons, the old one off and the new one on; reacting to
        // "on" alone runs choiceChanged once.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                choiceChanged();
        });
    }
    v->addWidget(choices);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("条形码"), this);
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("Edit1"));
    code_->setAccessibleName(QStringLiteral("条形码"));
    caption->setBuddy(code_);
    row->addWidget(caption);
    row->addWidget(code_, 1);
    v->addLayout(row);
    button_ = new QPushButton(QStringLiteral("关闭"), this);
    button_->setObjectName(QStringLiteral("Button1"));
    // A QDialog presses its auto-default button on Enter, so without this the Enter that ends a
    // scan would also close the dialog.
    button_->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(button_);
    v->addLayout(bottom);
    connect(code_, &QLineEdit::returnPressed, this, [this] { scanCode(); });
    connect(button_, &QPushButton::clicked, this, [this] { buttonClicked(); });
    setTabOrder(company_, customer_);
    setTabOrder(customer_, textFile_);
    setTabOrder(textFile_, code_);
    setTabOrder(code_, button_);
    code_->setFocus();
    resize(420, 150);
}

void TfrmBarcode::scan(QWidget *parent, LineTargetPtr target)
{
    TfrmBarcode dlg(parent, std::move(target));
    dlg.exec();
}

// Switching to a barcode choice also revives a box that scanCode disabled after a refused write;
// clicking the choice already checked toggles nothing and leaves it off.
void TfrmBarcode::choiceChanged()
{
    const bool file = textFile_->isChecked();
    button_->setText(file ? QStringLiteral("确定") : QStringLiteral("关闭"));
    code_->setEnabled(!file);
    if (!file) {
        code_->setFocus();
        code_->selectAll();
    }
}

bool TfrmBarcode::scanCode()
{
    const QString code = code_->text().trimmed();
    // Whatever came of it, the next scan replaces the text (a message box took the focus and
    // with it the selection).
    const auto selectAfter = qScopeGuard([this] { code_->selectAll(); });
    // An empty scan is passed over without a message. The mode is tested as well because scanCode
    // is public and can be called while the box is disabled.
    if (code.isEmpty() || textFile_->isChecked())
        return false;
    const Barcode kind = customer_->isChecked() ? Barcode::Customer : Barcode::Company;
    DbError err;
    const Dataset *lines = target_->lines();
    const auto commodity = lines ? commodityByBarcode(lines->db(), kind, code, &err) : std::nullopt;
    if (!commodity) {
        // A failed query and an unknown code both come back without a commodity; err tells which
        // of the two to say.
        showMessage(this, kTitle, err.isSet() ? err.message : barcodeNotFoundText(kind, code));
        return false;
    }
    // Each scan is a run of its own with one line, so a later failure leaves the lines scanned
    // earlier in the document.
    const ExportOutcome out = exportCommodities(*target_, {*commodity});
    if (!out.message.isEmpty()) {
        // Nothing more is read until the user has seen why this line was not written.
        code_->setEnabled(false);
        showMessage(this, kTitle, out.message);
        return false;
    }
    return true;
}

void TfrmBarcode::buttonClicked()
{
    if (!textFile_->isChecked()) {
        accept();
        return;
    }
    const QString path = fileChooser()(this);
    // Hiding ends the loop that exec runs, but exec returns only after this slot does, so the
    // members stay valid below. The text window gets this dialog's parent, since the dialog itself
    // is about to go. A cancelled file choice closes the dialog too, with nothing read.
    hide();
    if (!path.isEmpty())
        TfrmFromText::openFile(parentWidget(), target_, path);
    accept();
}

} // namespace kv::linesources

#include "moc_barcode.cpp"
