/*
 * Gives each test a freshly reset host and short helpers that drive it through COM automation.
 * SetUp resets the host and makes a folder; Serve writes project text into it and loads it, and an
 * application created by Application after that shows the project. From there the free functions
 * walk the object tree: Dispid turns names into a member's number, and GetI4, GetText, GetObject
 * and Item invoke that number on a driver.
 */
#pragma once
// Tests of the simulated host reach it as a client does: through the class registry, by ProgID,
// and its test controls through the exported functions of its module.
#include "hostapi/HostMemberTable.h"
#include "hostsim/KeltoSim.h"
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace simtest {

inline const char* const kProgID = "Kelto.Application.1";

template <typename F>
F Control(const char* name)
{
    F f = platform::com::FindServerFunction<F>(kProgID, name);
    // A missing export is recorded with ADD_FAILURE, because the ASSERT macros cannot be used in a
    // function that returns a value.
    if (!f)
        ADD_FAILURE() << name << ": " << platform::com::LastRegistryError();
    return f;
}

// decltype takes the pointer type from the declaration in KeltoSim.h without needing the function
// at link time, and #name gives the text to look up.
#define KELTOSIM(name) ::simtest::Control<decltype(&name)>(#name)

inline std::string ReadText(const std::filesystem::path& file)
{
    // Binary mode keeps the file's bytes as they are. A file that cannot be opened gives an empty
    // string, not a failure.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string SampleText() { return ReadText(std::filesystem::path(HOSTSIM_SOURCE_DIR) / "projects/sample.json"); }

inline GUID Guid(const char* text)
{
    GUID g{};
    platform::com::GuidFromString(text, g);
    return g;
}

inline DISPID Dispid(const char* iface, const char* member)
{
    const host::HostInterface* i = host::FindHostInterface(iface);
    const host::HostMember* m = i ? host::FindHostMember(*i, member) : nullptr;
    if (!m)
        ADD_FAILURE() << iface << "." << member << " is not in the member tables";
    // The test goes on after the recorded failure, so an unknown member needs some number to
    // return: -999.
    return m ? m->dispid : -999;
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("KELTO_PROJECT");
        KELTOSIM(KeltoSim_Reset)();
        // The process number keeps test programs that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("ks-hostsim-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        unsetenv("KELTO_PROJECT");
        std::filesystem::remove_all(folder);
    }

    // Writes a project file into the test's folder.
    std::string Write(const std::string& name, const std::string& text)
    {
        std::filesystem::path file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    // Serves the project text from now on (the next creation of the application loads it).
    void Serve(const std::string& text)
    {
        std::string file = Write("project.json", text);
        // ASSERT_EQ leaves only Serve when it fails; the calling test carries on.
        ASSERT_EQ(KELTOSIM(KeltoSim_LoadProject)(file.c_str()), 0) << KELTOSIM(KeltoSim_LastError)();
    }
    COleDispatchDriver Application()
    {
        COleDispatchDriver app;
        COleException error;
        EXPECT_TRUE(app.CreateDispatch(kProgID, &error)) << platform::com::DescribeHResult(error.m_sc);
        return app;
    }
    long Outstanding() { return KELTOSIM(KeltoSim_OutstandingReferences)(); }
    std::string Report() { return KELTOSIM(KeltoSim_OutstandingReport)(); }

    std::filesystem::path folder;
};

// Reads members the way the exporter's proxies do.
inline LONG GetI4(COleDispatchDriver& d, DISPID id)
{
    LONG v = 0;
    d.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_I4, &v, nullptr);
    return v;
}

inline std::string GetText(COleDispatchDriver& d, DISPID id)
{
    std::string v;
    d.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BSTR, &v, nullptr);
    return v;
}

// Pass DISPATCH_METHOD as the kind for members that are methods returning an object.
inline COleDispatchDriver GetObject(COleDispatchDriver& d, DISPID id, WORD kind = DISPATCH_PROPERTYGET)
{
    IDispatch* p = nullptr;
    d.InvokeHelper(id, kind, VT_DISPATCH, &p, nullptr);
    return COleDispatchDriver(p);
}

inline LONG Count(COleDispatchDriver& collection) { return GetI4(collection, 1); }

inline COleDispatchDriver Item(COleDispatchDriver& collection, LONG index)
{
    IDispatch* p = nullptr;
    // Number 0 is a COM object's default member, here the collection's item; indexes start at 1.
    collection.InvokeHelper(0, DISPATCH_METHOD, VT_DISPATCH, &p, VTS_I4, static_cast<int>(index));
    return COleDispatchDriver(p);
}

// The first story of the first building.
inline COleDispatchDriver FirstStory(COleDispatchDriver& app)
{
    COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
    COleDispatchDriver building = Item(buildings, 1);
    COleDispatchDriver stories = GetObject(building, Dispid("IBuilding", "Stories"));
    return Item(stories, 1);
}

} // namespace simtest
