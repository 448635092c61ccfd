#pragma once
// `TfrmCustomerEdit` ("客户信息编辑"): one customer with its satellites — contact activities,
// opportunities, contacts, bank row, complaints, the four kinds of default shipping marks,
// the picture — and its quotation, contract and shipment history within the person's
// reference scope. One window at a time, modeless.
//
// Mode Edit (the customer pages' Edit and the number dialog) saves on close; mode View (the
// quotation and contract editors' customer fields) shows everything read-only and closes
// without checks or writes.
#include "masterdata/partners/partnereditor.h"

class QLabel;

namespace kv::partners {

class TfrmCustomerEdit : public PartnerEditor {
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

    // Commands (also for the tests).
    void deleteCustomer() { deletePartner(); }
    void insertPicture(const QString &file);
    void deletePicture();
    void print();

    Dataset *historyDataset(int page) const;

protected:
    Dataset *rowDataset(int page) const override;
    bool viewMode() const override { return mode_ == Mode::View; }

private:
    TfrmCustomerEdit(QWidget *parent, Mode mode, Dataset *list);
    void buildMainPanel(QWidget *host);
    void buildPages();
    // The default marks' page: four sub-pages of a grid with its add and delete buttons.
    QWidget *buildMarkPages(QWidget *host);
    void deferHistories();
    void loadPicture();

    Mode mode_;
    Dataset *marks_[4] = {};
    // The window's own queries: history, appointed forwarders, picture.
    Dataset *quoteHistory_ = nullptr, *contractHistory_ = nullptr, *shipmentHistory_ = nullptr;
    Dataset *agents_ = nullptr, *picture_ = nullptr;
    QTabWidget *markPages_ = nullptr;
    QLabel *pictureView_ = nullptr;
};

} // namespace kv::partners
