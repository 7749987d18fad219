#pragma once
/* File and folder paths: joining and splitting, existence tests, copying, folder creation and
 * temporary files. Paths are Linux paths of at most 259 characters; '\' is taken as a separator
 * too and becomes '/' in the paths built here. There are no drives: a drive part is always
 * empty, and a path that begins with a separator stands on its own. */
#include "ksclb/KsApi.h"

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
/* Copies a file over the target (target name NULL: the same name): 0 or errno. */
KSCLB_API int fio_copy(const char* folder, const char* name, const char* target_folder,
                       const char* target_name);
/* Creates a folder with all missing parents: 0 when it was created, -1 otherwise (also when it
 * exists already). */
KSCLB_API int fio_CreatePath(const char* path);
/* A new empty file "ks_XXXXXX.tmp" in the temporary folder ($TMPDIR, else /tmp); its path goes
 * into buffer. NULL when no file could be made or its path does not fit size-1 characters. */
KSCLB_API char* fio_tmpnam(char* buffer, int size);
