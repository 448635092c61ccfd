#pragma once
// The mark windows of a contract: `TfrmMatou` ("唛头"), the four mark texts of the current
// line, and `TfrmCntrMark` ("唛头调用"), the contract's mark rows from which the purchase
// editor makes those texts, with the takeover of a partner's default marks. Both work on the
// opener's record: what they change stays pending until the opener saves; closing writes
// nothing.
#include "contracts/lines/lineopener.h"

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace kv {
namespace forms {
class Form;
class LineGrid;
}
}

namespace kv::contracts {

class TfrmMatou : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMatou(const ContractLineOpener &opener);
    static void open(const ContractLineOpener &opener);
    forms::Form *form() const { return form_; }
    QTabWidget *pages() const { return pages_; }

protected:
    void done(int result) override;

private:
    ContractLineOpener opener_;
    forms::Form *form_ = nullptr;
    QTabWidget *pages_ = nullptr;
};

class TfrmCntrMark : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCntrMark(const ContractLineOpener &opener);
    static void open(const ContractLineOpener &opener);

    // The partner whose default marks "调用" takes (客户编号).
    QString partner() const;
    void setPartner(const QString &custId);
    // "增加一行" and "删除一行" on the tab shown.
    void addRow();
    void deleteRow();
    // "调用": the opener's guard, the question, then the partner's rows in place of the
    // contract's (pending). False when refused, declined or failed.
    bool takeOver();

    QTabWidget *markPages() const { return markPages_; }
    QTabWidget *partnerPages() const { return partnerPages_; }
    forms::LineGrid *markGrid(int leibie) const;
    forms::LineGrid *partnerGrid(int page) const;
    forms::Form *partnerForm() const { return partnerForm_; }

protected:
    void done(int result) override;

private:
    void showPartnerMarks();
    // The contract's mark rows of the tab shown.
    Dataset *shownMarks() const;

    ContractLineOpener opener_;
    Dataset *partnerRow_ = nullptr;      // the partner box's one row, never written
    Dataset *partnerMarks_[2] = {};      // the chosen partner's outer-carton and inner-box marks
    forms::Form *partnerForm_ = nullptr;
    QTabWidget *markPages_ = nullptr;
    QTabWidget *partnerPages_ = nullptr;
    QList<forms::LineGrid *> markGrids_;
    QList<forms::LineGrid *> partnerGrids_;
};

} // namespace kv::contracts
