#pragma once
// A window's first paint writes every pixel of a backing store that the system has just handed
// out, and each 4 kB page of it first written costs a trap into the kernel: on some virtual
// machines 20 to 50 us a page, some 20 to 40 ms for an editor's window, paid again by every
// window opened. The pages of the backing store are asked for in one call instead, as the
// window is first exposed (madvise MADV_POPULATE_WRITE, about 1 ms for 4 MB), before the paint
// writes them: on this project's virtual machines the paint's first writes still cost about
// half of what they did (the host maps each page on its first touch), the rest is saved. What is painted and when does not change: the store is sized as Qt sizes it
// for that paint and the whole window is painted then, as it would be anyway.
//
//   prepareFirstPaint(window); // EditorBase does it for its window as it shows
//   prepareEveryFirstPaint();  // once for the process: every window and dialog as it first shows
class QWidget;

namespace kv::forms {

// Readies the backing store of `window` (a top-level widget, shown or about to be) before its
// first paint; a window already painted, or one not backed by an image in memory, is left as
// it is.
void prepareFirstPaint(QWidget *window);

// From now on every top-level window and dialog of the application is readied as it shows
// (menus, drop-down lists, tool tips and other pop-ups are left to Qt); later calls do nothing.
void prepareEveryFirstPaint();

// Backing stores readied so far (for tests).
int preparedFirstPaints();

} // namespace kv::forms
