#pragma once
// The line grids and field binders of the process, each entered as it is made, so that
// commitEdits (recorddialog.h) ends the edits of a window's own without searching every
// object of the window at each save.
class QObject;

namespace kv::forms {

// `gridOrBinder` (a LineGrid or a FieldBinder) is kept while it lives.
void enterEditing(QObject *gridOrBinder);

} // namespace kv::forms
