#pragma once
// The system's simple beep: a BEL written to the controlling terminal (/dev/tty). False when the
// process has no terminal.
namespace platform::win {

bool Beep();

} // namespace platform::win
