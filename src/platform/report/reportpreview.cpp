/*
 * Shows a prepared report one page at a time and offers toolbar commands chosen by mode. Paging,
 * zooming, fitting and finding change page_, zoom_, fit_ or the last search hit and end in
 * render(), which draws the current page into a label and lets updateState() refresh the page line
 * and the enabled commands. fit_ is set before the zoom, because setZoom() and later resizes go by
 * it. Printing, saving and exporting work on report_ and show a failure in a message box.
 */
#include "platform/report/reportpreview.h"

#include "platform/report/reportexport.h"
#include "platform/report/reportrender.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::report {

namespace {
// Pixels per inch at 100%: lengths in mm are divided by 25.4 and multiplied by this, so 210 mm are
// about 794 pixels.
constexpr double kScreenDpi = 96.0;
}

ReportPreview::ReportPreview(Mode mode, QWidget *parent) : QWidget(parent), mode_(mode)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QToolBar(this);
    bar_->setAccessibleName(QStringLiteral("报表工具栏"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar_);

    // A click flips a checkable action before its handler runs; setZoom() then sets the mark from
    // the actual state, so clicking it at 100% does not clear it.
    QAction *z = addCommand(Command::ActualSize, QStringLiteral("100%大小"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] {
        fit_ = Fit::None;
        setZoom(1.0);
    });
    z->setCheckable(true);
    z->setChecked(true);
    addCommand(Command::FitPage, QStringLiteral("缩放到最合适窗口大小"), {}, [this] { fitPage(); });
    addCommand(Command::FitWidth, QStringLiteral("缩放到窗口大小"), {}, [this] { fitWidth(); });
    addCommand(Command::ZoomIn, QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { fit_ = Fit::None; setZoom(zoom_ * 1.25); });
    addCommand(Command::ZoomOut, QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { fit_ = Fit::None; setZoom(zoom_ / 1.25); });
    // Every variant pages through the whole report; the restricted one only lacks print, save
    // and export.
    bar_->addSeparator();
    addCommand(Command::FirstPage, QStringLiteral("第一页"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { setPage(0); });
    addCommand(Command::PreviousPage, QStringLiteral("前一页"), QKeySequence(Qt::Key_PageUp), [this] { setPage(page_ - 1); });
    addCommand(Command::NextPage, QStringLiteral("后一页"), QKeySequence(Qt::Key_PageDown), [this] { setPage(page_ + 1); });
    addCommand(Command::LastPage, QStringLiteral("最后一页"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { setPage(report_.pageCount() - 1); });
    if (mode_ == Mode::Full) {
        bar_->addSeparator();
        findEdit_ = new QLineEdit(this);
        findEdit_->setAccessibleName(QStringLiteral("查找内容"));
        findEdit_->setPlaceholderText(QStringLiteral("查找内容"));
        findEdit_->setMinimumWidth(120);
        findEdit_->setMaximumWidth(180);
        bar_->addWidget(findEdit_)->setText(QStringLiteral("查找内容"));
        connect(findEdit_, &QLineEdit::returnPressed, this, [this] { findNext(); });
        addCommand(Command::Find, QStringLiteral("查找"), QKeySequence::Find, [this] { findNext(); });
    }
    if (mode_ == Mode::Full || mode_ == Mode::Viewer) {
        bar_->addSeparator();
        addCommand(Command::Print, QStringLiteral("打印"), QKeySequence::Print, [this] { print(); });
    }
    if (mode_ == Mode::Full) {
        addCommand(Command::PageSetup, QStringLiteral("页面设置"), {}, [this] { pageSetup(); });
        addCommand(Command::Save, QStringLiteral("保存"), QKeySequence::Save, [this] { saveReport(); });
        addCommand(Command::Open, QStringLiteral("打开"), QKeySequence::Open, [this] { openReport(); });
        bar_->addSeparator();
        addCommand(Command::ExportPdf, QStringLiteral("导出PDF"), {}, [this] { exportAs(Command::ExportPdf); });
        addCommand(Command::ExportRtf, QStringLiteral("导出Word(RTF)"), {}, [this] { exportAs(Command::ExportRtf); });
        addCommand(Command::ExportHtml, QStringLiteral("导出HTML"), {}, [this] { exportAs(Command::ExportHtml); });
        addCommand(Command::ExportXlsx, QStringLiteral("导出Excel"), {}, [this] { exportAs(Command::ExportXlsx); });
        addCommand(Command::ExportJpeg, QStringLiteral("导出JPEG"), {}, [this] { exportAs(Command::ExportJpeg); });
    }
    if (mode_ == Mode::Viewer) {
        // Hidden until setArchiveFileName() gives a path, so saveArchive() is not offered without
        // a target.
        addCommand(Command::SaveArchive, QStringLiteral("保存修改"), {}, [this] { saveArchive(); })->setVisible(false);
    }
    // Closing goes to the top-level window, which for an embedded preview would be the host's, so
    // that mode has no such command.
    if (mode_ != Mode::Embedded) {
        bar_->addSeparator();
        addCommand(Command::Close, QStringLiteral("关闭"), QKeySequence(Qt::Key_Escape), [this] { window()->close(); });
    }

    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(QStringLiteral("报表页面"));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    pageLabel_ = new QLabel(scroll_);
    pageLabel_->setAccessibleName(QStringLiteral("报表页面内容"));
    scroll_->setWidget(pageLabel_);
    layout->addWidget(scroll_, 1);
    status_ = new QLabel(this);
    status_->setAccessibleName(QStringLiteral("页码"));
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);
    updateState();
}

ReportPreview::~ReportPreview() = default;

QAction *ReportPreview::addCommand(Command c, const QString &text, const QKeySequence &key, std::function<void()> run)
{
    QAction *a = bar_->addAction(text);
    actions_[c] = a;
    a->setToolTip(text);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a); // the keys work wherever the focus is in the preview (its pages), not only on the toolbar
    }
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return a;
}

QAction *ReportPreview::action(Command c) const
{
    const auto it = actions_.find(c);
    return it == actions_.end() ? nullptr : it->second;
}

void ReportPreview::setReport(PreparedReport report)
{
    report_ = std::move(report);
    page_ = 0;
    // The hit holds indexes into the old report's pages and items; render() would use them on the
    // new one if they stayed.
    hitPage_ = hitItem_ = -1;
    // A fit mode outlasts the change of report and is worked out again for the new paper size;
    // each branch renders once.
    if (fit_ == Fit::Page) fitPage();
    else if (fit_ == Fit::Width) fitWidth();
    else render();
}

bool ReportPreview::openFile(const QString &path, QString *error)
{
    // Loaded into a local report, so a file that fails leaves the one on display.
    PreparedReport r;
    if (!r.load(path, error))
        return false;
    setReport(std::move(r));
    return true;
}

void ReportPreview::setArchiveFileName(const QString &path)
{
    archiveFile_ = path;
    if (QAction *a = action(Command::SaveArchive))
        a->setVisible(!path.isEmpty());
}

void ReportPreview::setPage(int page)
{
    // The inner max keeps the upper bound at 0 for an empty report, where -1 would lie below the
    // lower bound and break std::clamp.
    page_ = std::clamp(page, 0, std::max(0, report_.pageCount() - 1));
    render();
}

void ReportPreview::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    // Compared loosely because steps of 1.25 up and down may not return to exactly 1. A fit that
    // happens to reach 100% leaves the mark off.
    if (QAction *a = action(Command::ActualSize))
        a->setChecked(fit_ == Fit::None && qFuzzyCompare(zoom_, 1.0));
    render();
}

double ReportPreview::pageWidthPx() const { return report_.paperMm.width() / 25.4 * kScreenDpi; }

void ReportPreview::fitPage()
{
    fit_ = Fit::Page;
    const QSize vp = scroll_->viewport()->size() - QSize(16, 16);
    const double h = report_.paperMm.height() / 25.4 * kScreenDpi;
    // The smaller ratio lets both sides fit. For 210 x 297 mm in a viewport of 1016 x 816: 1000 /
    // 794 = 1.26 and 800 / 1123 = 0.71, so the zoom is 0.71.
    setZoom(std::min(vp.width() / pageWidthPx(), vp.height() / h));
}

void ReportPreview::fitWidth()
{
    fit_ = Fit::Width;
    // The width of a vertical scroll bar is set aside even when none is showing, so that one
    // appearing does not cut into the page. A viewport of 1000 with a bar of 14 gives 970 / 794 =
    // 1.22.
    const int sb = scroll_->verticalScrollBar()->sizeHint().width();
    setZoom((scroll_->viewport()->width() - 16 - sb) / pageWidthPx());
}

void ReportPreview::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (fit_ == Fit::Page) fitPage();
    else if (fit_ == Fit::Width) fitWidth();
}

void ReportPreview::render()
{
    if (report_.pageCount() == 0) {
        pageLabel_->setPixmap(QPixmap());
        pageLabel_->setText(QStringLiteral("没有可显示的页"));
        pageLabel_->adjustSize();
        updateState();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Drawn in device pixels: zoom 1.25 on a screen of ratio 2 gives 96 x 1.25 x 2 = 240 dpi, and
    // the label shows the image at half that size, sharp instead of stretched.
    QImage img = renderPageImage(report_, page_, kScreenDpi * zoom_ * ratio);
    if (hitPage_ == page_ && hitItem_ >= 0) {
        QPainter p(&img);
        const double s = kScreenDpi * zoom_ * ratio / 25.4;
        const QRectF r = report_.pages[size_t(page_)].items[size_t(hitItem_)].rect;
        p.fillRect(QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s), QColor(255, 220, 0, 90));
        p.setPen(QPen(QColor(230, 120, 0), 2));
        p.drawRect(QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s));
    }
    // Set after the highlight is painted: with a ratio on the image, the painter would scale its
    // coordinates once more.
    img.setDevicePixelRatio(ratio);
    pageLabel_->setPixmap(QPixmap::fromImage(img));
    pageLabel_->adjustSize();
    updateState();
}

void ReportPreview::updateState()
{
    const int n = report_.pageCount();
    status_->setText(n ? QStringLiteral("第 %1 页 / 共 %2 页    %3%")
                             .arg(page_ + 1).arg(n).arg(qRound(zoom_ * 100))
                       : QStringLiteral("没有可显示的页"));
    // Commands absent from the mode are skipped. Disabling an action also stops its shortcut.
    auto enable = [this](Command c, bool on) {
        if (QAction *a = action(c))
            a->setEnabled(on);
    };
    enable(Command::FirstPage, page_ > 0);
    enable(Command::PreviousPage, page_ > 0);
    enable(Command::NextPage, page_ + 1 < n);
    enable(Command::LastPage, page_ + 1 < n);
    for (Command c : {Command::Print, Command::Save, Command::ExportPdf, Command::ExportRtf, Command::ExportHtml, Command::ExportXlsx,
                      Command::ExportJpeg, Command::Find})
        enable(c, n > 0);
}

// Goes on from the item after the last hit, wherever the user has paged since, or from the first
// item of the current page when there is no hit. Matches lie within one item; words split over two
// items are not found.
bool ReportPreview::find(const QString &text)
{
    if (text.isEmpty() || report_.pageCount() == 0)
        return false;
    const int pages = report_.pageCount();
    int p = hitPage_ >= 0 ? hitPage_ : page_;
    int from = hitPage_ >= 0 ? hitItem_ + 1 : 0;
    // One step more than there are pages, so the start page comes up twice. With 3 pages and a hit
    // on page 1 at item 4, it looks at page 1 from item 5, pages 2 and 0, then page 1 from item 0,
    // which finds a lone hit again.
    for (int step = 0; step <= pages; ++step, p = (p + 1) % pages, from = 0) {
        const auto &items = report_.pages[size_t(p)].items;
        for (int i = from; i < int(items.size()); ++i) {
            if (items[size_t(i)].plainText().contains(text, Qt::CaseInsensitive)) {
                hitPage_ = p;
                hitItem_ = i;
                page_ = p;
                render();
                return true;
            }
        }
    }
    // Forgetting the hit makes the next search start at the page on display, and the redraw
    // removes the highlight.
    hitPage_ = hitItem_ = -1;
    render();
    return false;
}

void ReportPreview::findNext()
{
    const QString text = findEdit_ ? findEdit_->text().trimmed() : QString();
    if (text.isEmpty()) {
        if (findEdit_)
            findEdit_->setFocus();
        return;
    }
    if (!find(text))
        QMessageBox::information(this, QStringLiteral("查找"), QStringLiteral("没有找到“%1”。").arg(text));
}

void ReportPreview::print()
{
    // Kept between calls, so choices made in the print or page setup dialog carry over to the next
    // one.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dlg(printer_.get(), this);
    dlg.setWindowTitle(QStringLiteral("打印"));
    dlg.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                   | QAbstractPrintDialog::PrintToFile);
    dlg.setMinMax(1, report_.pageCount());
    if (dlg.exec() != QDialog::Accepted)
        return;
    QString err;
    if (!printReport(report_, printer_.get(), &err, printerPageSet_))
        QMessageBox::warning(this, QStringLiteral("打印"), err);
}

void ReportPreview::pageSetup()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Until a page setup has been accepted, the dialog starts from the report's paper. Portrait
    // makes the size count as given: 297 x 210 mm stays wide without being turned. Once accepted,
    // the user's choice is no longer overwritten.
    if (!printerPageSet_) {
        printer_->setPageOrientation(QPageLayout::Portrait);
        printer_->setPageSize(QPageSize(report_.paperMm, QPageSize::Millimeter));
    }
    QPageSetupDialog dlg(printer_.get(), this);
    dlg.setWindowTitle(QStringLiteral("页面设置"));
    if (dlg.exec() == QDialog::Accepted)
        printerPageSet_ = true;
}

void ReportPreview::saveReport()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存报表"), report_.title + QStringLiteral(".rmp"),
                                                      QStringLiteral("报表文件 (*.rmp)"));
    if (path.isEmpty())
        return;
    QString err;
    if (!report_.save(path, &err))
        QMessageBox::warning(this, QStringLiteral("保存报表"), err);
}

void ReportPreview::openReport()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开报表"), {}, QStringLiteral("报表文件 (*.rmp)"));
    if (path.isEmpty())
        return;
    QString err;
    if (!openFile(path, &err))
        QMessageBox::warning(this, QStringLiteral("打开报表"), err);
}

void ReportPreview::saveArchive()
{
    QString err;
    if (report_.save(archiveFile_, &err))
        QMessageBox::information(this, QStringLiteral("保存修改"), QStringLiteral("已保存."));
    else
        QMessageBox::warning(this, QStringLiteral("保存修改"), err);
}

void ReportPreview::exportAs(Command kind)
{
    static const char *const filters[] = {"PDF文件 (*.pdf)", "WORD文档 (*.rtf)", "HTML文件 (*.html)",
                                          "Excel文件 (*.xlsx)", "JPEG图片 (*.jpg)"};
    static const char *const suffix[] = {".pdf", ".rtf", ".html", ".xlsx", ".jpg"};
    // ExportXlsx, fourth of the five, gives 3 and so ".xlsx"; both arrays must keep the order of
    // the enum.
    const int i = int(kind) - int(Command::ExportPdf); // the exports are declared in this order
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), report_.title + QString::fromLatin1(suffix[i]),
                                                      QString::fromUtf8(filters[i]));
    if (path.isEmpty())
        return;
    QString err;
    bool ok = false;
    switch (kind) {
    case Command::ExportPdf: ok = writePdf(report_, path, &err); break;
    case Command::ExportRtf: ok = exportRtf(report_, path, &err); break;
    case Command::ExportHtml: ok = exportHtml(report_, path, &err); break;
    case Command::ExportXlsx: ok = exportXlsx(report_, path, &err); break;
    // The JPEG export counts as done when its result is not empty and no error text was set.
    default: ok = !exportJpeg(report_, path, &err).isEmpty() && err.isEmpty(); break;
    }
    if (!ok)
        QMessageBox::warning(this, QStringLiteral("导出"), err);
}

// The window flag makes it a window of its own even with a parent. It deletes itself on closing,
// so the caller must not delete it or use the pointer after that.
ReportPreview *ReportPreview::showPreview(PreparedReport report, Mode mode, const QString &title, QWidget *parent)
{
    auto *w = new ReportPreview(mode, parent);
    w->setWindowFlag(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title.isEmpty() ? QStringLiteral("预览") : title);
    w->resize(1000, 800);
    w->setReport(std::move(report));
    w->show();
    return w;
}

bool ReportPreview::showViewer(const QString &path, const QString &archiveFileName, QWidget *parent, QString *error)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("报表浏览器"));
    auto *lay = new QVBoxLayout(&dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *view = new ReportPreview(Mode::Viewer, &dlg);
    lay->addWidget(view);
    // Loaded before the dialog is shown, so a bad file returns false with nothing having appeared.
    // After that exec() blocks until the viewer is closed, and true says that the file was opened,
    // not that anything was saved.
    if (!view->openFile(path, error))
        return false;
    view->setArchiveFileName(archiveFileName);
    dlg.setWindowState(Qt::WindowMaximized);
    dlg.exec();
    return true;
}

} // namespace kv::report

#include "moc_reportpreview.cpp"
