#pragma once
// What the first window of the process would otherwise set up while the user waits for it:
// the image readers (Qt loads every picture-format plugin the first time it reads a picture,
// here the tool bars' overflow icon), the application font with its Chinese fallback (the
// font files opened and their tables read at the first text laid out), the style's standard
// icons of the tool bars and item views, the settings file (parsed once and kept by Qt for
// the process), and the heap memory windows are made of (its pages asked of the system now,
// and a closed window's memory, its backing store too, kept for the next); and every window
// and dialog shown afterwards gets its backing store readied before its first paint
// (forms/firstpaint.h). Done once, after the main window shows, it makes the first editor
// open as fast as the ones after it.
//
//   QTimer::singleShot(0, [] { forms::prepareWindows(); }); // main(), once the main window shows
class QWidget;

namespace kv::forms {

// Sets the above up once for the process; later calls do nothing.
void prepareWindows();

} // namespace kv::forms
