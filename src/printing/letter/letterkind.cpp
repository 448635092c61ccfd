/*
 * Fills a document kind with refusal texts and one rule per LetterCommand, keyed by the command's
 * integer value.
 */
#include "printing/letter/letterkind.h"

#include "printing/letter/letteredit.h"

namespace kv::printing {

void declareLetterRules(lists::DocumentKind &k)
{
    using C = LetterCommand;
    k.texts.noRight = QStringLiteral("您没有修改数据的权限。");
    k.texts.otherDepart = QStringLiteral("您没有修改本单数据的权限。");
    k.texts.notOwn = QStringLiteral("您没有修改本单数据的权限。");
    const forms::CommandRule access{forms::ApprovalCheck::None, {}, forms::RightsCheck::Scope};
    const forms::CommandRule free{forms::ApprovalCheck::None, {}, forms::RightsCheck::None};
    // Each LetterCommand stands in exactly one of the two loops, three here and nine below; a
    // command added to the enum needs a place too.
    for (C c : {C::Delete, C::Save, C::PickPartner})
        k.commandRules.insert(int(c), access);
    for (C c : {C::Design, C::SaveAs, C::Print, C::Close, C::Undo, C::Cut, C::Copy, C::Paste, C::Font})
        k.commandRules.insert(int(c), free);
    k.editorLoads = true;
}

} // namespace kv::printing
