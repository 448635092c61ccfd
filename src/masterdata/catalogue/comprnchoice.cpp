/*
 * Turns a list of commodity keys into one of five outputs picked by radio button. The confirm
 * button calls run(), which tests the buttons by index and hands over to a report preview, a grid
 * export or an Excel catalogue. The report and catalogue paths both take their rights as flags
 * from flagsOf(). A catalogue reports its steps to the progress panel, and while that panel runs
 * the close button cancels the work instead of closing the dialog. Failures are shown as messages
 * here and come back as false.
 */
#include "masterdata/catalogue/comprnchoice.h"

#include "data/databusiness.h"
#include "data/engine/progresssink.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "lists/printentry.h"
#include "masterdata/catalogue/catalogueprint.h"
#include "masterdata/catalogue/progresspanel.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "platform/gridoutput/gridoutput.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "printing/picadj.h"
#include "printing/reportoutput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::catalogue {

namespace {

const QString kTitle = QStringLiteral("打印选项");

// A function-local static handed out by reference, so the setter can assign it and it is
// constructed on first use. While it is empty, preview() opens the real window.
std::function<void(const report::PreparedReport &, const QString &)> &previewHook()
{
    static std::function<void(const report::PreparedReport &, const QString &)> h;
    return h;
}

// The price flag comes from the rights passed in, the other two from the global right check.
PrintFlags flagsOf(const ItemRights &rights)
{
    // Filled by position, so this order has to follow the order of the fields in PrintFlags.
    return {rights.price, hasRight(Right::caigou), hasRight(Right::xiaoshou)};
}

} // namespace

// The hook is shared by all dialogs and stays until it is replaced; passing an empty function
// brings the preview window back.
void TfrmComPrnChoice::setPreviewHook(std::function<void(const report::PreparedReport &, const QString &)> hook)
{
    previewHook() = std::move(hook);
}

TfrmComPrnChoice::TfrmComPrnChoice(const QStringList &keys, const ItemRights &rights, QTableView *grid, QWidget *parent)
    : QDialog(parent), keys_(keys), rights_(rights), grid_(grid)
{
    setObjectName(QStringLiteral("frmComPrnChoice"));
    setWindowTitle(kTitle);
    auto *v = new QVBoxLayout(this);
    const char *captions[] = {"商品资料", "产品标签", "商品列表导出EXCEL", "产品目录1", "产品目录2"};
    auto *group = new QButtonGroup(this);
    // The index i is also the position that chosen() and run() test, while object names count from
    // 1: i = 3 gives RadioButton4 and, for its drop-down, ToolButton1. Reordering the captions
    // means changing those tests too.
    for (int i = 0; i < 5; ++i) {
        options_[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        options_[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        group->addButton(options_[i], i);
        auto *row = new QHBoxLayout;
        row->addWidget(options_[i]);
        if (i >= 3) {
            auto *b = new QToolButton(this);
            b->setText(QStringLiteral("输出EXCEL格式"));
            b->setToolTip(QStringLiteral("输出EXCEL格式"));
            b->setObjectName(i == 3 ? QStringLiteral("ToolButton1") : QStringLiteral("ToolButton2"));
            // The button has no action of its own; a click opens the menu at once.
            b->setPopupMode(QToolButton::InstantPopup);
            auto *menu = new QMenu(b);
            // Captured by value below, because the menu actions run long after this loop pass has
            // ended.
            const Catalogue which = i == 3 ? Catalogue::One : Catalogue::Two;
            menu->addAction(QStringLiteral("修改模版"), this, [this, which] { printing::openWrittenFile(catalogueTemplate(which)); });
            menu->addAction(QStringLiteral("模版制作说明"), this, [this, which] { printing::openWrittenFile(catalogueGuide(which)); });
            menu->addAction(QStringLiteral("调整图片大小"), this, [this] {
                TfrmPicAdj dlg(this);
                dlg.exec();
            });
            b->setMenu(menu);
            // Hidden until its option is chosen; chosen() shows it.
            b->hide();
            row->addWidget(b);
            (i == 3 ? excelButton1 : excelButton2) = b;
        }
        row->addStretch(1);
        v->addLayout(row);
        // On a switch this fires for the button going off as well as for the one coming on, so
        // chosen() reads the state of the buttons instead of relying on the signal's argument.
        connect(options_[i], &QRadioButton::toggled, this, &TfrmComPrnChoice::chosen);
    }

    auto *form = new QFormLayout;
    companyBox = new QComboBox(this);
    companyBox->setObjectName(QStringLiteral("companyBox"));
    // Without the data module the box stays empty and a catalogue gets an empty company id.
    if (dtmdlBusiness) {
        const Db &db = dtmdlBusiness->connection();
        if (auto q = db.exec(QStringLiteral("select company_id, name_c from company order by company_id")))
            while (q->next())
                companyBox->addItem(q->value(0).toString().trimmed() + QStringLiteral("  ") + q->value(1).toString(),
                                    q->value(0).toString().trimmed());
        // findData gives -1 when the proposed company is not in the list; the first company is
        // then preselected.
        const int proposed = companyBox->findData(proposedCompany(db, keys_));
        companyBox->setCurrentIndex(proposed >= 0 ? proposed : 0);
    }
    form->addRow(QStringLiteral("目录的公司"), companyBox);
    v->addLayout(form);

    progress = new ProgressPanel(this, QStringLiteral("Label1"), QStringLiteral("ProgressBar1"));
    // The step counts finished items, the text names the one in work: step 0 of 10 reads 1/10. The
    // cap keeps the last step, 10 of 10, from reading 11/10.
    progress->text = [](int done, int count) { return QStringLiteral("正在处理... %1/%2").arg(qMin(done + 1, count)).arg(count); };
    v->addWidget(progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(okButton);
    buttons->addWidget(close);
    v->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, [this] { run(); });
    // During a catalogue run the dialog has to stay alive, since the filling still uses its panel.
    // Clicking the panel's cancel button sets the flag that the next step() reports; a second
    // press, once the run has ended, closes the dialog.
    connect(close, &QPushButton::clicked, this, [this] {
        if (progress->running())
            progress->cancel->click();
        else
            reject();
    });
    // No option is checked yet, so this first call disables the company box.
    chosen();
}

void TfrmComPrnChoice::chosen()
{
    excelButton1->setVisible(options_[3]->isChecked());
    excelButton2->setVisible(options_[4]->isChecked());
    companyBox->setEnabled(options_[3]->isChecked() || options_[4]->isChecked());
}

// The selection is required for all five outputs, even for the list export, which writes the grid
// and does not use the keys. With no option checked the user is asked to choose one.
bool TfrmComPrnChoice::run()
{
    if (keys_.isEmpty()) {
        showMessage(this, kTitle, QStringLiteral("请选定要打印的记录."));
        return false;
    }
    if (options_[0]->isChecked())
        return preview(QStringLiteral("datasheet1.xml"), QStringLiteral("商品资料"));
    if (options_[1]->isChecked())
        return preview(QStringLiteral("comlabel.xml"), QStringLiteral("产品标签"));
    if (options_[2]->isChecked())
        return exportList();
    if (options_[3]->isChecked())
        return catalogue(1);
    if (options_[4]->isChecked())
        return catalogue(2);
    showMessage(this, kTitle, QStringLiteral("请选择要输出的内容。"));
    return false;
}

// Needs no dialog. The rows are read before the template is loaded, and the first failure ends the
// work, so *error belongs to the step that failed.
bool prepareDataSheets(const QStringList &keys, const ItemRights &rights, const QString &templateFile, report::PreparedReport *pages,
                       QString *error)
{
    const PrintFlags f = flagsOf(rights);
    const auto rows = PreparePrintCommodity(dtmdlBusiness->connection(), keys, f, error);
    report::ReportEngine engine;
    if (!rows || !engine.loadTemplate(lists::reportFolder() + QLatin1Char('/') + templateFile, error))
        return false;
    // The data set and variable names are the ones the templates refer to, so renaming one here
    // means changing the templates. The rows are declared before the engine and therefore outlive
    // it.
    engine.bind(QStringLiteral("adoComReport"), rows->commodities);
    engine.bind(QStringLiteral("adodtstHisComPrice"), rows->history);
    engine.setVariable(QStringLiteral("xs"), f.xiaoshou ? QStringLiteral("1") : QStringLiteral("0"));
    engine.setVariable(QStringLiteral("cg"), f.caigou ? QStringLiteral("1") : QStringLiteral("0"));
    engine.setVariable(QStringLiteral("aPrice"), rights.reportAPrice);
    return engine.prepare(pages, error);
}

bool TfrmComPrnChoice::preview(const QString &templateFile, const QString &title)
{
    QString error;
    report::PreparedReport pages;
    if (!prepareDataSheets(keys_, rights_, templateFile, &pages, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    if (previewHook())
        previewHook()(pages, title);
    else
        report::ReportPreview::showPreview(std::move(pages), report::ReportPreview::Mode::Full, title, this);
    return true;
}

bool TfrmComPrnChoice::exportList()
{
    if (!grid_) {
        showMessage(this, kTitle, QStringLiteral("没有可导出的商品列表。"));
        return false;
    }
    const QString path = printing::askSaveFile(this, QStringLiteral("商品列表导出EXCEL"), QStringLiteral("商品资料.xlsx"), printing::FileFormat::Excel);
    // An empty path means no file was chosen; that ends quietly, without a message.
    if (path.isEmpty())
        return false;
    QString error;
    const gridout::GridOutput g = gridout::fromView(grid_, QStringLiteral("商品资料"));
    if (!gridout::exportXlsx(g, path, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    printing::openWrittenFile(gridout::withXlsxExtension(path));
    return true;
}

// A value of 1 selects the first catalogue, any other value the second; the number also goes into
// the caption and the suggested file name.
bool TfrmComPrnChoice::catalogue(int which)
{
    const Catalogue c = which == 1 ? Catalogue::One : Catalogue::Two;
    const QString path = printing::askSaveFile(this, QStringLiteral("产品目录%1").arg(which), QStringLiteral("产品目录%1.xlsx").arg(which),
                                               printing::FileFormat::Excel);
    if (path.isEmpty())
        return false;
    // The extension is settled before filling, so the file written and the file opened at the end
    // have the same name.
    const QString target = printing::withExtension(path, printing::FileFormat::Excel);
    progress->start(QStringLiteral("正在处理..."), int(keys_.size()));
    const CatalogueResult r = fillCatalogue(dtmdlBusiness->connection(), c, keys_, flagsOf(rights_), companyBox->currentData().toString(),
                                            catalogueTemplate(c), target,
                                            excel::pictureBox(excel::excelIniPath(), catalogueSection(c)), progress);
    // Called before the outcome is looked at, so the panel is hidden and no longer counts as
    // running when a message appears, whether the run was cancelled, failed or succeeded.
    progress->finish();
    if (r.cancelled) {
        showMessage(this, kTitle, QStringLiteral("已取消，没有生成产品目录。"));
        return false;
    }
    if (!r.error.isEmpty()) {
        showMessage(this, kTitle, r.error);
        return false;
    }
    printing::openWrittenFile(target);
    return true;
}

// The dialog lives on the stack and exec() blocks until it closes, so the grid has to exist for
// that whole time.
void openComPrnChoice(QWidget *page, const QStringList &keys, const ItemRights &rights, QTableView *grid)
{
    TfrmComPrnChoice dlg(keys, rights, grid, page);
    dlg.exec();
}

} // namespace kv::catalogue

#include "moc_comprnchoice.cpp"
