#pragma once
// CKSFileName: a file name held in its parts (drive, folder, name, extension), with validity
// checks and the path operations of the suite; and the ksFile functions, which give the same
// operations through a plain handle.
//
// Linux paths: the folder is kept with '/' separators ('\' counts as one), without doubled
// separators and ending with '/' when not empty. Linux has no drives: the drive stays empty
// unless it is set explicitly. A leading point belongs to the name (".profile" is a name without
// extension). Every text that a getter returns lies in one of the object's own buffers and
// stays valid until the next call that fills the same buffer.
#include "ksclb/KsApi.h"

#ifdef __cplusplus

// Results of GetError.
enum KS_FILE_NAME_ERROR {
    KS_FILE_NAME_OK = 0,
    KS_FILE_NAME_INVALID_NAME = 1,
    KS_FILE_NAME_INVALID_EXT = 2,
    KS_FILE_NAME_INVALID_DIR = 3,
    KS_FILE_NAME_INVALID_DRIVE = 4,
    KS_FILE_NAME_EMPTY = 5,
};

class KSCLB_CXX_API CKSFileName {
public:
    CKSFileName(const char* name = nullptr, const char* ext = nullptr, const char* dir = nullptr,
                const char* drive = nullptr);

    operator const char*() { return GetPath(); }

    const char* GetFileName(bool withExt = true);
    const char* GetExt() const { return m_ext; }
    const char* GetDrive() const { return m_drive; }
    const char* GetDir(bool withDrive = true);
    const char* GetPath();
    // The path relative to base; attributes 16: base is a folder, 128: base is a file.
    const char* GetRelativePath(const char* base, int attributes);
    const char* GetAbsolutePath(const char* projectFolder = nullptr);
    const char* GetLastDir();
    // The path shortened for display to maxChars characters with the NUL (at most 260): leading
    // folders become "...", the name is kept.
    const char* GetCompactPath(unsigned long maxChars);

    bool SetFileName(const char* text, bool splitExt = true);
    bool SetExt(const char* ext);
    bool SetDir(const char* dir);
    bool SetDrive(const char* drive);
    bool AddDir(const char* sub);
    bool RemoveLastDir();
    bool ReplaceDir(const char* oldDir, const char* newDir);
    bool FNToDir(const char* newName);
    bool SetDirFromConfig(const char* file, const char* section, const char* key);
    bool SetDirFromConfig(const char* section, const char* key);
    bool SetFileNameFromConfig(const char* section, const char* key, const char* name);
    bool SetTemporaryFileName();
    static CKSFileName GetTemporaryFileName();

    // A name or extension longer than its field was stored cut, and stays invalid.
    bool FileNameValid() const { return !m_nameCut && FileNameValid(m_name); }
    bool ExtValid() const { return !m_extCut && ExtValid(m_ext); }
    bool DirValid() const { return DirValid(m_dir); }
    bool DriveValid() const { return DriveValid(m_drive); }
    bool PathValid() { return PathValid(GetPath()); }
    static bool FileNameValid(const char* text);
    static bool ExtValid(const char* text);
    static bool DirValid(const char* text);
    static bool DriveValid(const char* text);
    static bool PathValid(const char* text);

    bool Exist();
    KS_FILE_NAME_ERROR GetError();

private:
    void Init();
    static void StandardizeDir(char* dir);
    static bool TerminateDir(char* dir);

    char m_name[256];
    char m_ext[256];
    char m_dir[260];
    char m_drive[3];
    char m_path[260];
    char m_relativePath[260];
    char m_absolutePath[260];
    char m_compactPath[260];
    char m_fileName[260];
    char m_dirWithDrive[260];
    char m_lastDir[260];
    bool m_pathOutdated;
    bool m_nameSet;
    bool m_extSet;
    bool m_dirSet;
    bool m_driveSet;
    bool m_nameCut;
    bool m_extCut;
};

typedef CKSFileName* KS_FILE_HANDLE;
#else
typedef struct CKSFileName* KS_FILE_HANDLE;
#endif

/* The ksFile functions: a handle is a CKSFileName on the heap. A NULL handle is reported and
 * gives NULL, 0 (or 5 from ksFileGetError). Boolean arguments count as true when they are 1. */
KSCLB_API KS_FILE_HANDLE ksFileCreateFileHandle(const char* name, const char* ext, const char* dir,
                                                const char* drive);
KSCLB_API void ksFileFreeFileHandle(KS_FILE_HANDLE handle);
KSCLB_API const char* ksFileGetFileName(KS_FILE_HANDLE handle, int withExt);
KSCLB_API const char* ksFileGetExt(KS_FILE_HANDLE handle);
KSCLB_API const char* ksFileGetDir(KS_FILE_HANDLE handle, int withDrive);
KSCLB_API const char* ksFileGetDrive(KS_FILE_HANDLE handle);
KSCLB_API const char* ksFileGetPath(KS_FILE_HANDLE handle);
KSCLB_API const char* ksFileGetRelativePath(KS_FILE_HANDLE handle, const char* base, int attributes);
KSCLB_API const char* ksFileGetAbsolutePath(KS_FILE_HANDLE handle);
KSCLB_API const char* ksFileGetCompactPath(KS_FILE_HANDLE handle, unsigned long maxChars);
KSCLB_API int ksFileSetFileName(KS_FILE_HANDLE handle, const char* text);
KSCLB_API int ksFileSetExt(KS_FILE_HANDLE handle, const char* ext);
KSCLB_API int ksFileSetDir(KS_FILE_HANDLE handle, const char* dir);
KSCLB_API int ksFileAddDir(KS_FILE_HANDLE handle, const char* sub);
KSCLB_API int ksFileRemoveLastDir(KS_FILE_HANDLE handle);
KSCLB_API int ksFileReplaceDir(KS_FILE_HANDLE handle, const char* oldDir, const char* newDir);
KSCLB_API int ksFileSetDrive(KS_FILE_HANDLE handle, const char* drive);
KSCLB_API int ksFileFNToDir(KS_FILE_HANDLE handle, const char* newName);
KSCLB_API int ksFileGetError(KS_FILE_HANDLE handle);
KSCLB_API int ksFileNameValid(const char* text);
KSCLB_API int ksFileExtValid(const char* text);
KSCLB_API int ksFileDirValid(const char* text);
KSCLB_API int ksFileDriveValid(const char* text);
KSCLB_API int ksFilePathValid(const char* text);
