/*
 * Lets the user choose where an output workbook goes and opens a finished one, each step through a
 * replaceable function held for the life of the process. A set function stands in for the save
 * dialog or the desktop; an empty one falls back to them.
 */
#include "shipping/payment/outputfile.h"

#include "platform/gridoutput/gridoutput.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace kv::shipping {

namespace {

std::function<QString(QWidget *, const QString &)> &chooserHook()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

std::function<bool(const QString &)> &openerHook()
{
    static std::function<bool(const QString &)> f;
    return f;
}

} // namespace

void setOutputFileChooser(std::function<QString(QWidget *, const QString &)> chooser) { chooserHook() = std::move(chooser); }
void setOutputFileOpener(std::function<bool(const QString &)> opener) { openerHook() = std::move(opener); }

QString chooseOutputFile(QWidget *parent, const QString &title, const QString &suggested)
{
    // A bare name is placed in the home directory; an absolute path keeps its folder.
    const QString start = QDir::isAbsolutePath(suggested) ? suggested : QDir::home().filePath(suggested);
    const QString path = chooserHook() ? chooserHook()(parent, gridout::withXlsxExtension(start))
                                       : QFileDialog::getSaveFileName(parent, title, gridout::withXlsxExtension(start),
                                                                      QStringLiteral("Excel 工作簿 (*.xlsx)"));
    // An empty path is returned before the extension is added, so callers can still recognise a
    // cancel.
    return path.isEmpty() ? QString() : gridout::withXlsxExtension(path);
}

bool openOutputFile(const QString &path)
{
    return openerHook() ? openerHook()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace kv::shipping
