#pragma once
// The dashboard area of the main window (`pnlMain`): the background picture, and the
// dashboards over it.
#include <QWidget>

class QLabel;

namespace kv {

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
