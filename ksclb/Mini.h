#pragma once
/* Cached ini files: mini_open reads the whole file into memory, reads and writes work on that
 * copy, and mini_close (or mini_update_file) writes the copy back as a whole, without comments.
 * Flag 4 opens read-only: the file is never rewritten from that handle and deletions and
 * renames give 4. Status codes as for the ini_ functions, plus 4; a NULL handle gives -1.
 * mini_open gives NULL for a name that stands for something other than a regular file of at
 * most 64 MiB, for a path longer than a path may be (259 characters; a folder or name of 255),
 * which is never cut to another file's name, or when the file cannot be held in memory. Lines
 * are read and written whole, however long. A write that would make the file larger than the
 * 64 MiB the loader takes is refused with 3 (the cache's other changes are still written), and
 * a cache that would make such a file all the same is not written (0). Section names and keys are taken as the loader reads them from the file
 * (see Ini.h): " S " is the section "S". The writers and renames refuse the texts that the ini_
 * writers refuse with -1 and change nothing. */
#include "ksclb/KsApi.h"

typedef struct MiniHandle MiniHandle;
typedef MiniHandle* MINI_HANDLE;

KSCLB_API MINI_HANDLE mini_open(const char* folder, const char* file, int flags);
/* 1 written (or read-only), 0 write failed or no handle; *handle becomes NULL. The cache is
 * written only into the file it was read from (a handle that found no file: only where there is
 * still none), never after a read of the file failed. */
KSCLB_API int mini_close(MINI_HANDLE* handle);
KSCLB_API int mini_close_ex(MINI_HANDLE* handle);
/* Replaces the file by the cache as a whole: a failed write leaves the old file. 1, 0. */
KSCLB_API int mini_update_file(MINI_HANDLE h);
KSCLB_API int mini_unload_all_sections(MINI_HANDLE h);
KSCLB_API int mini_unload_one_section(MINI_HANDLE h, const char* section);

KSCLB_API int mini_read_string(MINI_HANDLE h, const char* section, const char* key, char* buffer,
                               int* length);
KSCLB_API int mini_read_long(MINI_HANDLE h, const char* section, const char* key, long* value);
KSCLB_API int mini_read_double(MINI_HANDLE h, const char* section, const char* key, double* value);
KSCLB_API int mini_read_longs(MINI_HANDLE h, const char* section, const char* key, long* values,
                              int* count);
KSCLB_API int mini_read_doubles(MINI_HANDLE h, const char* section, const char* key,
                                double* values, int* count);
KSCLB_API int mini_read_path(MINI_HANDLE h, const char* section, const char* key, char* buffer,
                             int* length);

KSCLB_API int mini_write_string(MINI_HANDLE h, const char* section, const char* key,
                                const char* value);
KSCLB_API int mini_write_long(MINI_HANDLE h, const char* section, const char* key, long value);
KSCLB_API int mini_write_double(MINI_HANDLE h, const char* section, const char* key, double value);
KSCLB_API int mini_write_longs(MINI_HANDLE h, const char* section, const char* key,
                               const long* values, int count);
KSCLB_API int mini_write_doubles(MINI_HANDLE h, const char* section, const char* key,
                                 const double* values, int count);
KSCLB_API int mini_write_path(MINI_HANDLE h, const char* section, const char* key, const char* path);

KSCLB_API int mini_rw_string(int write, MINI_HANDLE h, const char* section, const char* key,
                             char* buffer, int* length);
KSCLB_API int mini_rw_long(int write, MINI_HANDLE h, const char* section, const char* key,
                           long* value);
KSCLB_API int mini_rw_double(int write, MINI_HANDLE h, const char* section, const char* key,
                             double* value);
KSCLB_API int mini_rw_longs(int write, MINI_HANDLE h, const char* section, const char* key,
                            long* values, int* count);
KSCLB_API int mini_rw_doubles(int write, MINI_HANDLE h, const char* section, const char* key,
                              double* values, int* count);

/* With a buffer: mini_read_string, the buffer emptied on failure; returns the buffer. Without:
 * the stored value (valid until the entry changes or the handle closes), or "". */
KSCLB_API const char* mini_get_string(MINI_HANDLE h, const char* section, const char* key,
                                      char* buffer, int* length);

KSCLB_API int mini_delete_entry(MINI_HANDLE h, const char* section, const char* key);
KSCLB_API int mini_delete_section(MINI_HANDLE h, const char* section);
KSCLB_API int mini_rename_entry(MINI_HANDLE h, const char* section, const char* old_key,
                                const char* new_key);
KSCLB_API int mini_rename_section(MINI_HANDLE h, const char* old_name, const char* new_name);

/* The section names in their order (the unnamed section, first while it is loaded, as an
 * empty name) or a section's keys, joined by the separator; each name counts its length + 1
 * against size. 0, 1 (no such section), 3 (not all fit: those that fit), -1. */
KSCLB_API int mini_get_sections(MINI_HANDLE h, char* buffer, int size, char separator);
KSCLB_API int mini_get_entries(MINI_HANDLE h, const char* section, char* buffer, int size,
                               char separator);
/* 1 when a loaded section has exactly that name, 0, 3 (NULL section), -1. */
KSCLB_API int mini_section_exists(MINI_HANDLE h, const char* section);
