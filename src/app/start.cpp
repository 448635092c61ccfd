#include "app/start.h"

#include "data/engine/db.h"
#include "data/engine/ownerfiles.h"
#include "forms/messages.h"

#include "forms/fieldbinder.h"
#include "forms/screenfit.h"
#include "data/database.h"
#include "data/session.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace kv {


// The picture shown when report/start.jpg cannot be loaded.
static QPixmap builtInSplash()
{
    QPixmap pm(454, 340);
    pm.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 90, 454, 60), Qt::AlignCenter, QStringLiteral("Korvalis"));
    f.setPixelSize(20);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 160, 454, 40), Qt::AlignCenter, QStringLiteral("外贸业务管理系统"));
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRect(0, 280, 454, 30), Qt::AlignCenter, QStringLiteral("正在启动，请稍候..."));
    return pm;
}

TfrmStart::TfrmStart(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmStart"));
    session().TipPending = true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const bool wideScreen = screen && screen->geometry().width() > 1024;
    setEnabled(false);
    setCursor(Qt::WaitCursor);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    QPixmap pm(QDir(installFolder()).filePath(QStringLiteral("report/start.jpg")));
    if (pm.isNull())
        pm = builtInSplash();
    // At 120 pixels per inch on a screen no wider than 1024 the window shows at 80 %.
    if (!wideScreen && screen && qRound(screen->logicalDotsPerInch()) == 120)
        pm = pm.scaled(pm.size() * 0.8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image1->setPixmap(pm);
    lay->addWidget(Image1);
    setFixedSize(pm.size());
}

void TfrmStart::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move(qRound((g.width() - width()) / 2.0), qRound((g.height() - height()) / 2.0));
    }
}

void prepareProcess()
{
    // Year-month-day with "-" for every date shown or parsed as text, also in the date edits
    // (the Chinese locale's own short format is yyyy/M/d).
    QLocale loc(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(loc);
    installDateFormat();
    // Every window opens inside the screen's available area.
    forms::installScreenFit();
    QCoreApplication::setOrganizationName(QStringLiteral("Dravon"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvalis"));
    const QString folder = installFolder();
    {
        // The settings file and its folder are the owner's only (other settings written later
        // go into the same file).
        QSettings settings(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
        owner::makeFolder(QFileInfo(settings.fileName()).absolutePath());
        settings.setValue(QStringLiteral("PATH"), QDir::toNativeSeparators(folder));
        settings.sync();
        owner::restrictFile(settings.fileName());
    }
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("dbf")));
    // A save that finds the server gone asks it again for a moment before it fails; the user
    // sees that it waits.
    Db::setReconnectNotice([](bool waiting) {
        if (waiting) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            showStatusText(QStringLiteral("正在重新连接数据库服务器，请稍候……"));
        } else {
            QApplication::restoreOverrideCursor();
            showStatusText(QString());
        }
        // The wait blocks the event loop: paint the windows now.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->repaint();
    });
}

bool prepareDatabase(const std::function<QString()> &askPassword, DbError *err)
{
    auto db = Db::openBusiness(QStringLiteral("kv.prepare"), err);
    if (!db)
        return false;
    bool ok;
    if (schema::storedVersion(*db) == 0) {
        QString password = qEnvironmentVariable("KORVALIS_ADMIN_PASSWORD");
        if (password.isEmpty() && askPassword)
            password = askPassword();
        if (password.isEmpty()) {
            if (err)
                *err = {QStringLiteral("未设置系统管理员的初始密码，数据库未创建。"), {}};
            db->close();
            return false;
        }
        ok = schema::createDatabase(*db, err, password);
    } else {
        ok = schema::ensureSchema(*db, err);
    }
    db->close();
    return ok;
}

} // namespace kv

#include "moc_start.cpp"
