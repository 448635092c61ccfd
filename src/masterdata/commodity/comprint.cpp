/*
 * Turns a chosen output into a preview, mail or file for one commodity, its cost sheet or one of
 * its price histories. A data-sheet output passes the right check, then the save callback (layout
 * editing skips it), and is then described by a request holding the commodity code and rights but
 * no row data, so unsaved edits have to be stored beforehand. The cost sheet binds live datasets
 * to its template, and a history is printed from its loaded grid. Refusals and errors are shown
 * here and come back as false, as does a cancelled file dialog.
 */
#include "masterdata/commodity/comprint.h"

#include "forms/linegrid.h"
#include "lists/documentkind.h"
#include "forms/messages.h"
#include "masterdata/commodity/historypage.h"
#include "platform/gridoutput/gridoutput.h"
#include "printing/reportdatasetsource.h"
#include "platform/report/reportengine.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/reportoutput.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {

using printing::FileFormat;
const QString kTitle = QStringLiteral("商品资料");

// The constant false lets a caller show the message and leave with its own failure result in one
// return statement.
bool fail(QWidget *parent, const QString &text)
{
    showMessage(parent, kTitle, text);
    return false;
}

// The file name is asked for before the record is saved, so cancelling the dialog leaves the
// record unwritten. A false from save ends the export with no further message from here.
bool exportFile(const DataSheetContext &c, FileFormat format)
{
    const QString path = printing::askSaveFile(c.parent, format == FileFormat::Word ? QStringLiteral("保存为WORD格式") : QStringLiteral("输出为PDF文件"),
                                               c.code, format);
    if (path.isEmpty())
        return false;
    if (!c.save())
        return false;
    const lists::PrintRequest r = dataSheetRequest(c, format == FileFormat::Word ? lists::PrintOutput::Word : lists::PrintOutput::Pdf);
    QString error;
    // The message joins the general failure text, the path on a new line and the engine's reason,
    // so a locked or missing target can be recognised.
    if (!printing::writeRequest(r, format, path, &error))
        return fail(c.parent, printing::exportFailedText(format) + QLatin1Char('\n') + path + QStringLiteral("：") + error);
    printing::openWrittenFile(path);
    return true;
}

} // namespace

std::optional<QString> dataSheetRefusal(DataSheetOutput output, const ItemRights &rights)
{
    // Editing the layout needs no right: it writes a template file, not the commodity.
    if (rights.exportRight || output == DataSheetOutput::Design)
        return std::nullopt;
    // Reached only without the export right and for an output other than Design, whose case is
    // kept so that the switch names the whole enum.
    switch (output) {
    case DataSheetOutput::Preview: return QStringLiteral("您没有打印的权限。");
    case DataSheetOutput::Mail: return QStringLiteral("您没有发电子邮件的权限。");
    case DataSheetOutput::Design: break;
    case DataSheetOutput::Word:
    case DataSheetOutput::Pdf: return QStringLiteral("您没有导出的权限。");
    }
    return std::nullopt;
}

lists::PrintRequest dataSheetRequest(const DataSheetContext &c, lists::PrintOutput output)
{
    lists::PrintRequest r;
    // Module 1 is the same number runDataSheetOutput passes to kindFor for the mail subject; the
    // two must stay in step.
    r.moduleCode = 1;
    r.key = c.code;
    r.output = output;
    r.takeRights(c.rights);
    return r;
}

bool runDataSheetOutput(DataSheetOutput output, const DataSheetContext &c)
{
    // The right is checked before save, so a refused output never writes the record.
    if (const auto refused = dataSheetRefusal(output, c.rights))
        return fail(c.parent, *refused);
    switch (output) {
    case DataSheetOutput::Preview: {
        if (!c.save())
            return false;
        QString error;
        if (!printing::showReport(dataSheetRequest(c, lists::PrintOutput::Preview), report::ReportPreview::Mode::Full, c.parent, &error))
            return fail(c.parent, error);
        return true;
    }
    case DataSheetOutput::Design: {
        // The record is not written: the designer lays out what is stored.
        const lists::PrintRequest r = dataSheetRequest(c, lists::PrintOutput::Design);
        lists::TemplateChoice choice;
        QString error;
        // fillReport supplies the template file the designer opens, so it has to succeed before
        // the editor is hidden.
        if (!printHub || !printHub->fillReport(r, &choice, &error))
            return fail(c.parent, error);
        if (c.hide)
            c.hide();
        auto *editor = printing::designTemplate(r, choice.file, nullptr, &error);
        // The editor is shown again whether or not the designer opened, and before the error
        // message, so a failure does not leave it hidden. Both callbacks may be empty.
        if (c.show)
            c.show();
        return editor ? true : fail(c.parent, error);
    }
    case DataSheetOutput::Mail: {
        if (!c.save())
            return false;
        const lists::PrintRequest r = dataSheetRequest(c, lists::PrintOutput::Mail);
        report::PreparedReport pages;
        QString error;
        // The pages are prepared before the mail dialog exists, so a report error appears without
        // asking for an address first.
        if (!printing::prepareRequest(r, &pages, &error))
            return fail(c.parent, error);
        const lists::DocumentKind *kind = lists::kindFor(1);
        // A data sheet has no recipient of its own: the address is asked for every time.
        TfrmEmailChoice dialog(std::move(pages), QString(), kind ? kind->print.mailSubject : QStringLiteral("DATASHEET"), c.code, c.parent);
        // Closing the mail dialog without accepting it counts as not done, and the result is false
        // although the record was already saved.
        return dialog.exec() == QDialog::Accepted;
    }
    case DataSheetOutput::Word: return exportFile(c, FileFormat::Word);
    case DataSheetOutput::Pdf: return exportFile(c, FileFormat::Pdf);
    }
    return false;
}

bool showCostSheet(QWidget *parent, Dataset *goods, Dataset *costs, Dataset *commodity)
{
    report::ReportEngine engine;
    QString error;
    if (!engine.loadTemplate(lists::reportFolder() + QStringLiteral("/comcost.xml"), &error))
        return fail(parent, error);
    // The three names are the ones the template looks its data up by, so renaming one here needs
    // the same change in comcost.xml. The sources wrap the caller's datasets, which must stay
    // alive until prepare has finished.
    engine.bind(QStringLiteral("RMDBComCost"), std::make_shared<report::DatasetSource>(goods));
    engine.bind(QStringLiteral("RMDBGoodsCost"), std::make_shared<report::DatasetSource>(costs));
    engine.bind(QStringLiteral("FRDBDataSet1"), std::make_shared<report::DatasetSource>(commodity));
    report::PreparedReport pages;
    if (!engine.prepare(&pages, &error))
        return fail(parent, error);
    report::ReportPreview::showPreview(std::move(pages), report::ReportPreview::Mode::Full, QStringLiteral("商品成本核算"), parent);
    return true;
}

// ---- TfrmComPrint ---------------------------------------------------------------------------------

TfrmComPrint::TfrmComPrint(const DataSheetContext &context, HistoryPages *histories, const HistoryPrices &prices, QWidget *parent)
    : QDialog(parent), context_(context), histories_(histories), prices_(prices)
{
    setObjectName(QStringLiteral("TfrmComPrint"));
    setWindowTitle(QStringLiteral("打印选项"));
    auto *v = new QVBoxLayout(this);
    choices_[0] = new QRadioButton(QStringLiteral("商品资料"), this);
    // A history's button sits one place after its enum value, because index 0 is the data sheet:
    // value 2 goes to choices_[3]. The next loop uses all six entries, so kHistories has to fill 1
    // to 5.
    for (History h : kHistories)
        choices_[int(h) + 1] = new QRadioButton(historyKind(h).title, this);
    for (int i = 0; i < 6; ++i) {
        choices_[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        v->addWidget(choices_[i]);
        connect(choices_[i], &QRadioButton::toggled, this, &TfrmComPrint::chosen);
    }
    excelBox = new QCheckBox(QStringLiteral("导出为EXCEL"), this);
    excelBox->setObjectName(QStringLiteral("CheckBox1"));
    v->addWidget(excelBox);
    auto *buttons = new QDialogButtonBox(this);
    // ActionRole keeps the dialog open after a click, so several outputs can be run in turn.
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TfrmComPrint::run);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(buttons);
    // The first button is checked only after excelBox exists, because toggled calls chosen, which
    // uses that box.
    choices_[0]->setChecked(true);
    chosen();
}

void TfrmComPrint::chosen()
{
    // Excel export applies to histories alone. A tick made earlier survives while the box is
    // hidden, but run handles the data sheet before it looks at the box.
    excelBox->setVisible(!choices_[0]->isChecked());
}

bool TfrmComPrint::run()
{
    if (choices_[0]->isChecked())
        return runDataSheetOutput(DataSheetOutput::Preview, context_);
    // Finds the checked history button; 6 means none was found. With choices_[3] checked the
    // search stops at 3 and History(2) is taken.
    int index = 1;
    while (index < 6 && !choices_[index]->isChecked())
        ++index;
    if (index >= 6 || !histories_)
        return false;
    const History h = History(index - 1);
    // Visibility is tested before loading, so a history the user may not see is not loaded by this
    // dialog.
    if (!historyVisible(h, prices_))
        return fail(this, QStringLiteral("您没有权限打印该资料，请与系统管理员联系"));
    QString error;
    // The grid is filled by load, which therefore has to come before the view is turned into
    // output; the history need not have been opened on its page beforehand.
    if (!histories_->load(h, &error))
        return fail(this, error);
    const QString title = historyKind(h).title;
    const gridout::GridOutput grid = gridout::fromView(histories_->grid(h)->view(), title);
    // Without the tick the result is that of the preview; with it, the history title is offered as
    // the file name.
    if (!excelBox->isChecked())
        return gridout::showPrintPreview(grid, this);
    const QString path = printing::askSaveFile(this, QStringLiteral("导出为EXCEL"), title, FileFormat::Excel);
    if (path.isEmpty())
        return false;
    if (!gridout::exportXlsx(grid, path, &error))
        return fail(this, printing::exportFailedText(FileFormat::Excel) + QLatin1Char('\n') + error);
    printing::openWrittenFile(path);
    return true;
}

} // namespace kv::commodity

#include "moc_comprint.cpp"
