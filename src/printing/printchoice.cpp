/*
 * Runs one reusable window in which a shipping document's template, print settings and output
 * format are chosen, then previews, saves or mails the result. showFor() stores the request and
 * fills the template list and the four setting boxes. Changes in the boxes go back into that
 * request and, depending on it, to the editor or the document's database row. Printing and mailing
 * both work on a copy made by currentRequest(), which adds the template choice. Leaving hides the
 * window and calls the request's reopen callback. The template list and rows_ must stay in step,
 * because a list row is used as an index into rows_.
 */
#include "printing/printchoice.h"

#include "data/engine/db.h"
#include "forms/messages.h"
#include "platform/report/reportpages.h"
#include "platform/report/reportpreview.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/reportoutput.h"
#include "printing/shipprint.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace kv {

namespace {

// Holds the viewer replacement in a function-local static, so it exists from its first use
// whatever the order of static initialisation. An empty function means the normal preview is used.
std::function<void(const QString &, const QString &)> &viewerHook()
{
    static std::function<void(const QString &, const QString &)> h;
    return h;
}

const QString kTitle = QStringLiteral("单证打印");

QStringList items(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

void TfrmPrintChoice::setViewerHook(std::function<void(const QString &, const QString &)> hook)
{
    viewerHook() = std::move(hook);
}

// The QPointer turns null when the window is destroyed, so the next call builds a new one instead
// of returning a dangling pointer. The window has no parent, so no other window deletes it along
// with itself.
TfrmPrintChoice *TfrmPrintChoice::instance()
{
    static QPointer<TfrmPrintChoice> one;
    if (!one)
        one = new TfrmPrintChoice;
    return one;
}

// Builds the widgets once for all later requests; nothing here depends on a document. The window
// is not modal, so the rest of the program stays usable while it is open.
TfrmPrintChoice::TfrmPrintChoice(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPrintChoice"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);

    // Page "单证模版".
    auto *templatePage = new QWidget;
    auto *tv = new QHBoxLayout(templatePage);
    auto *listLabel = new QLabel(QStringLiteral("单证模版(&M)"), templatePage);
    templateList = new QListWidget(templatePage);
    templateList->setObjectName(QStringLiteral("ListBox1"));
    templateList->setAccessibleName(QStringLiteral("单证模版"));
    listLabel->setBuddy(templateList);
    auto *left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(templateList);
    tv->addLayout(left, 1);
    auto *options = new QVBoxLayout;
    auto *printMode = new QGroupBox(QStringLiteral("打印方式"), templatePage);
    auto *pm = new QVBoxLayout(printMode);
    overlayButton = new QRadioButton(QStringLiteral("套打"), printMode);
    overlayButton->setToolTip(QStringLiteral("套在一定格式的单据上打印。"));
    fullButton = new QRadioButton(QStringLiteral("全打"), printMode);
    fullButton->setToolTip(QStringLiteral("用A4纸打印"));
    fullButton->setChecked(true);
    pm->addWidget(overlayButton);
    pm->addWidget(fullButton);
    options->addWidget(printMode);
    pagedBox = new QCheckBox(QStringLiteral("分页"), templatePage);
    pagedBox->setToolTip(QStringLiteral("按每个货号一页打印。"));
    pagedBox->setChecked(true);
    options->addWidget(pagedBox);
    auto *format = new QGroupBox(QStringLiteral("输出格式"), templatePage);
    auto *fm = new QVBoxLayout(format);
    reportButton = new QRadioButton(QStringLiteral("报表格式"), format);
    wordButton = new QRadioButton(QStringLiteral("WORD文档"), format);
    pdfButton = new QRadioButton(QStringLiteral("PDF文档"), format);
    reportButton->setChecked(true);
    fm->addWidget(reportButton);
    fm->addWidget(wordButton);
    fm->addWidget(pdfButton);
    options->addWidget(format);
    options->addStretch(1);
    tv->addLayout(options);
    pages->addTab(templatePage, QStringLiteral("单证模版"));

    // Page "排序和汇总设置".
    auto *settingsPage = new QWidget;
    auto *sv = new QVBoxLayout(settingsPage);
    auto *form = new QFormLayout;
    // The item texts are themselves the stored values: loadSettings() looks a value up by its text
    // and settingChanged() saves the text. Rewording an item therefore leaves documents saved with
    // the old wording without a match.
    auto combo = [&](const char *caption, const char *name, const QStringList &list) {
        auto *box = new QComboBox(settingsPage);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(list);
        box->setAccessibleName(QString::fromUtf8(caption).remove(QLatin1Char(' ')));
        form->addRow(QString::fromUtf8(caption), box);
        return box;
    };
    orderBox = combo("商品排序方式", "DBComboBox1",
                     items({"序号", "公司货号", "客户订单", "分单号", "分单号和客户订单", "出口合同", "分单号和出口合同", "供货厂商", "分单号和供货厂商"}));
    summaryBox = combo("报关资料汇总方式", "DBComboBox2",
                       items({"HS编码", "序号整数", "英文商品名称", "英文报关品名", "中文报关品名", "英文商品名称与HS编码", "分单号", "分单号与序号整数"}));
    invoiceBox = combo("结汇发票汇总方式", "DBComboBox3",
                       items({"公司货号与英文品名描述与出口合同", "不汇总", "英文品名描述", "英文商品名称", "序号整数", "分单号与序号整数"}));
    packingBox = combo("结汇装箱单汇总方式", "DBComboBox4",
                       items({"不汇总", "英文品名描述", "公司货号与英文品名描述与出口合同", "英文商品名称", "序号整数", "分单号与序号整数"}));
    sv->addLayout(form);
    auto *note = new QLabel(QStringLiteral("请在打印前选择商品的排序方式和各单证的汇总方式。分批出运的单证，排序方式请选择“分单号”或“分单号和客户订单”。"),
                            settingsPage);
    note->setWordWrap(true);
    sv->addWidget(note);
    sv->addStretch(1);
    pages->addTab(settingsPage, QStringLiteral("排序和汇总设置"));

    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setToolTip(QStringLiteral("确定所选操作"));
    okButton->setDefault(true);
    mailButton = new QPushButton(QStringLiteral("电子邮件"), this);
    mailButton->setObjectName(QStringLiteral("Button4"));
    mailButton->setToolTip(QStringLiteral("将选定的单证按选定格式作为电子邮件的附件发送给客户。"));
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("Button2"));
    exitButton->setToolTip(QStringLiteral("退出打印"));
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(mailButton);
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, [this] { printSelected(); });
    connect(mailButton, &QPushButton::clicked, this, [this] { mailSelected(); });
    connect(exitButton, &QPushButton::clicked, this, &TfrmPrintChoice::leave);
    connect(templateList, &QListWidget::currentRowChanged, this, [this] { templateChanged(); });
    connect(templateList, &QListWidget::itemDoubleClicked, this, [this] { printSelected(); });
    // Pairs each box with its column in `document`. The same pairs stand in loadSettings() and
    // must agree with these, or a box would show one column and save to another.
    const QList<QPair<QComboBox *, QString>> boxes{{orderBox, QStringLiteral("paixv")}, {summaryBox, QStringLiteral("hzfs")},
                                                  {invoiceBox, QStringLiteral("fphz")}, {packingBox, QStringLiteral("zxdhz")}};
    // The field name is copied into the lambda because `boxes` is gone when the constructor ends,
    // while the connection lives on.
    for (const auto &[box, field] : boxes)
        connect(box, &QComboBox::currentTextChanged, this, [this, f = field](const QString &v) { settingChanged(f, v); });

    setTabOrder(templateList, overlayButton);
    setTabOrder(overlayButton, fullButton);
    setTabOrder(fullButton, pagedBox);
    setTabOrder(pagedBox, reportButton);
    setTabOrder(reportButton, wordButton);
    setTabOrder(wordButton, pdfButton);
    setTabOrder(orderBox, summaryBox);
    setTabOrder(summaryBox, invoiceBox);
    setTabOrder(invoiceBox, packingBox);
    setTabOrder(okButton, mailButton);
    setTabOrder(mailButton, exitButton);
    resize(560, 420);
}

// Replaces the previous request entirely, including its callbacks and settings. request_ must be
// set before the load calls, since loadSettings() reads the key and the settings from it. The
// window is reused, so an output other than Word or PDF leaves the format button as it was last
// set.
void TfrmPrintChoice::showFor(lists::PrintRequest request)
{
    request_ = std::move(request);
    setWindowTitle(QStringLiteral("请选择单证模版---当前发票号：") + request_.key.trimmed());
    loadTemplates();
    loadSettings();
    if (request_.output == lists::PrintOutput::Word)
        wordButton->setChecked(true);
    else if (request_.output == lists::PrintOutput::Pdf)
        pdfButton->setChecked(true);
    pages->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
    templateList->setFocus();
}

// Refills rows_ and the list together, one item per row in the same order. Without a print hub, or
// when the read fails, the list stays empty and selectedRow() gives null.
void TfrmPrintChoice::loadTemplates()
{
    // Read before clear(), which drops the current row. With row 3 kept, a new list of 8 templates
    // selects row 3 again, while a list of only 3 falls back to row 0.
    const int kept = templateList->currentRow();
    rows_.clear();
    templateList->clear();
    if (!printHub)
        return;
    DbError err;
    if (!printing::readEnabledTemplates(printHub->connection(), &rows_, &err)) {
        showMessage(this, kTitle, err.message);
        return;
    }
    for (const rules::ReportRow &r : std::as_const(rows_))
        templateList->addItem(r.reportname.trimmed());
    if (!rows_.isEmpty())
        templateList->setCurrentRow(kept >= 0 && kept < rows_.size() ? kept : 0);
    // Called directly as well as by the signal, because an empty list sets no current row and the
    // overlay and paging controls still have to be hidden.
    templateChanged();
}

// Fills the boxes from the request first and from the document's row for the rest. Without such a
// row the stored values are empty.
void TfrmPrintChoice::loadSettings()
{
    // Setting a box's index emits currentTextChanged. Without this flag, settingChanged() would
    // take each loaded value for a user's choice and pass it on to the editor or the database.
    loading_ = true;
    QVariantMap stored;
    if (printHub)
        stored = printHub->connection()
                     .firstRow(QStringLiteral("select paixv, hzfs, fphz, zxdhz from document where invoice_id=:key"),
                               {{QStringLiteral("key"), request_.key.trimmed()}})
                     .value_or(QVariantMap());
    const QList<QPair<QComboBox *, QString>> boxes{{orderBox, QStringLiteral("paixv")}, {summaryBox, QStringLiteral("hzfs")},
                                                  {invoiceBox, QStringLiteral("fphz")}, {packingBox, QStringLiteral("zxdhz")}};
    for (const auto &[box, field] : boxes) {
        const QString v = request_.settings.contains(field) ? request_.settings.value(field) : stored.value(field).toString().trimmed();
        // The lookup depends on the box: "分单号" is index 3 in the sort box and 6 in the customs
        // summary box, but the invoice box has no such item. There findText() gives -1 and the box
        // is left blank.
        const int i = box->findText(v);
        box->setCurrentIndex(i);
    }
    loading_ = false;
}

// Handles a choice made by the user. It enters the request first, so the next print uses it
// wherever else it goes. After that putSetting takes precedence, and the database is written only
// without that callback and when the request allows changes.
void TfrmPrintChoice::settingChanged(const QString &field, const QString &value)
{
    if (loading_)
        return;
    request_.settings.insert(field, value);
    if (request_.putSetting) {
        // The editor holds the document: the choice goes into its header.
        request_.putSetting(field, value);
        return;
    }
    if (!request_.mayChange || !printHub)
        return; // held for this print only
    // The settings are written as a set, so a change to one box needs values for the others too.
    // If only "fphz" was chosen, the remaining fields come from the document's row.
    printing::ShipPrintSettings s;
    for (const QString &f : printing::ShipPrintSettings::fields())
        s.set(f, request_.settings.contains(f) ? request_.settings.value(f) : QString());
    // The choices not touched yet keep their stored values.
    const QVariantMap stored = printHub->connection()
                                   .firstRow(QStringLiteral("select paixv, hzfs, fphz, zxdhz from document where invoice_id=:key"),
                                             {{QStringLiteral("key"), request_.key.trimmed()}})
                                   .value_or(QVariantMap());
    // Taken from the row and not from the boxes: a stored text that its box does not list shows as
    // blank there and would be lost.
    for (const QString &f : printing::ShipPrintSettings::fields())
        if (!request_.settings.contains(f))
            s.set(f, stored.value(f).toString());
    DbError err;
    if (!printing::writePrintSettings(printHub->connection(), request_.key, s, &err))
        showMessage(this, kTitle, err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause);
}

// The pointer leads into rows_ and is valid only until loadTemplates() fills it again. The range
// check covers both no selection (-1) and the moments in which list and rows_ differ in length.
const rules::ReportRow *TfrmPrintChoice::selectedRow() const
{
    const int i = templateList->currentRow();
    return i >= 0 && i < rows_.size() ? &rows_.at(i) : nullptr;
}

// Offers the overlay choice only for a template with a `taoda` entry, and paging only for a
// detailed packing list. Hiding a button does not uncheck it, so currentRequest() has to test the
// template again.
void TfrmPrintChoice::templateChanged()
{
    const rules::ReportRow *row = selectedRow();
    const bool overlay = row && !row->taoda.trimmed().isEmpty();
    overlayButton->setVisible(overlay);
    fullButton->setVisible(overlay);
    // The parent is the group box, which would otherwise remain as an empty frame.
    overlayButton->parentWidget()->setVisible(overlay);
    pagedBox->setVisible(row && rules::isDetailedPackingList(row->reportname));
}

TfrmPrintChoice::Output TfrmPrintChoice::output() const
{
    if (wordButton->isChecked())
        return Output::Word;
    if (pdfButton->isChecked())
        return Output::Pdf;
    return Output::Report;
}

// Builds the request for one output without touching request_, so that trying several templates in
// turn leaves no trace in the window's own request.
lists::PrintRequest TfrmPrintChoice::currentRequest() const
{
    lists::PrintRequest r = request_;
    // The callbacks belong to the window's own request; the copy for output carries neither.
    r.reopen = nullptr;
    r.putSetting = nullptr;
    if (const rules::ReportRow *row = selectedRow()) {
        // With "套打" still checked from an earlier template, a template without an overlay
        // file prints in full.
        const bool overlay = overlayButton->isChecked() && !row->taoda.trimmed().isEmpty();
        // If overlay was checked and the new template has an empty `taoda`, `overlay` is false and
        // `full` becomes true.
        r.full = !overlay;
        r.templateName = row->reportname.trimmed();
        // An empty file name must give an empty path. Joined to the folder, it would yield the
        // folder itself as the template.
        const QString file = rules::templateFileOf(*row, overlay, pagedBox->isChecked());
        r.customTemplate = file.isEmpty() ? QString() : QDir(lists::reportFolder()).filePath(file);
    }
    return r;
}

// Returns false so that callers can report and leave in one statement. An empty text shows no
// message, so a step that fails without one ends quietly.
bool TfrmPrintChoice::fail(const QString &text)
{
    if (!text.isEmpty())
        showMessage(this, kTitle, text);
    return false;
}

// Serves both the OK button and a double click in the list. Word and PDF go to a file the user
// names; the report format goes to the viewer through a temporary file.
bool TfrmPrintChoice::printSelected()
{
    const rules::ReportRow *row = selectedRow();
    if (!row)
        return fail(QStringLiteral("请选择单证模版。"));
    if (!request_.printRight)
        return fail(QStringLiteral("您没有打印的权限。"));
    const lists::PrintRequest r = currentRequest();
    const Output out = output();
    using printing::FileFormat;
    if (out != Output::Report) {
        const FileFormat format = out == Output::Word ? FileFormat::Word : FileFormat::Pdf;
        // The path is asked for before the report is prepared, so cancelling costs no preparation.
        // Key "A001" and template "装箱单" suggest the name "A001-装箱单".
        const QString path = printing::askSaveFile(this, out == Output::Word ? QStringLiteral("WORD文档") : QStringLiteral("PDF文档"),
                                                   r.key.trimmed() + QLatin1Char('-') + row->reportname.trimmed(), format,
                                                   out == Output::Word ? QStringLiteral("WORD文挡(*.rtf)") : QStringLiteral("PDF文件(*.pdf)"));
        if (path.isEmpty())
            return false;
        report::PreparedReport pages;
        QString error;
        if (!printing::prepareRequest(r, &pages, &error))
            return fail(error);
        bool written = false;
        const bool ok = printing::writeReport(pages, format, path, &error, &written);
        return printing::finishFileOutput(this, kTitle, format, path, ok, written, error);
    }
    // The archive folders beside the program, and this form's archive file when it has one.
    const QDir home(installFolder());
    for (const QString &folder : rules::archiveFolders())
        home.mkpath(folder);
    // The archive depends on overlay or full printing, so it takes the flag from the request
    // actually printed and not from the radio button, which may be left over from another
    // template.
    const QString archive = rules::archiveFileOf(*row, !r.full, r.key);
    report::PreparedReport prepared;
    QString error;
    // The window stays on top of others and would cover the viewer. From here on, each way out
    // must call show() again, or the window would remain hidden after an error.
    hide();
    if (!printing::prepareRequest(r, &prepared, &error)) {
        show();
        return fail(error);
    }
    // The prepared report lives in a temporary file of this process while the viewer shows it.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("korvalis-print-XXXXXX.rmp")));
    // open() creates the file under a unique name and close() releases it, so that save() can
    // write to it by name. The comma expression makes the condition depend on the save once the
    // file has been opened.
    if (!file.open() || (file.close(), !prepared.save(file.fileName(), &error))) {
        show();
        return fail(printing::exportFailedText(FileFormat::Report) + QLatin1Char('\n') + error);
    }
    const QString archivePath = archive.isEmpty() ? QString() : home.filePath(archive);
    // A hook replaces the viewer and returns no result, so the print then counts as done. Either
    // way the call must last as long as the file is needed: `file` deletes it at the end of this
    // method.
    if (viewerHook()) {
        viewerHook()(file.fileName(), archivePath);
    } else if (!report::ReportPreview::showViewer(file.fileName(), archivePath, nullptr, &error)) {
        show();
        return fail(error);
    }
    show();
    raise();
    return true;
}

// Prepares the selected template and hands it to the mail dialog. The Word, PDF or report buttons
// are not consulted here. The result is true only when that dialog is accepted.
bool TfrmPrintChoice::mailSelected()
{
    const rules::ReportRow *row = selectedRow();
    if (!row)
        return fail(QStringLiteral("请选择单证模版。"));
    if (!request_.printRight)
        return fail(QStringLiteral("您没有发电子邮件的权限。"));
    lists::PrintRequest r = currentRequest();
    r.output = lists::PrintOutput::Mail;
    report::PreparedReport pages;
    QString error;
    if (!printing::prepareRequest(r, &pages, &error))
        return fail(error);
    // Without a hub or its shipping data the address starts empty.
    const QString address = printHub && printHub->shipData() ? printHub->shipData()->customerEmail : QString();
    // The attachment is named by the template's `fujian`, or by the document key when that is
    // blank.
    const QString name = row->fujian.trimmed().isEmpty() ? r.key.trimmed() : row->fujian.trimmed();
    TfrmEmailChoice dialog(std::move(pages), address, QStringLiteral("Documents"), name, this);
    return dialog.exec() == QDialog::Accepted;
}

// Hides the window and releases the request's callbacks, so that a hidden window keeps no link to
// the editor that opened it.
void TfrmPrintChoice::leave()
{
    hide();
    // Moved out and cleared before the call. The callback may lead to showFor() on this same
    // window, and clearing afterwards would wipe the callback of the new request. It also ensures
    // that one request reopens its caller at most once.
    auto reopen = std::move(request_.reopen);
    request_.reopen = nullptr;
    request_.putSetting = nullptr;
    if (reopen)
        reopen();
}

void TfrmPrintChoice::closeEvent(QCloseEvent *e)
{
    // The close is refused and turned into leave(), so the title bar's button acts like "退出": the
    // window is hidden, kept for the next request, and the caller is reopened.
    e->ignore();
    leave();
}

} // namespace kv

#include "moc_printchoice.cpp"
