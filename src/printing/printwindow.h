#pragma once
// The print hub's window `TfrmPrint`: one instance, modeless and on top of the other windows.
// A print command hands it a PrintRequest (showFor); its caption names the kind and the
// record, "全打"/"套打" show only for kinds whose templates follow that choice. "打印" lays
// the report out and shows the full preview (print, save, export); "退出" hides the window and
// opens again the editor that closed itself to print, on the same record.
#include "lists/printentry.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmPrint : public QDialog {
    Q_OBJECT
public:
    // The one window, made at the first print.
    static TfrmPrint *instance();

    void showFor(lists::PrintRequest request);
    // "打印": the full preview of the request, or the refusal in a message.
    bool printReport();
    // "退出"
    void leave();
    const lists::PrintRequest &request() const { return request_; }

    QLabel *label = nullptr;
    QRadioButton *fullButton = nullptr;     // "全打"
    QRadioButton *overlayButton = nullptr;  // "套打"
    QPushButton *printButton = nullptr;
    QPushButton *exitButton = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    explicit TfrmPrint(QWidget *parent = nullptr);
    lists::PrintRequest request_;
};

} // namespace kv
