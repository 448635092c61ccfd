/*
 * Runs the commodity page: a category tree that filters the grid, and a context menu of commands
 * over the selected rows. A tree click hands level and text to setCategory(), and the title
 * follows the node. A selection command collects the bianhao keys, lets refused() check it, asks
 * for a folder or file where it needs one, does the work and reports the outcome; the longer ones
 * share one progress panel. registerCommodityPage() makes the page, its tool bar commands and the
 * main menu's price command available.
 */
#include "masterdata/catalogue/commoditypage.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/progresssink.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/commands.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/pagebase.h"
#include "masterdata/catalogue/calcomprice.h"
#include "masterdata/catalogue/cataloguetree.h"
#include "masterdata/catalogue/comprnchoice.h"
#include "masterdata/catalogue/progresspanel.h"
#include "masterdata/catalogue/selectionwork.h"
#include "platform/report/reportengine.h"
#include "printing/emailchoice.h"
#include "printing/reportoutput.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::catalogue {

namespace {

const QString kTitle = QStringLiteral("操作提示");

// The replaceable chooser sits in a function-local static, built on first use and shared by all
// pages. It stays empty until setFolderChooser() assigns through the returned reference. The two
// accessors below work the same way.
std::function<QString(QWidget *, const QString &)> &folderChooser()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}
std::function<QString(QWidget *, const QString &, const QString &)> &saveFileChooser()
{
    static std::function<QString(QWidget *, const QString &, const QString &)> f;
    return f;
}
std::function<void(const QString &)> &fileOpener()
{
    static std::function<void(const QString &)> f;
    return f;
}

// An empty result means that no folder was chosen, and the caller stops on it.
QString chooseFolder(QWidget *parent, const QString &caption)
{
    if (folderChooser())
        return folderChooser()(parent, caption);
    return QFileDialog::getExistingDirectory(parent, caption, QDir::homePath());
}

// The real dialog starts from the suggested name in the home directory, while an installed chooser
// gets the bare name.
QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested)
{
    if (saveFileChooser())
        return saveFileChooser()(parent, caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, QDir::home().filePath(suggested), QStringLiteral("Excel (*.xlsx)"));
}

void openFile(const QString &file)
{
    if (fileOpener())
        fileOpener()(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// The closing message of a selection command: its text, what was skipped, what failed.
QString closingMessage(const QString &done, const WorkResult &r)
{
    // Cancelling outranks an error, and an error outranks the normal text. A run cancelled after 3
    // commodities gives "已取消。取消前已完成 3 个商品。"; with none done only the first sentence appears.
    if (r.cancelled)
        return QStringLiteral("已取消。") + (r.done ? QStringLiteral("取消前已完成 %1 个商品。").arg(r.done) : QString());
    if (!r.error.isEmpty())
        return r.error;
    // Single failures don't replace the success text: they are counted and listed below it, one
    // per line.
    QString text = done;
    if (!r.failed.isEmpty())
        text += QStringLiteral("\n以下 %1 个商品没有完成：\n").arg(r.failed.size()) + r.failed.join(QLatin1Char('\n'));
    return text;
}

} // namespace

CommodityPage::CommodityPage(QWidget *parent) : GenericListPage(QStringLiteral("商品资料"), parent)
{
    auto *side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(side);
    tree_->setObjectName(QStringLiteral("TreeView2"));
    tree_->setHeaderHidden(true);
    tree_->setAccessibleName(QStringLiteral("商品类别"));
    tree_->setMinimumWidth(140);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *refresh = new QAction(QStringLiteral("刷新目录"), tree_);
    refresh->setObjectName(QStringLiteral("refreshTree"));
    connect(refresh, &QAction::triggered, this, &CommodityPage::MakeCommodityTree);
    tree_->addAction(refresh);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });
    // This serves keyboard movement through the tree. The focus test keeps changes made while the
    // tree has no focus from filtering the grid, and item is null when nothing is current, for
    // example after a clear.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && tree_->hasFocus())
            treeClicked(item);
    });
    sideLayout->addWidget(tree_);
    setSidePanel(side);

    progress_ = new ProgressPanel(this, QStringLiteral("Label2"), QStringLiteral("ProgressBar1"));
    progress_->setObjectName(QStringLiteral("Panel7"));
    layout()->addWidget(progress_);
    installMenu();
    setTabOrder(tree_, grid() ? grid()->view() : nullptr);
}

void CommodityPage::installMenu()
{
    menu_ = new QMenu(this);
    menu_->setToolTipsVisible(true);
    // Adds one entry and files it in actions_ under its caption. The caption is therefore also the
    // lookup key used elsewhere in this class, so changing one means changing each lookup of it.
    auto add = [this](const QString &caption, const char *name, void (CommodityPage::*slot)()) {
        QAction *a = menu_->addAction(caption);
        a->setObjectName(QLatin1String(name));
        // Entries passed with nullptr get a lambda connected after the call, because their action
        // is not a member slot.
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        actions_.insert(caption, a);
        return a;
    };
    add(QStringLiteral("全部选定"), "N40", nullptr);
    connect(actions_.value(QStringLiteral("全部选定")), &QAction::triggered, this, [this] {
        if (PageGrid *g = grid())
            g->selectAll();
    });
    add(QStringLiteral("打印所选商品"), "N43", &CommodityPage::printSelected);
    add(QStringLiteral("显示图片"), "N39", nullptr);
    connect(actions_.value(QStringLiteral("显示图片")), &QAction::triggered, this,
            [this] { kv::runCommand(cmd::PagePicture, {window(), 1, QStringLiteral("商品资料")}); });
    add(QStringLiteral("生成小图片"), "N47", &CommodityPage::makeThumbnails);
    add(QStringLiteral("保存图片"), "N42", &CommodityPage::SaveComPicture);
    add(QStringLiteral("导出所选商品"), "N49", &CommodityPage::exportSelected);
    add(QStringLiteral("更新选定产品价格"), "N48", &CommodityPage::updateSelectedPrices);
    add(QStringLiteral("调整图片大小"), "N55", &CommodityPage::fitPictures);
    add(QStringLiteral("导出为文本文件"), "N61", &CommodityPage::exportText)
        ->setToolTip(QStringLiteral("将条形码，公司货号，价格，产品名称到处为txt文件，供数据采集器使用"));
    add(QStringLiteral("打印选项"), "N62", &CommodityPage::printOptions);
    // The right is read each time the menu opens, so the entry follows its current state.
    // refused() checks it again when the command runs.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        actions_.value(QStringLiteral("更新选定产品价格"))->setEnabled(hasRight(Right::updateprice));
    });
    // Both grids show the page's menu in place of the grid's own.
    for (PageGrid *g : variantGrids()) {
        // actions() returns a copy of the list, so removing entries while looping over it is
        // sound.
        QTableView *view = g->view();
        for (QAction *a : view->actions())
            view->removeAction(a);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in viewport coordinates, as for any Qt scroll area, so it is mapped
        // through the viewport; mapping through the view would shift the menu by the size of the
        // headers.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            menu_->popup(view->viewport()->mapToGlobal(pos));
        });
    }
}

// The base class handles ctx first, because the tree build takes scope and period from context()
// and not from a parameter.
void CommodityPage::load(const PageContext &ctx)
{
    GenericListPage::load(ctx);
    MakeCommodityTree();
}

// With a node "A" chosen the title is "商品资料处理---A". nodeText_ outlives a rebuild of the tree, so
// the title keeps the last choice.
QString CommodityPage::pageTitle() const
{
    if (nodeText_.isEmpty())
        return GenericListPage::pageTitle();
    return QStringLiteral("商品资料处理---") + nodeText_;
}

void CommodityPage::MakeCommodityTree()
{
    // clear() deletes the items, so the pointer to the shown one must be dropped first. It also
    // makes the next click on a node of the same name count as new.
    shownNode_ = nullptr;
    tree_->clear();
    if (!dtmdlBusiness)
        return;
    TreeInput in;
    in.scopeLevel = context().rights.viewScope;
    in.periodOn = context().periodOn;
    in.periodStart = context().periodStart;
    in.periodEnd = context().periodEnd;
    DbError err;
    // The qualifier is needed: inside the class the plain name finds the member slot, which hides
    // the free function.
    const auto root = catalogue::MakeCommodityTree(dtmdlBusiness->connection(), in, &err);
    if (!root) {
        showMessage(this, kTitle, QStringLiteral("不能读取商品类别：") + err.message);
        return;
    }
    std::function<void(QTreeWidgetItem *, const CategoryNode &)> add = [&](QTreeWidgetItem *parent, const CategoryNode &node) {
        for (const CategoryNode &c : node.children) {
            auto *item = new QTreeWidgetItem(parent, {c.text});
            // The level is stored beside the text because the text alone doesn't say which
            // category column to filter; treeClicked() reads it back.
            item->setData(0, Qt::UserRole, c.level);
            add(item, c);
        }
    };
    auto *top = new QTreeWidgetItem(tree_, {root->text});
    top->setData(0, Qt::UserRole, 0);
    add(top, *root);
    top->setExpanded(true);
    // The picture command waits for a row to show again (the page enables it after a load).
    if (QAction *a = actions_.value(QStringLiteral("显示图片")))
        a->setEnabled(dataset() && dataset()->isOpen() && !dataset()->isEmpty());
}

void CommodityPage::treeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int level = item->data(0, Qt::UserRole).toInt();
    // A mouse click can arrive twice, first as a change of the current item and then as
    // itemClicked. The second finds the same item and text and ends here, so the filter is not
    // applied again.
    if (item == shownNode_ && nodeText_ == item->text(0))
        return; // the click that follows the node made current
    shownNode_ = item;
    nodeText_ = item->text(0);
    // The root passes an empty category, which stands for no restriction, yet nodeText_ keeps its
    // caption, so the title then ends in "所有商品".
    setCategory(level, level == 0 ? QString() : nodeText_);
    emit titleChanged(pageTitle());
    if (QAction *a = actions_.value(QStringLiteral("显示图片")))
        a->setEnabled(dataset() && dataset()->isOpen() && !dataset()->isEmpty());
}

// Returns the keys in the order the rows were selected, not in grid order, and the printed and
// exported output receives them in that order. Without a grid or an open dataset the list is
// empty, which the commands treat like no selection.
QStringList CommodityPage::selectedKeys() const
{
    QStringList keys;
    PageGrid *g = grid();
    Dataset *ds = dataset();
    if (!g || !ds || !ds->isOpen())
        return keys;
    const int key = ds->fieldIndex(QStringLiteral("bianhao"));
    for (const int row : g->selectionOrder())
        keys << ds->valueAt(row, key).toString();
    return keys;
}

// Shows the reason itself, so a caller only has to return on true. Commands call it before asking
// for a file or folder, so nobody picks a target for work that won't run.
bool CommodityPage::refused(PageCommand command, const QStringList &keys)
{
    if (auto r = selectionRefusal(command, !keys.isEmpty(), rights().exportRight, hasRight(Right::updateprice))) {
        showMessage(this, kTitle, *r);
        return true;
    }
    return false;
}

namespace {
// Runs one selection command in the page's progress panel.
template <typename Work>
WorkResult inPanel(ProgressPanel *panel, PageCommand command, int count, Work work)
{
    // The text function is set before start(), so that the panel has this command's wording from
    // its first display. It captures the command by value because it stays in the panel after this
    // function returns.
    panel->text = [command](int done, int n) { return progressText(command, done, n); };
    panel->start(QString(), count);
    WorkResult r = work(static_cast<ProgressSink *>(panel));
    // The panel is finished before the result goes back, so the caller's message box comes after
    // the progress display has ended.
    panel->finish();
    return r;
}
// Combines the page's price right with the person's two display rights, so that the spreadsheet
// and the collector file follow one rule.
ShownPrices shownPrices(const ItemRights &rights)
{
    return ShownPrices::of(rights.price, hasRight(Right::caigou), hasRight(Right::xiaoshou));
}
} // namespace

void CommodityPage::SaveComPicture()
{
    const QStringList keys = selectedKeys();
    if (refused(PageCommand::SavePictures, keys))
        return;
    const QString folder = chooseFolder(this, savePicturesFolderQuestion());
    if (folder.isEmpty())
        return;
    const WorkResult r = inPanel(progress_, PageCommand::SavePictures, int(keys.size()), [&](ProgressSink *p) {
        return saveCommodityPictures(dtmdlBusiness->connection(), keys, folder, p);
    });
    showMessage(this, kTitle, closingMessage(closingText(PageCommand::SavePictures), r));
}

void CommodityPage::exportSelected()
{
    const QStringList keys = selectedKeys();
    if (refused(PageCommand::ExportSelected, keys))
        return;
    const QString target = chooseSaveFile(this, QStringLiteral("导出所选商品"), QStringLiteral("商品资料.xlsx"));
    if (target.isEmpty())
        return;
    const QString templ = QDir(installFolder()).filePath(QStringLiteral("xls/商品资料.xlsx"));
    const WorkResult r = inPanel(progress_, PageCommand::ExportSelected, int(keys.size()), [&](ProgressSink *p) {
        return exportSelectedCommodities(dtmdlBusiness->connection(), keys, shownPrices(rights()), templ, target, p);
    });
    showMessage(this, kTitle, closingMessage(closingText(PageCommand::ExportSelected), r));
    // Failures of single commodities don't prevent opening, since they are in r.failed and not in
    // r.error. Only a cancelled run or an overall error leaves the target unopened.
    if (!r.cancelled && r.error.isEmpty())
        openFile(target);
}

// Works in two stages: writeCollectorFile() writes the text file and returns its path through
// file, then runCollector() passes that file to the converter. The second stage starts only if the
// first was neither cancelled nor in error.
void CommodityPage::exportText()
{
    const QStringList keys = selectedKeys();
    if (refused(PageCommand::ExportText, keys))
        return;
    const CollectorSettings settings = CollectorSettings::load();
    QString file;
    const WorkResult r = inPanel(progress_, PageCommand::ExportText, int(keys.size()), [&](ProgressSink *p) {
        return writeCollectorFile(dtmdlBusiness->connection(), keys, shownPrices(rights()), settings.folder, &file, p);
    });
    if (r.cancelled || !r.error.isEmpty()) {
        showMessage(this, kTitle, closingMessage(QString(), r));
        return;
    }
    // inPanel() has already finished the panel and left the export wording in it, so the text is
    // replaced before the same panel serves the converter run.
    progress_->text = [](int, int) { return QStringLiteral("正在运行数据采集器的转换命令..."); };
    const CollectorRun run = runCollector(settings, file, progress_);
    progress_->finish();
    QString text = closingText(PageCommand::ExportText) + QStringLiteral("文件已写入：") + QDir::toNativeSeparators(file) + QLatin1Char('\n')
                   + run.message;
    // The result is rebuilt as not cancelled and without error, so closingMessage() keeps the
    // composed text and still appends the commodities that failed in the first stage.
    showMessage(this, kTitle, closingMessage(text, {r.done, r.skipped, r.failed, false, {}}));
}

void CommodityPage::fitPictures()
{
    const QStringList keys = selectedKeys();
    if (refused(PageCommand::FitPictures, keys))
        return;
    const QSize box = fitBox(session().PictureWidth, session().PictureHeight);
    const WorkResult r = inPanel(progress_, PageCommand::FitPictures, int(keys.size()), [&](ProgressSink *p) {
        return fitCommodityPictures(dtmdlBusiness->connection(), keys, box, p);
    });
    // Reloads whatever the outcome, because a cancelled run may already have completed some
    // commodities. It comes before the message, so the grid is current while the message is read.
    reload();
    showMessage(this, kTitle, closingMessage(closingText(PageCommand::FitPictures), r));
}

void CommodityPage::makeThumbnails()
{
    const QStringList keys = selectedKeys();
    if (refused(PageCommand::Thumbnails, keys))
        return;
    const WorkResult r = inPanel(progress_, PageCommand::Thumbnails, int(keys.size()), [&](ProgressSink *p) {
        // Qualified because the member of the same name would otherwise be found, and it takes no
        // arguments.
        return catalogue::makeThumbnails(dtmdlBusiness->connection(), keys, p);
    });
    reload();
    showMessage(this, kTitle, closingMessage(closingText(PageCommand::Thumbnails), r));
}

void CommodityPage::updateSelectedPrices()
{
    const QStringList keys = selectedKeys();
    if (refused(PageCommand::UpdatePrices, keys))
        return;
    TfrmCalComPrice1 dlg(dtmdlBusiness->connection(), rights(), keys, this);
    // Only an accepted dialog leads to a reload; closing it otherwise leaves the grid and its
    // selection alone.
    if (dlg.exec() == QDialog::Accepted)
        reload();
}

void CommodityPage::printSelected()
{
    const QStringList keys = selectedKeys();
    if (refused(PageCommand::Print, keys))
        return;
    openComPrnChoice(this, keys, rights(), grid() ? grid()->view() : nullptr);
}

// Opens the same dialog as printSelected() but asks refused() under its own command, so
// selectionRefusal() can apply different conditions to the two.
void CommodityPage::printOptions()
{
    if (refused(PageCommand::PrintOptions, selectedKeys()))
        return;
    openComPrnChoice(this, selectedKeys(), rights(), grid() ? grid()->view() : nullptr);
}

void CommodityPage::setFolderChooser(std::function<QString(QWidget *, const QString &)> chooser) { folderChooser() = std::move(chooser); }
void CommodityPage::setSaveFileChooser(std::function<QString(QWidget *, const QString &, const QString &)> chooser)
{
    saveFileChooser() = std::move(chooser);
}
void CommodityPage::setFileOpener(std::function<void(const QString &)> opener) { fileOpener() = std::move(opener); }

void registerCommodityPage()
{
    registerPage(QStringLiteral("商品资料"), [](QWidget *parent) { return new CommodityPage(parent); });
    // "打印" of the page tool bar.
    registerPageCommand(QStringLiteral("打印"), 1, [](ListPage *page) {
        // The cast gives null for any other kind of page, and the command then does nothing.
        if (auto *p = qobject_cast<CommodityPage *>(page))
            p->printSelected();
    });
    // "邮件", "WORD" and "PDF" of the page tool bar: the data sheets of the selection.
    for (const char *command : {"邮件", "WORD", "PDF"}) {
        const QString name = QString::fromUtf8(command);
        // name is captured by value because the handler runs long after the loop variable has
        // gone.
        registerPageCommand(name, 1, [name](ListPage *page) {
            auto *p = qobject_cast<CommodityPage *>(page);
            if (!p)
                return;
            const QStringList keys = p->selectedKeys();
            const bool mail = name == QStringLiteral("邮件");
            // The missing selection is reported before the missing right. Mail and file output
            // depend on the same export right and differ only in the wording.
            if (keys.isEmpty() || !p->rights().exportRight) {
                showMessage(p, kTitle, keys.isEmpty() ? QStringLiteral("请先选定商品")
                                                      : mail ? QStringLiteral("您没有发送邮件的权限.") : QStringLiteral("您没有导出资料的权限."));
                return;
            }
            report::PreparedReport pages;
            QString error;
            // The sheets are prepared before any dialog opens, so a failure shows its message
            // without first asking for an address or a file name.
            if (!prepareDataSheets(keys, p->rights(), QStringLiteral("datasheet1.xml"), &pages, &error)) {
                showMessage(p, kTitle, error);
                return;
            }
            if (mail) {
                // The dialog is shown without blocking, so it must outlive this handler: it lives
                // on the heap, deletes itself on closing and takes over the prepared pages. pages
                // must not be used after the move, hence the return below.
                auto *dlg = new TfrmEmailChoice(std::move(pages), QString(), QStringLiteral("DATASHEET"), QStringLiteral("商品资料"), p);
                dlg->setAttribute(Qt::WA_DeleteOnClose);
                dlg->show();
                return;
            }
            const printing::FileFormat format = name == QStringLiteral("WORD") ? printing::FileFormat::Word : printing::FileFormat::Pdf;
            const QString path = printing::askSaveFile(p, name, QStringLiteral("商品资料"), format);
            if (path.isEmpty())
                return;
            // The name with its extension is used both for writing and for the closing step, so
            // both refer to the same file.
            const QString file = printing::withExtension(path, format);
            bool written = false;
            const bool ok = printing::writeReport(pages, format, file, &error, &written);
            printing::finishFileOutput(p, kTitle, format, file, ok, written, error);
        });
    }
    // The main menu's "调整商品出口价格".
    registerCommand(cmd::ExportPrices, [](const CommandContext &c) {
        if (!dtmdlBusiness)
            return;
        if (!hasRight(Right::updateprice)) {
            showMessage(c.parent, kTitle, QStringLiteral("您没有更新商品价格的权限."));
            return;
        }
        const Db &db = dtmdlBusiness->connection();
        // This command can run without a commodity page, so the rights come from permitFor() under
        // the page's name instead of from an open page.
        TfrmCalComPrice dlg(db, permitFor(db, QStringLiteral("商品资料")), c.parent);
        dlg.exec();
    });
}

} // namespace kv::catalogue

#include "moc_commoditypage.cpp"
