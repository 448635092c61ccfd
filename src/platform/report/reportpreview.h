#pragma once
// The preview window of prepared reports, and the report viewer ("报表浏览器") that shows a
// prepared-report file.
//
//   Full        zoom, paging, find, print, page setup, save, open, exports, close
//   Restricted  zoom and close only (the editors' preview)
//   Viewer      zoom, paging, print and close; "保存修改" when an archive file is named
//   Embedded    zoom and paging, inside another window (the template editor)
#include "platform/report/reportpages.h"

#include <QPrinter>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;

namespace kv::report {

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Full, Restricted, Viewer, Embedded };
    // The commands of the tool bar; a mode has the ones its line above lists.
    enum class Command {
        ActualSize, FitPage, FitWidth, ZoomIn, ZoomOut,      // "100%大小" … "缩小"
        FirstPage, PreviousPage, NextPage, LastPage,         // "第一页" … "最后一页"
        Find, Print, PageSetup, Save, Open,                  // "查找" … "打开"
        ExportPdf, ExportRtf, ExportHtml, ExportXlsx, ExportJpeg, // "导出PDF" … "导出JPEG"
        SaveArchive,                                         // "保存修改" (viewer)
        Close,                                               // "关闭"
    };

    explicit ReportPreview(Mode mode, QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setReport(PreparedReport report);
    const PreparedReport &report() const { return report_; }
    // Opens a prepared-report file; the message names the file on failure.
    bool openFile(const QString &path, QString *error);
    // Viewer: offers saving the (possibly re-opened) report under this archive name.
    void setArchiveFileName(const QString &path);

    int currentPage() const { return page_; }
    void setPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void fitPage();
    void fitWidth();
    // Finds the next item holding the text (letter case ignored), from the last hit on,
    // shows its page and marks it. False when the report does not hold the text.
    bool find(const QString &text);
    // The action of a command; nullptr when the mode has not that command.
    QAction *action(Command c) const;

    // A preview window of its own that frees itself when closed.
    static ReportPreview *showPreview(PreparedReport report, Mode mode, const QString &title,
                                      QWidget *parent = nullptr);
    // The report viewer on a prepared-report file, modal; returns false with a message when
    // the file cannot be opened.
    static bool showViewer(const QString &path, const QString &archiveFileName, QWidget *parent,
                           QString *error);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    enum class Fit { None, Page, Width };
    QAction *addCommand(Command c, const QString &text, const QKeySequence &key, std::function<void()> run);
    void render();
    void updateState();
    void print();
    void pageSetup();
    void saveReport();
    void openReport();
    void saveArchive();
    void exportAs(Command kind);
    void findNext();
    double pageWidthPx() const;

    Mode mode_;
    PreparedReport report_;
    int page_ = 0;
    double zoom_ = 1.0;
    Fit fit_ = Fit::None;
    int hitPage_ = -1, hitItem_ = -1;
    QString archiveFile_;
    QToolBar *bar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *pageLabel_ = nullptr;
    QLabel *status_ = nullptr;
    QLineEdit *findEdit_ = nullptr;
    std::map<Command, QAction *> actions_;
    std::unique_ptr<QPrinter> printer_;
    bool printerPageSet_ = false;
};

} // namespace kv::report
