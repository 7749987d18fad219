#pragma once
// What the sources of the fio_ family share: joining and splitting paths, the temporary folder.
#include "platform/file/Descriptor.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ksclb::fio {

constexpr const char* kSource = "Fio";
constexpr std::size_t kMaxPath = 259;

struct SplitPath {
    std::string folder; // with its last separator
    std::string name;   // name and extension
};

SplitPath Split(std::string_view path);

// fio_makepath(empty host part, folder, name) as a string; `ok` false when it fails.
std::string MakePath(const char* folder, const char* name, bool& ok);

// The temporary folder: $TMPDIR when it is an absolute path, else /tmp; without a trailing '/'.
std::string TempFolder();

// Walks to the temporary folder `temp` (made when it is missing) and opens it (O_RDONLY): 0 or an
// errno.
int OpenTempFolder(const std::string& temp, platform::file::FileDescriptor& folder);

} // namespace ksclb::fio
