#pragma once
// `TfrmAgreement` ("协议书"): the letter window (printing/letter/letteredit.h) on an agency
// agreement — the `agreement` row with its "协议" text, printed through the hub with
// agreement.xml (the window closes for the hub and opens again when it is left).
#include "printing/letter/letteredit.h"

namespace kv::contracts {

class TfrmAgreement : public printing::LetterEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;
public:
    static TfrmAgreement *open(const lists::RecordRequest &r);
    static TfrmAgreement *instance();

private:
    TfrmAgreement(QWidget *parent, Dataset *list);
};

} // namespace kv::contracts
