#include "ksStandard/KSCmdlineParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using KS::CKSCmdlineParser;
using KS::CKSCmdlineParserException;

static_assert(!std::is_copy_constructible_v<CKSCmdlineParser>);

// Captures what the parser writes to the standard output.
class CapturedOutput {
public:
    CapturedOutput() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(m_old); }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_old;
};

// A program with -o <value>, -v [value], -a and the catch-all "*"; it records what it is told.
class Program : public CKSCmdlineParser {
public:
    Program(std::vector<std::string> args, bool withCatchAll = true)
        : Program(Holder(std::move(args)), withCatchAll)
    {
    }

    std::vector<std::string> calls;
    long out = -1, verbose = -1, all = -1, star = -1, again = -1;

    const char* GetProgramName() override { return "Prog"; }
    unsigned short GetProgramVersion() override { return 7; }

protected:
    void DoFunc(long id, Params::const_iterator option) override
    {
        auto text = [](const char* t) { return t ? std::string(t) : std::string("<null>"); };
        if (id == out)
            calls.push_back("o=" + text(ParamsReader().GetParam()));
        else if (id == verbose)
            calls.push_back("v=" + text(ParamsReader().GetOptionalParam()));
        else if (id == all)
            calls.push_back("a");
        else if (id == star)
            calls.push_back("*=" + text(ParamsReader().GetParam()));
        else
            CKSCmdlineParser::DoFunc(id, option);
    }

private:
    struct Args {
        std::vector<std::string> strings;
        std::vector<char*> pointers;
    };
    static std::shared_ptr<Args> Holder(std::vector<std::string> args)
    {
        auto holder = std::make_shared<Args>();
        holder->strings = std::move(args);
        holder->strings.insert(holder->strings.begin(), "prog");
        for (std::string& s : holder->strings)
            holder->pointers.push_back(s.data());
        holder->pointers.push_back(nullptr);
        return holder;
    }
    Program(std::shared_ptr<Args> args, bool withCatchAll)
        : CKSCmdlineParser(args->strings.size(), args->pointers.data()), m_args(std::move(args))
    {
        RegisterParam("-o", "output", out);
        RegisterParam("-v", "verbose", verbose);
        RegisterParam("/a", "all", all);
        RegisterParam("-O", "again", again);
        if (withCatchAll)
            RegisterParam("*", "file", star);
    }

    std::shared_ptr<Args> m_args;
};

std::string Execute(Program& program)
{
    CapturedOutput output;
    program.Execute();
    return output.Text();
}

std::string Failure(Program& program)
{
    CapturedOutput output;
    try {
        program.Execute();
    } catch (const CKSCmdlineParserException& e) {
        return e.Message().c_str();
    }
    return "no exception";
}

TEST(KSCmdlineParser, OptionsAndValues)
{
    Program none({});
    EXPECT_EQ(Execute(none), "Prog, Version 7\n\n");
    EXPECT_TRUE(none.calls.empty());
    EXPECT_EQ(none.again, none.out);

    Program help({"/?"});
    EXPECT_EQ(Execute(help), "Prog, Version 7\n\nVerfuegbare Parameter:\n\n"
                         "     -?  Liste der verf~uegbaren Parameter und deren Bedeutung\n"
                         "     -o  output\n     -v  verbose\n     -a  all\n      *  file\n");

    Program options({"/O", "x y", "-v", "-A", "-v", "value", "-v"});
    Execute(options);
    EXPECT_EQ(options.calls, (std::vector<std::string>{"o=x y", "v=<null>", "a", "v=value", "v=<null>"}));

    Program direct({"file.dat", "-a"});
    Execute(direct);
    EXPECT_EQ(direct.calls, (std::vector<std::string>{"*=file.dat", "a"}));
    Program slashed({"/x"});
    Execute(slashed);
    EXPECT_EQ(slashed.calls, (std::vector<std::string>{"*=/x"}));

    struct Case {
        std::vector<std::string> args;
        bool catchAll;
        const char* message;
    };
    const Case failures[] = {
        {{"-a", "file.dat"}, true, "KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden 'file.dat'"},
        {{"-x"}, true, "KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden '-x'"},
        {{"file.dat"}, false, "KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden 'file.dat'"},
        {{"@missing/args.txt"}, true, "Datei 'missing/args.txt' kann nicht zum Lesen ge~oeffnet werden"},
        {{"@"}, true, "Datei '' kann nicht gefunden werden"},
    };
    for (const Case& c : failures) {
        Program p(c.args, c.catchAll);
        EXPECT_EQ(Failure(p), c.message);
    }
    // "@file" with a second argument is an ordinary token.
    Program two({"@args.txt", "-a"}, false);
    EXPECT_EQ(Failure(two), "KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden '@args.txt'");
}

class ResponseFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("ks-cmdline-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Write(const std::string& text)
    {
        const std::string path = (m_dir / "args.txt").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path m_dir;
};

TEST_F(ResponseFile, TokensWithQuotesAndCrLf)
{
    Program p({"@" + Write("file.dat\r\n-o \"C:\\Mein Ordner\"\r\n-v -v \r\n  a\"b\r\n-v \"\"\r\n-o last")});
    Execute(p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"*=file.dat", "o=C:\\Mein Ordner", "v=<null>", "v=a\"b", "v=",
                                                 "o=last"}));
    Program tab({"@" + Write("-v\tx")});
    EXPECT_EQ(Failure(tab), "KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden '-v\tx'");
}

TEST_F(ResponseFile, EmptyAndUnterminated)
{
    Program empty({"@" + Write("")});
    Execute(empty);
    EXPECT_TRUE(empty.calls.empty());
    Program blank({"@" + Write(" \n\n ")});
    Execute(blank);
    EXPECT_TRUE(blank.calls.empty());
    Program last({"@" + Write("-o\nend")});
    Execute(last);
    EXPECT_EQ(last.calls, (std::vector<std::string>{"o=end"}));
    Program lone({"@" + Write("-o a\rb")});
    Execute(lone);
    EXPECT_EQ(lone.calls, (std::vector<std::string>{"o=a\rb"}));
}

// An empty token is a token wherever it stands: first in a file it is read as the first token
// of the command line is (the catch-all takes it, or it names no option), and the tokens behind
// it are read on.
TEST_F(ResponseFile, AnEmptyFirstTokenIsATokenAsAnyOther)
{
    const char* const unknown = "KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden ''";
    struct Case {
        std::string file;
        bool catchAll;
        std::vector<std::string> calls;
        const char* message; // null: Execute ends normally
    };
    const Case cases[] = {
        {"\"\" -v -v -bogus", false, {}, unknown},
        {"\"\" -v -v -bogus", true, {"*=", "v=<null>", "v=<null>"},
         "KS::CKSCmdlineParser::Execute: Falscher Parameter gefunden '-bogus'"},
        {"\"\" -v -a", true, {"*=", "v=<null>", "a"}, nullptr},
        {"\"\"", true, {"*="}, nullptr},
        {"\"\"", false, {}, unknown},
        {"  \n\"\"\n-a", true, {"*=", "a"}, nullptr},
        {"\"\n-a", true, {"*=", "a"}, nullptr},
        {"-a \"\"", true, {"a"}, unknown},
        {"-v \"\" -a", true, {"v=", "a"}, nullptr},
    };
    for (const Case& c : cases) {
        Program p({"@" + Write(c.file)}, c.catchAll);
        const std::string message = Failure(p);
        EXPECT_EQ(message, c.message ? c.message : "no exception") << c.file;
        EXPECT_EQ(p.calls, c.calls) << c.file;
    }
    // The same token on the command line.
    Program argument({"", "-a"}, false);
    EXPECT_EQ(Failure(argument), unknown);
}

// Only a regular file of at most kMaxFileBytes is read: whatever else the name gives - a folder,
// a named pipe without a writer, a device that never ends, a file too large for a command line -
// is refused at once with the parser's own failure, never read until the memory runs out.
TEST_F(ResponseFile, WhatCannotBeReadAsTextIsRefused)
{
    const std::filesystem::path folder = m_dir / "folder";
    std::filesystem::create_directories(folder);
    const std::filesystem::path pipe = m_dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto sparse = [&](const char* name, long long size) {
        const std::filesystem::path path = m_dir / name;
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        return path;
    };
    const std::filesystem::path huge = sparse("huge.txt", CKSFileParamsReader::kMaxFileBytes + 1);
    for (const std::filesystem::path& path : {folder, pipe, std::filesystem::path("/dev/zero"), huge}) {
        Program p({"@" + path.string()});
        EXPECT_EQ(Failure(p), "Datei '" + path.string() + "' kann nicht zum Lesen ge~oeffnet werden");
        EXPECT_TRUE(p.calls.empty()) << path;
    }
    // The largest file that is read: its NUL bytes end the one token's text at once, and the
    // catch-all takes that empty token.
    Program largest({"@" + sparse("largest.txt", CKSFileParamsReader::kMaxFileBytes).string()});
    Execute(largest);
    EXPECT_EQ(largest.calls, (std::vector<std::string>{"*="}));
}

// The bound holds for every byte read, not only at the open: a file that another process keeps
// appending to while it is read is refused once more than kMaxFileBytes have been read - by
// tokens or by the blanks between them - never read on as long as it grows.
TEST_F(ResponseFile, AFileThatGrowsWhileItIsReadIsRefusedAtTheBound)
{
    for (const char* piece : {"-a ", " \n"}) {
        const std::string path = Write("-a\n");
        CKSFileParamsReader reader{KS::CKSString(path.c_str())};
        ASSERT_STREQ(reader.First(), "-a");
        // A child appends 2 MiB of the piece in each of twelve rounds (24 MiB, half again the
        // bound), all before the reader reads on.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::FILE* f = std::fopen(path.c_str(), "ab");
            std::string block;
            while (block.size() < (2u << 20))
                block += piece;
            for (int round = 0; round < 12 && f != nullptr; ++round)
                std::fwrite(block.data(), 1, block.size(), f);
            _exit(f != nullptr && std::fclose(f) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        long long tokens = 0;
        try {
            while (reader.Next() != nullptr)
                ++tokens;
            ADD_FAILURE() << "read to the end: " << tokens << " tokens";
        } catch (const CKSCmdlineParserException&) {
        }
        // At most the bound was read: three bytes a token.
        EXPECT_LE(tokens, CKSFileParamsReader::kMaxFileBytes / 3) << piece;
        EXPECT_GT(std::filesystem::file_size(path), static_cast<std::uintmax_t>(CKSFileParamsReader::kMaxFileBytes));
    }
}

} // namespace
