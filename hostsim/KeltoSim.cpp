// The exported test controls of the simulated host.
#include "hostsim/KeltoSim.h"

#include "hostsim/SimHost.h"

#include <new>
#include <string>

// C linkage keeps the names unmangled, and default visibility exports them even when the module is
// built with hidden symbols, so that a look-up by name finds them.
#define KELTOSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using hostsim::Host;

std::string g_lastError;

// Keeps a returned text alive until the next call of the same function.
const char* Keep(std::string& buffer, std::string text)
{
    buffer = std::move(text);
    return buffer.c_str();
}

} // namespace

KELTOSIM_EXPORT int KeltoSim_LoadProject(const char* file)
{
    // No exception may cross the C interface, so a failed load becomes -1 and a stored text.
    try {
        // Null and the empty string both select the default file. DefaultProjectFile can throw as
        // well, so it is called inside the try.
        Host::Instance().Load(file && *file ? file : Host::DefaultProjectFile());
        g_lastError.clear();
        return 0;
    } catch (const std::exception& e) {
        try {
            g_lastError = e.what();
        } catch (const std::bad_alloc&) {
            g_lastError.clear(); // no room even for the message: the failure is still reported
        }
        return -1;
    }
}

KELTOSIM_EXPORT const char* KeltoSim_LastError(void) { return g_lastError.c_str(); }

KELTOSIM_EXPORT const char* KeltoSim_ProjectFile(void)
{
    // Each text function has its own buffer, so asking for the call log does not invalidate a
    // project file name that the caller still holds.
    static std::string buffer;
    return Keep(buffer, Host::Instance().ProjectFile());
}

KELTOSIM_EXPORT const char* KeltoSim_ProjectFolder(void)
{
    static std::string buffer;
    return Keep(buffer, Host::BundledProjectFolder());
}

// A null name gets the same -1 that Host::Fire gives for a name it does not know.
KELTOSIM_EXPORT int KeltoSim_FireEvent(const char* event) { return event ? Host::Instance().Fire(event) : -1; }

KELTOSIM_EXPORT int KeltoSim_AdvisedSinks(void) { return static_cast<int>(Host::Instance().Events().ConnectionCount()); }

KELTOSIM_EXPORT int KeltoSim_SetRegistration(const char* method, int mode)
{
    // The range 0 to 2 follows the order Accept, Refuse, Fail in Registration, which the cast
    // below relies on; a change to that enum has to be made here too.
    if (!method || mode < 0 || mode > 2)
        return -1;
    std::string name = method;
    if (name != "RegisterClientEx" && name != "RegisterClient")
        return -1;
    Host::Instance().SetRegistrationMode(name == "RegisterClientEx", static_cast<hostsim::Registration>(mode));
    return 0;
}

KELTOSIM_EXPORT const char* KeltoSim_RegisteredClients(void)
{
    static std::string buffer;
    return Keep(buffer, Host::Instance().Clients());
}

KELTOSIM_EXPORT void KeltoSim_EndHost(void) { Host::Instance().End(); }

KELTOSIM_EXPORT void KeltoSim_Reset(void) { Host::Instance().Reset(); }

KELTOSIM_EXPORT long KeltoSim_CallCount(void) { return Host::Instance().CallCount(); }

KELTOSIM_EXPORT const char* KeltoSim_CallLog(void)
{
    static std::string buffer;
    return Keep(buffer, Host::Instance().CallLog());
}

KELTOSIM_EXPORT void KeltoSim_ClearCallLog(void) { Host::Instance().ClearLog(); }

KELTOSIM_EXPORT void KeltoSim_SetCallLogging(int on) { Host::Instance().SetLogging(on != 0); }

KELTOSIM_EXPORT void KeltoSim_SetCallTiming(int on) { Host::Instance().SetTiming(on != 0); }

KELTOSIM_EXPORT double KeltoSim_CallSeconds(void) { return Host::Instance().CallSeconds(); }

KELTOSIM_EXPORT long KeltoSim_OutstandingReferences(void) { return Host::Instance().OutstandingReferences(); }

KELTOSIM_EXPORT const char* KeltoSim_OutstandingReport(void)
{
    static std::string buffer;
    return Keep(buffer, Host::Instance().OutstandingReport());
}
