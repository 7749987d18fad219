#pragma once
// The shell's special folders, mapped to the XDG base folders of the user.
//
//   CSIDL_APPDATA         $XDG_CONFIG_HOME  (default ~/.config)       roaming settings
//   CSIDL_LOCAL_APPDATA   $XDG_DATA_HOME    (default ~/.local/share)  data of this machine
//   CSIDL_COMMON_APPDATA  $KS_COMMON_APPDATA (default /var/lib)       data of all users
//   CSIDL_PERSONAL        $XDG_DOCUMENTS_DIR (default ~/Documents)
//
// XDG variables that do not hold an absolute path are ignored, as the XDG rules say.
#include <optional>
#include <string>
#include <string_view>

namespace platform::win {

constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_COMMON_APPDATA = 35;

// The folder of a CSIDL (without a trailing '/'); nothing for an unknown CSIDL or when the
// user's home folder is not known.
std::optional<std::string> GetShellFolderPath(int csidl);

// The folder of a CSIDL with a sub-path appended ('\' in the sub-path counts as '/'), created
// with its missing parents. Nothing when the folder is unknown or cannot be created; an existing
// folder is fine.
std::optional<std::string> GetShellFolderPathAndSubDir(int csidl, std::string_view subDir);

} // namespace platform::win
