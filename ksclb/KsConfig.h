#pragma once
/* The suite's main configuration file ks.ksini and its folders.
 *
 * ks.ksini is looked for in the folder named by the value "ks.ini" of the suite's registry key
 * (HKEY_CLASSES_ROOT\Software\ks Orvel Software GmbH\ks Tessal\2013, see
 * platform/win/Registry.h), then in the installation folder, then in the folder of libksclb.so,
 * and kept for the rest of the process once found. Stored paths may begin with a path variable:
 * $INSTALLDIR$, $PROJDIR$, $PROJDOCDIR$, $INSTALLDIR_PROJEKTE$, $APPDATA$, $LOCAL_APPDATA$,
 * $COMMON_APPDATA$, $COMMON_DIR$, $USER_DIR$. Folder texts end without a separator and are
 * kept by the library (empty when they cannot be determined, never NULL). */
#include "ksclb/KsApi.h"

KSCLB_API int ks_suche_datei(const char* section, const char* key, const char* file, char* out);
KSCLB_API int ks_suche_pfad(const char* section, const char* key, char* out);
KSCLB_API int ks_suche_pfad_ex(const char* file, const char* section, const char* key, char* out);
KSCLB_API int ks_schreibe_pfad(const char* section, const char* key, const char* path);
KSCLB_API int ks_schreibe_pfad_ex(const char* file, const char* section, const char* key,
                                  const char* path);

KSCLB_API const char* ks_GetInstallDir(void);
KSCLB_API const char* ks_GetBinDir(void);
KSCLB_API const char* ks_GetBin32Dir(void);
KSCLB_API const char* ks_GetBin64Dir(void);
KSCLB_API const char* ks_GetBinExtDir(void);
KSCLB_API const char* ks_GetBinExt32Dir(void);
KSCLB_API const char* ks_GetBinExt64Dir(void);
KSCLB_API const char* ks_GetAppDataDir(void);
KSCLB_API const char* ks_GetLocalAppDataDir(void);
KSCLB_API const char* ks_GetCommonAppDataDir(void);
KSCLB_API const char* ks_GetInstallDirProjekte(void);
KSCLB_API const char* ks_GetProjDir(void);

KSCLB_API int ks_GetBinFile(const char* file, char* out);
KSCLB_API int ks_GetBinExtFile(const char* file, char* out);
KSCLB_API int ks_GetBin32File(const char* file, char* out);
KSCLB_API int ks_GetBin64File(const char* file, char* out);
KSCLB_API int ks_GetBinExt32File(const char* file, char* out);
KSCLB_API int ks_GetBinExt64File(const char* file, char* out);

KSCLB_API void ks_SetProjDir(const char* dir);
KSCLB_API void ks_SetProjDocFolder(const char* name);

KSCLB_API int ks_FindPathVar(const char* path, char* out, int size);
KSCLB_API int ks_BuildFullPath(const char* path, const char* base, char* out);
KSCLB_API int ks_BuildRelativePathEx(const char* path, const char* base, char* out, int allowUp);
KSCLB_API int ks_BuildRelativePath(const char* path, const char* base, char* out);
KSCLB_API int ks_BuildInstallDirPath(const char* path, char* out);
KSCLB_API int ks_BuildProjDirPath(const char* path, char* out);
KSCLB_API int ks_BuildProjDocDirPath(const char* path, char* out);

KSCLB_API const char* ks_GetUserName(void);
KSCLB_API void ks_SetUserName(const char* name);
KSCLB_API const char* ks_GetUserLogin(void);
/* The Windows version code (11 for Windows 8.1 and later; see platform/win/WindowsVersion.h). */
KSCLB_API int ks_get_win32(void);
/* Starts a command line (program and arguments, quoted as on Windows) without waiting:
 * 40 started, 0 failed. */
KSCLB_API int ks_WinExec(const char* commandLine, unsigned short show);
