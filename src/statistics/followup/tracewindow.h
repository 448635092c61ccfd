#pragma once
// TfrmTrace ("编辑跟进中说明"): the one-line follow-up note of a quotation, opened from the
// quotation list's menu "跟进中说明". Every way of closing saves (only a changed note is
// written, under the opener's rights); a failed write is shown and the window stays open
// with the text typed.
#include "statistics/followup/followuplogic.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kv::statistics {

class TfrmTrace : public QDialog {
    Q_OBJECT
public:
    TfrmTrace(const Db &db, const TraceNote &note, const ItemRights &rights, QWidget *parent = nullptr);

    // Opens the note of quotation `pricelistId` modally; true when a changed note was written.
    static bool edit(const Db &db, const QString &pricelistId, const ItemRights &rights, QWidget *parent);

    QLineEdit *noteEdit = nullptr;
    QPushButton *okButton = nullptr;
    bool written() const { return written_; }

    void done(int result) override;

private:
    Db db_;
    TraceNote note_;
    ItemRights rights_;
    bool written_ = false;
};

} // namespace kv::statistics
