#pragma once
// The simulated host's test controls, reached as the program reaches them: through the class
// registry's server module for the host's ProgID.
#include "KtHxmExport/Connection.h"
#include "platform/com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace simhost {

template <typename F>
F Control(const char* name)
{
    F function = platform::com::FindServerFunction<F>(CKtConnection::kHostProgId, name);
    if (function == nullptr)
        throw std::runtime_error(std::string("the simulated host has no control ") + name);
    return function;
}

inline std::string DataFile(const std::string& name)
{
    return std::string(KTEXPORT_TEST_DATA) + "/" + name;
}

// Loads a project of tests/data (empty: the bundled sample) for the next creation of the host.
inline void UseProject(const std::string& name)
{
    if (name.empty())
        unsetenv("KELTO_PROJECT");
    else
        setenv("KELTO_PROJECT", DataFile(name).c_str(), 1);
    Control<void (*)()>("KeltoSim_Reset")();
    ASSERT_EQ(Control<int (*)(const char*)>("KeltoSim_LoadProject")(nullptr), 0)
        << Control<const char* (*)()>("KeltoSim_LastError")();
}

inline void SetRegistration(const char* method, int mode)
{
    ASSERT_EQ(Control<int (*)(const char*, int)>("KeltoSim_SetRegistration")(method, mode), 0) << method;
}

inline int FireEvent(const char* name)
{
    return Control<int (*)(const char*)>("KeltoSim_FireEvent")(name);
}

inline int AdvisedSinks()
{
    return Control<int (*)()>("KeltoSim_AdvisedSinks")();
}

inline long OutstandingReferences()
{
    return Control<long (*)()>("KeltoSim_OutstandingReferences")();
}

inline std::string OutstandingReport()
{
    return Control<const char* (*)()>("KeltoSim_OutstandingReport")();
}

inline std::string RegisteredClients()
{
    return Control<const char* (*)()>("KeltoSim_RegisteredClients")();
}

inline std::string CallLog()
{
    return Control<const char* (*)()>("KeltoSim_CallLog")();
}

inline void EndHost()
{
    Control<void (*)()>("KeltoSim_EndHost")();
}

} // namespace simhost
