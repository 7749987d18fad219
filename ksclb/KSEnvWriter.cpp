// Writing env text: every section and its tree, two spaces of indentation per level, LF and CR
// inside texts escaped, and in wrapped text lines broken with a trailing backslash about every
// 90 characters.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include "platform/file/FileReplace.h"
#include "platform/file/StoreLock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace KS {

using envdetail::kSource;

namespace {

constexpr int kLineLength = 90;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// What the reader makes of any text of the format: blanks around it are lost, and the escapes
// "<<\n>>" and "<<\r>>" are undone, so a text that holds one as it stands comes back as a line
// break.
bool TextFits(std::string_view text)
{
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back())))
        return false;
    return text.find("<<\\n>>") == std::string_view::npos && text.find("<<\\r>>") == std::string_view::npos;
}

// Whether the name of a data element or block reads back as that name: a line whose first
// character is '[' reads as a section, '}' as the end of a block, '=' ends the name, and in
// unwrapped text a first ';' makes a comment line (wrapped text puts such a name on a
// continuation line).
bool NameFits(std::string_view name, bool wrap)
{
    if (name.empty() || !TextFits(name) || name.find('=') != std::string_view::npos)
        return false;
    if (name.front() == '[' || name.front() == '}')
        return false;
    return wrap || name.front() != ';';
}

// A section name ends at the first ']'.
bool SectionNameFits(std::string_view name)
{
    return TextFits(name) && name.find(']') == std::string_view::npos;
}

// Where a node is, for the report of one that cannot be written: "[section] a@b@2".
std::string Address(const CKSEnvElement& node, char delimiter)
{
    std::string path;
    const CKSEnvElement* e = &node;
    for (; e->GetParent() != nullptr; e = e->GetParent()) {
        const CKSEnvBlock& parent = *e->GetParent();
        long index = 1;
        for (const CKSEnvElement* c = parent.GetFirstElement(); c != e; c = c->GetSuccElem())
            index += c->GetName() != nullptr && std::strcmp(c->GetName(), e->GetName()) == 0 ? 1 : 0;
        std::string piece = e->GetName();
        if (index > 1)
            piece += delimiter + std::to_string(index);
        path = path.empty() ? piece : piece + delimiter + path;
    }
    const std::string section = e->ToEnvSection() != nullptr && e->GetName() != nullptr ? e->GetName() : "";
    return "[" + section + "] " + path;
}

} // namespace

// A value whose first character is '{' reads as a block. A backslash at its end is written
// doubled and comes back single; one followed by blanks is a trailing blank already.
bool envdetail::ValueFits(std::string_view value)
{
    return TextFits(value) && (value.empty() || value.front() != '{');
}

class CKSEnvWriter {
public:
    CKSEnvWriter(bool wrap, bool crlf, char delimiter) : m_wrap(wrap), m_crlf(crlf), m_delimiter(delimiter)
    {
        m_out.reserve(65536);
    }

    // The whole environment: 0; -5 when a name or value would not read back as itself, -10
    // when memory ran out.
    EKSEnvError Write(const CKSEnv& env)
    {
        try {
            if (!m_wrap)
                Raw("__KS_ENV_READ_MODE__=NOT_WRAPPED"), RawLineEnd();
            if (env.IsSubEnv()) {
                ks_message("can not write subenv", nullptr, nullptr, kSource, __LINE__);
                return KSENV_OK;
            }
            for (const CKSEnvSection* s = env.GetFirstSection(); s != nullptr; s = env.GetNextSection(s)) {
                if (!Node(*s, 1))
                    return KSENV_SYNTAX;
            }
            return KSENV_OK;
        } catch (const std::bad_alloc&) {
            ks_error("Can not allocate buffer", nullptr, nullptr, kSource, __LINE__);
            return KSENV_FAILED;
        }
    }

    std::string& Text() { return m_out; }

private:
    void Raw(std::string_view text)
    {
        m_out.append(text);
        if (!text.empty())
            m_lastChar = text.back();
    }

    void RawLineEnd()
    {
        if (m_crlf)
            m_out.push_back('\r');
        m_out.push_back('\n');
        m_lastChar = '\n';
        m_count = 0;
        m_delay = 0;
    }

    void LineEnd()
    {
        if (m_wrap && m_lastChar == '\\')
            m_out.push_back('\\');
        RawLineEnd();
    }

    void Indent(int level) { m_out.append(static_cast<size_t>(level - 1), ' '); }

    // Counted text: escapes, and the breaks of wrapped text.
    void Text(const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p) {
            const char c = *p;
            if (c == '\n') {
                m_out.append("<<\\n>>");
                m_count += 6;
                m_lastChar = '>';
            } else if (c == '\r') {
                m_out.append("<<\\r>>");
                m_count += 6;
                m_lastChar = '>';
            } else {
                m_out.push_back(c);
                ++m_count;
                m_lastChar = c;
            }
            if (!m_wrap || (m_level + m_count) % kLineLength != m_delay)
                continue;
            if (c == '\\') {
                ++m_delay;
                continue;
            }
            BreakLine();
        }
    }

    // A break of wrapped text: the count goes on over it.
    void BreakLine()
    {
        m_out.push_back('\\');
        if (m_crlf)
            m_out.push_back('\r');
        m_out.push_back('\n');
        m_lastChar = '\n';
        m_delay = 0;
    }

    // Writes a node and its subtree; false (with a report) when a name or value cannot be
    // written so that it reads back as itself.
    bool Node(const CKSEnvElement& node, int level)
    {
        if (node.GetName() == nullptr)
            return true;
        m_level = level;
        const CKSEnvDataElement* data = node.ToEnvDataElement();
        const bool section = node.ToEnvSection() != nullptr;
        const bool nameFits = section ? SectionNameFits(node.GetName()) : NameFits(node.GetName(), m_wrap);
        if (!nameFits || (data != nullptr && data->GetString() != nullptr && !envdetail::ValueFits(data->GetString()))) {
            ks_error("Can not be written as env text:", Address(node, m_delimiter).c_str(), nullptr, kSource,
                     __LINE__);
            return false;
        }
        if (data != nullptr) {
            Name(node, level);
            Text(" =");
            if (data->GetString() != nullptr)
                Text(data->GetString());
            LineEnd();
            return true;
        }
        const CKSEnvBlock* block = node.ToEnvBlock();
        if (block == nullptr) {
            ks_error("Unknown env-Element", nullptr, nullptr, kSource, __LINE__);
            return true;
        }
        if (section) {
            Indent(level);
            Text("[");
            Text(node.GetName());
            Text("]");
        } else {
            Name(node, level);
            Text(" =");
            Text("{");
        }
        LineEnd();
        for (const CKSEnvElement* c = block->GetFirstElement(); c != nullptr; c = c->GetSuccElem()) {
            if (!Node(*c, level + 2))
                return false;
        }
        m_level = level;
        if (!section) {
            Indent(level);
            Text("}");
            LineEnd();
        }
        return true;
    }

    void Name(const CKSEnvElement& node, int level)
    {
        Indent(level);
        // A name that begins with ';' would read as a comment line: in wrapped text it goes on
        // a continuation line.
        if (m_wrap && node.GetName()[0] == ';') {
            m_out.push_back('\\');
            RawLineEnd();
        }
        Text(node.GetName());
    }

    bool m_wrap;
    bool m_crlf;
    char m_delimiter;
    std::string m_out;
    char m_lastChar = '\0';
    int m_level = 1;
    long m_count = 0;
    long m_delay = 0;
};

namespace {

// Reports a failed write with its cause and leaves the cause in errno.
bool WriteFailed(const char* text, const char* path, int error)
{
    ks_error(text, path, error != 0 ? std::strerror(error) : nullptr, kSource, __LINE__);
    if (error != 0)
        errno = error;
    return false;
}

} // namespace

char* CKSEnv::WriteString(bool wrap) const
{
    CKSEnvWriter writer(wrap, true, m_delimiter);
    if (const EKSEnvError e = writer.Write(*this); e != KSENV_OK) {
        SetLastError(e);
        return nullptr;
    }
    return envdetail::NewText(writer.Text());
}

bool CKSEnv::WriteFile(const char* path, bool wrap) const
{
    if (path == nullptr) {
        ks_error("Can't open to write:", "", nullptr, kSource, __LINE__);
        return false;
    }
    if (IsSubEnv()) {
        ks_message("can not write subenv", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    CKSEnvWriter writer(wrap, false, m_delimiter);
    if (const EKSEnvError e = writer.Write(*this); e != KSENV_OK) {
        SetLastError(e);
        return false;
    }
    // What ReadFile would refuse is not written: the file is kept.
    if (writer.Text().size() > ksclb::kLargestTextFile) {
        ks_error("Env text larger than the files that are read:", path, nullptr, kSource, __LINE__);
        SetLastError(KSENV_FAILED);
        return false;
    }
    // The file is replaced only when every write and the close succeeded, and not in the middle
    // of another writer's change of it. What was read from a file goes back only into that file
    // (never into another that has its name or its inode number now), and nowhere when its read
    // failed: the environment may lack what the file holds.
    const bool readHere = m_readFrom.path == path;
    if (readHere && m_readFrom.failed)
        return WriteFailed("File not written, its read failed:", path, 0);
    const platform::file::CStoreLock lock(path);
    if (lock.Error() != 0)
        return WriteFailed("Can't open to write:", path, lock.Error());
    if (readHere && !lock.HoldsFileRead(*m_readFrom.file))
        return WriteFailed("File changed since it was read:", path, 0);
    auto written = std::make_shared<platform::file::FileIdentity>();
    if (const int error = lock.Replace(writer.Text(), *written))
        return WriteFailed("Can't open to write:", path, error);
    if (readHere)
        m_readFrom.file = std::move(written);
    return true;
}

} // namespace KS
