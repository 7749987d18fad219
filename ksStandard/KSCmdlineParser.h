#pragma once
// The command-line handling of the suite's console programs. A program derives from the parser,
// registers its options (each gets an id, its position in registration order) and calls Execute,
// which prints an about line, walks the tokens and calls DoFunc for each option found. Tokens come
// from the arguments or, when the only argument is "@file", from that response file. "-?" is
// built in and lists the options.
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace KS {

class CKSCmdlineParserException : public CKSBaseException {
public:
    // printf-style, each conversion checked against its argument.
    template <class... Args>
    explicit CKSCmdlineParserException(const char* format, const Args&... args)
        : CKSBaseException(Formatted(format, args...))
    {
    }
    CKSCmdlineParserException(const CKSCmdlineParserException& other) = default;
    CKSCmdlineParserException& operator=(const CKSCmdlineParserException& other) = default;
    ~CKSCmdlineParserException() override;

private:
    template <class... Args>
    static CKSString Formatted(const char* format, const Args&... args)
    {
        CKSString text;
        text.Format(format, args...);
        return text;
    }
};

class CKSCmdlineParam {
public:
    CKSCmdlineParam() = default;
    CKSCmdlineParam(const char* key, const char* description);

    CKSString Key() const { return m_key; }
    CKSString Description() const { return m_description; }
    // Keys compare case-blind; descriptions are not compared.
    int operator==(const CKSCmdlineParam& other) const;
    int operator!=(const CKSCmdlineParam& other) const { return !(*this == other); }

private:
    CKSString m_key;
    CKSString m_description;
};

// A source of tokens. Tokens are NUL-terminated texts owned by the source, valid until its next
// call; null means there is none.
class CKSBaseParamsReader {
public:
    virtual ~CKSBaseParamsReader();

    virtual const char* Next() = 0;
    virtual const char* First() = 0;
    virtual bool AtEnd() = 0;
    virtual bool IsFirst() = 0;
    // The value of the option being handled: the current token itself when the catch-all "*" took
    // it, else the next token.
    virtual const char* GetParam();
    // The next token unless there is none or it begins with "-"; then null, and the position is
    // where it was.
    virtual const char* GetOptionalParam() = 0;

protected:
    CKSBaseParamsReader() = default;
    CKSBaseParamsReader(const CKSBaseParamsReader&) = default;
    CKSBaseParamsReader& operator=(const CKSBaseParamsReader&) = default;

    bool DirectParamExists() const { return m_direct; }
    void SetDirectParam(bool on) { m_direct = on; }
    // The token the source stands at.
    virtual const char* Current() = 0;

private:
    friend class CKSCmdlineParser;
    bool m_direct = false;
};

} // namespace KS

// The program's arguments; argument 0 (the program) is never a token.
class CKSCmdlineParamsReader : public KS::CKSBaseParamsReader {
public:
    CKSCmdlineParamsReader(unsigned long argc, char** argv) : m_count(argc), m_argv(argv) {}

    const char* Next() override;
    const char* First() override;
    bool AtEnd() override { return m_index < 0 || static_cast<unsigned long>(m_index) >= m_count; }
    bool IsFirst() override { return m_index <= 1; }
    const char* GetOptionalParam() override;

protected:
    const char* Current() override;

private:
    long m_index = 1;
    unsigned long m_count;
    char** m_argv;
};

// The tokens of a response file: separated by blanks and line ends, a token in double quotes may
// hold blanks. A carriage return before a line feed is no part of the text.
// Only a regular file of at most kMaxFileBytes is read: a folder, a named pipe, a device or a
// larger file cannot be read as text.
class CKSFileParamsReader : public KS::CKSBaseParamsReader {
public:
    static constexpr long long kMaxFileBytes = 16ll << 20;

    explicit CKSFileParamsReader(const KS::CKSString& fileName) : m_fileName(fileName) {}

    const char* Next() override;
    // Opens the file at the first call: "Datei '%s' kann nicht gefunden werden" for a name that is
    // no valid path, "Datei '%s' kann nicht zum Lesen ge~oeffnet werden" for one that cannot be read
    // as text (also raised by Next when the file cannot be read on). Null only for a file
    // without tokens; an empty first token ("") is returned as the token it is.
    const char* First() override;
    bool AtEnd() override;
    bool IsFirst() override { return m_first; }
    const char* GetOptionalParam() override;

protected:
    const char* Current() override;

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void Open();
    int ReadChar();
    // One byte, counted: the file is refused once more bytes have been read than the bound
    // allows (it may grow while it is read).
    int ReadByte();
    const char* ReadToken();
    [[noreturn]] void ThrowUnreadable() const;

    KS::CKSString m_fileName;
    KS::CKSString m_token;
    std::unique_ptr<std::FILE, Closer> m_file;
    bool m_first = true;
    long long m_offset = 0; // bytes read from the start of the file
};

namespace KS {

class CKSCmdlineParser {
public:
    using Params = std::vector<CKSCmdlineParam>;

    CKSCmdlineParser(unsigned long argc, char** argv);
    CKSCmdlineParser(const CKSCmdlineParser&) = delete;
    CKSCmdlineParser& operator=(const CKSCmdlineParser&) = delete;
    virtual ~CKSCmdlineParser();

    // Runs through the tokens; CKSCmdlineParserException for a token that names no option.
    void Execute();
    void ShowHelp() const;

    virtual const char* GetProgramName() = 0;
    virtual unsigned short GetProgramVersion() = 0;

protected:
    // A key registered before (case-blind, "/" read as "-") keeps its first id.
    void RegisterParam(const char* key, const char* description, long& id);
    // The help for "-?"; other ids raise CKSCmdlineParserException.
    virtual void DoFunc(long id, Params::const_iterator option);
    virtual CKSString getAbout();
    CKSBaseParamsReader& ParamsReader() { return *m_reader; }

private:
    Params::const_iterator Find(const CKSString& key) const;

    std::unique_ptr<CKSBaseParamsReader> m_reader;
    Params m_params;
    long m_helpId = 0;
};

} // namespace KS
