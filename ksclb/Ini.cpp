// The ini_ family: reading and changing single values of ini files.
#include "ksclb/Ini.h"

#include "ksclb/Fio.h"
#include "ksclb/IniList.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"
#include "platform/file/FileReplace.h"
#include "platform/file/StoreLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kSource = "Ini";
constexpr const char* kMalformed = "Incorrect entry's format. '=' is not found.";

// ---------------------------------------------------------------------------------------------
// Lines

using Kind = ksclb::IniLineKind;

struct Line {
    std::string_view raw;  // as read, without its line end
    bool newline = false;  // the line ended with a line end
    size_t begin = 0;      // where the line starts in the file
    size_t next = 0;       // where the line after it starts
    Kind kind = Kind::Blank;
    std::string_view text;  // without the control characters and blanks at both ends
    std::string_view name;  // header name or key, without blanks at both ends
    std::string_view value; // everything behind the first '='
};

std::string_view TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void Classify(Line& line)
{
    const ksclb::IniLine parsed = ksclb::ClassifyIniLine(line.raw);
    line.kind = parsed.kind;
    line.text = parsed.text;
    line.name = parsed.name;
    line.value = parsed.value;
}

// A text buffer lent by the thread for one call: the buffers of the files read and written are
// used again by the next call, instead of asking the system for fresh memory each time. A
// buffer that grew large is given back to the system.
class PooledText {
public:
    enum Use { Input, Output };
    explicit PooledText(Use use) : m_slot(Slot(use))
    {
        m_text.swap(m_slot);
        m_text.clear();
    }
    ~PooledText()
    {
        if (m_text.capacity() > kLargestKept)
            return;
        m_text.clear();
        m_text.swap(m_slot);
    }
    PooledText(const PooledText&) = delete;
    PooledText& operator=(const PooledText&) = delete;

    std::string& Text() { return m_text; }
    const std::string& Text() const { return m_text; }

private:
    static constexpr size_t kLargestKept = 4 * 1024 * 1024;
    static std::string& Slot(Use use)
    {
        static thread_local std::string slots[2];
        return slots[use];
    }

    std::string& m_slot;
    std::string m_text;
};

// A whole file in memory, taken line by line; "\r\n" counts as a line end like "\n". Lines
// are read whole, however long they are.
class IniText {
public:
    IniText() = default;
    IniText(const IniText&) = delete;
    IniText& operator=(const IniText&) = delete;

    // False when the file cannot be read (also when it is no regular file or too large to be
    // held); a missing file is empty when `missingIsEmpty`.
    bool Load(const std::string& path, bool missingIsEmpty = false)
    {
        switch (ksclb::ReadTextFileWhole(path, m_content)) {
        case ksclb::FileRead::Done:
            return true;
        case ksclb::FileRead::Missing:
            return missingIsEmpty;
        default:
            return false;
        }
    }

    // The file as it stands under the writer's lock; false as Load.
    bool Load(const platform::file::CStoreLock& lock, bool missingIsEmpty = false)
    {
        if (!lock.Exists())
            return missingIsEmpty;
        return lock.Read(m_content, ksclb::kLargestTextFile) == 0;
    }

    size_t Size() const { return m_content.size(); }
    bool EndsWithLineFeed() const { return !m_content.empty() && m_content.back() == '\n'; }

    bool Next(Line& line)
    {
        if (m_position >= m_content.size())
            return false;
        const std::string_view content = m_content;
        size_t end = content.find('\n', m_position);
        line.newline = end != std::string_view::npos;
        if (!line.newline)
            end = content.size();
        size_t length = end - m_position;
        if (line.newline && length > 0 && content[end - 1] == '\r')
            --length;
        line.raw = content.substr(m_position, length);
        line.begin = m_position;
        m_position = line.newline ? end + 1 : end;
        line.next = m_position;
        Classify(line);
        return true;
    }

    // The file from a position to its end, as it stands.
    std::string_view From(size_t position) const
    {
        return std::string_view(m_content).substr(position < m_content.size() ? position : m_content.size());
    }

private:
    PooledText m_buffer{PooledText::Input};
    std::string& m_content = m_buffer.Text();
    size_t m_position = 0;
};

// The file a call works on: the name given, or ks.ksini for NULL or empty.
bool ResolveFile(const char* file, std::string& path)
{
    if (file != nullptr && file[0] != '\0') {
        path = file;
        return true;
    }
    char ini[260] = {};
    if (ksclb::Configuration().iniPath(ini) != 0)
        return false;
    path = ini;
    return true;
}

bool Empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// An operation that runs out of memory fails like one whose file cannot be read: -1.
template <class Operation>
int Guarded(Operation operation)
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Rewriting

// The new text of a file, built item by item: a newline goes between two items, so that the
// text ends without one. A header is preceded by an empty line unless it is the first header
// and no entry stands before it.
class Output {
public:
    void Item(std::string_view text)
    {
        if (!m_text.empty())
            m_text += '\n';
        m_text += text;
    }
    void Entry(std::string_view text)
    {
        Item(text);
        m_entryWritten = true;
    }
    void Entry(std::string_view key, std::string_view value)
    {
        Item(key);
        m_text += '=';
        m_text += value;
        m_entryWritten = true;
    }
    void Header(std::string_view name) { HeaderLine(name, m_headerWritten || m_entryWritten); }
    // The header behind a removed section: an empty line before it wherever text stands above.
    void HeaderBehindRemoved(std::string_view name) { HeaderLine(name, !m_text.empty()); }
    // The rest of the old file byte for byte, behind one newline.
    void Rest(std::string_view rest)
    {
        if (rest.empty())
            return;
        m_text += '\n';
        m_text += rest;
    }
    void Reserve(size_t bytes) { m_text.reserve(bytes); }
    // The old file ended with a line feed: so does the new one.
    void EndLike(const IniText& old) { m_finalLineFeed = old.EndsWithLineFeed(); }
    const std::string& Text()
    {
        if (m_finalLineFeed && !m_text.empty() && m_text.back() != '\n')
            m_text += '\n';
        return m_text;
    }

private:
    void HeaderLine(std::string_view name, bool emptyLineBefore)
    {
        if (emptyLineBefore)
            Item("");
        Item("[");
        m_text += name;
        m_text += ']';
        m_headerWritten = true;
    }

    PooledText m_buffer{PooledText::Output};
    std::string& m_text = m_buffer.Text();
    bool m_headerWritten = false;
    bool m_entryWritten = false;
    bool m_finalLineFeed = false;
};

// Writes the text beside the file and puts it in the file's place in one step, keeping the
// file's permissions: 0, -1 when the new file cannot be made, or an errno.
int ReplaceFile(const platform::file::CStoreLock& lock, const std::string& text)
{
    platform::file::CFileReplacement replacement(lock.Place());
    // A file that this user may not write is refused with that reason, as a copy over it would be.
    if (replacement.Error() == EACCES && replacement.Refusal() == platform::file::ReplacementRefusal::None)
        return EACCES;
    if (replacement.Error() != 0)
        return -1;
    ksclb::IniWriteWitness* witness = ksclb::IniWriteWitness::Current();
    const bool heldRead = witness != nullptr && lock.HoldsFileRead(witness->Read());
    platform::file::FileIdentity written;
    const int error = lock.Replace(replacement, text, witness != nullptr ? &written : nullptr);
    if (witness != nullptr)
        witness->Saw(heldRead, error == 0 ? &written : nullptr);
    // 1 is a status of its own ("section not found"); a refused permission is reported as such.
    return error == EPERM ? EACCES : error;
}

// The status of a rewrite whose file could not be locked: a file that the replacement's rules
// refuse (another user's file or link) or that this user may not write as a refused permission,
// any other as a file not opened.
int LockFailure(const platform::file::CStoreLock& lock)
{
    const int error = lock.Error();
    const bool refused = lock.Refusal() != platform::file::ReplacementRefusal::None || error == EACCES || error == EPERM;
    return refused ? EACCES : -1;
}

void ReportMalformed()
{
    ks_error(kMalformed, nullptr, nullptr, kSource, __LINE__);
}

// Writes the lines before the section and reads its header into `header`; false when there is
// none. The unnamed section (empty name) begins before the first line and has no header.
bool CopyToSection(IniText& text, std::string_view section, Output& out, Line& header)
{
    if (section.empty())
        return true;
    while (text.Next(header)) {
        switch (header.kind) {
        case Kind::Header:
            if (header.name == section)
                return true;
            out.Header(header.name);
            break;
        case Kind::Entry:
        case Kind::Malformed:
            out.Entry(header.text);
            break;
        case Kind::Comment:
            out.Item(header.text);
            break;
        case Kind::Blank:
            break;
        }
    }
    return false;
}

// Writes a line of the section body that the operation keeps.
void KeepBodyLine(const Line& line, Output& out)
{
    switch (line.kind) {
    case Kind::Entry:
        out.Entry(line.name, line.value);
        break;
    case Kind::Comment:
        out.Item(line.text);
        break;
    case Kind::Malformed:
        ReportMalformed(); // dropped from the file
        break;
    default:
        break;
    }
}

// The status of an operation, unless the file could not be written. A text larger than the
// readers take is not written (EFBIG): the file would be lost to every later call.
int Finish(const platform::file::CStoreLock& lock, Output& out, int status)
{
    if (out.Text().size() > ksclb::kLargestTextFile)
        return EFBIG;
    const int error = ReplaceFile(lock, out.Text());
    return error != 0 ? error : status;
}

// Rewrites the file with the entry `key` of the section left out (no new key) or renamed:
// 0, 1 section not found, 2 no such entry (the rest is copied from the next header on).
int ChangeEntry(const char* file, const std::string& section, const char* key, const std::string* newKey)
{
    if (Empty(file))
        return -1;
    const platform::file::CStoreLock lock(file);
    if (lock.Error() != 0)
        return LockFailure(lock);
    IniText text;
    if (!text.Load(lock))
        return -1;
    if (key == nullptr)
        return 3;
    Output out;
    out.EndLike(text);
    out.Reserve(text.Size() + (newKey != nullptr ? newKey->size() : 0));
    Line line;
    if (!CopyToSection(text, section, out, line))
        return Finish(lock, out, 1);
    if (!section.empty())
        out.Header(line.name);
    while (text.Next(line)) {
        if (line.kind == Kind::Header) {
            out.Rest(text.From(line.begin));
            return Finish(lock, out, 2);
        }
        if (line.kind == Kind::Entry && line.name == key) {
            if (newKey != nullptr)
                out.Entry(*newKey, line.value);
            out.Rest(text.From(line.next));
            return Finish(lock, out, 0);
        }
        KeepBodyLine(line, out);
    }
    return Finish(lock, out, 2);
}

// ---------------------------------------------------------------------------------------------
// Reading

int ReadString(const std::string& path, const char* file, const char* section, const char* key,
               char* buffer, int* length)
{
    IniText reader;
    if (!reader.Load(path) || length == nullptr || *length < 0)
        return -1;
    const std::string name = section != nullptr ? section : "";
    Line line;
    if (!TrimBlanks(name).empty()) {
        bool found = false;
        while (!found && reader.Next(line))
            found = line.kind == Kind::Header && line.name == name;
        if (!found)
            return 1;
    }
    const int room = buffer != nullptr ? *length : 0;
    if (key == nullptr) {
        // The keys of the section, each ended by a NUL, and one more NUL.
        int used = 0;
        while (reader.Next(line) && line.kind != Kind::Header) {
            if (line.kind != Kind::Entry)
                continue;
            const int need = static_cast<int>(line.name.size()) + 1;
            if (used + need > room - 1) {
                if (room > 0 && buffer != nullptr)
                    buffer[used] = '\0';
                *length = used;
                return 3;
            }
            std::copy(line.name.begin(), line.name.end(), buffer + used); // an empty key has no data pointer
            buffer[used + need - 1] = '\0';
            used += need;
        }
        if (room > 0 && buffer != nullptr)
            buffer[used] = '\0';
        *length = used;
        return 0;
    }
    while (reader.Next(line) && line.kind != Kind::Header) {
        if (line.kind == Kind::Malformed) {
            ks_error("Incorrect entry's format. '=' is not found. File below:", nullptr, nullptr, kSource,
                     __LINE__);
            ks_error(file, section, key, kSource, __LINE__);
            continue;
        }
        if (line.kind != Kind::Entry || line.name != key)
            continue;
        if (buffer == nullptr || room < 1)
            return 3;
        ksclb::CopyCut(buffer, static_cast<size_t>(room), line.value);
        if (line.value.size() > static_cast<size_t>(room) - 1)
            return 3;
        *length = static_cast<int>(line.value.size());
        return 0;
    }
    return 2;
}

template <class T, class Convert>
int ReadList(const char* file, const char* section, const char* key, T* values, int* count, Convert convert)
{
    if (count == nullptr)
        return -1;
    std::string text;
    const int status = ksclb::IniValue(file, section, key, text);
    if (status != 0) {
        *count = 0;
        return status;
    }
    return ksclb::SplitList(text, values, count, convert);
}

} // namespace

namespace ksclb {

int IniValue(const char* file, const char* section, const char* key, std::string& value, int room)
{
    return Guarded([&] {
        std::vector<char> buffer(static_cast<size_t>(room), '\0');
        int length = room;
        const int status = ini_read_string(file, section, key, buffer.data(), &length);
        if (status == 0)
            value = buffer.data();
        return status;
    });
}

namespace {

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool ControlOrBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::string_view IniSectionAsRead(std::string_view name)
{
    return TrimBlanks(name); // the header's line ends with ']', the trim of the line stops there
}

std::string_view IniKeyAsRead(std::string_view key)
{
    // The line starts with the key: the trim of the line takes what stands before it.
    while (!key.empty() && ControlOrBlank(key.front()))
        key.remove_prefix(1);
    return TrimBlanks(key);
}

bool IniSectionWritable(std::string_view name)
{
    return !HoldsLineBreak(name) && name.find(']') == std::string_view::npos;
}

bool IniKeyWritable(std::string_view key)
{
    if (HoldsLineBreak(key) || key.find('=') != std::string_view::npos)
        return false;
    // A line that starts with '[' or ';' is read as a header or a comment.
    const std::string_view text = ClassifyIniLine(key).text;
    return text.empty() || (text.front() != '[' && text.front() != ';');
}

bool IniValueWritable(std::string_view value)
{
    // The value ends the line, and the reader trims the line's end (a CR there too, also one
    // before the line feed). A CR inside the value ends no line.
    return value.find('\n') == std::string_view::npos && (value.empty() || !ControlOrBlank(value.back()));
}

namespace {

thread_local IniWriteWitness* t_witness = nullptr;

} // namespace

IniWriteWitness::IniWriteWitness(const platform::file::FileIdentity& read) : m_read(read), m_outer(t_witness)
{
    t_witness = this;
}

IniWriteWitness::~IniWriteWitness()
{
    t_witness = m_outer;
}

IniWriteWitness* IniWriteWitness::Current()
{
    return t_witness;
}

void IniWriteWitness::Saw(bool heldRead, const platform::file::FileIdentity* written)
{
    m_rewroteRead = heldRead && written != nullptr;
    if (m_rewroteRead)
        m_written = *written;
}

} // namespace ksclb

namespace ksclb {

IniLine ClassifyIniLine(std::string_view raw)
{
    std::string_view text = raw;
    while (!text.empty() && ControlOrBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && ControlOrBlank(text.back()))
        text.remove_suffix(1);
    IniLine line;
    line.text = text;
    if (text.empty()) {
        line.kind = IniLineKind::Blank;
    } else if (text.front() == ';') {
        line.kind = IniLineKind::Comment;
    } else if (text.front() == '[') {
        line.kind = IniLineKind::Header;
        const size_t close = text.find(']');
        line.name = TrimBlanks(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
    } else if (const size_t equals = text.find('='); equals == std::string_view::npos) {
        line.kind = IniLineKind::Malformed;
    } else {
        line.kind = IniLineKind::Entry;
        line.name = TrimBlanks(text.substr(0, equals));
        line.value = text.substr(equals + 1);
    }
    return line;
}

} // namespace ksclb

int ini_read_string(const char* file, const char* section, const char* key, char* buffer, int* length)
{
    return Guarded([&] {
        std::string path;
        if (!ResolveFile(file, path))
            return -1;
        return ReadString(path, file, section, key, buffer, length);
    });
}

int ini_read_long(const char* file, const char* section, const char* key, long* value)
{
    std::string text;
    const int status = ksclb::IniValue(file, section, key, text);
    if (status == 0 && value != nullptr)
        *value = convert_stol(text.c_str());
    return status;
}

int ini_read_double(const char* file, const char* section, const char* key, double* value)
{
    std::string text;
    const int status = ksclb::IniValue(file, section, key, text);
    if (status == 0 && value != nullptr)
        *value = convert_stod(text.c_str());
    return status;
}

int ini_read_longs(const char* file, const char* section, const char* key, long* values, int* count)
{
    return ReadList(file, section, key, values, count, convert_stol);
}

int ini_read_doubles(const char* file, const char* section, const char* key, double* values, int* count)
{
    return ReadList(file, section, key, values, count, convert_stod);
}

namespace {

int WriteString(const char* file, const char* section, const char* key, const char* value)
{
    std::string path;
    if (!ResolveFile(file, path))
        return -1;
    if (key == nullptr)
        return 3;
    // The section and key are written as the reader will find them, so that a name given with
    // blanks at its ends is the same section or entry and not a second one beside it.
    const std::string_view newValue = value != nullptr ? value : "";
    const std::string name(ksclb::IniSectionAsRead(section != nullptr ? section : ""));
    const std::string entryKey(ksclb::IniKeyAsRead(key));
    if (!ksclb::IniSectionWritable(name) || !ksclb::IniKeyWritable(key) || !ksclb::IniValueWritable(newValue))
        return -1;
    const platform::file::CStoreLock lock(path);
    if (lock.Error() != 0)
        return LockFailure(lock);
    IniText text;
    if (!text.Load(lock, true))
        return -1;
    Output out;
    out.EndLike(text);
    out.Reserve(text.Size() + entryKey.size() + newValue.size() + name.size() + 8);
    Line line;
    if (!CopyToSection(text, name, out, line)) {
        out.Header(name);
        out.Entry(entryKey, newValue);
        return Finish(lock, out, 0);
    }
    if (!name.empty())
        out.Header(line.name);
    while (text.Next(line)) {
        if (line.kind == Kind::Header) {
            out.Entry(entryKey, newValue);
            out.Header(line.name);
            out.Rest(text.From(line.next));
            return Finish(lock, out, 0);
        }
        if (line.kind == Kind::Entry && line.name == entryKey) {
            out.Entry(line.name, newValue);
            out.Rest(text.From(line.next));
            return Finish(lock, out, 0);
        }
        KeepBodyLine(line, out);
    }
    out.Entry(entryKey, newValue);
    return Finish(lock, out, 0);
}

} // namespace

int ini_write_string(const char* file, const char* section, const char* key, const char* value)
{
    return Guarded([&] { return WriteString(file, section, key, value); });
}

int ini_write_long(const char* file, const char* section, const char* key, long value)
{
    return ini_write_string(file, section, key, ksclb::Format("%ld", value).c_str());
}

int ini_write_double(const char* file, const char* section, const char* key, double value)
{
    return ini_write_string(file, section, key, ksclb::Format("%lf", value).c_str());
}

int ini_write_longs(const char* file, const char* section, const char* key, const long* values, int count)
{
    return ksclb::WriteList(values, count, "%ld,",
                            [&](const char* text) { return ini_write_string(file, section, key, text); });
}

int ini_write_doubles(const char* file, const char* section, const char* key, const double* values,
                      int count)
{
    return ksclb::WriteList(values, count, "%lg,",
                            [&](const char* text) { return ini_write_string(file, section, key, text); });
}

int ini_rw_string(int write, const char* file, const char* section, const char* key, char* buffer,
                  int* length)
{
    if (write != 0)
        return ini_write_string(file, section, key, buffer);
    return ini_read_string(file, section, key, buffer, length);
}

int ini_rw_long(int write, const char* file, const char* section, const char* key, long* value)
{
    if (value == nullptr)
        return 3;
    return write != 0 ? ini_write_long(file, section, key, *value) : ini_read_long(file, section, key, value);
}

int ini_rw_double(int write, const char* file, const char* section, const char* key, double* value)
{
    if (value == nullptr)
        return 3;
    return write != 0 ? ini_write_double(file, section, key, *value)
                      : ini_read_double(file, section, key, value);
}

int ini_rw_longs(int write, const char* file, const char* section, const char* key, long* values, int* count)
{
    if (values == nullptr || count == nullptr)
        return 3;
    return write != 0 ? ini_write_longs(file, section, key, values, *count)
                      : ini_read_longs(file, section, key, values, count);
}

int ini_rw_doubles(int write, const char* file, const char* section, const char* key, double* values,
                   int* count)
{
    if (values == nullptr || count == nullptr)
        return 3;
    return write != 0 ? ini_write_doubles(file, section, key, values, *count)
                      : ini_read_doubles(file, section, key, values, count);
}

int ini_delete_entry(const char* file, const char* section, const char* key)
{
    return Guarded([&] { return ChangeEntry(file, section != nullptr ? section : "", key, nullptr); });
}

namespace {

int DeleteSection(const char* file, const char* section)
{
    if (Empty(file))
        return -1;
    const platform::file::CStoreLock lock(file);
    if (lock.Error() != 0)
        return LockFailure(lock);
    IniText text;
    if (!text.Load(lock))
        return -1;
    const std::string name = section != nullptr ? section : "";
    Output out;
    out.EndLike(text);
    out.Reserve(text.Size());
    Line line;
    if (!CopyToSection(text, name, out, line))
        return Finish(lock, out, 1);
    while (text.Next(line)) {
        if (line.kind == Kind::Header) {
            out.HeaderBehindRemoved(line.name);
            out.Rest(text.From(line.next));
            return Finish(lock, out, 0);
        }
        if (name.empty() && line.kind == Kind::Comment)
            out.Item(line.text); // the unnamed section keeps its comments
    }
    return Finish(lock, out, 0);
}

int RenameSection(const char* file, const char* old_name, const char* new_name)
{
    const std::string newName(ksclb::IniSectionAsRead(new_name != nullptr ? new_name : ""));
    if (newName.empty())
        return 5;
    if (!ksclb::IniSectionWritable(newName))
        return -1;
    if (Empty(file))
        return -1;
    const platform::file::CStoreLock lock(file);
    if (lock.Error() != 0)
        return LockFailure(lock);
    IniText text;
    if (!text.Load(lock))
        return -1;
    const std::string oldName(TrimBlanks(old_name != nullptr ? old_name : ""));
    Output out;
    out.EndLike(text);
    out.Reserve(text.Size() + newName.size() + 4);
    Line line;
    if (!CopyToSection(text, oldName, out, line))
        return Finish(lock, out, 1);
    if (!oldName.empty()) {
        out.Header(newName);
        out.Rest(text.From(line.next));
        return Finish(lock, out, 0);
    }
    // The unnamed section gets a header before its first entry.
    while (text.Next(line)) {
        if (line.kind == Kind::Comment) {
            out.Item(line.text);
        } else if (line.kind != Kind::Blank) {
            out.Header(newName);
            out.Rest(text.From(line.begin));
            return Finish(lock, out, 0);
        }
    }
    out.Header(newName);
    return Finish(lock, out, 0);
}

int RenameEntry(const char* file, const char* section, const char* old_key, const char* new_key)
{
    const std::string newKey(ksclb::IniKeyAsRead(new_key != nullptr ? new_key : ""));
    if (newKey.empty())
        return 5;
    if (!ksclb::IniKeyWritable(new_key))
        return -1;
    return ChangeEntry(file, std::string(TrimBlanks(section != nullptr ? section : "")), old_key, &newKey);
}

} // namespace

int ini_delete_section(const char* file, const char* section)
{
    return Guarded([&] { return DeleteSection(file, section); });
}

int ini_rename_section(const char* file, const char* old_name, const char* new_name)
{
    return Guarded([&] { return RenameSection(file, old_name, new_name); });
}

int ini_rename_entry(const char* file, const char* section, const char* old_key, const char* new_key)
{
    return Guarded([&] { return RenameEntry(file, section, old_key, new_key); });
}

int ini_get_data_version(const char* file, long* major, long* minor, long* build, long* revision)
{
    long values[4] = {0, 0, 0, 0};
    int count = 4;
    ini_read_longs(file, "_Ks_Data_Version_Info_", "Version", values, &count);
    long* targets[4] = {major, minor, build, revision};
    for (int i = 0; i < 4; ++i) {
        if (targets[i] != nullptr)
            *targets[i] = values[i];
    }
    return 0;
}

int ini_set_data_version(const char* file, long major, long minor, long build, long revision)
{
    const long values[4] = {major, minor, build, revision};
    return ini_write_longs(file, "_Ks_Data_Version_Info_", "Version", values, 4);
}

namespace {

long* BeepSettings()
{
    static long settings[6] = {500, 700, 100, 700, 1, 0};
    return settings;
}

} // namespace

int ini_initialize_clib(void)
{
    long* settings = BeepSettings();
    int status = 0;
    const char* keys[3] = {"Error", "Warning", "Tick"};
    for (int i = 0; i < 3; ++i) {
        long pair[2] = {settings[2 * i], settings[2 * i + 1]};
        int count = 2;
        status = ini_read_longs(nullptr, "Beep", keys[i], pair, &count);
        if (status == 0) {
            for (int j = 0; j < count; ++j)
                settings[2 * i + j] = pair[j];
        }
    }
    return status;
}

void ini_get_beep_settings(long settings[6])
{
    if (settings != nullptr)
        std::memcpy(settings, BeepSettings(), 6 * sizeof(long));
}
