#pragma once
/* The env functions: the flat interface of the environment store (KSEnv.h). The handle is an
 * environment; results are the env error codes (0 success, -1 not data, -2 block, -4 not found,
 * -5 syntax, -6 empty path, -7 buffer too small, -8 still in use, -10 any other failure).
 * Value readers return, on success, the id of the environment that held the value (0 or more).
 * Every function except the text, delimiter, path-building and name-check functions holds the
 * library's env lock, which the same thread may take again (from a traversal's callback). */
#include "ksclb/KsApi.h"

#ifdef __cplusplus
namespace KS {
class CKSEnv;
}
typedef KS::CKSEnv* KS_ENV;
#else
typedef struct KS_CKSEnv* KS_ENV;
#endif

/* Called for every node of a traversal with a sub-environment on it. */
typedef int (*KS_ENV_TRAVERSE_FN)(KS_ENV env, const char* section, const char* path, void* user);

/* Handles and structure */
KSCLB_API KS_ENV env_open(long id, KS_ENV parent);
KSCLB_API KS_ENV env_open_subenv(KS_ENV env, const char* section, const char* path, int exact);
KSCLB_API int env_close(KS_ENV env, int chain);
KSCLB_API int env_insert_before(KS_ENV env, const char* section, const char* path, const char* name);
KSCLB_API int env_delete(KS_ENV env, const char* section, const char* path);
KSCLB_API int env_rename(KS_ENV env, const char* section, const char* path, const char* new_name);
KSCLB_API long env_count_path(KS_ENV env, const char* section, const char* path, int exact);
KSCLB_API long env_count_elements(KS_ENV env, const char* section, const char* path, int exact);
KSCLB_API int env_check(KS_ENV env, const char* section, const char* path, int exact);
KSCLB_API int env_traverse(KS_ENV env, const char* section, const char* path, int exact,
                           KS_ENV_TRAVERSE_FN callback, void* user);
KSCLB_API char env_set_delimiter(KS_ENV env, char delimiter);
KSCLB_API char env_get_delimiter(KS_ENV env);
KSCLB_API const char* env_get_str_delimiter(KS_ENV env);
KSCLB_API void env_attach_as_last_default(KS_ENV env, KS_ENV default_env);
KSCLB_API KS_ENV env_detach_default_chain(KS_ENV env);
KSCLB_API long env_get_file_mtime(KS_ENV env);
KSCLB_API int env_set_data_version(KS_ENV env, long major, long minor, long build, long revision);
KSCLB_API void env_get_data_version(KS_ENV env, long* major, long* minor, long* build, long* revision);

/* Iteration over the children of a node (one iteration per environment at a time) */
KSCLB_API int env_get_first(KS_ENV env, const char* section, const char* path, int exact, long* id,
                            long name_size, char* name, long value_size, char* value, void* extra);
KSCLB_API int env_get_first_core(KS_ENV env, const char* section, const char* path, int exact, long* id,
                                 long name_size, char* name, long value_size, char* value);
KSCLB_API int env_get_next(KS_ENV env, long name_size, char* name, long value_size, char* value,
                           void* extra);
KSCLB_API int env_get_next_core(KS_ENV env, long name_size, char* name, long value_size, char* value);

/* Values and positions */
KSCLB_API int env_put(KS_ENV env, const char* section, const char* path, const char* value);
KSCLB_API int env_get(KS_ENV env, const char* section, const char* path, int exact, long size, char* buf);
KSCLB_API int env_get_reference(KS_ENV env, const char* section, const char* path, int exact,
                                const char** value);
KSCLB_API int env_get_pos(KS_ENV env, const char* section, const char* path, int exact, long pos,
                          long* id, long name_size, char* name, long value_size, char* value);
KSCLB_API int env_get_core(KS_ENV env, const char* section, const char* path, int exact, long pos,
                           long* id, const char** name, const char** value);
KSCLB_API int env_traverse_leafs(KS_ENV env, KS_ENV_TRAVERSE_FN callback, void* user);

/* Typed values */
KSCLB_API int env_get_long(KS_ENV env, const char* section, const char* path, int exact, long* value);
KSCLB_API int env_get_double(KS_ENV env, const char* section, const char* path, int exact, double* value);
KSCLB_API int env_get_string(KS_ENV env, const char* section, const char* path, int exact, long size,
                             char* buf);
KSCLB_API int env_get_bin(KS_ENV env, const char* section, const char* path, int exact, char* buf, long* len);
KSCLB_API int env_get_longs(KS_ENV env, const char* section, const char* path, int exact, long* count,
                            long* values);
KSCLB_API int env_get_doubles(KS_ENV env, const char* section, const char* path, int exact, long* count,
                              double* values);
KSCLB_API int env_get_strings(KS_ENV env, const char* section, const char* path, int exact, long* count,
                              long size, char** strings);
KSCLB_API int env_get_array_size(KS_ENV env, const char* section, const char* path, int exact,
                                 long* count, long* max_len);
KSCLB_API long env_data_length(KS_ENV env, const char* section, const char* path, int exact);
KSCLB_API int env_put_long(KS_ENV env, const char* section, const char* path, long value);
KSCLB_API int env_put_double(KS_ENV env, const char* section, const char* path, double value);
KSCLB_API int env_put_string(KS_ENV env, const char* section, const char* path, const char* value);
KSCLB_API int env_put_longs(KS_ENV env, const char* section, const char* path, long count,
                            const long* values);
KSCLB_API int env_put_doubles(KS_ENV env, const char* section, const char* path, long count,
                              const double* values);
KSCLB_API int env_put_strings(KS_ENV env, const char* section, const char* path, long count,
                              const char** strings);
KSCLB_API int env_put_bin(KS_ENV env, const char* section, const char* path, const char* data, long len);
KSCLB_API int env_exist(KS_ENV env, const char* section, const char* path, int exact);
KSCLB_API int env_exist_data(KS_ENV env, const char* section, const char* path, int exact);
KSCLB_API int env_exist_block(KS_ENV env, const char* section, const char* path, int exact);
/* buf = first and the further texts joined by the delimiter; the list ends with NULL. */
KSCLB_API int env_create_path(KS_ENV env, unsigned long size, char* buf, const char* first, ...);
KSCLB_API KS_ENV env_create_subenv(KS_ENV env, const char* section, const char* path);
KSCLB_API int env_list_elem_names(KS_ENV env, const char* section, const char* path, int exact,
                                  char separator, long size, char* buf);

/* Text (mode: 0 wrapped, 1 not wrapped, 2 decided by the first line) */
KSCLB_API int env_read_file(const char* path, KS_ENV env);
KSCLB_API int env_read_file_ex(const char* path, KS_ENV env, int mode);
KSCLB_API int env_read_from_string(const char* text, KS_ENV env);
KSCLB_API int env_read_from_string_ex(const char* text, KS_ENV env, int mode);
KSCLB_API int env_write_file(const char* path, KS_ENV env);
KSCLB_API int env_write_file_ex(const char* path, KS_ENV env, int wrap);
/* Lines end with CR LF; free the text with env_free_string. */
KSCLB_API char* env_write_to_string(KS_ENV env);
KSCLB_API char* env_write_to_string_ex(KS_ENV env, int wrap);
KSCLB_API void env_free_string(char* text);
KSCLB_API int env_CheckSectionName(const char* name);

/* Copying leaves: mode 0 only missing ones, 1 appended, 2 overwriting, 3 only existing ones */
KSCLB_API int env_sink(KS_ENV dest, KS_ENV src, int mode);
KSCLB_API int env_copy_block(KS_ENV dest, KS_ENV src, const char* section, const char* path, int mode);
KSCLB_API int env_copy_block_to(KS_ENV dest, KS_ENV src, const char* dest_section, const char* dest_path,
                                const char* src_section, const char* src_path, int mode);
