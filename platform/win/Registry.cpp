#include "platform/win/Registry.h"

#include "platform/file/FileReplace.h"
#include "platform/file/RegularFile.h"
#include "platform/file/StoreLock.h"
#include "platform/file/FileTree.h"
#include "platform/file/TrustedPath.h"
#include "platform/win/ShellFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace platform::win {
namespace {

// One line of the store as it stands in the file, with its line end ("\n", "\r\n", or none at
// the end of the file). Only key headers and string values are understood; every other line
// (comments, blank lines, values of other kinds and their continuation lines, the removal of a
// key) is kept as it stands, in its place, when the store is written again.
struct StoreLine {
    enum class Kind { Other, Header, Removal, String }; // Removal: "[-path]" removes a key
    std::string text;
    Kind kind = Kind::Other;
    std::string key;  // the canonical path of the header, or of the key a string value stands in
    std::string name; // a string value's name ("" for the default value "@")
    std::string data; // a string value's text
};
using Store = std::vector<StoreLine>;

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

// The name and text of a string value line ("name"="data" or @="data"); false for any other line.
bool ParseStringValue(std::string_view line, StoreLine& out)
{
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else {
        std::optional<std::string> quoted = ReadQuoted(line, pos);
        if (!quoted)
            return false;
        name = std::move(*quoted);
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    std::optional<std::string> data = ReadQuoted(line, pos); // other kinds of data are kept as lines
    if (!data)
        return false;
    out.kind = StoreLine::Kind::String;
    out.name = std::move(name);
    out.data = std::move(*data);
    return true;
}

// Splits the text into lines with their line ends and tells what each line is.
Store ParseStore(std::string_view text)
{
    Store store;
    std::string current; // the canonical path of the key the lines stand in; "" outside a key
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        StoreLine line;
        line.text = text.substr(0, length);
        text.remove_prefix(length);
        std::string_view content = line.text;
        if (!content.empty() && content.back() == '\n')
            content.remove_suffix(1);
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        while (!content.empty() && (content.front() == ' ' || content.front() == '\t'))
            content.remove_prefix(1);
        if (!content.empty() && content[0] == '[') {
            const size_t close = content.rfind(']');
            const std::string_view path = content.substr(1, close == std::string_view::npos ? content.npos : close - 1);
            current.clear();
            line.kind = StoreLine::Kind::Removal;
            if (!path.empty() && path[0] != '-') {
                current = CanonicalKey(path);
                line.kind = StoreLine::Kind::Header;
                line.key = current;
            }
        } else if (!current.empty() && !content.empty() && (content[0] == '"' || content[0] == '@')) {
            if (ParseStringValue(content, line))
                line.key = current;
        }
        store.push_back(std::move(line));
    }
    return store;
}

// A store larger than this is no store of the suite's: it is refused instead of read, and a
// change that would make it larger is not written.
constexpr std::size_t kMaxStoreBytes = 16u << 20;
// A new store takes the permissions of any new file (0666 less the umask, as the ini and archive
// writers' do: negative); a replaced one keeps its permissions.
constexpr int kNewStoreMode = -1;

enum class Load { Read, Missing, Refused };

Load Parse(int readError, const std::string& text, Store& store)
{
    store.clear();
    if (readError != 0)
        return readError == ENOENT ? Load::Missing : Load::Refused;
    try {
        store = ParseStore(text);
        return Load::Read;
    } catch (const std::bad_alloc&) {
        store.clear();
        return Load::Refused;
    }
}

// The lines of the store in `file`: Missing (an empty store) when there is no such file,
// Refused when it cannot be read, is not a regular file, is far too large or does not fit in
// memory.
Load LoadStore(const std::string& file, Store& store)
{
    std::string text;
    const int error = platform::file::ReadRegularFile(file, text, kMaxStoreBytes);
    return Parse(error, text, store);
}

// The same of the store that a writer has locked.
Load LoadStore(const platform::file::CStoreLock& lock, Store& store)
{
    if (lock.Error() != 0)
        return Load::Refused;
    std::string text;
    const int error = lock.Read(text, kMaxStoreBytes);
    return Parse(error, text, store);
}

// Makes the folders of a new store, so that it can be created and locked in its folder.
void MakeFolders(const std::string& file)
{
    const std::string folder = platform::file::FolderOfPath(file);
    if (!folder.empty())
        platform::file::CreateFolderPath(folder);
}

// Whether the store's lines can hold the text: a line break would end a line and start another
// key or value, a zero byte ends a text for many readers.
bool FitsOnALine(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string LineEnd(const Store& store)
{
    for (const StoreLine& line : store) {
        if (!line.text.empty() && line.text.back() == '\n')
            return line.text.size() > 1 && line.text[line.text.size() - 2] == '\r' ? "\r\n" : "\n";
    }
    return "\n";
}

bool StartsSection(const StoreLine& line)
{
    return line.kind == StoreLine::Kind::Header || line.kind == StoreLine::Kind::Removal;
}

bool IsBlankOrComment(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos || text[first] == ';';
}

StoreLine StringLine(const std::string& key, std::string_view name, std::string_view value)
{
    StoreLine line;
    line.kind = StoreLine::Kind::String;
    line.key = key;
    line.name = name;
    line.data = value;
    line.text = (name.empty() ? std::string("@") : Quote(name)) + '=' + Quote(value);
    return line;
}

// Puts `line` behind store[index], with that line's line end; the line before it gets one when
// it stood at the end of the file without it.
void InsertBehind(Store& store, size_t index, StoreLine line)
{
    std::string& before = store[index].text;
    if (before.empty() || before.back() != '\n')
        before += LineEnd(store);
    else
        line.text += before.size() > 1 && before[before.size() - 2] == '\r' ? "\r\n" : "\n";
    store.insert(store.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(line));
}

// Sets the string value: each line of it gets the new text in its place; a new value goes behind
// the last value line of the key's first section, a new key to the end of the store.
void SetValue(Store& store, const std::string& path, std::string_view name, std::string_view value)
{
    const std::string key = CanonicalKey(path);
    bool replaced = false;
    for (StoreLine& line : store) {
        if (line.kind == StoreLine::Kind::String && line.key == key && EqualNoCase(line.name, name)) {
            const size_t end = line.text.find_last_not_of("\r\n");
            const std::string lineEnd = line.text.substr(end == std::string::npos ? 0 : end + 1);
            line = StringLine(key, line.name, value);
            line.text += lineEnd;
            replaced = true;
        }
    }
    if (replaced)
        return;
    for (size_t i = 0; i < store.size(); ++i) {
        if (store[i].kind != StoreLine::Kind::Header || store[i].key != key)
            continue;
        size_t last = i;
        for (size_t j = i + 1; j < store.size() && !StartsSection(store[j]); ++j) {
            if (!IsBlankOrComment(store[j].text))
                last = j;
        }
        InsertBehind(store, last, StringLine(key, name, value));
        return;
    }
    const std::string lineEnd = LineEnd(store);
    std::string text;
    if (store.empty())
        text = "Windows Registry Editor Version 5.00" + lineEnd;
    else if (store.back().text.empty() || store.back().text.back() != '\n')
        store.back().text += lineEnd;
    text += lineEnd + "[" + path + "]" + lineEnd;
    StoreLine header;
    header.text = std::move(text);
    header.kind = StoreLine::Kind::Header;
    header.key = key;
    store.push_back(std::move(header));
    store.push_back(StringLine(key, name, value));
    store.back().text += lineEnd;
}

// 0, or the errno of the failure (EFBIG for a store that could not be read again, or beyond the
// file size limit).
int SaveStore(const platform::file::CStoreLock& lock, const Store& store)
{
    std::string text;
    for (const StoreLine& line : store)
        text += line.text;
    if (text.size() > kMaxStoreBytes)
        return EFBIG; // the store could not be read again
    // A sibling that replaces the store in one step: a reader never sees half a file. A new
    // store takes 0666 less the umask; a replaced one keeps its permissions.
    // Through the lock, which writes only where the locked file still is.
    platform::file::FileReplaceOptions options;
    options.newFileMode = kNewStoreMode;
    if (lock.Error() != 0)
        return lock.Error();
    platform::file::CFileReplacement replacement(lock.Place(), options);
    if (const int error = replacement.Error())
        return error;
    return lock.Replace(replacement, text, nullptr);
}

// The user's store, in the configuration folder (one that the environment names only where this
// user may take it: never another user's settings).
std::string UserFile()
{
    return GetShellFolderPath(CSIDL_APPDATA).value_or("/nonexistent/.config") + "/ks-tessal/registry.reg";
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
    if (const char* file = std::getenv("KS_REGISTRY_FILE"); file != nullptr && file[0] != '\0') {
        // A store that another user could change is not read nor written: no store at all.
        if (platform::file::TrustedVariable("KS_REGISTRY_FILE"))
            return {file};
        return {};
    }
    return {UserFile(), "/etc/ks-tessal/registry.reg"};
}

namespace {

// The store that writes go to ("" when the environment names one that is refused).
std::string WrittenStore()
{
    const std::vector<std::string> files = RegistryFiles();
    return files.empty() ? std::string() : files.front();
}

} // namespace

std::optional<std::string> RegQueryString(RegistryRoot root, std::string_view subKey,
                                          std::string_view name)
{
    const std::string key = CanonicalKey(KeyPath(root, subKey));
    for (const std::string& file : RegistryFiles()) {
        Store store;
        if (LoadStore(file, store) != Load::Read)
            continue;
        std::optional<std::string> found; // a value set twice in a store: the later line holds
        for (const StoreLine& line : store) {
            if (line.kind == StoreLine::Kind::String && line.key == key && EqualNoCase(line.name, name))
                found = line.data;
        }
        if (found)
            return found;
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
    const std::string file = WrittenStore();
    if (file.empty()) {
        errno = EACCES; // the environment names a store that is refused
        return false;
    }
    int error = 0;
    try {
        MakeFolders(file);
        // Locked from the read to the write: another writer's value is never lost.
        const platform::file::CStoreLock lock(file, kNewStoreMode);
        Store store;
        // Never written over a store that could not be read.
        const bool refused = LoadStore(lock, store) == Load::Refused;
        error = refused ? lock.Error() : 0;
        if (refused && error == 0)
            return false;
        if (error == 0) {
            SetValue(store, KeyPath(root, subKey), name, value);
            error = SaveStore(lock, store);
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    // The cause in errno, set once the lock is given up (which may change errno on its way).
    if (error != 0)
        errno = error;
    return error == 0;
}

bool RegDeleteValue(RegistryRoot root, std::string_view subKey, std::string_view name)
{
    const std::string file = WrittenStore();
    if (file.empty())
        return false;
    try {
        const platform::file::CStoreLock lock(file, kNewStoreMode);
        Store store;
        if (LoadStore(lock, store) != Load::Read)
            return false;
        const std::string key = CanonicalKey(KeyPath(root, subKey));
        const size_t removed = std::erase_if(store, [&](const StoreLine& line) {
            return line.kind == StoreLine::Kind::String && line.key == key && EqualNoCase(line.name, name);
        });
        return removed > 0 && SaveStore(lock, store) == 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace platform::win
