// The default chain: lookups that fail in an environment go on in its default environment.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

namespace KS {

using envdetail::kSource;

// ---------------------------------------------------------------------------------------------
// Default chain

void CKSEnv::AttachAsLastDefault(CKSEnv* env)
{
    if (env == nullptr) {
        ks_message("Attempt to attach NIL as new_default.\nIgnored.", nullptr, nullptr, kSource, __LINE__);
        return;
    }
    // A view has no chain of its own here: the owner's is changed, so the owner and its other
    // views follow the new default too.
    CKSEnv* self = m_isSub ? m_owner : this;
    if (self == nullptr)
        return;
    CKSEnv* last = self;
    while (last->m_default != nullptr)
        last = last->m_default;
    // Any chain that leads back into this one must pass its last member, so one comparison per
    // step is enough. With A -> B, attaching A walks A, B, meets the last member B and is refused.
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
    // Takes back the count that attaching added. The detached environment keeps its own defaults.
    --detached->m_dependants;
    self->m_default = nullptr;
    return detached;
}

} // namespace KS
