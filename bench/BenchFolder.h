#pragma once
// A benchmark program's own temporary folder, made on first use and removed with everything in
// it when the program ends. The folder object removes it in its own destructor, so the removal
// never reads a path that is already destroyed.
#include "platform/win/testing/PrivateEnvironment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class BenchFolder {
public:
    // prefix: the start of the folder's name in the system's temporary folder.
    explicit BenchFolder(const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Points the registry file, the settings, state and runtime folders at a folder of the program's
// own, so that what the machine's user keeps there (a journal, a lock) changes no figure.
inline bool UsePrivateEnvironment()
{
    static const BenchFolder folder("bench_env");
    platform::win::testing::UsePrivateEnvironment(folder.Path());
    return true;
}

} // namespace bench
