#pragma once
// Whether a command may change a list row: the modify right of the page's own item, then its
// modify scope against the row's department and salesman ("全部", "本部门", "本人"; any other
// scope changes nothing). The rights are those the page was loaded with, never those of the
// last check made for another item.
#include "data/rights.h"

#include <QString>
#include <optional>

namespace kv::lists {

// "你没有编辑的权限，请与管理员联系。"
QString noEditRightText();

// The refusal of a change to a row of `depart` and `salesman`, or nullopt when it may go on.
std::optional<QString> rowEditRefusal(const ItemRights &rights, const QString &depart, const QString &salesman);

} // namespace kv::lists
