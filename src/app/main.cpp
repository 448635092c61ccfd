// The program's main block: splash, process settings, the long-lived windows and data
// modules in their order, the login, then the message loop.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "forms/progress.h"
#include "forms/windowsready.h"
#include "app/start.h"
#include "lists/listpage.h"
#include "printing/printhub.h"
#include "shell/business.h"
#include "app/install.h"
#include "shell/login.h"
#include "shell/qttranslation.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace kv;

static int fail(const DbError &e)
{
    QString text = e.message;
    if (!e.cause.isEmpty())
        text += QStringLiteral("\n\n原因：") + e.cause;
    QMessageBox::critical(nullptr, QStringLiteral("Korvalis"), text + QStringLiteral("\n\n程序将退出。"));
    return 1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Korvalis"));
    loadQtTranslation();

    auto *splash = new TfrmStart;
    splash->show();
    QApplication::processEvents();
    prepareProcess();

    DbError err;
    if (!prepareDatabase([splash] { return askFirstPassword(splash); }, &err)) {
        delete splash;
        return fail(err);
    }

    installWindows();
    lists::registerListPages(); // after the kinds, whose pages it registers
    frmBusiness = new TfrmBusiness;
    dtmdlBusiness = new TdtmdlBusiness(&app);
    dtmdlDocument = new TdtmdlDocument(&app);
    if (!dtmdlBusiness->DataModuleCreate(&err) || !dtmdlDocument->DataModuleCreate(&err)) {
        delete splash;
        delete frmBusiness;
        return fail(err);
    }
    printHub = new PrintHub(dtmdlBusiness->ADOConnection1, &app);
    frmLogin = new TfrmLogin(frmBusiness);
    frmProgress = new TfrmProgress;
    delete splash;

    frmLogin->loadPersons();
    if (frmLogin->exec() != QDialog::Accepted) {
        delete frmBusiness;
        return 0;
    }
    frmBusiness->show();
    // What the first editor would set up while the user waits, once the main window is up.
    QTimer::singleShot(0, &app, [] { forms::prepareWindows(); });
    const int rc = app.exec();
    delete frmProgress;
    delete frmBusiness;
    return rc;
}
