#pragma once
// Internals of the env functions (not exported).
#include "ksclb/Env.h"
#include "ksclb/KSEnv.h"

#define KSCLB_HIDDEN __attribute__((visibility("hidden")))

// The put behind env_put: ext_data is no longer supported, an empty path gives -6.
KSCLB_HIDDEN int env_put_core(KS_ENV env, const char* section, const char* path, const char* value,
                              const void* ext_data);

namespace ksclb::env {

// The id of the environment that holds a node; the handle's when the node has none.
KSCLB_HIDDEN long HolderId(KS_ENV handle, const KS::CKSEnvElement* node);

// Copies text into buf when it has fewer than size characters: result ok; else buf emptied, -7.
KSCLB_HIDDEN int CopyInto(const char* text, long size, char* buf, int ok);

} // namespace ksclb::env
