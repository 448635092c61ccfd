#pragma once
// A grid's "导出为EXCEL" with the progress window: the rows the grid has not read yet are read,
// then the workbook is written batch by batch; the window repaints between batches, and
// "取消" stops the work at the next batch with no file written (an earlier file at the target
// stays as it was). The rest of the program is not clickable meanwhile, so the grid's rows
// cannot change under the export.
//
//   QString error;
//   switch (exportGridWithProgress(view, title, path, &error, parent)) { … }
#include <QString>

class QTableView;
class QWidget;

namespace kv {

enum class GridExportResult { Written, Cancelled, Failed };

// Failed comes with *error (the file named); Cancelled with an empty *error.
GridExportResult exportGridWithProgress(QTableView *view, const QString &title, const QString &path, QString *error,
                                        QWidget *parent);

} // namespace kv
