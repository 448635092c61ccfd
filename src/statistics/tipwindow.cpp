/*
 * Builds the reminder dialog and runs its reading, exporting and saving. The tab index doubles as
 * the page number throughout: it selects the page's spec, dataset, grid and stacked widget. The
 * constructor builds the tabs, and each later tab change goes through OpenTip, which checks rights
 * first and then queries the list with the settings held in settingsRow. Edits on the settings
 * page go into that same row, so they can shape the lists before anything is saved. Closing goes
 * through done(), which saves the row before the dialog may end.
 */
#include "statistics/tipwindow.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/rights.h"
#include "data/session.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/thumbnails.h"
#include "platform/gridoutput/gridoutput.h"
#include "statistics/tips.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

namespace {

QString title() { return QStringLiteral("今日提示"); }

// One set of hooks serves the whole process, created at first use. An empty member makes
// askFileName or openWorkbook fall back to the real file dialog or the desktop.
TipExportHooks &exportHooks()
{
    static TipExportHooks hooks;
    return hooks;
}

QString askFileName(QWidget *parent, const QString &suggested)
{
    if (exportHooks().fileName)
        return exportHooks().fileName(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出为EXCEL"), QDir::home().filePath(suggested),
                                        QStringLiteral("Excel 工作簿 (*.xlsx)"));
}

bool openWorkbook(const QString &path)
{
    if (exportHooks().open)
        return exportHooks().open(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The pages without rows to export say why.
QString noExportText(int page)
{
    return page == tips::FollowUp ? QStringLiteral("跟单提示页没有可导出为EXCEL的表格。")
                                  : QStringLiteral("提示设置页没有可导出为EXCEL的表格。");
}

} // namespace

void setTipExportHooks(TipExportHooks hooks) { exportHooks() = std::move(hooks); }

// A valid `db` wins, then the business module's connection if that module exists, else an invalid
// Db. With an invalid Db the window is still built, but its settings row is not opened.
TfrmTip::TfrmTip(QWidget *parent, const Db &db, const rules::RuleContext &ctx)
    : QDialog(parent), db_(db.isValid() ? db : (dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db())), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmTip"));
    setWindowTitle(title());
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    exportAction = bar->addAction(QStringLiteral("导出为EXCEL"));
    exportAction->setObjectName(QStringLiteral("ToolButton1"));
    closeAction = bar->addAction(QStringLiteral("关闭"));
    closeAction->setObjectName(QStringLiteral("ToolButton3"));
    lay->addWidget(bar);
    pages = new QTabWidget(this);
    lay->addWidget(pages, 1);
    buildPages();
    // Connected only after buildPages, because adding the first tab already emits currentChanged,
    // and OpenTip would then meet pages and arrays that are not filled yet. That is also why the
    // constructor ends with its own OpenTip call for the first page.
    connect(exportAction, &QAction::triggered, this, &TfrmTip::exportCurrentPage);
    // reject() ends in the overridden done(), so this button saves the settings just as Esc or the
    // window's close box does.
    connect(closeAction, &QAction::triggered, this, &QDialog::reject);
    connect(pages, &QTabWidget::currentChanged, this, [this] { OpenTip(); });
    resize(1000, 620);
    OpenTip();
}

void TfrmTip::buildPages()
{
    // Created before the pages because bindSettings and OpenTip read it. Without a valid
    // connection it stays closed with no message, and settingEdited then ignores changes.
    settingsRow = tips::newTipSettingsRow(db_, this);
    DbError err;
    if (db_.isValid() && !settingsRow->open(&err))
        showMessage(this, title(), err.message + QLatin1Char('\n') + err.cause);
    // Tabs are added in TipPage order and the settings last. Moving one would break the match
    // between tab index and page number that OpenTip and the export rely on.
    for (int page = 0; page < tips::TipSettingsPage; ++page)
        pages->addTab(buildGridPage(page), tips::tipPages()[size_t(page)].caption);
    pages->addTab(buildSettingsPage(), tips::tipPages()[tips::TipSettingsPage].caption);
    bindSettings();
}

QWidget *TfrmTip::buildGridPage(int page)
{
    const tips::TipPageSpec &spec = tips::tipPages()[size_t(page)];
    auto *room = new QStackedWidget(pages);
    Dataset *ds = tips::newTipDataset(db_, page, ctx_, this);
    QStringList fields;
    // The photo goes in front of the designed columns so that it is grid column 0, the column that
    // gets the thumbnail delegate below.
    if (page == tips::DueDelivery) {
        // The commodity's small photo, read as its rows are painted, not with the list.
        ds->addCalculatedField(QStringLiteral("smallphoto"), FieldType::Blob);
        ds->setFieldCaption(QStringLiteral("smallphoto"), QStringLiteral("图片"));
        fields << QStringLiteral("smallphoto");
    }
    for (const tips::TipColumn &c : spec.columns) {
        ds->setFieldCaption(c.field, c.caption);
        fields << c.field;
    }
    // The grid keeps its column widths in its own section of main.ini.
    auto *grid = new PageGrid(spec.layoutSection, ds, room);
    grid->setAccessibleCaption(spec.caption);
    grid->setColumns(fields);
    grid->keepLayoutInMainIni(spec.layoutSection);
    if (page == tips::DueDelivery) {
        thumbnails = new lists::ThumbnailDelegate(ds, QStringLiteral("gsitem"), grid->view());
        grid->view()->setItemDelegateForColumn(0, thumbnails);
        grid->view()->verticalHeader()->setDefaultSectionSize(lists::ThumbnailDelegate::ThumbHeight + 4);
    }
    auto *refused = new QLabel(permitRefusedText(), room);
    refused->setAlignment(Qt::AlignCenter);
    // The order matters: OpenTip shows index 0 for the grid and index 1 for the refusal text.
    room->addWidget(grid);
    room->addWidget(refused);
    // These arrays have five places, 0 to 4, so the settings page, number 5, must not index them.
    grids[size_t(page)] = grid;
    lists[size_t(page)] = ds;
    gridRoom[size_t(page)] = room;
    if (page == tips::FollowUp) {
        stopReminderAction = new QAction(QStringLiteral("不再提醒"), grid->view());
        grid->view()->addAction(stopReminderAction);
        grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(stopReminderAction, &QAction::triggered, this, [this] { stopCurrentReminder(); });
    }
    return room;
}

QWidget *TfrmTip::buildSettingsPage()
{
    auto *page = new QWidget(pages);
    auto *outer = new QVBoxLayout(page);
    settingsPanel = new QWidget(page);
    auto *form = new QVBoxLayout(settingsPanel);
    // `box` is a reference to the member pointer, so each call fills httipBox, chtipBox or
    // shtipBox as well as laying out its row.
    const auto dayRow = [&](const QString &before, const QString &after, QSpinBox *&box, const char *name) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(before, settingsPanel);
        box = new QSpinBox(settingsPanel);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, 3650);
        box->setAccessibleName(before + QStringLiteral("…") + after);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
        row->addWidget(new QLabel(after, settingsPanel));
        row->addStretch(1);
        form->addLayout(row);
    };
    const auto check = [&](const QString &caption, const char *name) {
        auto *box = new QCheckBox(caption, settingsPanel);
        box->setObjectName(QString::fromLatin1(name));
        form->addWidget(box);
        return box;
    };
    dayRow(QStringLiteral("提示出口合同交货日期前"), QStringLiteral("天的商品"), httipBox, "httip");
    finishBox = check(QStringLiteral("不显示已完成交货的商品"), "finish");
    dayRow(QStringLiteral("提示出运商品装船日期前"), QStringLiteral("天的商品"), chtipBox, "chtip");
    sptipBox = check(QStringLiteral("显示装船日期为空的数据"), "sptip");
    dayRow(QStringLiteral("提示应收汇日期前"), QStringLiteral("天的外销发票"), shtipBox, "shtip");
    startupBox = check(QStringLiteral("《Korvalis》启动时自动显示今日提示"), "CheckBox1");
    form->addStretch(1);
    settingsRefused = new QLabel(permitRefusedText(), page);
    settingsRefused->setAlignment(Qt::AlignCenter);
    outer->addWidget(settingsPanel);
    outer->addWidget(settingsRefused);
    return page;
}

// Fills the boxes from the settings row and only then connects them, so loading a value does not
// count as an edit. A number outside 0 to 3650 is shown clamped, but the row keeps its own value
// until the user changes the box: 4000 would show as 3650 and not be written back.
void TfrmTip::bindSettings()
{
    loadingSettings_ = true;
    const tips::TipSettings st = tips::tipSettings(*settingsRow);
    httipBox->setValue(st.httip);
    chtipBox->setValue(st.chtip);
    shtipBox->setValue(st.shtip);
    finishBox->setChecked(st.finish);
    sptipBox->setChecked(st.sptip);
    startupBox->setChecked(tips::tipAtStartup());
    loadingSettings_ = false;
    const std::pair<QSpinBox *, const char *> days[] = {{httipBox, "httip"}, {chtipBox, "chtip"}, {shtipBox, "shtip"}};
    // The field name is copied into each lambda, since the loop's own variables are gone by the
    // time the signal fires.
    for (const auto &[box, field] : days)
        connect(box, &QSpinBox::valueChanged, this, [this, f = QString::fromLatin1(field)](int v) { settingEdited(f, v); });
    const std::pair<QCheckBox *, const char *> flags[] = {{finishBox, "finish"}, {sptipBox, "sptip"}};
    for (const auto &[box, field] : flags)
        connect(box, &QCheckBox::toggled, this, [this, f = QString::fromLatin1(field)](bool on) { settingEdited(f, on); });
    // The start-up choice is the user's own and is written at once.
    connect(startupBox, &QCheckBox::toggled, this, [](bool on) { tips::setTipAtStartup(on); });
}

void TfrmTip::settingEdited(const QString &field, const QVariant &value)
{
    // With no open row there is nowhere to keep the change, so it is dropped without a message.
    if (loadingSettings_ || !settingsRow->isOpen() || settingsRow->isEmpty())
        return;
    // edit() is called only from Browse. Further changes while the row is being edited join the
    // same edit.
    if (settingsRow->state() == DsState::Browse)
        settingsRow->edit();
    settingsRow->setValue(field, value);
}

// Returns the rights even when they are refused and leaves hiding the page to OpenTip. The message
// appears only if the session asks for it, while the refusal text in the page is shown either way.
ItemRights TfrmTip::pageRights(int page)
{
    // The reminder item's own rights: the page open in the main window keeps its own.
    ItemRights rights = permitFor(db_, tips::tipPages()[size_t(page)].item);
    if (!rights.granted && session().ShowPermitMessage)
        showMessage(this, title(), permitRefusedText());
    return rights;
}

void TfrmTip::OpenTip()
{
    const int page = pages->currentIndex();
    // Only pages 0 to 3 can be exported. A refused page turns the action off again further down.
    exportAction->setEnabled(page < tips::FollowUp);
    exportAction->setToolTip(page < tips::FollowUp ? QStringLiteral("把本页的全部行导出为EXCEL文件") : noExportText(page));
    if (page == tips::TipSettingsPage) {
        const bool on = pageRights(page).granted;
        settingsPanel->setVisible(on);
        settingsRefused->setVisible(!on);
        return;
    }
    if (page < 0 || page >= tips::TipSettingsPage)
        return;
    const ItemRights rights = pageRights(page);
    // A refused page returns before any query is set, so no rows are read for it.
    if (!rights.granted) {
        gridRoom[size_t(page)]->setCurrentIndex(1);
        exportAction->setEnabled(false);
        exportAction->setToolTip(permitRefusedText());
        return;
    }
    gridRoom[size_t(page)]->setCurrentIndex(0);
    // Taken from the window's row, not from a new readTipSettings, so that a changed number of
    // days applies to the caption and the query when the user switches back to a list.
    const tips::TipSettings st = tips::tipSettings(*settingsRow);
    pages->setTabText(page, tips::tipCaption(page, st));
    Dataset *ds = lists[size_t(page)];
    PageGrid *grid = grids[size_t(page)];
    // The query is rebuilt on each reading, because the settings, the granted scope and the date
    // from ctx_ may all have changed since the last one.
    ds->setQuery(tips::tipQuery(page, st, rights.viewScope, ctx_.currentDate()));
    ds->setOpenRows(grid->rowsOnScreen());
    DbError err;
    if (!ds->open(&err))
        showMessage(this, title(), err.message + QLatin1Char('\n') + err.cause);
    if (page == tips::DueDelivery)
        thumbnails->clear();
    const QStringList hidden = tips::hiddenTipColumns(page, st);
    // Each designed column is set both ways, so one hidden by earlier settings comes back when the
    // settings change. The photo is not among the designed columns and is left alone.
    for (const tips::TipColumn &c : tips::tipPages()[size_t(page)].columns)
        grid->setColumnVisible(c.field, !hidden.contains(c.field));
}

// Returns false without a message when the list is closed or has no rows; a failed save does show
// one. On success the list is read again, so it no longer relies on rows from before the change.
bool TfrmTip::stopCurrentReminder()
{
    Dataset *ds = lists[tips::FollowUp];
    if (!ds->isOpen() || ds->isEmpty())
        return false;
    DbError err;
    if (!tips::stopReminder(db_, ds->value(QStringLiteral("id")), &err)) {
        showMessage(this, title(), QStringLiteral("不再提醒未能保存：") + err.message + (err.cause.isEmpty() ? QString() : QLatin1Char('\n') + err.cause));
        return false;
    }
    OpenTip();
    return true;
}

void TfrmTip::exportCurrentPage()
{
    const int page = pages->currentIndex();
    // Checked here too, although OpenTip disables the action on these pages, because this method
    // is public and can be called directly.
    if (page < 0 || page >= tips::FollowUp) {
        showMessage(this, title(), noExportText(page));
        return;
    }
    // The list is closed when the page was refused or its query failed, and OpenTip has dealt with
    // that already.
    if (!lists[size_t(page)]->isOpen())
        return;
    // The tab text, not the designed caption, so the suggested file name and the sheet caption
    // carry the number of days that OpenTip put there.
    const QString caption = pages->tabText(page);
    QString path = askFileName(this, gridout::withXlsxExtension(caption));
    // Tested before the extension is added, since a cancelled dialog is recognised only by its
    // empty path.
    if (path.isEmpty())
        return;
    path = gridout::withXlsxExtension(path);
    QString error;
    if (!gridout::exportXlsx(gridout::fromView(grids[size_t(page)]->view(), caption), path, &error)) {
        showMessage(this, QStringLiteral("导出为EXCEL"), error);
        return;
    }
    // The workbook is already written at this point; a failure to open it is reported and the file
    // stays.
    if (!openWorkbook(path))
        showMessage(this, QStringLiteral("导出为EXCEL"), QStringLiteral("Excel 出错"));
}

// Returning without calling QDialog::done keeps exec() running, and TipPending is left as it was.
// The flag is cleared only after the save succeeded or when there was no open row to save.
void TfrmTip::done(int r)
{
    DbError err;
    if (settingsRow->isOpen() && !tips::saveTipSettings(*settingsRow, &err)) {
        showMessage(this, title(), QStringLiteral("提示设置未能保存：") + err.message + (err.cause.isEmpty() ? QString() : QLatin1Char('\n') + err.cause));
        return; // the window stays open with the edits
    }
    session().TipPending = false;
    QDialog::done(r);
}

static std::function<void(QWidget *, int)> &tipOpener()
{
    static std::function<void(QWidget *, int)> opener;
    return opener;
}

void setTipOpener(std::function<void(QWidget *, int)> opener) { tipOpener() = std::move(opener); }

// Searches all six pages, the settings included, and returns the first whose item matches exactly.
int tipPageOfItem(const QString &caption)
{
    for (int page = 0; page < tips::TipPageCount; ++page)
        if (tips::tipPages()[size_t(page)].item == caption)
            return page;
    return -1;
}

void openTodayTips(QWidget *owner, const QString &item)
{
    // An empty or unknown item gives -1, which becomes page 0.
    const int page = std::max(0, tipPageOfItem(item));
    if (tipOpener()) {
        tipOpener()(owner, page);
        return;
    }
    TfrmTip tip(owner);
    // Moving to another page emits currentChanged and so reads it. For page 0 the index does not
    // change, and the constructor's reading is the one shown.
    tip.pages->setCurrentIndex(page);
    tip.exec();
}

} // namespace kv

#include "moc_tipwindow.cpp"
