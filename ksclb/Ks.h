#pragma once
/* Error reports and the log file kslog.txt, the call-trace stack, the replaceable message box,
 * the data-version check, and the chain of exit handlers. */
#include "ksclb/KsApi.h"

#include <stdint.h>

/* Reports: up to three texts (each may be NULL), the reporting source file and line.
 * ks_error: to the log (while error reporting is on) and always to the debugger output.
 * ks_message: to the log only. ks_exit: message box, log report, exit handlers, program end
 * with exit code 1. */
KSCLB_API void ks_error(const char* text1, const char* text2, const char* text3, const char* file,
                        int line);
/* ks_error for crash handlers (async-signal-safe: no heap, no stdio, no lock). The report goes to
 * the log as ks_error writes it - appended, the log never started afresh - while error reporting
 * and logging are on, and to the debugger output where that is standard error. It uses only what
 * ks_error_prepare_signal settled before: without that, only the debugger output. */
KSCLB_API void ks_error_signal_safe(const char* text1, const char* text2, const char* text3,
                                    const char* file, int line);
/* Settles what ks_error_signal_safe needs: the log switch and path, the program name and the local
 * time's offset from UTC. */
KSCLB_API void ks_error_prepare_signal(void);
KSCLB_API void ks_message(const char* text1, const char* text2, const char* text3,
                          const char* file, int line);
KSCLB_API void ks_exit(const char* text1, const char* text2, const char* text3, const char* file,
                       int line) __attribute__((noreturn));
KSCLB_API void ks_switch_error(int value, const char* file, int line);

/* 0 switches the log part of ks_error off, 1 on, any other value only asks; returns the state
 * before the call. */
KSCLB_API int ks_error_onoff(int v);
/* Sets the program name of the reports (first 40 characters); NULL sets the default, the
 * program's file name with the start of its folder. Returns the stored name. */
KSCLB_API const char* ks_error_setname(const char* name);

/* The call-trace stack printed under error reports (20 levels, names of up to 79 characters). */
KSCLB_API void ks_begin(const char* function);
KSCLB_API void ks_end(void);

/* Message boxes through a stack of handlers; without a handler, the system's box. */
typedef int (*KS_MESSAGEBOX_HANDLER)(void* owner, const char* text, const char* caption,
                                     unsigned type, intptr_t user);
KSCLB_API void ks_SetMessageBoxHandler(KS_MESSAGEBOX_HANDLER handler, intptr_t user);
KSCLB_API int ks_MessageBox(void* owner, const char* text, const char* caption, unsigned type);

/* 1 when a module of version moduleMajor.moduleMinor can handle data of version
 * dataMajor.dataMinor, else two error reports and 0. */
KSCLB_API int ks_base_check_version(const char* dataName, unsigned long dataMajor,
                                    unsigned long dataMinor, const char* moduleName,
                                    unsigned long moduleMajor, unsigned long moduleMinor);

/* Exit handlers: operation 0 registers fn, 1 runs all in registration order, 2 runs fn once when
 * it is registered, 3 forgets all. 0 or -1. */
typedef void (*KS_ENDPROG_FKT)(void);
KSCLB_API int endprog_fkt(int operation, KS_ENDPROG_FKT fn);
/* Runs all exit handlers and forgets them. */
KSCLB_API int ks_atexit(void);
