#pragma once
// The number dialog `TfrmBianhao`: a new record of a numbered kind gets its key here.
#include <QString>
#include <optional>

class QWidget;

namespace kv {

// Shows the number dialog for the kind of `moduleCode` (modal, owned by `parent`). On
// "确定" with a valid number the record is created with its kind's default values and
// written; the result is its key. nullopt when the user gives up or nothing was created.
std::optional<QString> showNumberDialog(QWidget *parent, int moduleCode);

} // namespace kv
