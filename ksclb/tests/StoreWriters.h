#pragma once
// Each of the suite's store writers writing "k=new" into section "s" of the store at a path, in
// the way a program calls it: 0 on success. Tests of what a writer does to a file (the policy
// that replaces it or writes it in place, a kill in the middle) run them all.
#include "ksclb/KSEnv.h"
#include "ksclb/ksclb.h"
#include "platform/win/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ksclb::test {

// The key of the suite's settings in the registry.
inline constexpr const char* kSuiteKey = "Software\\ks Orvel Software GmbH\\ks Tessal\\2013";

inline int WriteIni(const std::string& path)
{
    return ini_write_string(path.c_str(), "s", "k", "new");
}

// 2 when the cache could not be opened or written, 1 when its close failed.
inline int WriteMini(const std::string& path)
{
    MINI_HANDLE h = mini_open(nullptr, path.c_str(), 0);
    if (h == nullptr || mini_write_string(h, "s", "k", "new") != 0)
        return 2;
    return mini_close(&h) == 1 ? 0 : 1;
}

inline int WriteEnv(const std::string& path)
{
    KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
    const bool written = env->SetString("s", "k", "new") == KS::KSENV_OK && env->WriteFile(path.c_str(), true);
    KS::CKSEnv::DestroyEnv(env, false);
    return written ? 0 : 1;
}

// The registry file at `path` for the time of the write.
inline int WriteRegistry(const std::string& path)
{
    ::setenv("KS_REGISTRY_FILE", path.c_str(), 1);
    const bool written = platform::win::RegSetString(platform::win::RegistryRoot::ClassesRoot, kSuiteKey, "k", "new");
    ::unsetenv("KS_REGISTRY_FILE");
    return written ? 0 : 1;
}

// fio_copy over the file at `path`, from "copy-source" beside the file's folder.
inline int WriteCopy(const std::string& path)
{
    const std::filesystem::path target(path);
    const std::string source = (target.parent_path().parent_path() / "copy-source").string();
    return fio_copy(nullptr, source.c_str(), target.parent_path().c_str(), target.filename().c_str());
}

} // namespace ksclb::test
