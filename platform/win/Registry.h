#pragma once
// The registry of the suite: a small text store in the form of a registry export file
// (a ".reg" file), in place of the Windows registry.
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_CLASSES_ROOT\Software\ks Orvel Software GmbH\ks Tessal\2013]
//     "ks.ini"="/opt/ks/etc"
//     "InstallDir"="/opt/ks"
//
// Only string values are read and written; key paths and value names compare without regard to
// ASCII case, as in the registry. Inside the quotes, \\ stands for a backslash and \" for a
// quote. Every other line of the store (comments, blank lines, values of other kinds such as
// dword:, hex:, hex(2):, hex(7): with their continuation lines, the removal of a key) is kept
// byte for byte in its place when the store is written; a new value goes behind the last value
// line of its key, a new key to the end.
//
// Where the store lives: the file named by the environment variable KS_REGISTRY_FILE when it is
// set (then that file alone is read and written); otherwise the user's file
// $XDG_CONFIG_HOME/ks-tessal/registry.reg (~/.config/... when XDG_CONFIG_HOME is not set),
// then the machine's file /etc/ks-tessal/registry.reg, the user's value winning. Writes go to
// the user's file. The file is read at every query, so a change is seen at once.
//
// A store file that is not a regular file (a named pipe, a device, a folder) or is larger than
// 16 MiB is not read: a query finds nothing in it, and it is never written over. A change that
// would make the store larger than that is not written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

// The name of a root as a registry export writes it ("HKEY_CLASSES_ROOT").
const char* RegistryRootName(RegistryRoot root);

// The string value `name` of the key `subKey` below `root`; nothing when the key or the value
// does not exist. An empty name is the key's default value ("@" in the file).
std::optional<std::string> RegQueryString(RegistryRoot root, std::string_view subKey,
                                          std::string_view name);

// Sets (creates) a string value; false when the store cannot be read or written, or when the
// key, name or value holds a line break or a zero byte, which a line of the store cannot hold
// (the store then stays as it was).
bool RegSetString(RegistryRoot root, std::string_view subKey, std::string_view name,
                  std::string_view value);

// Removes a value; false when it did not exist or the store cannot be written.
bool RegDeleteValue(RegistryRoot root, std::string_view subKey, std::string_view name);

// The files that are read, in the order they are asked (the first one is the one written): the
// file that KS_REGISTRY_FILE names where this user may take it (none at all where it names one
// that another user could change), else the user's and the machine's store.
std::vector<std::string> RegistryFiles();

} // namespace platform::win
