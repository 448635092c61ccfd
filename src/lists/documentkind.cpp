/*
 * Keeps the table of document kinds by module code and passes each kind's record facts, windows
 * and picture source on to their own registries.
 */
#include "lists/documentkind.h"

#include <map>

namespace kv::lists {

namespace {

std::map<int, DocumentKind> &registry()
{
    // Built on first use, so registration does not depend on static initialisation order. Map
    // nodes stay put, so pointers given out by kindFor() survive later registrations.
    static std::map<int, DocumentKind> kinds;
    return kinds;
}

} // namespace

std::optional<forms::CommandRule> DocumentKind::ruleOf(int command) const
{
    const auto it = commandRules.constFind(command);
    if (it == commandRules.constEnd())
        return std::nullopt;
    return *it;
}

QString DocumentKind::windowCaption(bool readOnly, const QString &number) const
{
    const QString &caption = readOnly ? readOnlyCaption : editableCaption;
    // The test avoids calling arg() on a caption without a placeholder, which would make Qt log a
    // warning.
    return caption.contains(QLatin1String("%1")) ? caption.arg(number.trimmed()) : caption;
}

void registerKind(DocumentKind kind)
{
    const int code = kind.moduleCode;
    // Filled in before the numbering receives its copy of the record facts.
    if (kind.record.moduleCode == 0)
        kind.record.moduleCode = code;
    numbering::registerRecordKind(kind.record);
    // The windows that the kind names; a kind without them leaves what is registered.
    if (kind.editor)
        registerEditor(code, kind.editor, kind.editorLoads ? EditorLoad::ByEditor : EditorLoad::ByCommand);
    if (kind.execution)
        registerExecutionView(code, kind.execution);
    if (kind.stockUp)
        registerStockUpView(code, kind.stockUp);
    if (kind.pictures)
        pictures::registerPictureSource(code, kind.pictures);
    // Moving comes last, since the calls above still read kind; code was saved for the same
    // reason.
    registry()[code] = std::move(kind);
}

const DocumentKind *kindFor(int moduleCode)
{
    const auto it = registry().find(moduleCode);
    return it == registry().end() ? nullptr : &it->second;
}

QList<const DocumentKind *> kinds()
{
    QList<const DocumentKind *> out;
    for (const auto &[code, kind] : registry())
        out.append(&kind);
    return out;
}

} // namespace kv::lists
