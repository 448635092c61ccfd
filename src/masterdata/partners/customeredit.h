#pragma once
// `TfrmCustomerEdit` ("客户信息编辑"): one customer with its satellites — contact activities,
// opportunities, contacts, bank row, complaints, the four kinds of default shipping marks,
// the picture — and its quotation, contract and shipment history within the person's
// reference scope. One window at a time, modeless.
//
// Mode Edit (the customer pages' Edit and the number dialog) saves on close; mode View (the
// quotation and contract editors' customer fields) shows everything read-only and closes
// without checks or writes.
#include "data/dataset.h"
#include "forms/editorbase.h"
#include "forms/linegrid.h"
#include "masterdata/partners/partnerlogic.h"

#include <QPointer>

class QAction;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kv {
class Dataset;
namespace forms {
class Form;
}
}

namespace kv::partners {

class TfrmCustomerEdit : public forms::EditorBase {
    Q_OBJECT
public:
    enum class Mode { Edit, View };

    // Loads the customer into the main data module's customer dataset (unless it holds it
    // already) and shows the window; the one open window is closed first when it shows
    // another customer (and refuses when it cannot close). `list` is the page list to bring
    // up to date after a save.
    static TfrmCustomerEdit *open(QWidget *parent, const QString &custId, Mode mode, Dataset *list = nullptr);
    static TfrmCustomerEdit *instance();

    Mode mode() const { return mode_; }
    QString custId() const;

    // Commands (also for the tests).
    void addRow();
    void deleteRow();
    void deleteCustomer();
    void lockRecord();
    void unlockRecord();
    void insertPicture(const QString &file);
    void deletePicture();
    void editContact();
    void print();
    void showPage(int index);

    QTabWidget *pages() const { return pages_; }
    forms::Form *form() const { return form_; }
    forms::LineGrid *grid(const QString &name) const;
    Dataset *historyDataset(int page) const;
    QAction *action(const QString &objectName) const;

protected:
    std::optional<bool> readOnlyOverride() const override;
    bool decideReadOnly() const override;
    void applyReadOnly(bool readOnly) override;
    std::optional<QString> closeChecks() const override;
    bool writeRecord(DbError *err, QString *failedPart) override;
    void afterSave() override;
    void beforeClose() override;

private:
    TfrmCustomerEdit(QWidget *parent, Mode mode, Dataset *list);
    void buildToolBar();
    void buildMainPanel(QWidget *host);
    void buildPages();
    forms::LineGrid *addGridPage(const QString &caption, const QString &name, Dataset *ds,
                                 const QList<forms::LineColumn> &columns, bool editable);
    void openHistories();
    void loadCountries(bool all);
    void loadPicture();
    void pageChanged(int index);
    void refreshList();
    void pickPhrase(const QString &picker, const QString &field, const QVariantMap &options);
    EditorState state() const;

    Mode mode_;
    QPointer<Dataset> list_;
    Dataset *customer_ = nullptr;
    Dataset *activity_ = nullptr, *finished_ = nullptr, *opportunity_ = nullptr, *contactor_ = nullptr;
    Dataset *bank_ = nullptr, *complaint_ = nullptr;
    Dataset *marks_[4] = {};
    // The window's own queries: lists and history, never shared with other windows.
    Dataset *countries_ = nullptr, *types_ = nullptr, *sources_ = nullptr;
    Dataset *quoteHistory_ = nullptr, *contractHistory_ = nullptr, *shipmentHistory_ = nullptr;
    Dataset *agents_ = nullptr, *picture_ = nullptr;
    forms::Form *form_ = nullptr;
    forms::Form *bankForm_ = nullptr;
    forms::Form *termsForm_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QTabWidget *markPages_ = nullptr;
    QHash<QString, forms::LineGrid *> grids_;
    QWidget *dataPanel_ = nullptr;
    QLabel *pictureView_ = nullptr;
    QRadioButton *commonCountries_ = nullptr, *allCountries_ = nullptr;
    QList<QToolButton *> markButtons_;
    QString loadedKey_;
};

// Registers the customer editor for the customer pages (module codes 3, 31 to 34).
void installCustomerEditor();

} // namespace kv::partners
