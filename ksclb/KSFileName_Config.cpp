// The members of CKSFileName that use the configuration: absolute paths through the path
// variables, folders named in ks.ksini. They stand above the configuration, the rest of the
// class below it.
#include "ksclb/KSFileName.h"

#include "ksclb/KsConfig.h"
#include "ksclb/KsConfigInternal.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include <string>

// AbsolutePathOf receives only this object, so a caller's project folder reaches it through the
// library's project folder setting, which is swapped for the call and then put back. With a null
// projectFolder the current setting is used untouched.
const char* CKSFileName::GetAbsolutePath(const char* projectFolder)
{
    const std::string saved = ks_GetProjDir();
    if (projectFolder != nullptr)
        ks_SetProjDir(projectFolder);
    ksclb::CopyCut(m_absolutePath, sizeof m_absolutePath, ksclb::config::AbsolutePathOf(*this));
    if (projectFolder != nullptr)
        ks_SetProjDir(saved.c_str());
    return m_absolutePath;
}

// A nonzero result of the search leaves the stored folder as it was.
bool CKSFileName::SetDirFromConfig(const char* file, const char* section, const char* key)
{
    char folder[260] = {};
    if (ks_suche_pfad_ex(file, section, key, folder) != 0)
        return false;
    return SetDir(folder);
}

bool CKSFileName::SetDirFromConfig(const char* section, const char* key)
{
    return SetDirFromConfig(nullptr, section, key);
}

bool CKSFileName::SetFileNameFromConfig(const char* section, const char* key, const char* name)
{
    // Both setters run before their results are combined, so the name is set even when the folder
    // lookup fails; false can therefore mean that one part has changed.
    const bool dir = SetDirFromConfig(section, key);
    const bool file = SetFileName(name, true);
    return dir && file;
}

const char* CKSFileName::GetRelativePath(const char* base, int attributes)
{
    // Emptied first, so the early returns below give "" and not the previous result.
    m_relativePath[0] = '\0';
    // The values are compared whole, not as bits: 144 (16 + 128) is refused.
    if (attributes != 128 && attributes != 16) {
        ks_error("GetRelativePath : Falscher Parameter", nullptr, nullptr, "KSFileName", __LINE__);
        return m_relativePath;
    }
    if (base == nullptr || base[0] == '\0')
        return m_relativePath; // no folder to be relative to (not the current one)
    const std::string from = ksclb::RelativeBase(base, attributes);
    // This refills m_absolutePath too, so a pointer from an earlier GetAbsolutePath then shows the
    // new text.
    ksclb::CopyCut(m_relativePath, sizeof m_relativePath,
                   ksclb::RelativePath(from, GetAbsolutePath(nullptr)));
    return m_relativePath;
}

const char* ksFileGetRelativePath(KS_FILE_HANDLE handle, const char* base, int attributes)
{
    // A refused handle gives null, whereas bad attributes or an empty base give "".
    return ksclb::CheckFileHandle(handle, "ksFileGetRelativePath") ? handle->GetRelativePath(base, attributes)
                                                                   : nullptr;
}

const char* ksFileGetAbsolutePath(KS_FILE_HANDLE handle)
{
    return ksclb::CheckFileHandle(handle, "ksFileGetAbsolutePath") ? handle->GetAbsolutePath(nullptr)
                                                                   : nullptr;
}
