#pragma once
// The display front end (FLTK). Programs reach it through FrontEnd.h; this header adds what only
// this front end can do.

namespace platform::ui {

// After `seconds`, from the event loop: closes the window on top (a dialog or a message box) as
// its close box does. For unattended runs of windows that wait for a person.
void CloseTopWindowLater(double seconds);

} // namespace platform::ui
