#pragma once
// What another user did to a record since an editor read it, in the words of the message
// that refuses the editor's save: deleted, approved or reviewed (and by whom), or changed.
// Read from the stored row by the record's key when the save was refused.
#include <QString>

namespace kv {
class Dataset;
}

namespace kv::forms {

// `what` names the record ("合同", "单证"). The current row of `master` is the record read
// before; nothing is said about the user's own edits.
QString conflictWords(const Dataset &master, const QString &what);

} // namespace kv::forms
