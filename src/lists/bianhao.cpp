#include "lists/bianhao.h"

namespace kv {

std::optional<QString> showNumberDialog(QWidget *parent, int moduleCode)
{
    Q_UNUSED(parent);
    Q_UNUSED(moduleCode);
    return std::nullopt;
}

} // namespace kv
