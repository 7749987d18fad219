/*
 * Looks up translations by domain and source text in one process-wide catalogue, and returns the
 * caller's own pointer when it finds none. InstallCatalogue makes a catalogue current and adds it
 * to a list from which nothing is removed, so earlier results outlive a replacement. One mutex
 * guards both the current pointer and the list.
 */
#include "platform/tolmac/Tolmac.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform::tolmac {
namespace {

struct Installed {
    Catalogue catalogue;
    int language;
};

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// The current catalogue (null: none). Catalogues that are replaced or cleared are kept until the
// process ends, so that the texts tolm handed out stay valid.
const Installed*& Current()
{
    static const Installed* current = nullptr;
    return current;
}

std::vector<std::unique_ptr<Installed>>& Kept()
{
    // Allocated and never deleted, so that the destruction of statics at exit does not free texts
    // still in use.
    static auto* kept = new std::vector<std::unique_ptr<Installed>>();
    return *kept;
}

} // namespace

void InstallCatalogue(Catalogue catalogue, int language)
{
    auto installed = std::make_unique<Installed>(Installed{std::move(catalogue), language});
    std::lock_guard<std::mutex> guard(Lock());
    // Moving the unique_ptr below leaves the object where it is, so this pointer stays valid.
    Current() = installed.get();
    Kept().push_back(std::move(installed));
}

void ClearCatalogue()
{
    std::lock_guard<std::mutex> guard(Lock());
    Current() = nullptr;
}

} // namespace platform::tolmac

extern "C" const char* tolm(const char* text, const char* domain)
{
    using namespace platform::tolmac;
    if (text == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(Lock());
    const Installed* installed = Current();
    if (installed == nullptr)
        return text;
    const auto d = installed->catalogue.find(domain != nullptr ? domain : "");
    if (d == installed->catalogue.end())
        return text;
    const auto t = d->second.find(text);
    // The result points into the stored map, which is not changed after installation.
    return t == d->second.end() ? text : t->second.c_str();
}

extern "C" int tolmGetDefaultLanguage(void)
{
    using namespace platform::tolmac;
    std::lock_guard<std::mutex> guard(Lock());
    const Installed* installed = Current();
    return installed != nullptr ? installed->language : 0;
}
