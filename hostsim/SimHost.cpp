// The simulated host application and its class factory: the module's entry for the class
// registry.
#include "hostsim/SimHost.h"

#include "hostsim/CallSampler.h"
#include "hostsim/SimObjects.h"
#include "platform/com/OleException.h"
#include "platform/file/Publishing.h"
#include "platform/file/TrustedPath.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>

namespace hostsim {
namespace {

const char* const kProjectVariable = "KELTO_PROJECT";

// Asks the dynamic linker which module contains kAnchor, so the folder is that of this library and
// not of the program that loaded it. The name may be relative and is made absolute; when the
// look-up fails, the current folder is used.
std::string ModuleFolder()
{
    static const char kAnchor = 0; // an object of this module tells where the module lies
    Dl_info info{};
    if (dladdr(&kAnchor, &info) && info.dli_fname)
        return std::filesystem::absolute(info.dli_fname).parent_path().string();
    return ".";
}

} // namespace

Host& Host::Instance()
{
    static Host host;
    return host;
}

Host::Host()
{
    // The identifier has to be parsed first, because the connection point is created with it.
    platform::com::GuidFromString(host::HostEventInterfaceId(), m_eventIid);
    m_events = platform::com::ConnectionPoint::Create(nullptr, m_eventIid);
}

std::string Host::BundledProjectFolder() { return ModuleFolder() + "/hostsim-projects"; }

std::string Host::DefaultProjectFile()
{
    // An unset and an empty variable both mean the bundled sample.
    const char* configured = std::getenv(kProjectVariable);
    if (configured == nullptr || *configured == '\0')
        return BundledProjectFolder() + "/sample.json";
    // A project that another user could change meanwhile is not served: the program that reads
    // it would take what that user chose for the project it was given.
    if (const std::string why = platform::file::WhyNotTrusted(configured); !why.empty())
        throw ProjectError(std::string(configured) + ": Die Projektdatei wird nicht gelesen, weil ein anderer Benutzer "
                                                     "sie ändern kann (" + kProjectVariable + "): " + why);
    return configured;
}

std::shared_ptr<const Project> Host::CurrentProject()
{
    // Loading waits until a project is asked for, and happens again after DropProject. The shared
    // pointer lets objects already handed out keep their project when another one replaces it
    // here.
    if (!m_project)
        Load(DefaultProjectFile());
    return m_project;
}

// The files that a project names are published (the export archive) only where the project's
// owner may read them: root's rights do not widen what a user's project hands that user.
void Host::Load(const std::string& file)
{
    // LoadProject throws before anything is assigned, so a refused file leaves both the old
    // project and its published owner in place. The owner is read from the new project and
    // therefore comes second.
    m_project = LoadProject(file);
    platform::file::SetPublishedFor(m_project->owner);
}

void Host::DropProject()
{
    m_project.reset();
    platform::file::ClearPublishedFor();
}

std::string Host::ProjectFile() const { return m_project ? m_project->file : std::string(); }

void Host::End()
{
    // Stays set until Reset; meanwhile Invoke on objects and collections and the class factory
    // answer RPC_E_DISCONNECTED.
    m_ended = true;
    m_events->DisconnectAll();
}

void Host::Reset()
{
    m_ended = false;
    m_registerEx = m_register = Registration::Accept;
    m_clients.clear();
    m_events->DisconnectAll();
    ClearLog();
    m_logging = true;
    DropProject();
}

std::string Host::Clients() const
{
    std::string text;
    for (const auto& line : m_clients)
        text += line + "\n";
    return text;
}

int Host::Fire(const std::string& event)
{
    for (const host::HostEvent& e : host::HostEvents())
        if (event == e.name)
            return m_events->Fire(e.dispid);
    return -1;
}

std::string Host::CallLog() const
{
    std::string text;
    for (const auto& line : m_log)
        text += line + "\n";
    return text;
}

void Host::Log(std::string line)
{
    // Once 100000 lines are held, each new line drops the oldest one. The call count is not
    // bounded by this and can exceed the number of lines.
    if (m_log.size() == kLogLines)
        m_log.pop_front();
    m_log.push_back(std::move(line));
}

void Host::ClearLog()
{
    m_log.clear();
    m_calls = 0;
    // The call count, the log and the sampled seconds start again together, so that they describe
    // the same span of calls.
    CallSampler::Instance().Reset();
}

void Host::SetTiming(bool on)
{
    if (on)
        CallSampler::Instance().Start();
    else
        CallSampler::Instance().Stop();
}

double Host::CallSeconds() const { return CallSampler::Instance().HostSeconds(); }

// Puts the object at the head of a doubly linked list whose links lie in the objects, so the cost
// does not grow with the number of live objects.
void Host::Track(SimObjectBase& object)
{
    object.m_previousLive = nullptr;
    object.m_nextLive = m_firstLive;
    if (m_firstLive)
        m_firstLive->m_previousLive = &object;
    m_firstLive = &object;
}

void Host::Untrack(SimObjectBase& object)
{
    // Closes the gap from both sides: with A, B, C linked, removing B joins A and C, while
    // removing A, which has no predecessor, makes B the head.
    if (object.m_previousLive)
        object.m_previousLive->m_nextLive = object.m_nextLive;
    else if (m_firstLive == &object)
        m_firstLive = object.m_nextLive;
    if (object.m_nextLive)
        object.m_nextLive->m_previousLive = object.m_previousLive;
    object.m_previousLive = object.m_nextLive = nullptr;
}

long Host::OutstandingReferences() const
{
    long refs = 0;
    for (const SimObjectBase* object = m_firstLive; object; object = object->m_nextLive)
        refs += static_cast<long>(object->References());
    return refs;
}

std::string Host::OutstandingReport() const
{
    // Several objects can stand for the same project object, so counts are added per label: two
    // objects labelled "wall1 (IWall)" with 1 and 2 references give the single line "wall1
    // (IWall): 3". The map also sorts the lines by label.
    std::map<std::string, ULONG> byObject;
    for (const SimObjectBase* object = m_firstLive; object; object = object->m_nextLive)
        byObject[object->Label()] += object->References();
    std::string text;
    for (const auto& [label, refs] : byObject)
        text += label + ": " + std::to_string(refs) + "\n";
    return text;
}

namespace {

// The class object of the host's application.
class ApplicationFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; } // a static object
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Host& host = Host::Instance();
        // Checked before the project is asked for, so an ended host loads nothing.
        if (host.Ended())
            return RPC_E_DISCONNECTED;
        std::shared_ptr<const Project> project;
        try {
            project = host.CurrentProject();
        } catch (const ProjectError& e) {
            std::fprintf(stderr, "KeltoSim: %s\n", e.what());
            platform::com::SetErrorDescription(e.what()); // for the caller's log
            return E_FAIL;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY; // not even the refusal's message had room
        }
        // Create returns a reference that is held here. QueryInterface takes the client's
        // reference separately, so the Release gives up only the local one; when iid was refused,
        // the object ends with it.
        IDispatch* application = SimObject::Create(project, project->application);
        HRESULT hr = application->QueryInterface(iid, object);
        application->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

ApplicationFactory g_factory;

} // namespace

} // namespace hostsim

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CLSID served{};
    platform::com::GuidFromString(KELTOSIM_CLSID, served);
    // One class is served; a request for another is turned down before the factory is touched.
    if (clsid != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return hostsim::g_factory.QueryInterface(iid, object);
}
