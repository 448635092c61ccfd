#pragma once
// `TfrmPicAdj` ("调整图片大小", modal): the picture sizes of excel.ini edited as text, under the
// explanation of its sections and keys. "OK" saves the text as GBK and closes; closing
// otherwise keeps the file as it was. A missing file is first written with its defaults; text
// with a character GBK cannot hold is refused with a message, nothing is saved and the window
// stays open.
//
//   TfrmPicAdj dlg(this);          // excel.ini of the installation folder
//   dlg.exec();
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace kv {

class TfrmPicAdj : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPicAdj(QWidget *parent = nullptr, const QString &iniPath = {});

    QPlainTextEdit *textEdit() const { return text_; }
    QPushButton *okButton() const { return ok_; }
    QString iniPath() const { return path_; }

    // The explanation shown above the text.
    static QString explanation();

private:
    void accept() override;

    QString path_;
    QPlainTextEdit *text_ = nullptr;
    QPushButton *ok_ = nullptr;
};

} // namespace kv
