#pragma once
// Points the places that the suite shares with the rest of the machine at folders inside one
// folder of a test or benchmark program: the registry file, the configuration, data and common
// data folders, the state folder (journals of files written in place) and the runtime folder
// (where the exporter keeps its single-instance mark). A
// program that calls this before anything reads them neither reads nor changes the machine's
// state, and a user's open exporter or a second run cannot change its result.
#include <cstdlib>
#include <filesystem>

namespace platform::win::testing {

inline void UsePrivateEnvironment(const std::filesystem::path& folder)
{
    for (const char* sub : {"config", "data", "common", "runtime", "state"})
        std::filesystem::create_directories(folder / sub);
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    const auto set = [](const char* name, const std::filesystem::path& value) { setenv(name, value.c_str(), 1); };
    set("KS_REGISTRY_FILE", folder / "registry.reg");
    set("XDG_CONFIG_HOME", folder / "config");
    set("XDG_DATA_HOME", folder / "data");
    set("KS_COMMON_APPDATA", folder / "common");
    set("XDG_RUNTIME_DIR", folder / "runtime");
    set("XDG_STATE_HOME", folder / "state");
}

} // namespace platform::win::testing
