#pragma once
// Test controls of the simulated host, exported by its module as C functions. Programs find
// them through the class registry:
//     auto fire = platform::com::FindServerFunction<decltype(&KeltoSim_FireEvent)>(
//         "Kelto.Application.1", "KeltoSim_FireEvent");
// Texts returned stay valid until the next call of the same function.
#include "platform/com/ComTypes.h"

extern "C" {

// Loads a project file now (null: KELTO_PROJECT, else the bundled sample). 0 when loaded; -1
// when refused, with the reason in KeltoSim_LastError (the old project stays).
int KeltoSim_LoadProject(const char* file);
const char* KeltoSim_LastError(void);
const char* KeltoSim_ProjectFile(void);
// The folder of the bundled projects (sample.json ...).
const char* KeltoSim_ProjectFolder(void);

// Fires "ProgramExit", "ProjectClosed" or "NewCurrentProject" to every advised sink; the number
// of sinks called, or -1 for another name.
int KeltoSim_FireEvent(const char* event);
int KeltoSim_AdvisedSinks(void);

// How "RegisterClientEx" or "RegisterClient" answers: 0 accept (TRUE), 1 refuse (FALSE),
// 2 fail (the host reports an exception). 0 when set, -1 for another method or mode.
int KeltoSim_SetRegistration(const char* method, int mode);
// The registrations made: one line per call ("RegisterClientEx 0 KtHxmExport {...}").
const char* KeltoSim_RegisteredClients(void);

// The host ends: every call fails with RPC_E_DISCONNECTED, the advised sinks are released.
void KeltoSim_EndHost(void);
// A running host again with the default answers; the project is loaded again on the next
// creation of the application, the log is cleared, sinks are released.
void KeltoSim_Reset(void);

// The calls made since the last clear: their number, and one line per call
// ("wall1.Thickness", "kelto.RegisterClientEx(0, \"KtHxmExport\", \"{...}\")",
// "story1.Walls.Item(2)") while logging is on (the default).
long KeltoSim_CallCount(void);
const char* KeltoSim_CallLog(void);
void KeltoSim_ClearCallLog(void);
void KeltoSim_SetCallLogging(int on);
// The processor time (seconds) of the process spent inside the host's calls since the last clear
// of the log (or the start of the timing), while timing is on (off by default). It is sampled:
// SIGPROF after each slice of processor time, counted for the host when it comes inside a call,
// so that the calls cost no clock reading; the process must leave SIGPROF to the host meanwhile.
void KeltoSim_SetCallTiming(int on);
double KeltoSim_CallSeconds(void);

// The references that clients still hold on the host's objects, in sum and per object.
long KeltoSim_OutstandingReferences(void);
const char* KeltoSim_OutstandingReport(void);
}
