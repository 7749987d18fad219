// CKSFileName and the ksFile handle functions. The members that read the configuration are in
// KSFileName_Config.cpp.
#include "ksclb/KSFileName.h"

#include "ksclb/Fio.h"
#include "ksclb/FioInternal.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace {

// Keeps a file name as drive, folder, name and extension in fixed fields and puts them together on
// request. The four part setters store what they are given even when it fails the validity check;
// their result is the verdict, and GetError repeats the check later. Each change marks the cached
// path outdated, and GetPath rebuilds it when next asked. Composed texts live in buffers inside
// the object, so a returned pointer is good only until a later call rewrites that buffer. The
// ksFile functions offer the same object behind a handle, with a null check and int results.
constexpr const char* kSource = "KSFileName";

void Report(const char* text1, const char* text2 = nullptr)
{
    ks_error(text1, text2, nullptr, kSource, __LINE__);
}

std::string_view View(const char* text)
{
    // A string_view must not be built from a null pointer, so null becomes an empty view.
    return text != nullptr ? std::string_view(text) : std::string_view();
}

bool Empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// The parts of a path: folder (with its last separator), name, extension (without its point).
// A point at the start of the name is part of the name.
struct Parts {
    std::string dir;
    std::string name;
    std::string ext;
    bool hasExt = false;
};

Parts SplitParts(std::string_view text)
{
    // The parts as they stand: a name too long for its field is refused by the checks, never cut
    // into a valid one.
    const ksclb::fio::SplitPath split = ksclb::fio::Split(text);
    Parts parts;
    parts.dir = split.folder;
    parts.name = split.name;
    // The last point decides: "a.tar.gz" gives a.tar and gz, while ".cfg" stays a name without
    // extension. "a." has an extension that is empty, which is why hasExt is kept apart from ext.
    const size_t point = parts.name.rfind('.');
    if (point != std::string::npos && point > 0) {
        parts.ext = parts.name.substr(point + 1);
        parts.name.resize(point);
        parts.hasExt = true;
    }
    return parts;
}

// Stores text cut to the field; true when it had to be cut.
template <size_t N>
bool StoreCut(char (&field)[N], std::string_view text)
{
    ksclb::CopyCut(field, N, text);
    // The terminator needs a byte of its own: a field of 256 takes 255 characters whole and cuts
    // 256.
    return text.size() >= N;
}

} // namespace

CKSFileName::CKSFileName(const char* name, const char* ext, const char* dir, const char* drive)
{
    Init();
    // The name may bring a folder and an extension with it. It is set first so that the separate
    // arguments below override them.
    if (!Empty(name))
        SetFileName(name, true);
    if (!Empty(ext)) {
        // The name argument's own extension stays part of the name: a.b with txt is a.b + txt.
        const std::string kept = m_ext;
        // SetExt has overwritten m_ext by now, hence the copy taken before. The sum counts the
        // name, the point and the kept extension, and the strcat calls need it to stay within 255.
        if (SetExt(ext) && !kept.empty() && std::strlen(m_name) + 1 + kept.size() <= 255) {
            std::strcat(m_name, ".");
            std::strcat(m_name, kept.c_str());
        }
    }
    if (!Empty(dir))
        SetDir(dir);
    if (!Empty(drive))
        SetDrive(drive);
}

void CKSFileName::Init()
{
    m_name[0] = m_ext[0] = m_dir[0] = m_drive[0] = '\0';
    m_path[0] = m_relativePath[0] = m_absolutePath[0] = m_compactPath[0] = '\0';
    m_fileName[0] = m_dirWithDrive[0] = m_lastDir[0] = '\0';
    // Makes the first GetPath build the path instead of returning the empty buffer as a finished
    // one.
    m_pathOutdated = true;
    m_nameSet = m_extSet = m_dirSet = m_driveSet = false;
    m_nameCut = m_extCut = false;
}

bool CKSFileName::TerminateDir(char* dir)
{
    const size_t length = std::strlen(dir);
    // An empty folder stays empty: adding a separator would turn it into the root.
    if (length == 0 || ksclb::IsSeparator(dir[length - 1]))
        return true;
    // Length 254 is the longest that still gets a separator, with the terminator then at index
    // 255. The buffer passed in must therefore hold at least 256 bytes.
    if (length + 1 >= 256) {
        Report("TerminateDir() : length error");
        return false;
    }
    dir[length] = '/';
    dir[length + 1] = '\0';
    return true;
}

void CKSFileName::StandardizeDir(char* dir)
{
    TerminateDir(dir);
    char* out = dir;
    // Rewriting in place works because out never gets ahead of p. "a//b" becomes "a/b/", and
    // "//host//x" becomes "//host/x/": the second separator is kept because out is then only one
    // past the start.
    for (const char* p = dir; *p != '\0'; ++p) {
        const char c = *p == '\\' ? '/' : *p;
        // Runs of separators become one; a leading pair stays.
        if (c == '/' && out > dir + 1 && out[-1] == '/')
            continue;
        *out++ = c;
    }
    *out = '\0';
}

const char* CKSFileName::GetFileName(bool withExt)
{
    // An extension without a name gives an empty text, not a point followed by the extension.
    if (!withExt || m_name[0] == '\0' || m_ext[0] == '\0')
        return m_name;
    ksclb::CopyCut(m_fileName, sizeof m_fileName, std::string(m_name) + "." + m_ext);
    return m_fileName;
}

const char* CKSFileName::GetDir(bool withDrive)
{
    if (!withDrive || m_drive[0] == '\0')
        return m_dir;
    ksclb::CopyCut(m_dirWithDrive, sizeof m_dirWithDrive, std::string(m_drive) + m_dir);
    return m_dirWithDrive;
}

const char* CKSFileName::GetPath()
{
    if (!m_pathOutdated)
        return m_path;
    // Every failure below leaves this empty text and keeps the outdated flag, so the next call
    // tries again.
    m_path[0] = '\0';
    // An extension alone is no path. All four parts empty is not reported: the path is then simply
    // empty, which GetError turns into KS_FILE_NAME_EMPTY.
    if (m_name[0] == '\0' && m_dir[0] == '\0' && m_drive[0] == '\0' && m_ext[0] != '\0') {
        Report("GetPath(): Kein gültiger Pfad");
        return m_path;
    }
    // A first test on the bare parts. The point and an inserted root separator are not counted
    // yet, so parts of 259 characters pass here and may still fail the second test.
    if (std::strlen(m_name) + std::strlen(m_dir) + std::strlen(m_drive) + std::strlen(m_ext) >= 260) {
        Report("GetPath(): Kein gültiger Pfad");
        return m_path;
    }
    std::string path = std::string(m_drive) + m_dir;
    if (m_name[0] != '\0') {
        path += m_name;
        if (m_ext[0] != '\0')
            path += std::string(".") + m_ext;
    }
    // A drive is followed by the root.
    const size_t drive = std::strlen(m_drive);
    // Drive c: with name a.txt and no folder gives c:/a.txt, not c:a.txt.
    if (drive > 0 && (path.size() == drive || !ksclb::IsSeparator(path[drive])))
        path.insert(drive, 1, '/');
    if (path.size() >= 260) {
        Report("GetPath(): Buffer zu klein");
        return m_path;
    }
    std::memcpy(m_path, path.c_str(), path.size() + 1);
    m_pathOutdated = false;
    return m_path;
}

const char* CKSFileName::GetLastDir()
{
    // A folder without components gives an empty text.
    const std::vector<std::string> parts = ksclb::PathComponents(m_dir);
    ksclb::CopyCut(m_lastDir, sizeof m_lastDir, parts.empty() ? std::string() : parts.back());
    return m_lastDir;
}

const char* CKSFileName::GetCompactPath(unsigned long maxChars)
{
    m_compactPath[0] = '\0';
    // The size is tested first, so fio_CompactPath never runs with a limit larger than the buffer.
    // Any result but 1 counts as failure and clears what may have been written.
    if (maxChars == 0 || maxChars > sizeof m_compactPath ||
        fio_CompactPath(m_compactPath, GetPath(), static_cast<unsigned>(maxChars), 0) != 1) {
        m_compactPath[0] = '\0';
        Report("GetCompactPath: failed");
    }
    return m_compactPath;
}

bool CKSFileName::SetFileName(const char* text, bool splitExt)
{
    m_pathOutdated = true;
    m_nameSet = !Empty(text);
    // Clears the name only; extension and folder keep their values.
    if (Empty(text)) {
        m_name[0] = '\0';
        m_nameCut = false;
        return true;
    }
    Parts parts = SplitParts(text);
    bool ok = true;
    // Without splitting, the extension goes back into the name and m_ext stays untouched. The sum
    // includes the point: 251 + 1 + 3 = 255 still fits.
    if (!splitExt && parts.hasExt) {
        if (parts.name.size() + 1 + parts.ext.size() < 256)
            parts.name += "." + parts.ext;
        else
            Report("Buffer too small");
        parts.hasExt = false;
    }
    // The full name is judged, then stored cut; m_nameCut remembers that something was lost.
    ok = FileNameValid(parts.name.c_str()) && ok;
    m_nameCut = StoreCut(m_name, parts.name);
    // The call stands to the left of && so that this part is stored even if the name was refused.
    // A text without a point leaves the old extension in place: "b" set on a.txt gives b.txt. "b."
    // clears it.
    if (parts.hasExt)
        ok = SetExt(parts.ext.c_str()) && ok;
    if (!parts.dir.empty())
        ok = SetDir(parts.dir.c_str()) && ok;
    return ok;
}

bool CKSFileName::SetExt(const char* ext)
{
    m_pathOutdated = true;
    m_extSet = !Empty(ext);
    if (Empty(ext)) {
        m_ext[0] = '\0';
        m_extCut = false;
        return true;
    }
    // The extension is judged in full, before it is cut to its field.
    const bool ok = ExtValid(ext);
    std::string_view text = View(ext);
    // front() needs a text that is not empty, which the return above guarantees. Both ".txt" and
    // "txt" are stored as txt.
    if (text.front() == '.')
        text.remove_prefix(1);
    m_extCut = StoreCut(m_ext, text);
    return ok;
}

bool CKSFileName::SetDir(const char* dir)
{
    m_pathOutdated = true;
    m_dirSet = !Empty(dir);
    if (Empty(dir)) {
        m_dir[0] = '\0';
        return true;
    }
    // Work is done on a copy cut to 255 characters. All 260 bytes go to m_dir later, so m_dir must
    // be at least that large.
    char copy[260] = {};
    ksclb::CopyCut(copy, 256, dir);
    TerminateDir(copy);
    // Only the verdict is kept: a folder that fails the check is still stored and standardized.
    const bool ok = DirValid(copy);
    std::memcpy(m_dir, copy, sizeof copy);
    StandardizeDir(m_dir);
    return ok;
}

bool CKSFileName::SetDrive(const char* drive)
{
    m_pathOutdated = true;
    m_driveSet = !Empty(drive);
    if (Empty(drive)) {
        m_drive[0] = '\0';
        return true;
    }
    ksclb::CopyCut(m_drive, sizeof m_drive, drive);
    return DriveValid(m_drive);
}

bool CKSFileName::AddDir(const char* sub)
{
    if (sub == nullptr) {
        Report("AddDir(): NULL-Pointer");
        return false;
    }
    if (sub[0] == '\0')
        return true;
    // An invalid folder is reported and makes the result false, but it is still appended if it
    // fits.
    const bool ok = DirValid(sub);
    if (!ok)
        Report("AddDir(): Verzeichnis nicht gültig :", sub);
    if (std::strlen(m_dir) + std::strlen(sub) >= 260) {
        Report("AddDir(): Verzeichnis zu lang");
        return false;
    }
    // Plain joining is enough because the setters leave a folder with a separator at its end:
    // "/data/" plus "in" is "/data/in", and StandardizeDir adds the last separator.
    std::strcat(m_dir, sub);
    StandardizeDir(m_dir);
    m_dirSet = true;
    m_pathOutdated = true;
    return ok;
}

bool CKSFileName::RemoveLastDir()
{
    if (m_dir[0] == '\0')
        return false;
    std::string dir = m_dir;
    if (dir == "/")
        return false; // the root has nothing to remove
    // "/data/in/" loses its last separator, is cut at the one before "in" to "/data", and gets its
    // separator back below.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const size_t slash = dir.rfind('/');
    // A relative folder with one component, such as "data/", becomes empty. For "/data/" the
    // separator found is at 0, so one character is kept and the root remains.
    if (slash == std::string::npos)
        dir.clear();
    else
        dir.resize(slash == 0 ? 1 : slash); // a folder below the root leaves the root
    ksclb::CopyCut(m_dir, sizeof m_dir, dir);
    if (m_dir[0] != '\0')
        StandardizeDir(m_dir);
    m_pathOutdated = true;
    return true;
}

bool CKSFileName::ReplaceDir(const char* oldDir, const char* newDir)
{
    bool ok = true;
    // An empty new folder is allowed and takes the old one out. An invalid one is reported and
    // makes the result false, yet the replacement goes on.
    if (!Empty(newDir) && !DirValid(newDir)) {
        Report("ReplaceDir(): Verzeichnis nicht gültig :", newDir);
        ok = false;
    }
    if (Empty(oldDir)) {
        Report("ReplaceDir(): Falscher Parameter");
        return false;
    }
    char from[260] = {};
    char to[260] = {};
    ksclb::CopyCut(from, 256, oldDir);
    ksclb::CopyCut(to, 256, View(newDir));
    // m_dir is kept in standardized form, so the search text must have the same separators and
    // ending to match it. An empty replacement is left empty, as it must not turn into a
    // separator.
    StandardizeDir(from);
    if (to[0] != '\0')
        StandardizeDir(to);
    if (str_repl(m_dir, sizeof m_dir, from, to) == nullptr) {
        Report("ReplaceDir() : Fehler beim Ersetzen");
        return false;
    }
    // Joins left by the replacement may hold doubled separators, which are removed here.
    StandardizeDir(m_dir);
    m_pathOutdated = true;
    return ok;
}

bool CKSFileName::FNToDir(const char* newName)
{
    // The current name, with its extension, becomes the last folder: "/data/" with a.txt turns
    // into "/data/a.txt/", and newName takes the place of the name. An object without a name only
    // gets the new one.
    const std::string current = GetFileName(true);
    if (!current.empty() && !AddDir(current.c_str()))
        return false;
    return SetFileName(newName, true);
}

bool CKSFileName::SetTemporaryFileName()
{
    char name[260] = {};
    // Without a temporary name the object keeps its old contents.
    if (fio_tmpnam(name, sizeof name) == nullptr)
        return false;
    return SetFileName(name, true);
}

CKSFileName CKSFileName::GetTemporaryFileName()
{
    CKSFileName name;
    // The result is not passed on: if no temporary name could be made, the object comes back as
    // constructed.
    name.SetTemporaryFileName();
    return name;
}

bool CKSFileName::FileNameValid(const char* text)
{
    // fio_test_filename answers 0 for an acceptable name, so the comparison turns it into a truth
    // value.
    return text != nullptr && fio_test_filename(text) == 0;
}

bool CKSFileName::ExtValid(const char* text)
{
    if (text == nullptr)
        return false;
    // A leading point counts towards the 255 characters, though it is not part of the name test
    // below.
    const size_t length = std::strlen(text);
    if (length == 0 || length > 255)
        return false;
    return fio_test_filename(text[0] == '.' ? text + 1 : text) == 0;
}

bool CKSFileName::DirValid(const char* text)
{
    if (Empty(text))
        return false;
    const std::string_view dir = View(text).substr(0, 259);
    for (const std::string& part : ksclb::PathComponents(dir)) {
        // The steps "." and ".." are accepted without asking the folder name test.
        if (part != "." && part != ".." && fio_test_foldername(part.c_str()) != 0)
            return false;
    }
    return true;
}

bool CKSFileName::DriveValid(const char* text)
{
    // Only a letter and a colon pass: "c:" does, "c:/" does not. isalpha needs the unsigned cast
    // for negative characters and may accept more letters in some locales, so the 0x80 test limits
    // it to ASCII.
    return text != nullptr && std::strlen(text) == 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
           (text[0] & 0x80) == 0 && text[1] == ':';
}

bool CKSFileName::PathValid(const char* text)
{
    if (text == nullptr)
        return false;
    const size_t length = std::strlen(text);
    // 259 characters and the terminator make the 260 bytes that GetPath also allows.
    if (length == 0 || length > 259)
        return false;
    const Parts parts = SplitParts(text);
    if (!parts.dir.empty() && !DirValid(parts.dir.c_str()))
        return false;
    if (!parts.name.empty() && !FileNameValid(parts.name.c_str()))
        return false;
    // "a." fails here, because its extension is present but empty.
    if (parts.hasExt && (parts.name.empty() || !ExtValid(parts.ext.c_str())))
        return false;
    return true;
}

bool CKSFileName::Exist()
{
    const std::string dir = GetDir(true);
    return fio_exist(dir.c_str(), GetFileName(true)) == 1;
}

KS_FILE_NAME_ERROR CKSFileName::GetError()
{
    // The checks run in the order name, extension, folder, drive, and the first failure is
    // returned. The set flags keep empty parts out, since ExtValid and DirValid, for example,
    // refuse an empty text.
    if (m_nameSet && !FileNameValid())
        return KS_FILE_NAME_INVALID_NAME;
    if (m_extSet && !ExtValid())
        return KS_FILE_NAME_INVALID_EXT;
    if (m_dirSet && !DirValid())
        return KS_FILE_NAME_INVALID_DIR;
    if (m_driveSet && !DriveValid())
        return KS_FILE_NAME_INVALID_DRIVE;
    // An empty path also comes back when the parts are too long together, so that case ends as
    // KS_FILE_NAME_EMPTY too.
    if (GetPath()[0] == '\0')
        return KS_FILE_NAME_EMPTY;
    return KS_FILE_NAME_OK;
}

// ---------------------------------------------------------------------------------------------
// The ksFile functions

namespace ksclb {

bool CheckFileHandle(const CKSFileName* handle, const char* function)
{
    if (handle != nullptr)
        return true;
    // The name of the called function goes into the message, so a wrong handle can be traced to
    // its call.
    const std::string text = std::string(function) + " : Handle falsch";
    ks_error(text.c_str(), nullptr, nullptr, kSource, __LINE__);
    return false;
}

} // namespace ksclb

namespace {

bool Check(KS_FILE_HANDLE handle, const char* function)
{
    return ksclb::CheckFileHandle(handle, function);
}

} // namespace

KS_FILE_HANDLE ksFileCreateFileHandle(const char* name, const char* ext, const char* dir, const char* drive)
{
    // The handle belongs to the caller until ksFileFreeFileHandle deletes it. Parts that fail
    // their checks do not stop the creation; ksFileGetError tells about them.
    KS_FILE_HANDLE handle = new (std::nothrow) CKSFileName(name, ext, dir, drive);
    if (handle == nullptr)
        ks_error("ksFileCreateFileHandle: Fehler beim Erzeugen von File-Handle", nullptr, nullptr,
                 kSource, __LINE__);
    return handle;
}

void ksFileFreeFileHandle(KS_FILE_HANDLE handle)
{
    // Needs no check, because deleting a null pointer does nothing.
    delete handle;
}

const char* ksFileGetFileName(KS_FILE_HANDLE handle, int withExt)
{
    // Only exactly 1 asks for the extension; any other value counts as no. The text lies inside
    // the handle's object, so it must not be used after the handle is freed.
    return Check(handle, "ksFileGetFileName") ? handle->GetFileName(withExt == 1) : nullptr;
}

const char* ksFileGetExt(KS_FILE_HANDLE handle)
{
    // Null means a wrong handle, while an object without an extension gives an empty text.
    return Check(handle, "ksFileGetExt") ? handle->GetExt() : nullptr;
}

const char* ksFileGetDir(KS_FILE_HANDLE handle, int withDrive)
{
    return Check(handle, "ksFileGetDir") ? handle->GetDir(withDrive == 1) : nullptr;
}

const char* ksFileGetDrive(KS_FILE_HANDLE handle)
{
    return Check(handle, "ksFileGetDrive") ? handle->GetDrive() : nullptr;
}

const char* ksFileGetPath(KS_FILE_HANDLE handle)
{
    return Check(handle, "ksFileGetPath") ? handle->GetPath() : nullptr;
}

const char* ksFileGetCompactPath(KS_FILE_HANDLE handle, unsigned long maxChars)
{
    return Check(handle, "ksFileGetCompactPath") ? handle->GetCompactPath(maxChars) : nullptr;
}

int ksFileSetFileName(KS_FILE_HANDLE handle, const char* text)
{
    // Check stops the && on a null handle, so it is never dereferenced. A 0 may also mean that the
    // name was stored but is not valid.
    return Check(handle, "ksFileSetFileName") && handle->SetFileName(text, true) ? 1 : 0;
}

int ksFileSetExt(KS_FILE_HANDLE handle, const char* ext)
{
    return Check(handle, "ksFileSetExt") && handle->SetExt(ext) ? 1 : 0;
}

int ksFileSetDir(KS_FILE_HANDLE handle, const char* dir)
{
    return Check(handle, "ksFileSetDir") && handle->SetDir(dir) ? 1 : 0;
}

int ksFileAddDir(KS_FILE_HANDLE handle, const char* sub)
{
    return Check(handle, "ksFileAddDir") && handle->AddDir(sub) ? 1 : 0;
}

int ksFileRemoveLastDir(KS_FILE_HANDLE handle)
{
    // 0 also comes back when the folder is empty or already the root.
    return Check(handle, "ksFileRemoveLastDir") && handle->RemoveLastDir() ? 1 : 0;
}

int ksFileReplaceDir(KS_FILE_HANDLE handle, const char* oldDir, const char* newDir)
{
    return Check(handle, "ksFileReplaceDir") && handle->ReplaceDir(oldDir, newDir) ? 1 : 0;
}

int ksFileSetDrive(KS_FILE_HANDLE handle, const char* drive)
{
    return Check(handle, "ksFileSetDrive") && handle->SetDrive(drive) ? 1 : 0;
}

int ksFileFNToDir(KS_FILE_HANDLE handle, const char* newName)
{
    return Check(handle, "ksFileFNToDir") && handle->FNToDir(newName) ? 1 : 0;
}

int ksFileGetError(KS_FILE_HANDLE handle)
{
    // A null handle gives the same answer as an object without a path, so only the reported
    // message tells them apart.
    return Check(handle, "ksFileGetError") ? handle->GetError() : KS_FILE_NAME_EMPTY;
}

int ksFileNameValid(const char* text)
{
    // The validity functions need no handle, and a null text gives 0 in each of them.
    return CKSFileName::FileNameValid(text) ? 1 : 0;
}

int ksFileExtValid(const char* text)
{
    return CKSFileName::ExtValid(text) ? 1 : 0;
}

int ksFileDirValid(const char* text)
{
    return CKSFileName::DirValid(text) ? 1 : 0;
}

int ksFileDriveValid(const char* text)
{
    return CKSFileName::DriveValid(text) ? 1 : 0;
}

int ksFilePathValid(const char* text)
{
    return CKSFileName::PathValid(text) ? 1 : 0;
}
