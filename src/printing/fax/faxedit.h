#pragma once
// `TfrmFax` ("传真编辑"): the letter window (letteredit.h) on a fax letter — the `fax` row
// with its "传真" body, printed in full (fax.xml, "全打") or over the pre-printed form
// (faxa.xml, "套打"). The fax page's New (after the number dialog) and Edit show it; it stays
// open while the hub prints.
#include "printing/letter/letteredit.h"

namespace kv::printing {

class TfrmFax : public LetterEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;
public:
    static TfrmFax *open(const lists::RecordRequest &r);
    static TfrmFax *instance();

private:
    TfrmFax(QWidget *parent, Dataset *list);
};

const lists::DocumentKind &faxSpec();

} // namespace kv::printing
