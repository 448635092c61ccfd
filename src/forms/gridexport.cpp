#include "forms/gridexport.h"

#include "forms/progress.h"
#include "platform/gridoutput/gridoutput.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTableView>
#include <algorithm>

#include <memory>

namespace kv {

namespace {

// The shared progress window (or one of the export's own when the program made none), modal
// for the time of the export and hidden on every way out.
class ExportProgressWindow {
public:
    explicit ExportProgressWindow(QWidget *parent)
    {
        window_ = frmProgress;
        if (!window_) {
            own_ = std::make_unique<TfrmProgress>(parent);
            window_ = own_.get();
        }
        modality_ = window_->windowModality();
        window_->setWindowModality(Qt::ApplicationModal);
    }
    ~ExportProgressWindow()
    {
        window_->finish();
        window_->setWindowModality(modality_);
    }
    // The rows being read: their number is not known yet, so the bar only shows work going on.
    // The windows repaint a few times a second only: each repaint lays the grid out again over
    // the rows read so far, and doing so after every batch made the reading quadratic.
    bool reading(int)
    {
        if (!started_) {
            window_->start(QStringLiteral("正在读取资料…"), 0);
            window_->ProgressBar1->setRange(0, 0);
            started_ = true;
            sinceRepaint_.start();
        }
        if (sinceRepaint_.elapsed() < 100)
            return !window_->cancelled();
        sinceRepaint_.restart();
        return window_->step(0);
    }
    bool writing(int done, int total)
    {
        if (total != total_) {
            window_->start(QStringLiteral("正在导出为EXCEL…"), total);
            total_ = total;
        }
        return window_->step(std::max(1, done));
    }

private:
    TfrmProgress *window_ = nullptr;
    std::unique_ptr<TfrmProgress> own_;
    Qt::WindowModality modality_ = Qt::NonModal;
    bool started_ = false;
    QElapsedTimer sinceRepaint_;
    int total_ = -1;
};

} // namespace

GridExportResult exportGridWithProgress(QTableView *view, const QString &title, const QString &path, QString *error,
                                        QWidget *parent)
{
    if (error)
        error->clear();
    ExportProgressWindow window(parent);
    if (view && !gridout::fetchAllRows(view->model(), [&](int done, int) { return window.reading(done); }))
        return GridExportResult::Cancelled;
    const gridout::GridOutput grid = gridout::fromView(view, title);
    bool cancelled = false;
    const bool ok = gridout::exportXlsx(grid, path, error, [&](int done, int total) { return window.writing(done, total); },
                                        &cancelled);
    if (ok)
        return GridExportResult::Written;
    return cancelled ? GridExportResult::Cancelled : GridExportResult::Failed;
}

} // namespace kv
