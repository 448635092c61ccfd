#pragma once
// Tall panels of the Fusion style painted without the raster engine's threads. The engine hands
// a fill or line of 96 rows or more to its thread pool in parts and waits for them: a tab
// widget's frame (a fill of the whole page with two rectangles round it) and a scroll bar's
// groove (a gradient down its length) paid for waking threads at every paint of every window.
// The tab frame is painted by the style itself, the same option as the widget's own paint,
// clipped to bands of 32 rows, each pixel once; a vertical scroll bar is painted by the style in
// stretches of 64 rows, each into a picture of its own, and a long horizontal one (a wide grid's:
// its lines along the bar went to the threads pixel by pixel) whole under a clip of its own
// rectangle. The same pixels either way. Another style, a tab widget in document mode, a low
// one, a short or transient scroll bar or one under the pointer or pressed paints as Qt paints
// it.
//
//   paintInBands(window); // EditorBase does it for its window as it shows, DeferredPages for a
//                         // page it builds, PageGrid for its views
class QWidget;

namespace kv::forms {

// Lets the tab widgets and scroll bars in `root` (and `root` itself) paint so; widgets that do
// already are left as they are.
void paintInBands(QWidget *root);

// Paints made here so far, tab frames and scroll bars (for tests).
int bandedPaints();

// The rows of a scroll bar's stretch: fills of up to 64 rows stay on the painting thread.
inline constexpr int kScrollBarStretch = 64;

} // namespace kv::forms
