// env functions: values and positions.
#include "ksclb/Env.h"
#include "ksclb/EnvInternal.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include <mutex>

using KS::CKSEnvDataElement;
using KS::CKSEnvElement;
using ksclb::env::CopyInto;
using ksclb::env::HolderId;

namespace {
// Reads and writes string values in an environment, addressed by section and path or by position
// under a path. Entry points run under the shared recursive environment lock; env_put gets it
// through env_put_core. A lookup first finds the node, then separates data elements from blocks.
// Lookups by path return the holder's id on success, while lookups by position return codes that
// tell what kind of element was found.
constexpr const char* kSource = "Env_pg";
using Guard = std::lock_guard<std::recursive_mutex>;
} // namespace

int env_put_core(KS_ENV env, const char* section, const char* path, const char* value, const void* ext_data)
{
    Guard guard(ksclb::EnvLock());
    // Any non-null ext_data is refused before the other arguments are looked at; env_put passes
    // null here.
    if (ext_data != nullptr) {
        ks_message("ext_data wird nicht mehr unterstützt.", nullptr, nullptr, "Env_core", __LINE__);
        return KS::KSENV_FAILED;
    }
    // Only an empty string is refused, with its own code and even when env is null. A null path
    // goes on to SetString.
    if (path != nullptr && path[0] == '\0') {
        ks_error("Empty path passed to env_put_core", nullptr, nullptr, "Env_core", __LINE__);
        return KS::KSENV_EMPTY_PATH;
    }
    if (env == nullptr)
        return KS::KSENV_FAILED;
    return env->SetString(section, path, value);
}

int env_put(KS_ENV env, const char* section, const char* path, const char* value)
{
    // A null value stops here, because env_put_core would hand it on to SetString.
    if (value == nullptr)
        return KS::KSENV_FAILED;
    return env_put_core(env, section, path, value, nullptr);
}

int env_get(KS_ENV env, const char* section, const char* path, int exact, long size, char* buf)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr || buf == nullptr)
        return KS::KSENV_FAILED;
    const CKSEnvElement* node = env->GetElement(section, path, exact != 0, true);
    // The last error is read while the lock is still held. Only KSENV_FAILED passes through; other
    // errors become KSENV_NOT_FOUND.
    if (node == nullptr)
        return env->GetLastError() == KS::KSENV_FAILED ? KS::KSENV_FAILED : KS::KSENV_NOT_FOUND;
    const CKSEnvDataElement* data = node->ToEnvDataElement();
    if (data == nullptr)
        return KS::KSENV_NOT_DATA;
    // Must precede the cast: -1 as unsigned long would become the largest possible size.
    if (size < 0)
        return KS::KSENV_SMALL_BUFFER;
    const KS::EKSEnvError e = data->GetString(static_cast<unsigned long>(size), buf);
    return e != KS::KSENV_OK ? e : static_cast<int>(HolderId(env, node));
}

int env_get_reference(KS_ENV env, const char* section, const char* path, int exact, const char** value)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr || value == nullptr)
        return KS::KSENV_FAILED;
    const CKSEnvElement* node = env->GetElement(section, path, exact != 0, true);
    if (node == nullptr)
        return KS::KSENV_NOT_FOUND;
    const CKSEnvDataElement* data = node->ToEnvDataElement();
    if (data == nullptr)
        return KS::KSENV_NOT_DATA;
    *value = data->GetString();
    return static_cast<int>(HolderId(env, node));
}

int env_get_pos(KS_ENV env, const char* section, const char* path, int exact, long pos, long* id,
                long name_size, char* name, long value_size, char* value)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    // Positions count from 1, so 0 and negative values are answered without a lookup.
    if (pos < 1)
        return KS::KSENV_NOT_FOUND;
    const CKSEnvElement* node = env->GetPosElement(section, path, pos, exact != 0, true);
    if (node == nullptr) {
        // A last error of 0 would read as success, so it is turned into KSENV_FAILED.
        const int e = env->GetLastError();
        return e != 0 ? e : KS::KSENV_FAILED;
    }
    // Written before the value is examined, so id can be set although the call then fails.
    if (id != nullptr)
        *id = node->GetEnv() != nullptr ? node->GetEnv()->GetID() : 0;
    int result = KS::KSENV_OK;
    if (const CKSEnvDataElement* data = node->ToEnvDataElement()) {
        if (data->GetString() == nullptr)
            return KS::KSENV_FAILED;
        // Without a value buffer the result stays KSENV_OK instead of KSENV_NOT_DATA.
        if (value != nullptr)
            result = CopyInto(data->GetString(), value_size, value, KS::KSENV_NOT_DATA);
        // The name is copied even if the value did not fit, and a name that does not fit replaces
        // the value's result.
        if (name != nullptr && CopyInto(node->GetName(), name_size, name, 0) != 0)
            result = KS::KSENV_SMALL_BUFFER;
        return result;
    }
    if (node->ToEnvBlock() != nullptr) {
        if (node->GetName() == nullptr)
            return KS::KSENV_FAILED;
        if (name != nullptr)
            result = CopyInto(node->GetName(), name_size, name, KS::KSENV_BLOCK);
        return result;
    }
    ks_message("unbekanntes env-Element", nullptr, nullptr, kSource, __LINE__);
    return KS::KSENV_FAILED;
}

int env_get_core(KS_ENV env, const char* section, const char* path, int exact, long pos, long* id,
                 const char** name, const char** value)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    const CKSEnvElement* node = env->GetPosElement(section, path, pos, exact != 0, true);
    if (node == nullptr)
        return env->GetLastError();
    if (id != nullptr)
        *id = HolderId(env, node);
    if (name != nullptr)
        *name = node->GetName();
    if (const CKSEnvDataElement* data = node->ToEnvDataElement()) {
        if (value != nullptr)
            *value = data->GetString();
        // Here KSENV_NOT_DATA reports that a data element was found, as KSENV_BLOCK does for a
        // block.
        return KS::KSENV_NOT_DATA;
    }
    return node->ToEnvBlock() != nullptr ? KS::KSENV_BLOCK : KS::KSENV_FAILED;
}
