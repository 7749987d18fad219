// env functions: handles, insertion, deletion, checks, traversal, delimiter, default chain,
// data version and iteration.
#include "ksclb/Env.h"
#include "ksclb/EnvInternal.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using KS::CKSEnv;
using KS::CKSEnvBlock;
using KS::CKSEnvDataElement;
using KS::CKSEnvElement;
using KS::CKSEnvSection;

namespace {

// The version is stored as ordinary data of the environment, four longs under this section and
// path. env_set_data_version and env_get_data_version must agree on both names, and changing
// either would leave versions already stored unreadable.
constexpr const char* kVersionSection = "_Ks_Data_Version_Info_";
constexpr const char* kVersionPath = "Version";

using Guard = std::lock_guard<std::recursive_mutex>;

// The iteration table: per environment the node reported last. An entry goes when its
// environment or its node is destroyed.
std::map<KS_ENV, const CKSEnvElement*>& Iterations()
{
    // Allocated once and never freed, so the table is still there when an environment or a node is
    // destroyed during program exit, after static destructors have begun to run, and its callback
    // looks in here.
    static auto* table = new std::map<KS_ENV, const CKSEnvElement*>;
    return *table;
}

// Called when a watched node is destroyed. The watcher is the environment, which is the key of the
// table, and the entry goes only if it still points at this node. An env_get_next after that finds
// no entry and returns -10.
void NodeGone(void* watcher, const void* object)
{
    Guard guard(ksclb::EnvLock());
    auto it = Iterations().find(static_cast<KS_ENV>(watcher));
    if (it != Iterations().end() && it->second == object)
        Iterations().erase(it);
}

void EnvGone(void* watcher, const void*)
{
    Guard guard(ksclb::EnvLock());
    const KS_ENV env = static_cast<KS_ENV>(watcher);
    auto it = Iterations().find(env);
    if (it == Iterations().end())
        return;
    // The node can outlive the environment. Without this, its later destruction would call
    // NodeGone for an environment that no longer exists.
    KS::envdetail::Unwatch(it->second, env);
    Iterations().erase(it);
}

// Ends the iteration of an environment and takes back both watches that SetIteration registered.
// It takes no lock itself, so the caller must hold the env lock.
void ForgetIteration(KS_ENV env)
{
    auto it = Iterations().find(env);
    if (it == Iterations().end())
        return;
    KS::envdetail::Unwatch(it->second, env);
    KS::envdetail::Unwatch(env, env);
    Iterations().erase(it);
}

// The entry is made also for no node: the next step then ends the iteration (-4) instead of
// finding none (-10).
void SetIteration(KS_ENV env, const CKSEnvElement* node)
{
    // This must come before the entry is overwritten, because the previous node, whose watch has
    // to be removed, is known only from the table. It also means that a new iteration replaces a
    // running one on the same environment.
    ForgetIteration(env);
    Iterations()[env] = node;
    if (node != nullptr)
        KS::envdetail::Watch(node, env, NodeGone);
    KS::envdetail::Watch(env, env, EnvGone);
}

// Name and, for a data element, value of an iterated node into the caller's buffers.
int Report(KS_ENV env, const CKSEnvElement* node, long* id, long nameSize, char* name, long valueSize,
           char* value)
{
    // Both buffers are required even when the node turns out to be a block, which has no value to
    // copy.
    if (name == nullptr || value == nullptr)
        return KS::KSENV_FAILED;
    // Set before the size checks, so the caller has the id even when the result is -7.
    if (id != nullptr)
        *id = node->GetEnv() != nullptr ? node->GetEnv()->GetID() : 0;
    const char* nodeName = node->GetName() != nullptr ? node->GetName() : "";
    // Equality counts as too small because of the terminating zero: with nameSize 4, "abc" fits
    // and "abcd" gives -7.
    if (static_cast<long>(std::strlen(nodeName)) >= nameSize)
        return KS::KSENV_SMALL_BUFFER;
    std::strcpy(name, nodeName);
    (void)env;
    if (const CKSEnvDataElement* data = node->ToEnvDataElement()) {
        const char* text = data->GetString() != nullptr ? data->GetString() : "";
        // On this -7 the name has already been copied; only the value is missing.
        if (static_cast<long>(std::strlen(text)) >= valueSize)
            return KS::KSENV_SMALL_BUFFER;
        std::strcpy(value, text);
        // The result tells the kind of node, so a negative code is the normal outcome here: -1 for
        // a data element, whose value is now in the buffer, and -2 for a block. Callers must not
        // treat every negative result as an error.
        return KS::KSENV_NOT_DATA;
    }
    return node->ToEnvBlock() != nullptr ? KS::KSENV_BLOCK : KS::KSENV_FAILED;
}

} // namespace

namespace ksclb::env {

long HolderId(KS_ENV handle, const CKSEnvElement* node)
{
    const CKSEnv* holder = node != nullptr ? node->GetEnv() : nullptr;
    // The fallback reads the handle without a check, so callers must pass one that is not null.
    return holder != nullptr ? holder->GetID() : handle->GetID();
}

int CopyInto(const char* text, long size, char* buf, int ok)
{
    if (text == nullptr)
        text = "";
    // One place is kept for the terminating zero: size 4 takes at most three characters. With size
    // 0 or less the buffer is not touched at all, so it may then be null.
    if (size > 0 && static_cast<long>(std::strlen(text)) < size) {
        std::strcpy(buf, text);
        return ok;
    }
    if (size > 0)
        buf[0] = '\0';
    return KS::KSENV_SMALL_BUFFER;
}

} // namespace ksclb::env

KS_ENV env_open(long id, KS_ENV parent)
{
    Guard guard(ksclb::EnvLock());
    return CKSEnv::CreateEnv(id, parent);
}

KS_ENV env_open_subenv(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->OpenSubenv(section, path, exact != 0) : nullptr;
}

int env_close(KS_ENV env, int chain)
{
    Guard guard(ksclb::EnvLock());
    return CKSEnv::DestroyEnv(env, chain != 0);
}

int env_insert_before(KS_ENV env, const char* section, const char* path, const char* name)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    // With a path, or in a sub-environment, the new node is a data element next to an existing
    // element. Otherwise it is a new section placed before an existing one.
    if (path != nullptr || env->IsSubEnv()) {
        CKSEnvElement* node = env->GetElement(section, path, true, true);
        if (node == nullptr)
            return KS::KSENV_NOT_FOUND;
        // A node without a parent has no block that could take a sibling, hence -10 although the
        // node was found.
        CKSEnvBlock* parent = node->GetParent();
        if (parent == nullptr)
            return KS::KSENV_FAILED;
        // The element starts without a value. The cast names the const char* constructor, which a
        // bare nullptr would leave open.
        auto* created = new (std::nothrow) CKSEnvDataElement(name, static_cast<const char*>(nullptr));
        // The block owns the element only after a successful insertion; until then it must be
        // deleted here. Deleting null after a failed allocation does nothing.
        if (created == nullptr || !parent->InsertElementBefore(created, node)) {
            delete created;
            return KS::KSENV_FAILED;
        }
        return KS::KSENV_OK;
    }
    CKSEnvSection* before = env->GetSection(section);
    if (before == nullptr)
        return KS::KSENV_NOT_FOUND;
    auto* created = new (std::nothrow) CKSEnvSection(name);
    // A section that ended up without a name is refused before it reaches the environment.
    if (created == nullptr || created->GetName() == nullptr || !env->InsertSectionBefore(created, before)) {
        delete created;
        return KS::KSENV_FAILED;
    }
    return KS::KSENV_OK;
}

int env_delete(KS_ENV env, const char* section, const char* path)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->Delete(section, path) : KS::KSENV_FAILED;
}

int env_rename(KS_ENV env, const char* section, const char* path, const char* new_name)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->Rename(section, path, new_name) : KS::KSENV_FAILED;
}

long env_count_path(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->CountPath(section, path, exact != 0) : static_cast<long>(KS::KSENV_FAILED);
}

long env_count_elements(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->CountElements(section, path, exact != 0) : static_cast<long>(KS::KSENV_FAILED);
}

int env_check(KS_ENV env, const char* section, const char* path, int exact)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    // Without a section the question is about the whole environment: a path is not looked at, and
    // one section is enough for -2.
    if (!env->IsSubEnv() && section == nullptr)
        return env->GetFirstSection() == nullptr ? KS::KSENV_NOT_FOUND : KS::KSENV_BLOCK;
    if (path != nullptr) {
        const CKSEnvElement* node = env->GetElement(section, path, exact != 0, false);
        if (node == nullptr)
            return KS::KSENV_NOT_FOUND;
        return node->ToEnvDataElement() != nullptr ? KS::KSENV_NOT_DATA : KS::KSENV_BLOCK;
    }
    if (env->IsSubEnv()) {
        const CKSEnvElement* root = env->GetSubEnvRootElement();
        if (root == nullptr)
            return KS::KSENV_NOT_FOUND;
        if (root->ToEnvDataElement() != nullptr)
            return KS::KSENV_NOT_DATA;
        // An empty root block counts as not found, whereas a block reached by a path, or a
        // section, gives -2 even with no children.
        return root->ToEnvBlock()->GetFirstElement() != nullptr ? KS::KSENV_BLOCK : KS::KSENV_NOT_FOUND;
    }
    return env->GetSection(section) != nullptr ? KS::KSENV_BLOCK : KS::KSENV_NOT_FOUND;
}

int env_traverse(KS_ENV env, const char* section, const char* path, int exact, KS_ENV_TRAVERSE_FN callback,
                 void* user)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    // An environment without sections is a successful traversal with no callbacks; a missing
    // starting point in any other case gives -4.
    if (!env->IsSubEnv() && env->GetFirstSection() == nullptr)
        return KS::KSENV_OK;
    const CKSEnvElement* first = env->GetPosElement(section, path, 1, exact != 0, true);
    if (first == nullptr)
        return KS::KSENV_NOT_FOUND;
    // Names and indexes first: callbacks may add or delete nodes.
    struct Visit {
        std::string section;
        bool hasSection;
        std::string path;
        bool hasPath;
    };
    std::vector<Visit> visits;
    size_t siblings = 0;
    for (const CKSEnvElement* node = first; node != nullptr; node = node->GetSuccElem())
        ++siblings;
    visits.reserve(siblings);
    // Without a section in a main environment the siblings are the sections themselves, so the
    // callback gets a section name and a null path.
    const bool byPath = section != nullptr || env->IsSubEnv();
    const char delimiter = env->GetDelimiter();
    // The keys point into the names of the nodes instead of copying them. That holds because no
    // callback runs, and so no node is changed, until this loop is done.
    std::unordered_map<std::string_view, long> seen;
    for (const CKSEnvElement* node = first; node != nullptr; node = node->GetSuccElem()) {
        const char* name = node->GetName() != nullptr ? node->GetName() : "";
        if (!byPath) {
            visits.push_back({name, node->GetName() != nullptr, {}, false});
            continue;
        }
        // The index among the earlier siblings of the same name, counted as the chain is walked.
        const long index = node->GetName() != nullptr ? ++seen[node->GetName()] : 1;
        // The index keeps siblings of the same name apart. With path "A", delimiter '@' and
        // children x, y, x the texts are "A@x@1", "A@y@1" and "A@x@2"; without a path they begin
        // with the name, as in "x@1".
        const std::string text = path != nullptr
                                     ? ksclb::Format("%s%c%s%c%ld", path, delimiter, name, delimiter, index)
                                     : ksclb::Format("%s%c%ld", name, delimiter, index);
        visits.push_back({section != nullptr ? section : "", section != nullptr, text.substr(0, 10239), true});
    }
    for (const Visit& v : visits) {
        const char* s = v.hasSection ? v.section.c_str() : nullptr;
        const char* p = v.hasPath ? v.path.c_str() : nullptr;
        // Each node is looked up again from its texts, since an earlier callback may have changed
        // the tree and a saved pointer could be dangling.
        KS_ENV sub = env_open_subenv(env, s, p, exact);
        // The callback's result is ignored, so it cannot stop the traversal. Its handle is closed
        // right afterwards and must not be kept.
        callback(sub, s, p, user);
        env_close(sub, 0);
    }
    return KS::KSENV_OK;
}

char env_set_delimiter(KS_ENV env, char delimiter)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->SetDelimiter(delimiter) : '@';
}

char env_get_delimiter(KS_ENV env)
{
    return env != nullptr ? env->GetDelimiter() : '@';
}

const char* env_get_str_delimiter(KS_ENV env)
{
    return env != nullptr ? env->GetStrDelimiter() : "@";
}

void env_attach_as_last_default(KS_ENV env, KS_ENV default_env)
{
    Guard guard(ksclb::EnvLock());
    if (env != nullptr)
        env->AttachAsLastDefault(default_env);
}

KS_ENV env_detach_default_chain(KS_ENV env)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->DetachDefaultChain() : nullptr;
}

long env_get_file_mtime(KS_ENV env)
{
    Guard guard(ksclb::EnvLock());
    return env != nullptr ? env->GetFileMTime() : static_cast<long>(KS::KSENV_FAILED);
}

int env_set_data_version(KS_ENV env, long major, long minor, long build, long revision)
{
    // The order must match the outputs array in env_get_data_version.
    const long values[] = {major, minor, build, revision};
    return env_put_longs(env, kVersionSection, kVersionPath, 4, values);
}

void env_get_data_version(KS_ENV env, long* major, long* minor, long* build, long* revision)
{
    long values[4] = {0, 0, 0, 0};
    long count = 4;
    // Success is the id of the holding environment, 0 or more, so only a negative result means
    // that there is no version; all four outputs then become 0.
    if (env_get_longs(env, kVersionSection, kVersionPath, 1, &count, values) < 0)
        count = 0;
    long* outputs[] = {major, minor, build, revision};
    for (long i = 0; i < 4; ++i) {
        // Null outputs are skipped. Parts beyond the count read are 0: with two stored values,
        // major and minor are filled and build and revision are 0.
        if (outputs[i] != nullptr)
            *outputs[i] = i < count ? values[i] : 0;
    }
}

int env_get_first_core(KS_ENV env, const char* section, const char* path, int exact, long* id,
                       long name_size, char* name, long value_size, char* value)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    const CKSEnvElement* node = env->GetPosElement(section, path, 1, exact != 0, true);
    // The position is stored before the buffers are checked, so after a -7 env_get_next continues
    // with the second node.
    SetIteration(env, node);
    if (node == nullptr)
        return KS::KSENV_NOT_FOUND;
    return Report(env, node, id, name_size, name, value_size, value);
}

int env_get_first(KS_ENV env, const char* section, const char* path, int exact, long* id, long name_size,
                  char* name, long value_size, char* value, void*)
{
    return env_get_first_core(env, section, path, exact, id, name_size, name, value_size, value);
}

int env_get_next_core(KS_ENV env, long name_size, char* name, long value_size, char* value)
{
    Guard guard(ksclb::EnvLock());
    if (env == nullptr)
        return KS::KSENV_FAILED;
    auto it = Iterations().find(env);
    if (it == Iterations().end())
        return KS::KSENV_FAILED;
    const CKSEnvElement* next = it->second != nullptr ? it->second->GetSuccElem() : nullptr;
    if (next == nullptr) {
        // The end removes the entry: the first call past the last node returns -4, and a further
        // one -10.
        ForgetIteration(env);
        return KS::KSENV_NOT_FOUND;
    }
    // The step is taken before reporting, so a node that gives -7 is not offered again by the next
    // call.
    SetIteration(env, next);
    return Report(env, next, nullptr, name_size, name, value_size, value);
}

int env_get_next(KS_ENV env, long name_size, char* name, long value_size, char* value, void*)
{
    return env_get_next_core(env, name_size, name, value_size, value);
}
