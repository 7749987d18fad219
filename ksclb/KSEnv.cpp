// The environment store: creation, destruction and state of an environment, and the base node
// and the section of the tree. Paths, sections, lookups, changes of the tree, typed values, the
// default chain and sub-environments live in the KSEnv_*.cpp sources beside it.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>

namespace KS {

using envdetail::kSource;

namespace envdetail {
namespace {

// One registration: `callback` gets `watcher` back as its first argument when the watched object
// goes.
struct WatchEntry {
    void* watcher;
    WatchCallback callback;
};

// Watchers filed by the address of the object they watch; one object may have several. `count`
// repeats the size of `entries` and is refreshed under `lock` after each change, so that Destroyed
// can look at it without locking.
struct WatchRegistry {
    std::recursive_mutex lock;
    std::unordered_multimap<const void*, WatchEntry> entries;
    std::atomic<size_t> count{0};
};

WatchRegistry& Registry()
{
    static auto* registry = new WatchRegistry; // used by destructors while the process ends
    return *registry;
}

} // namespace

void Watch(const void* object, void* watcher, WatchCallback callback)
{
    WatchRegistry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.entries.emplace(object, WatchEntry{watcher, callback});
    r.count = r.entries.size();
}

// Removes every entry of this pair: a watcher registered twice for one object is gone after one
// call. Other watchers of the object stay.
void Unwatch(const void* object, void* watcher)
{
    WatchRegistry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto range = r.entries.equal_range(object);
    for (auto it = range.first; it != range.second;) {
        if (it->second.watcher == watcher)
            it = r.entries.erase(it);
        else
            ++it;
    }
    r.count = r.entries.size();
}

// Tells the watchers of an object that it goes away. Their entries are taken out first, so each
// registration fires at most once and a later object at the same address does not inherit them.
void Destroyed(const void* object)
{
    WatchRegistry& r = Registry();
    if (r.count.load(std::memory_order_relaxed) == 0)
        return;
    std::vector<WatchEntry> fired;
    {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        auto range = r.entries.equal_range(object);
        for (auto it = range.first; it != range.second; ++it)
            fired.push_back(it->second);
        r.entries.erase(range.first, range.second);
        r.count = r.entries.size();
    }
    // Called from the copy with the lock released: a callback may itself call Watch or Unwatch,
    // which change `entries`.
    for (const WatchEntry& e : fired)
        e.callback(e.watcher, object);
}

// The copy belongs to the caller and is released with delete[], as FreeString does; nullptr when
// memory runs out.
char* NewText(std::string_view text)
{
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

namespace {
// Closes the gaps in place in one pass. The replacement is shorter than the escape, so `out` stays
// behind `from` and no unread text is overwritten. With a six-character escape at 1 in an
// eight-character text, the replacement goes to 1, the last character moves from 7 to 2, and the
// size becomes 3.
void Undo(std::string& text, std::string_view escape, char replacement)
{
    size_t at = text.find(escape);
    if (at == std::string::npos)
        return;
    size_t out = at;
    while (at != std::string::npos) {
        text[out++] = replacement;
        size_t from = at + escape.size();
        at = text.find(escape, from);
        const size_t upTo = at == std::string::npos ? text.size() : at;
        std::memmove(&text[out], &text[from], upTo - from);
        out += upTo - from;
    }
    text.resize(out);
}
} // namespace

void UndoEscapes(std::string& text)
{
    constexpr size_t kEscapeLength = 6; // "<<\n>>" and "<<\r>>"
    if (text.size() < kEscapeLength || text.find("<<\\") == std::string::npos)
        return;
    Undo(text, "<<\\n>>", '\n');
    Undo(text, "<<\\r>>", '\r');
}

// Counts the element itself: 1 for a node without parent, 0 for nullptr.
int Depth(const CKSEnvElement* element)
{
    int depth = 0;
    for (const CKSEnvElement* e = element; e != nullptr; e = e->GetParent())
        ++depth;
    return depth;
}

} // namespace envdetail

// ---------------------------------------------------------------------------------------------
// Nodes

CKSEnvElement::CKSEnvElement(const char* name)
{
    SetName(name);
}

CKSEnvElement::~CKSEnvElement()
{
    // The derived parts are already destroyed here, so a callback can use the pointer only to
    // recognise the node.
    envdetail::Destroyed(this);
    FreeText(m_name);
}

// Texts inside the block at `m_ownTexts` (`m_ownRoom` characters) are not allocations of their own
// and must not reach delete[]. std::less orders unrelated pointers reliably, which a plain < does
// not promise.
void CKSEnvElement::FreeText(char* text) const
{
    const std::less<const char*> before;
    if (m_ownTexts != nullptr && !before(text, m_ownTexts) && before(text, m_ownTexts + m_ownRoom))
        return;
    delete[] text;
}

CKSEnv* CKSEnvElement::GetEnv() const
{
    return m_parent != nullptr ? m_parent->GetEnv() : nullptr;
}

bool CKSEnvElement::CheckName(const char* name) const
{
    return CKSEnv::CheckElementName(name, '\0');
}

bool CKSEnvElement::SetName(const char* name)
{
    if (name == nullptr || !CheckName(name))
        return false;
    CKSEnvBlock* parent = m_parent;
    // Renamed, the node is filed after all of its new name: out of chain order.
    if (parent != nullptr)
        parent->BuildIndex();
    const size_t n = std::strlen(name);
    // The old buffer is reused when its present text is at least as long as the new name: "abc"
    // fits over "abcdef", but "abcd" after that allocates again. Allocating comes before the node
    // leaves its container, so a failure keeps it filed under the old name.
    char* target = m_name;
    if (target == nullptr || std::strlen(target) < n) {
        target = new (std::nothrow) char[n + 1];
        if (target == nullptr)
            return false;
    }
    // The node is out of the container while its name changes, so it is never filed under a name
    // it no longer has.
    if (parent != nullptr)
        parent->RemoveElementFromContainer(this);
    // memmove, as `name` may point into the node's own text.
    std::memmove(target, name, n + 1);
    if (target != m_name) {
        FreeText(m_name);
        m_name = target;
    }
    if (parent != nullptr)
        parent->InsertElementIntoContainer(this);
    return true;
}

// Takes over `text` as it is: unlike SetName it neither checks the name nor refiles the node in
// its parent.
void CKSEnvElement::PutName(char* text)
{
    FreeText(m_name);
    m_name = text;
}

// The base gets no name, because a virtual call in its constructor would not reach the section's
// CheckName. Set here, the name follows the section rules: it may be empty or hold '='.
CKSEnvSection::CKSEnvSection(const char* name) : CKSEnvBlock(nullptr)
{
    SetName(name);
}

bool CKSEnvSection::CheckName(const char* name) const
{
    return CKSEnv::CheckSectionName(name);
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

CKSEnv::CKSEnv(long id, CKSEnv* parent) : m_id(id), m_default(parent)
{
    // Counted so that DestroyEnv refuses the parent while this environment still uses it as
    // default.
    if (parent != nullptr)
        ++parent->m_dependants;
}

CKSEnv::~CKSEnv() = default;

CKSEnv* CKSEnv::CreateEnv(long id, CKSEnv* parent)
{
    return new (std::nothrow) CKSEnv(id, parent);
}

EKSEnvError CKSEnv::DestroyEnv(CKSEnv* env, bool chain)
{
    // Up the chain (iteratively: chains may be long) as far as no other environment depends on
    // it; where that stops is the result (-8), although the environments below are gone.
    while (env != nullptr) {
        // Example: C defaults to B, B to A, and D to A as well. Destroying C with `chain` deletes
        // C and B, then stops at A, whose count is still 1.
        if (env->m_dependants > 0)
            return KSENV_DEPENDANTS;
        CKSEnv* parent = nullptr;
        if (env->m_isSub) {
            // A sub-environment leaves its owner and stops watching its root before it is deleted.
            // `parent` stays nullptr, so the chain ends here.
            if (env->m_owner != nullptr)
                env->m_owner->RemoveSubEnv(env);
            if (env->m_root != nullptr)
                envdetail::Unwatch(env->m_root, env);
        } else {
            env->DeleteEnvironmentSections();
            parent = env->m_default;
            if (parent != nullptr)
                --parent->m_dependants;
        }
        envdetail::Destroyed(env);
        delete env;
        env = chain ? parent : nullptr;
    }
    return KSENV_OK;
}

EKSEnvElementType CKSEnv::GetElementType(const CKSEnvElement* element)
{
    if (element == nullptr)
        return KSENV_TYPE_NONE;
    if (element->ToEnvDataElement() != nullptr)
        return KSENV_TYPE_DATA;
    // A section is also a block, so it has to be recognised before the fallback below.
    if (element->ToEnvSection() != nullptr)
        return KSENV_TYPE_SECTION;
    return KSENV_TYPE_BLOCK;
}

bool CKSEnv::CheckElementName(const char* name, char delimiter)
{
    if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr)
        return false;
    // '\0' means no delimiter to check; strchr would find the terminator and so refuse every name.
    // "a.b" passes with '\0' and fails with '.'.
    return delimiter == '\0' || std::strchr(name, delimiter) == nullptr;
}

// An empty name is allowed; ']' is not, since it closes the header in the file.
bool CKSEnv::CheckSectionName(const char* name)
{
    return name != nullptr && std::strchr(name, ']') == nullptr;
}

void CKSEnv::FreeString(char* text)
{
    delete[] text;
}

// Returns the delimiter in force before the call, also when '\0' is refused. The character and its
// string form are changed together.
char CKSEnv::SetDelimiter(char c)
{
    const char old = m_delimiter;
    if (c == '\0') {
        ks_error("Bad delimiter", nullptr, nullptr, kSource, __LINE__);
        return old;
    }
    m_delimiter = c;
    m_strDelimiter[0] = c;
    return old;
}

// A sub-environment keeps no file time: reading gives KSENV_FAILED, and SetFileMTime only reports
// the attempt.
long CKSEnv::GetFileMTime() const
{
    return m_isSub ? static_cast<long>(KSENV_FAILED) : m_fileTime;
}

void CKSEnv::SetFileMTime(long t)
{
    if (m_isSub) {
        ks_message("Try to call 'env_core_set_mtime' for subenv", nullptr, nullptr, kSource, __LINE__);
        return;
    }
    m_fileTime = t;
}

} // namespace KS
