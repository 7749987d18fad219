// The inner node of the env tree: named children in a chain (their order) and in an index by
// name (lookups; equal names in the order they were filed).
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace KS {
namespace {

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

} // namespace

bool KSEnvNameLess::operator()(const char* a, const char* b) const
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b != nullptr;
    return std::strcmp(a, b) < 0;
}

CKSEnvBlock::CKSEnvBlock(const char* name) : CKSEnvElement(name) {}

CKSEnvBlock::~CKSEnvBlock()
{
    CKSEnvElement* child = m_first;
    while (child != nullptr) {
        CKSEnvElement* next = child->m_next;
        delete child;
        child = next;
    }
    m_first = m_last = nullptr;
    m_index.clear();
}

long CKSEnvBlock::GetElemCount(const char* name) const
{
    if (name == nullptr)
        return 0;
    const auto range = m_index.equal_range(name);
    return static_cast<long>(std::distance(range.first, range.second));
}

CKSEnvElement* CKSEnvBlock::GetNextElement(const CKSEnvElement* element) const
{
    return element != nullptr ? element->m_next : nullptr;
}

CKSEnvElement* CKSEnvBlock::GetElement(const char* name, long index) const
{
    if (name == nullptr)
        return nullptr;
    auto it = m_index.lower_bound(name);
    for (long k = 1; k < index; ++k) {
        if (it == m_index.end() || std::strcmp(it->first, name) != 0)
            return nullptr;
        ++it;
    }
    if (it == m_index.end() || it->first == nullptr || std::strcmp(it->first, name) != 0)
        return nullptr;
    return it->second;
}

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

void CKSEnvBlock::GetElems(std::vector<CKSEnvElement*>& out) const
{
    for (CKSEnvElement* c = m_first; c != nullptr; c = c->m_next)
        out.push_back(c);
}

void CKSEnvBlock::GetElemNames(std::vector<std::string>& out) const
{
    for (const CKSEnvElement* c = m_first; c != nullptr; c = c->m_next)
        out.emplace_back(c->GetName() != nullptr ? c->GetName() : "");
}

bool CKSEnvBlock::Acceptable(CKSEnvElement* element) const
{
    if (element == nullptr || element->m_parent != nullptr || element->ToEnvSection() != nullptr)
        return false;
    for (const CKSEnvBlock* b = this; b != nullptr; b = b->m_parent) {
        if (b == element)
            return false;
    }
    return envdetail::Depth(this) + Height(element) <= kEnvMaxDepth;
}

CKSEnvBlock::Index::iterator CKSEnvBlock::Find(const CKSEnvElement* element)
{
    auto range = m_index.equal_range(element->m_name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == element)
            return it;
    }
    // A key changed in place: look everywhere.
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        if (it->second == element)
            return it;
    }
    return m_index.end();
}

void CKSEnvBlock::InsertElementIntoContainer(CKSEnvElement* element)
{
    m_index.emplace(element->m_name, element);
}

void CKSEnvBlock::RemoveElementFromContainer(CKSEnvElement* element)
{
    auto it = Find(element);
    if (it != m_index.end())
        m_index.erase(it);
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
    const KSEnvNameLess less;
    const char* name = element->m_name;
    auto hint = Find(before);
    auto notAfter = [&](Index::iterator it) { return it == m_index.end() || !less(it->first, name); };
    auto notBefore = [&](Index::iterator it) { return !less(name, it->first); };
    if (notAfter(hint) && (hint == m_index.begin() || notBefore(std::prev(hint))))
        m_index.emplace_hint(hint, name, element);
    else if (notBefore(hint) && notAfter(std::next(hint)))
        m_index.emplace_hint(std::next(hint), name, element);
    else
        m_index.emplace(name, element);
    element->m_parent = this;
    element->m_next = before;
    if (previous != nullptr)
        previous->m_next = element;
    else
        m_first = element;
    return true;
}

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
    if (newElement == oldElement || newElement == nullptr || newElement->m_parent != nullptr ||
        newElement->ToEnvSection() != nullptr)
        return false;
    for (const CKSEnvBlock* b = this; b != nullptr; b = b->m_parent) {
        if (b == newElement)
            return false;
    }
    if (envdetail::Depth(this) + Height(newElement) > kEnvMaxDepth)
        return false;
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

bool CKSEnvBlock::ReplaceElement(CKSEnvElement* oldElement, CKSEnvElement* newElement)
{
    if (!SwapElement(oldElement, newElement))
        return false;
    delete oldElement;
    return true;
}

void CKSEnvBlock::ElemNameChanged(CKSEnvElement* element)
{
    if (element == nullptr || element->m_parent != this)
        return;
    RemoveElementFromContainer(element);
    InsertElementIntoContainer(element);
}

CKSEnvElement* CKSEnvBlock::CreateNewElement(const char* name, long index, EKSEnvElementType type)
{
    if (index > 1) {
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
    if (!InsertElement(created)) {
        delete created;
        return nullptr;
    }
    return created;
}

} // namespace KS
