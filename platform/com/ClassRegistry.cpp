// The class registry: registration files, ProgID look-up, loading of in-process servers and
// object creation.
#include "platform/com/ClassRegistry.h"

#include "platform/com/Bstr.h"
#include "platform/com/OleException.h"
#include "platform/file/RegularFile.h"
#include "platform/file/TrustedPath.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLargestRegistrationFile = 1u << 20;

struct Registration {
    std::string progID;
    CLSID clsid;
    std::string module; // absolute path
    std::string file;   // the registration file that names it
};

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

thread_local std::string t_lastError;
std::atomic<int> g_initCount{0};

class Registry {
public:
    static Registry& Instance()
    {
        static Registry registry;
        return registry;
    }

    // The registration of a ProgID or CLSID (copied, since a reload may drop the entries).
    bool Find(std::string_view progID, Registration& found)
    {
        std::lock_guard lock(m_mutex);
        Load();
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Registration& r) { return r.progID == progID; });
        if (it == m_entries.end())
            return false;
        found = *it;
        return true;
    }

    bool Find(REFCLSID clsid, Registration& found)
    {
        std::lock_guard lock(m_mutex);
        Load();
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Registration& r) { return r.clsid == clsid; });
        if (it == m_entries.end())
            return false;
        found = *it;
        return true;
    }

    // The handle of a loaded module; null (and t_lastError) when it does not load.
    void* Module(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [loaded, handle] : m_modules)
            if (loaded == path)
                return handle;
        // A module runs with this user's rights: only one that no other user could have placed
        // or changed is loaded.
        if (const std::string why = platform::file::WhyNotTrusted(path); !why.empty()) {
            t_lastError = "server module " + path + " is not loaded: " + why;
            return nullptr;
        }
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            t_lastError = "cannot load server module " + path + ": " + (why ? why : "unknown error");
            return nullptr;
        }
        m_modules.emplace_back(path, handle);
        return handle;
    }

    std::vector<std::string> Files() const { return FindFiles(); }

    void Reload()
    {
        std::lock_guard lock(m_mutex);
        m_loaded = false;
        m_entries.clear();
    }

private:
    static std::string PlatformLibraryFolder()
    {
        static const char kAnchor = 0; // any object of this library tells where the library lies
        Dl_info info{};
        if (dladdr(&kAnchor, &info) && info.dli_fname)
            return fs::absolute(fs::path(info.dli_fname)).parent_path().string();
        return {};
    }

    static void AddFolder(const fs::path& folder, std::vector<std::string>& files)
    {
        std::error_code ec;
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == platform::com::kRegistrationExtension)
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }

    static std::vector<std::string> FindFiles()
    {
        std::vector<std::string> files;
        const char* configured = std::getenv(platform::com::kRegistryVariable);
        if (!configured || !*configured) {
            std::string folder = PlatformLibraryFolder();
            if (!folder.empty())
                AddFolder(folder, files);
            return files;
        }
        std::stringstream list(configured);
        std::string item;
        while (std::getline(list, item, ':')) {
            if (item.empty())
                continue;
            // Another user's registration would choose the modules that this user loads.
            if (const std::string why = platform::file::WhyNotTrusted(item); !why.empty()) {
                platform::file::ReportUntrusted(platform::com::kRegistryVariable, why, "");
                continue;
            }
            std::error_code ec;
            if (fs::is_directory(item, ec))
                AddFolder(item, files);
            else
                files.push_back(item);
        }
        return files;
    }

    // Reads the files once; later look-ups use what was read.
    void Load()
    {
        if (m_loaded)
            return;
        m_loaded = true;
        for (const auto& file : FindFiles())
            ReadFile(file);
    }

    void ReadFile(const std::string& file)
    {
        // Registration files are a few lines: a larger file, and one that is no regular file (a
        // named pipe would block every look-up), registers nothing.
        std::string text;
        if (!platform::file::WhyNotTrusted(file).empty() ||
            platform::file::ReadRegularFile(file, text, kLargestRegistrationFile) != 0)
            return;
        std::istringstream in(std::move(text));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string progID, clsidText, module;
            if (!(fields >> progID) || progID.front() == '#' || !(fields >> clsidText))
                continue;
            std::getline(fields >> std::ws, module);
            while (!module.empty() && (module.back() == ' ' || module.back() == '\t' || module.back() == '\r'))
                module.pop_back();
            Registration r;
            if (module.empty() || !platform::com::GuidFromString(clsidText, r.clsid))
                continue;
            fs::path path(module);
            if (path.is_relative())
                path = fs::absolute(fs::path(file)).parent_path() / path;
            r.progID = progID;
            r.module = path.lexically_normal().string();
            r.file = file;
            // The first registration of a ProgID holds.
            if (std::none_of(m_entries.begin(), m_entries.end(), [&](const Registration& e) { return e.progID == progID; }))
                m_entries.push_back(std::move(r));
        }
    }

    std::mutex m_mutex;
    bool m_loaded = false;
    std::vector<Registration> m_entries;
    std::vector<std::pair<std::string, void*>> m_modules; // never unloaded
};

void* Symbol(const Registration& r, const char* name)
{
    void* module = Registry::Instance().Module(r.module);
    if (!module)
        return nullptr;
    void* symbol = dlsym(module, name);
    if (!symbol)
        t_lastError = std::string("server module ") + r.module + " has no symbol " + name;
    return symbol;
}

} // namespace

HRESULT CoInitialize(void*)
{
    return g_initCount.fetch_add(1) == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitializeEx(void* reserved, DWORD) { return CoInitialize(reserved); }

void CoUninitialize()
{
    int count = g_initCount.load();
    while (count > 0 && !g_initCount.compare_exchange_weak(count, count - 1)) {
    }
}

HRESULT OleInitialize(void* reserved) { return CoInitialize(reserved); }

void OleUninitialize() { CoUninitialize(); }

BOOL AfxOleInit() { return SUCCEEDED(OleInitialize(nullptr)) ? TRUE : FALSE; }

HRESULT CLSIDFromProgID(LPCOLESTR progID, CLSID* clsid)
{
    if (!progID || !clsid)
        return E_INVALIDARG;
    return platform::com::CLSIDFromProgID(platform::com::Utf8FromUtf16(progID), *clsid);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!text || !clsid)
        return E_INVALIDARG;
    std::string utf8 = platform::com::Utf8FromUtf16(text);
    if (utf8.starts_with("{"))
        return platform::com::GuidFromString(utf8, *clsid) ? S_OK : CO_E_CLASSSTRING;
    return platform::com::CLSIDFromProgID(utf8, *clsid);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    t_lastError.clear();
    Registration r;
    if (!(context & CLSCTX_INPROC_SERVER) || !Registry::Instance().Find(clsid, r)) {
        t_lastError = "class " + platform::com::GuidToString(clsid) + " is not registered";
        return REGDB_E_CLASSNOTREG;
    }
    if (!Registry::Instance().Module(r.module))
        return CO_E_DLLNOTFOUND;
    auto getClassObject = platform::com::FunctionFromSymbol<GetClassObjectFunction>(Symbol(r, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    HRESULT hr = getClassObject(clsid, iid, object);
    if (FAILED(hr))
        t_lastError = r.progID + ": the server gives no class object: " + platform::com::DescribeHResult(hr);
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (FAILED(hr))
        t_lastError = "creating " + platform::com::GuidToString(clsid) + " failed: " + platform::com::DescribeHResult(hr);
    return hr;
}

namespace platform::com {

HRESULT CLSIDFromProgID(std::string_view progID, CLSID& clsid)
{
    t_lastError.clear();
    Registration r;
    if (!Registry::Instance().Find(progID, r)) {
        t_lastError = "ProgID " + std::string(progID) + " is not registered";
        return REGDB_E_CLASSNOTREG;
    }
    clsid = r.clsid;
    return S_OK;
}

std::vector<std::string> RegistrationFiles() { return Registry::Instance().Files(); }

std::string ServerModulePath(std::string_view progID)
{
    Registration r;
    return Registry::Instance().Find(progID, r) ? r.module : std::string();
}

void* FindServerSymbol(std::string_view progID, const char* name)
{
    t_lastError.clear();
    Registration r;
    if (!Registry::Instance().Find(progID, r)) {
        t_lastError = "ProgID " + std::string(progID) + " is not registered";
        return nullptr;
    }
    return name ? Symbol(r, name) : nullptr;
}

std::string LastRegistryError() { return t_lastError; }

void ReloadClassRegistry() { Registry::Instance().Reload(); }

} // namespace platform::com
