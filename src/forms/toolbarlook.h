#pragma once
// The tool bars of an editor paint their look from pictures kept for the process. Under the
// Fusion style a main window's tool bar is a gradient with a light and a dark line across it,
// and the raster engine draws a line wider than about 96 pixels as spans of one pixel that it
// hands to its thread pool in parts and waits for: every bar of every window opened paid for
// threads to draw two lines. The style paints a bar once for each size, position among the bars,
// state and palette into a picture, and every paint of a bar alike after that copies it (the
// same pixels: the gradient covers the bar). Another style, a floating bar or one whose commands
// overflow into its extension paints as Qt paints it.
//
//   keepToolBarLook(bar); // EditorBase does it for its bars as the window shows
class QToolBar;

namespace kv::forms {

// Lets `bar` paint from the kept pictures; a bar that does already is left as it is.
void keepToolBarLook(QToolBar *bar);

// Pictures painted by the style so far (for tests of the store).
int paintedToolBarLooks();

} // namespace kv::forms
