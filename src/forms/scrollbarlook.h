#pragma once
// Scroll bars paint without the raster engine's thread pool. Under the Fusion style a scroll
// bar's groove and handle are gradients framed by lines, and the raster engine hands a fill
// of more than about 96 spans (a rectangle that many pixels high, a line that many pixels
// long) to its thread pool in parts and waits for them: every paint of a grid's scroll bar
// woke threads and waited for them, about a third of a list page's first screen (more on a
// busy machine). The style paints a vertical bar in stretches of 64 pixels down its length,
// each into a picture of its own that is then copied: the same pixels, without threads. A
// horizontal bar is left to Qt (cut across its length, the rounded ends of its handle come out
// a shade different at the cuts), and so are a bar under the mouse or pressed (the style
// shows the part under it) and another style.
//
//   keepScrollBarsOffThreads(view); // PageGrid does it for its views
class QAbstractScrollArea;
class QScrollBar;

namespace kv::forms {

// Lets `bar` paint in stretches; a bar that does already is left as it is.
void paintScrollBarInStretches(QScrollBar *bar);
// Both scroll bars of `area`.
void keepScrollBarsOffThreads(QAbstractScrollArea *area);

// Paints of bars in stretches so far (for tests).
int scrollBarsPaintedInStretches();

// The length of a stretch: fills of up to 64 spans stay on the painting thread.
inline constexpr int kScrollBarStretch = 64;

} // namespace kv::forms
