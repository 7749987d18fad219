/*
 * Fills one static container with variable definitions from a configuration file and answers
 * queries from it. Both public queries first call the reader, which returns at once when its flag
 * is set, so callers need no setup step. Texts from the file pass through translation before they
 * are stored.
 */
#include "ksStandard/KSGlobalVariables.h"

#include "ksclb/KSEnv.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "platform/tolmac/Tolmac.h"

#include <memory>

namespace KS {

namespace {

// As the deleter of the unique_ptr this releases the environment on every return path of the
// reader.
struct EnvDestroyer {
    void operator()(CKSEnv* env) const { CKSEnv::DestroyEnv(env, false); }
};

CKSString Translated(const CKSEnvDataElement& element)
{
    const char* text = element.GetString();
    const char* translated = tolm(text ? text : "", "Shared");
    return CKSString(translated ? translated : "");
}

// A variable from its block: the name, and the info from the keys that are present.
CKSVariable VariableFrom(const CKSEnvBlock& block)
{
    CKSVariable variable(CKSString(block.GetName() ? block.GetName() : ""), CKSString(), false);
    if (const CKSEnvDataElement* e = block.GetDataElement("Description", 1))
        variable.GetVarInfo().SetDescription(Translated(*e));
    if (const CKSEnvDataElement* e = block.GetDataElement("Details", 1)) {
        CKSString details = Translated(*e);
        // The file spells a line break as a backslash and an n; the replacement follows the
        // translation, which thus receives the text as the file has it.
        details.Replace("\\n", "\r\n");
        variable.GetVarInfo().SetDetails(details);
    }
    if (const CKSEnvDataElement* e = block.GetDataElement("UserName", 1))
        variable.GetVarInfo().SetExternalName(Translated(*e));
    if (const CKSEnvDataElement* e = block.GetDataElement("Length", 1))
        variable.GetVarInfo().SetLength(e->GetLong());
    return variable;
}

} // namespace

CKSGlobalVariables CKSGlobalVariables::s_GlobalVars;

CKSGlobalVariables::~CKSGlobalVariables() = default;

const CKSVariableContainer& CKSGlobalVariables::GetVarContainer()
{
    s_GlobalVars.ReadGlobalVarInfo();
    return s_GlobalVars.GetVars();
}

const CKSVariableInfo& CKSGlobalVariables::GetVarInfo(const CKSString& name)
{
    // Static, so that the returned reference stays valid after the call.
    static const CKSVariableInfo empty;
    s_GlobalVars.ReadGlobalVarInfo();
    const CKSVariable* variable = s_GlobalVars.GetVars().GetVariable(name);
    return variable ? variable->GetVarInfo() : empty;
}

void CKSGlobalVariables::ReadGlobalVarInfo()
{
    if (m_read)
        return;
    const std::unique_ptr<CKSEnv, EnvDestroyer> env(CKSEnv::CreateEnv(0, nullptr));
    if (!env) {
        m_read = true;
        return;
    }
    char path[260] = {};
    ks_suche_datei("Lumora", "start", "Plandora.kscfg", path);
    if (env->ReadFile(path, CKSEnv::ENV_READ_AUTO) != KSENV_OK) {
        ks_message("failed read variable-info-file ", path, nullptr, "KSGlobalVariables", __LINE__);
        // m_read stays false here, so the next query tries the file again and reports again on
        // failure. A missing environment or a file without the section, by contrast, counts as
        // read.
        return;
    }
    if (const CKSEnvSection* section = env->GetSection("Variables")) {
        for (const CKSEnvElement* e = section->GetFirstElement(); e; e = e->GetSuccElem()) {
            // Elements that are not blocks are skipped.
            if (const CKSEnvBlock* block = e->ToEnvBlock())
                AddVariable(VariableFrom(*block), false);
        }
    }
    m_read = true;
}

} // namespace KS
