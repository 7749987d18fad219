#pragma once
// The state of the simulated host application: the project it serves, the event connection
// point, the client registrations, whether it still runs, the log of the calls made to it, and
// the objects that clients still hold.
#include "hostsim/SimProject.h"
#include "platform/com/ConnectionPoint.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace hostsim {

class SimObjectBase;

// How the host answers one of the two client registrations.
enum class Registration { Accept, Refuse, Fail };

class Host {
public:
    static Host& Instance();

    // The project being served; loads it first when none is (KELTO_PROJECT, else the bundled
    // sample). Throws ProjectError.
    std::shared_ptr<const Project> CurrentProject();
    void Load(const std::string& file); // throws ProjectError; keeps the old project then
    void DropProject();                 // the next CurrentProject loads again
    std::string ProjectFile() const;
    static std::string DefaultProjectFile();
    static std::string BundledProjectFolder();

    bool Ended() const { return m_ended; }
    void End();   // stops answering; the advised sinks are released
    void Reset(); // a running host again: registrations accepted, log cleared, sinks released, project dropped

    Registration RegistrationMode(bool extended) const { return extended ? m_registerEx : m_register; }
    void SetRegistrationMode(bool extended, Registration mode) { (extended ? m_registerEx : m_register) = mode; }
    void AddClient(std::string line) { m_clients.push_back(std::move(line)); }
    std::string Clients() const;

    platform::com::ConnectionPoint& Events() { return *m_events; }
    REFIID EventInterface() const { return m_eventIid; }
    int Fire(const std::string& event); // sinks called; -1 for an unknown event

    // Calls: counted always, logged as text lines while logging is on. The log keeps the last
    // kLogLines calls only, so that a long walk over a large or hostile project does not make
    // the host grow with every call.
    static constexpr std::size_t kLogLines = 100000;
    void CountCall() { ++m_calls; }
    bool Logging() const { return m_logging; }
    void SetLogging(bool on) { m_logging = on; }
    void Log(std::string line);
    long CallCount() const { return m_calls; }
    // The processor time spent inside the calls since the log was last cleared, told by sampling
    // while timing is on (hostsim/CallSampler.h; off by default). In the real product the host is
    // another program; this tells its share of a run in the same process apart.
    void SetTiming(bool on);
    double CallSeconds() const;
    std::string CallLog() const;
    void ClearLog();

    // The live objects, linked through the objects themselves: every answer makes new objects,
    // so that knowing them must cost no allocation. Like the rest of the host, and like the
    // apartment-threaded server it stands for, the objects are used from one thread.
    void Track(SimObjectBase& object);
    void Untrack(SimObjectBase& object);
    long OutstandingReferences() const;
    std::string OutstandingReport() const;

private:
    Host();

    std::shared_ptr<const Project> m_project;
    bool m_ended = false;
    Registration m_registerEx = Registration::Accept;
    Registration m_register = Registration::Accept;
    std::vector<std::string> m_clients;
    IID m_eventIid{};
    platform::com::ComPtr<platform::com::ConnectionPoint> m_events;
    long m_calls = 0;
    bool m_logging = true;
    std::deque<std::string> m_log;
    SimObjectBase* m_firstLive = nullptr;
};

} // namespace hostsim
