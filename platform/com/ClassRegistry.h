#pragma once
// The class registry: creates objects of in-process servers by ProgID or CLSID.
//
// Registrations come from registration files: one class per line,
//     <ProgID> <{CLSID}> <server module>
// with '#' starting a comment line. A relative module path is taken from the file's folder.
// The files read are those named by the environment variable KS_COM_REGISTRY (files or
// folders, separated by ':'; a folder stands for every *.comreg file in it), else every
// *.comreg file beside the platform library (build/lib).
//
// A server module is a shared library exporting
//     extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
// that gives an IClassFactory for each class it serves. Modules are loaded on first use and stay
// loaded until the process ends.
#include "platform/com/ComTypes.h"
#include "platform/com/Interfaces.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Initialisation is counted; creating objects does not depend on it.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
BOOL AfxOleInit();

HRESULT CLSIDFromProgID(LPCOLESTR progID, CLSID* clsid); // REGDB_E_CLASSNOTREG / CO_E_CLASSSTRING
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);   // "{...}"; CO_E_CLASSSTRING when malformed
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object);

namespace platform::com {

constexpr const char* kRegistryVariable = "KS_COM_REGISTRY";
constexpr const char* kRegistrationExtension = ".comreg";

HRESULT CLSIDFromProgID(std::string_view progID, CLSID& clsid);
// The registration files that the registry reads now.
std::vector<std::string> RegistrationFiles();
// The server module of a ProgID (an absolute path), "" when the ProgID is not registered.
std::string ServerModulePath(std::string_view progID);
// An exported symbol of the server of a ProgID, loading the module when needed; null when the
// ProgID is not registered, the module does not load, or it has no such symbol.
void* FindServerSymbol(std::string_view progID, const char* name);

// A symbol address as a function pointer of type F (null stays null).
template <typename F>
F FunctionFromSymbol(void* symbol)
{
    F function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}
// An exported function of the server of a ProgID: FindServerFunction<int (*)(const char*)>(...).
template <typename F>
F FindServerFunction(std::string_view progID, const char* name)
{
    return FunctionFromSymbol<F>(FindServerSymbol(progID, name));
}
// Why the last registry operation of this thread failed ("" after a success).
std::string LastRegistryError();
// Forgets the registrations read so far; the next look-up reads the files again (tests that
// change KS_COM_REGISTRY). Loaded modules stay loaded.
void ReloadClassRegistry();

} // namespace platform::com
