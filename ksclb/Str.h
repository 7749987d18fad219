#pragma once
/* Bounded string functions (str_, convert_) for NUL-terminated 8-bit strings in caller-owned
 * buffers. Positions are 0-based; lengths count bytes without the NUL. The unbounded functions
 * (str_cpy, str_cat, convert_dtos, convert_ltos, str_etos) rely on the caller for room.
 * Numbers are always written and read with '.', whatever the process locale. */
#include "ksclb/KsApi.h"

#include <stddef.h>

/* Copying, appending and building */
KSCLB_API char* str_cpy(char* dst, const char* src);
KSCLB_API char* str_alloc(const char* src); /* free with heap_free */
KSCLB_API char* str_ncpy(char* dst, const char* src, int n);
KSCLB_API char* str_pcpy(char* dst, const char* src, int from, int to);
KSCLB_API char* str_cat(char* dst, const char* src);
KSCLB_API char* str_ncat(char* dst, const char* src, short n);
KSCLB_API char* str_pcat(char* dst, const char* src, int from, int to);
KSCLB_API char* str_ins(char* text, int size, int pos, const char* ins);
KSCLB_API char* str_repl(char* text, int size, const char* old_text, const char* new_text);
KSCLB_API int str_repl_all(char* text, int size, const char* old_text, const char* new_text);
KSCLB_API int str_printf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
KSCLB_API char* str_rpt(char c, int n);

/* Comparing and searching */
KSCLB_API int str_eq(const char* a, const char* b);
KSCLB_API int str_ieq(const char* a, const char* b);
KSCLB_API int str_cmp(const char* a, const char* b);
KSCLB_API int str_icmp(const char* a, const char* b);
KSCLB_API int str_ncmp(const char* a, const char* b, int n);
KSCLB_API int str_len(const char* text);
KSCLB_API char* str_chr(const char* text, int c);
KSCLB_API char* str_rchr(const char* text, int c);
KSCLB_API int str_ichr(const char* text, int c);
KSCLB_API int str_irchr(const char* text, int c);
KSCLB_API char* str_pos(const char* text, const char* sub);
KSCLB_API int str_ipos(const char* text, const char* sub);
KSCLB_API char* str_tok(char* text, const char* delimiters);

/* Transforming in place */
/* Case mapping of the letters of the system code page: ASCII, and the Latin letters of the
 * Windows code page in their UTF-8 forms ("ä" and "Ä"), whose two forms have the same length;
 * "ß" stays. */
KSCLB_API char* str_cap(char* text);
KSCLB_API char* str_low(char* text);
KSCLB_API char* str_trim(char* text);
KSCLB_API char* str_ltrim(char* text);
KSCLB_API char* str_rtrim(char* text);
KSCLB_API char* str_stoe(char* dst, char* src);
KSCLB_API char* str_etos(char* dst, char* src);
/* German letters of the DOS code pages 437/850 to the Windows code page. dos_to_win works in
 * place and keeps the text's length: each letter becomes its one byte of the Windows code page
 * (its Latin-1 code, 0xFC for "ü"). dos_to_win_n gives the UTF-8 forms, one byte longer per
 * letter, bounded by size (the buffer's size in bytes): NULL, text unchanged, when the result
 * would not fit. */
KSCLB_API char* dos_to_win(char* text, int skip);
KSCLB_API char* dos_to_win_n(char* text, size_t size, int skip);

/* Number conversions */
KSCLB_API double convert_stod(const char* text);
KSCLB_API long convert_stol(const char* text);
KSCLB_API int convert_dtos(double value, long width, long decimals, char* dst);
KSCLB_API int convert_ltos(long value, long width, char* dst);
