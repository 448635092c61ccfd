#pragma once
// `TfrmSupplier` ("供应商信息编辑"): one supplier (a partner of `fenlei` "供应商") with its
// production capacity and equipment, contact activities, opportunities, contacts, bank row
// with the VAT data and complaints — one record buffer written in one transaction on close —
// and, within the person's reference scopes of "供货商", its inquiry and contract history and
// the goods payable to it. One window at a time, modeless.
#include "masterdata/partners/partnereditor.h"
#include "lists/picturesource.h"

namespace kv::partners {

class TfrmSupplier : public PartnerEditor {
    Q_OBJECT
public:
    // Loads the supplier and shows the window (the open one when it shows this supplier, else
    // the open one is closed first). `list` is the page list brought up to date on close.
    static TfrmSupplier *open(QWidget *parent, const QString &custId, Dataset *list = nullptr);
    static TfrmSupplier *instance();

    // Pages.
    enum Page { Capacity, Activities, Finished, Opportunities, Inquiries, Contracts, Payables, Bank, Contacts, Complaints };

    // Commands (also for the tests).
    void addRow() override;
    void deleteRow() override;
    void addEquipment();
    void deleteEquipment();
    void quickInquiry();
    void showPicture();
    void print();

    // What the picture browser follows: the inquiry or contract history shown (module codes
    // 35 to 37 register it as their picture source).
    std::optional<pictures::PictureSource> pictureSource() const;
    static constexpr int kPictureCode = 35;

    // The histories, read when first asked for (or their page shown).
    Dataset *inquiries() const { return history(inquiries_); }
    Dataset *contracts() const { return history(contracts_); }
    Dataset *payables() const { return history(payables_); }
    Dataset *equipment() const { return equipment_; }

protected:
    Dataset *rowDataset(int page) const override;
    bool addsOn(int page) const override;

private:
    TfrmSupplier(QWidget *parent, Dataset *list);
    void buildMainPanel(QWidget *host);
    void buildPages();
    void deferHistories();
    // The history list that the picture browser follows on a page (nullptr: none).
    Dataset *pictureList(int page) const;
    void followPicture();

    Dataset *equipment_ = nullptr;
    // The window's own queries.
    Dataset *inquiries_ = nullptr, *contracts_ = nullptr, *payables_ = nullptr;
    QPointer<Dataset> lastPictureList_;
};

} // namespace kv::partners
