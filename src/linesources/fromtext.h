#pragma once
// `TfrmFromText` ("从文本文件导入资料"): a text file from a data collector in an editable box;
// "导入" adds a line per text line (company item number, quantity, unit price) to the document
// of its line target, with a progress bar that can cancel (cancel writes nothing), then says
// "资料已导入." with what was not taken, and closes. "退出" closes without importing.
//
// It serves every document whose editor hands it a line target: quotation and inquiry lines
// are written by the import, contract lines stay pending for the contract editor's save
// (textlines.h). Registered as the picker "TfrmFromText" with the option "file" (the path):
//
//   forms::openPicker("TfrmFromText", this, target, {{"file", path}});
#include "linesources/linetarget.h"
#include "linesources/textlines.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace kv::linesources {

class TfrmFromText : public QDialog {
    Q_OBJECT
public:
    TfrmFromText(QWidget *parent, LineTargetPtr target, const QString &text);
    // Reads the file (UTF-8, else GBK) and shows it modally; a file that cannot be read is said.
    static void openFile(QWidget *parent, LineTargetPtr target, const QString &path);

    QPlainTextEdit *textEdit() const { return textEdit_; }
    QPushButton *importButton() const { return importButton_; }
    // "导入": the import with its progress and closing message; the dialog closes when lines
    // were added.
    TextImport importText();

private:
    LineTargetPtr target_;
    QPlainTextEdit *textEdit_ = nullptr;
    QPushButton *importButton_ = nullptr;
};

} // namespace kv::linesources
