#pragma once
// The dashboard area of the main window (`pnlMain`): the welcome picture, or one dashboard
// panel (dashboard.h). Until a navigation node is picked it shows the first dashboard whose
// flag the person holds; the menu "统计" shows any of them. A dashboard not built yet says so.
#include "statistics/dashboard.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace kv {

class DashboardArea : public QWidget {
    Q_OBJECT
public:
    explicit DashboardArea(QWidget *parent = nullptr);

    // Shows the first dashboard the person may see, or the welcome picture when there is none.
    void ShowTjPanel();
    // Sizes the dashboard panels to the window (their stretch factors keep the proportions).
    void AdjustPanelSize();
    // Shows and reads again the dashboard of a menu item ("默认统计", "业务统计", …).
    void showDashboard(const QString &caption);
    QString currentDashboard() const { return current_; }
    // Reads the settings again and reloads a dashboard already built (the user window changed
    // the date of the shipments: "单证统计" follows at once).
    void refresh(const QString &caption);
    dash::DashboardPanel *panel(const QString &caption) const { return dynamic_cast<dash::DashboardPanel *>(panels_.value(caption)); }
    dash::DashboardView *view(const QString &caption) const { return panels_.value(caption); }
    // The clock of the figures (tests set today).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

    QWidget *pnlMervatec = nullptr;
    QLabel *fcImager1 = nullptr;
    QLabel *notInstalled = nullptr; // a dashboard not built yet

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showBackground();
    dash::FigureContext context() const;
    QStackedWidget *stack_ = nullptr;
    QPixmap background_;
    QString current_;
    QHash<QString, dash::DashboardView *> panels_;
    std::function<QDate()> today_;
};

} // namespace kv
