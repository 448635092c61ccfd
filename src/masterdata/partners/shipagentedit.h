#pragma once
// `TfrmShipAgent` ("服务商信息编辑"): one service provider (a partner of `fenlei` "服务商":
// forwarder or ship agent, transport company, courier) with its contact activities, freight
// rates, bank row with the VAT data, contacts, complaints and the customers it serves — one
// record buffer written in one transaction on close. One window at a time, modeless.
//
// Every command that changes the record makes the modify check of the partner editors (the
// right and the scope), and the row commands follow the read-only state on every page.
#include "masterdata/partners/partnereditor.h"

namespace kv::partners {

class TfrmShipAgent : public PartnerEditor {
    Q_OBJECT
public:
    static TfrmShipAgent *open(QWidget *parent, const QString &custId, Dataset *list = nullptr);
    static TfrmShipAgent *instance();

    enum Page { Activities, Freight, Bank, Contacts, Complaints, Served };

    void addRow() override;
    void deleteRow() override;
    void editRecord() override;
    // Opens the served-customer dialog on the current served customer (after the check).
    void editServed();
    // Opens the port dictionary for the current freight row: "装运港" or "目的港".
    void pickPort(const QString &portList);

    Dataset *freight() const { return freight_; }
    Dataset *served() const { return served_; }

protected:
    Dataset *rowDataset(int page) const override;
    bool editsOn(int page) const override;

private:
    TfrmShipAgent(QWidget *parent, Dataset *list);
    void buildMainPanel(QWidget *host);
    void buildPages();

    // The window's own writable queries on the provider's connection.
    Dataset *freight_ = nullptr, *served_ = nullptr;
};

} // namespace kv::partners
