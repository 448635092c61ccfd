/*
 * Lets the user tick document templates, lays each one out as a file and hands the files over as
 * attachments of one mail. The constructor builds the controls and fills the grid through
 * loadTemplates(); after that the grid itself holds the state, and ticked() reads it back when
 * send() runs. send() writes the files into a temporary folder, collects their paths in written_,
 * asks for the recipients and then passes everything on. A step that fails returns false, which
 * leaves the dialog open with its ticks. Templates and data come from the shared printHub; without
 * it the grid stays empty.
 */
#include "printing/docemail.h"

#include "data/rules/shipprint.h"
#include "forms/messages.h"
#include "platform/mail/mailhandoff.h"
#include "platform/report/reportpages.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/shipprint.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace kv {

namespace {

// Serves as window caption, as caption of the messages and, in send(), as the prompt itself when
// nothing is ticked.
const QString &title()
{
    static const QString t = QStringLiteral("请选择要发送的单证");
    return t;
}

// The values are the column numbers of the grid, so their order must match the header labels set
// in the constructor.
enum Column { NameColumn, ChoiceColumn, AttachmentColumn };

// A name that stays one file in the folder: path separators and a leading dot replaced.
QString safeFileName(QString name)
{
    // Replacing comes before stripping the dots: "../a" becomes ".._a" and then "_a". A name of
    // dots alone ends up empty, which ticked() has to handle.
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    name.replace(bad, QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.trimmed();
}

} // namespace

TfrmDocEmail::TfrmDocEmail(const lists::PrintRequest &request, QWidget *parent) : QDialog(parent), request_(request)
{
    using printing::FileFormat;
    setObjectName(QStringLiteral("frmDocEmail"));
    setWindowTitle(title());
    auto *layout = new QVBoxLayout(this);
    templateGrid = new QTableWidget(0, 3, this);
    templateGrid->setObjectName(QStringLiteral("dxDBGrid1"));
    templateGrid->setAccessibleName(QStringLiteral("单证"));
    templateGrid->setHorizontalHeaderLabels({QStringLiteral("单证名称"), QStringLiteral("选定"), QStringLiteral("附件名")});
    templateGrid->verticalHeader()->hide();
    templateGrid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    templateGrid->horizontalHeader()->setSectionResizeMode(AttachmentColumn, QHeaderView::Stretch);
    templateGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(templateGrid, 1);

    auto *group = new QGroupBox(QStringLiteral("附件格式"), this);
    auto *row = new QHBoxLayout(group);
    const QList<QPair<FileFormat, QString>> formats = {{FileFormat::Word, QStringLiteral("WORD格式")},
                                                       {FileFormat::Html, QStringLiteral("网页格式")},
                                                       {FileFormat::Pdf, QStringLiteral("PDF格式")},
                                                       {FileFormat::Report, QStringLiteral("报表格式")}};
    for (const auto &[f, caption] : formats) {
        auto *b = new QRadioButton(caption, group);
        row->addWidget(b);
        // These pairs tie each format to its button; button() and format() both search them.
        formats_ << qMakePair(f, b);
    }
    // Has to follow the loop, as button() finds nothing before formats_ is filled, and its result
    // is used without a test.
    button(FileFormat::Pdf)->setChecked(true);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    sendButton = new QPushButton(QStringLiteral("发送"), this);
    sendButton->setObjectName(QStringLiteral("Button1"));
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(sendButton);
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    // The dialog closes as accepted only after a successful send.
    connect(sendButton, &QPushButton::clicked, this, [this] {
        if (send())
            accept();
    });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the controls exist, since it adds rows to the grid and may show a message over
    // this window.
    loadTemplates();
    resize(520, 380);
}

void TfrmDocEmail::loadTemplates()
{
    if (!printHub)
        return;
    DbError err;
    QList<rules::ReportRow> rows;
    if (!printing::readEnabledTemplates(printHub->connection(), &rows, &err)) {
        showMessage(this, title(), err.message);
        return;
    }
    for (const rules::ReportRow &row : std::as_const(rows)) {
        const int r = templateGrid->rowCount();
        templateGrid->insertRow(r);
        auto *name = new QTableWidgetItem(row.reportname.trimmed());
        // Without the editable flag the name stays as read, while the template's file travels with
        // the item as user data for ticked().
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The full-print file of the row, by the chooser's rule.
        name->setData(Qt::UserRole, rules::templateFileOf(row, false, false));
        auto *choice = new QTableWidgetItem;
        choice->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        choice->setCheckState(Qt::Unchecked);
        templateGrid->setItem(r, NameColumn, name);
        templateGrid->setItem(r, ChoiceColumn, choice);
        // This item keeps the default flags, so the user can change the attachment name in place.
        templateGrid->setItem(r, AttachmentColumn, new QTableWidgetItem(row.fujian.trimmed()));
    }
}

// Gives null for a format that has no button.
QRadioButton *TfrmDocEmail::button(printing::FileFormat f) const
{
    for (const auto &[format, b] : formats_)
        if (format == f)
            return b;
    return nullptr;
}

printing::FileFormat TfrmDocEmail::format() const
{
    for (const auto &[format, b] : formats_)
        if (b->isChecked())
            return format;
    return printing::FileFormat::Pdf;
}

// Uses the items without testing them, which holds because loadTemplates() sets all three columns
// of each row.
QList<TfrmDocEmail::Ticked> TfrmDocEmail::ticked() const
{
    QList<Ticked> rows;
    for (int r = 0; r < templateGrid->rowCount(); ++r) {
        if (templateGrid->item(r, ChoiceColumn)->checkState() != Qt::Checked)
            continue;
        Ticked t;
        t.name = templateGrid->item(r, NameColumn)->text();
        t.file = templateGrid->item(r, NameColumn)->data(Qt::UserRole).toString();
        t.attachment = safeFileName(templateGrid->item(r, AttachmentColumn)->text());
        // An empty attachment name is replaced by the key of the request and the template name, so
        // key 123 and name "Invoice" give "123-Invoice".
        if (t.attachment.isEmpty())
            t.attachment = safeFileName(request_.key + QLatin1Char('-') + t.name);
        t.customPacking = rules::isCustomPackingList({0, t.name, t.file, {}, {}});
        rows << t;
    }
    return rows;
}

// Each ticked template laid out on the document's data and written into `folder`. The data is
// read once, and once more only where the custom packing list needs its own lines.
bool TfrmDocEmail::writeAttachments(const QList<Ticked> &rows, const QString &folder, QString *email)
{
    const printing::FileFormat f = format();
    // Empty until the first fill, so the first row is sure to load the data; afterwards it tells
    // which kind of data is loaded.
    std::optional<bool> prepared; // for the custom packing list or the others
    lists::TemplateChoice choice;
    for (const Ticked &t : rows) {
        // A fresh copy for each row, so request_ stays as it was for another attempt.
        lists::PrintRequest r = request_;
        r.output = lists::PrintOutput::Mail;
        r.full = true;
        r.templateName = t.name;
        r.customTemplate = QDir(lists::reportFolder()).filePath(t.file);
        QString error;
        // Compares with the data loaded last. Ordinary, ordinary, custom fills twice, but
        // ordinary, custom, ordinary fills three times, since the order of the grid is kept.
        if (!prepared || *prepared != t.customPacking) {
            if (!printHub->fillReport(r, &choice, &error))
                return fail(t.name, error);
            prepared = t.customPacking;
            *email = printHub->shipData() ? printHub->shipData()->customerEmail : QString();
        }
        const QString path = QDir(folder).filePath(printing::withExtension(t.attachment, f));
        // Binds with the choice from the latest fill, which may have been made for an earlier row
        // of the same kind.
        if (!printing::writeWith(r.customTemplate, [&](report::ReportEngine &engine) { printHub->bindReport(engine, r, choice); },
                                 f, path, &error))
            return fail(t.name, error);
        // Recorded after the file has been written, so the list holds successes only.
        written_ << path;
    }
    return true;
}

// Returns false in all cases, so that a caller can report and leave in one statement.
bool TfrmDocEmail::fail(const QString &name, const QString &error)
{
    showMessage(this, title(), QStringLiteral("单证“%1”不能生成附件，邮件没有发送。").arg(name) + (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
    return false;
}

bool TfrmDocEmail::send()
{
    // An earlier attempt may have left paths here that point into its own folder.
    written_.clear();
    const QList<Ticked> rows = ticked();
    if (rows.isEmpty()) {
        showMessage(this, title(), title());
        return false;
    }
    if (!printHub)
        return false;
    // A fresh folder of this user's only (mode 0700); it stays for the mail program to read.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("korvalis-mail-XXXXXX")));
    if (!folder.isValid()) {
        showMessage(this, title(), QStringLiteral("不能建立附件的临时文件夹：") + folder.errorString());
        return false;
    }
    QString email;
    // Leaving here or at the recipients lets the folder's destructor delete it with the files
    // already written.
    if (!writeAttachments(rows, folder.path(), &email))
        return false;
    // Asked after the files are made, because the suggested address comes from the data loaded for
    // them. An empty list ends the attempt.
    const QStringList to = TfrmEmailChoice::recipients(this, email);
    if (to.isEmpty())
        return false;
    // From here the folder outlives this function, even if the handover fails, as the message
    // below tells the user where to find the files.
    folder.setAutoRemove(false);
    // The first file goes in as the main attachment and the rest as further ones. first() is
    // allowed because at least one row was ticked and each successful row added a path.
    mail::MailMessage message{to, QStringLiteral("Documents"), written_.first(), {}, written_.mid(1)};
    const mail::MailResult sent = mail::sendAttachment(message);
    if (!sent.ok) {
        showMessage(this, title(), sent.error + QStringLiteral("\n附件已保存在：") + folder.path());
        return false;
    }
    return true;
}

} // namespace kv

#include "moc_docemail.cpp"
