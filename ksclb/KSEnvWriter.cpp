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

} // namespace

class CKSEnvWriter {
public:
    CKSEnvWriter(bool wrap, bool crlf) : m_wrap(wrap), m_crlf(crlf) { m_out.reserve(65536); }

    // The whole environment; false when memory ran out.
    bool Write(const CKSEnv& env)
    {
        try {
            if (!m_wrap)
                Raw("__KS_ENV_READ_MODE__=NOT_WRAPPED"), RawLineEnd();
            if (env.IsSubEnv()) {
                ks_message("can not write subenv", nullptr, nullptr, kSource, __LINE__);
                return true;
            }
            for (const CKSEnvSection* s = env.GetFirstSection(); s != nullptr; s = env.GetNextSection(s))
                Node(*s, 1);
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

    void Node(const CKSEnvElement& node, int level)
    {
        if (node.GetName() == nullptr)
            return;
        m_level = level;
        if (const CKSEnvDataElement* data = node.ToEnvDataElement()) {
            Name(node, level);
            Text(" =");
            if (data->GetString() != nullptr)
                Text(data->GetString());
            LineEnd();
            return;
        }
        const CKSEnvBlock* block = node.ToEnvBlock();
        if (block == nullptr) {
            ks_error("Unknown env-Element", nullptr, nullptr, kSource, __LINE__);
            return;
        }
        if (node.ToEnvSection() != nullptr) {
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
        for (const CKSEnvElement* c = block->GetFirstElement(); c != nullptr; c = c->GetSuccElem())
            Node(*c, level + 2);
        m_level = level;
        if (node.ToEnvSection() == nullptr) {
            Indent(level);
            Text("}");
            LineEnd();
        }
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
