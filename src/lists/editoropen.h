#pragma once
// Opening the one window of an editor kind on a list's record (one window per kind: see
// EditorBase::openSingle). Without a chosen record and no open window the person is asked to
// choose one; `before` runs; `load` reads the record `key` (false: nothing opens, it has said
// why); a new window is made as T(parent, list) and built (EditorAccess); the window follows
// the opening list by its key field.
//
//   return openRecordEditor<TfrmSample>(theEditor, r, {kTitle, "请先选择寄样单。", "bianhao"},
//                                       [&r](const QString &key) { return loadSample(r.parent, key); });
#include "forms/editorbase.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"

namespace kv::lists {

// Makes and builds an editor window; an editor whose constructor is its own names this struct
// its friend.
struct EditorAccess {
    template <class T>
    static T *make(QWidget *parent, Dataset *list)
    {
        auto *e = new T(parent, list);
        e->build();
        return e;
    }
};

struct EditorOpening {
    QString title;        // the window's caption, for the messages
    QString chooseFirst;  // said when no record is chosen and no window is open
    QString listKey;      // the key field of the opening list
    // Runs after the record check and before any record is read, also into an open window
    // (another editor on the same datasets settles first); false: nothing opens.
    std::function<bool()> before = {};
};

template <class T>
T *openRecordEditor(QPointer<T> &slot, const RecordRequest &r, const EditorOpening &o,
                    const std::function<bool(const QString &key)> &load)
{
    const QString key = r.key.trimmed();
    if (!slot && key.isEmpty()) {
        showMessage(r.parent, o.title, o.chooseFirst);
        return nullptr;
    }
    if (o.before && !o.before())
        return nullptr;
    T *ed = forms::EditorBase::openSingle<T>(slot, key, [&r, &key, &load]() -> T * {
        if (!load(key))
            return nullptr;
        return EditorAccess::make<T>(r.parent, r.list);
    });
    if (ed && r.list)
        ed->setList(r.list, o.listKey);
    return ed;
}

} // namespace kv::lists
