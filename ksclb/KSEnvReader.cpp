// Reading env text: sections in square brackets, "name =value" lines, blocks in braces, comment
// lines starting with ';', lines joined by a trailing backslash (wrapped text), and a header
// line that tells unwrapped text.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"
#include "platform/file/RegularFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace KS {

using envdetail::kSource;

namespace {

constexpr std::string_view kHeaderKey = "__KS_ENV_READ_MODE__";
constexpr std::string_view kNotWrapped = "NOT_WRAPPED";

enum class Token { Equal, Section, BlockEnd, End, Name };

} // namespace

class CKSEnvReader {
public:
    // `quotable`: the text may be quoted in the log (the log may be read by users that may not
    // read the file).
    CKSEnvReader(CKSEnv& env, const char* text, size_t size, const char* fileName, bool quotable)
        : m_env(env), m_p(text), m_end(text + size), m_fileName(fileName != nullptr ? fileName : ""),
          m_quotable(quotable)
    {
    }

    EKSEnvError Read(CKSEnv::EEnvReadMode mode)
    {
        try {
            ReadHeader(mode);
            ClassifyBytes();
            SkipToFirstSection();
            m_env.ResetLastError();
            return ReadSections();
        } catch (const std::bad_alloc&) {
            ks_error("CKSEnvReader::AccumulateString : Out of memory", m_fileName.c_str(), nullptr,
                     kSource, __LINE__);
            return KSENV_FAILED;
        }
    }

private:
    // Raw characters: CR is dropped; -1 at the end.
    int Raw()
    {
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p++);
            if (c != '\r')
                return c;
        }
        return -1;
    }

    // Comment lines: a ';' first on a line (after blanks) skips up to its LF.
    int Commented()
    {
        int c = Raw();
        if (m_lineStart) {
            if (c == ';') {
                do
                    c = Raw();
                while (c != '\n' && c != -1);
            } else if (c != ' ' && c != '\t') {
                m_lineStart = false;
            }
        }
        if (c == '\n')
            m_lineStart = true;
        return c;
    }

    // Joined lines (not in unwrapped text): backslashes, spaces and a LF.
    int Next()
    {
        if (m_pendBackslashes > 0) {
            --m_pendBackslashes;
            return '\\';
        }
        if (m_pendSpaces > 0) {
            --m_pendSpaces;
            return ' ';
        }
        if (m_pendLineFeed) {
            m_pendLineFeed = false;
            return '\n';
        }
        for (;;) {
            int c;
            if (m_hasPushback) {
                c = m_pushback;
                m_hasPushback = false;
            } else {
                c = Commented();
            }
            if (c != '\\' || m_wrapped == false)
                return c;
            size_t backslashes = 1;
            while ((c = Commented()) == '\\')
                ++backslashes;
            size_t spaces = 0;
            while (c == ' ') {
                ++spaces;
                c = Commented();
            }
            if (c == '\n' && (backslashes == 1 || spaces > 0)) {
                m_lineStart = false; // a join: the next line continues this one
                continue;
            }
            if (c == '\n') {
                m_pendBackslashes = backslashes - 2;
                m_pendLineFeed = true;
                return '\\';
            }
            // No join: the backslashes and spaces are data, the character after them is
            // examined again.
            m_pendBackslashes = backslashes - 1;
            m_pendSpaces = spaces;
            m_pushback = c;
            m_hasPushback = true;
            return '\\';
        }
    }

    // The classes of the bytes that the fast paths below stop at.
    enum : unsigned char {
        kWhite = 1, // blank or line end
        kBreak = 2, // ends a run of plain characters: line ends, and the backslash of a join
    };

    void ClassifyBytes()
    {
        for (const unsigned char c : {' ', '\t', '\r', '\n'})
            m_class[c] |= kWhite;
        for (const unsigned char c : {'\r', '\n'})
            m_class[c] |= kBreak;
        if (m_wrapped)
            m_class['\\'] |= kBreak;
    }

    unsigned char ClassOf(const char* p) const { return m_class[static_cast<unsigned char>(*p)]; }

    // Blanks and line ends straight from the input when nothing is pending: they change no
    // state but the line start, which a LF sets.
    void SkipWhiteRaw()
    {
        if (m_pendBackslashes != 0 || m_pendSpaces != 0 || m_pendLineFeed || m_hasPushback)
            return;
        for (; m_p < m_end && (ClassOf(m_p) & kWhite) != 0; ++m_p) {
            if (*m_p == '\n')
                m_lineStart = true;
        }
    }

    bool Quiet() const
    {
        return m_pendBackslashes == 0 && m_pendSpaces == 0 && !m_pendLineFeed && !m_hasPushback &&
               !m_lineStart;
    }

    int NextNonBlank()
    {
        int c;
        do
            c = Next();
        while (c == ' ' || c == '\t');
        return c;
    }

    // Characters from first up to the terminator (consumed) or the end; trailing blanks cut.
    // True when the terminator ended it.
    bool Accumulate(int first, int terminator)
    {
        m_acc.clear();
        if (first == terminator)
            return true;
        bool terminated = false;
        if (first != -1) {
            m_acc.push_back(static_cast<char>(first));
            for (;;) {
                if (Quiet()) {
                    const char* s = m_p;
                    while (s < m_end && (ClassOf(s) & kBreak) == 0 && *s != terminator)
                        ++s;
                    m_acc.append(m_p, s);
                    m_p = s;
                }
                const int c = Next();
                terminated = c == terminator;
                if (terminated || c == -1)
                    break;
                m_acc.push_back(static_cast<char>(c));
            }
        }
        size_t n = m_acc.size();
        while (n > 0 && (m_acc[n - 1] == ' ' || m_acc[n - 1] == '\t'))
            --n;
        m_acc.resize(n);
        return terminated;
    }

    Token NextToken()
    {
        if (m_equalPending) {
            m_equalPending = false;
            return Token::Equal;
        }
        SkipWhiteRaw();
        int c;
        do
            c = Next();
        while (c == '\n' || c == ' ' || c == '\t');
        switch (c) {
        case '=': return Token::Equal;
        case '[': return Token::Section;
        case '}': return Token::BlockEnd;
        case -1: return Token::End;
        default: break;
        }
        m_equalPending = Accumulate(c, '=');
        m_name.swap(m_acc);
        return Token::Name;
    }

    void ReadHeader(CKSEnv::EEnvReadMode mode)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(m_p, '\n', static_cast<size_t>(m_end - m_p)));
        const std::string_view first(m_p, static_cast<size_t>((lineEnd != nullptr ? lineEnd : m_end) - m_p));
        const bool header = first.substr(0, kHeaderKey.size()) == kHeaderKey;
        if (header) {
            m_p = lineEnd != nullptr ? lineEnd + 1 : m_end;
            if (mode == CKSEnv::ENV_READ_AUTO)
                mode = first.find(kNotWrapped) != std::string_view::npos ? CKSEnv::ENV_READ_NOT_WRAPPED
                                                                         : CKSEnv::ENV_READ_WRAPPED;
        }
        m_wrapped = mode != CKSEnv::ENV_READ_NOT_WRAPPED;
    }

    void SkipToFirstSection()
    {
        int c;
        do
            c = Next();
        while (c != '[' && c != -1);
        m_token = c == '[' ? Token::Section : Token::End;
    }

    void Error(const char* text) const
    {
        ks_error(text, m_fileName.c_str(), nullptr, kSource, __LINE__);
    }

    struct FreeRaw {
        void operator()(void* p) const { ::operator delete(p); }
    };

    // Copies text with its terminator to `to`, which it returns.
    static char* CopyText(const std::string& text, char* to)
    {
        std::memcpy(to, text.data(), text.size());
        to[text.size()] = '\0';
        return to;
    }

    // A node in one allocation with its texts behind its fields: the name and, for a data
    // element, the value, each with its escapes undone. One allocation a node instead of one
    // for the node and one for each text.
    template <class Node, class... Args>
    static std::unique_ptr<Node> NewNode(std::string& name, std::string* value, Args... args)
    {
        envdetail::UndoEscapes(name);
        if (value != nullptr)
            envdetail::UndoEscapes(*value);
        const size_t room = name.size() + 1 + (value != nullptr ? value->size() + 1 : 0);
        std::unique_ptr<void, FreeRaw> raw(::operator new(sizeof(Node) + room));
        char* texts = static_cast<char*>(raw.get()) + sizeof(Node);
        std::unique_ptr<Node> node(::new (raw.get()) Node(args...));
        raw.release();
        node->m_ownTexts = texts;
        node->m_ownRoom = room;
        node->PutName(CopyText(name, texts));
        if constexpr (std::is_same_v<Node, CKSEnvDataElement>)
            node->PutData(CopyText(*value, texts + name.size() + 1), value->size());
        return node;
    }

    static void Append(CKSEnvBlock& block, CKSEnvElement* element)
    {
        block.InsertElementIntoContainer(element);
        block.AppendToChain(element);
    }

    EKSEnvError ReadSections()
    {
        for (;;) {
            if (m_token == Token::End)
                return KSENV_OK;
            if (m_token != Token::Section) {
                Error("Section expected");
                return KSENV_SYNTAX;
            }
            Accumulate(NextNonBlank(), ']');
            std::string name;
            name.swap(m_acc);
            auto section = NewNode<CKSEnvSection>(name, nullptr, nullptr);
            m_token = NextToken();
            const EKSEnvError e = ReadElements(*section, 1);
            if (e != KSENV_OK) {
                ks_error("Fehler beim Lesen der Sektion:", m_quotable ? section->GetName() : nullptr,
                         m_fileName.c_str(), kSource, __LINE__);
                return e;
            }
            if (!m_env.InsertSection(section.get()))
                return KSENV_FAILED;
            section.release();
        }
    }

    EKSEnvError ReadElements(CKSEnvBlock& block, int level)
    {
        while (m_token == Token::Name) {
            // The name stays in m_name: the equal sign after it is already known or an error.
            std::string& name = m_name;
            if (NextToken() != Token::Equal) {
                Error("Equal sign expected");
                return KSENV_SYNTAX;
            }
            const int c = NextNonBlank();
            if (c == '{') {
                if (level + 1 > kEnvMaxDepth) {
                    Error("Blocks nested too deeply");
                    return KSENV_SYNTAX;
                }
                auto inner = NewNode<CKSEnvBlock>(name, nullptr, nullptr);
                m_token = NextToken();
                const EKSEnvError e = ReadElements(*inner, level + 1);
                if (e != KSENV_OK)
                    return e;
                if (m_token != Token::BlockEnd) {
                    Error("Cbracesymbol expected");
                    return KSENV_SYNTAX;
                }
                m_token = NextToken();
                Append(block, inner.release());
                continue;
            }
            Accumulate(c, '\n');
            auto data = NewNode<CKSEnvDataElement>(name, &m_acc, nullptr, static_cast<const char*>(nullptr));
            m_token = NextToken();
            Append(block, data.release());
        }
        return KSENV_OK;
    }

    CKSEnv& m_env;
    const char* m_p;
    const char* m_end;
    std::string m_fileName;
    bool m_quotable = false;
    bool m_wrapped = true;
    bool m_lineStart = true;
    size_t m_pendBackslashes = 0;
    size_t m_pendSpaces = 0;
    bool m_pendLineFeed = false;
    int m_pushback = 0;
    bool m_hasPushback = false;
    bool m_equalPending = false;
    Token m_token = Token::End;
    std::array<unsigned char, 256> m_class{};
    std::string m_acc;
    std::string m_name;
};

// Whether this environment may read the source; on true its sections are gone.
static bool StartReading(CKSEnv& env, bool isSub, const char* source)
{
    if (source == nullptr) {
        ks_error("NULL-Pointer", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    if (isSub) {
        ks_message("can not read subenv", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    env.DeleteEnvironmentSections();
    return true;
}

EKSEnvError CKSEnv::ReadString(const char* text, EEnvReadMode mode)
{
    if (!StartReading(*this, m_isSub, text))
        return KSENV_FAILED;
    CKSEnvReader reader(*this, text, std::strlen(text), nullptr, true);
    return reader.Read(mode);
}

EKSEnvError CKSEnv::ReadFile(const char* path, EEnvReadMode mode)
{
    if (!StartReading(*this, m_isSub, path))
        return KSENV_FAILED;
    // Only a regular file is read: a pipe, a device or a folder may block or never end.
    std::string content;
    struct stat read {};
    auto file = std::make_shared<platform::file::FileIdentity>();
    // Until it is read whole, nothing of the environment goes back into that file.
    m_readFrom = ReadFrom{path, true, nullptr};
    if (const int error = platform::file::ReadRegularFile(path, content, ksclb::kLargestTextFile, &read, file.get())) {
        ks_error("Can't open to read:", path, nullptr, kSource, __LINE__);
        if (error == ENOENT) // no file: one may be made where there is still none
            m_readFrom = ReadFrom{path, false, std::move(file)};
        return KSENV_FAILED;
    }
    // No env text holds a NUL byte (and a sparse file is all of them).
    if (content.find('\0') != std::string::npos) {
        ks_error("NUL byte in env text:", path, nullptr, kSource, __LINE__);
        return KSENV_SYNTAX;
    }
    // The log quotes a section's name only from a file that everybody may read.
    CKSEnvReader reader(*this, content.data(), content.size(), path, (read.st_mode & S_IROTH) != 0);
    const EKSEnvError e = reader.Read(mode);
    if (e == KSENV_OK) {
        SetFileMTime(static_cast<long>(read.st_mtime));
        m_readFrom = ReadFrom{path, false, std::move(file)};
    }
    return e;
}

} // namespace KS
