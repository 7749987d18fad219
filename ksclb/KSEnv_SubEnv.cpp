// Sub-environments: views on one node of an environment's tree, registered with the environment
// that owns the node.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <algorithm>
#include <new>

namespace KS {

using envdetail::kSource;

// ---------------------------------------------------------------------------------------------
// Sub-environments

CKSEnv::CKSEnv(CKSEnvElement* root) : m_root(root), m_isSub(true)
{
    // Pairs with RootDestroyed, which clears m_root so that this view does not keep a pointer to a
    // destroyed node.
    envdetail::Watch(root, this, KSEnvAccess::RootDestroyed);
    CKSEnv* owner = root->GetEnv();
    // Climbs to the environment that has no owner itself, so a view opened inside another view is
    // registered with the outermost one.
    while (owner != nullptr && owner->m_owner != nullptr)
        owner = owner->m_owner;
    // A node outside any environment gives a view without an owner, which keeps its default
    // delimiter, file time and id.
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

void CKSEnv::RootDestroyed(const CKSEnvElement* node)
{
    // The comparison protects a root that has been moved meanwhile: word about the old node must
    // not clear the new one.
    if (m_root == node)
        m_root = nullptr;
}

void CKSEnv::MoveRoot(const CKSEnvElement* oldRoot, CKSEnvElement* newRoot)
{
    if (m_root != oldRoot)
        return;
    // The watch has to follow the root; otherwise the view would still depend on the old node and
    // miss the end of the new one.
    envdetail::Unwatch(oldRoot, this);
    m_root = newRoot;
    envdetail::Watch(newRoot, this, KSEnvAccess::RootDestroyed);
}

void CKSEnv::AddSubEnv(CKSEnv* sub)
{
    m_subEnvs.push_back(sub);
    ++m_dependants;
}

void CKSEnv::RemoveSubEnv(CKSEnv* sub)
{
    // The count drops only when the view was really listed, so a repeated removal cannot push
    // m_dependants out of step with m_subEnvs.
    auto it = std::find(m_subEnvs.begin(), m_subEnvs.end(), sub);
    if (it == m_subEnvs.end())
        return;
    m_subEnvs.erase(it);
    --m_dependants;
}

CKSEnv* CKSEnv::OpenSubenv(CKSEnvElement* element)
{
    if (element == nullptr)
        return nullptr;
    // A main environment opens views on its own nodes only.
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
    // An existing node is reused; only when none is found does CreatePath make one of type block.
    if (CKSEnvElement* node = GetElement(section, path, true, false))
        return new (std::nothrow) CKSEnv(node);
    CKSEnvElement* created = CreatePath(section, path, KSENV_TYPE_BLOCK);
    if (created == nullptr) {
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    return OpenSubenv(created);
}

} // namespace KS
