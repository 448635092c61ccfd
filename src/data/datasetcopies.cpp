/*
 * Rebuilds a chosen subset of another module's datasets from that module's declarations. The
 * constructor declares the datasets first, then their calculated fields, rules and masters, and
 * only after finishDeclarations() attaches the lookups, the connection and the source's rule
 * context.
 */
#include "data/datasetcopies.h"

#include "data/engine/dataset.h"

namespace kv {

DatasetCopies::DatasetCopies(const QString &name, const DataModule &source, const QStringList &names, QObject *parent)
    : DataModule(name, parent)
{
    QSet<QString> copied;
    for (const QString &n : names)
        if (const Dataset *src = source.dataset(n)) {
            make(src->name(), src->sql(), src->isBatch());
            copied.insert(n.toLower());
        }
    auto isCopied = [&copied](const QString &n) { return copied.contains(n.toLower()); };
    for (const RuleHookDecl &h : source.ruleHooks())
        if (isCopied(h.dataset)) {
            Dataset *d = dataset(h.dataset);
            calc(d, h.calculated);
            ruleHook(d, h.changes, h.install);
        }
    for (const MasterDecl &m : source.masters())
        if (isCopied(m.dataset) && isCopied(m.master))
            follow(dataset(m.dataset), m.master, m.masterFields, m.params);
    finishDeclarations();
    for (const LookupDecl &l : source.lookups()) {
        if (!isCopied(l.dataset))
            continue;
        // The given source serves its own lists directly, since live() returns the newest module
        // of that name, which may be another instance.
        const bool own = l.sourceModule == source.objectName();
        const DataModule *from = own ? &source : live(l.sourceModule);
        Dataset *list = own && isCopied(l.source) ? dataset(l.source) : from ? from->dataset(l.source) : nullptr;
        if (list)
            dataset(l.dataset)->addLookupField(l.field, l.keyField, list, l.sourceKey, l.result);
    }
    conn_ = source.connection();
    bindConnection();
    installRules(source.ruleContext());
}

} // namespace kv

#include "moc_datasetcopies.cpp"
