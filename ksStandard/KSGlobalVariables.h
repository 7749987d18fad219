#pragma once
// The process-wide definitions of the text variables (internal names with their external name,
// description, details and length), read once, on first use, from the variable-info file
// "Plandora.kscfg" (section "Variables", one block per variable).
#include "ksStandard/KSVariableContainer.h"

namespace KS {

class CKSGlobalVariables : public CKSVariableContainer {
public:
    CKSGlobalVariables(const CKSGlobalVariables& other) = default;
    CKSGlobalVariables& operator=(const CKSGlobalVariables& other) = default;

    static const CKSVariableContainer& GetVarContainer();
    // The definition of the name, or an empty info for a name that is not defined.
    static const CKSVariableInfo& GetVarInfo(const CKSString& name);

private:
    CKSGlobalVariables() = default;
    ~CKSGlobalVariables() override;

    const CKSVariableContainer& GetVars() const { return *this; }
    void ReadGlobalVarInfo();

    bool m_read = false;

    static CKSGlobalVariables s_GlobalVars;
};

} // namespace KS
