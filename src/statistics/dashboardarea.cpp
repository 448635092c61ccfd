/*
 * Keeps a stack of pages: the welcome picture, a notice label and one view per dashboard caption.
 * ShowTjPanel finds the first caption that the person's rights allow and passes it to
 * showDashboard, which builds the view on first use, keeps it in panels_ and loads it again at
 * each showing. The connection and context() are read anew for each load, so a changed setting
 * reaches a view with its next load. refresh does the same without turning the page.
 */
#include "statistics/dashboardarea.h"

#include "data/databusiness.h"
#include "data/engine/db.h"
#include "data/logincontext.h"
#include "data/session.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv {

// A plain background when report/bkgd.jpg is missing.
static QPixmap builtInBackground(const QSize &size)
{
    // A QPixmap of empty size is null and cannot be painted on, hence the fallback size.
    QPixmap pm(size.isEmpty() ? QSize(800, 600) : size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0xf4, 0xf7, 0xfb));
    g.setColorAt(1, QColor(0xd6, 0xe2, 0xf0));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(0x1f, 0x4e, 0x79));
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(36);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Korvalis"));
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("外贸业务管理系统"));
    return pm;
}

DashboardArea::DashboardArea(QWidget *parent) : QWidget(parent)
{
    // A static local is initialized once per process, so a second DashboardArea does not install
    // the dashboards again.
    static const bool installed = [] {
        dash::installDashboards();
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("pnlMain"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    lay->addWidget(stack_);
    pnlMervatec = new QWidget(stack_);
    pnlMervatec->setObjectName(QStringLiteral("pnlMervatec"));
    auto *inner = new QVBoxLayout(pnlMervatec);
    inner->setContentsMargins(0, 0, 0, 0);
    fcImager1 = new QLabel(pnlMervatec);
    fcImager1->setObjectName(QStringLiteral("fcImager1"));
    fcImager1->setAlignment(Qt::AlignCenter);
    // Without the tiny minimum and the ignored size hint, the label would claim the size of its
    // picture, and the window could not shrink below the last pixmap set.
    fcImager1->setMinimumSize(1, 1);
    fcImager1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    fcImager1->setAccessibleName(QStringLiteral("背景图片"));
    inner->addWidget(fcImager1);
    stack_->addWidget(pnlMervatec);
    notInstalled = new QLabel(stack_);
    notInstalled->setAlignment(Qt::AlignCenter);
    stack_->addWidget(notInstalled);
    // A picture that cannot be read leaves the built-in background.
    background_.load(QDir(installFolder()).filePath(QStringLiteral("report/bkgd.jpg")));
    showBackground();
}

void DashboardArea::ShowTjPanel()
{
    AdjustPanelSize();
    const QString first = dash::firstDashboard([](const QString &flag) {
        // PersonRights is read at the position of the flag in personRightFields(); an unknown flag
        // gives -1 and counts as not held.
        const int i = int(personRightFields().indexOf(flag));
        return i >= 0 && session().PersonRights[size_t(i)];
    });
    if (first.isEmpty()) {
        current_.clear();
        stack_->setCurrentWidget(pnlMervatec);
        showBackground();
        return;
    }
    showDashboard(first);
}

void DashboardArea::AdjustPanelSize() { showBackground(); }

void DashboardArea::showDashboard(const QString &caption)
{
    // Set before the lookup, so currentDashboard() names the chosen caption even while the notice
    // label shows.
    current_ = caption;
    const dash::DashboardSpec *spec = dash::dashboardSpec(caption);
    if (!spec) {
        notInstalled->setText(QStringLiteral("“%1”尚未安装，暂时不能显示。").arg(caption));
        stack_->setCurrentWidget(notInstalled);
        return;
    }
    // The hash only points to the views; stack_ is their parent and deletes them.
    dash::DashboardView *panel = panels_.value(caption);
    if (!panel) {
        panel = spec->view ? spec->view(stack_) : new dash::DashboardPanel(*spec, stack_);
        stack_->addWidget(panel);
        panels_.insert(caption, panel);
    }
    stack_->setCurrentWidget(panel);
    panel->load(dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db(), context());
}

dash::FigureContext DashboardArea::context() const
{
    const Db db = dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db();
    dash::FigureContext ctx;
    ctx.kind = db.kind();
    // A clock given by setToday replaces the system date.
    ctx.today = today_ ? today_() : QDate::currentDate();
    // The figures of the whole company: the flag is the right to see them.
    if (db.isValid())
        ctx.datechoice = db.scalar(QStringLiteral("select datechoice from yuqi")).toString();
    return ctx;
}

// A caption whose view is not built yet is skipped, since showDashboard loads it when it first
// appears. current_ and the visible page stay as they are.
void DashboardArea::refresh(const QString &caption)
{
    if (dash::DashboardView *view = panels_.value(caption))
        view->load(dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db(), context());
}

void DashboardArea::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    showBackground();
}

void DashboardArea::showBackground()
{
    const QSize size = fcImager1->size().isEmpty() ? QSize(800, 600) : fcImager1->size();
    // The picture is scaled to cover the label and the overhang is cut off: 1600x900 in a label of
    // 800x600 becomes about 1067x600. background_ itself keeps its full size, so repeated resizing
    // does not blur it.
    if (background_.isNull())
        fcImager1->setPixmap(builtInBackground(size));
    else
        fcImager1->setPixmap(background_.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

} // namespace kv

#include "moc_dashboardarea.cpp"
