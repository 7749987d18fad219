#pragma once
/* Ini files: sections in square brackets with key=value lines below them. Every call opens
 * the file, works and closes it. A NULL or empty file name means the main configuration file
 * ks.ksini for the readers and for ini_write_string and the typed writers.
 *
 * Status codes: 0 done, 1 section not found, 2 key not found, 3 buffer or array too small (or
 * an argument missing), 5 new name empty, -1 file not opened; the writers and renames give the
 * system's error code (errno) of a failed write as a positive value. A rewritten file is written
 * beside the old one and then put in its place in one step.
 *
 * Only a regular file of at most 64 MiB is read (a pipe, a folder or a device is not opened):
 * anything else, and a call that runs out of memory, gives -1. A change that would make the file
 * larger than that is not written: EFBIG, and the file stays.
 *
 * Lines are read and written whole, however long. The writers and renames write a section name
 * without the blanks at its ends and a key without the blanks and control characters before it
 * and the blanks behind it, as the readers find them: " S " is the section "S". They refuse with
 * -1, changing nothing, a section name or key that holds a line break, a value that holds a
 * line feed, a section name with ']', a key with '=' or one that starts like a header or a
 * comment ('[', ';'), and a value that ends in a blank or a control character (the readers cut
 * those from the line's end); a CR inside a value is written. A rewritten file ends with a line
 * feed when the old one did.
 *
 * A writer holds the file locked from its read until the new contents stand in the file
 * (platform/file/StoreLock.h): concurrent writers of one file lose no update. */
#include "ksclb/KsApi.h"

KSCLB_API int ini_read_string(const char* file, const char* section, const char* key, char* buffer,
                              int* length);
KSCLB_API int ini_read_long(const char* file, const char* section, const char* key, long* value);
KSCLB_API int ini_read_double(const char* file, const char* section, const char* key,
                              double* value);
KSCLB_API int ini_read_longs(const char* file, const char* section, const char* key, long* values,
                             int* count);
KSCLB_API int ini_read_doubles(const char* file, const char* section, const char* key,
                               double* values, int* count);
KSCLB_API int ini_read_path(const char* file, const char* section, const char* key, char* buffer,
                            int* length);

KSCLB_API int ini_write_string(const char* file, const char* section, const char* key,
                               const char* value);
KSCLB_API int ini_write_long(const char* file, const char* section, const char* key, long value);
KSCLB_API int ini_write_double(const char* file, const char* section, const char* key,
                               double value);
KSCLB_API int ini_write_longs(const char* file, const char* section, const char* key,
                              const long* values, int count);
KSCLB_API int ini_write_doubles(const char* file, const char* section, const char* key,
                                const double* values, int count);
KSCLB_API int ini_write_path(const char* file, const char* section, const char* key,
                             const char* path);

KSCLB_API int ini_rw_string(int write, const char* file, const char* section, const char* key,
                            char* buffer, int* length);
KSCLB_API int ini_rw_long(int write, const char* file, const char* section, const char* key,
                          long* value);
KSCLB_API int ini_rw_double(int write, const char* file, const char* section, const char* key,
                            double* value);
KSCLB_API int ini_rw_longs(int write, const char* file, const char* section, const char* key,
                           long* values, int* count);
KSCLB_API int ini_rw_doubles(int write, const char* file, const char* section, const char* key,
                             double* values, int* count);

KSCLB_API int ini_delete_entry(const char* file, const char* section, const char* key);
KSCLB_API int ini_delete_section(const char* file, const char* section);
KSCLB_API int ini_rename_section(const char* file, const char* old_name, const char* new_name);
KSCLB_API int ini_rename_entry(const char* file, const char* section, const char* old_key,
                               const char* new_key);

/* Section "_Ks_Data_Version_Info_", key "Version": four numbers. */
KSCLB_API int ini_get_data_version(const char* file, long* major, long* minor, long* build,
                                   long* revision);
KSCLB_API int ini_set_data_version(const char* file, long major, long minor, long build,
                                   long revision);

/* Reads the beep settings [Beep] Error, Warning, Tick of ks.ksini. */
KSCLB_API int ini_initialize_clib(void);
/* The beep settings as read (pairs: Error, Warning, Tick); for the sound functions. */
KSCLB_API void ini_get_beep_settings(long settings[6]);
