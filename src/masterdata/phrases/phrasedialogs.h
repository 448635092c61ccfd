#pragma once
// The phrase dictionary windows: TfrmScope (business scope or execution notes), TfrmCust_notes
// (partner notes), TfrmLeixing (partner types) and TfrmSampleFrom (source lists by category).
//
// The list is typed into the grid (forms::LineGrid, as every table that takes typing); a source
// list without a row starts with one to type into. "选取" (or a double click in TfrmScope)
// writes the current
// phrase through the target the opener handed over and leaves the window open. Closing the
// window writes the list in one transaction (forms::RecordDialog, CloseMode::Save); a failed
// write is reported and the window asks to save again, to close without the changes, or to stay.
//
//   phrases::openScope(this, ScopeCategory::Execution, phrases::searchFieldTarget(zxsmEdit));
#include "forms/recorddialog.h"
#include "masterdata/phrases/phrases.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace kv::forms {
class LineGrid;
}

namespace kv::phrases {

class PhraseDictionary : public forms::RecordDialog {
    Q_OBJECT
public:
    // `ds` is the dictionary's dataset (the main data module's when null); `target` receives
    // the picks (none: picking writes nothing).
    PhraseDictionary(const DictionarySpec &spec, forms::PickTargetPtr target, QWidget *parent = nullptr,
                     Dataset *ds = nullptr);

    Dataset *dataset() const { return ds_; }
    QTableView *grid() const;
    forms::LineGrid *lines() const { return lines_; }
    // The error of reading the list ("" when it was read).
    QString loadError() const { return loadError_; }

    void addRow();
    void removeRow();
    // Writes the current phrase into the target; false when nothing was written.
    bool pickCurrent();

    QPushButton *addButton() const { return addButton_; }
    QPushButton *closeButton() const { return closeButton_; }

    // Rows added, changed or removed and not yet written.
    bool hasPendingChanges() const override;

protected:
    bool writeChanges(QString *failed, DbError *err) override;
    void dropChanges() override;

    // TfrmScope: a double click in the grid picks the phrase.
    void pickOnDoubleClick();

private:
    void applyFilter(const QString &text);

    DictionarySpec spec_;
    forms::PickTargetPtr target_;
    Dataset *ds_ = nullptr;
    forms::LineGrid *lines_ = nullptr;
    QLineEdit *filterEdit_ = nullptr;
    QPushButton *addButton_ = nullptr;
    QPushButton *removeButton_ = nullptr;
    QPushButton *pickButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QString loadError_;
};

class TfrmScope : public PhraseDictionary {
    Q_OBJECT
public:
    TfrmScope(ScopeCategory category, forms::PickTargetPtr target, QWidget *parent = nullptr, Dataset *ds = nullptr);
};

class TfrmCust_notes : public PhraseDictionary {
    Q_OBJECT
public:
    explicit TfrmCust_notes(forms::PickTargetPtr target, QWidget *parent = nullptr, Dataset *ds = nullptr);
};

class TfrmLeixing : public PhraseDictionary {
    Q_OBJECT
public:
    explicit TfrmLeixing(forms::PickTargetPtr target, QWidget *parent = nullptr, Dataset *ds = nullptr);
};

class TfrmSampleFrom : public PhraseDictionary {
    Q_OBJECT
public:
    explicit TfrmSampleFrom(SourceList list, QWidget *parent = nullptr, Dataset *ds = nullptr);
};

// Each opens its window modally.
void openScope(QWidget *parent, ScopeCategory category, forms::PickTargetPtr target);
void openCustNotes(QWidget *parent, forms::PickTargetPtr target);
void openLeixing(QWidget *parent, forms::PickTargetPtr target);
void openSampleFrom(QWidget *parent, SourceList list);

// Registers the four dictionaries as pickers by class name (forms::openPicker), with the
// options {"category": "范围" or "执行"} for TfrmScope and {"module": code} or
// {"category": "客户", …} for TfrmSampleFrom (which keeps its list and picks nothing).
void installPhraseDictionaries();

} // namespace kv::phrases
