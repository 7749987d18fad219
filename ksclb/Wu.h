#pragma once
/* Window utilities: natural-order comparison of names, comparison of date texts, the file of an
 * installed font, and the message pump that keeps the user interface alive during long work. */
#include "ksclb/KsApi.h"

/* Negative, 0 or positive: "Wand 9" before "Wand 10", "Ab1" before "ab1". */
KSCLB_API int wu_ANCmp(const char* a, const char* b);
/* Texts "dd.mm.yy hh:mm:ss" (two-digit years 80-99 before 00-79): -1, 0, 1. */
KSCLB_API int wu_DateCmp(const char* a, const char* b);
/* The file of the installed font with that full name (a trailing "(...)" of the installed name
 * and the case do not count): 1 found, else 0. */
KSCLB_API int wu_GetFontFile(const char* fontName, char* buffer, int size);

typedef void (*KS_YIELD_CALLBACK)(void);
KSCLB_API KS_YIELD_CALLBACK SetYieldCallback(KS_YIELD_CALLBACK callback);
/* 0 off, 1 on, any other value only asks; returns the switch. */
KSCLB_API int switch_Yield_and_PeekMessage(int mode);
/* Updates the timers' windows, calls the yield callback and, while switched on, dispatches every
 * message waiting in the calling thread's queue. */
KSCLB_API void Yield_and_PeekMessage(void);
