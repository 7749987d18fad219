// Writing env text: every section and its tree, two spaces of indentation per level, LF and CR
// inside texts escaped, and in wrapped text lines broken with a trailing backslash about every
// 90 characters.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"

#include "platform/win/FileReplace.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace KS {

using envdetail::kSource;

namespace {

constexpr int kLineLength = 90;

const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// Whether the name of a data element or block reads back as that name (blanks around it
// aside): a line whose first character is '[' reads as a section, '}' as the end of a block,
// '=' as an entry without name, and in unwrapped text ';' as a comment.
bool NameFits(const char* name, bool wrap)
{
    const char first = *SkipBlanks(name);
    if (first == '\0' || first == '[' || first == '}' || std::strchr(name, '=') != nullptr)
        return false;
    return wrap || first != ';';
}

// Whether a value reads back as that value (blanks around it aside): one whose first character
// is '{' reads as a block, and in wrapped text a backslash followed by spaces at its end joins
// the next line into it.
bool ValueFits(const char* value, bool wrap)
{
    if (*SkipBlanks(value) == '{')
        return false;
    if (!wrap)
        return true;
    const size_t length = std::strlen(value);
    size_t end = length;
    while (end > 0 && value[end - 1] == ' ')
        --end;
    return end == length || end == 0 || value[end - 1] != '\\';
}

} // namespace

class CKSEnvWriter {
public:
    CKSEnvWriter(bool wrap, bool crlf) : m_wrap(wrap), m_crlf(crlf) { m_out.reserve(65536); }

    // The whole environment; false when memory ran out or when a name or value would not read
    // back as itself.
    bool Write(const CKSEnv& env)
    {
        try {
            if (!m_wrap)
                Raw("__KS_ENV_READ_MODE__=NOT_WRAPPED"), RawLineEnd();
            if (env.IsSubEnv()) {
                ks_message("can not write subenv", nullptr, nullptr, kSource, __LINE__);
                return true;
            }
            for (const CKSEnvSection* s = env.GetFirstSection(); s != nullptr; s = env.GetNextSection(s)) {
                if (!Node(*s, 1))
                    return false;
            }
            return true;
        } catch (const std::bad_alloc&) {
            ks_error("Can not allocate buffer", nullptr, nullptr, kSource, __LINE__);
            return false;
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
        if ((!section && !NameFits(node.GetName(), m_wrap)) ||
            (data != nullptr && data->GetString() != nullptr && !ValueFits(data->GetString(), m_wrap))) {
            ks_error("Can not be written as env text:", node.GetName(), nullptr, kSource, __LINE__);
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
        if (m_wrap && *SkipBlanks(node.GetName()) == ';') {
            m_out.push_back('\\');
            RawLineEnd();
        }
        Text(node.GetName());
    }

    bool m_wrap;
    bool m_crlf;
    std::string m_out;
    char m_lastChar = '\0';
    int m_level = 1;
    long m_count = 0;
    long m_delay = 0;
};

char* CKSEnv::WriteString(bool wrap) const
{
    CKSEnvWriter writer(wrap, true);
    if (!writer.Write(*this))
        return nullptr;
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
    CKSEnvWriter writer(wrap, false);
    if (!writer.Write(*this))
        return false;
    // The file is replaced only when every write and the close succeeded.
    if (platform::win::ReplaceFileAtomically(path, writer.Text()) != 0) {
        ks_error("Can't open to write:", path, nullptr, kSource, __LINE__);
        return false;
    }
    return true;
}

} // namespace KS
