// Fuzz target: the command-line parser over arguments and over a response file.
// Input: the bytes, split at NUL bytes into arguments; the same bytes also form a response file.
// Property: only CKSCmdlineParserException escapes Execute; no token read from the response file
// holds a line feed, or a carriage return that stood before a line feed; an Execute over the
// response file that ends without an exception has read the file to its end.
#include "fuzz/FuzzSupport.h"
#include "ksStandard/KSCmdlineParser.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ksfuzz::Check;

class Program : public KS::CKSCmdlineParser {
public:
    Program(unsigned long argc, char** argv, const std::string& file) : CKSCmdlineParser(argc, argv), m_file(file)
    {
        RegisterParam("-a", "all", m_a);
        RegisterParam("-o", "output", m_o);
        RegisterParam("-v", "verbose", m_v);
        RegisterParam("*", "file", m_star);
    }
    bool ReadToTheEnd() { return ParamsReader().AtEnd(); }
    const char* GetProgramName() override { return "fuzz"; }
    unsigned short GetProgramVersion() override { return 1; }

protected:
    void DoFunc(long id, Params::const_iterator option) override
    {
        if (id == m_o || id == m_star)
            CheckToken(ParamsReader().GetParam());
        else if (id == m_v)
            CheckToken(ParamsReader().GetOptionalParam());
        else if (id != m_a)
            CKSCmdlineParser::DoFunc(id, option);
    }

private:
    void CheckToken(const char* token)
    {
        if (!token)
            return;
        const std::string text(token);
        if (m_file.empty())
            return; // an argument is what the caller passed, line feeds included
        Check(text.find('\n') == std::string::npos, "a token of the file holds a line feed", text);
        if (text.empty() || text.back() != '\r')
            return;
        // A carriage return at a token's end stood before a blank, a quote, a NUL byte (which ends
        // a token's text), a line end of its own or the end of the file, never right before a line
        // feed (that pair is the line end).
        const bool standsFree = m_file.find(text + " ") != std::string::npos ||
                                m_file.find(text + "\r\n") != std::string::npos ||
                                m_file.find(text + "\"") != std::string::npos ||
                                m_file.find(text + std::string(1, '\0')) != std::string::npos || m_file.ends_with(text);
        Check(standsFree, "a token keeps the carriage return of a line end", text);
    }

    std::string m_file;
    long m_a = -1, m_o = -1, m_v = -1, m_star = -1;
};

// True when Execute ended without an exception.
bool Run(Program& program)
{
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    bool ended = true;
    try {
        program.Execute();
    } catch (const KS::CKSCmdlineParserException&) {
        ended = false;
    }
    std::cout.rdbuf(old);
    return ended;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> args{"prog"};
    std::string current;
    for (char c : bytes) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Program direct(args.size(), argv.data(), std::string());
    Run(direct);

    const std::string path = (ksfuzz::PrivateFolder::Path() / "args.txt").string();
    std::ofstream(path, std::ios::binary) << bytes;
    std::string at = "@" + path;
    char* fileArgv[] = {args[0].data(), at.data(), nullptr};
    Program fromFile(2, fileArgv, bytes);
    if (Run(fromFile))
        Check(fromFile.ReadToTheEnd(), "the run ended before the end of the response file", bytes);
    return 0;
}
