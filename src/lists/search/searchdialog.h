#pragma once
// The search dialog window: shows a declared search (searchmodel.h) as a column of check
// boxes beside their entries, and on "查找" builds the query, hands it to the page that opened
// it (RecordRequest::showSearchResult) and closes. A value that does not convert, a scope that
// is not known or a query the database refuses gets a message; the dialog stays open and the
// page keeps its rows.
//
// The twelve record searches are thin classes over it, registered for their pages' Find
// command by installSearchDialogs():
//
//   TfrmContractLocate dlg(request);   // request: from the page's Find (recordcommands.h)
//   dlg.exec();
#include "forms/picktarget.h"
#include "lists/recordcommands.h"
#include "lists/search/searchmodel.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv {
class Db;
}

namespace kv::lists::search {

// One entry of a lookup list: the code it yields and the text it shows.
struct ListItem {
    QString code;
    QString text;
};
// The items of a lookup criterion for a page: its partner list (the page's kind and
// reference scope), the persons within the page's view scope (none for an unknown scope), or
// every currency; read by the dialog's own query. A read that fails gives no items (*error).
QList<ListItem> lookupItems(const Db &db, const Criterion &c, int moduleCode, int scopeLevel, QString *error = nullptr);

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    SearchDialog(const SearchDialogSpec &spec, const RecordRequest &request, QWidget *parent = nullptr);

    const SearchDialogSpec &spec() const { return spec_; }
    int moduleCode() const { return request_.moduleCode; }

    // The controls of criterion i: its check box, its entries (one, or the two ends of a
    // range; none for a flag) and its "..." button (null when it has none).
    QCheckBox *tick(int i) const;
    QList<QWidget *> entries(int i) const;
    QToolButton *phraseButton(int i) const;
    // Criterion index by caption (the default caption); -1 when there is none.
    int criterion(const QString &caption) const;
    // Ticks criterion i and fills its entries with `values` (texts; days as yyyy-MM-dd; a
    // lookup's code), as a user would.
    void fill(int i, const QStringList &values);

    // What the controls hold, in the criteria's order.
    QList<Entry> readEntries() const;
    // "查找": builds the query and shows it on the page; true when the page shows the result
    // (the dialog then closes). A refusal shows its message and keeps the dialog open.
    virtual bool search();
    // The target that the "..." button of criterion i hands its dictionary.
    forms::PickTargetPtr phraseTarget(int i) const;

    QPushButton *searchButton() const { return searchButton_; }

private:
    struct Row {
        QCheckBox *tick = nullptr;
        QList<QWidget *> entries;
        QToolButton *phrases = nullptr;
        QStringList codes;  // lookup: the code of each list item
    };
    void buildRow(int i, class QGridLayout *grid);
    void openPhrases(int i);
    // Reopens the dialog's second dataset (the page's totals) with the search's clause.
    void openCompanion(const BoundQuery &q);
    QString entryText(const Row &row, int part) const;

    SearchDialogSpec spec_;
    RecordRequest request_;
    QList<Row> rows_;
    QPushButton *searchButton_ = nullptr;
};

class TfrmContractLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmContractLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmPriceLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmPriceLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmCustomerLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmCustomerLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmDocLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmDocLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmHxdLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmHxdLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmPayLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmPayLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmWhLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmWhLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmCostLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmCostLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmAgreeLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmAgreeLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmSampleLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmSampleLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmFaxLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmFaxLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmPaymentApplyLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmPaymentApplyLocate(const RecordRequest &r, QWidget *parent = nullptr);
};

// The goods-list and order-summary searches.
class TfrmSampleListLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmSampleListLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmComListLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmComListLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmContractListLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmContractListLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmPurchaseListLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmPurchaseListLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmOrderSumaryLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmOrderSumaryLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmSampleTraceLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmSampleTraceLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmYanhuoListLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmYanhuoListLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmYwhzLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmYwhzLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmYFHKLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmYFHKLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmYSWHLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmYSWHLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmYFYBFLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmYFYBFLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmTaxLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmTaxLocate(const RecordRequest &r, QWidget *parent = nullptr);
};
class TfrmYwtraceLocate : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmYwtraceLocate(const RecordRequest &r, QWidget *parent = nullptr);
};

// The dialog a page's Find opens (nullptr when the code has none here).
std::unique_ptr<SearchDialog> makeSearchDialog(const RecordRequest &request);
// Registers the twelve record searches for the Find command of every page they serve.
void installSearchDialogs();

} // namespace kv::lists::search
