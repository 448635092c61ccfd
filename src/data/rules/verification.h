#pragma once
// Export-verification forms: the expected receipt date of a form, and the registration of
// the form named on a shipping document (table hxdb), which the document's save applies.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace kv { class Db; struct DbError; }

namespace kv::rules {

// Declaration date + the overdue limit in days (settings hxyq); nullopt when the date is
// empty or the limit is missing or no number: the expected date stays as it was.
std::optional<QDate> expectedReceiptDate(const QDate &declared, const QVariant &hxyq);

// A verification form to register for a document: the form number (checkout) and what the
// document says about the shipment.
struct VerificationFormRequest {
    QString hxdbh;       // form number; a request with an empty number is never made
    QString salesman;
    QString depart;
    QDate ywldrq;        // date issued to the salesman (today)
    QString port;        // port of loading
    double cjzj = 0;     // the document's net amount
    QString myfsdm;      // trade-mode code
    QString gjdm;        // country code
    QString invoiceId;   // syh
    std::optional<QString> bgdbh; // customs declaration number to record on the form
};

// Forms that a document's field changes asked for; the document's save applies them in its
// own transaction (applyVerificationForms), and a cancelled edit clears them.
class VerificationFormQueue {
public:
    // Queues a request; one with an empty form number is ignored, and one replaces an earlier
    // request of the same kind (form or declaration number) for the same document.
    void add(const VerificationFormRequest &r);
    const std::vector<VerificationFormRequest> &requests() const { return requests_; }
    bool isEmpty() const { return requests_.empty(); }
    void clear() { requests_.clear(); }

private:
    std::vector<VerificationFormRequest> requests_;
};

// Applies the requests in order, inside the caller's transaction: a form number not yet in
// hxdb gets a row in state "领用" linked to the invoice (with the declaration number when the
// request carries one); an existing form only takes a declaration number. Returns false with
// `err` set when a statement fails; the caller then rolls back its save.
bool applyVerificationForms(const Db &db, const std::vector<VerificationFormRequest> &requests,
                            DbError *err);

} // namespace kv::rules
