#pragma once
// Where the finance windows write an output workbook and how it is opened: the save dialog
// (the name gets the .xlsx extension) and the desktop's program for .xlsx files. Tests replace
// both. A file that no program opens stays where it was written.
#include <QString>
#include <functional>

class QWidget;

namespace kv::shipping {

// The file the user chooses for `suggested` (a name or path); "" when cancelled.
QString chooseOutputFile(QWidget *parent, const QString &title, const QString &suggested);
// Opens the file with the desktop's program; false when none opened it.
bool openOutputFile(const QString &path);

// Replacements (tests); an empty function restores the dialog or the desktop.
void setOutputFileChooser(std::function<QString(QWidget *, const QString &suggested)> chooser);
void setOutputFileOpener(std::function<bool(const QString &path)> opener);

} // namespace kv::shipping
