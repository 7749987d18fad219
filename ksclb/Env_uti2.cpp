// env functions: typed values, text, copying, name lists and existence.
#include "ksclb/Env.h"
#include "ksclb/EnvInternal.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using KS::CKSEnv;
using KS::CKSEnvDataElement;
using KS::CKSEnvElement;
using KS::EKSEnvError;
using ksclb::env::HolderId;

namespace {

// Offers typed reads and writes, existence tests, file and text conversion, and block copying on
// environments. Typed getters funnel through ReadValue and most typed setters through WriteValue,
// which take the lock and handle a null environment. Copying opens a source and a destination
// subenvironment, walks the source recursively with VisitLeaf, and lets SinkLeaf decide by mode
// which leaves CopyLeaf writes. The visitors return 0 even on failure and report errors through
// the shared flag g_traversalOk, so each walk must reset it first and check it afterwards.
constexpr const char* kSource = "Env_uti2";
using Guard = std::lock_guard<std::recursive_mutex>;

// Cleared by any failure of a leaf traversal or a sink.
std::atomic<bool> g_traversalOk{true};

// The data element of a value reader, or the reader's result when there is none.
template <class Read>
int ReadValue(KS_ENV env, const char* section, const char* path, int exact, long* count, Read read)
{
    // Held across the lookup, the read callback and HolderId, so the node is not used outside the
    // lock.
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    const CKSEnvElement* node = env->GetElement(section, path, exact != 0, true);
    const CKSEnvDataElement* data = node != nullptr ? node->ToEnvDataElement() : nullptr;
    if (data == nullptr) {
        // Array readers get a count of 0 when there is no data element. A null env returns earlier
        // and leaves count untouched.
        if (count != nullptr)
            *count = 0;
        // The node exists but is not a data element, for example a block.
        if (node != nullptr)
            return KS::KSENV_NOT_DATA;
        return env->GetLastError() == KS::KSENV_FAILED ? KS::KSENV_FAILED : KS::KSENV_NOT_FOUND;
    }
    const EKSEnvError e = read(*data);
    // Success yields the holder's id, so callers must not compare the result with KSENV_OK.
    return e != KS::KSENV_OK ? e : static_cast<int>(HolderId(env, node));
}

// Runs the setter under the lock and returns its result; the callback can rely on a valid
// reference because a null env never reaches it.
template <class Write>
int WriteValue(KS_ENV env, Write write)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? write(*env) : KS::KSENV_FAILED;
}

// Travels through env_traverse as the user pointer, and one object serves all levels of the
// recursion.
struct LeafContext {
    std::string prefix;
    // Tells "no block above" from a block whose path is empty: in the second case the delimiter is
    // still put in front of the leaf's path.
    bool hasPrefix = false;
    KS_ENV_TRAVERSE_FN callback;
    void* user;
};

// With delimiter '.', prefix "A.B" and path "C" give "A.B.C"; a null path gives "A.B.". Joined
// paths are silently cut to 10240 characters, while a path without prefix is returned whole.
std::string Joined(const LeafContext& c, char delimiter, const char* path)
{
    if (!c.hasPrefix)
        return path != nullptr ? path : "";
    return (c.prefix + delimiter + (path != nullptr ? path : "")).substr(0, 10240);
}

int VisitLeaf(KS_ENV sub, const char* section, const char* path, void* user)
{
    // After a failure the remaining visits do nothing, so the callback is not called again and the
    // first error is not followed by more.
    if (!g_traversalOk)
        return 0;
    auto& c = *static_cast<LeafContext*>(user);
    // Null section and path ask about sub itself. KSENV_NOT_DATA marks a leaf, KSENV_BLOCK a level
    // to descend into, and KSENV_NOT_FOUND is skipped without counting as a failure.
    const int kind = env_check(sub, nullptr, nullptr, 1);
    if (kind == KS::KSENV_NOT_FOUND)
        return 0;
    if (kind == KS::KSENV_NOT_DATA) {
        const std::string full = Joined(c, env_get_delimiter(sub), path);
        // The callback's return value is ignored; a callback in this file signals failure by
        // clearing g_traversalOk. The path string lives only until the call returns.
        c.callback(sub, section, full.c_str(), c.user);
        return 0;
    }
    if (kind != KS::KSENV_BLOCK) {
        ks_switch_error(kind, kSource, __LINE__);
        g_traversalOk = false;
        return 0;
    }
    // The nested walk works on this same context, so it is saved here and restored below.
    // Otherwise, after block "A", a leaf "x" in its sibling "B" would be reported as "A.B.x".
    const LeafContext saved = c;
    // A block without a path adds no level and keeps the current prefix.
    if (path != nullptr) {
        c.prefix = Joined(c, env_get_delimiter(sub), path);
        c.hasPrefix = true;
    }
    if (env_traverse(sub, section, nullptr, 1, VisitLeaf, &c) != 0)
        g_traversalOk = false;
    c = saved;
    return 0;
}

// mode 0 fills in only missing entries, 1 appends under a new number, 2 writes every leaf, and 3
// replaces only entries that already exist.
struct SinkContext {
    KS_ENV dest;
    int mode;
};

void CopyLeaf(KS_ENV leaf, KS_ENV dest, const char* section, const char* path)
{
    // Only data leaves can be copied; anything else is reported and fails the whole walk.
    if (env_check(leaf, nullptr, nullptr, 1) != KS::KSENV_NOT_DATA) {
        ks_switch_error(env_check(leaf, nullptr, nullptr, 1), kSource, __LINE__);
        g_traversalOk = false;
        return;
    }
    const char* value = nullptr;
    // The two results are tested differently: env_get_reference returns an id on success, so only
    // negative values are errors, while env_put returns 0. If the read fails, nothing is written.
    if (env_get_reference(leaf, nullptr, nullptr, 1, &value) < 0 || env_put(dest, section, path, value) != 0)
        g_traversalOk = false;
}

int SinkLeaf(KS_ENV leaf, const char* section, const char* path, void* user)
{
    const auto& c = *static_cast<SinkContext*>(user);
    switch (c.mode) {
    case 0:
        if (env_exist(c.dest, section, path, 1) == 0)
            CopyLeaf(leaf, c.dest, section, path);
        break;
    case 1: {
        // The last path component is replaced by the next number. With '.' as delimiter, path
        // "a.b.3" gives base "a.b"; if env_count_path reports 5 there, the target is "a.b.6". A
        // path without delimiter is the base as a whole, so "a" with a count of 0 becomes "a.1".
        const std::string full = path != nullptr ? path : "";
        const size_t cut = full.rfind(env_get_delimiter(leaf));
        const std::string base = full.substr(0, cut == std::string::npos ? full.size() : cut);
        // Counted anew for each leaf, so leaves copied earlier in the same walk are taken into
        // account.
        const long n = env_count_path(c.dest, section, base.c_str(), 1) + 1;
        // The cut uses the leaf's delimiter but the target is built with the destination's, as the
        // two may differ. The result is limited to 255 characters.
        const std::string target = ksclb::Format("%s%c%ld", base.c_str(), env_get_delimiter(c.dest), n).substr(0, 255);
        CopyLeaf(leaf, c.dest, section, target.c_str());
        break;
    }
    case 2:
        CopyLeaf(leaf, c.dest, section, path);
        break;
    case 3:
        if (env_exist(c.dest, section, path, 1) != 0)
            CopyLeaf(leaf, c.dest, section, path);
        break;
    // An unknown mode is noticed only when a leaf arrives; clearing the flag then keeps the
    // message from repeating for each further leaf.
    default:
        ks_switch_error(c.mode, kSource, __LINE__);
        g_traversalOk = false;
        break;
    }
    return 0;
}

} // namespace

int env_get_long(KS_ENV env, const char* section, const char* path, int exact, long* value)
{
    // Checked before the lookup because the lambda dereferences value; the other typed getters
    // guard their targets for the same reason.
    if (value == nullptr)
        return KS::KSENV_FAILED;
    return ReadValue(env, section, path, exact, nullptr, [&](const CKSEnvDataElement& d) { return d.GetLong(*value); });
}

int env_get_double(KS_ENV env, const char* section, const char* path, int exact, double* value)
{
    if (value == nullptr)
        return KS::KSENV_FAILED;
    return ReadValue(env, section, path, exact, nullptr,
                     [&](const CKSEnvDataElement& d) { return d.GetDouble(*value); });
}

int env_get_string(KS_ENV env, const char* section, const char* path, int exact, long size, char* buf)
{
    return env_get(env, section, path, exact, size, buf);
}

int env_get_bin(KS_ENV env, const char* section, const char* path, int exact, char* buf, long* len)
{
    if (buf == nullptr || len == nullptr)
        return KS::KSENV_FAILED;
    return ReadValue(env, section, path, exact, nullptr,
                     [&](const CKSEnvDataElement& d) { return d.GetBinary(len, buf); });
}

int env_get_longs(KS_ENV env, const char* section, const char* path, int exact, long* count, long* values)
{
    if (count == nullptr || values == nullptr)
        return KS::KSENV_FAILED;
    // count is passed twice: ReadValue zeroes it when no data element is found, and GetLongs
    // receives it otherwise.
    return ReadValue(env, section, path, exact, count,
                     [&](const CKSEnvDataElement& d) { return d.GetLongs(*count, values); });
}

int env_get_doubles(KS_ENV env, const char* section, const char* path, int exact, long* count, double* values)
{
    if (count == nullptr || values == nullptr)
        return KS::KSENV_FAILED;
    return ReadValue(env, section, path, exact, count,
                     [&](const CKSEnvDataElement& d) { return d.GetDoubles(*count, values); });
}

int env_get_strings(KS_ENV env, const char* section, const char* path, int exact, long* count, long size,
                    char** strings)
{
    if (count == nullptr || strings == nullptr)
        return KS::KSENV_FAILED;
    return ReadValue(env, section, path, exact, count,
                     [&](const CKSEnvDataElement& d) { return d.GetStrings(*count, size, strings); });
}

int env_get_array_size(KS_ENV env, const char* section, const char* path, int exact, long* count, long* max_len)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    // Start at 0 and are handed out even when GetArraySize fails, so the caller's variables are
    // set in either case. Only a null env leaves them untouched.
    long c = 0, m = 0;
    const int e = env->GetArraySize(section, path, exact != 0, c, m);
    if (count != nullptr)
        *count = c;
    if (max_len != nullptr)
        *max_len = m;
    return e;
}

long env_data_length(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    // Length and error code share the return value, so a caller must check for an error before
    // using it as a size.
    return env != nullptr ? static_cast<long>(env->GetDataLength(section, path, exact != 0)) : static_cast<long>(KS::KSENV_FAILED);
}

int env_put_long(KS_ENV env, const char* section, const char* path, long value)
{
    return WriteValue(env, [&](CKSEnv& e) { return e.SetLong(section, path, value); });
}

int env_put_double(KS_ENV env, const char* section, const char* path, double value)
{
    return WriteValue(env, [&](CKSEnv& e) { return e.SetDouble(section, path, value); });
}

int env_put_string(KS_ENV env, const char* section, const char* path, const char* value)
{
    // Takes env_put's rules along: a null value and an empty path are refused.
    return env_put(env, section, path, value);
}

int env_put_longs(KS_ENV env, const char* section, const char* path, long count, const long* values)
{
    return WriteValue(env, [&](CKSEnv& e) { return e.SetLongs(section, path, count, values); });
}

int env_put_doubles(KS_ENV env, const char* section, const char* path, long count, const double* values)
{
    return WriteValue(env, [&](CKSEnv& e) { return e.SetDoubles(section, path, count, values); });
}

int env_put_strings(KS_ENV env, const char* section, const char* path, long count, const char** strings)
{
    return WriteValue(env, [&](CKSEnv& e) { return e.SetStrings(section, path, count, strings); });
}

int env_put_bin(KS_ENV env, const char* section, const char* path, const char* data, long len)
{
    // A negative length must be stopped before the cast, which would turn -1 into the largest
    // unsigned long.
    if (env == nullptr || len < 0)
        return KS::KSENV_FAILED;
    return env->SetBinary(section, path, static_cast<unsigned long>(len), data);
}

int env_exist(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    // True for data elements and blocks alike; the two functions below narrow the test to one
    // kind.
    return env != nullptr && env->GetElement(section, path, exact != 0, true) != nullptr ? 1 : 0;
}

int env_exist_data(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr && env->GetDataElement(section, path, exact != 0, true) != nullptr ? 1 : 0;
}

int env_exist_block(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr && env->GetBlock(section, path, exact != 0, true) != nullptr ? 1 : 0;
}

int env_create_path(KS_ENV env, unsigned long size, char* buf, const char* first, ...)
{
    va_list args;
    va_start(args, first);
    // The delimiter comes from env, so the built path suits that environment. The result is kept
    // in a variable because va_end has to run before returning.
    const int e = CKSEnv::BuildPathVA(env_get_delimiter(env), size, buf, first, args);
    va_end(args);
    return e;
}

// Returns a handle the caller closes with env_close, as env_copy_block_to does.
KS_ENV env_create_subenv(KS_ENV env, const char* section, const char* path)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->CreateSubenv(section, path) : nullptr;
}

int env_list_elem_names(KS_ENV env, const char* section, const char* path, int exact, char separator,
                        long size, char* buf)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr || buf == nullptr)
        return KS::KSENV_FAILED;
    // Emptied first, so the caller finds a valid empty string if the lookup fails or the list does
    // not fit. A size of 0 or less leaves buf alone.
    if (size > 0)
        buf[0] = '\0';
    std::vector<std::string> names;
    const long e = env->GetElemNames(section, path, exact != 0, names);
    if (e != 0)
        return static_cast<int>(e);
    std::string text;
    for (const std::string& name : names) {
        text += name;
        // The separator also follows the last name: "a" and "b" with ';' give "a;b;".
        text += separator;
    }
    // Equality fails too, since the terminator needs a byte: the 4 characters of "a;b;" need a
    // size of at least 5. The list is never cut short.
    if (static_cast<long>(text.size()) >= size)
        return KS::KSENV_SMALL_BUFFER;
    // Copies by length, terminator included, so a '\0' separator works as well; a string copy
    // would stop after the first name.
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return KS::KSENV_OK;
}

int env_read_file(const char* path, KS_ENV env)
{
    return env_read_file_ex(path, env, CKSEnv::ENV_READ_AUTO);
}

int env_read_file_ex(const char* path, KS_ENV env, int mode)
{
    if (env == nullptr)
        return KS::KSENV_FAILED;
    return env->ReadFile(path, static_cast<CKSEnv::EEnvReadMode>(mode));
}

int env_read_from_string(const char* text, KS_ENV env)
{
    return env_read_from_string_ex(text, env, CKSEnv::ENV_READ_AUTO);
}

int env_read_from_string_ex(const char* text, KS_ENV env, int mode)
{
    if (env == nullptr)
        return KS::KSENV_FAILED;
    return env->ReadString(text, static_cast<CKSEnv::EEnvReadMode>(mode));
}

int env_write_file(const char* path, KS_ENV env)
{
    return env_write_file_ex(path, env, 1);
}

int env_write_file_ex(const char* path, KS_ENV env, int wrap)
{
    // Returns 1 for success and 0 for failure, including a null env, whereas the read functions
    // return 0 or an error code.
    return env != nullptr && env->WriteFile(path, wrap != 0) ? 1 : 0;
}

char* env_write_to_string(KS_ENV env)
{
    return env_write_to_string_ex(env, 1);
}

// The returned text is to be released with env_free_string; it is null when env is null.
char* env_write_to_string_ex(KS_ENV env, int wrap)
{
    return env != nullptr ? env->WriteString(wrap != 0) : nullptr;
}

void env_free_string(char* text)
{
    CKSEnv::FreeString(text);
}

int env_CheckSectionName(const char* name)
{
    return CKSEnv::CheckSectionName(name) ? 1 : 0;
}

int env_traverse_leafs(KS_ENV env, KS_ENV_TRAVERSE_FN callback, void* user)
{
    // The flag is shared and keeps the outcome of the previous walk, so without this reset an old
    // failure would make VisitLeaf skip everything.
    g_traversalOk = true;
    LeafContext context{{}, false, callback, user};
    const int e = env_traverse(env, nullptr, nullptr, 1, VisitLeaf, &context);
    // Both tests are needed: e covers env_traverse itself, the flag covers failures inside the
    // visitors, which still return 0.
    return e == 0 && g_traversalOk ? KS::KSENV_OK : KS::KSENV_FAILED;
}

int env_sink(KS_ENV dest, KS_ENV src, int mode)
{
    g_traversalOk = true;
    SinkContext context{dest, mode};
    // SinkLeaf receives full paths joined from the top of src, so nested blocks are written with
    // their whole path into dest.
    const int e = env_traverse_leafs(src, SinkLeaf, &context);
    return e == 0 && g_traversalOk ? KS::KSENV_OK : KS::KSENV_FAILED;
}

int env_copy_block_to(KS_ENV dest, KS_ENV src, const char* dest_section, const char* dest_path,
                      const char* src_section, const char* src_path, int mode)
{
    // The source is opened before the destination is created, so a missing source block does not
    // leave a new, empty block in dest.
    KS_ENV from = env_open_subenv(src, src_section, src_path, 1);
    if (from == nullptr)
        return KS::KSENV_FAILED;
    KS_ENV to = env_create_subenv(dest, dest_section, dest_path);
    if (to == nullptr) {
        env_close(from, 0);
        return KS::KSENV_FAILED;
    }
    // Leaves copied before a failure are not taken back. Both handles are closed whatever the
    // result.
    const int e = env_sink(to, from, mode);
    env_close(to, 0);
    env_close(from, 0);
    return e;
}

int env_copy_block(KS_ENV dest, KS_ENV src, const char* section, const char* path, int mode)
{
    return env_copy_block_to(dest, src, section, path, section, path, mode);
}
