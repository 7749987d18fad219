// Fuzz target: env text.
// Input: the text (up to a NUL byte), read in mode 2.
// Properties: when it reads (0), writing it wrapped and unwrapped and reading that again gives
// the same sections, kinds, names, values and order (unwrapped text cannot carry an element name
// that begins with ';': such a line would read as a comment, so the writer refuses it); reading
// the bytes as a file gives what reading them as a text gives, and a file holding a NUL byte is
// a syntax error.
#include "fuzz/FuzzSupport.h"
#include "ksclb/KSEnv.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <memory>
#include <string>

namespace {

using KS::CKSEnv;
using KS::CKSEnvElement;
using ksfuzz::Check;

struct EnvDeleter {
    void operator()(CKSEnv* env) const { CKSEnv::DestroyEnv(env, false); }
};
using EnvPtr = std::unique_ptr<CKSEnv, EnvDeleter>;

// Every node as "<level><kind><length>:<name>[<length>:<value>]".
void Dump(const CKSEnvElement* node, int level, std::string& out, bool& semicolonName)
{
    for (; node != nullptr; node = node->GetSuccElem()) {
        const std::string name = node->GetName() != nullptr ? node->GetName() : "<none>";
        semicolonName = semicolonName || (node->ToEnvSection() == nullptr && name.starts_with(';'));
        out += std::to_string(level) + (node->ToEnvDataElement() != nullptr ? "D" : "B") +
               std::to_string(name.size()) + ":" + name;
        if (const auto* data = node->ToEnvDataElement()) {
            const std::string value = data->GetString() != nullptr ? data->GetString() : "<none>";
            out += std::to_string(value.size()) + ":" + value + "\n";
        } else {
            out += "\n";
            Dump(node->ToEnvBlock()->GetFirstElement(), level + 1, out, semicolonName);
        }
    }
}

std::string Dump(const CKSEnv& env, bool* semicolonName = nullptr)
{
    std::string out;
    bool semicolon = false;
    Dump(env.GetFirstSection(), 0, out, semicolon);
    if (semicolonName != nullptr)
        *semicolonName = semicolon;
    return out;
}

std::string Reread(const CKSEnv& env, bool wrap)
{
    char* text = env.WriteString(wrap);
    Check(text != nullptr, "WriteString gave no text");
    EnvPtr again(CKSEnv::CreateEnv(0, nullptr));
    const int e = again->ReadString(text, CKSEnv::ENV_READ_AUTO);
    const std::string written = text;
    CKSEnv::FreeString(text);
    Check(e == 0, "written text does not read", written);
    return Dump(*again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(ksfuzz::AsText(data, size));
    const std::string text = bytes.c_str(); // up to a NUL byte
    EnvPtr env(CKSEnv::CreateEnv(0, nullptr));
    const int result = env->ReadString(text.c_str(), CKSEnv::ENV_READ_AUTO);
    Check(result == 0 || result == -5 || result == -10, "unexpected read result");
    bool semicolonName = false;
    const std::string tree = Dump(*env, &semicolonName);
    if (result == 0) {
        Check(Reread(*env, true) == tree, "wrapped round trip changed the tree", text);
        if (!semicolonName) {
            Check(Reread(*env, false) == tree, "unwrapped round trip changed the tree", text);
        } else {
            char* unwrapped = env->WriteString(false);
            const bool refused = unwrapped == nullptr;
            CKSEnv::FreeString(unwrapped);
            Check(refused, "unwrapped text written with a name that reads as a comment", text);
        }
    }

    // The file lives in memory: a file on disk per input would be most of the run's time.
    static const int fd = memfd_create("input.env", 0);
    Check(fd >= 0 && ftruncate(fd, 0) == 0 &&
              pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
          "cannot write the input file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    EnvPtr fromFile(CKSEnv::CreateEnv(0, nullptr));
    const int fileResult = fromFile->ReadFile(path.c_str(), CKSEnv::ENV_READ_AUTO);
    if (bytes.size() != text.size()) {
        Check(fileResult == -5, "a file with a NUL byte read without a syntax error");
    } else {
        Check(fileResult == result, "file and text read differently", text);
        Check(Dump(*fromFile) == tree, "file and text gave different trees", text);
    }
    return 0;
}
