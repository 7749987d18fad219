#pragma once
// The shell services that hand work to other programs, each with a default for Linux and a seam
// for tests:
// - the "open" verb: the desktop's launcher (xdg-open, found along PATH) opens a file or URL;
// - the help viewer: shows a help file (with a command and a topic id, which the launcher cannot
//   pass on: by default the file is opened with the launcher);
// - the connection probe: whether the computer is online (by default: a network interface other
//   than the loopback is up);
// - the Windows folder, where "WIN.INI" lies: $KS_WINDOWS_DIR (unset: unknown).
#include <functional>
#include <optional>
#include <string>

namespace platform::win {

using ShellOpenHandler = std::function<bool(const std::string& target)>;
using HelpViewer = std::function<bool(const std::string& file, unsigned command, unsigned long id)>;
using ConnectionProbe = std::function<bool()>;

// True when the launcher was started.
bool ShellOpen(const std::string& target);
bool ShowHelpFile(const std::string& file, unsigned command, unsigned long id);
bool InternetConnected();

// Each returns the handler it replaces; an empty one restores the default.
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);
HelpViewer SetHelpViewer(HelpViewer viewer);
ConnectionProbe SetConnectionProbe(ConnectionProbe probe);

std::optional<std::string> WindowsFolder();

} // namespace platform::win
