#pragma once
/* Help (ksHelp), the word processor (winword_) and plot output to a serial port (win_com). */
#include "ksclb/KsApi.h"

struct HWND__;
typedef struct HWND__* HWND;

/* EKSHelpType: 1 web help, 2 help file; ksHelp also takes 0, the configured type. */
typedef int EKSHelpType;

KSCLB_API void ksHelp_SetHelpType(EKSHelpType type);
KSCLB_API EKSHelpType ksHelp_GetHelpType(void);
/* The help URL ([System] HelpURL with $$APP, $$ID, $$VERSION replaced); 1 when the buffer holds
 * one. */
KSCLB_API int ksHelp_GetHelpURL(const char* application, int helpId, char* buffer, int size);
/* Opens the web help (when online) or the help file <application>.chm of [System] Help: 1 when a
 * launcher or the viewer was started. */
KSCLB_API int ksHelp(const char* application, int helpId, EKSHelpType type);

typedef struct KS_WINWORD_INFO {
    char version[80];
    char path[256];
} KS_WINWORD_INFO;

/* The search result: the major version, -1 found without a version, -2 version unreadable, 0 not
 * found. */
KSCLB_API long winword_GetInfo(KS_WINWORD_INFO* info);
KSCLB_API long winword_GetVersion(void);
KSCLB_API long winword_GetPath(char* buffer);
KSCLB_API HWND winword_FindWindow(void);
KSCLB_API int winword_Run(int always, int show, const char* arguments);
KSCLB_API int winword_EnsureRunning(void);

/* Serial plot output. The settings of a port come from [Ports] "<port>:" of WIN.INI in the
 * Windows folder ($KS_WINDOWS_DIR); default "9600,n,8,1,p". */
KSCLB_API int GetComEntry(char* buffer, const char* port);
KSCLB_API int PlotToCom32Bit(const char* file, const char* port);
KSCLB_API int WriteFileWinCom(const char* file, const char* port);
KSCLB_API int WriteComEntry(const char* file, const char* port);
/* A port handle (a descriptor), 0 when the port cannot be opened or set. */
KSCLB_API int iOpenWinComWrite(const char* port);
KSCLB_API int WriteWinCom(int* handle, const void* data, int count);
KSCLB_API void CloseWinCom(int* handle);
KSCLB_API long WinCommPortCheck(const char* name);
KSCLB_API long setWinComPort(long value, int set);
KSCLB_API long getWinComPort(void);
