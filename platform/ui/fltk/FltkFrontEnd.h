#pragma once
// The display front end (FLTK). Programs reach it through FrontEnd.h; this header adds what only
// this front end can do.

#include <functional>
#include <string>
#include <string_view>

namespace platform::ui {

// The chooser's filter for a filter "Name|pattern|...|": one "name\tpattern" line per pair. The
// chooser shows each as the name followed by "(pattern)", so a name that ends in its own
// pattern in parentheses ("hxm file (*.hxm)") gives it without them; "*.*" becomes "*", which on
// Linux also takes names without a dot.
std::string ChooserFilter(std::string_view filter);

// After `seconds`, from the event loop: closes the window on top (a dialog or a message box) as
// its close box does. For unattended runs of windows that wait for a person.
void CloseTopWindowLater(double seconds);

// For tests that watch the window during a long run: the frames drawn of the dialogs' windows
// so far; a function called after each pump that took the window's events and repainted it (an
// empty one: none); work done from the event loop after `seconds`.
unsigned long PaintedFrames();
void SetPumpObserver(std::function<void()> observer);
void RunLater(double seconds, std::function<void()> work);

} // namespace platform::ui
