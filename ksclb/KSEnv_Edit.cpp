// Changing the tree by address: deleting, renaming, replacing nodes and creating the nodes of a
// path.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <new>

namespace KS {

using envdetail::kSource;

// ---------------------------------------------------------------------------------------------
// Deleting and renaming

bool CKSEnv::DeleteElement(CKSEnvElement* element)
{
    if (element == nullptr)
        return false;
    if (CKSEnvBlock* parent = element->GetParent()) {
        const bool removed = parent->RemoveElement(element, true);
        SetLastError(removed ? KSENV_OK : KSENV_FAILED);
        return removed;
    }
    // Sections have no parent, so the environment they belong to is compared instead. One that
    // belongs to another environment is not deleted and ends in the message below.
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
    // A section alone names a section, also on a sub-environment, which refuses it: its root is
    // the owner's node and not its to delete.
    if (path == nullptr && section != nullptr)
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
    // Searched exactly and without defaults, so that a delete cannot reach into the tree of a
    // default environment. GetElement has already set the last error when nothing is found.
    CKSEnvElement* node = GetElement(section, path, true, false);
    if (node == nullptr)
        return KSENV_NOT_FOUND;
    // A path that names no element ("", a lone delimiter, "=") leads to the view's root, which
    // is refused as without a path.
    if (m_isSub && node == m_root) {
        ks_error("env_delete (env, NIL, NIL) called with subenv", nullptr, nullptr, kSource, __LINE__);
        return SetLastError(KSENV_FAILED);
    }
    DeleteElement(node);
    return KSENV_OK;
}

EKSEnvError CKSEnv::Rename(const char* section, const char* path, const char* newName)
{
    if (section == nullptr && !m_isSub) {
        ks_message("Rename-Aufruf mit szSection == NULL", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    // As in Delete, only this environment is searched: a name found through the default chain
    // would be changed for everyone who uses that default.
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
    // A section has no parent block and so cannot be replaced. On every false return both nodes
    // stay as they were and the new one still belongs to the caller, who has to delete it.
    CKSEnvBlock* parent = oldElement->GetParent();
    if (parent == nullptr) {
        ks_error("unbekannter Fehler", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    if (!parent->SwapElement(oldElement, newElement))
        return false;
    // Every view on the old node moves along: this environment's root and those of the
    // sub-environments registered with the owner of the tree (which this one may be itself).
    MoveRoot(oldElement, newElement);
    if (CKSEnv* owner = m_isSub ? m_owner : this) {
        for (CKSEnv* sub : owner->m_subEnvs)
            sub->MoveRoot(oldElement, newElement);
    }
    // Comes last: until MoveRoot has run for every view, a root may still point to the old node.
    // From here on the new node belongs to the tree, and pointers the caller kept to the old one
    // are dead.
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
        // A view has no section to fall back on, so a path without elements has nothing to create.
        // In a whole environment the same path yields the section itself.
        if (m_root == nullptr || parsed.Count() == 0)
            return nullptr;
        current = m_root->ToEnvBlock();
        if (current == nullptr) {
            // A view may stand on a data element, which can have no children. It gives way to an
            // empty block of the same name and its value is lost; ReplaceElement moves this view
            // and its siblings to the block.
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
        // A missing section is created on the way, and it stays even if a later step fails.
        if (current == nullptr)
            current = InsertSection(section);
        if (current == nullptr)
            return nullptr;
    }
    if (parsed.Count() == 0)
        return current;
    // Walks all elements but the last, which is created after the loop with the wanted type. For
    // a@b@c with delimiter '@' the loop handles a and b, and c is left. Blocks made for earlier
    // elements are not taken back when a later one fails.
    for (size_t i = 0; i + 1 < parsed.Count(); ++i) {
        const auto& elem = parsed[i];
        CKSEnvElement* child = current->GetElement(elem.name.c_str(), elem.index);
        if (child == nullptr) {
            child = current->CreateNewElement(elem.name.c_str(), elem.index, KSENV_TYPE_BLOCK);
            current = child != nullptr ? child->ToEnvBlock() : nullptr;
        } else if (child->ToEnvBlock() != nullptr) {
            current = child->ToEnvBlock();
        } else {
            // A data element in the middle of the path becomes a block so that the path can go on
            // below it. Its value is dropped; only the name is carried over.
            auto* block = new (std::nothrow) CKSEnvBlock(child->GetName());
            if (block == nullptr || !ReplaceElement(child, block)) {
                // Still owned here, since ReplaceElement failed or was never called; deleting null
                // does nothing.
                delete block;
                return nullptr;
            }
            current = block;
        }
        if (current == nullptr)
            return nullptr;
    }
    // Any other type, a section for instance, cannot stand below a block by this way and is
    // created as a data element after the message.
    if (type != KSENV_TYPE_DATA && type != KSENV_TYPE_BLOCK) {
        ks_message("Falscher Element-Typ", nullptr, nullptr, kSource, __LINE__);
        type = KSENV_TYPE_DATA;
    }
    const auto& last = parsed[parsed.Count() - 1];
    return current->CreateNewElement(last.name.c_str(), last.index, type);
}

CKSEnvDataElement* CKSEnv::GetOrCreateEnvDataElement(const char* section, const char* path)
{
    // Defaults are left out on purpose of the result: the caller gets a node to write to, and a
    // value found in a default environment would be changed there instead of being overridden
    // here.
    CKSEnvElement* node = GetElement(section, path, true, false);
    if (node != nullptr) {
        if (CKSEnvDataElement* data = node->ToEnvDataElement())
            return data;
        // Must be ruled out before the replacement below, which needs a parent block.
        if (node->ToEnvSection() != nullptr) {
            SetLastError(KSENV_FAILED);
            return nullptr;
        }
        // The address holds a block. A data element of the same name without a value takes its
        // place, and none of the block's children are carried over.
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
    // Reached only when the address does not exist in this environment. Creating it can also turn
    // data elements along the path into blocks.
    CKSEnvElement* created = CreatePath(section, path, KSENV_TYPE_DATA);
    CKSEnvDataElement* data = created != nullptr ? created->ToEnvDataElement() : nullptr;
    if (data != nullptr) {
        SetLastError(KSENV_OK);
        return data;
    }
    // Without a path the last error stays as the calls above left it.
    if (path != nullptr)
        SetLastError(KSENV_FAILED);
    return nullptr;
}

} // namespace KS
