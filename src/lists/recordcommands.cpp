/*
 * Holds the process-wide registries that lead from a view kind and module code to the function
 * opening a window, and runs the dataset loads that come before an editor. Questions about a kind
 * go to its DocumentKind, with a neutral answer when the kind or its hook is absent. Loading is
 * layered: loadRecordOrSay() reports to the user, runRecordLoads() handles lines that depend on a
 * header, and runLoads() touches the datasets; the first failure stops the whole chain.
 */
#include "lists/recordcommands.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "lists/bianhao.h"
#include "lists/documentkind.h"
#include "forms/messages.h"

#include <QHash>
#include <QSet>
#include <map>

namespace kv::lists {

namespace {

// Keyed by (view kind, module code), so one code can hold an editor and a search window side by
// side, while a second registration for the same pair replaces the first.
std::map<std::pair<int, int>, RecordOpener> &views()
{
    static std::map<std::pair<int, int>, RecordOpener> v;
    return v;
}

NumberDialog &numberDialog()
{
    static NumberDialog d;
    return d;
}

} // namespace

void registerRecordView(RecordView kind, int moduleCode, RecordOpener opener)
{
    const auto k = std::make_pair(int(kind), moduleCode);
    if (opener)
        views()[k] = std::move(opener);
    else
        views().erase(k);
}

static QSet<int> &selfLoadingEditors()
{
    static QSet<int> codes;
    return codes;
}

void registerEditor(int moduleCode, RecordOpener opener, EditorLoad load)
{
    // Must run before opener is moved away below, because it tests it. The else branch also clears
    // an earlier ByEditor mark when the code is registered again as ByCommand or removed.
    if (opener && load == EditorLoad::ByEditor)
        selfLoadingEditors().insert(moduleCode);
    else
        selfLoadingEditors().remove(moduleCode);
    registerRecordView(RecordView::Editor, moduleCode, std::move(opener));
}

bool editorLoadsRecord(int moduleCode) { return selfLoadingEditors().contains(moduleCode); }

bool hasRecordView(RecordView kind, int moduleCode)
{
    return views().count(std::make_pair(int(kind), moduleCode)) > 0;
}

bool openRecordView(RecordView kind, const RecordRequest &request)
{
    const auto it = views().find(std::make_pair(int(kind), request.moduleCode));
    if (it == views().end())
        return false;
    // A copy: the window may register or replace views while it runs.
    const RecordOpener opener = it->second;
    opener(request);
    return true;
}

void setNumberDialog(NumberDialog dialog) { numberDialog() = std::move(dialog); }

std::optional<QString> runNumberDialog(QWidget *parent, int moduleCode)
{
    if (numberDialog())
        return numberDialog()(parent, moduleCode);
    return showNumberDialog(parent, moduleCode);
}

QString noNewRightText() { return QStringLiteral("您没有新建资料的权限."); }
QString noViewRightText() { return QStringLiteral("您没有查看的权限"); }
QString noEditorText() { return QStringLiteral("该资料的编辑窗口尚未安装，暂时不能打开。"); }

bool createsWithoutNumber(int moduleCode)
{
    const DocumentKind *kind = kindFor(moduleCode);
    return kind && kind->newWithoutNumber;
}

QList<KeyedLoad> editLoads(int moduleCode, const QVariant &key)
{
    const DocumentKind *kind = kindFor(moduleCode);
    // A kind without this hook gives an empty list, which runLoads() treats as success.
    return kind && kind->loads ? kind->loads(key) : QList<KeyedLoad>{};
}

std::optional<QString> editRefusal(int moduleCode, const ItemRights &rights)
{
    const DocumentKind *kind = kindFor(moduleCode);
    return kind && kind->editRefusal ? kind->editRefusal(rights) : std::nullopt;
}

QList<KeyedLoad> executionLoads(int moduleCode, const QVariant &key)
{
    const DocumentKind *kind = kindFor(moduleCode);
    return kind && kind->executionLoads ? kind->executionLoads(key) : QList<KeyedLoad>{};
}

KeyedLoad keyedLoad(const QString &dataset, const QString &table, const QString &keyColumn, const QVariant &key)
{
    // Table and column are pasted into the text, so they must be names fixed in code; only the key
    // is bound. Table "t" and column "c" give "select * from t where c=:key".
    return {dataset, QStringLiteral("select * from %1 where %2=:key").arg(table, keyColumn), {{QStringLiteral("key"), key}}};
}

// With neither text nor values, runLoads() merely opens the dataset again.
KeyedLoad reopenLoad(const QString &dataset) { return {dataset, {}, {}}; }

bool runRecordLoads(const QList<KeyedLoad> &loads, Dataset *lines, const std::function<QString()> &linesSql, DbError *err)
{
    // Done before the first load, so that open lines are not read along with a header that is
    // still moving to the new record.
    if (lines && lines->isOpen() && !lines->hasPendingChanges())
        lines->close();
    // Taken by value because the text may be filled in for this run without altering the caller's
    // list.
    for (KeyedLoad load : loads) {
        // linesSql() is called only when the lines' turn comes, so it can use the header loaded
        // just before. It must be callable whenever such a load is in the list.
        if (lines && load.sql.isEmpty() && DataModule::find(load.dataset) == lines)
            load.sql = linesSql();
        // One load per call, so that the next round already sees this one's rows.
        if (!runLoads({load}, err))
            return false;
    }
    return true;
}

bool loadRecordOrSay(QWidget *parent, const QString &title, const QString &what, const QString &key,
                     const QList<KeyedLoad> &loads, Dataset *lines, const std::function<QString()> &linesSql,
                     const Dataset *master)
{
    DbError err;
    if (!runRecordLoads(loads, lines, linesSql, &err)) {
        showMessage(parent, title, err.message);
        return false;
    }
    // The reads succeeded, yet the header has no row: the key does not exist. A null master is
    // reported the same way.
    if (!master || master->isEmpty()) {
        showMessage(parent, title, QStringLiteral("找不到%1“%2”。").arg(what, key));
        return false;
    }
    return true;
}

bool runLoads(const QList<KeyedLoad> &loads, DbError *err)
{
    for (const KeyedLoad &l : loads) {
        Dataset *ds = DataModule::find(l.dataset);
        if (!ds) {
            if (err)
                *err = {QStringLiteral("无法打开数据集 %1。").arg(l.dataset), {}};
            return false;
        }
        // Pending changes are dropped before the dataset gets its new text and values.
        if (l.cancelPending) {
            ds->cancel();
            ds->cancelBatch();
        }
        if (!l.sql.isEmpty())
            ds->setSql(l.sql);
        // A load without its own text opens the dataset's text again with these values.
        for (auto it = l.params.constBegin(); it != l.params.constEnd(); ++it)
            ds->setParam(it.key(), it.value());
        // Nothing is rolled back: if the third load fails, the first two datasets already hold the
        // new record.
        if (!ds->open(err))
            return false;
    }
    return true;
}

} // namespace kv::lists
