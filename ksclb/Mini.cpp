// The mini_ family: ini files read once into memory and written back as a whole.
#include "ksclb/Mini.h"

#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/IniList.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"
#include "platform/file/FileIdentity.h"
#include "platform/file/FileReplace.h"
#include "platform/file/PathWalk.h"
#include "platform/file/RegularFile.h"
#include "platform/file/StoreLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <array>
#include <cstddef>
#include <list>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSource = "Mini";
constexpr int kReadOnly = 4;

constexpr std::size_t kChunk = 64 * 1024;
using Chunk = std::unique_ptr<std::byte[]>;

// The chunks of closed handles, kept for the next handle up to a bound: a program that opens
// and closes cached files again and again does not have the heap give their pages back to the
// system and fault them in anew each time.
class CChunkShelf {
public:
    static constexpr std::size_t kKept = 128; // 8 MiB

    Chunk Take()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_kept.empty()) {
                Chunk chunk = std::move(m_kept.back());
                m_kept.pop_back();
                return chunk;
            }
        }
        return std::make_unique_for_overwrite<std::byte[]>(kChunk);
    }

    void Give(std::vector<Chunk>& chunks) noexcept
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        while (!chunks.empty() && m_kept.size() < kKept) {
            m_kept.push_back(std::move(chunks.back())); // cannot throw: reserved
            chunks.pop_back();
        }
    }

    // Never destroyed: a handle may still be closed while the program ends.
    static CChunkShelf& Instance()
    {
        alignas(CChunkShelf) static std::byte storage[sizeof(CChunkShelf)];
        static CChunkShelf* const shelf = ::new (storage) CChunkShelf;
        return *shelf;
    }

private:
    CChunkShelf() { m_kept.reserve(kKept); }

    std::mutex m_mutex;
    std::vector<Chunk> m_kept;
};

// The memory of one handle's sections, entries and index: the small blocks that they take are
// cut from large chunks and reused once given back, larger ones come from the heap, and all of
// it goes when the handle closes. A file of many small entries is loaded and closed without a
// heap allocation and release per text, and a handle whose entries change again and again does
// not grow.
class CEntryPool final : public std::pmr::memory_resource {
public:
    CEntryPool() = default;
    CEntryPool(const CEntryPool&) = delete;
    CEntryPool& operator=(const CEntryPool&) = delete;
    ~CEntryPool() override { CChunkShelf::Instance().Give(m_chunks); }

private:
    static constexpr std::size_t kStep = alignof(std::max_align_t);
    static constexpr std::size_t kClasses = 16; // blocks of up to 16 steps

    struct FreeBlock {
        FreeBlock* next;
    };

    static bool Pooled(std::size_t bytes, std::size_t alignment)
    {
        return bytes <= kClasses * kStep && alignment <= kStep;
    }
    static std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kStep; }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (!Pooled(bytes, alignment))
            return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        const std::size_t index = ClassOf(bytes);
        if (FreeBlock* block = m_free[index]) {
            m_free[index] = block->next;
            return block;
        }
        const std::size_t size = (index + 1) * kStep;
        if (m_left < size) {
            m_chunks.reserve(m_chunks.size() + 1);
            m_chunks.push_back(CChunkShelf::Instance().Take());
            m_next = m_chunks.back().get();
            m_left = kChunk;
        }
        void* block = m_next;
        m_next += size;
        m_left -= size;
        return block;
    }

    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override
    {
        if (!Pooled(bytes, alignment)) {
            std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
            return;
        }
        const std::size_t index = ClassOf(bytes);
        m_free[index] = ::new (block) FreeBlock{m_free[index]};
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::array<FreeBlock*, kClasses> m_free{};
    std::vector<Chunk> m_chunks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
};

using Allocator = std::pmr::polymorphic_allocator<char>;

struct MiniEntry {
    using allocator_type = Allocator;
    std::pmr::string key;
    std::pmr::string value;

    MiniEntry(std::string_view key_, std::string_view value_, const allocator_type& allocator)
        : key(key_, allocator), value(value_, allocator)
    {
    }
    MiniEntry(const MiniEntry& other, const allocator_type& allocator)
        : key(other.key, allocator), value(other.value, allocator)
    {
    }
};

struct MiniSection {
    using allocator_type = Allocator;
    std::pmr::string name;
    std::pmr::list<MiniEntry> entries; // a list: the value texts handed out stay where they are
    // The first entry of each key, built when first needed and dropped when keys change.
    std::pmr::unordered_map<std::string_view, MiniEntry*> index;
    bool indexed = false;

    explicit MiniSection(const allocator_type& allocator) : name(allocator), entries(allocator), index(allocator) {}
    // A section moved into a handle's list: the index is built again when first needed, since
    // the entries may have been copied into the list's pool.
    MiniSection(MiniSection&& other, const allocator_type& allocator)
        : name(std::move(other.name), allocator), entries(std::move(other.entries), allocator), index(allocator)
    {
    }

    MiniEntry* Find(std::string_view key)
    {
        if (!indexed) {
            index.clear();
            index.reserve(entries.size());
            for (MiniEntry& entry : entries)
                index.emplace(entry.key, &entry);
            indexed = true;
        }
        const auto it = index.find(key);
        return it != index.end() ? it->second : nullptr;
    }
    void Append(std::string_view key, std::string_view value)
    {
        entries.emplace_back(key, value);
        if (indexed)
            index.emplace(entries.back().key, &entries.back());
    }
    void KeysChanged() { indexed = false; }
};

// The file as a handle last looked into it: its version and the hashes of its section names (a
// name whose hash is there may be in the file). A section that the unchanged file does not hold
// is not looked for in it again.
struct FileView {
    bool known = false;
    struct stat version {};
    std::unordered_set<size_t> names;

    bool MayHold(std::string_view name) const { return names.count(std::hash<std::string_view>{}(name)) != 0; }
    void Note(std::string_view name) { names.insert(std::hash<std::string_view>{}(name)); }
};

bool SameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

struct MiniHandle {
    std::string folder;
    std::string name;
    int flags = 0;
    // Before everything that it holds, so that it goes last.
    CEntryPool pool;
    std::pmr::list<MiniSection> sections{&pool};
    // The first section of each name, built when first needed and dropped when sections change.
    std::pmr::unordered_map<std::string_view, MiniSection*> sectionIndex{&pool};
    bool sectionsIndexed = false;
    // The size of the file the cache makes, at most a few bytes over: kept as the cache changes,
    // so that a write that would make a file too large for the loader is refused by itself.
    size_t bytes = 0;
    FileView file;
    // The file that the cache came from, the only one it is written back into (for a handle that
    // found no file: only where there is still none), and whether a read of the file failed
    // since (the cache may then lack what the file holds, and is not written back).
    platform::file::FileIdentity readFrom;
    bool readFailed = false;
    // The folder that holds the file and the file's name there, held from the first look on: a
    // look whether the file changed is then one call in that folder, not a walk of the whole
    // path for every section that is looked up.
    platform::file::FileDescriptor heldFolder;
    std::string heldName;

    std::string Path() const
    {
        char path[260];
        return fio_makepath(path, nullptr, folder.c_str(), name.c_str()) != nullptr ? path : "";
    }
    bool ReadOnly() const { return (flags & kReadOnly) != 0; }
};

namespace {

enum class Look { Found, Missing, Unknown };

// The file's version before it is read, so that a change while it is read shows as a new
// version the next time: Missing when there is no file, Unknown when it cannot be told.
Look VersionOf(MiniHandle& h, struct stat& version)
{
    if (h.heldFolder.Get() < 0) {
        platform::file::HeldName held;
        platform::file::WalkOptions options;
        options.links = platform::file::LinkRule::Any;
        if (platform::file::WalkToName(h.Path(), held, options) != 0)
            return Look::Unknown;
        h.heldFolder = std::move(held.folder);
        h.heldName = std::move(held.name);
    }
    // A link at the end is followed by the kernel, as the readers do.
    if (::fstatat(h.heldFolder.Get(), h.heldName.c_str(), &version, 0) == 0)
        return S_ISREG(version.st_mode) ? Look::Found : Look::Unknown;
    return errno == ENOENT ? Look::Missing : Look::Unknown;
}

// What an entry and a section (with its entries) add to the file: "\n" key "=" value, and
// "\n\n[" name "]".
size_t EntryBytes(const MiniEntry& entry)
{
    return entry.key.size() + entry.value.size() + 2;
}

size_t SectionBytes(const MiniSection& section)
{
    size_t bytes = section.name.size() + 4;
    for (const MiniEntry& entry : section.entries)
        bytes += EntryBytes(entry);
    return bytes;
}

[[noreturn]] void OutOfMemory()
{
    ks_exit("Insufficient of memory.", nullptr, nullptr, kSource, __LINE__);
}

// The section name as most operations take it: NULL as the unnamed section, without blanks at
// both ends, as the loader reads a header. The name is taken whole: a cut name could be another
// section's.
std::string_view Trimmed(const char* section)
{
    return ksclb::IniSectionAsRead(section != nullptr ? section : "");
}

// A key as the loader would read it back from the file.
std::string_view KeyAsRead(const char* key)
{
    return ksclb::IniKeyAsRead(key != nullptr ? key : "");
}

MiniSection* FindSection(MiniHandle* h, std::string_view name)
{
    if (!h->sectionsIndexed) {
        h->sectionIndex.clear();
        h->sectionIndex.reserve(h->sections.size());
        for (MiniSection& section : h->sections)
            h->sectionIndex.emplace(section.name, &section);
        h->sectionsIndexed = true;
    }
    const auto it = h->sectionIndex.find(name);
    return it != h->sectionIndex.end() ? it->second : nullptr;
}

MiniEntry* FindEntry(MiniSection& section, std::string_view key)
{
    return section.Find(key);
}

// Calls fn(line) for each line of the text; "\r\n" ends a line like "\n".
template <class Fn>
void ForEachLine(std::string_view content, Fn fn)
{
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!fn(ksclb::ClassifyIniLine(line)))
            return;
    }
}

void ReportMalformed(const MiniHandle& h)
{
    ks_error("Incorrect entry's format. '=' is not found. Dir,File=", h.folder.c_str(), h.name.c_str(),
             kSource, __LINE__);
}

// Loads the whole file, read at `version` (none: `known` false).
void Load(MiniHandle& h, std::string_view content, bool known, const struct stat& version)
{
    h.file = FileView{known, version, {}};
    h.sectionsIndexed = false;
    h.sections.emplace_front();
    MiniSection* current = &h.sections.front();
    ForEachLine(content, [&](const ksclb::IniLine& line) {
        switch (line.kind) {
        case ksclb::IniLineKind::Header:
            if (line.name.empty()) {
                ks_error("Section's name is not defined. Description is ignored", nullptr, nullptr,
                         kSource, __LINE__);
                current = nullptr; // its lines are skipped
            } else {
                h.file.Note(line.name);
                h.sectionsIndexed = false;
                h.sections.emplace_back().name = line.name;
                current = &h.sections.back();
            }
            break;
        case ksclb::IniLineKind::Entry:
            if (current != nullptr)
                current->Append(line.name, line.value);
            break;
        case ksclb::IniLineKind::Malformed:
            if (current != nullptr)
                ReportMalformed(h);
            break;
        default:
            break;
        }
        return true;
    });
    h.bytes = 0;
    for (const MiniSection& section : h.sections)
        h.bytes += SectionBytes(section);
}

bool LoadSectionFrom(MiniHandle& h, const std::string& name, MiniSection& out);

// Looks a section up in the file and loads it: the first header with the name (the unnamed
// section: the entries before the first header). False when the file has no such section, or
// when it could not be read or held: the handle is then not written back, since the section may
// be in the file and the cache would write it without its entries.
bool LoadSectionFromFile(MiniHandle& h, const std::string& name, MiniSection& out)
{
    try {
        return LoadSectionFrom(h, name, out);
    } catch (const std::bad_alloc&) {
        h.readFailed = true;
        out.entries.clear();
        return false;
    }
}

bool LoadSectionFrom(MiniHandle& h, const std::string& name, MiniSection& out)
{
    out.name = name;
    const std::string path = h.Path();
    struct stat version {};
    const Look look = VersionOf(h, version);
    if (look == Look::Missing)
        return false; // no file, no section
    if (look == Look::Found && h.file.known && SameVersion(version, h.file.version) && !name.empty() &&
        !h.file.MayHold(name))
        return false;
    std::string content;
    switch (ksclb::ReadTextFileWhole(path, content, ksclb::kLargestTextFile, &version)) {
    case ksclb::FileRead::Done:
        break;
    case ksclb::FileRead::Missing:
        return false;
    case ksclb::FileRead::Refused:
        h.readFailed = true;
        return false;
    }
    h.file = FileView{true, version, {}};
    bool inside = name.empty();
    bool found = inside;
    bool done = false;
    ForEachLine(content, [&](const ksclb::IniLine& line) {
        if (line.kind != ksclb::IniLineKind::Header) {
            if (inside && line.kind == ksclb::IniLineKind::Entry)
                out.Append(line.name, line.value);
            return true;
        }
        h.file.Note(line.name);
        done = done || inside;
        inside = !done && line.name == name;
        found = found || inside;
        return true;
    });
    return found;
}

// The unnamed section goes to the front of the list, any other to the end.
// The section index is kept: the section is new, no other has its name.
MiniSection& AddSection(MiniHandle& h, MiniSection&& section)
{
    h.bytes += SectionBytes(section);
    MiniSection* added = nullptr;
    if (section.name.empty()) {
        h.sections.push_front(std::move(section));
        added = &h.sections.front();
    } else {
        h.sections.push_back(std::move(section));
        added = &h.sections.back();
    }
    if (h.sectionsIndexed)
        h.sectionIndex.emplace(added->name, added);
    return *added;
}

// The loaded section, else the one from the file, else a new one. The unnamed section goes to
// the front of the list, any other to the end.
MiniSection& SectionForWriting(MiniHandle& h, const std::string& name)
{
    if (MiniSection* section = FindSection(&h, name))
        return *section;
    MiniSection loaded(&h.pool);
    LoadSectionFromFile(h, name, loaded);
    return AddSection(h, std::move(loaded));
}

// The size of the file with a value of `length` bytes written, as far as the loaded sections
// tell: the loaded entry's value replaced, else a new entry (in a new section).
size_t LoadedBytesWith(MiniHandle& h, const std::string& name, const std::string& key, size_t length)
{
    MiniSection* section = FindSection(&h, name);
    if (section == nullptr)
        return h.bytes + name.size() + 4 + key.size() + length + 2;
    if (const MiniEntry* entry = FindEntry(*section, key))
        return h.bytes - entry->value.size() + length;
    return h.bytes + key.size() + length + 2;
}

// Names joined by the separator; each counts its length + 1 against size. 0 or 3.
template <class Names>
int JoinNames(const Names& names, char* buffer, int size, char separator)
{
    std::string text;
    int used = 0;
    bool any = false;
    for (const std::string_view name : names) {
        used += static_cast<int>(name.size()) + 1;
        if (used > size) {
            if (any || size > 0)
                ksclb::CopyCut(buffer, static_cast<size_t>(size > 0 ? size : 1), text);
            return 3;
        }
        if (any)
            text += separator;
        text += name;
        any = true;
    }
    if (any)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

std::string Serialize(const MiniHandle& h)
{
    std::string text;
    text.reserve(h.bytes);
    for (const MiniSection& section : h.sections) {
        if (!section.name.empty()) {
            if (!text.empty())
                text += "\n\n";
            text += '[';
            text += section.name;
            text += ']';
        }
        // Lines are written whole: the loader reads them whole, however long.
        for (const MiniEntry& entry : section.entries) {
            if (!text.empty())
                text += '\n';
            text += entry.key;
            text += '=';
            text += entry.value;
        }
    }
    return text;
}

// Reads the value into a 2048 buffer.
int ReadValue(MINI_HANDLE h, const char* section, const char* key, std::string& value, int room = 2048)
{
    std::string buffer(static_cast<size_t>(room), '\0');
    int length = room;
    const int status = mini_read_string(h, section, key, buffer.data(), &length);
    if (status == 0)
        value.assign(buffer.c_str());
    return status;
}

template <class T, class Convert>
int ReadNumber(MINI_HANDLE h, const char* section, const char* key, T* value, Convert convert)
{
    if (value == nullptr)
        return 3;
    if (key == nullptr)
        return 2;
    std::string text;
    const int status = ReadValue(h, section, key, text);
    if (status == 0)
        *value = convert(text.c_str());
    return status;
}

template <class T, class Convert>
int ReadList(MINI_HANDLE h, const char* section, const char* key, T* values, int* count, Convert convert)
{
    if (values == nullptr || count == nullptr)
        return 3;
    if (key == nullptr)
        return 2;
    std::string text;
    const int status = ReadValue(h, section, key, text);
    if (status != 0)
        return status;
    return ksclb::SplitList(text, values, count, convert);
}

// The checks of the deletions and renames: -1, 2, 4, or 0 to go on.
int ChangeAllowed(MINI_HANDLE h, const char* first, const char* second = "")
{
    if (h == nullptr)
        return -1;
    if (first == nullptr || second == nullptr)
        return 2;
    return h->ReadOnly() ? 4 : 0;
}

} // namespace

namespace {

// Splits a file name into folder and name; false when the parts cannot hold it whole (a name
// of more than 259 characters, a folder or name of more than 255): a cut name is another file.
bool DivideWhole(const char* file, char (&folderPart)[256], char (&namePart)[256])
{
    const size_t length = std::strlen(file);
    if (length > 259)
        return false;
    fio_divide(file, nullptr, folderPart, namePart);
    return std::strlen(folderPart) + std::strlen(namePart) == length;
}

MINI_HANDLE Open(const char* folder, const char* file, int flags)
{
    char folderPart[256] = {};
    char namePart[256] = {};
    if (file != nullptr && !DivideWhole(file, folderPart, namePart))
        return nullptr;
    if (namePart[0] == '\0') {
        char ini[260] = {};
        folderPart[0] = '\0';
        if (ks_suche_datei(nullptr, nullptr, nullptr, ini) == 0)
            fio_divide(ini, nullptr, folderPart, namePart);
        else
            ks_error("ks_suche_datei did not find KSINIFILE", nullptr, nullptr, kSource, __LINE__);
    }
    std::string where = folderPart;
    if (where.empty() && folder != nullptr)
        where = folder;
    if (where.empty()) {
        char cwd[260] = {};
        if (fio_getcwd(cwd, sizeof cwd) != nullptr)
            where = cwd;
    }
    auto h = std::make_unique<MiniHandle>();
    h->folder = where;
    h->name = namePart;
    h->flags = flags | 3;
    // A name that names something that cannot be read as an ini file gives no handle: its
    // close would put an empty file in the place of what stands there.
    const std::string path = h->Path();
    if (path.empty())
        return nullptr; // folder and name together are longer than a path may be
    struct stat version {};
    std::string content;
    switch (ksclb::ReadTextFileWhole(path, content, ksclb::kLargestTextFile, &version, &h->readFrom)) {
    case ksclb::FileRead::Done:
        Load(*h, content, true, version);
        return h.release();
    case ksclb::FileRead::Missing:
        break;
    case ksclb::FileRead::Refused:
        return nullptr;
    }
    if (h->ReadOnly())
        return nullptr;
    return h.release(); // the file is made when the handle is closed
}

} // namespace

MINI_HANDLE mini_open(const char* folder, const char* file, int flags)
{
    try {
        return Open(folder, file, flags);
    } catch (const std::bad_alloc&) {
        return nullptr; // a file too large to be held gives no handle
    }
}

int mini_close(MINI_HANDLE* handle)
{
    if (handle == nullptr || *handle == nullptr)
        return 0;
    const std::unique_ptr<MiniHandle> h(*handle);
    *handle = nullptr;
    return h->ReadOnly() ? 1 : mini_update_file(h.get());
}

int mini_close_ex(MINI_HANDLE* handle)
{
    if (handle == nullptr || *handle == nullptr)
        return 0;
    const std::unique_ptr<MiniHandle> h(*handle);
    *handle = nullptr;
    return 1;
}

namespace {

// Writes the cache into the file at `path` that it was read from: 0 or the errno of the failure
// (EFBIG for a file larger than the loader takes, or beyond the file size limit; ESTALE for a
// file that was replaced or removed since it was read).
int WriteBack(MiniHandle& h, const std::string& path)
{
    // A file larger than the loader takes is not written: it could never be opened again.
    const std::string text = Serialize(h);
    if (text.size() > ksclb::kLargestTextFile)
        return EFBIG;
    // Not in the middle of another writer's change of the file, and only into the file that the
    // cache came from: what it holds goes back only where it was read, never into another file
    // that has the name (or the inode number) now.
    const platform::file::CStoreLock lock(path);
    if (lock.Error() != 0)
        return lock.Error();
    if (!lock.HoldsFileRead(h.readFrom))
        return ESTALE;
    platform::file::FileIdentity written;
    if (const int error = lock.Replace(text, written))
        return error;
    h.readFrom = written;
    // The file holds the cache's sections now; it is looked into again when a section is missed.
    h.file = FileView{};
    return 0;
}

} // namespace

int mini_update_file(MINI_HANDLE h)
{
    if (h == nullptr || h->ReadOnly() || h->readFailed)
        return 0;
    const std::string path = h->Path();
    if (path.empty())
        return 0;
    // The cause in errno, set once the lock is given up (which may change errno on its way).
    const int error = WriteBack(*h, path);
    if (error != 0)
        errno = error;
    return error == 0 ? 1 : 0;
}

int mini_unload_all_sections(MINI_HANDLE h)
{
    if (h == nullptr)
        return -1;
    h->sectionsIndexed = false;
    h->sections.clear();
    h->bytes = 0;
    return 0;
}

int mini_unload_one_section(MINI_HANDLE h, const char* section)
{
    if (h == nullptr)
        return -1;
    if (section == nullptr)
        return 1;
    for (auto it = h->sections.begin(); it != h->sections.end(); ++it) {
        if (it->name == section) {
            h->sectionsIndexed = false;
            h->bytes -= SectionBytes(*it);
            h->sections.erase(it);
            return 0;
        }
    }
    return 1;
}

int mini_read_string(MINI_HANDLE h, const char* section, const char* key, char* buffer, int* length)
{
    if (length == nullptr)
        return 3;
    static thread_local char scratch[10000];
    if (buffer == nullptr) {
        buffer = scratch;
        *length = 9999;
    }
    if (h == nullptr)
        return -1;
    if (*length < 1)
        return 3;
    MiniSection* found = FindSection(h, Trimmed(section));
    if (found == nullptr)
        return 1;
    const size_t room = static_cast<size_t>(*length);
    if (key == nullptr) {
        // The keys, each ended by a NUL, and one more NUL.
        size_t used = 0;
        for (const MiniEntry& entry : found->entries) {
            if (used + entry.key.size() + 1 > room - 1) {
                buffer[used] = '\0';
                *length = static_cast<int>(used);
                return 3;
            }
            std::memcpy(buffer + used, entry.key.c_str(), entry.key.size() + 1);
            used += entry.key.size() + 1;
        }
        buffer[used] = '\0';
        *length = static_cast<int>(used);
        return 0;
    }
    const MiniEntry* entry = FindEntry(*found, key);
    if (entry == nullptr)
        return 2;
    ksclb::CopyCut(buffer, room, entry->value);
    if (entry->value.size() > room - 1)
        return 3;
    *length = static_cast<int>(entry->value.size());
    return 0;
}

int mini_read_long(MINI_HANDLE h, const char* section, const char* key, long* value)
{
    return ReadNumber(h, section, key, value, convert_stol);
}

int mini_read_double(MINI_HANDLE h, const char* section, const char* key, double* value)
{
    return ReadNumber(h, section, key, value, convert_stod);
}

int mini_read_longs(MINI_HANDLE h, const char* section, const char* key, long* values, int* count)
{
    return ReadList(h, section, key, values, count, convert_stol);
}

int mini_read_doubles(MINI_HANDLE h, const char* section, const char* key, double* values, int* count)
{
    return ReadList(h, section, key, values, count, convert_stod);
}

int mini_read_path(MINI_HANDLE h, const char* section, const char* key, char* buffer, int* length)
{
    if (buffer == nullptr || length == nullptr)
        return 3;
    std::string value;
    const int status = ReadValue(h, section, key, value, 260);
    if (status != 0)
        return status;
    char full[260] = {};
    if (ks_BuildFullPath(value.c_str(), h->folder.c_str(), full) != 1)
        ksclb::CopyCut(full, sizeof full, value);
    const size_t size = std::strlen(full);
    if (*length < 1 || size > static_cast<size_t>(*length) - 1)
        return 3;
    std::memcpy(buffer, full, size + 1);
    *length = static_cast<int>(size);
    return 0;
}

int mini_write_string(MINI_HANDLE h, const char* section, const char* key, const char* value)
{
    if (h == nullptr)
        return -1;
    if (key == nullptr)
        return 2;
    if (value == nullptr)
        return 3;
    const std::string trimmedKey(KeyAsRead(key));
    if (trimmedKey.empty())
        return 2;
    const std::string name(Trimmed(section));
    if (!ksclb::IniSectionWritable(name) || !ksclb::IniKeyWritable(key) || !ksclb::IniValueWritable(value))
        return -1;
    // A value that would make the file too large for the loader is refused by itself, before
    // it adds a section: the cache's other changes are still written.
    const size_t length = std::strlen(value);
    if (LoadedBytesWith(*h, name, trimmedKey, length) > ksclb::kLargestTextFile)
        return 3;
    try {
        MiniSection& target = SectionForWriting(*h, name);
        MiniEntry* entry = FindEntry(target, trimmedKey);
        // Again with the entries of a section that the write loaded from the file.
        const size_t bytes = h->bytes - (entry != nullptr ? EntryBytes(*entry) : 0) + trimmedKey.size() + length + 2;
        if (bytes > ksclb::kLargestTextFile)
            return 3;
        h->bytes = bytes;
        if (entry != nullptr)
            entry->value.assign(value, length);
        else
            target.Append(trimmedKey, std::string_view(value, length));
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    return 0;
}

int mini_write_long(MINI_HANDLE h, const char* section, const char* key, long value)
{
    return mini_write_string(h, section, key, ksclb::Format("%ld", value).c_str());
}

int mini_write_double(MINI_HANDLE h, const char* section, const char* key, double value)
{
    return mini_write_string(h, section, key, ksclb::Format("%lg", value).c_str());
}

int mini_write_longs(MINI_HANDLE h, const char* section, const char* key, const long* values, int count)
{
    return ksclb::WriteList(values, count, "%ld,",
                            [&](const char* text) { return mini_write_string(h, section, key, text); });
}

int mini_write_doubles(MINI_HANDLE h, const char* section, const char* key, const double* values, int count)
{
    return ksclb::WriteList(values, count, "%lg,",
                            [&](const char* text) { return mini_write_string(h, section, key, text); });
}

int mini_write_path(MINI_HANDLE h, const char* section, const char* key, const char* path)
{
    if (h == nullptr)
        return -1;
    if (path == nullptr)
        return 3;
    std::string current;
    if (key == nullptr || ReadValue(h, section, key, current, 260) != 0)
        current.clear();
    return mini_write_string(h, section, key, ksclb::IniPathToStore(current, h->folder, path).c_str());
}

int mini_rw_string(int write, MINI_HANDLE h, const char* section, const char* key, char* buffer, int* length)
{
    return write != 0 ? mini_write_string(h, section, key, buffer)
                      : mini_read_string(h, section, key, buffer, length);
}

int mini_rw_long(int write, MINI_HANDLE h, const char* section, const char* key, long* value)
{
    if (write == 0)
        return mini_read_long(h, section, key, value);
    return value == nullptr ? 3 : mini_write_long(h, section, key, *value);
}

int mini_rw_double(int write, MINI_HANDLE h, const char* section, const char* key, double* value)
{
    if (write == 0)
        return mini_read_double(h, section, key, value);
    return value == nullptr ? 3 : mini_write_double(h, section, key, *value);
}

int mini_rw_longs(int write, MINI_HANDLE h, const char* section, const char* key, long* values, int* count)
{
    if (write == 0)
        return mini_read_longs(h, section, key, values, count);
    return count == nullptr ? 3 : mini_write_longs(h, section, key, values, *count);
}

int mini_rw_doubles(int write, MINI_HANDLE h, const char* section, const char* key, double* values, int* count)
{
    if (write == 0)
        return mini_read_doubles(h, section, key, values, count);
    return count == nullptr ? 3 : mini_write_doubles(h, section, key, values, *count);
}

const char* mini_get_string(MINI_HANDLE h, const char* section, const char* key, char* buffer, int* length)
{
    if (buffer != nullptr) {
        if (mini_read_string(h, section, key, buffer, length) != 0)
            buffer[0] = '\0';
        return buffer;
    }
    static const char empty[] = "";
    if (h == nullptr || section == nullptr || key == nullptr)
        return empty;
    MiniSection* found = FindSection(h, section);
    if (found == nullptr) {
        try {
            MiniSection loaded(&h->pool);
            if (!LoadSectionFromFile(*h, section, loaded))
                return empty;
            found = &AddSection(*h, std::move(loaded));
        } catch (const std::bad_alloc&) {
            return empty;
        }
    }
    const MiniEntry* entry = FindEntry(*found, key);
    return entry != nullptr ? entry->value.c_str() : empty;
}

namespace {

// Changes the file through the ini writers (a section or entry that the handle does not hold, or
// holds and changes in the file at once) and passes their status on. Where those writers
// rewrote the file that the handle read, the handle goes on with the file they wrote, as they
// tell it under their lock (by its name afterwards it may be another process's file already);
// the sections the file holds are looked up afresh, since another process may have added some.
template <class Change>
int ChangeThroughIni(MiniHandle& h, Change change)
{
    const ksclb::IniWriteWitness witness(h.readFrom);
    const int status = change();
    h.file = FileView{};
    if (witness.RewroteFileRead())
        h.readFrom = witness.Written();
    return status;
}

} // namespace

int mini_delete_entry(MINI_HANDLE h, const char* section, const char* key)
{
    if (const int status = ChangeAllowed(h, section, key); status != 0)
        return status;
    MiniSection* found = FindSection(h, Trimmed(section));
    if (found == nullptr)
        return ChangeThroughIni(*h, [&] {
            return ini_delete_entry(h->Path().c_str(), std::string(Trimmed(section)).c_str(), key);
        });
    for (auto it = found->entries.begin(); it != found->entries.end(); ++it) {
        if (it->key == key) {
            h->bytes -= EntryBytes(*it);
            found->entries.erase(it);
            found->KeysChanged();
            return 0;
        }
    }
    return 2;
}

int mini_rename_entry(MINI_HANDLE h, const char* section, const char* old_key, const char* new_key)
{
    if (const int status = ChangeAllowed(h, section, old_key); status != 0)
        return status;
    const std::string newKey(KeyAsRead(new_key));
    if (newKey.empty())
        return 5;
    if (!ksclb::IniKeyWritable(new_key))
        return -1;
    MiniSection* found = FindSection(h, Trimmed(section));
    if (found == nullptr)
        return ChangeThroughIni(*h, [&] {
            return ini_rename_entry(h->Path().c_str(), std::string(Trimmed(section)).c_str(), old_key, newKey.c_str());
        });
    MiniEntry* entry = FindEntry(*found, old_key);
    if (entry == nullptr)
        return 2;
    h->bytes = h->bytes - entry->key.size() + newKey.size();
    entry->key = newKey;
    found->KeysChanged();
    return 0;
}

int mini_delete_section(MINI_HANDLE h, const char* section)
{
    if (const int status = ChangeAllowed(h, section); status != 0)
        return status;
    const std::string name(Trimmed(section));
    const int fileStatus = ChangeThroughIni(*h, [&] { return ini_delete_section(h->Path().c_str(), name.c_str()); });
    for (auto it = h->sections.begin(); it != h->sections.end(); ++it) {
        if (std::string_view(it->name) == name) {
            h->sectionsIndexed = false;
            h->bytes -= SectionBytes(*it);
            h->sections.erase(it);
            return 0;
        }
    }
    return fileStatus;
}

int mini_rename_section(MINI_HANDLE h, const char* old_name, const char* new_name)
{
    if (const int status = ChangeAllowed(h, old_name); status != 0)
        return status;
    const std::string newName(Trimmed(new_name));
    if (newName.empty())
        return 5;
    if (!ksclb::IniSectionWritable(newName))
        return -1;
    const std::string name(Trimmed(old_name));
    const int fileStatus = ChangeThroughIni(
        *h, [&] { return ini_rename_section(h->Path().c_str(), name.c_str(), newName.c_str()); });
    MiniSection* found = FindSection(h, name);
    if (found == nullptr)
        return fileStatus;
    h->bytes = h->bytes - found->name.size() + newName.size();
    found->name = newName;
    h->sectionsIndexed = false;
    return 0;
}

int mini_get_sections(MINI_HANDLE h, char* buffer, int size, char separator)
{
    if (buffer == nullptr)
        return 3;
    if (h == nullptr)
        return -1;
    std::list<std::string_view> names;
    for (const MiniSection& section : h->sections)
        names.push_back(section.name); // the unnamed section as an empty name
    return JoinNames(names, buffer, size, separator);
}

int mini_get_entries(MINI_HANDLE h, const char* section, char* buffer, int size, char separator)
{
    if (section == nullptr || buffer == nullptr)
        return 3;
    if (h == nullptr)
        return -1;
    const MiniSection* found = FindSection(h, Trimmed(section));
    if (found == nullptr)
        return 1;
    std::list<std::string_view> keys;
    for (const MiniEntry& entry : found->entries)
        keys.push_back(entry.key);
    return JoinNames(keys, buffer, size, separator);
}

int mini_section_exists(MINI_HANDLE h, const char* section)
{
    if (h == nullptr)
        return -1;
    if (section == nullptr)
        return 3;
    return FindSection(h, section) != nullptr ? 1 : 0;
}
