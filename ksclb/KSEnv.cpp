// The environment store: sections, addresses (section and path), lookups along the default
// chain, sub-environments and typed values; the base node and the section of the tree.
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
#include <mutex>
#include <new>
#include <unordered_map>

namespace KS {
namespace envdetail {
namespace {

struct WatchEntry {
    void* watcher;
    WatchCallback callback;
};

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
    for (const WatchEntry& e : fired)
        e.callback(e.watcher, object);
}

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
    if (text.find("<<\\") == std::string::npos)
        return;
    Undo(text, "<<\\n>>", '\n');
    Undo(text, "<<\\r>>", '\r');
}

int Depth(const CKSEnvElement* element)
{
    int depth = 0;
    for (const CKSEnvElement* e = element; e != nullptr; e = e->GetParent())
        ++depth;
    return depth;
}

} // namespace envdetail

namespace {

constexpr const char* kSource = "KSEnv";

bool IsDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Nodes

CKSEnvElement::CKSEnvElement(const char* name)
{
    SetName(name);
}

CKSEnvElement::~CKSEnvElement()
{
    envdetail::Destroyed(this);
    delete[] m_name;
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
    const size_t n = std::strlen(name);
    char* target = m_name;
    if (target == nullptr || std::strlen(target) < n) {
        target = new (std::nothrow) char[n + 1];
        if (target == nullptr)
            return false;
    }
    CKSEnvBlock* parent = m_parent;
    if (parent != nullptr)
        parent->RemoveElementFromContainer(this);
    std::memmove(target, name, n + 1);
    if (target != m_name) {
        delete[] m_name;
        m_name = target;
    }
    if (parent != nullptr)
        parent->InsertElementIntoContainer(this);
    return true;
}

void CKSEnvElement::PutName(char* text)
{
    delete[] m_name;
    m_name = text;
}

CKSEnvSection::CKSEnvSection(const char* name) : CKSEnvBlock(nullptr)
{
    SetName(name);
}

bool CKSEnvSection::CheckName(const char* name) const
{
    return CKSEnv::CheckSectionName(name);
}

// ---------------------------------------------------------------------------------------------
// Paths

CKSEnv::CKSEnvPath::CKSEnvPath(const char* section, const char* path, char delimiter)
    : m_delimiter(delimiter)
{
    if (section != nullptr && std::strchr(section, ']') == nullptr)
        m_section = section;
    if (path == nullptr)
        return;
    std::vector<std::string> pieces;
    const char* p = path;
    for (;;) {
        const char* d = std::strchr(p, delimiter);
        if (d == nullptr) {
            if (*p != '\0')
                pieces.emplace_back(p);
            break;
        }
        pieces.emplace_back(p, static_cast<size_t>(d - p));
        p = d + 1;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        CKSEnvPathElem elem{pieces[i], 1};
        if (i + 1 < pieces.size() && IsDigits(pieces[i + 1])) {
            errno = 0;
            const unsigned long long v = std::strtoull(pieces[i + 1].c_str(), nullptr, 10);
            if (errno == ERANGE || v > INT32_MAX)
                m_valid = false;
            elem.index = static_cast<long>(std::min<unsigned long long>(v, INT32_MAX));
            ++i;
        }
        if (CKSEnv::CheckElementName(elem.name.c_str(), delimiter))
            m_elems.push_back(std::move(elem));
    }
}

const CKSEnv::CKSEnvPath::CKSEnvPathElem& CKSEnv::CKSEnvPath::operator[](size_t i) const
{
    static const CKSEnvPathElem empty{};
    return i < m_elems.size() ? m_elems[i] : empty;
}

std::string CKSEnv::CKSEnvPath::Print() const
{
    std::string text;
    for (size_t i = 0; i < m_elems.size(); ++i) {
        if (i > 0)
            text += m_delimiter;
        text += m_elems[i].name;
        if (m_elems[i].index > 1) {
            text += m_delimiter;
            text += std::to_string(m_elems[i].index);
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

CKSEnv::CKSEnv(long id, CKSEnv* parent) : m_id(id), m_default(parent)
{
    if (parent != nullptr)
        ++parent->m_dependants;
}

struct KSEnvAccess {
    static void RootDestroyed(void* watcher, const void* object)
    {
        static_cast<CKSEnv*>(watcher)->RootDestroyed(static_cast<const CKSEnvElement*>(object));
    }
};

CKSEnv::CKSEnv(CKSEnvElement* root) : m_root(root), m_isSub(true)
{
    envdetail::Watch(root, this, KSEnvAccess::RootDestroyed);
    CKSEnv* owner = root->GetEnv();
    while (owner != nullptr && owner->m_owner != nullptr)
        owner = owner->m_owner;
    if (owner == nullptr)
        return;
    if (owner->m_delimiter == '\0')
        ks_error("Bad delimiter", nullptr, nullptr, kSource, __LINE__);
    else
        SetDelimiter(owner->m_delimiter);
    m_owner = owner;
    owner->AddSubEnv(this);
    m_fileTime = owner->m_fileTime;
    m_id = owner->m_id;
}

CKSEnv::~CKSEnv() = default;

void CKSEnv::RootDestroyed(const CKSEnvElement* node)
{
    if (m_root == node)
        m_root = nullptr;
}

CKSEnv* CKSEnv::CreateEnv(long id, CKSEnv* parent)
{
    return new (std::nothrow) CKSEnv(id, parent);
}

EKSEnvError CKSEnv::DestroyEnv(CKSEnv* env, bool chain)
{
    if (env == nullptr)
        return KSENV_OK;
    if (env->m_dependants > 0)
        return KSENV_DEPENDANTS;
    CKSEnv* parent = nullptr;
    if (env->m_isSub) {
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
    if (chain && parent != nullptr)
        DestroyEnv(parent, true);
    return KSENV_OK;
}

void CKSEnv::AddSubEnv(CKSEnv* sub)
{
    m_subEnvs.push_back(sub);
    ++m_dependants;
}

void CKSEnv::RemoveSubEnv(CKSEnv* sub)
{
    auto it = std::find(m_subEnvs.begin(), m_subEnvs.end(), sub);
    if (it == m_subEnvs.end())
        return;
    m_subEnvs.erase(it);
    --m_dependants;
}

EKSEnvElementType CKSEnv::GetElementType(const CKSEnvElement* element)
{
    if (element == nullptr)
        return KSENV_TYPE_NONE;
    if (element->ToEnvDataElement() != nullptr)
        return KSENV_TYPE_DATA;
    if (element->ToEnvSection() != nullptr)
        return KSENV_TYPE_SECTION;
    return KSENV_TYPE_BLOCK;
}

bool CKSEnv::CheckElementName(const char* name, char delimiter)
{
    if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr)
        return false;
    return delimiter == '\0' || std::strchr(name, delimiter) == nullptr;
}

bool CKSEnv::CheckSectionName(const char* name)
{
    return name != nullptr && std::strchr(name, ']') == nullptr;
}

void CKSEnv::FreeString(char* text)
{
    delete[] text;
}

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

// ---------------------------------------------------------------------------------------------
// Sections

CKSEnvSection* CKSEnv::GetSection(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (m_isSub) {
        ks_message("try find section in subenvironment", nullptr, nullptr, kSource, __LINE__);
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    for (CKSEnvSection* s = m_firstSection; s != nullptr; s = GetNextSection(s)) {
        if (s->GetName() != nullptr && std::strcmp(s->GetName(), name) == 0) {
            SetLastError(KSENV_OK);
            return s;
        }
    }
    SetLastError(KSENV_NOT_FOUND);
    return nullptr;
}

CKSEnvSection* CKSEnv::GetNextSection(const CKSEnvSection* section) const
{
    return section != nullptr ? static_cast<CKSEnvSection*>(section->GetSuccElem()) : nullptr;
}

EKSEnvError CKSEnv::GetSections(std::vector<CKSEnvSection*>& out) const
{
    if (m_isSub) {
        ks_message("GetSections-Aufruf bei SubEnv", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    for (CKSEnvSection* s = m_firstSection; s != nullptr; s = GetNextSection(s))
        out.push_back(s);
    return KSENV_OK;
}

EKSEnvError CKSEnv::GetSectionNames(std::vector<std::string>& out) const
{
    if (m_isSub) {
        ks_message("GetSectionNames-Aufruf bei SubEnv", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    for (CKSEnvSection* s = m_firstSection; s != nullptr; s = GetNextSection(s))
        out.emplace_back(s->GetName() != nullptr ? s->GetName() : "");
    return KSENV_OK;
}

bool CKSEnv::InsertSection(CKSEnvSection* section)
{
    if (m_isSub || section == nullptr || section->m_env != nullptr) {
        ks_message("Fehler bei InsertSection", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    if (!CheckSectionName(section->GetName())) {
        ks_message("Wrong section name: ", section->GetName(), nullptr, kSource, __LINE__);
        return false;
    }
    section->m_next = nullptr;
    if (m_lastSection != nullptr)
        m_lastSection->m_next = section;
    else
        m_firstSection = section;
    m_lastSection = section;
    section->SetEnv(this);
    ++m_sectionCount;
    return true;
}

CKSEnvSection* CKSEnv::InsertSection(const char* name)
{
    auto* section = new (std::nothrow) CKSEnvSection(name);
    if (section == nullptr) {
        ks_error("Out of memory", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    if (!InsertSection(section)) {
        delete section;
        return nullptr;
    }
    return section;
}

bool CKSEnv::InsertSectionBefore(CKSEnvSection* section, CKSEnvSection* before)
{
    if (before == nullptr)
        return InsertSection(section);
    if (m_isSub || section == nullptr || section->m_env != nullptr || before->m_env != this)
        return false;
    CKSEnvSection* previous = nullptr;
    CKSEnvSection* at = m_firstSection;
    while (at != nullptr && at != before) {
        previous = at;
        at = GetNextSection(at);
    }
    if (at == nullptr) {
        ks_error("Unexpected nil", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    section->m_next = before;
    if (previous != nullptr)
        previous->m_next = section;
    else
        m_firstSection = section;
    section->SetEnv(this);
    ++m_sectionCount;
    return true;
}

void CKSEnv::DeleteSection(CKSEnvSection* section)
{
    if (section == nullptr || section->m_env != this)
        return;
    CKSEnvSection* previous = nullptr;
    for (CKSEnvSection* s = m_firstSection; s != nullptr && s != section; s = GetNextSection(s))
        previous = s;
    if (previous != nullptr)
        previous->m_next = section->m_next;
    else
        m_firstSection = GetNextSection(section);
    if (m_lastSection == section)
        m_lastSection = previous;
    --m_sectionCount;
    section->m_next = nullptr;
    delete section;
}

EKSEnvError CKSEnv::DeleteSection(const char* name)
{
    if (m_isSub) {
        ks_message("DeleteSection-Aufruf bei SubEnv", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    CKSEnvSection* section = GetSection(name);
    if (section == nullptr)
        return KSENV_NOT_FOUND;
    DeleteSection(section);
    return KSENV_OK;
}

void CKSEnv::DeleteEnvironmentSections()
{
    CKSEnvSection* s = m_firstSection;
    m_firstSection = m_lastSection = nullptr;
    m_sectionCount = 0;
    while (s != nullptr) {
        CKSEnvSection* next = GetNextSection(s);
        s->m_next = nullptr;
        delete s;
        s = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups

CKSEnvElement* CKSEnv::SearchInTree(CKSEnvBlock* block, const CKSEnvPath::CKSEnvPathElem& elem)
{
    if (block == nullptr) {
        ks_error("NULL-Pointer", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    const long wanted = elem.index < 1 ? 1 : elem.index;
    std::deque<CKSEnvBlock*> fifo{block};
    while (!fifo.empty()) {
        CKSEnvBlock* b = fifo.front();
        fifo.pop_front();
        long count = 0;
        for (CKSEnvElement* c = b->GetFirstElement(); c != nullptr; c = c->GetSuccElem()) {
            if (c->GetName() != nullptr && elem.name == c->GetName()) {
                if (++count == wanted)
                    return c;
            } else if (CKSEnvBlock* inner = c->ToEnvBlock()) {
                fifo.push_back(inner);
            }
        }
    }
    return nullptr;
}

CKSEnvElement* CKSEnv::CommonSearch(const CKSEnvPath& path, bool exact, CKSEnvElement* start) const
{
    if (start == nullptr) {
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    if (!path.Valid()) {
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    CKSEnvElement* node = start;
    for (size_t i = 0; i < path.Count(); ++i) {
        CKSEnvBlock* block = node->ToEnvBlock();
        if (block == nullptr) {
            SetLastError(KSENV_NOT_FOUND);
            return nullptr;
        }
        node = exact ? block->GetElement(path[i].name.c_str(), path[i].index) : SearchInTree(block, path[i]);
        if (node == nullptr) {
            SetLastError(KSENV_NOT_FOUND);
            return nullptr;
        }
    }
    SetLastError(KSENV_OK);
    return node;
}

CKSEnvElement* CKSEnv::SearchProc(const char* section, const CKSEnvPath& path, bool exact) const
{
    CKSEnvElement* start = m_isSub ? m_root : GetSection(section);
    if (start == nullptr) {
        SetLastError(KSENV_NOT_FOUND);
        return nullptr;
    }
    if (start->ToEnvBlock() == nullptr) {
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    CKSEnvElement* found = CommonSearch(path, exact, start);
    SetLastError(KSENV_OK);
    return found;
}

// The lookup in this environment alone (steps 2 to 6 of a lookup).
CKSEnvElement* CKSEnv::LookupHere(const char* section, const char* path, bool exact) const
{
    if (m_isSub) {
        if (path == nullptr)
            return m_root;
        return SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact);
    }
    if (section == nullptr)
        return m_firstSection;
    if (path == nullptr)
        return GetSection(section);
    return SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact);
}

CKSEnvElement* CKSEnv::GetElement(const char* section, const char* path, bool exact,
                                  bool useDefaults) const
{
    ResetLastError();
    if (path != nullptr && !CKSEnvPath(section, path, m_delimiter).Valid()) {
        SetLastError(KSENV_FAILED); // an index beyond 32 bits
        return nullptr;
    }
    CKSEnvElement* found = LookupHere(section, path, exact);
    if (found != nullptr)
        return found;
    if (!m_isSub && section == nullptr)
        return nullptr;
    CKSEnv* parent = m_isSub ? (m_owner != nullptr ? m_owner->m_default : nullptr) : m_default;
    if (useDefaults && parent != nullptr) {
        found = parent->GetElement(section, path, exact, true);
        SetLastError(parent->GetLastError());
        return found;
    }
    SetLastError(KSENV_NOT_FOUND);
    return nullptr;
}

CKSEnvDataElement* CKSEnv::GetDataElement(const char* section, const char* path, bool exact,
                                          bool useDefaults) const
{
    CKSEnvElement* e = GetElement(section, path, exact, useDefaults);
    return e != nullptr ? e->ToEnvDataElement() : nullptr;
}

CKSEnvBlock* CKSEnv::GetBlock(const char* section, const char* path, bool exact, bool useDefaults) const
{
    CKSEnvElement* e = GetElement(section, path, exact, useDefaults);
    return e != nullptr ? e->ToEnvBlock() : nullptr;
}

CKSEnvElement* CKSEnv::SetPosBlock(CKSEnvElement* node, long pos) const
{
    CKSEnvBlock* block = node != nullptr ? node->ToEnvBlock() : nullptr;
    if (block == nullptr) {
        SetLastError(KSENV_NOT_FOUND);
        return nullptr;
    }
    CKSEnvElement* e = block->GetFirstElement();
    for (long k = 1; k < pos && e != nullptr; ++k)
        e = e->GetSuccElem();
    SetLastError(e != nullptr ? KSENV_OK : KSENV_NOT_FOUND);
    return e;
}

CKSEnvElement* CKSEnv::SetPosEnv(long pos) const
{
    if (m_isSub) {
        ks_message("SetPosEnv-Aufruf bei SubEnv", nullptr, nullptr, kSource, __LINE__);
        SetLastError(KSENV_NOT_FOUND);
        return nullptr;
    }
    CKSEnvSection* s = m_firstSection;
    for (long k = 1; k < pos && s != nullptr; ++k)
        s = GetNextSection(s);
    if (s == nullptr)
        SetLastError(KSENV_NOT_FOUND);
    return s;
}

CKSEnvElement* CKSEnv::FindElement(const char* section, const char* path, long pos, bool exact) const
{
    const bool withPos = pos >= 1;
    CKSEnvElement* node = nullptr;
    if (m_isSub) {
        node = path != nullptr ? SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact) : m_root;
        if (!withPos)
            return node;
        const EKSEnvError e = GetLastError();
        if (node == nullptr || e == KSENV_NOT_FOUND || e == KSENV_EMPTY_PATH || e == KSENV_FAILED)
            return nullptr;
        return SetPosBlock(node, pos);
    }
    if (section == nullptr) {
        if (!withPos) {
            ks_error("szSection == NIL and pos == 0", nullptr, nullptr, kSource, __LINE__);
            SetLastError(KSENV_FAILED);
            return nullptr;
        }
        return SetPosEnv(pos);
    }
    if (path != nullptr) {
        node = SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact);
        if (!withPos || node == nullptr)
            return node;
    } else {
        node = GetSection(section);
        if (node == nullptr) {
            SetLastError(KSENV_NOT_FOUND);
            return nullptr;
        }
        if (!withPos)
            return node;
    }
    return SetPosBlock(node, pos);
}

CKSEnvElement* CKSEnv::GetPosElement(const char* section, const char* path, long pos, bool exact,
                                     bool useDefaults) const
{
    ResetLastError();
    CKSEnvElement* found = FindElement(section, path, pos, exact);
    if (found != nullptr)
        return found;
    CKSEnv* parent = m_isSub ? (m_owner != nullptr ? m_owner->m_default : nullptr) : m_default;
    if (useDefaults && parent != nullptr) {
        found = parent->GetPosElement(section, path, pos, exact, true);
        SetLastError(parent->GetLastError());
        return found;
    }
    SetLastError(KSENV_NOT_FOUND);
    return nullptr;
}

CKSEnvElement* CKSEnv::GetNextElement(const CKSEnvElement* element) const
{
    return element != nullptr ? element->GetSuccElem() : nullptr;
}

EKSEnvError CKSEnv::GetElems(const char* section, const char* path, bool exact,
                             std::vector<CKSEnvElement*>& out) const
{
    if (section == nullptr && !m_isSub) {
        std::vector<CKSEnvSection*> sections;
        const EKSEnvError e = GetSections(sections);
        out.insert(out.end(), sections.begin(), sections.end());
        return e;
    }
    CKSEnvElement* node = GetElement(section, path, exact, true);
    CKSEnvBlock* block = node != nullptr ? node->ToEnvBlock() : nullptr;
    if (block == nullptr)
        return SetLastError(KSENV_NOT_FOUND);
    block->GetElems(out);
    return KSENV_OK;
}

long CKSEnv::GetElemNames(const char* section, const char* path, bool exact,
                          std::vector<std::string>& out) const
{
    if (section == nullptr && !m_isSub)
        return GetSectionNames(out);
    CKSEnvElement* node = GetElement(section, path, exact, true);
    CKSEnvBlock* block = node != nullptr ? node->ToEnvBlock() : nullptr;
    if (block == nullptr)
        return SetLastError(KSENV_BLOCK);
    block->GetElemNames(out);
    return KSENV_OK;
}

long CKSEnv::CountInSectionOrSubenvRoot(const char* section) const
{
    const CKSEnvElement* node = m_isSub ? m_root : GetSection(section);
    const CKSEnvBlock* block = node != nullptr ? node->ToEnvBlock() : nullptr;
    return block != nullptr ? block->GetElemCount() : 0;
}

long CKSEnv::CountElements(const char* section, const char* path, bool exact) const
{
    if (section == nullptr && !m_isSub)
        return m_sectionCount;
    if (path == nullptr)
        return CountInSectionOrSubenvRoot(section);
    const CKSEnvElement* node = SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact);
    const CKSEnvBlock* block = node != nullptr ? node->ToEnvBlock() : nullptr;
    return block != nullptr ? block->GetElemCount() : 0;
}

std::string CKSEnv::LastWord(const char* path) const
{
    const char* d = std::strrchr(path, m_delimiter);
    return d != nullptr ? std::string(d + 1) : std::string(path);
}

long CKSEnv::CountPath(const char* section, const char* path, bool exact) const
{
    if (path == nullptr)
        return 0;
    const CKSEnvElement* node = SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact);
    if (node == nullptr || node->GetParent() == nullptr)
        return 0;
    return node->GetParent()->GetElemCount(LastWord(path).c_str());
}

bool CKSEnv::DeleteElement(CKSEnvElement* element)
{
    if (element == nullptr)
        return false;
    if (CKSEnvBlock* parent = element->GetParent()) {
        const bool removed = parent->RemoveElement(element, true);
        SetLastError(removed ? KSENV_OK : KSENV_FAILED);
        return removed;
    }
    if (CKSEnvSection* section = element->ToEnvSection(); section != nullptr && section->m_env == this) {
        DeleteSection(section);
        SetLastError(KSENV_OK);
        return true;
    }
    ks_message("CKSEnv::DeleteElement - unbekanntes Objekt", nullptr, nullptr, kSource, __LINE__);
    SetLastError(KSENV_NOT_FOUND);
    return false;
}

EKSEnvError CKSEnv::Delete(const char* section, const char* path)
{
    if (path == nullptr && section != nullptr && !m_isSub)
        return SetLastError(DeleteSection(section));
    if (path == nullptr && section == nullptr) {
        if (m_isSub) {
            ks_error("env_delete (env, NIL, NIL) called with subenv", nullptr, nullptr, kSource, __LINE__);
            return KSENV_FAILED;
        }
        DeleteEnvironmentSections();
        return KSENV_OK;
    }
    if (section == nullptr && !m_isSub) {
        ks_message("szPath != NULL and szSection = NULL, env_delete called", nullptr, nullptr, kSource,
                   __LINE__);
        return KSENV_FAILED;
    }
    CKSEnvElement* node = GetElement(section, path, true, false);
    if (node == nullptr)
        return KSENV_NOT_FOUND;
    DeleteElement(node);
    return KSENV_OK;
}

EKSEnvError CKSEnv::Rename(const char* section, const char* path, const char* newName)
{
    if (section == nullptr && !m_isSub) {
        ks_message("Rename-Aufruf mit szSection == NULL", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    CKSEnvElement* node = GetElement(section, path, true, false);
    if (node == nullptr)
        return KSENV_NOT_FOUND;
    return node->SetName(newName) ? KSENV_OK : KSENV_FAILED;
}

// ---------------------------------------------------------------------------------------------
// Creating addresses

bool CKSEnv::ReplaceElement(CKSEnvElement* oldElement, CKSEnvElement* newElement)
{
    if (oldElement == nullptr || newElement == nullptr)
        return false;
    CKSEnvBlock* parent = oldElement->GetParent();
    if (parent == nullptr) {
        ks_error("unbekannter Fehler", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    if (!parent->SwapElement(oldElement, newElement))
        return false;
    // This environment's own root moves along; other views on the old node become empty.
    if (m_root == oldElement) {
        envdetail::Unwatch(oldElement, this);
        m_root = newElement;
        envdetail::Watch(newElement, this, KSEnvAccess::RootDestroyed);
    }
    delete oldElement;
    return true;
}

CKSEnvElement* CKSEnv::CreatePath(const char* section, const char* path, EKSEnvElementType type)
{
    const CKSEnvPath parsed(section, path, m_delimiter);
    if (!parsed.Valid())
        return nullptr;
    CKSEnvBlock* current = nullptr;
    if (m_isSub) {
        if (m_root == nullptr || parsed.Count() == 0)
            return nullptr;
        current = m_root->ToEnvBlock();
        if (current == nullptr) {
            auto* block = new (std::nothrow) CKSEnvBlock(m_root->GetName());
            if (block == nullptr) {
                ks_error("Out of memory", nullptr, nullptr, kSource, __LINE__);
                return nullptr;
            }
            if (!ReplaceElement(m_root, block)) {
                delete block;
                return nullptr;
            }
            current = block;
        }
    } else {
        current = GetSection(section);
        if (current == nullptr)
            current = InsertSection(section);
        if (current == nullptr)
            return nullptr;
    }
    if (parsed.Count() == 0)
        return current;
    for (size_t i = 0; i + 1 < parsed.Count(); ++i) {
        const auto& elem = parsed[i];
        CKSEnvElement* child = current->GetElement(elem.name.c_str(), elem.index);
        if (child == nullptr) {
            child = current->CreateNewElement(elem.name.c_str(), elem.index, KSENV_TYPE_BLOCK);
            current = child != nullptr ? child->ToEnvBlock() : nullptr;
        } else if (child->ToEnvBlock() != nullptr) {
            current = child->ToEnvBlock();
        } else {
            auto* block = new (std::nothrow) CKSEnvBlock(child->GetName());
            if (block == nullptr || !ReplaceElement(child, block)) {
                delete block;
                return nullptr;
            }
            current = block;
        }
        if (current == nullptr)
            return nullptr;
    }
    if (type != KSENV_TYPE_DATA && type != KSENV_TYPE_BLOCK) {
        ks_message("Falscher Element-Typ", nullptr, nullptr, kSource, __LINE__);
        type = KSENV_TYPE_DATA;
    }
    const auto& last = parsed[parsed.Count() - 1];
    return current->CreateNewElement(last.name.c_str(), last.index, type);
}

CKSEnvDataElement* CKSEnv::GetOrCreateEnvDataElement(const char* section, const char* path)
{
    CKSEnvElement* node = GetElement(section, path, true, false);
    if (node != nullptr) {
        if (CKSEnvDataElement* data = node->ToEnvDataElement())
            return data;
        if (node->ToEnvSection() != nullptr) {
            SetLastError(KSENV_FAILED);
            return nullptr;
        }
        auto* data = new (std::nothrow) CKSEnvDataElement(node->GetName(), static_cast<const char*>(nullptr));
        if (data == nullptr || !ReplaceElement(node, data)) {
            delete data;
            ks_error("unbekannter Fehler", nullptr, nullptr, kSource, __LINE__);
            SetLastError(KSENV_FAILED);
            return nullptr;
        }
        SetLastError(KSENV_OK);
        return data;
    }
    CKSEnvElement* created = CreatePath(section, path, KSENV_TYPE_DATA);
    CKSEnvDataElement* data = created != nullptr ? created->ToEnvDataElement() : nullptr;
    if (data != nullptr) {
        SetLastError(KSENV_OK);
        return data;
    }
    if (path != nullptr)
        SetLastError(KSENV_FAILED);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Typed values

const CKSEnvDataElement* CKSEnv::ValueElement(const char* section, const char* path, EKSEnvError& e) const
{
    const CKSEnvElement* node = GetElement(section, path, true, true);
    if (node == nullptr) {
        e = SetLastError(GetLastError() == KSENV_FAILED ? KSENV_FAILED : KSENV_NOT_FOUND);
        return nullptr;
    }
    const CKSEnvDataElement* data = node->ToEnvDataElement();
    if (data == nullptr) {
        e = SetLastError(KSENV_NOT_DATA);
        return nullptr;
    }
    e = KSENV_OK;
    return data;
}

EKSEnvError CKSEnv::GetLong(const char* section, const char* path, long& value) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    return data != nullptr ? SetLastError(data->GetLong(value)) : e;
}

long CKSEnv::GetLong(const char* section, const char* path) const
{
    long value = 0;
    GetLong(section, path, value);
    return value;
}

EKSEnvError CKSEnv::GetDouble(const char* section, const char* path, double& value) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    return data != nullptr ? SetLastError(data->GetDouble(value)) : e;
}

double CKSEnv::GetDouble(const char* section, const char* path) const
{
    double value = 0.0;
    GetDouble(section, path, value);
    return value;
}

EKSEnvError CKSEnv::GetString(const char* section, const char* path, long size, char* buf) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr)
        return e;
    return SetLastError(size < 0 ? KSENV_FAILED : data->GetString(static_cast<unsigned long>(size), buf));
}

const char* CKSEnv::GetString(const char* section, const char* path) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr)
        return nullptr;
    SetLastError(KSENV_OK);
    return data->GetString();
}

EKSEnvError CKSEnv::GetBinary(const char* section, const char* path, long* len, char* buf) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    return data != nullptr ? SetLastError(data->GetBinary(len, buf)) : e;
}

EKSEnvError CKSEnv::GetLongs(const char* section, const char* path, long& count, long* out) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr) {
        count = 0;
        return e;
    }
    return SetLastError(data->GetLongs(count, out));
}

EKSEnvError CKSEnv::GetDoubles(const char* section, const char* path, long& count, double* out) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr) {
        count = 0;
        return e;
    }
    return SetLastError(data->GetDoubles(count, out));
}

EKSEnvError CKSEnv::GetStrings(const char* section, const char* path, long& count, long size,
                               char** out) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr) {
        count = 0;
        return e;
    }
    return data->GetStrings(count, size, out);
}

EKSEnvError CKSEnv::GetArraySize(const char* section, const char* path, bool exact, long& count,
                                 long& maxLen) const
{
    const CKSEnvElement* node = GetElement(section, path, exact, true);
    if (node == nullptr) {
        const EKSEnvError e = GetLastError();
        return e != KSENV_OK ? e : SetLastError(KSENV_FAILED);
    }
    const CKSEnvDataElement* data = node->ToEnvDataElement();
    if (data == nullptr)
        return SetLastError(KSENV_NOT_DATA);
    return SetLastError(data->GetArraySize(count, maxLen));
}

unsigned long CKSEnv::GetDataLength(const char* section, const char* path, bool exact) const
{
    const CKSEnvDataElement* data = GetDataElement(section, path, exact, true);
    return data != nullptr ? data->GetDataLength() : 0;
}

EKSEnvError CKSEnv::SetLong(const char* section, const char* path, long value)
{
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetLong(value)) : GetLastError();
}

EKSEnvError CKSEnv::SetDouble(const char* section, const char* path, double value)
{
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetDouble(value)) : GetLastError();
}

EKSEnvError CKSEnv::SetString(const char* section, const char* path, const char* value)
{
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? data->SetString(value) : GetLastError();
}

EKSEnvError CKSEnv::SetBinary(const char* section, const char* path, unsigned long len, const char* data)
{
    if (len > 0x7FFFFFFFUL || (data == nullptr && len > 0))
        return SetLastError(KSENV_FAILED);
    CKSEnvDataElement* element = GetOrCreateEnvDataElement(section, path);
    return element != nullptr ? SetLastError(element->SetBinary(len, data)) : GetLastError();
}

EKSEnvError CKSEnv::SetLongs(const char* section, const char* path, long count, const long* values)
{
    if (count < 1 || values == nullptr)
        return SetLastError(KSENV_FAILED);
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetLongs(count, values)) : GetLastError();
}

EKSEnvError CKSEnv::SetDoubles(const char* section, const char* path, long count, const double* values)
{
    if (count < 1 || values == nullptr)
        return SetLastError(KSENV_FAILED);
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetDoubles(count, values)) : GetLastError();
}

EKSEnvError CKSEnv::SetStrings(const char* section, const char* path, long count, const char** texts)
{
    if (count < 1 || texts == nullptr)
        return SetLastError(KSENV_FAILED);
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetStrings(count, texts)) : GetLastError();
}

// ---------------------------------------------------------------------------------------------
// Default chain

void CKSEnv::AttachAsLastDefault(CKSEnv* env)
{
    if (env == nullptr) {
        ks_message("Attempt to attach NIL as new_default.\nIgnored.", nullptr, nullptr, kSource, __LINE__);
        return;
    }
    CKSEnv* self = m_isSub ? m_owner : this;
    if (self == nullptr)
        return;
    CKSEnv* last = self;
    while (last->m_default != nullptr)
        last = last->m_default;
    for (CKSEnv* e = env; e != nullptr; e = e->m_default) {
        if (e == last) {
            ks_message("Attempt to attach an environment whose default chain leads back.\nIgnored.",
                       nullptr, nullptr, kSource, __LINE__);
            return;
        }
    }
    last->m_default = env;
    ++env->m_dependants;
}

CKSEnv* CKSEnv::DetachDefaultChain()
{
    CKSEnv* self = m_isSub ? m_owner : this;
    if (self == nullptr || self->m_default == nullptr)
        return nullptr;
    CKSEnv* detached = self->m_default;
    --detached->m_dependants;
    self->m_default = nullptr;
    return detached;
}

// ---------------------------------------------------------------------------------------------
// Sub-environments

CKSEnv* CKSEnv::OpenSubenv(CKSEnvElement* element)
{
    if (element == nullptr)
        return nullptr;
    if (!m_isSub && element->GetEnv() != this)
        return nullptr;
    return new (std::nothrow) CKSEnv(element);
}

CKSEnv* CKSEnv::OpenSubenv(const char* section, const char* path, bool exact)
{
    CKSEnvElement* node = GetElement(section, path, exact, false);
    return node != nullptr ? new (std::nothrow) CKSEnv(node) : nullptr;
}

CKSEnv* CKSEnv::CreateSubenv(const char* section, const char* path)
{
    ResetLastError();
    if (CKSEnvElement* node = GetElement(section, path, true, false))
        return new (std::nothrow) CKSEnv(node);
    CKSEnvElement* created = CreatePath(section, path, KSENV_TYPE_BLOCK);
    if (created == nullptr) {
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    return OpenSubenv(created);
}

// ---------------------------------------------------------------------------------------------
// Path texts

EKSEnvError CKSEnv::BuildPathVA(char delimiter, unsigned long size, char* buf, const char* first,
                                va_list args)
{
    if (size == 0)
        return KSENV_SMALL_BUFFER;
    if (first == nullptr)
        return KSENV_OK;
    size_t length = std::strlen(first);
    if (length + 1 > size || buf == nullptr)
        return KSENV_SMALL_BUFFER;
    std::memcpy(buf, first, length + 1);
    while (const char* text = va_arg(args, const char*)) {
        const size_t n = std::strlen(text);
        if (length + n + 2 > size) {
            buf[0] = '\0';
            return KSENV_SMALL_BUFFER;
        }
        buf[length++] = delimiter;
        std::memcpy(buf + length, text, n + 1);
        length += n;
    }
    return KSENV_OK;
}

EKSEnvError CKSEnv::BuildPath(char delimiter, unsigned long size, char* buf, const char* first, ...)
{
    va_list args;
    va_start(args, first);
    const EKSEnvError e = BuildPathVA(delimiter, size, buf, first, args);
    va_end(args);
    return e;
}

EKSEnvError CKSEnv::BuildPath(unsigned long size, char* buf, const char* first, ...) const
{
    va_list args;
    va_start(args, first);
    const EKSEnvError e = BuildPathVA(m_delimiter, size, buf, first, args);
    va_end(args);
    return e;
}

} // namespace KS
