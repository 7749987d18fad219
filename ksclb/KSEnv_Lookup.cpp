// Finding nodes by address: exact and breadth-first search, the default chain, positions, child
// lists and counts.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <cstring>
#include <deque>

namespace KS {

using envdetail::kSource;

// ---------------------------------------------------------------------------------------------
// Lookups

CKSEnvElement* CKSEnv::SearchInTree(CKSEnvBlock* block, const CKSEnvPath::CKSEnvPathElem& elem)
{
    if (block == nullptr) {
        ks_error("NULL-Pointer", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    // An index below 1 means the first occurrence, so 0 and 1 find the same node.
    const long wanted = elem.index < 1 ? 1 : elem.index;
    // The queue holds the blocks still to be searched, nearest level first. A match directly in
    // the start block therefore wins over a deeper one that stands earlier in the text.
    std::deque<CKSEnvBlock*> fifo{block};
    while (!fifo.empty()) {
        CKSEnvBlock* b = fifo.front();
        fifo.pop_front();
        // Starts again for each block, because an index counts equal names within one block. With
        // index 2, two blocks that hold one x each give no match; a block with two of them does.
        long count = 0;
        for (CKSEnvElement* c = b->GetFirstElement(); c != nullptr; c = c->GetSuccElem()) {
            if (c->GetName() != nullptr && elem.name == c->GetName()) {
                if (++count == wanted)
                    return c;
            } else if (CKSEnvBlock* inner = c->ToEnvBlock()) {
                // Only blocks that do not bear the wanted name are queued. One that bears it but
                // has the wrong index is counted and passed over, so nothing inside it is found.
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
    // Each element is searched from the node the one before it led to, and a path without elements
    // returns the start. There is no going back: if the first a found has no c below it, a@c fails
    // even when another a has one.
    for (size_t i = 0; i < path.Count(); ++i) {
        // A data element with path elements still to go has no children to search, which counts as
        // not found.
        CKSEnvBlock* block = node->ToEnvBlock();
        if (block == nullptr) {
            SetLastError(KSENV_NOT_FOUND);
            return nullptr;
        }
        // The exact search looks at direct children only; the other may skip levels, so a@c also
        // finds a c several blocks below a.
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
    // A view starts at its root and ignores the section.
    CKSEnvElement* start = m_isSub ? m_root : GetSection(section);
    if (start == nullptr) {
        SetLastError(KSENV_NOT_FOUND);
        return nullptr;
    }
    // Holds for an empty path as well: a view on a data element can be reached only with a null
    // path, which LookupHere answers without coming here.
    if (start->ToEnvBlock() == nullptr) {
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    CKSEnvElement* found = CommonSearch(path, exact, start);
    // Replaces the code CommonSearch has set, so after this call a miss shows only in the null
    // pointer. ElementHere and PosElementHere set KSENV_NOT_FOUND themselves when they end the
    // search.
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
    // Without a section the answer is the first section, whatever the path says.
    if (section == nullptr)
        return m_firstSection;
    if (path == nullptr)
        return GetSection(section);
    return SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact);
}

const CKSEnv* CKSEnv::NextDefault() const
{
    // A view goes on where its owner would, and nowhere when it has no owner.
    return m_isSub ? (m_owner != nullptr ? m_owner->m_default : nullptr) : m_default;
}

// Iterative, for chains of any length; a loop (a default that is a view on an environment of
// the chain) is caught by a second walker at half the speed.
template <class Here>
CKSEnvElement* CKSEnv::AlongDefaultChain(Here here) const
{
    const CKSEnv* env = this;
    const CKSEnv* slow = this;
    CKSEnvElement* found = nullptr;
    for (size_t step = 1;; ++step) {
        bool onward = false;
        // The callback searches one environment and sets onward only when it found nothing and the
        // next default is to be asked.
        found = here(*env, onward);
        const CKSEnv* next = onward ? env->NextDefault() : nullptr;
        if (next == nullptr)
            break;
        // The slow walker moves on every second step and only over links already passed, so it
        // cannot become null. Take A with default V, a view on A: V leads to V again. In step 2
        // the next one is V, the slow walker has moved from A to V, and the search ends as not
        // found.
        if (step % 2 == 0)
            slow = slow->NextDefault();
        if (next == slow) {
            env->SetLastError(KSENV_NOT_FOUND);
            break;
        }
        env = next;
    }
    // The caller asks the environment it called for the last error, so the outcome of the one that
    // ended the search is copied back to all that were passed.
    for (const CKSEnv* e = this; e != env; e = e->NextDefault())
        e->SetLastError(env->GetLastError());
    return found;
}

CKSEnvElement* CKSEnv::ElementHere(const char* section, const char* path, bool exact, bool useDefaults,
                                   bool& onward) const
{
    ResetLastError();
    // Tested before the search so that the error stays KSENV_FAILED and is not turned into not
    // found. The defaults are not asked either, because onward stays false.
    if (path != nullptr && !CKSEnvPath(section, path, m_delimiter).Valid()) {
        SetLastError(KSENV_FAILED); // an index beyond 32 bits
        return nullptr;
    }
    CKSEnvElement* found = LookupHere(section, path, exact);
    if (found != nullptr)
        return found;
    // The first section was asked for and there is none. This is no failed address, so neither the
    // defaults nor the last error come into it.
    if (!m_isSub && section == nullptr)
        return nullptr;
    if (useDefaults && NextDefault() != nullptr) {
        onward = true;
        return nullptr;
    }
    SetLastError(KSENV_NOT_FOUND);
    return nullptr;
}

CKSEnvElement* CKSEnv::GetElement(const char* section, const char* path, bool exact,
                                  bool useDefaults) const
{
    // The path is handed on as text, since each environment parses it with its own delimiter.
    return AlongDefaultChain([&](const CKSEnv& env, bool& onward) {
        return env.ElementHere(section, path, exact, useDefaults, onward);
    });
}

CKSEnvDataElement* CKSEnv::GetDataElement(const char* section, const char* path, bool exact,
                                          bool useDefaults) const
{
    // The kind of node is tested only after the chain has been searched. A block at the address
    // here hides a data element at the same address in a default, and the result is null. GetBlock
    // works the same way the other way round.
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
    // Positions count from 1: for 3 the loop takes two steps from the first child. Anything below
    // 1 gives the first child, and a position past the end gives null.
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
    // A position below 1 means none: the node at the address is returned itself and not one of its
    // children.
    const bool withPos = pos >= 1;
    CKSEnvElement* node = nullptr;
    if (m_isSub) {
        node = path != nullptr ? SearchProc(section, CKSEnvPath(section, path, m_delimiter), exact) : m_root;
        if (!withPos)
            return node;
        // With a null path nothing here has set the last error, so the value read is the one from
        // before the call. PosElementHere resets it first; without that, an old error would make
        // this lookup fail.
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
        // Without a section the position counts sections, and the path is ignored.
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

CKSEnvElement* CKSEnv::PosElementHere(const char* section, const char* path, long pos, bool exact,
                                      bool useDefaults, bool& onward) const
{
    ResetLastError();
    CKSEnvElement* found = FindElement(section, path, pos, exact);
    if (found != nullptr)
        return found;
    // Unlike ElementHere, a missing section argument goes on to the defaults too. The position is
    // passed on unchanged: with two sections here, position 3 gives the third section of the
    // default, not its first.
    if (useDefaults && NextDefault() != nullptr) {
        onward = true;
        return nullptr;
    }
    SetLastError(KSENV_NOT_FOUND);
    return nullptr;
}

CKSEnvElement* CKSEnv::GetPosElement(const char* section, const char* path, long pos, bool exact,
                                     bool useDefaults) const
{
    return AlongDefaultChain([&](const CKSEnv& env, bool& onward) {
        return env.PosElementHere(section, path, pos, exact, useDefaults, onward);
    });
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
        // Added behind what the caller's vector already holds.
        out.insert(out.end(), sections.begin(), sections.end());
        return e;
    }
    // The default chain is used to find the block, but the children come from the first
    // environment that has the address; those of several environments are not merged.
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
    // For a block the result is an error code and not the number of names.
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
    // Counts in this environment alone. A block that GetElems lists from a default environment
    // counts as 0 here, as does a data element.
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
    // A section has no parent block to ask, so a path that leads to one counts as 0.
    if (node == nullptr || node->GetParent() == nullptr)
        return 0;
    return node->GetParent()->GetElemCount(LastWord(path).c_str());
}

} // namespace KS
