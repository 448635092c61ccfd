#pragma once
// The copy of rights `TfrmCopyPermit` ("复制权限"): "把该业务员的权限" [source] "复制给"
// [target]. Both persons must be chosen (nothing is taken by default) and differ; the copy
// asks first and replaces the target's permit and reference rows in one transaction.
#include "data/engine/db.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace kv {

class TfrmCopyPermit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCopyPermit(const Db &db, QWidget *parent = nullptr);

    QComboBox *sourceBox = nullptr; // persons by name, keyed by person_id
    QComboBox *targetBox = nullptr;
    QPushButton *copyButton = nullptr; // 复制

    // Chooses a person by id in a box (for callers and tests); false when absent.
    static bool choose(QComboBox *box, const QString &personId);
    // The copy; true when it ran.
    bool Button1Click();

private:
    Db db_;
};

} // namespace kv
