#pragma once
// The commodity (module code 1): a catalogue record, created through the number dialog and
// edited in TfrmCommodityEdit.
#include "forms/commandspec.h"

#include <QList>

namespace kv::commodity {

// The commands of the editor's tool bar in their order, by id (Command, commoditylogic.h): texts,
// keys and how their states follow; the editor gives the handlers.
QList<forms::CommandSpec> toolBarCommands();
// The commands of the quantity price tiers' menu and of the cost page.
QList<forms::CommandSpec> tierCommands();
QList<forms::CommandSpec> costCommands();

// Registers the commodity kind (numbering, defaults, field rules, editor).
void installCommodityKind();

} // namespace kv::commodity
