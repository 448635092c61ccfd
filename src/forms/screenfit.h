#pragma once
// Every window of the program lies within the available area of its screen (the desktop
// without its panels): a window that would open partly off that area moves in, and one larger
// than it shrinks to it, so that its buttons can always be reached.
//
//   forms::installScreenFit();   // once, at start: every window as it is shown
//   forms::placeOnScreen(window); // one window now (after moving it beside another)
#include <QRect>

class QWidget;

namespace kv::forms {

// The frame `window` moved (and, where it is larger, shrunk) to lie within `available`.
QRect fitInside(const QRect &window, const QRect &available);

// Moves and shrinks a top-level window so that its frame lies within the available area of
// its screen (the screen under its centre, else the primary one).
void placeOnScreen(QWidget *window);

// Places every top-level window on its screen as it is shown (popups, tool tips and menus
// place themselves).
void installScreenFit();

} // namespace kv::forms
