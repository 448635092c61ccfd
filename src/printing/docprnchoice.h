#pragma once
// `TfrmDocPrnChoice` ("打印选项"): the print options of a list page's current record, each a
// radio button with the command it runs ("打印单证", "导出为EXCEL" …). "确定" runs the chosen
// option and leaves the dialog open; "退出" closes it.
#include <QDialog>
#include <QList>
#include <functional>

class QPushButton;
class QRadioButton;

namespace kv {

class TfrmDocPrnChoice : public QDialog {
    Q_OBJECT
public:
    struct Option {
        QString caption;
        std::function<void()> run;
    };
    TfrmDocPrnChoice(const QList<Option> &options, QWidget *parent = nullptr);

    // "确定": runs the checked option.
    void runChoice();
    QRadioButton *button(const QString &caption) const;
    QPushButton *okButton = nullptr;
    QPushButton *exitButton = nullptr;

private:
    QList<QPair<QRadioButton *, std::function<void()>>> options_;
};

} // namespace kv
