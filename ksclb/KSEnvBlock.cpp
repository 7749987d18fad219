// The inner node of the env tree: named children in a chain (their order) and in an index by
// name (lookups; equal names in the order they were filed).
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

namespace KS {
namespace {

// Keeps the children of a block in two structures: a singly linked chain that gives their order,
// and a name index, built on demand, that answers which child is the n-th of a name. Inserting,
// replacing, removing and renaming check the node first, then update index and chain together with
// the shared child count. Lookups walk the chain while there is no index and use the index
// afterwards. The block owns its children: they die with it unless they are detached first.
constexpr const char* kSource = "KSEnvBlock";

// Levels of a subtree: 1 for a data element, one more per level of blocks.
int Height(const CKSEnvElement* element)
{
    const CKSEnvBlock* block = element->ToEnvBlock();
    if (block == nullptr)
        return 1;
    int below = 0;
    for (const CKSEnvElement* c = block->GetFirstElement(); c != nullptr; c = c->GetSuccElem())
        below = std::max(below, Height(c));
    return 1 + below;
}

bool Named(const CKSEnvElement* element, const char* name)
{
    return element->GetName() != nullptr && std::strcmp(element->GetName(), name) == 0;
}

} // namespace

CKSEnvBlock::CKSEnvBlock(const char* name) : CKSEnvElement(name) {}

// Deleting a child block runs this destructor for it in turn, so the whole subtree goes.
CKSEnvBlock::~CKSEnvBlock()
{
    CKSEnvElement* child = m_first;
    while (child != nullptr) {
        // The link lies inside the child, so it has to be read before the child is freed.
        CKSEnvElement* next = child->m_next;
        delete child;
        child = next;
    }
    m_first = m_last = nullptr;
    m_index.reset();
    m_count = 0;
}

// Nameless children are not counted here: a null name gives 0 even when the block has some.
long CKSEnvBlock::GetElemCount(const char* name) const
{
    if (name == nullptr)
        return 0;
    if (m_index == nullptr) {
        long count = 0;
        for (const CKSEnvElement* c = m_first; c != nullptr; c = c->m_next)
            count += Named(c, name) ? 1 : 0;
        return count;
    }
    const Group* group = FindGroup(name);
    return group != nullptr ? static_cast<long>(group->size()) : 0;
}

CKSEnvElement* CKSEnvBlock::GetNextElement(const CKSEnvElement* element) const
{
    return element != nullptr ? element->m_next : nullptr;
}

// Index is 1-based among the children of that name, of whatever kind; anything below 1 means the
// first. Beyond the last one the result is null.
CKSEnvElement* CKSEnvBlock::GetElement(const char* name, long index) const
{
    if (name == nullptr)
        return nullptr;
    const size_t n = index < 1 ? 0 : static_cast<size_t>(index) - 1;
    if (m_index == nullptr) {
        size_t seen = 0;
        for (CKSEnvElement* c = m_first; c != nullptr; c = c->m_next) {
            // The counter moves only on a name match, because && stops before it otherwise. For
            // children a, b, a and index 2, n is 1: the first a raises seen to 1, b is skipped,
            // the second a matches.
            if (Named(c, name) && seen++ == n)
                return c;
        }
        return nullptr;
    }
    const Group* group = FindGroup(name);
    if (group == nullptr)
        return nullptr;
    return n < group->size() ? (*group)[n] : nullptr;
}

CKSEnvBlock::Group* CKSEnvBlock::FindGroup(const char* name)
{
    return const_cast<Group*>(std::as_const(*this).FindGroup(name));
}

// Needs a built index, as m_index is used without a check. A group that is returned has at least
// one element, since emptied names are erased on removal; callers use back() on that ground.
const CKSEnvBlock::Group* CKSEnvBlock::FindGroup(const char* name) const
{
    if (name == nullptr)
        return m_index->nameless.empty() ? nullptr : &m_index->nameless;
    const auto it = m_index->byName.find(std::string_view(name));
    return it != m_index->byName.end() ? &it->second : nullptr;
}

bool CKSEnvBlock::FollowsDirectly(const CKSEnvElement* before, const char* name) const
{
    const Group* own = FindGroup(before->m_name);
    if (own == nullptr || own->back() != before)
        return false;
    const auto& byName = m_index->byName;
    // Nameless children rank before all names, so after a nameless one the next name is the first
    // in the map. Otherwise upper_bound gives the first name greater than before's.
    const auto next = before->m_name == nullptr ? byName.begin() : byName.upper_bound(std::string_view(before->m_name));
    return next != byName.end() && next->first == name;
}

// The index counts blocks of that name too, so the result is also null when the child at that
// position is a block.
CKSEnvDataElement* CKSEnvBlock::GetDataElement(const char* name, long index) const
{
    CKSEnvElement* e = GetElement(name, index);
    return e != nullptr ? e->ToEnvDataElement() : nullptr;
}

CKSEnvBlock* CKSEnvBlock::GetBlock(const char* name, long index) const
{
    CKSEnvElement* e = GetElement(name, index);
    return e != nullptr ? e->ToEnvBlock() : nullptr;
}

// Appends in chain order without clearing out; the block keeps ownership of the nodes.
void CKSEnvBlock::GetElems(std::vector<CKSEnvElement*>& out) const
{
    for (CKSEnvElement* c = m_first; c != nullptr; c = c->m_next)
        out.push_back(c);
}

void CKSEnvBlock::GetElemNames(std::vector<std::string>& out) const
{
    // A nameless child yields an empty string, so that the positions match those of GetElems.
    for (const CKSEnvElement* c = m_first; c != nullptr; c = c->m_next)
        out.emplace_back(c->GetName() != nullptr ? c->GetName() : "");
}

bool CKSEnvBlock::Acceptable(CKSEnvElement* element) const
{
    if (element == nullptr || element->m_parent != nullptr || element->ToEnvSection() != nullptr)
        return false;
    // Taking in an ancestor would close a loop in the tree, and walks up or down it would not end.
    // This has to come before Height, which walks down the element's subtree.
    for (const CKSEnvBlock* b = this; b != nullptr; b = b->m_parent) {
        if (b == element)
            return false;
    }
    // A block at level 255 still takes a data element or an empty block (255 + 1), but not a block
    // that has children (255 + 2).
    return envdetail::Depth(this) + Height(element) <= kEnvMaxDepth;
}

void CKSEnvBlock::BuildIndex()
{
    if (m_index != nullptr)
        return;
    auto index = std::make_unique<Index>();
    for (CKSEnvElement* c = m_first; c != nullptr; c = c->m_next)
        index->File(c);
    // Stored only when complete: if an allocation throws midway, the block stays unindexed and the
    // chain still answers lookups.
    m_index = std::move(index);
}

void CKSEnvBlock::Index::File(CKSEnvElement* element)
{
    if (element->m_name == nullptr)
        nameless.push_back(element);
    else
        byName[element->m_name].push_back(element);
}

void CKSEnvBlock::InsertElementIntoContainer(CKSEnvElement* element)
{
    // Reached with the 17th child: the index is built from the 16 in the chain, then the new one
    // is filed on its own below.
    if (m_index == nullptr && m_count >= kSmallBlock)
        BuildIndex();
    if (m_index != nullptr)
        m_index->File(element);
    ++m_count;
}

void CKSEnvBlock::RemoveElementFromContainer(CKSEnvElement* element)
{
    // Without an index only the count needs care; the callers mend the chain.
    if (m_index == nullptr) {
        --m_count;
        return;
    }
    const auto take = [&](Group& group) {
        const auto it = std::find(group.begin(), group.end(), element);
        if (it == group.end())
            return false;
        group.erase(it);
        --m_count;
        return true;
    };
    if (element->m_name == nullptr) {
        take(m_index->nameless);
        return;
    }
    // Tries the current name first. An element renamed from a to b is still filed under a, so a
    // group b may exist without containing it; take then returns false and the search goes on.
    auto own = m_index->byName.find(std::string_view(element->m_name));
    if (own != m_index->byName.end() && take(own->second)) {
        if (own->second.empty())
            m_index->byName.erase(own);
        return;
    }
    // Renamed since it was filed (ElemNameChanged): look under every name.
    if (take(m_index->nameless))
        return;
    for (auto it = m_index->byName.begin(); it != m_index->byName.end(); ++it) {
        if (take(it->second)) {
            if (it->second.empty())
                m_index->byName.erase(it);
            return;
        }
    }
}

void CKSEnvBlock::AppendToChain(CKSEnvElement* element)
{
    element->m_next = nullptr;
    element->m_parent = this;
    if (m_last != nullptr)
        m_last->m_next = element;
    else
        m_first = element;
    m_last = element;
}

bool CKSEnvBlock::InsertElement(CKSEnvElement* element)
{
    if (!Acceptable(element))
        return false;
    // Has to come before AppendToChain: the call may build the index from the chain, and an
    // element already linked there would be filed twice.
    InsertElementIntoContainer(element);
    AppendToChain(element);
    return true;
}

bool CKSEnvBlock::InsertElementBefore(CKSEnvElement* element, CKSEnvElement* before)
{
    if (before == nullptr)
        return InsertElement(element);
    if (!Acceptable(element) || before->m_parent != this)
        return false;
    CKSEnvElement* previous = nullptr;
    CKSEnvElement* at = m_first;
    while (at != nullptr && at != before) {
        previous = at;
        at = at->m_next;
    }
    if (at == nullptr) {
        ks_error("Unexpected nil", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    // Built before the element is linked, so that it is not picked up from the chain and then
    // filed again below.
    BuildIndex();
    // Among equal names the element goes directly before before; where before has another
    // name, it goes first among its name when that name follows before's directly in the
    // index, else after all of its name.
    const char* name = element->m_name;
    // Two nameless elements count as having the same name.
    const bool sameName = name == nullptr ? before->m_name == nullptr
                                          : before->m_name != nullptr && std::strcmp(name, before->m_name) == 0;
    if (sameName) {
        Group& group = name != nullptr ? m_index->byName[name] : m_index->nameless;
        group.insert(std::find(group.begin(), group.end(), before), element);
        ++m_count;
    } else if (name != nullptr && FollowsDirectly(before, name)) {
        Group& group = m_index->byName[name];
        group.insert(group.begin(), element);
        ++m_count;
    } else {
        InsertElementIntoContainer(element);
    }
    // m_last needs no change, since the element always has before behind it.
    element->m_parent = this;
    element->m_next = before;
    if (previous != nullptr)
        previous->m_next = element;
    else
        m_first = element;
    return true;
}

// Without destroy the detached element passes to the caller, with parent and successor cleared so
// that it can be inserted again.
bool CKSEnvBlock::RemoveElement(CKSEnvElement* element, bool destroy)
{
    if (element == nullptr)
        return false;
    if (element->m_parent != this) {
        ks_message("CKSEnvBlock::RemoveElement - Element gehört nicht zum Block", nullptr, nullptr,
                   kSource, __LINE__);
        return false;
    }
    RemoveElementFromContainer(element);
    CKSEnvElement* previous = nullptr;
    // The chain has no back links, so the predecessor is found by walking from the start.
    for (CKSEnvElement* c = m_first; c != nullptr && c != element; c = c->m_next)
        previous = c;
    if (previous != nullptr)
        previous->m_next = element->m_next;
    else
        m_first = element->m_next;
    if (m_last == element)
        m_last = previous;
    element->m_parent = nullptr;
    element->m_next = nullptr;
    if (destroy)
        delete element;
    return true;
}

bool CKSEnvBlock::SwapElement(CKSEnvElement* oldElement, CKSEnvElement* newElement)
{
    if (oldElement == nullptr || oldElement->m_parent != this) {
        ks_message("CKSEnvBlock::ReplaceElement - Element gehört nicht zum Block", nullptr, nullptr,
                   kSource, __LINE__);
        return false;
    }
    // The same conditions as in Acceptable, checked before anything is changed, so a refusal
    // leaves both nodes as they were.
    if (newElement == oldElement || newElement == nullptr || newElement->m_parent != nullptr ||
        newElement->ToEnvSection() != nullptr)
        return false;
    for (const CKSEnvBlock* b = this; b != nullptr; b = b->m_parent) {
        if (b == newElement)
            return false;
    }
    if (envdetail::Depth(this) + Height(newElement) > kEnvMaxDepth)
        return false;
    // The new element takes the old one's place in the chain but is filed last of its name, so the
    // two orders may differ from here on. Replacing the first of three a by another a makes the
    // new one GetElement's third.
    BuildIndex();
    RemoveElementFromContainer(oldElement);
    CKSEnvElement* previous = nullptr;
    for (CKSEnvElement* c = m_first; c != nullptr && c != oldElement; c = c->m_next)
        previous = c;
    newElement->m_next = oldElement->m_next;
    newElement->m_parent = this;
    if (previous != nullptr)
        previous->m_next = newElement;
    else
        m_first = newElement;
    if (m_last == oldElement)
        m_last = newElement;
    InsertElementIntoContainer(newElement);
    oldElement->m_parent = nullptr;
    oldElement->m_next = nullptr;
    return true;
}

// On success the old element is deleted and the block owns the new one; on failure the caller
// still owns the new one.
bool CKSEnvBlock::ReplaceElement(CKSEnvElement* oldElement, CKSEnvElement* newElement)
{
    if (!SwapElement(oldElement, newElement))
        return false;
    delete oldElement;
    return true;
}

// To be called after the name was changed. The element keeps its place in the chain but becomes
// the last of its new name in the index.
void CKSEnvBlock::ElemNameChanged(CKSEnvElement* element)
{
    if (element == nullptr || element->m_parent != this)
        return;
    BuildIndex();
    RemoveElementFromContainer(element);
    InsertElementIntoContainer(element);
}

// Returns the index-th child of the name, creating it when there is none. An existing child is
// returned whatever its kind, so type matters only for a new one.
CKSEnvElement* CKSEnvBlock::CreateNewElement(const char* name, long index, EKSEnvElementType type)
{
    if (index > 1) {
        // Fills the gap so that the new child gets exactly the wanted index. For index 4 with one
        // child present, 4 - 1 - 1 = 2 valueless data elements become the second and third. With
        // enough children the number is 0 or negative and the loop does not run.
        const long missing = index - 1 - GetElemCount(name);
        if (missing > envdetail::kMaxPlaceholders)
            return nullptr;
        for (long k = 0; k < missing; ++k) {
            auto* placeholder = new (std::nothrow) CKSEnvDataElement(name, static_cast<const char*>(nullptr));
            if (placeholder == nullptr) {
                ks_message("Out of memory", nullptr, nullptr, kSource, __LINE__);
                return nullptr;
            }
            if (!InsertElement(placeholder)) {
                delete placeholder;
                return nullptr;
            }
        }
    }
    // Must stand before the lookup, because GetElement would take an index below 1 as the first
    // child.
    if (index < 1)
        return nullptr;
    if (CKSEnvElement* found = GetElement(name, index))
        return found;
    CKSEnvElement* created = nullptr;
    if (type == KSENV_TYPE_BLOCK)
        created = new (std::nothrow) CKSEnvBlock(name);
    else if (type == KSENV_TYPE_DATA)
        created = new (std::nothrow) CKSEnvDataElement(name, static_cast<const char*>(nullptr));
    else
        return nullptr;
    if (created == nullptr) {
        ks_message("Out of memory", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    // A refused element has no owner yet, so it is freed here. A refusal can come from the depth
    // limit.
    if (!InsertElement(created)) {
        delete created;
        return nullptr;
    }
    return created;
}

} // namespace KS
