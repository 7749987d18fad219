#pragma once
/* File and folder paths: joining and splitting, existence tests, copying, folder creation and
 * temporary files. Paths are Linux paths of at most 259 characters; '\' is taken as a separator
 * too and becomes '/' in the paths built here. There are no drives: a drive part is always
 * empty, and a path that begins with a separator stands on its own. */
#include "ksclb/KsApi.h"

#include <stddef.h>
#include <stdio.h>

/* out (260) = folder joined with name (a host part, when given, in front of both); NULL when the
 * result would pass 259 characters. A trailing separator is removed (the root "/" stays). */
KSCLB_API char* fio_makepath(char* out, const char* host, const char* folder, const char* name);
/* Splits a path into drive (3, always empty), folder (256, up to and with the last separator)
 * and name with extension (256); any output may be NULL. Returns 0. */
KSCLB_API int fio_divide(const char* path, char* drive, char* folder, char* name);

/* 0 valid, 1 invalid (empty, 256 characters or more, or one of " / : ; < > @ \ |), 2 holds a
 * wildcard. A folder name also must not begin or end with a blank, a tab or a point. */
KSCLB_API int fio_test_filename(const char* name);
KSCLB_API int fio_test_foldername(const char* name);

/* 1 when the joined path exists, else 0. */
KSCLB_API int fio_exist(const char* folder, const char* name);
/* 1 when the path is a folder, else 0. */
KSCLB_API int fio_ispath(const char* path);
/* Deletes a file: 0, -1. */
KSCLB_API int fio_purge(const char* folder, const char* name);
/* Copies a file over the target (target name NULL: the same name), with the source's permission
 * bits and holes: 0 or errno. */
KSCLB_API int fio_copy(const char* folder, const char* name, const char* target_folder,
                       const char* target_name);
/* Creates a folder with all missing parents: 0 when it was created, -1 otherwise (also when it
 * exists already). */
KSCLB_API int fio_CreatePath(const char* path);
/* A new empty file "ks_XXXXXX.tmp" in the temporary folder ($TMPDIR, else /tmp); its path goes
 * into buffer. NULL when no file could be made or its path does not fit size-1 characters. */
KSCLB_API char* fio_tmpnam(char* buffer, int size);

/* ---------------------------------------------------------------------------------------------
 * File handles: a buffered file with an optional 16-byte header ("1.1  @ks" and "INTEL   " or
 * "MOTOROLA") that tells the byte order of the numbers in it. Open flags: exactly one of 1 read,
 * 2 write (create or empty), 4 append; 8 update, 16 text (CR LF is read as LF), 32 header.
 * A NULL handle gives -1 unless said otherwise. */
typedef struct FioHandle FioHandle;
typedef FioHandle* FIO_HANDLE;

/* Only a regular file is opened, and opening never waits: a pipe, a folder or a device gives NULL.
 * In every mode that can write - write and append (2, 4) and every update mode (with 8: 9, 10,
 * 12, 41) - a symbolic link on the way is followed only when the file replacement would follow it
 * (one of this user's or root's, or of a sticky folder's owner), and another user's file in a
 * sticky folder that everybody may write is not opened. A file that writing or appending creates
 * is made by that open: one that another user puts at the name meanwhile is never written. */
KSCLB_API FIO_HANDLE fio_open(const char* folder, const char* name, int flags);
KSCLB_API int fio_close(FIO_HANDLE h);
/* Numbers as 8 (double), 4 (float, long) and 2 (short) bytes. long and double swap their bytes
 * for a MOTOROLA file; float and short are refused for it and for a file without header. */
KSCLB_API int fio_putdouble(FIO_HANDLE h, double value);
KSCLB_API int fio_putfloat(FIO_HANDLE h, float value);
KSCLB_API int fio_putlong(FIO_HANDLE h, long value);
KSCLB_API int fio_putshort(FIO_HANDLE h, short value);
KSCLB_API int fio_getdouble(FIO_HANDLE h, double* value);
KSCLB_API int fio_getfloat(FIO_HANDLE h, float* value);
KSCLB_API int fio_getlong(FIO_HANDLE h, long* value);
KSCLB_API int fio_getshort(FIO_HANDLE h, short* value);
KSCLB_API int fio_putchar(FIO_HANDLE h, int c);
KSCLB_API int fio_putstring(FIO_HANDLE h, const char* text, int width);
/* With a NULL target: the character's code or -1. */
KSCLB_API int fio_getchar(FIO_HANDLE h, char* target);
KSCLB_API int fio_getstring(FIO_HANDLE h, int max, char* buffer);
KSCLB_API int fio_getstringdel(FIO_HANDLE h, int max, const char* delimiters, char* buffer);
KSCLB_API int fio_seek(FIO_HANDLE h, long offset, int origin);
KSCLB_API long fio_tell(FIO_HANDLE h);
KSCLB_API long fio_length(FIO_HANDLE h);
KSCLB_API int fio_flush(FIO_HANDLE h);
KSCLB_API size_t fio_fread(void* buffer, size_t size, size_t count, FIO_HANDLE h);
KSCLB_API size_t fio_fwrite(const void* buffer, size_t size, size_t count, FIO_HANDLE h);
KSCLB_API FILE* fio_fp(FIO_HANDLE h);
KSCLB_API const char* fio_filename(FIO_HANDLE h);
/* Whole-file locks (advisory: they bind the handles of this library and other lockers only).
 * fio_lock: 0, -1 locked by another, -4 bad handle, -5 other failure; fio_unlock: 0, -1, -2. */
KSCLB_API int fio_lock(FIO_HANDLE h);
KSCLB_API int fio_unlock(FIO_HANDLE h);
KSCLB_API int fio_islock(FIO_HANDLE h);
KSCLB_API int fio_fileislock(const char* folder, const char* name);

/* ---------------------------------------------------------------------------------------------
 * More paths, files and folders. */
KSCLB_API char* fio_make_fullpath(char* out, const char* drive, const char* folder, const char* name);
KSCLB_API int fio_get_extention_pos(const char* name);
/* mode: 0 exists, 2 writable, 4 readable, 6 both. */
KSCLB_API int fio_access(const char* folder, const char* name, int mode);
/* Renames and moves never replace an existing target. */
KSCLB_API int fio_move(const char* folder, const char* name, const char* target_folder,
                       const char* target_name);
KSCLB_API int fio_rename(const char* folder, const char* old_name, const char* new_name);
KSCLB_API int fio_rename_ex(const char* folder, const char* old_name, const char* new_name);
KSCLB_API int fio_mkdir(const char* folder);
KSCLB_API int fio_rmdir(const char* folder);
/* Deletes a folder with everything in it; a symbolic link is removed, never followed, also one
 * that takes a sub-folder's place while the folder is removed. */
KSCLB_API int fio_rmdir_ex(const char* folder);
KSCLB_API int fio_chdir(const char* folder);
KSCLB_API char* fio_getcwd(char* buffer, int size);
/* Linux has no drives: no current drive (-1), no drive can be made current, and the current
 * folder of "a drive" is the current folder. */
KSCLB_API int fio_gethostname(char* buffer, int size);
KSCLB_API int fio_sethostname(const char* drive);
KSCLB_API int fio_host_exist(const char* drive);
KSCLB_API char* fio_get_host_cwd(const char* drive, char* buffer, int size);

/* One entry of a folder listing. flags: 1 file (also a symbolic link), 2 folder, 8 read-only
 * (the owner may not write). size saturates at 4 GiB - 1; time: last change, seconds since 1970. */
typedef struct FIO_DIRENTRY {
    char name[256];
    unsigned int flags;
    unsigned int size;
    unsigned int time;
    unsigned int reserved;
} FIO_DIRENTRY;
/* pattern: shell wildcards, "*.*" (or NULL, empty) all names; mask 0 all, 1 files, 2 folders.
 * The array is freed with heap_smart_free. 0 (the list and count set only when the mask kept an
 * entry), -1 (nothing matched the pattern, no memory). */
KSCLB_API int fio_listdir(const char* folder, const char* pattern, int mask, FIO_DIRENTRY** list,
                          int* count);
/* operation 0 copy, 1 move, 2 delete; names are NULL-terminated arrays (target names NULL: the
 * source names). 0 done, 2 failed (1, aborted by the user, cannot happen here). */
KSCLB_API int fio_group_operation(const char* from_folder, const char* const* from_names,
                                  const char* to_folder, const char* const* to_names, int operation,
                                  int files_only, const char* title, void* owner);
KSCLB_API int fio_CopyDirectory(const char* target, const char* source);
/* Clears attribute bits (1 read-only: gives the owner the write bit) of a path and, for a
 * folder, of everything in it. 1, 0. */
KSCLB_API int fio_RemoveFileAttributes(const char* path, unsigned long bits);
/* A new folder "ks_XXXXXX" (0700) in the temporary folder; 1, 0. */
KSCLB_API int fio_CreateTempDirectory(char* out, int size);
/* Deletes a folder that lies below the temporary folder (its path begins with the temporary
 * folder's, as named or with its links resolved), walked from the temporary folder; 1, 0. */
KSCLB_API int fio_DeleteTempDirectory(const char* folder);
KSCLB_API double fio_getdiskfree(const char* root);
KSCLB_API int fio_GetFolderInfo(const char* folder, int recursive, unsigned long long* bytes,
                                long* folders, long* files, long* total);
KSCLB_API double fio_GetFolderSize(const char* folder, int recursive);
KSCLB_API long fio_GetFolderItemsCount(const char* folder, long* folders, long* files);
/* 0 unknown, 1 no such path, 2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk; taken from
 * the type of the file system. */
KSCLB_API int fio_GetDriveType(const char* path);
/* The path shortened to at most max-1 characters: leading folders become "...", the name is
 * kept. 1, 0 for NULL arguments or max 0. */
KSCLB_API int fio_CompactPath(char* out, const char* path, unsigned int max, unsigned long flags);
/* Lines of at most width characters, broken after a separator: 0, -1 bad arguments, -2 out too
 * small, -3 no separator to break at. */
KSCLB_API int fio_WrapPath(char* out, const char* path, int size, int width);
