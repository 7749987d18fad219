#include "platform/win/Registry.h"

#include "platform/win/FileReplace.h"
#include "platform/win/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::win {
namespace {

namespace fs = std::filesystem;

struct Value {
    std::string name;
    std::string data;
};

struct Key {
    std::string path; // "HKEY_CLASSES_ROOT\Software\..." as written
    std::vector<Value> values;
};

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

std::string_view TrimSeparators(std::string_view text)
{
    while (!text.empty() && (text.front() == '\\' || text.front() == '/'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.remove_suffix(1);
    return text;
}

// "HKCR\Software\x" and "HKEY_CLASSES_ROOT\Software\x\" name the same key.
std::string CanonicalKey(std::string_view path)
{
    path = TrimSeparators(path);
    const size_t cut = path.find('\\');
    std::string_view root = path.substr(0, cut);
    std::string_view rest = cut == std::string_view::npos ? std::string_view() : path.substr(cut);
    std::string result;
    if (EqualNoCase(root, "HKCR"))
        result = "HKEY_CLASSES_ROOT";
    else if (EqualNoCase(root, "HKCU"))
        result = "HKEY_CURRENT_USER";
    else if (EqualNoCase(root, "HKLM"))
        result = "HKEY_LOCAL_MACHINE";
    else
        result = root;
    for (char c : rest)
        result += c == '/' ? '\\' : c;
    for (char& c : result)
        c = AsciiLower(c);
    return result;
}

std::string KeyPath(RegistryRoot root, std::string_view subKey)
{
    std::string path = RegistryRootName(root);
    subKey = TrimSeparators(subKey);
    if (!subKey.empty()) {
        path += '\\';
        path += subKey;
    }
    return path;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends behind the closing quote.
std::optional<std::string> ReadQuoted(std::string_view text, size_t& pos)
{
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < text.size())
            c = text[++pos];
        out += c;
    }
    return std::nullopt;
}

std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

void ParseValueLine(std::string_view line, Key& key)
{
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else {
        std::optional<std::string> quoted = ReadQuoted(line, pos);
        if (!quoted)
            return;
        name = std::move(*quoted);
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    std::optional<std::string> data = ReadQuoted(line, pos); // other kinds of data are skipped
    if (!data)
        return;
    for (Value& v : key.values) {
        if (EqualNoCase(v.name, name)) {
            v.data = std::move(*data);
            return;
        }
    }
    key.values.push_back({std::move(name), std::move(*data)});
}

std::vector<Key> ParseStore(std::istream& in)
{
    std::vector<Key> keys;
    std::string line;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string_view text = line;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            const size_t close = text.rfind(']');
            std::string_view path = text.substr(1, close == std::string_view::npos ? text.npos : close - 1);
            current = nullptr;
            if (path.empty() || path[0] == '-')
                continue;
            for (Key& k : keys) {
                if (CanonicalKey(k.path) == CanonicalKey(path))
                    current = &k;
            }
            if (current == nullptr) {
                keys.push_back({std::string(TrimSeparators(path)), {}});
                current = &keys.back();
            }
            continue;
        }
        if (current != nullptr && (text[0] == '"' || text[0] == '@'))
            ParseValueLine(text, *current);
    }
    return keys;
}

// A store larger than this is no store of the suite's: it is refused instead of read.
constexpr std::size_t kMaxStoreBytes = 16u << 20;

enum class Load { Read, Missing, Refused };

// The keys of the store in `file`: Missing (an empty store) when there is no such file, Refused
// when it cannot be read, is not a regular file, is far too large or does not fit in memory.
Load LoadStore(const std::string& file, std::vector<Key>& keys)
{
    keys.clear();
    try {
        std::string text;
        if (const int error = ReadRegularFile(file, text, kMaxStoreBytes))
            return error == ENOENT ? Load::Missing : Load::Refused;
        std::istringstream in(std::move(text));
        keys = ParseStore(in);
        return Load::Read;
    } catch (const std::bad_alloc&) {
        keys.clear();
        return Load::Refused;
    }
}

// Whether the store's lines can hold the text: a line break would end a line and start another
// key or value, a zero byte ends a text for many readers.
bool FitsOnALine(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool SaveStore(const std::string& file, const std::vector<Key>& keys)
{
    std::ostringstream out;
    out << "Windows Registry Editor Version 5.00\n";
    for (const Key& key : keys) {
        out << "\n[" << key.path << "]\n";
        for (const Value& v : key.values)
            out << (v.name.empty() ? std::string("@") : Quote(v.name)) << '=' << Quote(v.data) << '\n';
    }
    std::error_code ec;
    const fs::path target(file);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    // A sibling that replaces the store in one step: a reader never sees half a file. A new
    // store may be read by everyone; a replaced one keeps its permissions.
    platform::win::FileReplaceOptions options;
    options.newFileMode = 0644;
    return ReplaceFileAtomically(file, out.str(), options) == 0;
}

Key* FindKey(std::vector<Key>& keys, const std::string& path)
{
    const std::string canonical = CanonicalKey(path);
    for (Key& k : keys) {
        if (CanonicalKey(k.path) == canonical)
            return &k;
    }
    return nullptr;
}

std::string UserFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/ks-tessal/registry.reg";
}

} // namespace

const char* RegistryRootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    }
    return "HKEY_CLASSES_ROOT";
}

std::vector<std::string> RegistryFiles()
{
    const char* file = std::getenv("KS_REGISTRY_FILE");
    if (file != nullptr && file[0] != '\0')
        return {file};
    return {UserFile(), "/etc/ks-tessal/registry.reg"};
}

std::optional<std::string> RegQueryString(RegistryRoot root, std::string_view subKey,
                                          std::string_view name)
{
    const std::string path = KeyPath(root, subKey);
    for (const std::string& file : RegistryFiles()) {
        std::vector<Key> keys;
        if (LoadStore(file, keys) != Load::Read)
            continue;
        Key* key = FindKey(keys, path);
        if (key == nullptr)
            continue;
        for (const Value& v : key->values) {
            if (EqualNoCase(v.name, name))
                return v.data;
        }
    }
    return std::nullopt;
}

bool RegSetString(RegistryRoot root, std::string_view subKey, std::string_view name,
                  std::string_view value)
{
    // A key, name or value that would not stay on its line is refused: it could add keys and
    // values of its own choosing to the store.
    if (!FitsOnALine(subKey) || !FitsOnALine(name) || !FitsOnALine(value))
        return false;
    const std::string file = RegistryFiles().front();
    std::vector<Key> keys;
    if (LoadStore(file, keys) == Load::Refused)
        return false; // never written over a store that could not be read
    const std::string path = KeyPath(root, subKey);
    Key* key = FindKey(keys, path);
    if (key == nullptr) {
        keys.push_back({path, {}});
        key = &keys.back();
    }
    bool replaced = false;
    for (Value& v : key->values) {
        if (EqualNoCase(v.name, name)) {
            v.data = value;
            replaced = true;
        }
    }
    if (!replaced)
        key->values.push_back({std::string(name), std::string(value)});
    return SaveStore(file, keys);
}

bool RegDeleteValue(RegistryRoot root, std::string_view subKey, std::string_view name)
{
    const std::string file = RegistryFiles().front();
    std::vector<Key> keys;
    if (LoadStore(file, keys) != Load::Read)
        return false;
    Key* key = FindKey(keys, KeyPath(root, subKey));
    if (key == nullptr)
        return false;
    const auto before = key->values.size();
    std::erase_if(key->values, [&](const Value& v) { return EqualNoCase(v.name, name); });
    if (key->values.size() == before)
        return false;
    return SaveStore(file, keys);
}

} // namespace platform::win
