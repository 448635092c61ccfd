#pragma once
// The rights check of the page that the main window is about to show.
#include "data/rights.h"

class QWidget;

namespace kv {

// The check of the page that is about to act on `item`: reads the rights; when refused, shows
// the refusal while ShowPermitMessage is true. `out` receives the rights either way (the page
// keeps them). The first form uses the main data module's connection.
bool CheckPermit(const QString &item, ItemRights *out = nullptr, QWidget *parent = nullptr);
bool CheckPermit(const Db &db, const QString &item, ItemRights *out = nullptr, QWidget *parent = nullptr);

} // namespace kv
