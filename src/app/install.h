#pragma once
// Start-up wiring of the windows of every subsystem: each subsystem has one install function
// that registers its windows with the command registry (shell/commands.h), the record
// commands of the list pages (lists/recordcommands.h) and whatever other registry it serves.
// installWindows() calls them all; main.cpp calls it once, before the main window is shown.
// A new subsystem adds its install function here and a call in install.cpp.
namespace kv {

// Registers every document kind (lists/documentkind.h): what New, Edit, the number dialog,
// the list pages and the line sources know of each kind. installWindows() calls it first;
// tests that need the kinds without the windows call it alone. Calling it again replaces the
// kinds with the same declarations.
void installKinds();
void installWindows();

} // namespace kv
