#pragma once
// Stand-ins for the statistics windows that the main window opens: today's reminders
// (`TfrmTip`) and the dashboard area (`pnlMain`). The reminders window is empty for now;
// the dashboard area shows the background picture.
#include <QDialog>
#include <QWidget>
#include <functional>

class QLabel;

namespace kv {

// Today's reminders (caption "今日提示"). Closing it ends the start-up reminder
// (TipPending becomes false).
class TfrmTip : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTip(QWidget *parent = nullptr);

protected:
    void done(int r) override;
};

// Opens today's reminders modally, owned by `owner`. Tests replace the opener.
void openTodayTips(QWidget *owner);
void setTipOpener(std::function<void(QWidget *owner)> opener);

// The dashboard area: the background picture panel and, later, the dashboards.
class DashboardArea : public QWidget {
    Q_OBJECT
public:
    explicit DashboardArea(QWidget *parent = nullptr);

    // Lays out the dashboard panels and shows the first dashboard the person may see, or
    // the background picture when there is none.
    void ShowTjPanel();
    // Sizes the dashboard panels to the window.
    void AdjustPanelSize();
    // Shows the dashboard of a menu item ("默认统计", "业务统计", …).
    void showDashboard(const QString &caption);
    QString currentDashboard() const { return current_; }

    QWidget *pnlMervatec = nullptr;
    QLabel *fcImager1 = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showBackground();
    QPixmap background_;
    QString current_;
};

} // namespace kv
