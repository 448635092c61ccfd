#pragma once
// `TfrmSizeSet` ("尺码设置"): the twelve size names of one contract line in two series (the
// `size1` row of the line: `sizename1` with `S1`…`S12`, `sizename2` with `s13`…`s24`), the
// column titles of its colour and size assortments. The line's row is made ("公制", "英制")
// when it has none, unless the dialog is read-only. What is typed stays with the opener's
// record and is written by its save.
#include "contracts/order/linesides.h"

#include <QDialog>

class QLineEdit;

namespace kv {
class FieldBinder;
}

namespace kv::contracts {

class TfrmSizeSet : public QDialog {
    Q_OBJECT
public:
    TfrmSizeSet(LineSideRows *sides, const LineRef &line, bool readOnly, QWidget *parent = nullptr);
    // The edit of a size name by its field ("sizename1", "S1" … "s24").
    QLineEdit *edit(const QString &field) const;

    void accept() override;

private:
    Dataset *sizes_ = nullptr;
    FieldBinder *binder_ = nullptr;
    QList<QLineEdit *> edits_;
};

} // namespace kv::contracts
