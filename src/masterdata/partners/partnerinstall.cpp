/*
 * Ties the partner module codes to the windows that edit them. Each code gets a callback that
 * opens its kind's editor with the request's parent, key and list. Nothing opens here; a window
 * appears when a callback runs.
 */
#include "masterdata/partners/partnerinstall.h"

#include "lists/recordcommands.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/shipagentedit.h"
#include "masterdata/partners/supplieredit.h"
#include "masterdata/pictures/picturesource.h"

namespace kv::partners {

void installPartnerEditors()
{
    for (int code : {3, 31, 32, 33, 34})
        lists::registerEditor(code, [](const lists::RecordRequest &r) {
            TfrmCustomerEdit::open(r.parent, r.key, TfrmCustomerEdit::Mode::Edit, r.list);
        }, lists::EditorLoad::ByEditor);
    for (int code : {35, 36, 37}) {
        lists::registerEditor(code, [](const lists::RecordRequest &r) { TfrmSupplier::open(r.parent, r.key, r.list); },
                              lists::EditorLoad::ByEditor);
        // The picture browser of the supplier pages follows the open supplier editor's history.
        pictures::registerPictureSource(code, []() -> std::optional<pictures::PictureSource> {
            // Looked up at each call and not captured, so the source is that of the editor open at
            // that moment; with none open there is no source.
            if (TfrmSupplier *ed = TfrmSupplier::instance())
                return ed->pictureSource();
            return std::nullopt;
        });
    }
    for (int code : {30, 38, 39, 41})
        lists::registerEditor(code, [](const lists::RecordRequest &r) { TfrmShipAgent::open(r.parent, r.key, r.list); },
                              lists::EditorLoad::ByEditor);
}

} // namespace kv::partners
