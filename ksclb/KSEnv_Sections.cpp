// The section list of an environment.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include <cstring>

namespace KS {

using envdetail::kSource;

// ---------------------------------------------------------------------------------------------
// Sections

CKSEnvSection* CKSEnv::GetSection(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Sub-environments are refused with KSENV_FAILED, which keeps this case apart from a section
    // that is merely missing.
    if (m_isSub) {
        ks_message("try find section in subenvironment", nullptr, nullptr, kSource, __LINE__);
        SetLastError(KSENV_FAILED);
        return nullptr;
    }
    // The comparison is case-sensitive and the first match in list order wins. Sections without a
    // name are passed over.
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
    // The cast relies on the successor of a section being a section too. Null in gives null out,
    // so a walk may call this on its end.
    return section != nullptr ? static_cast<CKSEnvSection*>(section->GetSuccElem()) : nullptr;
}

EKSEnvError CKSEnv::GetSections(std::vector<CKSEnvSection*>& out) const
{
    if (m_isSub) {
        ks_message("GetSections-Aufruf bei SubEnv", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    // Sections are appended to whatever out already holds. The pointers still belong to the list,
    // so the caller must not delete them.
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
    // A section without a name adds an empty string, so the positions match those that GetSections
    // delivers.
    for (CKSEnvSection* s = m_firstSection; s != nullptr; s = GetNextSection(s))
        out.emplace_back(s->GetName() != nullptr ? s->GetName() : "");
    return KSENV_OK;
}

bool CKSEnv::InsertSection(CKSEnvSection* section)
{
    // A section that already has an environment is refused, because its single m_next can serve
    // only one list. On false the section is not linked and stays with the caller.
    if (m_isSub || section == nullptr || section->m_env != nullptr) {
        ks_message("Fehler bei InsertSection", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    if (!CheckSectionName(section->GetName())) {
        ks_message("Wrong section name: ", section->GetName(), nullptr, kSource, __LINE__);
        return false;
    }
    section->m_next = nullptr;
    // In an empty list the new section becomes both the first and the last.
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
    // A refused section was never linked, so it is deleted here and a null result leaves nothing
    // behind.
    if (!InsertSection(section)) {
        delete section;
        return nullptr;
    }
    return section;
}

bool CKSEnv::InsertSectionBefore(CKSEnvSection* section, CKSEnvSection* before)
{
    // Without a section to stand before, the new one goes to the end.
    if (before == nullptr)
        return InsertSection(section);
    if (m_isSub || section == nullptr || section->m_env != nullptr || before->m_env != this)
        return false;
    CKSEnvSection* previous = nullptr;
    CKSEnvSection* at = m_firstSection;
    // The list is linked forwards only, so the predecessor has to be found by walking. If previous
    // is still null afterwards, before is the head and m_firstSection must change.
    while (at != nullptr && at != before) {
        previous = at;
        at = GetNextSection(at);
    }
    if (at == nullptr) {
        ks_error("Unexpected nil", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    // m_lastSection needs no update, since the new section always has before as its successor.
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
    // A section of another environment is ignored, since unlinking it here would damage this list
    // and its count.
    if (section == nullptr || section->m_env != this)
        return;
    CKSEnvSection* previous = nullptr;
    for (CKSEnvSection* s = m_firstSection; s != nullptr && s != section; s = GetNextSection(s))
        previous = s;
    if (previous != nullptr)
        previous->m_next = section->m_next;
    else
        m_firstSection = GetNextSection(section);
    // When the last section goes, its predecessor takes over. When it was the only one, previous
    // is null and both ends become null.
    if (m_lastSection == section)
        m_lastSection = previous;
    --m_sectionCount;
    // The section is out of the chain before it is destroyed, so its destructor sees no successor.
    section->m_next = nullptr;
    delete section;
}

EKSEnvError CKSEnv::DeleteSection(const char* name)
{
    if (m_isSub) {
        ks_message("DeleteSection-Aufruf bei SubEnv", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    // A null name also ends as KSENV_NOT_FOUND, because GetSection returns null for it.
    CKSEnvSection* section = GetSection(name);
    if (section == nullptr)
        return KSENV_NOT_FOUND;
    DeleteSection(section);
    return KSENV_OK;
}

void CKSEnv::DeleteEnvironmentSections()
{
    CKSEnvSection* s = m_firstSection;
    // The list is emptied before the first delete, so anything that looks at the environment
    // meanwhile finds no half-destroyed sections.
    m_firstSection = m_lastSection = nullptr;
    m_sectionCount = 0;
    while (s != nullptr) {
        // The successor must be read before the section is deleted.
        CKSEnvSection* next = GetNextSection(s);
        s->m_next = nullptr;
        delete s;
        s = next;
    }
}

} // namespace KS
