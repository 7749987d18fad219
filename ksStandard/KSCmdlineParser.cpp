/*
 * Turns program arguments, taken from argv or from a file of tokens, into calls of DoFunc with the
 * number of a registered option. Both readers offer the same stepping operations, so the parser
 * does not care where a token comes from. Options must be registered before Execute runs, because
 * it looks up each token it fetches and throws on an unknown one. An option's number is its
 * position in the parameter list, which therefore must not be reordered.
 */
#include "ksStandard/KSCmdlineParser.h"

#include "ksclb/KSFileName.h"
#include "platform/file/RegularFile.h"

#include <iostream>
#include <new>
#include <string>

namespace KS {

namespace {

// "/x" names the same option as "-x".
CKSString OptionKey(const char* text)
{
    CKSString key(text ? text : "");
    if (key.GetLength() > 0 && key.c_str()[0] == '/')
        key = CKSString("-") + key.Mid(1);
    return key;
}

} // namespace

CKSCmdlineParserException::~CKSCmdlineParserException() = default;

CKSCmdlineParam::CKSCmdlineParam(const char* key, const char* description)
    : m_key(key ? key : ""), m_description(description ? description : "")
{
}

int CKSCmdlineParam::operator==(const CKSCmdlineParam& other) const
{
    return m_key.CompareNoCase(other.m_key.c_str()) == 0 ? 1 : 0;
}

CKSBaseParamsReader::~CKSBaseParamsReader() = default;

// When the first token is itself the value rather than an option, it is returned once through
// Current; clearing the flag makes the next call move on as usual.
const char* CKSBaseParamsReader::GetParam()
{
    if (IsFirst() && m_direct) {
        m_direct = false;
        return Current();
    }
    return Next();
}

} // namespace KS

// --- CKSCmdlineParamsReader ---

const char* CKSCmdlineParamsReader::Next()
{
    ++m_index;
    if (AtEnd()) {
        // Stepping back keeps the index on the last token, so further calls return null again
        // instead of running ever further past the end.
        --m_index;
        return nullptr;
    }
    return m_argv ? m_argv[m_index] : nullptr;
}

const char* CKSCmdlineParamsReader::First()
{
    m_index = 0;
    return Next();
}

const char* CKSCmdlineParamsReader::Current()
{
    if (m_index < 1 || AtEnd() || !m_argv)
        return nullptr;
    return m_argv[m_index];
}

const char* CKSCmdlineParamsReader::GetOptionalParam()
{
    const long saved = m_index;
    const char* token = Next();
    if (token && token[0] != '-')
        return token;
    m_index = saved;
    return nullptr;
}

// --- CKSFileParamsReader ---

int CKSFileParamsReader::ReadByte()
{
    const int c = std::fgetc(m_file.get());
    if (c == EOF) {
        if (std::ferror(m_file.get()))
            ThrowUnreadable();
        return c;
    }
    if (++m_offset > kMaxFileBytes)
        ThrowUnreadable();
    return c;
}

int CKSFileParamsReader::ReadChar()
{
    const int c = ReadByte();
    if (c != '\r')
        return c;
    // A CR LF pair becomes one newline. After a lone CR the byte read ahead is pushed back and
    // taken off the count, since it will be read and counted again.
    const int next = ReadByte();
    if (next == '\n')
        return '\n';
    if (next != EOF) {
        std::ungetc(next, m_file.get());
        --m_offset;
    }
    return c;
}

[[noreturn]] void CKSFileParamsReader::ThrowUnreadable() const
{
    throw KS::CKSCmdlineParserException("Datei '%s' kann nicht zum Lesen ge~oeffnet werden", m_fileName.c_str());
}

void CKSFileParamsReader::Open()
{
    if (!ksFilePathValid(m_fileName.c_str()))
        throw KS::CKSCmdlineParserException("Datei '%s' kann nicht gefunden werden", m_fileName.c_str());
    platform::file::RegularFile opened = platform::file::OpenRegularFile(m_fileName.c_str());
    if (!opened.stream || opened.size > kMaxFileBytes)
        ThrowUnreadable();
    m_file.reset(opened.stream.release());
}

const char* CKSFileParamsReader::First()
{
    // The file is opened on the first call, not in the constructor, so a bad file name raises only
    // here.
    if (!m_file)
        Open();
    std::rewind(m_file.get());
    m_offset = 0;
    const char* token = Next();
    // Must follow Next, which clears the flag.
    m_first = true;
    // An empty first token ("" in the file) is a token as any other: the list goes on behind it.
    return token;
}

const char* CKSFileParamsReader::Next()
{
    // The returned pointer refers to m_token, so a token obtained earlier must not be used after
    // this call.
    m_token.Clear();
    m_first = false;
    if (!m_file)
        return nullptr;
    try {
        return ReadToken();
    } catch (const std::bad_alloc&) {
        ThrowUnreadable();
    }
}

// Tokens are separated by spaces and newlines; a tab is an ordinary character. A quote at the
// start of a token lets it contain spaces, up to the next quote or the end of the line: -o "my
// file" gives -o and my file. A quote further inside has no such effect, so a"b c gives a"b and c.
// Null means the end of the file, while "" gives an empty token.
const char* CKSFileParamsReader::ReadToken()
{
    int c = ReadChar();
    while (c == ' ' || c == '\n')
        c = ReadChar();
    if (c == EOF)
        return nullptr;
    // Every byte read counts against the bound (ReadByte), so a file that grows while it is
    // read is refused rather than read on without end.
    std::string token;
    if (c == '"') {
        for (c = ReadChar(); c != EOF && c != '"' && c != '\n'; c = ReadChar())
            token.push_back(static_cast<char>(c));
    } else {
        for (; c != EOF && c != ' ' && c != '\n'; c = ReadChar())
            token.push_back(static_cast<char>(c));
    }
    // A NUL byte in the file ends the token's text.
    m_token = token.c_str();
    return m_token.c_str();
}

bool CKSFileParamsReader::AtEnd()
{
    return !m_file || std::feof(m_file.get());
}

const char* CKSFileParamsReader::Current()
{
    return m_token.c_str();
}

const char* CKSFileParamsReader::GetOptionalParam()
{
    if (!m_file)
        return nullptr;
    const long saved = std::ftell(m_file.get());
    const long long savedOffset = m_offset;
    const char* token = Next();
    if (token && token[0] != '-')
        return token;
    // The look-ahead may have reached the end of the file, so its state is cleared before going
    // back. The byte count goes back too, otherwise the re-read bytes would count twice against
    // the limit.
    std::clearerr(m_file.get());
    std::fseek(m_file.get(), saved, SEEK_SET);
    m_offset = savedOffset;
    return nullptr;
}

// --- CKSCmdlineParser ---

namespace KS {

CKSCmdlineParser::CKSCmdlineParser(unsigned long argc, char** argv)
{
    // A single argument such as @params.txt names a file to read the tokens from; with any further
    // argument the @ has no special meaning here.
    if (argc == 2 && argv && argv[1] && argv[1][0] == '@')
        m_reader = std::make_unique<CKSFileParamsReader>(CKSString(argv[1] + 1));
    else
        m_reader = std::make_unique<CKSCmdlineParamsReader>(argc, argv);
    RegisterParam("-?", "Liste der verf~uegbaren Parameter und deren Bedeutung", m_helpId);
}

CKSCmdlineParser::~CKSCmdlineParser() = default;

CKSCmdlineParser::Params::const_iterator CKSCmdlineParser::Find(const CKSString& key) const
{
    for (auto it = m_params.begin(); it != m_params.end(); ++it) {
        if (it->Key().CompareNoCase(key.c_str()) == 0)
            return it;
    }
    return m_params.end();
}

// Registering a known key again, in other case or with / for -, yields the existing number and
// keeps the first description. After -? (0) and -o (1), registering /O sets id to 1.
void CKSCmdlineParser::RegisterParam(const char* key, const char* description, long& id)
{
    const CKSString k = OptionKey(key);
    const auto found = Find(k);
    if (found == m_params.end()) {
        m_params.emplace_back(k.c_str(), description);
        id = static_cast<long>(m_params.size()) - 1;
        return;
    }
    id = static_cast<long>(found - m_params.begin());
}

void CKSCmdlineParser::Execute()
{
    const CKSString about = getAbout();
    if (!about.IsEmpty())
        std::cout << about.c_str() << "\n\n";
    for (const char* token = m_reader->First(); token; token = m_reader->Next()) {
        const CKSString key = OptionKey(token);
        auto option = Find(key);
        // An unknown first token without a leading - goes to the option "*", if registered. The
        // test looks at the token, not the key: /tmp/a has the key -tmp/a, yet still counts as a
        // plain value here. The direct flag then lets GetParam return this token instead of the
        // one after it.
        if (option == m_params.end() && m_reader->IsFirst() && token[0] != '-') {
            option = Find("*");
            if (option != m_params.end())
                m_reader->SetDirectParam(true);
        }
        if (option == m_params.end())
            throw CKSCmdlineParserException("KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden '%s'", key.c_str());
        DoFunc(static_cast<long>(option - m_params.begin()), option);
    }
}

void CKSCmdlineParser::ShowHelp() const
{
    std::cout << "Verfuegbare Parameter:\n\n";
    for (const CKSCmdlineParam& param : m_params) {
        CKSString line;
        line.Format("  %5s  %s\n", param.Key().c_str(), param.Description().c_str());
        std::cout << line.c_str();
    }
    std::cout.flush();
}

// Handles the help option alone; any other number raises. The cast matches the %hu in the message.
void CKSCmdlineParser::DoFunc(long id, Params::const_iterator option)
{
    if (id == m_helpId) {
        ShowHelp();
        return;
    }
    throw CKSCmdlineParserException("KS::CKSCmdlineParser::DoFunc: Falscher Parameter %hu ('%s')",
                                    static_cast<unsigned short>(id), option->Key().c_str());
}

CKSString CKSCmdlineParser::getAbout()
{
    const char* name = GetProgramName();
    CKSString about;
    about.Format("%s, Version %hu", name ? name : "", GetProgramVersion());
    return about;
}

} // namespace KS
