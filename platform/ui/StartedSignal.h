#pragma once
// A program that a starter runs tells the starter when its window is up, so that the starter can
// end at once then and, when the program ends before that (no display, a refused start), pass its
// exit status on. The starter passes the write end of a pipe as descriptor 3 and names it in
// KT_STARTER_READY_FD=3; the program writes one byte to it when its window is up and closes it.
// A program ended before that closes it by ending: the starter reads the end of the pipe.

namespace platform::ui {

inline constexpr const char* kStartedSignalVariable = "KT_STARTER_READY_FD";
// The descriptor the pipe is passed as.
inline constexpr int kStartedSignalDescriptor = 3;

// Tells the starter, if one waits, that the window is up: writes the byte and closes the
// descriptor, once; the variable is removed so that no program started later sees it. Does
// nothing when the variable does not name descriptor 3 or that is not a pipe.
void SignalStarted();

} // namespace platform::ui
