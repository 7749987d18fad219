/*
 * Checks what the library reports and where it goes: debugger output, message boxes or the log
 * file. The KsReport tests call it directly and catch its output with captures and box handlers.
 * The KsLog tests prepare an ini, let a child process make the reports and then compare the log it
 * left behind, with the time lines masked so that whole texts can be compared. Program name, error
 * switch, begin/end trace and handler stack persist from call to call, so the order of calls
 * within a test decides the expected text.
 */
#include "ksclb/ksclb.h"

#include "TestSupport.h"
#include "ksclb/KSEnv.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModulePath.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>
#include <utility>
#include <vector>

using namespace ksclb::test;
using platform::win::DebugOutputCapture;
using platform::win::ScopedMessageBoxHandler;

namespace {

// The log with its time lines ("Thu Dec 10 11:59:55 2026") replaced by "<time>".
std::string LogWithoutTimes(const std::string& path)
{
    // Takes in the line end as well, and allows a blank in front of a day with one digit. It is
    // static because building a regex is costly and the pattern does not change.
    static const std::regex time("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
    return std::regex_replace(ReadFile(path), time, "<time>\n");
}

void SetModified(const std::string& path, time_t when)
{
    // Sets the access time and the modification time alike. A failed assertion leaves just this
    // helper; the calling test goes on.
    struct utimbuf times {when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Puts the caption first, although handlers receive the text first: the text "plain" under "Cap"
// with type 4 gives "Cap|plain|4".
std::string Box(const std::string& text, const std::string& caption, unsigned type)
{
    return caption + "|" + text + "|" + std::to_string(type);
}

} // namespace

TEST(KsReport, ErrorGoesToTheDebuggerOutput)
{
    ks_error_setname("prog");
    DebugOutputCapture capture;
    // Null parts are left out and nothing is put between the others, hence "onethree". With all
    // three parts null, as below, the heading stands alone without the empty line.
    ks_error("one", nullptr, "three", "file.cpp", 12);
    EXPECT_EQ(capture.Text(), "KS_ERROR in prog \"file.cpp\" line 12:\nonethree\n\n");
    capture.Clear();
    ks_error(nullptr, nullptr, nullptr, "f.cpp", 1);
    EXPECT_EQ(capture.Text(), "KS_ERROR in prog \"f.cpp\" line 1:\n");
    capture.Clear();
    ks_message("only", "the", "log", "m.cpp", 2);
    EXPECT_EQ(capture.Text(), "");

    // The return value is the state before the call. 2 and -1 leave the switch as it is, while 0
    // turns it off, which the following call then sees.
    EXPECT_EQ(ks_error_onoff(2), 1); // asks only
    EXPECT_EQ(ks_error_onoff(0), 1);
    EXPECT_EQ(ks_error_onoff(-1), 0);
    ks_error("still", nullptr, nullptr, "f.cpp", 3); // the debugger part is always sent
    EXPECT_NE(capture.Text().find("still"), std::string::npos);
    // Reports the off state and switches errors on again for whatever runs later in this process.
    EXPECT_EQ(ks_error_onoff(1), 0);
}

TEST(KsReport, ProgramName)
{
    // Returns the name now in effect, cut to 40 characters, not the one it replaces.
    EXPECT_STREQ(ks_error_setname(std::string(50, 'n').c_str()), std::string(40, 'n').c_str());
    const std::string program = platform::win::GetProgramPath();
    const size_t slash = program.rfind('/');
    // The default name is the program's file name and, in brackets, the first 20 characters of its
    // folder followed by "...". The whole is cut to 40 as well, so a long file name can push the
    // bracket out.
    const std::string expected =
        (program.substr(slash + 1) + "[" + program.substr(0, slash + 1).substr(0, 20) + "...]").substr(0, 40);
    EXPECT_EQ(ks_error_setname(nullptr), expected);
}

namespace {
// The handlers return different numbers, so the result of ks_MessageBox tells which one has
// answered, and the shared log shows the order and the user value each received.
struct Seen {
    static int First(void*, const char* text, const char*, unsigned, intptr_t user)
    {
        log.push_back(std::string("first:") + text + ":" + std::to_string(user));
        return 11;
    }
    static int Second(void*, const char* text, const char*, unsigned, intptr_t user)
    {
        log.push_back(std::string("second:") + text + ":" + std::to_string(user));
        // Runs outside the handler lock: it may change the stack itself.
        ks_SetMessageBoxHandler(nullptr, 0);
        return 22;
    }
    static inline std::vector<std::string> log;
};
} // namespace

TEST(KsReport, MessageBoxHandlerStack)
{
    std::vector<std::string> system;
    ScopedMessageBoxHandler systemBox([&](const std::string& text, const std::string& caption, unsigned type) {
        system.push_back(Box(text, caption, type));
        return platform::win::IDNO;
    });
    // A null handler takes the top one off the stack.
    ks_SetMessageBoxHandler(nullptr, 0); // empty stack: nothing happens
    EXPECT_EQ(ks_MessageBox(nullptr, "plain", "Cap", platform::win::MB_YESNO), platform::win::IDNO);
    ks_SetMessageBoxHandler(Seen::First, 1);
    // A value beyond 32 bits: the log has to show 1099511627776, so the user value passes through
    // uncut.
    ks_SetMessageBoxHandler(Seen::Second, intptr_t{1} << 40);
    // Second lies on top and answers with 22, removing itself meanwhile. That is why the next box
    // already reaches First, without a removal in between.
    EXPECT_EQ(ks_MessageBox(nullptr, "a", "Cap", 0), 22);
    EXPECT_EQ(ks_MessageBox(nullptr, "b", "Cap", 0), 11);
    ks_SetMessageBoxHandler(nullptr, 0);
    EXPECT_EQ(ks_MessageBox(nullptr, "c", "Cap", 0), platform::win::IDNO);
    EXPECT_EQ(Seen::log, (std::vector<std::string>{"second:a:1099511627776", "first:b:1"}));
    // The system box was asked just twice, before the first handler was set and after the last one
    // was gone.
    EXPECT_EQ(system, (std::vector<std::string>{"Cap|plain|4", "Cap|c|0"}));
}

TEST(KsReport, DataVersionCheck)
{
    // 1 accepts the data and 0 rejects it. A higher module major accepts any minor, as with data
    // 1.9 and module 2.0. Data 2.6 with module 2.5 is rejected as newer, data 3.0 with module 2.9
    // as incompatible. A null text means that no output is expected.
    struct Case { unsigned long dataMajor, dataMinor, moduleMajor, moduleMinor; int result; const char* english; const char* german; };
    const Case cases[] = {
        {2, 5, 2, 5, 1, nullptr, nullptr},
        {1, 9, 2, 0, 1, nullptr, nullptr},
        {2, 6, 2, 5, 0,
         "The version of data unit (Plan 2,6,x,x) is a newer than version handled by your module (Modul 2,5,x,x)",
         "Die Daten Plan entsprechen Version 2,6.\nDas Modul Modul kann nur korrekt mit Daten bis einschl. Version "
         "2,5 arbeiten.\nMit diesen Daten arbeitet das Modul eventuell nicht richtig.\nBitte aktualisieren Sie das Modul."},
        {3, 0, 2, 9, 0,
         "The version of module (Modul 2,9,x,x) is incompatible with data unit version (Plan 3,0,x,x)",
         "Die Daten Plan entsprechen Version 3,0.\nDas Modul Modul kann nur mit Daten bis einschl. Version 2,9 "
         "arbeiten.\nDas Modul kann nicht mit den Daten arbeiten.\nBitte aktualisieren Sie das Modul."},
    };
    for (const Case& c : cases) {
        // Each case has its own capture, so a text from one case cannot satisfy the next.
        DebugOutputCapture capture;
        EXPECT_EQ(ks_base_check_version("Plan", c.dataMajor, c.dataMinor, "Modul", c.moduleMajor, c.moduleMinor),
                  c.result);
        if (c.english == nullptr) {
            EXPECT_EQ(capture.Text(), "");
            continue;
        }
        const std::string text = capture.Text();
        const size_t english = text.find(c.english);
        EXPECT_NE(english, std::string::npos) << text;
        // Both languages go to the same output, the German text behind the English one.
        EXPECT_GT(text.find(c.german), english) << text;
    }
    EXPECT_EQ(ks_base_check_version(nullptr, 1, 0, nullptr, 1, 0), 1);
}

TEST(KsReport, TraceOverflowSwitchesTracingOff)
{
    DebugOutputCapture capture;
    // The names have to differ: equal names in a row share one entry and would not fill the 20
    // places.
    for (int i = 0; i < 20; ++i)
        ks_begin(("level" + std::to_string(i)).c_str());
    EXPECT_EQ(capture.Text(), "");
    ks_begin("level20");
    EXPECT_NE(capture.Text().find("ks_begin: runtime stack overflow"), std::string::npos);
    std::vector<std::string> boxes;
    ScopedMessageBoxHandler box([&](const std::string& text, const std::string& caption, unsigned type) {
        boxes.push_back(Box(text, caption, type));
        return platform::win::IDOK;
    });
    // More ends than begins. With tracing still on, the surplus ones would each be able to show a
    // mismatch box.
    for (int i = 0; i < 30; ++i)
        ks_end(); // tracing is off: no mismatch
    EXPECT_TRUE(boxes.empty());
}

TEST(KsReport, EndWithoutBeginShowsATopmostBox)
{
    std::vector<std::string> boxes;
    ScopedMessageBoxHandler box([&](const std::string& text, const std::string& caption, unsigned type) {
        boxes.push_back(Box(text, caption, type));
        return platform::win::IDOK;
    });
    // Both calls share one entry with a count, yet each still needs its own end. The third ks_end
    // is therefore the first without a partner.
    ks_begin("f");
    ks_begin("f");
    ks_end();
    ks_end();
    EXPECT_TRUE(boxes.empty());
    ks_end();
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         Box("  END without BEGIN!\n\n", "MISSMATCH WITH BEGIN-END-BRACKET:\n", 0x40000)}));
}

TEST(KsLog, ReportFormats)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n");
        const ChildResult child = setup.Run();
        ASSERT_TRUE(child.Passed()) << child.output;
        // The innermost level comes first. inner was begun three times and ended once, so it
        // stands there with the count 2.
        const std::string traceback =
            "  traceback:\n  - 2 * inner called from ...\n\n  - outer called from ...\n  - main.\n\n\n";
        // The line number in reports from the library itself depends on its source text, so it is
        // masked like the times.
        const std::string log =
            std::regex_replace(LogWithoutTimes(setup.LogPath()), std::regex("\"clib\" line [0-9]+:"), "\"clib\" line N:");
        // Messages carry no traceback, and the switch and mismatch entries have no time line. The
        // error after the mismatch has no traceback either, because the trace is empty by then.
        EXPECT_EQ(log,
                  "<time>\n"
                  ">ERROR  in prog \"file.cpp\" line 12:\n  one!\n  three!\n\n\n" +
                      traceback +
                      "<time>\n"
                      "> MESSAGE in prog \"msg.cpp\" line 7:\n  m1!\n\n\n"
                      "SWITCH ERROR in \"sw.cpp\" line 9:\n  switch value = 5!\n\n" +
                      traceback +
                      "> MISSMATCH WITH BEGIN-END-BRACKET:\n  END without BEGIN!\n\n"
                      "<time>\n"
                      ">ERROR  in prog \"f\" line 1:\n\n\n\n\n"
                      "<time>\n"
                      "> MESSAGE in prog \"clib\" line N:\n  Invalid Parameter!\n  (\"Buffer too small\", 0)!\n  str_printf!\n\n\n");
        EXPECT_FALSE(FileExists(setup.Dir().File("kslog.txt")));
        return;
    }
    ks_error_setname("prog");
    ks_begin("outer");
    for (int i = 0; i < 3; ++i)
        ks_begin("inner");
    ks_end();
    ks_error("one", nullptr, "three", "file.cpp", 12);
    ks_message("m1", nullptr, nullptr, "msg.cpp", 7);
    ks_switch_error(5, "sw.cpp", 9);
    ScopedMessageBoxHandler box([](const std::string&, const std::string&, unsigned) { return platform::win::IDOK; });
    // Two inner levels and outer are still open, so the fourth end is one too many and produces
    // the mismatch entry.
    for (int i = 0; i < 4; ++i)
        ks_end();
    ks_error(nullptr, nullptr, nullptr, "f", 1);
    char small[4];
    // The text does not fit into 4 bytes: the call fails with -1 and reports this itself, as the
    // last log entry.
    EXPECT_EQ(str_printf(small, sizeof small, "%s", "too long"), -1);
}

// A new log is its writer's alone (0600, whatever the umask lets through): its reports name files
// and quote texts that other users may not read. The env reader quotes a section's name only from
// a file that everybody may read.
TEST(KsLog, IsPrivateAndQuotesOnlyWhatEverybodyMayRead)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n");
        for (const auto& [name, mode] : {std::pair{"private.env", 0600}, std::pair{"public.env", 0644}}) {
            // The value opened by "{" is never closed, so reading fails inside the named section
            // and the reader has something to report. The mode is set after writing, which makes
            // it independent of the umask.
            WriteFile(setup.Dir().File(name), std::string("[") + (mode == 0600 ? "geheim" : "offen") + "]\na ={\n");
            ::chmod(setup.Dir().File(name).c_str(), static_cast<mode_t>(mode));
        }
        const ChildResult child = setup.Run();
        ASSERT_TRUE(child.Passed()) << child.output;
        struct stat status {};
        ASSERT_EQ(::stat(setup.LogPath().c_str(), &status), 0);
        // The child clears its umask before anything is logged, so 0600 can come just from the
        // mode the library sets.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        const std::string log = LogWithoutTimes(setup.LogPath());
        EXPECT_EQ(log.find("geheim"), std::string::npos) << log;
        EXPECT_NE(log.find("offen"), std::string::npos) << log;
        EXPECT_NE(log.find("Fehler beim Lesen der Sektion:"), std::string::npos) << log;
        return;
    }
    ::umask(0);
    for (const char* name : {"private.env", "public.env"}) {
        KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
        ASSERT_NE(env, nullptr);
        // Both files fail in the same way. The difference lies in the log, where "offen" may
        // appear and "geheim" may not.
        EXPECT_EQ(env->ReadFile((ChildDir() + "/" + name).c_str(), KS::CKSEnv::ENV_READ_AUTO), KS::KSENV_SYNTAX);
        KS::CKSEnv::DestroyEnv(env, false);
    }
}

TEST(KsLog, YesterdaysLogIsStartedAfresh)
{
    if (!InChild()) {
        for (const bool yesterday : {true, false}) {
            SuiteSetup setup("[System]\nKsLog=1\n");
            WriteFile(setup.LogPath(), "OLD\n");
            // 26 hours back is an earlier calendar day at whatever time the test runs; 23 hours
            // might not be.
            SetModified(setup.LogPath(), std::time(nullptr) - (yesterday ? 26 * 3600 : 0));
            const ChildResult child = setup.Run();
            ASSERT_TRUE(child.Passed()) << child.output;
            const std::string log = LogWithoutTimes(setup.LogPath());
            const std::string report = "<time>\n> MESSAGE in p \"a.cpp\" line 1:\n  new!\n\n\n";
            // An old log is replaced by the new report, while a log of the same day is continued.
            EXPECT_EQ(log, yesterday ? report : "OLD\n" + report);
        }
        return;
    }
    ks_error_setname("p");
    ks_message("new", nullptr, nullptr, "a.cpp", 1);
}

// Under a file size limit that the log would pass with the report, the report goes unlogged: the
// program goes on (never ended by SIGXFSZ) and the log keeps what it held, without a torn report.
TEST(KsLog, AReportBeyondTheFileSizeLimitGoesUnlogged)
{
    constexpr std::size_t kLogSize = 4096;
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n");
        const std::string old(kLogSize, 'o');
        WriteFile(setup.LogPath(), old);
        const ChildResult child = setup.Run();
        ASSERT_TRUE(child.Passed()) << child.output;
        // Compared inside EXPECT_TRUE, so a failure does not print two texts of 4096 characters.
        EXPECT_TRUE(ReadFile(setup.LogPath()) == old);
        return;
    }
    // With the default action the signal would end the child, so a write past the limit that the
    // library does not guard against shows up as a failed child.
    std::signal(SIGXFSZ, SIG_DFL);
    // Leaves room for 8 more bytes, fewer than a time line alone needs. The limit is set in the
    // child and does not touch the parent's files.
    const rlimit limit{kLogSize + 8, kLogSize + 8}; // smaller than the log with any report
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ks_error_setname("p");
    ks_error("error", nullptr, nullptr, "a.cpp", 1);
    ks_message("message", nullptr, nullptr, "a.cpp", 2);
}

TEST(KsLog, SwitchedOffOrOnlyMessages)
{
    if (!InChild()) {
        // Off, not set, and a value other than 1: none of the three may create a log.
        for (const char* ini : {"[System]\nKsLog=0\n", "[System]\n", "[System]\nKsLog=2\n"}) {
            SuiteSetup setup(ini);
            const ChildResult child = setup.Run();
            ASSERT_TRUE(child.Passed()) << child.output;
            EXPECT_FALSE(FileExists(setup.LogPath())) << ini;
        }
        SuiteSetup setup("[System]\nKsLog=1\n");
        const ChildResult child = RunThisTestInChild([&] {
            Environment env = setup.Env();
            env["KSCLB_ERRORS_OFF"] = "1";
            return env;
        }());
        ASSERT_TRUE(child.Passed()) << child.output;
        // ks_error_onoff(0) keeps errors out of the log but not messages, so just the second
        // report is there.
        EXPECT_EQ(LogWithoutTimes(setup.LogPath()), "<time>\n> MESSAGE in p \"a.cpp\" line 2:\n  message!\n\n\n");
        return;
    }
    ks_error_setname("p");
    if (std::getenv("KSCLB_ERRORS_OFF") != nullptr)
        ks_error_onoff(0);
    ks_error("error", nullptr, nullptr, "a.cpp", 1);
    ks_message("message", nullptr, nullptr, "a.cpp", 2);
}

TEST(KsLog, NoLogWithoutKsKsini)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n", false);
        std::remove(setup.IniPath().c_str());
        const ChildResult child = setup.Run();
        ASSERT_TRUE(child.Passed()) << child.output;
        EXPECT_FALSE(FileExists(setup.LogPath()));
        return;
    }
    DebugOutputCapture capture;
    // Filled in advance, to show that a failed file search empties the buffer.
    char path[260] = "x";
    EXPECT_EQ(ks_suche_datei(nullptr, nullptr, nullptr, path), -1);
    EXPECT_STREQ(path, "");
    EXPECT_NE(capture.Text().find("ks.ksini not found"), std::string::npos);
    capture.Clear();
    EXPECT_EQ(ks_suche_datei(nullptr, nullptr, nullptr, path), -1); // searched again and reported again
    EXPECT_NE(capture.Text().find("ks.ksini not found"), std::string::npos);
    // Without ks.ksini there is no place for a log. The report must not create one in the current
    // folder either.
    ks_error("lost", nullptr, nullptr, "a.cpp", 1);
    EXPECT_FALSE(FileExists("kslog.txt"));
}

namespace {
void ExitHandler()
{
    std::printf("exit handler ran\n");
    // Flushed at once, because the parent searches the child's output for this text and the
    // process is about to end.
    std::fflush(stdout);
}
} // namespace

TEST(KsLog, ExitEndsTheProgramWithAFailure)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n");
        const ChildResult child = setup.Run();
        // The child is meant to fail here, so its exit code is checked instead of Passed().
        EXPECT_EQ(child.exitCode, 1) << child.output;
        EXPECT_NE(child.output.find("box EXIT :|fatal error|262144"), std::string::npos) << child.output;
        EXPECT_NE(child.output.find("exit handler ran"), std::string::npos) << child.output;
        EXPECT_EQ(child.output.find("not reached"), std::string::npos);
        // The exit entry has no time line, and each part stands on its own line with "!" added.
        // The blank in front of "error" is kept.
        EXPECT_EQ(LogWithoutTimes(setup.LogPath()),
                  "> EXIT    in \"x.cpp\" line 3:\n  fatal!\n   error!\n\n\n  traceback:\n  - work called from ...\n  - main.\n\n\n");
        return;
    }
    // Has to be registered before ks_exit, which runs the handler on its way out.
    endprog_fkt(0, ExitHandler);
    // Prints the box instead of showing it, so the parent can find it in the output. It is not
    // removed again, as the process ends in ks_exit.
    platform::win::SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned type) {
        std::printf("box %s\n", Box(text, caption, type).c_str());
        std::fflush(stdout);
        return platform::win::IDOK;
    });
    ks_begin("work");
    ks_exit("fatal", " error", nullptr, "x.cpp", 3);
}

TEST(KsLog, LongTraceNamesAreCut)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n");
        const ChildResult child = setup.Run();
        ASSERT_TRUE(child.Passed()) << child.output;
        EXPECT_EQ(LogWithoutTimes(setup.LogPath()),
                  "<time>\n>ERROR  in p \"a.cpp\" line 1:\n\n\n  traceback:\n  - 2 * " + std::string(79, 'L') +
                      " called from ...\n\n  - main.\n\n\n");
        return;
    }
    ks_error_setname("p");
    // Entries hold 79 characters: two names that differ only behind them share one entry.
    ks_begin((std::string(100, 'L') + "a").c_str());
    // Both names are 101 characters long and equal in their first 79, so the second call raises
    // the count of the first entry. The log then shows "2 *" with 79 letters.
    ks_begin((std::string(100, 'L') + "b").c_str());
    ks_error(nullptr, nullptr, nullptr, "a.cpp", 1);
}
