#pragma once
// What the loader's jobs pass to JobWindow::SetStatus, and so what the
// dialog's lamp and the command line's status show.
inline constexpr int STATUS_FAILED = 1;  // red
inline constexpr int STATUS_DONE = 2;    // green
inline constexpr int STATUS_BUSY = 3;    // yellow
